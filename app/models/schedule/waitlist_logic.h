// The waitlist tab's rules that need no window: the filters and what each requests and shows,
// the chips' counts over the loaded entries, the blocks per wanted date, the date label, and the
// texts after notifying and before cancelling.
#pragma once

#include "models/booking/booking_extras_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tovalia {

// The filters: "open", the five statuses in their order, "all".
const QStringList &waitlistFilters();
// The five statuses in their order.
const QStringList &waitlistStatuses();
// The "status" a filter requests: empty for "open" and "all".
QString waitlistRequestStatus(const QString &filter);
bool waitlistShows(const QString &filter, const WaitlistEntry &entry);
// "進行中 3", "等待中 2", …, "全部", counted over `loaded`.
QString waitlistChipLabel(const QString &filter, const QList<WaitlistEntry> &loaded);
// "warning", "info", "success", "neutral".
QString waitlistStatusTone(const QString &status);

struct WaitlistDay {
    QString date;
    QList<WaitlistEntry> entries; // as the cloud service listed them
};
// The entries the filter shows, one block per date, dates ascending by their text.
QList<WaitlistDay> waitlistDays(const QList<WaitlistEntry> &loaded, const QString &filter);
// "6/19（五）", with " 今天" when the date is `today` (a Taipei calendar day); other text as is.
QString waitlistDateLabel(const QString &date, const QDateTime &today);
// "指定 小美・登記 2026/06/18 10:00・通知 …"
QString waitlistDetailLine(const WaitlistEntry &entry);
// After a manual notice: "已通知 王小明（小明）：10:00、11:00 有空位" (at most six times), or
// "目前沒有空位，沒有送出通知" when none was sent.
QString waitlistNotifyText(const WaitlistEntry &entry, bool sent, const QStringList &times);
QString waitlistCancelMessage(const WaitlistEntry &entry, const QDateTime &today);
QString waitlistEmptyTitle(const QString &filter);

} // namespace tovalia

// The decisions of the open-slots push: which times are picked, who receives the push, what is
// checked before sending and what the operator is told. The dialog holds the state; everything
// here is a plain function over it, so that a test can call it without a window.
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "models/booking/booking_extras_models.h"
#include "models/customer/customer_segment.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace tovalia {

enum class OpenSlotsAudience { all, tags, recent, services };

// "所有好友", "有標籤", "最近來過", "做過服務".
QString openSlotsAudienceLabel(OpenSlotsAudience audience);
// "OpenSlotsAudience.all" …
QString openSlotsAudienceText(OpenSlotsAudience audience);
QList<OpenSlotsAudience> openSlotsAudiences();
// The audience choice is one row of joined segments from 440 px of width, chips below that.
bool openSlotsAudienceSegmented(int width);

// One picked service handed to the message builder.
struct OpenSlotsPick {
    qint64 serviceId = 0;
    QStringList times; // "HH:MM"
    QString serviceName;
    QString meta; // the display line; shown only by the preview

    bool operator==(const OpenSlotsPick &) const = default;
};

namespace openslots {
inline constexpr int kCountDebounceMs = 450;
inline constexpr int kMaxTimes = 10;
inline constexpr int kMaxServices = 3;
inline constexpr int kDefaultRecentDays = 90;
inline constexpr int kRecentChoices[] = {30, 60, 90, 180, 365};
inline constexpr qint64 kScheduleLeadSecs = 60;
inline constexpr qint64 kScheduleReachSecs = 2'592'000;
inline constexpr int kWideWindow = 1100;
inline constexpr int kChipsBelow = 440;
} // namespace openslots

// Service id → its picked times. A service is listed only while it has picked times.
using OpenSlotsPicks = std::map<qint64, QStringList>;

// The audience as chosen in the dialog.
struct OpenSlotsAudienceChoice {
    OpenSlotsAudience audience = OpenSlotsAudience::all;
    QStringList tags;
    QStringList excludeTags;
    int recentDays = openslots::kDefaultRecentDays;
    QSet<qint64> serviceIds;
};

// The segment of an audience: excluded tags always; any-of tags, the recent window or the
// service ids (ascending) by the audience.
CustomerSegment openSlotsSegment(const OpenSlotsAudienceChoice &choice);

// The day the dialog starts on: the requested day, or Taipei today when it lies before it.
QDateTime openSlotsStartDay(const QDateTime &requested, const QDateTime &taipeiToday);

enum class OpenSlotsToggle { picked, unpicked, tooManyTimes, tooManyServices };
// Picks or unpicks one time; a refused pick changes nothing.
OpenSlotsToggle toggleOpenSlot(OpenSlotsPicks &picks, qint64 serviceId, const QString &time);
// The error message of a refused pick; empty for the others.
QString openSlotsToggleMessage(OpenSlotsToggle result);
// The box button: clears the service's picks, or picks its first 10 free times unless 3 other
// services already have picks.
void pickFirstOpenSlots(OpenSlotsPicks &picks, const OpenSlotService &service);
// "清除", "全選" or "選前 10 個".
QString openSlotsBoxLabel(const OpenSlotService &service, const OpenSlotsPicks &picks);
// After a load: picks no longer free are dropped, and so are services not in the list.
void pruneOpenSlotPicks(OpenSlotsPicks &picks, const QList<OpenSlotService> &loaded);
int pickedTimeCount(const OpenSlotsPicks &picks);
// The picks in the order of the loaded list.
QList<OpenSlotsPick> openSlotsPicksOf(const QList<OpenSlotService> &loaded, const OpenSlotsPicks &picks,
                                      const std::function<QString(const OpenSlotService &)> &meta);

// The first problem that keeps the push from being submitted; none when it may go.
std::optional<QString> validateOpenSlotsPush(const QList<BroadcastMessage> &messages,
                                             const OpenSlotsAudienceChoice &audience, bool scheduleMode,
                                             const std::optional<QDateTime> &scheduledAt, const QDateTime &localNow);

// The footer line: "已選 2 項服務、5 個時段・約 42 位顧客" ("?" while no count is known).
QString openSlotsSummary(int messages, int times, const std::optional<qint64> &count);
// The count box line and whether it is drawn in the error colour.
struct OpenSlotsCountLine {
    QString text;
    bool error = false;
};
OpenSlotsCountLine openSlotsCountLine(const std::optional<qint64> &count, const std::optional<QString> &error);

// The bounds of the schedule's date dialog at local time `now`: first day, initial day, last day.
struct OpenSlotsScheduleDates {
    QDate first;
    QDate initial;
    QDate last;
    QTime initialTime;
};
OpenSlotsScheduleDates openSlotsScheduleDates(const QDateTime &localNow, const std::optional<QDateTime> &scheduledAt);
// The bounds of the push day's date dialog: Taipei today to the same day a year on.
std::pair<QDate, QDate> openSlotsDayRange(const QDateTime &taipeiToday);

// "3/20（週四）10:00"
QString openSlotsScheduleLabel(const QDateTime &localTime);
// "已排程 3/20 10:00 推播空檔給 42 位顧客" or "開始推播空檔給 42 位顧客".
QString openSlotsSentMessage(const std::optional<QDateTime> &scheduledAt, qint64 recipients);
QString openSlotsQuotaTitle();
QString openSlotsQuotaBody(const QString &message);
QString openSlotsCreateFailure(std::exception_ptr failure);
QString openSlotsSendFailure(std::exception_ptr failure);
// True when the service answered and refused (an ApiException below status 500 whose body it
// wrote): it did nothing. Any other failure may come after the service did the work.
bool isServiceRefusal(std::exception_ptr failure);

// One open_slots message per pick that has times (deduplicated, sorted, the first 10), at most 3.
QList<BroadcastMessage> buildOpenSlotsMessages(const QDateTime &date, const QList<OpenSlotsPick> &picks,
                                               const QString &note, const QString &title, const QDateTime &today);

} // namespace tovalia

// The decisions of the broadcast editor that need no window: the audience controls and the segment
// built from them, the check of the message drafts, when a message shows its problem, the
// schedule's checks and picker bounds, and the texts the editor reports with.
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "models/customer/customer_segment.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace tovalia {

// The visit-history rule of the audience, in the order of its choices.
enum class AudienceVisit { any, within, before, never };
// The birthday rule of the audience, in the order of its choices.
enum class AudienceBirthday { any, current, month };

// The audience controls of the editor. A new broadcast starts with these values; a stored one
// fills them from its segment.
struct BroadcastAudience {
    QStringList tagsAny;
    QStringList tagsAll;
    QStringList excludeTags;
    AudienceVisit visit = AudienceVisit::any;
    qint64 visitDays = 60; // shared by "within" and "before"
    std::optional<qint64> minVisits;
    AudienceBirthday birthday = AudienceBirthday::any;
    qint64 month = 1; // the month of the rule "month"
    QSet<qint64> serviceIds;
    std::optional<qint64> bookedWithin;
    QList<qint64> customerIds; // in the order picked
    bool includeBlocked = false;

    // The values of a new broadcast: no condition, the birthday month `currentMonth`.
    static BroadcastAudience fresh(int currentMonth);
    // A stored segment's conditions; "blocked_only" is not kept.
    static BroadcastAudience fromSegment(const CustomerSegment &segment, int currentMonth);
    // The segment these controls describe (service ids ascending, never blocked-only).
    CustomerSegment segment() const;
};

// The first problem of the drafts, in the words shown: "至少需要一則訊息", or the first failing
// message as "第 2 則：訊息內容不可空白". None when every message may be sent.
std::optional<QString> broadcastDraftsProblem(const QList<BroadcastMessage> &messages);

// The problem a message editor shows while the user edits: an open-slots message always, a card
// once any of its fields holds text, a text message once its text does; an untouched empty
// message shows none.
std::optional<QString> broadcastShownProblem(const BroadcastMessage &message);

// The refusal of a send at `now`: with a schedule, no time ("請選擇排程時間") or a time less than
// 60 seconds ahead ("排程時間需要晚於現在"). Without a schedule, none.
std::optional<QString> broadcastScheduleProblem(bool scheduled, const std::optional<QDateTime> &at, const QDateTime &now);

// The bounds of the two schedule pickers: the days today … now + `reachSecs`, the day to start on
// (the candidate's, or today when it lies in the past) and the time to start on. The candidate is
// the chosen time, else an hour from now.
struct ScheduleDates {
    QDate first;
    QDate initial;
    QDate last;
    QTime initialTime;
};
ScheduleDates scheduleDates(const QDateTime &localNow, const std::optional<QDateTime> &chosen, qint64 reachSecs);
inline constexpr qint64 kBroadcastScheduleReachSecs = 90LL * 24 * 3600;

// "2026/3/5（週四）14:00" in the computer's time zone.
QString broadcastScheduleText(const QDateTime &at);
// "3/5（週四）14:00".
QString broadcastShortScheduleText(const QDateTime &at);

// The report of a send: "開始傳送給 120 人（約 120 則，剩餘額度 380 則）", or for a schedule
// "已排程，預計傳給 …".
QString broadcastSentText(bool scheduled, const BroadcastEstimate &estimate);

} // namespace tovalia

// The closures card's rows without a window: closures of one resource, time and note on
// consecutive days are one run (a group), with the texts the card and its delete confirmation
// show for it.
//
// Dates are Taipei dates held as UTC-flagged date-times at 00:00 (booking_models).
#pragma once

#include "models/booking/booking_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

class BookingStore;
class Clock;

// Resource id, start, end and note joined with "|", an absent value as "null": only closures of
// one signature can share a run.
QString closureSignature(const Closure &closure);

// One row of the closures card: a run of closures of one signature on consecutive dates.
struct ClosureGroup {
    QList<Closure> items; // at least one, in date order

    const Closure &first() const { return items.first(); }
    int size() const { return int(items.size()); }
    // The first and the last item's date; none when it does not parse.
    std::optional<QDateTime> from() const;
    std::optional<QDateTime> to() const;
    // The items' ids joined with ","; an item without id gives its date instead. Names the group
    // while its deletion runs.
    QString key() const;
    // "2025/05/14（三）" for one day, "5/1（四） – 5/3（六）・3 天" for a run; the raw date when it
    // does not parse.
    QString dateLabel() const;
    // The ids of the items that have one: what a deletion can send.
    QList<qint64> ids() const;

    // Sorts by signature then date, joins consecutive days of one signature, and orders the runs by
    // their first date, then start (a whole day, having none, before a timed one on that date).
    static QList<ClosureGroup> build(const QList<Closure> &closures);
};

// Whether a closure takes the whole day: it lacks a start or an end.
bool isWholeDay(const Closure &closure);
// The badge is in the error colour for a whole-shop, whole-day first closure, amber otherwise.
bool closureBadgeIsError(const ClosureGroup &group);
// "整天", or the time label with " 不開放".
QString closureTimeText(const Closure &closure);
// "今天", "明天" or "後天" for a single closure at most two days ahead (Taipei); none for a run,
// for later days and for a date that does not parse.
std::optional<QString> closureDayPill(const ClosureGroup &group, const Clock &clock);

// "全店" without a resource; else the resource's name in `resources`, or "資源 #" and its id when the
// list does not hold it.
QString closureScopeLabel(const Closure &closure, const QList<Resource> &resources);
QString closureScopeLabel(const Closure &closure, const BookingStore &store);

// The delete button's tooltip: "刪除", or "刪除這 3 天".
QString closureDeleteTooltip(const ClosureGroup &group);
// The confirmation: "刪除這筆店休？" or "刪除這 3 天的店休？"; the message names the date, scope and
// time, then, on a line of its own, what deleting does.
QString closureDeleteTitle(const ClosureGroup &group);
QString closureDeleteMessage(const ClosureGroup &group, const QString &scopeLabel);

} // namespace tovalia

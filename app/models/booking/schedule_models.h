// The weekly schedule model of services, resources and the shop: opening ranges as minutes of a
// Taipei day.
#pragma once

#include "core/json.h"
#include "models/booking/taipei_time.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace tovalia {


// An opening range of one day: minutes from midnight, `end` being the first minute after it.
struct TimeRange {
    int start = 0;
    int end = 0;

    // 0 ≤ start < end ≤ 1440: an end of 24:00 is allowed, a start of 24:00 is not.
    bool isValid() const { return 0 <= start && start < end && end <= 1440; }
    // "09:00–12:00"
    QString label() const;

    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};

// The valid ranges, sorted by start, overlapping and touching ones merged.
QList<TimeRange> mergeRanges(const QList<TimeRange> &ranges);
size_t qHash(const TimeRange &range, size_t seed = 0);

// What a day is in a schedule.
enum class DayScheduleKind { none, weekly, special, closed };

// Who a schedule belongs to; the shop's own schedule has owner id 0.
enum class ScheduleOwner { service, resource, shop };
// "service", "resource", "shop"
QString wireText(ScheduleOwner owner);

// One item of a schedule as "/v1/schedules" sends and takes it.
struct ScheduleItem {
    QString kind; // "weekly" or "date"; compared exactly
    std::optional<qint64> dow;
    std::optional<QString> date; // YYYY-MM-DD
    std::optional<QString> start; // HH:MM
    std::optional<QString> end;
    std::optional<QString> validFrom;
    std::optional<QString> validTo;
    bool closed = false;

    // Never fails; malformed values read as absent.
    static ScheduleItem fromJson(const Json &obj);
    // The objects of a reply's "items" list; anything else gives no items.
    static QList<ScheduleItem> listFrom(const Json &items);
    // A weekly item: kind, dow, start, end, then the bounds present; a closed day: kind, date,
    // closed; an open day: kind, date, start, end.
    Json toJson() const;

    friend bool operator==(const ScheduleItem &, const ScheduleItem &) = default;
};

// Weekly ranges valid over an optional period (both ends inclusive); without either bound the set
// is valid for ever.
struct ScheduleRuleSet {
    std::optional<QDateTime> validFrom;
    std::optional<QDateTime> validTo;
    std::array<QList<TimeRange>, 7> days; // by weekday, 0 = Sunday
    // Which set this is while it lives in a draft, for views that remember something per set:
    // fresh for every set made (fromItems, clone, a new set) and kept by copies. Not part of the
    // schedule: items and the signature leave it out.
    quint64 serial = nextSerial();

    bool covers(const QDateTime &date) const;
    // No weekday holds a range.
    bool isEmpty() const;
    // The same bounds and ranges in lists of its own, as a set of its own (a fresh serial).
    ScheduleRuleSet clone() const
    {
        ScheduleRuleSet copy = *this;
        copy.serial = nextSerial();
        return copy;
    }
    // The periods share at least one day; a missing start counts as 1900-01-01, a missing end as
    // 9999-01-01.
    bool periodOverlaps(const ScheduleRuleSet &other) const;

    static quint64 nextSerial();
};

// A special day: closed, or open with its own ranges.
struct ScheduleOverride {
    QDateTime date;
    bool closed = false;
    QList<TimeRange> ranges;
};

// A schedule as weekly rule sets and special days.
struct ScheduleDraft {
    QList<ScheduleRuleSet> ruleSets; // display order; fromItems puts unbounded sets first, then by validFrom
    QList<ScheduleOverride> overrides; // by date

    static ScheduleDraft fromItems(const QList<ScheduleItem> &items);
    // Rule sets in draft order, weekday by weekday, ranges by start; then special days: one closed
    // item, or one item per range (none for an open day without ranges). Ranges are written unchecked.
    QList<ScheduleItem> toItems() const;
    // The JSON array of the items, the clean-or-dirty baseline of an editor.
    QString signature() const;
    // What keeps the draft from being saved, in order; empty when it can be saved.
    QStringList validate() const;
    // The first problem of one day's ranges: a range that does not end after it starts, else the
    // first overlap. None when the day is fine; ranges that only touch do not overlap.
    static std::optional<QString> rangeIssues(const QList<TimeRange> &ranges);
    // The first special day on that date, or none.
    const ScheduleOverride *overrideOn(const QDateTime &date) const;
    ScheduleOverride *overrideOn(const QDateTime &date);
    // The kind of the day and its merged opening ranges.
    std::pair<DayScheduleKind, QList<TimeRange>> resolve(const QDateTime &date) const;
    // No rule set holds a range and there are no special days.
    bool isEmpty() const;
};

// The draft an editor changes, with the baseline that tells whether there is unsaved work.
class ScheduleController : public QObject {
    Q_OBJECT
public:
    // An empty draft, clean.
    explicit ScheduleController(QObject *parent = nullptr);

    const ScheduleDraft &draft() const { return m_draft; }
    // Rebuilds the draft from the items and makes it the clean baseline.
    void reset(const QList<ScheduleItem> &items);
    // The draft's items differ from the baseline's (the order of the rule sets counts).
    bool dirty() const { return m_draft.signature() != m_base; }
    // Runs the edit on the draft in place.
    void update(const std::function<void(ScheduleDraft &)> &edit);
    QList<ScheduleItem> items() const { return m_draft.toItems(); }
    QStringList validate() const { return m_draft.validate(); }
    bool isEmpty() const { return m_draft.isEmpty(); }

Q_SIGNALS:
    void changed();

private:
    ScheduleDraft m_draft;
    QString m_base;
};

} // namespace tovalia

// A staff member's performance over a period, as the cloud service counts the bookings of his
// linked resource: the figures, the served bookings per service and the bookings themselves; the
// periods the report is asked for, in Taipei dates, and the texts of its figures.
#pragma once

#include "core/form_encoding.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

struct StaffMember;

// Figures of the whole period; every one 0 when missing or unreadable.
struct StaffTotals {
    qint64 bookings = 0;
    qint64 served = 0;
    qint64 upcoming = 0;
    qint64 cancelled = 0;
    qint64 noShow = 0;
    qint64 minutes = 0;  // of the served bookings
    qint64 revenue = 0;  // checked in and completed, whole NT$
    qint64 expected = 0; // not started yet, whole NT$

    static StaffTotals fromJson(const Json &obj);
    Json toJson() const;
};

// The served bookings of one service.
struct StaffServiceStat {
    std::optional<qint64> serviceId;
    QString name;
    qint64 count = 0;
    qint64 revenue = 0;

    static StaffServiceStat fromJson(const Json &obj);
    Json toJson() const;
};

// One booking of the period.
struct StaffBookingRow {
    qint64 id = 0;
    QString code;
    QString date; // "yyyy-MM-dd" as sent
    QString time; // as sent
    QString serviceName;
    QList<Json> items; // the booking's parts, objects with "kind" and "name"
    QString customerName;
    QString status;
    qint64 durationMin = 0;
    qint64 amount = 0;
    bool counted = false; // the amount counts toward the revenue or the expected amount
    qint64 quantity = 1;

    static StaffBookingRow fromJson(const Json &obj);
    Json toJson() const;
    // The names of the variant and add-on parts, in order, blank names left out.
    QStringList extras() const;
    // "date" as a calendar date ("2025-3-9", blanks around allowed; days roll over), or none.
    std::optional<QDateTime> day() const;
};

struct StaffPerformance {
    QString from;
    QString to;
    std::optional<qint64> resourceId; // none: the member has no linked resource
    StaffTotals totals;
    QList<StaffServiceStat> byService;
    QList<StaffBookingRow> items;
    bool truncated = false; // "items" was cut; the totals and services still cover the period

    // Tolerant: lists may come as JSON text; elements that are not objects are skipped.
    static StaffPerformance fromJson(const Json &obj);
    Json toJson() const;
};

enum class StaffPeriod { Today, Week, Month, Custom };
inline constexpr StaffPeriod kStaffPeriods[] = {StaffPeriod::Today, StaffPeriod::Week, StaffPeriod::Month,
                                                StaffPeriod::Custom};
// "今天", "本週", "本月", "自訂區間".
QString staffPeriodLabel(StaffPeriod period);

// First and last day, both Taipei dates (UTC-flagged midnights, see taipei_time.h).
struct StaffDateRange {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const StaffDateRange &, const StaffDateRange &) = default;
};

// A custom range spans at most this many days after its start (366 days in all).
inline constexpr qint64 kStaffMaxRangeDays = 365;

// The days of a period from `today`: today alone; Monday to Sunday of its week; its month; or the
// custom dates (start defaulting to today, end to the start) put in order, the end cut to 365
// days after the start.
StaffDateRange staffPeriodRange(StaffPeriod period, const QDateTime &today, const std::optional<QDateTime> &customStart,
                                const std::optional<QDateTime> &customEnd);
// The picked end lies more than 365 days after the picked start: the range will be cut.
bool staffRangeShortened(const QDateTime &start, const QDateTime &end);
// The first and last day the custom picker offers: 1 January three years back to 31 December of
// next year.
StaffDateRange staffPickerBounds(const QDateTime &today);
// {"from": start, "to": end} as "yyyy-MM-dd".
QueryPairs staffPeriodQuery(const StaffDateRange &range);
// "2025/3/9（日）"; "2025/3/3（一） – 3/9（日）" within a year; both years across a new year.
QString staffRangeLabel(const StaffDateRange &range);
// "0 分" for 0 or less, "45 分", "2 小時", "2 小時 5 分".
QString fmtStaffMinutes(qint64 minutes);

// The member counts as linked: he has a resource, and the report (when there is one) counted one.
bool staffLinked(const StaffMember &member, const std::optional<StaffPerformance> &report);

} // namespace tovalia

// How the calendar section turns bookings, closures and cached schedules into the time grid's
// columns: the opening hours of a day, closed days and closed stretches, the hours the grid shows,
// the seven week columns and the day view's resource, service, "其他資源" and whole-shop columns.
// Pure functions of their inputs; the section gathers the inputs from the booking store.
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/calendar_layout.h"
#include "models/booking/schedule_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace tovalia {

enum class CalendarMode { week, day };
// "week", "day": the value names used in the grid's scroll key.
QString wireText(CalendarMode mode);

using ScheduleOwnerKey = std::pair<ScheduleOwner, qint64>;

// What the columns are built from.
struct CalendarSource {
    QList<Resource> resources; // in the store's order
    QList<Service> services;
    QList<Closure> closures;   // of the shown range
    // The schedules in the store's cache, by owner; an owner missing here has none cached.
    QMap<ScheduleOwnerKey, ScheduleDraft> schedules;

    // Active resources with an id, then active services with an id and no resource.
    QList<ScheduleOwnerKey> owners() const;
    // The merged opening hours of every owner with a cached schedule on `day`; none when no owner
    // has one cached (unknown), which is not the same as an empty list (closed all day).
    std::optional<QList<TimeRange>> unionOn(const QDateTime &day) const;
    // The owner's cached schedule resolved on `day`; none when not cached.
    std::optional<std::pair<DayScheduleKind, QList<TimeRange>>> scheduleOn(ScheduleOwnerKey owner,
                                                                            const QDateTime &day) const;
    // "店休" or "店休・<note>" for a whole-day shop closure on `day`, else none.
    std::optional<QString> shopClosed(const QDateTime &day) const;
    // Why the day is closed for the owner (or, without one, for the shop): a shop closure, the
    // resource's leave, a closed or empty schedule day; none when it is open or unknown.
    std::optional<QString> closedLabel(const QDateTime &day, std::optional<ScheduleOwnerKey> owner = std::nullopt) const;
    // The timed closures of `day`: the shop's always, a resource's only for that resource.
    QList<CalendarBlock> blocksOn(const QDateTime &day, std::optional<qint64> resourceId = std::nullopt) const;
};

// The bookings the grid shows: without the inactive ones unless `showCancelled`.
QList<Booking> visibleBookings(const QList<Booking> &bookings, bool showCancelled);

// The hours the grid shows for `days` (start and end minute, whole hours, at least 4 hours).
std::pair<int, int> calendarTimeRange(const CalendarSource &source, const QList<QDateTime> &days,
                                      const QList<Booking> &visible);

// "沒有預約", "2 筆", "1 筆・3 位" over the bookings that are not inactive.
QString dayCountLabel(const QList<Booking> &bookings);
// "3 筆", or none for no active booking.
std::optional<QString> weekCountLabel(const QList<Booking> &bookings);

// The seven columns of the week starting on `monday`. The header tap and tooltip are the
// caller's (`decorate` is called on each column with its day).
QList<CalendarColumn> weekColumns(const CalendarSource &source, const QDateTime &monday, const QList<Booking> &visible,
                                  const std::function<void(CalendarColumn &, const QDateTime &)> &decorate = {});

// The columns of one day. `colorOf` gives a resource's colour.
QList<CalendarColumn> dayColumns(const CalendarSource &source, const QDateTime &day, const QList<Booking> &visible,
                                 std::optional<ResourceType> typeFilter,
                                 const std::function<QColor(const Resource &)> &colorOf);

// Today's figures of the agenda and the to-do bar.
struct CalendarTodayCounts {
    int today = 0;     // today's bookings that are not inactive
    int left = 0;      // of those, confirmed and not yet ended
    int checkedIn = 0; // of those, checked in
    int waiting = 0;   // waiting for confirmation, today and later

    // "今日 3 筆  ·  待服務 1  ·  待確認 2"
    QString summary() const;
};
CalendarTodayCounts calendarTodayCounts(const QList<Booking> &todayBookings, const QList<Booking> &pending,
                                        const QDateTime &taipeiNow);

// The shown range: Monday to Sunday of the anchor's week, or the anchor's day (first, last).
std::pair<QDateTime, QDateTime> calendarRange(CalendarMode mode, const QDateTime &anchor);
// "2025年3月12日 週三"; weeks "2025年3月3日 – 9日", "2025年4月28日 – 5月4日", "2025/12/29 – 2026/1/4".
QString calendarTitle(CalendarMode mode, const QDateTime &anchor);
// The shown range already holds today (the "今天" button has nothing to do).
bool calendarShowsToday(CalendarMode mode, const QDateTime &anchor, const QDateTime &today);
// The day whose open slots are pushed: the anchor in day view; in week view today when the week
// holds it, else its Monday; never a day before today.
QDateTime calendarPushDay(CalendarMode mode, const QDateTime &anchor, const QDateTime &today);
// The date a new booking starts on: the anchor in day view when it is not past; none otherwise.
std::optional<QDateTime> calendarCreateDate(CalendarMode mode, const QDateTime &anchor, const QDateTime &today);
// "calendar scroll key": the mode's name, "-", the first shown day as YYYY-MM-DD.
QString calendarScrollKey(CalendarMode mode, const QDateTime &anchor);

} // namespace tovalia

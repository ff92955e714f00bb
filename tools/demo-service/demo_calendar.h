// The main demo shop's calendar in the week the demo service starts in (Taipei time, Monday
// first): a whole-day shop closure "年假", two more shop closures in the coming days (a whole day
// "水電檢修" and an afternoon "店內活動"), a lunch break of 阿哲, a booking of three people, a
// booking the customer confirmed on LINE, a pending and a rejected one, two bookings of 阿哲 that
// overlap, a booking of a staff member who has since been deleted, a booking held while a
// customer books on LINE, and pending bookings in the week after.
#pragma once

#include "fake_cloud_service.h"

#include <QDate>

namespace tovalia::demo {

namespace demo_ids {
inline constexpr qint64 kAnnualLeave = 611;      // the shop's day off, "年假"
inline constexpr qint64 kLunchBreak = 612;       // 阿哲 12:00–13:00
inline constexpr qint64 kShopDayOff = 613;       // the whole shop, a whole day, "水電檢修"
inline constexpr qint64 kShopAfternoonOff = 614; // the whole shop, 14:00–16:00, "店內活動"
inline constexpr qint64 kHeldBooking = 1501;
inline constexpr qint64 kCustomerConfirmed = 1502;
inline constexpr qint64 kThreePeople = 1503;
inline constexpr qint64 kOverlapFirst = 1504;    // 阿哲, and the next one overlaps it
inline constexpr qint64 kOverlapSecond = 1505;
inline constexpr qint64 kResourceGone = 1506;    // its staff member was deleted
inline constexpr qint64 kFirstNextWeek = 1507;   // three pending bookings next week
inline constexpr qint64 kPendingThisWeek = 1510;
inline constexpr qint64 kRejectedThisWeek = 1511;
inline constexpr qint64 kDeletedStaff = 16;      // the resource id of that staff member
} // namespace demo_ids

// The shop's day off in the week of `today`: its Wednesday, else its Friday, else its Monday —
// the first that is neither today nor one of the two days after, which hold bookings the demo
// announces.
QDate annualLeaveDay(const QDate &today);

// The days of the two shop closures in the coming days: of today + 3, today + 4 and today + 6
// (today + 5 is a closed day of the schedule), the first two that are not the day off above.
QDate shopDayOffSoon(const QDate &today);
QDate shopAfternoonOffSoon(const QDate &today);
// The afternoon closure's hours, in minutes of the day.
inline constexpr int kAfternoonOffStart = 14 * 60;
inline constexpr int kAfternoonOffEnd = 16 * 60;
// A booking of `minutes` from `hour`:`minute` on `day` would fall into that afternoon.
bool inShopAfternoonOff(const QDate &day, int hour, int minute, int minutes, const QDate &today);

// The working day of the current week the week's bookings stand on: today, or Saturday when
// today is Sunday.
QDate calendarDay(const QDate &today);

// Adds the week's closures and bookings to the demo bookings served on `cloud`, dated from the
// Taipei day of `nowSecs`. Nothing happens when `cloud` serves no demo bookings.
void seedDemoCalendar(test::FakeCloudService &cloud, qint64 nowSecs);

} // namespace tovalia::demo

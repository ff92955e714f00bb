/*
 * Adds closures and bookings, dated relative to one Taipei day, to the demo bookings a cloud
 * already serves. The date helpers build on each other: the day off is chosen first, the two
 * coming closures step round it, and the bookings then avoid all three where they need to. Nothing
 * is stored between calls, so each helper works its day out anew and must be given the same
 * `today` as the others.
 */
#include "demo_calendar.h"

#include "demo_bookings.h"

#include <QDateTime>

namespace tovalia::demo {

namespace {

using namespace demo_ids;

// Shifting by eight hours and reading the result as UTC gives the Taipei date whatever zone the
// machine is in: 17:00 UTC is already 01:00 of the next day there.
QDate taipeiDate(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs + 8 * 3600, Qt::UTC).date(); }

Json text(const QString &s) { return Json(s.toStdString()); }

// The demo shop's schedule closes Sundays outside December and the fifth day from today; the shop
// also closes for its day off and one more whole day.
bool workingDay(const QDate &day, const QDate &today)
{
    return day.dayOfWeek() != 7 && today.daysTo(day) != 5 && day != annualLeaveDay(today)
           && day != shopDayOffSoon(today);
}

// Today + 3, today + 4 and today + 6 without the day off.
QList<QDate> closureDaysSoon(const QDate &today)
{
    QList<QDate> out;
    // The day off can equal at most one of the three, so two are left for at(0) and at(1). On a
    // Tuesday the day off is Friday, today + 3, and the closures fall on Saturday and Monday
    // instead.
    for (int ahead : {3, 4, 6})
        if (today.addDays(ahead) != annualLeaveDay(today))
            out.append(today.addDays(ahead));
    return out;
}

DemoBooking at(qint64 id, qint64 serviceId, const QDate &day, int hour, int minute, int customer, qint64 createdAt)
{
    DemoBooking d;
    d.id = id;
    d.serviceId = serviceId;
    if (serviceId == kPourOver)
        d.variantId = kOnePerson;
    d.day = day;
    d.hour = hour;
    d.minute = minute;
    d.customer = customer;
    d.createdAt = createdAt;
    return d;
}

} // namespace

QDate annualLeaveDay(const QDate &today)
{
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int weekday : {3, 5, 1}) {
        const QDate day = monday.addDays(weekday - 1);
        const qint64 ahead = today.daysTo(day);
        // Days already past count as free. On a Wednesday the distances are 0 for Wednesday, 2 for
        // Friday and -2 for Monday, so Monday is taken; on a Monday, Wednesday is 2 away and
        // Friday, 4 away, is taken.
        if (ahead < 0 || ahead > 2)
            return day;
    }
    return monday.addDays(2); // not reached: one of the three is always free
}

QDate shopDayOffSoon(const QDate &today) { return closureDaysSoon(today).at(0); }

QDate shopAfternoonOffSoon(const QDate &today) { return closureDaysSoon(today).at(1); }

bool inShopAfternoonOff(const QDate &day, int hour, int minute, int minutes, const QDate &today)
{
    const int start = hour * 60 + minute;
    // A booking may touch the closure at either end: 60 minutes from 13:00 end at 840 and stay
    // clear, while 60 minutes from 13:30 end at 870, past 840, and fall in.
    return day == shopAfternoonOffSoon(today) && start < kAfternoonOffEnd && start + minutes > kAfternoonOffStart;
}

QDate calendarDay(const QDate &today) { return today.dayOfWeek() == 7 ? today.addDays(-1) : today; }

void seedDemoCalendar(test::FakeCloudService &cloud, qint64 nowSecs)
{
    test::FakeBookingService *b = demoBookingsOf(cloud);
    if (!b)
        return;
    const QDate today = taipeiDate(nowSecs);
    const QDate day = calendarDay(today);
    const qint64 day0 = nowSecs - 3 * 86400;

    b->addClosure({{"id", kAnnualLeave}, {"date", text(annualLeaveDay(today).toString(Qt::ISODate))}, {"start", Json()},
                   {"end", Json()}, {"resource_id", Json()}, {"note", "年假"}});
    b->addClosure({{"id", kLunchBreak}, {"date", text(day.toString(Qt::ISODate))}, {"start", "12:00"}, {"end", "13:00"},
                   {"resource_id", kStaffA}, {"note", "午休"}});
    b->addClosure({{"id", kShopDayOff}, {"date", text(shopDayOffSoon(today).toString(Qt::ISODate))}, {"start", Json()},
                   {"end", Json()}, {"resource_id", Json()}, {"note", "水電檢修"}});
    b->addClosure({{"id", kShopAfternoonOff}, {"date", text(shopAfternoonOffSoon(today).toString(Qt::ISODate))},
                   {"start", "14:00"}, {"end", "16:00"}, {"resource_id", Json()}, {"note", "店內活動"}});

    // A customer is booking on LINE right now: the slot is held for a few minutes.
    QDate next = today.addDays(1);
    // The closures begin at today + 3 and the day off avoids the next two days, so only a Sunday
    // can push this on, and by one day.
    while (!workingDay(next, today))
        next = next.addDays(1);
    DemoBooking held = at(kHeldBooking, kPourOver, next, 16, 30, 6, nowSecs - 60);
    held.status = QStringLiteral("held");
    held.source = QStringLiteral("line");
    b->addBooking(bookingJson(held));

    DemoBooking confirmed = at(kCustomerConfirmed, kPourOver, day, 13, 0, 1, day0);
    confirmed.source = QStringLiteral("line");
    confirmed.customerConfirmed = true;
    b->addBooking(bookingJson(confirmed));

    DemoBooking three = at(kThreePeople, kRoastingClass, day, 15, 0, 3, day0);
    three.quantity = 3;
    three.source = QStringLiteral("web");
    three.note = QStringLiteral("三人同行，其中一位第一次來");
    b->addBooking(bookingJson(three));

    // A walk-in entered over a booking that had not ended yet.
    b->addBooking(bookingJson(at(kOverlapFirst, kPourOver, day, 17, 30, 8, day0)));
    // The booking before it runs 60 minutes from 17:30, so the two share the half hour up to
    // 18:30.
    DemoBooking overlap = at(kOverlapSecond, kPourOver, day, 18, 0, 11, nowSecs - 3600);
    overlap.note = QStringLiteral("現場客，與前一組重疊");
    b->addBooking(bookingJson(overlap));

    // Waiting for the shop's answer, and turned down.
    DemoBooking waiting = at(kPendingThisWeek, kLatteArt, day, 16, 0, 14, nowSecs - 5 * 3600);
    waiting.status = QStringLiteral("pending");
    waiting.source = QStringLiteral("line");
    b->addBooking(bookingJson(waiting));
    DemoBooking rejected = at(kRejectedThisWeek, kPrivateRoom, day, 13, 0, 17, day0);
    rejected.status = QStringLiteral("rejected");
    rejected.quantity = 8;
    rejected.reason = QStringLiteral("當天包廂已有安排");
    b->addBooking(bookingJson(rejected));

    // 阿凱 has left and his resource was deleted; his booking keeps his name.
    Json gone = bookingJson(at(kResourceGone, kLatteArt, day, 11, 0, 16, day0));
    gone["resource_id"] = kDeletedStaff;
    gone["resource_name"] = "阿凱";
    b->addBooking(gone);

    // Next week: bookings waiting for the shop's answer.
    const QDate nextMonday = today.addDays(8 - today.dayOfWeek());
    const qint64 services[] = {kPourOver, kLatteArt, kPrivateRoom};
    const int hours[] = {16, 16, 13};
    const int minutes[] = {30, 0, 0};
    const int lengths[] = {60, 90, 180};
    int n = 0;
    // Tuesday to Saturday are tried. A skipped day leaves n as it is, so the same slot moves to
    // the next day. Only the private room, 180 minutes from 13:00, can meet the afternoon closure.
    // On a Saturday, today + 3 and + 5 drop out and the three land on + 4, + 6 and + 7.
    for (QDate d = nextMonday.addDays(1); n < 3 && d < nextMonday.addDays(6); d = d.addDays(1)) {
        if (!workingDay(d, today) || inShopAfternoonOff(d, hours[n], minutes[n], lengths[n], today))
            continue;
        // Stopping at three keeps these ids at 1507 to 1509, just below kPendingThisWeek. The
        // creation times are two, four and six hours ago.
        DemoBooking pending = at(kFirstNextWeek + n, services[n], d, hours[n], minutes[n], 12 + n, nowSecs - (n + 1) * 7200);
        pending.status = QStringLiteral("pending");
        pending.source = n == 1 ? QStringLiteral("web") : QStringLiteral("line");
        if (services[n] == kPrivateRoom)
            pending.quantity = 6;
        b->addBooking(bookingJson(pending));
        ++n;
    }
}

} // namespace tovalia::demo

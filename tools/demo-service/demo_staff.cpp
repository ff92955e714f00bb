// 阿哲's bookings outside the two weeks the calendar and the lists show: a year behind, served
// across three services with a cancellation and a no-show now and then, and the rest of this
// month ahead. His performance report then has figures for every period, and a long custom period
// comes back cut to its first 200 rows.
#include "demo_bookings.h"

#include "demo_calendar.h"

#include <QDateTime>
#include <algorithm>

namespace tovalia::demo {

namespace {

using namespace demo_ids;

constexpr qint64 kFirstHistoryBooking = 5001;
constexpr int kHistoryDays = 365;
constexpr int kFirstHistoryDay = 8; // the two weeks around today are seeded by hand

constexpr qint64 kDessert = 21; // the add-on 手工甜點 of demo_bookings.cpp

// The cold brew tasting the shop ran with 阿哲 before taking it off the menu.
constexpr qint64 kColdBrew = 99;

} // namespace

void seedStaffHistory(test::FakeBookingService &b, const QDate &today, qint64 nowSecs)
{
    qint64 id = kFirstHistoryBooking;
    int n = 0;
    int thisMonth = 0; // served so far this month: the second was cancelled, the fourth a no-show
    const auto add = [&](const QDate &day, bool past) {
        DemoBooking d;
        d.id = id++;
        d.day = day;
        d.customer = (n * 3 + 1) % 20;
        d.resourceId = kStaffA;
        d.createdAt = std::min(nowSecs, QDateTime(day, QTime(9, 0), Qt::UTC).toSecsSinceEpoch()) - 2 * 86400;
        const int service = n % 3;
        if (service == 0) {
            d.serviceId = kPourOver;
            d.variantId = n % 2 ? kTwoPeople : kOnePerson;
            if (n % 4 == 0)
                d.addonIds = {kDessert};
            d.hour = 11;
        } else {
            d.serviceId = kLatteArt;
            d.hour = 15;
        }
        if (past && day.month() == today.month() && day.year() == today.year())
            d.status = QString::fromLatin1(++thisMonth == 2 ? "cancelled" : thisMonth == 4 ? "no_show" : "completed");
        else if (past)
            d.status = QString::fromLatin1(n % 11 == 4 ? "cancelled" : n % 13 == 6 ? "no_show" : "completed");
        else
            d.status = QString::fromLatin1(n % 4 == 3 ? "pending" : "confirmed");
        if (d.status == u"cancelled")
            d.reason = QStringLiteral("顧客臨時有事");
        Json booking = bookingJson(d);
        if (service == 2) {
            booking["service_id"] = kColdBrew;
            booking["service_name"] = "冷萃咖啡品飲（已下架）";
            booking["items"] = Json::array();
            booking["duration_min"] = 45;
            booking["end_at"] = booking["start_at"].get<qint64>() + 45 * 60;
            if (d.status == u"completed")
                booking["amount"] = 450;
        }
        // Walk-in guests: their visits stay out of the customer records.
        booking.erase("customer_id");
        booking["line_user_id"] = nullptr;
        b.addBooking(booking);
        ++n;
    };
    const auto open = [&today](const QDate &day) {
        return day.dayOfWeek() != 7 && day != annualLeaveDay(today) && day != shopDayOffSoon(today) &&
               day != shopAfternoonOffSoon(today);
    };
    for (int back = kHistoryDays; back >= kFirstHistoryDay; --back)
        if (const QDate day = today.addDays(-back); open(day))
            add(day, true);
    const QDate monthEnd = QDate(today.year(), today.month(), today.daysInMonth());
    for (QDate day = today.addDays(kFirstHistoryDay); day <= monthEnd; day = day.addDays(1))
        if (open(day))
            add(day, false);
}

} // namespace tovalia::demo

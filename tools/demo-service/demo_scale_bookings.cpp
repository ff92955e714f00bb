/*
 * Generates bookings for the main shop over 15 Taipei days starting today. Each one is first
 * filled in as a DemoBooking and turned into JSON by bookingJson, the way to the common fields;
 * then the customer fields are replaced, and the result goes to the booking store. The replacement
 * has to come after the conversion.
 */
#include "demo_scale_bookings.h"

#include "demo_bookings.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <array>

namespace tovalia::demo {
namespace {

using namespace demo_ids;

constexpr qint64 kTaipeiOffset = 8 * 3600;

constexpr std::array kSurnames{"陳", "林", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊", "許", "鄭", "謝", "郭", "洪"};
constexpr std::array kGivenNames{"怡君", "志明", "雅婷", "家豪", "淑芬", "俊傑", "佳穎", "冠宇", "美玲", "建宏"};
// Mostly the shop's everyday bookings; the rest of the vocabulary now and then.
constexpr std::array kStatuses{"confirmed", "confirmed", "confirmed", "pending", "pending", "checked_in", "completed",
                               "cancelled", "rejected", "expired", "no_show", "held"};
constexpr std::array kSources{"line", "admin", "web"};

} // namespace

void seedScaleBookings(test::FakeBookingService &bookings, qint64 nowSecs, int count)
{
    QRandomGenerator rng(20261219);
    // Adding the offset and reading the result as UTC gives the Taipei date whatever the machine's
    // time zone: 16:30 UTC becomes 00:30 on the next day.
    const QDate today = QDateTime::fromSecsSinceEpoch(nowSecs + kTaipeiOffset, Qt::UTC).date();
    for (int i = 0; i < count; ++i) {
        DemoBooking d;
        d.id = kFirstScaleBooking + i;
        // Days rise with i and stay within 0 to 14. With a count of 100, i = 6 is still today, i =
        // 7 is tomorrow and i = 99 is day 14.
        d.day = today.addDays(qint64(i) * 15 / std::max(count, 1));
        // Opening hours: 10:00 to 19:30 on the half hour.
        const int slot = rng.bounded(20);
        // Slot 7, for example, gives 13:30.
        d.hour = 10 + slot / 2;
        d.minute = slot % 2 ? 30 : 0;
        // Half are pour-over bookings, where an odd draw picks two people. The class takes 1 to 4
        // places and the private room 4 to 8.
        const int kind = rng.bounded(10);
        if (kind < 5) {
            d.serviceId = kPourOver;
            d.variantId = kind % 2 ? kTwoPeople : kOnePerson;
        } else if (kind < 8) {
            d.serviceId = kLatteArt;
        } else if (kind < 9) {
            d.serviceId = kRoastingClass;
            d.quantity = 1 + rng.bounded(4);
        } else {
            d.serviceId = kPrivateRoom;
            d.quantity = 4 + rng.bounded(5);
        }
        // Repeated entries in the list weight the draw: confirmed comes up 3 times in 12, pending
        // twice and the others once.
        d.status = QString::fromLatin1(kStatuses[rng.bounded(int(kStatuses.size()))]);
        d.source = QString::fromLatin1(kSources[rng.bounded(int(kSources.size()))]);
        d.customerConfirmed = d.source == QLatin1String("line") && d.status == QLatin1String("confirmed");
        // At least 24 hours back, so even a booking for this morning was created before it starts.
        d.createdAt = nowSecs - 86400 - rng.bounded(30 * 86400);
        Json b = bookingJson(d);
        // A walk-in customer of its own rather than one of the demo roster.
        const std::string name = std::string(kSurnames[rng.bounded(int(kSurnames.size()))]) +
            kGivenNames[rng.bounded(int(kGivenNames.size()))];
        b["customer_name"] = name;
        // Each part is padded with zeros to a fixed width: 7, 45 and 300 give 0907-045-300.
        b["phone"] = QStringLiteral("09%1-%2-%3")
                         .arg(rng.bounded(100), 2, 10, QLatin1Char('0'))
                         .arg(rng.bounded(1000), 3, 10, QLatin1Char('0'))
                         .arg(rng.bounded(1000), 3, 10, QLatin1Char('0'))
                         .toStdString();
        // Null ties the booking to no customer record; only bookings from LINE get a user id, made
        // distinct by the booking id.
        b["customer_id"] = Json();
        b["line_user_id"] = d.source == QLatin1String("line") ? Json("Uscalebooking" + std::to_string(d.id)) : Json();
        bookings.addBooking(std::move(b));
    }
}

} // namespace tovalia::demo

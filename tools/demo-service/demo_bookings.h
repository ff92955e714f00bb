// The bookings of the main demo shop: a café's catalogue (services with variants and add-ons, a
// class without resources, a private room), its staff and resources, settings with booking-form
// questions, schedules of the shop, of a resource and of a service, closures, two weeks of
// bookings in every status, customers and a waitlist, all dated from the Taipei day the service
// starts on.
#pragma once

#include "fake_booking_service.h"

#include <QDate>
#include <QList>
#include <optional>

namespace tovalia::demo {

// Ids the demo's other data refers to.
namespace demo_ids {
inline constexpr qint64 kPourOver = 1;      // 手沖咖啡體驗, variants for one or two people
inline constexpr qint64 kOnePerson = 31;     // its variants
inline constexpr qint64 kTwoPeople = 32;
inline constexpr qint64 kLatteArt = 2;      // 拉花課程, three variants from the easiest pattern up
inline constexpr qint64 kHeart = 33;         // its variants
inline constexpr qint64 kTulip = 34;
inline constexpr qint64 kSwan = 35;
inline constexpr qint64 kRoastingClass = 3; // 烘豆入門課, no resources, 8 seats
inline constexpr qint64 kPrivateRoom = 4;   // 包場聚會, in the room
inline constexpr qint64 kStaffA = 11;
inline constexpr qint64 kStaffB = 12;       // with a schedule of her own
inline constexpr qint64 kRoom = 13;
inline constexpr qint64 kFirstCustomer = 101;
inline constexpr qint64 kAnnouncedEarlier = 1101; // announced before the console first looks
inline constexpr qint64 kServiceGoneBooking = 1102; // its service has since been deleted
inline constexpr qint64 kFirstAnnounced = 1201;   // the bookings the notification script announces
inline constexpr qint64 kFirstTodayBooking = 1601; // the five of the phone's "今天" page
} // namespace demo_ids

// What one demo booking is made of: a service of the demo catalogue on its resource, a customer of
// the demo roster, a Taipei day and time.
struct DemoBooking {
    qint64 id = 0;
    qint64 serviceId = demo_ids::kPourOver;
    std::optional<qint64> variantId;
    QList<qint64> addonIds;
    qint64 quantity = 1;
    std::optional<qint64> resourceId; // when another than the service's own
    int customer = 0; // index into the demo roster, from kFirstCustomer on
    QDate day;
    int hour = 10;
    int minute = 0;
    QString status = QStringLiteral("confirmed");
    QString source = QStringLiteral("admin");
    QString note;
    QString reason;
    Json fields = Json::object();
    bool customerConfirmed = false;
    qint64 createdAt = 0;
};

// The booking as the back end stores it, priced and timed from the catalogue.
Json bookingJson(const DemoBooking &d);

// Serves the booking routes on `cloud` with the demo shop's data, dated from the Taipei day of
// `nowSecs`; the service belongs to `cloud`.
test::FakeBookingService *serveDemoBookings(test::FakeCloudService &cloud, qint64 nowSecs);
// A year of 阿哲's bookings before the last week, and his bookings to the end of this month after
// the next week: his performance report has figures for every period (demo_staff.cpp).
void seedStaffHistory(test::FakeBookingService &b, const QDate &today, qint64 nowSecs);
// The booking service served on `cloud`, or null.
test::FakeBookingService *demoBookingsOf(test::FakeCloudService &cloud);

// A customer booked through LINE: booking `id`, pending, tomorrow at 14:00 (Taipei) for
// `customer`. `what` is the service as a notification names it: "手沖咖啡體驗（2 位）",
// "拉花課程" or "包場聚會（8 位）". Nothing happens when `cloud` serves no demo bookings.
void addAnnouncedBooking(test::FakeCloudService &cloud, qint64 id, const QString &customer, const QString &what);

} // namespace tovalia::demo

// Free start times of a demo shop, computed from its booking back end the way a cloud service
// decides them: the shop's opening hours (less the opening and closing buffers of the booking
// settings), the service's and each resource's own schedule, closures of the shop and of
// resources, the combination's duration (variant, staff adjustment, add-ons) and buffers, the
// slot interval, the booking window (minimum notice, days ahead, the service's date window) and
// the bookings that occupy a resource or a class's seats.
#pragma once

#include "fake_cloud_service.h"
#include "models/booking/booking_models.h"
#include "models/booking/booking_extras_models.h"
#include "models/booking/schedule_models.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <optional>

namespace tovalia::test {
class FakeBookingService;
}

namespace tovalia::demo {

// Everything that decides when a combination can start.
struct AvailabilityShop {
    QList<Service> services;
    // Services deleted since bookings were made of them, as those bookings describe them: their
    // length, a start every 30 minutes, one booking at a time; so that the bookings can still be
    // moved.
    QList<Service> retired;
    QList<Resource> resources;
    QList<Addon> addons;
    BookingSettings settings;
    ScheduleDraft shopHours;
    QMap<qint64, ScheduleDraft> resourceHours; // resources with a schedule of their own
    QMap<qint64, ScheduleDraft> serviceHours;  // services with a schedule of their own
    QList<Closure> closures;
    QList<Booking> bookings;

    // The back end's data as it stands.
    static AvailabilityShop of(const test::FakeBookingService &backEnd);
};

// One question: a service combination for a number of people, optionally on one resource.
struct AvailabilityAsk {
    qint64 serviceId = 0;
    std::optional<qint64> resourceId;
    qint64 quantity = 1;
    std::optional<qint64> variantId;
    QList<qint64> addonIds;
};

// The service of an id, a retired one included; null when there is none.
const Service *serviceOf(const AvailabilityShop &shop, qint64 id);

// The free start times of a Taipei day, earliest first. For a service with resources a time is
// offered while at least one resource can take the whole booking: its `resource_ids` are the free
// resources and `remaining` their number. For a service without resources it is offered while
// the seats left (capacity less the people already booked at that time) hold `quantity`, and
// `remaining` is the seats left.
QList<AvailabilitySlot> freeSlots(const AvailabilityShop &shop, const AvailabilityAsk &ask, const QDate &day,
                                  qint64 nowSecs);

// "YYYY-MM-DD" → the number of free start times, for every day from `from` to `to` (at most 400
// days).
QMap<QString, qint64> freeDays(const AvailabilityShop &shop, const AvailabilityAsk &ask, const QDate &from,
                               const QDate &to, qint64 nowSecs);

// The "/v1/open-slots" services of a day: each active service (or only `serviceId`) that has free
// times for one person, with its first variant when it has variants.
Json openSlotServices(const AvailabilityShop &shop, const QDate &day, std::optional<qint64> serviceId,
                      qint64 nowSecs);

// Replaces the fixed answers of GET "/v1/availability", "/v1/availability/days" and
// "/v1/open-slots" on `cloud` with times computed from its booking back end at each request, on
// the cloud service's clock. Nothing happens when `cloud` has no booking back end.
void serveDemoAvailability(test::FakeCloudService &cloud);

} // namespace tovalia::demo

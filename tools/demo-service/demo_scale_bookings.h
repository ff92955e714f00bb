// The main demo shop's bookings at the size of a busy shop.
#pragma once

#include "fake_booking_service.h"

namespace tovalia::demo {

// The first id of the added bookings: above every booking the demo seeds by hand.
inline constexpr qint64 kFirstScaleBooking = 300000;

// Adds `count` bookings to `bookings`, spread over the Taipei day of `nowSecs` and the 14 days
// after it (the range the booking list opens on), in every status and from every source, each
// with a customer name and phone of its own; the same records on every start.
void seedScaleBookings(test::FakeBookingService &bookings, qint64 nowSecs, int count);

} // namespace tovalia::demo

/*
 * Attaches price quotes to the booking back end already on the cloud service, if there is one.
 */
#include "demo_booking_create.h"

#include "demo_bookings.h"
#include "fake_booking_quote.h"

namespace tovalia::demo {

void serveDemoBookingCreate(test::FakeCloudService &cloud)
{
    if (test::FakeBookingService *bookings = demoBookingsOf(cloud))
        new test::FakeBookingQuote(cloud, *bookings);
}

} // namespace tovalia::demo

// The price quote of a shop's cloud service, on a FakeCloudService that already serves the
// in-memory booking back end (whose simpler quote route it replaces): GET "/v1/bookings/quote"
// prices the asked combination from the back end's catalogue — the variant's or the service's
// duration and price, the staff adjustment of the asked resource, floored at 5 minutes and 0,
// then the add-ons in full, times the quantity — and lists the duration and price for each of
// the service's resources. An unknown service answers 404. Failures and odd replies are scripted
// on the cloud service (`cloud.script("GET /v1/bookings/quote", reply)`).
#pragma once

#include "fake_booking_service.h"

#include <QObject>

namespace tovalia::test {

class FakeBookingQuote : public QObject {
    Q_OBJECT
public:
    FakeBookingQuote(FakeCloudService &cloud, FakeBookingService &bookings);

    // The reply body for `request`, or none for an unknown service.
    std::optional<Json> quoteFor(const RecordedRequest &request) const;

private:
    FakeBookingService &m_bookings;
};

} // namespace tovalia::test

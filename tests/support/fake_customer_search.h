// The customer search of a shop's cloud service, GET "/v1/customers": the free text `q` is found
// in the name, the LINE display name, the note and the e-mail (ignoring case) and, by its digits,
// in the phone number (dashes and blanks ignored, "+886" read as a leading 0); `sort` orders the
// matches ("recent", "last_visit", "visits", "spent", "name"; anything else reads "recent") and
// `limit` and `offset` page them. `tag` keeps the customers carrying it; a `segment` keeps those
// that meet its conditions (all but "service_ids" and "booked_within_days", which need bookings)
// and drops blocked customers unless it includes them. Without a segment every customer is listed.
#pragma once

#include "core/json.h"
#include "models/customer/customer_segment.h"

#include <QString>

namespace tovalia::test {

struct CustomerSearch {
    QString q{};
    QString sort = QStringLiteral("recent");
    qint64 limit = 50;
    qint64 offset = 0;
    QString tag{};
    std::optional<CustomerSegment> segment{};
    // The service's now, epoch seconds (for the visit and birthday conditions).
    qint64 nowSecs = 0;
};

// Whether `customer` meets the segment's conditions at `nowSecs`.
bool customerInSegment(const Json &customer, const CustomerSegment &segment, qint64 nowSecs);

// Whether `customer` matches the search text (an empty text matches everyone).
bool customerMatches(const Json &customer, const QString &q);
// {"items": the page of matches, "total": the number of matches}.
Json searchCustomers(const Json &customers, const CustomerSearch &search);

} // namespace tovalia::test

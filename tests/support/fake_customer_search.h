// The customer search of a shop's cloud service, GET "/v1/customers": the free text `q` is found
// in the name, the LINE display name, the note and the e-mail (ignoring case) and, by its digits,
// in the phone number (dashes and blanks ignored, "+886" read as a leading 0); `sort` orders the
// matches ("recent", "last_visit", "visits", "spent", "name"; anything else reads "recent") and
// `limit` and `offset` page them.
#pragma once

#include "core/json.h"

#include <QString>

namespace tovalia::test {

struct CustomerSearch {
    QString q;
    QString sort = QStringLiteral("recent");
    qint64 limit = 50;
    qint64 offset = 0;
};

// Whether `customer` matches the search text (an empty text matches everyone).
bool customerMatches(const Json &customer, const QString &q);
// {"items": the page of matches, "total": the number of matches}.
Json searchCustomers(const Json &customers, const CustomerSearch &search);

} // namespace tovalia::test

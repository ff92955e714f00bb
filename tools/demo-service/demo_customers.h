// The demo shop's customer register, one for the whole shop: records for most inbox conversations
// (tags, a long booking history, a blocked customer, a staff member's own record, one LINE user
// without a record), the customers of the demo bookings, and about ninety more, so that the roster
// pages through some 120 customers: regulars ("VIP", "回頭客") and newcomers ("新客"), a few
// blocked, visits and spending, custom answers, bookings behind and ahead, and conversations.
#pragma once

#include "fake_customer_store.h"

namespace tovalia::demo {

// The demo's customer with everything on record (李小姐, LINE user Udemo201): her note and tags,
// which her inbox contact carries too.
extern const char *const kLeeNote;
Json leeTags();

// Serves the customer routes on `cloud` with the demo data as of the cloud's now; the store
// belongs to `cloud`.
test::FakeCustomerStore *serveDemoCustomers(test::FakeCloudService &cloud);

} // namespace tovalia::demo

// What the create-booking dialog of the main demo shop needs beyond the booking back end: quotes
// priced from the demo catalogue (阿哲 costs NT$100 more for 手沖咖啡體驗).
#pragma once

#include "fake_cloud_service.h"

namespace tovalia::demo {

// Serves the quote on `cloud`, whose demo bookings must already be served; nothing otherwise.
void serveDemoBookingCreate(test::FakeCloudService &cloud);

} // namespace tovalia::demo

// The demo shops' booking settings: online booking open, the web booking page closed with a
// notice, and a shop whose cloud service is older than the web booking page.
#pragma once

#include "fake_cloud_service.h"

namespace tovalia::demo {

// The booking section of the main shop's settings: online booking open, web booking closed, a
// notice kept for when it opens. Uses the booking back end already on `cloud`, else adds one.
void seedDemoBookingSettings(test::FakeCloudService &cloud);

// The booking back end of a shop whose cloud service is 0.8.5: online booking open, no web
// booking page yet.
void serveLegacyBookingShop(test::FakeCloudService &cloud);

// The version of that shop's cloud service.
inline constexpr char kLegacyServiceVersion[] = "0.8.5";

} // namespace tovalia::demo

// The store settings of the demo shops' settings documents: shop information with per-field
// visibility, auto-reply texts with skip keywords, notification recipients with the AI alert, the
// inbox's auto-close, webhook forwards, an AI section where the shop has none yet, and an old
// "business_hours" member that the console leaves alone. Keys a shop's document already holds
// (the name and map link the booking back end keeps, the AI settings) are kept.
#pragma once

#include "fake_cloud_service.h"

namespace tovalia::demo {

// 小島咖啡: every field shown, recipients among its staff, one forward to an older points system.
void seedMainStoreSettings(test::FakeCloudService &cloud);
// 小島咖啡 二店: no map link, the opening hours kept from the AI, no forwards, no AI alert.
void seedBranchStoreSettings(test::FakeCloudService &cloud);
// 晴天瑜珈: the phone number kept from the AI, recipients outside any staff list.
void seedYogaStoreSettings(test::FakeCloudService &cloud);
// 小島咖啡 老店, an older service: the document without the keys later services added.
void seedLegacyStoreSettings(test::FakeCloudService &cloud);

} // namespace tovalia::demo

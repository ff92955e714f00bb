// The main demo shop's webhook forwarding: the delivery records of its two forward targets and
// test answers.
#pragma once

#include "fake_cloud_service.h"

namespace tovalia::demo {

void serveDemoWebhookForwards(test::FakeCloudService &cloud);

} // namespace tovalia::demo

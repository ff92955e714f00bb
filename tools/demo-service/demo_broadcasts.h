// The demo shops' broadcasts. The main shop: audience counts worked out roughly from the demo
// register, broadcasts in every status (one sending that moves on as it is read), and a LINE quota
// near its end, so that a push to every friend meets the quota question. The branch: no broadcasts
// and no LINE account connected.
#pragma once

#include "fake_broadcasts.h"

namespace tovalia::demo {

// Serves the broadcast routes on `cloud`, which owns the returned object.
test::FakeBroadcasts *serveDemoBroadcasts(test::FakeCloudService &cloud);
test::FakeBroadcasts *serveDemoBranchBroadcasts(test::FakeCloudService &cloud);

} // namespace tovalia::demo

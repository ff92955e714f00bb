// The demo shop's broadcasts: audience counts worked out roughly from the demo register, broadcasts
// kept in memory, and a LINE quota low enough that a push to every friend meets the quota question.
#pragma once

#include "fake_broadcasts.h"

namespace tovalia::demo {

// Serves the broadcast routes on `cloud`, which owns the returned object.
test::FakeBroadcasts *serveDemoBroadcasts(test::FakeCloudService &cloud);

} // namespace tovalia::demo

// What the AI page's display pieces show in the demo: a fortnight of usage with quiet days and
// today close to the alert threshold, an outside provider's day with its cost, and a knowledge
// base larger than one answer takes.
#pragma once

#include "fake_ai_service.h"

namespace tovalia::demo {

// Adds to the demo shop's AI routes on `cloud`, after `ai` was served there.
void serveDemoAiDisplay(test::FakeCloudService &cloud, test::FakeAiService &ai);

} // namespace tovalia::demo

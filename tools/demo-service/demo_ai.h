// The demo shop's AI data: knowledge documents, unanswered questions, outside-provider keys and
// the usage of the last two weeks.
#pragma once

#include "fake_ai_service.h"

namespace tovalia::demo {

// Serves the AI routes on `cloud` with the demo shop's data as of the cloud's now; the service
// belongs to `cloud`.
test::FakeAiService *serveDemoAi(test::FakeCloudService &cloud);

} // namespace tovalia::demo

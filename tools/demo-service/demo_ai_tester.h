// The demo shops' AI test route: the replies of a shop whose AI is off and of a message that the
// reply rules leave unanswered, besides the answers of the fake test route.
#pragma once

#include "fake_ai_service.h"

namespace tovalia::demo {

// The messages that the demo's reply rules leave without a reply.
const QStringList &demoSkipKeywords();

// Registers POST "/v1/ai/test" on `cloud`: while the shop's settings (a FakeSettingsService on the
// same cloud) have the AI off, every message gets the source "disabled"; a message that is exactly
// one of `demoSkipKeywords` gets "skip_keyword"; anything else is answered from `ai`'s documents.
void serveDemoTester(test::FakeCloudService &cloud, test::FakeAiService *ai);

} // namespace tovalia::demo

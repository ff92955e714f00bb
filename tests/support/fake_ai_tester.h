// The AI test endpoint of a shop's cloud service: POST "/v1/ai/test". Without a scripted reply it
// answers like the reply pipeline would from the knowledge documents of a FakeAiService: a
// hand-over when the customer asks for a person, a booking intent for a booking request, the
// matching documents' text with them as sources, else the fallback after the model chain failed.
#pragma once

#include "fake_ai_service.h"

namespace tovalia::test {

// Registers the route on `cloud`; `ai` (may be none) gives the documents to answer from.
void serveAiTest(FakeCloudService &cloud, FakeAiService *ai);

// The route's answer to one request, for routes that answer some messages otherwise first.
FakeReply aiTestReply(const RecordedRequest &request, const FakeAiService *ai);

} // namespace tovalia::test

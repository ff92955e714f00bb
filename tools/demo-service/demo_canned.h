// The canned replies of the main demo shop, the filling of their variables, and a customer who
// has blocked the Official Account.
#pragma once

#include "fake_canned_replies.h"

namespace tovalia::demo {

// The customer who blocked the shop's Official Account.
inline constexpr qint64 kBlockedConversation = 211;

// Serves the canned replies on `cloud`, filling variables from the inbox served there (when there
// is one); `cloud` owns the result.
test::FakeCannedReplies *serveDemoCanned(test::FakeCloudService &cloud);

} // namespace tovalia::demo

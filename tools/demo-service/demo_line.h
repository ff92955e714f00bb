// The demo shops' LINE connection. 小島咖啡 is connected (bot "小島咖啡", basic id "@xiaodao", the
// webhook on and set to the service's own address); 小島咖啡 二店 is not. A connect with any secret
// and token succeeds and its test passes, unless the secret begins with "bad", which LINE refuses;
// each "重新測試" of a connected shop alternates between a delivery that passes and one that fails.
#pragma once

#include "fake_line.h"

namespace tovalia::demo {

// Serves the LINE routes on `cloud`, which owns the returned object. With a bot name the channel
// starts connected to that Official Account.
test::FakeLine *serveDemoLine(test::FakeCloudService &cloud, const QString &webhookUrl, const QString &botName = {},
                              const QString &basicId = {});

} // namespace tovalia::demo

// The demo shops' settings documents: each shop's name and its AI section.
#pragma once

#include "fake_ai_service.h"
#include "fake_settings_service.h"

namespace tovalia::demo {

// The settings of the main demo shop: the AI on, a Cloudflare model with an outside backup, the
// alert at 80 % and group replies only when mentioned.
test::FakeSettingsService *serveDemoMainSettings(test::FakeCloudService &cloud);
// The branch: the AI switched off, an outside primary model and its limits.
test::FakeSettingsService *serveDemoBranchSettings(test::FakeCloudService &cloud);
// A shop whose settings hold no AI section yet: it reads the built-in defaults.
test::FakeSettingsService *serveDemoPlainSettings(test::FakeCloudService &cloud, const QString &shopName);

// The branch's AI data: an outside model answering today, so its usage carries an "external" part.
test::FakeAiService *serveDemoBranchAi(test::FakeCloudService &cloud);
// A shop on an older cloud service (0.10.x): little AI data, and the group replies wait for an update.
test::FakeAiService *serveDemoOlderAi(test::FakeCloudService &cloud);
inline constexpr char kDemoOlderVersion[] = "0.10.4";
// The oldest shop's AI data: its usage counts toward the Cloudflare account its siblings share.
test::FakeAiService *serveDemoLegacyAi(test::FakeCloudService &cloud);

} // namespace tovalia::demo

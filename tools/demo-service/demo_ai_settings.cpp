/*
 * Fills the fake settings and AI services of the demo shops, with separate functions for the two
 * kinds of data. Figures that appear in both, such as token limits, have to be kept equal by hand.
 * The test route registered through serveDemoTester reads the settings only when a request
 * arrives, so for that route either function may run first.
 */
#include "demo_ai_settings.h"

#include "demo_ai_tester.h"

namespace tovalia::demo {

test::FakeSettingsService *serveDemoMainSettings(test::FakeCloudService &cloud)
{
    auto *settings = test::FakeSettingsService::serve(cloud);
    // The name has a blank on each side, so it equals the plain shop name only after trimming. The
    // limit and alert_percent put the alert at 8000 neurons, just above the usage that
    // serveDemoAiDisplay sets.
    settings->document = {
        {"shop", {{"name", " 小島咖啡 "}}},
        {"ai",
         {{"enabled", true},
          {"model", "@cf/meta/llama-3.1-8b-instruct-fast"},
          {"daily_neuron_limit", 10000},
          {"alert_percent", 80},
          {"kb_context_chars", 6000},
          {"fallback", "workers_ai"},
          {"chain", Json::array({"openai:gpt-4.1-mini"})},
          {"provider_models", {{"openai", "openai:gpt-4.1-mini"}}},
          {"group_reply", true},
          {"group_mention_only", true},
          {"system_prompt", "你是「小島咖啡」的 LINE 客服，語氣親切、簡短。\n只根據知識庫回答；不確定時請顧客稍候，由店員回覆。"}}}};
    return settings;
}

test::FakeSettingsService *serveDemoBranchSettings(test::FakeCloudService &cloud)
{
    auto *settings = test::FakeSettingsService::serve(cloud);
    // With enabled false, the test route answers each non-empty message as disabled, before it
    // looks at the skip keywords.
    settings->document = {{"shop", {{"name", "小島咖啡 二店"}}},
                          {"ai",
                           {{"enabled", false},
                            {"model", "openai:gpt-4.1-mini"},
                            {"daily_neuron_limit", 5000},
                            {"alert_percent", 90},
                            {"ext_daily_token_limit", 200000},
                            {"ext_price_in", 0.4},
                            {"ext_price_out", 1.6},
                            {"fallback", "handoff"},
                            {"chain", Json::array()}}}};
    return settings;
}

test::FakeSettingsService *serveDemoPlainSettings(test::FakeCloudService &cloud, const QString &shopName)
{
    auto *settings = test::FakeSettingsService::serve(cloud);
    // Without an ai section there is no boolean enabled to find, and the test route takes only an
    // explicit false as off.
    settings->document = {{"shop", {{"name", shopName.toStdString()}}}};
    return settings;
}

test::FakeAiService *serveDemoBranchAi(test::FakeCloudService &cloud)
{
    auto *ai = new test::FakeAiService(cloud);
    ai->addDoc({{"title", "二店營業時間"}, {"content", "每天 10:00–20:00 營業，無公休。"}});
    ai->usedNeurons = 420.5;
    ai->callsToday = 9;
    ai->pastDays = {{380, 8}, {512.4, 11}, {0, 0}, {260, 6}, {730.2, 15}, {410, 9}, {300, 7},
                    {0, 0},   {150, 3},     {620, 13}, {480, 10}, {505.5, 11}, {390, 8}};
    ai->providers["openai"].configured = true;
    ai->providers["openai"].last4 = "k9Qz";
    ai->providers["openai"].updatedAt = cloud.nowSecs() - 5 * 24 * 3600;
    // Agrees with the branch's settings: 61234 + 18420 = 79654 tokens are 39.8 % of the 200000 in
    // ext_daily_token_limit, and at 0.4 and 1.6 for a million tokens they cost about 0.054.
    ai->external = {{"provider", "openai"},
                    {"model", "gpt-4.1-mini"},
                    {"limit_tokens", 200000},
                    {"percent", 39.8},
                    {"degraded", false},
                    {"today",
                     {{"calls", 57},
                      {"in_tokens", 61234},
                      {"out_tokens", 18420},
                      {"errors", 1},
                      {"fallbacks", 1},
                      {"cost_usd", 0.054}}}};
    serveDemoTester(cloud, ai); // the AI is off here: the tester shows the "disabled" source
    return ai;
}

test::FakeAiService *serveDemoOlderAi(test::FakeCloudService &cloud)
{
    auto *ai = new test::FakeAiService(cloud);
    ai->addDoc({{"title", "課程與價格"}, {"content", "瑜珈體驗課 NT$ 300，十堂課程 NT$ 2,800。"}});
    ai->usedNeurons = 1260;
    ai->callsToday = 31;
    serveDemoTester(cloud, ai);
    return ai;
}

test::FakeAiService *serveDemoLegacyAi(test::FakeCloudService &cloud)
{
    auto *ai = new test::FakeAiService(cloud);
    ai->addDoc({{"title", "老店營業時間"}, {"content", "週二至週日 08:00–17:00，週一公休。"}});
    ai->usedNeurons = 875.5;
    ai->callsToday = 38;
    // Seven days of history here, not thirteen as for the branch; this function also leaves the
    // demo's test route unregistered.
    ai->pastDays = {{700, 14}, {920.4, 19}, {480, 10}, {0, 0}, {660, 13}, {805, 16}, {890.2, 18}};
    return ai;
}

} // namespace tovalia::demo

/*
 * Sets up two demo shops at fixed older service versions and an account that can open them. Each
 * shop is a DemoShop whose cloud gets a settings document with the keys its version is meant to
 * show, plus a small set of AI data. The account lists both as deployed workspaces, and the
 * workspace ids lead back to the shop objects. Names, versions and models are repeated between
 * status, settings and workspace entries and have to agree.
 */
#include "demo_ai_versions.h"

#include "demo_ai_tester.h"
#include "fake_ai_service.h"
#include "fake_settings_service.h"

namespace tovalia::demo {

namespace {

constexpr char kNoOutsideId[] = "ws-demo-15";
constexpr char kNoChainId[] = "ws-demo-16";

// The figures belong together: 960 used and 9040 remaining make the limit of 10000, and
// serveSmallAi sets the same 960 on the AI service.
Json versionStatus(const char *name, const char *version, const char *model, const char *provider)
{
    return Json{{"version", version},
                {"line_configured", true},
                {"role", "owner"},
                {"line_bot", {{"display_name", name}, {"picture_url", ""}}},
                {"conversations", 12},
                {"unread", 0},
                {"inbox", {{"unread", 0}, {"manual_open", 0}}},
                {"inbox_pending", 0},
                {"bookings_pending", 0},
                {"heartbeats", {{"cron", 0}}},
                {"ai",
                 {{"used", 960},
                  {"limit", 10000},
                  {"remaining", 9040},
                  {"model", model},
                  {"provider", provider},
                  {"enabled", true},
                  {"degraded", false}}},
                {"ai_misses_open", 0}};
}

// One argument fills both worker_version and latest_worker_version, so the entry cannot show an
// update as due. worker_url is the address of the shop's own fake cloud, which leads a client to
// that shop's data.
Json deployed(const char *id, const char *name, const char *version, const test::FakeCloudService &cloud, int slot)
{
    return Json{{"id", id},
                {"shop_name", name},
                {"role", "owner"},
                {"is_owner", true},
                {"status", "deployed"},
                {"deployed", true},
                {"slot", slot},
                {"cf_account_id", "cf-demo"},
                {"cf_account_name", "小島咖啡 Cloudflare"},
                {"worker_url", cloud.baseUrl().toString().toStdString()},
                {"worker_version", version},
                {"latest_worker_version", version}};
}

// A little AI data for a shop: two documents and today's usage.
test::FakeAiService *serveSmallAi(test::FakeCloudService &cloud, const char *hours)
{
    auto *ai = new test::FakeAiService(cloud);
    ai->addDoc({{"title", "營業時間"}, {"content", hours}});
    ai->addDoc({{"title", "菜單與價格"}, {"content", "美式 NT$ 90／拿鐵 NT$ 120／手沖單品 NT$ 160 起。"}});
    ai->usedNeurons = 960;
    ai->callsToday = 24;
    // Thirteen days; the two {0, 0} entries are days without use.
    ai->pastDays = {{820, 20}, {910, 22}, {0, 0}, {1040, 26}, {760, 18}, {880, 21}, {990, 24},
                    {700, 17}, {0, 0},    {1120, 27}, {930, 23}, {860, 21}, {1010, 25}};
    serveDemoTester(cloud, ai);
    return ai;
}

} // namespace

// Makes both shops in the initializer list, so that their clouds exist when the body adds settings
// and AI data. The model given to versionStatus appears again in each settings document, and a
// change to one needs the other.
DemoAiVersionShops::DemoAiVersionShops()
    : m_noOutside(std::make_unique<DemoShop>(
          versionStatus("小島咖啡 港口店", kDemoNoOutsideVersion, "@cf/meta/llama-3.1-8b-instruct-fast", "workers_ai"),
          QList<DemoEvent>())),
      m_noChain(std::make_unique<DemoShop>(
          versionStatus("小島咖啡 山上店", kDemoNoChainVersion, "openai:gpt-4.1-mini", "openai"), QList<DemoEvent>()))
{
    // 0.5.x: Cloudflare models only; the OpenAI and Gemini cards wait for an update.
    auto *harbour = test::FakeSettingsService::serve(m_noOutside->cloud);
    // Carries no fallback, outside price, token limit or group keys, unlike the document of the
    // other shop below.
    harbour->document = {{"shop", {{"name", "小島咖啡 港口店"}}},
                         {"ai",
                          {{"enabled", true},
                           {"model", "@cf/meta/llama-3.1-8b-instruct-fast"},
                           {"daily_neuron_limit", 10000},
                           {"alert_percent", 80},
                           {"kb_context_chars", 6000}}}};
    serveSmallAi(m_noOutside->cloud, "每天 08:00–17:00 營業，週三公休。");

    // 0.11.x: an outside model with its fallback choice, group replies, and no fallback order.
    auto *hill = test::FakeSettingsService::serve(m_noChain->cloud);
    // Has a fallback but no chain key, which is the difference this shop is there to show.
    hill->document = {{"shop", {{"name", "小島咖啡 山上店"}}},
                      {"ai",
                       {{"enabled", true},
                        {"model", "openai:gpt-4.1-mini"},
                        {"daily_neuron_limit", 10000},
                        {"alert_percent", 80},
                        {"kb_context_chars", 6000},
                        {"fallback", "workers_ai"},
                        {"ext_daily_token_limit", 300000},
                        {"ext_price_in", 0.4},
                        {"ext_price_out", 1.6},
                        {"group_reply", false},
                        {"group_mention_only", true}}}};
    // Only this shop gets a configured provider, since its model is an OpenAI one; that is why the
    // returned service is kept here and dropped for the first shop.
    test::FakeAiService *ai = serveSmallAi(m_noChain->cloud, "週末 09:00–19:00 營業，平日 10:00–18:00。");
    test::FakeAiService::Provider &openai = ai->providers[QStringLiteral("openai")];
    openai.configured = true;
    openai.last4 = QStringLiteral("m3Rt");
    openai.updatedAt = m_noChain->cloud.nowSecs() - 9 * 24 * 3600;
    openai.models = Json::array({{{"id", "gpt-4.1-mini"}, {"label", "GPT-4.1 mini"}},
                                 {{"id", "gpt-4.1"}, {"label", "GPT-4.1"}},
                                 {{"id", "gpt-4o"}, {"label", "GPT-4o"}}});
}

// Destroys both shops; a pointer handed out by shop() is not owned by its caller and is invalid
// afterwards.
DemoAiVersionShops::~DemoAiVersionShops() = default;

std::array<test::FakeCloudService *, 2> DemoAiVersionShops::clouds()
{
    return {&m_noOutside->cloud, &m_noChain->cloud};
}

DemoShop *DemoAiVersionShops::shop(const QString &workspaceId) const
{
    if (workspaceId == QLatin1String(kNoOutsideId))
        return m_noOutside.get();
    if (workspaceId == QLatin1String(kNoChainId))
        return m_noChain.get();
    return nullptr;
}

void DemoAiVersionShops::addAccount(test::FakeAccountServer &accounts, const test::FakeAccount &base,
                                    const Json &others, QList<DemoAccountInfo> &printed) const
{
    // Works on a copy, so base keeps its own address and workspaces; the password passes over
    // unchanged and is printed at the end.
    test::FakeAccount account = base;
    account.email = QStringLiteral("ai@tovalia.test");
    account.twoFactor = false;
    // Anything but an array gives way to an empty one, so that the two push_back calls below have
    // an array to extend.
    account.workspaces = others.is_array() ? others : Json::array();
    account.workspaces.push_back(
        deployed(kNoOutsideId, "小島咖啡 港口店", kDemoNoOutsideVersion, m_noOutside->cloud, 5));
    account.workspaces.push_back(deployed(kNoChainId, "小島咖啡 山上店", kDemoNoChainVersion, m_noChain->cloud, 6));
    // Counted after both shops are appended: three workspaces in others give used = 5.
    account.lineAccounts = {{"used", static_cast<int>(account.workspaces.size())}, {"max", 20}};
    accounts.addAccount(account);
    // The text also names 0.10 and 0.12, which neither shop made here has; those have to come in
    // through others.
    printed.append({account.email, account.password,
                    QStringLiteral("AI 設定的版本差異：雲端客服 0.5（外部模型需更新）、0.10（群組回覆需更新）、"
                                   "0.11（沒有 AI 使用順序）、0.12（全部功能）")});
}

} // namespace tovalia::demo

#include "demo_migration.h"

#include "demo_line.h"
#include "fake_backup_service.h"

namespace tovalia::demo {

namespace {

constexpr char kLakeId[] = "ws-demo-20";
constexpr char kSeaId[] = "ws-demo-21";
constexpr char kNewShopId[] = "ws-demo-22";
constexpr char kHillId[] = "ws-demo-23";
constexpr char kFirstAccountId[] = "cf-acc-1";
constexpr char kFirstAccountName[] = "示範 Cloudflare 帳號";
constexpr char kSecondAccountId[] = "cf-acc-2";
constexpr char kSecondAccountName[] = "示範 Cloudflare 第二帳號";
constexpr char kLatestVersion[] = "0.12.3";
// A service a minor version behind: the update is required before the shop's pages open.
constexpr char kBehindVersion[] = "0.11.4";

Json moveStatus(const char *name, bool lineConfigured = true, const char *version = "0.12.0")
{
    return Json{{"version", version},
                {"line_configured", lineConfigured},
                {"role", "owner"},
                {"line_bot", {{"display_name", name}, {"picture_url", ""}}},
                {"conversations", 12},
                {"unread", 0},
                {"inbox", {{"unread", 0}, {"manual_open", 0}}},
                {"inbox_pending", 0},
                {"bookings_pending", 0},
                {"heartbeats", {{"cron", 0}}}};
}

Json movedShop(const char *id, const char *name, int slot, const test::FakeCloudService &cloud, const char *accountId,
               const char *accountName)
{
    return Json{{"id", id},
                {"shop_name", name},
                {"role", "owner"},
                {"is_owner", true},
                {"status", "deployed"},
                {"deployed", true},
                {"slot", slot},
                {"cf_account_id", accountId},
                {"cf_account_name", accountName},
                {"worker_url", cloud.baseUrl().toString().toStdString()},
                {"worker_version", "0.12.0"},
                {"latest_worker_version", "0.12.0"}};
}

// The old and the new service of one shop: the old one backs up and hands its keys over, the new
// one restores and takes them.
// The new service reports its own webhook address, which the move's summary shows.
void serveMove(test::FakeCloudService &oldCloud, test::FakeCloudService &newCloud, const QString &shopName,
               const QString &newWebhookUrl)
{
    test::FakeBackupService *from = test::FakeBackupService::serve(oldCloud);
    from->document = test::FakeBackupService::sampleDocument(shopName);
    test::FakeBackupService *to = test::FakeBackupService::serve(newCloud);
    to->imported = {QStringLiteral("ai_key_openai")};
    serveDemoLine(newCloud, newWebhookUrl, shopName);
}

} // namespace

DemoMigrationShops::DemoMigrationShops()
    : m_lakeOld(std::make_unique<DemoShop>(moveStatus("小島咖啡 湖畔店"), QList<DemoEvent>())),
      m_lakeNew(std::make_unique<DemoShop>(moveStatus("小島咖啡 湖畔店"), QList<DemoEvent>())),
      m_seaOld(std::make_unique<DemoShop>(moveStatus("小島咖啡 海邊店"), QList<DemoEvent>())),
      m_seaNew(std::make_unique<DemoShop>(moveStatus("小島咖啡 海邊店"), QList<DemoEvent>())),
      // Deployed from the wizard, LINE not connected yet.
      m_newShop(std::make_unique<DemoShop>(moveStatus("小島咖啡 新店", false), QList<DemoEvent>())),
      m_hill(std::make_unique<DemoShop>(moveStatus("小島咖啡 山腳店", true, kBehindVersion), QList<DemoEvent>()))
{
    serveMove(m_lakeOld->cloud, m_lakeNew->cloud, QStringLiteral("小島咖啡 湖畔店"),
              QStringLiteral("https://xiaodao-lakeside.tovalia.example/line/webhook"));
    serveMove(m_seaOld->cloud, m_seaNew->cloud, QStringLiteral("小島咖啡 海邊店"),
              QStringLiteral("https://xiaodao-seaside.tovalia.example/line/webhook"));
}

DemoMigrationShops::~DemoMigrationShops() = default;

std::array<test::FakeCloudService *, 6> DemoMigrationShops::clouds()
{
    return {&m_lakeOld->cloud, &m_lakeNew->cloud, &m_seaOld->cloud, &m_seaNew->cloud, &m_newShop->cloud, &m_hill->cloud};
}

DemoShop *DemoMigrationShops::shop(const QString &workspaceId) const
{
    if (workspaceId == QLatin1String(kLakeId))
        return m_lakeOld.get();
    if (workspaceId == QLatin1String(kSeaId))
        return m_seaNew.get();
    if (workspaceId == QLatin1String(kNewShopId))
        return m_newShop.get();
    if (workspaceId == QLatin1String(kHillId))
        return m_hill.get();
    return nullptr;
}

void DemoMigrationShops::addAccount(test::FakeAccountServer &accounts, const test::FakeAccount &base,
                                    QList<DemoAccountInfo> &printed) const
{
    // A Cloudflare authorisation is granted once its page (served on loopback) has been opened; it
    // offers the first account, full with five services, and the second one; a move into the
    // second lands on the lake shop's new service.
    accounts.cfPlan.waitForPage = true;
    accounts.cfPlan.accounts = Json::array({Json{{"id", kFirstAccountId}, {"name", kFirstAccountName}, {"oa_count", 5}, {"oa_max", 5}},
                                            Json{{"id", kSecondAccountId}, {"name", kSecondAccountName}, {"oa_count", 1}, {"oa_max", 5}}});
    accounts.accountWorkerUrls.insert(QLatin1String(kSecondAccountId), m_lakeNew->cloud.baseUrl().toString());
    accounts.workspaceWorkerUrls.insert(QLatin1String(kNewShopId), m_newShop->cloud.baseUrl().toString());
    // A deployment waits a few polls on Cloudflare's verification, and the worker it leaves is the
    // version the lake shop can update to.
    accounts.deployPlan.verifyWaits = 2;
    accounts.deployPlan.workerVersion = QString::fromLatin1(kLatestVersion);

    Json lake = movedShop(kLakeId, "小島咖啡 湖畔店", 1, m_lakeOld->cloud, kFirstAccountId, kFirstAccountName);
    // A newer service is out: the update, and from it the move, are offered.
    lake["latest_worker_version"] = kLatestVersion;
    const Json fresh = {{"id", kNewShopId},  {"shop_name", "小島咖啡 新店"}, {"role", "owner"},
                        {"is_owner", true},  {"status", "draft"},           {"deployed", false},
                        {"slot", 3}};
    // Half moved: the new service in the second account is deployed, the old one still answers.
    Json sea = movedShop(kSeaId, "小島咖啡 海邊店", 2, m_seaNew->cloud, kSecondAccountId, kSecondAccountName);
    const qint64 started = m_seaNew->cloud.nowSecs() - 2 * 3600;
    sea["switching"] = {{"from_worker_url", m_seaOld->cloud.baseUrl().toString().toStdString()},
                        {"from_account_name", kFirstAccountName},
                        {"started_at", started}};
    sea["last_run"] = {{"id", "run-demo-sea"},
                       {"status", "succeeded"},
                       {"error", ""},
                       {"steps", Json::array()},
                       {"created_at", started + 30}};

    test::FakeAccount account = base;
    account.email = QStringLiteral("cloud@tovalia.test");
    account.twoFactor = false;
    Json hill = movedShop(kHillId, "小島咖啡 山腳店", 4, m_hill->cloud, kFirstAccountId, kFirstAccountName);
    hill["worker_version"] = kBehindVersion;
    hill["latest_worker_version"] = kLatestVersion;
    account.workspaces = Json::array({sea, lake, fresh, hill});
    account.selectAtSignIn = QLatin1String(kSeaId);
    account.lineAccounts = {{"used", 2}, {"max", 20}};
    accounts.addAccount(account);
    printed.append({account.email, account.password,
                    QStringLiteral("雲端客服設定與換 Cloudflare 帳號：小島咖啡 新店還沒部署（設定精靈：授權、部署、完成）；"
                                   "小島咖啡 湖畔店有新版可更新，也可以搬到第二個示範 Cloudflare 帳號；小島咖啡 山腳店必須先更新雲端客服；"
                                   "小島咖啡 海邊店的搬移還沒完成（登入就看到提醒，可繼續或取消）")});
}

} // namespace tovalia::demo

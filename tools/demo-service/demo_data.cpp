#include "demo_data.h"

namespace tovalia::demo {

QList<DemoAccountInfo> seedAccounts(test::FakeAccountServer &server, const test::FakeCloudService &cloudA)
{
    const std::string workerUrl = cloudA.baseUrl().toString().toStdString();
    const Json shopA = {{"id", "ws-demo-1"},
                        {"shop_name", "小島咖啡"},
                        {"role", "owner"},
                        {"is_owner", true},
                        {"status", "deployed"},
                        {"slot", 1},
                        {"cf_account_id", "cf-demo"},
                        {"cf_account_name", "小島咖啡 Cloudflare"},
                        {"worker_url", workerUrl},
                        {"worker_version", "0.12.0"},
                        {"latest_worker_version", "0.12.0"},
                        {"deployed", true}};
    const Json shopB = {{"id", "ws-demo-2"},
                        {"shop_name", "山丘美髮"},
                        {"role", "manager"},
                        {"owner_name", "林老闆"},
                        {"status", "draft"},
                        {"deployed", false}};

    test::FakeAccount demo;
    demo.email = QStringLiteral("demo@tovalia.test");
    demo.password = QStringLiteral("demo1234");
    demo.name = QStringLiteral("王小明");
    demo.shopName = QStringLiteral("小島咖啡");
    demo.workspaces = Json::array({shopA});
    demo.lineAccounts = {{"used", 1}, {"max", 20}};
    server.addAccount(demo);

    test::FakeAccount code = demo;
    code.email = QStringLiteral("code@tovalia.test");
    code.twoFactor = true;
    code.code = QStringLiteral("123456");
    code.workspaces = Json::array({shopA, shopB});
    code.lineAccounts = {{"used", 2}, {"max", 20}};
    server.addAccount(code);

    return {
        {demo.email, demo.password, QStringLiteral("一個已部署的店家")},
        {code.email, code.password, QStringLiteral("需要電子郵件驗證碼 123456；兩個店家")},
    };
}

void seedCloud(test::FakeCloudService &cloud)
{
    cloud.status = Json{{"version", "0.12.0"},
                        {"bot_name", "小島咖啡"},
                        {"role", "owner"},
                        {"line", {{"connected", true}, {"bot_name", "小島咖啡"}}},
                        {"inbox", {{"open", 4}, {"unread", 2}, {"handoff", 1}}},
                        {"today_bookings", {{"total", 6}, {"pending", 2}, {"confirmed", 4}}},
                        {"customers", 128},
                        {"open_misses", 3}};
}

} // namespace tovalia::demo

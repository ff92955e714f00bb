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
    // Deployed by the demo account server, a new service answers at the demo cloud service too.
    server.deployPlan.workerUrl = cloudA.baseUrl().toString();
    // Not deployed yet: the setup wizard's case.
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
                        {"line_configured", true},
                        {"role", "owner"},
                        {"line_bot", {{"display_name", "小島咖啡"}, {"picture_url", ""}}},
                        {"conversations", 37},
                        {"unread", 2},
                        {"inbox", {{"unread", 2}, {"manual_open", 1}}},
                        {"inbox_pending", 1},
                        {"heartbeats", {{"cron", 0}}},
                        {"ai",
                         {{"used", 1840},
                          {"limit", 10000},
                          {"remaining", 8160},
                          {"model", "@cf/meta/llama-3.1-8b-instruct"},
                          {"provider", "workers_ai"},
                          {"enabled", true},
                          {"degraded", false}}},
                        {"line_quota", {{"type", "limited"}, {"limit", 500}, {"used", 123}, {"remaining", 377}}},
                        {"today",
                         {{"bookings", 6},
                          {"pending", 2},
                          {"confirmed_by_customer", 3},
                          {"checked_in", 1},
                          {"completed", 0},
                          {"no_show", 0}}},
                        {"customers_total", 128},
                        {"ai_misses_open", 3},
                        {"setup",
                         {{"line", true}, {"kb", true}, {"services", true}, {"hours", true}, {"richmenu", false},
                          {"notify", false}}}};
    // The scheduled job ran a minute ago, whenever the console asks; the address is known once
    // the service listens.
    cloud.on(QStringLiteral("GET /v1/status"), [&cloud](const test::RecordedRequest &r) {
        if (!cloud.tokenAccepted(r))
            return test::FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
        Json status = cloud.status;
        status["heartbeats"]["cron"] = QDateTime::currentSecsSinceEpoch() - 60;
        status["booking_page_url"] = (cloud.baseUrl().toString() + QStringLiteral("/book")).toStdString();
        return test::FakeReply::ok(status);
    });
}

} // namespace tovalia::demo

/*
 * Builds the demo service: several shops, each with its own fake cloud, and one account server
 * whose sign-ins list those shops in different mixes. The constructor seeds the shops' data,
 * start() opens the servers and only then creates the accounts, because the workspaces carry the
 * servers' addresses. While running, a shop has no timer of its own: a status or notification
 * request first releases the scripted events now due, and the reply is then built from the base
 * status plus the counts of released events.
 */
#include "demo_data.h"

#include "demo_ai.h"
#include "demo_availability.h"
#include "demo_backup.h"
#include "demo_calendar.h"
#include "demo_bookings.h"
#include "demo_booking_create.h"
#include "demo_ai_settings.h"
#include "demo_ai_versions.h"
#include "demo_broadcasts.h"
#include "demo_customers.h"
#include "demo_canned.h"
#include "demo_booking_settings.h"
#include "demo_services.h"
#include "demo_store_settings.h"
#include "demo_webhook_forwards.h"
#include "demo_inbox.h"
#include "demo_line.h"
#include "demo_members.h"
#include "demo_reports.h"
#include "demo_migration.h"
#include "demo_rich_menus.h"
#include "fake_booking_service.h"
#include "fake_line.h"
#include "fake_settings_service.h"

#include <QStringList>

namespace tovalia::demo {

namespace {

using test::FakeReply;
using test::RecordedRequest;

// A booking 15 s and a hand-over 40 s after the console starts watching a shop.
const QList<DemoEvent> kScript = {{15, QStringLiteral("booking_new")}, {40, QStringLiteral("handoff")}};

const QStringList kCustomers = {QStringLiteral("陳小姐"), QStringLiteral("林先生"), QStringLiteral("張太太"),
                                QStringLiteral("黃同學"), QStringLiteral("吳小姐")};
const QStringList kServices = {QStringLiteral("手沖咖啡體驗（2 位）"), QStringLiteral("拉花課程"),
                               QStringLiteral("包場聚會（8 位）")};
const QStringList kQuestions = {QStringLiteral("可以幫我改成明天取貨嗎？想找真人確認"),
                                QStringLiteral("我要找真人客服，訂單有問題"),
                                QStringLiteral("請問可以開統編嗎？麻煩請店員回覆")};

// Takes an n of 0 or more and a list that is not empty; with five customers, n = 5 is the first
// one again.
QString cycled(const QStringList &list, int n) { return list.at(n % list.size()); }

// Tomorrow at 14:00 in Taipei time (UTC+8), as "12/18（五）14:00".
QString tomorrowAfternoon(qint64 nowSecs)
{
    static const char *const weekdays[] = {"一", "二", "三", "四", "五", "六", "日"};
    // The eight hours are added before the date is read, so the day changes at midnight in Taipei:
    // Thursday 17:00 UTC is Friday there, and the text names Saturday. Qt counts weekdays from 1
    // for Monday, hence the - 1 at the table.
    const QDate day = QDateTime::fromSecsSinceEpoch(nowSecs + 8 * 3600, Qt::UTC).date().addDays(1);
    return QStringLiteral("%1/%2（%3）14:00")
        .arg(day.month())
        .arg(day.day())
        .arg(QString::fromUtf8(weekdays[day.dayOfWeek() - 1]));
}

// The unread and waiting counts each stand in two places, at the top level and under `inbox`; code
// that changes one has to change the other, as currentStatus does. The cron heartbeat of 0 is
// replaced each time the status is served.
Json shopStatus(const char *name, const char *role, int pending, int unread, int manual)
{
    return Json{{"version", "0.12.0"},
                {"line_configured", true},
                {"role", role},
                {"line_bot", {{"display_name", name}, {"picture_url", ""}}},
                {"conversations", 37},
                {"unread", unread},
                {"inbox", {{"unread", unread}, {"manual_open", manual}}},
                {"inbox_pending", manual},
                {"bookings_pending", pending},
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
                 {{"bookings", 4 + pending},
                  {"pending", pending},
                  {"confirmed_by_customer", 1},
                  {"checked_in", 1},
                  {"completed", 1},
                  {"no_show", 1}}},
                {"customers_total", 128},
                {"ai_misses_open", 3},
                // The rich menu and the notification recipients are left for the console to ask
                // the shop's own routes, so the checklist says what those hold.
                {"setup", {{"line", true}, {"kb", true}, {"services", true}, {"hours", true}}}};
}

// A shop whose cloud service predates the web booking page.
Json legacyStatus()
{
    Json s = shopStatus("小島咖啡 老店", "owner", 0, 0, 0);
    s["version"] = kLegacyServiceVersion;
    return s;
}

// A missing or non-integer value counts as 0, so the key exists afterwards either way. With
// bookings_pending at 2 and one booking released, the result is 3.
void addInt(Json &object, const char *key, int n)
{
    object[key] = jsonIntegerPart(member(object, key)).value_or(0) + n;
}

Json workspace(const char *id, const char *name, const char *role, const char *status, bool deployed)
{
    Json w = {{"id", id}, {"shop_name", name}, {"role", role}, {"status", status}, {"deployed", deployed}};
    // Comparing as QLatin1String compares the text; == on two char pointers would compare
    // addresses. For other roles the key is left out rather than set to false.
    if (QLatin1String(role) == QLatin1String("owner"))
        w["is_owner"] = true;
    return w;
}

// The address must come from a cloud that has been started. Both versions are set equal, so no
// update shows; a shop on another version has to overwrite both after this call, as the yoga and
// legacy workspaces do.
Json deployedAt(Json w, const QUrl &workerUrl)
{
    w["cf_account_id"] = "cf-demo";
    w["cf_account_name"] = "小島咖啡 Cloudflare";
    w["worker_url"] = workerUrl.toString().toStdString();
    w["worker_version"] = "0.12.0";
    w["latest_worker_version"] = "0.12.0";
    return w;
}

Json withSlot(Json w, int slot)
{
    w["slot"] = slot;
    return w;
}

// Used for shops that belong to someone else, where the account is a manager, front desk or staff;
// owned shops carry a slot instead.
Json withOwner(Json w, const char *ownerName)
{
    w["owner_name"] = ownerName;
    return w;
}

} // namespace

// The handlers registered here capture `this`, so a shop must stay at one address for as long as
// its cloud answers; DemoService holds each shop by pointer. Inside this body `status` is the
// moved-from parameter, not the member, which is why the handlers go through currentStatus().
DemoShop::DemoShop(Json status, QList<DemoEvent> script) : status(std::move(status)), m_script(std::move(script))
{
    cloud.on(QStringLiteral("GET /v1/status"), [this](const RecordedRequest &r) {
        // Events due by now are released first, so that the counts in this very reply include
        // them; the notification route below does the same for its feed.
        advance(r);
        Json reply = currentStatus();
        // The scheduled job ran a minute ago, whenever the console asks.
        reply["heartbeats"]["cron"] = cloud.nowSecs() - 60;
        // The address is put together for each request, when the server is running and its port is
        // known.
        reply["booking_page_url"] = (cloud.baseUrl().toString() + QStringLiteral("/book")).toStdString();
        return FakeReply::ok(reply);
    });
    cloud.on(QStringLiteral("GET /v1/notifications"), [this](const RecordedRequest &r) {
        advance(r);
        return cloud.notificationFeed(r);
    });
}

// Works on a copy and leaves the base status as it was, so asking twice does not count an event
// twice. For the main shop, which starts with 2 unread and 1 waiting, one released hand-over gives
// 3 and 2.
Json DemoShop::currentStatus() const
{
    Json s = status;
    addInt(s, "bookings_pending", m_bookings);
    addInt(s["today"], "pending", m_bookings);
    addInt(s, "unread", m_handoffs);
    addInt(s["inbox"], "unread", m_handoffs);
    addInt(s["inbox"], "manual_open", m_handoffs);
    addInt(s, "inbox_pending", m_handoffs);
    // The LINE state follows the shop's connection, when it has one.
    if (auto *line = cloud.findChild<test::FakeLine *>(QString(), Qt::FindDirectChildrenOnly)) {
        s["line_configured"] = line->configured();
        if (s["setup"].is_object())
            s["setup"]["line"] = line->configured();
    }
    // A shop without an AI part keeps the fixed number from shopStatus.
    if (ai) {
        // The badge counts what the questions list holds.
        qint64 open = 0;
        // An entry without a status reads as an empty string and is not counted.
        for (const Json &miss : ai->misses())
            open += miss.value("status", std::string()) == "open";
        s["ai_misses_open"] = open;
    }
    return s;
}

// Each bearer token gets its own run of the script, counted from its first request. A token first
// seen at second 100 brings the booking at 115 and the hand-over at 140, or both at once if the
// next request comes at 150. Two tokens give two runs, and the events of both add to the same
// shop's counts.
void DemoShop::advance(const RecordedRequest &request)
{
    const QByteArray token = request.header("Authorization");
    const qint64 now = cloud.nowSecs();
    // "Bearer " is seven characters long, so a header with nothing after it starts no run. A shop
    // with an empty script, such as the legacy one, starts none either.
    if (token.size() > 7 && token.startsWith("Bearer ") && !m_script.isEmpty() && !m_tokens.contains(token)) {
        m_tokens.insert(token);
        m_runs.append(Run{now, 0});
    }
    // The inner loop catches up on all events that became due since the last request, in script
    // order; the index moves on with each release, so none comes twice within a run.
    for (Run &run : m_runs)
        while (run.next < m_script.size() && run.start + m_script[run.next].afterSecs <= now)
            release(m_script[run.next++]);
    // Finished runs are dropped while their tokens stay in m_tokens; otherwise the next request
    // would start the script again.
    m_runs.removeIf([this](const Run &run) { return run.next >= m_script.size(); });
}

// Stops what is still to come. Events already released stay in the feed and in the counts.
void DemoShop::silence()
{
    m_script.clear();
    m_runs.clear();
    if (DemoInbox *inbox = DemoInbox::of(cloud))
        inbox->silenceCustomer();
}

// Counts the event, adds the booking or conversation it speaks of, and puts it in the notification
// feed last, so that the entry's ref_id already leads somewhere. A type that does not begin with
// "booking" is handled as a hand-over.
void DemoShop::release(const DemoEvent &event)
{
    Json item = {{"type", event.type.toStdString()}, {"title", ""}};
    if (event.type.startsWith(QLatin1String("booking"))) {
        // The old count picks the texts and the id: the first booking is 1201, by 陳小姐 for the
        // first service. With five customers and three services, a pair comes back after 15
        // bookings.
        const int n = m_bookings++;
        item["ref_id"] = 1201 + n;
        item["body"] = (cycled(kCustomers, n) + QStringLiteral("預約 ") + tomorrowAfternoon(cloud.nowSecs())
                        + QLatin1Char(' ') + cycled(kServices, n))
                           .toStdString();
        // The id and names must match those in the notification text, since both describe one
        // booking.
        addAnnouncedBooking(cloud, 1201 + n, cycled(kCustomers, n), cycled(kServices, n));
    } else {
        const int n = m_handoffs++;
        item["ref_id"] = 301 + n;
        // The customer is taken one further along the list, so that the first hand-over comes from
        // 林先生 and not from 陳小姐, who made the first booking.
        item["body"] = (cycled(kCustomers, n + 1) + QStringLiteral("：") + cycled(kQuestions, n)).toStdString();
        handOverConversation(cloud, 301 + n, cycled(kQuestions, n));
    }
    cloud.addNotification(std::move(item));
}

// The server itself runs and has an address; it is these routes that answer 503. The shop
// therefore appears as deployed but out of service, which differs from a refused connection.
void serveOffline(test::FakeCloudService &cloud)
{
    const auto unavailable = [](const RecordedRequest &) {
        return FakeReply::error(503, QStringLiteral("unavailable"), QStringLiteral("雲端客服暫時無法使用"));
    };
    cloud.on(QStringLiteral("GET /v1/status"), unavailable);
    cloud.on(QStringLiteral("GET /v1/notifications"), unavailable);
    cloud.on(QStringLiteral("GET /v1/usage"), unavailable);
}

// The four shops are built first and the rest of the body fills their clouds. The order of the
// calls matters where one back end looks for another on the same cloud: the inbox comes before the
// customers and canned replies, and the bookings before the calendar. None of the servers is
// running yet, so nothing here may depend on a port.
DemoService::DemoService()
    : m_main(std::make_unique<DemoShop>(shopStatus("小島咖啡", "owner", 2, 2, 1), kScript)),
      m_branch(std::make_unique<DemoShop>(shopStatus("小島咖啡 二店", "owner", 1, 0, 0), kScript)),
      m_yoga(std::make_unique<DemoShop>(shopStatus("晴天瑜珈", "manager", 0, 1, 0), kScript)),
      m_legacy(std::make_unique<DemoShop>(legacyStatus(), QList<DemoEvent>())),
      m_aiVersions(std::make_unique<DemoAiVersionShops>()),
      m_migration(std::make_unique<DemoMigrationShops>())
{
    // Events from before the console first looks: known, never announced.
    const qint64 now = m_main->cloud.nowSecs();
    m_main->cloud.addNotification({{"type", "booking_new"},
                                   {"ref_id", 1101},
                                   {"title", ""},
                                   {"body", "王先生預約 手沖咖啡體驗（1 位）"},
                                   {"created_at", now - 3 * 3600}});
    m_main->cloud.addNotification({{"type", "handoff"},
                                   {"ref_id", 201},
                                   {"title", ""},
                                   {"body", "李小姐：請問今天有營業嗎？"},
                                   {"created_at", now - 2 * 3600}});
    // Keeping the pointer lets currentStatus count the open questions from the list itself.
    m_main->ai = serveDemoAi(m_main->cloud);
    serveDemoMainSettings(m_main->cloud);
    serveDemoBranchSettings(m_branch->cloud);
    serveDemoPlainSettings(m_yoga->cloud, QStringLiteral("晴天瑜珈"));
    m_branch->ai = serveDemoBranchAi(m_branch->cloud);
    m_yoga->ai = serveDemoOlderAi(m_yoga->cloud);
    // Replaces the 0.12.0 from shopStatus; the yoga workspace in seedAccounts names the same
    // version and has to follow a change here.
    m_yoga->status["version"] = kDemoOlderVersion;
    // The three owned shops on one Cloudflare account share the AI quota: each one's usage card
    // counts the other two.
    m_legacy->ai = serveDemoLegacyAi(m_legacy->cloud);
    serveOffline(m_offline);
    // Has to come before the customers, which link themselves to its conversations, and before the
    // canned replies, which take its store.
    DemoInbox::serve(m_main->cloud);
    serveDemoBookings(m_main->cloud, now);
    // Needs the bookings served on the line above; without them it returns and adds nothing.
    seedDemoCalendar(m_main->cloud, now);
    serveDemoAvailability(m_main->cloud);
    serveDemoBookingCreate(m_main->cloud);
    serveDemoCustomers(m_main->cloud);
    serveDemoBroadcasts(m_main->cloud);
    serveDemoBranchBroadcasts(m_branch->cloud);
    serveDemoCanned(m_main->cloud);
    serveDemoRichMenus(m_main->cloud, now);
    serveDemoBranchRichMenus(m_branch->cloud, now);
    // Every other deployed shop answers the rich-menu routes too, with no menus yet.
    for (test::FakeCloudService *cloud : {&m_yoga->cloud, &m_legacy->cloud})
        serveFreshRichMenus(*cloud);
    for (test::FakeCloudService *cloud : m_aiVersions->clouds())
        serveFreshRichMenus(*cloud);
    for (test::FakeCloudService *cloud : m_migration->clouds())
        serveFreshRichMenus(*cloud);
    serveLegacyBookingShop(m_legacy->cloud);
    seedLegacyServices(m_legacy->cloud);
    seedDemoBookingSettings(m_main->cloud);
    seedDemoServices(m_main->cloud, now);
    // Each shop answers one settings document, whichever back ends keep sections in it.
    seedMainStoreSettings(m_main->cloud);
    serveDemoWebhookForwards(m_main->cloud);
    seedBranchStoreSettings(m_branch->cloud);
    seedYogaStoreSettings(m_yoga->cloud);
    seedLegacyStoreSettings(m_legacy->cloud);
    serveDemoBackup(m_main->cloud, QStringLiteral("小島咖啡"));
    serveDemoReports(m_main->cloud);
    serveDemoReports(m_yoga->cloud, true);
    serveDemoReportsMissing(m_legacy->cloud);
    // After the broadcasts, whose LINE state follows the connection's.
    serveDemoLine(m_main->cloud, QStringLiteral("https://xiaodao-coffee.tovalia.example/line/webhook"),
                  QStringLiteral("小島咖啡"), QStringLiteral("@xiaodao"));
    // The branch passes no shop name or LINE id, in keeping with its having no LINE account
    // connected.
    serveDemoLine(m_branch->cloud, QStringLiteral("https://xiaodao-coffee-2.tovalia.example/line/webhook"));
    serveDemoLine(m_yoga->cloud, QStringLiteral("https://sunny-yoga.tovalia.example/line/webhook"),
                  QStringLiteral("晴天瑜珈"), QStringLiteral("@sunnyyoga"));
    serveDemoLine(m_legacy->cloud, QStringLiteral("https://xiaodao-coffee-old.tovalia.example/line/webhook"),
                  QStringLiteral("小島咖啡 老店"), QStringLiteral("@xiaodao-old"));
}

DemoService::~DemoService() = default;

QString DemoService::requiredAppVersion()
{
    // One minor version above this build, so that this build is always too old.
    const QStringList parts = QStringLiteral(TOVALIA_VERSION).split(QLatin1Char('.'));
    // The third part is dropped and set to 0, so a build 0.12.4 would ask for 0.13.0. A part that
    // is missing or not a number counts as 0.
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return QStringLiteral("%1.%2.0").arg(major).arg(minor + 1);
}

// Opens every cloud before the account server, and seeds the accounts at the end, when each
// baseUrl() is known. The first server that fails to start ends the call with false, and no
// account exists then. The given port applies to the account server alone.
bool DemoService::start(quint16 accountPort)
{
    for (test::FakeCloudService *cloud : clouds())
        if (!cloud->start())
            return false;
    for (test::FakeCloudService *cloud : m_aiVersions->clouds())
        if (!cloud->start())
            return false;
    for (test::FakeCloudService *cloud : m_migration->clouds())
        if (!cloud->start())
            return false;
    if (!accounts.start(accountPort))
        return false;
    // The update-required account's download address: a page of the demo service.
    m_main->cloud.on(QStringLiteral("GET /download"), [](const RecordedRequest &) {
        return FakeReply::raw(QByteArrayLiteral("<!doctype html><meta charset=\"utf-8\"><title>Tovalia</title>"
                                                "<p>示範服務：這裡會是新版 Tovalia 的下載頁。</p>"),
                              200, "text/html; charset=utf-8");
    });
    m_main->cloud.on(QStringLiteral("GET /account"), [](const RecordedRequest &) {
        return FakeReply::raw(QByteArrayLiteral("<!doctype html><meta charset=\"utf-8\"><title>Tovalia</title>"
                                                "<p>示範服務：這裡會是官網的會員中心。</p>"),
                              200, "text/html; charset=utf-8");
    });
    // Must stay after the servers' start: the workspaces copy the clouds' addresses, and a copy
    // made earlier would not follow.
    seedAccounts();
    return true;
}

// Hands one clock to the account server and all clouds. The data seeded by the constructor keeps
// the times it was given, while the members are dated in start(), so a clock set between the two
// affects them.
void DemoService::setClock(const std::function<qint64()> &nowSecs)
{
    accounts.nowSecs = nowSecs;
    for (test::FakeCloudService *cloud : clouds())
        cloud->nowSecs = nowSecs;
    for (test::FakeCloudService *cloud : m_aiVersions->clouds())
        cloud->nowSecs = nowSecs;
    for (test::FakeCloudService *cloud : m_migration->clouds())
        cloud->nowSecs = nowSecs;
}

// Lists five clouds, including the offline one, which has no DemoShop. The AI-version and
// migration shops keep their own lists, so code meant for every cloud has to go through three
// loops, as start() and setClock() do.
std::array<test::FakeCloudService *, 5> DemoService::clouds()
{
    return {&m_main->cloud, &m_branch->cloud, &m_yoga->cloud, &m_legacy->cloud, &m_offline};
}

void DemoService::silence()
{
    for (DemoShop *shop : {m_main.get(), m_branch.get(), m_yoga.get(), m_legacy.get()})
        shop->silence();
}

// Finds the shop behind a workspace id. The ids are the ones seedAccounts gives out, so the two
// must change together. An id that is neither one of the four nor a migration shop, such as that
// of the offline market stall, gets whatever the AI-version shops answer.
DemoShop *DemoService::shop(const QString &workspaceId) const
{
    if (workspaceId == QLatin1String("ws-demo-1"))
        return m_main.get();
    if (workspaceId == QLatin1String("ws-demo-3"))
        return m_branch.get();
    if (workspaceId == QLatin1String("ws-demo-9"))
        return m_yoga.get();
    if (workspaceId == QLatin1String("ws-demo-14"))
        return m_legacy.get();
    if (DemoShop *moving = m_migration->shop(workspaceId))
        return moving;
    return m_aiVersions->shop(workspaceId);
}

// Most accounts begin as a copy of `demo` and so share its password, account page and, unless
// changed, its shop list; each then sets what makes it different. Workspaces are plain JSON
// values, so one shop can stand in several accounts, with the same id leading to the same cloud.
void DemoService::seedAccounts()
{
    const QUrl mainUrl = m_main->cloud.baseUrl();
    // The base workspace of the main shop, in slot 1. It is listed by every account made here
    // except the one that is only invited.
    const Json island = deployedAt(withSlot(workspace("ws-demo-1", "小島咖啡", "owner", "deployed", true), 1), mainUrl);
    // Deployed by the demo account server, a new service answers at the main demo shop too.
    accounts.deployPlan.workerUrl = mainUrl.toString();

    // Not deployed yet: the setup wizard's case, and a workspace this account only manages.
    const Json salonManaged = withOwner(workspace("ws-demo-2", "山丘美髮", "manager", "draft", false), "林老闆");

    test::FakeAccount demo;
    demo.email = QStringLiteral("demo@tovalia.test");
    demo.password = QStringLiteral("demo1234");
    demo.name = QStringLiteral("王小明");
    demo.shopName = QStringLiteral("小島咖啡");
    demo.workspaces = Json::array({island});
    demo.lineAccounts = {{"used", 1}, {"max", 20}};
    // The member's page on the vendor website, a page of the demo service.
    demo.accountUrl = mainUrl.toString() + QStringLiteral("/account");
    accounts.addAccount(demo);

    test::FakeAccount code = demo;
    code.email = QStringLiteral("code@tovalia.test");
    // Set on this copy alone; the later accounts are copied from `demo` again and sign in without
    // a code.
    code.twoFactor = true;
    code.code = QStringLiteral("123456");
    code.workspaces = Json::array({island, salonManaged});
    code.lineAccounts = {{"used", 2}, {"max", 20}};
    accounts.addAccount(code);

    // Several shops: owned ones by slot, shops of others the account was invited to, and other
    // shops whose bookings and waiting customers come in while the console shows one of them.
    const Json branch = deployedAt(withSlot(workspace("ws-demo-3", "小島咖啡 二店", "owner", "deployed", true), 2),
                                   m_branch->cloud.baseUrl());
    // Owned but not deployed: it takes up a slot and has no address yet.
    const Json dessert = withSlot(workspace("ws-demo-4", "小島甜點", "owner", "draft", false), 3);
    Json yoga = deployedAt(withOwner(workspace("ws-demo-9", "晴天瑜珈", "manager", "deployed", true), "陳老師"),
                                 m_yoga->cloud.baseUrl());
    // Has to follow deployedAt, which wrote 0.12.0 into both fields.
    yoga["worker_version"] = kDemoOlderVersion; // kept in one minor version: no update is required
    yoga["latest_worker_version"] = kDemoOlderVersion;
    const Json salonInvited = workspace("ws-demo-10", "山丘美髮", "frontdesk", "draft", false);
    // A cloud service older than the web booking page, at its latest version.
    Json legacy = deployedAt(withSlot(workspace("ws-demo-14", "小島咖啡 老店", "owner", "deployed", true), 4),
                             m_legacy->cloud.baseUrl());
    legacy["worker_version"] = kLegacyServiceVersion;
    legacy["latest_worker_version"] = kLegacyServiceVersion;

    test::FakeAccount shops = demo;
    shops.email = QStringLiteral("shops@tovalia.test");
    // The list is not in slot order: the branch in slot 2 stands before the main shop in slot 1.
    shops.workspaces = Json::array({branch, island, yoga, dessert, salonInvited, legacy});
    shops.lineAccounts = {{"used", 3}, {"max", 20}};
    accounts.addAccount(shops);

    // One shop in each state a workspace can be in.
    const Json market = deployedAt(withSlot(workspace("ws-demo-5", "小島咖啡 市集攤", "owner", "deployed", true), 2),
                                   m_offline.baseUrl());
    const Json airport = withSlot(workspace("ws-demo-6", "小島咖啡 機場店", "owner", "deploying", false), 3);
    const Json station = withSlot(workspace("ws-demo-7", "小島咖啡 車站店", "owner", "failed", false), 4);
    const Json oldShop = withSlot(workspace("ws-demo-8", "小島咖啡 舊店", "owner", "suspended", false), 5);
    const Json roastery = withSlot(workspace("ws-demo-11", "小島烘豆室", "owner", "readonly", false), 6);
    // An owned shop with an empty name, an empty status and no slot, for the case where the
    // account server knows little more than an id.
    const Json unnamed = workspace("ws-demo-12", "", "owner", "", false);
    const Json florist = withOwner(workspace("ws-demo-13", "森林花藝", "staff", "draft", false), "吳老闆");

    test::FakeAccount states = demo;
    states.email = QStringLiteral("states@tovalia.test");
    states.workspaces = Json::array({island, market, airport, station, oldShop, roastery, unnamed, florist});
    states.lineAccounts = {{"used", 7}, {"max", 20}};
    accounts.addAccount(states);

    // The account server asks for a newer console than this one.
    test::FakeAccount update = demo;
    update.email = QStringLiteral("update@tovalia.test");
    const QString required = requiredAppVersion();
    // The minimum equals the latest version, and both are above this build, so the update is
    // required and not merely offered. The download address leads to the page that start() adds to
    // the main shop's cloud.
    update.app = Json{{"latest_version", required.toStdString()},
                      {"min_version", required.toStdString()},
                      {"download_mac", (mainUrl.toString() + QStringLiteral("/download")).toStdString()}};
    accounts.addAccount(update);

    // Only invited, to two shops of others: the settings page's account view lists both to switch.
    test::FakeAccount invited = demo;
    invited.email = QStringLiteral("invited@tovalia.test");
    invited.name = QStringLiteral("小芸");
    // This account owns no shop, so the name copied from `demo` would be wrong.
    invited.shopName.clear();
    // The salon has the same id as in the account with several shops, but here it also names its
    // owner.
    invited.workspaces = Json::array({yoga, withOwner(workspace("ws-demo-10", "山丘美髮", "frontdesk", "draft", false), "林老闆")});
    invited.lineAccounts = {{"used", 0}, {"max", 20}};
    accounts.addAccount(invited);

    // This assignment replaces the whole list, so it has to come before the two calls below that
    // are handed the list.
    m_demoAccounts = {
        {demo.email, demo.password, QStringLiteral("一個已部署的店家")},
        {code.email, code.password, QStringLiteral("需要電子郵件驗證碼 123456；兩個店家")},
        {shops.email, shops.password,
         QStringLiteral("六個店家：自己的、受邀加入的、尚未部署的、雲端客服較舊的；其他店家會陸續有新預約與等待真人的顧客")},
        {states.email, states.password,
         QStringLiteral("八個店家，各種部署狀態：無法連線、部署中、部署失敗、已停用、唯讀、未命名")},
        {update.email, update.password, QStringLiteral("要求更新 App（需要 %1 版以上）").arg(required)},
        {invited.email, invited.password, QStringLiteral("只受邀加入兩個店家（晴天瑜珈的店長、山丘美髮的櫃台）：「設定 › 帳號」可以切換")},
    };
    seedDemoMembers(accounts, accounts.nowSecs());
    // `demo` serves as the model for further accounts, which is why it must be complete by now;
    // the main and the yoga shop are passed along as workspaces.
    m_aiVersions->addAccount(accounts, demo, Json::array({island, yoga}), m_demoAccounts);
    m_migration->addAccount(accounts, demo, m_demoAccounts);
}

} // namespace tovalia::demo

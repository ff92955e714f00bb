// What the settings page's cloud-service and account views show, decided without a window: the
// status card's row, the callouts and blocks, the workspace blocks and the update footer.
#include "models/settings/settings_page_views.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

Workspace workspaceOf(const char *json) { return Workspace::fromJson(parse(json)); }

// The installed and the latest version are both 0.12.0, so no update is offered until a test
// raises latestWorkerVersion. A new field here reaches every test that starts from deployed().
const char *kDeployed = R"({"id":"w1","shop_name":"小島咖啡","status":"deployed","cf_account_name":"Island",)"
                        R"("worker_url":"https://w.example.test","webhook_url":"https://w.example.test/webhook",)"
                        R"("worker_version":"0.12.0","latest_worker_version":"0.12.0","deployed_at":1700000000})";

// Facts for a page with nothing wrong: loaded, deployed, an ok status and LINE configured. Tests
// change one fact at a time from here, so a different default would alter what they prove.
CloudViewFacts deployed(const char *statusJson = R"({"ok":true,"version":"0.12.0","line_configured":true})")
{
    CloudViewFacts f;
    f.loaded = true;
    f.workspace = workspaceOf(kDeployed);
    if (statusJson)
        f.cloud = CloudStatus::fromJson(parse(statusJson));
    f.mayCloud = true;
    f.shopName = u"小島咖啡"_s;
    return f;
}

// The id doubles as the shop name, which no test here compares; only the id, the role and the
// number of workspaces matter.
WorkspaceRef ref(const char *id, const char *role)
{
    WorkspaceRef w;
    w.id = QString::fromUtf8(id);
    w.role = QString::fromUtf8(role);
    w.shopName = w.id;
    return w;
}

} // namespace

// Each test fills a plain facts struct, asks for a plan and compares its fields. Qt Test runs a
// slot once per row when a slot of the same name ending in _data supplies rows.
class TestSettingsPageViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind is the case number that statusRows() switches on, so the two must be changed
    // together. Enums travel as int and are cast the same way on the comparing side.
    void statusRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("icon");
        QTest::newRow("not loaded") << 0 << u"檢查中"_s << int(StatusTone::neutral) << int(CloudViewIcon::checking);
        QTest::newRow("required") << 1 << u"需要更新"_s << int(StatusTone::warning) << int(CloudViewIcon::upgrade);
        QTest::newRow("no status") << 2 << u"檢查中"_s << int(StatusTone::neutral) << int(CloudViewIcon::checking);
        QTest::newRow("ok") << 3 << u"運作中"_s << int(StatusTone::success) << int(CloudViewIcon::running);
        QTest::newRow("not ok") << 4 << u"無法連線"_s << int(StatusTone::danger) << int(CloudViewIcon::unreachable);
        QTest::newRow("not deployed") << 5 << u"尚未部署"_s << int(StatusTone::neutral) << int(CloudViewIcon::notDeployed);
    }
    void statusRows()
    {
        QFETCH(int, kind);
        QFETCH(QString, pill);
        QFETCH(int, tone);
        QFETCH(int, icon);
        CloudViewFacts f = deployed();
        // Kind 3 has no case of its own: the untouched facts are the running row.
        switch (kind) {
        // The record and the ok status stay in place, so this also proves that they don't show
        // through before loading ends.
        case 0: f.loaded = false; break;
        // Going from 0.12.0 to 0.13.0 makes the update required, and that row wins although the
        // status in f.cloud is still ok. A step to 0.12.3 only suggests one, as upgradeCallouts()
        // shows.
        case 1: f.workspace->latestWorkerVersion = u"0.13.0"_s; break;
        case 2: f.cloud.reset(); break;
        case 4: f.cloud = CloudStatus::substitute(QString()); break;
        // Only the record is replaced. The ok status is still there, so the row shows that an
        // undeployed record outranks it.
        case 5: f.workspace = workspaceOf(R"({"id":"w1","status":"draft"})"); break;
        default: break;
        }
        const CloudViewStatus s = cloudViewStatus(f);
        QCOMPARE(s.pill, pill);
        QCOMPARE(int(s.tone), tone);
        QCOMPARE(int(s.icon), icon);
    }

    // A status that is not ok: "無法連線" always, the error callout only with a message.
    void unreachableAndItsMessage()
    {
        CloudViewFacts f = deployed();
        f.cloud = CloudStatus::substitute(QString());
        // Cleared explicitly, so the case without a message holds whatever substitute() filled in.
        f.cloud->message.reset();
        CloudViewPlan plan = cloudViewPlan(f);
        QCOMPARE(plan.status.title, u"無法連線到雲端客服"_s);
        QVERIFY(!plan.error);
        f.cloud->message = u"timeout"_s;
        // A plan is a value worked out from the facts at the time of the call, so it has to be
        // asked for again after each change.
        plan = cloudViewPlan(f);
        QCOMPARE(plan.error, std::optional<QString>(u"timeout"_s));
    }

    // The version: the status's, else the worker's, else "—"; the latest one after it in the rows
    // while an update is offered.
    void versionText()
    {
        // An empty version string counts as no version, so the worker's 0.12.0 from the record is
        // used.
        CloudViewFacts f = deployed(R"({"ok":true,"version":""})");
        QCOMPARE(cloudViewPlan(f).version, u"0.12.0"_s);
        f.workspace->workerVersion.reset();
        QCOMPARE(cloudViewPlan(f).version, u"—"_s);
        f = deployed(R"({"ok":true,"version":"0.12.1"})");
        f.workspace->latestWorkerVersion = u"0.12.3"_s;
        const CloudViewPlan plan = cloudViewPlan(f);
        QCOMPARE(plan.version, u"0.12.1"_s);
        // The version must stay the last row. The latest version is added only in this row;
        // plan.version above stays the bare 0.12.1.
        QCOMPARE(plan.infoRows.last(), std::make_pair(u"版本"_s, u"0.12.1（最新 0.12.3）"_s));
    }

    // With 0.12.0 installed, an equal latest version gives no callout, 0.12.3 gives an optional
    // one in the brand tone, and 0.13.0 gives a warning.
    void upgradeCallouts()
    {
        CloudViewFacts f = deployed();
        QVERIFY(!cloudViewPlan(f).upgrade);
        f.workspace->latestWorkerVersion = u"0.12.3"_s;
        CloudViewPlan plan = cloudViewPlan(f);
        QVERIFY(plan.upgrade);
        QCOMPARE(plan.upgrade->tone, StatusTone::brand);
        QCOMPARE(plan.upgrade->title, u"有新版本 0.12.3"_s);
        QCOMPARE(plan.upgrade->text, u"目前 0.12.0，建議更新（修正與改善）；不更新也能照常使用。"_s);
        f.workspace->latestWorkerVersion = u"0.13.0"_s;
        plan = cloudViewPlan(f);
        QCOMPARE(plan.upgrade->tone, StatusTone::warning);
        // Only the start is compared, so the rest of the sentence can be reworded without touching
        // this test.
        QVERIFY(plan.upgrade->text.startsWith(u"目前 0.12.0，更新後才能使用收件匣"_s));
    }

    // Not deployed: "開始設定" without a record and no deployment block; "繼續設定" with one.
    void notDeployed()
    {
        // Starts from empty facts instead of deployed(), so there is neither a record nor a
        // status.
        CloudViewFacts f;
        f.loaded = true;
        CloudViewPlan plan = cloudViewPlan(f);
        QCOMPARE(plan.setup->button, u"開始設定"_s);
        QVERIFY(!plan.deployInfo && !plan.lineBlock && !plan.moveBlock);
        QCOMPARE(plan.subtitle, u"部署完成後，顧客的 LINE 訊息會由你自己的雲端客服 24 小時處理。"_s);
        f.workspace = workspaceOf(R"({"id":"w1","status":"draft","shop_name":"新店"})");
        plan = cloudViewPlan(f);
        QCOMPARE(plan.setup->button, u"繼續設定"_s);
        QVERIFY(plan.deployInfo);
        QVERIFY(!plan.reading);
        // Back to not loaded with the draft record still set: the reading state replaces the setup
        // block, even though a record is known.
        f.loaded = false;
        QVERIFY(cloudViewPlan(f).reading);
        QVERIFY(!cloudViewPlan(f).setup);
    }

    void deployedBlocks()
    {
        CloudViewFacts f = deployed(R"({"ok":true,"line_configured":false})");
        CloudViewPlan plan = cloudViewPlan(f);
        QCOMPARE(plan.subtitle, u"Cloudflare 帳號：Island"_s);
        QVERIFY(plan.lineBlock && !plan.lineConfigured);
        // Neither the record nor the status gives a time for a last run, which leaves the text for
        // a schedule that has not run yet.
        QCOMPARE(plan.schedule, u"尚未執行（每 5 分鐘）"_s);
        QVERIFY(plan.moveBlock);
        QCOMPARE(plan.workerUrl, u"https://w.example.test"_s);
        f.workspace->switching = SwitchingInfo{u"https://old.example.test"_s, u"Old"_s, std::nullopt};
        QVERIFY(!cloudViewPlan(f).moveBlock);
        // Rebuilt so that the switch set above can't be what hides the move block in the next
        // check.
        f = deployed();
        f.mayCloud = false;
        QVERIFY(!cloudViewPlan(f).moveBlock);
        f = deployed();
        // Without an account name the subtitle falls back to the shop's name.
        f.workspace->cfAccountName.reset();
        QCOMPARE(cloudViewPlan(f).subtitle, u"Cloudflare 帳號：小島咖啡"_s);
    }

    // The workspace blocks by the accounts block's rule and the number of workspaces.
    void workspaceBlocks()
    {
        AccountViewFacts f;
        f.account.email = u"a@b.test"_s;
        // A single workspace leaves nothing to switch to, so there is neither a list nor a mode
        // block.
        f.workspaces = {ref("w1", "manager")};
        AccountViewPlan plan = accountViewPlan(f);
        QVERIFY(!plan.accountsBlock && !plan.switchModeBlock && plan.listRows.isEmpty());
        QVERIFY(plan.deviceFirst);

        f.workspaces = {ref("w1", "manager"), ref("w2", "front_desk")};
        plan = accountViewPlan(f);
        QVERIFY(plan.switchModeBlock && plan.switchModeFirst && !plan.accountsBlock);
        QCOMPARE(plan.listTitle, u"切換店家"_s);
        QCOMPARE(plan.listRows.size(), 2);

        // With the accounts block visible, the list keeps only workspaces the user was invited to:
        // w1 is left out as the owner's own, and w2 remains.
        f.workspaces = {ref("w1", "owner"), ref("w2", "manager")};
        f.accountsVisible = true;
        plan = accountViewPlan(f);
        QVERIFY(plan.accountsBlock && plan.switchModeBlock && !plan.switchModeFirst);
        QCOMPARE(plan.listTitle, u"受邀加入的店家"_s);
        QCOMPARE(plan.listRows.size(), 1);
        QCOMPARE(plan.listRows.first().id, u"w2"_s);
        QVERIFY(!plan.deviceFirst);
    }

    // The title is the name, or the email when the name is blank. The email appears in the
    // subtitle only when the name has taken the title, so it is not shown twice.
    void heroTexts()
    {
        AccountViewFacts f;
        f.account.email = u"a@b.test"_s;
        // Spaces alone count as no name, and the avatar then shows "?" and not the email's first
        // letter.
        f.account.name = u"  "_s;
        f.account.shopName = u"帳號的店"_s;
        AccountViewPlan plan = accountViewPlan(f);
        QCOMPARE(plan.avatarLetter, u"?"_s);
        QCOMPARE(plan.title, u"a@b.test"_s);
        QCOMPARE(plan.subtitle, u"帳號的店"_s);
        QVERIFY(!plan.rolePill);
        f.account.name = u"amy"_s;
        // Takes precedence over account.shopName, which is still set from above.
        f.shopDisplayName = u"小島咖啡"_s;
        f.workspaces = {ref("w1", "owner")};
        plan = accountViewPlan(f);
        QCOMPARE(plan.avatarLetter, u"A"_s);
        QCOMPARE(plan.subtitle, u"a@b.test · 小島咖啡"_s);
        QVERIFY(plan.rolePill);
        f.account.name.clear();
        plan = accountViewPlan(f);
        QCOMPARE(plan.title, u"a@b.test"_s);
        QCOMPARE(plan.subtitle, u"小島咖啡"_s);
    }

    void updateFooter_data()
    {
        QTest::addColumn<int>("autoUpdate"); // -1 pending, 0 no, 1 yes
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("download");
        QTest::addColumn<bool>("linux");
        QTest::addColumn<int>("footer");
        QTest::addColumn<QString>("button");
        QTest::newRow("not set up, newer, no address") << 0 << true << QString() << false << int(AccountUpdateFooter::none) << QString();
        // While the auto-update answer is pending, a newer version with an address already offers
        // the download.
        QTest::newRow("pending, newer, address") << -1 << true << u"https://d.test/x"_s << false
                                                 << int(AccountUpdateFooter::download) << u"更新到 2.0.0"_s;
        QTest::newRow("not set up, up to date") << 0 << false << u"https://d.test/x"_s << false << int(AccountUpdateFooter::none) << QString();
        // Once auto-update is set up, the footer stays even without a newer version; only the
        // button's text changes.
        QTest::newRow("set up, up to date") << 1 << false << QString() << true << int(AccountUpdateFooter::autoUpdate) << u"檢查更新"_s;
        QTest::newRow("set up, newer") << 1 << true << QString() << true << int(AccountUpdateFooter::autoUpdate) << u"更新到 2.0.0"_s;
    }
    void updateFooter()
    {
        QFETCH(int, autoUpdate);
        QFETCH(bool, available);
        QFETCH(QString, download);
        QFETCH(bool, linux);
        QFETCH(int, footer);
        QFETCH(QString, button);
        AccountViewFacts f;
        // The latest version is 2.0.0 in every row, even those that are up to date:
        // updateAvailable decides, not a comparison with appVersion.
        f.account.latestVersion = u"2.0.0"_s;
        f.account.downloadMac = download;
        f.appVersion = u"1.0.0"_s;
        f.updateAvailable = available;
        // For -1 the optional stays unset, which is the pending case and differs from a plain no.
        if (autoUpdate >= 0)
            f.autoUpdate = autoUpdate == 1;
        f.onLinux = linux;
        const AccountViewPlan plan = accountViewPlan(f);
        QCOMPARE(int(plan.footer), footer);
        QCOMPARE(plan.footerButton, button);
        // The pill follows updateAvailable alone, so it announces an update even in the row that
        // has no footer.
        QCOMPARE(plan.versionPill, available ? u"1.0.0 · 可更新"_s : u"1.0.0 · 最新"_s);
        if (plan.footer == AccountUpdateFooter::autoUpdate)
            QCOMPARE(plan.footerNote, u"更新時會自動下載並驗證，存到「下載」資料夾後由你自行安裝，資料與登入狀態都會保留。"_s);
    }
};

QTEST_GUILESS_MAIN(TestSettingsPageViews)
#include "tst_settings_page_views.moc"

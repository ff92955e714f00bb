/*
 * Runs the splash, workspace picker and update-required screens over an AuthController that talks
 * to a fake account server. A test first puts its situation into the fake server or the secure
 * store, then starts the controller, and builds its screen around it. It then presses the screen's
 * buttons and checks both what the screen shows and which phase the controller reaches. The order
 * matters, because the controller's start reads the stored session and the server's version
 * limits. Waiting comparisons (QTRY_*) stand where a request or a queued update has to finish
 * first.
 */
#include "core/auth_controller.h"
#include "core/platform_services.h"
#include "screens/blocked_screen.h"
#include "screens/centered_panel.h"
#include "screens/splash_screen.h"
#include "screens/workspace_picker_screen.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "recording_url_opener.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/url_opening.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// An account entry as the server sends it. With an empty `owner` the owner_name key is left out
// altogether, so the parsing of a missing key is covered too.
Json workspace(const char *id, const char *shop, const char *role, const char *owner = "")
{
    Json w = {{"id", id}, {"shop_name", shop}, {"role", role}};
    // Tests the first character, so the default "" adds nothing; a null pointer is not allowed
    // here.
    if (*owner)
        w["owner_name"] = owner;
    return w;
}

} // namespace

// QObject has to stay the first base, as moc requires. The fixture supplies the server, store,
// clock, network manager and `auth` that the tests use unqualified.
class TestSigninScreens : public QObject, SignedInFixture {
    Q_OBJECT

    RecordingOpener opener;

    // Signs `workspaces` in through a stored session and starts the controller.
    void signedIn(const Json &workspaces, const char *appVersion = "1.0.0")
    {
        FakeAccount a;
        a.email = "owner@example.com";
        a.password = "pw";
        a.workspaces = workspaces;
        // The session must be stored before the controller starts, because the start signs in from
        // the store.
        rememberSignIn(a);
        startAuthController(appVersion);
    }

    // A shown splash over a new controller talking to `accountServer`, after its start has run.
    std::unique_ptr<SplashScreen> splashAfterStart(const QUrl &accountServer)
    {
        // Replaces the fixture's controller. The returned splash keeps pointing at this one, so it
        // has to go before `auth` is replaced or reset; a local variable in the test does that.
        auth = std::make_unique<AuthController>(&nam, accountServer, store.get(), "1.0.0", &clock);
        auto splash = std::make_unique<SplashScreen>(auth.get());
        // The splash is built and shown before the start runs, so what the tests read later is
        // what it changed to by following the controller, not what it was built with.
        splash->show();
        await(auth->start());
        return splash;
    }

    // Call this before `signedIn`. The minimum of 1.5.0 lies above the 1.0.0 which `signedIn`
    // reports by default, so the start ends in UpdateRequired. An empty `download` means there is
    // no address to open.
    void requireUpdate(const char *latest, const char *download)
    {
        server->app = Json{{"latest_version", latest}, {"min_version", "1.5.0"}, {"download_mac", download}};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        // `opener` lives as long as the test object, so addresses opened by an earlier test would
        // still be in its list.
        opener.opened.clear();
        setUrlOpener(&opener);
    }

    void cleanup()
    {
        // The registration points into this test object and would otherwise outlive it.
        setUrlOpener(nullptr);
        stopAccountServer();
    }

    // ---- Splash screen

    void splashWhileStarting()
    {
        makeAuthController();
        SplashScreen splash(auth.get());
        splash.resize(900, 600);
        splash.show();
        QVERIFY(splash.showsProgress());
        QVERIFY(!splash.showsRetry());
        QVERIFY(!splash.statusText().isEmpty());
    }

    void splashOffersRetryWhenTheStoreFails()
    {
        // With the token unreadable, the controller cannot tell a signed-out user from a signed-in
        // one, so it stays in Starting and reports an error instead of showing the login.
        store->failReads.insert(keys::kToken);
        auto splash = splashAfterStart(server->baseUrl());
        QCOMPARE(auth->phase(), AuthPhase::Starting);
        QVERIFY(splash->showsRetry());
        QVERIFY(!splash->showsProgress());
        QVERIFY(!splash->logoutButton()->isVisible()); // no token known
        QCOMPARE(splash->statusText(), *auth->startError());

        // The store must work again before the retry; it then reads an empty store, which is a
        // clear answer: logged out.
        store->failReads.clear();
        splash->retryButton()->click();
        QVERIFY(splash->showsProgress()); // at once, before the retry has run
        QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
    }

    void splashOffersLogoutWhenTheServerIsUnreachable()
    {
        QUrl closed;
        {
            // Started just to obtain a real local address. It is destroyed at the end of the
            // block, so nothing answers there any more.
            FakeAccountServer gone;
            QVERIFY(gone.start());
            closed = gone.baseUrl();
        }
        // The token's value does not matter, as no server gets to see it. That it exists is what
        // brings up the logout button, unlike in the failing-store test.
        store->values.insert(keys::kToken, "tok");
        auto splash = splashAfterStart(closed);
        QCOMPARE(auth->phase(), AuthPhase::Starting);
        QVERIFY(splash->showsRetry());
        QVERIFY(splash->logoutButton()->isVisible());
        splash->logoutButton()->click();
        // Logging out must work without the server: the phase changes and the token leaves the
        // store although no request can succeed.
        QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
        QVERIFY(!store->values.contains(keys::kToken));
    }

    void splashRetryShowsProgressWhileTheCheckRuns()
    {
        // A stored session, the server failing and no stored account: the start cannot decide.
        FakeAccount a;
        a.email = "owner@example.com";
        rememberSignIn(a);
        server->script("me", FakeReply::raw("down", 503));
        auto splash = splashAfterStart(server->baseUrl());
        QCOMPARE(auth->phase(), AuthPhase::Starting);
        QVERIFY(splash->showsRetry());
        QCOMPARE(splash->statusText(), *auth->startError());

        // The retry's check is under way: progress, not the old failure.
        server->script("me", FakeReply::hang());
        splash->retryButton()->click();
        // Progress already shows right after the click, so the test waits for the check itself to
        // begin before it looks again.
        QTRY_VERIFY(auth->checking());
        QVERIFY(splash->showsProgress());
        QVERIFY(!splash->showsRetry());
    }

    // ---- Workspace picker

    void tileTexts_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The owner role decides before the owner's name: this row has a name, yet the subtitle
        // says it is the user's own shop. For other roles the name selects between the personal
        // and the general invitation.
        QTest::newRow("own shop") << "小店" << "owner" << "王小明" << "小店" << "你的店家";
        QTest::newRow("invited by name") << "髮廊" << "manager" << "王小明" << "髮廊" << "王小明 邀請你加入";
        QTest::newRow("unnamed, no owner") << "" << "staff" << "" << "（未命名店家）" << "受邀加入";
    }
    void tileTexts()
    {
        QFETCH(QString, shop);
        QFETCH(QString, role);
        QFETCH(QString, owner);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        WorkspaceRef ws;
        ws.id = "w";
        ws.shopName = shop;
        ws.role = role;
        ws.ownerName = owner;
        int taps = 0;
        WorkspaceTile tile(ws, [&] { ++taps; }, false);
        QCOMPARE(tile.title(), title);
        QCOMPARE(tile.subtitle(), subtitle);
        // Space must reach the same callback as a tap, and once per key click, not for press and
        // release separately.
        QTest::keyClick(&tile, Qt::Key_Space);
        QCOMPARE(taps, 1);
    }

    void pickerChoosesAWorkspace()
    {
        // Two workspaces and no stored choice leave the decision to the user. The second has
        // neither shop name nor owner, so both fallback texts appear.
        signedIn(Json::array({workspace("w1", "第一家", "owner"), workspace("w2", "", "frontdesk")}));
        QVERIFY(auth->needsWorkspaceChoice());
        WorkspacePickerScreen picker(auth.get());
        picker.resize(900, 600);
        picker.show();
        const QList<WorkspaceTile *> tiles = picker.tiles();
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles[0]->title(), QStringLiteral("第一家"));
        QCOMPARE(tiles[1]->title(), QStringLiteral("（未命名店家）"));
        QCOMPARE(tiles[1]->subtitle(), QStringLiteral("受邀加入"));
        QVERIFY(!tiles[0]->isCurrent() && !tiles[1]->isCurrent());
        QVERIFY(picker.accountPill());
        QCOMPARE(picker.accountPill()->label(), QStringLiteral("登入帳號：owner@example.com"));

        tiles[1]->activate();
        QTRY_VERIFY(!auth->needsWorkspaceChoice());
        QCOMPARE(auth->currentWorkspace()->id, QStringLiteral("w2"));
        // The choice is also written to the store, where a later start can find it.
        QCOMPARE(store->values.value(keys::kWorkspaceId), QStringLiteral("w2"));
    }

    void pickerLogsOut()
    {
        signedIn(Json::array({workspace("w1", "A", "owner"), workspace("w2", "B", "owner")}));
        WorkspacePickerScreen picker(auth.get());
        picker.show();
        // Found by object name, so renaming the button makes findChild return null here.
        picker.findChild<QPushButton *>("logoutButton")->click();
        QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
        // The picker outlives the session: it has to drop the account and the tiles while it is
        // still on screen.
        QVERIFY(!picker.accountPill());
        QVERIFY(picker.tiles().isEmpty());
    }

    void centredCardKeepsItsMaximumWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("card");
        // Below the maximum the card follows the window less 48 pixels: 400 - 48 = 352. At 1280
        // that would be 1232, so the 480 passed to the panel limits it.
        QTest::newRow("narrow") << 400 << 352;
        QTest::newRow("wide") << 1280 << 480;
    }
    void centredCardKeepsItsMaximumWidth()
    {
        QFETCH(int, window);
        QFETCH(int, card);
        auto *content = new QLabel("x");
        CenteredPanel panel(content, 480);
        panel.resize(window, 700);
        panel.show();
        QTRY_COMPARE(panel.card()->width(), card);
        // The padding lies inside the card's width, once on the left and once on the right.
        QCOMPARE(content->width(), card - 2 * CenteredPanel::kPadding);
    }

    // ---- Update-required screen

    void blockedTexts_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::newRow("latest and download")
            << true << "2.0.0" << "https://dl.example/t.dmg"
            << "目前版本 1.0.0 已停止支援，請更新到 2.0.0 版後再使用。資料與登入狀態都會保留。" << "立即更新";
        QTest::newRow("no latest version")
            << true << "" << "" << "目前版本 1.0.0 已停止支援，請更新到 最新 版後再使用。資料與登入狀態都會保留。"
            << "檢查更新";
        // No status at all reads the same as a status with empty fields: the word 最新 replaces the
        // version number, and the button offers a check instead of an update.
        QTest::newRow("no account") << false << "" << ""
                                    << "目前版本 1.0.0 已停止支援，請更新到 最新 版後再使用。資料與登入狀態都會保留。"
                                    << "檢查更新";
    }
    void blockedTexts()
    {
        QFETCH(bool, known);
        QFETCH(QString, latest);
        QFETCH(QString, download);
        QFETCH(QString, message);
        QFETCH(QString, button);
        std::optional<AccountStatus> status;
        if (known) {
            status.emplace();
            status->latestVersion = latest;
            status->downloadMac = download;
        }
        QCOMPARE(updateRequiredMessage("1.0.0", status), message);
        QCOMPARE(updateButtonText(status), button);
    }

    void blockedScreenShowsTheUpdate()
    {
        requireUpdate("2.0.0", "https://dl.example/tovalia.dmg");
        signedIn(Json::array({workspace("w1", "小店", "owner")}));
        QCOMPARE(auth->phase(), AuthPhase::UpdateRequired);
        BlockedScreen screen(auth.get());
        screen.resize(900, 600);
        screen.show();
        QVERIFY(!screen.picker());
        QCOMPARE(screen.messageText(),
                 QStringLiteral("目前版本 1.0.0 已停止支援，請更新到 2.0.0 版後再使用。資料與登入狀態都會保留。"));
        QCOMPARE(screen.updateButton()->text(), QStringLiteral("立即更新"));
        QCOMPARE(screen.accountPill()->label(), QStringLiteral("登入帳號：owner@example.com"));
        QVERIFY(!screen.switchButton()->isVisible()); // one workspace only

        // No updater in this process: the download address opens.
        screen.updateButton()->click();
        QTRY_COMPARE(opener.opened, QList<QUrl>{QUrl("https://dl.example/tovalia.dmg")});
    }

    void recheckRunsOneCheckAtATime()
    {
        requireUpdate("2.0.0", "");
        signedIn(Json::array({workspace("w1", "小店", "owner")}));
        BlockedScreen screen(auth.get());
        screen.show();
        // Without a download address and without an updater the main button leads nowhere.
        QCOMPARE(screen.updateButton()->text(), QStringLiteral("檢查更新"));
        screen.updateButton()->click();
        // Gives a queued opening the chance to run, so that the empty list means something.
        QCoreApplication::processEvents();
        QVERIFY(opener.opened.isEmpty());

        // Signing in has already asked the server, so the test counts from here.
        const int before = server->count("me");
        // Qt moves the focus on when a focused button is disabled, so the button needs the focus
        // first for the checks below to prove anything.
        screen.recheckButton()->setFocus();
        QTest::keyClick(screen.recheckButton(), Qt::Key_Space);
        QVERIFY(auth->checking());
        QVERIFY(!screen.recheckButton()->isEnabled());
        QVERIFY(isButtonBusy(screen.recheckButton()));
        // While it runs no other control holds the focus: a stray Space signs nobody out.
        QVERIFY(screen.focusWidget() != screen.logoutButton());
        // A click on the disabled button must do nothing; the count below allows for a single
        // request from both attempts.
        screen.recheckButton()->click();
        QTRY_VERIFY(!auth->checking());
        QCOMPARE(server->count("me"), before + 1);
        QVERIFY(screen.recheckButton()->isEnabled());
        QCOMPARE(screen.focusWidget(), screen.recheckButton());
        QCOMPARE(screen.recheckButton()->text(), QStringLiteral("重新檢查"));

        // The server lowers its minimum: the next check leaves the update-required phase.
        server->app["min_version"] = "";
        screen.recheckButton()->click();
        QTRY_COMPARE(auth->phase(), AuthPhase::Ready);
    }

    void blockedScreenPicksAWorkspaceFirst()
    {
        requireUpdate("2.0.0", "");
        signedIn(Json::array({workspace("w1", "", "owner"), workspace("w2", "二店", "manager", "王小明")}));
        // The outdated version and the open choice hold at the same time. The screen shows the
        // picker first and the update form after it.
        QCOMPARE(auth->phase(), AuthPhase::UpdateRequired);
        BlockedScreen screen(auth.get());
        screen.resize(900, 600);
        screen.show();
        QVERIFY(screen.picker());
        QVERIFY(screen.picker()->isVisible());
        QVERIFY(!screen.updateForm()->isVisible());

        // The first tile is w1, the workspace without a shop name, which the switch button's text
        // below depends on.
        screen.picker()->tiles().first()->activate();
        QTRY_VERIFY(!screen.picker());
        QVERIFY(screen.updateForm()->isVisible());
        // A current workspace without a shop name still gets the brackets.
        QCOMPARE(screen.switchButton()->text(), QStringLiteral("切換到其他店家（目前：）"));
        QVERIFY(screen.switchButton()->isVisible());

        screen.switchButton()->click();
        QTRY_VERIFY(screen.picker());
        QVERIFY(auth->needsWorkspaceChoice());
        // Switching reopens the choice but does not lift the update requirement.
        QCOMPARE(auth->phase(), AuthPhase::UpdateRequired);
    }

    void blockedScreenLogsOut()
    {
        requireUpdate("2.0.0", "");
        signedIn(Json::array({workspace("w1", "小店", "owner")}));
        BlockedScreen screen(auth.get());
        screen.show();
        screen.logoutButton()->click();
        QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
    }

    void switchText()
    {
        // No current workspace drops the brackets entirely, whereas one with an empty name keeps
        // them empty.
        QCOMPARE(switchWorkspaceText(std::nullopt), QStringLiteral("切換到其他店家"));
        WorkspaceRef ws;
        ws.shopName = "二店";
        QCOMPARE(switchWorkspaceText(ws), QStringLiteral("切換到其他店家（目前：二店）"));
    }
};

// The class is declared in this .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestSigninScreens)
#include "tst_signin_screens.moc"

// The resume banner of an unfinished move, shown in a window as the shell shows it, driven by
// clicks, against the fake account server and cloud services.
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "fake_backup_service.h"
#include "fake_cloud_service.h"
#include "layout_check.h"
#include "models/setup/migration.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/toast_host.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/setup/migration_banner.h"
#include "workspace_json.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// A case that shows the banner calls signIn() before showBanner(), because the banner is built on
// the controller that signIn() makes. Replies whose waiting state matters are scripted with
// heldUntil() and let go with release().
class TestMigrationBanner : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // The service the move leaves; its address goes into the switching record, while the workspace
    // record itself already carries the address of `newCloud`.
    std::unique_ptr<FakeCloudService> oldCloud;
    std::unique_ptr<FakeCloudService> newCloud;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<QWidget> window;
    // Turns null by itself when the window or a test deletes the banner, so a test can ask whether
    // it is still there.
    QPointer<MigrationResumeBanner> banner;
    struct Opened {
        WorkspaceController *ws;
        QString shop;
        bool upgrade;
    };
    // One entry for each call of the wizard opener that init() installs, so no real wizard opens
    // and a test can count the calls.
    QList<Opened> wizards;

    // The owner (or `role`) of ws-1, moving from account `from` on the old service to B on the new one.
    void signIn(const QString &from = u"A"_s, const QString &role = u"owner"_s, bool switching = true)
    {
        Json record = deployedWorkspace(u"ws-1"_s, u"小島咖啡"_s, role, newCloud->baseUrl().toString());
        record["cf_account_id"] = "cf-b";
        record["cf_account_name"] = "B";
        // Without this key the record is that of an ordinary deployed workspace, which is what the
        // "owner, not switching" row needs.
        if (switching)
            record["switching"] = {{"from_worker_url", oldCloud->baseUrl().toString().toStdString()},
                                   {"from_account_name", from.toStdString()},
                                   {"started_at", clock.now().toSecsSinceEpoch()}};
        // The account is in place before the auth controller starts, and the workspace is loaded
        // last. Tests therefore get a `ws` that already holds its record and can read
        // ws->workspace() directly.
        rememberSignIn(shopOwner(u"老闆"_s, {record}), u"ws-1"_s);
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
    }

    // The banner at the top of a shown window `width` wide, as the shell places it.
    void showBanner(int width = 1100)
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The window is the banner's parent and deletes it. The banner keeps using `ws`, so the
        // window has to go first in cleanup().
        banner = new MigrationResumeBanner(ws.get(), u"小島咖啡"_s, window.get());
        column->addWidget(banner);
        // The stretch takes the height left over, so the banner stays at the top in its own height
        // instead of filling the 700 pixels.
        column->addStretch(1);
        window->resize(width, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Searches the window afresh on each call, so the result is null before the dialog opens and
    // again after it is destroyed. Callers check it instead of keeping a plain pointer.
    AppDialog *dialog() const
    {
        return window ? window->findChild<AppDialog *>(u"confirmCancelMigrationDialog"_s) : nullptr;
    }

    void clickInDialog(const QString &objectName)
    {
        // The dialog need not be there as soon as the banner's button is clicked, so this polls
        // through the event loop until it is visible, and only then looks for the button.
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        auto *button = dialog()->findChild<QPushButton *>(objectName);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Callers check the result for null before they ask whether a toast is showing.
    ToastHost *toasts() const { return ToastHost::find(window.get()); }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        // One theme manager serves all the tests. Only stripReadsTheMove() changes its mode, and
        // the mode of the last row stays set for the tests that run after it.
        theme = std::make_unique<ThemeManager>(options);
    }
    void cleanupTestCase() { theme.reset(); }

    // QtTest calls this before every data row too, so each row starts with new cloud services,
    // request counts at zero and an empty wizard list.
    void init()
    {
        QVERIFY(startAccountServer());
        oldCloud = std::make_unique<FakeCloudService>();
        newCloud = std::make_unique<FakeCloudService>();
        // Both services must be running before signIn(), which writes their base addresses into
        // the workspace record.
        QVERIFY(oldCloud->start() && newCloud->start());
        FakeBackupService::serve(*oldCloud);
        FakeBackupService::serve(*newCloud);
        wizards.clear();
        // The opener is static and captures `this`, so cleanup() replaces it with an empty one
        // after each test.
        CloudGuard::setWizardOpener([this](QWidget *, WorkspaceController *w, const QString &shop, bool upgrade) {
            wizards.append({w, shop, upgrade});
        });
    }

    void cleanup()
    {
        // Teardown runs from user to used: the banner's window goes before the controller it
        // points to, and the controller before the servers it talks to.
        CloudGuard::setWizardOpener({});
        window.reset();
        ws.reset();
        oldCloud.reset();
        newCloud.reset();
        stopAccountServer();
    }

    void whoSeesIt_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("switching");
        QTest::addColumn<bool>("shown");
        // Both conditions have to hold. The other two rows each take one away, first the owner
        // role and then the switching record, and expect no banner.
        QTest::newRow("owner, switching") << u"owner"_s << true << true;
        QTest::newRow("manager, switching") << u"manager"_s << true << false;
        QTest::newRow("owner, not switching") << u"owner"_s << false << false;
    }
    void whoSeesIt()
    {
        QFETCH(QString, role);
        QFETCH(bool, switching);
        QFETCH(bool, shown);
        signIn(u"A"_s, role, switching);
        // The question is put to the loaded controller alone, so no window or banner is needed
        // here.
        QCOMPARE(MigrationResumeBanner::shouldShow(ws.get()), shown);
    }

    void stripReadsTheMove_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // The empty name is passed explicitly and so replaces the default "A" of signIn(). The
        // sentence then keeps its quotation marks with nothing between them: 正在從「」搬到「B」.
        QTest::newRow("empty account, 900 light") << QString() << 900 << false;
        QTest::newRow("named account, 1600 dark") << u"舊的 Cloudflare 帳號"_s << 1600 << true;
    }
    void stripReadsTheMove()
    {
        QFETCH(QString, from);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The mode is set before the window exists, so the banner is built and laid out in it.
        theme->setDark(dark, false);
        signIn(from);
        showBanner(width);
        QCOMPARE(banner->text(), u"換帳號搬移還沒完成：正在從「"_s + from + u"」搬到「B」。請繼續完成，或取消並回到原本的帳號。"_s);
        QCOMPARE(banner->cancelButton()->text(), u"取消搬移"_s);
        QCOMPARE(banner->continueButton()->text(), u"繼續搬移"_s);
        QVERIFY(banner->cancelButton()->isVisible() && banner->continueButton()->isVisible());
        // The name tells the rows apart: the first gives "migration-banner-900-light", the second
        // "migration-banner-1600-dark".
        QVERIFY(checkLayout(window.get(), u"migration-banner-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
    }

    void continueOpensTheWizardInUpgradeMode()
    {
        signIn();
        showBanner();
        QTest::mouseClick(banner->continueButton(), Qt::LeftButton);
        QCOMPARE(wizards.size(), 1);
        QCOMPARE(wizards[0].ws, ws.get());
        // The wizard gets the shop name that was handed to the banner's constructor, along with
        // the same controller.
        QCOMPARE(wizards[0].shop, u"小島咖啡"_s);
        QVERIFY(wizards[0].upgrade);
    }

    void cancelWhileTheMoveRunsOpensTheWizard()
    {
        signIn();
        showBanner();
        MigrationController *m = MigrationController::resume(ws.get());
        // Holding this reply keeps the move running while the test clicks. The 500 it finally
        // carries then ends the move.
        oldCloud->script(u"GET /v1/backup"_s, FakeReply::json(Json::object(), 500).heldUntil(u"backup"_s));
        // The run cannot finish before the release below, so awaiting it here would never return.
        startDetached(m->run(), "a move");
        // Once the request has arrived, the move is known to be waiting on the held reply and not
        // merely started.
        QTRY_COMPARE(oldCloud->count(u"GET /v1/backup"_s), 1);
        QVERIFY(m->running());
        QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(wizards.size(), 1);
        QVERIFY(wizards[0].upgrade);
        // A running move is not cancelled from the banner: the click leads to the wizard, with no
        // question asked and no cancel request sent.
        QVERIFY(!dialog());
        QCOMPARE(server->count(u"deploy_switch_cancel"_s), 0);
        oldCloud->release(u"backup"_s);
        // The move has to end inside the test, because cleanup() destroys the controller and
        // services it works with.
        QTRY_VERIFY(!m->running());
    }

    void dismissedDialogCancelsNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("繼續搬移") << false;
        QTest::newRow("escape") << true;
    }
    void dismissedDialogCancelsNothing()
    {
        QFETCH(bool, escape);
        signIn(u"A"_s);
        showBanner();
        QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        QVERIFY(checkLayout(dialog(), u"migration-cancel-dialog"_s));
        // Follows the dialog to its destruction. Both ways out, the keep button and Escape, must
        // end with this pointer null.
        QPointer<AppDialog> shown = dialog();
        if (escape)
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            clickInDialog(u"keepMigrationButton"_s);
        // The request count is read only after the dialog is gone, when the answer has been given.
        QTRY_VERIFY(!shown);
        QCOMPARE(server->count(u"deploy_switch_cancel"_s), 0);
        QVERIFY(!banner->busy());
        QVERIFY(ws->workspace()->switching);
        // The banner's cancel made the move the active one, rebuilt from the switching record.
        QVERIFY(MigrationController::activeFor(ws.get()));
    }

    void confirmedCancel_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("duration");
        // A success toast stays for 4000 ms and a failure for 8000 ms. The success text names the
        // old account, here "A", since that is the one that stays in use.
        QTest::newRow("cancelled") << u"ok"_s << u"已取消搬移，繼續使用原本的帳號「A」"_s << 4000;
        // The text after the colon is the message of the server's 409 reply;
        // refusedCancelWithoutReason() covers the form without it.
        QTest::newRow("failed") << u"fail"_s << u"無法取消搬移：伺服器忙碌"_s << 8000;
    }
    void confirmedCancel()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, snack);
        QFETCH(int, duration);
        signIn(u"A"_s);
        showBanner();
        // Either reply is held until "cancel" is released. Without that the cancel could finish
        // before the test had seen the busy banner.
        if (outcome == u"fail"_s)
            server->script(u"deploy_switch_cancel"_s, FakeReply::error(409, u"busy"_s, u"伺服器忙碌"_s).heldUntil(u"cancel"_s));
        else
            server->script(u"deploy_switch_cancel"_s,
                           FakeReply::ok({{"workspace", *server->workspaceOf(kShopOwnerEmail, u"ws-1"_s)}})
                               .heldUntil(u"cancel"_s)
                               .afterWorkDone());
        QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        clickInDialog(u"confirmCancelMigrationButton"_s);
        // While the cancel runs, both actions wait.
        QTRY_VERIFY(banner->busy());
        QCOMPARE(banner->cancelButton()->text(), u"正在取消…"_s);
        QVERIFY(!banner->cancelButton()->isEnabled() && !banner->continueButton()->isEnabled());
        server->release(u"cancel"_s);
        QTRY_VERIFY(toasts() && toasts()->isShowing());
        QCOMPARE(toasts()->message(), snack);
        QCOMPARE(toasts()->durationMs(), duration);
        QCOMPARE(server->count(u"deploy_switch_cancel"_s), 1);
        QCOMPARE(oldCloud->count(u"DELETE /v1/migrate/retire"_s), 0); // nothing reached the new service yet
        QVERIFY(!banner->busy());
        // After a success the switching record is gone and the banner is no longer due. After a
        // failure both remain, so the owner can still continue or try again.
        QCOMPARE(bool(ws->workspace()->switching), outcome == u"fail"_s);
        QCOMPARE(MigrationResumeBanner::shouldShow(ws.get()), outcome == u"fail"_s);
    }

    void refusedCancelWithoutReason()
    {
        signIn(u"A"_s);
        showBanner();
        // The workspace controller is driving a deployment of its own: the cancel is refused.
        server->cfPlan.accounts = Json::array({Json{{"id", "cf-b"}, {"name", "B"}}});
        // The account connection comes first: the tick is called by hand, and the state must read
        // "authorized" before deploy() is called.
        QVERIFY(await(ws->startCf()));
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), u"authorized"_s);
        // The held reply keeps the deployment, and with it the controller, busy through the whole
        // cancel attempt.
        server->script(u"deploy_start"_s, FakeReply::ok({{"run", {{"id", "r1"}, {"status", "running"}}}}).heldUntil(u"start"_s));
        // The task is kept and not awaited here, since it waits for the held reply. It is awaited
        // at the end of the test.
        auto deploying = ws->deploy(u"cf-b"_s, true);
        QTRY_VERIFY(ws->busy());
        QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
        clickInDialog(u"confirmCancelMigrationButton"_s);
        QTRY_VERIFY(toasts() && toasts()->isShowing());
        // There is no server message to add, so the text stops before the colon: 無法取消搬移 instead of
        // 無法取消搬移：伺服器忙碌.
        QCOMPARE(toasts()->message(), u"無法取消搬移"_s);
        QCOMPARE(toasts()->durationMs(), 8000);
        QVERIFY(banner && banner->isVisible() && !banner->busy());
        QCOMPARE(server->count(u"deploy_switch_cancel"_s), 0);
        // Scripted before the start reply is released, so the deployment's next step finds a
        // failed run and comes to an end.
        server->script(u"deploy_step"_s, FakeReply::ok({{"run", {{"id", "r1"}, {"status", "failed"}}}}));
        server->release(u"start"_s);
        // The deployment uses `ws`, so it must finish before cleanup() destroys the controller.
        await(std::move(deploying));
    }

    void bannerGoneWhileAskingCancelsNothing()
    {
        signIn(u"A"_s);
        showBanner();
        QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        QPointer<AppDialog> shown = dialog();
        delete banner.data(); // the shell rebuilt its banners
        // The dialog outlives the banner that opened it, so it can still be confirmed. The answer
        // then has no banner to act for.
        clickInDialog(u"confirmCancelMigrationButton"_s);
        QTRY_VERIFY(!shown);
        // One more pass of the event loop gives a late cancel the chance to run, so that the count
        // below would catch it.
        QTest::qWait(0);
        QCOMPARE(server->count(u"deploy_switch_cancel"_s), 0);
        QVERIFY(!toasts() || !toasts()->isShowing());
    }
};

QTEST_MAIN(TestMigrationBanner)
#include "tst_migration_banner.moc"

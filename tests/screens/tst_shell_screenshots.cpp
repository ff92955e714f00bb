// Renders the signed-in console in both themes, in each of its layouts, to PNG files under the
// build tree ("shell-screenshots" beside this test), and checks that each picture shows something.
#include "core/ui_prefs.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "core/phone_platform.h"
#include "screens/home_shell.h"
#include "screens/shell_layout.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"
#include "screenshot_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/shell/command_palette.h"
#include "widgets/common/app_dialog.h"
#include "widgets/shell/confirm_logout.h"
#include "widgets/shell/create_oa_dialog.h"
#include "widgets/shell/sidebar.h"
#include "workspace_json.h"

#include <QLineEdit>
#include <QAbstractAnimation>
#include <QtTest>
#include <functional>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Scenes follow one pattern: render() picks a theme, the scene signs in, builds its window as a
// local, waits for it and hands it to save(). The theme manager lives for the whole run, the fake
// cloud for one test, and the preferences for one scene. The account server, store, clock and auth
// controller come from the fixture.
class TestShellScreenshots : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Kept while fresh() swaps the account side, so the light and the dark picture of a scene show
    // the same counts. Its base URL is written into the workspace records, so it must be started
    // before signIn().
    std::unique_ptr<FakeCloudService> cloud;
    // Built over the raw pointer of the fixture's store, so it is dropped before the store is
    // replaced and made anew afterwards.
    std::unique_ptr<UiPrefs> prefs;
    QString outDir;

    // Adds shops up to the number asked for: 1 gives w1, 2 adds w2, and 3 or more adds w3, where
    // the user is a manager and not the owner. The stored choice is w1, so the shell opens on it
    // even when there are several.
    void signIn(int workspaces)
    {
        QList<Json> list{deployedWorkspace(u"w1"_s, u"小巷咖啡"_s, u"owner"_s, cloud->baseUrl().toString())};
        if (workspaces > 1)
            list << deployedWorkspace(u"w2"_s, u"小巷咖啡 二店"_s, u"owner"_s, cloud->baseUrl().toString());
        if (workspaces > 2)
            list << deployedWorkspace(u"w3"_s, u"晨光髮廊"_s, u"manager"_s, cloud->baseUrl().toString());
        rememberSignIn(shopOwner(u"王小明"_s, list), u"w1"_s);
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
    }

    // The services struct holds plain pointers into this test, so the returned shell must be gone
    // before fresh() replaces them. The scenes ensure that by keeping it in a local variable,
    // which ends with the lambda.
    std::unique_ptr<HomeShell> shell(const QSize &size)
    {
        const ShellServices s{.nam = &nam, .clock = &clock, .prefs = prefs.get()};
        auto home = std::make_unique<HomeShell>(auth.get(), s);
        home->resize(size);
        home->show();
        // QVERIFY expands to a bare return and cannot stand in a function that returns a value, so
        // a window that is not exposed is only logged. The picture does not depend on it, since
        // grab() paints the widget itself.
        if (!QTest::qWaitForWindowExposed(home.get()))
            qWarning("window not exposed");
        return home;
    }

    // Waits until the workspace and its cloud status have loaded.
    static void settle(HomeShell *home)
    {
        // Both waits need a deployed workspace, as the second one runs until a cloud status has
        // arrived. Without an inner view there is no workspace state to ask, so the other branch
        // waits for the picker to be gone and then gives the event loop another 50 ms.
        if (InnerShellView *view = home->innerView()) {
            QTRY_VERIFY(view->state()->ws()->loaded());
            QTRY_VERIFY(view->state()->ws()->cloud().has_value());
        } else {
            QTRY_VERIFY(!home->state()->showsPicker());
            QTest::qWait(50);
        }
        QCoreApplication::processEvents();
    }

    // Every animation under `widget` that ends has ended (a turning spinner's never does).
    static bool animationsSettled(const QWidget *widget)
    {
        // findChildren() searches the whole tree below the widget. A loop count of -1 means
        // endless, and counting such an animation would keep save() waiting until its timeout.
        for (const QAbstractAnimation *a : widget->findChildren<QAbstractAnimation *>())
            if (a->state() == QAbstractAnimation::Running && a->loopCount() != -1)
                return false;
        return true;
    }

    // Accepts the shell as well as a single dialog or the palette; the sidebar step applies only
    // when the widget is a shell with an inner view. A widget of 1280 by 820 saved as "shell-wide"
    // in dark gives shell-wide-dark-1280x820.png.
    void save(QWidget *widget, const QString &name, bool dark)
    {
        // Animations started by the last change (the page fade, the sidebar's width) end first.
        if (auto *home = qobject_cast<HomeShell *>(widget); home && home->innerView())
            home->innerView()->sidebar()->finishAnimation();
        QVERIFY(waitUntil([widget] { return animationsSettled(widget); }));
        // Repaints and layout changes posted by the last animation step are delivered before the
        // picture is taken.
        QCoreApplication::processEvents();
        const QImage shot = widget->grab().toImage();
        const QString file = u"%1/%2-%3-%4x%5.png"_s.arg(outDir, name, dark ? u"dark"_s : u"light"_s)
                                 .arg(widget->width())
                                 .arg(widget->height());
        // Written before the blank check, so a picture that fails the check is still on disk to
        // look at.
        QVERIFY2(saveScreenshot(shot, file), qPrintable(file));
        QVERIFY2(!looksBlank(shot, 16), qPrintable(file));
    }

    // Builds the scene once per theme, signed in afresh each time.
    void render(const std::function<void(bool dark)> &scene)
    {
        // Light comes first, then dark. The scene's locals have ended by the time fresh() runs, so
        // nothing still points at the server, store or preferences it replaces.
        for (const bool dark : {false, true}) {
            theme->setDark(dark, false);
            scene(dark);
            // A failed check inside the scene returns only from the lambda, so the loop has to ask
            // for the result; otherwise the second theme would be rendered after a failure.
            if (QTest::currentTestFailed())
                return;
            fresh();
        }
    }

    // A new account server, store and preferences: nobody signed in yet.
    void fresh()
    {
        // The order matters: the preferences go before the store they use, and the new ones need
        // the new store. init() calls this with no server running, so stopping must tolerate that.
        prefs.reset();
        stopAccountServer();
        QVERIFY(startAccountServer());
        prefs = std::make_unique<UiPrefs>(store.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        outDir = screenshotDir(u"shell-screenshots"_s);
        QVERIFY(!outDir.isEmpty());
    }

    void init()
    {
        fresh();
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        cloud->status["inbox"] = {{"unread", 12}, {"handoffs", 2}};
        cloud->status["bookings"] = {{"pending", 3}};
        // An empty list adds no unseen notifications to the counts set above.
        cloud->on(u"GET /v1/notifications"_s,
                  [](const RecordedRequest &) { return FakeReply::ok({{"items", Json::array()}}); });
        // Both settings are process-wide and would otherwise carry over from whatever ran before.
        setSidebarCollapsed(false);
        setPhoneDeviceOverride(std::nullopt);
    }

    void cleanup()
    {
        // Lifted here and not at the end of phone(), because cleanup() also runs after a test that
        // returned early.
        setPhoneDeviceOverride(std::nullopt);
        auth.reset();
        prefs.reset();
        stopAccountServer();
        cloud.reset();
    }

    void cleanupTestCase() { theme.reset(); }

    void wideAndCollapsed()
    {
        render([&](bool dark) {
            signIn(2);
            auto home = shell({1280, 820});
            settle(home.get());
            save(home.get(), u"shell-wide"_s, dark);
            // The same window is shrunk, not a new one built, so the second picture also covers
            // the change of layout in a running shell.
            home->resize(900, 600);
            save(home.get(), u"shell-collapsed"_s, dark);
        });
    }

    void narrowWithDrawer()
    {
        render([&](bool dark) {
            signIn(2);
            auto home = shell({600, 800});
            settle(home.get());
            InnerShellView *view = home->innerView();
            QVERIFY(view);
            // Checked before any picture is taken, since an image alone does not say which layout
            // produced it.
            QCOMPARE(view->currentLayout().kind, ShellLayoutKind::narrow);
            save(home.get(), u"shell-narrow"_s, dark);
            view->openDrawer();
            save(home.get(), u"shell-drawer"_s, dark);
        });
    }

    void tabStrip()
    {
        render([&](bool dark) {
            signIn(3);
            // Awaited before the shell is built, so its first layout already finds the tab mode.
            // It is set inside the scene because fresh() discards the preferences between themes.
            await(prefs->setOaSwitchMode(OaSwitchMode::Tabs));
            auto home = shell({1280, 820});
            settle(home.get());
            save(home.get(), u"shell-tabs"_s, dark);
        });
    }

    void commandPalette()
    {
        render([&](bool dark) {
            signIn(2);
            auto home = shell({1280, 820});
            settle(home.get());
            InnerShellView *view = home->innerView();
            QVERIFY(view);
            QVERIFY(view->triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_K)));
            CommandPalette *palette = view->palette();
            QVERIFY(palette);
            QTRY_VERIFY(palette->isVisible());
            save(palette, u"command-palette"_s, dark);
            // The picture is already taken; this only checks that Escape closes the palette.
            // Closing must have begun when the key click returns, so isClosing() is asked without
            // a wait.
            QTRY_VERIFY(palette->searchField()->hasFocus());
            QTest::keyClick(palette->searchField(), Qt::Key_Escape);
            QVERIFY(palette->isClosing());
        });
    }

    // The cloud guard's setup panel: a workspace whose service is not deployed yet.
    void guardPanel()
    {
        render([&](bool dark) {
            // The record carries neither a status nor a cloud address. settle() would wait for a
            // cloud status here, so the scene waits for the load alone.
            const Json draft{{"id", "w1"}, {"shop_name", "小巷咖啡"}, {"role", "owner"}};
            rememberSignIn(shopOwner(u"王小明"_s, {draft}), u"w1"_s);
            startAuthController();
            QCOMPARE(auth->phase(), AuthPhase::Ready);
            auto home = shell({1280, 820});
            InnerShellView *view = home->innerView();
            QVERIFY(view);
            QTRY_VERIFY(view->state()->ws()->loaded());
            view->state()->go(u"staff.list"_s);
            QTRY_VERIFY(home->findChild<QWidget *>(u"guardPanel"_s));
            save(home.get(), u"guard-setup"_s, dark);
        });
    }

    void signOutConfirmation()
    {
        render([&](bool dark) {
            signIn(1);
            auto home = shell({1280, 820});
            settle(home.get());
            // The coroutine runs to its first suspension inside this call, so the dialog already
            // exists as a child of the shell on the next line. The task is kept but not awaited.
            QCoro::Task<void> asked = confirmLogout(home.get(), auth.get());
            auto *dialog = home->findChild<AppDialog *>(u"confirmLogoutDialog"_s);
            QVERIFY(dialog);
            QTRY_VERIFY(dialog->isVisible());
            save(dialog, u"sign-out-confirm"_s, dark);
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
    }

    void createDialogBusy()
    {
        render([&](bool dark) {
            signIn(1);
            // The create request is never answered, so the dialog stays busy while the picture is
            // taken. The reply has to be scripted before submit() sends the request.
            server->script(u"workspace_create"_s, FakeReply::hang());
            auto home = shell({1280, 820});
            settle(home.get());
            // The scene never closes the dialog, so it is the parent that deletes it, together
            // with the shell.
            auto *dialog = new CreateOaDialog(auth.get(), 2, home.get());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            QTRY_VERIFY(dialog->isVisible());
            dialog->nameField()->setText(u"小巷咖啡 二店"_s);
            dialog->submit();
            QVERIFY(dialog->isBusy());
            save(dialog, u"create-dialog-busy"_s, dark);
        });
    }

    void phone()
    {
        // Set before the first shell is built and left in place for both themes; cleanup() removes
        // it.
        setPhoneDeviceOverride(true);
        render([&](bool dark) {
            signIn(2);
            auto home = shell({390, 844});
            settle(home.get());
            save(home.get(), u"phone"_s, dark);
        });
    }
};

// Showing and grabbing widgets needs a QApplication, which this macro creates before the test
// object.
QTEST_MAIN(TestShellScreenshots)
#include "tst_shell_screenshots.moc"

// Renders every sign-in screen in both themes at two window sizes to PNG files under the build
// tree ("signin-screenshots" beside this test), and checks that each picture shows something.
#include "core/auth_controller.h"
#include "fake_account_server.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "screens/blocked_screen.h"
#include "screens/login_screen.h"
#include "screens/splash_screen.h"
#include "screens/workspace_picker_screen.h"
#include "screenshot_check.h"
#include "test_util.h"
#include "theme/theme_manager.h"

#include <QDir>
#include <QHash>
#include <QNetworkAccessManager>
#include <QtTest>
#include <functional>

using namespace tovalia;
using namespace tovalia::test;

// The tests share one server, theme and output folder, so whatever a test changes on the server
// stays for the ones after it. Stores and controllers are made per test.
class TestSigninScreenshots : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    FakeAccountServer server;
    ManualClock clock;
    std::unique_ptr<ThemeManager> theme;
    QString outDir;

    // A controller started against the demo-like accounts of the server.
    std::unique_ptr<AuthController> controller(MemorySecureStore &store, const QString &email = {})
    {
        // Without an email the store stays as the caller left it, and an empty one starts logged
        // out. With one, the account must already be on the server. The controller keeps a pointer
        // to `store`, so declare the store first in the test, to be destroyed last.
        if (!email.isEmpty())
            store.values.insert(keys::kToken, server.openSession(email));
        auto auth = std::make_unique<AuthController>(&nam, server.baseUrl(), &store, "1.0.0", &clock);
        await(auth->start());
        return auth;
    }

    // Makes a new widget through `make` for every theme and size, four pictures by default. A
    // failed check ends this function and marks the test failed, but the calling test carries on
    // with its next line.
    void render(const QString &name, const std::function<QWidget *()> &make,
                const QList<QSize> &sizes = {QSize(900, 600), QSize(1280, 820)})
    {
        for (const bool dark : {false, true}) {
            // The theme is set before the screen is built, so the screen is created in its final
            // colours.
            theme->setDark(dark, false);
            for (const QSize size : sizes) {
                std::unique_ptr<QWidget> screen(make());
                screen->resize(size);
                screen->show();
                // Lets pending layout and style events run before the picture is taken.
                QCoreApplication::processEvents();
                const QImage shot = screen->grab().toImage();
                // For example "splash-dark-900x600.png" in the output folder.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(outDir, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                         .arg(size.width())
                                         .arg(size.height());
                QVERIFY2(saveScreenshot(shot, file), qPrintable(file));
                QVERIFY2(!looksBlank(shot, 16, 990), qPrintable(file));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        QVERIFY(server.start());
        outDir = screenshotDir(QStringLiteral("signin-screenshots"));
        QVERIFY(!outDir.isEmpty());

        FakeAccount code;
        code.email = "code@example.com";
        code.password = "pw";
        code.twoFactor = true;
        server.addAccount(code);
        // Needs no password, since the tests enter this account through an opened session. Its
        // three workspaces cover an own shop, an invitation with the owner's name, and one with
        // neither shop name nor owner.
        FakeAccount two;
        two.email = "two@example.com";
        two.workspaces = Json::array({Json{{"id", "w1"}, {"shop_name", "小巷咖啡"}, {"role", "owner"}},
                                      Json{{"id", "w2"}, {"shop_name", "晨光髮廊"}, {"role", "manager"}, {"owner_name", "林美華"}},
                                      Json{{"id", "w3"}, {"shop_name", ""}, {"role", "staff"}}});
        server.addAccount(two);
    }

    void cleanupTestCase() { theme.reset(); }

    void splash()
    {
        MemorySecureStore store;
        auto auth = std::make_unique<AuthController>(&nam, server.baseUrl(), &store, "1.0.0", &clock);
        // The controller is never started here, so the splash stays in its first state for all the
        // pictures.
        render("splash", [&] { return new SplashScreen(auth.get()); });
    }

    void retryPanel()
    {
        // A stored session and a server that does not answer usefully: the start cannot decide.
        MemorySecureStore store;
        // Scripted before `controller`, which already waits for the start and thus for this
        // answer.
        server.script("me", FakeReply::raw("down", 503));
        auto auth = controller(store, "two@example.com");
        QCOMPARE(auth->phase(), AuthPhase::Starting);
        QVERIFY(auth->startError());
        render("splash-retry", [&] { return new SplashScreen(auth.get()); });
    }

    void login()
    {
        MemorySecureStore store;
        auto auth = controller(store);
        render("login", [&] { return new LoginScreen(auth.get()); });
        render("login-compact", [&] { return new LoginScreen(auth.get()); }, {QSize(700, 760)});
        // The right password is not enough for this account, because it has the second factor on.
        // The controller remembers the half-finished login, so the screens made next open at the
        // code step; the plain login pictures therefore have to come first.
        QVERIFY(!await(auth->login("code@example.com", "pw")));
        render("login-code", [&] { return new LoginScreen(auth.get()); });
    }

    void picker()
    {
        MemorySecureStore store;
        auto auth = controller(store, "two@example.com");
        QVERIFY(auth->needsWorkspaceChoice());
        render("workspace-picker", [&] { return new WorkspacePickerScreen(auth.get()); });
    }

    void updateRequired()
    {
        server.app = Json{{"latest_version", "2.1.0"}, {"min_version", "2.0.0"}, {"download_mac", "https://dl.example/t.dmg"}};
        MemorySecureStore store;
        // Chooses w2 in advance. Otherwise the three workspaces would leave the choice open, and
        // the screen would show the picker instead of the update form.
        store.values.insert(keys::kWorkspaceId, "w2");
        auto auth = controller(store, "two@example.com");
        QCOMPARE(auth->phase(), AuthPhase::UpdateRequired);
        render("update-required", [&] { return new BlockedScreen(auth.get()); });
        // The server is shared, so the version limit is lifted again for whatever runs after this.
        server.app = Json{{"latest_version", ""}, {"min_version", ""}, {"download_mac", ""}};
    }
};

QTEST_MAIN(TestSigninScreenshots)
#include "tst_signin_screenshots.moc"

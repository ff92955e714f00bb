#include "core/auth_controller.h"
#include "fake_account_server.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "screens/login_screen.h"
#include "screens/root_view.h"
#include "screens/splash_screen.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestRootView : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    std::unique_ptr<FakeAccountServer> server;
    std::unique_ptr<MemorySecureStore> store;
    ManualClock clock;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FakeAccountServer>();
        QVERIFY(server->start());
        store = std::make_unique<MemorySecureStore>();
    }

    void firstStartShowsLoginFadingInAlone()
    {
        AuthController auth(&nam, server->baseUrl(), store.get(), "1.0.0", &clock);
        RootView root(&auth);
        root.resize(900, 600);
        root.show();
        QPointer<QWidget> splash = root.currentScreen();
        QVERIFY(qobject_cast<SplashScreen *>(splash));

        await(auth.start());
        QVERIFY(splash.isNull()); // gone in the same frame
        QVERIFY(qobject_cast<LoginScreen *>(root.currentScreen()));
        QVERIFY(!root.outgoingScreen());
        QVERIFY(root.isAnimating());
        QTRY_VERIFY(!root.isAnimating());
        QVERIFY(!root.currentScreen()->graphicsEffect());
    }

    void phaseChangeCrossFadesAndSamePhaseKeepsTheScreen()
    {
        FakeAccount a;
        a.email = "a@b.c";
        a.password = "pw";
        a.workspaces = Json::array({Json{{"id", "w1"}}});
        server->addAccount(a);
        store->values.insert(keys::kToken, server->openSession("a@b.c"));
        QList<AuthPhase> built;
        AuthController auth(&nam, server->baseUrl(), store.get(), "1.0.0", &clock);
        RootView root(&auth, nullptr, [&](AuthPhase phase, AuthController *, QWidget *parent) {
            built << phase;
            return new QWidget(parent);
        });
        root.resize(900, 600);
        root.show();

        await(auth.start());
        QCOMPARE(built, (QList<AuthPhase>{AuthPhase::Starting, AuthPhase::Ready}));
        QPointer<QWidget> outgoing = root.outgoingScreen();
        QVERIFY(outgoing);
        QVERIFY(root.isAnimating());
        QTRY_VERIFY(outgoing.isNull());

        // Re-checks within the phase: no new screen, no animation.
        QWidget *shell = root.currentScreen();
        await(auth.check(true));
        await(auth.check(true));
        QCOMPARE(root.currentScreen(), shell);
        QVERIFY(!root.isAnimating());
        QCOMPARE(built.size(), 2);

        await(auth.logout());
        QCOMPARE(built.last(), AuthPhase::LoggedOut);
        QVERIFY(!root.outgoingScreen());
    }
};

QTEST_MAIN(TestRootView)
#include "tst_root_view.moc"

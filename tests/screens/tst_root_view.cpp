/*
 * Checks how RootView exchanges its screen when the auth controller changes phase: which screen is
 * built, how the old one leaves and when it is deleted. Each test creates the controller, puts the
 * view over it and only then starts it, so the view begins with the starting phase. All tests but
 * the first hand the view a factory of plain widgets, which lets them follow the screens without
 * the real pages. Deletions and fades finish in the event loop, so their end is waited for.
 */
#include "core/auth_controller.h"
#include "core/task_util.h"
#include "screens/login_screen.h"
#include "screens/root_view.h"
#include "screens/splash_screen.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/common/picture_fade.h"

#include <QPointer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestRootView : public QObject, SignedInFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startAccountServer()); }
    void cleanup() { stopAccountServer(); }

    void firstStartShowsLoginFadingInAlone()
    {
        makeAuthController();
        RootView root(auth.get());
        root.resize(900, 600);
        root.show();
        // A QPointer, because the view may delete the splash at any later turn of the event loop;
        // it then reads as null and does not dangle.
        QPointer<QWidget> splash = root.currentScreen();
        QVERIFY(qobject_cast<SplashScreen *>(splash));

        await(auth->start());
        QVERIFY(!splash || splash->isHidden()); // gone in the same frame, deleted right after
        QVERIFY(qobject_cast<LoginScreen *>(root.currentScreen()));
        // The login screen fades in by itself: isAnimating() is true although there is no outgoing
        // screen to blend with.
        QVERIFY(!root.outgoingScreen());
        QVERIFY(root.isAnimating());
        QTRY_VERIFY(!root.isAnimating());
        QVERIFY(splash.isNull());
        QVERIFY(!root.currentScreen()->graphicsEffect());
    }

    // A screen that signs out from one of its own handlers is not freed under that handler.
    void signOutFromTheScreensOwnHandler()
    {
        FakeAccount a;
        a.email = "a@b.c";
        a.password = "pw";
        // Stores a session before the controller is made, so start() goes to the ready phase
        // without a login form.
        rememberSignIn(a);
        makeAuthController();
        QPointer<QWidget> shell;
        RootView root(auth.get(), nullptr, [&](AuthPhase phase, AuthController *, QWidget *parent) {
            auto *w = new QWidget(parent);
            if (phase == AuthPhase::Ready)
                shell = w;
            return w;
        });
        root.show();
        await(auth->start());
        QVERIFY(shell);

        bool aliveAfterSignOut = false;
        // The timer runs in the shell's context, standing in for one of its own handlers. The flag
        // is read in the same call: the shell must be hidden already but still exist.
        QTimer::singleShot(0, shell, [&] {
            startDetached(auth->logout(), "sign-out");
            aliveAfterSignOut = !shell.isNull() && shell->isHidden();
        });
        QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
        QVERIFY(aliveAfterSignOut);
        // The deletion comes later, once the handler has returned to the event loop.
        QTRY_VERIFY(shell.isNull());
    }

    void phaseChangeCrossFadesAndSamePhaseKeepsTheScreen()
    {
        FakeAccount a;
        a.email = "a@b.c";
        a.password = "pw";
        a.workspaces = Json::array({Json{{"id", "w1"}}});
        rememberSignIn(a);
        QList<AuthPhase> built;
        makeAuthController();
        RootView root(auth.get(), nullptr, [&](AuthPhase phase, AuthController *, QWidget *parent) {
            built << phase;
            return new QWidget(parent);
        });
        root.resize(900, 600);
        root.show();

        await(auth->start());
        QCOMPARE(built, (QList<AuthPhase>{AuthPhase::Starting, AuthPhase::Ready}));
        QPointer<QWidget> outgoing = root.outgoingScreen();
        QVERIFY(outgoing);
        QVERIFY(root.isAnimating());
        // The fade lies over the screens and lets the pointer through to the incoming one.
        QVERIFY(root.fade());
        QCOMPARE(root.fade()->geometry(), root.rect());
        // (450, 300) is the middle of the 900 by 600 view. childAt() passes over widgets that are
        // transparent for the mouse, so it finds the incoming screen beneath the fade.
        QCOMPARE(root.childAt(450, 300), root.currentScreen());
        QTRY_VERIFY(outgoing.isNull());
        // It ends with the incoming screen shown and nothing left over it.
        QVERIFY(root.currentScreen()->isVisible());
        QVERIFY(!root.currentScreen()->graphicsEffect());
        QTRY_VERIFY(root.findChildren<PictureFade *>().isEmpty());

        // Re-checks within the phase: no new screen, no animation.
        QWidget *shell = root.currentScreen();
        await(auth->check(true));
        await(auth->check(true));
        QCOMPARE(root.currentScreen(), shell);
        QVERIFY(!root.isAnimating());
        // Still the two screens from start-up: the factory was not called for a repeated phase.
        QCOMPARE(built.size(), 2);

        await(auth->logout());
        QCOMPARE(built.last(), AuthPhase::LoggedOut);
        // Signing out drops the old screen at once, unlike the cross-fade into the ready phase.
        QVERIFY(!root.outgoingScreen());
    }

    void resizeDuringTheFadeEndsIt()
    {
        FakeAccount a;
        a.email = "a@b.c";
        a.password = "pw";
        a.workspaces = Json::array({Json{{"id", "w1"}}});
        rememberSignIn(a);
        makeAuthController();
        RootView root(auth.get(), nullptr, [](AuthPhase, AuthController *, QWidget *parent) { return new QWidget(parent); });
        root.resize(900, 600);
        root.show();
        await(auth->start());
        QPointer<QWidget> outgoing = root.outgoingScreen();
        QVERIFY(root.isAnimating());
        root.resize(700, 500);
        // No events are processed in between, so the resize itself has to end the fade and fit the
        // incoming screen to the new size.
        QVERIFY(!root.isAnimating());
        QCOMPARE(root.currentScreen()->geometry(), root.rect());
        QVERIFY(root.currentScreen()->isVisible());
        QTRY_VERIFY(outgoing.isNull());
        QTRY_VERIFY(root.findChildren<PictureFade *>().isEmpty());
    }
};

QTEST_MAIN(TestRootView)
#include "tst_root_view.moc"

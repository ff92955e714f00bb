// The demo's shop that is not deployed yet, as its owner first meets it after signing in: the
// start page leads into the setup, and a page behind the cloud guard shows the guard without the
// tabs of sections that cannot be used yet.
#include "demo_data.h"

#include "core/auth_controller.h"
#include "core/ui_prefs.h"
#include "core/workspace_controller.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "screens/home_shell.h"
#include "screens/setup_wizard.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"
#include "test_util.h"
#include "widget_probe.h"
#include "widgets/common/sub_nav.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/shell/cloud_guard.h"

#include <QAbstractButton>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;
using demo::DemoService;

namespace {

template <typename T> T *shown(QWidget *root)
{
    for (T *w : root->findChildren<T *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestDemoNotDeployed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theOwnerIsLedIntoTheSetup()
    {
        QNetworkAccessManager nam;
        DemoService service;
        QVERIFY(service.start());
        MemorySecureStore store;
        ManualClock clock(QDateTime::currentDateTimeUtc());
        UiPrefs prefs(&store);
        AuthController auth(&nam, service.accounts.baseUrl(), &store, u"9.9.9"_s, &clock);
        await(auth.start());
        const auto failure = await(auth.login(u"shops@tovalia.test"_s, u"demo1234"_s));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        await(auth.selectWorkspace(u"ws-demo-4"_s)); // 小島甜點, not deployed yet
        const ShellServices services{.nam = &nam, .clock = &clock, .prefs = &prefs};
        HomeShell home(&auth, services);
        home.resize(1100, 900);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QVERIFY(waitUntil([&] { return home.innerView() != nullptr; }, 10000));
        InnerShellState *state = home.innerView()->state();
        QVERIFY(waitUntil([&] { return state->ws()->loaded(); }, 10000));
        QCOMPARE(state->current(), u"dashboard.home"_s);

        // A page behind the guard: the panel with its way into the setup, and no section tabs.
        state->go(u"bookings.calendar"_s);
        QTRY_VERIFY(shown<CloudGuard>(&home));
        QVERIFY(shownButton(shown<CloudGuard>(&home), u"繼續設定"_s));
        QVERIFY(!shown<SubNavPill>(shown<CloudGuard>(&home)));

        // The start page: the first steps, whose button opens the setup wizard.
        state->go(u"dashboard.home"_s);
        SetupCard *card = nullptr;
        QTRY_VERIFY((card = shown<SetupCard>(&home)));
        QAbstractButton *go = nullptr;
        QTRY_VERIFY((go = shownButton(card, u"繼續設定"_s)) && go->isEnabled());
        QTest::mouseClick(go, Qt::LeftButton);
        QTRY_VERIFY(shown<SetupWizard>(&home));
        QVERIFY(!shown<SetupWizard>(&home)->upgrade());
    }
};

QTEST_MAIN(TestDemoNotDeployed)
#include "tst_demo_not_deployed.moc"

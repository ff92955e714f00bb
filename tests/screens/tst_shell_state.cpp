/*
 * Drives the shell's state objects without any window. The outer state shows either the workspace
 * picker or one inner state for the chosen workspace, and the inner state keeps the current entry,
 * the badges, the group memory and the minute reload. A typical test signs in against the fake
 * servers, builds an outer state and waits in settle(); it then acts through the navigation hook,
 * a notification or push signal, or the auth controller, and reads the resulting entry. Sign-in
 * must come before the outer state is built, because that state is derived from the account. Group
 * memory and open requests are shared by the whole process, so they are cleared where a test needs
 * a known start.
 */
#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/native_notifications.h"
#include "core/open_request.h"
#include "core/notification_watcher.h"
#include "core/push_service.h"
#include "core/ui_prefs.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "pages/booking/bookings_page.h"
#include "pages/inbox/inbox_page.h"
#include "widgets/common/shared_quota.h"
#include "screens/shell_state.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "workspace_json.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// The outer states are owned by the test functions, so they have ended before cleanup() takes away
// the server and the push service they point to.
class TestShellState : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<UiPrefs> prefs;
    // The push service is built over a raw pointer to this channel. init() therefore makes the
    // channel first, and cleanup() drops the service before the next init() replaces the channel.
    std::unique_ptr<AbsentChannel> pushChannel;
    std::unique_ptr<PushService> push;
    // The notifications handler reads this at each request, so assigning to it changes what the
    // next poll receives.
    Json feed = Json::array();

    // Names the shop after its id, so "w1" becomes 店w1. The record points at the fake cloud, which
    // must already be running to have an address.
    Json workspace(const QString &id, const QString &role) const
    {
        return deployedWorkspace(id, "店" + id, role, cloud->baseUrl().toString());
    }

    // Signs the account in with these workspaces (and the stored choice, when given).
    void signIn(const QList<Json> &workspaces, const QString &chosen = {})
    {
        // The session is stored first, since the controller picks it up when it starts. Without a
        // chosen id, a single workspace opens directly while two lead to the picker.
        rememberSignIn(shopOwner(QStringLiteral("店主"), workspaces), chosen);
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
    }

    // Hands out pointers only; ownership stays with the test.
    ShellServices services() { return {.nam = &nam, .clock = &clock, .push = push.get(), .prefs = prefs.get()}; }

    // Waits for the inner shell's first load (and, for a deployed workspace, its cloud status).
    static void settle(InnerShellState *inner)
    {
        QTRY_VERIFY(inner->ws()->loaded());
        // Asked after the load, because the deployed flag is read from the loaded record. A
        // workspace that is not deployed has no cloud status, and waiting for one would run into
        // the timeout.
        if (inner->ws()->workspace() && inner->ws()->workspace()->deployed())
            QTRY_VERIFY(inner->ws()->cloud().has_value());
        QCoreApplication::processEvents(); // the frame after the start
    }

    // The reference is the id of the conversation or booking the notification is about, depending
    // on its type; the notification's own id is separate.
    static AppNotification note(qint64 id, const QString &type, qint64 ref)
    {
        AppNotification n;
        n.id = id;
        n.type = type;
        n.refId = ref;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        feed = Json::array();
        cloud->on(QStringLiteral("GET /v1/notifications"),
                  [this](const RecordedRequest &) { return FakeReply::ok({{"items", feed}}); });
        prefs = std::make_unique<UiPrefs>(store.get());
        pushChannel = std::make_unique<AbsentChannel>(QStringLiteral("tovalia/push"));
        push = std::make_unique<PushService>(pushChannel.get());
        // This memory is static and outlives every shell, so an entry visited in one test would
        // otherwise steer goGroup() in the next.
        InnerShellState::lastInGroup().clear();
    }

    void cleanup()
    {
        stopAccountServer();
        push.reset();
    }

    void oneWorkspaceGoesStraightToItsShell()
    {
        signIn({workspace("w1", "manager")});
        OuterShellState outer(auth.get(), services());
        QVERIFY(!outer.showsPicker());
        QCOMPARE(OuterShellState::keyFor(*auth), QStringLiteral("ws:w1"));
        InnerShellState *inner = outer.inner();
        QVERIFY(inner);
        QCOMPARE(inner->workspaceId(), std::optional<QString>(QStringLiteral("w1")));
        QCOMPARE(inner->current(), QStringLiteral("dashboard.home"));
        settle(inner);
        QTRY_VERIFY(prefs->isLoaded()); // the first inner shell started the preferences' load

        // The hook reaches the shell; an unknown id is refused, a hidden one accepted and ignored.
        QVERIFY(AppNav::go(QStringLiteral("bookings.hours")));
        QCOMPARE(inner->current(), QStringLiteral("bookings.hours"));
        // "bookings" names a group and not an entry, so it is refused. "settings.cloud" is an
        // entry an owner can open but a manager cannot, so the call is accepted and the current
        // entry, and with it the tab, stays in bookings.
        QVERIFY(!AppNav::go(QStringLiteral("bookings")));
        QVERIFY(AppNav::go(QStringLiteral("settings.cloud")));
        QCOMPARE(inner->current(), QStringLiteral("bookings.hours"));
        QCOMPARE(inner->tab(), MobileTab::Bookings);
    }

    void pickerUntilAWorkspaceIsChosen()
    {
        // Two workspaces and no stored choice are what bring up the picker. While it shows there
        // is no inner state, and so nothing for the navigation hook to reach.
        signIn({workspace("w1", "owner"), workspace("w2", "owner")});
        OuterShellState outer(auth.get(), services());
        QVERIFY(outer.showsPicker());
        QVERIFY(!outer.inner());
        QVERIFY(!AppNav::hasHook());

        await(auth->selectWorkspace(QStringLiteral("w2")));
        QVERIFY(!outer.showsPicker());
        QVERIFY(outer.inner());
        QCOMPARE(outer.inner()->workspaceId(), std::optional<QString>(QStringLiteral("w2")));
        QCOMPARE(store->values.value(keys::kWorkspaceId), QStringLiteral("w2"));

        // Clearing the choice ends the inner shell and shows the picker again.
        QPointer<InnerShellState> inner = outer.inner();
        auth->clearWorkspaceChoice();
        QVERIFY(outer.showsPicker());
        QVERIFY(!outer.inner());
        // The old state is unmounted within the call but not yet deleted, so it can still be
        // asked. Running the event loop before this line could leave the pointer null.
        QVERIFY(!inner->mounted());
        QVERIFY(!AppNav::hasHook());
    }

    // The tapped notification refers to id 42. A true column means that 42 is pending in that
    // request afterwards, a false one that the request is empty.
    void notificationClicksNavigate_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("conversationRequested");
        QTest::addColumn<bool>("bookingRequested");

        QTest::newRow("handoff") << "owner" << "handoff" << "inbox.all" << true << false;
        QTest::newRow("booking") << "owner" << "booking_created" << "bookings.calendar" << false << true;
        QTest::newRow("ai alert") << "owner" << "ai_alert" << "ai.settings" << false << false;
        QTest::newRow("other") << "owner" << "weekly_report" << "dashboard.reports" << false << false;
        // Staff cannot see the inbox: the request is set, the shell stays.
        QTest::newRow("staff handoff") << "staff" << "handoff" << "dashboard.home" << true << false;
    }

    void notificationClicksNavigate()
    {
        QFETCH(QString, role);
        QFETCH(QString, type);
        QFETCH(QString, entry);
        QFETCH(bool, conversationRequested);
        QFETCH(bool, bookingRequested);

        signIn({workspace("w1", role)});
        OuterShellState outer(auth.get(), services());
        InnerShellState *inner = outer.inner();
        settle(inner);
        inner->go(QStringLiteral("dashboard.reports")); // staff cannot: stays on the dashboard
        // Both requests live for the whole process, and an earlier row may have left its id in
        // them.
        OpenRequests::conversation().set(std::nullopt);
        OpenRequests::booking().set(std::nullopt);

        // The request is set before the navigation, so a page built by it finds the id.
        std::optional<qint64> seenAtNavigation;
        // The connection is direct, so the lambda runs while the signal is being emitted and
        // records the request as it stands during the navigation, not after the click has been
        // handled.
        connect(inner, &InnerShellState::stateChanged, this,
                [&] { seenAtNavigation = OpenRequests::conversation().pending(); });
        Q_EMIT inner->notifier()->tapped(note(7, type, 42));

        QCOMPARE(inner->current(), entry);
        QCOMPARE(OpenRequests::conversation().pending(), conversationRequested ? std::optional<qint64>(42) : std::nullopt);
        QCOMPARE(OpenRequests::booking().pending(), bookingRequested ? std::optional<qint64>(42) : std::nullopt);
        // Only this row both navigates and sets a conversation. The staff row sets one without
        // leaving the dashboard, so no recorded value can be expected there.
        if (type == QLatin1String("handoff") && role == QLatin1String("owner"))
            QCOMPARE(seenAtNavigation, std::optional<qint64>(42));
    }

    void openRequestFiresAgainForTheSameId()
    {
        // Each call signals twice, which makes 2 x 2 = 4. The clearing step lets a second click on
        // the same conversation count as a change, so a page that is already open reacts again.
        QSignalSpy spy(&OpenRequests::conversation(), &OpenRequest::changed);
        OpenRequests::openConversation(9);
        OpenRequests::openConversation(9);
        QCOMPARE(spy.count(), 4); // cleared, then set, each time
        // take() hands the id over once: it returns 9 and leaves nothing pending, so a page built
        // later does not open the same conversation again.
        QCOMPARE(OpenRequests::conversation().take(), std::optional<qint64>(9));
        QCOMPARE(OpenRequests::conversation().pending(), std::nullopt);
    }

    void badgesFollowNotificationsAndTheCurrentEntry()
    {
        // Set before signing in, so the first cloud status already carries these numbers.
        cloud->status["inbox"] = {{"unread", 3}};
        cloud->status["ai_misses_open"] = 2;
        signIn({workspace("w1", "owner")});
        OuterShellState outer(auth.get(), services());
        InnerShellState *inner = outer.inner();
        settle(inner);
        NotificationWatcher *notifier = inner->notifier();
        await(notifier->pollNow()); // the first page is what came before: never unseen

        // Being on a bookings entry when the new booking arrives is what hides its badge further
        // down.
        inner->go(QStringLiteral("bookings.list"));
        feed = Json::array({Json{{"id", 5}, {"type", "handoff"}, {"ref_id", 11}},
                            Json{{"id", 6}, {"type", "booking_created"}, {"ref_id", 12}}});
        await(notifier->pollNow());
        QCOMPARE(notifier->unseenHandoffs(), 1);
        QCOMPARE(notifier->unseenBookings(), 1);
        auto badges = inner->badges();
        // The badge adds the 3 unread conversations of the cloud status to the 1 unseen hand-over,
        // which gives 4.
        QCOMPARE(badges.value("inbox.all"), 4);
        // Only the badge is held back while a bookings entry is open; the notifier still counts 1
        // unseen booking.
        QCOMPARE(badges.value("bookings.calendar"), 0); // on a bookings entry
        QCOMPARE(badges.value("ai.misses"), 2);

        // A click on the hand-over opens the inbox: its unseen hand-overs go, the bookings return.
        Q_EMIT notifier->tapped(note(5, "handoff", 11));
        QCOMPARE(inner->current(), QStringLiteral("inbox.all"));
        badges = inner->badges();
        // The hand-over was marked seen when the inbox opened, so 4 falls back to the 3 unread
        // ones. The booking was never marked, so its badge shows 1 as soon as the bookings group
        // is left.
        QCOMPARE(badges.value("inbox.all"), 3);
        QCOMPARE(badges.value("bookings.calendar"), 1);
        QCOMPARE(notifier->unseenHandoffs(), 0);

        // Bookings sections other than calendar and list hide the badge but mark nothing seen.
        inner->go(QStringLiteral("bookings.hours"));
        QCOMPARE(inner->badges().value("bookings.calendar"), 0);
        QCOMPARE(notifier->unseenBookings(), 1);
        inner->go(QStringLiteral("bookings.calendar"));
        QCOMPARE(notifier->unseenBookings(), 0);
    }

    void groupMemoryOutlivesTheWorkspace()
    {
        // The three roles and the stored choice matter: w1 fills the memory, w2 can use it in
        // full, and the front desk in w3 cannot see the remembered entry.
        signIn({workspace("w1", "owner"), workspace("w2", "owner"), workspace("w3", "frontdesk")}, "w1");
        OuterShellState outer(auth.get(), services());
        // Each visit is remembered under its own group, so moving on to the inbox leaves
        // "bookings" pointing at bookings.hours.
        outer.inner()->go(QStringLiteral("bookings.hours"));
        outer.inner()->go(QStringLiteral("inbox.canned"));

        await(auth->selectWorkspace(QStringLiteral("w2")));
        InnerShellState *second = outer.inner();
        QCOMPARE(second->workspaceId(), std::optional<QString>(QStringLiteral("w2")));
        QCOMPARE(second->current(), QStringLiteral("dashboard.home")); // a new shell starts at home
        second->goGroup(QStringLiteral("bookings"));
        QCOMPARE(second->current(), QStringLiteral("bookings.hours"));

        // A front-desk member cannot see the hours: the group's first visible entry.
        await(auth->selectWorkspace(QStringLiteral("w3")));
        InnerShellState *third = outer.inner();
        // Starting two more shells at home has not touched what is remembered for bookings.
        QCOMPARE(InnerShellState::lastInGroup().value("bookings"), QStringLiteral("bookings.hours"));
        third->goGroup(QStringLiteral("bookings"));
        QCOMPARE(third->current(), QStringLiteral("bookings.calendar"));
        third->goGroup(QStringLiteral("ai")); // nothing visible there
        QCOMPARE(third->current(), QStringLiteral("bookings.calendar"));
    }

    void switchStartsTheNewShellBeforeTheOldEnds()
    {
        signIn({workspace("w1", "owner"), workspace("w2", "owner")}, "w1");
        OuterShellState outer(auth.get(), services());
        QPointer<InnerShellState> first = outer.inner();
        settle(first);
        // The interval is in milliseconds, so this is one minute.
        QCOMPARE(first->reloadTimer().interval(), 60000);
        QVERIFY(first->reloadTimer().isActive());

        bool bothMountedAtSwitch = false;
        // The signal carries the new and the old state. Both must still be mounted when it is
        // emitted, so a listener can move from one to the other without a gap in which no shell
        // exists.
        connect(&outer, &OuterShellState::innerReplaced, this, [&](InnerShellState *now, InnerShellState *before) {
            bothMountedAtSwitch = now && before && now->mounted() && before->mounted();
        });
        // Guarded pointers, because the old parts are deleted later in this test and the checks
        // must notice that instead of reading freed memory.
        QPointer<WorkspaceController> oldWs = first->ws();
        QPointer<SharedQuotaController> oldQuota = first->sharedQuota();
        QPointer<WorkspaceScope> oldScope = first->scope();
        QCOMPARE(WorkspaceScope::current(), oldScope.data());
        // The switch happens within the selection's first, synchronous step.
        auto selecting = auth->selectWorkspace(QStringLiteral("w2"));
        // Nothing runs the event loop between here and the await below, so the old state and its
        // controllers, which are released only after the frame, can still be examined.
        InnerShellState *second = outer.inner();
        QVERIFY(bothMountedAtSwitch);
        QVERIFY(second != first);
        QVERIFY(!first->mounted());
        // The old shell left the hook to the new one, stopped its reload and disposed its parts.
        QVERIFY(AppNav::hasHook());
        // The hook being set does not say whose it is; the entry changing in the second shell
        // does. An old shell that cleared the hook on its way out would cut off the new one.
        QVERIFY(AppNav::go(QStringLiteral("customers.list")));
        QCOMPARE(second->current(), QStringLiteral("customers.list"));
        QVERIFY(!first->reloadTimer().isActive());
        QVERIFY(oldWs->disposed());
        QVERIFY(oldQuota->disposed());
        QVERIFY(second->reloadTimer().isActive());
        QCOMPARE(second->reloadTimer().interval(), 60000);
        // The old shop's scope ended (its overlays closed) and the new one is the current one.
        QVERIFY(!oldScope || oldScope->isEnding());
        QCOMPARE(WorkspaceScope::current(), second->scope());
        QCOMPARE(second->scope()->ws(), second->ws());
        // The watcher took over the old workspace from its last status.
        QVERIFY(outer.cross()->activityOf(QStringLiteral("w1")));
        // The task can only be moved, not copied. Awaiting it runs the event loop, after which the
        // deferred deletions can take place.
        await(std::move(selecting));
        QTRY_VERIFY(first.isNull()); // released after the frame
        QTRY_VERIFY(oldScope.isNull());
    }

    void reloadRunsEveryMinuteAndFollowsTheRole()
    {
        signIn({workspace("w1", "owner")});
        OuterShellState outer(auth.get(), services());
        InnerShellState *inner = outer.inner();
        settle(inner);
        QCOMPARE(inner->sharedQuota()->cfAccountId(), inner->ws()->cfAccountId());
        inner->go(QStringLiteral("settings.cloud"));
        // A baseline taken after the first load, so the later checks count only the reloads this
        // test causes.
        const int loads = server->count(QStringLiteral("workspace"));

        // The member becomes a manager: after the reload the lost entry falls back to home,
        // without touching the group memory.
        (*server->workspaceOf(kShopOwnerEmail, QStringLiteral("w1")))["role"] = "manager";
        // Called directly, so the test does not have to wait a minute for the timer.
        inner->onReloadTimer();
        QTRY_COMPARE(inner->ws()->role(), QStringLiteral("manager"));
        QCOMPARE(server->count(QStringLiteral("workspace")), loads + 1);
        // A manager cannot see settings.cloud, so the current entry falls back to home. That
        // fallback is not a visit: the memory keeps settings.cloud, and goGroup() then passes over
        // it to the first settings entry a manager can see, settings.shop.
        QCOMPARE(inner->resolveCurrent().id, QStringLiteral("dashboard.home"));
        QCOMPARE(inner->current(), QStringLiteral("dashboard.home"));
        QCOMPARE(InnerShellState::lastInGroup().value("settings"), QStringLiteral("settings.cloud"));
        inner->goGroup(QStringLiteral("settings"));
        QCOMPARE(inner->current(), QStringLiteral("settings.shop"));

        // A failed reload leaves the timer running.
        server->script(QStringLiteral("workspace"), FakeReply::error(500, "server", "壞了"));
        inner->onReloadTimer();
        // The failed request counts too: one for the role change and one for this error make loads
        // + 2. The timer has to survive the failure, or the shell would stop refreshing after a
        // single bad answer.
        QTRY_COMPARE(server->count(QStringLiteral("workspace")), loads + 2);
        QVERIFY(inner->reloadTimer().isActive());
    }

    void pushClicks_data()
    {
        // The columns hold the clicked payload, then the workspace and the entry the shell must
        // end on. Each row starts in w1, at its home entry.
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("entry");

        QTest::newRow("other workspace, booking")
            << QVariantMap{{"ws", "w2"}, {"type", "booking_cancel"}, {"ref_id", 3}} << "w2" << "bookings.list";
        QTest::newRow("other workspace, anything else")
            << QVariantMap{{"ws", "w2"}, {"type", "handoff"}} << "w2" << "inbox.all";
        // A push of type "test" causes no switch even though it names the other workspace.
        QTest::newRow("other workspace, test") << QVariantMap{{"ws", "w2"}, {"type", "test"}} << "w1"
                                               << "dashboard.home";
        QTest::newRow("this workspace") << QVariantMap{{"ws", "w1"}, {"type", "handoff"}, {"ref_id", 8}} << "w1"
                                        << "inbox.all";
        // A number is not accepted as a workspace id, so the click is handled by the shell that is
        // already open, where an AI alert leads to its settings.
        QTest::newRow("workspace not text") << QVariantMap{{"ws", 2}, {"type", "ai_alert"}} << "w1"
                                            << "ai.settings";
    }

    void pushClicks()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QString, workspace);
        QFETCH(QString, entry);

        // The fetched column hides the helper method of the same name, hence the explicit this.
        signIn({this->workspace("w1", "owner"), this->workspace("w2", "owner")}, "w1");
        OuterShellState outer(auth.get(), services());
        settle(outer.inner());
        Q_EMIT push->tapped(payload);
        // The inner state is fetched again at each attempt, because the switch replaces it; a
        // pointer saved before the click would go on looking at the old shell.
        QTRY_COMPARE(outer.inner()->workspaceId(), std::optional<QString>(workspace));
        // The pending route is taken after the new shell's first frame and followed a frame later.
        QTRY_COMPARE(outer.inner()->current(), entry);
        // The route waits in the watcher only while the workspace is being switched. Left there,
        // it could be followed a second time by a later shell.
        QVERIFY(!outer.cross()->pendingRoute());
    }

    void setupWizardOpensOnceForTheOwnersNewWorkspace_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("opens");

        // The wizard needs both conditions, an owner and a workspace that is still a draft; each
        // of the other rows breaks one of them.
        QTest::newRow("owner, draft") << "owner" << "draft" << true;
        QTest::newRow("owner, deployed") << "owner" << "deployed" << false;
        QTest::newRow("manager, draft") << "manager" << "draft" << false;
    }

    void setupWizardOpensOnceForTheOwnersNewWorkspace()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(bool, opens);

        signIn({workspace("w1", "owner")});
        OuterShellState outer(auth.get(), services());
        const WorkspaceCreateResult created = await(auth->createWorkspace(QStringLiteral("新的店")));
        QVERIFY(created.id);
        // The server's own record is edited before the workspace is selected, so the first load of
        // the new shell already sees this row's role and status.
        Json *record = server->workspaceOf(kShopOwnerEmail, *created.id);
        (*record)["role"] = role.toStdString();
        (*record)["status"] = status.toStdString();
        QCOMPARE(auth->pendingSetupWs(), created.id);

        QList<QString> requested;
        // Listening to the replacement lets the test attach to the new inner state before its load
        // has finished, so a request for the wizard cannot be missed. The new state can be null,
        // as when the picker takes over.
        connect(&outer, &OuterShellState::innerReplaced, this, [&](InnerShellState *now, InnerShellState *) {
            if (now)
                connect(now, &InnerShellState::setupWizardRequested, this,
                        [&](const QString &shop) { requested << shop; });
        });
        await(auth->selectWorkspace(*created.id));
        InnerShellState *inner = outer.inner();
        QTRY_VERIFY(inner->ws()->loaded());
        QTRY_VERIFY(!auth->pendingSetupWs()); // cleared in every case
        QCoreApplication::processEvents();    // the frame after which the wizard opens
        QCOMPARE(requested, opens ? QList<QString>{QStringLiteral("新的店")} : QList<QString>{});

        // Later loads never open it again.
        const int loads = server->count(QStringLiteral("workspace"));
        // The pending mark is gone by now, so even an owner's draft, which still meets both
        // conditions, must not ask for the wizard again.
        inner->onReloadTimer();
        QTRY_COMPARE(server->count(QStringLiteral("workspace")), loads + 1);
        QCoreApplication::processEvents();
        QCOMPARE(requested.size(), opens ? 1 : 0);
    }

    void endingTheOuterShellEndsEverything()
    {
        signIn({workspace("w1", "owner")});
        // Held by pointer so that the test can end it midway and look at what is left.
        auto outer = std::make_unique<OuterShellState>(auth.get(), services());
        QPointer<InnerShellState> inner = outer->inner();
        QPointer<CrossOaWatcher> cross = outer->cross();
        QVERIFY(cross->started());
        QSignalSpy ended(inner.data(), &QObject::destroyed);
        QPointer<WorkspaceScope> scope = inner->scope();
        QSignalSpy scopeEnding(scope.data(), &WorkspaceScope::ending);
        outer.reset();
        // Checked without running the event loop: the inner state dies inside the reset, unlike on
        // a switch, where it is released after the frame. The scope also announces its end at
        // once, but its deletion may need the event loop.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(scopeEnding.count(), 1);
        QTRY_VERIFY(scope.isNull());
        QVERIFY(cross.isNull());
        QVERIFY(!AppNav::hasHook());
    }
};

// The states need no window, so a QCoreApplication is enough; a test added here must not create
// widgets.
QTEST_GUILESS_MAIN(TestShellState)
#include "tst_shell_state.moc"

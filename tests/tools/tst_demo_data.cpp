/*
 * Runs the demo service against the console's real controllers, over local HTTP, to show that each
 * demo account and shop leads to the situation it is meant to show. A test usually signs in,
 * selects a workspace, loads a WorkspaceController and then checks what it or a watcher reports.
 * Time comes from one ManualClock shared by the service and the controllers, so scripted events
 * appear when a test advances it and not by waiting. Notifications end in a fake channel, where
 * their arguments can be read back. Longer jobs, such as a deployment or a move, are driven by a
 * fast timer in the test.
 */
#include "demo_data.h"

#include "core/account_models.h"
#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/json.h"
#include "core/cross_oa_watcher.h"
#include "core/native_notifications.h"
#include "core/notification_watcher.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/broadcast/broadcast_api.h"
#include "models/setup/migration.h"
#include "fake_method_channel.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "screens/blocked_screen.h"
#include "screens/home_shell.h"
#include "screens/login_screen.h"
#include "screens/root_view.h"
#include "widgets/setup/migration_banner.h"
#include "test_util.h"

#include <QImage>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using demo::DemoService;

class TestDemoData : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    // The objects below hold raw pointers to one another, so the order in which init builds them
    // and cleanup drops them matters.
    std::unique_ptr<DemoService> service;
    std::unique_ptr<MemorySecureStore> store;
    // Starts at the present time and moves only when a test advances it.
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<AuthController> auth;
    // Records the calls that NativeNotifications makes, so tests can count the notifications and
    // read their arguments.
    std::unique_ptr<FakeMethodChannel> channel;
    std::unique_ptr<NativeNotifications> native;

    // Signs in as the console does; the e-mail code when the server asks for one.
    void signIn(const QString &email)
    {
        auth = std::make_unique<AuthController>(&nam, service->accounts.baseUrl(), store.get(),
                                                QStringLiteral(TOVALIA_VERSION), clock.get());
        // Starting with an empty store must end logged out; a remembered session here would make
        // the login below meaningless.
        await(auth->start());
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        const auto failure = await(auth->login(email, QStringLiteral("demo1234")));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        // A login can succeed and still leave the phase at LoggedOut, which means that the server
        // wants the e-mail code. Other accounts skip this step.
        if (auth->phase() == AuthPhase::LoggedOut) {
            const auto codeFailure = await(auth->verifyLoginCode(QStringLiteral("123456")));
            QVERIFY2(!codeFailure, qPrintable(codeFailure.value_or(QString())));
        }
    }
    QStringList shown(const char *key) const
    {
        // Collects one argument from every "show" call so far, oldest first. The list grows over a
        // test, so later checks compare against all earlier notifications as well.
        QStringList out;
        for (const QVariantMap &args : channel->argsOf(QStringLiteral("show")))
            out.append(args.value(QString::fromLatin1(key)).toString());
        return out;
    }

    // Starts an authorisation of `ws`, which stays pending until its page is opened, opens the
    // page as the browser would and waits for the grant.
    void authorise(WorkspaceController &ws)
    {
        const std::optional<QString> page = await(ws.startCf());
        QVERIFY(page && page->startsWith(QStringLiteral("http://127.0.0.1:")));
        // This check runs before the page is opened, and proves that the grant is not given by
        // asking alone.
        ws.onCfTick();
        // The check is asynchronous. Without this wait the state could be read before the answer
        // to the tick has come in.
        QTRY_VERIFY(!ws.cfChecking());
        QCOMPARE(ws.cfState(), QStringLiteral("waiting"));
        // Fetching the page stands for the user opening it in a browser, and is what lets the next
        // check find the grant.
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(*page)));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        ws.onCfTick();
        QTRY_COMPARE(ws.cfState(), QStringLiteral("authorized"));
    }

private Q_SLOTS:
    void init()
    {
        service = std::make_unique<DemoService>();
        clock = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
        // The service reads the time through a raw pointer to the clock, so the clock must outlive
        // it. Cleanup drops the service but leaves the clock, which is replaced only by the next
        // init, when the old service is already gone.
        service->setClock([c = clock.get()] { return c->now().toSecsSinceEpoch(); });
        QVERIFY(service->start());
        store = std::make_unique<MemorySecureStore>();
        channel = std::make_unique<FakeMethodChannel>();
        native = std::make_unique<NativeNotifications>(channel.get());
    }
    void cleanup()
    {
        // Users go before what they use: the controller before the service it talks to, and the
        // notifications before their channel.
        auth.reset();
        native.reset();
        channel.reset();
        service.reset();
    }

    void printedAccountsSignIn_data()
    {
        QTest::addColumn<QString>("email");
        // True for the account that must stop at the update screen even though its password is
        // right.
        QTest::addColumn<bool>("updateRequired");
        QTest::addColumn<int>("workspaces");
        QTest::newRow("one shop") << "demo@tovalia.test" << false << 1;
        QTest::newRow("e-mail code") << "code@tovalia.test" << false << 2;
        QTest::newRow("several shops") << "shops@tovalia.test" << false << 6;
        QTest::newRow("every state") << "states@tovalia.test" << false << 8;
        QTest::newRow("update required") << "update@tovalia.test" << true << 1;
        QTest::newRow("AI versions") << "ai@tovalia.test" << false << 4;
        QTest::newRow("moving shops") << "cloud@tovalia.test" << false << 4;
        QTest::newRow("invited only") << "invited@tovalia.test" << false << 2;
    }
    void printedAccountsSignIn()
    {
        QFETCH(QString, email);
        QFETCH(bool, updateRequired);
        QFETCH(int, workspaces);
        bool printed = false;
        // The account must also be in the list the service offers to users, with this password;
        // being able to sign in is not enough.
        for (const auto &a : service->demoAccounts())
            printed = printed || (a.email == email && a.password == QStringLiteral("demo1234"));
        QVERIFY(printed);

        signIn(email);
        QCOMPARE(auth->phase(), updateRequired ? AuthPhase::UpdateRequired : AuthPhase::Ready);
        QCOMPARE(auth->workspaces().size(), workspaces);
        if (updateRequired) {
            // The version demanded must be the one the service declares, and the download link
            // must lead back to this computer.
            QCOMPARE(auth->status()->minVersion, DemoService::requiredAppVersion());
            QVERIFY(auth->updateAvailable());
            QVERIFY(auth->status()->downloadMac.startsWith(QStringLiteral("http://127.0.0.1:")));
        }
    }

    // Each printed account, typed into the console's own screens as a new user would, ends on the
    // screen it is printed for.
    void printedAccountsThroughTheScreens_data()
    {
        QTest::addColumn<QString>("email");
        // One of three outcomes: "home" for a shop opened directly, "picker" for the choice of
        // shops, "blocked" for the update screen.
        QTest::addColumn<QString>("screen");
        QTest::newRow("one shop") << "demo@tovalia.test" << "home";
        QTest::newRow("e-mail code") << "code@tovalia.test" << "picker";
        QTest::newRow("several shops") << "shops@tovalia.test" << "picker";
        QTest::newRow("every state") << "states@tovalia.test" << "picker";
        QTest::newRow("update required") << "update@tovalia.test" << "blocked";
        QTest::newRow("AI versions") << "ai@tovalia.test" << "picker";
        QTest::newRow("moving shops") << "cloud@tovalia.test" << "home";
        QTest::newRow("invited only") << "invited@tovalia.test" << "picker";
    }
    void printedAccountsThroughTheScreens()
    {
        QFETCH(QString, email);
        QFETCH(QString, screen);
        // Built here and not through signIn, because the login has to go through the widgets. The
        // root view is made before start, so it follows the controller from its first phase.
        auth = std::make_unique<AuthController>(&nam, service->accounts.baseUrl(), store.get(),
                                                QStringLiteral(TOVALIA_VERSION), clock.get());
        RootView root(auth.get());
        root.resize(1280, 820);
        root.show();
        await(auth->start());
        auto *login = qobject_cast<LoginScreen *>(root.currentScreen());
        QVERIFY(login);
        QTest::keyClicks(login->emailField(), email);
        QTest::keyClicks(login->passwordField(), QStringLiteral("demo1234"));
        login->loginButton()->click();
        // The click returns before the server answers. Either the code form appears or the phase
        // moves on, and waiting for just one of them would time out for some accounts.
        QTRY_VERIFY(login->showsCodeForm() || auth->phase() != AuthPhase::LoggedOut);
        if (auth->phase() == AuthPhase::LoggedOut)
            QTest::keyClicks(login->codeField(), QStringLiteral("123456")); // the sixth digit verifies
        QTRY_VERIFY(auth->phase() != AuthPhase::LoggedOut);

        if (screen == QLatin1String("blocked")) {
            QVERIFY(qobject_cast<BlockedScreen *>(root.currentScreen()));
            // The update screen replaces the whole shell, so there is no picker or inner view to
            // look at.
            return;
        }
        auto *home = qobject_cast<HomeShell *>(root.currentScreen());
        QVERIFY(home);
        // Together with the next check this makes the two exclusive: the shell shows either the
        // picker or a shop, never both and never neither.
        QCOMPARE(home->picker() != nullptr, screen == QLatin1String("picker"));
        QCOMPARE(home->innerView() != nullptr, screen == QLatin1String("home"));
        // The half-moved shop reminds its owner of the move above its pages at once.
        if (email == QLatin1String("cloud@tovalia.test"))
            QTRY_VERIFY(home->findChild<MigrationResumeBanner *>() && home->findChild<MigrationResumeBanner *>()->isVisible());
        else
            QVERIFY(!home->findChild<MigrationResumeBanner *>());
    }

    // A booking and then a hand-over reach the desktop a little after sign-in, and the shop's
    // figures follow them.
    // The AI-versions account's shops run cloud services at the versions the AI page gates on,
    // each at its latest version so that no update is asked for.
    void aiVersionShops()
    {
        signIn(QStringLiteral("ai@tovalia.test"));
        QStringList versions;
        for (const WorkspaceRef &w : auth->workspaces()) {
            versions << w.workerVersion.value_or(QString());
            // The version is held in two places, the account's workspace list and the shop's own
            // status, and they must agree. Workspaces without a demo shop behind them are passed
            // over.
            if (demo::DemoShop *shop = service->shop(w.id))
                QCOMPARE(jsonString(member(shop->currentStatus(), "version")), w.workerVersion.value_or(QString()));
        }
        // The comparison includes the order, so moving a shop within the account's list fails here
        // too.
        QCOMPARE(versions, (QStringList{"0.12.0", "0.10.4", "0.5.3", "0.11.2"}));
        QVERIFY(service->shop(QStringLiteral("ws-demo-15")) && service->shop(QStringLiteral("ws-demo-16")));
    }

    // The moving account lands in the half-moved shop, whose owner is reminded of the move, and its
    // other shop moves to the second demo Cloudflare account end to end.
    void movingShops()
    {
        // The move writes a file to the user's Downloads folder, so HOME points to a temporary
        // folder during the test. The guard puts the old value back on each way out, including a
        // failed check, which returns early. As it is declared after the folder, it runs before
        // the folder is deleted.
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const auto restoreHome = qScopeGuard([&savedHome] { qputenv("HOME", savedHome); });

        signIn(QStringLiteral("cloud@tovalia.test"));
        QCOMPARE(auth->workspaceIdParam(), std::optional<QString>(QStringLiteral("ws-demo-21")));
        {
            // A controller of its own, in its own scope, so that it is gone before another
            // workspace is selected.
            WorkspaceController sea(auth.get(), &nam, clock.get());
            await(sea.load());
            QVERIFY(sea.workspace() && sea.workspace()->switching);
            QCOMPARE(sea.workspace()->switching->fromAccountName, QStringLiteral("示範 Cloudflare 帳號"));
            QVERIFY(sea.isOwner());
        }

        await(auth->selectWorkspace(QStringLiteral("ws-demo-20")));
        WorkspaceController lake(auth.get(), &nam, clock.get());
        await(lake.load());
        // Kept from before the move, to prove afterwards that the shop answers at a new address.
        const QString oldUrl = lake.workspace()->workerUrl.value_or(QString());
        authorise(lake);
        MigrationController *move = MigrationController::start(&lake);
        // The grant reaches two accounts in this demo, but the one the shop already runs on is no
        // target, which leaves one choice.
        QCOMPARE(move->targetChoices().size(), 1);
        // Stands in for the waits between steps: each millisecond it runs the step handler, but
        // only while the controller has its step timer active, so no step is forced early or out
        // of turn.
        QTimer pump;
        connect(&pump, &QTimer::timeout, &lake, [&lake] {
            if (lake.stepTimer().isActive())
                lake.onStepTimer();
        });
        pump.start(1);
        await(move->run());
        // On failure the message carries the detail of the step that stopped, which is the
        // quickest way to see where the move broke.
        QVERIFY2(move->finished(), qPrintable(move->failedStep() ? move->failedStep()->detail : QString()));
        QCOMPARE(move->step(QStringLiteral("data"))->detail, QStringLiteral("已搬移 6 個項目"));
        // A workspace without an address falls back to the old one, so a lost address fails the
        // check and does not pass as a change.
        QVERIFY(lake.workspace()->workerUrl.value_or(oldUrl) != oldUrl);
        QVERIFY(!lake.workspace()->switching);
        // Exactly one file must be left in the temporary Downloads folder; none or a second one
        // would both fail.
        QCOMPARE(QDir(home.filePath(QStringLiteral("Downloads"))).entryList(QDir::Files).size(), 1);
    }

    // The moving account's new shop walks the setup wizard's way: the authorisation waits until its
    // page was opened, then offers the full first account and the second one; the deployment waits
    // on Cloudflare's verification and leaves the shop on a service of its own.
    void newShopDeploys()
    {
        signIn(QStringLiteral("cloud@tovalia.test"));
        await(auth->selectWorkspace(QStringLiteral("ws-demo-22")));
        WorkspaceController fresh(auth.get(), &nam, clock.get());
        await(fresh.load());
        QVERIFY(fresh.workspace() && fresh.workspace()->status == QStringLiteral("draft"));
        authorise(fresh);
        // The order of the accounts matters below: the first must be refused as full and the
        // second is the one deployed to.
        QCOMPARE(fresh.cfAccounts().size(), 2);
        QVERIFY(fresh.cfAccountBlocked(fresh.cfAccounts()[0]));
        QVERIFY(!fresh.cfAccountBlocked(fresh.cfAccounts()[1]));

        // Runs the deployment's steps without their real pauses, and only when the controller is
        // waiting for its step timer.
        QTimer pump;
        connect(&pump, &QTimer::timeout, &fresh, [&fresh] {
            if (fresh.stepTimer().isActive())
                fresh.onStepTimer();
        });
        pump.start(1);
        // Waiting on verification is a passing state that is over when deploy returns, so it is
        // caught from the change signal and remembered. The connection must be made before the
        // deployment starts.
        bool waited = false;
        connect(&fresh, &WorkspaceController::changed, &pump,
                [&] { waited = waited || (fresh.run() && fresh.run()->waitsOnVerification()); });
        await(fresh.deploy(fresh.cfAccounts()[1].id));
        QVERIFY(waited);
        QVERIFY(fresh.run() && fresh.run()->succeeded());
        QCOMPARE(fresh.workspace()->status, QStringLiteral("deployed"));
        demo::DemoShop *shop = service->shop(QStringLiteral("ws-demo-22"));
        QVERIFY(shop);
        // The address the account stores must be that of the demo shop's own cloud, which shows
        // that the deployment ended on this shop's service and not on another.
        QCOMPARE(fresh.workspace()->workerUrl, std::optional<QString>(shop->cloud.baseUrl().toString()));
        await(fresh.refreshCloud());
        // A new service is reachable at once, yet LINE has still to be set up; the two are
        // reported separately.
        QVERIFY(fresh.cloud() && fresh.cloud()->ok && !fresh.cloud()->lineConfigured);
    }

    void shopFeedAnnouncesItsScript()
    {
        signIn(QStringLiteral("demo@tovalia.test"));
        WorkspaceController ws(auth.get(), &nam, clock.get());
        await(ws.load());
        await(ws.refreshCloud());
        QVERIFY(ws.cloud() && ws.cloud()->ok);
        // The base for the check further down: the shop may already have pending bookings, so only
        // the difference is tested.
        const qint64 pendingBefore = ws.cloud()->today->pending;
        NotificationWatcher watcher(&ws, native.get());
        watcher.start();
        await(watcher.pollNow()); // the first poll: what happened before stays quiet
        QVERIFY(shown("type").isEmpty());

        // The first poll starts the script. At 14 seconds nothing may show, and one second more,
        // at 15, brings the booking, which pins the moment exactly.
        clock->advanceSecs(14);
        await(watcher.pollNow());
        QVERIFY(shown("type").isEmpty());
        clock->advanceSecs(1);
        await(watcher.pollNow());
        QCOMPARE(shown("type"), QStringList{QStringLiteral("booking_new")});
        QCOMPARE(shown("title"), QStringList{QStringLiteral("📅 新預約")});
        // The total is now 15 + 25 = 40 seconds, by which the hand-over must have come. The
        // booking must not be announced again.
        clock->advanceSecs(25);
        await(watcher.pollNow());
        QCOMPARE(shown("type"), (QStringList{QStringLiteral("booking_new"), QStringLiteral("handoff")}));
        QCOMPARE(shown("thread").last(), QStringLiteral("handoff"));
        QCOMPARE(watcher.unseenBookings(), 1);
        QCOMPARE(watcher.unseenHandoffs(), 1);

        // The figures are held by the controller and do not change until it asks the service
        // again.
        await(ws.refreshCloud());
        QCOMPARE(ws.cloud()->today->pending, pendingBefore + 1);
        // Nothing more happens until someone starts watching anew.
        clock->advanceSecs(600);
        // Ten minutes later the count is still 2, so the script has no further events and old ones
        // are not repeated.
        await(watcher.pollNow());
        QCOMPARE(channel->count(QStringLiteral("show")), 2);
    }

    // The main shop's settings document carries the AI, booking and shop sections together.
    void mainShopSettingsHoldEverySection()
    {
        signIn(QStringLiteral("demo@tovalia.test"));
        WorkspaceController ws(auth.get(), &nam, clock.get());
        await(ws.load());
        QCOMPARE(ws.workspace()->id, QStringLiteral("ws-demo-1"));
        WorkerApi api(&ws, &nam);
        const Json reply = await(api.get(QStringLiteral("/v1/settings")));
        // Using at throws when a key is absent, so a lost section fails the test by itself.
        const Json &settings = reply.at("settings");
        QVERIFY(settings.at("ai").at("system_prompt").is_string());
        QVERIFY(settings.at("booking").is_object());
        QVERIFY(settings.at("shop").at("name").is_string());
    }

    // The main shop keeps broadcasts in every status, the sending one moving on as it is read, and
    // a quota near its end; the branch has none and no LINE account connected.
    void broadcastsOfTheShops()
    {
        signIn(QStringLiteral("shops@tovalia.test"));
        // Selecting a workspace changes the shared AuthController, so the selection comes first
        // and the new controller then loads that shop. The caller owns the controller and must
        // keep it alive as long as the APIs built on it.
        const auto open = [&](const char *id) {
            await(auth->selectWorkspace(QString::fromLatin1(id)));
            auto ws = std::make_unique<WorkspaceController>(auth.get(), &nam, clock.get());
            await(ws->load());
            return ws;
        };
        {
            const auto ws = open("ws-demo-1");
            WorkerApi api(ws.get(), &nam);
            BroadcastApi broadcasts(&api);
            const QList<Broadcast> list = await(broadcasts.list());
            QSet<QString> statuses;
            for (const Broadcast &b : list)
                statuses.insert(b.status);
            // Comparing sets fails both when a status has no broadcast and when an unexpected
            // status turns up; several broadcasts may share one status.
            QCOMPARE(statuses, (QSet<QString>{"draft", "scheduled", "sending", "sent", "cancelled", "failed"}));
            const auto sending = std::find_if(list.cbegin(), list.cend(), [](const Broadcast &b) { return b.status == u"sending"; });
            QVERIFY(sending != list.cend() && sending->personal() && sending->progressNumbers());
            // Reading the broadcast again is what moves it on; the clock is not advanced here.
            const Broadcast again = await(broadcasts.get(sending->id));
            // It may have finished in between. Testing for "sent" first also keeps the progress
            // numbers from being read when there may be none.
            QVERIFY(again.status == u"sent" || again.progressNumbers()->first > sending->progressNumbers()->first);
            QVERIFY(std::any_of(list.cbegin(), list.cend(), [](const Broadcast &b) { return b.status == u"failed" && !b.error.isEmpty(); }));
            // A broadcast may have no title, or one of blanks only, and the demo keeps one so that
            // this case is seen.
            QVERIFY(std::any_of(list.cbegin(), list.cend(), [](const Broadcast &b) { return b.title.trimmed().isEmpty(); }));
            const MessageQuota quota = await(broadcasts.quota());
            QCOMPARE(quota.limit, qint64(500));
            QVERIFY(quota.remaining < 240); // a push to every friend meets the quota question

            // The estimate counts the register's LINE friends, so it follows the conditions.
            const BroadcastPreview everyone = await(broadcasts.preview(CustomerSegment{}));
            QVERIFY(everyone.count > quota.remaining);
            CustomerSegment vip;
            vip.tagsAny = {QStringLiteral("VIP")};
            CustomerSegment latteArt;
            latteArt.serviceIds = {2};
            CustomerSegment bookedSoon;
            bookedSoon.bookedWithinDays = 30;
            CustomerSegment regulars;
            regulars.minVisits = 8;
            // Each segment sets one condition and is tried alone. It must match someone but not
            // everyone, so a condition that was ignored, or that excluded all customers, would
            // fail.
            for (const CustomerSegment &narrower : {vip, latteArt, bookedSoon, regulars}) {
                const BroadcastPreview some = await(broadcasts.preview(narrower));
                QVERIFY(some.count > 0 && some.count < everyone.count);
                QVERIFY(!some.sample.isEmpty() && some.sample.size() <= 5);
                // A push can reach only customers who have LINE and have not blocked the shop, so
                // no one else may appear in the sample.
                for (const Customer &c : some.sample)
                    QVERIFY(c.hasLine() && !c.blocked);
            }
            const BroadcastPreview vips = await(broadcasts.preview(vip));
            for (const Customer &c : vips.sample)
                QVERIFY(c.tags.contains(QStringLiteral("VIP")));

            // The sent card's picture is served on this computer.
            QString picture;
            // The last card with a picture wins. If there were none, the text would stay empty and
            // fail the address check below.
            for (const Broadcast &b : list)
                for (const BroadcastMessage &m : b.messages)
                    if (m.isCard() && !m.imageUrl.isEmpty())
                        picture = m.imageUrl;
            QVERIFY(picture.startsWith(QStringLiteral("http://127.0.0.1:")));
            std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(picture))));
            // The reply finishes from the event loop, which does not run until wait, so a spy
            // created after the request still catches the signal.
            QSignalSpy done(reply.get(), &QNetworkReply::finished);
            QVERIFY(done.wait());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            // A good status is not enough; the bytes must also decode as an image.
            QVERIFY(!QImage::fromData(reply->readAll()).isNull());
        }
        const auto ws = open("ws-demo-3");
        WorkerApi api(ws.get(), &nam);
        BroadcastApi broadcasts(&api);
        QVERIFY(await(broadcasts.list()).isEmpty());
        // This shop answers the quota question with an error, which must arrive as an ApiException
        // carrying its code so that the console can tell the cause.
        QVERIFY(failureIs<ApiException>(awaitFailure(broadcasts.quota()),
                                        [](const ApiException &e) { QCOMPARE(e.code, QStringLiteral("line_not_configured")); }));
    }

    // While the console shows one shop, the account's other deployed shops gain a booking and a
    // waiting customer, and the watcher of the other shops announces them.
    void otherShopsGrowWhileWatched()
    {
        signIn(QStringLiteral("shops@tovalia.test"));
        await(auth->selectWorkspace(QStringLiteral("ws-demo-1")));
        CrossOaWatcher watcher(auth.get(), native.get(), &nam);
        // The first poll only sets the starting point: activity is known for the deployed shops,
        // but nothing is announced.
        await(watcher.pollNow());
        QVERIFY(watcher.activityOf(QStringLiteral("ws-demo-3")));
        QVERIFY(watcher.activityOf(QStringLiteral("ws-demo-9")));
        QVERIFY(!watcher.activityOf(QStringLiteral("ws-demo-4"))); // not deployed: not polled
        QCOMPARE(channel->count(QStringLiteral("show")), 0);

        clock->advanceSecs(45);
        await(watcher.pollNow());
        // Shops are polled side by side, so the titles are looked up by content and not by
        // position. The shop's name in each title tells which one it came from.
        const QStringList titles = shown("title");
        QVERIFY2(titles.contains(QStringLiteral("【小島咖啡 二店】新預約")), qPrintable(titles.join(' ')));
        QVERIFY(titles.contains(QStringLiteral("【小島咖啡 二店】顧客要找真人客服")));
        QVERIFY(titles.contains(QStringLiteral("【晴天瑜珈】新預約")));
        // At least 1 and not an exact number, since this shop gained both a booking and a waiting
        // customer.
        QVERIFY(watcher.badgeOf(QStringLiteral("ws-demo-3")) >= 1);
    }

    // The feed the console polls: events from "since" on, at most a page of them, and where to
    // ask from next.
    void feedPagesByTime_data()
    {
        QTest::addColumn<int>("events"); // one a minute, the first at 1000
        QTest::addColumn<QString>("since");
        QTest::addColumn<QList<qint64>>("ids");
        // Where the next request starts: the current time, 5000, when all events fitted, or the
        // time of the last event sent when the page was full.
        QTest::addColumn<qint64>("cursor");
        QTest::newRow("everything") << 3 << "0" << QList<qint64>{1, 2, 3} << qint64(5000);
        // Events stand at 1000, 1060 and 1120, so asking from 1060 returns the second as well as
        // the third.
        QTest::newRow("from a time on, inclusive") << 3 << "1060" << QList<qint64>{2, 3} << qint64(5000);
        QTest::newRow("nothing new") << 3 << "4000" << QList<qint64>{} << qint64(5000);
        // The expected page is built from the service's own page size, so this row follows if that
        // number changes.
        QList<qint64> page;
        for (qint64 i = 1; i <= FakeCloudService::kNotificationPage; ++i)
            page.append(i);
        QTest::newRow("a full page ends at its last event")
            << 60 << "0" << page << qint64(1000 + 60 * (FakeCloudService::kNotificationPage - 1));
    }
    void feedPagesByTime()
    {
        QFETCH(int, events);
        QFETCH(QString, since);
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, cursor);
        FakeCloudService cloud;
        // A fixed time makes the cursor of a page that is not full predictable.
        cloud.nowSecs = [] { return qint64(5000); };
        // The ids are given by the service, counting from 1 in the order of adding, which is what
        // the expected lists rely on.
        for (int i = 0; i < events; ++i)
            cloud.addNotification({{"type", "handoff"}, {"created_at", 1000 + 60 * i}});
        RecordedRequest request;
        request.query = {{QStringLiteral("since"), since}};
        // The handler is called directly, without a server or a sign-in, so only its paging is
        // under test.
        const auto reply = parseJson(cloud.notificationFeed(request).body);
        QVERIFY(reply);
        QList<qint64> got;
        for (const Json &item : (*reply)["items"])
            got.append(item["id"].get<qint64>());
        QCOMPARE(got, ids);
        QCOMPARE((*reply)["cursor"].get<qint64>(), cursor);
    }

    void offlineShopCannotBeReached()
    {
        signIn(QStringLiteral("states@tovalia.test"));
        await(auth->selectWorkspace(QStringLiteral("ws-demo-5")));
        WorkspaceController ws(auth.get(), &nam, clock.get());
        // The workspace itself comes from the account service, so loading it works even though the
        // shop's own cloud does not answer.
        await(ws.load());
        await(ws.refreshCloud());
        // A failed refresh still leaves a result, with ok false, so a shop that is offline differs
        // from one that was not asked yet.
        QVERIFY(ws.cloud());
        QVERIFY(!ws.cloud()->ok);
    }
};

QTEST_MAIN(TestDemoData)
#include "tst_demo_data.moc"

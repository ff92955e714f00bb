/*
 * Follows NotificationWatcher from sign-in to the native notification, with a fake account server,
 * a fake cloud service and a fake method channel around it. Tests put the next answer into `feed`,
 * poll by hand instead of waiting for the timer, and then look at the "show" calls, the recent
 * list, the cursor and the interval the timer was left with. The first successful poll only learns
 * what already exists, so most tests make one with an empty list before the items they care about.
 * The rest covers reading records, clicks, pushes and watchers that go away during a request.
 */
#include "core/auth_controller.h"
#include "core/notification_watcher.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_method_channel.h"
#include "signed_in_fixture.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const char *kEmail = "shop@example.com";

// Builds one record as the service sends it. `ref_id` is ten times the id, so the two cannot be
// mixed up unnoticed, and the empty title makes the display title come from the type. Without a
// time the `created_at` member is left out altogether.
Json item(qint64 id, const char *type = "booking_new", std::optional<qint64> createdAt = std::nullopt)
{
    Json j = {{"id", id}, {"type", type}, {"ref_id", id * 10}, {"title", ""}, {"body", "內容"}};
    if (createdAt)
        j["created_at"] = *createdAt;
    return j;
}

// Both ends are included, so items(1, 50) has 50 records. The times rise with the ids, which makes
// the highest id the newest: 50 gets 1700000050.
Json items(qint64 from, qint64 to, const char *type = "booking_new")
{
    Json list = Json::array();
    for (qint64 id = from; id <= to; ++id)
        list.push_back(item(id, type, 1'700'000'000 + id));
    return list;
}

// Keeps the order of the list, because the tests compare order as well as content.
QList<qint64> ids(const QList<AppNotification> &list)
{
    QList<qint64> out;
    for (const auto &n : list)
        out.append(n.id);
    return out;
}

} // namespace

// The fixture base supplies the account server, the auth controller, the network manager and the
// clock that signIn and init rely on.
class TestNotificationWatcher : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<FakeMethodChannel> channel;
    std::unique_ptr<NativeNotifications> native;
    // Built on raw pointers to `ws` and `native`, so it has to go before either of them; cleanup
    // sees to that.
    std::unique_ptr<NotificationWatcher> watcher;
    // What GET "/v1/notifications" answers next.
    Json feed = Json::object();

    // Signs in an owner of one workspace whose worker address is the fake cloud service, then
    // loads the workspace and builds the watcher. The steps depend on each other: the controller
    // needs a ready account and the watcher a loaded workspace. The watcher is not started, so a
    // test can attach spies or set the answer first.
    void signIn(const char *status = "deployed")
    {
        FakeAccount a;
        a.email = kEmail;
        a.password = "pw";
        a.workspaces = Json::array({Json{{"id", "w1"},
                                         {"shop_name", "小樹"},
                                         {"role", "owner"},
                                         {"status", status},
                                         {"worker_url", cloud->baseUrl().toString().toStdString()}}});
        rememberSignIn(a);
        await(auth->start());
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        watcher = std::make_unique<NotificationWatcher>(ws.get(), native.get());
    }
    // Replaces the whole answer. Without a cursor the member is missing rather than null, which is
    // the case where the watcher has to find its own way on.
    void answer(const Json &list, std::optional<qint64> cursor = std::nullopt)
    {
        feed = Json{{"items", list}};
        if (cursor)
            feed["cursor"] = *cursor;
    }
    void poll() { await(watcher->pollNow()); }
    // Collects from the start of the test, as the channel is new in each one, so the expected
    // lists below grow from poll to poll.
    QList<qint64> shownIds() const
    {
        QList<qint64> out;
        for (const QVariantMap &args : channel->argsOf("show"))
            out.append(args.value("id").toLongLong());
        return out;
    }
    // Reads the interval the timer was set to after each poll instead of waiting it out, so delays
    // of minutes cost no time.
    QList<std::chrono::milliseconds> delaysAfter(int polls)
    {
        QList<std::chrono::milliseconds> out;
        for (int i = 0; i < polls; ++i) {
            poll();
            out.append(watcher->timer().intervalAsDuration());
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        makeAuthController();
        channel = std::make_unique<FakeMethodChannel>();
        native = std::make_unique<NativeNotifications>(channel.get());
        // QtTest uses one object for all test functions, so the answer left by the previous test
        // is cleared here.
        feed = Json{{"items", Json::array()}};
        // The handler reads `feed` when a request comes in, so assigning it later changes the next
        // answer without a new handler.
        cloud->on("GET /v1/notifications", [this](const RecordedRequest &) { return FakeReply::ok(feed); });
    }
    void cleanup()
    {
        // Users go before what they use: the watcher holds the workspace controller and the native
        // side, and the native side holds the channel.
        watcher.reset();
        ws.reset();
        native.reset();
        channel.reset();
        cloud.reset();
        stopAccountServer();
    }

    void recordReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("refId");
        QTest::addColumn<QString>("displayTitle");
        QTest::addColumn<bool>("hasTime");
        // A fractional id is cut, not rounded: 12.9 reads as 12.
        QTest::newRow("numbers") << QByteArray(R"({"id":12.9,"type":"booking_new","ref_id":4,"created_at":1700000000})")
                                 << qint64(12) << qint64(4) << QString("📅 新預約") << true;
        // Ids sent as text are accepted, also with blanks around them, and a given title is
        // trimmed and preferred to the one made from the type.
        QTest::newRow("numeric texts")
            << QByteArray(R"({"id":"7","type":"handoff","ref_id":" 9 ","title":"  阿明找你  "})") << qint64(7)
            << qint64(9) << QString("阿明找你") << false;
        // Values of the wrong type do not fail the record. The ids become 0, even for `true`, the
        // title falls back to the app name, and a date written as text gives no time.
        QTest::newRow("wrong types")
            << QByteArray(R"({"id":"x","type":3,"ref_id":true,"title":5,"created_at":"2024-01-01"})") << qint64(0)
            << qint64(0) << QString("Tovalia") << false;
        QTest::newRow("cancel") << QByteArray(R"({"id":1,"type":"booking_cancel"})") << qint64(1) << qint64(0)
                                << QString("❌ 預約取消") << false;
        // A title of blanks counts as no title, so the type's own text is used.
        QTest::newRow("reschedule") << QByteArray(R"({"id":1,"type":"booking_reschedule","title":" "})") << qint64(1)
                                    << qint64(0) << QString("🔁 預約改期") << false;
        QTest::newRow("ai alert") << QByteArray(R"({"id":1,"type":"ai_alert"})") << qint64(1) << qint64(0)
                                  << QString("⚠️ AI 客服異常") << false;
        QTest::newRow("handoff") << QByteArray(R"({"id":1,"type":"handoff"})") << qint64(1) << qint64(0)
                                 << QString("🔔 顧客要找真人客服") << false;
        // A number too large for a date drops only the time; the id is still read.
        QTest::newRow("time beyond any date") << QByteArray(R"({"id":1,"created_at":1e300})") << qint64(1)
                                              << qint64(0) << QString("Tovalia") << false;
    }
    void recordReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, id);
        QFETCH(qint64, refId);
        QFETCH(QString, displayTitle);
        QFETCH(bool, hasTime);
        const AppNotification n = AppNotification::fromJson(*parseJson(json));
        QCOMPARE(n.id, id);
        QCOMPARE(n.refId, refId);
        QCOMPARE(n.displayTitle(), displayTitle);
        QCOMPARE(n.createdAt.has_value(), hasTime);
        // Writing the record and reading it back must keep id, type and time, including a time
        // that was absent.
        const AppNotification again = AppNotification::fromJson(n.toJson());
        QCOMPARE(again.id, n.id);
        QCOMPARE(again.type, n.type);
        QCOMPARE(again.createdAt, n.createdAt);
    }

    void recordTextAndShowArguments()
    {
        const AppNotification n = AppNotification::fromJson(item(3, "handoff"));
        QCOMPARE(n.toString(), QStringLiteral("AppNotification(3, handoff, ref=30)"));
        // The native side gets the finished display title, not the empty one from the record.
        QCOMPARE(NativeNotifications::showArguments(n),
                 (QVariantMap{{"id", qint64(3)}, {"type", "handoff"}, {"ref_id", qint64(30)},
                              {"title", "🔔 顧客要找真人客服"}, {"body", "內容"}, {"thread", "handoff"}}));
        QCOMPARE(NativeNotifications::showArguments(AppNotification::fromJson(item(1, "ai_alert")))["thread"],
                 QVariant("ai_alert"));
        AppNotification notice;
        notice.type = "oa:w2:handoff";
        // The whole type is compared, not its ending, so this one falls to the default thread
        // "booking" and not to "handoff".
        QCOMPARE(NativeNotifications::showArguments(notice)["thread"], QVariant("booking"));
    }

    void delays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<int>("secs");
        QTest::newRow("calm") << 0 << false << 10;
        QTest::newRow("catching up") << 0 << true << 1;
        // A failure outweighs a full page: the wait is 20 seconds, not 1.
        QTest::newRow("1 failure") << 1 << true << 20;
        QTest::newRow("2") << 2 << false << 40;
        QTest::newRow("3") << 3 << false << 80;
        QTest::newRow("4") << 4 << false << 160;
        // The wait doubles from 10 seconds: 20, 40, 80, 160. The fifth step would be 320 and is
        // held at 300, where it stays however many failures follow.
        QTest::newRow("5") << 5 << false << 300;
        QTest::newRow("9") << 9 << false << 300;
    }
    void delays()
    {
        QFETCH(int, failures);
        QFETCH(bool, fullPage);
        QFETCH(int, secs);
        QCOMPARE(NotificationWatcher::delayFor(failures, fullPage), std::chrono::seconds(secs));
    }

    void firstPollIsSilentThenNewOnesAreShownInOrder()
    {
        signIn();
        QSignalSpy changed(watcher.get(), &NotificationWatcher::changed);
        answer(items(1, 50));
        watcher->start();
        QVERIFY(watcher->timer().isActive());
        QCOMPARE(watcher->timer().interval(), 0); // the first poll runs at once
        poll();
        auto requests = cloud->requestsFor("GET /v1/notifications");
        // One request although the timer was due at once as well: the poll by hand takes its
        // place.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.last().queryValue("since"), QStringLiteral("0"));
        // The 50 items were there before the watcher, so they are remembered but neither listed
        // nor shown, and no change is signalled.
        QVERIFY(watcher->recent().isEmpty());
        QVERIFY(channel->callsOf("show").isEmpty());
        QCOMPARE(changed.count(), 0);
        // 50 items count as a full page, which means more may be waiting, so the next poll comes
        // after one second.
        QVERIFY(watcher->fullPage());
        QCOMPARE(watcher->timer().interval(), 1000);
        // A full page without a cursor member moves on to its newest item's time.
        QCOMPARE(watcher->cursor(), std::optional<qint64>(1'700'000'050));

        // Out of order on purpose. Ids 0 and -3 are not valid, and 50 is known from the silent
        // poll, so 55, 56 and 57 remain.
        Json list = Json::array({item(57), item(55, "handoff"), item(56), item(0), item(-3), item(50)});
        answer(list, 99);
        poll();
        QCOMPARE(cloud->requestsFor("GET /v1/notifications").last().queryValue("since"), QStringLiteral("1700000050"));
        // Shown from oldest to newest, so the newest lands on top, while `recent` lists the newest
        // first.
        QCOMPARE(shownIds(), (QList<qint64>{55, 56, 57}));
        QCOMPARE(ids(watcher->recent()), (QList<qint64>{57, 56, 55}));
        QCOMPARE(watcher->unseenBookings(), 2);
        QCOMPARE(watcher->unseenHandoffs(), 1);
        QCOMPARE(changed.count(), 1);
        // The service's cursor is taken as it is, even though 99 is lower than the one before.
        QCOMPARE(watcher->cursor(), std::optional<qint64>(99));
        QCOMPARE(watcher->timer().interval(), 10000);
        const auto shown = channel->callsOf("show").at(0).args;
        QCOMPARE(shown.value("title").toString(), QStringLiteral("🔔 顧客要找真人客服"));
        QCOMPARE(shown.value("thread").toString(), QStringLiteral("handoff"));

        // Sent again: never shown twice, and no change.
        answer(Json::array({item(56), item(58)}));
        poll();
        QCOMPARE(shownIds(), (QList<qint64>{55, 56, 57, 58}));
        QCOMPARE(watcher->cursor(), std::optional<qint64>(99)); // no cursor member and no full page
        // One more than before, and that is for 58; the repeated 56 adds nothing.
        QCOMPARE(changed.count(), 2);

        // The settings page's permission question was asked once, "ready" sent once.
        QCOMPARE(channel->count("requestAuthorization"), 1);
        QCOMPARE(channel->count("ready"), 1);
    }

    void recentKeepsTheFiftyNewest()
    {
        signIn();
        watcher->start();
        // Uses up the silent first poll on an empty list, so the 51 items after it count as new.
        poll();
        answer(items(1, 51));
        poll();
        QCOMPARE(watcher->recent().size(), 50);
        QCOMPARE(watcher->recent().first().id, qint64(51));
        QCOMPARE(watcher->recent().last().id, qint64(2));
        // Item 1 was pushed out of the list by the 51st, and with it went its unseen mark. It was
        // still shown, hence 51 calls below.
        QVERIFY(!watcher->isUnseen(1));
        QCOMPARE(watcher->unseenBookings(), 50);
        QCOMPARE(shownIds().size(), 51);
    }

    void failuresBackOff()
    {
        signIn();
        watcher->start();
        poll();
        for (int i = 0; i < 6; ++i)
            cloud->script("GET /v1/notifications", FakeReply::error(500, "boom", "壞了"));
        using namespace std::chrono_literals;
        // Failures count one after another, and the last two waits are both at the limit of 300
        // seconds.
        QCOMPARE(delaysAfter(6), (QList<std::chrono::milliseconds>{20s, 40s, 80s, 160s, 300s, 300s}));
        QCOMPARE(watcher->failures(), 6);
        // The scripted errors are used up, so this poll succeeds, and one success clears the
        // failures.
        QCOMPARE(delaysAfter(1), (QList<std::chrono::milliseconds>{10s}));

        cloud->script("GET /v1/notifications", FakeReply::error(404, "not_found", "找不到"));
        // A 404 goes straight to the longest wait, where a first failure of the other kind would
        // give 20 seconds.
        QCOMPARE(delaysAfter(1), (QList<std::chrono::milliseconds>{300s}));
        // An answer without an item list is an empty success.
        feed = Json::object();
        QCOMPARE(delaysAfter(1), (QList<std::chrono::milliseconds>{10s}));
    }

    void timerPollsAndStopEnds()
    {
        signIn();
        watcher->start();
        watcher->onTimer();
        // The handler returns before its request is done, so both the end of the poll and the new
        // interval are waited for.
        QTRY_VERIFY(!watcher->busy() && watcher->timer().interval() == 10000);
        QCOMPARE(cloud->count("GET /v1/notifications"), 1);
        watcher->stop();
        QVERIFY(!watcher->timer().isActive());
        poll(); // pollNow does nothing while stopped
        QCOMPARE(cloud->count("GET /v1/notifications"), 1);
    }

    void undeployedWorkspaceIsNotPolled()
    {
        signIn("draft");
        watcher->start();
        poll();
        QCOMPARE(cloud->count("GET /v1/notifications"), 0);
        // A workspace may be deployed later, and without a running timer nothing here would poll
        // it then.
        QVERIFY(watcher->timer().isActive()); // the timer goes on
    }

    void newWorkerAddressStartsAfresh()
    {
        signIn();
        watcher->start();
        poll();
        answer(Json::array({item(3)}));
        poll();
        QCOMPARE(shownIds(), (QList<qint64>{3}));

        FakeCloudService moved;
        QVERIFY(moved.start());
        // The handler below holds this list by reference, so the assignment further down changes
        // what the new address answers.
        Json list = Json::array({item(1), item(2)});
        moved.on("GET /v1/notifications", [&list](const RecordedRequest &) { return FakeReply::ok({{"items", list}}); });
        (*server->workspaceOf(kEmail, "w1"))["worker_url"] = moved.baseUrl().toString().toStdString();
        // The new address reaches the watcher only through a reload of the workspace.
        await(ws->load());
        poll();
        // The cursor belongs to the old address, so asking starts from 0 again.
        QCOMPARE(moved.requestsFor("GET /v1/notifications").last().queryValue("since"), QStringLiteral("0"));
        QCOMPARE(shownIds(), (QList<qint64>{3})); // silent again
        // What was listed from the old address stays, while 1 and 2 are only remembered.
        QCOMPARE(ids(watcher->recent()), (QList<qint64>{3}));
        list = Json::array({item(2), item(4)});
        poll();
        // 2 is known from the silent poll at the new address, so only 4 is added.
        QCOMPARE(shownIds(), (QList<qint64>{3, 4}));
    }

    void clicksAndPushes()
    {
        signIn();
        QSignalSpy taps(watcher.get(), &NotificationWatcher::tapped);
        watcher->start();
        poll();
        answer(Json::array({item(5, "handoff"), item(6)}));
        poll();

        // The payload has an outdated title and no `ref_id`, so the checks below can tell it from
        // the stored record.
        channel->fromHost("onTap", {{"id", 5}, {"type", "handoff"}, {"title", "舊標題"}});
        QCOMPARE(taps.count(), 1);
        auto n = taps.last().at(0).value<AppNotification>();
        QCOMPARE(n.id, qint64(5));
        QCOMPARE(n.refId, qint64(50)); // the stored notification, not the payload
        QVERIFY(!watcher->isUnseen(5));
        QCOMPARE(watcher->unseenHandoffs(), 0);

        // No longer in `recent`: rebuilt from the click.
        channel->fromHost("onTap", {{"id", "77"}, {"type", "booking_cancel"}, {"ref_id", 8}, {"body", "取消了"}});
        // The click gives the id as text and it is still read as 77.
        n = taps.last().at(0).value<AppNotification>();
        QCOMPARE(n.id, qint64(77));
        QCOMPARE(n.type, QStringLiteral("booking_cancel"));
        QCOMPARE(n.refId, qint64(8));
        QCOMPARE(n.body, QStringLiteral("取消了"));
        QVERIFY(!n.createdAt);

        // Another workspace's notice and other host calls are not this watcher's.
        channel->fromHost("onTap", {{"id", 900000001}, {"type", "oa:w2:booking"}});
        channel->fromHost("onToken", {{"id", 6}});
        // Still the two taps from before. The foreign type is passed over, and so is a call by
        // another name, even with an id this watcher knows.
        QCOMPARE(taps.count(), 2);

        // These three open nothing: a test push, one without a type and one whose type is no text.
        watcher->openFromPush({{"type", "test"}});
        watcher->openFromPush({{"ref_id", 3}});
        watcher->openFromPush({{"type", 4}});
        QCOMPARE(taps.count(), 2);
        watcher->openFromPush({{"type", "booking_new"}, {"ref_id", "31"}});
        n = taps.last().at(0).value<AppNotification>();
        // A push names the record it is about but no notification, so the id stays 0.
        QCOMPARE(n.id, qint64(0));
        QCOMPARE(n.refId, qint64(31));
        QCOMPARE(n.title, QString());
        QVERIFY(watcher->isUnseen(6)); // a push marks nothing seen

        watcher->dispose();
        channel->fromHost("onTap", {{"id", 6}, {"type", "booking_new"}});
        // The third tap was the push; after dispose the click on 6 is not heard, though 6 is still
        // in the list.
        QCOMPARE(taps.count(), 3);
    }

    void markSeenNotifiesOnlyOnChange()
    {
        signIn();
        watcher->start();
        poll();
        answer(Json::array({item(1, "handoff"), item(2), item(3)}));
        poll();
        QSignalSpy changed(watcher.get(), &NotificationWatcher::changed);
        // An id that is not in the list changes nothing, so no signal goes out.
        watcher->markSeen(42);
        QCOMPARE(changed.count(), 0);
        watcher->markSeenWhere([](const AppNotification &n) { return n.isBooking(); });
        // Two bookings were marked in one pass, and that gives one signal, not two. The same call
        // again finds nothing left to mark.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(watcher->unseenBookings(), 0);
        QCOMPARE(watcher->unseenHandoffs(), 1);
        watcher->markSeenWhere([](const AppNotification &n) { return n.isBooking(); });
        QCOMPARE(changed.count(), 1);
        watcher->markSeen(1);
        QCOMPARE(changed.count(), 2);
    }

    void readySentOncePerProcessAndHostWithoutEnd()
    {
        signIn();
        watcher->start();
        // Shares the native side with the first watcher. "ready" goes out once for the two of
        // them, but each start asks for permission.
        NotificationWatcher second(ws.get(), native.get());
        second.start();
        QCOMPARE(channel->count("ready"), 1);
        QCOMPARE(channel->count("requestAuthorization"), 2);

        // The host gives nothing: false and "unsupported".
        QCOMPARE(await(native->requestAuthorization()), false);
        QCOMPARE(await(native->authorizationStatus()), QStringLiteral("unsupported"));
        channel->answers.insert("authorizationStatus", "authorized");
        channel->answers.insert("requestAuthorization", true);
        QCOMPARE(await(native->authorizationStatus()), QStringLiteral("authorized"));
        QCOMPARE(await(native->requestAuthorization()), true);
        await(native->openSystemSettings());
        QCOMPARE(channel->count("openSettings"), 1);
    }

    void disposedOrDestroyedWhileInFlight()
    {
        signIn();
        watcher->start();
        // The silent first poll is done here, so item 9 would be shown if the watcher were still
        // live. Otherwise the missing "show" below would prove nothing.
        poll();
        cloud->script("GET /v1/notifications", FakeReply::ok({{"items", Json::array({item(9)})}}).after(200));
        QSignalSpy changed(watcher.get(), &NotificationWatcher::changed);
        auto task = watcher->pollNow();
        // The poll is already under way when pollNow returns, so dispose meets it in the middle.
        QVERIFY(watcher->busy());
        watcher->dispose();
        // The task still has to be awaited to its end; its answer arrives and is dropped, and
        // `busy` is cleared all the same.
        await(std::move(task));
        QVERIFY(!watcher->busy());
        QCOMPARE(changed.count(), 0);
        QVERIFY(channel->callsOf("show").isEmpty());
        QVERIFY(!watcher->timer().isActive());

        watcher = std::make_unique<NotificationWatcher>(ws.get(), native.get());
        watcher->start();
        // A reply that never comes, so the destruction is what has to end the task.
        cloud->script("GET /v1/notifications", FakeReply::hang());
        auto pending = watcher->pollNow();
        watcher.reset();
        await(std::move(pending)); // ends without touching the destroyed watcher
    }
};

// A core application without a GUI is enough, as notifications go to the fake channel. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestNotificationWatcher)
#include "tst_notification_watcher.moc"

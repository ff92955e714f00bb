/*
 * Tests the watcher that polls the user's other workspaces and turns rising counts into notices,
 * badges and pulses. A fake account server hands out worker tokens, a fake cloud service answers
 * the status requests, and a fake method channel records the notices and sends taps back. A test
 * sets the counts, runs a pass and compares what was shown with the pass before, so the order of
 * setCounts() and pass() carries the meaning. The first pass only sets the base line, which is why
 * many tests begin with one whose result is not looked at.
 */
#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/workspace_models.h"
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

// Builds the part of a status reply that carries counts: unread and manual sit under "inbox",
// pending bookings at the top level.
Json counts(qint64 unread, qint64 manual, qint64 pending)
{
    return Json{{"inbox", {{"unread", unread}, {"manual_open", manual}}}, {"bookings_pending", pending}};
}

} // namespace

class TestCrossOaWatcher : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud; // the service of "w2"
    // The notifications object points to the channel and the watcher to the notifications, so they
    // are declared in that order; members are destroyed in reverse and the watcher goes first.
    std::unique_ptr<FakeMethodChannel> channel;
    std::unique_ptr<NativeNotifications> native;
    std::unique_ptr<CrossOaWatcher> watcher;

    // Replaces the whole status, so each call has to set the bot's name again. The blanks around
    // the name check that it is trimmed before it appears in titles.
    void setCounts(qint64 unread, qint64 manual, qint64 pending)
    {
        cloud->status = counts(unread, manual, pending);
        cloud->status["line_bot"] = {{"display_name", " 小樹 "}, {"picture_url", "https://pic.example.com/a.png"}};
    }
    // Runs one pass to its end without the timer, which keeps the tests independent of real
    // waiting.
    void pass() { await(watcher->pollNow()); }
    // Returns the notices shown since init(), not just those of the last pass, so the sizes
    // expected in a test add up.
    QList<QVariantMap> shown() const { return channel->argsOf("show"); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        // The server takes its time from the test clock, so that both sides agree on it when a
        // test moves the clock.
        server->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        const std::string url = cloud->baseUrl().toString().toStdString();
        FakeAccount a;
        a.email = kEmail;
        a.password = "pw";
        // Each workspace stands for one rule. w1 is the current one, w2 is the normal target, w3
        // says "deployed" in its status but false in its flag, w4 is a draft, w5 gives neither
        // field nor a service address, and "ws:1" has a colon in its id.
        a.workspaces = Json::array({
            Json{{"id", "w1"}, {"shop_name", "本店"}, {"status", "deployed"}, {"worker_url", url}},
            Json{{"id", "w2"}, {"shop_name", "二店"}, {"status", "deployed"}, {"deployed", true}, {"worker_url", url}},
            Json{{"id", "w3"}, {"shop_name", "三店"}, {"status", "deployed"}, {"deployed", false}},
            Json{{"id", "w4"}, {"shop_name", "四店"}, {"status", "draft"}},
            Json{{"id", "w5"}, {"shop_name", ""}},
            Json{{"id", "ws:1"}, {"shop_name", "冒號店"}, {"deployed", false}},
        });
        rememberSignIn(a, "w1");
        startAuthController();
        QCOMPARE(auth->currentWorkspace()->id, QStringLiteral("w1"));
        channel = std::make_unique<FakeMethodChannel>();
        native = std::make_unique<NativeNotifications>(channel.get());
        watcher = std::make_unique<CrossOaWatcher>(auth.get(), native.get(), &nam);
        // Two bookings are pending from the start, so the tests also show that counts found on
        // first sight are not reported as new.
        setCounts(0, 0, 2);
        server->clearRequests();
    }
    // Takes things down from user to used: the watcher goes before the notifications, the channel
    // and the services it may still be talking to.
    void cleanup()
    {
        watcher.reset();
        native.reset();
        channel.reset();
        cloud.reset();
        stopAccountServer();
    }

    void countsOfAStatusReply_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        // A count given as text is read and 4.7 is cut to 4.
        QTest::newRow("inbox") << QByteArray(R"({"inbox":{"unread":3,"manual_open":"2"},"bookings_pending":4.7})")
                               << QString("OaCounts(unread: 3, manual: 2, pending: 4)");
        // The unread count at the top level is used when the inbox has none.
        QTest::newRow("top-level unread") << QByteArray(R"({"unread":5,"inbox":{"manual_open":1}})")
                                          << QString("OaCounts(unread: 5, manual: 1, pending: 0)");
        QTest::newRow("nothing readable") << QByteArray(R"({"inbox":[],"bookings_pending":"many"})")
                                          << QString("OaCounts(unread: 0, manual: 0, pending: 0)");
    }
    void countsOfAStatusReply()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        const Json reply = *parseJson(json);
        QCOMPARE(OaCounts::fromStatus(reply).toString(), text);
    }

    void activityComparesWithItsLowestCounts()
    {
        OaActivity a;
        // The first counts become the base line, so 3 unread messages give neither a mark nor a
        // badge.
        QVERIFY(!a.apply(OaCounts{3, 0, 0}).any());
        QVERIFY(!a.hasNew());
        QCOMPARE(a.badge(), 0);
        // A fall lowers the base line to 0. Without that the rise to 1 below would still lie under
        // the old 3 and go unnoticed.
        a.apply(OaCounts{0, 0, 0});
        QVERIFY(!a.hasNew());
        const OaDiff up = a.apply(OaCounts{1, 0, 0});
        QCOMPARE(up.unread, qint64(1));
        QVERIFY(a.hasNew());
        QCOMPARE(a.badge(), 1);
        QCOMPARE(a.pulse, 1);
        // Manual and pending both rise, but the pulse goes up by one for the whole step, from 1 to
        // 2. The badge is 1 unread plus 2 pending.
        a.apply(OaCounts{1, 4, 2});
        QCOMPARE(a.badge(), 3); // unread + pending; hand-overs are not added
        QCOMPARE(a.pulse, 2);
    }

    void onlyOtherDeployedWorkspacesArePolled()
    {
        QStringList ids;
        for (const auto &w : watcher->targets())
            ids.append(w.id);
        // w5 is polled because only an explicit sign of not being deployed rules a workspace out:
        // a false flag as for w3, or a draft status as for w4.
        QCOMPARE(ids, (QStringList{"w2", "w5"}));

        pass();
        QStringList asked;
        for (const auto &r : server->requestsFor("worker_token"))
            asked.append(requestWorkspaceId(r));
        // Sorted because only the set of workspaces matters here, not the order in which they are
        // asked.
        asked.sort();
        QCOMPARE(asked, (QStringList{"w2", "w5"}));
        const auto status = cloud->requestsFor("GET /v1/status");
        QCOMPARE(status.size(), 1);
        QVERIFY(status.first().header("Authorization").startsWith("Bearer "));
        QCOMPARE(status.first().header("Accept"), QByteArray("application/json"));
        // w5 has no cloud service: it failed alone, and without an activity it has no mark.
        QVERIFY(watcher->activityOf("w2"));
        QVERIFY(!watcher->activityOf("w5"));
        QVERIFY(!watcher->busy());
    }

    void growthRaisesNotices()
    {
        QSignalSpy changed(watcher.get(), &CrossOaWatcher::changed);
        pass();
        QVERIFY(shown().isEmpty()); // first sight raises nothing
        QCOMPARE(watcher->badgeOf("w2"), 0);
        QCOMPARE(watcher->nameOf("w2"), QStringLiteral("小樹"));
        QCOMPARE(watcher->activityOf("w2")->pictureUrl, QStringLiteral("https://pic.example.com/a.png"));
        // One signal for a whole pass, however many workspaces it covers.
        QCOMPARE(changed.count(), 1);

        // Pending goes from 2 to 5, so the notice speaks of 3 new and 5 in total. The badge shows
        // the full 5 and not the growth.
        setCounts(0, 0, 5);
        pass();
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().last().value("title").toString(), QStringLiteral("【小樹】新預約"));
        QCOMPARE(shown().last().value("body").toString(), QStringLiteral("有 3 筆新的預約等待確認（共 5 筆待確認）"));
        // The type carries the workspace id between "oa:" and the kind, which is what lets a tap
        // find its workspace again.
        QCOMPARE(shown().last().value("type").toString(), QStringLiteral("oa:w2:booking"));
        QCOMPARE(shown().last().value("thread").toString(), QStringLiteral("booking"));
        QCOMPARE(shown().last().value("ref_id").toLongLong(), qint64(0));
        QCOMPARE(watcher->badgeOf("w2"), 5);
        QCOMPARE(watcher->pulseOf("w2"), 1);
        QCOMPARE(watcher->otherTotal(), 5);
        QCOMPARE(watcher->pulseTotal(), 1);

        // Two counts rise in one pass, which gives two notices, the booking first, and makes 3 in
        // all. A rise of exactly one uses a wording without the number of new items.
        setCounts(0, 2, 6);
        pass();
        QCOMPARE(shown().size(), 3);
        QCOMPARE(shown().at(1).value("body").toString(), QStringLiteral("有新的預約等待確認（共 6 筆待確認）"));
        QCOMPARE(shown().at(2).value("title").toString(), QStringLiteral("【小樹】顧客要找真人客服"));
        QCOMPARE(shown().at(2).value("body").toString(), QStringLiteral("有 2 位顧客等待人工回覆（共 2 則待人工）"));
        QCOMPARE(shown().at(2).value("thread").toString(), QStringLiteral("booking"));

        setCounts(0, 3, 6);
        pass();
        QCOMPARE(shown().last().value("body").toString(), QStringLiteral("有顧客等待人工回覆（共 3 則待人工）"));

        // Unread alone: no notice, but a mark and a pulse.
        const int before = changed.count();
        setCounts(4, 3, 6);
        pass();
        QCOMPARE(shown().size(), 4);
        // Four passes brought growth so far, and each adds one pulse, however many counts rose in
        // it or whether a notice was shown.
        QCOMPARE(watcher->pulseOf("w2"), 4);
        QCOMPARE(changed.count(), before + 1);
        // Nothing changed at all: no notification of listeners.
        pass();
        QCOMPARE(changed.count(), before + 1);
    }

    void totalsSaturate()
    {
        // Two other workspaces whose badges are each clamped to INT_MAX already.
        watcher.reset();
        const std::string url = cloud->baseUrl().toString().toStdString();
        FakeAccount a;
        a.email = "chain@example.com";
        a.password = "pw";
        a.workspaces = Json::array({
            Json{{"id", "w1"}, {"shop_name", "本店"}, {"status", "deployed"}, {"worker_url", url}},
            Json{{"id", "w2"}, {"shop_name", "二店"}, {"deployed", true}, {"worker_url", url}},
            Json{{"id", "w3"}, {"shop_name", "三店"}, {"deployed", true}, {"worker_url", url}},
        });
        rememberSignIn(a, "w1");
        startAuthController();
        watcher = std::make_unique<CrossOaWatcher>(auth.get(), native.get(), &nam);
        setCounts(0, 0, 0);
        pass();
        // 2 to the power of 40 is far beyond an int. Each badge stops at the largest int, and
        // their sum has to stop there too, as adding two such values would overflow. The zero
        // counts before it set the base line.
        setCounts(1LL << 40, 0, 1LL << 40);
        pass();
        QCOMPARE(watcher->badgeOf("w2"), std::numeric_limits<int>::max());
        QCOMPARE(watcher->badgeOf("w3"), std::numeric_limits<int>::max());
        QCOMPARE(watcher->otherTotal(), std::numeric_limits<int>::max());
        QCOMPARE(watcher->pulseTotal(), 2);
    }

    void noticeIdsAndNames()
    {
        // The id is 900'000'000 plus ten times the last digits of the time in seconds, here 123,
        // plus a running number. Two notices in the same second thus get 900'001'230 and
        // 900'001'231 and do not replace each other.
        clock.set(QDateTime::fromSecsSinceEpoch(1'700'000'123));
        QCOMPARE(watcher->buildNotification("w2", "booking", 1, 1).id, qint64(900'001'230));
        QCOMPARE(watcher->buildNotification("w2", "booking", 1, 1).id, qint64(900'001'231));
        // Without a name from the bot the shop name is used, and an empty or unknown one falls
        // back to a fixed text.
        QCOMPARE(watcher->nameOf("w4"), QStringLiteral("四店"));
        QCOMPARE(watcher->nameOf("w5"), QStringLiteral("（未命名店家）"));
        QCOMPARE(watcher->nameOf("nope"), QStringLiteral("（未命名店家）"));
    }

    void seededWorkspaceReportsItsFirstChange()
    {
        Json raw = counts(0, 0, 2);
        raw["ok"] = true;
        raw["line_bot"] = {{"display_name", "樹"}, {"picture_url", "https://pic.example.com/b.png"}};
        QSignalSpy changed(watcher.get(), &CrossOaWatcher::changed);
        // Seeding hands over a status that is already known as the base line, without a signal.
        // The pass below then reports the rise from 2 to 3, which on first sight would have raised
        // nothing.
        watcher->seed("w2", CloudStatus::fromJson(raw));
        // A substitute status carries no real counts. As a base line of zeros it would make the
        // next real reply look like growth, so it is not taken.
        watcher->seed("w3", CloudStatus::substitute("壞了"));
        watcher->seed("w1", CloudStatus::fromJson(raw)); // the current one
        watcher->seed("w4", std::nullopt);
        QCOMPARE(changed.count(), 0);
        QVERIFY(watcher->activityOf("w2"));
        QVERIFY(!watcher->activityOf("w3"));
        QVERIFY(!watcher->activityOf("w1"));
        QCOMPARE(watcher->activityOf("w2")->pictureUrl, QStringLiteral("https://pic.example.com/b.png"));

        setCounts(0, 0, 3);
        pass();
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().last().value("body").toString(), QStringLiteral("有新的預約等待確認（共 3 筆待確認）"));
    }

    void rejectedTokenIsFetchedAgain()
    {
        pass();
        // The first pass asks once for w2 and once for w5.
        QCOMPARE(server->count("worker_token"), 2);
        QSignalSpy changed(watcher.get(), &CrossOaWatcher::changed);
        // The service now refuses the watcher's token. The pass must mark the error and drop the
        // stored credential, so that the next pass fetches a new one instead of repeating the
        // refused one.
        cloud->acceptedTokens = {"not-the-one"};
        pass();
        QVERIFY(watcher->activityOf("w2")->error);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!watcher->tokens().hasCredential("w2"));
        cloud->acceptedTokens.clear();
        pass();
        QCOMPARE(server->count("worker_token"), 3); // w2 asked again; w5's refusal is remembered
        QVERIFY(!watcher->activityOf("w2")->error);
    }

    void invalidSessionStopsTheWatcher()
    {
        watcher->start();
        QVERIFY(watcher->started());
        // Calls the server directly and bypasses the controller, which therefore still believes in
        // the session. The watcher learns of the loss only from the refusal in its own pass, and
        // stops polling.
        await(auth->api().logout(*auth->token())); // the account server forgets the session
        pass();
        QVERIFY(!watcher->started());
        QVERIFY(!watcher->timer().isActive());
    }

    void timing()
    {
        watcher->start();
        QVERIFY(watcher->foreground());
        // The first pass comes 3 seconds after the start; once a pass has ended the pause is 30
        // seconds.
        QCOMPARE(watcher->timer().intervalAsDuration(), std::chrono::milliseconds(3000));
        // Calls the timer's handler by hand, so the test need not wait for the 3 seconds.
        watcher->onTimer();
        QVERIFY(watcher->busy());
        QTRY_VERIFY(!watcher->busy());
        QVERIFY(watcher->timer().isActive());
        QCOMPARE(watcher->timer().intervalAsDuration(), std::chrono::milliseconds(30000));

        watcher->onApplicationState(Qt::ApplicationHidden);
        QVERIFY(!watcher->timer().isActive());
        watcher->onApplicationState(Qt::ApplicationSuspended);
        QVERIFY(!watcher->timer().isActive());
        // Inactive counts as foreground. Coming back from the background plans a pass after 1
        // second, and the step from inactive to active must not restart that wait.
        watcher->onApplicationState(Qt::ApplicationInactive);
        QVERIFY(watcher->timer().isActive());
        QCOMPARE(watcher->timer().intervalAsDuration(), std::chrono::milliseconds(1000));
        watcher->onApplicationState(Qt::ApplicationActive); // still the foreground: no change
        QCOMPARE(watcher->timer().intervalAsDuration(), std::chrono::milliseconds(1000));

        watcher->stop();
        QVERIFY(!watcher->timer().isActive());
        watcher->onApplicationState(Qt::ApplicationHidden);
        watcher->onApplicationState(Qt::ApplicationActive);
        QVERIFY(!watcher->timer().isActive()); // stopped stays stopped
    }

    void clickOpensTheOtherWorkspace_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("entry");
        // The kind follows the last colon, so "oa:ws:1:booking" gives the id "ws:1" and the kind
        // "booking". Cutting at the next colon would give the id "ws".
        QTest::newRow("booking, id with a colon") << "oa:ws:1:booking" << "ws:1" << "bookings.list";
        QTest::newRow("handoff") << "oa:w2:handoff" << "w2" << "inbox.all";
        // This row and the three after it must leave the selection and the pending route alone:
        // the workspace is unknown, a part is missing, or the type lacks the "oa:" prefix.
        QTest::newRow("unknown workspace") << "oa:gone:booking" << "" << "";
        QTest::newRow("no kind") << "oa:w2" << "" << "";
        QTest::newRow("empty id") << "oa::booking" << "" << "";
        QTest::newRow("feed notice") << "handoff" << "" << "";
    }
    void clickOpensTheOtherWorkspace()
    {
        QFETCH(QString, type);
        QFETCH(QString, workspace);
        QFETCH(QString, entry);
        // One pass first, so that w2 has an activity which the switch to it can remove.
        setCounts(0, 0, 1);
        pass();
        watcher->start();
        QSignalSpy changed(watcher.get(), &CrossOaWatcher::changed);
        channel->fromHost("onTap", {{"id", 900000001}, {"type", type}});
        if (workspace.isEmpty()) {
            QVERIFY(!watcher->pendingRoute());
            QCOMPARE(auth->selectedWorkspaceId(), std::optional<QString>("w1"));
            QCOMPARE(changed.count(), 0);
            return;
        }
        QCOMPARE(auth->selectedWorkspaceId(), std::optional<QString>(workspace));
        // The route is kept for the workspace it was made for: asking for w1 returns nothing and
        // leaves it in place. The right workspace gets it once, so a later visit does not open the
        // page again.
        QVERIFY(!watcher->takePendingRoute("w1"));
        QCOMPARE(watcher->takePendingRoute(workspace), std::optional<QString>(entry));
        QVERIFY(!watcher->takePendingRoute(workspace));
        // The new current workspace has no activity of its own any more.
        QVERIFY(!watcher->activityOf(workspace));
        QCOMPARE(watcher->badgeOf("w2"), 0);
        QVERIFY(changed.count() >= 1);
        // The switch sets off an account check; it is left to finish before the test takes the
        // server away.
        QTRY_VERIFY(!auth->checking());
    }

    void destroyedDuringAPass()
    {
        // The first pass fetches the token, so the second can go on to the status request, which
        // is then left without an answer.
        pass();
        cloud->script("GET /v1/status", FakeReply::hang());
        auto running = watcher->pollNow();
        QVERIFY(watcher->busy());
        // Destroyed with a request open. The await must still come to an end, although the reply
        // never arrives and the watcher is gone.
        watcher.reset();
        await(std::move(running));
    }
};

QTEST_GUILESS_MAIN(TestCrossOaWatcher)
#include "tst_cross_oa_watcher.moc"

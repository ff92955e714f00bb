/*
 * Runs a ConvController against a fake cloud and checks how it loads, polls, sends, patches and
 * merges one inbox conversation. Each test seeds conversation 12 in the store, builds the
 * controller from that stored copy, drives it, and compares what it shows with the requests that
 * reached the cloud. The order matters: init() serves the store and signs in, seed() fills the
 * store, and makeController() or loaded() comes after, because the controller starts from what the
 * store holds at that moment. A scripted reply answers one request in place of the store, and
 * request counts start at the last clearRequests().
 */
#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "models/inbox/inbox_conv_controller.h"
#include "test_util.h"
#include "models/inbox/server_clock.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

constexpr qint64 kConv = 12;
const QString kMessages = QStringLiteral("GET /v1/conversations/12/messages");
const QString kDetail = QStringLiteral("GET /v1/conversations/12");
const QString kPost = QStringLiteral("POST /v1/conversations/12/messages");
const QString kPatch = QStringLiteral("PATCH /v1/conversations/12");

// Keeps the order of the list, so comparing the result checks the sorting of the messages as well
// as which ones are there.
QList<qint64> idsOf(const QList<Message> &list)
{
    QList<qint64> out;
    for (const Message &m : list)
        out.append(m.id);
    return out;
}

} // namespace

// The fixture base supplies cloud, api, auth, ws and clock, which are used below without being
// declared here. QObject has to stay the first base, as moc requires.
class TestInboxConvController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeInboxStore *store = nullptr;
    // Declared before ctl, which is given a raw pointer to it. Members are destroyed in reverse
    // order, so the controller goes first even if cleanup() has not run.
    std::unique_ptr<ServerClock> serverClock;
    std::unique_ptr<ConvController> ctl;
    // The controller asks for this through a callback, so a test can hide the inbox halfway by
    // setting it to false. init() turns it on again for the next test.
    bool active = true;
    QList<Conversation> adopted; // every onConversation call

    // Conversation 12 with `count` incoming messages (ids 1…count) and the given members.
    void seed(int count, Json members = Json::object())
    {
        // Later expectations rest on these values: version 3 is what the first patch must send and
        // what makes a list copy of version 2 stale, and unread 2 is what a read mark or a reply
        // must bring to 0.
        Json c = {{"id", kConv}, {"line_user_id", "U12"}, {"display_name", "陳小姐"}, {"picture_url", "https://p/1"},
                  {"status", "pending"}, {"mode", "auto"}, {"unread", 2}, {"tags", Json::array({"VIP"})}, {"version", 3}};
        // Runs after the defaults are set, so a given member replaces the default of the same
        // name, and one without a default, such as "reply_expires_at", is added.
        for (auto it = members.begin(); it != members.end(); ++it)
            c[it.key()] = it.value();
        store->addConversation(c);
        // Ids start at 1, so after seed(3) the newest known id is 3 and a poll asks for "after=3".
        // With a count of 0 the conversation exists but has no messages.
        for (int i = 1; i <= count; ++i)
            store->addMessage(kConv, {{"id", i}, {"direction", "in"}, {"text", "m" + std::to_string(i)}});
    }

    void makeController()
    {
        // The conversation is copied out of the store here, so seed() must have run. Both
        // callbacks capture this and read or write the test's fields, which therefore have to
        // outlive the controller.
        ctl = std::make_unique<ConvController>(
            api.get(), serverClock.get(), Conversation::fromJson(store->conversation(kConv)), [this] { return active; },
            [this](const Conversation &c) { adopted.append(c); });
    }

    // A controller after its first load, without the read mark and the timer.
    void loaded()
    {
        // Calls retryInitial() instead of start(), then forgets the requests and adopted copies of
        // the load, so a test counts from zero what its own steps cause.
        makeController();
        await(ctl->retryInitial());
        QVERIFY(!ctl->loading());
        cloud->clearRequests();
        adopted.clear();
    }

    QStringList messageQueries() const
    {
        // One entry per message request, in the order received. An empty string stands for a
        // request without a query, which is how a full poll is told from an "after=" one.
        QStringList out;
        for (const RecordedRequest &r : cloud->requestsFor(kMessages))
            out.append(QString::fromUtf8(r.rawQuery));
        return out;
    }

    QStringList routes() const
    {
        // Method and path without the query, in order of arrival, so that the result can be
        // compared with the k… route constants.
        QStringList out;
        for (const RecordedRequest &r : cloud->requests())
            out.append(QString::fromLatin1(r.method) + u' ' + r.path);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        // The fake cloud takes its time from the fixture's clock, so both sides of a test agree on
        // what time it is.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        store = FakeInboxStore::serve(*cloud);
        signInTo(shopWorkspace());
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        // Comes after the check that sign-in reached Ready, because the workspace is dereferenced
        // here.
        serverClock = std::make_unique<ServerClock>(ws->clock());
        active = true;
        adopted.clear();
    }

    void cleanup()
    {
        // The controller goes before the clock and the workspace, since it was built with pointers
        // to the server clock and the api.
        ctl.reset();
        serverClock.reset();
        endWorkspace();
    }

    void startLoadsReadsAndPolls()
    {
        seed(3, {{"reply_expires_at", clock.now().toSecsSinceEpoch() + 20}});
        store->serverTime = [this] { return clock.now().toSecsSinceEpoch() + 10.0; };
        makeController();
        // The controller counts as loading from construction, before any request is sent, so a
        // view never sees an empty conversation that looks finished.
        QVERIFY(ctl->loading());
        ctl->start();
        // start() gives nothing to await, so the test spins the event loop until messages, detail
        // and read mark have all come in. Waiting for loading() alone could let the checks below
        // run before the detail is there.
        QTRY_VERIFY(!ctl->loading() && ctl->detail() && ctl->conversation().unread == 0);
        QCOMPARE(idsOf(ctl->messages()), (QList<qint64>{1, 2, 3}));
        QVERIFY(!ctl->hasMore());
        QVERIFY(!ctl->error());
        QCOMPARE(cloud->count("POST /v1/conversations/12/read"), 1);
        QCOMPARE(store->conversation(kConv)["unread"], Json(0));
        QCOMPARE(ctl->detail()->contact.lineUserId, "U12");
        QVERIFY(!adopted.isEmpty());
        QCOMPARE(adopted.last().unread, 0);
        // The detail's "server_time" set the clock 10.5 s ahead.
        QCOMPARE(serverClock->offsetMs(), 10'500);
        QVERIFY(ctl->pollTimer().isActive());
        QCOMPARE(ctl->pollTimer().interval(), 15000);

        // A failing first load shows its text; the retry clears it.
        cloud->script(kMessages, FakeReply::error(500, "boom", "壞了"));
        // The error text comes from the server's reply, and the failed reload leaves the three
        // messages on show. The script is used up by this call, so the next retry reaches the
        // store and succeeds.
        await(ctl->retryInitial());
        QCOMPARE(ctl->error(), QStringLiteral("壞了"));
        QCOMPARE(idsOf(ctl->messages()), (QList<qint64>{1, 2, 3}));
        await(ctl->retryInitial());
        QVERIFY(!ctl->error());

        ctl->dispose();
        QVERIFY(!ctl->pollTimer().isActive());
    }

    void pollQueries()
    {
        seed(3);
        loaded();
        // Each sixth poll is a full one without "after". Twelve polls therefore give five
        // "after=3", one empty query, and the same again, and the two empty ones account for the
        // two detail reads.
        for (int i = 0; i < 12; ++i)
            await(ctl->poll());
        QCOMPARE(ctl->pollCount(), 12);
        const QString after = QStringLiteral("after=3");
        QCOMPARE(messageQueries(), (QStringList{after, after, after, after, after, "", after, after, after, after, after, ""}));
        // The detail is reloaded only after a full poll (nothing new came).
        QCOMPARE(cloud->count(kDetail), 2);

        // Guards: an inactive list stops timer polls, not forced ones.
        cloud->clearRequests();
        active = false;
        await(ctl->poll());
        QCOMPARE(cloud->count(kMessages), 0);
        // The timer's slot is called directly instead of waiting 15 s. It returns no task to
        // await, so one turn of the event loop gives a wrongly started poll the chance to show up
        // as a request.
        ctl->onPollTimer();
        QTest::qWait(0);
        QCOMPARE(cloud->count(kMessages), 0);
        await(ctl->poll(true));
        QCOMPARE(cloud->count(kMessages), 1);
    }

    void pollWithoutKnownMessages()
    {
        seed(0);
        loaded();
        // With no message there is no id to put after "after=", so even the first polls, which
        // would otherwise be incremental, ask for the full page.
        for (int i = 0; i < 3; ++i)
            await(ctl->poll());
        QCOMPARE(messageQueries(), (QStringList{"", "", ""}));
    }

    void newIncomingMessages()
    {
        seed(3);
        loaded();
        // The new message gets id 4. Finding it in an "after=3" answer makes the poll mark the
        // conversation read and reload the detail at once, without waiting for the sixth poll.
        store->receive(kConv, QStringLiteral("在嗎？"));
        await(ctl->poll());
        QCOMPARE(idsOf(ctl->messages()), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(cloud->count("POST /v1/conversations/12/read"), 1);
        QCOMPARE(cloud->count(kDetail), 1);

        // While the inbox is hidden a forced poll merges but does not mark read.
        cloud->clearRequests();
        active = false;
        store->receive(kConv, QStringLiteral("哈囉"));
        await(ctl->poll(true));
        QCOMPARE(idsOf(ctl->messages()).last(), 5);
        QCOMPARE(cloud->count("POST /v1/conversations/12/read"), 0);
        QCOMPARE(cloud->count(kDetail), 1);
        // The first message was already marked read, which set the count to 0, so the one that
        // arrived while hidden brings it to 1. The detail read carries that count to the
        // controller.
        QCOMPARE(ctl->conversation().unread, 1);
    }

    void timerPollWaitsForSends()
    {
        seed(3);
        loaded();
        // The delay keeps the post unanswered while both polls run. Without it the send could
        // finish first and the skipped poll would prove nothing.
        store->delaysMs.insert(kPost, 300);
        auto sending = ctl->send(QStringLiteral("a"), false);
        // Counted as soon as send() returns, before its answer, so a poll started right afterwards
        // already sees the send and gives way. A forced poll goes out regardless.
        QCOMPARE(ctl->sendsInFlight(), 1);
        await(ctl->poll());
        QCOMPARE(cloud->count(kMessages), 0);
        await(ctl->poll(true));
        QCOMPARE(cloud->count(kMessages), 1);
        await(std::move(sending));
        QCOMPARE(ctl->sendsInFlight(), 0);
        QVERIFY(ctl->pending().isEmpty());
    }

    void sendsAndRetries()
    {
        seed(3);
        loaded();
        // "a" meets a busy service; "b" goes through.
        store->intercept = [](const QString &route, const RecordedRequest &r) -> std::optional<FakeReply> {
            if (route == kPost && jsonString(member(*r.json, "text")) == "a")
                return FakeReply::raw("<html>busy</html>", 503);
            return std::nullopt;
        };
        auto a = ctl->send(QStringLiteral("a"), false);
        auto b = ctl->send(QStringLiteral("b"), false);
        // Unsent messages get negative ids counting down, apart from the positive ids the store
        // gives. Both wait in pending() at once, each with its own request key, so one answer
        // cannot settle the other.
        QCOMPARE(idsOf(ctl->pending()), (QList<qint64>{-1, -2}));
        QVERIFY(ctl->pending()[0].requestKey && ctl->pending()[1].requestKey);
        QVERIFY(*ctl->pending()[0].requestKey != *ctl->pending()[1].requestKey);
        QCOMPARE(ctl->pending()[0].localState, LocalSendState::sending);
        await(std::move(a));
        await(std::move(b));

        QCOMPARE(ctl->pending().size(), 1);
        const Message failed = ctl->pending().first();
        QCOMPARE(failed.text, "a");
        QCOMPARE(failed.localState, LocalSendState::failed);
        QVERIFY(failed.isFailed());
        // The 503 body is HTML and holds no error text to show, so the message is built from the
        // status code. Compare the scripted error below, whose own text is shown unchanged.
        QCOMPARE(failed.error, "雲端客服暫時無法使用（503）");
        QCOMPARE(ctl->messages().last().text, "b");

        // The retry sends the same key; a repeat of it is stored once.
        store->intercept = nullptr;
        cloud->clearRequests();
        // failed is a copy, so it can be retried again after the first retry has removed the entry
        // from pending(). The second post stands for a repeat whose first answer was lost: same
        // key, and the store still holds one "a".
        await(ctl->retryLocal(failed));
        await(ctl->retryLocal(failed));
        const auto posts = cloud->requestsFor(kPost);
        QCOMPARE(posts.size(), 2);
        for (const RecordedRequest &r : posts)
            QCOMPARE(jsonString(member(*r.json, "request_key")), *failed.requestKey);
        int stored = 0;
        for (const Json &m : store->messages(kConv))
            stored += jsonString(member(m, "text")) == "a";
        QCOMPARE(stored, 1);
        QVERIFY(ctl->pending().isEmpty());

        // A message the server failed to deliver is sent again as a new one.
        store->sentStatus = QStringLiteral("failed");
        await(ctl->send(QStringLiteral("c"), false));
        // This one was accepted and has a server id, so it sits in messages() and not in
        // pending(). Its retry posts a new message with a higher id and records the old id in
        // retried().
        const Message serverFailed = ctl->messages().last();
        QVERIFY(serverFailed.isFailed());
        store->sentStatus = QStringLiteral("sent");
        cloud->clearRequests();
        await(ctl->retryServerFailed(serverFailed));
        QVERIFY(ctl->retried().contains(serverFailed.id));
        QCOMPARE(jsonString(member(*cloud->requestsFor(kPost).first().json, "text")), "c");
        QVERIFY(ctl->messages().last().id > serverFailed.id);

        // A failed local message can be dropped.
        cloud->script(kPost, FakeReply::error(500, "x", "不行"));
        await(ctl->send(QStringLiteral("d"), false));
        QCOMPARE(ctl->pending().first().error, "不行");
        ctl->discardLocal(ctl->pending().first());
        QVERIFY(ctl->pending().isEmpty());
    }

    void sendWithoutStoredMessage()
    {
        seed(3);
        loaded();
        store->omitSentMessage = true;
        await(ctl->send(QStringLiteral("好的"), false));
        // The post is answered without the message, so the controller fetches it with a poll after
        // id 3. Two detail reads follow, and the exact list would reveal an extra or a missing
        // request.
        QCOMPARE(routes(), (QStringList{kPost, kMessages, kDetail, kDetail}));
        QCOMPARE(messageQueries(), QStringList{"after=3"});
        QCOMPARE(ctl->messages().last().text, "好的");
    }

    void replyTakesOverAtOnce()
    {
        seed(3, {{"reply_expires_at", clock.now().toSecsSinceEpoch() + 20}});
        loaded();
        // The detail reload fails, so what shows is the controller's own copy.
        cloud->script(kDetail, FakeReply::error(500, "x", "壞了"));
        await(ctl->send(QStringLiteral("馬上幫您確認"), false));
        const Conversation c = ctl->conversation();
        // The seed was "auto", "pending" and unread 2 with a reply token good for 20 s. Sending
        // alone turns that into "manual", "open" and 0, and clears the expiry because the token
        // has been spent.
        QCOMPARE(c.mode, "manual");
        QCOMPARE(c.status, "open");
        QCOMPARE(c.unread, 0);
        QVERIFY(!c.replyExpiresAt);
        QCOMPARE(c.lastMessage, "馬上幫您確認");
        QCOMPARE(c.lastMessageAt, clock.now());
        QCOMPARE(adopted.last(), c);
        QCOMPARE(ctl->detailError(), QStringLiteral("壞了"));
        // The message went out with the free reply token.
        QCOMPARE(ctl->messages().last().delivery, "reply");

        // A note leaves the conversation as it was.
        seed(3);
        loaded();
        const Conversation before = ctl->conversation();
        // The detail read fails here as well. Otherwise a reload could put back the stored values
        // and hide a local change that a note must not make.
        cloud->script(kDetail, FakeReply::error(500, "x", "壞了"));
        await(ctl->send(QStringLiteral("內部備註"), true));
        QCOMPARE(ctl->conversation(), before);
        QCOMPARE(cloud->count("POST /v1/conversations/12/notes"), 1);
        QCOMPARE(ctl->messages().last().direction, "note");
    }

    void mergeKeepsDelivery()
    {
        seed(6);
        store->addMessage(kConv, {{"id", 7}, {"direction", "out"}, {"text", "x"}, {"delivery", "reply"}});
        loaded();
        // The page comes newest first and overlaps the known messages. Message 7 returns with new
        // text but no "delivery": the text is replaced, the earlier "reply" stays, and 8 is placed
        // after it.
        const Json page = Json::array({Json{{"id", 8}, {"direction", "out"}, {"text", "y"}, {"delivery", "push"}},
                                       Json{{"id", 7}, {"direction", "out"}, {"text", "x2"}}});
        cloud->script(kMessages, FakeReply::ok({{"items", page}}));
        await(ctl->poll());
        QCOMPARE(messageQueries(), QStringList{"after=7"});
        QCOMPARE(idsOf(ctl->messages()), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(ctl->messages()[6].text, "x2");
        QCOMPARE(ctl->messages()[6].delivery, "reply");
        QCOMPARE(ctl->messages()[7].delivery, "push");

        // An unreadable page changes nothing.
        cloud->script(kMessages, FakeReply::ok({{"items", Json::array({1})}}));
        // The item is a number instead of an object. The poll ends without an exception, and the
        // eight messages stay.
        await(ctl->poll());
        QCOMPARE(ctl->messages().size(), 8);
    }

    void olderPages()
    {
        seed(99);
        loaded();
        // A page holds 50 messages, so of 99 the first load gives ids 50 to 99. The next request
        // asks for "before=50" and gets the remaining 49, and that short page is what ends the
        // paging.
        QCOMPARE(ctl->messages().size(), 50);
        QCOMPARE(ctl->messages().first().id, 50);
        QVERIFY(ctl->hasMore());

        cloud->script(kMessages, FakeReply::error(500, "x", "壞了"));
        // A failed older page must leave hasMore() set and loadingOlder() cleared. If either went
        // wrong, the next loadOlder() would be refused and the history could not be reached.
        await(ctl->loadOlder());
        QVERIFY(ctl->hasMore());
        QVERIFY(!ctl->loadingOlder());

        await(ctl->loadOlder());
        QCOMPARE(messageQueries().last(), "before=50");
        QCOMPARE(ctl->messages().size(), 99);
        QVERIFY(!ctl->hasMore());
        cloud->clearRequests();
        await(ctl->loadOlder());
        QCOMPARE(cloud->count(kMessages), 0);
    }

    void firstPageSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("49") << 49 << false;
        // A full page is taken as a sign that more may follow, even though exactly 50 exist and
        // nothing is left. One message fewer settles the question without another request.
        QTest::newRow("50") << 50 << true;
    }
    void firstPageSize()
    {
        QFETCH(int, count);
        seed(count);
        loaded();
        QTEST(ctl->hasMore(), "hasMore");
    }

    void patches()
    {
        seed(3);
        loaded();
        await(ctl->patch({{"status", "closed"}, {"resolution", "resolved"}}));
        const Json body = *cloud->requestsFor(kPatch).last().json;
        // The caller gives two members and the controller adds the version it holds, 3. The answer
        // raises that to 4, which the next patch will send.
        QCOMPARE(body, (Json{{"status", "closed"}, {"resolution", "resolved"}, {"version", 3}}));
        QCOMPARE(ctl->conversation().status, "closed");
        QCOMPARE(ctl->conversation().version, 4);
        QCOMPARE(adopted.last().status, "closed");

        // Somebody else changed it: the conflict reaches the caller.
        store->addConversation({{"id", kConv}, {"line_user_id", "U12"}, {"version", 9}});
        // The stored version is now 9 while the controller still sends 4, so the store refuses
        // with 409. The exception has to come out of the task, where the caller can react to it.
        const auto conflict = awaitFailure(ctl->patch({{"mode", "manual"}}));
        QVERIFY(failureIs<ApiException>(conflict, [](const ApiException &e) { QCOMPARE(e.status, 409); }));

        // A bare conversation without tags keeps the current ones.
        cloud->script(kPatch, FakeReply::ok({{"id", kConv}, {"status", "closed"}}));
        const QStringList tags = ctl->conversation().tags;
        await(ctl->patch({{"status", "closed"}}));
        QCOMPARE(ctl->conversation().tags, tags);
        QCOMPARE(ctl->conversation().displayName, "陳小姐");

        // Neither a conversation nor an id: the detail is reloaded.
        cloud->clearRequests();
        cloud->script(kPatch, FakeReply::ok());
        await(ctl->patch({{"mode", "auto"}}));
        QCOMPARE(cloud->count(kDetail), 1);
        QCOMPARE(ctl->conversation().version, 9);
    }

    // A detail read that set out before a change and answers after it: the change stays, and the
    // next change carries the version the first one gave.
    void detailReadBeforeAChange()
    {
        seed(3);
        store->setBookings(kConv, Json::array({Json{{"id", 70}, {"service_name", "剪髮"}}}));
        loaded();
        // Taken while the store is still at version 3, so the held reply carries the state from
        // before the patch, together with a phone number and a booking the controller has not seen
        // yet.
        const Json before = {{"conversation", store->conversation(kConv)},
                             {"contact", {{"line_user_id", "U12"}, {"phone", "0911"}}},
                             {"bookings", store->bookings(kConv)}};
        cloud->script(kDetail, FakeReply::ok(before).heldUntil(QStringLiteral("detail")));
        auto reading = ctl->refreshDetail();
        // The patch may start only once the read has reached the cloud. Without this wait the two
        // could go out the other way round and the race would not be tested.
        QVERIFY(waitUntil([this] { return cloud->count(kDetail) == 1; }));
        await(ctl->patch({{"mode", "manual"}, {"status", "open"}}));
        QCOMPARE(ctl->conversation().version, 4);

        cloud->release(QStringLiteral("detail"));
        await(std::move(reading));
        QCOMPARE(ctl->conversation().mode, "manual");
        QCOMPARE(ctl->conversation().status, "open");
        QCOMPARE(ctl->conversation().version, 4);
        QCOMPARE(adopted.last().version, 4);
        QVERIFY(ctl->detail());
        // The stale answer is split: its conversation, version 3, is dropped in favour of version
        // 4, while contact and bookings are still taken. Dropping the whole reply would lose the
        // phone number.
        QCOMPARE(ctl->detail()->contact.phone, "0911");
        QCOMPARE(ctl->detail()->bookings.size(), 1);
        QCOMPARE(ctl->detail()->conversation.version, 4);

        await(ctl->patch({{"status", "closed"}}));
        QCOMPARE(member(*cloud->requestsFor(kPatch).last().json, "version"), Json(4));
        QCOMPARE(ctl->conversation().status, "closed");
        QCOMPARE(ctl->conversation().version, 5);
    }

    void listCopies()
    {
        seed(3);
        loaded();
        Conversation older = ctl->conversation();
        // One below the seeded version 3, so the whole copy is ignored, its last message included.
        older.version = 2;
        older.lastMessage = QStringLiteral("舊");
        ctl->updateFromList(older);
        QVERIFY(ctl->conversation().lastMessage != "舊");

        // Same version, same last message, nothing unread: adopted without a poll; the list's
        // empty name and missing staff link do not erase what is known.
        Conversation same = Conversation::fromJson(store->conversation(kConv));
        same.unread = 0;
        same.displayName.clear();
        same.resolution = QStringLiteral("x");
        // The staff link is set before the list copy arrives, and that copy has none. With equal
        // versions the copy is adopted, as "x" shows, but it must not clear the 5.
        ctl->applyStaff(5);
        ctl->updateFromList(same);
        QCOMPARE(ctl->conversation().resolution, "x");
        QCOMPARE(ctl->conversation().displayName, "陳小姐");
        QCOMPARE(ctl->conversation().staffMemberId, 5);
        // Gives a poll that the update might have queued the chance to run before the requests are
        // counted.
        QTest::qWait(0);
        QCOMPARE(cloud->count(kMessages), 0);

        // A new last message makes it poll.
        store->receive(kConv, QStringLiteral("新訊息"));
        ctl->updateFromList(Conversation::fromJson(store->conversation(kConv)));
        QTRY_COMPARE(idsOf(ctl->messages()).last(), 4);

        ctl->applyTags({QStringLiteral("新客")});
        QCOMPARE(adopted.last().tags, QStringList{"新客"});
    }

    void disposeStopsEverything()
    {
        seed(3);
        makeController();
        QSignalSpy changes(ctl.get(), &ConvController::changed);
        auto first = ctl->retryInitial();
        auto detail = ctl->refreshDetail();
        auto sending = ctl->send(QStringLiteral("x"), false);
        // Counted after all three calls have begun, since starting them may itself emit changed().
        // From dispose() on, the number must not grow, although the answers still arrive and the
        // tasks still finish.
        const int before = changes.count();
        ctl->dispose();
        await(std::move(first));
        await(std::move(detail));
        await(std::move(sending));
        QVERIFY(ctl->messages().isEmpty());
        QVERIFY(!ctl->detail());
        QCOMPARE(ctl->pending().size(), 1);
        // The answer to the post is ignored after dispose(), so the entry is neither removed nor
        // marked failed and unread keeps its seeded 2.
        QCOMPARE(ctl->pending().first().localState, LocalSendState::sending);
        QCOMPARE(ctl->conversation().unread, 2);
        QCOMPARE(changes.count(), before);
        QVERIFY(adopted.isEmpty());
        // Nothing new starts.
        cloud->clearRequests();
        await(ctl->poll(true));
        await(ctl->loadOlder());
        QCOMPARE(cloud->requests().size(), 0);

        // Destroyed while a request is in flight: nothing is delivered, nothing crashes.
        makeController();
        auto task = ctl->send(QStringLiteral("y"), false);
        // Here the object itself is gone while its task is suspended. The task must still finish
        // when awaited, without touching the controller or calling the adoption callback.
        ctl.reset();
        await(std::move(task));
        QVERIFY(adopted.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInboxConvController)
#include "tst_inbox_conv_controller.moc"

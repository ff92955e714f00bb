// The broadcast editor's cloud side against the broadcast routes over HTTP on 127.0.0.1.
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "models/broadcast/broadcast_editor_controller.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

QList<BroadcastMessage> textMessages(const QString &text)
{
    BroadcastMessage m;
    m.type = u"text"_s;
    m.text = text;
    return {m};
}

// A coroutine that finishes at once, for hooks that must return a task. The answer is taken by
// value, so it lives in the coroutine's own frame.
QCoro::Task<bool> answerWith(bool answer) { co_return answer; }

} // namespace

// Each test gets its own fake service and signed-in workspace from init. It then drives one
// controller through real requests and looks at three things: the value returned, the notices
// shown in snacks, and what the service has stored.
class TestBroadcastEditorController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;
    // The controllers use it through a raw pointer. They are locals of the tests, so they are gone
    // before cleanup resets it.
    std::unique_ptr<BroadcastApi> bapi;
    QStringList snacks; // "!" in front of an error

    // Only the notice hook is set up for every test; the tests that expect a question install the
    // asking hooks themselves.
    std::unique_ptr<BroadcastEditorController> make(std::optional<Broadcast> b = std::nullopt)
    {
        auto ctl = std::make_unique<BroadcastEditorController>(bapi.get(), std::move(b));
        ctl->hooks().snack = [this](const QString &text, bool error) { snacks << (error ? u"!"_s : QString()) + text; };
        return ctl;
    }

    // Waits for the save to finish. The title and the empty segment are fixed, so calls differ
    // only in their message text.
    std::optional<qint64> save(BroadcastEditorController &ctl, const QString &text, bool quiet = false)
    {
        return await(ctl.save(u"春季"_s, CustomerSegment(), textMessages(text), quiet));
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the service has to run before its routes are added, and BroadcastApi
        // is built on the api of the workspace signed in just before.
        QVERIFY(startCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        // The 120 people in the estimates and texts of the send tests come from this number.
        broadcasts->defaultCount = 120;
        signInTo(shopWorkspace());
        bapi = std::make_unique<BroadcastApi>(api.get());
        snacks.clear();
    }

    void cleanup()
    {
        // Goes before the workspace ends, since it was built on a pointer to the workspace's api.
        bapi.reset();
        endWorkspace();
    }

    // Created once, then changed; a failed save says so and keeps what was stored.
    void savesOnceThenUpdates()
    {
        auto ctl = make();
        QSignalSpy stored(ctl.get(), &BroadcastEditorController::broadcastChanged);
        QCOMPARE(save(*ctl, u"嗨"_s), std::optional<qint64>(1));
        // The second save carries the id of the first, so it changes that broadcast. Being quiet,
        // it shows no notice, which is why a single "saved" text is expected further down.
        QCOMPARE(save(*ctl, u"你好"_s, true), std::optional<qint64>(1));
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(broadcasts->stored().at(1).body["messages"][0]["text"], "你好");
        // One signal for each save that was stored.
        QCOMPARE(stored.size(), 2);
        QVERIFY(ctl->touched());
        QVERIFY(!ctl->busy());
        // Replaces the service's answer to the update with a refusal, whose own text then appears
        // in the notice.
        cloud->script(u"PUT /v1/broadcasts/1"_s, FakeReply::error(409, u"not_editable"_s, u"不能改"_s));
        QCOMPARE(save(*ctl, u"再改"_s), std::optional<qint64>());
        QCOMPARE(snacks, (QStringList{u"已儲存草稿"_s, u"!儲存失敗：不能改"_s}));
        QCOMPARE(ctl->broadcast()->id, qint64(1));
    }

    void createdWithoutIdIsAFailedSave()
    {
        auto ctl = make();
        // A successful answer, but without an id there is nothing later saves could refer to. It
        // is reported as a failure and the controller takes over no broadcast.
        cloud->script(u"POST /v1/broadcasts"_s, FakeReply::ok({{"broadcast", {{"status", "draft"}}}}));
        QCOMPARE(save(*ctl, u"嗨"_s), std::optional<qint64>());
        QCOMPARE(snacks, QStringList{u"!儲存失敗：雲端客服回應格式錯誤（缺少群發編號）"_s});
        QVERIFY(!ctl->broadcast());
    }

    // "返回列表" with choices not stored asks first: declined it stays, confirmed it closes. Choices
    // a save stored, blanks around the title and a broadcast that can no longer change leave at once.
    void leavingAsksForUnsavedChoices_data()
    {
        // Names the edit made to the opened choices in the test body; an empty name changes
        // nothing.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << u""_s << false;
        QTest::newRow("scheduled with a time") << u"schedule"_s << true;
        // Choosing to schedule is already an unsaved choice, even before a time is picked.
        QTest::newRow("scheduled, no time yet") << u"mode"_s << true;
        QTest::newRow("a test user id") << u"test id"_s << true;
        QTest::newRow("the title") << u"title"_s << true;
        QTest::newRow("blanks around the title") << u"blanks"_s << false;
        QTest::newRow("a message typed") << u"message"_s << true;
        // An empty message holds nothing that could be lost, so adding one does not count.
        QTest::newRow("a blank message added") << u"blank message"_s << false;
        QTest::newRow("the audience") << u"audience"_s << true;
        QTest::newRow("message saved") << u"saved"_s << false;
        QTest::newRow("sent broadcast") << u"sent"_s << false;
    }
    void leavingAsksForUnsavedChoices()
    {
        QFETCH(QString, change);
        QFETCH(bool, asks);
        std::optional<Broadcast> stored;
        if (change == u"sent"_s)
            stored = Broadcast::fromJson({{"id", 4}, {"status", "sent"}, {"title", "舊的"}});
        auto ctl = make(stored);
        BroadcastEditorChoices on;
        on.title = stored ? stored->title : u"春季"_s;
        on.messages = textMessages(u"嗨"_s);
        // Fixes the state that later choices are compared with.
        ctl->setOpened(on);
        int asked = 0;
        // Captured by reference, so the same hook can decline the first time and confirm the
        // second.
        bool answer = false;
        ctl->hooks().askDiscard = [&] {
            ++asked;
            return answerWith(answer);
        };
        QSignalSpy closing(ctl.get(), &BroadcastEditorController::closeRequested);

        // The sent broadcast gets a real change as well, which shows that its status and not equal
        // choices keeps the question away.
        if (change == u"schedule"_s || change == u"sent"_s) {
            on.scheduled = true;
            on.at = QDateTime::currentDateTime().addDays(1);
        } else if (change == u"mode"_s) {
            on.scheduled = true;
        } else if (change == u"test id"_s) {
            on.testUserId = u"U0123456789abcdef0123456789abcdef"_s;
        } else if (change == u"title"_s) {
            on.title = u"夏季"_s;
        } else if (change == u"blanks"_s) {
            on.title = u" 春季 "_s;
        } else if (change == u"message"_s) {
            on.messages = textMessages(u"你好"_s);
        } else if (change == u"blank message"_s) {
            on.messages << BroadcastMessage{};
        } else if (change == u"audience"_s) {
            on.segment.tagsAny = {u"VIP"_s};
        } else if (change == u"saved"_s) {
            on.messages = textMessages(u"你好"_s);
            // A successful save moves the comparison point to the saved choices, so leaving no
            // longer asks.
            QVERIFY(await(ctl->save(on.title, on.segment, on.messages, true)));
        }
        QCOMPARE(ctl->unsaved(on), asks);
        await(ctl->leave(on));
        QCOMPARE(asked, asks ? 1 : 0);
        // With the question declined, the editor must not ask to be closed.
        QCOMPARE(closing.size(), asks ? 0 : 1);
        if (!asks)
            return;
        answer = true;
        await(ctl->leave(on));
        QCOMPARE(asked, 2);
        QCOMPARE(closing.size(), 1);
    }

    // The quota refusal: declined, nothing more; confirmed, sent with force and closed.
    void sendAndQuota_data()
    {
        QTest::addColumn<bool>("quotaShort");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("told");
        // Counts the requests, refused ones included: a forced send takes two, the one refused for
        // quota and the repeat.
        QTest::addColumn<int>("sends");
        QTest::newRow("sent") << false << false << QStringList{u"開始傳送給 120 人（約 120 則）"_s} << 1;
        QTest::newRow("quota, declined") << true << false << QStringList() << 1;
        QTest::newRow("quota, forced") << true << true << QStringList{u"開始傳送給 120 人（約 120 則，剩餘額度 10 則）"_s} << 2;
    }
    void sendAndQuota()
    {
        QFETCH(bool, quotaShort);
        QFETCH(bool, confirm);
        QFETCH(QStringList, told);
        QFETCH(int, sends);
        if (quotaShort)
            broadcasts->quotaRemaining = 10;
        auto ctl = make();
        QStringList asked;
        ctl->hooks().askQuota = [&](const QString &message) {
            asked << message;
            return answerWith(confirm);
        };
        QSignalSpy closing(ctl.get(), &BroadcastEditorController::closeRequested);
        // Saved quietly, so that snacks holds nothing but the texts of the send.
        const qint64 id = *save(*ctl, u"嗨"_s, true);
        await(ctl->send(id, false, std::nullopt));
        QCOMPARE(asked, quotaShort ? QStringList{u"本月 LINE 訊息額度剩 10 則，這次預計需要 120 則。"_s} : QStringList());
        QCOMPARE(snacks, told);
        QCOMPARE(broadcasts->sends().size(), sends);
        // The editor closes exactly when a send went through; after a declined question it stays
        // open.
        QCOMPARE(closing.size(), told.isEmpty() ? 0 : 1);
        QVERIFY(!ctl->busy());
    }

    void refusedSend()
    {
        auto ctl = make();
        const qint64 id = *save(*ctl, u"嗨"_s, true);
        // For a missing permission the user sees a fixed text, and the service's own "no" does not
        // show up.
        cloud->script(u"POST /v1/broadcasts/1/send"_s, FakeReply::error(403, u"forbidden"_s, u"no"_s));
        QSignalSpy closing(ctl.get(), &BroadcastEditorController::closeRequested);
        await(ctl->send(id, false, std::nullopt));
        QCOMPARE(snacks, QStringList{u"!傳送失敗：你的帳號沒有這個權限"_s});
        QVERIFY(closing.isEmpty());
    }

    // The answer of a send is lost after the service queued it: the editor keeps its broadcast,
    // so the next press changes that one (refused now that it is sending) and never makes another.
    void lostAnswerNeverSendsASecondBroadcast()
    {
        auto ctl = make();
        const qint64 id = *save(*ctl, u"嗨"_s, true);
        cloud->script(u"POST /v1/broadcasts/1/send"_s, FakeReply::answerLost());
        await(ctl->send(id, false, std::nullopt));
        QCOMPARE(snacks, QStringList{u"!傳送失敗：雲端客服暫時無法使用（504）"_s});
        // The controller still knows its id, so this save is a change of the queued broadcast and
        // is refused. Had the id been forgotten, a second broadcast would have been created.
        QCOMPARE(save(*ctl, u"嗨"_s, true), std::optional<qint64>());
        QCOMPARE(snacks.last(), u"!儲存失敗：這則群發已經送出，不能再修改"_s);
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(broadcasts->sends().size(), 1);
        QVERIFY(broadcasts->sends().first().queued);
    }

    // A sending broadcast is read again on each poll until it is sent; a failed read keeps it.
    void pollFollowsASendingBroadcast()
    {
        // Each read reports one more delivery, so with two recipients the first read gives one
        // sent and the next successful one completes the broadcast.
        broadcasts->deliveredPerRead = 1;
        const qint64 id = broadcasts->add({{"status", "sending"}, {"recipients", 2}});
        auto ctl = make(Broadcast::fromJson({{"id", id}, {"status", "sending"}, {"recipients", 2}}));
        await(ctl->reread());
        // A read that finds the broadcast still sending does not mark the editor as touched;
        // reaching the sent state does, further down.
        QVERIFY(!ctl->touched());
        QVERIFY(ctl->pollTimer()->isActive());
        QCOMPARE(ctl->pollTimer()->interval(), BroadcastEditorController::kPollMs);
        cloud->script(u"GET /v1/broadcasts/%1"_s.arg(id), FakeReply::error(500, u"boom"_s, u"壞了"_s));
        // Stopped by hand so that pollNow makes the only read. A timer active afterwards must then
        // have been started again by it.
        ctl->pollTimer()->stop();
        await(ctl->pollNow());
        // The failed read changes nothing: the count stays at 1 and polling goes on.
        QCOMPARE(ctl->broadcast()->sentCount, qint64(1));
        QVERIFY(ctl->pollTimer()->isActive());
        ctl->pollTimer()->stop();
        await(ctl->pollNow());
        QCOMPARE(ctl->broadcast()->status, u"sent"_s);
        QVERIFY(ctl->touched());
        QVERIFY(!ctl->pollTimer()->isActive());
    }

    void ownerEndsWhileSaving()
    {
        auto ctl = make();
        QSignalSpy stored(ctl.get(), &BroadcastEditorController::broadcastChanged);
        cloud->script(u"POST /v1/broadcasts"_s, FakeReply::hang());
        // Held and not awaited, because the service never answers the request.
        auto task = ctl->save(u"t"_s, CustomerSegment(), textMessages(u"n"_s), false);
        // The controller must go away while the request is under way, so wait until the service
        // has received it.
        QVERIFY(waitUntil([&] { return cloud->count(u"POST /v1/broadcasts"_s) == 1; }));
        ctl.reset();
        // Gives anything still queued a chance to run; a save resuming after its controller is
        // gone would show up as a signal or a notice.
        QCoreApplication::processEvents();
        QVERIFY(stored.isEmpty());
        QVERIFY(snacks.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBroadcastEditorController)
#include "tst_broadcast_editor_controller.moc"

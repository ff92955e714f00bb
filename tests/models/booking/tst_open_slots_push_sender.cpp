// The send of an open-slots push against the broadcast routes over HTTP on 127.0.0.1.
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "models/booking/open_slots_push.h"
#include "models/booking/open_slots_push_sender.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

QList<BroadcastMessage> noteMessages(const QString &note)
{
    BroadcastMessage m;
    m.type = u"open_slots"_s;
    m.text = note;
    m.title = u"今天還有空位"_s;
    m.date = u"2025-03-20"_s;
    m.serviceId = 5;
    m.times = {u"10:00"_s};
    return {m};
}

QCoro::Task<bool> answerWith(bool answer) { co_return answer; }

const QString kSend = u"POST /v1/broadcasts/1/send"_s;

} // namespace

class TestOpenSlotsPushSender : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;

    std::unique_ptr<OpenSlotsPushSender> make() { return std::make_unique<OpenSlotsPushSender>(BroadcastApi(api.get())); }

    void press(OpenSlotsPushSender &sender, const QString &note = u"午後九折"_s)
    {
        await(sender.submit(u"空檔推播 3/20（四）"_s, CustomerSegment(), noteMessages(note), std::nullopt));
    }

    int queuedSends() const
    {
        int n = 0;
        for (const FakeBroadcasts::Sent &s : broadcasts->sends())
            n += s.queued ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        broadcasts->defaultCount = 42;
        signInTo(shopWorkspace());
    }

    void cleanup() { endWorkspace(); }

    void sendsOnce()
    {
        auto sender = make();
        QSignalSpy sent(sender.get(), &OpenSlotsPushSender::sent);
        press(*sender);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(0).toString(), u"開始推播空檔給 42 位顧客"_s);
        QVERIFY(sender->done());
        press(*sender);
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(broadcasts->sends().size(), 1);
    }

    // A send fails on the way and the press is repeated until the push went out: never a second
    // broadcast, and one accepted send. `repeat` is the reply to the second send (empty: the
    // service's own), `readBack` whether reading the broadcast back answers.
    void failedSendRepeated_data()
    {
        QTest::addColumn<bool>("queued"); // the first send went through, its answer lost
        QTest::addColumn<bool>("repeatRefused"); // the second send is refused 409 by script
        QTest::addColumn<bool>("readBack"); // the read-back after a refusal answers
        QTest::addColumn<int>("presses"); // until the push is out
        QTest::addColumn<QString>("firstError");
        QTest::addColumn<QString>("secondError"); // empty when the second press finished it
        const QString lost = u"傳送失敗：雲端客服暫時無法使用（504）（草稿已保留在「群發訊息」）"_s;
        const QString refused = u"傳送失敗：這則群發已經送出，不能再傳送（草稿已保留在「群發訊息」）"_s;
        QTest::newRow("answer lost, the repeat refused as already queued")
            << true << false << true << 2 << lost << QString();
        QTest::newRow("answer lost, a 409 on the repeat, read-back fails")
            << true << false << false << 3 << lost << refused;
        QTest::newRow("not queued, a 409 on the repeat: still a draft, sent again")
            << false << true << true << 2 << u"傳送失敗：雲端客服暫時無法使用（503）（草稿已保留在「群發訊息」）"_s << QString();
    }
    void failedSendRepeated()
    {
        QFETCH(bool, queued);
        QFETCH(bool, repeatRefused);
        QFETCH(bool, readBack);
        QFETCH(int, presses);
        QFETCH(QString, firstError);
        QFETCH(QString, secondError);
        auto sender = make();
        QSignalSpy sent(sender.get(), &OpenSlotsPushSender::sent);
        cloud->script(kSend, queued ? FakeReply::answerLost() : FakeReply::raw("<html>down</html>", 503));
        press(*sender);
        QCOMPARE(sender->error().value_or(QString()), firstError);
        QVERIFY(!sender->sending());
        QCOMPARE(sender->createdId(), std::optional<qint64>(1));

        if (repeatRefused)
            cloud->script(kSend, FakeReply::error(409, u"conflict"_s, u"稍後再試"_s));
        if (!readBack)
            cloud->script(u"GET /v1/broadcasts/1"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        press(*sender);
        if (!secondError.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(sender->error().value_or(QString()), secondError);
        }
        for (int i = 2; i < presses; ++i)
            press(*sender);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(0).toString(), u"開始推播空檔給 42 位顧客"_s);
        press(*sender); // after the push went out, a press does nothing
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(queuedSends(), 1);
        QCOMPARE(broadcasts->stored().at(1).status, u"sending"_s);
    }

    // The quota refusal: asked once per refusal; declined, the next press sends the same
    // broadcast again (brought up to date when the push changed), confirmed, it goes with force.
    void quotaQuestion()
    {
        broadcasts->quotaRemaining = 10;
        auto sender = make();
        QStringList asked;
        QList<bool> answers{false, true};
        sender->askQuota = [&](const QString &body) {
            asked << body;
            return answerWith(answers.takeFirst());
        };
        QSignalSpy sent(sender.get(), &OpenSlotsPushSender::sent);
        press(*sender);
        QCOMPARE(asked, QStringList{openSlotsQuotaBody(u"本月 LINE 訊息額度剩 10 則，這次預計需要 42 則。"_s)});
        QVERIFY(!sender->sending());
        QVERIFY(!sender->error());
        QVERIFY(sent.isEmpty());
        press(*sender, u"改過的備註"_s);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(broadcasts->stored().at(1).body["messages"][0]["text"], "改過的備註");
        QCOMPARE(broadcasts->sends().size(), 3);
        QVERIFY(broadcasts->sends().last().force);
        QCOMPARE(queuedSends(), 1);
    }

    void createAndUpdateFailures()
    {
        auto sender = make();
        cloud->script(u"POST /v1/broadcasts"_s, FakeReply::error(400, u"invalid"_s, u"標題太長"_s));
        press(*sender);
        QCOMPARE(sender->error().value_or(QString()), u"建立群發失敗：標題太長"_s);
        QVERIFY(!sender->createdId());
        // Refused at once: it stays, and the press after it sends the same one.
        cloud->script(kSend, FakeReply::error(403, u"forbidden"_s, u"不是你的"_s));
        press(*sender);
        QCOMPARE(sender->error().value_or(QString()), u"傳送失敗：你的帳號沒有這個權限（草稿已保留在「群發訊息」）"_s);
        cloud->script(u"PUT /v1/broadcasts/1"_s, FakeReply::error(409, u"not_editable"_s, u"不能再修改"_s));
        press(*sender, u"改過"_s);
        QCOMPARE(sender->error().value_or(QString()), u"傳送失敗：不能再修改（草稿已保留在「群發訊息」）"_s);
        QCOMPARE(cloud->count(kSend), 1);
        press(*sender, u"改過"_s);
        QVERIFY(sender->done());
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        QCOMPARE(queuedSends(), 1);
    }

    void ownerEndsWhileSending()
    {
        auto sender = make();
        QSignalSpy sent(sender.get(), &OpenSlotsPushSender::sent);
        cloud->script(kSend, FakeReply::hang());
        auto task = sender->submit(u"t"_s, CustomerSegment(), noteMessages(u"n"_s), std::nullopt);
        QVERIFY(waitUntil([&] { return cloud->count(kSend) == 1; }));
        sender.reset();
        QCoreApplication::processEvents();
        QVERIFY(sent.isEmpty());
    }

    void endedSenderDoesNothing()
    {
        auto sender = make();
        QSignalSpy changed(sender.get(), &OpenSlotsPushSender::changed);
        sender->end();
        press(*sender);
        QVERIFY(changed.isEmpty());
        QCOMPARE(cloud->count(u"POST /v1/broadcasts"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestOpenSlotsPushSender)
#include "tst_open_slots_push_sender.moc"

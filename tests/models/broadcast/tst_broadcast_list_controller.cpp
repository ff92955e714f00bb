// The broadcast list's decisions against the broadcast routes over HTTP on 127.0.0.1.
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "models/broadcast/broadcast_list_controller.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

Json textMessage(const char *text) { return Json{{"type", "text"}, {"text", text}}; }

// The fake cloud looks up its request counters and its scripted replies by this text of method and
// path, so counting and scripting share one constant.
const QString kList = u"GET /v1/broadcasts"_s;
const QString kQuota = u"GET /v1/line/quota"_s;

} // namespace

// QtTest runs init() and cleanup() around each test function and each data row, so the request
// counts compared below belong to one case. A controller from make() talks through bapi to the
// routes served by the fake, and tests steer it by adding broadcasts or scripting single replies.
class TestBroadcastListController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;
    // The controllers get this as a raw pointer, so it has to outlive them. They are locals of the
    // test functions and are gone before cleanup() resets it.
    std::unique_ptr<BroadcastApi> bapi;

    std::unique_ptr<BroadcastListController> make() { return std::make_unique<BroadcastListController>(bapi.get()); }

private Q_SLOTS:
    // The order matters: the fake routes need a running cloud, and the client is built from the
    // api pointer after signing in.
    void init()
    {
        QVERIFY(startCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        broadcasts->defaultCount = 10;
        signInTo(shopWorkspace());
        bapi = std::make_unique<BroadcastApi>(api.get());
    }

    void cleanup()
    {
        // The client was built on the raw api pointer, so it goes before the workspace ends.
        bapi.reset();
        endWorkspace();
    }

    // A load reads the newest five sending broadcasts again and polls while one is sending; a
    // poll while paused does nothing, the next one loads again.
    void loadRereadsAndPolls()
    {
        QList<qint64> sending;
        for (int i = 0; i < 7; ++i)
            sending << broadcasts->add({{"status", "sending"}, {"recipients", 2}, {"messages", {textMessage("嗨")}}});
        // The draft is added last and so takes row 0 of the list; the seven sending broadcasts
        // follow in rows 1 to 7, newest first.
        broadcasts->add({{"status", "draft"}});
        auto list = make();
        QSignalSpy listed(list.get(), &BroadcastListController::listChanged);
        await(list->load());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(list->items()->size(), 8);
        // Read again, the newest moved on to sent; the oldest, listed only, is still sending.
        QCOMPARE(list->items()->at(1).status, u"sent"_s);
        QCOMPARE(list->items()->at(7).status, u"sending"_s);
        // The newest five are indexes 2 to 6, each read once on its own; 0 and 1 were only seen in
        // the list reply.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(cloud->count(u"GET /v1/broadcasts/%1"_s.arg(sending.at(i))), i >= 2 ? 1 : 0);
        QVERIFY(list->pollTimer()->isActive());
        QCOMPARE(list->pollTimer()->interval(), BroadcastListController::kPollMs);

        bool paused = true;
        list->pollPaused = [&] { return paused; };
        // With the timer stopped, only the direct pollTick() calls can cause a request, which
        // keeps the counts exact.
        list->pollTimer()->stop();
        list->pollTick();
        QCOMPARE(cloud->count(kList), 1);
        paused = false;
        list->pollTick();
        // pollTick() hands back nothing to await. The count rises when the request arrives, before
        // its reply is handled, so the wait also needs loading() to be false.
        QVERIFY(waitUntil([&] { return cloud->count(kList) == 2 && !list->loading(); }));
        // The five read before are sent by now, so the two oldest are the ones still sending and
        // get their own read in this load.
        QCOMPARE(list->items()->at(7).status, u"sent"_s);
        QCOMPARE(cloud->count(kQuota), 0);
    }

    void olderLoadArrivingLastChangesNothing()
    {
        const qint64 first = broadcasts->add({{"title", "甲"}, {"status", "draft"}});
        broadcasts->add({{"title", "乙"}, {"status", "draft"}});
        auto list = make();
        // The scripted reply answers one request and stays held until "old" is released. It lists
        // a single item, so it would be noticed if it replaced the two-item list.
        cloud->script(kList, FakeReply::ok({{"items", Json::array({Json{{"id", first}, {"status", "draft"}}})}}).heldUntil(u"old"_s));
        QCoro::Task<void> older = list->load();
        // The first request has to be in before the second load starts, or the second could take
        // the held reply.
        QVERIFY(waitUntil([&] { return cloud->count(kList) == 1; }));
        await(list->load());
        QCOMPARE(list->items()->size(), 2);
        // The newer list is already shown, yet loading() stays true until the older request has
        // ended too.
        QVERIFY(list->loading());
        cloud->release(u"old"_s);
        await(std::move(older));
        QVERIFY(!list->loading());
        QCOMPARE(list->items()->size(), 2);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("lineMissing");
        QTest::newRow("no LINE account") << u"line_not_configured"_s << true;
        QTest::newRow("another refusal") << u"boom"_s << false;
    }
    void failures()
    {
        QFETCH(QString, code);
        QFETCH(bool, lineMissing);
        // With 40 recipients the broadcast is still sending after the load has read it once, so
        // the poll timer has a reason to run.
        broadcasts->add({{"status", "sending"}, {"recipients", 40}});
        auto list = make();
        await(list->load());
        QVERIFY(list->pollTimer()->isActive());
        cloud->script(kList, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        await(list->load());
        QCOMPARE(list->error().value_or(QString()), u"壞了"_s);
        QVERIFY(list->items()); // the list read before stays
        QVERIFY(!list->pollTimer()->isActive());

        // The refusal is scripted for one request, so the second loadQuota() reaches the ordinary
        // quota route and has to clear the error left by the first.
        cloud->script(kQuota, FakeReply::error(400, code, u"沒有"_s));
        await(list->loadQuota());
        QCOMPARE(list->quotaError().value_or(QString()), u"沒有"_s);
        QCOMPARE(list->lineMissing(), lineMissing);
        await(list->loadQuota());
        QVERIFY(list->quota());
        QVERIFY(!list->quotaError());
    }

    // A cancel or deletion that went through loads the list again; a refused one says why.
    void cancelAndDelete()
    {
        // The 40 recipients keep it sending through the first load; once sent it could no longer
        // be cancelled.
        const qint64 sending = broadcasts->add({{"status", "sending"}, {"recipients", 40}});
        const qint64 draft = broadcasts->add({{"status", "draft"}});
        auto list = make();
        await(list->load());
        // An empty optional means the call went through; a refusal comes back as the text to show.
        QCOMPARE(await(list->cancel(sending)), std::optional<QString>());
        QVERIFY(waitUntil([&] { return cloud->count(kList) == 2 && !list->loading(); }));
        QCOMPARE(list->items()->at(1).status, u"cancelled"_s);
        QCOMPARE(await(list->cancel(draft)), std::optional<QString>(u"這則群發無法取消"_s));
        QCOMPARE(await(list->remove(draft)), std::optional<QString>());
        // The third list request belongs to the removal, since the refused cancel before it asks
        // for no new list.
        QVERIFY(waitUntil([&] { return cloud->count(kList) == 3 && !list->loading(); }));
        QCOMPARE(list->items()->size(), 1);
        QCOMPARE(cloud->count(kQuota), 0);
    }

    // A long list is read away from the UI thread and arrives whole, highest id first.
    void longListArrivesWholeAndInOrder()
    {
        constexpr int kCount = 1000;
        for (int i = 0; i < kCount; ++i) {
            // 7919 shares no factor with 1000, so the products hit each remainder once: i = 0, 1,
            // 2 give the ids 1, 920, 839.
            const qint64 id = (qint64(i) * 7919) % kCount + 1; // every id once, scrambled
            broadcasts->add({{"id", id}, {"title", u"第 %1 則"_s.arg(id).toStdString()}, {"status", "sent"}});
        }
        auto list = make();
        await(list->load());
        QVERIFY(list->items());
        QCOMPARE(list->items()->size(), kCount);
        for (int row = 0; row < kCount; ++row) {
            const Broadcast &b = list->items()->at(row);
            QCOMPARE(b.id, qint64(kCount - row));
            QCOMPARE(b.title, u"第 %1 則"_s.arg(b.id));
        }
    }

    // The controller ends while its list is on the way: held by the service, or already answered
    // and being read away from the UI thread. Nothing is delivered and nothing breaks.
    void ownerEndsWhileLoading_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("reply held") << false;
        QTest::newRow("reply being read") << true;
    }
    void ownerEndsWhileLoading()
    {
        QFETCH(bool, answered);
        auto list = make();
        QSignalSpy listed(list.get(), &BroadcastListController::listChanged);
        if (answered) {
            for (int i = 0; i < 500; ++i)
                broadcasts->add({{"status", "draft"}, {"messages", {textMessage("嗨")}}});
        } else {
            cloud->script(kList, FakeReply::hang());
        }
        QCoro::Task<void> task = list->load();
        // Once the request has been counted the load is under way, so the reset below ends the
        // controller in the middle of it.
        QVERIFY(waitUntil([&] { return cloud->count(kList) == 1; }));
        list.reset();
        // Only the answered load can be awaited; the hung reply never comes, and waiting for it
        // would block the test.
        if (answered)
            await(std::move(task)); // the read ends and finds its owner gone
        // Deliveries already queued get their chance to run here, so an empty spy means more than
        // that nothing was processed yet.
        QCoreApplication::processEvents();
        QVERIFY(listed.isEmpty());
    }
};

// Requests and timers need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestBroadcastListController)
#include "tst_broadcast_list_controller.moc"

// The main demo shop's broadcasts as the console's client meets them: a push to every friend counts
// the audience as the preview does, meets the month's quota, and a forced one goes out while the
// quota lasts.
#include "demo_data.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/broadcast/broadcast_api.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "workspace_json.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tovalia;
using namespace tovalia::test;

// Takes one shop out of the demo service and reaches it through the fixture's own sign-in, so the
// quota and the audience are those of the demo data.
class TestDemoBroadcasts : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        service = std::make_unique<demo::DemoService>();
        demo::DemoShop *shop = service->shop(u"ws-demo-1"_s);
        QVERIFY(shop);
        // The sign-in comes from the fixture's account server, not from the demo service, so the
        // shop's own list of tokens is emptied before its cloud starts.
        shop->cloud.acceptedTokens.clear();
        QVERIFY(shop->cloud.start());
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", shop->cloud.baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
    }
    void cleanup()
    {
        // The client and the workspace go before the service that owns the shop's cloud.
        api.reset();
        ws.reset();
        service.reset();
        stopAccountServer();
    }

    void everyFriendMeetsTheQuota()
    {
        BroadcastApi client(api.get());
        const MessageQuota before = await(client.quota());
        const qint64 audience = await(client.preview(CustomerSegment())).count;
        // The test rests on this: the audience has to be larger than a quota that is not yet used
        // up, or there would be neither a refusal nor a partial delivery to see.
        QVERIFY2(audience > before.remaining && before.remaining > 0, qPrintable(u"%1 %2"_s.arg(audience).arg(before.remaining)));

        BroadcastMessage text;
        text.type = u"text"_s;
        text.text = u"週年慶全品項九折"_s;
        const Broadcast draft = await(client.create(u"週年慶"_s, CustomerSegment(), {text}));
        QVERIFY(failureIs<ApiException>(awaitFailure(client.send(draft.id)), [&](const ApiException &e) {
            QCOMPARE(e.code, u"quota_exceeded"_s);
            QVERIFY2(e.message.contains(QString::number(before.remaining)) && e.message.contains(QString::number(audience)),
                     qPrintable(e.message));
        }));
        // The refusal leaves the broadcast a draft, so the same id can be sent again with force.
        QCOMPARE(await(client.get(draft.id)).status, u"draft"_s);

        const BroadcastSent forced = await(client.send(draft.id, true));
        QCOMPARE(forced.broadcast.status, u"sending"_s);
        QCOMPARE(forced.estimate.recipients, audience);
        Broadcast read = forced.broadcast;
        // Asks again up to 100 times. A broadcast stuck in sending ends the loop too and fails the
        // status check below.
        for (int i = 0; i < 100 && read.status == u"sending"_s; ++i)
            read = await(client.get(draft.id));
        QCOMPARE(read.status, u"sent"_s);
        QCOMPARE(read.recipients, audience);
        QCOMPARE(read.sentCount, before.remaining);
        // What the quota does not cover counts as failed. With 10 friends and 4 messages left, 4
        // would be sent and 6 fail, and the progress would still read 10 of 10.
        QCOMPARE(read.failedCount, audience - before.remaining);
        QCOMPARE(read.progressNumbers(), (std::optional<std::pair<qint64, qint64>>({audience, audience})));
        QVERIFY(!read.reachedNobody());
        QVERIFY(!read.outcomeNote().isEmpty());

        const MessageQuota after = await(client.quota());
        QCOMPARE(after.remaining, qint64(0));
        // Failed messages cost nothing: usage grows by what was left, not by the size of the
        // audience.
        QCOMPARE(after.used, before.used + before.remaining);
    }

    // A segment the quota covers is sent unforced and spends one message per customer reached.
    void aSmallSegmentGoesOut()
    {
        BroadcastApi client(api.get());
        const MessageQuota before = await(client.quota());
        CustomerSegment vip;
        vip.tagsAny = {u"VIP"_s};
        const qint64 audience = await(client.preview(vip)).count;
        QVERIFY(audience > 0 && audience <= before.remaining);
        BroadcastMessage text;
        text.type = u"text"_s;
        text.text = u"VIP 專屬"_s;
        // Two messages in one broadcast, yet the quota check at the end expects one unit per
        // customer: 5 customers would cost 5, not 10.
        const Broadcast draft = await(client.create(u"VIP"_s, vip, {text, text}));
        Broadcast read = await(client.send(draft.id)).broadcast;
        for (int i = 0; i < 100 && read.status == u"sending"_s; ++i)
            read = await(client.get(draft.id));
        QCOMPARE(read.sentCount, audience);
        QCOMPARE(read.failedCount, qint64(0));
        // The note is for deliveries that fell short, so it stays empty when nothing failed.
        QVERIFY(read.outcomeNote().isEmpty());
        QCOMPARE(await(client.quota()).remaining, before.remaining - audience);
    }
};

// Runs on a QCoreApplication, without a GUI, so tests added here cannot use widgets.
QTEST_GUILESS_MAIN(TestDemoBroadcasts)
#include "tst_demo_broadcasts.moc"

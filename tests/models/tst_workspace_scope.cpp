#include "core/api_exception.h"
#include "core/worker_api.h"
#include "models/customer/customer_api.h"
#include "models/ai/ai_stores.h"
#include "models/booking/booking_store.h"
#include "models/customer/customer_tag_store.h"
#include "models/inbox/inbox_canned_replies.h"
#include "models/workspace_scope.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

class TestWorkspaceScope : public QObject, WorkspaceFixture {
    Q_OBJECT

    // Runs the event loop until `scope` has gone (its deferred delete included).
    static bool gone(const QPointer<WorkspaceScope> &scope) { return waitUntil([&] { return scope.isNull(); }); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        signInTo(shopWorkspace());
    }

    void cleanup() { endWorkspace(); }

    void endsAtOnceWithoutWrites()
    {
        auto *scope = new WorkspaceScope(ws.get(), &nam);
        QPointer<WorkspaceScope> alive(scope);
        QCOMPARE(WorkspaceScope::current(), scope);
        QCOMPARE(WorkspaceScope::of(ws.get()), scope);
        QCOMPARE(scope->api()->workspaceController(), ws.get());
        // The stores are made once, on first use, and go with the scope.
        const QList<QPointer<QObject>> stores{scope->bookings(), scope->customerTags(), scope->cannedReplies(),
                                              scope->aiSettings(), scope->knowledgeBase(), scope->aiMisses()};
        QCOMPARE(scope->bookings(), stores.first().data());
        QSignalSpy ending(scope, &WorkspaceScope::ending);
        scope->end();
        QCOMPARE(ending.count(), 1);
        // Nothing of the shop is offered any more, while it goes.
        QCOMPARE(WorkspaceScope::current(), nullptr);
        QCOMPARE(WorkspaceScope::of(ws.get()), nullptr);
        scope->end(); // twice is once
        QCOMPARE(ending.count(), 1);
        QVERIFY(gone(alive));
        for (const QPointer<QObject> &store : stores)
            QVERIFY(store.isNull());
    }

    void writesSentBeforeTheEndFinish()
    {
        // A reply saved on the way out (a note, a phone number) and a read: the write finishes and
        // is answered; the scope goes only after it.
        cloud->script(u"PUT /v1/contacts/Uabc"_s, FakeReply::ok({{"contact", Json::object()}}).heldUntil(u"saved"_s));
        cloud->script(u"GET /v1/conversations"_s, FakeReply::hang());
        auto *scope = new WorkspaceScope(ws.get(), &nam);
        QPointer<WorkspaceScope> alive(scope);
        auto write = scope->api()->put(u"/v1/contacts/Uabc"_s, Json{{"note", "要熱的"}});
        auto read = scope->api()->get(u"/v1/conversations"_s);
        QVERIFY(waitUntil([&] { return cloud->count(u"PUT /v1/contacts/Uabc"_s) == 1; }));
        QCOMPARE(scope->api()->writesInFlight(), 1);

        scope->end();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive); // waits for the write
        cloud->release(u"saved"_s);
        const Json reply = await(std::move(write));
        QVERIFY(reply.contains("contact"));
        QVERIFY(gone(alive));
        // The read was not worth waiting for: it ended with the client.
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(read))));
    }

    void aWriteStillRunningAtTheDeadlineIsAbortedAndLogged()
    {
        cloud->script(u"POST /v1/conversations/7/messages"_s, FakeReply::hang());
        auto *scope = new WorkspaceScope(ws.get(), &nam);
        QPointer<WorkspaceScope> alive(scope);
        auto write = scope->api()->post(u"/v1/conversations/7/messages"_s, Json{{"text", "好的"}});
        QVERIFY(waitUntil([&] { return cloud->count(u"POST /v1/conversations/7/messages"_s) == 1; }));
        scope->end();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        // The deadline's handler, as its timer would call it after five seconds.
        QTest::ignoreMessage(QtWarningMsg, "workspace scope: 1 write(s) still running when the shop was left; aborted");
        scope->onWriteDeadline();
        QVERIFY(gone(alive));
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(write))));
    }

    void customerTagsBelongToTheirShop()
    {
        // Account A's shop knows its tags; after A leaves, the next shop's scope starts empty.
        cloud->on(u"GET /v1/customer-tags"_s, [](const RecordedRequest &) {
            return FakeReply::ok({{"items", Json::array({Json{{"tag", "VIP"}, {"count", 3}}, Json{{"tag", "熟客"}, {"count", 1}}})}});
        });
        auto *first = new WorkspaceScope(ws.get(), &nam);
        QPointer<WorkspaceScope> firstAlive(first);
        await(first->customerTags()->load(CustomerApi(first->api())));
        QCOMPARE(first->customerTags()->names(), (QStringList{u"VIP"_s, u"熟客"_s}));
        first->end();
        QVERIFY(gone(firstAlive));

        WorkspaceScope second(ws.get(), &nam);
        QCOMPARE(WorkspaceScope::current(), &second);
        QVERIFY(second.customerTags()->names().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceScope)
#include "tst_workspace_scope.moc"

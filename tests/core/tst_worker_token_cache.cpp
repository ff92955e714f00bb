/*
 * Checks when the cache asks the account server for a worker token and when it answers from
 * memory. Each test calls get, then compares the number of token requests the server has seen, so
 * a reused token, a remembered refusal or a shared fetch shows as a count that does not rise. init
 * signs an account in, builds the cache on it and clears the recorded requests. Expiry and
 * remembered refusals follow the fixture's clock, which the server shares.
 */
#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/worker_token_cache.h"
#include "signed_in_fixture.h"
#include "test_util.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const char *kEmail = "shop@example.com";

// True only for an ApiException with both this code and this status. `matched` starts as false, so
// a missing failure or one of another type gives false as well.
bool apiFailure(std::exception_ptr e, const QString &code, int status)
{
    bool matched = false;
    failureIs<ApiException>(e, [&](const ApiException &x) { matched = x.code == code && x.status == status; });
    return matched;
}

} // namespace

class TestWorkerTokenCache : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<WorkerTokenCache> cache;

    int tokenRequests() const { return server->count("worker_token"); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        // The server must date its tokens by the same clock the cache compares them with.
        server->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        FakeAccount a;
        a.email = kEmail;
        a.password = "pw";
        // The two workspaces differ on purpose: w1 has no worker address, for the not-deployed
        // test, and w2 has one with a trailing slash, which the cache must remove.
        a.workspaces = Json::array({Json{{"id", "w1"}, {"shop_name", "一"}, {"status", "deployed"}},
                                    Json{{"id", "w2"},
                                         {"shop_name", "二"},
                                         {"status", "deployed"},
                                         {"worker_url", "https://w2.example.com/"}}});
        rememberSignIn(a, "w1");
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        cache = std::make_unique<WorkerTokenCache>(auth.get(), &nam);
        server->clearRequests();
    }
    void cleanup()
    {
        cache.reset();
        stopAccountServer();
    }

    void concurrentGetsShareOneRequest()
    {
        // Both calls start before either is awaited, so the second finds the first one's fetch
        // still running and joins it.
        auto first = cache->get("w2");
        auto second = cache->get("w2");
        const WorkerCredential a = await(std::move(first));
        const WorkerCredential b = await(std::move(second));
        QCOMPARE(tokenRequests(), 1);
        QCOMPARE(a.token, b.token);
        QCOMPARE(a.workerUrl, QStringLiteral("https://w2.example.com"));
        const auto request = server->requestsFor("worker_token").first();
        QCOMPARE(requestWorkspaceId(request), QStringLiteral("w2"));
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        // Stored: the next call asks nobody.
        await(cache->get("w2"));
        QCOMPARE(tokenRequests(), 1);
    }

    // `requests` is the total after two calls: 1 if the second reused the token, 2 if too little
    // of its life was left.
    void reuseUntilShortlyBeforeExpiry_data()
    {
        QTest::addColumn<int>("ttl");
        QTest::addColumn<int>("requests");
        QTest::newRow("10 minutes left: reused") << 600 << 1;
        QTest::newRow("100 s left: fetched again") << 100 << 2;
    }
    void reuseUntilShortlyBeforeExpiry()
    {
        QFETCH(int, ttl);
        QFETCH(int, requests);
        // Set before the first call, because the lifetime is fixed when the server issues the
        // token.
        server->workerTokenTtl = ttl;
        await(cache->get("w2"));
        await(cache->get("w2"));
        QCOMPARE(tokenRequests(), requests);
    }

    void invalidateForgetsTheCredential()
    {
        await(cache->get("w2"));
        cache->invalidate("w2");
        // The credential is gone at once, before another get is made.
        QVERIFY(!cache->hasCredential("w2"));
        await(cache->get("w2"));
        QCOMPARE(tokenRequests(), 2);
    }

    void replyWithoutExpiryLastsHalfAnHour()
    {
        server->script("worker_token", FakeReply::ok({{"token", "t1"}, {"worker_url", "https://x.example.com//"}}));
        const WorkerCredential c = await(cache->get("w2"));
        // Only one of the two slashes is removed.
        QCOMPARE(c.workerUrl, QStringLiteral("https://x.example.com/"));
        // The reply names no expiry, so the cache sets its own: 1800 s from now on the test's
        // clock, which does not move in between.
        QCOMPARE(c.expiresAt, clock.now().addSecs(1800));
    }

    void refusalsAreRemembered_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("rememberedSecs"); // 0: not remembered
        // The code "rate" is remembered for 900 s even with status 200, and the next row gets the
        // same 900 s through status 429 with another code. The remaining remembered refusals last
        // 600 s.
        QTest::newRow("rate") << 200 << "rate" << 900;
        QTest::newRow("429") << 429 << "busy" << 900;
        QTest::newRow("not deployed") << 409 << "not_deployed" << 600;
        QTest::newRow("outdated") << 426 << "worker_outdated" << 600;
        QTest::newRow("forbidden") << 403 << "forbidden" << 600;
        QTest::newRow("no workspace") << 404 << "no_workspace" << 600;
        QTest::newRow("other") << 400 << "bad_request" << 0;
    }
    void refusalsAreRemembered()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, rememberedSecs);
        // Only one refusal is scripted, so once the cache asks again, the server issues a token
        // and the call succeeds.
        server->script("worker_token", FakeReply::error(status, code, "拒絕"));
        QVERIFY(apiFailure(awaitFailure(cache->get("w2")), code, status));
        QCOMPARE(tokenRequests(), 1);
        if (rememberedSecs == 0) {
            await(cache->get("w2"));
            QCOMPARE(tokenRequests(), 2);
            return;
        }
        // Tests both sides of the limit: with 900 s, the call at 899 s repeats the refusal without
        // a request, and one second later the server is asked again.
        clock.advanceSecs(rememberedSecs - 1);
        QVERIFY(apiFailure(awaitFailure(cache->get("w2")), code, status));
        QCOMPARE(tokenRequests(), 1);
        clock.advanceSecs(1);
        await(cache->get("w2"));
        QCOMPARE(tokenRequests(), 2);
    }

    void replyWithoutAddressIsNotDeployed()
    {
        // w1 has no worker_url in the account's record.
        QVERIFY(apiFailure(awaitFailure(cache->get("w1")), "not_deployed", 409));
        // The cache made this refusal itself from a reply without an address, and it is remembered
        // like one from the server: the count stays at 1.
        QVERIFY(apiFailure(awaitFailure(cache->get("w1")), "not_deployed", 409));
        QCOMPARE(tokenRequests(), 1);
    }

    void withoutSessionOrServerNothingIsRemembered()
    {
        // With no auth controller there is no session, and the call fails with code "session" and
        // status 401.
        WorkerTokenCache loggedOut(nullptr, &nam);
        QVERIFY(apiFailure(awaitFailure(loggedOut.get("w2")), "session", 401));

        server.reset(); // the account server is gone: a connection failure
        QVERIFY(failureIs<NetworkException>(awaitFailure(cache->get("w2"))));
        // This server is not started, which is why the second call still finds nobody listening.
        server = std::make_unique<FakeAccountServer>();
        // Not remembered: the next call tries again (and fails the same way here).
        QVERIFY(failureIs<NetworkException>(awaitFailure(cache->get("w2"))));
    }

    // Two callers share one hanging fetch when the cache goes. Each task must end with a failure,
    // or its caller would wait without end.
    void destroyedWhileFetching()
    {
        server->script("worker_token", FakeReply::hang());
        auto first = cache->get("w2");
        auto second = cache->get("w2");
        cache.reset();
        QVERIFY(awaitFailure(std::move(first)));
        QVERIFY(awaitFailure(std::move(second)));
    }
};

// Token fetches need a running event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestWorkerTokenCache)
#include "tst_worker_token_cache.moc"

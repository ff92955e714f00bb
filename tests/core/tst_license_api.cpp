/*
 * Runs LicenseApi against local fake servers and checks both directions: the exact method, query,
 * headers and body it sends, and the exception or value it makes of the answer. A test sets the
 * reply first, then awaits the call, then reads the last recorded request. Failures arrive in two
 * kinds, ApiException for an answer the server gave in its own format and NetworkException for an
 * unusable answer or none, and the user-visible texts are compared literally. The network manager
 * is shared by the tests, while server and client are made anew before each one.
 */
#include "core/api_exception.h"
#include "core/http_client.h"
#include "core/license_api.h"
#include "fake_account_server.h"
#include "streaming_http_server.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestLicenseApi : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    // Declared before `api`, so at the end the client is destroyed first and the server it talks
    // to after it.
    std::unique_ptr<FakeAccountServer> server;
    std::unique_ptr<LicenseApi> api;

private Q_SLOTS:
    void init()
    {
        // The server has to be started before its base URL is handed to the client.
        server = std::make_unique<FakeAccountServer>();
        QVERIFY(server->start());
        api = std::make_unique<LicenseApi>(&nam, server->baseUrl());
    }

    void meIsAGetWithOnlyTheBearer()
    {
        server->on("me", [](const RecordedRequest &) { return FakeReply::ok(); });
        await(api->me("tok", "1.2.3", QStringLiteral("ws 1+2")));
        const RecordedRequest r = server->requests().last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/api.php"));
        // The query is form-encoded: the blank in "ws 1+2" becomes + and the plus itself %2B.
        // Comparing the raw bytes also pins the order of the parameters.
        QCOMPARE(r.rawQuery, QByteArray("r=me&app_version=1.2.3&workspace_id=ws+1%2B2"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(!r.hasHeader("Content-Type"));

        await(api->me("tok", "1.2.3", std::nullopt));
        // Without a workspace the parameter is left out, not sent empty.
        QCOMPARE(server->requests().last().rawQuery, QByteArray("r=me&app_version=1.2.3"));
    }

    void loginIsAPostWithOnlyContentType()
    {
        server->script("login", FakeReply::ok({{"token", "s1"}}));
        LoginReply reply = await(api->login("1.0.0", "dev", "host（Linux）", "a@b.c", "pw", QStringLiteral("w9")));
        QCOMPARE(reply.token, std::optional<QString>("s1"));
        const RecordedRequest r = server->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.rawQuery, QByteArray("r=login"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // Logging in is what yields the token, so there is no bearer to send yet.
        QVERIFY(!r.hasHeader("Authorization"));
        QVERIFY(r.json);
        QStringList keys;
        for (auto it = r.json->begin(); it != r.json->end(); ++it)
            keys << QString::fromStdString(it.key());
        // The list is not alphabetical, so this comparison pins the order of the body's keys as
        // well as their presence.
        QCOMPARE(keys, (QStringList{"email", "password", "device_id", "device_name", "platform", "app_version",
                                    "workspace_id"}));
        QCOMPARE(jsonString((*r.json)["platform"]), platformName());
        QCOMPARE(jsonString((*r.json)["workspace_id"]), QStringLiteral("w9"));

        // An answer that asks for the second factor carries no token. That is no failure: the call
        // returns normally with `token` empty.
        server->script("login", FakeReply::ok({{"two_factor", true}}));
        reply = await(api->login("1.0.0", "dev", "n", "a@b.c", "pw", std::nullopt));
        QVERIFY(!reply.token);
        // With no workspace the key is missing from the body, rather than present as null.
        QVERIFY(!server->requests().last().json->contains("workspace_id"));
    }

    void requestPlacesTheWorkspaceId()
    {
        server->script("workspace_save", FakeReply::ok());
        // With a body the request is a POST and the workspace id joins the body; the caller's own
        // pairs follow `r` in the query.
        await(api->request("tok", "workspace_save", Json{{"shop_name", "A"}}, QueryPairs{{"x", "1"}}, QStringLiteral("w1")));
        RecordedRequest r = server->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.rawQuery, QByteArray("r=workspace_save&x=1"));
        QCOMPARE(dumpJson(*r.json), QByteArray(R"({"shop_name":"A","workspace_id":"w1"})"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));

        server->script("members", FakeReply::ok());
        // Without a body the request is a GET, so the workspace id has to travel in the query,
        // after the caller's pairs.
        await(api->request("tok", "members", std::nullopt, QueryPairs{{"q", "+886 9"}}, QStringLiteral("w1")));
        r = server->requests().last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.rawQuery, QByteArray("r=members&q=%2B886+9&workspace_id=w1"));
        // Unlike me(), request() sends the content type on a GET too, although the body is empty.
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(r.body.isEmpty());
    }

    void failureMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // One of "api", "net" or "ok", which picks the branch in failureMapping. `code` is
        // compared for "api" rows only.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        // With neither `error` nor `message` in the answer, the code and the text fall back to
        // defaults.
        QTest::newRow("200 ok false") << 200 << QByteArray(R"({"ok":false})") << "api" << "error" << "發生錯誤";
        QTest::newRow("403 coded") << 403 << QByteArray(R"({"ok":false,"error":"nope","message":"不行"})") << "api"
                                   << "nope" << "不行";
        // The body decides here, not the status: a 404 that says ok is a success. The 502 row
        // below has the same body and still fails.
        QTest::newRow("404 ok true") << 404 << QByteArray(R"({"ok":true})") << "ok" << "" << "";
        QTest::newRow("502 json") << 502 << QByteArray(R"({"ok":true})") << "net" << ""
                                  << "授權伺服器暫時無法使用（502）";
        QTest::newRow("403 html") << 403 << QByteArray("<html>denied</html>") << "net" << ""
                                  << "授權伺服器暫時無法使用（403）";
        // Valid JSON, but no object, so it is treated like the HTML page above.
        QTest::newRow("200 array") << 200 << QByteArray("[1]") << "net" << "" << "授權伺服器暫時無法使用（200）";
        // 40 << 20 is 41,943,040 bytes of padding in otherwise valid JSON, so only the size can
        // make it fail.
        QTest::newRow("40 MiB") << 200 << QByteArray(R"({"ok":true,"pad":")") + QByteArray(40 << 20, 'x') + "\"}"
                                << "net" << "" << "伺服器回應過大";
        // Nested far deeper than any reply: refused before anything descends into it.
        QTest::newRow("deep nesting") << 200
                                      << QByteArray(R"({"ok":true,"x":)") + QByteArray(8000, '[') + QByteArray(8000, ']') + R"(,"y":1})"
                                      << "net" << "" << "授權伺服器暫時無法使用（200）";
    }

    void failureMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, text);
        server->script("me", FakeReply::raw(body, status, "application/json"));
        // An empty result means the call ended without an exception, which is what the "ok" row
        // expects.
        auto failure = awaitFailure(api->me("tok", "1.0.0", std::nullopt));
        if (kind == "ok") {
            QVERIFY(!failure);
        } else if (kind == "api") {
            QVERIFY(failureIs<ApiException>(failure, [&](const ApiException &e) {
                QCOMPARE(e.code, code);
                QCOMPARE(e.message, text);
                QCOMPARE(e.status, status);
                // The exception carries the whole parsed answer, so callers can read members
                // beyond code and message.
                QCOMPARE(e.body, *parseJson(body));
            }));
        } else {
            QVERIFY(failureIs<NetworkException>(failure, [&](const NetworkException &e) { QCOMPARE(e.message, text); }));
        }
    }

    void streamedReplyPastTheLimit()
    {
        // No length announced and a body far beyond the limit: the reply is cut off while it
        // arrives (the bound on what is taken is tst_http_client's).
        StreamingHttpServer streaming(400LL << 20);
        QVERIFY(streaming.start());
        // The spy is set up before the request, so a hang-up that comes early is still counted.
        QSignalSpy hungUp(&streaming, &StreamingHttpServer::clientHungUp);
        LicenseApi hostile(&nam, streaming.baseUrl());
        auto failure = awaitFailure(hostile.me("tok", "1.0.0", std::nullopt));
        QVERIFY(failureIs<NetworkException>(failure, [](const NetworkException &e) { QCOMPARE(e.message, "伺服器回應過大"); }));
        // The hang-up may reach the server before or after the client has reported its failure. An
        // earlier one is found in the count, a later one is waited for.
        QVERIFY(hungUp.count() == 1 || hungUp.wait());
    }

    void transportFailures()
    {
        // No answer within the deadline.
        api->setTimeout(std::chrono::milliseconds(300));
        // The server never answers, so the deadline of 300 ms set above is what ends the call.
        server->script("me", FakeReply::hang());
        QVERIFY(failureIs<NetworkException>(awaitFailure(api->me("t", "1", std::nullopt)),
                                            [](const NetworkException &e) { QCOMPARE(e.message, "連線逾時，請檢查網路"); }));

        // Nobody listening.
        const quint16 closedPort = closedLoopbackPort();
        // A port of 0 would mean there is no closed port to aim at, and the check below would
        // prove nothing.
        QVERIFY(closedPort != 0);
        LicenseApi refused(&nam, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
        QVERIFY(failureIs<NetworkException>(awaitFailure(refused.me("t", "1", std::nullopt)), [](const NetworkException &e) {
            QCOMPARE(e.message, "無法連線到授權伺服器，請檢查網路");
        }));

        // A certificate nobody trusts fails the handshake.
        FakeAccountServer untrusted;
        QVERIFY(untrusted.startWithUntrustedTls());
        LicenseApi tls(&nam, untrusted.baseUrl());
        QVERIFY(failureIs<NetworkException>(awaitFailure(tls.me("t", "1", std::nullopt)), [](const NetworkException &e) {
            // The text points to the computer's clock because a wrong date makes valid
            // certificates look expired or not yet valid.
            QCOMPARE(e.message, "安全連線失敗，請確認電腦時間是否正確");
        }));
    }

    void plainHttpOnlyOnLoopback()
    {
        LicenseApi remote(&nam, QUrl("http://accounts.example.com"));
        // A login carries the password, so the rule for plain HTTP has to hold for it as well, not
        // just for calls with a bearer.
        QVERIFY(failureIs<NetworkException>(awaitFailure(remote.login("1", "d", "n", "a@b.c", "pw", std::nullopt))));
        // A private network address is not loopback, so plain HTTP does not do there.
        QVERIFY(!mayCarryBearer(QUrl("http://10.0.0.1/")));
        QVERIFY(mayCarryBearer(QUrl("http://localhost:8080/")));
        QVERIFY(mayCarryBearer(QUrl("http://[::1]:8080/")));
        QVERIFY(mayCarryBearer(QUrl("https://accounts.example.com")));
        // Loopback alone is not enough; the scheme has to fit too.
        QVERIFY(!mayCarryBearer(QUrl("ftp://127.0.0.1/")));
    }

    void ownerDestroyedWhileInFlight()
    {
        auto owner = std::make_unique<QObject>();
        // The third argument ties requests to the life of `owner`, while `owned` itself stays
        // alive to the end of the test.
        LicenseApi owned(&nam, server->baseUrl(), owner.get());
        server->script("me", FakeReply::hang());
        auto task = owned.me("t", "1", std::nullopt);
        // Waits until the request has reached the server. Dropping the owner earlier could end the
        // call before anything was in flight.
        QTRY_COMPARE(server->count("me"), 1);
        owner.reset(); // aborts the request
        // The task does not hang with its request: whoever awaits it gets a NetworkException.
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(task))));
    }

    void verifyNeedsAToken()
    {
        server->script("login_verify", FakeReply::ok());
        // The same bare success would do for login(), which may still need a second step. After
        // the code there is no further step, so a missing token is an error.
        QVERIFY(failureIs<ApiException>(awaitFailure(api->verifyLogin("c", "123456"))));
    }
};

QTEST_GUILESS_MAIN(TestLicenseApi)
#include "tst_license_api.moc"

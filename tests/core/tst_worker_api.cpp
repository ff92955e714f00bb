/*
 * Drives the cloud client against a fake account server and a fake cloud service, and checks both
 * what it sends and how it tells a reply or a failure. Before each test, init starts both servers,
 * signs an owner in and builds `api` over `ws`; a test then scripts a reply, awaits a call and
 * looks at the requests the servers recorded. The account server hands out the tokens and the
 * workspace record, so its request counts show when a token was fetched or the workspace reloaded.
 * Time comes from the fixture's clock, which tests move by hand. The last tests destroy the
 * client, its workspace or the network manager while a call is still running.
 */
#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/record_readers.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// signIn creates the account under this address and notDeployedSendsNothing looks its workspace up
// by it, so both must use the same value.
const QString kEmail = QStringLiteral("owner@shop.test");

// The thread the last reader ran on.
std::atomic<QThread *> readerThread = nullptr;

// Returns the reply's member names in the order the Json iterates them, and notes the thread it
// ran on so that envelope can check where the reading happened.
QStringList readMembers(const Json &reply)
{
    // Written on the reader's thread and read on the test's, hence the atomic.
    readerThread = QThread::currentThread();
    QStringList out;
    for (auto it = reply.begin(); it != reply.end(); ++it)
        out.append(QString::fromStdString(it.key()));
    return out;
}

// Stands for a reader that refuses well-formed JSON: {"items":1} passes the envelope but throws
// here, because items is not a list.
int readItems(const Json &reply)
{
    if (!member(reply, "items").is_array())
        throw RecordFormatError(QStringLiteral("items"));
    return int(member(reply, "items").size());
}

// Sends a GET through `api` and keeps its failure where the test reads it.
QCoro::Task<void> getInto(WorkerApi *api, QString path, std::optional<std::exception_ptr> *failure)
{
    // The outer optional tells a running call from an ended one: it stays empty until the call
    // ends, then holds a null pointer for success or the exception for a failure. Both pointers
    // must outlive the coroutine, which writes through `failure` at its end.
    try {
        co_await api->get(path);
        *failure = nullptr;
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace

// Holds the cloud side of the setup; the account server, auth, network manager and clock come from
// the private base SignedInFixture.
class TestWorkerApi : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // `api` is built on a raw pointer to this controller, so replace or reset `api` first.
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;

    // A signed-in owner whose workspace has the given worker address, loaded. Its status is not
    // "deployed", so loading starts no status read of its own.
    void signIn(const QString &workerUrl)
    {
        // The id must match the one given to rememberSignIn below.
        Json workspace = {{"id", "ws-1"}, {"shop_name", "小島咖啡"}, {"role", "owner"}, {"is_owner", true},
                          {"status", "deploying"}, {"worker_url", workerUrl.toStdString()}};
        FakeAccount account;
        account.email = kEmail;
        account.password = QStringLiteral("pw");
        account.workspaces = Json::array({workspace});
        rememberSignIn(account, QStringLiteral("ws-1"));
        startAuthController();
        // A failed check returns from signIn alone, but it also marks init as failed, and Qt Test
        // then skips the test function.
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        // Signing in and loading made requests of their own. Dropping them lets the tests count
        // token fetches and reloads from zero.
        server->clearRequests();
    }

    // Call this only after a request has reached the cloud service, since last() needs a list that
    // is not empty.
    RecordedRequest lastCloudRequest() const { return cloud->requests().last(); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        // The server takes its time from the test's clock, so advancing the clock moves both sides
        // together and token lifetimes stay consistent.
        server->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        signIn(cloud->baseUrl().toString());
    }

    void cleanup()
    {
        // Users go before what they use: the client holds `ws`, and `ws` was built on the
        // fixture's auth, so the fixture is stopped last.
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    // Goes through the verbs one by one. Each step scripts a reply under its method and path,
    // makes the call and checks the request that arrived.
    void verbsAndHeaders()
    {
        cloud->script("GET /v1/settings", FakeReply::ok({{"settings", {{"a", 1}}}}));
        const Json settings = await(api->get("/v1/settings"));
        QCOMPARE(settings["settings"]["a"], Json(1));
        RecordedRequest r = lastCloudRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        // The token is read from the cache after the call, because it was this first call that
        // fetched it.
        QCOMPARE(r.header("Authorization"), "Bearer " + ws->cachedToken()->toUtf8());
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QVERIFY(!r.hasHeader("Content-Type"));
        QCOMPARE(server->count("worker_token"), 1);

        cloud->script("POST /v1/things", FakeReply::ok());
        // A POST without a body still sends an empty JSON object and its content type, unlike the
        // DELETE further down, which sends neither.
        await(api->post("/v1/things"));
        r = lastCloudRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.body, QByteArray("{}"));

        cloud->script("PUT /v1/things/1", FakeReply::ok());
        await(api->put("/v1/things/1", Json{{"name", "新"}}));
        r = lastCloudRequest();
        QCOMPARE(r.method, QByteArray("PUT"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(QString::fromUtf8(r.body), QStringLiteral(R"({"name":"新"})"));

        cloud->script("PATCH /v1/things/1", FakeReply::ok());
        await(api->patch("/v1/things/1", Json{{"n", 2}}));
        QCOMPARE(lastCloudRequest().method, QByteArray("PATCH"));
        QCOMPARE(lastCloudRequest().body, QByteArray(R"({"n":2})"));

        cloud->script("DELETE /v1/things/1", FakeReply::ok());
        await(api->deleteResource("/v1/things/1"));
        r = lastCloudRequest();
        QCOMPARE(r.method, QByteArray("DELETE"));
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(r.body.isEmpty());

        cloud->script("PUT /v1/richmenu/image", FakeReply::ok());
        // The length is given because the data holds a zero byte: without it the QByteArray would
        // end after four of the six bytes, and the test would miss a client that cuts there.
        await(api->putBytes("/v1/richmenu/image", QByteArray("\x89PNG\0\1", 6), QByteArray("image/png")));
        r = lastCloudRequest();
        QCOMPARE(r.header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(r.body, QByteArray("\x89PNG\0\1", 6));

        cloud->script("POST /v1/kb/upload", FakeReply::ok({{"id", 7}}));
        // postBytes takes no path; the check below shows the upload address it uses. The Accept
        // header passed here takes the place of the usual application/json.
        const Json uploaded = await(api->postBytes("raw text", QByteArray("text/plain"),
                                                   {{"X-File-Name", "a%20b.txt"}, {"Accept", "text/plain"}}));
        QCOMPARE(uploaded["id"], Json(7));
        r = lastCloudRequest();
        QCOMPARE(r.path, QStringLiteral("/v1/kb/upload"));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(r.header("X-File-Name"), QByteArray("a%20b.txt"));
        QCOMPARE(r.header("Accept"), QByteArray("text/plain"));
        QCOMPARE(r.body, QByteArray("raw text"));

        // One cached token served every request.
        QCOMPARE(server->count("worker_token"), 1);
    }

    // Checks how pairs become a query string: pairs with an empty value are dropped, the others
    // keep their order, and the result replaces a query already in the path.
    void queryBuilding()
    {
        // A handler instead of a scripted reply, as it has to answer all four requests below.
        cloud->on("GET /v1/list", [](const RecordedRequest &) { return FakeReply::ok(); });
        await(api->get("/v1/list", QueryPairs{{"a", ""}, {"b", "x y"}}));
        QCOMPARE(lastCloudRequest().rawQuery, QByteArray("b=x+y"));

        await(api->get("/v1/list", QueryPairs{{"phone", "+886 912"}, {"q", "中&="}, {"a", "1"}}));
        // A real plus sign must become %2B, because a bare + stands for a space: "+886 912" turns
        // into %2B886+912. The & and = inside a value are escaped too, or they would split it into
        // further pairs.
        QCOMPARE(lastCloudRequest().rawQuery, QByteArray("phone=%2B886+912&q=%E4%B8%AD%26%3D&a=1"));
        QCOMPARE(lastCloudRequest().queryValue("phone"), QStringLiteral("+886 912"));

        // No query left: the path's own query stays.
        await(api->get("/v1/list?keep=1", QueryPairs{{"a", ""}}));
        QCOMPARE(lastCloudRequest().rawQuery, QByteArray("keep=1"));
        // One pair is left, so keep=1 from the path is gone, whereas the call above, with no pair
        // left, kept it.
        await(api->get("/v1/list?keep=1", QueryPairs{{"b", "2"}}));
        QCOMPARE(lastCloudRequest().rawQuery, QByteArray("b=2"));
    }

    // `kind` picks the branch in envelope: "ok" expects no failure, "api" an ApiException with
    // `code` and `text`, and "net" a NetworkException with `text`. The net row leaves `code` empty
    // because it is not compared.
    void envelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        const QByteArray json = "application/json";
        // The ok member decides and not the HTTP status: a 200 with ok false fails, while the 500
        // below with ok true succeeds. With no error member, the code falls back to "error" and
        // the text to a general one.
        QTest::newRow("200 ok false") << 200 << QByteArray(R"({"ok":false})") << json << "api" << "error" << "發生錯誤";
        QTest::newRow("500 ok true") << 500 << QByteArray(R"({"ok":true})") << json << "ok" << "" << "";
        QTest::newRow("200 without ok") << 200 << QByteArray(R"({"data":1})") << json << "api" << "error" << "發生錯誤";
        // For this code the user reads the server's own message; for forbidden, below, a fixed
        // text replaces the server's "no".
        QTest::newRow("409 coded") << 409 << QByteArray(R"({"ok":false,"error":"slot_taken","message":"這個時段已被預約"})")
                                   << json << "api" << "slot_taken" << "這個時段已被預約";
        QTest::newRow("403 forbidden") << 403 << QByteArray(R"({"ok":false,"error":"forbidden","message":"no"})") << json
                                       << "api" << "forbidden" << "你的帳號沒有這個權限";
        // A body that is not JSON is judged by its status: this 502 counts as a service that can't
        // be reached, whereas the 404 below is a reply in the wrong format.
        QTest::newRow("502 html") << 502 << QByteArray("<html>bad gateway</html>") << QByteArray("text/html") << "net" << ""
                                  << "雲端客服暫時無法使用（502）";
        QTest::newRow("404 html") << 404 << QByteArray("<html>nope</html>") << QByteArray("text/html") << "api"
                                  << "bad_response" << "雲端客服回應格式錯誤（404）";
        QTest::newRow("204 empty") << 204 << QByteArray() << json << "api" << "bad_response" << "雲端客服回應格式錯誤（204）";
        QTest::newRow("200 list") << 200 << QByteArray("[1,2]") << json << "api" << "bad_response"
                                  << "雲端客服回應格式錯誤（200）";
        // A character cut in a text reads as U+FFFD (the JSON reader's table); bytes outside any
        // text are malformed JSON.
        QTest::newRow("200 cut character") << 200 << QByteArray("{\"ok\":true,\"a\":\"\xff\"}") << json << "ok" << ""
                                           << "";
        QTest::newRow("200 bad byte outside a text") << 200 << QByteArray("{\"ok\":true}\xff") << json << "api"
                                                     << "bad_response" << "雲端客服回應格式錯誤（200）";
    }

    // A reply is judged alike whether it is read on the UI thread or away from it.
    void envelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Both ways of reading must give the same result, so the reply is scripted anew for each
        // pass and checked against the same row.
        for (const bool away : {false, true}) {
            cloud->script("GET /v1/x", FakeReply::raw(body, status, contentType));
            // Cleared so that a thread noted by an earlier row can't pass for this one.
            readerThread = nullptr;
            auto failure = away ? awaitFailure(api->getReadAway("/v1/x", std::nullopt, &readMembers))
                                : awaitFailure(api->get("/v1/x"));
            if (kind == "ok") {
                QVERIFY(!failure);
                if (away) {
                    // The first check proves that the reader ran, the second that it ran on
                    // another thread.
                    QVERIFY(readerThread);
                    QVERIFY(readerThread != QThread::currentThread());
                }
            } else if (kind == "api") {
                QVERIFY(failureIs<ApiException>(failure, [&](const ApiException &e) {
                    // A QCOMPARE that fails in here leaves only the lambda, but it still marks the
                    // test as failed.
                    QCOMPARE(e.code, code);
                    QCOMPARE(e.toString(), text);
                    QCOMPARE(e.status, status);
                    // The exception's body is an empty object even where the reply had members, as
                    // with {"data":1}.
                    QCOMPARE(e.body, Json::object());
                }));
            } else {
                QVERIFY(failureIs<NetworkException>(failure, [&](const NetworkException &e) { QCOMPARE(e.message, text); }));
            }
        }
    }

    void readAwayGivesWhatWasRead()
    {
        cloud->script("GET /v1/list", FakeReply::ok({{"items", Json::array({1, 2, 3})}}));
        // FakeReply::ok puts the ok member ahead of the given ones, and the reader lists it too,
        // since it is handed the whole reply and not only what follows the envelope.
        QCOMPARE(await(api->getReadAway("/v1/list", QueryPairs{{"a", "1"}}, &readMembers)),
                 QStringList({"ok", "items"}));
        QCOMPARE(lastCloudRequest().queryValue("a"), QStringLiteral("1"));
        // What was read is the caller's alone: a list the caller changes is not copied first.
        cloud->script("GET /v1/list", FakeReply::ok({{"items", Json::array({1, 2, 3})}}));
        QStringList members = await(api->getReadAway("/v1/list", std::nullopt, &readMembers));
        QVERIFY(members.isDetached());
        // What the reader throws is the caller's failure.
        cloud->script("GET /v1/list", FakeReply::ok({{"items", 1}}));
        // The exception is thrown inside the reader, yet it must reach the awaiting caller with
        // its own type and not turned into an ApiException.
        QVERIFY(failureIs<RecordFormatError>(awaitFailure(api->getReadAway("/v1/list", std::nullopt, &readItems))));
    }

    // Text and byte downloads return the body as it came, with no ok member needed, but a failing
    // status is still told as a failure.
    void rawReplies()
    {
        cloud->script("GET /v1/export.csv", FakeReply::raw("名稱,數量\n", 200, "text/csv"));
        QCOMPARE(await(api->getText("/v1/export.csv")), QStringLiteral("名稱,數量\n"));
        // An error reply to a text download is read as an envelope, so its code reaches the
        // caller.
        cloud->script("GET /v1/export.csv", FakeReply::error(403, "forbidden"));
        QVERIFY(failureIs<ApiException>(awaitFailure(api->getText("/v1/export.csv")),
                                        [](const ApiException &e) { QCOMPARE(e.code, "forbidden"); }));

        cloud->script("GET /v1/backup", FakeReply::raw(QByteArray("\0\1\2", 3), 200, "application/octet-stream"));
        QCOMPARE(await(api->getBytes("/v1/backup")), std::optional<QByteArray>(QByteArray("\0\1\2", 3)));
        cloud->script("GET /v1/backup", FakeReply::raw("<html>missing</html>", 404));
        // A 404 on a byte download is an answer and not a failure: the optional is empty, which
        // differs from a file of zero bytes. The 503 below does throw.
        QCOMPARE(await(api->getBytes("/v1/backup")), std::optional<QByteArray>());
        cloud->script("GET /v1/backup", FakeReply::raw("<html>down</html>", 503));
        QVERIFY(failureIs<NetworkException>(awaitFailure(api->getBytes("/v1/backup"))));
    }

    void notDeployedSendsNothing()
    {
        // The address is removed on the server and then loaded, so the workspace loses it the way
        // it would in use.
        server->workspaceOf(kEmail, QStringLiteral("ws-1"))->erase("worker_url");
        await(ws->load());
        QVERIFY(!ws->workspace()->workerUrl);
        // The load just made was itself a request to the account server.
        server->clearRequests();
        const auto check = [](std::exception_ptr failure) {
            return failureIs<ApiException>(failure, [](const ApiException &e) {
                QCOMPARE(e.code, "not_deployed");
                // The client makes this 409 itself: the checks at the end show that neither a
                // token nor a cloud request was asked for.
                QCOMPARE(e.status, 409);
                QCOMPARE(e.toString(), "尚未完成雲端部署");
            });
        };
        QVERIFY(check(awaitFailure(api->get("/v1/status"))));
        QVERIFY(check(awaitFailure(api->post("/v1/x"))));
        QVERIFY(check(awaitFailure(api->getBytes("/v1/x"))));
        QVERIFY(check(awaitFailure(api->postBytes("x", std::nullopt))));
        // baseUrl is no coroutine, so it throws straight at the caller; the calls above deliver
        // the same failure through their task.
        QVERIFY_THROWS_EXCEPTION(ApiException, api->baseUrl());
        QCOMPARE(server->count("worker_token"), 0);
        QVERIFY(cloud->requests().isEmpty());
    }

    // A client made by WorkerApi::at keeps the address it was given, path included, and ignores
    // the one in the workspace.
    void fixedAddressClient()
    {
        auto fixed = WorkerApi::at(ws.get(), &nam, cloud->baseUrl().toString() + "/old/");
        // One trailing slash is removed so that adding "/v1/status" gives /old/v1/status and not a
        // double slash.
        QCOMPARE(fixed->baseUrl(), cloud->baseUrl().toString() + "/old");
        cloud->script("GET /old/v1/status", FakeReply::ok());
        await(fixed->get("/v1/status"));
        QCOMPARE(lastCloudRequest().path, QStringLiteral("/old/v1/status"));

        // Two slashes: only one goes.
        QCOMPARE(WorkerApi::at(ws.get(), &nam, "https://w.example//")->baseUrl(), QStringLiteral("https://w.example/"));

        // A retired reply through a fixed address reloads nothing.
        cloud->script("GET /old/v1/x", FakeReply::error(410, "retired"));
        QVERIFY(failureIs<ApiException>(awaitFailure(fixed->get("/v1/x")),
                                        [](const ApiException &e) { QVERIFY(e.isRetired()); }));
        // Something that must not happen can't be waited for, so a reload gets 50 ms of running
        // event loop to show itself before the count is checked.
        QTest::qWait(50);
        QCOMPARE(server->count("workspace"), 0);
        QVERIFY(!ws->lastRetiredReload());
    }

    // The clock decides when a reload is allowed: the first retired reply reloads at 0 s, the one
    // at 10 s does not, and the one at 10 + 21 = 31 s does again.
    void retiredReloadsAtMostTwiceAMinute()
    {
        cloud->on("GET /v1/x", [](const RecordedRequest &) { return FakeReply::error(410, "retired", "moved"); });
        QVERIFY(failureIs<ApiException>(awaitFailure(api->get("/v1/x"))));
        // The reload runs on after the call has failed, so the count has to be polled.
        QTRY_COMPARE(server->count("workspace"), 1);
        clock.advanceSecs(10);
        QVERIFY(failureIs<ApiException>(awaitFailure(api->get("/v1/x"))));
        QTest::qWait(50);
        QCOMPARE(server->count("workspace"), 1);
        clock.advanceSecs(21);
        QVERIFY(failureIs<ApiException>(awaitFailure(api->get("/v1/x"))));
        QTRY_COMPARE(server->count("workspace"), 2);
        // The same status without the retired code is no reason to reload.
        cloud->script("GET /v1/y", FakeReply::error(409, "retired"));
        // Moves past the time limit again; otherwise the limit, and not the status, could be what
        // holds the reload back.
        clock.advanceSecs(31);
        QVERIFY(failureIs<ApiException>(awaitFailure(api->get("/v1/y"))));
        QTest::qWait(50);
        QCOMPARE(server->count("workspace"), 2);
    }

    void tokenOnlyOverSecureAddresses()
    {
        for (const QString &url : {QStringLiteral("http://cloud.example.com"), QStringLiteral("ftp://127.0.0.1"),
                                  QStringLiteral("not a url")}) {
            auto insecure = WorkerApi::at(ws.get(), &nam, url);
            QVERIFY(failureIs<NetworkException>(awaitFailure(insecure->get("/v1/status")), [](const NetworkException &e) {
                QCOMPARE(e.message, "雲端客服的位址必須使用 https，已停止連線");
            }));
        }
        // The address is checked before the token is fetched, so a refused address costs no
        // request.
        QCOMPARE(server->count("worker_token"), 0);
    }

    // Three ways a connection fails, each with its own text for the user: no reply in time, a
    // refused connection and a certificate that is not trusted.
    void transportFailures()
    {
        cloud->script("GET /v1/slow", FakeReply::hang());
        QVERIFY(failureIs<NetworkException>(awaitFailure(api->get("/v1/slow", std::nullopt, std::chrono::milliseconds(300))),
                                            [](const NetworkException &e) { QCOMPARE(e.message, "連線雲端客服逾時，請稍後再試"); }));

        const quint16 closedPort = closedLoopbackPort();
        // Zero means that no closed port was found.
        QVERIFY(closedPort != 0);
        auto refused = WorkerApi::at(ws.get(), &nam, QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
        QVERIFY(failureIs<NetworkException>(awaitFailure(refused->get("/v1/status")), [](const NetworkException &e) {
            QCOMPARE(e.message, "無法連線到雲端客服，請檢查網路");
        }));

        FakeCloudService untrusted;
        QVERIFY(untrusted.startWithUntrustedTls());
        auto tls = WorkerApi::at(ws.get(), &nam, untrusted.baseUrl().toString());
        QVERIFY(failureIs<NetworkException>(awaitFailure(tls->get("/v1/status")), [](const NetworkException &e) {
            QCOMPARE(e.message, "安全連線失敗，請確認電腦時間是否正確");
        }));
    }

    void deadlineCoversTheTokenFetch()
    {
        // The token fetch hangs, so the call's 300 ms must run out there. The failure carries the
        // cloud timeout text, as for a slow cloud reply.
        server->script("worker_token", FakeReply::hang());
        cloud->script("GET /v1/x", FakeReply::ok());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(failureIs<NetworkException>(awaitFailure(api->get("/v1/x", std::nullopt, std::chrono::milliseconds(300))),
                                            [](const NetworkException &e) { QCOMPARE(e.message, "連線雲端客服逾時，請稍後再試"); }));
        // A wide margin for slow machines that still shows the call ended by its own short limit.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(cloud->requests().isEmpty());

        // A refused token passes through unchanged.
        server->script("worker_token", FakeReply::error(403, "worker_outdated", "x"));
        QVERIFY(failureIs<ApiException>(awaitFailure(api->get("/v1/x")),
                                        [](const ApiException &e) { QVERIFY(e.isWorkerOutdated()); }));
        QVERIFY(cloud->requests().isEmpty());
    }

    void requestKeys()
    {
        clock.advanceSecs(1);
        const QString key = api->newRequestKey();
        const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("rk_([0-9a-z]+)_([0-9a-z]+)")));
        const auto match = shape.match(key);
        QVERIFY2(match.hasMatch(), qPrintable(key));
        bool ok = false;
        // The first part is the time in base 36, in thousandths of a millisecond: a clock at 5 ms
        // gives 5000. Only this first key is held to an exact value.
        QCOMPARE(match.captured(1).toLongLong(&ok, 36), clock.nowMs() * 1000);
        QVERIFY(ok);
        // Every key differs, even within one tick of the clock.
        QSet<QString> keys{key};
        for (int i = 0; i < 100; ++i)
            keys.insert(newRequestKey(clock));
        // The set drops duplicates, so 1 + 100 keys stay 101 only if all of them differ.
        QCOMPARE(keys.size(), 101);
        for (const QString &k : keys)
            QVERIFY(shape.match(k).hasMatch());
    }

    void ownerDestroyedWhileInFlight()
    {
        cloud->script("GET /v1/slow", FakeReply::hang());
        auto task = api->get("/v1/slow");
        // The call starts without being awaited. Waiting until the request has arrived makes sure
        // that the reset cuts off a request in flight and not one still to be sent.
        QTRY_COMPARE(cloud->count("GET /v1/slow"), 1);
        api.reset(); // aborts the request
        // The task outlives its client and must still end, with a failure, or the caller would
        // wait without end.
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(task))));
    }

    void managerDestroyedWhileFetchingTheToken()
    {
        // A workspace and a client over a network manager of their own, which goes while the
        // token is on its way, as at the end of the program: no event loop runs after that.
        auto manager = std::make_unique<QNetworkAccessManager>();
        auto workspace = std::make_unique<WorkspaceController>(auth.get(), manager.get(), &clock);
        await(workspace->load());
        auto client = std::make_unique<WorkerApi>(workspace.get(), manager.get());
        server->script("worker_token", FakeReply::hang());
        std::optional<std::exception_ptr> failure;
        auto task = getInto(client.get(), QStringLiteral("/v1/x"), &failure);
        QVERIFY(waitUntil([&] { return server->count("worker_token") == 1; }));
        // Still empty, so the call is waiting for the token when the manager goes.
        QVERIFY(!failure);

        // No event loop turns between this line and the checks, so the failure has to be delivered
        // during the destruction itself.
        manager.reset();
        // The call ended at once with the token fetch's connection failure, and nothing was sent
        // to the cloud.
        QVERIFY(failure.has_value());
        QVERIFY(failureIs<NetworkException>(*failure, [](const NetworkException &e) {
            QCOMPARE(e.message, "無法連線到授權伺服器，請檢查網路");
        }));
        QVERIFY(cloud->requests().isEmpty());
        client.reset();
        workspace.reset();
    }

    // As above, but the client and then the workspace go, while the network manager stays.
    void ownerDestroyedWhileFetchingTheToken()
    {
        server->script("worker_token", FakeReply::hang());
        auto task = api->get("/v1/x");
        QTRY_COMPARE(server->count("worker_token"), 1);
        api.reset();
        // The token arrives for nobody: the call ends without sending.
        ws.reset();
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(task))));
        QVERIFY(cloud->requests().isEmpty());
    }
};

// Runs on a QCoreApplication: the tests need an event loop but no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWorkerApi)
#include "tst_worker_api.moc"

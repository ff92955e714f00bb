/*
 * Exercises a WorkspaceController from loading a workspace to deploying its service, with real
 * requests sent to two fake servers on the local machine. One plays the account server, which
 * holds accounts, workspaces, authorisations and deployment runs; the other plays the deployed
 * cloud service and answers its status read. A test signs in first, which builds the controller,
 * then scripts replies or edits the server's records, calls the controller, and checks both its
 * state and the requests that arrived. One test clock serves controller and account server alike,
 * so token lifetimes and reload limits are tested by advancing it. Work the controller does on its
 * own, such as the status read after a load, is awaited with the QTRY macros before the next reply
 * is scripted.
 */
#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The key to the signed-in account on the fake account server; its workspace records are looked up
// under it too.
const QString kEmail = QStringLiteral("owner@shop.test");

// Builds a complete record of a deployed workspace that belongs to its owner. Ownership is stated
// twice, in "role" and in "is_owner", so a test that wants a lesser role changes the first and
// erases the second. Drafts are made by erasing the service and account keys.
Json shopWorkspace(const QString &id, const QString &workerUrl)
{
    return Json{{"id", id.toStdString()},
                {"shop_name", "小島咖啡"},
                {"role", "owner"},
                {"is_owner", true},
                {"status", "deployed"},
                {"cf_account_id", "cf-acc-1"},
                {"cf_account_name", "示範 Cloudflare 帳號"},
                {"worker_url", workerUrl.toStdString()},
                {"worker_version", "0.12.0"},
                {"latest_worker_version", "0.12.0"}};
}

// Ends each pause of the deployment drive as soon as it starts and records its length, so that a
// drive runs without waiting.
class StepPump : public QObject {
public:
    // Must be created before the drive it serves, or a first pause could pass unrecorded. It calls
    // the controller's timer slot directly instead of letting the pause run out.
    explicit StepPump(WorkspaceController *ws) : m_ws(ws)
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The controller may be destroyed while the pump still ticks, hence the null test
            // before its timer is touched. The interval is read first because onStepTimer ends the
            // pause it belongs to.
            if (m_ws && m_ws->stepTimer().isActive()) {
                intervals.append(m_ws->stepTimer().interval());
                m_ws->onStepTimer();
            }
        });
        m_timer.start();
    }
    // Lengths of the pauses in milliseconds, in the order they came. Tests compare the whole list,
    // so one pump should see one drive only.
    QList<int> intervals;

private:
    // Becomes null by itself when the controller is destroyed; the pump does not own it.
    QPointer<WorkspaceController> m_ws;
    QTimer m_timer;
};

QString workspaceIdOf(const RecordedRequest &r) { return requestWorkspaceId(r); }

} // namespace

// QObject has to be the first base class for moc. The fixture supplies the account server, the key
// store, the clock, the network manager and the AuthController that the tests use without
// declaring them here.
class TestWorkspaceController : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Declared after the cloud service, so it would be destroyed before it. Tests also reset it
    // midway to check that unfinished work survives the loss of the controller.
    std::unique_ptr<WorkspaceController> ws;

    // Points at the server's own record, not at a copy: an assignment through it changes what the
    // next load returns.
    Json *serverWorkspace(const QString &id = QStringLiteral("ws-1")) { return server->workspaceOf(kEmail, id); }

    // Signs the account in with `selected` as the chosen workspace and builds its controller.
    void signIn(const Json &workspaces, const QString &selected = QStringLiteral("ws-1"), const QString &accountRole = {})
    {
        FakeAccount account;
        account.email = kEmail;
        account.password = QStringLiteral("pw");
        account.shopName = QStringLiteral("小島咖啡");
        account.workspaces = workspaces;
        account.role = accountRole;
        rememberSignIn(account, selected);
        startAuthController();
        // The controller is built only once sign-in has finished, because it keeps the workspace
        // that is selected at that moment.
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
    }

    // Loads and waits for the status read that a deployed workspace starts.
    void loadAndSettle()
    {
        // load() does not wait for the status read it starts. The count from before tells that
        // read apart from earlier ones, so the helper also works after other reads.
        const int before = cloud->count("GET /v1/status");
        await(ws->load());
        // The request is counted when it arrives, before its reply has been handled, so the result
        // in cloud() is waited for as well. A workspace that is not deployed starts no read and
        // must not be waited for.
        if (ws->workspace() && ws->workspace()->deployed())
            QTRY_VERIFY(cloud->count("GET /v1/status") > before && ws->cloud());
    }

    // Starts an authorisation and lets it be granted.
    void authorize()
    {
        // startCf() yields the address to open, or nothing when it failed, so the optional itself
        // is the check.
        QVERIFY(await(ws->startCf()));
        // Calling the tick directly avoids waiting out the poll's interval of two seconds.
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), QStringLiteral("authorized"));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so scripts, counts and stored
    // tokens do not carry over.
    void init()
    {
        QVERIFY(startAccountServer());
        // The keychain answers on later turns of the event loop, as a real one does.
        store->setAsynchronous(true);
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        // The server stamps token expiry with the test clock. With the system clock, the seconds
        // left on a token would no longer match what the controller computes.
        server->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        // A finished deployment hands out the fake cloud service as the new address, so the reload
        // that follows can read a real status from it.
        server->deployPlan.workerUrl = cloud->baseUrl().toString();
    }

    void cleanup()
    {
        // The controller goes first, while the servers it may still be talking to exist.
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void loadReadsTheWorkspace()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // These figures reach the AuthController through the workspace reply, which is why they
        // are read from auth further down, not from ws.
        server->account(kEmail)->lineAccounts = {{"used", 3}, {"max", 20}};
        cloud->status = {{"version", "0.12.3"}, {"line_bot", {{"display_name", "小島咖啡"}}}, {"inbox", {{"unread", 4}}}};
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        QVERIFY(!ws->loaded());
        loadAndSettle();
        QVERIFY(ws->loaded());
        QVERIFY(!ws->error());
        QCOMPARE(ws->workspace()->id, "ws-1");
        QCOMPARE(ws->replyRole(), std::optional<QString>("owner"));
        QCOMPARE(auth->lineAccounts().used, 3);
        QVERIFY(ws->cloud()->ok);
        QCOMPARE(ws->cloud()->version, "0.12.3");
        QCOMPARE(ws->cloud()->unread, 4);
        QCOMPARE(ws->shopDisplayName(), std::optional<QString>("小島咖啡"));
        // The load and the status read finish apart and each notifies. This is a lower bound
        // because a first worker token also notifies when it brings new claims.
        QVERIFY(changed.count() >= 2);

        const RecordedRequest load = server->requestsFor("workspace").last();
        QCOMPARE(load.method, QByteArray("GET"));
        QCOMPARE(load.queryValue("workspace_id"), QStringLiteral("ws-1"));
        const RecordedRequest status = cloud->requestsFor("GET /v1/status").last();
        // The status read is authorised with the worker token the controller has cached, not with
        // the account's session.
        QCOMPARE(status.header("Authorization"), "Bearer " + ws->cachedToken()->toUtf8());
        QCOMPARE(status.header("Accept"), QByteArray("application/json"));
    }

    void loadFailures()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        loadAndSettle();
        const int statusReads = cloud->count("GET /v1/status");

        // A failure keeps the last workspace, and a deployed one still gets its status read.
        server->script("workspace", FakeReply::raw("<html>down</html>", 502));
        await(ws->load());
        QCOMPARE(ws->error(), std::optional<QString>("授權伺服器暫時無法使用（502）"));
        QCOMPARE(ws->workspace()->id, "ws-1");
        QTRY_COMPARE(cloud->count("GET /v1/status"), statusReads + 1);

        // A record of the wrong shape is a failure too.
        server->script("workspace", FakeReply::ok({{"workspace", {{"id", 5}}}}));
        // The id is a number where text is expected. The record is refused as a whole, and the
        // workspace loaded before stays in place.
        await(ws->load());
        QVERIFY(ws->error());
        QCOMPARE(ws->workspace()->id, "ws-1");

        // A reply without the member leaves no workspace; without "role" the role falls back.
        server->script("workspace", FakeReply::ok());
        // An empty but successful reply differs from a failure: it clears the workspace, where the
        // two failures above kept it.
        await(ws->load());
        QVERIFY(!ws->error());
        QVERIFY(!ws->workspace());
        QVERIFY(!ws->replyRole());
        QVERIFY(ws->loaded());
    }

    void actionsUseTheWorkspaceTheControllerWasBuiltFor()
    {
        Json second = shopWorkspace("ws-2", cloud->baseUrl().toString());
        second["shop_name"] = "山丘美髮";
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString()), second}));
        QCOMPARE(ws->workspaceId(), std::optional<QString>("ws-1"));
        // Moves the account's selection to ws-2 after the controller was built. From here on the
        // two disagree, and every request below has to follow the controller.
        await(auth->selectWorkspace(QStringLiteral("ws-2")));
        QCOMPARE(auth->workspaceIdParam(), std::optional<QString>("ws-2"));
        // Drops the requests sent during sign-in and selection, so that the loop at the end judges
        // only those sent after the switch.
        server->clearRequests();

        loadAndSettle();
        QCOMPARE(ws->workspace()->shopName, "小島咖啡");
        server->script("members", FakeReply::ok({{"members", Json::array()}}));
        await(ws->siteRequest(QStringLiteral("members")));
        server->script("member_invite", FakeReply::ok());
        await(ws->siteRequest(QStringLiteral("member_invite"), Json{{"email", "a@b.c"}}));
        // saveShop() reports a failure as text and success as nothing, hence the negation.
        QVERIFY(!await(ws->saveShop(QStringLiteral("小島咖啡 2"))));
        authorize();
        StepPump pump(ws.get());
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        QVERIFY(ws->run()->succeeded());

        // Keeps the loop below from passing on too few requests. The load, worker token, members,
        // invite, save, authorisation start and authorisation check already make seven before the
        // deployment adds its own.
        QVERIFY(server->requests().size() >= 7);
        for (const RecordedRequest &r : server->requests())
            QCOMPARE(workspaceIdOf(r), QStringLiteral("ws-1"));
        // siteRequest() sends a GET when called with an action alone and a POST when it is given a
        // JSON body.
        QCOMPARE(server->requestsFor("members").last().method, QByteArray("GET"));
        QCOMPARE(server->requestsFor("member_invite").last().method, QByteArray("POST"));
        QCOMPARE(jsonString((*serverWorkspace("ws-2"))["shop_name"]), QStringLiteral("山丘美髮"));
        QCOMPARE(jsonString((*serverWorkspace("ws-1"))["shop_name"]), QStringLiteral("小島咖啡 2"));
    }

    void withoutSessionNothingIsSent()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        await(auth->logout());
        server->clearRequests();
        // The 401 is made by the client itself: the empty request list at the end shows that no
        // server was asked. siteRequest() throws it, while saveShop() returns the same text as its
        // result.
        QVERIFY(failureIs<ApiException>(awaitFailure(ws->siteRequest(QStringLiteral("members"))), [](const ApiException &e) {
            QCOMPARE(e.code, "session");
            QCOMPARE(e.status, 401);
            QCOMPARE(e.message, "登入已失效，請重新登入");
        }));
        QCOMPARE(await(ws->saveShop(QStringLiteral("x"))), std::optional<QString>("登入已失效，請重新登入"));
        QVERIFY(server->requests().isEmpty());
    }

    // Walks down the sources of the role by removing one at a time: the reply's own "role", then
    // the one in the loaded workspace, then the entry in the account's list.
    void roleSources()
    {
        Json entry = shopWorkspace("ws-1", cloud->baseUrl().toString());
        entry["role"] = "staff";
        entry.erase("is_owner");
        signIn(Json::array({entry}));
        // Nothing loaded yet: the account list's entry decides.
        QCOMPARE(ws->role(), "staff");

        Json withRole = entry;
        withRole["role"] = "manager";
        // Three sources disagree here: the reply says frontdesk, its workspace manager and the
        // account list staff. The reply wins.
        server->script("workspace", FakeReply::ok({{"workspace", withRole}, {"role", "frontdesk"}}));
        await(ws->load());
        QCOMPARE(ws->role(), "frontdesk");

        server->script("workspace", FakeReply::ok({{"workspace", withRole}}));
        await(ws->load());
        QCOMPARE(ws->role(), "manager");

        Json withoutRole = entry;
        withoutRole.erase("role");
        // Neither the reply nor its workspace names a role now, so the account list's "staff" is
        // used again rather than the "manager" of the load before.
        server->script("workspace", FakeReply::ok({{"workspace", withoutRole}}));
        await(ws->load());
        QCOMPARE(ws->role(), "staff");
        QVERIFY(!ws->isOwner());
    }

    void roleWithoutAnySourceIsOwner()
    {
        // Two workspaces and none chosen: no entry, no account role, no token claim.
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString()),
                            shopWorkspace("ws-2", cloud->baseUrl().toString())}),
               QString());
        QVERIFY(!ws->workspaceId());
        // With no source at all the role is owner. That differs from a role that is present but
        // unknown, which grants nothing.
        QCOMPARE(ws->role(), "owner");

        // The token's claim is the last source.
        const qint64 exp = clock.now().toSecsSinceEpoch() + 3600;
        // The token is scripted because no workspace is chosen. Its "staff" claim replaces the
        // owner default as soon as the token has been read.
        server->script("worker_token", FakeReply::ok({{"token", FakeAccountServer::makeWorkerToken({{"role", "staff"}, {"resource_ids", {3, 4}}}).toStdString()},
                                                      {"expires_at", exp}}));
        await(ws->workerToken());
        QCOMPARE(ws->role(), "staff");
        QCOMPARE(ws->resourceIds(), (QList<qint64>{3, 4}));
    }

    // Each row lists permissions the role must have and ones it must not have, so widening a role
    // by mistake fails as surely as narrowing it.
    void permissions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<QStringList>("refused");
        // Refused to manager, frontdesk, staff and unknown roles alike, and granted in the owner
        // row.
        const QStringList ownerOnly{"bookings.export", "customers.export", "customers.delete", "line", "cloud"};
        QTest::newRow("owner") << "owner"
                               << (QStringList{"inbox", "members", "customers.merge", "anything.else"} + ownerOnly)
                               << QStringList{};
        QTest::newRow("manager") << "manager"
                                 << QStringList{"inbox", "bookings.all", "bookings.own", "customers", "broadcast", "reports",
                                                "ai", "richmenu", "settings", "members", "customers.merge"}
                                 << ownerOnly;
        QTest::newRow("frontdesk") << "frontdesk" << QStringList{"inbox", "bookings.all", "bookings.own", "customers"}
                                   << (QStringList{"broadcast", "reports", "ai", "settings", "members"} + ownerOnly);
        QTest::newRow("staff") << "staff" << QStringList{"bookings.own"}
                               << (QStringList{"inbox", "bookings.all", "customers"} + ownerOnly);
        // A role outside the known four gets nothing, not even the "bookings.own" that staff have.
        QTest::newRow("unknown") << "intern" << QStringList{}
                                 << (QStringList{"inbox", "bookings.own", "customers"} + ownerOnly);
        QTest::newRow("empty") << "" << QStringList{} << QStringList{"bookings.own", "inbox"};
    }

    void permissions()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, granted);
        QFETCH(QStringList, refused);
        for (const QString &p : granted)
            QVERIFY2(WorkspaceController::roleCan(role, p), qPrintable(p));
        for (const QString &p : refused)
            QVERIFY2(!WorkspaceController::roleCan(role, p), qPrintable(p));
    }

    void unknownRoleFromTheServerGrantsNothing()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // The workspace inside the reply still says owner, in both of its fields. The unknown role
        // beside it must win anyway, or an unrecognised role would end up with full rights.
        server->script("workspace", FakeReply::ok({{"workspace", shopWorkspace("ws-1", cloud->baseUrl().toString())},
                                                   {"role", "Intern"}}));
        await(ws->load());
        // The server sent "Intern": roles are put into lower case before they are compared.
        QCOMPARE(ws->role(), "intern");
        QVERIFY(!ws->can(QStringLiteral("bookings.own")));
        QVERIFY(!ws->isOwner());
    }

    // A token is reused only while more than 120 seconds of it are left. Each row asks three times
    // without advancing the clock, so 121 seconds gives one fetch and 120 gives three.
    void workerTokenReuse_data()
    {
        QTest::addColumn<int>("ttl");
        QTest::addColumn<int>("fetches");
        QTest::newRow("119 s left: fetched again") << 119 << 3;
        QTest::newRow("120 s left: fetched again") << 120 << 3;
        QTest::newRow("121 s left: reused") << 121 << 1;
    }

    void workerTokenReuse()
    {
        QFETCH(int, ttl);
        QFETCH(int, fetches);
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        server->workerTokenTtl = ttl;
        const QString first = await(ws->workerToken());
        // Expiry is compared in whole seconds since the epoch, the unit the server sends.
        QCOMPARE(ws->tokenExpiry()->toSecsSinceEpoch(), clock.now().toSecsSinceEpoch() + ttl);
        // A reused token stays intact however often it is handed out.
        QCOMPARE(await(ws->workerToken()), first);
        QCOMPARE(await(ws->workerToken()), first);
        QCOMPARE(server->count("worker_token"), fetches);
        QCOMPARE(server->requestsFor("worker_token").last().queryValue("workspace_id"), QStringLiteral("ws-1"));
    }

    // Follows the claims read from successive tokens. changed is emitted when the claims differ
    // from the last ones, not whenever a token is fetched.
    void workerTokenClaims()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        server->workerTokenTtl = 60; // always fetched again
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        await(ws->workerToken());
        QCOMPARE(changed.count(), 1); // from no claims to the owner's
        QCOMPARE(jsonString(ws->claims()["role"]), QStringLiteral("owner"));
        await(ws->workerToken());
        QCOMPARE(changed.count(), 1); // same claims
        (*serverWorkspace())["resource_ids"] = {5};
        await(ws->workerToken());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(ws->resourceIds(), QList<qint64>{5});
        (*serverWorkspace())["role"] = "staff";
        await(ws->workerToken());
        QCOMPARE(changed.count(), 3);

        // A token whose first part is no JSON: empty claims, no failure.
        server->script("worker_token", FakeReply::ok({{"token", "not-base64!.x.y"}, {"expires_at", 0}}));
        // The controller hands the token on as it came even when it cannot read any claims from
        // it. An expiry of 0 has long passed, so the next call fetches again.
        QCOMPARE(await(ws->workerToken()), QStringLiteral("not-base64!.x.y"));
        QCOMPARE(ws->claims(), Json::object());
        server->script("worker_token", FakeReply::ok({{"token", "e30"}})); // "{}" without dots or expiry
        QCOMPARE(await(ws->workerToken()), QStringLiteral("e30"));
        QVERIFY(!ws->tokenExpiry());
        // A token without an expiry is not reused either; the count below includes this call.
        await(ws->workerToken());
        // One fetch for each call so far: four with server tokens, two with scripted ones and the
        // last, which shows that the token without expiry was not kept.
        QCOMPARE(server->count("worker_token"), 7);

        // Failures reach the caller unchanged.
        server->script("worker_token", FakeReply::error(403, "worker_outdated"));
        QVERIFY(failureIs<ApiException>(awaitFailure(ws->workerToken()),
                                        [](const ApiException &e) { QVERIFY(e.isWorkerOutdated()); }));
        // A token that is not text is a failure, unlike a text token with unreadable content,
        // which is passed on.
        server->script("worker_token", FakeReply::ok({{"token", 5}}));
        QVERIFY(awaitFailure(ws->workerToken()));
    }

    // Two kinds of failure are told apart. A JSON reply gives its own message, or "HTTP" and the
    // status when it has none; a reply that cannot be read gives a text that starts by saying the
    // service could not be reached.
    void refreshCloudOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        QTest::newRow("503 without message") << 503 << QByteArray(R"({"ok":false})") << "HTTP 503";
        QTest::newRow("400 with message") << 400 << QByteArray(R"({"ok":false,"error":"x","message":"服務設定有誤"})")
                                          << "服務設定有誤";
        QTest::newRow("200 not ok") << 200 << QByteArray(R"({"ok":false})") << "HTTP 200";
        // Even with "ok" true, a status other than 200 does not count as success.
        QTest::newRow("201 ok") << 201 << QByteArray(R"({"ok":true})") << "HTTP 201";
        QTest::newRow("404 html") << 404 << QByteArray("<html></html>") << "無法連線到雲端客服：雲端客服回應格式錯誤（404）";
        QTest::newRow("502 html") << 502 << QByteArray("<html></html>")
                                  << "無法連線到雲端客服：雲端客服暫時無法使用（502）";
        // The version is a number where text is expected; the message names the field that did not
        // fit.
        QTest::newRow("bad record") << 200 << QByteArray(R"({"ok":true,"version":3})")
                                    << "無法連線到雲端客服：伺服器回應的資料格式不正確（version）";
        // The body is valid JSON with arrays nested 8000 deep. It has to be turned down as
        // malformed, since following such depth recursively could exhaust the stack.
        QTest::newRow("deep nesting") << 200
                                      << QByteArray(R"({"ok":true,"x":)") + QByteArray(8000, '[') + QByteArray(8000, ']') + R"(,"y":1})"
                                      << "無法連線到雲端客服：雲端客服回應格式錯誤（200）";
        // 40 << 20 is 41,943,040 bytes of padding, enough to pass the limit on a reply's size. The
        // size is reported, not the format.
        QTest::newRow("40 MiB") << 200 << QByteArray(R"({"ok":true,"pad":")") + QByteArray(40 << 20, 'x') + "\"}"
                                << "無法連線到雲端客服：伺服器回應過大";
    }

    void refreshCloudOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // Lets the load's own status read finish first; otherwise that read could take the reply
        // scripted next.
        loadAndSettle();
        cloud->script("GET /v1/status", FakeReply::raw(body, status, "application/json"));
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        // refreshCloud() does not throw on these failures. It stores them as the message in
        // cloud(), where the checks below look for them.
        await(ws->refreshCloud());
        QVERIFY(!ws->cloud()->ok);
        QCOMPARE(ws->cloud()->message, std::optional<QString>(message));
        // One notification for the new status and none for the token, whose claims are already
        // known from the load.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(server->count("workspace"), 1); // no reload
    }

    void refreshCloudRetired()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        loadAndSettle();
        // A 410 marked "retired" means the service has moved. Besides showing the message, the
        // controller reloads the workspace to learn the new address.
        cloud->script("GET /v1/status", FakeReply::error(410, "retired", "moved"));
        await(ws->refreshCloud());
        QVERIFY(!ws->cloud()->ok);
        QCOMPARE(ws->cloud()->message,
                 std::optional<QString>("雲端客服已經搬到新的 Cloudflare 帳號，正在改用新的網址，請稍等幾秒再試一次。"));
        // The first load and the reload caused by the 410.
        QTRY_COMPARE(server->count("workspace"), 2);

        // A moved service that still answers: reload, unless a switch is recorded.
        clock.advanceSecs(31);
        Json moved = cloud->status;
        moved["retired"] = {{"to", "elsewhere"}};
        cloud->script("GET /v1/status", FakeReply::ok(moved));
        await(ws->refreshCloud());
        QVERIFY(ws->cloud()->ok);
        QTRY_COMPARE(server->count("workspace"), 3);
        // The five reads are the first load's, the 410, its reload's, the moved reply and that
        // one's reload. Waiting for the last keeps it from taking a reply scripted later.
        QTRY_COMPARE(cloud->count("GET /v1/status"), 5); // the reload's own status read

        // Past the limit again, so that the missing reload below can only be due to the recorded
        // switch.
        clock.advanceSecs(31);
        (*serverWorkspace())["switching"] = {{"from_worker_url", "https://old.example"}};
        await(ws->load());
        QVERIFY(ws->workspace()->switching);
        QTRY_COMPARE(cloud->count("GET /v1/status"), 6);
        const int loads = server->count("workspace");
        cloud->script("GET /v1/status", FakeReply::ok(moved));
        await(ws->refreshCloud());
        // Something that must not happen cannot be waited for, so the event loop gets a short time
        // in which a wrong reload would show up.
        QTest::qWait(50);
        QCOMPARE(server->count("workspace"), loads);
    }

    // Without an address there is nothing to ask: the call ends with no request, no result in
    // cloud() and no notification.
    void refreshCloudWithoutAService()
    {
        Json draft = shopWorkspace("ws-1", QString());
        draft.erase("worker_url");
        draft["status"] = "draft";
        signIn(Json::array({draft}));
        await(ws->load());
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        await(ws->refreshCloud());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!ws->cloud());
        QVERIFY(cloud->requests().isEmpty());
    }

    void refreshCloudFailures()
    {
        // Plain http to a host that is not loopback: no token is fetched and nothing is sent.
        signIn(Json::array({shopWorkspace("ws-1", QStringLiteral("http://cloud.example.com"))}));
        await(ws->load());
        QTRY_VERIFY(ws->cloud());
        QCOMPARE(ws->cloud()->message,
                 std::optional<QString>("無法連線到雲端客服：雲端客服的位址必須使用 https，已停止連線"));
        // The address is checked before the token is fetched, so no token exists that could travel
        // over an unencrypted connection.
        QCOMPARE(server->count("worker_token"), 0);

        // No connection.
        const quint16 closedPort = closedLoopbackPort();
        // The helper returns 0 when it could not find a port, and the rest of the test would mean
        // nothing then.
        QVERIFY(closedPort != 0);
        (*serverWorkspace())["worker_url"] = QStringLiteral("http://127.0.0.1:%1").arg(closedPort).toStdString();
        await(ws->load());
        // load() returns before its own status read is done, so a second read is awaited to be
        // sure of a result from the new address.
        await(ws->refreshCloud());
        QCOMPARE(ws->cloud()->message, std::optional<QString>("無法連線到雲端客服：無法連線到雲端客服，請檢查網路"));

        // A refused worker token shows the refusal's text.
        (*serverWorkspace())["worker_url"] = cloud->baseUrl().toString().toStdString();
        server->workerTokenTtl = 0; // tokens from now on are never reused
        // The new lifetime applies to tokens issued from now on. Moving the clock an hour makes a
        // token cached before that too old to be reused.
        clock.advanceSecs(3600);
        await(ws->load());
        // The load's read must be over before the refusal is scripted, or it would use up the
        // reply meant for refreshCloud().
        QTRY_VERIFY(ws->cloud()->ok);
        server->script("worker_token", FakeReply::error(403, "forbidden", "no"));
        await(ws->refreshCloud());
        // The server's own text "no" is not shown; a forbidden request gets the client's wording.
        QCOMPARE(ws->cloud()->message, std::optional<QString>("你的帳號沒有這個權限"));
    }

    void shopNameFollowsTheLineBot()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // The spaces at both ends are there to be trimmed, while the one inside the name stays.
        // The trimmed name differs from the stored one, which makes the controller save it.
        cloud->status["line_bot"] = {{"display_name", " 小島咖啡 信義店 "}};
        loadAndSettle();
        QTRY_COMPARE(server->count("workspace_save"), 1);
        const RecordedRequest save = server->requestsFor("workspace_save").last();
        QCOMPARE(save.method, QByteArray("POST"));
        QCOMPARE(dumpJson(*save.json),
                 QByteArray(R"({"shop_name":"小島咖啡 信義店","timezone":"Asia/Taipei","workspace_id":"ws-1"})"));
        QTRY_COMPARE(ws->workspace()->shopName, QStringLiteral("小島咖啡 信義店"));
        QCOMPARE(ws->syncedShopName(), std::optional<QString>("小島咖啡 信義店"));

        // Later reads with the same name save nothing, even if the server kept another name.
        (*serverWorkspace())["shop_name"] = "舊名";
        // The server's name now differs from the bot's again. The controller compares with the
        // name it last synced, not the loaded one, so it does not save over and over.
        await(ws->load());
        await(ws->refreshCloud());
        await(ws->refreshCloud());
        QTest::qWait(50);
        QCOMPARE(server->count("workspace_save"), 1);
    }

    // A manager sees the bot's name as the shop's display name, but the controller does not write
    // it back to the workspace.
    void shopNameNotSyncedForOthers()
    {
        Json entry = shopWorkspace("ws-1", cloud->baseUrl().toString());
        entry["role"] = "manager";
        entry.erase("is_owner");
        signIn(Json::array({entry}));
        cloud->status["line_bot"] = {{"display_name", "別的名字"}};
        loadAndSettle();
        QCOMPARE(ws->role(), "manager");
        QTest::qWait(50);
        QCOMPARE(server->count("workspace_save"), 0);
        QCOMPARE(ws->shopDisplayName(), std::optional<QString>("別的名字"));
    }

    void saveShopFailure()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        loadAndSettle();
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        server->script("workspace_save", FakeReply::error(422, "invalid", "店名太長"));
        // The server's text becomes the result, and since nothing changed locally the name stays
        // and no notification goes out.
        QCOMPARE(await(ws->saveShop(QStringLiteral("x"))), std::optional<QString>("店名太長"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ws->workspace()->shopName, "小島咖啡");
    }

    void cloudflareAuthorisation()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // The first two checks answer that the grant is pending; the third finds it given.
        server->cfPlan.pendingPolls = 2;
        const auto url = await(ws->startCf());
        QVERIFY(url && url->startsWith(server->baseUrl().toString() + QStringLiteral("/cf/authorize?state=")));
        QCOMPARE(ws->cfState(), "waiting");
        QVERIFY(ws->cfTimer().isActive());
        QCOMPARE(ws->cfTimer().interval(), 2000);
        const QString authId = *ws->cfAuthId();

        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        for (int tick = 1; tick <= 2; ++tick) {
            ws->onCfTick();
            QTRY_COMPARE(server->count("cf_status"), tick);
            // A tick during a running check sends nothing, so each check has to end before the
            // next tick or the count would fall short.
            QTRY_VERIFY(!ws->cfChecking());
        }
        QTest::qWait(30);
        QCOMPARE(ws->cfState(), "waiting");
        // Pending replies leave the state as it was and so do not notify. The one notification
        // counted further down belongs to the grant.
        QCOMPARE(changed.count(), 0);
        const RecordedRequest poll = server->requestsFor("cf_status").last();
        QCOMPARE(poll.method, QByteArray("GET"));
        QCOMPARE(poll.queryValue("auth"), authId);
        QCOMPARE(poll.queryValue("workspace_id"), QStringLiteral("ws-1"));

        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), QStringLiteral("authorized"));
        QVERIFY(!ws->cfTimer().isActive());
        QCOMPARE(ws->cfAccounts().size(), 1);
        QCOMPARE(ws->cfAccounts().first().id, "cf-acc-1");
        QCOMPARE(ws->cfError(), "");
        QCOMPARE(changed.count(), 1);
        QVERIFY(!ws->cfAccountBlocked(ws->cfAccounts().first()));
    }

    void cloudflareOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        // The grant is real, but none of its four entries has a usable id: one is empty, one
        // missing, one is not an object and one is null. With no account left it counts as failed.
        QTest::newRow("no usable account")
            << QByteArray(R"({"ok":true,"status":"authorized","accounts":[{"id":""},{"name":"x"},"cf-9",{"id":null}]})")
            << "failed" << "授權中沒有可用的 Cloudflare 帳號";
        QTest::newRow("expired with text") << QByteArray(R"({"ok":true,"status":"expired","error":"連結已過期"})") << "expired"
                                           << "連結已過期";
        QTest::newRow("expired without text") << QByteArray(R"({"ok":true,"status":"expired","error":""})") << "expired"
                                              << "授權未完成";
        // "expired" is kept as a state of its own, while a status the client does not know becomes
        // "failed" with the default text.
        QTest::newRow("other status") << QByteArray(R"({"ok":true,"status":"denied"})") << "failed" << "授權未完成";
    }

    void cloudflareOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, state);
        QFETCH(QString, error);
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        await(ws->startCf());
        server->script("cf_status", FakeReply::raw(reply, 200, "application/json"));
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), state);
        QCOMPARE(ws->cfError(), error);
        QVERIFY(ws->cfAccounts().isEmpty());
        QVERIFY(!ws->cfTimer().isActive());
    }

    void cloudflarePollFailuresAreIgnored()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        await(ws->startCf());
        // Scripted replies are used up in order: first an unreadable server error, then a status
        // of the wrong type. The poll goes on after both, and the third check gets the server's
        // normal answer.
        server->script("cf_status", FakeReply::raw("<html></html>", 500));
        server->script("cf_status", FakeReply::ok({{"status", 5}}));
        ws->onCfTick();
        QTRY_VERIFY(!ws->cfChecking());
        ws->onCfTick();
        QTRY_COMPARE(server->count("cf_status"), 2);
        QTRY_VERIFY(!ws->cfChecking());
        QTest::qWait(30);
        QCOMPARE(ws->cfState(), "waiting");
        QVERIFY(ws->cfTimer().isActive());
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), QStringLiteral("authorized"));
    }

    void cloudflareGivesUpAfter900Ticks()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // More pending answers than there can be ticks, so that only the limit can end the poll.
        server->cfPlan.pendingPolls = 1'000'000;
        await(ws->startCf());
        // (The poll's own timer may tick meanwhile too; every tick counts, and each asks once
        // unless a check is still running.)
        while (ws->cfState() == QStringLiteral("waiting")) {
            ws->onCfTick();
            QVERIFY(waitUntil([&] { return !ws->cfChecking(); }));
        }
        // Ticks 1 to 900 may ask, and tick 901 gives up. At 2000 ms each that is 1800 seconds, or
        // half an hour of real waiting.
        QCOMPARE(ws->cfTicks(), 901);
        QCOMPARE(ws->cfState(), "failed");
        QCOMPARE(ws->cfError(), "授權逾時，請重新連接");
        QVERIFY(!ws->cfTimer().isActive());
        const int asked = server->count("cf_status");
        // Fewer than 900 requests are possible because a timer tick that lands during a check is
        // counted without asking.
        QVERIFY(asked > 800 && asked <= 900);
        QTest::qWait(30);
        QCOMPARE(server->count("cf_status"), asked);
        QVERIFY(ws->cfAuthId()); // kept
    }

    void slowChecksDoNotOverlap()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        server->cfPlan.pendingPolls = 1'000'000;
        await(ws->startCf());
        // A check that takes far longer than the poll's interval: the ticks meanwhile ask nothing.
        server->script("cf_status", FakeReply::ok({{"status", "pending"}}).after(300));
        ws->onCfTick();
        QTRY_COMPARE(server->count("cf_status"), 1);
        QVERIFY(ws->cfChecking());
        ws->onCfTick();
        ws->onCfTick();
        QTest::qWait(50);
        QCOMPARE(server->count("cf_status"), 1);
        // One tick asked and two found the check still running. Skipped ticks count towards the
        // limit too, so slow replies do not extend the time allowed.
        QCOMPARE(ws->cfTicks(), 3);
        // Once it has answered, the next tick asks again.
        QTRY_VERIFY(!ws->cfChecking());
        QCOMPARE(ws->cfState(), "waiting");
        ws->onCfTick();
        QTRY_COMPARE(server->count("cf_status"), 2);
    }

    // An answer belongs to the authorisation it was asked for. If that one has been cancelled or
    // replaced by the time it arrives, even a grant must have no effect.
    void staleAuthorisationRepliesAreDropped()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        const Json granted = {{"status", "authorized"}, {"accounts", {{{"id", "cf-acc-1"}, {"name", "x"}}}}};

        // Cancelled while the answer was on its way.
        await(ws->startCf());
        server->script("cf_status", FakeReply::ok(granted).after(200));
        ws->onCfTick();
        QTRY_COMPARE(server->count("cf_status"), 1);
        ws->cancelCf();
        QCOMPARE(ws->cfState(), "idle");
        // Twice the reply's delay, so the late grant has surely arrived before the state is
        // checked again.
        QTest::qWait(400);
        QCOMPARE(ws->cfState(), "idle");
        QVERIFY(ws->cfAccounts().isEmpty());

        // Replaced by a new authorisation while the answer was on its way.
        await(ws->startCf());
        server->script("cf_status", FakeReply::ok(granted).after(200));
        ws->onCfTick();
        QTRY_COMPARE(server->count("cf_status"), 2);
        const QString first = *ws->cfAuthId();
        await(ws->startCf());
        // The new id is what sets the two authorisations apart. The state is "waiting" for both,
        // so the state alone could not show that the answer is stale.
        QVERIFY(*ws->cfAuthId() != first);
        QTest::qWait(400);
        QCOMPARE(ws->cfState(), "waiting");
        QVERIFY(ws->cfAccounts().isEmpty());
        QVERIFY(ws->cfTimer().isActive());
    }

    void cloudflareStartAndCancel()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        server->script("cf_start", FakeReply::error(403, "forbidden"));
        // A refused start returns nothing instead of throwing, and leaves the reason in cfError().
        QCOMPARE(await(ws->startCf()), std::optional<QString>());
        QCOMPARE(ws->cfState(), "failed");
        QCOMPARE(ws->cfError(), "你的帳號沒有這個權限");
        QVERIFY(!ws->cfTimer().isActive());

        await(ws->startCf());
        QCOMPARE(server->requestsFor("cf_start").last().method, QByteArray("POST"));
        // With a text, cancelling ends as a failure that shows it; without one it returns to idle
        // and clears the text.
        ws->cancelCf(QStringLiteral("已取消"));
        QCOMPARE(ws->cfState(), "failed");
        QCOMPARE(ws->cfError(), "已取消");
        ws->cancelCf();
        QCOMPARE(ws->cfState(), "idle");
        QCOMPARE(ws->cfError(), "");
        QVERIFY(!ws->cfTimer().isActive());
    }

    void deployWithoutAuthorisationDoesNothing()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        await(ws->resume());
        await(ws->continueRun());
        // Each of the three calls ends quietly: no error, no notification and no request to start
        // a run.
        QCOMPARE(changed.count(), 0);
        QVERIFY(server->requestsFor("deploy_start").isEmpty());
    }

    void deployRunsToTheEnd()
    {
        Json draft = shopWorkspace("ws-1", QString());
        // Leaves a workspace that has never had a service, so the address and account checked at
        // the end can only come from the run.
        for (const char *key : {"worker_url", "worker_version", "cf_account_id", "cf_account_name"})
            draft.erase(key);
        draft["status"] = "draft";
        signIn(Json::array({draft}));
        await(ws->load());
        server->deployPlan.verifyWaits = 2;
        authorize();

        StepPump pump(ws.get());
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        // Five steps and two verification waits make seven step requests. Pauses lie only between
        // requests, which gives six: 300 ms normally and 3000 ms after a reply that says
        // verification is still waiting.
        QCOMPARE(pump.intervals, (QList<int>{300, 300, 300, 3000, 3000, 300}));
        QVERIFY(!ws->busy());
        QVERIFY(!ws->error());
        QVERIFY(ws->run()->succeeded());
        QCOMPARE(ws->run()->doneCount(), 5);
        // A successful run uses up the authorisation: the state returns to idle and the id is
        // gone.
        QCOMPARE(ws->cfState(), "idle");
        QVERIFY(!ws->cfAuthId());
        QVERIFY(ws->workspace()->deployed());
        QCOMPARE(ws->workspace()->workerUrl, std::optional<QString>(cloud->baseUrl().toString()));
        // The reload after the run reads the new service's status.
        QTRY_VERIFY(ws->cloud() && ws->cloud()->ok);

        const RecordedRequest start = server->requestsFor("deploy_start").last();
        QCOMPARE(jsonString((*start.json)["account_id"]), QStringLiteral("cf-acc-1"));
        // The key is left out altogether unless deploy() was asked to switch accounts.
        QVERIFY(!start.json->contains("switch_account"));
        QCOMPARE(server->count("deploy_step"), 7);
        for (const RecordedRequest &r : server->requestsFor("deploy_step")) {
            QCOMPARE(jsonString((*r.json)["run_id"]), ws->run()->id);
            QCOMPARE(workspaceIdOf(r), QStringLiteral("ws-1"));
        }
    }

    void verificationWaitNeedsADetail()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        loadAndSettle();
        authorize();
        // Builds a run whose only step is a pending verification, so that the detail text is the
        // only thing that can change the pause.
        const auto run = [](const char *detail, const char *status) {
            return Json{{"id", "r9"}, {"status", status},
                        {"steps", {{{"key", "verify"}, {"status", "pending"}, {"detail", detail}}}}};
        };
        server->script("deploy_start", FakeReply::ok({{"run", run("", "running")}}));
        server->script("deploy_step", FakeReply::ok({{"run", run("", "running")}}));
        server->script("deploy_step", FakeReply::ok({{"run", run("等待 DNS", "running")}}));
        server->script("deploy_step", FakeReply::ok({{"run", run("", "failed")}}));
        StepPump pump(ws.get());
        await(ws->deploy(QStringLiteral("cf-acc-1"), true));
        // The empty detail gives the normal 300 ms, the filled one 3000 ms. The third reply
        // reports the run as failed and ends the drive without a pause.
        QCOMPARE(pump.intervals, (QList<int>{300, 3000}));
        QVERIFY(ws->run()->failed());
        QVERIFY(!ws->error()); // a failed run is shown by the wizard, not as an error
        QCOMPARE(server->requestsFor("deploy_start").last().json->value("switch_account", false), true);
        // Replies without "workspace" leave none.
        QVERIFY(!ws->workspace());
    }

    // Unreadable replies are retried after a longer pause. Only failures in a row count, so eight
    // in all do not end this drive.
    void driveSurvivesFiveNetworkFailures()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        authorize();
        const auto run = [](const char *status) { return FakeReply::ok({{"run", {{"id", "r1"}, {"status", status}}}}); };
        const auto busy = [] { return FakeReply::raw("<html>busy</html>", 502); };
        server->script("deploy_start", run("running"));
        // Three failures, a success that resets the count, then five more.
        for (int i = 0; i < 3; ++i)
            server->script("deploy_step", busy());
        // Without the reset this success brings, the third failure after it would be the sixth and
        // would end the drive.
        server->script("deploy_step", run("running"));
        for (int i = 0; i < 5; ++i)
            server->script("deploy_step", busy());
        server->script("deploy_step", run("failed"));
        StepPump pump(ws.get());
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        QVERIFY(!ws->error());
        QVERIFY(ws->run()->failed());
        QCOMPARE(server->count("deploy_step"), 10);
        // Three retries, one normal step, then five retries. The tenth request brings the failed
        // run, so nine pauses lie between ten requests.
        QCOMPARE(pump.intervals, (QList<int>{3000, 3000, 3000, 300, 3000, 3000, 3000, 3000, 3000}));
    }

    void driveEndsOnTheSixthNetworkFailure()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        authorize();
        for (int i = 0; i < 6; ++i)
            server->script("deploy_step", FakeReply::raw("<html>busy</html>", 502));
        StepPump pump(ws.get());
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        QCOMPARE(ws->error(), std::optional<QString>("授權伺服器暫時無法使用（502）"));
        QVERIFY(!ws->busy());
        // The network error ends the drive but says nothing about the run itself, which stays
        // running as last reported.
        QVERIFY(ws->run()->running());
        QCOMPARE(server->count("deploy_step"), 6);
        // The sixth failure in a row ends the drive at once, so only five pauses are recorded for
        // six requests.
        QCOMPARE(pump.intervals, (QList<int>{3000, 3000, 3000, 3000, 3000}));
    }

    void failedStepAndResume()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        // Makes the server fail one step of the run, with a help address for the user. The failure
        // belongs to the run, so the controller's own error stays empty.
        server->deployPlan.failAt = 2;
        server->deployPlan.failHelpUrl = QStringLiteral("https://help.example/worker");
        authorize();
        StepPump pump(ws.get());
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        QVERIFY(ws->run()->failed());
        QCOMPARE(ws->run()->helpUrl(), std::optional<QString>("https://help.example/worker"));
        QCOMPARE(ws->run()->error, "Cloudflare 拒絕了這個操作");
        QVERIFY(!ws->error());
        QCOMPARE(ws->cfState(), "authorized"); // not succeeded: the authorisation stays

        // The failed run is the workspace's last run too.
        await(ws->load());
        QCOMPARE(ws->run()->id, ws->workspace()->lastRun->id);

        // resume() names the failed run to the server and then drives it on to the end. It can do
        // so because the authorisation was kept after the failure.
        await(ws->resume());
        QCOMPARE(jsonString((*server->requestsFor("deploy_resume").last().json)["run_id"]), ws->run()->id);
        QVERIFY(ws->run()->succeeded());
        QCOMPARE(ws->cfState(), "idle");
    }

    void continueRunPicksUpTheLastRun()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        authorize();
        // The reply never comes, so the first drive is certain to be in the middle of a step when
        // its controller is destroyed. The steps after that get the server's normal answers.
        server->script("deploy_step", FakeReply::hang());
        auto first = ws->deploy(QStringLiteral("cf-acc-1"));
        QTRY_COMPARE(server->count("deploy_step"), 1);
        // The shell rebuilds the controller meanwhile; the new one finds the run in the workspace.
        ws.reset();
        // The task outlives its controller and still has to finish, or whoever awaits it would
        // hang.
        await(std::move(first));
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->run() && ws->run()->running());
        // A pump serves the controller it was given, so the rebuilt one needs its own.
        StepPump pump(ws.get());
        await(ws->continueRun());
        QVERIFY(ws->run()->succeeded());
        QVERIFY(!ws->busy());
    }

    void busyMakesRunsExclusive()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        authorize();
        // The delay keeps a step under way while the other calls are tried.
        server->script("deploy_step", FakeReply::ok({{"run", {{"id", "r"}, {"status", "running"}}}}).after(200));
        auto first = ws->deploy(QStringLiteral("cf-acc-1"));
        // busy() is already true when deploy() hands back its task, before any reply, so there is
        // no gap in which a second run could start.
        QVERIFY(ws->busy());
        QTRY_COMPARE(server->count("deploy_step"), 1);
        // While a run is being driven these three calls end at once, and the counts below show
        // that they sent nothing.
        await(ws->resume());
        await(ws->continueRun());
        await(ws->deploy(QStringLiteral("cf-acc-1")));
        QCOMPARE(server->count("deploy_start"), 1);
        QCOMPARE(server->count("deploy_resume"), 0);
        ws.reset();
        await(std::move(first));
    }

    void finishSwitch()
    {
        Json entry = shopWorkspace("ws-1", QStringLiteral("https://new.example"));
        entry["status"] = "deploying"; // no status read of the new address
        entry["switching"] = {{"from_worker_url", cloud->baseUrl().toString().toStdString()},
                              {"from_account_name", "舊帳號"}};
        signIn(Json::array({entry}));
        server->workerTokenTtl = 3600;
        await(ws->load());
        QVERIFY(ws->workspace()->switching);
        const int loads = server->count("workspace");

        // True cancels the switch, so the workspace goes back to its old address; false confirms
        // that the switch is done. A reload follows to pick up the result.
        await(ws->finishSwitch(true));
        QCOMPARE(server->requestsFor("deploy_switch_cancel").last().method, QByteArray("POST"));
        QVERIFY(!ws->workspace()->switching);
        QCOMPARE(ws->workspace()->workerUrl, std::optional<QString>(cloud->baseUrl().toString()));
        QCOMPARE(server->count("workspace"), loads + 1);

        // Nothing to finish: still a reload.
        await(ws->finishSwitch(false));
        QCOMPARE(server->count("deploy_switch_done"), 1);
        QCOMPARE(server->count("workspace"), loads + 2);

        // Another failure: no reload.
        server->script("deploy_switch_done", FakeReply::raw("<html></html>", 500));
        // A failed confirmation is thrown to the caller, and the workspace is left as it was
        // loaded.
        QVERIFY(failureIs<NetworkException>(awaitFailure(ws->finishSwitch(false))));
        QCOMPARE(server->count("workspace"), loads + 2);
    }

    // Several clients may report the same retired service in quick succession; one reload has to
    // be enough for them all.
    void retiredReloadAtMostEvery30Seconds()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        ws->onWorkerRetired();
        QTRY_COMPARE(server->count("workspace"), 1);
        const QDateTime first = *ws->lastRetiredReload();
        clock.advanceSecs(10);
        ws->onWorkerRetired();
        clock.advanceSecs(19);
        // 10 + 19 makes 29 seconds since the reload, still within the limit.
        ws->onWorkerRetired();
        QTest::qWait(50);
        QCOMPARE(server->count("workspace"), 1);
        // Ignored reports must not move the time forward. Otherwise the report at 31 seconds would
        // count as 2 seconds after the last one and be ignored too.
        QCOMPARE(*ws->lastRetiredReload(), first);
        clock.advanceSecs(2); // 31 s after the first
        ws->onWorkerRetired();
        QTRY_COMPARE(server->count("workspace"), 2);
    }

    void disposeStopsThePollAndTheNotifications()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        await(ws->startCf());
        QSignalSpy changed(ws.get(), &WorkspaceController::changed);
        ws->dispose();
        QVERIFY(!ws->cfTimer().isActive());
        // After dispose() the controller can still load and update its state; it just no longer
        // tells anyone.
        await(ws->load());
        QVERIFY(ws->loaded());
        QCOMPARE(changed.count(), 0);
    }

    void destroyedWhileLoading()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        server->script("workspace", FakeReply::hang());
        auto task = ws->load();
        QTRY_COMPARE(server->count("workspace"), 1);
        ws.reset();
        await(std::move(task));
        // The abandoned load must not go on to the status read that normally follows it.
        QVERIFY(cloud->requests().isEmpty());
    }

    void destroyedWhileReadingTheStatus()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        cloud->script("GET /v1/status", FakeReply::hang());
        await(ws->load());
        QTRY_COMPARE(cloud->count("GET /v1/status"), 1);
        ws.reset();
        // There is no task to await for this read, so the event loop is run for a while to let
        // anything that still refers to the destroyed controller come to light.
        QTest::qWait(50);
    }

    void destroyedWhilePolling()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        await(ws->startCf());
        server->script("cf_status", FakeReply::hang());
        ws->onCfTick();
        QTRY_COMPARE(server->count("cf_status"), 1);
        // The check was started by a tick, not by the test, so it too has no task that could be
        // awaited.
        ws.reset();
        QTest::qWait(50);
    }

    void destroyedDuringTheDrive()
    {
        signIn(Json::array({shopWorkspace("ws-1", cloud->baseUrl().toString())}));
        authorize();
        // In a pause between steps.
        auto task = ws->deploy(QStringLiteral("cf-acc-1"));
        // No pump runs here, so the pause lasts its real 300 ms and the controller can be
        // destroyed within it.
        QTRY_VERIFY(ws->stepTimer().isActive());
        ws.reset();
        await(std::move(task));
        const int steps = server->count("deploy_step");
        // Longer than the 300 ms pause, so a timer that had outlived the controller would have
        // asked for another step by now.
        QTest::qWait(400);
        QCOMPARE(server->count("deploy_step"), steps);

        // While a step is asked for.
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->run() && ws->run()->running());
        server->script("deploy_step", FakeReply::hang());
        task = ws->continueRun();
        // The earlier count is the base, since the server already counted the steps of the first
        // drive.
        QTRY_COMPARE(server->count("deploy_step"), steps + 1);
        ws.reset();
        await(std::move(task));
    }

    void destroyedWhileAClientWaitsForTheToken()
    {
        Json entry = shopWorkspace("ws-1", cloud->baseUrl().toString());
        entry["status"] = "deploying"; // no status read of its own
        signIn(Json::array({entry}));
        await(ws->load());
        server->script("worker_token", FakeReply::hang());
        // The client gets its worker tokens from the controller and lives longer than it does in
        // this test.
        WorkerApi api(ws.get(), &nam);
        auto task = api.get("/v1/settings");
        QTRY_COMPARE(server->count("worker_token"), 1);
        ws.reset();
        // The request that was waiting for a token fails as a network error. One started after the
        // controller is gone reports "not_deployed" instead, since there is no service left to
        // ask.
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(task))));
        QVERIFY(failureIs<ApiException>(awaitFailure(api.get("/v1/settings")),
                                        [](const ApiException &e) { QCOMPARE(e.code, "not_deployed"); }));
    }
};

// Runs the tests with an event loop but without a GUI. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkspaceController)
#include "tst_workspace_controller.moc"

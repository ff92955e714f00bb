/*
 * Drives the sign-in controller against a fake account server on the loopback address, with an
 * in-memory secure store and a clock the tests move by hand. A typical test puts an account and
 * token in place, awaits start(), scripts a reply for a route, calls the controller and then
 * checks its phase, the stored keys and the requests the server saw. A scripted reply serves one
 * request, after which the server answers from its accounts again. Later tests make the store
 * answer asynchronously, so that a sign-out or the controller's destruction falls in the middle of
 * a running step.
 */
#include "core/auth_controller.h"
#include "signed_in_fixture.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const char *kEmail = "shop@example.com";

// Builds one workspace entry as the server would send it. Without a slot the key is left out
// entirely, so the controller sees an absent value and not a null.
Json workspace(const char *id, const char *role = "owner", std::optional<int> slot = std::nullopt)
{
    Json w = {{"id", id}, {"shop_name", std::string("Shop ") + id}, {"role", role}};
    if (slot)
        w["slot"] = *slot;
    return w;
}

} // namespace

// QObject comes first in the base list because moc requires it. The fixture supplies the server,
// store, clock, network manager and controller that the tests use as plain members.
class TestAuthController : public QObject, SignedInFixture {
    Q_OBJECT

    void makeAuth(const QUrl &url, const QString &version = "1.0.0")
    {
        // Replaces the controller but keeps the store and the clock, which acts like a restart of
        // the app with another server address or version. What the earlier controller stored is
        // what the new one finds.
        auth = std::make_unique<AuthController>(&nam, url, store.get(), version, &clock);
    }
    // Prepares a remembered session, so it has to run before start() reads the store. The password
    // is "pw", which later login calls in the same test rely on.
    void signedIn(const Json &workspaces = Json::array({workspace("w1")}))
    {
        FakeAccount a;
        a.email = kEmail;
        a.password = "pw";
        a.workspaces = workspaces;
        rememberSignIn(a);
    }

private Q_SLOTS:
    // Runs before each test and before each data row, so a row does not inherit the controller of
    // the row before it.
    void init()
    {
        QVERIFY(startAccountServer());
        makeAuthController();
    }
    void cleanup() { stopAccountServer(); }

    void noTokenMeansLoggedOutWithoutRequests()
    {
        QSignalSpy changed(auth.get(), &AuthController::changed);
        await(auth->start());
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        QVERIFY(server->requests().isEmpty());
        // The whole start raises a single signal, so listeners do not see a half-finished state
        // first.
        QCOMPARE(changed.count(), 1);
        auth->onRecheckTimer(); // does nothing without a token
        QVERIFY(server->requests().isEmpty());
    }

    void freshCheckStoresTheReply()
    {
        signedIn();
        await(auth->start());
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        QVERIFY(!auth->offline());
        QCOMPARE(auth->status()->email, QString(kEmail));
        QCOMPARE(auth->currentWorkspace()->id, QStringLiteral("w1"));
        QVERIFY(!auth->needsWorkspaceChoice());
        QVERIFY(store->values.contains(keys::kLastStatus));
        // The time of the check is stored as milliseconds in decimal text, beside the reply it
        // belongs to.
        QCOMPARE(store->values.value(keys::kCheckedAt), QString::number(clock.nowMs()));
    }

    void unreachableServerUsesTheStoredReply()
    {
        // Two workspaces and no stored choice, so the offline start must also ask for a choice.
        // The first start is online and only serves to fill the store.
        signedIn(Json::array({workspace("w1"), workspace("w2", "staff")}));
        await(auth->start());
        const QDateTime storedAt = clock.now();

        // The clock moves on so that the time of the stored reply and the time of the failed
        // attempt differ. checkedAt must keep the first one, or an old reply would look fresh.
        clock.advanceSecs(5000);
        makeAuth(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort())));
        await(auth->start());
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        QVERIFY(auth->offline());
        QCOMPARE(auth->message(), std::optional<QString>("無法連線到授權伺服器，請檢查網路"));
        QCOMPARE(auth->status()->checkedAt, storedAt);
        QCOMPARE(auth->workspaces().size(), 2);
        QVERIFY(auth->needsWorkspaceChoice());
    }

    void startThatCannotDecideReportsAndRetries()
    {
        // There is a token but no stored reply, since no check has succeeded yet. The controller
        // can neither admit the user nor sign them out, so it stays in Starting with an error, and
        // the token is kept for a later attempt.
        signedIn();
        const QUrl live = server->baseUrl();
        makeAuth(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort())));
        await(auth->start());
        QCOMPARE(auth->phase(), AuthPhase::Starting);
        QCOMPARE(auth->startError(), std::optional<QString>("無法連線到授權伺服器，請檢查網路"));
        QVERIFY(auth->token());
        QVERIFY(store->values.contains(keys::kToken));

        // A failing secure store also ends in a visible error, and a retry reads it again.
        auto broken = std::make_unique<MemorySecureStore>();
        broken->failAll = true;
        // This controller gets the reachable address, so the store is the only thing that fails.
        // It is declared after the store it points to and is therefore destroyed first.
        AuthController failing(&nam, live, broken.get(), "1.0.0", &clock);
        await(failing.start());
        QCOMPARE(failing.phase(), AuthPhase::Starting);
        QVERIFY(failing.startError()->contains("安全儲存"));
        broken->failAll = false;
        // Copies the remembered token into the repaired store, so the retry has a session to find.
        broken->values = store->values;
        await(failing.retryStart());
        QCOMPARE(failing.phase(), AuthPhase::Ready);
        QVERIFY(!failing.startError());
    }

    void sessionRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("dropped");
        // A 401 with the code "auth" is treated like a failed check: the user stays in on the last
        // reply, marked offline, with the server's text as message.
        QTest::newRow("auth is not an invalid session") << "auth" << false;
        QTest::newRow("other code ends the session") << "session_revoked" << true;
    }
    void sessionRefusals()
    {
        QFETCH(QString, code);
        QFETCH(bool, dropped);
        signedIn(Json::array({workspace("w1"), workspace("w2")}));
        // The choice is written straight into the store before start(), as if it had been made in
        // an earlier run.
        store->values.insert(keys::kWorkspaceId, "w2");
        await(auth->start());
        server->script("me", FakeReply::error(401, code, "工作階段已結束"));
        await(auth->check(true));
        if (!dropped) {
            QCOMPARE(auth->phase(), AuthPhase::Ready);
            QVERIFY(auth->offline());
            QCOMPARE(auth->message(), std::optional<QString>("工作階段已結束"));
            return;
        }
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        QCOMPARE(auth->message(), std::optional<QString>("工作階段已結束"));
        QVERIFY(!store->values.contains(keys::kToken));
        QVERIFY(!store->values.contains(keys::kLastStatus));
        QVERIFY(!store->values.contains(keys::kCheckedAt));
        // A session ended by the server keeps the chosen workspace, unlike a sign-out by the user,
        // so the next login can ask for w2 again.
        QCOMPARE(store->values.value(keys::kWorkspaceId), QStringLiteral("w2"));
        await(auth->login(kEmail, "pw"));
        QCOMPARE(jsonString(server->requestsFor("login").last().json->value("workspace_id", Json())), QStringLiteral("w2"));
    }

    void minimumVersion_data()
    {
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("minVersion");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("above") << "1.0.0" << "1.2.0" << true;
        QTest::newRow("equal") << "1.2.0" << "1.2.0" << false;
        // An empty version counts as 0.0.0, which is below 0.0.1, so an app that cannot tell its
        // version is blocked as soon as a minimum is set. With an empty minimum both sides are
        // 0.0.0 and nothing is blocked.
        QTest::newRow("unreadable version") << "" << "0.0.1" << true;
        QTest::newRow("no minimum") << "" << "" << false;
    }
    void minimumVersion()
    {
        QFETCH(QString, appVersion);
        QFETCH(QString, minVersion);
        QFETCH(bool, blocked);
        signedIn();
        // The minimum is set on the server before start(), because the phase is decided from the
        // reply to the first check.
        server->app["min_version"] = minVersion.toStdString();
        makeAuth(server->baseUrl(), appVersion);
        await(auth->start());
        QCOMPARE(auth->phase(), blocked ? AuthPhase::UpdateRequired : AuthPhase::Ready);
    }

    void resumeAndOverlappingChecks()
    {
        signedIn();
        await(auth->start());
        server->clearRequests();
        // Coming to the foreground checks again only when the last check is old enough. After 200
        // seconds nothing is sent, after 200 + 101 = 301 seconds one request goes out.
        clock.advanceSecs(200);
        auth->onApplicationActive();
        // Gives an unwanted request time to arrive; without the wait the count would be 0 whether
        // or not one was sent.
        QTest::qWait(50);
        QCOMPARE(server->count("me"), 0);
        clock.advanceSecs(101);
        auth->onApplicationActive();
        QTRY_COMPARE(server->count("me"), 1);
        // The check has to end before the next part, or the calls below would join this one and
        // the count would prove nothing.
        QTRY_VERIFY(!auth->checking());

        server->clearRequests();
        // The delay keeps the first check in flight while the second is called. The second must
        // join it, so both tasks finish on one request.
        server->script("me", FakeReply::ok().after(200));
        auto first = auth->check(true);
        auto second = auth->check(true);
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(server->count("me"), 1);
    }

    void loginForms()
    {
        FakeAccount a;
        a.email = "foo@bar.com";
        a.password = "pw";
        a.twoFactor = true;
        a.workspaces = Json::array({workspace("w1")});
        server->addAccount(a);
        // The scripted reply names no resend delay, so the default of 60 seconds applies to
        // resendAt below.
        server->script("login", FakeReply::ok({{"two_factor", true}, {"challenge", "c1"}}));
        // No error text does not mean signed in: the login may also have moved on to the code
        // step, which twoFactor() shows. The address is trimmed and put in lower case before it is
        // sent and stored.
        QCOMPARE(await(auth->login(" Foo@Bar.COM ", "pw")), std::nullopt);
        QCOMPARE(jsonString(server->requests().last().json->at("email")), QStringLiteral("foo@bar.com"));
        QCOMPARE(auth->twoFactor()->email, QStringLiteral("foo@bar.com"));
        QCOMPARE(auth->twoFactor()->resendAt, clock.now().addSecs(60));
        QCOMPARE(auth->lastEmail(), QStringLiteral("foo@bar.com"));
        QCOMPARE(store->values.value(keys::kLastEmail), QStringLiteral("foo@bar.com"));

        // Only the digits of the typed code are sent, so "12-34 56" arrives as 123456. An expired
        // challenge cannot be used again, so the code step is dropped and its text kept as
        // message. A further code then gets the request to sign in again.
        server->script("login_verify", FakeReply::error(410, "challenge_expired", "驗證碼已過期"));
        QCOMPARE(await(auth->verifyLoginCode("12-34 56")), std::optional<QString>("驗證碼已過期"));
        QCOMPARE(jsonString(server->requests().last().json->at("code")), QStringLiteral("123456"));
        QVERIFY(!auth->twoFactor());
        QCOMPARE(auth->message(), std::optional<QString>("驗證碼已過期"));
        QCOMPARE(await(auth->verifyLoginCode("1")), std::optional<QString>("請重新登入"));

        // The real flow: code step, resend, verify.
        QCOMPARE(await(auth->login("foo@bar.com", "pw")), std::nullopt);
        // The clock moves before the resend, so the new limit must be counted from now, 90 seconds
        // as the server says, and not from the login.
        clock.advanceSecs(10);
        server->resendAfter = 90;
        QCOMPARE(await(auth->resendLoginCode()), std::nullopt);
        QCOMPARE(auth->twoFactor()->resendAt, clock.now().addSecs(90));
        QCOMPARE(await(auth->verifyLoginCode("123 456")), std::nullopt);
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        QVERIFY(store->values.contains(keys::kToken));

        // A successful reply with neither a token nor a challenge leaves nothing to continue with
        // and must end in an error text.
        server->script("login", FakeReply::ok());
        QCOMPARE(await(auth->login("foo@bar.com", "pw")), std::optional<QString>("登入回應不正確，請稍後再試"));
    }

    void resendExpiredDropsTheCodeStep()
    {
        // The server does not know the challenge "gone", so the resend is refused. The text is
        // only returned to the caller here, while an expired code in verifyLoginCode also sets
        // message().
        server->script("login", FakeReply::ok({{"two_factor", true}, {"challenge", "gone"}, {"resend_after", 5}}));
        await(auth->login("a@b.c", "pw"));
        QCOMPARE(auth->twoFactor()->resendAt, clock.now().addSecs(5));
        QCOMPARE(await(auth->resendLoginCode()), std::optional<QString>("驗證碼已過期，請重新登入"));
        QVERIFY(!auth->twoFactor());
        QVERIFY(!auth->message());
    }

    void tokenIsStoredOnlyAfterTheReplyIsApplied()
    {
        FakeAccount a;
        a.email = kEmail;
        a.password = "pw";
        server->addAccount(a);
        // Writing the reply fails in the middle of the login. The token must not be in the store
        // by then, or the next start would find a session from a login that was reported as
        // failed.
        store->failWrites.insert(keys::kLastStatus);
        const auto error = await(auth->login(kEmail, "pw"));
        QVERIFY(error && error->startsWith("登入時發生錯誤："));
        QVERIFY(!store->values.contains(keys::kToken));
        QVERIFY(!auth->token());
        // start() was not called in this test, so Starting is simply the phase from before the
        // login.
        QCOMPARE(auth->phase(), AuthPhase::Starting);
    }

    void logoutSticksWhateverFails()
    {
        signedIn();
        store->values.insert(keys::kWorkspaceId, "w1");
        await(auth->start());
        // Both halves of the sign-out fail: the token cannot be removed and the server answers
        // 500. The user must be signed out all the same, and the other keys must still be removed.
        store->failRemoves.insert(keys::kToken);
        server->script("logout", FakeReply::error(500, "down"));
        int removesWhenLoggedOut = -1;
        // Notes how many removals the store had logged when LoggedOut was first announced. The
        // expected 0 means the phase changes before the store is touched, so a slow or failing
        // store cannot hold the sign-out back. The start value -1 tells "no signal seen" from "no
        // removals yet".
        connect(auth.get(), &AuthController::changed, this, [&] {
            if (auth->phase() == AuthPhase::LoggedOut && removesWhenLoggedOut < 0)
                removesWhenLoggedOut = store->log.filter("remove:").size();
        });
        await(auth->logout());
        QCOMPARE(removesWhenLoggedOut, 0);
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        QVERIFY(!store->values.contains(keys::kLastStatus));
        QVERIFY(!store->values.contains(keys::kCheckedAt));
        QVERIFY(!store->values.contains(keys::kWorkspaceId));
        QCOMPARE(server->count("logout"), 1);
        QVERIFY(!auth->selectedWorkspaceId());
        // The next login does not ask for the old workspace.
        await(auth->login(kEmail, "pw"));
        QVERIFY(!server->requestsFor("login").last().json->contains("workspace_id"));
    }

    void workspaceChoice()
    {
        signedIn(Json::array({workspace("w1")}));
        await(auth->start());
        // With a single workspace no choice is needed, and its id is used as the parameter.
        QCOMPARE(auth->workspaceIdParam(), std::optional<QString>("w1"));
        // A second workspace appears: the one in use stays the choice.
        server->account(kEmail)->workspaces.push_back(workspace("w2"));
        await(auth->check(true));
        QCOMPARE(auth->selectedWorkspaceId(), std::optional<QString>("w1"));
        QVERIFY(!auth->needsWorkspaceChoice());

        // Choosing the current one again does nothing at all.
        QSignalSpy changed(auth.get(), &AuthController::changed);
        store->log.clear();
        server->clearRequests();
        await(auth->selectWorkspace("w1"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(store->log.isEmpty());
        QVERIFY(server->requests().isEmpty());

        await(auth->selectWorkspace("w2"));
        QCOMPARE(store->values.value(keys::kWorkspaceId), QStringLiteral("w2"));
        // A new choice is stored and also triggers a request that names it, so the status that
        // follows belongs to w2.
        QCOMPARE(server->requests().last().queryValue("workspace_id"), QStringLiteral("w2"));

        // The account loses w2: the reply names the replacement and the stored choice goes.
        server->account(kEmail)->workspaces = Json::array({workspace("w1")});
        await(auth->check(true));
        QCOMPARE(auth->selectedWorkspaceId(), std::optional<QString>("w1"));
        QVERIFY(!store->values.contains(keys::kWorkspaceId));

        server->account(kEmail)->workspaces = Json::array({workspace("w1"), workspace("w2")});
        await(auth->check(true));
        // Once cleared, the choice stays open over a later check; if the check filled it in, the
        // selection page would vanish under the user.
        auth->clearWorkspaceChoice();
        QVERIFY(auth->needsWorkspaceChoice());
        await(auth->check(true));
        QVERIFY(auth->needsWorkspaceChoice());
    }

    void ownedWorkspacesBySlot()
    {
        // Only owned workspaces count, which leaves out c in spite of its slot 1. The rest are
        // ordered by slot, d with 1 and a with 2, and b without a slot goes last.
        signedIn(Json::array({workspace("a", "owner", 2), workspace("b", "owner"), workspace("c", "staff", 1),
                              workspace("d", "owner", 1)}));
        await(auth->start());
        QStringList ids;
        for (const auto &w : auth->ownedWorkspaces())
            ids << w.id;
        QCOMPARE(ids, (QStringList{"d", "a", "b"}));
    }

    void createWorkspace()
    {
        signedIn();
        await(auth->start());
        const WorkspaceCreateResult r = await(auth->createWorkspace("  新店  "));
        QVERIFY(r.id);
        QVERIFY(!r.error);
        // The name is sent trimmed. That the create request is still the last one shows that the
        // second workspace below came without a further status request.
        QCOMPARE(dumpJson(*server->requests().last().json), QByteArray(R"({"shop_name":"新店","timezone":"Asia/Taipei"})"));
        QCOMPARE(auth->pendingSetupWs(), r.id);
        QCOMPARE(auth->workspaces().size(), 2);

        // A reply that reports success but has no workspace id must count as a failure, since
        // there would be nothing to set up.
        server->script("workspace_create", FakeReply::ok({{"workspace", Json::object()}}));
        QCOMPARE(await(auth->createWorkspace("x")).error, std::optional<QString>("建立失敗，請稍後再試"));

        // A refused session during creation signs the user out, so the call after it gets the text
        // for a lost sign-in instead of the server's.
        server->script("workspace_create", FakeReply::error(401, "session", "請重新登入"));
        QCOMPARE(await(auth->createWorkspace("x")).error, std::optional<QString>("請重新登入"));
        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        QCOMPARE(await(auth->createWorkspace("x")).error, std::optional<QString>("登入已失效，請重新登入"));
    }

    void lineAccountsNotifyOnlyOnChange()
    {
        QSignalSpy changed(auth.get(), &AuthController::changed);
        // A value that is no object is ignored without a signal. The counts that follow equal the
        // defaults, used 1 and max 20, so only the known flag can cause the one signal counted
        // below.
        auth->updateLineAccounts(Json("x"));
        auth->updateLineAccounts(Json{{"used", 1}, {"max", 20}});
        QCOMPARE(changed.count(), 1); // known flips from false to true
        auth->updateLineAccounts(Json{{"used", 1}, {"max", 20}});
        QCOMPARE(changed.count(), 1);
        auth->updateLineAccounts(Json{{"used", 3}, {"max", 20}});
        QCOMPARE(changed.count(), 2);
    }

    void deviceNames()
    {
        // The device name ends with the platform in brackets, so "studio.local" becomes
        // "studio（Linux）" on Linux. When nothing is left after dropping ".local", the platform
        // stands alone.
        const QString suffix =
#if defined(Q_OS_MACOS)
            QStringLiteral("Mac");
#else
            QStringLiteral("Linux");
#endif
        QCOMPARE(AuthController::deviceName("studio.local"), QStringLiteral("studio（%1）").arg(suffix));
        QCOMPARE(AuthController::deviceName(".local"), suffix);
        QCOMPARE(AuthController::deviceName(""), suffix);
    }

    // The keychain answers on later turns of the event loop from here on, as a real one does.
    void signOutWhileWaiting_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("account check") << "me";
        QTest::newRow("sign-in") << "login";
    }
    void signOutWhileWaiting()
    {
        QFETCH(QString, route);
        signedIn();
        // The check route needs a session that is already up, which costs one "me" request. The
        // sign-in route must begin without a token.
        if (route == "me")
            await(auth->start());
        else
            store->values.remove(keys::kToken);
        store->setAsynchronous(true);
        // One reply serves both routes: the login needs the token, and the account data has the
        // form a check expects. The token comes from a session opened on the server, and the reply
        // is held back until release() is called.
        const Json account = {{"email", kEmail}, {"workspaces", Json::array({workspace("w1")})}};
        Json reply = account;
        reply["token"] = server->openSession(kEmail).toStdString();
        server->script(route, FakeReply::ok(reply).heldUntil("signed-out"));
        // Turns the login's task into one without a result, so that both branches below have the
        // same type. The task is taken by value, which keeps it alive in the coroutine while it is
        // suspended.
        const auto ignoreResult = [](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<void> {
            co_await std::move(task);
        };
        auto waiting = route == "me" ? auth->check(true) : ignoreResult(auth->login(kEmail, "pw"));
        // Waits until the request has reached the server, so the sign-out surely falls while the
        // reply is outstanding. The check route expects 2 because start() already made one.
        QTRY_COMPARE(server->count(route), route == "me" ? 2 : 1);

        bool signedOut = false;
        int readyAfterSignOut = 0;
        // Counts signals that show another phase after the sign-out. A late reply could sign the
        // user in for a moment, which a look at the final phase alone would miss.
        connect(auth.get(), &AuthController::changed, this, [&] {
            if (signedOut && auth->phase() != AuthPhase::LoggedOut)
                ++readyAfterSignOut;
        });
        signedOut = true;
        await(auth->logout());
        server->release("signed-out");
        await(std::move(waiting));
        // Lets outstanding store operations finish before the keys are checked; a late write would
        // otherwise slip past the checks below.
        store->settle();

        QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
        QCOMPARE(readyAfterSignOut, 0);
        QVERIFY(!auth->token());
        QVERIFY(!auth->status());
        QVERIFY(!auth->checking());
        QVERIFY(!store->values.contains(keys::kToken));
        QVERIFY(!store->values.contains(keys::kLastStatus));
        QVERIFY(!store->values.contains(keys::kCheckedAt));

        // The next sign-in is not held up by the dropped step.
        await(auth->login(kEmail, "pw"));
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        QVERIFY(store->values.contains(keys::kToken));
        await(auth->check(true));
        QVERIFY(!auth->checking());
        // In the check route the requests are the start, the held check and this last one, 3 in
        // all. In the sign-in route this check is the only one, as login itself does not ask "me".
        QCOMPARE(server->count("me"), route == "me" ? 3 : 1);
    }

    void controllerDestroyedWhileTheStoreReads()
    {
        signedIn();
        store->setAsynchronous(true);
        store->log.clear();
        auto task = auth->start();
        auth.reset();
        await(std::move(task)); // ends quietly, touches nothing
        store->settle();
        // The read of the last address was already under way when the controller went. Any other
        // entry would mean that the start had continued after the destruction.
        QCOMPARE(store->log, QStringList{"read:brisel.last_email"});
        QVERIFY(server->requests().isEmpty());
    }

    void controllerDestroyedDuringACheck()
    {
        signedIn();
        store->setAsynchronous(true);
        // This reply never comes, so the await at the end can only finish because destroying the
        // controller ends the task.
        server->script("me", FakeReply::hang());
        auto task = auth->start();
        // The store reads take turns of the event loop first, so the request has to be waited for
        // before the controller is destroyed.
        QTRY_COMPARE(server->count("me"), 1);
        auth.reset();
        await(std::move(task)); // ends quietly, touches nothing
    }
};

QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"

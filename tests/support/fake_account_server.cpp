/*
 * Answers the account server's actions from accounts, sessions and workspaces held in memory.
 * Signing in yields a bearer token, directly or after a code challenge; the signed-in actions turn
 * that token into an account, find the named workspace in it and edit its JSON in place, so later
 * replies show the change. A deployment starts from an authorisation record, then advances by one
 * request at a time and writes its result into the workspace. One counter, m_serial, numbers the
 * sessions, challenges, authorisations, runs and new workspaces.
 */
#include "fake_account_server.h"

namespace tovalia::test {
namespace {

// A request without a JSON body gives an empty string, so handlers can look up or compare the
// result without testing for a body first.
QString bodyText(const RecordedRequest &r, const char *key)
{
    return r.json ? jsonString(member(*r.json, key)) : QString();
}

FakeReply unauthorized()
{
    return FakeReply::error(401, QStringLiteral("session"), QStringLiteral("登入已失效，請重新登入"));
}

} // namespace

QString requestWorkspaceId(const RecordedRequest &r)
{
    // The body wins over the query, but only with a string: a numeric "workspace_id" there is
    // passed over and the query is used.
    if (r.json) {
        const Json &id = member(*r.json, "workspace_id");
        if (id.is_string())
            return jsonString(id);
    }
    return r.queryValue(QStringLiteral("workspace_id"));
}

// Binds each action name to its handler. "cf_page" is the one name that routeOf derives from a
// path instead of the query.
FakeAccountServer::FakeAccountServer(QObject *parent) : FakeHttpServer(parent)
{
    on(QStringLiteral("login"), [this](const RecordedRequest &r) { return login(r); });
    on(QStringLiteral("login_verify"), [this](const RecordedRequest &r) { return loginVerify(r); });
    on(QStringLiteral("login_resend"), [this](const RecordedRequest &r) { return loginResend(r); });
    on(QStringLiteral("me"), [this](const RecordedRequest &r) { return me(r); });
    on(QStringLiteral("logout"), [this](const RecordedRequest &r) { return logout(r); });
    on(QStringLiteral("workspace"), [this](const RecordedRequest &r) { return workspace(r); });
    on(QStringLiteral("worker_token"), [this](const RecordedRequest &r) { return workerToken(r); });
    on(QStringLiteral("workspace_create"), [this](const RecordedRequest &r) { return workspaceCreate(r); });
    on(QStringLiteral("account_delete"), [this](const RecordedRequest &r) { return accountDelete(r); });
    on(QStringLiteral("workspace_save"), [this](const RecordedRequest &r) { return workspaceSave(r); });
    on(QStringLiteral("cf_start"), [this](const RecordedRequest &r) { return cfStart(r); });
    on(QStringLiteral("cf_status"), [this](const RecordedRequest &r) { return cfStatus(r); });
    on(QStringLiteral("cf_page"), [this](const RecordedRequest &r) { return cfPage(r); });
    on(QStringLiteral("deploy_start"), [this](const RecordedRequest &r) { return deployStart(r); });
    on(QStringLiteral("deploy_step"), [this](const RecordedRequest &r) { return deployStep(r); });
    on(QStringLiteral("deploy_resume"), [this](const RecordedRequest &r) { return deployResume(r); });
    on(QStringLiteral("deploy_switch_done"), [this](const RecordedRequest &r) { return deploySwitchFinish(r, false); });
    on(QStringLiteral("deploy_switch_cancel"), [this](const RecordedRequest &r) { return deploySwitchFinish(r, true); });
    serveMembers();
}

QString FakeAccountServer::routeOf(const RecordedRequest &request) const
{
    // The authorisation page that "cf_start" points the browser at.
    if (request.method == "GET" && request.path == QStringLiteral("/cf/authorize"))
        return QStringLiteral("cf_page");
    // Other requests name their action in the query parameter "r", whatever their path is.
    return request.queryValue(QStringLiteral("r"));
}

void FakeAccountServer::addAccount(const FakeAccount &account) { m_accounts.append(account); }

// Ignores case in the address. The pointer leads into m_accounts, so don't hold it while accounts
// are added or removed.
FakeAccount *FakeAccountServer::account(const QString &email)
{
    for (auto &a : m_accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString FakeAccountServer::openSession(const QString &email)
{
    // The counter keeps two tokens made in the same millisecond apart; the time keeps them from
    // repeating those of an earlier server object, whose counter also began at zero.
    const QString token = QStringLiteral("sess-%1-%2").arg(++m_serial).arg(QDateTime::currentMSecsSinceEpoch());
    m_sessions.insert(token, email);
    return token;
}

// Null covers a missing header, another scheme and an unknown token alike; handlers that need a
// session turn it into 401.
std::optional<QString> FakeAccountServer::sessionEmail(const RecordedRequest &r) const
{
    const QByteArray auth = r.header("Authorization");
    if (!auth.startsWith("Bearer "))
        return std::nullopt;
    // Seven is the length of "Bearer " with its space; what follows is the token.
    auto it = m_sessions.constFind(QString::fromUtf8(auth.mid(7)));
    if (it == m_sessions.constEnd())
        return std::nullopt;
    return *it;
}

// Searches only the workspaces of this account, so another account's id gives null, just as an
// unknown one does. The pointer leads into the account's JSON array: writes through it last, but
// adding a workspace can invalidate it.
Json *FakeAccountServer::workspaceOf(const QString &email, const QString &id)
{
    FakeAccount *a = account(email);
    if (!a)
        return nullptr;
    for (Json &w : a->workspaces)
        if (jsonString(member(w, "id")) == id)
            return &w;
    return nullptr;
}

// Shared by both sign-in routes and "me", which keeps their replies alike. An address without an
// account yields just {"ok": true}.
Json FakeAccountServer::accountReply(const QString &email, const QString &workspaceId) const
{
    const FakeAccount *a = nullptr;
    for (const auto &x : m_accounts)
        if (x.email.compare(email, Qt::CaseInsensitive) == 0)
            a = &x;
    Json reply = {{"ok", true}};
    if (!a)
        return reply;
    reply["user"] = {{"email", a->email.toStdString()},
                     {"name", a->name.toStdString()},
                     {"shop_name", a->shopName.toStdString()}};
    reply["device"] = {{"device_name", a->deviceName.toStdString()}};
    if (a->accountUrl)
        reply["account_url"] = a->accountUrl->toStdString();
    // The account's own value replaces the server's `app` as a whole; the two are not merged.
    reply["app"] = a->app ? *a->app : app;
    reply["workspaces"] = a->workspaces;
    reply["line_accounts"] = a->lineAccounts;
    if (!a->role.isEmpty())
        reply["role"] = a->role.toStdString();
    // "workspace_missing" tells the client to move to the workspace given beside it. Without a
    // chosen id that is selectAtSignIn, and if this is empty too, neither key is sent.
    if (workspaceId.isEmpty() && !a->selectAtSignIn.isEmpty()) {
        reply["workspace_missing"] = true;
        reply["workspace"] = {{"id", a->selectAtSignIn.toStdString()}};
    } else if (!workspaceId.isEmpty()) {
        // With workspaces "ws-1" and "ws-2", asking for "ws-2" adds nothing to the reply, while
        // asking for "ws-9" sets "workspace_missing" and points to "ws-1", the first in the list.
        // An account without workspaces gets the flag alone.
        bool found = false;
        for (const Json &w : a->workspaces)
            found = found || jsonString(member(w, "id")) == workspaceId;
        if (!found) {
            reply["workspace_missing"] = true;
            if (!a->workspaces.empty())
                reply["workspace"] = {{"id", a->workspaces.front().value("id", "")}};
        }
    }
    return reply;
}

FakeReply FakeAccountServer::login(const RecordedRequest &r)
{
    const QString email = bodyText(r, "email");
    const FakeAccount *a = account(email);
    // An unknown address and a wrong password get the same reply. It has HTTP status 200, so a
    // client must read the error in the body to see the failure.
    if (!a || a->password != bodyText(r, "password"))
        return FakeReply::error(200, QStringLiteral("bad_login"), QStringLiteral("帳號或密碼錯誤"));
    const QString workspaceId = bodyText(r, "workspace_id");
    if (a->twoFactor) {
        // No session exists yet. The challenge keeps the requested workspace, so that loginVerify
        // can build the reply this call would have given.
        const QString challenge = QStringLiteral("ch-%1").arg(++m_serial);
        m_challenges.insert(challenge, Challenge{a->email, workspaceId});
        return FakeReply::ok({{"two_factor", true},
                              {"challenge", challenge.toStdString()},
                              {"email", a->email.toStdString()},
                              {"resend_after", resendAfter}});
    }
    Json reply = accountReply(a->email, workspaceId);
    reply["token"] = openSession(a->email).toStdString();
    return FakeReply::json(reply);
}

// The second half of a two-factor login. A wrong code leaves the challenge in place for another
// try, while a right one uses it up, so repeating the same request then gets 410.
FakeReply FakeAccountServer::loginVerify(const RecordedRequest &r)
{
    auto it = m_challenges.constFind(bodyText(r, "challenge"));
    if (it == m_challenges.constEnd())
        return FakeReply::error(410, QStringLiteral("challenge_expired"), QStringLiteral("驗證碼已過期，請重新登入"));
    const FakeAccount *a = account(it->email);
    if (!a || bodyText(r, "code") != a->code)
        return FakeReply::error(200, QStringLiteral("bad_code"), QStringLiteral("驗證碼不正確"));
    // Copied first, because removing the entry makes `it` invalid while the address and workspace
    // are still needed.
    const Challenge c = *it;
    m_challenges.remove(bodyText(r, "challenge"));
    Json reply = accountReply(c.email, c.workspaceId);
    reply["token"] = openSession(c.email).toStdString();
    return FakeReply::json(reply);
}

// Neither the challenge nor its code changes; the reply just gives the waiting time again.
FakeReply FakeAccountServer::loginResend(const RecordedRequest &r)
{
    if (!m_challenges.contains(bodyText(r, "challenge")))
        return FakeReply::error(410, QStringLiteral("challenge_expired"), QStringLiteral("驗證碼已過期，請重新登入"));
    return FakeReply::ok({{"resend_after", resendAfter}});
}

FakeReply FakeAccountServer::me(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    // Here the workspace id is read from the query alone, not from a body.
    return FakeReply::json(accountReply(*email, r.queryValue(QStringLiteral("workspace_id"))));
}

// Succeeds even without a token or with one already gone, so signing out twice does no harm.
FakeReply FakeAccountServer::logout(const RecordedRequest &r)
{
    const QByteArray auth = r.header("Authorization");
    if (auth.startsWith("Bearer "))
        m_sessions.remove(QString::fromUtf8(auth.mid(7)));
    return FakeReply::ok();
}

FakeReply FakeAccountServer::workspace(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    const Json *w = workspaceOf(*email, requestWorkspaceId(r));
    if (!w)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到這個店家"));
    // Cannot be null here: workspaceOf has just found the workspace inside this account.
    const FakeAccount *a = account(*email);
    Json reply = {{"workspace", *w}, {"line_accounts", a->lineAccounts}, {"cf_ready", cfReady}};
    if (member(*w, "role").is_string())
        reply["role"] = (*w)["role"];
    return FakeReply::ok(reply);
}

// Issues a token for the workspace's own service, limited to the role and resources that the
// workspace object states.
FakeReply FakeAccountServer::workerToken(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    const Json *w = workspaceOf(*email, requestWorkspaceId(r));
    if (!w)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到這個店家"));
    // Worked out once, so the "exp" claim inside the token and "expires_at" beside it agree.
    const qint64 exp = nowSecs() + workerTokenTtl;
    Json claims = {{"ws", requestWorkspaceId(r).toStdString()}, {"exp", exp}};
    const Json &role = member(*w, "role");
    // A workspace without a role string is treated as the owner's.
    claims["role"] = role.is_string() ? role : Json("owner");
    // The claim is left out, not sent empty, when the workspace has no such key, so the two cases
    // stay distinct for the reader of the token.
    if (w->contains("resource_ids"))
        claims["resource_ids"] = (*w)["resource_ids"];
    Json reply = {{"token", makeWorkerToken(claims).toStdString()}, {"expires_at", exp}};
    const Json &url = member(*w, "worker_url");
    if (url.is_string())
        reply["worker_url"] = url;
    return FakeReply::ok(reply);
}

FakeReply FakeAccountServer::workspaceCreate(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    FakeAccount *a = account(*email);
    // The counter is shared with sessions and runs, so the numbers in these ids can skip: after
    // one login the first new workspace is "ws-new-2".
    const QString id = QStringLiteral("ws-new-%1").arg(++m_serial);
    Json w = {{"id", id.toStdString()},
              {"shop_name", bodyText(r, "shop_name").toStdString()},
              {"role", "owner"},
              {"is_owner", true},
              {"status", "draft"}};
    // Added before the reply is built, so the returned list already includes the new workspace.
    a->workspaces.push_back(w);
    return FakeReply::ok({{"workspace", w}, {"workspaces", a->workspaces}, {"line_accounts", a->lineAccounts}});
}

FakeReply FakeAccountServer::accountDelete(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    // A valid session is not enough; the password is asked for again, and a wrong one is reported
    // with HTTP status 200, as in login.
    FakeAccount *a = account(*email);
    if (!a || a->password != bodyText(r, "password"))
        return FakeReply::error(200, QStringLiteral("bad_password"), QStringLiteral("密碼不正確"));
    m_sessions.remove(QString::fromUtf8(r.header("Authorization").mid(7)));
    // `a` points into this list and must not be used after the removal.
    m_accounts.removeIf([&](const FakeAccount &x) { return x.email == *email; });
    return FakeReply::ok();
}

// Checks the session before the workspace, so a stale token gives 401 whichever workspace is
// named. `failure` is written only when null is returned.
Json *FakeAccountServer::requestWorkspace(const RecordedRequest &r, FakeReply &failure)
{
    auto email = sessionEmail(r);
    if (!email) {
        failure = unauthorized();
        return nullptr;
    }
    Json *w = workspaceOf(*email, requestWorkspaceId(r));
    if (!w)
        failure = FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到這個店家"));
    return w;
}

// Does not look at the session itself, so callers run requestWorkspace first. A run that belongs
// to another workspace gets the same 404 as an unknown one.
FakeAccountServer::Run *FakeAccountServer::requestRun(const RecordedRequest &r, FakeReply &failure)
{
    auto it = m_runs.find(bodyText(r, "run_id"));
    if (it == m_runs.end() || it->workspaceId != requestWorkspaceId(r)) {
        failure = FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到這次部署"));
        return nullptr;
    }
    return &*it;
}

FakeReply FakeAccountServer::workspaceSave(const RecordedRequest &r)
{
    FakeReply failure;
    Json *w = requestWorkspace(r, failure);
    if (!w)
        return failure;
    // Only strings are taken over; a missing key or a value of another type keeps the stored one.
    // The same goes for the time zone.
    if (r.json && member(*r.json, "shop_name").is_string())
        (*w)["shop_name"] = (*r.json)["shop_name"];
    if (r.json && member(*r.json, "timezone").is_string())
        (*w)["timezone"] = (*r.json)["timezone"];
    return FakeReply::ok({{"workspace", *w}});
}

FakeReply FakeAccountServer::cfStart(const RecordedRequest &r)
{
    FakeReply failure;
    if (!requestWorkspace(r, failure))
        return failure;
    const QString id = QStringLiteral("cf-auth-%1").arg(++m_serial);
    // The record takes its own copy of the plan, so a test can change cfPlan for the next
    // authorisation without disturbing this one. The session was accepted just above, so the
    // optional holds a value.
    m_cfAuths.insert(id, CfAuth{*sessionEmail(r), cfPlan.pendingPolls, cfPlan});
    QUrl page = baseUrl();
    page.setPath(QStringLiteral("/cf/authorize"));
    // The state is the authorisation's id, by which cfPage finds the record again.
    page.setQuery(QStringLiteral("state=") + id);
    const QString url = page.toString();
    return FakeReply::ok({{"auth_id", id.toStdString()}, {"authorize_url", url.toStdString()}});
}

// Each poll moves the authorisation on. With pendingPolls 2 and no wait for the page, the first
// two calls answer "pending" and the third gives the outcome, which further polls repeat.
FakeReply FakeAccountServer::cfStatus(const RecordedRequest &r)
{
    FakeReply failure;
    if (!requestWorkspace(r, failure))
        return failure;
    auto it = m_cfAuths.find(r.queryValue(QStringLiteral("auth")));
    if (it == m_cfAuths.end())
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到這個授權"));
    // Both conditions have to clear. The counter also runs down while the page is still unopened,
    // so the two waits overlap instead of adding up.
    if (it->pendingLeft > 0 || (it->plan.waitForPage && !it->pageFetched)) {
        if (it->pendingLeft > 0)
            --it->pendingLeft;
        return FakeReply::ok({{"status", "pending"}});
    }
    Json reply = {{"status", it->plan.outcome.toStdString()}};
    if (it->plan.outcome == QStringLiteral("authorized"))
        reply["accounts"] = it->plan.accounts;
    else if (!it->plan.error.isEmpty())
        reply["error"] = it->plan.error.toStdString();
    return FakeReply::ok(reply);
}

// Asks for no session, because the browser opens this page without the console's bearer token; the
// state parameter alone selects the record.
FakeReply FakeAccountServer::cfPage(const RecordedRequest &r)
{
    auto it = m_cfAuths.find(r.queryValue(QStringLiteral("state")));
    if (it == m_cfAuths.end())
        return FakeReply::raw("<!doctype html><meta charset=utf-8><title>Cloudflare</title><p>這個授權已失效。</p>", 404);
    // Ends the wait that cfStatus keeps up under waitForPage.
    it->pageFetched = true;
    return FakeReply::raw("<!doctype html><meta charset=utf-8><title>Cloudflare 授權</title>"
                          "<h1>已授權</h1><p>可以回到 App 繼續部署。</p>",
                          200, "text/html; charset=utf-8");
}

FakeReply FakeAccountServer::deployStart(const RecordedRequest &r)
{
    FakeReply failure;
    Json *w = requestWorkspace(r, failure);
    if (!w)
        return failure;
    auto auth = m_cfAuths.constFind(bodyText(r, "auth_id"));
    if (auth == m_cfAuths.constEnd() || auth->plan.outcome != QStringLiteral("authorized"))
        return FakeReply::error(400, QStringLiteral("cf_auth_invalid"), QStringLiteral("Cloudflare 授權已失效，請重新連接"));
    // Stays null when no account of the plan has the requested id, which the object check below
    // turns into a 400.
    Json account;
    for (const Json &a : auth->plan.accounts)
        if (jsonString(member(a, "id")) == bodyText(r, "account_id"))
            account = a;
    if (!account.is_object())
        return FakeReply::error(400, QStringLiteral("cf_account_invalid"), QStringLiteral("找不到這個 Cloudflare 帳號"));

    Run run;
    run.email = *sessionEmail(r);
    run.workspaceId = requestWorkspaceId(r);
    // A copy again: later changes to deployPlan apply to later runs, and deployResume can clear
    // the failure for this run alone.
    run.plan = deployPlan;
    run.verifyLeft = deployPlan.verifyWaits;
    // Only a JSON true switches accounts; a missing key or the string "true" counts as no switch.
    run.switchAccount = r.json && member(*r.json, "switch_account").is_boolean() && (*r.json)["switch_account"].get<bool>();
    run.account = account;
    const QString id = QStringLiteral("run-%1").arg(++m_serial);
    // The first step starts as "running" to match the cursor, which begins at 0.
    Json steps = Json::array();
    for (int i = 0; i < deployPlan.steps.size(); ++i)
        steps.push_back({{"key", deployPlan.steps[i].first.toStdString()},
                         {"label", deployPlan.steps[i].second.toStdString()},
                         {"status", i == 0 ? "running" : "pending"},
                         {"detail", ""}});
    // The run and trace ids share one number, as the counter is not raised between them: "run-5"
    // goes with "trace-5".
    run.run = {{"id", id.toStdString()},
               {"status", "running"},
               {"error", ""},
               {"trace_id", QStringLiteral("trace-%1").arg(m_serial).toStdString()},
               {"steps", steps},
               {"created_at", nowSecs()}};
    (*w)["last_run"] = run.run;
    // The workspace's "last_run" is a separate copy of this JSON, which is why deployStep and
    // deployResume write it again after their changes.
    m_runs.insert(id, run);
    return FakeReply::ok({{"run", run.run}});
}

// Handles the step under the cursor, then returns the run and the workspace. The five default
// steps take five calls; with verifyWaits 2 they take seven, as "verify" answers twice without
// moving on. Once a run has failed or succeeded, a call changes none of its steps.
FakeReply FakeAccountServer::deployStep(const RecordedRequest &r)
{
    FakeReply failure;
    Json *w = requestWorkspace(r, failure);
    // The run is looked up only after the workspace was found, so the first failure is the one
    // that gets reported.
    Run *found = w ? requestRun(r, failure) : nullptr;
    if (!found)
        return failure;
    Run &run = *found;
    Json &steps = run.run["steps"];
    const int n = static_cast<int>(steps.size());
    if (jsonString(run.run["status"]) == QStringLiteral("running") && run.cursor < n) {
        Json &step = steps[run.cursor];
        // The cursor stays on the failed step, so that deployResume can start the same one again.
        // The default failAt of -1 matches no step.
        if (run.cursor == run.plan.failAt) {
            step["status"] = "failed";
            step["detail"] = run.plan.failDetail.toStdString();
            if (!run.plan.failHelpUrl.isEmpty())
                step["help_url"] = run.plan.failHelpUrl.toStdString();
            run.run["status"] = "failed";
            run.run["error"] = run.plan.failDetail.toStdString();
        } else if (jsonString(step["key"]) == QStringLiteral("verify") && run.verifyLeft > 0) {
            // The step goes back to "pending" with a detail and the cursor stays, so the next call
            // meets it again until the count reaches zero.
            --run.verifyLeft;
            step["status"] = "pending";
            step["detail"] = "等待 Cloudflare 完成驗證";
        } else {
            step["status"] = "done";
            step["detail"] = "";
            ++run.cursor;
            // The run succeeds in the same call that finishes its last step, and the workspace is
            // updated at that moment, not earlier.
            if (run.cursor < n) {
                steps[run.cursor]["status"] = "running";
            } else {
                run.run["status"] = "succeeded";
                // Copies, because the address and account name are overwritten below while the
                // switching record needs the old ones.
                const Json oldUrl = member(*w, "worker_url");
                const Json oldAccount = member(*w, "cf_account_name");
                // A move needs an old address to go back to, so a first deployment opens no
                // switching record even if the flag was sent.
                if (run.switchAccount && oldUrl.is_string())
                    (*w)["switching"] = {{"from_worker_url", oldUrl},
                                         {"from_account_name", oldAccount.is_string() ? oldAccount : Json("")},
                                         {"started_at", nowSecs()}};
                (*w)["status"] = "deployed";
                (*w)["deployed"] = true;
                const QString accountId = jsonString(member(run.account, "id"));
                // Compares with the account id of the previous deployment, so this has to come
                // before "cf_account_id" is overwritten below.
                const bool inPlace = !run.switchAccount && oldUrl.is_string() && !jsonString(oldUrl).isEmpty()
                                     && jsonString(member(*w, "cf_account_id")) == accountId;
                // Say "ws-1" already runs in "cf-acc-1". Deploying there again without a switch
                // keeps its address; a switch into "cf-acc-2" takes the address listed for
                // "cf-acc-2"; without the switch flag, "cf-acc-2" leads to the address listed for
                // "ws-1". The plan's address fills in when nothing is listed.
                QString workerUrl = run.plan.workerUrl;
                if (inPlace)
                    workerUrl = jsonString(oldUrl);
                else if (run.switchAccount)
                    workerUrl = accountWorkerUrls.value(accountId, workerUrl);
                else
                    workerUrl = workspaceWorkerUrls.value(run.workspaceId, workerUrl);
                // With no address from any source, the workspace keeps what it had, so an existing
                // one is not blanked.
                if (!workerUrl.isEmpty())
                    (*w)["worker_url"] = workerUrl.toStdString();
                (*w)["worker_version"] = run.plan.workerVersion.toStdString();
                (*w)["latest_worker_version"] = run.plan.workerVersion.toStdString();
                (*w)["cf_account_id"] = jsonString(member(run.account, "id")).toStdString();
                (*w)["cf_account_name"] = jsonString(member(run.account, "name")).toStdString();
                (*w)["deployed_at"] = nowSecs();
            }
        }
    }
    (*w)["last_run"] = run.run;
    return FakeReply::ok({{"run", run.run}, {"workspace", *w}});
}

// Restarts a failed run at the step where it stopped; steps before it stay "done". A run that has
// not failed is returned as it is.
FakeReply FakeAccountServer::deployResume(const RecordedRequest &r)
{
    FakeReply failure;
    Json *w = requestWorkspace(r, failure);
    Run *found = w ? requestRun(r, failure) : nullptr;
    if (!found)
        return failure;
    Run &run = *found;
    if (jsonString(run.run["status"]) == QStringLiteral("failed")) {
        // Without this the next deployStep would fail at the same step again, since the cursor has
        // not moved.
        run.plan.failAt = -1;
        run.run["status"] = "running";
        run.run["error"] = "";
        Json &step = run.run["steps"][run.cursor];
        step["status"] = "running";
        step["detail"] = "";
        // The help address belongs to the failure, so it goes with it. Erasing a key that is not
        // there has no effect.
        step.erase("help_url");
    }
    (*w)["last_run"] = run.run;
    return FakeReply::ok({{"run", run.run}});
}

// Ends a move either way: finishing keeps the new address, cancelling restores the old one. The
// record is gone afterwards, so a second call gets 409.
FakeReply FakeAccountServer::deploySwitchFinish(const RecordedRequest &r, bool cancel)
{
    FakeReply failure;
    Json *w = requestWorkspace(r, failure);
    if (!w)
        return failure;
    const Json &switching = member(*w, "switching");
    if (!switching.is_object())
        return FakeReply::error(409, QStringLiteral("not_switching"), QStringLiteral("目前沒有進行中的搬移"));
    // The old address is held in the record that is erased next, so it has to be put back first.
    if (cancel)
        (*w)["worker_url"] = member(switching, "from_worker_url");
    w->erase("switching");
    return FakeReply::ok({{"workspace", *w}});
}

// Three base64url parts without padding, joined by dots. The claims come first, so a reader
// decodes the text before the first dot; the other two parts are the same in every token.
QString FakeAccountServer::makeWorkerToken(const Json &claims)
{
    const auto b64 = [](const QByteArray &b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(b64(dumpJson(claims)) + '.' + b64(QByteArrayLiteral("{\"alg\":\"none\"}")) + '.'
                               + b64(QByteArrayLiteral("signature")));
}

} // namespace tovalia::test

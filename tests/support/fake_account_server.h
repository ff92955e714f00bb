// The vendor's account server as the console sees it, in memory: accounts, sessions, e-mail code
// challenges, workspaces and worker tokens. Tests script replies over it per action; the demo
// service seeds it with demo accounts.
#pragma once

#include "fake_http_server.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace tovalia::test {

struct FakeAccount {
    QString email;
    QString password;
    QString name;
    QString shopName;
    bool twoFactor = false; // login asks for an e-mail code first
    QString code = QStringLiteral("123456");
    Json workspaces = Json::array(); // workspace objects as the account lists them
    Json lineAccounts = Json{{"used", 1}, {"max", 20}};
    QString role; // the account reply's "role"; empty leaves it out
    // The "app" member of this account's replies (versions, download address); none uses the
    // server's `app`.
    std::optional<Json> app;
    // The workspace a sign-in without a chosen one lands in (the account server points the
    // console at it as it does for a chosen one that has gone); empty leaves the choice open.
    QString selectAtSignIn;
    // The account reply's "account_url"; none leaves it out.
    std::optional<QString> accountUrl;
    // The name the account server keeps for this computer.
    QString deviceName = QStringLiteral("Tovalia");
};

// How the next Cloudflare authorisation ("cf_start") goes: "cf_status" answers "pending" for
// `pendingPolls` polls, then `outcome` with `accounts` (for "authorized") or `error`.
struct FakeCfPlan {
    int pendingPolls = 0;
    QString outcome = QStringLiteral("authorized"); // "authorized", "expired" or any other status
    Json accounts = Json::array({Json{{"id", "cf-acc-1"}, {"name", "示範 Cloudflare 帳號"}, {"oa_count", 1}, {"oa_max", 5}}});
    QString error; // the reply's "error" for outcomes other than "authorized"
    // "cf_status" also answers "pending" until the authorisation page was fetched (the demo,
    // where the owner opens it in the browser).
    bool waitForPage = false;
};

// How the next deployment run ("deploy_start") goes. Each "deploy_step" finishes one step.
struct FakeDeployPlan {
    // Step keys and labels, in order.
    QList<std::pair<QString, QString>> steps = {
        {QStringLiteral("prepare"), QStringLiteral("準備部署")},
        {QStringLiteral("database"), QStringLiteral("建立 D1 資料庫")},
        {QStringLiteral("worker"), QStringLiteral("上傳雲端客服")},
        {QStringLiteral("verify"), QStringLiteral("驗證服務")},
        {QStringLiteral("webhook"), QStringLiteral("設定 LINE Webhook")},
    };
    int verifyWaits = 0; // "deploy_step" calls during which "verify" waits with a detail
    int failAt = -1;     // index of a step that fails (once; "deploy_resume" goes on past it)
    QString failDetail = QStringLiteral("Cloudflare 拒絕了這個操作");
    QString failHelpUrl; // the failed step's help address; empty leaves it out
    QString workerUrl;   // the deployed service's address; empty keeps the workspace's own
    QString workerVersion = QStringLiteral("0.12.0");
};

// The members of one workspace as the member actions keep them.
struct FakeWorkspaceMembers {
    Json owner = Json::object(); // {"name", "email"}
    Json members = Json::array(); // member objects as "members" lists them
    // The reply's "assignable_roles" as sent (any JSON value); none leaves the key out.
    std::optional<Json> assignableRoles;
    // Every member action of this workspace answers 403 "forbidden".
    bool forbidden = false;
};

class FakeAccountServer : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeAccountServer(QObject *parent = nullptr);

    void addAccount(const FakeAccount &account);
    FakeAccount *account(const QString &email);
    // Signs an account in without the login flow; returns the session token.
    QString openSession(const QString &email);
    bool hasSession(const QString &token) const { return m_sessions.contains(token); }

    // The "app" member of account replies.
    Json app = Json{{"latest_version", ""}, {"min_version", ""}, {"download_mac", ""}};
    int resendAfter = 60;
    int workerTokenTtl = 3600;
    // The workspace reply's "cf_ready": the server can make Cloudflare connections.
    bool cfReady = true;
    FakeCfPlan cfPlan;
    FakeDeployPlan deployPlan;
    // Where a deployment lands: an update in place (the workspace's own Cloudflare account, no
    // switch) keeps the workspace's address; a switch into a Cloudflare account (by id) lands on
    // `accountWorkerUrls`, any other deployment of a workspace (by id) on `workspaceWorkerUrls`;
    // what is not listed takes the plan's `workerUrl`.
    QHash<QString, QString> accountWorkerUrls;
    QHash<QString, QString> workspaceWorkerUrls;

    // The members of each workspace (by id), kept by the actions "members", "member_invite",
    // "member_resend", "member_update" and "member_remove".
    QHash<QString, FakeWorkspaceMembers> members;
    // Addresses whose invitation e-mail is not sent: the reply has "mail_sent" false and an
    // "invite_url" (under `inviteUrlBase`).
    std::function<bool(const QString &email)> inviteMailFails = [](const QString &) { return false; };
    QString inviteUrlBase = QStringLiteral("https://accounts.tovalia.example/join/");

    // Epoch seconds; tests replace it to move the server's clock.
    std::function<qint64()> nowSecs = [] { return QDateTime::currentSecsSinceEpoch(); };

    // The account reply ("me", login) for a session.
    Json accountReply(const QString &email, const QString &workspaceId) const;
    // A worker token whose first part carries `claims` (base64url JSON).
    static QString makeWorkerToken(const Json &claims);
    Json *workspaceOf(const QString &email, const QString &id);

protected:
    QString routeOf(const RecordedRequest &request) const override;

private:
    struct Challenge {
        QString email;
        QString workspaceId;
    };
    std::optional<QString> sessionEmail(const RecordedRequest &r) const;
    FakeReply login(const RecordedRequest &r);
    FakeReply loginVerify(const RecordedRequest &r);
    FakeReply loginResend(const RecordedRequest &r);
    FakeReply me(const RecordedRequest &r);
    FakeReply logout(const RecordedRequest &r);
    FakeReply workspace(const RecordedRequest &r);
    FakeReply workerToken(const RecordedRequest &r);
    FakeReply workspaceCreate(const RecordedRequest &r);
    FakeReply accountDelete(const RecordedRequest &r);
    FakeReply workspaceSave(const RecordedRequest &r);
    FakeReply cfStart(const RecordedRequest &r);
    FakeReply cfStatus(const RecordedRequest &r);
    FakeReply cfPage(const RecordedRequest &r);
    FakeReply deployStart(const RecordedRequest &r);
    FakeReply deployStep(const RecordedRequest &r);
    FakeReply deployResume(const RecordedRequest &r);
    FakeReply deploySwitchFinish(const RecordedRequest &r, bool cancel);
    // The member actions (fake_account_members.cpp).
    void serveMembers();
    FakeWorkspaceMembers *requestMembers(const RecordedRequest &r, FakeReply &failure);
    FakeReply membersList(const RecordedRequest &r);
    FakeReply memberInvite(const RecordedRequest &r);
    FakeReply memberResend(const RecordedRequest &r);
    FakeReply memberUpdate(const RecordedRequest &r);
    FakeReply memberRemove(const RecordedRequest &r);
    // The session's workspace that the request names, or the failure reply.
    Json *requestWorkspace(const RecordedRequest &r, FakeReply &failure);

    struct CfAuth {
        QString email;
        int pendingLeft = 0;
        FakeCfPlan plan;
        bool pageFetched = false;
    };
    struct Run {
        QString email;
        QString workspaceId;
        Json run;
        FakeDeployPlan plan;
        int cursor = 0;
        int verifyLeft = 0;
        bool switchAccount = false;
        Json account; // the Cloudflare account deployed into
    };
    // The run that a request names, in the workspace it names, or the failure reply.
    Run *requestRun(const RecordedRequest &r, FakeReply &failure);

    QList<FakeAccount> m_accounts;
    QHash<QString, QString> m_sessions; // token → e-mail
    QHash<QString, Challenge> m_challenges;
    QHash<QString, CfAuth> m_cfAuths;
    QHash<QString, Run> m_runs;
    int m_serial = 0;
};

// The workspace id a request names: the body's "workspace_id", else the query's.
QString requestWorkspaceId(const RecordedRequest &r);

} // namespace tovalia::test

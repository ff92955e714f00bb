#include "fake_account_server.h"

namespace tovalia::test {
namespace {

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
    if (r.json) {
        const Json &id = member(*r.json, "workspace_id");
        if (id.is_string())
            return jsonString(id);
    }
    return r.queryValue(QStringLiteral("workspace_id"));
}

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
}

QString FakeAccountServer::routeOf(const RecordedRequest &request) const
{
    return request.queryValue(QStringLiteral("r"));
}

void FakeAccountServer::addAccount(const FakeAccount &account) { m_accounts.append(account); }

FakeAccount *FakeAccountServer::account(const QString &email)
{
    for (auto &a : m_accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString FakeAccountServer::openSession(const QString &email)
{
    const QString token = QStringLiteral("sess-%1-%2").arg(++m_serial).arg(QDateTime::currentMSecsSinceEpoch());
    m_sessions.insert(token, email);
    return token;
}

std::optional<QString> FakeAccountServer::sessionEmail(const RecordedRequest &r) const
{
    const QByteArray auth = r.header("Authorization");
    if (!auth.startsWith("Bearer "))
        return std::nullopt;
    auto it = m_sessions.constFind(QString::fromUtf8(auth.mid(7)));
    if (it == m_sessions.constEnd())
        return std::nullopt;
    return *it;
}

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
    reply["device"] = {{"device_name", "Tovalia"}};
    reply["app"] = app;
    reply["workspaces"] = a->workspaces;
    reply["line_accounts"] = a->lineAccounts;
    if (!a->role.isEmpty())
        reply["role"] = a->role.toStdString();
    if (!workspaceId.isEmpty()) {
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
    if (!a || a->password != bodyText(r, "password"))
        return FakeReply::error(200, QStringLiteral("bad_login"), QStringLiteral("帳號或密碼錯誤"));
    const QString workspaceId = bodyText(r, "workspace_id");
    if (a->twoFactor) {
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

FakeReply FakeAccountServer::loginVerify(const RecordedRequest &r)
{
    auto it = m_challenges.constFind(bodyText(r, "challenge"));
    if (it == m_challenges.constEnd())
        return FakeReply::error(410, QStringLiteral("challenge_expired"), QStringLiteral("驗證碼已過期，請重新登入"));
    const FakeAccount *a = account(it->email);
    if (!a || bodyText(r, "code") != a->code)
        return FakeReply::error(200, QStringLiteral("bad_code"), QStringLiteral("驗證碼不正確"));
    const Challenge c = *it;
    m_challenges.remove(bodyText(r, "challenge"));
    Json reply = accountReply(c.email, c.workspaceId);
    reply["token"] = openSession(c.email).toStdString();
    return FakeReply::json(reply);
}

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
    return FakeReply::json(accountReply(*email, r.queryValue(QStringLiteral("workspace_id"))));
}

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
    const FakeAccount *a = account(*email);
    return FakeReply::ok({{"workspace", *w}, {"line_accounts", a->lineAccounts}});
}

FakeReply FakeAccountServer::workerToken(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    const Json *w = workspaceOf(*email, requestWorkspaceId(r));
    if (!w)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到這個店家"));
    const qint64 exp = nowSecs() + workerTokenTtl;
    Json claims = {{"ws", requestWorkspaceId(r).toStdString()}, {"exp", exp}};
    const Json &role = member(*w, "role");
    claims["role"] = role.is_string() ? role : Json("owner");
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
    const QString id = QStringLiteral("ws-new-%1").arg(++m_serial);
    Json w = {{"id", id.toStdString()},
              {"shop_name", bodyText(r, "shop_name").toStdString()},
              {"role", "owner"},
              {"is_owner", true},
              {"status", "draft"}};
    a->workspaces.push_back(w);
    return FakeReply::ok({{"workspace", w}, {"workspaces", a->workspaces}, {"line_accounts", a->lineAccounts}});
}

FakeReply FakeAccountServer::accountDelete(const RecordedRequest &r)
{
    auto email = sessionEmail(r);
    if (!email)
        return unauthorized();
    FakeAccount *a = account(*email);
    if (!a || a->password != bodyText(r, "password"))
        return FakeReply::error(200, QStringLiteral("bad_password"), QStringLiteral("密碼不正確"));
    m_sessions.remove(QString::fromUtf8(r.header("Authorization").mid(7)));
    m_accounts.removeIf([&](const FakeAccount &x) { return x.email == *email; });
    return FakeReply::ok();
}

QString FakeAccountServer::makeWorkerToken(const Json &claims)
{
    const auto b64 = [](const QByteArray &b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(b64(dumpJson(claims)) + '.' + b64(QByteArrayLiteral("{\"alg\":\"none\"}")) + '.'
                               + b64(QByteArrayLiteral("signature")));
}

} // namespace tovalia::test

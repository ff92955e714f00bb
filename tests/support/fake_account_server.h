// The vendor's account server as the console sees it, in memory: accounts, sessions, e-mail code
// challenges, workspaces and worker tokens. Tests script replies over it per action; the demo
// service seeds it with demo accounts.
#pragma once

#include "fake_http_server.h"

#include <QDateTime>
#include <functional>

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

    QList<FakeAccount> m_accounts;
    QHash<QString, QString> m_sessions; // token → e-mail
    QHash<QString, Challenge> m_challenges;
    int m_serial = 0;
};

// The workspace id a request names: the body's "workspace_id", else the query's.
QString requestWorkspaceId(const RecordedRequest &r);

} // namespace tovalia::test

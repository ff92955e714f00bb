// The account-server client: one JSON envelope addressed by an action name, 15 s total deadline,
// and one mapping of every failure to ApiException or NetworkException.
#pragma once

#include "core/form_encoding.h"
#include "core/json.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace tovalia {

struct LoginReply {
    Json json;
    std::optional<QString> token;
};

class LicenseApi {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    // `owner`, when given, aborts requests in flight as it is destroyed.
    LicenseApi(QNetworkAccessManager *nam, QUrl baseUrl, QObject *owner = nullptr);

    const QUrl &baseUrl() const { return m_base; }
    // The process's network manager, which the clients built beside this one share.
    QNetworkAccessManager *networkManager() const { return m_nam; }
    // The total deadline of each request; tests shorten it.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The generic action with the session token. `workspaceId` goes into the body when there is
    // one, else into the query.
    QCoro::Task<Json> request(QString token, QString action, std::optional<Json> body = std::nullopt,
                              std::optional<QueryPairs> query = std::nullopt,
                              std::optional<QString> workspaceId = std::nullopt) const;
    QCoro::Task<Json> me(QString token, QString appVersion, std::optional<QString> workspaceId) const;
    QCoro::Task<LoginReply> login(QString appVersion, QString deviceId, QString deviceName, QString email,
                                  QString password, std::optional<QString> workspaceId) const;
    QCoro::Task<LoginReply> verifyLogin(QString challenge, QString code) const;
    QCoro::Task<Json> resendLogin(QString challenge) const;
    QCoro::Task<void> logout(QString token) const;

    // "<base>/api.php?r=<action>" followed by "&" and the form-encoded query when there is one.
    QUrl endpoint(const QString &action, const QueryPairs &query = {}) const;

private:
    QCoro::Task<Json> send(QByteArray verb, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                           std::optional<Json> body) const;

    QNetworkAccessManager *m_nam;
    QUrl m_base;
    QPointer<QObject> m_owner;
    std::chrono::milliseconds m_timeout = kTimeout;
};

// The build's platform as the account server knows it: "macos" or "linux".
QString platformName();

} // namespace tovalia

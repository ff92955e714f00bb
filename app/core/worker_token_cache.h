// Cloud-service credentials of workspaces other than the current one, from the account server's
// "worker_token" action: reused until shortly before they expire, one fetch per workspace at a
// time, and refusals remembered for a while so that the account server is not asked again.
#pragma once

#include "core/license_api.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tovalia {

class ApiException;
class AuthController;
class Clock;

struct WorkerCredential {
    QString token;
    QString workerUrl; // one trailing "/" removed
    QDateTime expiresAt;
};

// One fetch in flight; the callers that join it wait for `finished`.
class WorkerTokenFetch : public QObject {
    Q_OBJECT
public:
    std::optional<WorkerCredential> credential;
    std::exception_ptr error;

Q_SIGNALS:
    void finished();
};

class WorkerTokenCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMarginSecs = 120;      // a credential closer to its expiry is fetched again
    static constexpr int kDefaultLifeSecs = 1800; // when the reply has no readable expiry
    static constexpr int kRateLimitSecs = 900;
    static constexpr int kRefusalSecs = 600;

    // The session token comes from `auth`; `nam` outlives the cache.
    WorkerTokenCache(AuthController *auth, QNetworkAccessManager *nam, QObject *parent = nullptr);
    ~WorkerTokenCache() override;

    QCoro::Task<WorkerCredential> get(QString workspaceId);
    // Forgets the stored credential (its service answered 401).
    void invalidate(const QString &workspaceId);

    // How long a refusal is remembered; none for failures that are not remembered.
    static std::optional<int> rememberSecs(const ApiException &e);

    bool hasCredential(const QString &workspaceId) const { return m_credentials.contains(workspaceId); }
    LicenseApi &api() { return m_api; }

private:
    struct Remembered {
        std::exception_ptr error;
        QDateTime until;
    };

    QCoro::Task<WorkerCredential> fetch(QString workspaceId);
    void remember(const QString &workspaceId, std::exception_ptr error);
    QDateTime now() const;

    QPointer<AuthController> m_auth;
    Clock *m_clock;
    LicenseApi m_api;
    QHash<QString, WorkerCredential> m_credentials;
    QHash<QString, std::shared_ptr<WorkerTokenFetch>> m_inFlight;
    QHash<QString, Remembered> m_failures;
};

} // namespace tovalia

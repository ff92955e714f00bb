// The sign-in session with the account server: phase, account reply, workspaces and the chosen
// one, the e-mail code step and the periodic re-check. One per process.
#pragma once

#include "core/account_models.h"
#include "core/license_api.h"
#include "core/secure_store.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <optional>

class QNetworkAccessManager;

namespace tovalia {

class Clock;
class SecureKeyStore;

enum class AuthPhase { Starting, LoggedOut, UpdateRequired, Ready };

class AuthController : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecheckSecs = 1800;
    static constexpr int kResumeSecs = 300;
    static constexpr int kDefaultResendSecs = 60;

    // `appVersion` is the application's version; empty when it could not be read.
    AuthController(QNetworkAccessManager *nam, QUrl accountServer, SecureKeyStore *secure, QString appVersion,
                   Clock *clock, QObject *parent = nullptr);
    ~AuthController() override;

    LicenseApi &api() { return m_api; }
    SecureStore &store() { return m_store; }
    Clock *clock() const { return m_clock; }

    AuthPhase phase() const { return m_phase; }
    const std::optional<AccountStatus> &status() const { return m_status; }
    bool offline() const { return m_offline; }
    const std::optional<QString> &message() const { return m_message; }
    bool checking() const { return m_checking; }
    const QString &appVersion() const { return m_appVersion; }
    const QString &lastEmail() const { return m_lastEmail; }
    const std::optional<QDateTime> &lastCheckAt() const { return m_lastCheckAt; }
    const std::optional<QString> &token() const { return m_token; }
    const QList<WorkspaceRef> &workspaces() const { return m_workspaces; }
    const LineAccounts &lineAccounts() const { return m_lineAccounts; }
    const std::optional<QString> &pendingSetupWs() const { return m_pendingSetupWs; }
    // The home shell clears this once it has opened the new workspace's setup.
    void clearPendingSetupWs() { m_pendingSetupWs.reset(); }
    const std::optional<QString> &selectedWorkspaceId() const { return m_selectedWorkspaceId; }
    const std::optional<QString> &role() const { return m_role; }
    const std::optional<TwoFactorPending> &twoFactor() const { return m_twoFactor; }

    // A start that could not decide a phase (no reachable server and no stored reply, or a
    // failing secure store) stays in `Starting` with this text; `retryStart` and `logout` lead on.
    const std::optional<QString> &startError() const { return m_startError; }

    std::optional<WorkspaceRef> currentWorkspace() const;
    std::optional<QString> workspaceIdParam() const;
    bool needsWorkspaceChoice() const;
    QList<WorkspaceRef> ownedWorkspaces() const;
    bool updateAvailable() const;

    QCoro::Task<void> start();
    QCoro::Task<void> check(bool silent = false);
    QCoro::Task<std::optional<QString>> login(QString email, QString password);
    QCoro::Task<std::optional<QString>> verifyLoginCode(QString code);
    QCoro::Task<std::optional<QString>> resendLoginCode();
    void cancelTwoFactor();
    QCoro::Task<void> logout();
    QCoro::Task<void> selectWorkspace(QString id);
    void clearWorkspaceChoice();
    QCoro::Task<WorkspaceCreateResult> createWorkspace(QString shopName);
    void updateLineAccounts(const Json &value);
    // Runs `start` again after a start that failed to read the secure store, else `check`.
    QCoro::Task<void> retryStart();

    // The re-check timer's and the resume listener's handlers (tests call them directly).
    void onRecheckTimer();
    void onApplicationActive();

    // The device name sent at sign-in: the host name without ".local", then the platform in
    // full-width parentheses.
    static QString deviceName(const QString &hostName);

    // Starts a check without waiting, from a button or timer; failures are logged, not thrown.
    void checkInBackground(bool silent = true);

Q_SIGNALS:
    void changed();

private:
    void set(AuthPhase phase);
    void notify() { Q_EMIT changed(); }
    AuthPhase decide(const AccountStatus &status) const;
    // Moves the session on: every step still waiting for the old one drops its result.
    quint64 newGeneration();
    QCoro::Task<std::optional<AccountStatus>> prepareFresh(Json reply, quint64 generation);
    void commitFresh(const AccountStatus &status);
    QCoro::Task<void> applyOffline(QString text, quint64 generation);
    QCoro::Task<void> dropSession(QString text);
    QCoro::Task<void> readWorkspaces(const Json &reply);
    void setWorkspaces(QList<WorkspaceRef> list);
    QCoro::Task<void> finishLogin(QString token, Json reply, QString email, quint64 generation);
    QCoro::Task<void> removeQuietly(QString key);
    QDateTime now() const;

    QNetworkAccessManager *m_nam;
    LicenseApi m_api;
    SecureStore m_store;
    Clock *m_clock;

    AuthPhase m_phase = AuthPhase::Starting;
    std::optional<AccountStatus> m_status;
    bool m_offline = false;
    std::optional<QString> m_message;
    bool m_checking = false;
    QString m_appVersion = QStringLiteral("0.0.0");
    QString m_rawAppVersion;
    QString m_lastEmail;
    std::optional<QDateTime> m_lastCheckAt;
    std::optional<QString> m_token;
    QList<WorkspaceRef> m_workspaces;
    LineAccounts m_lineAccounts;
    std::optional<QString> m_pendingSetupWs;
    std::optional<QString> m_selectedWorkspaceId;
    std::optional<QString> m_role;
    std::optional<TwoFactorPending> m_twoFactor;
    std::optional<QString> m_startError;
    bool m_storeReadFailed = false;
    bool m_started = false;
    // Moved on by a sign-out, a dropped session and a finished sign-in.
    quint64 m_generation = 0;
    QTimer m_recheck;
};

} // namespace tovalia

// The one workspace the signed-in member works in: the account server's record of it, the
// member's role and permissions, the cloud service's status, the worker token, the Cloudflare
// authorisation and the deployment drive. Every account-server action goes to the workspace the
// controller was built for, whatever is selected later.
#pragma once

#include "core/auth_controller.h"
#include "core/license_api.h"
#include "core/workspace_models.h"
#include "core/deploy_models.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace tovalia {

class Clock;

class WorkspaceController : public QObject {
    Q_OBJECT
public:
    static constexpr int kTokenMarginSecs = 120;
    static constexpr std::chrono::milliseconds kStatusTimeout{15000};
    static constexpr std::chrono::milliseconds kCfPollInterval{2000};
    static constexpr int kCfMaxTicks = 900;
    static constexpr std::chrono::milliseconds kStepInterval{300};
    static constexpr std::chrono::milliseconds kVerifyInterval{3000};
    static constexpr std::chrono::milliseconds kNetworkRetryInterval{3000};
    static constexpr int kMaxNetworkFailures = 5;
    static constexpr qint64 kRetiredReloadMs = 30000;

    // Built for `auth`'s current workspace at this moment; `nam` and `clock` outlive it.
    WorkspaceController(AuthController *auth, QNetworkAccessManager *nam, Clock *clock, QObject *parent = nullptr);
    ~WorkspaceController() override;

    AuthController *auth() const { return m_auth.data(); }
    QNetworkAccessManager *nam() const { return m_nam; }
    Clock *clock() const { return m_clock; }
    LicenseApi &api() { return m_api; }
    // The workspace this controller was built for (none when the account had none selected).
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }

    const std::optional<Workspace> &workspace() const { return m_workspace; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &replyRole() const { return m_replyRole; }
    bool cfReady() const { return m_cfReady; }
    const std::optional<CloudStatus> &cloud() const { return m_cloud; }
    const std::optional<QString> &cachedToken() const { return m_token; }
    const std::optional<QDateTime> &tokenExpiry() const { return m_tokenExpiry; }
    const Json &claims() const { return m_claims; }
    // The "resource_ids" claim of the worker token.
    QList<qint64> resourceIds() const;
    const std::optional<QString> &cfAuthId() const { return m_cfAuthId; }
    const QString &cfState() const { return m_cfState; }
    const QString &cfError() const { return m_cfError; }
    const QList<CfAccount> &cfAccounts() const { return m_cfAccounts; }
    const std::optional<DeployRun> &run() const { return m_run; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &syncedShopName() const { return m_syncedShopName; }
    const std::optional<QDateTime> &lastRetiredReload() const { return m_lastRetiredReload; }
    bool disposed() const { return m_disposed; }

    // The effective role: the workspace reply's, the record's, the account list entry's, the
    // account's, the cloud status's, else the worker token's claim ("owner" when absent).
    QString role() const;
    bool isOwner() const { return role() == QLatin1String("owner"); }
    bool can(const QString &permission) const;
    // The permission table: the owner holds every permission; a role outside the table none.
    static bool roleCan(const QString &role, const QString &permission);
    std::optional<QString> cfAccountId() const;
    std::optional<QString> shopDisplayName() const;
    bool cfAccountBlocked(const CfAccount &account) const;

    QCoro::Task<void> load();
    // Never fails: a failure leaves a substitute status with its text.
    QCoro::Task<void> refreshCloud();
    QCoro::Task<QString> workerToken();
    // None on success, else the failure's text.
    QCoro::Task<std::optional<QString>> saveShop(QString shopName);
    QCoro::Task<Json> siteRequest(QString action, std::optional<Json> body = std::nullopt);
    // The authorisation page's address, or none on failure.
    QCoro::Task<std::optional<QString>> startCf();
    void cancelCf(std::optional<QString> message = std::nullopt);
    QCoro::Task<void> deploy(QString accountId, bool switchAccount = false);
    QCoro::Task<void> resume();
    QCoro::Task<void> continueRun();
    QCoro::Task<void> finishSwitch(bool cancel);
    // A reload of the workspace, at most once per 30 s.
    void onWorkerRetired();
    // Stops the Cloudflare poll and the change notifications. A drive in progress runs on while
    // the controller lives; destroying the controller ends it.
    void dispose();

    // The 2-second Cloudflare poll and its handler (tests call it directly).
    const QTimer &cfTimer() const { return m_cfTimer; }
    int cfTicks() const { return m_cfTicks; }
    // A status check is on its way; ticks meanwhile ask nothing.
    bool cfChecking() const { return m_cfChecking; }
    void onCfTick();
    // The drive's pause between steps (0.3 s, 3 s while a verification waits or after a
    // network failure) and its handler, which ends the pause at once.
    const QTimer &stepTimer() const { return m_stepTimer; }
    void onStepTimer();

Q_SIGNALS:
    void changed();
    // The drive's pause has ended.
    void stepDue();

private:
    void notify();
    QCoro::Task<Json> request(QString action, std::optional<Json> body = std::nullopt,
                              std::optional<QueryPairs> query = std::nullopt);
    std::optional<WorkspaceRef> workspaceRef() const;
    // Applies the workspace member of a reply, read beforehand so a bad record changes nothing.
    void setWorkspace(std::optional<Workspace> ws);
    void syncShopNameFromLine();
    QCoro::Task<void> checkCf();
    void stopCfPoll();
    QCoro::Task<void> runDeployment(std::optional<QString> action, Json body);
    QCoro::Task<void> drive();
    // Waits for the step timer; false when the controller has gone meanwhile.
    QCoro::Task<bool> pause(std::chrono::milliseconds interval);

    QPointer<AuthController> m_auth;
    QNetworkAccessManager *m_nam;
    Clock *m_clock;
    LicenseApi m_api;
    std::optional<QString> m_workspaceId;

    std::optional<Workspace> m_workspace;
    bool m_loaded = false;
    std::optional<QString> m_error;
    std::optional<QString> m_replyRole;
    bool m_cfReady = false;
    std::optional<CloudStatus> m_cloud;
    std::optional<QString> m_token;
    std::optional<QDateTime> m_tokenExpiry;
    Json m_claims = Json::object();
    std::optional<QString> m_cfAuthId;
    QString m_cfState = QStringLiteral("idle");
    QString m_cfError;
    QList<CfAccount> m_cfAccounts;
    QTimer m_cfTimer;
    int m_cfTicks = 0;
    bool m_cfChecking = false;
    quint64 m_cfGeneration = 0; // a "cf_status" reply of an older generation is dropped
    std::optional<DeployRun> m_run;
    bool m_busy = false;
    std::optional<QString> m_syncedShopName;
    std::optional<QDateTime> m_lastRetiredReload;
    bool m_disposed = false;
    QTimer m_stepTimer;
};

} // namespace tovalia

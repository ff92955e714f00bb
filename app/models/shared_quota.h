// The AI quota that the workspaces of one Cloudflare account share: the current workspace's own
// use, the daily allowance and the sibling workspaces' use, which the controller fetches from
// their cloud services.
//
// Siblings are the account's own deployed workspaces on the current workspace's Cloudflare
// account (a workspace the user only joins as a team member never counts). The controller has no
// timer: a view that builds calls `combine`, which asks for a fetch (after the build, never inside
// it) when there is none yet, when the last one is older than a minute or when the siblings
// changed. Each sibling is asked for GET "<worker_url>/v1/usage" with its own worker token from the
// cross-account token cache; whatever goes wrong with one sibling leaves only its figure unknown.
// These are the only cloud calls outside WorkerApi, so they keep its rules: the token goes to https
// only (http to a loopback host), redirects stay on the same origin, nothing is logged.
#pragma once

#include "core/account_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tovalia {

class AuthController;
class Clock;
class WorkerTokenCache;

// One sibling workspace's share: its id, its shop name ("（未命名店家）" when it has none) and the
// Neurons it used today, or none when they could not be read.
struct SharedQuotaPart {
    QString workspaceId;
    QString shopName;
    std::optional<double> used;

    SharedQuotaPart(QString workspaceId, const QString &shopName, std::optional<double> used);
};

// Today's Neurons of the workspaces sharing one Cloudflare account: the current one's own use, the
// daily limit and the siblings' parts.
class SharedQuota {
public:
    SharedQuota(double ownUsed, double limit, QList<SharedQuotaPart> parts);

    double ownUsed() const { return m_ownUsed; }
    double limit() const { return m_limit; }
    const QList<SharedQuotaPart> &parts() const { return m_parts; }

    // The siblings' Neurons added up, an unknown one counting 0.
    double othersUsed() const;
    double total() const { return m_ownUsed + othersUsed(); }
    // limit − total, not below 0.
    double remaining() const;
    // total ÷ limit × 100 clamped to 0..100; 0 without a limit above 0.
    double percent() const;
    // Some sibling's figure is unknown.
    bool partial() const;
    // "此 Cloudflare 帳號今天共用 7,500／10,000 Neurons（本官方帳號 3,000、其他 2 個官方帳號 4,500）".
    QString summary() const;
    // "其他官方帳號：A 店 4,500、B 店（無法取得）".
    QString othersText() const;
    // A figure rounded half away from zero with zh_TW grouping.
    static QString fmt(double value);

    // The siblings of the current workspace in `workspaces`, in list order: the owned workspaces
    // other than the current one on Cloudflare account `accountId` (when none is given, the current
    // workspace's own account in the list) that are deployed (their "deployed" flag, else the
    // status "deployed"). None without an account id or with an empty one.
    static QList<WorkspaceRef> siblingsOf(const QList<WorkspaceRef> &workspaces,
                                          const std::optional<QString> &accountId,
                                          const std::optional<QString> &currentId);
    // The Neurons a usage reply reports ("used_neurons_est", a number or a number as text); none
    // when its "ok" is false, when the figure is missing, unreadable or not finite, or when the
    // reply is no object.
    static std::optional<double> usedFrom(const Json &reply);

private:
    double m_ownUsed;
    double m_limit;
    QList<SharedQuotaPart> m_parts;
};

class SharedQuotaController : public QObject {
    Q_OBJECT
public:
    using AccountIdFn = std::function<std::optional<QString>()>;

    // Figures older than this are fetched again at the next `combine`.
    static constexpr std::chrono::seconds kMaxAge{60};
    // The total deadline of one sibling's usage request.
    static constexpr std::chrono::milliseconds kSiblingTimeout{15000};
    // A usage reply is small; anything longer is refused.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

    // The shell's controller: the sign-in (its workspace list and current workspace), the current
    // workspace's Cloudflare account id (asked afresh on every use), the cross-account token cache,
    // the clock the figures' age is read from (the system's when none) and the process-wide network
    // manager (without one nothing is fetched).
    SharedQuotaController(AuthController *auth, AccountIdFn cfAccountId, WorkerTokenCache *tokens,
                          Clock *clock = nullptr, QNetworkAccessManager *nam = nullptr, QObject *parent = nullptr);

    AuthController *auth() const;
    WorkerTokenCache *tokens() const;
    std::optional<QString> cfAccountId() const { return m_cfAccountId ? m_cfAccountId() : std::nullopt; }

    // `SharedQuota::siblingsOf` over the sign-in's workspaces and current workspace.
    QList<WorkspaceRef> siblings() const;

    // The shared figures for the current workspace's own use and limit: none without siblings,
    // before the first fetch, or when no fetched part belongs to a current sibling. Asks for fresh
    // figures (`ensureFresh`); views call it while they build.
    virtual std::optional<SharedQuota> combine(double ownUsed, double limit);

    // Schedules a `refresh` for after the current event (never runs it inside the call) unless a
    // fetch runs, the controller is disposed, there are no siblings, or the last fetch finished at
    // most kMaxAge ago for the same siblings.
    void ensureFresh();
    // Fetches every sibling's usage at once and notifies when all have answered. Nothing while a
    // fetch runs, after disposal or without siblings.
    QCoro::Task<void> refresh();

    // From now on nothing is stored or notified, a fetch still running included; listeners are
    // released.
    void dispose();
    bool disposed() const { return m_disposed; }

    bool busy() const { return m_busy; }
    // The last fetched parts in sibling order; none before the first fetch.
    const std::optional<QList<SharedQuotaPart>> &parts() const { return m_parts; }
    // When the last fetch finished (the clock's time); none before.
    std::optional<QDateTime> fetchedAt() const { return m_fetchedAt; }
    // The sibling ids joined with "," when the last fetch started.
    const QString &siblingKey() const { return m_siblingKey; }

    // Shortens the per-sibling deadline (tests).
    void setSiblingTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

Q_SIGNALS:
    void changed();

private:
    static QString keyOf(const QList<WorkspaceRef> &siblings);
    // The deferred refresh, started detached.
    void onRefreshDue();
    QDateTime now() const;

    QPointer<AuthController> m_auth;
    AccountIdFn m_cfAccountId;
    QPointer<WorkerTokenCache> m_tokens;
    Clock *m_clock;
    QNetworkAccessManager *m_nam;
    std::chrono::milliseconds m_timeout = kSiblingTimeout;
    std::optional<QList<SharedQuotaPart>> m_parts;
    std::optional<QDateTime> m_fetchedAt;
    QString m_siblingKey;
    bool m_busy = false;
    bool m_scheduled = false;
    bool m_disposed = false;
};

} // namespace tovalia

// The shared AI quota of the account's sibling workspaces (the dashboard's): one controller per
// inner shell, made at its start with the sign-in, the current workspace's Cloudflare account
// and the cross-account watcher's worker tokens, and disposed at its end. It has no timer of its
// own. Until the dashboard's quota card arrives it holds its inputs and fetches nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

namespace tovalia {

class AuthController;
class WorkerTokenCache;

class SharedQuotaController : public QObject {
    Q_OBJECT
public:
    using AccountIdFn = std::function<std::optional<QString>()>;

    SharedQuotaController(AuthController *auth, AccountIdFn cfAccountId, WorkerTokenCache *tokens,
                          QObject *parent = nullptr);

    AuthController *auth() const;
    WorkerTokenCache *tokens() const;
    // The current workspace's Cloudflare account id, asked afresh on every use.
    std::optional<QString> cfAccountId() const { return m_cfAccountId ? m_cfAccountId() : std::nullopt; }

    // Results of fetches still running are dropped from now on, without notification.
    void dispose();
    bool disposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    QPointer<AuthController> m_auth;
    AccountIdFn m_cfAccountId;
    QPointer<WorkerTokenCache> m_tokens;
    bool m_disposed = false;
};

// Carries the shell's SharedQuotaController to the pages below an area: the shell installs it on
// its content, a page finds it by walking up its parents (within its window) and listens to the
// controller's `changed`.
class SharedQuotaScope {
public:
    static void install(QWidget *area, SharedQuotaController *controller);
    // The controller of the nearest area above `widget`, or none.
    static SharedQuotaController *of(const QWidget *widget);
};

} // namespace tovalia

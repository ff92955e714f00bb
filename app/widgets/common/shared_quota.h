// The shared AI quota of the account's sibling workspaces (the dashboard's): one controller per
// inner shell, made at its start with the sign-in, the current workspace's Cloudflare account
// and the cross-account watcher's worker tokens, and disposed at its end. It has no timer of its
// own. Until the sibling fetch arrives it holds its inputs, fetches nothing and combines nothing.
// The value `SharedQuota` and its note view are complete.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tovalia {

class AuthController;
class KitText;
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

private:
    double m_ownUsed;
    double m_limit;
    QList<SharedQuotaPart> m_parts;
};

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

    // The shared figures for the current workspace's own use and limit, or none when it has no
    // siblings or no sibling figures were fetched yet.
    virtual std::optional<SharedQuota> combine(double ownUsed, double limit);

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

// The note under a Neurons gauge: the summary (the siblings' figures on hover), the fixed note on
// the shared allowance and, when some figure is missing, a warning line.
class SharedQuotaNote : public QWidget {
    Q_OBJECT
public:
    explicit SharedQuotaNote(const SharedQuota &quota, QWidget *parent = nullptr);
    KitText *summaryView() const { return m_summary; }
    KitText *partialView() const { return m_partial; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitText *m_summary = nullptr;
    KitText *m_partial = nullptr;
};

} // namespace tovalia

// The state of the signed-in console, apart from its widgets.
//
// The outer shell lives as long as the sign-in: it owns the account's cross-account watcher,
// starts the preferences' load, and holds one inner shell for the current workspace, or none
// while the user has to pick a workspace. The inner shell lives as long as one workspace stays
// current: it owns that workspace's controller, notification watcher and shared-quota
// controller, reloads the workspace every minute, keeps the current navigation entry and the
// badges, and turns notification clicks, push clicks and cross-account routes into navigation.
#pragma once

#include "models/nav_models.h"
#include "models/workspace_scope.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace tovalia {

class AuthController;
class Clock;
class CrossOaWatcher;
class NativeNotifications;
class NotificationWatcher;
class PushService;
class SharedQuotaController;
class ShellHeaderCounter;
class UiPrefs;
class WorkspaceController;
class WorkspaceScope;
struct AppNotification;

// What the shells use of the process.
struct ShellServices {
    QNetworkAccessManager *nam = nullptr;
    Clock *clock = nullptr;
    NativeNotifications *native = nullptr; // none: no desktop notifications
    PushService *push = nullptr;           // none: no push clicks
    UiPrefs *prefs = nullptr;

    // The account client's network manager, the sign-in's clock, the process's notification
    // channel and push service, and the process-wide preferences.
    static ShellServices forAuth(AuthController *auth);
};

class InnerShellState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kReloadInterval{60};

    // Starts the inner shell for `auth`'s current workspace: takes the navigation hook, loads the
    // workspace, starts the reload timer, the notification watcher and the push clicks, and
    // checks for a pending cross-account route after the current frame.
    InnerShellState(AuthController *auth, CrossOaWatcher *cross, const ShellServices &services,
                    QObject *parent = nullptr);
    // Ends the shell when that has not happened yet.
    ~InnerShellState() override;

    // Ends the shell: hands the workspace's last status to the cross-account watcher, releases
    // the navigation hook when it is still this shell's, stops the timer and the subscriptions
    // and disposes the controllers. Nothing is navigated or notified afterwards.
    void end();
    bool mounted() const { return !m_ended; }

    AuthController *auth() const;
    CrossOaWatcher *cross() const;
    UiPrefs *prefs() const;
    WorkspaceController *ws() const { return m_ws; }
    // The shop's client and stores (ending once the shell has ended).
    WorkspaceScope *scope() const { return m_scope; }
    NotificationWatcher *notifier() const { return m_notifier; }
    SharedQuotaController *sharedQuota() const { return m_sharedQuota; }
    ShellHeaderCounter *headerHost() const { return m_headerHost; }
    // The process's network manager (pictures of the tab strip and the phone pages).
    QNetworkAccessManager *network() const { return m_nam; }
    // The workspace this shell serves (none when the account had no current workspace).
    const std::optional<QString> &workspaceId() const { return m_wsId; }

    // The current navigation entry id as last set ("dashboard.home" at the start).
    QString current() const { return m_current; }
    MobileTab tab() const { return m_tab; }
    // The member's entries, built afresh from the workspace controller's permission test.
    NavView nav() const;
    // The entry to show: the visible entry `current` names, else "dashboard.home", which then
    // becomes `current` silently (no state change, no group memory, no tab change).
    const NavEntry &resolveCurrent();
    // Entry id → badge count: "inbox.all", "bookings.calendar" and "ai.misses".
    QHash<QString, int> badges() const;

    // Goes to an entry the member may see; anything else is ignored.
    void go(const QString &entryId);
    // Goes to the group's remembered entry, else its first visible one.
    void goGroup(const QString &groupKey);
    void onMobileTab(MobileTab tab);

    // The reload timer and its handler.
    const QTimer &reloadTimer() const { return m_reloadTimer; }
    void onReloadTimer();
    // Handlers of a notification click, a push click, the cross-account watcher's changes and
    // the workspace controller's changes.
    void routeNotification(const AppNotification &notification);
    void routePush(const QVariantMap &payload);
    void checkPendingRoute();
    void checkPendingSetup();

    // The last entry navigated to per group key; shared by every inner shell of the process and
    // never cleared.
    static QHash<QString, QString> &lastInGroup();

Q_SIGNALS:
    // The current entry or the phone tab changed.
    void stateChanged();
    // Anything the shell's view shows may have changed: the workspace controller, the
    // notification watcher, the cross-account watcher, the preferences or the shell's own state.
    void viewChanged();
    // After the current frame, while mounted: the owner's new, undeployed workspace is loaded;
    // the view pushes the setup wizard with this shop name.
    void setupWizardRequested(const QString &shopName);

private:
    void markSeenFor(const QString &entryId);

    QPointer<AuthController> m_auth;
    QPointer<CrossOaWatcher> m_cross;
    QPointer<UiPrefs> m_prefs;
    QNetworkAccessManager *m_nam = nullptr; // the process's, destroyed last
    WorkspaceController *m_ws = nullptr;
    QPointer<WorkspaceScope> m_scope;
    NotificationWatcher *m_notifier = nullptr;
    SharedQuotaController *m_sharedQuota = nullptr;
    ShellHeaderCounter *m_headerHost = nullptr;
    std::optional<QString> m_wsId;
    QString m_current = QStringLiteral("dashboard.home");
    MobileTab m_tab = MobileTab::Today;
    QTimer m_reloadTimer;
    QMetaObject::Connection m_crossConnection;
    QMetaObject::Connection m_wsConnection;
    QMetaObject::Connection m_tapConnection;
    QMetaObject::Connection m_pushConnection;
    bool m_ended = false;
};

class OuterShellState : public QObject {
    Q_OBJECT
public:
    // Starts the cross-account watcher and builds the inner shell or asks for the picker.
    OuterShellState(AuthController *auth, const ShellServices &services, QObject *parent = nullptr);
    // Ends the inner shell, then disposes the watcher.
    ~OuterShellState() override;

    AuthController *auth() const;
    CrossOaWatcher *cross() const { return m_cross; }
    const ShellServices &services() const { return m_services; }
    // Two or more workspaces and none chosen: the workspace picker instead of an inner shell.
    bool showsPicker() const;
    InnerShellState *inner() const { return m_inner; }
    // The key of the inner shell: "ws:" and the current workspace's id (empty without one).
    static QString keyFor(const AuthController &auth);

    // The sign-in changed: keep the inner shell when its key is unchanged, else start a new one
    // before the old one ends (or end it for the picker).
    void refresh();

Q_SIGNALS:
    // The inner shell was replaced (`now` may be none). `before` is still alive and ends right
    // after the signal returns; its object is released after the current frame.
    void innerReplaced(InnerShellState *now, InnerShellState *before);
    // After every refresh.
    void changed();

private:
    void release(InnerShellState *inner);

    QPointer<AuthController> m_auth;
    ShellServices m_services;
    CrossOaWatcher *m_cross = nullptr;
    InnerShellState *m_inner = nullptr;
    QString m_key;
    bool m_prefsLoadStarted = false;
};

} // namespace tovalia

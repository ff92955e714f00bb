// The "工作台" page. Until the dashboard arrives it shows its title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>
#include <functional>

namespace tovalia {

class AuthController;
class NotificationWatcher;
class WorkspaceController;

class DashboardPage : public PlaceholderPage {
    Q_OBJECT
public:
    // `go` navigates the shell to an entry id.
    using GoCallback = std::function<void(const QString &entryId)>;

    DashboardPage(AuthController *auth, WorkspaceController *ws, GoCallback go, NotificationWatcher *notifier,
                  QWidget *parent = nullptr);

    AuthController *auth() const;
    WorkspaceController *workspace() const;
    NotificationWatcher *notifier() const;
    void go(const QString &entryId) const;

private:
    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    GoCallback m_go;
    QPointer<NotificationWatcher> m_notifier;
};

} // namespace tovalia

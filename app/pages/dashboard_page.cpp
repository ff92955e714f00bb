/*
 * Shows the dashboard as a placeholder page carrying its navigation title, and keeps the
 * controllers and the navigation callback for whoever asks for them.
 */
#include "pages/dashboard_page.h"

#include "core/auth_controller.h"
#include "core/notification_watcher.h"
#include "core/workspace_controller.h"

namespace tovalia {

DashboardPage::DashboardPage(AuthController *auth, WorkspaceController *ws, GoCallback go,
                             NotificationWatcher *notifier, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Dashboard), parent), m_auth(auth), m_ws(ws), m_go(std::move(go)),
      m_notifier(notifier)
{
}

void DashboardPage::go(const QString &entryId) const
{
    if (m_go)
        m_go(entryId);
}

// The members are QPointers, so callers get null once the object has been destroyed.
AuthController *DashboardPage::auth() const { return m_auth.data(); }
WorkspaceController *DashboardPage::workspace() const { return m_ws.data(); }
NotificationWatcher *DashboardPage::notifier() const { return m_notifier.data(); }

} // namespace tovalia

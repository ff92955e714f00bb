// The "工作台" page: the shop's start page. It owns no timer; it redraws whenever the workspace
// controller or the notification watcher changes, so its figures follow the shell's reload of the
// cloud status. The setup facts are loaded once per worker address and again on "重新整理".
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tovalia {

class AuthController;
class Clock;
class DashboardSetupLoader;
class NotificationWatcher;
class PageBody;
class PageHeader;
class WorkspaceController;
struct AppNotification;

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    // `go` navigates the shell to an entry id.
    using GoCallback = std::function<void(const QString &entryId)>;

    DashboardPage(AuthController *auth, WorkspaceController *ws, GoCallback go, NotificationWatcher *notifier,
                  QWidget *parent = nullptr);
    ~DashboardPage() override;

    AuthController *auth() const;
    WorkspaceController *workspace() const;
    NotificationWatcher *notifier() const;
    void go(const QString &entryId) const;

    PageHeader *header() const { return m_header; }
    PageBody *body() const { return m_body; }
    DashboardSetupLoader *setupLoader() const { return m_setup; }

    // What a recent notification opens.
    void openNotification(const AppNotification &notification);
    // Forgets the worker address the setup was loaded for, reloads the workspace and the setup.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void openWizard(bool upgrade);
    int widthClass() const;

    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    GoCallback m_go;
    QPointer<NotificationWatcher> m_notifier;
    Clock *m_clock = nullptr;
    PageHeader *m_header = nullptr;
    PageBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    DashboardSetupLoader *m_setup = nullptr;
    int m_builtFor = -1;
    bool m_rebuildQueued = false;
};

} // namespace tovalia

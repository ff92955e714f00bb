// The settings page's account view: the member account's card, the workspaces it can switch to,
// this device, the application's version with its update, and signing out. It redraws whenever
// the account or the workspace changes.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tovalia {

class AuthController;
class PageBody;
class StatusHero;
class WorkspaceController;

class SettingsAccountView : public QWidget {
    Q_OBJECT
public:
    SettingsAccountView(AuthController *auth, WorkspaceController *ws, QWidget *parent = nullptr);

    StatusHero *hero() const;
    PageBody *body() const { return m_body; }
    QPushButton *accountPageButton() const { return m_accountPage; }
    // The update footer's button, none without a footer.
    QPushButton *updateButton() const;
    void rebuild();

private:
    void askUpdater();

    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    PageBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPushButton *m_accountPage = nullptr;
    QPointer<StatusHero> m_hero;
    QPointer<QPushButton> m_update;
    std::optional<bool> m_autoUpdate;
};

} // namespace tovalia

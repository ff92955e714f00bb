// The settings page with its ten sections, and the sign-out confirmation that the sidebar, the
// command palette and the phone layout share. Until the settings features arrive the page shows
// its title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>
#include <QCoro/QCoroTask>

namespace tovalia {

class AuthController;
class WorkspaceController;

enum class SettingsSection { shop, replyRules, autoReply, notify, members, webhooks, backup, line, cloud, account };
const QStringList &settingsSectionNames();
inline QString settingsSectionName(SettingsSection s) { return sectionNameIn(settingsSectionNames(), s); }
inline std::optional<SettingsSection> settingsSectionFromName(const QString &name)
{
    return sectionFromNameIn<SettingsSection>(settingsSectionNames(), name);
}

class SettingsPage : public PlaceholderPage {
    Q_OBJECT
public:
    SettingsPage(AuthController *auth, WorkspaceController *ws, SettingsSection section, QWidget *parent = nullptr);

    AuthController *auth() const;
    WorkspaceController *workspace() const;
    SettingsSection section() const { return m_section; }
    void setSection(SettingsSection section);

private:
    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    SettingsSection m_section;
};

// Asks "登出這台裝置？" with "取消" and "登出" (in the error colour). "登出" closes the dialog and
// starts `AuthController::logout` without waiting for it; "取消" or dismissing changes nothing.
// Completes once the dialog has closed.
QCoro::Task<void> confirmLogout(QWidget *context, AuthController *auth);

} // namespace tovalia

// The settings page with its ten sections. Until the settings features arrive the page shows its
// title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>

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

} // namespace tovalia

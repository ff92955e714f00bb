// The settings page with its ten sections. The backup section shows the backup page, the line
// section the LINE connection inside the cloud guard and the members section the members page;
// until the other settings features arrive their sections show their title.
#pragma once

#include "pages/placeholder_page.h"

#include <QMargins>
#include <QPointer>

namespace tovalia {

class AuthController;
class BackupPage;
class CloudGuard;
class LineConnectPage;
class StoreSettingsSection;
class MembersPage;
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
    // The backup page while the backup section is shown.
    BackupPage *backupPage() const;
    // The LINE connection while the line section is shown.
    LineConnectPage *lineConnectPage() const;
    // The store settings editor while a store section is shown.
    StoreSettingsSection *storeEditor() const;
    // The members page while the members section is shown.
    MembersPage *membersPage() const;

private:
    // Builds the backup page and the LINE connection when their sections are shown and ends them
    // (with their state) when left.
    void showSection();

    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    SettingsSection m_section;
    QPointer<BackupPage> m_backup;
    QPointer<CloudGuard> m_line;
    QPointer<CloudGuard> m_webhooks;
    QPointer<CloudGuard> m_store;
    QPointer<StoreSettingsSection> m_editor;
    QPointer<MembersPage> m_members;
    QMargins m_margins; // the title page's
};

} // namespace tovalia

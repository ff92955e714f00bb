// The page behind the settings entries and the LINE connection entries: it routes a section to its
// content and holds the page-wide state, one store settings editor shared by the four store
// sections (shop, auto-reply, reply rules, notifications), so an unsaved edit survives moving
// between them and ends when another section is shown.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class AuthController;
class BackupPage;
class CloudGuard;
class LineConnectPage;
class MembersPage;
class SettingsAccountView;
class SettingsCloudView;
class StoreSettingsSection;
class WebhookForwardsPage;
class WorkspaceController;

enum class SettingsSection { shop, replyRules, autoReply, notify, members, webhooks, backup, line, cloud, account };
const QStringList &settingsSectionNames();
inline QString settingsSectionName(SettingsSection s) { return sectionNameIn(settingsSectionNames(), s); }
inline std::optional<SettingsSection> settingsSectionFromName(const QString &name)
{
    return sectionFromNameIn<SettingsSection>(settingsSectionNames(), name);
}
// The shop, auto-reply, reply-rule and notification sections, which share the store editor.
bool isStoreSection(SettingsSection section);

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(AuthController *auth, WorkspaceController *ws, SettingsSection section, QWidget *parent = nullptr);

    AuthController *auth() const;
    WorkspaceController *workspace() const;
    SettingsSection section() const { return m_section; }
    void setSection(SettingsSection section);

    // What the current section shows (none for the others).
    QWidget *content() const { return m_content.data(); }
    BackupPage *backupPage() const;
    LineConnectPage *lineConnectPage() const;
    StoreSettingsSection *storeEditor() const;
    MembersPage *membersPage() const;
    WebhookForwardsPage *webhooksPage() const;
    SettingsCloudView *cloudView() const;
    SettingsAccountView *accountView() const;
    // The store view's guard while a store section is shown.
    CloudGuard *storeGuard() const;

private:
    void showSection();
    // The store view for the current store section: built once, then its header, cards and
    // guard follow the section.
    void showStore();
    // The cloud section: the view, or the forbidden state without the "cloud" permission.
    QWidget *buildCloud();
    void openWizard(bool upgrade);
    QString shopName() const;

    QPointer<AuthController> m_auth;
    QPointer<WorkspaceController> m_ws;
    SettingsSection m_section;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    bool m_contentIsStore = false;
    bool m_cloudAllowed = false;
};

} // namespace tovalia

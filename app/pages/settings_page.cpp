#include "pages/settings_page.h"

#include "core/auth_controller.h"
#include "core/workspace_controller.h"
#include "pages/members/members_page.h"
#include "pages/settings/line_connect_page.h"
#include "pages/settings/store_settings_page.h"
#include "pages/settings/webhook_forwards_page.h"
#include "pages/setup/backup_page.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/shell/cloud_guard.h"

#include <QBoxLayout>

namespace tovalia {

const QStringList &settingsSectionNames()
{
    static const QStringList names{
        QStringLiteral("shop"),     QStringLiteral("replyRules"), QStringLiteral("autoReply"), QStringLiteral("notify"),
        QStringLiteral("members"),  QStringLiteral("webhooks"),   QStringLiteral("backup"),    QStringLiteral("line"),
        QStringLiteral("cloud"),    QStringLiteral("account"),
    };
    return names;
}

SettingsPage::SettingsPage(AuthController *auth, WorkspaceController *ws, SettingsSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Settings, settingsSectionName(section)), parent), m_auth(auth), m_ws(ws),
      m_section(section), m_margins(layout()->contentsMargins())
{
    showSection();
}

void SettingsPage::setSection(SettingsSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Settings, settingsSectionName(section)));
    showSection();
}

void SettingsPage::showSection()
{
    auto *column = static_cast<QBoxLayout *>(layout());
    QWidget *title = column->itemAt(0)->widget();
    const bool backup = m_section == SettingsSection::backup;
    if (backup && !m_backup) {
        m_backup = new BackupPage(m_ws.data(), this);
        column->insertWidget(1, m_backup, 1);
    } else if (!backup && m_backup) {
        m_backup->hide();
        m_backup->deleteLater();
        m_backup = nullptr;
    }
    // The LINE connection, embedded: its own page header instead of a title bar.
    const bool line = m_section == SettingsSection::line;
    if (line && !m_line) {
        m_line = new CloudGuard(m_ws.data(), lineIcon(Icon::link), tr("LINE 連接"),
                                {tr("貼上 Channel 憑證即可連接"), tr("自動設定 Webhook 並測試連線")},
                                new LineConnectPage(m_ws.data(), true));
        column->insertWidget(1, m_line, 1);
    } else if (!line && m_line) {
        m_line->hide();
        m_line->deleteLater();
        m_line = nullptr;
    }
    // The store sections: the editor below the section's header.
    const bool store = m_section == SettingsSection::shop;
    if (store && !m_store) {
        auto *view = new QWidget;
        auto *viewColumn = new QVBoxLayout(view);
        viewColumn->setContentsMargins(0, 0, 0, 0);
        auto *header = new PageHeader(tr("店家資料"));
        header->setSubtitle(tr("AI 回答顧客時會引用這些資料，例如地址、電話與地圖連結。"));
        m_editor = new StoreSettingsSection(m_ws.data(), {StoreCard::shop}, false);
        viewColumn->addWidget(new PageBody(header, {m_editor}, 1080));
        m_editor->setBarHost(view);
        m_store = new CloudGuard(m_ws.data(), lineIcon(Icon::store), tr("店家資料"), {}, view);
        column->insertWidget(1, m_store, 1);
    } else if (!store && m_store) {
        m_store->hide();
        m_store->deleteLater();
        m_store = nullptr;
        m_editor = nullptr;
    }
    // The members page, with its own header.
    const bool members = m_section == SettingsSection::members;
    if (members && !m_members) {
        m_members = new MembersPage(m_ws.data(), this);
        column->insertWidget(1, m_members, 1);
    } else if (!members && m_members) {
        m_members->hide();
        m_members->deleteLater();
        m_members = nullptr;
    }
    const bool webhooks = m_section == SettingsSection::webhooks;
    if (webhooks && !m_webhooks) {
        m_webhooks = new CloudGuard(m_ws.data(), lineIcon(Icon::route), tr("Webhook 轉送"),
                                    {tr("同時轉送給原本的聊天機器人或 CRM"), tr("每個網址都能單獨測試")},
                                    new WebhookForwardsPage(m_ws.data()));
        column->insertWidget(1, m_webhooks, 1);
    } else if (!webhooks && m_webhooks) {
        m_webhooks->hide();
        m_webhooks->deleteLater();
        m_webhooks = nullptr;
    }
    const bool full = backup || line || store || members || webhooks;
    title->setVisible(!full);
    column->setContentsMargins(full ? QMargins() : m_margins);
    // The placeholder's closing stretch would take half of the height from the section.
    column->setStretch(column->count() - 1, full ? 0 : 1);
}

LineConnectPage *SettingsPage::lineConnectPage() const
{
    return m_line ? qobject_cast<LineConnectPage *>(m_line->child()) : nullptr;
}

StoreSettingsSection *SettingsPage::storeEditor() const { return m_editor.data(); }
BackupPage *SettingsPage::backupPage() const { return m_backup.data(); }
MembersPage *SettingsPage::membersPage() const { return m_members.data(); }
AuthController *SettingsPage::auth() const { return m_auth.data(); }
WorkspaceController *SettingsPage::workspace() const { return m_ws.data(); }

} // namespace tovalia

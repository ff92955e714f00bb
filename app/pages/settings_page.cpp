#include "pages/settings_page.h"

#include "core/auth_controller.h"
#include "core/workspace_controller.h"
#include "pages/members/members_page.h"
#include "pages/settings/line_connect_page.h"
#include "pages/settings/store_settings_page.h"
#include "pages/setup/backup_page.h"
#include "widgets/settings/desktop_notify_block.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/shell/cloud_guard.h"

#include <QBoxLayout>

namespace tovalia {

namespace {

// The card of a store section; none for the other sections.
std::optional<StoreCard> storeCardFor(SettingsSection section)
{
    switch (section) {
    case SettingsSection::shop: return StoreCard::shop;
    case SettingsSection::autoReply: return StoreCard::autoReply;
    case SettingsSection::replyRules: return StoreCard::replyRules;
    case SettingsSection::notify: return StoreCard::notify;
    default: return std::nullopt;
    }
}

struct StoreView {
    QString title;
    QString subtitle;
    QIcon icon;
};

StoreView storeViewOf(StoreCard card)
{
    switch (card) {
    case StoreCard::autoReply:
        return {SettingsPage::tr("自動回覆訊息"),
                SettingsPage::tr("顧客加入好友、要求真人或 AI 無法回答時自動傳送的訊息，以及待人工對話的自動結案。"),
                lineIcon(Icon::quickReply)};
    case StoreCard::replyRules:
        return {SettingsPage::tr("回覆規則"),
                SettingsPage::tr("設定哪些顧客訊息不讓 AI 回覆，例如交給 LINE 官方帳號關鍵字回應或其他系統處理的指令。"),
                lineIcon(Icon::rule)};
    case StoreCard::notify:
        return {SettingsPage::tr("通知"),
                SettingsPage::tr("有新預約、取消改期、顧客要找真人或 AI 異常時，用桌面通知與 LINE 提醒你。"), lineIcon(Icon::bell)};
    default:
        return {SettingsPage::tr("店家資料"), SettingsPage::tr("AI 回答顧客時會引用這些資料，例如地址、電話與地圖連結。"),
                lineIcon(Icon::store)};
    }
}

} // namespace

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
    // The store sections share one editor, which moves into each section's view.
    const std::optional<StoreCard> card = storeCardFor(m_section);
    const bool store = card.has_value();
    if (store) {
        const bool notify = *card == StoreCard::notify;
        if (!m_editor) {
            m_editor = new StoreSettingsSection(m_ws.data(), {*card}, notify);
        } else {
            m_editor->setCards({*card});
            m_editor->setHasBefore(notify);
        }
        if (!m_store || m_storeSection != m_section) {
            const StoreView texts = storeViewOf(*card);
            auto *view = new QWidget;
            auto *viewColumn = new QVBoxLayout(view);
            viewColumn->setContentsMargins(0, 0, 0, 0);
            auto *header = new PageHeader(texts.title);
            header->setSubtitle(texts.subtitle);
            QList<QWidget *> content;
            if (notify)
                content.append(new DesktopNotifyBlock);
            content.append(m_editor);
            viewColumn->addWidget(new PageBody(header, content, 1080));
            m_editor->setBarHost(view);
            QPointer<CloudGuard> old = m_store;
            m_store = new CloudGuard(m_ws.data(), texts.icon, texts.title, {}, view);
            m_storeSection = m_section;
            column->insertWidget(1, m_store, 1);
            if (old) {
                old->hide();
                old->deleteLater();
            }
        }
    } else if (m_store) {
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
    const bool full = backup || line || store || members;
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

/*
 * Shows one settings section at a time in a single column and swaps the content when the section
 * changes. A change runs from setSection to showSection, which either keeps the standing store
 * view and lets showStore restyle it, or drops the old content and builds new. A store section's
 * content is nested: a CloudGuard holds a StoreView, which holds the header, an optional leading
 * block and the editor, and the accessors unwrap these layers by cast. m_contentIsStore records
 * whether m_content has that shape, so the two must change together.
 */
#include "pages/settings_page.h"

#include "core/auth_controller.h"
#include "core/workspace_controller.h"
#include "pages/members/members_page.h"
#include "pages/settings/line_connect_page.h"
#include "pages/settings/settings_account_view.h"
#include "pages/settings/settings_cloud_view.h"
#include "pages/settings/store_settings_page.h"
#include "pages/settings/webhook_forwards_page.h"
#include "pages/setup/backup_page.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/settings/desktop_notify_block.h"
#include "widgets/shell/cloud_guard.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

constexpr int kMaxContentWidth = 1080;

// The store view around the shared editor: its header and the blocks that go before the editor.
class StoreView final : public QWidget {
public:
    explicit StoreView(StoreSettingsSection *editor, QWidget *parent = nullptr) : QWidget(parent), m_editor(editor)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_header = new PageHeader(QString());
        // This holder stays in the page body for good and starts hidden. setBefore only fills,
        // shows or hides it, so the body's own list of children never has to change.
        m_before = new QWidget;
        m_beforeColumn = new QVBoxLayout(m_before);
        m_beforeColumn->setContentsMargins(0, 0, 0, 0);
        m_beforeColumn->setSpacing(0);
        m_before->hide();
        column->addWidget(new PageBody(m_header, {m_before, editor}, kMaxContentWidth));
        editor->setBarHost(this);
    }
    void setHeader(const QString &title, const QString &description)
    {
        m_header->setTitle(title);
        m_header->setSubtitle(description);
    }
    // The blocks before the editor: none, or the one given (kept while shown).
    void setBefore(QWidget *block)
    {
        // Deleting a layout item leaves its widget alive, so an old widget needs its own
        // deleteLater. The block being set again is spared: it leaves the column and goes straight
        // back in with its state intact.
        while (QLayoutItem *item = m_beforeColumn->takeAt(0)) {
            if (QWidget *w = item->widget(); w && w != block)
                w->deleteLater();
            delete item;
        }
        if (block)
            m_beforeColumn->addWidget(block);
        m_before->setVisible(block != nullptr);
        m_editor->setHasBefore(block != nullptr);
    }
    StoreSettingsSection *editor() const { return m_editor; }
    // Null while the column is empty. A block that setBefore has replaced is already out of the
    // layout, so it is not returned here even while its deferred deletion is pending.
    QWidget *before() const { return m_beforeColumn->count() ? m_beforeColumn->itemAt(0)->widget() : nullptr; }

private:
    StoreSettingsSection *m_editor;
    PageHeader *m_header;
    QWidget *m_before;
    QVBoxLayout *m_beforeColumn;
};

// What differs between the store sections. showStore feeds both the guard and the header from one
// value, so their titles agree.
struct StoreLook {
    StoreCard card;
    Icon icon;
    QString title;
    QString description;
};

StoreLook storeLookOf(SettingsSection section)
{
    // A free function has no tr of its own; going through SettingsPage keeps these texts in that
    // class's translation context.
    const auto tr = [](const char *text) { return SettingsPage::tr(text); };
    switch (section) {
    case SettingsSection::autoReply:
        return {StoreCard::autoReply, Icon::quickReply, tr("自動回覆訊息"),
                tr("顧客加入好友、要求真人或 AI 無法回答時自動傳送的訊息，以及待人工對話的自動結案。")};
    case SettingsSection::replyRules:
        return {StoreCard::replyRules, Icon::rule, tr("回覆規則"),
                tr("設定哪些顧客訊息不讓 AI 回覆，例如交給 LINE 官方帳號關鍵字回應或其他系統處理的指令。")};
    case SettingsSection::notify:
        return {StoreCard::notify, Icon::bell, tr("通知"),
                tr("有新預約、取消改期、顧客要找真人或 AI 異常時，用桌面通知與 LINE 提醒你。")};
    // The shop section takes the return below, and so would any value outside the store group, so
    // call this for store sections only.
    default: break;
    }
    return {StoreCard::shop, Icon::store, tr("店家資料"), tr("AI 回答顧客時會引用這些資料，例如地址、電話與地圖連結。")};
}

} // namespace

const QStringList &settingsSectionNames()
{
    // The entries stand in the order of the SettingsSection enumerators, from shop at 0 to account
    // at 9. Keep both lists in step when a section is added or moved.
    static const QStringList names{
        u"shop"_s,    u"replyRules"_s, u"autoReply"_s, u"notify"_s, u"members"_s,
        u"webhooks"_s, u"backup"_s,    u"line"_s,      u"cloud"_s,  u"account"_s,
    };
    return names;
}

bool isStoreSection(SettingsSection section)
{
    // showSection's switch and storeLookOf list these sections as well, so a new store section has
    // to be added in all three places.
    return section == SettingsSection::shop || section == SettingsSection::autoReply
           || section == SettingsSection::replyRules || section == SettingsSection::notify;
}

SettingsPage::SettingsPage(AuthController *auth, WorkspaceController *ws, SettingsSection section, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_ws(ws), m_section(section)
{
    setObjectName(u"settingsPage"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The views follow the controllers themselves; the page only answers a change of the cloud
    // permission, which changes what the cloud section is.
    if (ws) {
        connect(ws, &WorkspaceController::changed, this, [this] {
            // m_cloudAllowed is the answer buildCloud last acted on. If it is true and can() now
            // says false, the view is rebuilt as the forbidden state; a change that leaves the
            // answer alone keeps the standing view and whatever it holds.
            if (m_section == SettingsSection::cloud && m_ws && m_ws->can(u"cloud"_s) != m_cloudAllowed)
                showSection();
        });
    }
    // Called directly because setSection would return early: m_section already has its value from
    // the initializer list.
    showSection();
}

void SettingsPage::setSection(SettingsSection section)
{
    // Choosing the current section again must not rebuild it, since that would discard the
    // content's state.
    if (section == m_section)
        return;
    m_section = section;
    showSection();
}

void SettingsPage::showSection()
{
    // m_contentIsStore still describes the outgoing content here. From notify to shop both tests
    // hold and the editor is kept; from backup to shop the flag is false and a new one is built.
    if (isStoreSection(m_section) && m_contentIsStore && m_content) {
        showStore();
        return;
    }
    if (m_content) {
        // Deletion waits for the event loop, so a call that began inside the old content can still
        // return through it. Hiding it at once stops it from sharing the column with its successor
        // meanwhile.
        m_content->hide();
        m_content->deleteLater();
    }
    // Cleared before the switch; the store case alone sets it again.
    m_contentIsStore = false;
    QWidget *content = nullptr;
    WorkspaceController *ws = m_ws;
    switch (m_section) {
    case SettingsSection::shop:
    case SettingsSection::autoReply:
    case SettingsSection::replyRules:
    case SettingsSection::notify: {
        const StoreLook look = storeLookOf(m_section);
        auto *editor = new StoreSettingsSection(ws, {look.card}, false);
        content = new CloudGuard(ws, lineIcon(look.icon), look.title, {}, new StoreView(editor));
        m_contentIsStore = true;
        break;
    }
    case SettingsSection::line:
        content = new CloudGuard(ws, lineIcon(Icon::link), tr("LINE 連接"),
                                 {tr("貼上 Channel 憑證即可連接"), tr("自動設定 Webhook 並測試連線")},
                                 new LineConnectPage(ws, true));
        break;
    case SettingsSection::webhooks:
        content = new CloudGuard(ws, lineIcon(Icon::route), tr("Webhook 轉送"),
                                 {tr("LINE 訊息同時轉送給原本的聊天機器人或 CRM"), tr("舊系統用同一組 Channel secret 驗證")},
                                 new WebhookForwardsPage(ws));
        break;
    case SettingsSection::backup:
        content = new CloudGuard(ws, lineIcon(Icon::backup), tr("備份與還原"),
                                 {tr("把設定、知識庫、預約與顧客存成一個檔案"), tr("需要時選擇項目還原")},
                                 new BackupPage(ws));
        break;
    case SettingsSection::members:
        content = new MembersPage(ws);
        break;
    case SettingsSection::cloud:
        content = buildCloud();
        break;
    case SettingsSection::account:
        content = new SettingsAccountView(m_auth, ws);
        break;
    }
    // Must be set before showStore, which reaches the guard through m_content.
    m_content = content;
    m_column->addWidget(content, 1);
    // A new StoreView has an empty title and no leading block until this call fills them in.
    if (m_contentIsStore)
        showStore();
}

void SettingsPage::showStore()
{
    // Requires m_contentIsStore: these casts are unchecked, and StoreView has no Q_OBJECT, so
    // qobject_cast could not test for it.
    auto *guard = static_cast<CloudGuard *>(m_content.data());
    auto *view = static_cast<StoreView *>(guard->child());
    const StoreLook look = storeLookOf(m_section);
    guard->setLook(lineIcon(look.icon), look.title, {});
    view->setHeader(look.title, look.description);
    // The notification section's desktop block goes before the editor.
    if (m_section == SettingsSection::notify)
        view->setBefore(view->before() ? view->before() : new DesktopNotifyBlock);
    else
        view->setBefore(nullptr);
    view->editor()->setCards({look.card});
}

QWidget *SettingsPage::buildCloud()
{
    // Stored for the change handler in the constructor to compare against. A missing workspace
    // controller counts as no permission.
    m_cloudAllowed = m_ws && m_ws->can(u"cloud"_s);
    if (!m_cloudAllowed)
        return new ForbiddenState(tr("雲端客服的部署與更新只有店主可以操作。如果畫面提示需要更新，請通知店主。"));
    return new SettingsCloudView(
        m_ws, [this](bool upgrade) { openWizard(upgrade); }, [this] { return shopName(); });
}

QString SettingsPage::shopName() const
{
    // The workspace's name wins when it is not empty, then the name in the sign-in status, and an
    // empty string when neither controller can supply one.
    if (m_ws && m_ws->workspace() && !m_ws->workspace()->shopName.isEmpty())
        return m_ws->workspace()->shopName;
    if (m_auth && m_auth->status())
        return m_auth->status()->shopName;
    return QString();
}

void SettingsPage::openWizard(bool upgrade) { CloudGuard::openSetupWizard(this, m_ws, shopName(), upgrade); }

CloudGuard *SettingsPage::storeGuard() const
{
    return m_contentIsStore ? static_cast<CloudGuard *>(m_content.data()) : nullptr;
}

StoreSettingsSection *SettingsPage::storeEditor() const
{
    CloudGuard *guard = storeGuard();
    // Null outside the store sections; otherwise the editor is two layers down, inside the guard's
    // StoreView.
    return guard ? static_cast<StoreView *>(guard->child())->editor() : nullptr;
}

LineConnectPage *SettingsPage::lineConnectPage() const
{
    // The section test comes first, then both layers are cast with a check, so another section
    // gives null instead of a wrong type. backupPage and webhooksPage work the same way.
    auto *guard = m_section == SettingsSection::line ? qobject_cast<CloudGuard *>(m_content.data()) : nullptr;
    return guard ? qobject_cast<LineConnectPage *>(guard->child()) : nullptr;
}

BackupPage *SettingsPage::backupPage() const
{
    auto *guard = m_section == SettingsSection::backup ? qobject_cast<CloudGuard *>(m_content.data()) : nullptr;
    return guard ? qobject_cast<BackupPage *>(guard->child()) : nullptr;
}

WebhookForwardsPage *SettingsPage::webhooksPage() const
{
    auto *guard = m_section == SettingsSection::webhooks ? qobject_cast<CloudGuard *>(m_content.data()) : nullptr;
    return guard ? qobject_cast<WebhookForwardsPage *>(guard->child()) : nullptr;
}

// Members, cloud and account content sits in the column without a guard, so one cast on m_content
// is enough.
MembersPage *SettingsPage::membersPage() const { return qobject_cast<MembersPage *>(m_content.data()); }
// Also null in the cloud section while the forbidden state is shown.
SettingsCloudView *SettingsPage::cloudView() const { return qobject_cast<SettingsCloudView *>(m_content.data()); }
SettingsAccountView *SettingsPage::accountView() const { return qobject_cast<SettingsAccountView *>(m_content.data()); }
AuthController *SettingsPage::auth() const { return m_auth.data(); }
WorkspaceController *SettingsPage::workspace() const { return m_ws.data(); }

} // namespace tovalia

#include "moc_settings_page.cpp"

/*
 * Holds the console's fixed table of navigation groups and entries, and answers what a given
 * member may see of it and where an entry leads. The two lists are built once on first use and
 * never change, so `AppNavRegistry` and `NavView` hand out pointers into them instead of copies. A
 * `NavView` is the registry filtered by a permission test, and the desktop groups and mobile tabs
 * are worked out from it. `AppNav` passes a request to open an entry to the single hook registered
 * at the time.
 */
#include "models/nav_models.h"

#include "core/ui_text.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Titles and descriptions go through this; ids, group keys, section names and search keywords do
// not, because code compares the former and the keywords stay the same in every language.
constexpr UiText uiText{"AppNav"};

// Builds one entry; `perms` empty means every member.
NavEntry entry(QString id, QString group, QString title, NavIcon icon, NavPage page, QString description,
               QStringList keywords, QStringList perms, std::optional<QString> sectionOverride = std::nullopt)
{
    // The order here is that of the fields of `NavEntry`, not of the parameters: the section
    // override comes before the permissions.
    return NavEntry{std::move(id),          std::move(group),    std::move(title),
                    icon,                   page,                std::move(description),
                    std::move(keywords),    std::move(sectionOverride), std::move(perms)};
}

// The order of this list is the order of the visible groups, and so decides which number
// `NavView::groupIndex` and `NavView::firstOf` give a group.
QList<NavGroup> makeGroups()
{
    return {
        {u"overview"_s, uiText("總覽"), NavIcon::Dashboard, NavIcon::DashboardFilled},
        {u"service"_s, uiText("客服"), NavIcon::Forum, NavIcon::ForumFilled},
        {u"customers"_s, uiText("顧客"), NavIcon::People, NavIcon::PeopleFilled},
        {u"bookings"_s, uiText("預約"), NavIcon::EventNote, NavIcon::EventNoteFilled},
        {u"staff"_s, uiText("員工"), NavIcon::Badge, NavIcon::BadgeFilled},
        {u"ai"_s, uiText("AI 客服"), NavIcon::Stars, NavIcon::StarsFilled},
        {u"line"_s, uiText("LINE 官方帳號"), NavIcon::Chat, NavIcon::ChatFilled},
        {u"settings"_s, uiText("設定"), NavIcon::Settings, NavIcon::SettingsFilled},
    };
}

// Within a group the order matters: `NavView::entriesOf` keeps it, and `NavView::firstOf` opens
// the first entry the member can see. Each `group` must be a key from `makeGroups`, and each
// entry's section must be listed in `AppNavRegistry::sectionsOf` if its page has sections, or no
// view shows the entry.
QList<NavEntry> makeEntries()
{
    // An empty list asks for no permission, so the entry is visible even to a role that can do
    // nothing else.
    const QStringList everyone;
    // Permissions in one list are alternatives: a member with only "bookings.own" sees the
    // calendar and the booking list, but not the waitlist, which names "bookings.all" alone.
    const QStringList bookingsAny{u"bookings.all"_s, u"bookings.own"_s};
    const QStringList settings{u"settings"_s};
    const QStringList ai{u"ai"_s};
    using P = NavPage;
    using I = NavIcon;
    return {
        entry(u"dashboard.home"_s, u"overview"_s, uiText("工作台"), I::Dashboard, P::Dashboard,
              uiText("今日預約、額度、待處理事項與設定進度"),
              {u"首頁"_s, u"總覽"_s, u"dashboard"_s, u"home"_s, u"額度"_s}, everyone),
        entry(u"dashboard.reports"_s, u"overview"_s, uiText("營運報表"), I::BarChart, P::Reports,
              uiText("預約、營收、顧客與 AI 客服的統計"),
              {u"報表"_s, u"統計"_s, u"營收"_s, u"分析"_s, u"report"_s}, {u"reports"_s}),
        entry(u"inbox.all"_s, u"service"_s, uiText("收件匣"), I::Forum, P::Inbox, uiText("顧客訊息、轉真人對話與回覆"),
              {u"對話"_s, u"訊息"_s, u"聊天"_s, u"客服"_s, u"inbox"_s, u"真人"_s}, {u"inbox"_s},
              u"conversations"_s),
        entry(u"inbox.canned"_s, u"service"_s, uiText("罐頭回覆"), I::Bolt, P::Inbox, uiText("常用回覆、快捷指令與變數"),
              {u"罐頭"_s, u"快速回覆"_s, u"範本"_s, u"快捷"_s}, {u"inbox"_s}),
        entry(u"customers.list"_s, u"customers"_s, uiText("顧客名冊"), I::ContactCard, P::Customers,
              uiText("顧客資料、標籤、到店紀錄與消費"), {u"顧客"_s, u"客戶"_s, u"會員"_s, u"名單"_s, u"crm"_s},
              {u"customers"_s}),
        entry(u"customers.broadcast"_s, u"customers"_s, uiText("群發訊息"), I::Campaign, P::Customers,
              uiText("依標籤或到店紀錄分眾傳送 LINE 訊息"),
              {u"群發"_s, u"推播"_s, u"廣播"_s, u"行銷"_s, u"broadcast"_s}, {u"broadcast"_s}),
        entry(u"bookings.calendar"_s, u"bookings"_s, uiText("預約日曆"), I::CalendarMonth, P::Bookings,
              uiText("以日／週檢視預約，處理改期與報到"), {u"行事曆"_s, u"日曆"_s, u"calendar"_s, u"今日預約"_s},
              bookingsAny),
        entry(u"bookings.list"_s, u"bookings"_s, uiText("預約清單"), I::ViewList, P::Bookings,
              uiText("搜尋、篩選與匯出所有預約"), {u"清單"_s, u"列表"_s, u"匯出"_s, u"csv"_s, u"待確認"_s},
              bookingsAny),
        entry(u"bookings.waitlist"_s, u"bookings"_s, uiText("候補"), I::Hourglass, P::Bookings,
              uiText("額滿日子的候補名單，有人取消時通知"), {u"候補"_s, u"排隊"_s, u"額滿"_s, u"waitlist"_s},
              {u"bookings.all"_s}),
        entry(u"bookings.services"_s, u"bookings"_s, uiText("服務項目"), I::PriceTag, P::Bookings,
              uiText("可預約的服務、時長、價格與時段"), {u"服務"_s, u"課程"_s, u"價格"_s, u"項目"_s}, settings),
        entry(u"bookings.addons"_s, u"bookings"_s, uiText("加選項目"), I::AddBox, P::Bookings,
              uiText("可加在服務上的項目，例如刮痧、洗髮"),
              {u"加選"_s, u"加購"_s, u"附加"_s, u"加值"_s, u"addon"_s}, settings),
        entry(u"bookings.resources"_s, u"bookings"_s, uiText("人員與資源"), I::Groups, P::Bookings,
              uiText("設計師、包廂、座位等可被預約的資源"),
              {u"人員"_s, u"員工"_s, u"設計師"_s, u"包廂"_s, u"資源"_s}, settings),
        entry(u"bookings.hours"_s, u"bookings"_s, uiText("營業時間與店休"), I::Schedule, P::Bookings,
              uiText("全店營業時間、店休與不開放時段"), {u"營業時間"_s, u"店休"_s, u"公休"_s, u"休假"_s}, settings),
        entry(u"bookings.rules"_s, u"bookings"_s, uiText("預約規則"), I::Rule, P::Bookings,
              uiText("自動確認、提前預約與取消期限"), {u"規則"_s, u"自動確認"_s, u"取消"_s, u"封鎖"_s}, settings),
        entry(u"bookings.form"_s, u"bookings"_s, uiText("預約表單欄位"), I::Assignment, P::Bookings,
              uiText("預約時要顧客填寫的自訂欄位"), {u"表單"_s, u"欄位"_s, u"問卷"_s, u"自訂欄位"_s}, settings),
        entry(u"bookings.reminders"_s, u"bookings"_s, uiText("提醒與評價"), I::NotificationsActive, P::Bookings,
              uiText("預約提醒、確認會到、自動完成與評價邀請"),
              {u"提醒"_s, u"評價"_s, u"確認"_s, u"自動完成"_s, u"review"_s}, settings),
        entry(u"ai.kb"_s, u"ai"_s, uiText("知識庫"), I::MenuBook, P::Knowledge, uiText("AI 回答顧客時參考的店家資料"),
              {u"知識"_s, u"文件"_s, u"pdf"_s, u"faq"_s, u"資料"_s}, ai),
        entry(u"ai.misses"_s, u"ai"_s, uiText("待補充問題"), I::HelpQuestion, P::Knowledge,
              uiText("AI 答不出來的問題，補上答案後自動加入知識庫"),
              {u"答不出"_s, u"未回答"_s, u"補充"_s, u"問題"_s, u"miss"_s}, ai),
        entry(u"ai.prompt"_s, u"ai"_s, uiText("系統風格指令"), I::EditNote, P::Knowledge, uiText("AI 的語氣、角色與回覆規則"),
              {u"提示詞"_s, u"prompt"_s, u"語氣"_s, u"風格"_s}, ai),
        entry(u"ai.tester"_s, u"ai"_s, uiText("測試 AI"), I::Science, P::Knowledge, uiText("模擬顧客提問，確認 AI 的回答"),
              {u"測試"_s, u"試問"_s, u"test"_s}, ai),
        entry(u"ai.settings"_s, u"ai"_s, uiText("模型與用量"), I::Tune, P::Knowledge, uiText("AI 開關、模型、每日額度與用量"),
              {u"模型"_s, u"額度"_s, u"用量"_s, u"usage"_s}, ai),
        entry(u"line.richmenu"_s, u"line"_s, uiText("圖文選單"), I::GridView, P::RichMenu,
              uiText("設計並發布 LINE 聊天室下方的選單"), {u"選單"_s, u"rich menu"_s, u"圖文"_s}, {u"richmenu"_s}),
        entry(u"line.autoReply"_s, u"line"_s, uiText("自動回覆訊息"), I::Quickreply, P::Settings,
              uiText("歡迎訊息、轉接真人、無法回答時的訊息與自動結案"),
              {u"歡迎訊息"_s, u"自動回覆"_s, u"轉接"_s, u"結案"_s}, settings),
        entry(u"line.connect"_s, u"line"_s, uiText("LINE 連接"), I::Link, P::Settings, uiText("Messaging API 憑證與 Webhook 狀態"),
              {u"連接"_s, u"webhook"_s, u"channel"_s, u"token"_s, u"憑證"_s}, settings, u"line"_s),
        entry(u"settings.shop"_s, u"settings"_s, uiText("店家資料"), I::Storefront, P::Settings, uiText("店名、電話、地址與地圖連結"),
              {u"店名"_s, u"地址"_s, u"電話"_s, u"地圖"_s}, settings),
        entry(u"settings.replyRules"_s, u"settings"_s, uiText("回覆規則"), I::Block, P::Settings,
              uiText("顧客訊息完全符合關鍵字時，AI 不回覆"),
              {u"關鍵字"_s, u"不回覆"_s, u"略過"_s, u"排除"_s, u"規則"_s, u"keyword"_s}, settings),
        entry(u"settings.notify"_s, u"settings"_s, uiText("通知"), I::Notifications, P::Settings,
              uiText("桌面通知、LINE 通知名單與 AI 異常通知"),
              {u"通知"_s, u"提醒"_s, u"推播"_s, u"AI 異常"_s, u"告警"_s}, settings),
        // Registry order puts the staff list here although its group is staff.
        entry(u"staff.list"_s, u"staff"_s, uiText("員工名單"), I::Badge, P::Staff,
              uiText("加入官方帳號的員工：通知開關、連結預約人員與業績"),
              {u"員工"_s, u"staff"_s, u"業績"_s, u"userId"_s, u"LINE 員工"_s, u"設計師"_s, u"通知名單"_s},
              {u"settings"_s, u"inbox"_s}),
        entry(u"settings.members"_s, u"settings"_s, uiText("App 帳號與權限"), I::ManageAccounts, P::Settings,
              uiText("邀請同事登入 App，並設定每個人能使用的功能"),
              {u"同事"_s, u"權限"_s, u"角色"_s, u"邀請"_s, u"帳號"_s, u"登入"_s, u"member"_s}, {u"members"_s}),
        entry(u"settings.webhooks"_s, u"settings"_s, uiText("Webhook 轉送"), I::Webhook, P::Settings,
              uiText("把 LINE 訊息同時轉送給原本的系統（舊聊天機器人、CRM）"),
              {u"webhook"_s, u"轉送"_s, u"舊系統"_s, u"forward"_s, u"CRM"_s, u"聊天機器人"_s}, settings),
        entry(u"settings.backup"_s, u"settings"_s, uiText("備份與還原"), I::Backup, P::Settings,
              uiText("下載設定、知識庫、預約與顧客的備份檔，需要時還原"),
              {u"備份"_s, u"還原"_s, u"匯出"_s, u"匯入"_s, u"復原"_s, u"backup"_s, u"restore"_s, u"export"_s},
              settings),
        entry(u"settings.cloud"_s, u"settings"_s, uiText("雲端客服"), I::Cloud, P::Settings, uiText("雲端客服狀態、版本與更新"),
              {u"cloudflare"_s, u"worker"_s, u"部署"_s, u"更新"_s, u"版本"_s}, {u"cloud"_s}),
        entry(u"settings.account"_s, u"settings"_s, uiText("我的帳號"), I::Person, P::Settings,
              uiText("登入的帳號、切換店家、裝置與登出"),
              {u"帳號"_s, u"登出"_s, u"裝置"_s, u"版本"_s, u"切換店家"_s}, everyone),
    };
}

// Texts are translated once, on first use (after the console has installed its translator).
const QList<NavGroup> &allGroups()
{
    static const QList<NavGroup> groups = makeGroups();
    return groups;
}

const QList<NavEntry> &allEntries()
{
    // Constant for the rest of the run, so the address of an entry stays valid in every `NavView`
    // that keeps it.
    static const QList<NavEntry> entries = makeEntries();
    return entries;
}

// The hook together with the object it belongs to. The `QPointer` turns null when that object is
// destroyed, which switches the hook off even if nobody called `clearHook`.
struct HookSlot {
    QPointer<QObject> owner;
    AppNav::Hook hook;
};

// One slot for the whole process: setting a hook replaces the one before.
HookSlot &hookSlot()
{
    static HookSlot slot;
    return slot;
}

} // namespace

QString navIconName(NavIcon icon)
{
    // Without a `default`, a compiler that warns about unhandled enumerators points out an icon
    // added to the enum but not here.
    switch (icon) {
    case NavIcon::Dashboard: return u"dashboard"_s;
    case NavIcon::DashboardFilled: return u"dashboard_filled"_s;
    case NavIcon::Forum: return u"forum"_s;
    case NavIcon::ForumFilled: return u"forum_filled"_s;
    case NavIcon::People: return u"people"_s;
    case NavIcon::PeopleFilled: return u"people_filled"_s;
    case NavIcon::EventNote: return u"event_note"_s;
    case NavIcon::EventNoteFilled: return u"event_note_filled"_s;
    case NavIcon::Badge: return u"badge"_s;
    case NavIcon::BadgeFilled: return u"badge_filled"_s;
    case NavIcon::Stars: return u"stars"_s;
    case NavIcon::StarsFilled: return u"stars_filled"_s;
    case NavIcon::Chat: return u"chat"_s;
    case NavIcon::ChatFilled: return u"chat_filled"_s;
    case NavIcon::Settings: return u"settings"_s;
    case NavIcon::SettingsFilled: return u"settings_filled"_s;
    case NavIcon::BarChart: return u"bar_chart"_s;
    case NavIcon::Bolt: return u"bolt"_s;
    case NavIcon::ContactCard: return u"contact_card"_s;
    case NavIcon::Campaign: return u"campaign"_s;
    case NavIcon::CalendarMonth: return u"calendar_month"_s;
    case NavIcon::ViewList: return u"view_list"_s;
    case NavIcon::Hourglass: return u"hourglass"_s;
    case NavIcon::PriceTag: return u"price_tag"_s;
    case NavIcon::AddBox: return u"add_box"_s;
    case NavIcon::Groups: return u"groups"_s;
    case NavIcon::Schedule: return u"schedule"_s;
    case NavIcon::Rule: return u"rule"_s;
    case NavIcon::Assignment: return u"assignment"_s;
    case NavIcon::NotificationsActive: return u"notifications_active"_s;
    case NavIcon::MenuBook: return u"menu_book"_s;
    case NavIcon::HelpQuestion: return u"help_question"_s;
    case NavIcon::EditNote: return u"edit_note"_s;
    case NavIcon::Science: return u"science"_s;
    case NavIcon::Tune: return u"tune"_s;
    case NavIcon::GridView: return u"grid_view"_s;
    case NavIcon::Quickreply: return u"quickreply"_s;
    case NavIcon::Link: return u"link"_s;
    case NavIcon::Storefront: return u"storefront"_s;
    case NavIcon::Block: return u"block"_s;
    case NavIcon::Notifications: return u"notifications"_s;
    case NavIcon::ManageAccounts: return u"manage_accounts"_s;
    case NavIcon::Webhook: return u"webhook"_s;
    case NavIcon::Backup: return u"backup"_s;
    case NavIcon::Cloud: return u"cloud"_s;
    case NavIcon::Today: return u"today"_s;
    case NavIcon::TodayFilled: return u"today_filled"_s;
    case NavIcon::Person: return u"person"_s;
    case NavIcon::PersonFilled: return u"person_filled"_s;
    }
    // Reached only by a value outside the enumerators listed above; the caller then gets a null
    // string.
    return QString();
}

// The part of the page the entry opens, as `AppNavRegistry::sectionsOf` spells it.
QString NavEntry::section() const
{
    // Needed where the id's own ending is not the section's name: "inbox.all" opens
    // "conversations", and "line.connect" opens "line".
    if (sectionOverride)
        return *sectionOverride;
    // Splits at the first dot: in "settings.shop" it is at index 8, so the section is the text
    // from index 9, "shop". An id without a dot has no section.
    const qsizetype dot = id.indexOf(u'.');
    return dot < 0 ? QString() : id.mid(dot + 1);
}

// ---- AppNavRegistry ----

const QList<NavGroup> &AppNavRegistry::groups() { return allGroups(); }
const QList<NavEntry> &AppNavRegistry::entries() { return allEntries(); }

// A linear search with an exact, case-sensitive match over the full registry, whatever the member
// may see; null for an unknown id. `NavView::byId` is the counterpart limited to visible entries.
const NavEntry *AppNavRegistry::byId(const QString &id)
{
    for (const NavEntry &e : allEntries()) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

const NavGroup *AppNavRegistry::groupByKey(const QString &key)
{
    for (const NavGroup &g : allGroups()) {
        if (g.key == key)
            return &g;
    }
    return nullptr;
}

// Returns a reference, so it needs a group in every case. A key missing from `makeGroups` stops a
// debug build at the assertion; with assertions off, the first group, "overview", stands in.
const NavGroup &AppNavRegistry::groupOf(const NavEntry &entry)
{
    const NavGroup *group = groupByKey(entry.group);
    Q_ASSERT(group);
    return group ? *group : allGroups().constFirst();
}

// The sections each page knows. `NavView::visibleFor` checks entries against it, so a new entry on
// a page with sections needs its section here as well.
QStringList AppNavRegistry::sectionsOf(NavPage page)
{
    switch (page) {
    case NavPage::Inbox: return {u"conversations"_s, u"canned"_s};
    case NavPage::Customers: return {u"list"_s, u"broadcast"_s};
    case NavPage::Bookings:
        return {u"calendar"_s, u"list"_s,      u"waitlist"_s, u"services"_s, u"addons"_s,
                u"resources"_s, u"hours"_s,    u"rules"_s,    u"form"_s,     u"reminders"_s};
    case NavPage::Knowledge: return {u"kb"_s, u"misses"_s, u"prompt"_s, u"tester"_s, u"settings"_s};
    // Includes "autoReply" and "line", whose entries belong to the "line" group in the menu but
    // open the settings page.
    case NavPage::Settings:
        return {u"shop"_s,     u"replyRules"_s, u"autoReply"_s, u"notify"_s, u"members"_s,
                u"webhooks"_s, u"backup"_s,     u"line"_s,      u"cloud"_s,  u"account"_s};
    // Pages without sections: the empty list makes `visibleFor` skip the section check for their
    // entries.
    case NavPage::Dashboard:
    case NavPage::Reports:
    case NavPage::Staff:
    case NavPage::RichMenu: break;
    }
    return {};
}

// ---- NavView ----

NavView NavView::visibleFor(const PermissionTest &can)
{
    // Collects pointers in registry order; the other methods of the view depend on that order and
    // do not sort again.
    NavView view;
    for (const NavEntry &e : allEntries()) {
        const QStringList sections = AppNavRegistry::sectionsOf(e.page);
        // An entry whose section its page does not know is left out for everyone, before
        // permissions are looked at.
        if (!sections.isEmpty() && !sections.contains(e.section()))
            continue;
        // One granted permission is enough. With an empty test function only the entries that ask
        // for no permission remain, since `can` is checked before it is called.
        const bool visible =
            e.perms.isEmpty() || (can && std::any_of(e.perms.cbegin(), e.perms.cend(), [&](const QString &p) { return can(p); }));
        if (visible)
            view.m_entries.append(&e);
    }
    return view;
}

NavView NavView::forRole(const QString &role)
{
    // The role is captured by value, so the test does not depend on the caller's string.
    return visibleFor([role](const QString &permission) { return roleCan(role, permission); });
}

// Null both for an unknown id and for an entry this member may not see; the two cases cannot be
// told apart here.
const NavEntry *NavView::byId(const QString &id) const
{
    for (const NavEntry *e : m_entries) {
        if (e->id == id)
            return e;
    }
    return nullptr;
}

QList<const NavEntry *> NavView::entriesOf(const QString &groupKey) const
{
    QList<const NavEntry *> out;
    for (const NavEntry *e : m_entries) {
        if (e->group == groupKey)
            out.append(e);
    }
    return out;
}

// Leaves out groups without a visible entry. A member with only "inbox" gets "overview",
// "service", "staff" and "settings": the first and last through entries open to everyone, "staff"
// because its list accepts "inbox" as well.
QList<const NavGroup *> NavView::groups() const
{
    QList<const NavGroup *> out;
    for (const NavGroup &g : allGroups()) {
        const bool any = std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const NavEntry *e) { return e->group == g.key; });
        if (any)
            out.append(&g);
    }
    return out;
}

// The position among the visible groups, not in the registry. For a member with only "inbox",
// "staff" is at 2, although it is at 4 in the full list. A hidden or unknown group gives -1.
int NavView::groupIndex(const QString &groupKey) const
{
    const QList<const NavGroup *> visible = groups();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible.at(i)->key == groupKey)
            return int(i);
    }
    return -1;
}

// The inverse of `groupIndex`, one step further: from a zero-based position among the visible
// groups to the id of the entry to open. With only "inbox", 1 gives "inbox.all", 3 gives
// "settings.account", and 4 gives none.
std::optional<QString> NavView::firstOf(int n) const
{
    const QList<const NavGroup *> visible = groups();
    if (n < 0 || n >= visible.size())
        return std::nullopt;
    // Never empty, because `groups` lists a group only when at least one visible entry belongs to
    // it; `constFirst` relies on that.
    const QList<const NavEntry *> inGroup = entriesOf(visible.at(n)->key);
    return inGroup.constFirst()->id;
}

// ---- AppNav ----

void AppNav::setHook(QObject *owner, Hook hook)
{
    HookSlot &slot = hookSlot();
    slot.owner = owner;
    // Without an owner the hook is dropped, since `hasHook` would never let it run.
    slot.hook = owner ? std::move(hook) : Hook();
}

void AppNav::clearHook(QObject *owner)
{
    HookSlot &slot = hookSlot();
    // Only the current owner can clear the slot. When a new owner has already set its hook, a late
    // call from the previous one leaves that hook in place. The first test keeps a null argument
    // from matching an owner that was destroyed.
    if (slot.owner && slot.owner == owner) {
        slot.owner = nullptr;
        slot.hook = nullptr;
    }
}

bool AppNav::hasHook()
{
    const HookSlot &slot = hookSlot();
    // Both parts count: a hook whose owner has been destroyed is still stored but no longer used.
    return slot.owner && slot.hook;
}

bool AppNav::go(const QString &entryId)
{
    // An id the registry does not know never reaches the hook, so the hook can look its entry up
    // there. True means that the hook was called, not that a page has opened.
    if (!hasHook() || !AppNavRegistry::byId(entryId))
        return false;
    // A copy: the hook may replace itself while it runs.
    const Hook hook = hookSlot().hook;
    // May call `setHook` or `clearHook` itself; the copy keeps the running function alive while
    // the slot changes.
    hook(entryId);
    return true;
}

// ---- MobileTab ----

MobileTabInfo mobileTabInfo(MobileTab tab)
{
    // Each tab has its plain and filled icon and the id of the entry it stands for. These ids must
    // match `makeEntries`, as `AppNav::go` refuses an unknown one.
    switch (tab) {
    case MobileTab::Today: return {uiText("今天"), NavIcon::Today, NavIcon::TodayFilled, u"dashboard.home"_s};
    case MobileTab::Inbox: return {uiText("對話"), NavIcon::Forum, NavIcon::ForumFilled, u"inbox.all"_s};
    case MobileTab::Bookings: return {uiText("預約"), NavIcon::EventNote, NavIcon::EventNoteFilled, u"bookings.calendar"_s};
    case MobileTab::Me: return {uiText("我的"), NavIcon::Person, NavIcon::PersonFilled, u"settings.account"_s};
    }
    return {};
}

// Goes by the id's prefix, not by the entry's page or group. "settings.members" belongs to Me,
// while "line.connect" falls to Today although it opens the settings page.
MobileTab mobileTabOf(const QString &entryId)
{
    // The dot is part of the prefix, so only ids of exactly this family match.
    if (entryId.startsWith(u"inbox."_s))
        return MobileTab::Inbox;
    if (entryId.startsWith(u"bookings."_s))
        return MobileTab::Bookings;
    if (entryId.startsWith(u"settings."_s))
        return MobileTab::Me;
    // The rest, such as "dashboard.", "customers.", "ai." and "staff." ids, and unknown or empty
    // ones.
    return MobileTab::Today;
}

// Gives two to four tabs in a fixed order. Today and Me are always there, because "dashboard.home"
// and "settings.account" ask for no permission.
QList<MobileTab> mobileTabsFor(const NavView &view)
{
    QList<MobileTab> tabs{MobileTab::Today};
    if (view.contains(u"inbox.all"_s))
        tabs.append(MobileTab::Inbox);
    // The calendar decides, not the group: a member with only "settings" sees "bookings.services"
    // in the menu but gets no bookings tab.
    if (view.contains(u"bookings.calendar"_s))
        tabs.append(MobileTab::Bookings);
    tabs.append(MobileTab::Me);
    return tabs;
}

} // namespace tovalia

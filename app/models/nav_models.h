// The console's navigation vocabulary: the pages the home shell shows, the sidebar groups, the
// 33 navigation entries with their permissions, the role-filtered view of them, the process-wide
// navigation hook and the phone tabs. Fixed data and small lookups; no widgets here.
#pragma once

#include "core/roles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

namespace tovalia {

// The pages of the shell; the order is the value's index.
enum class NavPage { Dashboard, Reports, Inbox, Customers, Bookings, Staff, Knowledge, RichMenu, Settings };
inline constexpr int kNavPageCount = 9;

// Stable identifiers of the icons that the navigation shows; the widget layer maps each to a
// drawn icon. `navIconName` gives a stable text form (for icon files and debugging).
enum class NavIcon {
    // Groups: outlined and filled.
    Dashboard,
    DashboardFilled,
    Forum,
    ForumFilled,
    People,
    PeopleFilled,
    EventNote,
    EventNoteFilled,
    Badge,
    BadgeFilled,
    Stars,
    StarsFilled,
    Chat,
    ChatFilled,
    Settings,
    SettingsFilled,
    // Entries.
    BarChart,
    Bolt,
    ContactCard,
    Campaign,
    CalendarMonth,
    ViewList,
    Hourglass,
    PriceTag,
    AddBox,
    Groups,
    Schedule,
    Rule,
    Assignment,
    NotificationsActive,
    MenuBook,
    HelpQuestion,
    EditNote,
    Science,
    Tune,
    GridView,
    Quickreply,
    Link,
    Storefront,
    Block,
    Notifications,
    ManageAccounts,
    Webhook,
    Backup,
    Cloud,
    // The phone tabs (and the account entry, which shares the `me` tab's icon).
    Today,
    TodayFilled,
    Person,
    PersonFilled,
};
QString navIconName(NavIcon icon);

// A sidebar group.
struct NavGroup {
    QString key;
    QString title;
    NavIcon icon;         // outlined, shown normally
    NavIcon selectedIcon; // filled: the current group's icon and the page header's icon
};

// One navigation entry.
struct NavEntry {
    QString id;    // group word, ".", place name; unique
    QString group; // key of its NavGroup
    QString title;
    NavIcon icon;
    NavPage page;
    QString description;
    QStringList keywords;
    std::optional<QString> sectionOverride;
    QStringList perms; // visible when the role holds any one; empty: every member

    // The page section: `sectionOverride`, else the text after the first "." of `id`.
    QString section() const;
};

// A member's permission test (`WorkspaceController::can`).
using PermissionTest = std::function<bool(const QString &permission)>;

// The registry of all entries and groups. Entries and groups live for the whole process, so
// pointers to them stay valid.
class AppNavRegistry {
public:
    // The eight groups in their fixed order (the sidebar's and the ⌘1 … ⌘9 order).
    static const QList<NavGroup> &groups();
    // The 33 entries in registry order.
    static const QList<NavEntry> &entries();
    // The entry whose id equals `id` exactly; null when there is none.
    static const NavEntry *byId(const QString &id);
    // The group with that key; null when there is none.
    static const NavGroup *groupByKey(const QString &key);
    // The group of an entry of this registry (every entry has one).
    static const NavGroup &groupOf(const NavEntry &entry);
    // The section names of a page with sections (inbox, customers, bookings, knowledge,
    // settings); empty for the pages that are one view.
    static QStringList sectionsOf(NavPage page);
};

// The entries one member may see, in registry order. Built afresh on every use, never stored.
class NavView {
public:
    NavView() = default;

    // The visibility rule: an entry is visible when its page has its section (pages without
    // sections always do) and either it needs no permission or `can` grants one of its perms.
    static NavView visibleFor(const PermissionTest &can);
    // The same with the role table of `roleCan`.
    static NavView forRole(const QString &role);

    const QList<const NavEntry *> &entries() const { return m_entries; }
    const NavEntry *byId(const QString &id) const;
    bool contains(const QString &id) const { return byId(id) != nullptr; }
    // The visible entries of a group, in registry order (possibly empty).
    QList<const NavEntry *> entriesOf(const QString &groupKey) const;
    // The groups with at least one visible entry, in the fixed group order.
    QList<const NavGroup *> groups() const;
    // Position of a group among `groups()`, or -1 when the group has no visible entry.
    int groupIndex(const QString &groupKey) const;
    // The id of the first visible entry of the n-th visible group (from 0); none when there
    // are n or fewer visible groups.
    std::optional<QString> firstOf(int n) const;

private:
    QList<const NavEntry *> m_entries;
};

// The process-wide navigation hook. The mounted inner shell sets it to its navigation
// operation when it starts and clears it when it ends; the last shell to start owns it.
class AppNav {
public:
    using Hook = std::function<void(const QString &entryId)>;

    // Makes `owner`'s `hook` the one hook. The hook lapses when `owner` is destroyed.
    static void setHook(QObject *owner, Hook hook);
    // Clears the hook, but only while `owner` still holds it.
    static void clearHook(QObject *owner);
    static bool hasHook();
    // Navigates the mounted shell to an entry. False, doing nothing, when no shell holds the
    // hook or `entryId` is not one of the registry's entries; otherwise hands the id to the
    // shell and returns true (the shell ignores an entry its member may not see).
    static bool go(const QString &entryId);
};

// The tabs of the phone layout, in order.
enum class MobileTab { Today, Inbox, Bookings, Me };

struct MobileTabInfo {
    QString label;
    NavIcon icon;
    NavIcon selectedIcon;
    QString entry; // the entry the tab stands for
};
MobileTabInfo mobileTabInfo(MobileTab tab);
// The tab that follows navigation to an entry: "inbox." → inbox, "bookings." → bookings,
// "settings." → me, anything else → today.
MobileTab mobileTabOf(const QString &entryId);
// The tabs a member gets: today; inbox when "inbox.all" is visible; bookings when
// "bookings.calendar" is visible; me.
QList<MobileTab> mobileTabsFor(const NavView &view);

} // namespace tovalia

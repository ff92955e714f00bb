// The decisions of the inner shell's layout, apart from its widgets: which layout a window width
// gets, how the sidebar shows, which banners stand above the pages and what they say, the
// sub-navigation of the current group, the shop name of the app bar and the sidebar, the badge
// of the narrow layout's menu button and the keyboard shortcuts.
#pragma once

#include "models/nav_models.h"
#include "widgets/common/shell_scope.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

class AuthController;
class WorkspaceController;
enum class OaSwitchMode;

enum class ShellLayoutKind { phone, narrow, wide };

struct ShellLayout {
    ShellLayoutKind kind = ShellLayoutKind::wide;
    bool sidebarCollapsed = false;
    bool sidebarToggle = false; // the user may flip the collapse
    bool shortcuts = false;     // ⌘K and ⌘1 … ⌘9 are bound

    friend bool operator==(const ShellLayout &, const ShellLayout &) = default;
};

inline constexpr int kNarrowBelow = 640;
inline constexpr int kChoiceFrom = 1100;
inline constexpr int kDrawerWidth = 232;
inline constexpr int kFadeMs = 160;
inline constexpr int kMaxGroupShortcuts = 9;
inline constexpr char kProductTitle[] = "Tovalia";

// Phone layout on phones; below 640 the narrow layout with its drawer; from 640 the wide layout,
// its sidebar collapsed without toggle below 1,100 and as the user chose from 1,100.
ShellLayout shellLayoutFor(int width, bool phone, bool userCollapsed);

// The process-wide collapse choice of the sidebar (not stored between runs; expanded at start).
bool sidebarCollapsed();
void setSidebarCollapsed(bool collapsed);
// Whether this platform is a phone: never on the desktop, except with the development switch
// TOVALIA_PHONE_LAYOUT=1 (or a test's override of the phone test).
bool isPhonePlatform();

// The banners above the pages, in their order.
enum class ShellBannerKind { migrationResume, offline, update };
QList<ShellBannerKind> shellBannersFor(const AuthController &auth, const WorkspaceController *ws);
// "離線模式：" + message (or "無法連線到授權伺服器") + "。沿用 " + the time + " 的檢查結果。"
QString offlineBannerText(const std::optional<QString> &message, const std::optional<QDateTime> &checkedAt);
// "有新版本 " + latest + " 可以更新（目前 " + current + "）。"
QString updateBannerText(const QString &latest, const QString &current);
QString offlineBannerText(const AuthController &auth);
QString updateBannerText(const AuthController &auth);

// The shop name: the workspace's display name, else the current workspace's shop name, else the
// account's shop name (possibly empty); none when all three are missing.
std::optional<QString> shellShopName(const AuthController &auth, const WorkspaceController *ws);
// The narrow layout's subtitle: the shop name, else the product title.
QString appBarSubtitle(const AuthController &auth, const WorkspaceController *ws);

// One item per visible entry of the current entry's group, in registry order, with its badge.
QList<SubNavItem> subNavItemsFor(const NavView &view, const NavEntry &current, const QHash<QString, int> &badges);
// The header icon: the bar chart on the reports page, else the group's filled icon.
NavIcon headerIconFor(const NavEntry &entry);
// The sum of all badges plus the other Official Accounts' total.
int menuBadgeTotal(const QHash<QString, int> &badges, int otherTotal);
// How many ⌘n shortcuts are bound: the visible groups, at most nine.
int groupShortcutCount(const NavView &view);
// The tab strip shows with the tab preference and two or more workspaces.
bool showsTabStrip(OaSwitchMode mode, int workspaceCount);

} // namespace tovalia

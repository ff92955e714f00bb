/*
 * Turns a window width, the controllers' current state and the badge counts into plain values that
 * the shell's widgets can be built from. The functions reading the controllers return snapshots,
 * so their results have to be asked for again once a controller changes. Only the collapse flag is
 * kept between calls, and shellLayoutFor does not read it: it takes the choice as an argument, so
 * its result depends on its arguments alone.
 */
#include "screens/shell_layout.h"

#include "core/auth_controller.h"
#include "core/ui_prefs.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "core/phone_platform.h"
#include "core/formatters.h"
#include "widgets/setup/migration_banner.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"HomeShell"};

// Plain and unsynchronised, so it must be read and written from one thread.
bool g_sidebarCollapsed = false;

} // namespace

ShellLayout shellLayoutFor(int width, bool phone, bool userCollapsed)
{
    ShellLayout layout;
    if (phone) {
        layout.kind = ShellLayoutKind::phone;
        return layout;
    }
    // The phone test came first, so a phone wider than this still gets the phone layout. At 639
    // the layout is narrow and userCollapsed has no effect; at 640 it is wide.
    if (width < kNarrowBelow) {
        layout.kind = ShellLayoutKind::narrow;
        return layout;
    }
    layout.kind = ShellLayoutKind::wide;
    layout.shortcuts = true;
    // At 1099 the sidebar is collapsed even if userCollapsed is false; at 1100 that choice counts.
    // The stored choice is not touched here, so widening the window brings it back.
    if (width < kChoiceFrom) {
        layout.sidebarCollapsed = true;
    } else {
        layout.sidebarCollapsed = userCollapsed;
        layout.sidebarToggle = true;
    }
    return layout;
}

bool sidebarCollapsed() { return g_sidebarCollapsed; }
void setSidebarCollapsed(bool collapsed) { g_sidebarCollapsed = collapsed; }
bool isPhonePlatform() { return isPhoneDevice(); }

QList<ShellBannerKind> shellBannersFor(const AuthController &auth, const WorkspaceController *ws)
{
    QList<ShellBannerKind> banners;
    if (MigrationResumeBanner::shouldShow(ws))
        banners << ShellBannerKind::migrationResume;
    if (auth.offline())
        banners << ShellBannerKind::offline;
    if (auth.updateAvailable())
        banners << ShellBannerKind::update;
    return banners;
}

QString offlineBannerText(const std::optional<QString> &message, const std::optional<QDateTime> &checkedAt)
{
    // The fallback replaces only a missing message; one that is present but empty is kept.
    return uiText("離線模式：") + message.value_or(uiText("無法連線到授權伺服器")) + uiText("。沿用 ") +
           fmtDateTime(checkedAt) + uiText(" 的檢查結果。");
}

QString updateBannerText(const QString &latest, const QString &current)
{
    return uiText("有新版本 ") + latest + uiText(" 可以更新（目前 ") + current + uiText("）。");
}

QString offlineBannerText(const AuthController &auth)
{
    std::optional<QDateTime> checkedAt;
    if (auth.status())
        checkedAt = auth.status()->checkedAt;
    return offlineBannerText(auth.message(), checkedAt);
}

QString updateBannerText(const AuthController &auth)
{
    return updateBannerText(auth.status() ? auth.status()->latestVersion : QString(), auth.appVersion());
}

std::optional<QString> shellShopName(const AuthController &auth, const WorkspaceController *ws)
{
    // A display name that is present but empty still ends the search. Likewise, a current
    // workspace's shop name is returned as it is, without trying the account's.
    if (ws)
        if (std::optional<QString> name = ws->shopDisplayName())
            return name;
    if (std::optional<WorkspaceRef> current = auth.currentWorkspace())
        return current->shopName;
    if (auth.status())
        return auth.status()->shopName;
    return std::nullopt;
}

QString appBarSubtitle(const AuthController &auth, const WorkspaceController *ws)
{
    return shellShopName(auth, ws).value_or(QString::fromLatin1(kProductTitle));
}

QList<SubNavItem> subNavItemsFor(const NavView &view, const NavEntry &current, const QHash<QString, int> &badges)
{
    QList<SubNavItem> items;
    for (const NavEntry *e : view.entriesOf(current.group))
        items.append(SubNavItem{e->id, e->title, badges.value(e->id, 0), {}});
    return items;
}

NavIcon headerIconFor(const NavEntry &entry)
{
    if (entry.page == NavPage::Reports)
        return NavIcon::BarChart;
    return AppNavRegistry::groupOf(entry).selectedIcon;
}

int menuBadgeTotal(const QHash<QString, int> &badges, int otherTotal)
{
    // Summed in 64 bits so that large counts cannot overflow before the clamp: INT_MAX plus 5
    // gives INT_MAX, and a negative sum gives 0.
    qint64 total = otherTotal;
    for (int n : badges)
        total += n;
    return int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
}

int groupShortcutCount(const NavView &view) { return std::min<int>(int(view.groups().size()), kMaxGroupShortcuts); }

bool showsTabStrip(OaSwitchMode mode, int workspaceCount) { return mode == OaSwitchMode::Tabs && workspaceCount >= 2; }

} // namespace tovalia

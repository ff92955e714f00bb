// What the sidebar decides, apart from drawing it: the record of the account block with its
// cloud-status table, the selected group, the group badge totals, and the texts of the brand
// block, the group rows and the account block (tooltips, accessible names, second lines).
// Everything here is callable without a window.
#pragma once

#include "models/nav_models.h"
#include "models/status_tone.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace tovalia {

class AuthController;
class WorkspaceController;

// Entry id → count, as the shell computes the badges; an absent id counts 0.
using BadgeMap = QHash<QString, int>;

// The facts the account block is filled from.
struct SidebarAccountFacts {
    QString name;                          // the account holder's name, empty when none
    QString email;                         // empty when none
    QString role;                          // the member's role in the current workspace
    bool offline = false;                  // a stored account reply stands in for the server
    bool loaded = false;                   // the workspace controller finished its first load
    std::optional<QString> workspaceStatus; // none when there is no workspace record
    std::optional<bool> cloudOk;           // none while no cloud status is held
};

// The account block's record.
struct SidebarAccount {
    QString name;
    QString subtitle;
    std::optional<QString> roleBadge;
    QString statusLabel;
    StatusTone statusTone = StatusTone::neutral;

    // The rules of the account block: the owner's subtitle is the e-mail address, every other
    // role's the role label, " · " and the address; the status follows the first row that holds
    // of offline, not loaded, not deployed, no cloud status, cloud ok, cloud failed.
    static SidebarAccount fill(const SidebarAccountFacts &facts);
    // From the session and the current workspace's controller (none: nothing loaded yet).
    static SidebarAccount of(const AuthController &auth, const WorkspaceController *workspace);

    friend bool operator==(const SidebarAccount &, const SidebarAccount &) = default;
};

// The sum of the badges of a group's visible entries.
int sidebarGroupBadge(const NavView &view, const QString &groupKey, const BadgeMap &badges);
// The group whose row is selected: that of the view's entry with the id, else of the
// registry's; none when neither knows the id.
std::optional<QString> sidebarSelectedGroup(const NavView &view, const QString &currentId);
// A count as the small badges write it: the number up to 99, "99+" above.
QString badgeCapText(int count);

// "其他官方帳號有 N 則新訊息", none below 1.
std::optional<QString> brandAlertText(int otherUnread);
// The expanded brand block's second line: none without a shop name; "其他帳號有新訊息" with
// other accounts' unread messages, else the product title.
std::optional<QString> brandSecondLine(const std::optional<QString> &shopName, const QString &productTitle,
                                       int otherUnread);
// The first line: the shop name when not empty, else the product title.
QString brandFirstLine(const std::optional<QString> &shopName, const QString &productTitle);
// The collapsed brand block's tooltip, one item per line.
QString brandTooltip(const std::optional<QString> &shopName, const QString &productTitle, int otherUnread);
// The brand activator's accessible name.
QString brandAccessibleName(const std::optional<QString> &shopName, int otherUnread);

// A collapsed group row's tooltip: the title, with "（N）" when there is a badge.
QString navRowTooltip(const QString &title, int badge);
// A group row's accessible name: the title, with "，N 則新" when there is a badge.
QString navRowAccessibleName(const QString &title, int badge);

// The account block's second line: role badge and status label joined by " · ", else the
// subtitle.
QString accountSecondLine(const SidebarAccount &account);
// Name, subtitle, role badge and status, leaving out empty ones, one per line.
QString accountTooltip(const SidebarAccount &account);
// The first user-perceived character of the name, "?" when the name is empty.
QString accountAvatarLetter(const QString &name);

// Where a tooltip of the collapsed sidebar stands: 12 px right of the target, vertically centred
// on it. `target` and the result are in the same (global) coordinates.
QPoint sidebarTooltipPos(const QRect &target, const QSize &tooltip);

// The quick-jump shortcut as text: "⌘K" on macOS, "Ctrl+K" elsewhere.
QString quickJumpShortcutText();

} // namespace tovalia

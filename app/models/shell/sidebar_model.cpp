/*
 * Computes the texts, badge sums, selected group and tooltip position that a sidebar displays,
 * without touching any widget. Account details travel in two steps: one function collects plain
 * facts from the controllers, the other turns those facts into labels and a tone, so the wording
 * can be exercised without controllers. The remaining functions are independent and keep no state;
 * the brand texts share one alert helper so that tooltip and accessible name agree on when other
 * accounts have news.
 */
#include "models/shell/sidebar_model.h"

#include "core/auth_controller.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "models/key_caps.h"
#include "models/shell/oa_switcher_model.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <limits>

namespace tovalia {

namespace {
constexpr UiText uiText{"AppSidebar"};
} // namespace

SidebarAccount SidebarAccount::fill(const SidebarAccountFacts &f)
{
    SidebarAccount a;
    a.name = f.name;
    const bool owner = f.role == QLatin1String("owner");
    // An owner gets no role badge, which later leaves accountSecondLine with the status alone.
    if (owner) {
        a.subtitle = f.email;
    } else {
        const QString label = roleLabel(f.role);
        a.subtitle = label + QStringLiteral(" · ") + f.email;
        a.roleBadge = label;
    }

    // The order decides the label: each test relies on the earlier ones having failed. Being
    // offline wins even over a known cloud result, and the cloud result counts only once the
    // workspace is loaded and deployed.
    if (f.offline) {
        a.statusLabel = uiText("離線模式");
        a.statusTone = StatusTone::warning;
    } else if (!f.loaded) {
        a.statusLabel = uiText("檢查中");
        a.statusTone = StatusTone::neutral;
    } else if (!f.workspaceStatus || *f.workspaceStatus != QLatin1String("deployed")) {
        a.statusLabel = uiText("尚未部署");
        a.statusTone = StatusTone::neutral;
    } else if (!f.cloudOk) {
        // An absent result means no answer yet and stays neutral; only a result of false reports a
        // failed connection.
        a.statusLabel = uiText("檢查中");
        a.statusTone = StatusTone::neutral;
    } else if (*f.cloudOk) {
        a.statusLabel = uiText("雲端運作中");
        a.statusTone = StatusTone::success;
    } else {
        a.statusLabel = uiText("無法連線");
        a.statusTone = StatusTone::danger;
    }
    return a;
}

SidebarAccount SidebarAccount::of(const AuthController &auth, const WorkspaceController *workspace)
{
    SidebarAccountFacts f;
    if (const auto &status = auth.status()) {
        f.name = status->name;
        f.email = status->email;
    }
    f.offline = auth.offline();
    if (workspace) {
        f.role = workspace->role();
        f.loaded = workspace->loaded();
        if (const auto &ws = workspace->workspace())
            f.workspaceStatus = ws->status;
        if (const auto &cloud = workspace->cloud())
            f.cloudOk = cloud->ok;
    } else {
        // Without a workspace controller only the role can be filled in, taken from the sign-in
        // and falling back to owner; the load, deployment and cloud facts keep their defaults.
        f.role = auth.role().value_or(QStringLiteral("owner"));
    }
    return fill(f);
}

int sidebarGroupBadge(const NavView &view, const QString &groupKey, const BadgeMap &badges)
{
    // Badges may each be INT_MAX already: add wide and saturate.
    qint64 sum = 0;
    // Negative badges count as 0, so they cannot cancel out others: 3, -2 and 5 add up to 8.
    for (const NavEntry *e : view.entriesOf(groupKey))
        sum += std::max(0, badges.value(e->id, 0));
    return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

std::optional<QString> sidebarSelectedGroup(const NavView &view, const QString &currentId)
{
    const NavEntry *entry = view.byId(currentId);
    // A page missing from this view can still be known to the registry, so its group is still
    // found; only an id unknown to both yields none.
    if (!entry)
        entry = AppNavRegistry::byId(currentId);
    if (!entry)
        return std::nullopt;
    return entry->group;
}

// 99 is still shown as it is; 100 becomes "99+".
QString badgeCapText(int count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

std::optional<QString> brandAlertText(int otherUnread)
{
    if (otherUnread < 1)
        return std::nullopt;
    return uiText("其他官方帳號有 ") + QString::number(otherUnread) + uiText(" 則新訊息");
}

QString brandFirstLine(const std::optional<QString> &shopName, const QString &productTitle)
{
    return shopName && !shopName->isEmpty() ? *shopName : productTitle;
}

std::optional<QString> brandSecondLine(const std::optional<QString> &shopName, const QString &productTitle,
                                       int otherUnread)
{
    // Without a shop name the first line already shows the product title, so a second line would
    // repeat it.
    if (!shopName || shopName->isEmpty())
        return std::nullopt;
    return otherUnread < 1 ? productTitle : uiText("其他帳號有新訊息");
}

QString brandTooltip(const std::optional<QString> &shopName, const QString &productTitle, int otherUnread)
{
    QStringList lines{productTitle};
    if (shopName && !shopName->isEmpty())
        lines << *shopName;
    lines << uiText("切換 LINE 官方帳號");
    if (auto alert = brandAlertText(otherUnread))
        lines << *alert;
    return lines.join(u'\n');
}

QString brandAccessibleName(const std::optional<QString> &shopName, int otherUnread)
{
    QString label = uiText("切換 LINE 官方帳號");
    if (shopName && !shopName->isEmpty())
        label += uiText("，目前：") + *shopName;
    if (auto alert = brandAlertText(otherUnread))
        label += QStringLiteral("，") + *alert;
    return label;
}

QString navRowTooltip(const QString &title, int badge)
{
    // The count is written in full here, not capped as in badgeCapText: 120 stays 120. Zero or
    // less leaves the bare title.
    return badge > 0 ? title + QStringLiteral("（") + QString::number(badge) + QStringLiteral("）") : title;
}

QString navRowAccessibleName(const QString &title, int badge)
{
    return badge >= 1 ? title + QStringLiteral("，") + QString::number(badge) + uiText(" 則新") : title;
}

QString accountSecondLine(const SidebarAccount &a)
{
    // A manager whose cloud answers gets "店長 · 雲端運作中". The subtitle steps in only when both the
    // badge and the status are empty, which keeps the line from being blank.
    QStringList parts;
    if (a.roleBadge && !a.roleBadge->isEmpty())
        parts << *a.roleBadge;
    if (!a.statusLabel.isEmpty())
        parts << a.statusLabel;
    const QString joined = parts.join(QStringLiteral(" · "));
    return joined.isEmpty() ? a.subtitle : joined;
}

QString accountTooltip(const SidebarAccount &a)
{
    QStringList lines;
    for (const QString &s : {a.name, a.subtitle, a.roleBadge.value_or(QString()), a.statusLabel})
        if (!s.isEmpty())
            lines << s;
    return lines.join(u'\n');
}

QString accountAvatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // One visible character can span several UTF-16 units, such as an emoji or a letter with a
    // combining mark, so the cut falls on a grapheme boundary. If none is found, the first unit is
    // used.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? name.left(end) : name.left(1);
}

QPoint sidebarTooltipPos(const QRect &target, const QSize &tooltip)
{
    // Converting to QRectF first avoids the integer rounding of QRect::center. The tooltip starts
    // 12 pixels right of the target, centred vertically: a 64 by 40 target at (0, 100) and a
    // tooltip 30 high give (76, 105).
    const QPointF centre = QRectF(target).center();
    const qreal x = centre.x() + target.width() / 2.0 + 12;
    const qreal y = centre.y() - tooltip.height() / 2.0;
    return QPoint(qRound(x), qRound(y));
}

QString quickJumpShortcutText() { return shortcutComboText(QStringLiteral("K")); }

} // namespace tovalia

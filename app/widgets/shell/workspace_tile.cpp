/*
 * Shows one workspace as a card-like row: an icon chip, a title over a subtitle, a role pill and a
 * trailing mark. The constructor fills these children once from the given workspace, and nothing
 * here updates them afterwards, so a changed workspace or a new current one needs a new tile. The
 * children draw themselves; paintEvent adds only the card behind them, with its hover or press
 * tint and the focus ring.
 */
#include "widgets/shell/workspace_tile.h"

#include "core/ui_text.h"
#include "theme/theme_manager.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovalia {

namespace {

constexpr UiText uiText{"tovalia::WorkspaceTile"};

constexpr int kTileRadius = 14;

} // namespace

QString workspaceTileTitle(const WorkspaceRef &workspace)
{
    return workspace.shopName.isEmpty() ? uiText("（未命名店家）") : workspace.shopName;
}

QString workspaceTileSubtitle(const WorkspaceRef &workspace)
{
    // The role is tested before the owner's name, so an owner gets the first text even when
    // ownerName is filled in.
    if (workspace.role == QLatin1String("owner"))
        return uiText("你的店家");
    if (!workspace.ownerName.isEmpty())
        return workspace.ownerName + uiText(" 邀請你加入");
    return uiText("受邀加入");
}

WorkspaceTile::WorkspaceTile(const WorkspaceRef &workspace, std::function<void()> onTap, bool current, QWidget *parent)
    : KitPressable(parent), m_workspace(workspace), m_current(current)
{
    const bool owner = workspace.role == QLatin1String("owner");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(0);

    auto *chip = new IconChip(lineIcon(owner ? Icon::store : Icon::people), 40, this);
    chip->setGroupKey(owner ? QStringLiteral("overview") : QStringLiteral("customers"));
    row->addWidget(chip);
    row->addSpacing(14);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new KitText(workspaceTileTitle(workspace), textStyle(TextRole::titleSmall), this);
    m_title->setMaxLines(1);
    m_subtitle = new KitText(workspaceTileSubtitle(workspace), textStyle(TextRole::bodySmall), this);
    m_subtitle->setMaxLines(1);
    m_subtitle->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addSpacing(12);

    row->addWidget(new RolePill(workspace.role, this), 0, Qt::AlignVCenter);
    row->addSpacing(8);
    if (current)
        row->addWidget(new KitIconView(lineIcon(Icon::check), 20, [] { return currentScheme().primary; }, this));
    else
        row->addWidget(
            new KitIconView(lineIcon(Icon::chevronRight), 20, [] { return currentTokens().textFaint; }, this));

    // This has to read onTap before the connect below moves it into the lambda, because a
    // moved-from std::function may be empty. Without a callback the tile is only a display row.
    setClickable(bool(onTap));
    if (onTap)
        connect(this, &KitPressable::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    // title() reads the label back, so this must come after m_title is created.
    setKitAccessible(this, QAccessible::Button, title());
    setKitAccessibleSelected(this, current);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString WorkspaceTile::title() const { return m_title->text(); }
QString WorkspaceTile::subtitle() const { return m_subtitle->text(); }

void WorkspaceTile::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the 1 px pen on pixel centres. A tile 300 wide gets edges at 0.5
    // and 299.5, so the line covers exactly the outermost pixel columns.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = m_current ? theme.tokens.selectedFill : theme.scheme.surface;
    const QColor line = m_current ? withAlpha(theme.scheme.primary, 0.5) : theme.tokens.border;
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, kTileRadius, kTileRadius);
    // The tint is a second pass over the finished card, and pressed wins when the tile is hovered
    // too.
    if (isPressed() || isHovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isPressed() ? theme.highlightColor() : theme.hoverColor());
        p.drawRoundedRect(r, kTileRadius, kTileRadius);
    }
    if (hasVisibleFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kTileRadius, kTileRadius);
    }
}

} // namespace tovalia

#include "moc_workspace_tile.cpp"

/*
 * Draws and runs the pieces of the navigation column: the brand block, the quick-jump control, the
 * group rows and the account block. Each piece keeps its own collapsed flag and rearranges itself
 * when told to switch. Setters store values, refresh tooltips and accessible names, and ask for a
 * repaint; the paint handlers then read the theme tokens afresh, so colours are not cached in the
 * pieces. The brand and account blocks open their menus through one shared helper, which fills a
 * new menu on each opening and drops it when it hides.
 */
#include "widgets/shell/sidebar_parts.h"

#include "theme/fixed_colors.h"
#include "theme/theme_manager.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/kbd_hint.h"
#include "widgets/shell/oa_badge.h"
#include "widgets/shell/oa_switcher.h"
#include "widgets/shell/sidebar_tooltip.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// Closes the menu in `slot` when it is shown and returns null; else puts a fresh menu of
// `minWidth` there, filled by `builder`, that is deleted (and `hidden` told) when it hides, and
// returns it for the caller to pop up.
QMenu *toggleSidebarMenu(QWidget *owner, QPointer<QMenu> &slot, int minWidth, const SidebarMenuBuilder &builder,
                         std::function<void()> hidden = {})
{
    // Closing runs the aboutToHide handler below, which clears the slot and tells `hidden`.
    if (slot && slot->isVisible()) {
        slot->close();
        return nullptr;
    }
    if (slot)
        slot->deleteLater();
    QMenu *menu = new QMenu(owner);
    slot = menu;
    menu->setMinimumWidth(minWidth);
    // The menu is filled on every opening, so its entries reflect the state at that moment.
    // Without a builder it stays empty.
    if (builder)
        builder(menu);
    // The slot is captured by reference: both callers pass their own m_menu together with
    // themselves as owner. The owner is also the context object, so the connection ends with it.
    QObject::connect(menu, &QMenu::aboutToHide, owner, [&slot, menu, hidden = std::move(hidden)] {
        if (hidden)
            hidden();
        // The menu is still inside its own hiding code here, and a chosen action is triggered
        // after the menu hides, so the deletion has to wait for the event loop.
        menu->deleteLater();
        // The slot may already hold a newer menu, which must not be cleared by the old one's
        // handler.
        if (slot == menu)
            slot = nullptr;
    });
    return menu;
}

// An icon drawn in a colour read from the theme at paint time.
class SidebarIconView : public QWidget {
public:
    using ColorFn = std::function<QColor(const AppTokens &)>;
    SidebarIconView(Icon icon, int size, ColorFn color, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_color(std::move(color))
    {
        setFixedSize(size, size);
        // Clicks and hover pass through to the control that holds the icon.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setColor(ColorFn color)
    {
        m_color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        lineIcon(m_icon, m_color(currentTokens())).paint(&p, rect());
    }

private:
    Icon m_icon;
    ColorFn m_color;
};

QColor accentFocus(const AppTokens &t) { return withAlpha(t.sidebarAccent, 0.6); }

QToolButton *darkIconButton(Icon icon, const QString &label, QWidget *parent)
{
    // The icon takes a function, not a fixed colour, so the sidebar's text colour is looked up
    // when it is needed.
    QToolButton *b = iconButton(lineIcon(icon, [] { return currentTokens().sidebarText; }), label, 20, parent);
    b->setFixedSize(32, 32);
    return b;
}

} // namespace

// ---- SidebarBrandActivator ----

SidebarBrandActivator::SidebarBrandActivator(QWidget *parent)
    : KitPressable(parent), m_row(new QHBoxLayout(this)), m_mark(new BrandMark(32, this)),
      m_badge(new OaBadge(0, 0, true, this)), m_textBox(new QWidget(this)),
      m_first(new KitText(QString(), textStyle(TextRole::titleSmall).withWeight(600), m_textBox)),
      m_second(new KitText(QString(), textStyle(TextRole::bodySmall), m_textBox)),
      m_chevrons(new SidebarIconView(Icon::unfold, 18, [](const AppTokens &t) { return t.sidebarTextFaint; }, this)),
      m_tip(new DelayedToolTip(this, DelayedToolTip::kUsualWaitMs, DelayedToolTip::Placement::RightOf))
{
    // The badge is a child but is not added to the row layout, because it overlaps the mark;
    // placeBadge positions it by hand.
    setClickable(true);
    m_row->setContentsMargins(8, 8, 6, 8);
    m_row->setSpacing(8);
    // The mark, the text box and the chevrons let the mouse through, so the whole area acts as one
    // button.
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_mark, 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout(m_textBox);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    m_first->setMaxLines(1);
    m_first->setColorFn([](const AppTheme &t) { return t.tokens.sidebarTextActive; });
    m_second->setMaxLines(1);
    col->addWidget(m_first);
    col->addWidget(m_second);
    m_textBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_textBox, 1, Qt::AlignVCenter);
    m_row->addWidget(m_chevrons, 0, Qt::AlignVCenter);
    // Unlike its siblings the badge receives the mouse itself, which it needs to show the tooltip
    // that setTexts gives it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_badge->raise();
    setTexts(std::nullopt, QStringLiteral("Tovalia"), 0, 0);
}

// The mark gets its size before placeBadge runs, since the badge position is derived from it.
void SidebarBrandActivator::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_mark->setMarkSize(collapsed ? 34 : 32);
    m_textBox->setVisible(!collapsed);
    m_chevrons->setVisible(!collapsed);
    syncTip();
    placeBadge();
    updateGeometry();
    update();
}

// Updates both lines, the badge, the accessible name and the tooltip from one set of values. The
// tooltip text is stored first and then shown or withheld by syncTip.
void SidebarBrandActivator::setTexts(const std::optional<QString> &shopName, const QString &productTitle,
                                     int otherUnread, int otherPulse)
{
    m_first->setText(brandFirstLine(shopName, productTitle));
    const auto second = brandSecondLine(shopName, productTitle, otherUnread);
    // An absent second line is hidden and emptied, so it takes no room in the column of texts and
    // syncTip leaves it out.
    m_second->setVisible(second.has_value());
    m_second->setText(second.value_or(QString()));
    // From one unread on, the second line turns semibold and takes the badge colour mixed with 40%
    // white. The other branch has to set style and colour back, because the same label is reused
    // when the count returns to 0.
    if (otherUnread >= 1) {
        m_second->setTextStyle(textStyle(TextRole::bodySmall).withWeight(600));
        m_second->setColorFn([](const AppTheme &t) { return lerpColor(t.tokens.badge, Qt::white, 0.4); });
    } else {
        m_second->setTextStyle(textStyle(TextRole::bodySmall));
        m_second->setColorFn([](const AppTheme &t) { return t.tokens.sidebarTextFaint; });
    }
    m_badge->setValues(otherUnread, otherPulse);
    const auto alert = brandAlertText(otherUnread);
    // An empty string removes the badge's tooltip when there is nothing to report.
    m_badge->setToolTip(alert ? plainToolTip(*alert) : QString());
    setKitAccessible(this, QAccessible::Button, brandAccessibleName(shopName, otherUnread));
    m_tooltip = brandTooltip(shopName, productTitle, otherUnread);
    syncTip();
    placeBadge();
}

// Offers the tooltip only when it adds something: when collapsed, where no text shows, or when one
// of the lines is cut off.
void SidebarBrandActivator::syncTip()
{
    // isVisible() is false until the window is shown, so no line counts as cut before that. The
    // second line is tested with isHidden(), which looks at its own flag only.
    const bool cut = m_textBox->isVisible() && (m_first->isElided() || (!m_second->isHidden() && m_second->isElided()));
    m_tip->setText(m_collapsed || cut ? m_tooltip : QString());
}

void SidebarBrandActivator::setMenuOpen(bool open)
{
    m_menuOpen = open;
    update();
}

void SidebarBrandActivator::placeBadge()
{
    // The dot overlaps the mark's top-right corner by 4 px.
    const QRect mark = m_mark->geometry();
    const QSize s = m_badge->sizeHint();
    // With the mark at (8, 10) and 32 px wide, this point is (44, 6). The badge widget then starts
    // kDot + kRoom to the left of it and kRoom above it.
    const QPoint bodyTopRight(mark.x() + m_mark->markSize() + 4, mark.y() - 4);
    m_badge->setGeometry(bodyTopRight.x() - OaBadge::kDot - OaBadge::kRoom, bodyTopRight.y() - OaBadge::kRoom,
                         s.width(), s.height());
    m_badge->raise();
}

void SidebarBrandActivator::resizeEvent(QResizeEvent *event)
{
    KitPressable::resizeEvent(event);
    // The layout places the mark first; the badge follows it.
    QMetaObject::invokeMethod(this, &SidebarBrandActivator::placeBadge, Qt::QueuedConnection);
    placeBadge();
    // The texts are laid out at the new width after this event.
    QMetaObject::invokeMethod(this, &SidebarBrandActivator::syncTip, Qt::QueuedConnection);
}

void SidebarBrandActivator::paintEvent(QPaintEvent *)
{
    const AppTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 1.5 px pen, so the focus outline falls inside the widget and is not
    // clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(hasVisibleFocus() ? QPen(accentFocus(t), 1.5) : Qt::NoPen);
    // The hover fill stays while the menu is open, even after the pointer has moved into the menu.
    p.setBrush(isHovered() || m_menuOpen ? t.sidebarHover : QColor(Qt::transparent));
    p.drawRoundedRect(box, 10, 10);
}

// ---- SidebarBrand ----

SidebarBrand::SidebarBrand(QWidget *parent)
    : QWidget(parent), m_activator(new SidebarBrandActivator(this)),
      m_collapse(darkIconButton(Icon::doubleChevronLeft, tr("收合側欄"), this)), m_row(new QHBoxLayout(this))
{
    setFixedHeight(kHeight);
    m_row->setContentsMargins(10, 6, 6, 6);
    m_row->setSpacing(2);
    m_row->addWidget(m_activator, 1);
    m_row->addWidget(m_collapse, 0, Qt::AlignVCenter);
    // The activator covers everything in the block except the collapse button, so a click on mark
    // or text opens the menu while the button only emits collapseRequested.
    connect(m_activator, &KitPressable::clicked, this, &SidebarBrand::toggleMenu);
    connect(static_cast<QToolButton *>(m_collapse), &QToolButton::clicked, this, &SidebarBrand::collapseRequested);
    relayout();
}

void SidebarBrand::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_activator->setCollapsed(collapsed);
    relayout();
}

void SidebarBrand::setCanToggle(bool canToggle)
{
    m_canToggle = canToggle;
    relayout();
}

void SidebarBrand::setTexts(const std::optional<QString> &shopName, const QString &productTitle, int otherUnread,
                            int otherPulse)
{
    m_activator->setTexts(shopName, productTitle, otherUnread, otherPulse);
}

// Derives the whole arrangement from the two flags, so setCollapsed and setCanToggle can come in
// either order.
void SidebarBrand::relayout()
{
    // Shown only while expanded; in the collapsed sidebar a separate expand button takes over this
    // role.
    m_collapse->setVisible(!m_collapsed && m_canToggle);
    if (m_collapsed) {
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setAlignment(m_activator, Qt::AlignCenter);
        m_row->setStretchFactor(m_activator, 0);
        // The square is 50 px: the 34 px mark used when collapsed plus 16 px of space.
        m_activator->setFixedSize(34 + 16, 34 + 16);
    } else {
        m_row->setContentsMargins(10, 6, 6, 6);
        // An empty alignment lets the activator fill its cell again, where AlignCenter would keep
        // it at its preferred size.
        m_row->setAlignment(m_activator, Qt::Alignment());
        m_row->setStretchFactor(m_activator, 1);
        // setFixedSize set both the minimum and the maximum to 50, so both have to be released
        // before the layout can stretch the activator.
        m_activator->setMinimumSize(0, 0);
        m_activator->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

bool SidebarBrand::menuOpen() const { return m_menu && m_menu->isVisible(); }

void SidebarBrand::toggleMenu()
{
    // The callback runs whenever the menu hides, so it holds the activator weakly and does nothing
    // once that is gone.
    QPointer<SidebarBrandActivator> activator = m_activator;
    QMenu *menu = toggleSidebarMenu(this, m_menu, 288, m_builder, [activator] {
        if (activator)
            activator->setMenuOpen(false);
    });
    // Null means this click closed an open menu; the callback has then already reset the
    // activator's open state.
    if (!menu)
        return;
    m_activator->setMenuOpen(true);
    // Only the expanded block opens its menu directly at the activator's left; the collapsed one
    // shifts it 64 px sideways and 46 px up.
    popupMenuAt(menu, m_activator, m_collapsed ? QPoint(64, -46) : QPoint(0, 4));
}

// ---- SidebarDarkButton ----

SidebarDarkButton::SidebarDarkButton(bool filled, QWidget *parent)
    : KitPressable(parent), m_filled(filled), m_row(new QHBoxLayout(this))
{
    setClickable(true);
    m_row->setContentsMargins(12, 0, 8, 0);
    m_row->setSpacing(8);
}

void SidebarDarkButton::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

// Hover takes precedence over the filled look for the background, and the focus outline takes
// precedence over the filled look for the border.
void SidebarDarkButton::paintEvent(QPaintEvent *)
{
    const AppTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The filled look is a thin layer of white over the column: 5% gives an alpha of 13 out of 255
    // for the background, 8% gives 20 for the border.
    QColor fill = Qt::transparent;
    if (isHovered())
        fill = t.sidebarHover;
    else if (m_filled)
        fill = QColor(255, 255, 255, qRound(0.05 * 255));
    QPen pen = Qt::NoPen;
    // The inset is half the width of the pen in use, 0.75 for 1.5 px and 0.5 for 1 px, which keeps
    // the stroke inside the widget.
    qreal inset = 0;
    if (hasVisibleFocus()) {
        pen = QPen(accentFocus(t), 1.5);
        inset = 0.75;
    } else if (m_filled) {
        pen = QPen(QColor(255, 255, 255, qRound(0.08 * 255)), 1);
        inset = 0.5;
    }
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

// ---- SidebarQuickJump ----

SidebarQuickJump::SidebarQuickJump(QWidget *parent)
    : QWidget(parent), m_button(new SidebarDarkButton(true, this)),
      m_icon(new SidebarIconView(Icon::search, 18, [](const AppTokens &t) { return t.sidebarTextFaint; }, m_button)),
      m_label(new KitText(tr("快速前往"), textStyle(TextRole::bodyMedium), m_button)),
      m_hint(new KbdHint({shortcutModifierKey(), QStringLiteral("K")}, true, m_button)),
      m_tip(new DelayedToolTip(m_button, DelayedToolTip::kUsualWaitMs, DelayedToolTip::Placement::RightOf))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 4, 12, 8);
    outer->addWidget(m_button);
    m_label->setMaxLines(1);
    m_label->setColorFn([](const AppTheme &t) { return t.tokens.sidebarTextFaint; });
    // Without this the label would take the hover and clicks meant for the button around it.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_button->row()->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_button->row()->addWidget(m_label, 1, Qt::AlignVCenter);
    m_button->row()->addWidget(m_hint, 0, Qt::AlignVCenter);
    setKitAccessible(m_button, QAccessible::Button, tr("快速前往"));
    m_tip->setText(tr("快速前往（") + quickJumpShortcutText() + tr("）"));
    connect(m_button, &KitPressable::clicked, this, &SidebarQuickJump::activated);
    // Ends in the expanded form through the same method that later switches it, so sizes, margins
    // and tooltip are set in one place.
    setCollapsed(false);
}

// Switches between a 44 by 40 icon button in the middle and a bar 38 px high over the full width.
// Both branches set the same group of properties, because each has to undo what the other left
// behind.
void SidebarQuickJump::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_button->setFilled(!collapsed);
    m_label->setVisible(!collapsed);
    m_hint->setVisible(!collapsed);
    auto *outer = static_cast<QHBoxLayout *>(layout());
    // The icon is brighter when it stands alone and matches the faint label when the label is
    // beside it.
    static_cast<SidebarIconView *>(m_icon)->setColor(
        collapsed ? SidebarIconView::ColorFn([](const AppTokens &t) { return t.sidebarText; })
                  : SidebarIconView::ColorFn([](const AppTokens &t) { return t.sidebarTextFaint; }));
    if (collapsed) {
        m_button->setFixedSize(44, 40);
        m_button->row()->setContentsMargins(0, 0, 0, 0);
        m_button->row()->setAlignment(m_icon, Qt::AlignCenter);
        outer->setContentsMargins(0, 4, 0, 8);
        outer->setAlignment(m_button, Qt::AlignHCenter);
        m_tip->setWaitMs(DelayedToolTip::kUsualWaitMs);
    } else {
        // Replaces the fixed 44 by 40 size: the width becomes free while minimum and maximum
        // height are both 38.
        m_button->setMinimumSize(0, 38);
        m_button->setMaximumSize(QWIDGETSIZE_MAX, 38);
        m_button->row()->setContentsMargins(12, 0, 8, 0);
        outer->setContentsMargins(12, 4, 12, 8);
        outer->setAlignment(m_button, Qt::Alignment());
        m_tip->setWaitMs(0);
    }
    // Only the collapsed control has a tooltip.
    m_tip->setPlacement(DelayedToolTip::Placement::RightOf);
    m_tip->setText(collapsed ? tr("快速前往（") + quickJumpShortcutText() + tr("）") : QString());
}

// ---- SidebarNavRow ----

SidebarNavRow::SidebarNavRow(const NavGroup &group, QWidget *parent)
    : KitPressable(parent), m_group(group), m_count(new CountBadge(0, this)),
      m_tip(new DelayedToolTip(this, kTooltipWaitMs, DelayedToolTip::Placement::RightOf))
{
    setClickable(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The count widget serves the expanded row only. refreshTexts decides when it shows; the
    // collapsed row paints its own pill.
    m_count->hide();
    refreshTexts();
}

// Read from the dark token set and not from currentTokens(), so the group colour in the column
// does not change with the theme.
QColor SidebarNavRow::groupColor() const { return AppTokens::dark().groupColor(m_group.key).solid; }

void SidebarNavRow::setSelected(bool selected)
{
    // The sidebar sets this on every row at each new input; leaving early spares unchanged rows
    // the refresh and repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    refreshTexts();
    update();
}

void SidebarNavRow::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    refreshTexts();
    placeBadge();
    update();
}

void SidebarNavRow::setBadge(int badge)
{
    // A negative count is treated as 0, so -3 hides the badge and does not repaint a row that
    // already had none.
    badge = std::max(0, badge);
    if (m_badge == badge)
        return;
    m_badge = badge;
    refreshTexts();
    placeBadge();
    update();
}

// Gives the same text that paintEvent draws in the pill, or an empty string when no pill is drawn.
QString SidebarNavRow::collapsedBadgeText() const
{
    return m_collapsed && m_badge > 0 ? badgeCapText(m_badge) : QString();
}

// Brings the accessible name, the tooltip and the count widget in line with the current flags.
// Every setter that changes title-related state has to call it. The tooltip exists only when
// collapsed, because the expanded row shows its title.
void SidebarNavRow::refreshTexts()
{
    setKitAccessible(this, QAccessible::Button, navRowAccessibleName(m_group.title, m_badge));
    setKitAccessibleSelected(this, m_selected);
    m_tip->setText(m_collapsed ? navRowTooltip(m_group.title, m_badge) : QString());
    m_count->setCount(m_badge);
    m_count->setVisible(!m_collapsed && m_badge > 0);
}

void SidebarNavRow::placeBadge()
{
    const QSize s = m_count->sizeHint();
    // Right-aligned 10 px from the edge and centred in height. In a row 207 px wide a badge of 24
    // px starts at 173.
    m_count->setGeometry(width() - 10 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void SidebarNavRow::resizeEvent(QResizeEvent *event)
{
    KitPressable::resizeEvent(event);
    placeBadge();
}

// Paints from back to front: background, selection bar, icon, and then either the collapsed pill
// or the title. The expanded count is a child widget and appears on top of this.
void SidebarNavRow::paintEvent(QPaintEvent *)
{
    const AppTokens &t = currentTokens();
    const QColor gc = groupColor();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();

    // Selection takes precedence over hover, so a selected row does not change its background
    // under the pointer.
    QColor fill = Qt::transparent;
    if (m_selected)
        fill = t.sidebarActive;
    else if (isHovered())
        fill = t.sidebarHover;
    p.setPen(hasVisibleFocus() ? QPen(accentFocus(t), 1.5) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(hasVisibleFocus() ? box.adjusted(0.75, 0.75, -0.75, -0.75) : box, 10, 10);

    if (m_selected) {
        // The bar is 3 px wide, flush with the left edge and 10 px short of the top and bottom.
        // Only its two right corners are rounded, by 1.5 px, which is why it is a path and not a
        // rounded rectangle.
        const QRectF bar(0, 10, 3, box.height() - 20);
        QPainterPath path;
        path.moveTo(bar.topLeft());
        path.lineTo(bar.right() - 1.5, bar.top());
        path.quadTo(bar.right(), bar.top(), bar.right(), bar.top() + 1.5);
        path.lineTo(bar.right(), bar.bottom() - 1.5);
        path.quadTo(bar.right(), bar.bottom(), bar.right() - 1.5, bar.bottom());
        path.lineTo(bar.bottomLeft());
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(gc);
        p.drawPath(path);
    }

    const QColor text = (m_selected || isHovered()) ? t.sidebarTextActive : t.sidebarText;
    const int iconSize = 20;
    // A selected row uses the filled-in choice of icon, selectedIcon, in the group's colour; the
    // others use the text colour at 92% strength.
    const QIcon icon = m_selected ? navIcon(m_group.selectedIcon, gc) : navIcon(m_group.icon, withAlphaFactor(text, 0.92));
    QRectF iconRect;
    if (m_collapsed)
        iconRect = QRectF((box.width() - iconSize) / 2, (box.height() - iconSize) / 2, iconSize, iconSize);
    else
        iconRect = QRectF(14, (box.height() - iconSize) / 2, iconSize, iconSize);
    icon.paint(&p, iconRect.toRect());

    if (m_collapsed) {
        if (m_badge > 0) {
            const QString label = badgeCapText(m_badge);
            const QFont f = appFont(TextStyle{10, 700, 0, 1.0});
            // The minimum width equals the height of 16, so a short label gives a circle. A label
            // 14 px wide gives 14 + 8 = 22.
            const qreal w = std::max<qreal>(16, QFontMetricsF(f).horizontalAdvance(label) + 8);
            // The pill's centre lies 2 px right of the icon's right edge whatever its width, so a
            // longer label grows evenly to both sides. Its top is 6 px above the icon.
            const QRectF pill(iconRect.right() - w / 2 + 2, iconRect.top() - 8 + 2, w, 16);
            // The outline in the sidebar's colour separates the pill from the icon it overlaps.
            p.setPen(QPen(t.sidebar, 1.5));
            p.setBrush(t.badge);
            p.drawRoundedRect(pill, 8, 8);
            p.setPen(Qt::white);
            p.setFont(f);
            p.drawText(pill, Qt::AlignCenter, label);
        }
        // The collapsed row has no title, so nothing below applies to it.
        return;
    }
    const qreal left = iconRect.right() + 12;
    // The title ends 8 px before the count widget, so placeBadge has to have run for the current
    // count. With the badge at x 173 the text may reach 165; without one it may reach 12 px from
    // the edge.
    const qreal right = (m_badge > 0 ? m_count->x() - 8 : box.width() - 12);
    const QFont f = appFont(textStyle(TextRole::labelLarge).withWeight(m_selected ? 600 : 500));
    p.setFont(f);
    p.setPen(text);
    // The width is held at 0 or more, since a very narrow row could put the right limit left of
    // the text's start.
    const QRectF textRect(left, 0, std::max<qreal>(0, right - left), box.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(m_group.title, Qt::ElideRight, textRect.width()));
}

// ---- SidebarAccountBlock ----

SidebarAccountBlock::SidebarAccountBlock(QWidget *parent)
    : QWidget(parent), m_tip(new DelayedToolTip(this, kExpandedTooltipWaitMs, DelayedToolTip::Placement::Usual))
{
    setCursor(Qt::PointingHandCursor);
    // A button for the keyboard and for screen readers: Tab reaches it, Enter or Space opens the menu.
    setFocusPolicy(Qt::StrongFocus);
    // The name is empty only until setAccount supplies it.
    setKitAccessible(this, QAccessible::Button, QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height comes from sizeHint and stays the same in both forms, so collapsing does not move
    // the block.
    setFixedHeight(sizeHint().height());
    setAttribute(Qt::WA_Hover);
}

// The height adds the 1 px top border, 12 px above and below the avatar, and 4 px more.
QSize SidebarAccountBlock::sizeHint() const { return {232, 1 + 12 + kAvatar + 12 + 4}; }

QColor SidebarAccountBlock::statusDotColor(StatusTone tone)
{
    switch (tone) {
    case StatusTone::success:
        return QColor::fromRgba(fixed::kBrandAccent);
    case StatusTone::warning:
        return QColor::fromRgba(fixed::kSidebarDotWarning);
    case StatusTone::danger:
        return QColor::fromRgba(fixed::kSidebarDotDanger);
    // Any other tone gets the faint text colour, which is read from the theme while the three
    // above are fixed.
    default:
        return currentTokens().sidebarTextFaint;
    }
}

void SidebarAccountBlock::setAccount(const SidebarAccount &account)
{
    m_account = account;
    m_tip->setText(accountTooltip(account));
    // Screen readers get the same text as the tooltip, because the name and status are painted and
    // not held in labels.
    setAccessibleName(accountTooltip(account));
    update();
}

// Collapsed, the tooltip appears to the right after the usual wait; expanded, where the texts are
// visible, it has its own waiting time.
void SidebarAccountBlock::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_tip->setPlacement(collapsed ? DelayedToolTip::Placement::RightOf : DelayedToolTip::Placement::Usual);
    m_tip->setWaitMs(collapsed ? DelayedToolTip::kUsualWaitMs : kExpandedTooltipWaitMs);
    update();
}

bool SidebarAccountBlock::menuOpen() const { return m_menu && m_menu->isVisible(); }

// The common path for mouse and keyboard. `clicked` is emitted on every activation, including the
// one that closes the menu, and before the builder fills a new one.
void SidebarAccountBlock::toggleMenu()
{
    Q_EMIT clicked();
    // No `hidden` callback is passed, since this block does not paint an open state.
    QMenu *menu = toggleSidebarMenu(this, m_menu, 240, m_builder);
    if (!menu)
        return;
    popupMenuAt(menu, this, m_collapsed ? QPoint(64, -60) : QPoint(10, 4));
}

void SidebarAccountBlock::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // This block is a plain QWidget, so it keeps the hover state for its painting itself.
    m_hovered = true;
    update();
}

void SidebarAccountBlock::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void SidebarAccountBlock::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, which leaves them unaccepted so that they can travel on to
    // the parent.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toggleMenu();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SidebarAccountBlock::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring in paintEvent depends on hasFocus(), so gaining or losing the focus needs a
    // repaint.
    update();
}

void SidebarAccountBlock::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void SidebarAccountBlock::mouseReleaseEvent(QMouseEvent *event)
{
    // The menu toggles on release, and only inside the block, so moving off before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggleMenu();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SidebarAccountBlock::paintEvent(QPaintEvent *)
{
    const AppTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, width(), 1), t.sidebarBorder);
    // Leaves 8 px at the sides and 6 px above and below, with 1 px more at the top for the border
    // line.
    const QRectF inner = QRectF(rect()).adjusted(8, 1 + 6, -8, -6);
    if (m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.sidebarHover);
        p.drawRoundedRect(inner, 10, 10);
    }
    if (hasFocus()) {
        p.setPen(QPen(t.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        // A 2 px pen drawn 1 px further in stays within the hover shape. The radius drops from 10
        // to 9 so the curves stay parallel.
        p.drawRoundedRect(inner.adjusted(1, 1, -1, -1), 9, 9);
    }
    const qreal cy = inner.center().y();
    // Collapsed, the avatar is centred in the block; expanded, it starts 8 px inside the inner
    // box, at x 16.
    const qreal ax = m_collapsed ? (width() - kAvatar) / 2.0 : inner.left() + 8;
    const QRectF avatar(ax, cy - kAvatar / 2.0, kAvatar, kAvatar);
    QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
    g.setColorAt(0, QColor::fromRgba(fixed::kSidebarAvatarTop));
    g.setColorAt(1, QColor::fromRgba(fixed::kSidebarAvatarBottom));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(avatar);
    p.setPen(t.sidebarTextActive);
    p.setFont(appFont(TextStyle{15, 600, 0, 1.0}));
    p.drawText(avatar, Qt::AlignCenter, accountAvatarLetter(m_account.name));
    // The status dot, ringed in the sidebar's colour, on the avatar's bottom-right edge.
    const qreal dot = 12, ring = 2.5;
    // The dot reaches 2 px beyond the avatar's box to the right and below. The larger disc under
    // it, 12 + 2 × 2.5 = 17 px wide, forms the ring.
    const QRectF dotRect(avatar.right() - dot + 2, avatar.bottom() - dot + 2, dot, dot);
    p.setPen(Qt::NoPen);
    p.setBrush(t.sidebar);
    p.drawEllipse(dotRect.adjusted(-ring, -ring, ring, ring));
    p.setBrush(statusDotColor(m_account.statusTone));
    p.drawEllipse(dotRect);
    if (m_collapsed)
        return;

    const qreal left = avatar.right() + 12;
    // Reserves room for the chevrons from the right: 8 px margin, the 18 px icon and a 6 px gap.
    // In a block 231 px wide the inner box ends at 223, so the texts end at 191 and the icon
    // starts at 197.
    const qreal right = inner.right() - 8 - 18 - 6;
    const qreal w = std::max<qreal>(0, right - left);
    const QFont nameFont = appFont(textStyle(TextRole::bodyMedium).withWeight(600));
    const QFont subFont = appFont(TextRole::bodySmall);
    const QFontMetricsF nm(nameFont), sm(subFont);
    // The two lines and the 1 px between them are centred as one group on the avatar's middle.
    // Heights of 17 and 14 give 32, so the name starts 16 px above it.
    const qreal total = nm.height() + 1 + sm.height();
    const qreal top = cy - total / 2;
    p.setFont(nameFont);
    p.setPen(t.sidebarTextActive);
    p.drawText(QRectF(left, top, w, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(m_account.name, Qt::ElideRight, w));
    p.setFont(subFont);
    p.setPen(t.sidebarTextFaint);
    p.drawText(QRectF(left, top + nm.height() + 1, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(accountSecondLine(m_account), Qt::ElideRight, w));
    lineIcon(Icon::unfold, t.sidebarTextFaint).paint(&p, QRectF(inner.right() - 8 - 18, cy - 9, 18, 18).toRect());
}

} // namespace tovalia

#include "moc_sidebar_parts.cpp"

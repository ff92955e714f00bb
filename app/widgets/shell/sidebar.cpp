/*
 * Builds the navigation column, feeds it its data and animates its width. Each call to setInputs
 * stores the whole input, rebuilds the rows only when the group keys or their order changed, then
 * pushes texts, badges and selection into the parts and applies a change of width. The drawn
 * column is a child of the sidebar's parent when there is one, so it can be wider than the sidebar
 * itself. Two widths therefore run side by side: the fixed width the layout sees and
 * m_visualWidth, which the animation drives. syncColumn ties the two together and must follow each
 * change of place, size or parent.
 */
#include "widgets/shell/sidebar.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovalia {

// The drawn column: the sidebar's colour with a right border, holding the content laid out at the
// target width and clipping it to its own width.
class SidebarColumn : public QWidget {
public:
    // Qt does not erase the background first, so paintEvent has to cover the whole rectangle
    // itself.
    explicit SidebarColumn(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTokens &t = currentTokens();
        QPainter p(this);
        p.fillRect(rect(), t.sidebar);
        // The border takes the last pixel column. The content is laid out one pixel narrower than
        // the target width, so at rest it does not cover this line.
        p.fillRect(QRect(width() - 1, 0, 1, height()), t.sidebarBorder);
    }
};

void populateAccountMenu(QMenu *menu, const AccountMenuActions &menuActions)
{
    if (!menuActions.switcher.isEmpty()) {
        populateOaSwitcherMenu(menu, menuActions.switcher, menuActions.selectWorkspace, {});
        addShellMenuDivider(menu, 9);
    }
    addShellMenuAction(menu, lineIcon(Icon::person), AppSidebar::tr("我的帳號"), menuActions.openAccountPage);
    addShellMenuAction(menu, lineIcon(Icon::refresh), AppSidebar::tr("重新檢查帳號"), menuActions.recheck);
    addShellMenuAction(menu, lineIcon(Icon::logout), AppSidebar::tr("登出"), menuActions.logout, true);
}

// Everything visible hangs below m_column, so giving the column a new parent moves the whole
// content with it. m_rowsBox starts without a parent; the scroll area takes ownership of it in
// setWidget.
AppSidebar::AppSidebar(QWidget *parent)
    : QWidget(parent), m_column(new SidebarColumn(this)), m_content(new QWidget(m_column)),
      m_contentLayout(new QVBoxLayout(m_content)), m_brand(new SidebarBrand(m_content)),
      m_quick(new SidebarQuickJump(m_content)), m_scroll(new QScrollArea(m_content)), m_rowsBox(new QWidget),
      m_rowsLayout(new QVBoxLayout(m_rowsBox)), m_expand(nullptr), m_account(new SidebarAccountBlock(m_content)),
      m_anim(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_contentLayout->addWidget(m_brand);
    m_contentLayout->addWidget(m_quick);

    m_rowsLayout->setContentsMargins(12, 4, 12, 4);
    m_rowsLayout->setSpacing(2);
    // The stretch stays the last item and keeps the rows packed at the top; rebuildRows inserts
    // the rows before it.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rowsBox);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab and the arrow keys go to the rows, not to the area that holds them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The filter on this button, the account block, the expand button and each row is what brings
    // the arrow keys to eventFilter.
    m_quick->button()->installEventFilter(this);
    m_account->installEventFilter(this);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_rowsBox->setAutoFillBackground(false);
    m_contentLayout->addWidget(m_scroll, 1);

    m_expand = iconButton(lineIcon(Icon::doubleChevronRight, [] { return currentTokens().sidebarText; }), tr("展開側欄"), 20,
                          m_content);
    m_expand->setFixedSize(40, 36);
    m_expand->installEventFilter(this);
    m_contentLayout->addWidget(m_expand, 0, Qt::AlignHCenter);
    m_contentLayout->addSpacing(4);
    m_contentLayout->addWidget(m_account);

    connect(m_brand, &SidebarBrand::collapseRequested, this, &AppSidebar::collapseToggleRequested);
    connect(m_expand, &QToolButton::clicked, this, &AppSidebar::collapseToggleRequested);
    connect(m_quick, &SidebarQuickJump::activated, this, &AppSidebar::quickJumpRequested);

    m_anim->setDuration(kAnimationMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setVisualWidth(v.toInt()); });
    // When growing, the layout width is still the old one at this point; here it catches up with
    // the drawn width.
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        setVisualWidth(targetWidth());
        setFixedWidth(targetWidth());
        syncColumn();
    });

    // The default inputs give every part a defined state. Clearing the flag afterwards makes the
    // caller's first setInputs count as the first one, so it takes its width without animating.
    setInputs(SidebarInputs{});
    m_hasInputs = false;
}

AppSidebar::~AppSidebar()
{
    // A column that stands under the parent widget is not deleted with the sidebar's own children.
    // If the parent has already deleted it, the QPointer is null and nothing happens here.
    if (m_column && m_column->parentWidget() != this)
        delete m_column;
}

int AppSidebar::targetWidth() const { return m_inputs.collapsed ? kCollapsedWidth : kExpandedWidth; }

QWidget *AppSidebar::column() const { return m_column; }

void AppSidebar::setShopMenuBuilder(SidebarMenuBuilder builder) { m_brand->setMenuBuilder(std::move(builder)); }

void AppSidebar::setAccountMenuBuilder(SidebarMenuBuilder builder) { m_account->setMenuBuilder(std::move(builder)); }

SidebarNavRow *AppSidebar::rowFor(const QString &groupKey) const
{
    for (SidebarNavRow *row : m_rows)
        if (row->group().key == groupKey)
            return row;
    return nullptr;
}

void AppSidebar::setInputs(const SidebarInputs &inputs)
{
    // The first call counts as a change even if the collapsed flag equals the default, so
    // applyCollapsed runs at least once.
    const bool collapseChanged = !m_hasInputs || inputs.collapsed != m_inputs.collapsed;
    const bool first = !m_hasInputs;
    m_inputs = inputs;
    m_hasInputs = true;

    rebuildRows();
    // With no selected group the optional is empty and every row is set to unselected.
    const std::optional<QString> selected = sidebarSelectedGroup(inputs.view, inputs.currentId);
    for (SidebarNavRow *row : std::as_const(m_rows)) {
        row->setSelected(selected && *selected == row->group().key);
        row->setBadge(sidebarGroupBadge(inputs.view, row->group().key, inputs.badges));
    }
    m_brand->setTexts(inputs.shopName, inputs.productTitle, inputs.otherUnread, inputs.otherPulse);
    m_brand->setCanToggle(inputs.canToggle);
    m_account->setAccount(inputs.account);
    m_expand->setVisible(inputs.collapsed && inputs.canToggle);
    if (collapseChanged)
        applyCollapsed(!first && isVisible());
}

// Keeps the existing row widgets, and with them focus and hover, when the keys match one by one in
// the same order. Otherwise all rows are replaced, even if a single group was added.
void AppSidebar::rebuildRows()
{
    const QList<const NavGroup *> groups = m_inputs.view.groups();
    bool same = groups.size() == m_rows.size();
    for (int i = 0; same && i < groups.size(); ++i)
        same = groups[i]->key == m_rows[i]->group().key;
    if (same)
        return;
    for (SidebarNavRow *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        // A row's click emits groupChosen, whose receiver may call setInputs and arrive here.
        // Deferred deletion keeps the row alive until its own signal has returned.
        row->deleteLater();
    }
    m_rows.clear();
    int index = 0;
    for (const NavGroup *g : groups) {
        auto *row = new SidebarNavRow(*g, m_rowsBox);
        // New rows need the collapsed state here, because applyCollapsed runs only when that state
        // changes.
        row->setCollapsed(m_inputs.collapsed);
        // The lambda holds its own copy of the key, not the pointer g, which comes from
        // m_inputs.view and that is overwritten by the next setInputs.
        const QString key = g->key;
        connect(row, &KitPressable::clicked, this, [this, key] { Q_EMIT groupChosen(key); });
        m_rowsLayout->insertWidget(index++, row);
        row->installEventFilter(this);
        m_rows.append(row);
    }
    // Tab goes down the column in the order the user sees it.
    QWidget *previous = m_quick->button();
    for (SidebarNavRow *row : std::as_const(m_rows)) {
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
    QWidget::setTabOrder(previous, m_expand);
    QWidget::setTabOrder(m_expand, m_account);
}

bool AppSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool up = key->key() == Qt::Key_Up;
        // Only the bare arrows are handled; with Shift, Ctrl or another modifier the key goes on
        // to the watched widget.
        if ((up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            const QList<QWidget *> stops = arrowStops();
            const qsizetype at = stops.indexOf(static_cast<QWidget *>(watched));
            if (at >= 0) {
                // At either end the key is consumed without moving the focus. With five stops,
                // Down on index 4 gives 5, which is out of range, so the focus stays and the event
                // stops here.
                const qsizetype next = at + (up ? -1 : 1);
                if (next >= 0 && next < stops.size())
                    stops[next]->setFocus(up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> AppSidebar::arrowStops() const
{
    QList<QWidget *> stops;
    // Hidden widgets drop out, so the expand button is a stop only while setInputs shows it.
    const auto add = [&stops](QWidget *w) {
        if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    };
    add(m_quick->button());
    for (SidebarNavRow *row : m_rows)
        add(row);
    add(m_expand);
    add(m_account);
    return stops;
}

// Switches the parts to their new form at once, then either jumps to the target width or starts
// the animation towards it.
void AppSidebar::applyCollapsed(bool animate)
{
    const bool collapsed = m_inputs.collapsed;
    m_brand->setCollapsed(collapsed);
    m_quick->setCollapsed(collapsed);
    for (SidebarNavRow *row : std::as_const(m_rows))
        row->setCollapsed(collapsed);
    m_account->setCollapsed(collapsed);
    m_rowsLayout->setContentsMargins(12, 4, 12, 4);

    const int target = targetWidth();
    // The content takes its final layout at once.
    m_content->setGeometry(0, 0, target - 1, height());
    // Stopping midway does not emit finished, and m_visualWidth keeps the width reached. A
    // reversal at 150 px therefore starts from 150 and not from the full width.
    m_anim->stop();
    if (!animate || m_visualWidth == target) {
        setFixedWidth(target);
        setVisualWidth(target);
        syncColumn();
        return;
    }
    // From 232 to 72 the layout width becomes 72 now while the column is still drawn 232 wide over
    // the page. From 72 to 232 it stays 72 until the finished handler.
    const int from = m_visualWidth;
    // The shell's layout moves once: shrinking at the start, growing at the end.
    setFixedWidth(std::min(from, target));
    syncColumn();
    if (m_column)
        m_column->raise();
    m_anim->setStartValue(from);
    m_anim->setEndValue(target);
    m_anim->start();
}

void AppSidebar::finishAnimation()
{
    // Moving the time to the end delivers the end value and finishes the run, so the finished
    // handler also sets the layout width. Calling stop() would leave both widths where they were.
    if (m_anim->state() == QAbstractAnimation::Running)
        m_anim->setCurrentTime(m_anim->duration());
}

// Records the drawn width and moves the column to match. Without a parent the sidebar's own width
// has to follow each step, or it would clip the column: at step 150 between 72 and 232 it becomes
// 150.
void AppSidebar::setVisualWidth(int width)
{
    m_visualWidth = width;
    // A sidebar without a parent to stand over draws within itself.
    if (host() == this && this->width() != width && m_anim->state() == QAbstractAnimation::Running)
        setFixedWidth(std::max(width, std::min(m_anim->startValue().toInt(), m_anim->endValue().toInt())));
    syncColumn();
}

QWidget *AppSidebar::host() { return parentWidget() ? parentWidget() : this; }

// Brings the column under its host and over the sidebar's place. It can be called at any time and
// repeatedly, and does nothing once the column is gone.
void AppSidebar::syncColumn()
{
    if (!m_column)
        return;
    QWidget *h = host();
    if (m_column->parentWidget() != h) {
        m_column->setParent(h);
        // setParent hides a widget, so its visibility has to be set again after the move.
        m_column->setVisible(isVisible() || (h == this));
    }
    // pos() is in the parent's coordinates, the same ones the column uses as a child of that
    // parent. Inside the sidebar itself the origin is zero.
    const QPoint origin = h == this ? QPoint(0, 0) : pos();
    m_column->setGeometry(origin.x(), origin.y(), m_visualWidth, height());
    m_content->setGeometry(0, 0, targetWidth() - 1, height());
}

bool AppSidebar::event(QEvent *event)
{
    // The base class handles the event first, so syncColumn reads the state that results from it.
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
        syncColumn();
        break;
    case QEvent::Show:
        syncColumn();
        if (m_column)
            m_column->show();
        break;
    case QEvent::Hide:
        // Under the parent widget the column is a sibling of the sidebar and would stay on screen
        // when the sidebar hides. As a child of the sidebar it disappears with it.
        if (m_column && m_column->parentWidget() != this)
            m_column->hide();
        break;
    default:
        break;
    }
    return result;
}

} // namespace tovalia

#include "moc_sidebar.cpp"

/*
 * Lays out selectable pills in a sideways scrolling row and reports a tap through a signal,
 * leaving the selection as it is until the caller passes a new id. rebuild matches pills to items,
 * fitRow sizes the row, and revealSelected then scrolls to the selected pill. That order matters
 * because scrolling depends on the row's final width. An event filter repeats the work when the
 * row's layout or the view's width changes. The row widget reads the same pill list to paint the
 * selected pill's shadow.
 */
#include "widgets/common/sub_nav.h"

#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/scroll_edge_hints.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tovalia {

namespace {

// Scrolls the row so that the selected pill shows whole, with a little of its neighbours: a row
// wider than its view would otherwise hide the current section off its end.
void revealSelected(QScrollArea *scroll, QLayout *rowLayout, const QList<SubNavPill *> &pills)
{
    for (SubNavPill *pill : pills)
        if (pill->isSelected()) {
            // Applies any pending layout first, since ensureWidgetVisible reads the pill's
            // geometry and a newly added pill has none yet.
            rowLayout->activate();
            scroll->ensureWidgetVisible(pill, 24, 0);
            return;
        }
}

// Space below the pills for the shadow. It is the row's bottom margin and part of the fixed
// height, 36 + 3 = 39 for the regular size, so the two must use the same value.
constexpr int kShadowRoom = 3;

// The row behind the pills paints the selected pill's card shadow (light theme only).
class PillRow final : public QWidget {
public:
    // Points to the owner's live list rather than a copy, so a rebuild is seen without telling the
    // row. The list must exist whenever the row paints.
    explicit PillRow(const QList<SubNavPill *> *pills) : m_pills(pills) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        if (theme.isDark())
            return;
        QPainter p(this);
        for (SubNavPill *pill : *m_pills)
            if (pill->isSelected()) {
                // The shadow falls outside the pill's own rectangle, where the pill cannot paint.
                // Pills are children of the row, so their geometry is already in its coordinates.
                const QRectF r = QRectF(pill->geometry());
                paintBoxShadows(p, r, r.height() / 2, theme.tokens.shadowCard());
            }
    }

private:
    const QList<SubNavPill *> *m_pills;
};

} // namespace

QString SubNavPill::accessibleLabel(const SubNavItem &item)
{
    if (item.badge > 0)
        return item.label + QStringLiteral("，") + QString::number(item.badge);
    return item.label;
}

// Icon and badge widgets exist only if the first item calls for them. showItem relies on this to
// tell whether the pill can take another item.
SubNavPill::SubNavPill(const SubNavItem &item, bool selected, bool compact, QWidget *parent)
    : KitPressable(parent), m_item(item), m_selected(selected), m_compact(compact)
{
    setClickable(true);
    setFixedHeight(compact ? 32 : 36);
    // A pill never shrinks below its label: the row scrolls instead of clipping.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    const int side = compact ? 12 : 14;
    row->setContentsMargins(side, 0, side, 0);
    row->setSpacing(6);
    if (!item.icon.isNull()) {
        // The colour is a callback reading m_selected, so it is not fixed at construction.
        m_icon = new KitIconView(item.icon, 17, [this] {
            return m_selected ? currentScheme().onSurface : currentTokens().textFaint;
        }, this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_label = new KitText(item.label, textStyle(TextRole::bodyMedium).withLineHeight(1.2), this);
    m_label->setMaxLines(1);
    m_label->setColorFn([this](const AppTheme &t) { return m_selected ? t.scheme.onSurface : t.scheme.onSurfaceVariant; });
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    if (item.badge > 0) {
        // Makes the gap before the badge 7: the row's spacing gives 6 and this adds the remaining
        // 1.
        row->addSpacing(7 - row->spacing());
        m_badge = new CountBadge(item.badge, this);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    setKitAccessible(this, QAccessible::PageTab, accessibleLabel(item));
    restyle();
}

bool SubNavPill::showItem(const SubNavItem &item)
{
    // Compares presence, not content: an item with badge 3 is refused by a pill without a badge,
    // while a change from 3 to 5 passes. The test comes before any assignment, so a refusal leaves
    // the pill untouched.
    if (item.icon.isNull() != (m_icon == nullptr) || (item.badge > 0) != (m_badge != nullptr))
        return false;
    // The click handler reads its id from here, so a reused pill reports the new item.
    m_item = item;
    if (m_icon)
        m_icon->setIcon(item.icon);
    m_label->setText(item.label);
    if (m_badge)
        m_badge->setCount(item.badge);
    setKitAccessible(this, QAccessible::PageTab, accessibleLabel(item));
    updateGeometry();
    return true;
}

void SubNavPill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    restyle();
}

void SubNavPill::restyle()
{
    // The selected weight is heavier, so the label's width can change along with the selection.
    m_label->setTextStyle(textStyle(TextRole::bodyMedium).withLineHeight(1.2).withWeight(m_selected ? 600 : 500));
    setKitAccessibleSelected(this, m_selected);
    update();
    // The shadow belongs to the parent's painting and would otherwise stay under the pill that was
    // selected before.
    if (parentWidget())
        parentWidget()->update();
}

void SubNavPill::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = box.height() / 2;
    p.setPen(Qt::NoPen);
    if (m_selected) {
        p.setBrush(theme.scheme.surface);
        p.drawRoundedRect(box, radius, radius);
    } else if (isHovered()) {
        p.setBrush(withAlpha(theme.scheme.onSurface, theme.isDark() ? 0.07 : 0.05));
        p.drawRoundedRect(box, radius, radius);
    }
    p.setBrush(Qt::NoBrush);
    // The focus ring takes precedence over the selected pill's border; the two are not drawn
    // together.
    if (hasVisibleFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        // A pen straddles its path, so a 2 pixel ring is inset by 1 to stay inside the widget. The
        // 1 pixel border below is inset by 0.5 for the same reason.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    } else if (m_selected) {
        p.setPen(QPen(theme.isDark() ? theme.tokens.borderStrong : withAlphaFactor(theme.tokens.borderStrong, 0.9), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
}

SubNav::SubNav(const QList<SubNavItem> &items, const QString &currentId, bool compact, QWidget *parent)
    : QWidget(parent), m_items(items), m_currentId(currentId), m_compact(compact)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false); // fitRow sizes the row: the scroll area would squeeze it
    m_scroll->viewport()->setAutoFillBackground(false);
    // This filter catches the view's resizes; the one on the row catches its layout requests.
    m_scroll->viewport()->installEventFilter(this);
    m_row = new PillRow(&m_pills);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, kShadowRoom);
    m_rowLayout->setSpacing(4);
    m_scroll->setWidget(m_row);
    m_row->setAutoFillBackground(false); // setWidget turns the fill on
    m_row->installEventFilter(this);
    outer->addWidget(m_scroll);
    m_hints = new ScrollEdgeHints(m_scroll, this, {{}, kShadowRoom, 0});
    setFixedHeight((compact ? 32 : 36) + kShadowRoom);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because it uses the scroll area, the row, its layout and the hints.
    rebuild();
}

QWidget *SubNav::leadingHint() const { return m_hints->leading(); }

QWidget *SubNav::trailingHint() const { return m_hints->trailing(); }

void SubNav::setItems(const QList<SubNavItem> &items)
{
    // Equal items leave the pills and the scroll position alone.
    if (items == m_items)
        return;
    m_items = items;
    rebuild();
}

// Does not emit selected, so a caller may answer that signal with this call without a loop. An id
// that matches no item leaves every pill unselected and the row where it is scrolled.
void SubNav::setCurrentId(const QString &id)
{
    m_currentId = id;
    for (SubNavPill *pill : m_pills)
        pill->setSelected(pill->item().id == id);
    fitRow();
    revealSelected(m_scroll, m_rowLayout, m_pills);
}

void SubNav::fitRow()
{
    const QSize view = m_scroll->viewport()->size();
    // With a view of 300, pills needing 420 make the row 420 wide and scrollable, while pills
    // needing 200 leave it at 300.
    const QSize wanted(std::max(view.width(), m_rowLayout->sizeHint().width()), view.height());
    if (m_row->size() != wanted)
        m_row->resize(wanted);
    // Runs even if the row kept its size, as the view around it may have changed.
    m_hints->place();
}


void SubNav::rebuild()
{
    // The pills there are show the new items where they can (another group's entries, a changed
    // badge): only the others are made anew.
    while (QLayoutItem *item = m_rowLayout->takeAt(0))
        delete item;
    // Deleting the layout items did not delete the pills, which are still children of the row and
    // can be laid out again.
    const QList<SubNavPill *> old = m_pills;
    m_pills.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const SubNavItem &item = m_items[i];
        // Reuse goes by position, not by id: item 2 tries old pill 2. A pill that refuses, or has
        // no item at its position, stays out of m_pills and is removed below.
        SubNavPill *pill = i < old.size() && old[i]->showItem(item) ? old[i] : nullptr;
        if (pill) {
            pill->setSelected(item.id == m_currentId);
        } else {
            pill = new SubNavPill(item, item.id == m_currentId, m_compact, m_row);
            // Connected once, at creation, so a reused pill does not emit twice. The id is looked
            // up at the click, not captured here.
            connect(pill, &KitPressable::clicked, this, [this, pill] { Q_EMIT selected(pill->item().id); });
        }
        m_rowLayout->addWidget(pill);
        m_pills.append(pill);
    }
    // A pill may be the one whose tap led here: one that goes, goes after the current event.
    for (SubNavPill *pill : old)
        if (!m_pills.contains(pill)) {
            pill->hide();
            // Hiding and detaching takes the pill out of the row at once, even though its deletion
            // waits.
            pill->setParent(nullptr);
            pill->deleteLater();
        }
    // Takes up spare width at the end so the pills stay together at the start. The earlier stretch
    // went with the other layout items.
    m_rowLayout->addStretch(1);
    fitRow();
    revealSelected(m_scroll, m_rowLayout, m_pills);
}

bool SubNav::eventFilter(QObject *watched, QEvent *event)
{
    // A pill's width changed (its label's weight follows the selection), or the view's width.
    if ((watched == m_row && event->type() == QEvent::LayoutRequest)
        || (watched == m_scroll->viewport() && event->type() == QEvent::Resize))
        fitRow();
    // After the resize: the scroll bar learns the row's new width from the row's own resize,
    // which a row not yet shown gets only later.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { revealSelected(m_scroll, m_rowLayout, m_pills); });
    // The events are only observed and still reach their widgets.
    return QWidget::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_sub_nav.cpp"

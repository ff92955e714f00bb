/*
 * Lays out a list row and paints its ground: fill, divider, selection bar and focus ring. Setters
 * store state and ask for a repaint, and paintEvent() passes that state as a ListRowGround to the
 * same free function that lists without row widgets can call. Selection also changes the title's
 * weight and the accessible state, which restyle() keeps in step.
 */
#include "widgets/common/list_row.h"

#include "theme/theme_manager.h"
#include "widgets/common/row_paint.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovalia {

ListRow::ListRow(const QString &title, QWidget *leading, std::optional<QString> subtitle, QWidget *trailing,
                 QWidget *parent)
    : KitPressable(parent), m_title(title), m_hasSubtitle(subtitle.has_value())
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->setSpacing(0);
    // Without a leading view its 12 px gap goes too, so the title starts at the 16 px margin.
    if (leading) {
        leading->setParent(this);
        m_row->addWidget(leading, 0, Qt::AlignVCenter);
        m_row->addSpacing(12);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addStretch(1); // the title block stands vertically centred
    m_titleText = new KitText(title, textStyle(TextRole::bodyMedium).withWeight(500), this);
    m_titleText->setMaxLines(1);
    // Ignoring the width hint keeps a long title from widening the row; with its limit of one line
    // it is cut to the width it gets.
    m_titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_titleText);
    m_subtitleText = new KitText(subtitle.value_or(QString()), textStyle(TextRole::bodySmall), this);
    m_subtitleText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subtitleText->setMaxLines(1);
    m_subtitleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitleText->setVisible(subtitle && !subtitle->isEmpty());
    column->addWidget(m_subtitleText);
    column->addStretch(1);
    m_row->addLayout(column, 1);
    if (trailing) {
        trailing->setParent(this);
        m_row->addSpacing(8);
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    setFixedHeight(rowHeight());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setKitAccessible(this, QAccessible::ListItem, title);
}

ListRow::ListRow(QWidget *content, const QMargins &padding, QWidget *parent) : KitPressable(parent)
{
    m_row = new QVBoxLayout(this);
    m_row->setContentsMargins(padding);
    m_row->setSpacing(0);
    // The title pointers stay null in this form, which is why restyle() checks for a title. The
    // height stays free until setRowHeight() fixes it.
    if (content)
        m_row->addWidget(content);
}

// An explicit height wins; otherwise 64 with a subtitle and 56 without. Passing std::nullopt to
// setRowHeight() returns to these.
int ListRow::rowHeight() const { return m_height.value_or(m_hasSubtitle ? 64 : 56); }

void ListRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    restyle();
}

void ListRow::setTappable(bool tappable)
{
    // Comes first because restyle() below asks isClickable() before it reports the selection, so a
    // row selected earlier reports it now.
    setClickable(tappable);
    setKitAccessible(this, tappable ? QAccessible::Button : QAccessible::ListItem, m_title);
    restyle();
}

void ListRow::setRowHeight(std::optional<int> height)
{
    m_height = height;
    setFixedHeight(rowHeight());
}

void ListRow::setPadding(const QMargins &padding) { m_row->setContentsMargins(padding); }

void ListRow::setDivider(bool divider)
{
    m_divider = divider;
    update();
}

void ListRow::restyle()
{
    if (m_titleText)
        m_titleText->setTextStyle(textStyle(TextRole::bodyMedium).withWeight(m_selected ? 600 : 500));
    if (isClickable())
        setKitAccessibleSelected(this, m_selected);
    update();
}

namespace {

QColor groundFill(const AppTokens &k, const ListRowGround &ground)
{
    // Selection wins over hover, so a selected row does not change its fill under the pointer.
    if (ground.selected)
        return k.selectedFill;
    if (ground.hovered)
        return k.rowHover;
    return Qt::transparent;
}

} // namespace

QColor ListRow::currentFill() const { return groundFill(currentTokens(), {m_selected, isClickable() && isHovered()}); }

void paintSelectionBar(QPainter *p, const QRect &row, const QColor &color) { paintSelectionBar(p, row, color, 8); }

void paintSelectionBar(QPainter *p, const QRect &row, const QColor &color, int inset)
{
    // With the inset of 8, a 16 px row would leave a bar of no height. A 56 px row gets one of 40.
    if (row.height() <= 2 * inset)
        return;
    const QRectF bar(row.left(), row.top() + inset, 3, row.height() - 2 * inset);
    QPainterPath path;
    path.moveTo(bar.topLeft());
    // The corner radius equals the bar's width of 3, so this line has no length and the curve
    // spans the full width.
    path.lineTo(bar.right() - 3, bar.top());
    path.quadTo(bar.right(), bar.top(), bar.right(), bar.top() + 3);
    path.lineTo(bar.right(), bar.bottom() - 3);
    path.quadTo(bar.right(), bar.bottom(), bar.right() - 3, bar.bottom());
    path.lineTo(bar.bottomLeft());
    path.closeSubpath();
    p->fillPath(path, color);
}

void paintListRowGround(QPainter *p, const QRect &row, const ListRowGround &ground)
{
    const AppTheme &theme = currentTheme();
    // Save and restore keep the pen, brush and antialiasing set here from reaching what the caller
    // paints next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor fill = groundFill(theme.tokens, ground);
    if (fill.alpha() > 0)
        p->fillRect(row, fill);
    // QRect::bottom() is the last pixel row inside the row, so the line covers it rather than the
    // next row.
    if (ground.divider)
        p->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), theme.tokens.border);
    if (ground.selected)
        paintSelectionBar(p, row, theme.scheme.primary);
    if (ground.focusRing) {
        p->setPen(QPen(theme.tokens.focusRing, 2));
        p->setBrush(Qt::NoBrush);
        // A 2 px pen reaches 1 px to each side of its path, so moving the path in by 1 keeps the
        // ring inside the row.
        p->drawRect(QRectF(row).adjusted(1, 1, -1, -1));
    }
    p->restore();
}

void ListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The values are matched by position to ListRowGround: selected, hovered, divider, focus ring.
    // Reordering its fields would silently swap them.
    paintListRowGround(&p, rect(), {m_selected, isClickable() && isHovered(), m_divider, hasVisibleFocus()});
}

} // namespace tovalia

#include "moc_list_row.cpp"

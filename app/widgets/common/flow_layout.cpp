/*
 * Packs items into rows from left to right and starts a new row when the next item would pass the
 * available width. doLayout() does this both for measuring, when heightForWidth() asks for a
 * height, and for placing, when setGeometry() passes the real rectangle. Sharing one routine keeps
 * the promised height in step with the rows drawn.
 */
#include "widgets/common/flow_layout.h"

#include <QWidget>

namespace tovalia {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setRowAlignment(Qt::Alignment alignment)
{
    m_rowAlignment = alignment;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest and the tallest single item decide, since the others can wrap below it.
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The preferred size is one unwrapped row; hidden items add neither width nor spacing.
    int w = 0;
    int h = 0;
    int n = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (n++ ? m_spacing : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const int maxW = std::max(1, area.width());
    struct Row {
        QList<QLayoutItem *> items;
        int width = 0;
        int height = 0;
    };
    QList<Row> rows;
    Row row;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint().boundedTo(QSize(maxW, QWIDGETSIZE_MAX));
        const int extra = row.items.isEmpty() ? s.width() : m_spacing + s.width();
        // A row's first item never wraps, so no row is empty. With width 100, spacing 8 and items
        // of 40, two items take 88 and the third would need 136, so it opens a new row.
        if (!row.items.isEmpty() && row.width + extra > maxW) {
            rows.append(row);
            row = Row{};
        }
        row.width += row.items.isEmpty() ? s.width() : m_spacing + s.width();
        row.height = std::max(row.height, s.height());
        row.items.append(item);
    }
    if (!row.items.isEmpty())
        rows.append(row);
    int y = area.top();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row &cur = rows.at(r);
        if (r > 0)
            y += m_runSpacing;
        if (apply) {
            int x = area.left();
            if (m_rowAlignment & Qt::AlignRight)
                x = area.left() + std::max(0, maxW - cur.width);
            else if (m_rowAlignment & Qt::AlignHCenter)
                x = area.left() + std::max(0, (maxW - cur.width) / 2);
            for (QLayoutItem *item : cur.items) {
                // Must be bounded exactly as in the packing above, or the items would not fill the
                // width counted for their row.
                const QSize s = item->sizeHint().boundedTo(QSize(maxW, QWIDGETSIZE_MAX));
                item->setGeometry(QRect(QPoint(x, y + (cur.height - s.height()) / 2), s));
                x += s.width() + m_spacing;
            }
        }
        y += cur.height;
    }
    // Adds the margins back, because `area` excludes them and the caller expects the full height.
    return y - area.top() + m.top() + m.bottom();
}

} // namespace tovalia

#include "moc_flow_layout.cpp"

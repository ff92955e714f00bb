/*
 * Lays out its cards by hand, without a QLayout. Setting or adding cards, a resize and a layout
 * request from a card all end in place(), which sets the geometry row by row and remembers where
 * each row stands. The height the grid reports comes from the same rowHeight() as the placing, so
 * the two agree for the same width. A change of the cards also calls updateGeometry(), since the
 * grid's height may change with them.
 */
#include "widgets/common/card_grid.h"

#include <QEvent>
#include <algorithm>
#include <utility>

namespace tovalia {

CardGrid::ColumnRule CardGrid::upToThree(int twoFrom, int threeFrom)
{
    return [twoFrom, threeFrom](int width) { return width >= threeFrom ? 3 : width >= twoFrom ? 2 : 1; };
}

CardGrid::CardGrid(ColumnRule columns, int gap, QWidget *parent)
    : QWidget(parent), m_rule(std::move(columns)), m_gap(std::max(0, gap))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardGrid::setCards(const QList<QWidget *> &cards)
{
    // Cards in both lists are kept. The others are hidden at once, as their deletion waits for the
    // event loop.
    for (QWidget *old : std::as_const(m_cards))
        if (!cards.contains(old)) {
            old->hide();
            old->deleteLater();
        }
    m_cards = cards;
    for (QWidget *card : cards) {
        if (card->parentWidget() != this)
            card->setParent(this);
        // setParent() hides a widget, so a card that moved in must be shown; one the caller had
        // hidden shows too.
        card->show();
    }
    place();
    updateGeometry();
}

void CardGrid::appendCards(const QList<QWidget *> &cards)
{
    if (cards.isEmpty())
        return;
    const int from = int(m_cards.size());
    m_cards += cards;
    for (QWidget *card : cards) {
        if (card->parentWidget() != this)
            card->setParent(this);
        card->show();
    }
    // Starts at the row of the first new card, which may already hold old ones: with 7 cards in 3
    // columns, `from` is 7 and row 2 is placed again, for card 6 shares it.
    place(from);
    updateGeometry();
}

QList<QWidget *> CardGrid::takeCards()
{
    // Forgetting the rows makes the next place() start at row 0. The cards stay children of the
    // grid until they are given another parent.
    m_rowTops.clear();
    m_rowHeights.clear();
    m_placedWidth = -1;
    updateGeometry();
    return std::exchange(m_cards, {});
}

int CardGrid::columnsFor(int width) const { return std::max(1, m_rule ? m_rule(width) : 1); }

int CardGrid::cardWidthFor(int width) const
{
    const int columns = columnsFor(width);
    // At width 1000 with 3 columns and a gap of 16 this is (1000 - 32) / 3 = 322; the 2 pixels
    // left over stay free at the right.
    return std::max(0, (width - (columns - 1) * m_gap) / columns);
}

int CardGrid::cardHeight(const QWidget *card, int width) const
{
    const int wanted = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    return std::max(wanted, card->minimumSizeHint().height());
}

int CardGrid::rowHeight(int row, int width) const
{
    const int columns = columnsFor(width);
    const int cardWidth = cardWidthFor(width);
    const int first = row * columns;
    const int last = std::min(first + columns, static_cast<int>(m_cards.size()));
    int height = 0;
    // A hidden card adds no height but keeps its cell.
    for (int i = first; i < last; ++i)
        if (!m_cards.at(i)->isHidden())
            height = std::max(height, cardHeight(m_cards.at(i), cardWidth));
    return height;
}

int CardGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    const int rows = (static_cast<int>(m_cards.size()) + columns - 1) / columns;
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += rowHeight(row, width);
    return height + (rows - 1) * m_gap;
}

QSize CardGrid::sizeHint() const
{
    const int width = std::max(this->width(), 600);
    return {width, heightForWidth(width)};
}

QSize CardGrid::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget *card : m_cards)
        width = std::max(width, card->minimumSizeHint().width());
    return {width, 0};
}

bool CardGrid::event(QEvent *event)
{
    // A card whose content changed asks its parent to lay it out again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void CardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void CardGrid::place(int from)
{
    const int width = this->width();
    const int columns = columnsFor(width);
    const int cardWidth = cardWidthFor(width);
    // The rows above the one that changed stand where they stood, at the same width.
    int row = width == m_placedWidth ? std::min(from / columns, int(m_rowTops.size())) : 0;
    // Drops the records of the rows to be placed again, so that the appends below keep both lists
    // in step with the row numbers.
    m_rowTops.resize(row);
    m_rowHeights.resize(row);
    int y = row > 0 ? m_rowTops.at(row - 1) + m_rowHeights.at(row - 1) + m_gap : 0;
    for (int first = row * columns; first < m_cards.size(); first += columns, ++row) {
        const int height = rowHeight(row, width);
        for (int col = 0; col < columns && first + col < m_cards.size(); ++col)
            m_cards.at(first + col)->setGeometry(col * (cardWidth + m_gap), y, cardWidth, height);
        m_rowTops.append(y);
        m_rowHeights.append(height);
        y += height + m_gap;
    }
    m_placedWidth = width;
}

} // namespace tovalia

#include "moc_card_grid.cpp"

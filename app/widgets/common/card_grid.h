// Cards in rows of equal height: as many columns as the grid's rule gives for its width, `gap`
// apart across and down. The cards of one row are as tall as the tallest of them at the column
// width; a last row that is not full keeps its empty cells, so its cards are as wide as the others.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

namespace tovalia {

class CardGrid : public QWidget {
    Q_OBJECT
public:
    // The number of columns (at least 1) for a width.
    using ColumnRule = std::function<int(int width)>;
    // 3 columns from `threeFrom` pixels of width, 2 from `twoFrom`, else 1.
    static ColumnRule upToThree(int twoFrom, int threeFrom);

    explicit CardGrid(ColumnRule columns, int gap = 16, QWidget *parent = nullptr);

    // Takes the cards, in reading order; the cards it held before are deleted.
    void setCards(const QList<QWidget *> &cards);
    // Adds `cards` after the ones it holds, placing only the rows they change.
    void appendCards(const QList<QWidget *> &cards);
    // Gives up the cards it holds, in order, without deleting or hiding them: the caller places
    // them again (setCards, appendCards) or deletes them.
    QList<QWidget *> takeCards();
    const QList<QWidget *> &cards() const { return m_cards; }

    int gap() const { return m_gap; }
    int columnsFor(int width) const;
    int cardWidthFor(int width) const;
    // The height of row `row` (from 0) at the grid width `width`.
    int rowHeight(int row, int width) const;
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int cardHeight(const QWidget *card, int width) const;
    // Places the rows from the one that holds card `from` on.
    void place(int from = 0);

    ColumnRule m_rule;
    int m_gap;
    QList<QWidget *> m_cards;
    // Where each row starts and how high it is, at m_placedWidth, as place() left them.
    QList<int> m_rowTops;
    QList<int> m_rowHeights;
    int m_placedWidth = -1;
};

} // namespace tovalia

// How the customer roster shows one page of customers: a table with eight columns under its head
// row, or, where the list is narrow, a compact list of two-line rows. Both are views over one
// CustomerListModel with a painted row, so only the rows on screen are drawn; a tap on any part of
// a row reports the customer, and the row of the model's selected customer is marked. The layout
// rules (the columns, the tag pills that fit, the texts) are free functions that tests call
// without a window.
#pragma once

#include "models/customer/customer_models.h"

#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tovalia {

class Clock;
class CustomerListModel;
class PictureCache;

// One column's box in a table row, from the row's left edge (cell padding included).
struct RosterSpan {
    qreal left = 0;
    qreal width = 0;
    qreal right() const { return left + width; }
};

// The cell boxes of a table row `rowWidth` wide, in the model's column order: 12 on either side of
// the cells; the visits, last-visit, spent and no-shows columns 64, 96, 124 and 64 wide; the
// customer, phone, tags and next-booking columns share what is left 4 : 2 : 3 : 3. Each cell keeps
// 8 on either side of its content.
QList<RosterSpan> rosterSpans(qreal rowWidth);
inline constexpr qreal kRosterRowPadding = 12;
inline constexpr qreal kRosterCellPadding = 8;

// How many of a customer's tags stand as pills in `width`: `textWidths` are the widths of the
// first tags' texts (at least the first `max`), `total` the number of all the customer's tags.
// Each pill takes its text plus 18 plus 4 after it; while tags stay hidden after the one placed, 28
// are kept free for the count ("+2"), but none for the customer's last tag. The first tag that
// does not fit hides itself and all after it.
int fittedTagCount(const QList<qreal> &textWidths, qsizetype total, int max, qreal width);
inline constexpr qreal kTagPillExtra = 18;
inline constexpr qreal kTagPillGap = 4;
inline constexpr qreal kTagCountReserve = 28;

// The second line of the name cell: "LINE：" and the display name when it differs from the
// label; else "LINE 好友" with a LINE account; else "未綁定 LINE".
QString rosterLineText(const Customer &customer);
// The compact row's subtitle: the phone, the visits (always), the last visit, the spending and the
// no-shows, each only when there is something to say, joined by " · ".
QString rosterSubtitle(const Customer &customer, const QDateTime &now);
// What a table cell of the model's `column` reads ("—" for nothing to show). The customer and
// tags cells give the label and the tags joined by "、".
QString rosterCellText(const Customer &customer, int column, const QDateTime &now);

// Paints the rows of a CustomerListModel: table rows 60 high across the columns, or compact rows
// 66 high. A row is tinted while the pointer is over it and, when it is the selected customer's,
// wears the selection tint and the bar at its left edge. Tool tips show what a row cuts short
// (escaped: names and tags come from outside). Each row's look (its texts as cut to their cells,
// its tag pills and marks, its avatar) is worked out once and kept by the customer's id until the customer's
// record, the row's width, the selection (for the compact row) or the day's texts change, or the
// theme changes; a repaint then only draws.
class CustomerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Form { table, compact };
    static constexpr int kTableRowHeight = 60;
    static constexpr int kCompactRowHeight = 66;

    // `clock` outlives the delegate; none reads the system clock.
    CustomerRowDelegate(Form form, const Clock *clock, QObject *parent = nullptr);
    ~CustomerRowDelegate() override;

    Form form() const { return m_form; }
    // Where the avatars' pictures come from (none: letters only).
    void setPictures(PictureCache *pictures);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The fill of a row: the selection tint when selected, else the hover tint while hovered,
    // else none (transparent).
    static QColor rowFill(bool selected, bool hovered);
    // The parts of a row that carry a tool tip, in the row's coordinates.
    struct Tip {
        QRectF rect;
        QString text; // plain text
    };
    QList<Tip> tipsOf(const Customer &customer, const QRectF &row) const;
    // The pills a row shows for its tags and the count after them (0: none).
    struct TagsShown {
        int pills = 0;
        int hidden = 0;
    };
    TagsShown tagsShown(const Customer &customer, qreal rowWidth) const;
    QDateTime now() const;

    // How many rows' looks were worked out since the delegate began (a repaint of rows whose
    // looks are kept adds none).
    quint64 looksWorkedOut() const { return m_looksWorkedOut; }
    // Works out the look of a row `size` large for `c` (its avatar at `ratio` too) ahead of its
    // paint, unless it is kept; whether it had to.
    bool prepareLook(const Customer &c, const QSizeF &size, bool selected, qreal ratio) const;
    // Whether the row's kept look still holds.
    bool keepsLook(const Customer &c, const QSizeF &size, bool selected) const;

private:
    struct RowLook;
    // The look of a row `size` large for `c`: the kept one while it still holds, else a new one.
    RowLook &lookOf(const Customer &c, const QSizeF &size, bool selected) const;
    bool holds(const RowLook &look, const Customer &c, const QSizeF &size, bool selected) const;
    // Lays a row out at the origin.
    RowLook layoutTable(const Customer &c, const QSizeF &size) const;
    RowLook layoutCompact(const Customer &c, const QSizeF &size, bool selected) const;
    // The tags cell at `box` (pills from its left) into `look` when given; returns its tool tip area.
    std::optional<Tip> layoutTags(RowLook *look, const QStringList &tags, int max, const QRectF &box,
                                  TagsShown *shown = nullptr) const;
    void paintLook(QPainter *p, RowLook &look, const Customer &c, const QRectF &r, bool selected, bool hovered) const;
    // The avatar of the look's row at `at`: painted once into the look, then drawn from there.
    void paintAvatar(QPainter *p, RowLook &look, const QPointF &at, const Customer &c) const;
    // Puts the avatar at `ratio` into the look unless it holds it already.
    void prepareAvatar(RowLook &look, qreal ratio, const Customer &c) const;
    static QPointF avatarCorner(const RowLook &look);
    // The avatar painted in `circle` (within its image) at `ratio`; a lettered one comes from
    // those painted before for the same letter, tint and place.
    QPixmap avatarImage(const QRectF &circle, qreal ratio, const Customer &c, const QImage &picture) const;

    Form m_form;
    const Clock *m_clock;
    QPointer<PictureCache> m_pictures;
    mutable std::unordered_map<qint64, std::unique_ptr<RowLook>> m_looks;
    mutable quint64 m_looksWorkedOut = 0;
};

// A view of the roster's rows (the table's body or the compact list): every row one tap target
// that reports its customer, also with Enter or Space on the current row. For assistive
// technology each row is a button named by the customer, selected when it is the model's
// selected customer.
class CustomerRowsView : public QListView {
    Q_OBJECT
public:
    CustomerRowsView(CustomerListModel *model, CustomerRowDelegate::Form form, const Clock *clock,
                       QWidget *parent = nullptr);

    CustomerListModel *rosterModel() const { return m_model; }
    CustomerRowDelegate *rowDelegate() const { return m_delegate; }
    // Where the avatars' pictures come from (none: letters only).
    void setPictures(PictureCache *pictures);
    // Taps the row as the user does (accessibility's press).
    void tapRow(int row);
    // When the rows change and some on screen lack their looks, the view keeps showing what it
    // showed while those looks are worked out, a few at each turn of the event loop, then shows
    // the new rows in one paint that only draws: no one event works out a screen of them. One
    // such turn: works out the looks of at most `most` rows on screen that lack theirs; how
    // many it did.
    int prepareLooks(int most);
    static constexpr int kLooksPerTurn = 2;
    bool preparing() const { return m_prepare.isActive(); }
    // The name assistive technology reads for a row.
    QString accessibleTextOf(int row) const;

Q_SIGNALS:
    void customerTapped(qint64 id);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void schedulePreparing();

    CustomerListModel *m_model;
    CustomerRowDelegate *m_delegate;
    QTimer m_prepare;
};

// The table's head row: the column names over their columns, 42 high, a divider under it.
class CustomerRosterHead : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    explicit CustomerRosterHead(QWidget *parent = nullptr);
    // The width of the rows under it (the body's scroll bar takes the rest).
    void setRowWidth(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A column's name that does not fit shows whole in a tip.
    bool event(QEvent *event) override;

private:
    QRectF columnBox(int column) const;
    qreal m_rowWidth = -1;
};

// The wide form: the head row over the rows.
class CustomerRosterTable : public QWidget {
    Q_OBJECT
public:
    CustomerRosterTable(CustomerListModel *model, const Clock *clock, QWidget *parent = nullptr);

    CustomerRowsView *view() const { return m_view; }
    CustomerRosterHead *head() const { return m_head; }

Q_SIGNALS:
    void customerTapped(qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CustomerRosterHead *m_head;
    CustomerRowsView *m_view;
};

} // namespace tovalia

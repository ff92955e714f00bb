// The views that show the booking list's result: on a wide window a card with sortable column
// heads, the body (day bands and one painted row per booking) and a footer with the counts; on a
// phone-width window a card of compact rows. Both show the loading, error and empty states. They
// hold no state of their own: everything comes from the section, every action goes back to it.
#pragma once

#include "models/booking/booking_list_logic.h"
#include "theme/app_theme.h"

#include <QAbstractListModel>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QListView;
class QStackedWidget;

namespace tovalia {

class AppCard;
class BookingStore;
class Clock;
class KitText;

// What the section hands to its views.
struct BookingListViewState {
    QList<Booking> shown; // filtered and sorted
    std::optional<QList<Booking>> loaded;
    std::exception_ptr error;
    BookingSort sort;
};

// The section's actions.
struct BookingListActions {
    std::function<void(SortCol)> toggleSort;
    std::function<void()> clearFilters;
    std::function<void()> showAroundToday;
    std::function<void()> create;
    std::function<void()> retry;
    std::function<void(const Booking &)> open;
};

// "共 5 筆", or "顯示 5 筆（共 12 筆）" when the filters leave out some.
QString bookingFooterText(int shown, int loaded);
// "2 筆", or "2 筆・4 位" when there are more people than bookings.
QString dayTallyText(const DayTally &tally);
// The head label of a column: "時間" when sorted by time, else "日期與時間", "顧客", ….
QString bookingColumnLabel(SortCol col, SortCol sortedOn);

// The body's lines: day bands and bookings.
class BookingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HeaderRole = Qt::UserRole + 1, DayRole, BookingIdRole };

    explicit BookingListModel(QObject *parent = nullptr);

    // Shows `bookings`, with a band before each new day when `byDay`. Lines are matched by the
    // booking's id and the band's day: the lines that go are removed and the new ones inserted,
    // a line that stays is told of a change only when its booking or its band's tally changed,
    // and a list that changed nothing sends no signal. A list whose order mostly changed (another
    // sort) or whose ids repeat starts the model over.
    void setBookings(const QList<Booking> &bookings, bool byDay);
    const QList<Booking> &bookings() const { return m_bookings; }
    // The booking of a row, or none for a band.
    const Booking *bookingAt(int row) const;
    // The active bookings and people of a band's day among the bookings shown.
    DayTally tallyAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Line {
        QDateTime day;                   // the band's Taipei date, or the booking's
        const Booking *booking = nullptr; // into m_bookings; none for a band
        DayTally tally;                  // a band's
    };

    QList<Booking> m_bookings;
    QList<Line> m_lines;
};

// Paints the model's rows: day bands 38 high; table rows 60 high across the columns; or phone
// rows (time, customer and service, status).
class BookingRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kBandHeight = 38;
    static constexpr int kRowHeight = 60;

    BookingRowDelegate(BookingStore *data, const Clock *clock, bool phone, QObject *parent = nullptr);
    ~BookingRowDelegate() override;

    void setColumns(const QList<BookingColumn> &columns, SortCol sortedOn);
    SortCol sortedOn() const { return m_sortedOn; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The tooltip of the service cell: the full label and the length, for a booking with extras.
    static QString serviceTooltip(const Booking &booking);

    // What a row's resource cell shows: the stored name, the store's, else "#" and the id; empty
    // without a resource.
    QString resourceText(const Booking &booking) const;
    QColor resourceTint(const Booking &booking) const;
    bool isToday(const QDateTime &day) const;

private:
    void paintBand(QPainter *p, const QRectF &r, const QDateTime &day, bool first, const QModelIndex &index) const;
    void paintTableRow(QPainter *p, const QRectF &r, const Booking &b) const;
    void paintPhoneRow(QPainter *p, const QRectF &r, const Booking &b) const;
    // A kit widget's look as a picture, made once per look, theme and pixel ratio; `widget` gives
    // the widget when the picture is made.
    QPixmap picture(const QString &key, const std::function<QWidget *()> &widget, qreal dpr) const;
    QPixmap chipPicture(const QString &status, bool compact, qreal dpr) const;
    QPixmap todayPicture(qreal dpr) const;
    // Draws a picture on whole pixels.
    void stamp(QPainter *p, const QPixmap &picture, const QPointF &at) const;
    QWidget *statusChip(const QString &status, bool compact) const;
    QFont font(TextRole role, int weight = 400) const;
    // The width of a phone row's small line, measured once per text.
    qreal smallLineWidth(const QString &line) const;

    QPointer<BookingStore> m_data;
    const Clock *m_clock;
    bool m_phone;
    QList<BookingColumn> m_columns;
    SortCol m_sortedOn = SortCol::time;
    // Hidden widgets of the kit whose looks the rows stamp (status chips, the "今天" pill).
    std::unique_ptr<QWidget> m_stamps;
    mutable QHash<QString, QWidget *> m_chips;
    QWidget *m_todayPill = nullptr;
    mutable QHash<int, QFont> m_fonts;
    mutable QHash<QString, qreal> m_lineWidths;
    mutable QHash<QString, QPixmap> m_pictures; // bounded
    mutable QList<QRgb> m_pictureLook;          // the theme and pixel ratio they were made in
};

// The head row: one cell per column, each a tap target that sorts on it.
class BookingListHead : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit BookingListHead(QWidget *parent = nullptr);

    // `rowWidth`: the width of the body's rows (the head leaves the body's scroll bar free, so
    // that every head cell stands over its column); the head's own width when not given.
    void setColumns(const QList<BookingColumn> &columns, const BookingSort &sort, qreal rowWidth = -1);
    const QList<BookingColumn> &columns() const { return m_columns; }
    // The column under x, or none.
    std::optional<SortCol> columnAt(qreal x) const;
    QRectF cellRect(SortCol col) const;
    // "依顧客排序"
    QString tooltipOf(SortCol col) const;

Q_SIGNALS:
    void sortRequested(SortCol col);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    qreal rowWidth() const { return m_rowWidth >= 0 ? m_rowWidth : width(); }

    QList<BookingColumn> m_columns;
    BookingSort m_sort;
    qreal m_rowWidth = -1;
};

// The columns with the least widths their heads and values need in the console's fonts: every
// head whole with its sort mark, and the times, phones, counts, status chips and sources whole;
// only the free texts (names, services, resources) give way with an ellipsis.
QList<BookingColumn> withLeastWidths(QList<BookingColumn> columns, SortCol sortedOn);

// The wide view: a card holding the loading view, the error view, or the head, the body and the
// footer.
class BookingListTable : public QWidget {
    Q_OBJECT
public:
    enum class Look { loading, error, rows, empty, noMatch };

    BookingListTable(BookingStore *data, const Clock *clock, BookingListActions actions, QWidget *parent = nullptr);

    void setState(const BookingListViewState &state);
    Look look() const { return m_look; }
    BookingListModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    BookingListHead *head() const { return m_head; }
    BookingRowDelegate *delegate() const { return m_delegate; }
    QString footerText() const;
    // The columns for the table's width.
    QList<SortCol> columns() const;
    // The view shown in the body or the card (the loading, error or empty view), or none.
    QWidget *stateView() const { return m_stateView; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColumns();
    void showStateView(QWidget *view, bool inBody);

    QPointer<BookingStore> m_data;
    const Clock *m_clock;
    BookingListActions m_actions;
    BookingListViewState m_state;
    Look m_look = Look::loading;
    QString m_lastMessage;
    AppCard *m_card = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_statePage = nullptr;
    QWidget *m_content = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_bodyState = nullptr;
    QWidget *m_stateView = nullptr;
    BookingListHead *m_head = nullptr;
    QListView *m_view = nullptr;
    BookingListModel *m_model = nullptr;
    BookingRowDelegate *m_delegate = nullptr;
    KitText *m_footer = nullptr;
};

// The phone view: a card of compact rows that scrolls within the height the section leaves it
// (as tall as its rows when they are fewer), with the counts under it; or a card with the loading,
// error or empty state.
class BookingPhoneList : public QWidget {
    Q_OBJECT
public:
    using Look = BookingListTable::Look;

    BookingPhoneList(BookingStore *data, const Clock *clock, BookingListActions actions, QWidget *parent = nullptr);

    void setState(const BookingListViewState &state);
    Look look() const { return m_look; }
    BookingListModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    QString footerText() const;

private:
    BookingListActions m_actions;
    Look m_look = Look::loading;
    QString m_lastMessage;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_statePage = nullptr;
    AppCard *m_stateCard = nullptr;
    QWidget *m_stateView = nullptr;
    QWidget *m_rowsPage = nullptr;
    QListView *m_view = nullptr;
    BookingListModel *m_model = nullptr;
    BookingRowDelegate *m_delegate = nullptr;
    KitText *m_footer = nullptr;
};

} // namespace tovalia

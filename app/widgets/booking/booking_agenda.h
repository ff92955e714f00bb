// The agenda panel beside the calendar on wide windows: today's date, three figures (today's
// bookings, still to serve, checked in) and one scrolling list of the bookings waiting for
// confirmation, with their quick reject and confirm, and today's schedule. The pending actions'
// painting and hit test are shared with the to-do bar's chips.
#pragma once

#include "models/booking/booking_agenda_models.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractItemView;
class QHelpEvent;
class QLabel;
class QListView;
class QTimer;

namespace tovalia {

class Clock;

// What a press on a waiting booking's row reaches.
enum class PendingHit { none, reject, confirm };

// The pending actions at the right end of `line` (a row 28 px high): a close icon (reject) and a
// small filled "確認"; an 18 px ring instead while busy; nothing when the member may not act.
void paintPendingActions(QPainter &painter, const QRectF &line, bool busy, bool canAct, PendingHit hovered);
PendingHit pendingHitAt(const QRectF &line, const QPointF &pos, bool busy, bool canAct);
// The width the actions take at the end of a line.
qreal pendingActionsWidth(bool busy, bool canAct);

// A delegate whose rows open a booking on a press and may carry the pending actions.
class PendingActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Paints and serves the rows of `view`, and follows the mouse over its viewport.
    explicit PendingActionsDelegate(QAbstractItemView *view);

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Serves a list of bookings for `context`: a press or an activation of a row opens its booking,
    // an action button confirms or rejects it.
    void serve(QObject *context, std::function<std::optional<Booking>(int)> bookingAt,
               std::function<void(const Booking &)> open, std::function<void(const Booking &, bool)> quick);

Q_SIGNALS:
    void openRequested(int row);
    void quickRequested(int row, bool confirm);

protected:
    // The line that holds the pending actions of `index`, or an empty rect when it has none.
    virtual QRectF actionsLine(const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;
    // The part of the row that takes presses (the tile), in the view's coordinates.
    virtual QRectF tappable(const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;
    PendingHit hoveredAt(const QModelIndex &index) const;

private:
    PendingHit hitAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPointF &pos) const;

    QAbstractItemView *m_view;
    // The viewport the mouse is followed over. It is destroyed inside the view's own destructor,
    // when the view is no longer an item view, so the filter knows it by this pointer alone.
    QPointer<QWidget> m_viewport;
    QPersistentModelIndex m_hoverIndex;
    PendingHit m_hover = PendingHit::none;
};

// Paints the agenda's rows: headings with their count badge, pending tiles, today's bookings
// (dimmed once ended) and the notes.
class BookingAgendaDelegate : public PendingActionsDelegate {
    Q_OBJECT
public:
    static constexpr int kHeadingHeight = 40;
    static constexpr int kNoteHeight = 36;
    static constexpr int kPendingHeight = 118; // the tile and 8 px below it
    static constexpr int kBookingHeight = 52;

    using PendingActionsDelegate::PendingActionsDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QRectF actionsLine(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QRectF tappable(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class BookingAgendaPanel : public QWidget {
    Q_OBJECT
public:
    explicit BookingAgendaPanel(const Clock &clock, QWidget *parent = nullptr);

    void setInputs(const AgendaInputs &inputs);

    // The three figures as shown: today's bookings, still to serve, checked in.
    QStringList figures() const;
    QString headText() const;
    BookingAgendaModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    BookingAgendaDelegate *delegate() const { return m_delegate; }

Q_SIGNALS:
    void openRequested(const tovalia::Booking &booking);
    void quickRequested(const tovalia::Booking &booking, bool confirm);

private:
    const Clock &m_clock;
    QLabel *m_date = nullptr;
    QList<QLabel *> m_figures;
    BookingAgendaModel *m_model = nullptr;
    BookingAgendaDelegate *m_delegate = nullptr;
    QListView *m_view = nullptr;
    QTimer *m_spin = nullptr;
};

} // namespace tovalia

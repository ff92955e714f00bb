/*
 * Draws and drives a day's booking agenda: a panel with the date, three figures and a list whose
 * pending rows carry reject and confirm buttons. BookingAgendaPanel::setInputs fills the labels
 * and the model, and BookingAgendaDelegate paints each row from the model's roles. The buttons are
 * not widgets, so painting, hovering, tooltips and clicks must agree on their place; they share
 * actionsLine, rejectRect and confirmRect for that. PendingActionsDelegate turns mouse events into
 * row signals, serve looks up the row's booking, and the panel passes it on through its own
 * signals.
 */
#include "widgets/booking/booking_agenda.h"

#include "core/clock.h"
#include "models/booking/calendar_columns.h"
#include "theme/booking_tone.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/spinner.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// These sizes serve both the painting and the hit test, so a change here moves the drawn buttons
// and their click areas together.
constexpr qreal kActionHeight = 28;
constexpr qreal kRejectWidth = 28;
constexpr qreal kConfirmWidth = 52;
constexpr qreal kActionGap = 6;
constexpr qreal kRing = 18;

// Both buttons are laid out from the line's right end and centred on its height. On a line from 0
// to 200, reject spans 114 to 142 and confirm 148 to 200. Nothing clamps them: a line under 86
// wide puts reject left of its start.
QRectF rejectRect(const QRectF &line)
{
    return {line.right() - kConfirmWidth - kActionGap - kRejectWidth, line.center().y() - kActionHeight / 2,
            kRejectWidth, kActionHeight};
}

QRectF confirmRect(const QRectF &line)
{
    return {line.right() - kConfirmWidth, line.center().y() - kActionHeight / 2, kConfirmWidth, kActionHeight};
}

QColor mutedText() { return currentScheme().onSurfaceVariant; }

// Draws `text` cut with an ellipsis to `rect`'s width, plain.
void drawLine(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    // The font and pen stay set on the painter afterwards, so a caller that draws a shape next has
    // to set its own pen.
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, align, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
}

// The rounded count after a heading.
void paintCount(QPainter &p, const QPointF &at, int count, const QColor &color)
{
    const QFont font = appFont(TextStyle{11.5, 700, 0, 1.2});
    const QString text = countBadgeText(count);
    // The minimum of 20 equals the pill's height, so a short count gives a circle: text 5 wide
    // would need 17 and gets 20, while text 30 wide gets 42.
    const qreal w = std::max<qreal>(20, QFontMetricsF(font).horizontalAdvance(text) + 12);
    const QRectF pill(at.x(), at.y() - 10, w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(pill, 10, 10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, text);
}

// Uses the same group key as the chip in the panel's head.
QColor bookingsColor() { return currentTokens().groupColor(u"bookings"_s).solid; }

} // namespace

// ---- pending actions

qreal pendingActionsWidth(bool busy, bool canAct)
{
    // The room the actions take at the line's right end: 18 for the ring, 28 + 6 + 52 = 86 for the
    // two buttons, otherwise 0. Busy is tested first, as in the painting and the hit test, so a
    // busy row has a ring even when it cannot act.
    if (busy)
        return kRing;
    return canAct ? kRejectWidth + kActionGap + kConfirmWidth : 0;
}

// Paints the ring, the two buttons or nothing, to the right of `line`. Painter state is saved and
// restored, so the caller's font, pen and brush survive. `hovered` only changes the look and
// should come from the same geometry, through pendingHitAt.
void paintPendingActions(QPainter &p, const QRectF &line, bool busy, bool canAct, PendingHit hovered)
{
    const AppTheme &theme = currentTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (busy) {
        const QRectF ring(line.right() - kRing, line.center().y() - kRing / 2, kRing, kRing);
        // The ring turns only if the row is repainted over and over; the panel's timer sees to
        // that.
        spinnerIcon().paint(&p, ring.toAlignedRect());
    } else if (canAct) {
        const QRectF reject = rejectRect(line);
        if (hovered == PendingHit::reject) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlphaFactor(theme.scheme.error, 0.12));
            p.drawEllipse(reject);
        }
        paintLineIcon(p, Icon::close, reject.adjusted(5, 5, -5, -5), theme.scheme.error);
        const QRectF confirm = confirmRect(line);
        p.setPen(Qt::NoPen);
        p.setBrush(hovered == PendingHit::confirm ? theme.scheme.primary.darker(110) : theme.scheme.primary);
        p.drawRoundedRect(confirm, 8, 8);
        p.setPen(theme.scheme.onPrimary);
        p.setFont(appFont(TextStyle{12.5, 600, 0, 1.2}));
        // A free function has no translation context of its own, so the text is looked up in the
        // panel's.
        p.drawText(confirm, Qt::AlignCenter, BookingAgendaPanel::tr("確認"));
    }
    p.restore();
}

// Finds the button under `pos`, in the same coordinates as `line`. A busy row, one that cannot act
// and an empty line (a row without actions) all give none. So does the gap of 6 between the
// buttons.
PendingHit pendingHitAt(const QRectF &line, const QPointF &pos, bool busy, bool canAct)
{
    if (busy || !canAct || line.isEmpty())
        return PendingHit::none;
    if (rejectRect(line).contains(pos))
        return PendingHit::reject;
    if (confirmRect(line).contains(pos))
        return PendingHit::confirm;
    return PendingHit::none;
}

// `view` must not be null: its viewport is read at once. The view is also the delegate's parent
// and so deletes it.
PendingActionsDelegate::PendingActionsDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view), m_view(view), m_viewport(view->viewport())
{
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    view->setMouseTracking(true);
    m_viewport->installEventFilter(this);
}

PendingHit PendingActionsDelegate::hitAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                         const QPointF &pos) const
{
    // The busy and can-act flags are read from the model on each call, so a row that has just
    // become busy stops offering its buttons without any state to reset here.
    return pendingHitAt(actionsLine(option, index), pos, index.data(AgendaBusyRole).toBool(),
                        index.data(AgendaCanActRole).toBool());
}

bool PendingActionsDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport's last events (a leave, its destruction) come while the view is being destroyed
    // and is an item view no more: the view is asked nothing unless the mouse moves over it.
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) && watched == m_viewport) {
        // These defaults are what a leave event keeps: no row and no button, which clears the
        // previous hover.
        QModelIndex index;
        PendingHit hit = PendingHit::none;
        if (event->type() == QEvent::MouseMove) {
            const QPointF pos = static_cast<QMouseEvent *>(event)->position();
            index = m_view->indexAt(pos.toPoint());
            if (index.isValid()) {
                // Only the rectangle is filled in, so actionsLine must work from option.rect and
                // the index alone; other option fields hold their defaults here.
                QStyleOptionViewItem option;
                option.rect = m_view->visualRect(index);
                hit = hitAt(option, index, pos);
            }
        }
        // Repaints only when the row or the button changes, not on every move. The whole viewport
        // is updated because the old row has to lose its highlight as the new one gains it.
        if (m_hoverIndex != index || m_hover != hit) {
            m_hoverIndex = index;
            m_hover = hit;
            m_viewport->update();
        }
    }
    // The event is passed on after being looked at, so the view still gets its own moves and
    // leaves.
    return QStyledItemDelegate::eventFilter(watched, event);
}

// Connects the row signals to handlers that take a booking. `bookingAt` is asked when the signal
// comes, and a row without a booking is dropped silently. The connections end with `context`. Call
// it once per delegate: a second call adds further connections, and each click would then run both
// sets of handlers.
void PendingActionsDelegate::serve(QObject *context, std::function<std::optional<Booking>(int)> bookingAt,
                                   std::function<void(const Booking &)> open,
                                   std::function<void(const Booking &, bool)> quick)
{
    connect(this, &PendingActionsDelegate::openRequested, context, [bookingAt, open](int row) {
        if (const auto b = bookingAt(row))
            open(*b);
    });
    connect(this, &PendingActionsDelegate::quickRequested, context, [bookingAt, quick](int row, bool confirm) {
        if (const auto b = bookingAt(row))
            quick(*b, confirm);
    });
    // The view's own activation, such as from the keyboard, does not come through editorEvent, so
    // it needs its own route to `open`.
    connect(m_view, &QAbstractItemView::activated, context, [bookingAt, open](const QModelIndex &index) {
        if (const auto b = bookingAt(index.row()))
            open(*b);
    });
}

bool PendingActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Reject shows only a cross, so it alone gets a tooltip naming it; confirm carries its text.
    if (event && index.isValid() && hitAt(option, index, event->pos()) == PendingHit::reject) {
        QToolTip::showText(event->globalPos(), BookingAgendaPanel::tr("拒絕"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Acts on the release of the left button inside the row's tappable area. Reject emits
// quickRequested with false, confirm with true, and anything else in the area opens the booking.
// That includes the gap between the buttons and the ring of a busy row, where the hit is none.
bool PendingActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF pos = mouse->position();
    const PendingHit hit = hitAt(option, index, pos);
    // False leaves the event to the view. Headings and notes end here too, since their tappable
    // area is empty and contains no point.
    if (mouse->button() != Qt::LeftButton || !tappable(option, index).contains(pos))
        return false;
    // A double click is two presses already handled: the view must not open the booking again.
    if (type == QEvent::MouseButtonDblClick)
        return true;
    if (hit == PendingHit::reject)
        Q_EMIT quickRequested(index.row(), false);
    else if (hit == PendingHit::confirm)
        Q_EMIT quickRequested(index.row(), true);
    else
        Q_EMIT openRequested(index.row());
    return true;
}

PendingHit PendingActionsDelegate::hoveredAt(const QModelIndex &index) const
{
    // Lets the painting of each row ask for its own highlight: only the row last seen under the
    // pointer gets a button, the others none.
    return m_hoverIndex == index ? m_hover : PendingHit::none;
}

// ---- agenda delegate

QSize BookingAgendaDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Heights differ by kind, so the view must not assume uniform sizes. A note leaves the switch
    // and takes the height below it.
    switch (AgendaRowKind(index.data(AgendaKindRole).toInt())) {
    case AgendaRowKind::heading: return {option.rect.width(), kHeadingHeight};
    case AgendaRowKind::pending: return {option.rect.width(), kPendingHeight};
    case AgendaRowKind::booking: return {option.rect.width(), kBookingHeight};
    case AgendaRowKind::note: break;
    }
    return {option.rect.width(), kNoteHeight};
}

QRectF BookingAgendaDelegate::tappable(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (AgendaRowKind(index.data(AgendaKindRole).toInt())) {
    // The bottom 8 of a pending row are the space between tiles: they are neither painted nor
    // clickable, because paint takes its tile from here as well.
    case AgendaRowKind::pending: return QRectF(option.rect).adjusted(0, 0, 0, -8);
    case AgendaRowKind::booking: return QRectF(option.rect);
    default: return {};
    }
}

QRectF BookingAgendaDelegate::actionsLine(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (AgendaRowKind(index.data(AgendaKindRole).toInt()) != AgendaRowKind::pending)
        return {};
    const QRectF tile = tappable(option, index);
    // Insets of 12 at the sides and 10 at the bottom match `inner` in paint. In a row 300 by 130
    // at the origin the tile is 122 high, and the line starts at (12, 84), 276 wide and 28 high.
    return {tile.left() + 12, tile.bottom() - 10 - kActionHeight, tile.width() - 24, kActionHeight};
}

void BookingAgendaDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AppTheme &theme = currentTheme();
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(option.rect);
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool hover = option.state & QStyle::State_MouseOver;
    switch (AgendaRowKind(index.data(AgendaKindRole).toInt())) {
    case AgendaRowKind::heading: {
        const QFont font = appFont(TextStyle{13.5, 700, 0, 1.3});
        const qreal w = QFontMetricsF(font).horizontalAdvance(text);
        // Measured from the row's bottom, so extra heading height becomes space above the text,
        // next to the previous section.
        const QRectF line(r.left(), r.bottom() - 30, r.width(), 24);
        drawLine(p, line, text, font, theme.scheme.onSurface);
        if (const int count = index.data(AgendaCountRole).toInt(); count > 0) {
            // The heading in row 0 is taken to be the pending one and gets the bookings colour, so
            // the model has to keep that section first.
            const bool pending = index.row() == 0;
            paintCount(p, QPointF(line.left() + w + 8, line.center().y()), count,
                       pending ? bookingsColor() : theme.tokens.textFaint);
        }
        break;
    }
    case AgendaRowKind::note: {
        QRectF line = r.adjusted(0, 4, 0, -4);
        if (index.data(AgendaCheckRole).toBool()) {
            paintLineIcon(p, Icon::checkCircle, QRectF(line.left(), line.center().y() - 9, 18, 18),
                          theme.tokens.success);
            line.setLeft(line.left() + 24);
        }
        drawLine(p, line, text, appFont(TextStyle{13, 400, 0, 1.3}), mutedText());
        break;
    }
    case AgendaRowKind::pending: {
        const QRectF tile = tappable(option, index);
        const BookingTone tone = BookingTone::of(u"pending"_s);
        QPainterPath path;
        // Moving the edge in by half a pixel puts the 1 wide outline on whole pixels, which keeps
        // it sharp.
        path.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, hover ? tone.background.darker(104) : tone.background);
        p.setPen(QPen(withAlphaFactor(tone.accent, 0.35), 1));
        p.drawPath(path);
        // The three text lines end 58 below this top and the actions take the last 28 above its
        // bottom, so they overlap if the row is less than 114 high: 8 + 10 + 58 + 28 + 10.
        const QRectF inner = tile.adjusted(12, 10, -12, -10);
        drawLine(p, QRectF(inner.left(), inner.top(), inner.width(), 18), index.data(AgendaWhenRole).toString(),
                 appFont(TextStyle{12.5, 700, 0, 1.3}), tone.accent);
        drawLine(p, QRectF(inner.left(), inner.top() + 19, inner.width(), 21), index.data(AgendaNameRole).toString(),
                 appFont(TextStyle{14.5, 700, 0, 1.3}), theme.scheme.onSurface);
        drawLine(p, QRectF(inner.left(), inner.top() + 40, inner.width(), 18), index.data(AgendaMetaRole).toString(),
                 appFont(TextStyle{12.5, 400, 0, 1.3}), mutedText());
        paintPendingActions(p, actionsLine(option, index), index.data(AgendaBusyRole).toBool(),
                            index.data(AgendaCanActRole).toBool(), hoveredAt(index));
        break;
    }
    case AgendaRowKind::booking: {
        // Fades everything drawn for the row from here on, the hover background included; the
        // final restore brings full opacity back for the next row.
        if (index.data(AgendaEndedRole).toBool())
            p.setOpacity(0.55);
        if (hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.tokens.rowHover);
            p.drawRoundedRect(r.adjusted(-4, 1, 4, -1), 8, 8);
        }
        const BookingTone tone = BookingTone::of(index.data(AgendaStatusRole).toString());
        drawLine(p, QRectF(r.left(), r.top(), 46, r.height()), index.data(AgendaWhenRole).toString(),
                 appFont(TextStyle{13, 600, 0, 1.3}), theme.scheme.onSurface, Qt::AlignLeft | Qt::AlignVCenter);
        // drawLine has left a text pen behind, which would outline the bar.
        p.setPen(Qt::NoPen);
        p.setBrush(tone.accent);
        p.drawRoundedRect(QRectF(r.left() + 46, r.center().y() - 18, 3, 36), 1.5, 1.5);
        const QFont statusFont = appFont(TextStyle{12, 500, 0, 1.3});
        const QString status = index.data(AgendaStatusLabelRole).toString();
        // The 2 extra keep rounding from making drawLine cut the status with an ellipsis.
        const qreal statusWidth = QFontMetricsF(statusFont).horizontalAdvance(status) + 2;
        drawLine(p, QRectF(r.right() - statusWidth, r.top(), statusWidth, r.height()), status, statusFont, mutedText(),
                 Qt::AlignRight | Qt::AlignVCenter);
        const qreal left = r.left() + 46 + 3 + 10;
        // The title and details get what the time, bar and status leave. In a row 300 wide with a
        // statusWidth of 42, that is 300 - 42 - 8 - 59 = 191. A very narrow row gives 0 rather
        // than a negative width.
        const qreal width = std::max<qreal>(0, r.right() - statusWidth - 8 - left);
        drawLine(p, QRectF(left, r.center().y() - 19, width, 20), text, appFont(TextStyle{13.5, 600, 0, 1.3}),
                 theme.scheme.onSurface);
        drawLine(p, QRectF(left, r.center().y() + 1, width, 18), index.data(AgendaMetaRole).toString(),
                 appFont(TextStyle{12, 400, 0, 1.3}), mutedText());
        break;
    }
    }
    p.restore();
}

// ---- panel

BookingAgendaPanel::BookingAgendaPanel(const Clock &clock, QWidget *parent) : QWidget(parent), m_clock(clock)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *chip = new IconChip(lineIcon(Icon::calendar), 28, this);
    chip->setGroupKey(u"bookings"_s);
    head->addWidget(chip);
    auto *today = new QLabel(tr("今天"), this);
    today->setFont(appFont(TextStyle{15, 700, 0, 1.3}));
    head->addWidget(today);
    m_date = new QLabel(this);
    m_date->setFont(appFont(TextStyle{13, 400, 0, 1.3}));
    m_date->setForegroundRole(QPalette::PlaceholderText);
    head->addWidget(m_date, 1);
    column->addLayout(head);
    column->addSpacing(14);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    // The order matters: setInputs writes to these labels by position, 0 to 2.
    for (const QString &label : {tr("今日預約"), tr("待服務"), tr("已報到")}) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        auto *number = new QLabel(u"0"_s, this);
        number->setFont(appFont(TextStyle{24, 700, 0, 1.2}));
        auto *caption = new QLabel(label, this);
        caption->setFont(appFont(TextStyle{12, 400, 0, 1.3}));
        caption->setForegroundRole(QPalette::PlaceholderText);
        cell->addWidget(number);
        cell->addWidget(caption);
        figures->addLayout(cell, 1);
        m_figures.append(number);
    }
    column->addLayout(figures);
    column->addSpacing(14);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    m_model = new BookingAgendaModel(clock, this);
    m_view = new QListView(this);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setUniformItemSizes(false);
    m_view->setAccessibleName(tr("今日行程"));
    // The view does not take ownership in setItemDelegate; the delegate is freed as the view's
    // child.
    m_delegate = new BookingAgendaDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setModel(m_model);
    column->addWidget(m_view, 1);

    m_delegate->serve(
        this, [this](int row) { return m_model->bookingAt(row); },
        [this](const Booking &b) { Q_EMIT openRequested(b); },
        [this](const Booking &b, bool confirm) { Q_EMIT quickRequested(b, confirm); });
    // The busy rings turn while a quick action runs.
    m_spin = new QTimer(this);
    // About twenty repaints a second. The timer is started and stopped by setInputs, so an idle
    // agenda costs none.
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, m_view->viewport(), qOverload<>(&QWidget::update));
}

// Refreshes the whole panel. The date and the figures are worked out from the clock at this
// moment, and the timer only repaints the list, so a new day or a passed time shows in the head
// after the next call.
void BookingAgendaPanel::setInputs(const AgendaInputs &inputs)
{
    m_date->setText(fmtYmdW(taipeiToday(m_clock)));
    const CalendarTodayCounts counts = calendarTodayCounts(inputs.todayBookings, inputs.pending, taipeiNow(m_clock));
    m_figures[0]->setText(QString::number(counts.today));
    m_figures[1]->setText(QString::number(counts.left));
    m_figures[2]->setText(QString::number(counts.checkedIn));
    m_model->setInputs(inputs);
    // The ring runs as long as some booking is busy, so the caller must pass inputs with empty
    // busyIds once the actions are done, or the repainting goes on.
    if (inputs.busyIds.isEmpty())
        m_spin->stop();
    else
        m_spin->start();
}

// The texts as shown, in the order today, left, checked in; each is "0" until the first setInputs.
QStringList BookingAgendaPanel::figures() const
{
    QStringList out;
    for (const QLabel *l : m_figures)
        out << l->text();
    return out;
}

// Before the first setInputs the date is empty, and the result ends with the space.
QString BookingAgendaPanel::headText() const { return tr("今天") + u' ' + m_date->text(); }

} // namespace tovalia

#include "moc_booking_agenda.cpp"

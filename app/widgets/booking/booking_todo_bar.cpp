/*
 * Shows today's booking figures and the bookings waiting for confirmation in one card. Data enters
 * through setInputs(), which refreshes the figures, icon, chip model, note and busy timer from a
 * single AgendaInputs. setPhone() changes only the form: arrange() rebuilds the layout around the
 * same widgets and then applies the kept inputs again. The chips are painted by a delegate from
 * model data, and what the user does on them comes back through its callbacks as the bar's
 * signals.
 */
#include "widgets/booking/booking_todo_bar.h"

#include "core/clock.h"
#include "theme/theme_manager.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/scroll_edge_hints.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QColor bookingsColor() { return currentTokens().groupColor(u"bookings"_s).solid; }

QFont lineFont(int weight) { return appFont(TextStyle{12.5, weight, 0, 1.3}); }

void drawCut(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

// ---- summary line

TodoSummaryLine::TodoSummaryLine(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TodoSummaryLine::setCounts(const CalendarTodayCounts &counts)
{
    m_counts = counts;
    setAccessibleName(m_counts.summary());
    // The size hint follows the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize TodoSummaryLine::sizeHint() const
{
    // Measures the whole line in the bold weight, though at most the last part is painted so,
    // which leaves room for either look.
    const QFontMetricsF bold(lineFont(700));
    return {int(std::ceil(bold.horizontalAdvance(m_counts.summary()))) + 2, 20};
}

QSize TodoSummaryLine::minimumSizeHint() const { return {40, 20}; }

void TodoSummaryLine::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The summary is the plain figures followed by the waiting count.
    const QString full = m_counts.summary();
    // This must match the end of summary() character for character, since the head is found by
    // length alone: with 2 waiting, the last 5 characters are cut off and drawn separately. A
    // change to the wording in one place needs the same change in the other.
    const QString last = tr("待確認 ") + QString::number(m_counts.waiting);
    const QString head = full.left(full.size() - last.size());
    const QFont plain = lineFont(400);
    const qreal headWidth = QFontMetricsF(plain).horizontalAdvance(head);
    // The extra pixel keeps a head that just fits from being elided by rounding.
    drawCut(p, QRectF(0, 0, std::min<qreal>(headWidth + 1, width()), height()), head, plain,
            theme.scheme.onSurfaceVariant);
    const bool waiting = m_counts.waiting > 0;
    drawCut(p, QRectF(headWidth, 0, std::max<qreal>(0, width() - headWidth), height()), last,
            waiting ? lineFont(700) : plain, waiting ? bookingsColor() : theme.scheme.onSurfaceVariant);
}

// ---- chips

QSize PendingChipDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The gap belongs to the cell, not the chip: a 300 px chip gets a 308 px cell, and tappable()
    // leaves the last 8 px out.
    return {m_size.width() + BookingTodoBar::kGap, m_size.height()};
}

QRectF PendingChipDelegate::tappable(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {QPointF(option.rect.topLeft()), QSizeF(m_size)};
}

QRectF PendingChipDelegate::actionsLine(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF chip = tappable(option, index);
    // A 28 px band centred on the chip's height; on a 54 px chip it runs from 13 to 41.
    return {chip.left() + 10, chip.center().y() - 14, chip.width() - 20, 28};
}

void PendingChipDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AppTheme &theme = currentTheme();
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = tappable(option, index);
    QPainterPath path;
    path.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const bool hover = option.state & QStyle::State_MouseOver;
    p.fillPath(path, hover ? theme.scheme.surfaceContainerHigh : theme.scheme.surfaceContainer);
    const bool busy = index.data(AgendaBusyRole).toBool();
    const bool canAct = index.data(AgendaCanActRole).toBool();
    const qreal actions = pendingActionsWidth(busy, canAct);
    // The text gets what the actions leave: with 120 px of actions a 300 px chip keeps 300 - 24 -
    // 120 - 8 = 148 px, and without actions 276 px.
    const QRectF text(chip.left() + 12, chip.top(), std::max<qreal>(0, chip.width() - 24 - actions - (actions > 0 ? 8 : 0)),
                      chip.height());
    // The title ends at the chip's centre and the meta line starts 1 px below it, so the pair
    // stays centred at either chip height.
    drawCut(p, QRectF(text.left(), text.center().y() - 19, text.width(), 19), index.data(Qt::DisplayRole).toString(),
            appFont(TextStyle{13, 700, 0, 1.3}), theme.scheme.onSurface);
    drawCut(p, QRectF(text.left(), text.center().y() + 1, text.width(), 18), index.data(AgendaMetaRole).toString(),
            appFont(TextStyle{12, 400, 0, 1.3}), theme.scheme.onSurfaceVariant);
    paintPendingActions(p, actionsLine(option, index), busy, canAct, hoveredAt(index));
    p.restore();
}

// ---- bar

BookingTodoBar::BookingTodoBar(const Clock &clock, QWidget *parent)
    : AppCard(nullptr, QMargins(20, 0, 16, 0), parent), m_clock(clock)
{
    // The clock is held by reference and must outlive the bar. The widgets are made here once,
    // without a layout for m_box, which arrange() supplies.
    m_box = new QWidget;
    m_lead = new QWidget(m_box);
    auto *lead = new QHBoxLayout(m_lead);
    lead->setContentsMargins(0, 0, 0, 0);
    lead->setSpacing(12);
    m_chip = new IconChip(lineIcon(Icon::check), 36, m_lead);
    lead->addWidget(m_chip);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(tr("今日待辦"), m_lead);
    heading->setFont(appFont(TextStyle{14.5, 700, 0, 1.3}));
    m_line = new TodoSummaryLine(m_lead);
    texts->addWidget(heading);
    texts->addWidget(m_line);
    lead->addLayout(texts);

    m_divider = new QFrame(m_box);
    static_cast<QFrame *>(m_divider)->setFrameShape(QFrame::VLine);
    static_cast<QFrame *>(m_divider)->setFrameShadow(QFrame::Plain);
    m_divider->setForegroundRole(QPalette::Mid);
    m_divider->setFixedHeight(38);

    m_note = new QLabel(m_box);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setFont(appFont(TextStyle{13, 400, 0, 1.3}));
    m_note->setForegroundRole(QPalette::PlaceholderText);

    m_model = new PendingBookingsModel(clock, this);
    m_chips = new QListView(m_box);
    m_chips->setFlow(QListView::LeftToRight);
    m_chips->setWrapping(false);
    m_chips->setFrameShape(QFrame::NoFrame);
    // Hover has to follow the mouse with no button pressed.
    m_chips->setMouseTracking(true);
    m_chips->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chips->setSelectionMode(QAbstractItemView::NoSelection);
    m_chips->setAutoFillBackground(false);
    m_chips->viewport()->setAutoFillBackground(false);
    // Holds because the delegate gives every chip the same size.
    m_chips->setUniformItemSizes(true);
    m_chips->setAccessibleName(tr("待確認"));
    m_delegate = new PendingChipDelegate(m_chips);
    m_chips->setItemDelegate(m_delegate);
    m_chips->setModel(m_model);
    // Sideways without a scroll bar under the chips: the end with more shows a fade and a chevron.
    m_chipHints = new ScrollEdgeHints(m_chips, m_box, {[] { return currentTheme().scheme.surface; }, 0, 0});

    // The delegate knows rows only; the model turns a row into its booking, and the bar passes the
    // result on without acting on it.
    m_delegate->serve(
        this, [this](int row) { return m_model->bookingAt(row); },
        [this](const Booking &b) { Q_EMIT openRequested(b); },
        [this](const Booking &b, bool confirm) { Q_EMIT quickRequested(b, confirm); });
    // Repaints the chips 20 times a second, but only while setInputs() finds busy bookings.
    m_spin = new QTimer(this);
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, m_chips->viewport(), qOverload<>(&QWidget::update));

    setChild(m_box);
    // Comes last because it uses the delegate, list, divider and note, and ends by applying the
    // still empty inputs.
    arrange();
}

void BookingTodoBar::setPhone(bool phone)
{
    if (phone == m_phone)
        return;
    m_phone = phone;
    arrange();
}

void BookingTodoBar::arrange()
{
    // A widget takes a new layout only once the old one is gone. Deleting the layout leaves the
    // widgets alive as children of m_box.
    delete m_box->layout();
    // Gives 58 px chips on the phone and 70 - 16 = 54 px chips in the wide form; the list is 8 px
    // taller than its chips.
    const int chipHeight = m_phone ? kPhoneChipsHeight : kWideHeight - 16;
    m_delegate->setChipSize(QSize(m_phone ? 280 : 300, chipHeight));
    m_chips->setFixedHeight(chipHeight + 8);
    // The view is not told when the delegate's chip size changes, so it must lay its items out
    // anew.
    m_chips->doItemsLayout();
    if (m_phone) {
        setPadding(QMargins(16, 12, 16, 12));
        // Lifts the fixed height that the wide form sets.
        m_box->setMinimumHeight(0);
        m_box->setMaximumHeight(QWIDGETSIZE_MAX);
        auto *column = new QVBoxLayout(m_box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(m_lead);
        column->addWidget(m_chips);
        m_divider->hide();
        m_note->hide();
    } else {
        setPadding(QMargins(20, 0, 16, 0));
        m_box->setFixedHeight(kWideHeight);
        auto *row = new QHBoxLayout(m_box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(m_lead);
        row->addWidget(m_divider);
        row->addWidget(m_chips, 1, Qt::AlignVCenter);
        row->addWidget(m_note, 1);
        m_divider->show();
    }
    // Visibility of the chips and note depends on both the form and the data, so it is settled
    // again here.
    setInputs(m_inputs);
}

void BookingTodoBar::setInputs(const AgendaInputs &inputs)
{
    // Kept for arrange(), which passes this very member back in.
    m_inputs = inputs;
    m_loaded = inputs.loaded;
    m_waiting = !inputs.pending.isEmpty();
    // Counted for the moment of this call; the line does not move on with the clock until inputs
    // are set again.
    m_line->setCounts(calendarTodayCounts(inputs.todayBookings, inputs.pending, taipeiNow(m_clock)));
    if (m_waiting) {
        m_chip->setIcon(lineIcon(Icon::bell));
        // Drops the success colour function that the other branch installs.
        m_chip->setColorFn({});
        m_chip->setGroupKey(u"bookings"_s);
    } else {
        m_chip->setIcon(lineIcon(Icon::check));
        m_chip->setColorFn([] { return currentTokens().success; });
    }
    m_model->setInputs(inputs);
    m_chips->setVisible(m_waiting);
    m_note->setText(m_loaded ? tr("沒有需要確認的預約，一切就緒。") : QString());
    // In the wide form the note and the chips take turns in the same space; the phone form has no
    // note.
    m_note->setVisible(!m_phone && !m_waiting);
    if (inputs.busyIds.isEmpty())
        m_spin->stop();
    else
        m_spin->start();
    // The stripe in paintEvent() depends on m_waiting.
    update();
}

// Asks about visibility relative to the bar, so the answer is right even while the bar itself is
// not on screen.
QString BookingTodoBar::note() const { return m_note->isVisibleTo(this) ? m_note->text() : QString(); }

void BookingTodoBar::paintEvent(QPaintEvent *event)
{
    AppCard::paintEvent(event);
    if (!m_waiting)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Clips the 3 px stripe to the card's inner shape, moved from m_box's coordinates to the
    // bar's, so that it follows the rounded corners.
    p.setClipPath(AppCard::innerShapeFor(m_box).translated(QPointF(m_box->pos())));
    p.fillRect(QRectF(0, 0, 3, height()), bookingsColor());
}

} // namespace tovalia

#include "moc_booking_todo_bar.cpp"

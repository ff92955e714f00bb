/*
 * Shows one week of bookings on the phone: a strip of seven day chips, and the chosen day's active
 * bookings as painted cards. MobileBookingsPage builds the body once the cloud guard and the
 * shop's scope allow it. The body keeps the chosen day and the loaded week; loadWeek() fetches,
 * and refresh() derives the chips, texts, cards and visibility from that state. Loads come from
 * user actions, a timer, a return to the foreground and closed dialogs, so a counter lets only the
 * newest one write its result. The coroutines hold a QPointer to the body and test it after
 * waiting.
 */
#include "mobile/mobile_bookings_page.h"

#include "models/workspace_scope.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "pages/booking/bookings_page.h"
#include "theme/booking_tone.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/mobile_blocks.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QColor muted(const AppTheme &t) { return t.scheme.onSurfaceVariant; }

// Monday 1 … Sunday 7.
int isoWeekday(const QDateTime &day)
{
    // A Sunday comes from dowOf() as 0 and moves to 7 here, so that the week runs from Monday.
    const int dow = dowOf(day);
    return dow == 0 ? 7 : dow;
}

// Compares calendar days, so 23:00 to 01:00 the next morning is one day.
qint64 daysBetween(const QDateTime &from, const QDateTime &to) { return dateOnly(from).daysTo(dateOnly(to)); }

QString hmOf(const QDateTime &wall) { return wall.toString(u"HH:mm"_s); }

} // namespace

// ---- texts

QString mobileWeekSubtitle(const QDateTime &weekStart)
{
    // A week that starts on 29 June gives "6 月 29 日 – 7 月 5 日"; the month is repeated even when
    // both days share it.
    const QDate monday = weekStart.date();
    const QDate sunday = addDays(weekStart, 6).date();
    return MobileBookingsBody::tr("%1 月 %2 日 – %3 月 %4 日")
        .arg(monday.month())
        .arg(monday.day())
        .arg(sunday.month())
        .arg(sunday.day());
}

QString mobileWeekdayChar(const QDateTime &day)
{
    static const QStringList chars{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
    return chars.at(isoWeekday(day) - 1);
}

// Only today and the days next to it get a prefix. Seen on Friday 6 March, the following day reads
// "明天 · 3/7（六）" and the one after it just "3/8（日）".
QString mobileDayTitle(const QDateTime &day, const QDateTime &today)
{
    const QDate d = day.date();
    QString title = QString::number(d.month()) + u'/' + QString::number(d.day()) + u"（"_s + mobileWeekdayChar(day) +
                    u"）"_s;
    switch (daysBetween(today, day)) {
    case 0:
        return MobileBookingsBody::tr("今天 · ") + title;
    case 1:
        return MobileBookingsBody::tr("明天 · ") + title;
    case -1:
        return MobileBookingsBody::tr("昨天 · ") + title;
    default:
        return title;
    }
}

// With 5 active and 2 pending it gives "5 筆 · 2 筆待確認", with none pending "5 筆", and with none
// active an empty text, whatever `pending` is.
QString mobileDayCounts(int active, int pending)
{
    if (active <= 0)
        return {};
    QString text = QString::number(active) + MobileBookingsBody::tr(" 筆");
    if (pending >= 1)
        text += u" · "_s + QString::number(pending) + MobileBookingsBody::tr(" 筆待確認");
    return text;
}

// Goes by the start alone: a booking that runs past midnight counts for the day it began. The
// order of `all` is kept.
QList<Booking> bookingsOnDay(const QList<Booking> &all, const QDateTime &day)
{
    QList<Booking> out;
    for (const Booking &b : all)
        if (sameDay(b.start(), day))
            out.append(b);
    return out;
}

// ---- cards

void MobileBookingCardModel::setBookings(const QList<Booking> &bookings)
{
    // The reset invalidates the indexes a view holds, so a row number means something only until
    // the next refresh().
    beginResetModel();
    m_bookings = bookings;
    endResetModel();
}

// None for a row outside the list, so a click on a row that has gone opens nothing. The result is
// a copy and outlives the next reset.
std::optional<Booking> MobileBookingCardModel::bookingAt(int row) const
{
    if (row < 0 || row >= m_bookings.size())
        return std::nullopt;
    return m_bookings.at(row);
}

int MobileBookingCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_bookings.size());
}

QVariant MobileBookingCardModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model and a row out of range before at() is
    // reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Booking &b = m_bookings.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return b.customerName.isEmpty() ? MobileBookingsBody::tr("顧客") : b.customerName;
    case BookingIdRole:
        return b.id;
    case StartRole:
        return hmOf(b.start());
    case EndRole:
        return hmOf(b.end());
    case DetailRole:
        return b.resourceName.isEmpty() ? b.serviceLabel() : b.serviceLabel() + u" · "_s + b.resourceName;
    case StatusRole:
        return b.status;
    default:
        return {};
    }
}

// BookingStatusChip is a complete type here, which the unique_ptrs in m_chips need in order to
// delete their widgets.
MobileBookingCardDelegate::~MobileBookingCardDelegate() = default;

// Keeps one off-screen chip widget per status, made on first use and afterwards only grabbed as a
// picture. operator[] inserts an empty pointer for a new status, which the test below then fills.
// No layout sizes the chip, so it is resized to its hint by hand.
BookingStatusChip *MobileBookingCardDelegate::chipFor(const QString &status) const
{
    std::unique_ptr<BookingStatusChip> &chip = m_chips[status];
    if (!chip) {
        chip = std::make_unique<BookingStatusChip>(status, true);
        chip->setAttribute(Qt::WA_DontShowOnScreen);
        chip->resize(chip->sizeHint());
    }
    return chip.get();
}

// Lays the card out from both sides: bar, times and text from the left, the chip at the right
// edge. For an item at x 0 the bar starts at 12, the times at 28 and the text at 90; the text ends
// 12 before the chip. save() and restore() keep pen, brush and font changes from reaching the next
// item.
void MobileBookingCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const AppTheme &theme = currentTheme();
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom kGap of the item stays unpainted and forms the space between cards, as the list's
    // own spacing is 0.
    const QRect rect = option.rect.adjusted(0, 0, 0, -kGap);
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, MobileCard::kRadius, MobileCard::kRadius);
    p.fillPath(path, option.state & QStyle::State_MouseOver ? theme.tokens.rowHover : theme.scheme.surface);
    p.setPen(QPen(withAlphaFactor(theme.tokens.border, 0.6), 1));
    p.drawPath(path);

    const QString status = index.data(MobileBookingCardModel::StatusRole).toString();
    const QRectF inner = QRectF(rect).adjusted(12, 12, -12, -12);
    // The status bar.
    p.setPen(Qt::NoPen);
    p.setBrush(BookingTone::of(status).accent);
    p.drawRoundedRect(QRectF(inner.left(), inner.top(), 4, inner.height()), 2, 2);

    // The times.
    const QRectF times(inner.left() + 4 + 12, inner.top(), 50, inner.height());
    p.setPen(theme.scheme.onSurface);
    p.setFont(appFont(TextStyle{15, 700, 0, 1.3}));
    p.drawText(QRectF(times.left(), times.top(), times.width(), 22), Qt::AlignLeft | Qt::AlignVCenter,
               index.data(MobileBookingCardModel::StartRole).toString());
    p.setPen(muted(theme));
    p.setFont(appFont(TextStyle{12, 400, 0, 1.3}));
    p.drawText(QRectF(times.left(), times.top() + 22, times.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               index.data(MobileBookingCardModel::EndRole).toString());

    // The status chip at the right, centred vertically.
    BookingStatusChip *chip = chipFor(status);
    const QSize chipSize = chip->size();
    const QPointF chipAt(inner.right() - chipSize.width(), inner.center().y() - chipSize.height() / 2.0);
    p.drawPixmap(chipAt, chip->grab());

    // The customer and the service.
    const qreal textLeft = times.right() + 12;
    const qreal textWidth = std::max<qreal>(0, chipAt.x() - 12 - textLeft);
    p.setPen(theme.scheme.onSurface);
    const QFont nameFont = appFont(TextStyle{15, 700, 0, 1.3});
    p.setFont(nameFont);
    const QString name = QFontMetricsF(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            textWidth);
    p.drawText(QRectF(textLeft, inner.top(), textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    const QFont detailFont = appFont(TextStyle{13, 400, 0, 1.35});
    p.setFont(detailFont);
    p.setPen(muted(theme));
    const QFontMetricsF fm(detailFont);
    // Two lines at most, the second cut with an ellipsis.
    QString detail = index.data(MobileBookingCardModel::DetailRole).toString();
    QStringList lines;
    // Breaks by character, not by word, since Chinese text has no spaces to break at. With room
    // for 20 equally wide characters, a text of 30 gives lines of 20 and 10; for one of 50 the
    // second line is elided and the loop ends. A text that fits leaves `detail` empty after one
    // pass.
    while (!detail.isEmpty() && lines.size() < 2) {
        if (lines.size() == 1) {
            lines << fm.elidedText(detail, Qt::ElideRight, textWidth);
            break;
        }
        int cut = int(detail.size());
        // Takes at least one character even when that is too wide, so the text gets shorter on
        // each pass.
        while (cut > 1 && fm.horizontalAdvance(detail.left(cut)) > textWidth)
            --cut;
        lines << detail.left(cut);
        detail = detail.mid(cut);
    }
    qreal y = inner.top() + 24;
    for (const QString &line : std::as_const(lines)) {
        p.drawText(QRectF(textLeft, y, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += 18;
    }
    p.restore();
}

// This height must match the one refresh() reckons with for the list, or the last cards would be
// cut off or a gap would follow them.
QSize MobileBookingCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kHeight + kGap};
}

// ---- day chip

MobileDayChip::MobileDayChip(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// m_selected decides the painting, and the button's checked state is set to follow it. The two can
// differ for a moment after a click, which toggles only the checked state.
void MobileDayChip::setDay(const QDateTime &day, bool today, bool selected, int activeCount)
{
    m_day = day;
    m_today = today;
    m_selected = selected;
    m_active = activeCount;
    setChecked(selected);
    const QDate d = day.date();
    setAccessibleName(MobileBookingsBody::tr("%1 月 %2 日，%3 筆預約").arg(d.month()).arg(d.day()).arg(activeCount));
    update();
}

QString MobileDayChip::topLine() const { return m_today ? MobileBookingsBody::tr("今天") : mobileWeekdayChar(m_day); }

void MobileDayChip::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 0, -2, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? theme.scheme.inverseSurface : theme.scheme.surface);
    p.drawRoundedRect(box, 14, 14);
    const QColor fg = m_selected ? theme.scheme.onInverseSurface : theme.scheme.onSurface;
    p.setPen(m_selected ? fg : muted(theme));
    p.setFont(appFont(TextStyle{11, 500, 0, 1.2}));
    p.drawText(QRectF(box.left(), box.top() + 8, box.width(), 15), Qt::AlignCenter, topLine());
    p.setPen(fg);
    p.setFont(appFont(TextStyle{17, 700, 0, 1.2}));
    p.drawText(QRectF(box.left(), box.top() + 23, box.width(), 22), Qt::AlignCenter, QString::number(m_day.date().day()));
    if (m_active > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_selected ? QColor(0x3D, 0xD6, 0x8C) : theme.scheme.primary);
        p.drawEllipse(QRectF(box.center().x() - 2.5, box.top() + 50, 5, 5));
    }
}

// ---- body

MobileBookingsBody::MobileBookingsBody(WorkspaceController *ws, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_clock(ws && ws->clock() ? ws->clock() : SystemClock::instance())
{
    // The shop's store, which its scope holds: the page builds a body only while the scope is open.
    m_data = WorkspaceScope::of(ws)->bookings();
    // The day comes from the workspace's clock in Taipei time, not from the device's own time
    // zone.
    m_selected = taipeiToday(*m_clock);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title, with the reload and "新增".
    auto *top = new QWidget(this);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 16, 16, 8);
    topColumn->setSpacing(12);
    auto *actions = new QWidget(top);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, actions);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startDetached(loadWeek(false), "phone bookings reload"); });
    actionRow->addWidget(m_refresh);
    // The permission is looked at once, while the body is built; refresh() does not touch the
    // button.
    if (ws && ws->can(u"bookings.all"_s)) {
        m_add = filledButton(tr("新增"), actions);
        m_add->setIcon(lineIcon(Icon::add, [] { return currentScheme().onPrimary; }));
        connect(m_add, &QPushButton::clicked, this, &MobileBookingsBody::createBooking);
        actionRow->addWidget(m_add);
    }
    m_title = new MobilePageTitle(tr("預約"), {}, actions, top);
    topColumn->addWidget(m_title);

    // The week strip.
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    QToolButton *previous = iconButton(lineIcon(Icon::chevronLeft), tr("上一週"), 20, top);
    // Seven days back keeps the weekday and always lands in another week, so selectDay() loads it.
    connect(previous, &QToolButton::clicked, this, [this] { selectDay(addDays(m_selected, -7)); });
    strip->addWidget(previous);
    for (int i = 0; i < 7; ++i) {
        auto *chip = new MobileDayChip(top);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            // The click has already toggled the checkable button. This puts the checked state back
            // to the real selection, so a tap on the chosen day does not uncheck it; selectDay()
            // then moves the selection.
            chip->setChecked(chip->isSelectedDay());
            selectDay(chip->day());
        });
        m_chips[i] = chip;
        strip->addWidget(chip, 1);
    }
    QToolButton *next = iconButton(lineIcon(Icon::chevronRight), tr("下一週"), 20, top);
    connect(next, &QToolButton::clicked, this, [this] { selectDay(addDays(m_selected, 7)); });
    strip->addWidget(next);
    topColumn->addLayout(strip);

    // The day header.
    auto *dayRow = new QHBoxLayout;
    dayRow->setContentsMargins(0, 4, 0, 0);
    m_dayTitle = new KitText({}, TextStyle{17, 700, 0, 1.3}, top);
    m_counts = new KitText({}, TextStyle{13, 500, 0, 1.3}, top);
    m_counts->setColorFn(muted);
    m_todayButton = textButton(tr("回到今天"), top);
    connect(m_todayButton, &QPushButton::clicked, this, [this] { selectDay(today()); });
    dayRow->addWidget(m_dayTitle, 1);
    dayRow->addWidget(m_counts);
    dayRow->addWidget(m_todayButton);
    topColumn->addLayout(dayRow);
    outer->addWidget(top);

    m_progress = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator, as a load reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    outer->addWidget(m_progress);

    // The list.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    m_errorCallout = new Callout({}, StatusTone::danger, content);
    m_errorCallout->setIcon(lineIcon(Icon::cloudOff));
    column->addWidget(m_errorCallout);
    auto *emptyText = new KitText(tr("這天沒有預約"), TextStyle{14, 400, 0, 1.4});
    emptyText->setColorFn(muted);
    emptyText->setTextAlignment(Qt::AlignCenter);
    m_empty = new MobileCard(emptyText, QMargins(16, 24, 16, 24), content);
    column->addWidget(m_empty);
    m_cards = new MobileBookingCardModel(this);
    m_list = new QListView(content);
    m_list->setModel(m_cards);
    m_list->setItemDelegate(new MobileBookingCardDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(0);
    // The list does not scroll by itself: refresh() makes it as tall as its cards, and the outer
    // scroll area moves callout, cards and notes together.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { openCard(index.row()); });
    column->addWidget(m_list);
    m_cancelled = new KitText({}, TextStyle{12, 400, 0, 1.4}, content);
    m_cancelled->setColorFn(muted);
    m_cancelled->setTextAlignment(Qt::AlignCenter);
    column->addWidget(m_cancelled);
    column->addWidget(new MobileDesktopNote(tr("服務項目、營業時間與預約規則請在電腦版設定"), content));
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Start: lifecycle, the store, the week, the timer, the open request.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &MobileBookingsBody::onApplicationState);
    startDetached(m_data->loadMeta(true), "phone bookings store");
    refresh();
    startDetached(loadWeek(false), "phone bookings week");
    m_timer = new QTimer(this);
    m_timer->setInterval(kReloadMs);
    connect(m_timer, &QTimer::timeout, this, &MobileBookingsBody::onReloadTimer);
    m_timer->start();
    OpenRequest &open = BookingsPage::openRequest();
    connect(&open, &OpenRequest::changed, this, &MobileBookingsBody::serveOpenRequest);
    // The signal of a request made before this body existed went unheard. The zero timer serves it
    // after the constructor has returned and the page has put the body into its layout; if the
    // body is destroyed first, the call is dropped.
    if (open.pending())
        QTimer::singleShot(0, this, &MobileBookingsBody::serveOpenRequest);
}

MobileBookingsBody::~MobileBookingsBody()
{
    m_timer->stop();
    m_data = nullptr;
}

QDateTime MobileBookingsBody::today() const { return taipeiToday(*m_clock); }

QDateTime MobileBookingsBody::weekStart() const { return weekStartOf(m_selected); }

// A quiet load shows no progress bar of its own, but its failure still brings up the callout. When
// it overtakes a load that does show the bar, the bar stays until the newest run ends. A failure
// keeps the bookings already held, so their cards remain below the error.
QCoro::Task<void> MobileBookingsBody::loadWeek(bool quiet)
{
    QPointer<MobileBookingsBody> self(this);
    // With runs 4 and 5 under way the counter is 5: run 4 is dropped whether it succeeds or fails,
    // even if it answers last.
    const int run = ++m_loadCounter;
    const QDateTime start = weekStart();
    if (!quiet) {
        m_loading = true;
        refresh();
    }
    QList<Booking> loaded;
    QString failure;
    bool ok = false;
    try {
        auto fetch = m_data->fetchBookings(start, addDays(start, 6));
        loaded = co_await fetch;
        ok = true;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    // `self` is tested first, because m_loadCounter is a member and cannot be read once the body
    // is gone.
    if (!self || run != m_loadCounter)
        co_return;
    m_loading = false;
    if (ok) {
        m_bookings = loaded;
        m_error.reset();
    } else {
        m_error = failure;
    }
    refresh();
}

// The old week is read before m_selected changes, since weekStart() depends on it. Going from
// Tuesday to Friday of one week only redraws from the bookings held; a day in another week starts
// a load.
void MobileBookingsBody::selectDay(const QDateTime &day)
{
    const QDateTime previousWeek = weekStart();
    m_selected = dateOnly(day);
    if (weekStart() != previousWeek)
        startDetached(loadWeek(false), "phone bookings week");
    else
        refresh();
}

void MobileBookingsBody::onReloadTimer() { startDetached(loadWeek(true), "phone bookings reload"); }

void MobileBookingsBody::onApplicationState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        startDetached(loadWeek(true), "phone bookings resume");
}

void MobileBookingsBody::openCard(int row)
{
    if (const std::optional<Booking> booking = m_cards->bookingAt(row))
        startDetached(runOpenCard(*booking), "phone bookings detail");
}

void MobileBookingsBody::createBooking() { startDetached(runCreate(), "phone bookings create"); }

// `booking` is taken by value into the coroutine's frame, because a reload can replace the model's
// rows while the dialog is open. The quiet reload afterwards runs whatever was done in the dialog.
QCoro::Task<void> MobileBookingsBody::runOpenCard(Booking booking)
{
    QPointer<MobileBookingsBody> self(this);
    // The load started by the constructor may not have finished yet when a card is tapped.
    if (!m_data->loaded()) {
        auto load = m_data->loadMeta(false);
        co_await load;
        if (!self)
            co_return;
    }
    // The copy keeps the callable alive in this frame for as long as its dialog is awaited, even
    // if current() changes meanwhile.
    const BookingPageDialogs::Detail detail = BookingPageDialogs::current().detail;
    auto shown = detail(this, m_data, std::move(booking));
    co_await shown;
    if (!self)
        co_return;
    auto reload = loadWeek(true);
    co_await reload;
}

// The dialog gets the day that is selected when it is made, which may have changed during
// loadMeta(). Unlike after the detail dialog, the week is reloaded only when a booking was
// created.
QCoro::Task<void> MobileBookingsBody::runCreate()
{
    QPointer<MobileBookingsBody> self(this);
    if (!m_data->loaded()) {
        auto load = m_data->loadMeta(false);
        co_await load;
        if (!self)
            co_return;
    }
    const BookingPageDialogs::Create create = BookingPageDialogs::current().create;
    auto dialog = create(this, m_data, std::nullopt, m_selected);
    const bool created = co_await dialog;
    if (!self || !created)
        co_return;
    auto reload = loadWeek(true);
    co_await reload;
}

// Reached from both the request's signal and the constructor's zero timer, so the second call may
// find nothing pending.
void MobileBookingsBody::serveOpenRequest()
{
    OpenRequest &request = BookingsPage::openRequest();
    if (!request.pending())
        return;
    const qint64 id = *request.take();
    startDetached(runOpenRequest(id), "phone bookings open request");
}

// Moves to the booking's day first, so that the list behind the dialog matches it. An id that
// yields no booking ends without a message. Errors thrown in runOpenCard() arrive here as well,
// since awaiting its task rethrows them.
QCoro::Task<void> MobileBookingsBody::runOpenRequest(qint64 bookingId)
{
    QPointer<MobileBookingsBody> self(this);
    QString failure;
    try {
        auto fetch = m_data->bookingToOpen(bookingId);
        std::optional<Booking> booking = co_await fetch;
        if (!self || !booking)
            co_return;
        selectDay(booking->start());
        auto open = runOpenCard(std::move(*booking));
        co_await open;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    if (!failure.isEmpty() && self)
        showBookingSnack(this, tr("無法開啟這筆預約：") + failure, std::nullopt, true);
}

// Works from m_selected, m_bookings, m_loading, m_error and the clock, and starts no request, so
// it can be repeated freely. Today is read anew, so a passed midnight shows at the next call.
// Bookings of another week match no chip: after a change of week the counts are 0 until the new
// bookings arrive.
void MobileBookingsBody::refresh()
{
    const QDateTime now = today();
    const QDateTime start = weekStart();
    m_title->setSubtitle(mobileWeekSubtitle(start));
    for (int i = 0; i < 7; ++i) {
        const QDateTime day = addDays(start, i);
        int active = 0;
        for (const Booking &b : bookingsOnDay(m_bookings, day))
            active += b.isInactive() ? 0 : 1;
        m_chips[i]->setDay(day, sameDay(day, now), sameDay(day, m_selected), active);
    }

    // Of four bookings, one pending and one inactive, three become cards and the last line speaks
    // of 1 cancelled. If the day is today, the header reads "3 筆 · 1 筆待確認".
    const QList<Booking> ofDay = bookingsOnDay(m_bookings, m_selected);
    QList<Booking> active;
    int pending = 0;
    for (const Booking &b : ofDay) {
        if (b.isInactive())
            continue;
        active.append(b);
        pending += b.status == u"pending"_s ? 1 : 0;
    }
    const qsizetype inactive = ofDay.size() - active.size();

    m_dayTitle->setText(mobileDayTitle(m_selected, now));
    const bool isToday = sameDay(m_selected, now);
    // The count and the button back to today take turns: the first shows on today, the second on
    // other days.
    m_counts->setText(isToday ? mobileDayCounts(int(active.size()), pending) : QString());
    m_counts->setVisible(isToday);
    m_todayButton->setVisible(!isToday);
    m_progress->setVisible(m_loading);

    m_errorCallout->setVisible(m_error.has_value());
    if (m_error)
        m_errorCallout->setMessage(tr("暫時無法讀取預約：") + *m_error);
    // An empty day is claimed only when no load with a progress bar is under way and the last
    // result was not an error.
    m_empty->setVisible(!m_loading && !m_error && active.isEmpty());
    m_cards->setBookings(active);
    m_list->setVisible(!active.isEmpty());
    m_list->setFixedHeight(int(active.size()) * (MobileBookingCardDelegate::kHeight + MobileBookingCardDelegate::kGap));
    m_cancelled->setVisible(inactive > 0);
    m_cancelled->setText(inactive > 0 ? tr("另有 %1 筆已取消").arg(inactive) : QString());
}

// ---- page

MobileBookingsPage::MobileBookingsPage(WorkspaceController *ws, QWidget *parent) : QWidget(parent), m_ws(ws)
{
    m_host = new QWidget;
    auto *hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_guard = new CloudGuard(ws, lineIcon(Icon::calendar), tr("預約"),
                             {tr("顧客在 LINE 裡直接預約"), tr("確認、改期、取消一鍵完成"), tr("自動提醒顧客")}, m_host,
                             this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &MobileBookingsPage::startBodyWhenAllowed);
    // The signal tells only of later changes, so the present state is checked once by hand.
    startBodyWhenAllowed();
}

// Called on each change of the workspace but builds a single body, as m_body stops the later
// calls. m_ws is tested before it is dereferenced. The body's constructor uses the scope's store
// and starts loading at once, so it must not run before these checks pass.
void MobileBookingsPage::startBodyWhenAllowed()
{
    // Without the shop's scope there is no store to show: nothing is built.
    if (m_body || !m_ws || cloudGuardDecision(*m_ws) != GuardView::page || !WorkspaceScope::of(m_ws.data()))
        return;
    m_body = new MobileBookingsBody(m_ws, m_host);
    m_host->layout()->addWidget(m_body);
}

} // namespace tovalia

#include "moc_mobile_bookings_page.cpp"

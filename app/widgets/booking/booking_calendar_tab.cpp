/*
 * Shows bookings for one week or one day and lets staff open, confirm, reject, create and announce
 * from there. Mode and anchor day choose the range; load() fetches bookings, closures and the
 * to-do lists for it, stores them in members, and rebuild() redraws the toolbar, card and agenda
 * from those members. User actions change a member first, then rebuild at once and, where the
 * range changes, load again. Requests run as detached coroutines, so a newer load makes an older
 * one drop its results, and code after a wait checks that the widget still exists before touching
 * it.
 */
#include "widgets/booking/booking_calendar_tab.h"
#include "models/booking/schedule_models.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_agenda.h"
#include "widgets/booking/booking_calendar_toolbar.h"
#include "widgets/booking/booking_create_dialog.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_detail_panel.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_todo_bar.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/booking/open_slots_push_dialog.h"
#include "widgets/common/date_time_pickers.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The order here is the order of the toolbar's type choices, since typesInUse() walks this array
// and not the resources.
constexpr ResourceType kTypes[] = {ResourceType::staff, ResourceType::room, ResourceType::seat,
                                   ResourceType::equipment, ResourceType::other};

// Every item of a layout and the widgets they hold.
// The legend's sample of the closed and off hours: the grid's hatch, closer together.
class HatchSwatch final : public QWidget {
public:
    explicit HatchSwatch(QWidget *parent) : QWidget(parent) { setFixedSize(16, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Read on each paint, so the swatch takes the colours of the current theme whenever it is
        // redrawn.
        const AppTokens &t = currentTokens();
        BookingHatchPainter{t.borderStrong, withAlphaFactor(t.borderStrong, 0.12), 4}.paint(p, QRectF(rect()));
    }
};

} // namespace

// Builds every widget before the first rebuild(), which writes to nearly all of them without null
// checks. `data` may be null: nothing is connected then, load() returns at once and the
// placeholder stays. Without a clock the system clock is used.
BookingCalendarTab::BookingCalendarTab(BookingStore *data, QWidget *parent, const Clock *clock)
    : QWidget(parent), m_data(data), m_clock(clock ? clock : SystemClock::instance())
{
    m_anchor = taipeiToday(*m_clock);
    // The tab has no size of its own yet, so the first top-level window stands in for it: under
    // 600 px wide the calendar starts with one day instead of a week.
    const auto windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty() && windows.first()->width() < 600)
        m_mode = CalendarMode::day;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bar: the page's width, and with it the header's, never depends on the height; the
    // phone layout scrolls by wheel and touch as a phone list does.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_push = outlinedButton(tr("推播空檔"));
    m_push->setIcon(lineIcon(Icon::megaphone));
    connect(m_push, &QPushButton::clicked, this, &BookingCalendarTab::pushOpenSlots);
    m_create = filledButton(tr("新增預約"));
    m_create->setIcon(lineIcon(Icon::add, QColor(Qt::white)));
    connect(m_create, &QPushButton::clicked, this, &BookingCalendarTab::create);
    m_header = new BookingPageHeader(tr("預約日曆"), tr("顧客在 LINE 與店家建立的預約，依週或依人員／資源檢視。"),
                                     {m_push, m_create}, BookingStoreScope(data), page);
    column->addWidget(m_header);

    auto *content = new QWidget(page);
    m_content = content;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(32, 0, 32, 24);
    body->setSpacing(0);
    column->addWidget(content, 1);
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false); // setWidget turns the fill on

    m_toolbar = new BookingCalendarToolbar(content);
    connect(m_toolbar, &BookingCalendarToolbar::stepRequested, this, &BookingCalendarTab::step);
    connect(m_toolbar, &BookingCalendarToolbar::todayRequested, this, &BookingCalendarTab::goToday);
    connect(m_toolbar, &BookingCalendarToolbar::dateRequested, this, &BookingCalendarTab::pickDate);
    connect(m_toolbar, &BookingCalendarToolbar::modeRequested, this, &BookingCalendarTab::setMode);
    connect(m_toolbar, &BookingCalendarToolbar::showCancelledChanged, this, &BookingCalendarTab::setShowCancelled);
    // The toolbar sends a plain int; anything below zero means no filter, other values are cast
    // straight to ResourceType.
    connect(m_toolbar, &BookingCalendarToolbar::typeFilterChosen, this, [this](int type) {
        setTypeFilter(type < 0 ? std::nullopt : std::optional<ResourceType>(ResourceType(type)));
    });
    connect(m_toolbar, &BookingCalendarToolbar::refreshRequested, this, &BookingCalendarTab::refresh);
    body->addWidget(m_toolbar);
    body->addSpacing(12);

    // The to-do bar where the agenda panel has no room.
    m_todo = new BookingTodoBar(*m_clock, content);
    connect(m_todo, &BookingTodoBar::openRequested, this, &BookingCalendarTab::openBooking);
    connect(m_todo, &BookingTodoBar::quickRequested, this, &BookingCalendarTab::startQuick);
    body->addWidget(m_todo);
    m_todoGap = new QWidget(content);
    m_todoGap->setFixedHeight(12);
    body->addWidget(m_todoGap);

    // Holds the stale banner, which rebuildToolbar() creates anew or removes; hidden while empty
    // so that its 8 px bottom margin takes no room.
    m_staleHost = new QWidget(content);
    auto *staleLayout = new QVBoxLayout(m_staleHost);
    staleLayout->setContentsMargins(0, 0, 0, 8);
    m_staleHost->hide();
    body->addWidget(m_staleHost);

    // The calendar card: placeholder, error, or the grid with its legend.
    m_card = new QStackedWidget(content);
    m_placeholder = new BookingCalendarPlaceholder(m_card);
    m_errorHost = new QWidget(m_card);
    auto *errorLayout = new QVBoxLayout(m_errorHost);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_gridPage = new QWidget(m_card);
    auto *gridLayout = new QVBoxLayout(m_gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(8);
    m_grid = new BookingCalendarGrid(*m_clock, m_gridPage);
    gridLayout->addWidget(m_grid, 1);
    m_legendHost = new QWidget(m_gridPage);
    auto *legendLayout = new QHBoxLayout(m_legendHost);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(m_legendHost);
    m_card->addWidget(m_placeholder);
    m_card->addWidget(m_errorHost);
    m_card->addWidget(m_gridPage);
    // The card, and beside it from 1,060 px of content the agenda panel.
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_cardFrame = new AppCard(m_card, QMargins(0, 0, 0, 0), content);
    row->addWidget(m_cardFrame, 1);
    m_agendaPanel = new BookingAgendaPanel(*m_clock);
    connect(m_agendaPanel, &BookingAgendaPanel::openRequested, this, &BookingCalendarTab::openBooking);
    connect(m_agendaPanel, &BookingAgendaPanel::quickRequested, this, &BookingCalendarTab::startQuick);
    m_agenda = new AppCard(m_agendaPanel, QMargins(16, 16, 12, 8), content);
    m_agenda->setFixedWidth(288);
    row->addWidget(m_agenda);
    body->addLayout(row, 1);

    // The empty card over the grid.
    auto *emptyBox = new QWidget(m_gridPage);
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(8);
    auto *emptyChip = new IconChip(lineIcon(Icon::calendar), 40, emptyBox);
    emptyChip->setGroupKey(u"bookings"_s);
    emptyLayout->addWidget(emptyChip, 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel(emptyBox);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(appFont(TextStyle{15.5, 700, 0, 1.3}));
    auto *emptyText = new QLabel(tr("顧客在 LINE 預約、或由店家新增後，會出現在日曆上。"), emptyBox);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addWidget(emptyText);
    auto *emptyCreate = outlinedButton(tr("新增預約"), emptyBox);
    emptyCreate->setIcon(lineIcon(Icon::add));
    emptyCreate->setObjectName(u"emptyCreate"_s);
    connect(emptyCreate, &QPushButton::clicked, this, &BookingCalendarTab::create);
    emptyLayout->addSpacing(4);
    emptyLayout->addWidget(emptyCreate, 0, Qt::AlignHCenter);
    // A child of the grid page but in none of its layouts, so it can float over the grid.
    // placeEmptyCard() therefore has to give it its geometry by hand.
    auto *emptyCard = new AppCard(emptyBox, QMargins(24, 20, 24, 20), m_gridPage);
    emptyCard->setMaximumWidth(340);
    m_empty = emptyCard;
    m_empty->hide();

    // Reloads started here are silent: an error already on screen stays until the new result is
    // in, instead of vanishing and coming back.
    m_reload = new BookingVisibleReload(data, this, [this] { startDetached(load(true), "calendar reload"); });
    if (data) {
        connect(data, &BookingStore::changed, this, &BookingCalendarTab::onData);
        connect(data->scheduleRevision(), &IntNotifier::valueChanged, this, &BookingCalendarTab::onData);
    }
    // Draws the placeholder state first. load() then starts the first fetch, and ensureSchedules()
    // does nothing yet if the store is not loaded; onData() tries that again later.
    rebuild();
    layoutByWidth();
    startDetached(load(), "calendar load");
    startDetached(ensureSchedules(), "calendar schedules");
}

BookingCalendarTab::~BookingCalendarTab() = default;

void BookingCalendarTab::setShown(bool shown) { m_reload->setShown(shown); }

void BookingCalendarTab::setMode(CalendarMode mode)
{
    m_mode = mode;
    rebuild();
    startDetached(load(), "calendar load");
}

void BookingCalendarTab::setAnchor(const QDateTime &day)
{
    m_anchor = dateOnly(day);
    rebuild();
    startDetached(load(), "calendar load");
}

void BookingCalendarTab::step(int direction)
{
    // A step is a whole week in week mode and one day otherwise: from the 10th, direction -1 gives
    // the 3rd or the 9th.
    setAnchor(addDays(m_anchor, direction * (m_mode == CalendarMode::week ? 7 : 1)));
}

void BookingCalendarTab::goToday() { setAnchor(taipeiToday(*m_clock)); }

void BookingCalendarTab::openDay(const QDateTime &day)
{
    // Sets the anchor directly rather than through setAnchor(), so that day and mode change
    // together and setMode() starts a single load for the final range.
    m_anchor = dateOnly(day);
    setMode(CalendarMode::day);
}

void BookingCalendarTab::setShowCancelled(bool on)
{
    // No load is needed: m_bookings keeps the cancelled bookings too, and visibleBookings()
    // filters them on each rebuild.
    m_showCancelled = on;
    rebuild();
}

void BookingCalendarTab::setTypeFilter(std::optional<ResourceType> type)
{
    // Only the day view's columns use the filter; in week mode it is kept and shows its effect on
    // switching to a day.
    m_typeFilter = type;
    rebuild();
}

void BookingCalendarTab::refresh()
{
    startDetached(load(), "calendar load");
    startDetached(ensureSchedules(true), "calendar schedules");
}

// Fetches all that the tab shows for the current mode and anchor, then replaces it in one go. A
// failed fetch of bookings leaves the earlier data in place and sets m_error; with earlier data
// that becomes the stale banner, without it the error view.
QCoro::Task<void> BookingCalendarTab::load(bool silent)
{
    QPointer self(this);
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    // Numbers this load so that only the latest may write. If load 5 is still waiting when a step
    // starts load 6, load 5 finds m_loadSeq at 6 when it finishes and returns, leaving m_loading
    // set for load 6 to clear.
    const int seq = ++m_loadSeq;
    const std::pair<QDateTime, QDateTime> shown = calendarRange(m_mode, m_anchor);
    const QDateTime from = shown.first;
    const QDateTime to = shown.second;
    m_loading = true;
    if (!silent)
        m_error.reset();
    rebuild();

    const QDateTime today = taipeiToday(*m_clock);
    // Pending bookings are looked up at least 30 days ahead: a limit of 14 days still searches 30,
    // a limit of 60 searches 60.
    const qint64 ahead = std::max<qint64>(30, data->booking().maxDaysAhead);
    // The four requests run together; each is awaited into its own result.
    auto rangeTask = data->fetchBookings(from, to);
    auto closuresTask = data->fetchClosures(from, to);
    auto pendingTask = data->fetchBookings(today, addDays(today, ahead), u"pending"_s);
    auto todayTask = data->fetchBookings(today, today);
    // Keeps the first failure only, so one message is shown even if several requests fail.
    std::optional<QString> failure;
    QList<Booking> range;
    QList<Closure> closures;
    QList<Booking> pending;
    QList<Booking> todays;
    try {
        range = co_await rangeTask;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    try {
        closures = co_await closuresTask;
    } catch (const std::exception &) {
        closures.clear(); // no closures shown, not an error
    }
    try {
        pending = co_await pendingTask;
    } catch (const std::exception &e) {
        if (!failure)
            failure = bookingErrorText(e);
    }
    try {
        todays = co_await todayTask;
    } catch (const std::exception &e) {
        if (!failure)
            failure = bookingErrorText(e);
    }
    // Checked after the last wait and before any member is touched, since the widget may have been
    // destroyed or a newer load started during any of the four waits.
    if (!self || seq != m_loadSeq)
        co_return;
    m_loading = false;
    if (failure) {
        m_error = failure;
    } else {
        // Bookings, closures and both to-do lists change together, so the grid and the agenda
        // never mix results of two loads.
        m_bookings = range;
        m_closures = closures;
        // The status is checked again here, so the to-do list holds nothing but pending bookings
        // whatever the request returned.
        m_pending.clear();
        for (const Booking &b : std::as_const(pending))
            if (b.status == u"pending"_s)
                m_pending.append(b);
        m_todayBookings = todays;
        m_error.reset();
    }
    rebuild();
}

// Builds the text of the reject dialog: name, day and time on the first line, the consequence on
// the second. The clause about notifying the customer is added only if the booking came from that
// channel.
QString BookingCalendarTab::rejectMessage(const Booking &booking)
{
    const QDateTime start = booking.start();
    QString message = booking.customerName + tr("・") + fmtMdW(start) + u' ' + fmtHm(start) + u'\n'
        + tr("拒絕後時段會釋出");
    if (booking.fromLine())
        message += tr("，並以 LINE 通知顧客");
    return message + tr("。");
}

// Confirms or rejects one booking from the to-do lists. The booking is taken by value because the
// coroutine goes on after startQuick() has returned and its reference may be gone. A booking whose
// id is in m_busyIds is ignored, so a second click during the request does nothing.
QCoro::Task<void> BookingCalendarTab::quick(Booking booking, bool confirm)
{
    QPointer self(this);
    QPointer<BookingStore> data = m_data;
    if (!data || m_busyIds.contains(booking.id))
        co_return;
    std::optional<QString> reason;
    // Only a rejection asks for a reason; a confirmation goes ahead with none.
    if (!confirm) {
        BookingReasonDialog *dialog =
            askBookingReason(this, tr("拒絕這筆預約？"), rejectMessage(booking), tr("拒絕預約"),
                             {tr("該時段已客滿"), tr("人員或場地臨時無法服務"), tr("店家臨時休息")});
        auto asked = answerOf(dialog);
        reason = co_await asked;
        // Stops if the dialog was dismissed without a reason, or if the tab or the store went away
        // while it was open. The booking is not marked busy yet, so there is nothing to undo.
        if (!self || !reason || !data)
            co_return;
    }
    // Marked before the request starts and drawn at once: rebuildToday() hands the busy ids to
    // both to-do views.
    m_busyIds.insert(booking.id);
    rebuild();
    const QString name = booking.customerName;
    std::optional<QString> failure;
    try {
        auto task = data->setStatus(booking, confirm ? u"confirmed"_s : u"rejected"_s, reason);
        co_await task;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        showBookingSnack(this, *failure, std::nullopt, true);
        if (data)
            data->markChanged();
    } else {
        showBookingSnack(this, (confirm ? tr("已確認 ") : tr("已拒絕 ")) + name + tr(" 的預約"));
    }
    // Reached after success and failure alike, because the exception was caught above; otherwise
    // the booking would stay busy and refuse further actions.
    m_busyIds.remove(booking.id);
    rebuild();
}

// Asks the store for all schedules once. Without `force` later calls return at once; refresh()
// passes it to fetch again. A store that is not loaded leaves the flag unset, so onData() can
// retry.
QCoro::Task<void> BookingCalendarTab::ensureSchedules(bool force)
{
    QPointer self(this);
    QPointer<BookingStore> data = m_data;
    if (!data || !data->loaded() || (m_schedulesRequested && !force))
        co_return;
    // Set before the wait, so that an onData() arriving while the schedules load does not start a
    // second request.
    m_schedulesRequested = true;
    auto task = data->loadAllSchedules(force);
    co_await task;
}

// Redraws from what the store and the members hold now, without fetching bookings. It also starts
// the schedule load that the constructor had to skip if the store was not loaded then.
void BookingCalendarTab::onData()
{
    rebuild();
    if (m_data && !m_schedulesRequested && m_data->loaded())
        startDetached(ensureSchedules(), "calendar schedules");
}

// Gathers a snapshot of resources, services, closures and schedules for the layout functions.
// Without a store it is empty.
CalendarSource BookingCalendarTab::source() const
{
    CalendarSource s;
    if (!m_data)
        return s;
    s.resources = m_data->resources();
    s.services = m_data->services();
    s.closures = m_closures;
    // owners() is asked of `s` itself, so its resources and services are filled in first. An owner
    // whose schedule is not cached yet gets no entry.
    for (const ScheduleOwnerKey &owner : s.owners())
        if (const auto items = m_data->cachedSchedule(owner.first, owner.second))
            s.schedules.insert(owner, ScheduleDraft::fromItems(*items));
    return s;
}

int BookingCalendarTab::gutter() const { return width() < kPhoneBelow ? 16 : width() < 900 ? 24 : 32; }

// The width between the gutters, taken from the tab and not from the card: a 1200 px tab with 32
// px gutters gives 1136. Where the agenda is shown, its 288 px and the 16 px spacing come out of
// this.
qreal BookingCalendarTab::cardWidth() const { return width() - 2 * gutter(); }

// Turns the loaded data into the grid's columns, hours and sizes. Returns none until a load has
// succeeded for the first time.
std::optional<CalendarGridInputs> BookingCalendarTab::gridInputs() const
{
    if (!m_bookings)
        return std::nullopt;
    const CalendarSource src = source();
    const QList<Booking> visible = visibleBookings(*m_bookings, m_showCancelled);
    const auto [from, to] = calendarRange(m_mode, m_anchor);
    QList<QDateTime> days;
    // The last day is included, so a day range whose two ends are equal still gives one day.
    for (QDateTime d = from; d <= to; d = addDays(d, 1))
        days.append(d);

    CalendarGridInputs in;
    // The callbacks are kept by the grid and run later, after this const method has ended. They
    // need a non-const tab to call openDay() and openBooking(), and the QPointer turns them into
    // no-ops once the tab is gone.
    QPointer<BookingCalendarTab> self(const_cast<BookingCalendarTab *>(this));
    if (m_mode == CalendarMode::week) {
        in.columns = weekColumns(src, from, visible, [self](CalendarColumn &c, const QDateTime &day) {
            c.onHeaderTap = [self, day] {
                if (self)
                    self->openDay(day);
            };
            c.tooltip = tr("查看 ") + fmtMdW(day) + tr(" 的日檢視");
        });
    } else {
        in.columns = dayColumns(src, from, visible, m_typeFilter, [](const Resource &r) { return resourceColor(r); });
    }
    // The hours shown depend on the visible bookings too, so showing cancelled ones can change the
    // range.
    std::tie(in.startMinute, in.endMinute) = calendarTimeRange(src, days, visible);
    in.onOpen = [self](const Booking &b) {
        if (self)
            self->openBooking(b);
    };
    // Depends only on mode and anchor, so a rebuild for new data keeps the user's scroll position,
    // while another week or day scrolls afresh.
    in.scrollKey = calendarScrollKey(m_mode, m_anchor);
    // True from a card width of 568 px. resizeEvent() uses the same expression to decide when to
    // rebuild, so the two must change together.
    const bool wide = cardWidth() + 32 >= 600;
    in.hourHeight = m_mode == CalendarMode::week ? 56 : 64;
    // A wide week passes 0 and its columns share the width; a narrow one keeps 64 px per day. Day
    // columns keep at least 168 or 132 px, and the grid scrolls sideways when they do not fit.
    in.minColumnWidth = m_mode == CalendarMode::week ? (wide ? 0 : 64) : (wide ? 168 : 132);
    return in;
}

QDateTime BookingCalendarTab::pushDay() const { return calendarPushDay(m_mode, m_anchor, taipeiToday(*m_clock)); }

void BookingCalendarTab::rebuild()
{
    rebuildToolbar();
    rebuildCard();
    rebuildToday();
}

QString BookingCalendarTab::todoLine() const { return m_todo->summary(); }

// Both to-do views get the same inputs although layoutByWidth() shows one at a time, so a resize
// can switch between them without refilling.
void BookingCalendarTab::rebuildToday()
{
    AgendaInputs in;
    in.pending = m_pending;
    in.todayBookings = m_todayBookings;
    in.loaded = m_bookings.has_value();
    in.busyIds = m_busyIds;
    in.canAct = m_data && m_data->can(u"bookings.all"_s);
    m_todo->setInputs(in);
    m_agendaPanel->setInputs(in);
}

// Chooses between phone, compact and wide forms. The to-do bar and its gap are shown exactly when
// the agenda panel is not.
void BookingCalendarTab::layoutByWidth()
{
    const bool phone = width() < kPhoneBelow;
    const int g = gutter();
    m_content->layout()->setContentsMargins(g, 0, g, 24);
    const bool agenda = !phone && cardWidth() >= kAgendaFrom;
    m_agenda->setVisible(agenda);
    m_todo->setVisible(!agenda);
    m_todoGap->setVisible(!agenda);
    m_todo->setPhone(phone);
    m_toolbar->setForm(phone ? BookingCalendarToolbar::Form::phone
                             : cardWidth() < kCompactBelow ? BookingCalendarToolbar::Form::compact
                                                           : BookingCalendarToolbar::Form::wide);
    // The phone layout scrolls as one list; the card keeps a fixed height in it.
    if (phone) {
        // About 82 % of the tab's height but at least 520 px: 600 px high would give 492, so 520
        // is used.
        m_cardFrame->setFixedHeight(std::max(520, int(0.82 * height())));
    } else {
        // Undoes setFixedHeight(), which pins both minimum and maximum; without this the card
        // would keep its phone height after the window is widened.
        m_cardFrame->setMinimumHeight(0);
        m_cardFrame->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void BookingCalendarTab::rebuildToolbar()
{
    const bool all = m_data && m_data->can(u"bookings.all"_s);
    const bool v9 = m_data && m_data->v9();
    m_create->setVisible(all);
    // Pushing needs both permissions to be seen at all; an older service version only disables the
    // button, and the tooltip says why.
    m_push->setVisible(all && m_data && m_data->can(u"broadcast"_s));
    m_push->setEnabled(v9);
    m_push->setToolTip(v9 ? tr("把 ") + fmtMdW(pushDay()) + tr(" 還有空位的時段推給顧客")
                          : tr("需要先把雲端客服更新到 0.9.0"));

    BookingCalendarToolbar::State state;
    state.mode = m_mode;
    state.title = title();
    state.todayEnabled = !calendarShowsToday(m_mode, m_anchor, taipeiToday(*m_clock));
    state.loading = m_loading;
    state.showCancelled = m_showCancelled;
    state.typeFilter = m_typeFilter;
    if (all)
        state.typeChoices = typesInUse();
    m_toolbar->setState(state);

    // The stale banner: a failed load after data was shown.
    clearLayout(m_staleHost->layout());
    // Both are needed: an error without bookings belongs to the error view that rebuildCard() puts
    // in the card.
    const bool stale = m_error && m_bookings;
    if (stale)
        m_staleHost->layout()->addWidget(
            new BookingStaleBanner(*m_error, [this] { startDetached(load(), "calendar load"); }, m_staleHost));
    m_staleHost->setVisible(stale);
}

// Lists each type that at least one resource has, once, in the order of kTypes: resources room,
// staff, room give staff, room.
QList<ResourceType> BookingCalendarTab::typesInUse() const
{
    QList<ResourceType> inUse;
    if (m_data)
        for (ResourceType t : kTypes)
            for (const Resource &r : m_data->resources())
                if (r.type == t) {
                    inUse.append(t);
                    break;
                }
    return inUse;
}

QToolButton *BookingCalendarTab::todayButton() const { return m_toolbar->todayButton(); }

QMenu *BookingCalendarTab::optionsMenu() const { return m_toolbar->optionsMenu(); }

void BookingCalendarTab::startQuick(const Booking &booking, bool confirm)
{
    startDetached(quick(booking, confirm), "calendar quick action");
}

// Picks the card's page: the placeholder before any result, the error view if the first load
// failed, and the grid as soon as bookings exist, even when a later load fails.
void BookingCalendarTab::rebuildCard()
{
    if (!m_bookings) {
        if (!m_error) {
            m_card->setCurrentWidget(m_placeholder);
            return;
        }
        clearLayout(m_errorHost->layout());
        m_errorHost->layout()->addWidget(
            new BookingErrorView(*m_error, [this] { startDetached(load(), "calendar load"); }, m_errorHost));
        m_card->setCurrentWidget(m_errorHost);
        return;
    }
    const auto inputs = gridInputs();
    // gridInputs() returns none only without bookings, which was ruled out above, so the value is
    // there.
    m_grid->setInputs(*inputs);
    // Must come before placeEmptyCard(): a child of a hidden stack page counts as not visible, and
    // the empty card would not be placed.
    m_card->setCurrentWidget(m_gridPage);

    const QList<Booking> visible = visibleBookings(*m_bookings, m_showCancelled);
    m_emptyTitle->setText(m_mode == CalendarMode::week ? tr("這週還沒有預約") : tr("這天還沒有預約"));
    if (auto *button = m_empty->findChild<QPushButton *>(u"emptyCreate"_s))
        button->setVisible(m_data && m_data->can(u"bookings.all"_s));
    m_empty->setVisible(visible.isEmpty());
    placeEmptyCard();

    // Legend: the statuses that can be on the grid now.
    clearLayout(m_legendHost->layout());
    QStringList statuses;
    // A held booking gets a legend entry only while one is visible; inactive statuses are listed
    // only while cancelled bookings are shown.
    const bool held = std::any_of(visible.cbegin(), visible.cend(), [](const Booking &b) { return b.status == u"held"_s; });
    for (const QString &s : {u"held"_s, u"pending"_s, u"confirmed"_s, u"checked_in"_s, u"completed"_s, u"cancelled"_s,
                             u"rejected"_s, u"expired"_s, u"no_show"_s}) {
        if (s == u"held"_s && !held)
            continue;
        if (BookingStatus::isInactive(s) && !m_showCancelled)
            continue;
        statuses << s;
    }
    // The cast relies on the constructor giving this host a QHBoxLayout; the stretch factor and
    // the spacing need that type.
    auto *legendRow = static_cast<QHBoxLayout *>(m_legendHost->layout());
    legendRow->addWidget(new BookingLegend(statuses, m_legendHost), 1);
    if (cardWidth() >= 760) {
        legendRow->addWidget(new HatchSwatch(m_legendHost));
        legendRow->addWidget(new QLabel(tr("不開放／店休"), m_legendHost));
        legendRow->addSpacing(12);
        legendRow->addWidget(new QLabel(tr("台北時間"), m_legendHost));
    }
}

void BookingCalendarTab::placeEmptyCard()
{
    if (!m_empty->isVisible())
        return;
    const QSize hint = m_empty->sizeHint().boundedTo(QSize(340, m_gridPage->height()));
    // Leaves out the top 72 px of the grid and centres the card in the rest. For a grid of 800 ×
    // 600 at the origin the centre is (399, 335), so a card of 340 × 200 starts at (229, 235).
    const QRect area = m_grid->geometry().adjusted(0, 72, 0, 0);
    m_empty->setGeometry(QRect(QPoint(area.center().x() - hint.width() / 2, area.center().y() - hint.height() / 2), hint));
    m_empty->raise();
}

void BookingCalendarTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutByWidth();
    // The legend and the grid's column widths follow the card's width.
    const std::pair<bool, bool> widthKey{cardWidth() >= 760, cardWidth() + 32 >= 600};
    if (widthKey != m_widthKey) {
        m_widthKey = widthKey;
        rebuildCard();
    }
    placeEmptyCard();
}

void BookingCalendarTab::openBooking(const Booking &booking)
{
    if (m_data)
        startDetached(showBookingDetail(this, m_data, booking), "booking detail");
}

void BookingCalendarTab::create()
{
    if (!m_data)
        return;
    const auto date = calendarCreateDate(m_mode, m_anchor, taipeiToday(*m_clock));
    QPointer self(this);
    // The lambda is a coroutine and captures nothing on purpose: it is destroyed when create()
    // returns, and captures would go with it. Parameters are copied into the coroutine and last
    // until it ends.
    auto run = [](QPointer<BookingCalendarTab> self, QPointer<BookingStore> data,
                  std::optional<QDateTime> date) -> QCoro::Task<void> {
        auto task = showCreateBookingDialog(self, data, std::nullopt, date);
        const bool created = co_await task;
        if (created && self)
            showBookingSnack(self, tr("已建立預約"));
    };
    startDetached(run(self, m_data, date), "create booking");
}

void BookingCalendarTab::pushOpenSlots()
{
    if (!m_data)
        return;
    // Checked again here, so the call explains itself even if it does not come from the enabled
    // button.
    if (!m_data->v9()) {
        showBookingSnack(this, tr("需要先把雲端客服更新到 0.9.0，才能推播空檔"), std::nullopt, true);
        return;
    }
    // Takes its values as parameters for the same reason as in create(). The day is fixed on the
    // click, and is the one pushDay() also gives the button's tooltip.
    auto run = [](QPointer<BookingCalendarTab> self, QPointer<BookingStore> data, QDateTime day) -> QCoro::Task<void> {
        auto task = showOpenSlotsPushDialog(self, data, day);
        co_await task;
    };
    startDetached(run(this, m_data, pushDay()), "push open slots");
}

void BookingCalendarTab::pickDate()
{
    auto *dialog = new QDialog(this);
    // The dialog is opened without blocking and frees itself on closing. Deletion is deferred, so
    // the calendar still exists when `accepted` reads its date.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("跳到日期"));
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    applyCalendarRules(calendar);
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(m_anchor.date());
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, calendar] {
        // Midnight in UTC exists on every date, whatever time zone or daylight saving the computer
        // uses, so the picked day cannot shift.
        setAnchor(QDateTime(calendar->selectedDate(), QTime(0, 0), Qt::UTC));
    });
    dialog->open();
}

} // namespace tovalia

#include "moc_booking_calendar_tab.cpp"

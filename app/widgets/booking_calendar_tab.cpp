/*
 * Shows bookings on a week or day calendar, with today's figures, view options and the ways to
 * create, reject or confirm a booking. The view is drawn from member state: the mode, the anchor
 * day and the results of the last good load. Changes of range go through load(), which fetches and
 * then calls rebuild(); display filters call rebuild() alone. rebuild() refreshes the toolbar,
 * card and today's figures in place, so it can be called at any time after the constructor has
 * made the widgets. Coroutines hold a QPointer to the tab and check it after waiting, since the
 * tab may be closed meanwhile.
 */
#include "widgets/booking_calendar_tab.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking_create_dialog.h"
#include "widgets/booking_data.h"
#include "widgets/booking_detail_panel.h"
#include "widgets/booking_dialogs.h"
#include "widgets/booking_kit.h"
#include "widgets/booking_settings_frame.h"
#include "widgets/booking_views.h"
#include "widgets/common/app_card.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/open_slots_push_dialog.h"

#include <QActionGroup>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The options menu lists the types in this order, whatever the order of the resources.
constexpr ResourceType kTypes[] = {ResourceType::staff, ResourceType::room, ResourceType::seat,
                                   ResourceType::equipment, ResourceType::other};

// Every item of a layout and the widgets they hold.
void clearLayout(QLayout *layout)
{
    // Widgets go through deleteLater because the one being removed may be the source of the
    // running call: the retry action of the stale banner starts load(), whose first rebuild()
    // clears that very banner. Spacers have no widget and are just deleted. Widgets inside a
    // nested layout are not reached, so the hosts cleared here keep flat layouts.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QToolButton *navButton(const QIcon &icon, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(icon);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedHeight(38);
    b->setAutoRaise(true);
    return b;
}

// The legend's sample of the closed and off hours: the grid's hatch, closer together.
class HatchSwatch final : public QWidget {
public:
    explicit HatchSwatch(QWidget *parent) : QWidget(parent) { setFixedSize(16, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const AppTokens &t = currentTokens();
        BookingHatchPainter{t.borderStrong, withAlphaFactor(t.borderStrong, 0.12), 4}.paint(p, QRectF(rect()));
    }
};

} // namespace

BookingCalendarTab::BookingCalendarTab(BookingData *data, QWidget *parent, const Clock *clock)
    : QWidget(parent), m_data(data), m_clock(clock ? clock : SystemClock::instance())
{
    // Days are counted in Taipei time, not in the computer's own zone, so the tab opens on the
    // shop's current day.
    m_anchor = taipeiToday(*m_clock);
    // A narrow first window starts in day view. This is a starting choice; later resizes leave
    // m_mode alone.
    const auto windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty() && windows.first()->width() < 600)
        m_mode = CalendarMode::day;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_push = outlinedButton(tr("推播空檔"));
    m_push->setIcon(lineIcon(Icon::megaphone));
    connect(m_push, &QPushButton::clicked, this, &BookingCalendarTab::pushOpenSlots);
    m_create = filledButton(tr("新增預約"));
    m_create->setIcon(lineIcon(Icon::add, QColor(Qt::white)));
    connect(m_create, &QPushButton::clicked, this, &BookingCalendarTab::create);
    m_header = new BookingPageHeader(tr("預約日曆"), tr("顧客在 LINE 與店家建立的預約，依週或依人員／資源檢視。"),
                                     {m_push, m_create}, BookingDataScope(data), this);
    column->addWidget(m_header);

    auto *content = new QWidget(this);
    m_content = content;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(32, 0, 32, 24);
    body->setSpacing(0);
    column->addWidget(content, 1);

    // Toolbar: navigation, title, view switch, display options, refresh.
    auto *toolbar = new QWidget(content);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    // The tips stay blank here because rebuildToolbar() sets them by mode, to the previous or next
    // week or day.
    m_prev = navButton(lineIcon(Icon::chevronLeft), {}, toolbar);
    m_today = new QToolButton(toolbar);
    m_today->setText(tr("今天"));
    m_today->setFixedHeight(38);
    m_today->setAutoRaise(true);
    m_next = navButton(lineIcon(Icon::chevronRight), {}, toolbar);
    connect(m_prev, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_today, &QToolButton::clicked, this, &BookingCalendarTab::goToday);
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    m_title = textButton({}, toolbar);
    m_title->setToolTip(tr("跳到日期"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    connect(m_title, &QPushButton::clicked, this, &BookingCalendarTab::pickDate);
    m_weekView = new QToolButton(toolbar);
    m_weekView->setText(tr("週"));
    m_weekView->setToolTip(tr("週檢視"));
    m_weekView->setCheckable(true);
    m_dayView = new QToolButton(toolbar);
    m_dayView->setText(tr("日"));
    m_dayView->setToolTip(tr("日檢視（依人員／資源分欄）"));
    m_dayView->setCheckable(true);
    // A click has already flipped the checkable button by the time this runs. setMode() ends up in
    // rebuildToolbar(), which sets both buttons from m_mode, so pressing the view already shown
    // leaves it checked.
    connect(m_weekView, &QToolButton::clicked, this, [this] { setMode(CalendarMode::week); });
    connect(m_dayView, &QToolButton::clicked, this, [this] { setMode(CalendarMode::day); });
    m_options = new QToolButton(toolbar);
    m_options->setIcon(lineIcon(Icon::rule));
    m_options->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_optionsMenu = new QMenu(m_options);
    m_options->setMenu(m_optionsMenu);
    // The menu is filled as it opens, so its check marks and resource types match the state of
    // that moment without other code having to update it.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, &BookingCalendarTab::rebuildMenu);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, toolbar);
    connect(m_refresh, &QToolButton::clicked, this, &BookingCalendarTab::refresh);
    bar->addWidget(m_prev);
    bar->addWidget(m_today);
    bar->addWidget(m_next);
    bar->addSpacing(8);
    bar->addWidget(m_title, 1, Qt::AlignLeft);
    bar->addSpacing(8);
    bar->addWidget(m_weekView);
    bar->addWidget(m_dayView);
    bar->addSpacing(8);
    bar->addWidget(m_options);
    bar->addSpacing(2);
    bar->addWidget(m_refresh);
    body->addWidget(toolbar);
    body->addSpacing(12);

    // The to-do bar: today's figures in one line.
    auto *todoBox = new QWidget(content);
    auto *todoLayout = new QVBoxLayout(todoBox);
    todoLayout->setContentsMargins(0, 0, 0, 0);
    auto *todoHead = new QLabel(tr("今日待辦"), todoBox);
    QFont headFont = todoHead->font();
    headFont.setBold(true);
    todoHead->setFont(headFont);
    m_todoLine = new QLabel(todoBox);
    m_todoNote = new QLabel(tr("沒有需要確認的預約，一切就緒。"), todoBox);
    todoLayout->addWidget(todoHead);
    todoLayout->addWidget(m_todoLine);
    todoLayout->addWidget(m_todoNote);
    m_todo = new AppCard(todoBox, QMargins(16, 12, 16, 12), content);
    body->addWidget(m_todo);
    body->addSpacing(12);

    // Empty and hidden until a load fails while older bookings are on show; rebuildToolbar() then
    // puts the banner in it.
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
    row->addWidget(new AppCard(m_card, QMargins(0, 0, 0, 0), content), 1);
    auto *agendaBox = new QWidget(content);
    auto *agendaLayout = new QVBoxLayout(agendaBox);
    agendaLayout->setContentsMargins(0, 0, 0, 0);
    m_agendaHead = new QLabel(agendaBox);
    m_agendaHead->setFont(headFont);
    agendaLayout->addWidget(m_agendaHead);
    auto *figures = new QHBoxLayout;
    // rebuildToday() writes to m_figures by index, so the order of these labels must match the
    // order of the counts there.
    for (const QString &label : {tr("今日預約"), tr("待服務"), tr("已報到")}) {
        auto *cell = new QVBoxLayout;
        auto *number = new QLabel(agendaBox);
        QFont big = number->font();
        big.setPixelSize(22);
        big.setBold(true);
        number->setFont(big);
        cell->addWidget(number);
        cell->addWidget(new QLabel(label, agendaBox));
        figures->addLayout(cell);
        m_figures.append(number);
    }
    agendaLayout->addLayout(figures);
    agendaLayout->addStretch(1);
    m_agenda = new AppCard(agendaBox, QMargins(16, 16, 16, 16), content);
    m_agenda->setFixedWidth(288);
    row->addWidget(m_agenda);
    body->addLayout(row, 1);

    // The empty card over the grid.
    m_empty = new QWidget(m_gridPage);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    QFont emptyFont = m_emptyTitle->font();
    emptyFont.setBold(true);
    m_emptyTitle->setFont(emptyFont);
    auto *emptyText = new QLabel(tr("顧客在 LINE 預約、或由店家新增後，會出現在日曆上。"), m_empty);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addWidget(emptyText);
    auto *emptyCreate = outlinedButton(tr("新增預約"), m_empty);
    emptyCreate->setIcon(lineIcon(Icon::add));
    // rebuildCard() finds the button by this name to hide it from users without the right to all
    // bookings.
    emptyCreate->setObjectName(u"emptyCreate"_s);
    connect(emptyCreate, &QPushButton::clicked, this, &BookingCalendarTab::create);
    emptyLayout->addWidget(emptyCreate, 0, Qt::AlignHCenter);
    auto *emptyCard = new AppCard(m_empty, QMargins(20, 20, 20, 20), m_gridPage);
    emptyCard->setMaximumWidth(340);
    // From here m_empty means the card around the content, so showing, hiding and placing act on
    // the whole card. The inner widget is reached through it.
    m_empty = emptyCard;
    m_empty->hide();

    // Reloads started here are silent: an error already on show stays until the new result is in,
    // instead of vanishing and perhaps coming back.
    m_reload = new BookingVisibleReload(data, this, [this] { startDetached(load(true), "calendar reload"); });
    if (data) {
        connect(data, &BookingData::changed, this, &BookingCalendarTab::onData);
        connect(data->scheduleRevision(), &IntNotifier::valueChanged, this, &BookingCalendarTab::onData);
    }
    // Draws the first state, the placeholder, before any data has come. load() and
    // ensureSchedules() both return at once when there is no data object, so the tab then stays on
    // the placeholder.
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
    // In week view the anchor moves by 7 days and keeps its weekday; in day view it moves by 1.
    // Stepping back from the 15th gives the 8th or the 14th.
    setAnchor(addDays(m_anchor, direction * (m_mode == CalendarMode::week ? 7 : 1)));
}

void BookingCalendarTab::goToday() { setAnchor(taipeiToday(*m_clock)); }

void BookingCalendarTab::openDay(const QDateTime &day)
{
    // Sets the anchor directly instead of through setAnchor(), which would start a load for the
    // old mode first. setMode() then does one rebuild and one load for the new day.
    m_anchor = dateOnly(day);
    setMode(CalendarMode::day);
}

void BookingCalendarTab::setShowCancelled(bool on)
{
    // No load is needed: the range is fetched without a status, so cancelled bookings are already
    // in m_bookings and visibleBookings() filters them at drawing time.
    m_showCancelled = on;
    rebuild();
}

void BookingCalendarTab::setTypeFilter(std::optional<ResourceType> type)
{
    m_typeFilter = type;
    rebuild();
}

void BookingCalendarTab::refresh()
{
    startDetached(load(), "calendar load");
    // Forced, because ensureSchedules() otherwise does nothing once the schedules have been asked
    // for.
    startDetached(ensureSchedules(true), "calendar schedules");
}

QCoro::Task<void> BookingCalendarTab::load(bool silent)
{
    QPointer self(this);
    QPointer<BookingData> data = m_data;
    if (!data)
        co_return;
    // Numbers this load so that a later one replaces it. If the user steps twice quickly, loads 1
    // and 2 overlap; when 1 finishes it sees m_loadSeq at 2 and drops its result, even if it comes
    // in last.
    const int seq = ++m_loadSeq;
    const std::pair<QDateTime, QDateTime> shown = calendarRange(m_mode, m_anchor);
    const QDateTime from = shown.first;
    const QDateTime to = shown.second;
    m_loading = true;
    if (!silent)
        m_error.reset();
    // Shows the new range and the disabled refresh button right away, with the bookings of the
    // previous load until the new ones arrive.
    rebuild();

    const QDateTime today = taipeiToday(*m_clock);
    // The waiting bookings are looked for over at least 30 days: a shop taking bookings 14 days
    // ahead still gets 30, one taking them 60 days ahead gets 60.
    const qint64 ahead = std::max<qint64>(30, data->booking().maxDaysAhead);
    // The four requests run together; each is awaited into its own result.
    auto rangeTask = data->fetchBookings(from, to);
    auto closuresTask = data->fetchClosures(from, to);
    auto pendingTask = data->fetchBookings(today, addDays(today, ahead), u"pending"_s);
    auto todayTask = data->fetchBookings(today, today);
    // The first failure is kept, in the order the results are awaited, so an error of the shown
    // range wins over one of the pending or today lists. Each await has its own try block so that
    // a failed request does not skip the remaining ones.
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
    // Must come before any member is touched, as the tab may be gone after the waits. A replaced
    // load also leaves m_loading set, because the newer load is still running and will clear it.
    if (!self || seq != m_loadSeq)
        co_return;
    m_loading = false;
    // All or nothing: on failure the earlier bookings, closures and counts stay together, and
    // m_error beside them brings up the stale banner. If no load has succeeded yet, m_bookings is
    // empty and the card shows the error view instead.
    if (failure) {
        m_error = failure;
    } else {
        m_bookings = range;
        m_closures = closures;
        m_pending.clear();
        // Rows with another status are dropped even though the request asked for pending ones, so
        // the waiting count rests on the status in the row itself.
        for (const Booking &b : std::as_const(pending))
            if (b.status == u"pending"_s)
                m_pending.append(b);
        m_todayBookings = todays;
        m_error.reset();
    }
    rebuild();
}

QString BookingCalendarTab::rejectMessage(const Booking &booking)
{
    const QDateTime start = booking.start();
    // Two lines: the customer with the start time, then what rejecting does. The clause about
    // notifying by LINE is added just for bookings that came from LINE, and the full stop comes
    // last so that it closes either form.
    QString message = booking.customerName + tr("・") + fmtMdW(start) + u' ' + fmtHm(start) + u'\n'
        + tr("拒絕後時段會釋出");
    if (booking.fromLine())
        message += tr("，並以 LINE 通知顧客");
    return message + tr("。");
}

QCoro::Task<void> BookingCalendarTab::quick(Booking booking, bool confirm)
{
    QPointer self(this);
    QPointer<BookingData> data = m_data;
    // A booking whose status change is under way is skipped, so a second press does not send a
    // second change.
    if (!data || m_busyIds.contains(booking.id))
        co_return;
    std::optional<QString> reason;
    if (!confirm) {
        BookingReasonDialog *dialog =
            askBookingReason(this, tr("拒絕這筆預約？"), rejectMessage(booking), tr("拒絕預約"),
                             {tr("該時段已客滿"), tr("人員或場地臨時無法服務"), tr("店家臨時休息")});
        auto asked = answerOf(dialog);
        reason = co_await asked;
        // No reason means the question was cancelled, and nothing is changed. The tab and the data
        // are checked again because either may have gone while the dialog was open.
        if (!self || !reason || !data)
            co_return;
    }
    // Marked busy after the dialog, so cancelling it leaves no mark to take back. From here both
    // outcomes reach the remove below, unless the tab itself is gone.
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
        // After a failure the booking on screen may no longer match the stored one, so the data is
        // announced as changed and listeners such as onData() run.
        if (data)
            data->markChanged();
    } else {
        showBookingSnack(this, (confirm ? tr("已確認 ") : tr("已拒絕 ")) + name + tr(" 的預約"));
    }
    m_busyIds.remove(booking.id);
    rebuild();
}

QCoro::Task<void> BookingCalendarTab::ensureSchedules(bool force)
{
    QPointer self(this);
    QPointer<BookingData> data = m_data;
    // Returning before the flag is set matters: while the data is not loaded, the request stays
    // open and onData() tries again later.
    if (!data || !data->loaded() || (m_schedulesRequested && !force))
        co_return;
    // Set before the wait, so that change signals arriving during the load do not start the same
    // request again.
    m_schedulesRequested = true;
    auto task = data->loadAllSchedules(force);
    co_await task;
}

void BookingCalendarTab::onData()
{
    rebuild();
    if (m_data && !m_schedulesRequested && m_data->loaded())
        startDetached(ensureSchedules(), "calendar schedules");
}

CalendarSource BookingCalendarTab::source() const
{
    CalendarSource s;
    if (!m_data)
        return s;
    // The lists are filled in before owners() is asked which schedules are needed. Owners without
    // a cached schedule are left out of the map; a later change of the schedule revision brings a
    // rebuild that picks them up.
    s.resources = m_data->resources();
    s.services = m_data->services();
    s.closures = m_closures;
    for (const ScheduleOwnerKey &owner : s.owners())
        if (const auto items = m_data->cachedSchedule(owner.first, owner.second))
            s.schedules.insert(owner, ScheduleDraft::fromItems(*items));
    return s;
}

// Without a card width, the tab's width less two side margins of 32 px stands in.
qreal BookingCalendarTab::cardWidth() const { return m_card->width() > 0 ? m_card->width() : width() - 64; }

std::optional<CalendarGridInputs> BookingCalendarTab::gridInputs() const
{
    // Empty until the first good load. rebuildCard() tests m_bookings before calling this and
    // relies on that when it dereferences the result.
    if (!m_bookings)
        return std::nullopt;
    const CalendarSource src = source();
    const QList<Booking> visible = visibleBookings(*m_bookings, m_showCancelled);
    const auto [from, to] = calendarRange(m_mode, m_anchor);
    QList<QDateTime> days;
    // Both ends of the range are included, as in the requests load() makes for the same range.
    for (QDateTime d = from; d <= to; d = addDays(d, 1))
        days.append(d);

    CalendarGridInputs in;
    // The callbacks are handed on to the grid, so they hold a guarded pointer and check it before
    // use. The const_cast is needed because this method is const while the callbacks call
    // non-const members.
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
    std::tie(in.startMinute, in.endMinute) = calendarTimeRange(src, days, visible);
    in.onOpen = [self](const Booking &b) {
        if (self)
            self->openBooking(b);
    };
    in.scrollKey = calendarScrollKey(m_mode, m_anchor);
    // Wide means a card of 568 px or more, since 32 is added before comparing with 600. Wide week
    // columns have no minimum width; narrow ones keep 64 px. Day columns keep 168 px when wide and
    // 132 px when narrow.
    const bool wide = cardWidth() + 32 >= 600;
    in.hourHeight = m_mode == CalendarMode::week ? 56 : 64;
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

QString BookingCalendarTab::todoLine() const
{
    return calendarTodayCounts(m_todayBookings, m_pending, taipeiNow(*m_clock)).summary();
}

void BookingCalendarTab::rebuildToday()
{
    const CalendarTodayCounts counts = calendarTodayCounts(m_todayBookings, m_pending, taipeiNow(*m_clock));
    m_todoLine->setText(counts.summary());
    // Waits for the first good load, as a zero count before then would wrongly announce that
    // nothing needs confirming.
    m_todoNote->setVisible(m_bookings && counts.waiting == 0);
    m_agendaHead->setText(tr("今天 ") + fmtYmdW(taipeiToday(*m_clock)));
    m_figures[0]->setText(QString::number(counts.today));
    m_figures[1]->setText(QString::number(counts.left));
    m_figures[2]->setText(QString::number(counts.checkedIn));
}

void BookingCalendarTab::layoutByWidth()
{
    const int gutter = width() < 900 ? 24 : 32;
    m_content->layout()->setContentsMargins(gutter, 0, gutter, 24);
    // The agenda panel and the to-do bar show the same counts, so exactly one of them is visible.
    // Measured without the gutters: a tab 1,124 px wide with 32 px gutters has 1,060 px of
    // content, the width from which the panel appears.
    const bool agenda = width() - 2 * gutter >= kAgendaFrom;
    m_agenda->setVisible(agenda);
    m_todo->setVisible(!agenda);
}

void BookingCalendarTab::rebuildToolbar()
{
    const bool all = m_data && m_data->can(u"bookings.all"_s);
    const bool v9 = m_data && m_data->v9();
    m_create->setVisible(all);
    // Pushing needs the right to all bookings and the right to broadcast; without both the button
    // is hidden. When just the cloud version is too old it stays visible but disabled, and its tip
    // says why.
    m_push->setVisible(all && m_data && m_data->can(u"broadcast"_s));
    m_push->setEnabled(v9);
    m_push->setToolTip(v9 ? tr("把 ") + fmtMdW(pushDay()) + tr(" 還有空位的時段推給顧客")
                          : tr("需要先把雲端客服更新到 0.9.0"));

    const bool week = m_mode == CalendarMode::week;
    const QString unit = week ? tr("週") : tr("天");
    m_prev->setToolTip(tr("上一") + unit);
    m_next->setToolTip(tr("下一") + unit);
    m_today->setToolTip(week ? tr("回到本週") : tr("回到今天"));
    // Disabled while today is within the shown range, where pressing it would bring nothing new
    // into view.
    m_today->setEnabled(!calendarShowsToday(m_mode, m_anchor, taipeiToday(*m_clock)));
    m_title->setText(title());
    m_weekView->setChecked(week);
    m_dayView->setChecked(!week);
    m_refresh->setEnabled(!m_loading);

    const bool filtered = m_showCancelled || m_typeFilter;
    m_options->setText(filtered ? tr("篩選中") : tr("顯示"));
    m_options->setToolTip(tr("顯示選項"));

    // The stale banner: a failed load after data was shown.
    clearLayout(m_staleHost->layout());
    // Old bookings together with an error. Without bookings the same error fills the card in
    // rebuildCard(), so it is not shown twice.
    const bool stale = m_error && m_bookings;
    if (stale)
        m_staleHost->layout()->addWidget(
            new BookingStaleBanner(*m_error, [this] { startDetached(load(), "calendar load"); }, m_staleHost));
    m_staleHost->setVisible(stale);
}

void BookingCalendarTab::rebuildMenu()
{
    const bool all = m_data && m_data->can(u"bookings.all"_s);
    m_optionsMenu->clear();
    QAction *cancelled = m_optionsMenu->addAction(tr("顯示已取消／拒絕／逾期"));
    cancelled->setCheckable(true);
    cancelled->setChecked(m_showCancelled);
    // Connected after setChecked(), so that setting the initial mark does not call back into
    // setShowCancelled().
    connect(cancelled, &QAction::toggled, this, &BookingCalendarTab::setShowCancelled);
    QList<ResourceType> inUse;
    if (m_data)
        for (ResourceType t : kTypes)
            for (const Resource &r : m_data->resources())
                if (r.type == t) {
                    // One resource is enough to list its type, and the break keeps the type from
                    // being added twice.
                    inUse.append(t);
                    break;
                }
    // With a single type in use the filter would change nothing, so the section is left out.
    if (inUse.size() > 1 && all) {
        m_optionsMenu->addSeparator();
        m_optionsMenu->addSection(tr("日檢視顯示的資源"));
        auto *group = new QActionGroup(m_optionsMenu);
        QAction *any = m_optionsMenu->addAction(tr("全部"));
        any->setCheckable(true);
        any->setChecked(!m_typeFilter);
        group->addAction(any);
        connect(any, &QAction::triggered, this, [this] { setTypeFilter(std::nullopt); });
        for (ResourceType t : std::as_const(inUse)) {
            QAction *a = m_optionsMenu->addAction(labelOf(t));
            a->setCheckable(true);
            a->setChecked(m_typeFilter == t);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, t] { setTypeFilter(t); });
        }
    }
}

void BookingCalendarTab::rebuildCard()
{
    if (!m_bookings) {
        // With neither bookings nor an error, the first load is still running or there is no data,
        // and the placeholder stays. A retry from the error view returns here too, because a load
        // that is not silent clears m_error first.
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
    m_grid->setInputs(*inputs);
    // The grid page has to be current before placeEmptyCard() runs below: that method stops when
    // the empty card is not visible, which it cannot be on a hidden page.
    m_card->setCurrentWidget(m_gridPage);

    const QList<Booking> visible = visibleBookings(*m_bookings, m_showCancelled);
    m_emptyTitle->setText(m_mode == CalendarMode::week ? tr("這週還沒有預約") : tr("這天還沒有預約"));
    if (auto *button = m_empty->findChild<QPushButton *>(u"emptyCreate"_s))
        button->setVisible(m_data && m_data->can(u"bookings.all"_s));
    // Judged by the filtered list, so a week with nothing but cancelled bookings counts as empty
    // until they are switched on.
    m_empty->setVisible(visible.isEmpty());
    placeEmptyCard();

    // Legend: the statuses that can be on the grid now.
    clearLayout(m_legendHost->layout());
    QStringList statuses;
    const bool held = std::any_of(visible.cbegin(), visible.cend(), [](const Booking &b) { return b.status == u"held"_s; });
    for (const QString &s : {u"held"_s, u"pending"_s, u"confirmed"_s, u"checked_in"_s, u"completed"_s, u"cancelled"_s,
                             u"rejected"_s, u"expired"_s, u"no_show"_s}) {
        // Held is listed just when such a booking is in view, and inactive statuses just when the
        // option shows them. The other statuses are listed even if no booking has them at the
        // moment.
        if (s == u"held"_s && !held)
            continue;
        if (BookingStatus::isInactive(s) && !m_showCancelled)
            continue;
        statuses << s;
    }
    // The cast holds because the constructor gave this host a QHBoxLayout; changing that layout's
    // type means changing this line.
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
    // At most 340 px wide and no taller than the page, then centred on the grid below its top 72
    // px. raise() keeps it above the grid, which shares the same parent.
    const QSize hint = m_empty->sizeHint().boundedTo(QSize(340, m_gridPage->height()));
    const QRect area = m_grid->geometry().adjusted(0, 72, 0, 0);
    m_empty->setGeometry(QRect(QPoint(area.center().x() - hint.width() / 2, area.center().y() - hint.height() / 2), hint));
    m_empty->raise();
}

void BookingCalendarTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutByWidth();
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
    // The lambda captures nothing and takes its values as parameters, which a coroutine copies
    // into its own frame. Captures would live in the lambda object, which is gone once create()
    // returns while the dialog is still open.
    auto run = [](QPointer<BookingCalendarTab> self, QPointer<BookingData> data,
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
    // The toolbar disables the button in this case; the check here covers calls that come another
    // way.
    if (!m_data->v9()) {
        showBookingSnack(this, tr("需要先把雲端客服更新到 0.9.0，才能推播空檔"), std::nullopt, true);
        return;
    }
    auto run = [](QPointer<BookingCalendarTab> self, QPointer<BookingData> data, QDateTime day) -> QCoro::Task<void> {
        auto task = showOpenSlotsPushDialog(self, data, day);
        co_await task;
    };
    startDetached(run(this, m_data, pushDay()), "push open slots");
}

void BookingCalendarTab::pickDate()
{
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("跳到日期"));
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(m_anchor.date());
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Runs before the dialog is destroyed, since WA_DeleteOnClose defers the deletion, so the
    // calendar can still be read. The chosen day becomes midnight UTC as a plain calendar date,
    // with no shift from the computer's zone.
    connect(dialog, &QDialog::accepted, this, [this, calendar] {
        setAnchor(QDateTime(calendar->selectedDate(), QTime(0, 0), Qt::UTC));
    });
    // open() returns at once, which is why the result is handled in the accepted connection and
    // not after this line.
    dialog->open();
}

} // namespace tovalia

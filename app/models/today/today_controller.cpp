/*
 * Loads three lists in one coroutine and derives the page's figures and words from them on demand.
 * The timer, refresh() or an outside caller starts load(), which on success replaces the lists
 * without suspending in between and then emits changed(). The getters cache nothing: they read the
 * members and the clock at each call, so the greeting and comingUp() can differ between two calls
 * with no load in between. The free functions hold the wording and counting rules and take their
 * input as arguments.
 */
#include "models/today/today_controller.h"

#include "core/clock.h"
#include "core/record_readers.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/taipei_time.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Each part of the "more" count stops here.
constexpr qsizetype kMorePartMax = 999;

} // namespace

QString todayGreeting(const QDateTime &taipeiNow)
{
    // An invalid time has hour -1 and so lands in the first branch.
    const int hour = taipeiNow.time().hour();
    if (hour < 11)
        return QObject::tr("早安");
    if (hour < 18)
        return QObject::tr("午安");
    return QObject::tr("晚安");
}

QString todayTitle(const QString &greeting, bool loaded, int activeToday)
{
    // Before the first good load the count would be 0 merely because nothing has arrived, so the
    // title leaves it out.
    if (!loaded)
        return greeting + QObject::tr("！");
    if (activeToday > 0)
        return greeting + QObject::tr("，今天有 ") + QString::number(activeToday) + QObject::tr(" 筆預約");
    return greeting + QObject::tr("，今天沒有預約");
}

QString todayDayWord(const QDateTime &date, const QDateTime &today)
{
    if (sameDay(date, today))
        return QObject::tr("今天");
    if (sameDay(date, addDays(today, 1)))
        return QObject::tr("明天");
    return fmtMdW(date);
}

QString todayServiceLine(const Booking &booking)
{
    QString line = booking.serviceLabel();
    if (!booking.resourceName.isEmpty())
        line += u" · "_s + booking.resourceName;
    return line;
}

QString todayPendingLine(const Booking &booking, const QDateTime &today)
{
    const QDateTime start = booking.start();
    return todayDayWord(start, today) + u' ' + fmtHm(start) + u" · "_s + todayServiceLine(booking);
}

int todayMoreCount(qsizetype conversations, qsizetype pendingBookings)
{
    const qsizetype shown = TodayController::kShownPerSection;
    if (conversations <= shown && pendingBookings <= shown)
        return 0;
    // qsizetype is signed, so 2 - 3 gives -1 and is raised to 0. With 5 conversations and 2
    // bookings the parts are 2 and 0, so the count is 2; the largest sum is 999 + 999 = 1998,
    // which fits an int.
    const auto part = [shown](qsizetype n) { return std::min(std::max<qsizetype>(n - shown, 0), kMorePartMax); };
    return int(part(conversations) + part(pendingBookings));
}

QString todayMoreText(int count)
{
    return QObject::tr("還有 ") + QString::number(count) + QObject::tr(" 項，請到對話或預約查看");
}

QList<Conversation> readTodayConversations(const Json &reply)
{
    QList<Conversation> out;
    const Json &items = member(reply, "items");
    if (!items.is_array())
        return out;
    for (const Json &item : items)
        if (item.is_object())
            out.append(Conversation::fromJson(item));
    // Newest first; one without a time after every one with a time.
    std::stable_sort(out.begin(), out.end(), [](const Conversation &a, const Conversation &b) {
        // If either time is missing, `a` goes first only when it alone has one. Two without a time
        // compare as equal both ways, which keeps the ordering strict, and the stable sort leaves
        // them in the order of the reply.
        if (!a.lastMessageAt || !b.lastMessageAt)
            return a.lastMessageAt.has_value() && !b.lastMessageAt.has_value();
        return *a.lastMessageAt > *b.lastMessageAt;
    });
    return out;
}

// ---- TodayController ----

TodayController::TodayController(WorkspaceController *ws, BookingStore *store, WorkerApi *api, Clock *clock,
                                 QObject *parent)
    : QObject(parent), m_ws(ws), m_store(store), m_api(api),
      m_clock(clock ? clock : ws && ws->clock() ? ws->clock() : SystemClock::instance())
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kReloadMs);
    connect(m_timer, &QTimer::timeout, this, &TodayController::onReloadTimer);
    m_timer->start();
}

TodayController::~TodayController() { m_timer->stop(); }

BookingStore *TodayController::store() const { return m_store.data(); }

QDateTime TodayController::now() const { return m_clock->now(); }

QDateTime TodayController::taipeiNowValue() const { return taipeiNow(*m_clock); }

QDateTime TodayController::today() const { return taipeiToday(*m_clock); }

QString TodayController::greeting() const { return todayGreeting(taipeiNowValue()); }

QString TodayController::title() const { return todayTitle(greeting(), m_loaded, int(activeToday().size())); }

QList<Booking> TodayController::activeToday() const
{
    QList<Booking> active;
    for (const Booking &b : m_today)
        if (!b.isInactive())
            active.append(b);
    return active;
}

QList<Booking> TodayController::comingUp() const
{
    const QDateTime now = taipeiNowValue();
    QList<Booking> coming;
    for (const Booking &b : activeToday()) {
        // Only bookings that passed the test below count towards the limit: with two finished ones
        // among six active, the other four are still shown.
        if (coming.size() == kComingUpShown)
            break;
        if (b.end() > now && b.status != u"completed" && b.status != u"no_show")
            coming.append(b);
    }
    return coming;
}

int TodayController::waitingForPerson() const
{
    // Clamped in 64 bits before the cast, so a negative figure gives 0 and one above the int range
    // gives the largest int instead of wrapping.
    if (m_ws && m_ws->cloud())
        return int(std::clamp<qint64>(m_ws->cloud()->inboxPending, 0, std::numeric_limits<int>::max()));
    return int(m_conversations.size());
}

int TodayController::moreCount() const { return todayMoreCount(m_conversations.size(), m_pending.size()); }

std::optional<Booking> TodayController::soleWaitingBooking() const
{
    if (m_pending.size() == 1)
        return m_pending.first();
    return std::nullopt;
}

void TodayController::onReloadTimer() { startDetached(load(), "today reload"); }

QCoro::Task<void> TodayController::load()
{
    // The controller may be destroyed while load() is suspended. The coroutine works on its own
    // locals and touches no member between the first await and the check of `self`.
    QPointer<TodayController> self(this);
    BookingStore *store = m_store.data();
    WorkerApi *api = m_api.data();
    if (!store || !api)
        co_return;
    // Read once, so both booking requests start from the same day even when midnight passes.
    const QDateTime day = today();
    const QDateTime last = addDays(day, kPendingDays);
    const QString anyStatus;
    const QString pendingStatus = u"pending"_s;
    const QueryPairs query{{u"status"_s, u"pending"_s}};
    // All three go out before any answer is read; each is awaited so none is left unobserved.
    auto todayTask = store->fetchBookings(day, day, anyStatus);
    auto pendingTask = store->fetchBookings(day, last, pendingStatus);
    auto conversationsTask = api->get(u"/v1/conversations"_s, query);
    QList<Booking> todays;
    QList<Booking> pending;
    Json conversations;
    // The first failure in await order is kept, not the first in time: when today's bookings and
    // the conversations both fail, the error text comes from the bookings.
    std::exception_ptr failure;
    try {
        todays = co_await std::move(todayTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        pending = co_await std::move(pendingTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        conversations = co_await std::move(conversationsTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!self)
        co_return;
    // m_loaded stays as it was, so after an earlier good load the title goes on counting the old
    // list.
    if (failure) {
        m_error = bookingErrorText(failure);
        Q_EMIT changed();
        co_return;
    }
    m_today = std::move(todays);
    m_pending = std::move(pending);
    m_conversations = readTodayConversations(conversations);
    m_loaded = true;
    m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<void> TodayController::refresh()
{
    // Started before the workspace reload is awaited, so the two run side by side. Without a
    // workspace controller just this load is awaited.
    auto own = load();
    if (WorkspaceController *ws = m_ws.data()) {
        auto workspace = ws->load();
        co_await std::move(workspace);
    }
    co_await std::move(own);
}

QCoro::Task<void> TodayController::prepareDetail()
{
    // No member is read after the await, so this coroutine needs no guard on the controller.
    BookingStore *store = m_store.data();
    if (!store || store->loaded())
        co_return;
    auto load = store->loadMeta(false);
    co_await std::move(load);
}

} // namespace tovalia

#include "moc_today_controller.cpp"

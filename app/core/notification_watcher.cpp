/*
 * Polls the workspace's feed with a one-shot timer and turns each reply into desktop
 * notifications, a short recent list and a set of unseen ids. A poll sends the cursor of the
 * previous one, drops ids it already knows, and announces the rest; the timer is armed again when
 * the poll ends, with a wait chosen from the failure count and the last page's size. The first
 * poll for a worker address only records what is there. Because each request suspends, code after
 * an await checks that the watcher still exists before touching its members.
 */
#include "core/notification_watcher.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcFeed, "tovalia.notifications.feed")

namespace tovalia {

using namespace Qt::StringLiterals;

NotificationWatcher::NotificationWatcher(WorkspaceController *ws, NativeNotifications *native, QObject *parent)
    : QObject(parent), m_ws(ws), m_native(native), m_api(new WorkerApi(ws, ws ? ws->nam() : nullptr, this))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotificationWatcher::onTimer);
}

NotificationWatcher::~NotificationWatcher() = default;

// The first failure waits 10 × 2 = 20 s, then 40, 80 and 160; the fifth would be 320 and is cut to
// 300. Capping the exponent at 5 keeps the shift in range however long the failures last. A full
// page shortens the wait only when nothing is failing.
std::chrono::seconds NotificationWatcher::delayFor(int failures, bool fullPage)
{
    if (failures > 0)
        return std::chrono::seconds(std::min(kIntervalSecs * (1 << std::min(failures, 5)), kMaxBackoffSecs));
    return std::chrono::seconds(fullPage ? kCatchUpSecs : kIntervalSecs);
}

// May be called again after stop(): the click connection and the permission flag survive, so a
// restart only schedules a poll.
void NotificationWatcher::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    if (!m_tapConnection && m_native) {
        // Listen first: "ready" may hand over queued clicks at once.
        m_tapConnection = connect(m_native, &NativeNotifications::tapped, this, &NotificationWatcher::onNativeTap);
        m_native->sendReady();
    }
    if (!m_askedPermission && m_native) {
        m_askedPermission = true;
        // The answer changes nothing here; the settings page shows it.
        startDetached(
            [](QPointer<NativeNotifications> native) -> QCoro::Task<void> {
                if (native)
                    co_await native->requestAuthorization();
            }(m_native),
            "NotificationWatcher.requestAuthorization");
    }
    // Zero delay still goes through the event loop, so no poll runs inside start() itself.
    schedule(std::chrono::milliseconds(0));
}

// Does not cancel a request in flight: its reply is still taken in, but schedule() then declines
// to arm the timer. Clicks stay connected until dispose().
void NotificationWatcher::stop()
{
    m_started = false;
    m_timer.stop();
}

void NotificationWatcher::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    stop();
    disconnect(m_tapConnection);
    m_tapConnection = {};
}

void NotificationWatcher::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void NotificationWatcher::schedule(std::optional<std::chrono::milliseconds> delay)
{
    // Stopping first keeps at most one poll pending, whoever asks.
    m_timer.stop();
    if (!m_started || m_disposed)
        return;
    m_timer.start(delay ? *delay : std::chrono::milliseconds(delayFor(m_failures, m_fullPage)));
}

void NotificationWatcher::onTimer()
{
    m_timer.stop();
    startDetached(pollThenSchedule(), "NotificationWatcher.poll");
}

QCoro::Task<void> NotificationWatcher::pollThenSchedule()
{
    // The watcher may be deleted while the poll is suspended; the guarded pointer lives in the
    // coroutine's frame and tells.
    QPointer<NotificationWatcher> self(this);
    co_await poll();
    if (self)
        schedule();
}

QCoro::Task<void> NotificationWatcher::pollNow()
{
    if (!m_started)
        co_return;
    QPointer<NotificationWatcher> self(this);
    m_timer.stop();
    co_await poll();
    if (self && m_started)
        schedule();
}

QCoro::Task<void> NotificationWatcher::poll()
{
    if (!m_started || m_busy || m_disposed || !m_ws)
        co_return;
    const auto &workspace = m_ws->workspace();
    if (!workspace || !workspace->deployed() || workspace->workerUrl.value_or(QString()).isEmpty())
        co_return;
    const QString url = *workspace->workerUrl;
    // The cursor and the known ids belong to one worker's feed. With another address both are
    // dropped, so the next reply counts as a first poll and its backlog is not announced.
    if (url != m_cursorUrl) {
        m_cursorUrl = url;
        m_cursor.reset();
        m_known.clear();
    }

    QPointer<NotificationWatcher> self(this);
    // Bars a second poll from starting while this one is suspended, which could announce the same
    // items twice.
    m_busy = true;
    bool notFound = false;
    bool failed = false;
    try {
        QueryPairs query{{u"since"_s, QString::number(m_cursor.value_or(0))}};
        const Json reply = co_await m_api->get(u"/v1/notifications"_s, std::move(query));
        if (!self)
            co_return;
        if (m_disposed) {
            m_busy = false;
            co_return;
        }

        QList<AppNotification> items;
        const Json &list = member(reply, "items");
        if (list.is_array()) {
            for (const Json &element : list) {
                if (!element.is_object())
                    continue;
                AppNotification n = AppNotification::fromJson(element);
                // An id that is missing or unreadable was read as 0 and is dropped here, since ids
                // are what tell items apart.
                if (n.id >= 1)
                    items.append(std::move(n));
            }
        }
        // Ascending order serves two later steps: last() is the highest id for the cursor, and
        // prepending one by one leaves the newest first. Ids 7, 5, 6 become 5, 6, 7 and end up in
        // the recent list as 7, 6, 5.
        std::stable_sort(items.begin(), items.end(),
                         [](const AppNotification &a, const AppNotification &b) { return a.id < b.id; });

        const bool fullPage = items.size() >= kPageSize;
        // Must be read before the cursor is set below, which would make every poll look like a
        // later one.
        const bool firstPoll = !m_cursor.has_value();
        const auto cursorValue = jsonIntegerPart(member(reply, "cursor"));
        m_fullPage = fullPage;
        // The server's cursor wins. Without one, a full page moves on to the time of its last
        // item; otherwise the old cursor stays, or becomes 0 so that the next poll is no longer
        // the first.
        if (cursorValue)
            m_cursor = *cursorValue;
        else if (fullPage && items.last().createdAt)
            m_cursor = items.last().createdAt->toSecsSinceEpoch();
        else if (!m_cursor)
            m_cursor = 0;
        m_failures = 0;

        if (firstPoll) {
            // What the feed held before we started is never announced.
            for (const auto &n : items)
                m_known.insert(n.id);
        } else {
            QList<AppNotification> fresh;
            for (const auto &n : items) {
                if (m_known.contains(n.id))
                    continue;
                m_known.insert(n.id);
                fresh.append(n);
            }
            if (m_known.size() > kKnownMax) {
                // A QSet has no order, so the ids are sorted highest first before cutting: at 1001
                // ids, the top 500 stay and 501 are forgotten.
                QList<qint64> ids(m_known.begin(), m_known.end());
                std::sort(ids.begin(), ids.end(), std::greater<>());
                m_known = QSet<qint64>(ids.begin(), ids.begin() + kKnownKeep);
            }
            if (!fresh.isEmpty()) {
                for (const auto &n : fresh) {
                    m_recent.prepend(n);
                    m_unseen.insert(n.id);
                    if (m_native)
                        m_native->showDetached(n);
                }
                // An entry leaving the list takes its unseen mark along. With 48 entries and 5 new
                // ones, the 3 oldest go.
                while (m_recent.size() > kRecentMax)
                    m_unseen.remove(m_recent.takeLast().id);
                notify();
            }
        }
    } catch (const ApiException &e) {
        failed = true;
        notFound = e.status == 404;
    } catch (const std::exception &e) {
        failed = true;
        qCDebug(lcFeed) << "poll failed:" << e.what();
    }
    // Also covers a listener that deleted the watcher during the notification above.
    if (!self)
        co_return;
    // A 404 jumps straight to the count with the 300 s wait; other failures climb one step at a
    // time.
    if (failed)
        m_failures = notFound ? kNotFoundFailures : m_failures + 1;
    m_busy = false;
}

void NotificationWatcher::markSeen(qint64 id)
{
    if (m_unseen.remove(id))
        notify();
}

// Runs the test on the recent entries, then removes unseen ids that have no recent entry, whatever
// the test says, as there is no record to test. Listeners are told once, and only if a mark went.
void NotificationWatcher::markSeenWhere(const std::function<bool(const AppNotification &)> &test)
{
    QSet<qint64> inRecent;
    bool changedAny = false;
    for (const auto &n : std::as_const(m_recent)) {
        inRecent.insert(n.id);
        if (test(n) && m_unseen.remove(n.id))
            changedAny = true;
    }
    for (auto it = m_unseen.begin(); it != m_unseen.end();) {
        if (!inRecent.contains(*it)) {
            it = m_unseen.erase(it);
            changedAny = true;
        } else {
            ++it;
        }
    }
    if (changedAny)
        notify();
}

int NotificationWatcher::unseenBookings() const
{
    return int(std::count_if(m_recent.begin(), m_recent.end(),
                             [this](const AppNotification &n) { return n.isBooking() && m_unseen.contains(n.id); }));
}

int NotificationWatcher::unseenHandoffs() const
{
    return int(std::count_if(m_recent.begin(), m_recent.end(),
                             [this](const AppNotification &n) { return n.isHandoff() && m_unseen.contains(n.id); }));
}

void NotificationWatcher::onNativeTap(const QVariantMap &payload)
{
    if (m_disposed)
        return;
    if (notificationText(payload.value(u"type"_s)).startsWith(u"oa:"_s))
        return; // another workspace's notice: the cross-account watcher's
    const qint64 id = notificationInt(payload.value(u"id"_s));
    const auto it = std::find_if(m_recent.cbegin(), m_recent.cend(),
                                 [id](const AppNotification &n) { return n.id == id; });
    // The feed's own record is preferred because it has the creation time and the original title;
    // the payload serves when the entry has left the list or was never in it.
    const AppNotification n = it != m_recent.cend() ? *it : AppNotification::fromPayload(payload);
    // The mark goes first, so the badges are already updated when listeners of the click run.
    markSeen(id);
    Q_EMIT tapped(n);
}

// The id stays 0 because only the type and the reference are read from a push, so no unseen mark
// is cleared here. A push without a type, or of type "test", opens nothing.
void NotificationWatcher::openFromPush(const QVariantMap &payload)
{
    if (m_disposed)
        return;
    const QString type = notificationText(payload.value(u"type"_s));
    if (type.isEmpty() || type == u"test"_s)
        return;
    AppNotification n;
    n.type = type;
    n.refId = notificationInt(payload.value(u"ref_id"_s));
    Q_EMIT tapped(n);
}

} // namespace tovalia

#include "moc_notification_watcher.cpp"

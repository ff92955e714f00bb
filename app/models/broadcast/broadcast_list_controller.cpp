/*
 * Loads the broadcast list and the LINE quota and keeps the latest results with their error texts
 * for the view. Several loads may overlap, started by the user, the poll timer or a finished
 * change, so they are numbered and an outdated answer is discarded. A successful load plans the
 * next poll while a listed broadcast is sending, which makes load and timer drive each other until
 * none is. Cancelling and removing go through `change`, which starts a fresh load after success.
 */
#include "models/broadcast/broadcast_list_controller.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "models/customer/customer_api.h"

#include <QPointer>
#include <exception>

using namespace Qt::StringLiterals;

namespace tovalia {

BroadcastListController::BroadcastListController(BroadcastApi *api, QObject *parent) : QObject(parent), m_api(api)
{
    m_poll.setSingleShot(true);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &BroadcastListController::pollTick);
}

QCoro::Task<void> BroadcastListController::load()
{
    QPointer self(this);
    if (!m_api)
        co_return;
    // The number is the order of starting. If load 2 answers before load 1, `m_loadShown` is 2 and
    // load 1 is dropped. A failed load claims its number as well, so an older success cannot hide
    // a newer error.
    const quint64 seq = ++m_loadsStarted;
    // A counter and not a flag, because one overlapping load may end while another still runs.
    ++m_loadsRunning;
    m_error.reset();
    Q_EMIT changed();
    std::optional<QList<Broadcast>> listed;
    std::exception_ptr failure;
    try {
        auto task = m_api->list();
        listed = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (listed) {
        // The newest sending broadcasts read again, one after the other; a failed read leaves the
        // broadcast as listed.
        QList<qint64> sending;
        // The ids are gathered first because the loop below replaces elements of `listed` between
        // its waits. The list is sorted by descending id, so the cap of `kMaxRereads` keeps the
        // newest.
        for (const Broadcast &b : std::as_const(*listed)) {
            if (b.status == u"sending" && sending.size() < kMaxRereads)
                sending << b.id;
        }
        for (const qint64 id : std::as_const(sending)) {
            auto task = m_api->reread(id);
            const std::optional<Broadcast> fresh = co_await task;
            if (!self)
                co_return;
            if (!fresh)
                continue;
            for (Broadcast &b : *listed) {
                if (b.id == fresh->id) {
                    b = *fresh;
                    break;
                }
            }
        }
    }
    // Counted down after the re-reads, so the load counts as running until its list is complete.
    --m_loadsRunning;
    // A load started before the one already shown answers with an older list: it changes nothing.
    if (seq < m_loadShown) {
        Q_EMIT changed();
        co_return;
    }
    m_loadShown = seq;
    if (listed) {
        // Must come before `schedulePoll`, which looks for sending broadcasts in `m_items`. On
        // failure `m_items` is left alone, so the previous list stays available beside the error.
        m_items = std::move(listed);
        m_error.reset();
        schedulePoll();
    } else {
        m_error = customerErrorText(failure);
        // No poll until the next successful load.
        m_poll.stop();
    }
    Q_EMIT changed();
    Q_EMIT listChanged();
}

QCoro::Task<void> BroadcastListController::loadQuota()
{
    QPointer self(this);
    if (!m_api)
        co_return;
    std::optional<MessageQuota> quota;
    std::exception_ptr failure;
    try {
        auto task = m_api->quota();
        quota = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (quota) {
        m_quota = quota;
        m_quotaError.reset();
    } else {
        m_quotaError = customerErrorText(failure);
        // Cleared first, so that a failure with another code or of another type does not keep an
        // earlier answer. `failure` is set here, because `quota` is empty only after an exception.
        m_lineMissing = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            m_lineMissing = e.code == u"line_not_configured";
        } catch (...) {
        }
    }
    Q_EMIT changed();
    Q_EMIT quotaChanged();
}

void BroadcastListController::reloadAll()
{
    // The two run independently, so a failing quota does not hold back the list, nor the other way
    // round.
    startDetached(load(), "broadcast list");
    startDetached(loadQuota(), "broadcast quota");
}

void BroadcastListController::schedulePoll()
{
    // One sending broadcast is enough to start the timer. With none, or before a first list, it
    // stays stopped.
    m_poll.stop();
    if (!m_items)
        return;
    for (const Broadcast &b : std::as_const(*m_items)) {
        if (b.status == u"sending") {
            m_poll.start(kPollMs);
            return;
        }
    }
}

void BroadcastListController::pollTick()
{
    // Dropped while paused: polling resumes with the next successful load.
    if (pollPaused && pollPaused())
        return;
    startDetached(load(), "broadcast poll");
}

QCoro::Task<std::optional<QString>> BroadcastListController::cancel(qint64 id) { return change(id, true); }

QCoro::Task<std::optional<QString>> BroadcastListController::remove(qint64 id) { return change(id, false); }

// Returns the error text of a failure. None means success, but also that the controller was
// destroyed while waiting, in which case no reload starts.
QCoro::Task<std::optional<QString>> BroadcastListController::change(qint64 id, bool cancelling)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        if (cancelling) {
            auto task = m_api->cancel(id);
            co_await task;
        } else {
            auto task = m_api->deleteBroadcast(id);
            co_await task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure)
        co_return customerErrorText(failure);
    // The reload is not awaited: the caller gets its answer while the list may still show the old
    // state, until `listChanged`.
    startDetached(load(), "broadcast list");
    co_return std::nullopt;
}

} // namespace tovalia

#include "moc_broadcast_list_controller.cpp"

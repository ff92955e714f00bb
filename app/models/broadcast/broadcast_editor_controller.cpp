/*
 * Runs the editor's cloud operations as coroutines and keeps `m_b`, the last known stored
 * broadcast, in step with their results. `m_b` decides whether a save creates or updates, whether
 * unsaved choices matter and whether the poll timer runs. `m_opened` is the baseline for unsaved
 * choices, and a successful save moves its stored parts on. The operations that await a reply hold
 * a QPointer to the controller and test it after waiting, before they touch members, because the
 * editor may be closed meanwhile. Results reach the view through signals and hooks.
 */
#include "models/broadcast/broadcast_editor_controller.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "models/broadcast/broadcast_editor_rules.h"
#include "models/customer/customer_api.h"

#include <QCoreApplication>
#include <QPointer>
#include <exception>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The service's own message of a refusal, else the failure's text.
QString failureMessage(std::exception_ptr failure)
{
    // `failure` must hold an exception, since rethrowing null is undefined. The caller meets this
    // by asking `isQuotaExceeded` first.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message;
    } catch (...) {
        return customerErrorText(failure);
    }
}

// The choices as they would be stored: the title trimmed, messages left blank dropped, the time
// only while scheduled.
BroadcastEditorChoices comparable(BroadcastEditorChoices c)
{
    c.title = c.title.trimmed();
    c.messages.removeIf([](const BroadcastMessage &m) { return m == BroadcastMessage{}; });
    // A time picked before the schedule was switched off again makes no difference, so such a
    // detour does not count as unsaved.
    if (!c.scheduled)
        c.at.reset();
    c.testUserId = c.testUserId.trimmed();
    return c;
}

} // namespace

bool BroadcastEditorController::unsaved(const BroadcastEditorChoices &now) const
{
    if (m_b && !BroadcastStatus::editable(m_b->status))
        return false;
    // The schedule and the test user id are compared too, though no save stores them. A test id
    // typed after opening therefore still counts as unsaved after a save.
    return comparable(now) != comparable(m_opened);
}

QCoro::Task<void> BroadcastEditorController::leave(BroadcastEditorChoices now)
{
    // While the question is open, a second request to leave is ignored, so two questions cannot be
    // on screen at once.
    if (m_asking)
        co_return;
    QPointer self(this);
    if (unsaved(now)) {
        // Without an `askDiscard` hook the answer stays no, and the editor stays open rather than
        // dropping choices unasked.
        bool yes = false;
        if (m_hooks.askDiscard) {
            m_asking = true;
            auto answer = m_hooks.askDiscard();
            yes = co_await answer;
            if (!self)
                co_return;
            m_asking = false;
        }
        if (!yes)
            co_return;
    }
    Q_EMIT closeRequested(m_touched);
}

BroadcastEditorController::BroadcastEditorController(BroadcastApi *api, std::optional<Broadcast> broadcast, QObject *parent)
    : QObject(parent), m_api(api), m_b(std::move(broadcast))
{
    // Single shot means the next poll is started by `pollProgress` after the previous read has
    // finished, so a slow reply does not let timer polls pile up.
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { startDetached(pollNow(), "broadcast poll"); });
}

void BroadcastEditorController::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

void BroadcastEditorController::snack(const QString &text, bool error)
{
    if (m_hooks.snack)
        m_hooks.snack(text, error);
}

QCoro::Task<std::optional<qint64>> BroadcastEditorController::save(QString title, CustomerSegment segment,
                                                                   QList<BroadcastMessage> messages, bool quiet)
{
    QPointer self(this);
    setBusy(true);
    std::optional<Broadcast> stored;
    std::exception_ptr failure;
    try {
        // The first successful save fills `m_b`, so the next one takes the update branch and does
        // not create a second broadcast.
        if (m_b) {
            auto task = m_api->update(m_b->id, title, segment, messages);
            stored = co_await task;
        } else {
            auto task = m_api->create(title, segment, messages);
            stored = co_await task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    setBusy(false);
    if (failure) {
        snack(tr("儲存失敗：") + customerErrorText(failure), true);
        co_return std::nullopt;
    }
    // An update answered without an id still counts as saved: with broadcast 12 stored, `m_b`
    // stays as it was and 12 is returned.
    if (stored->id != 0) {
        m_b = *stored;
    } else if (!m_b) {
        // A created broadcast without an id cannot be addressed: the save failed, and the next
        // one creates it again.
        snack(tr("儲存失敗：") + tr("雲端客服回應格式錯誤（缺少群發編號）"), true);
        co_return std::nullopt;
    }
    m_touched = true;
    // The baseline takes the values that were sent, not what is on screen now, so anything typed
    // while the save was running still counts as unsaved.
    m_opened.title = title;
    m_opened.segment = segment;
    m_opened.messages = messages;
    Q_EMIT broadcastChanged();
    if (!quiet)
        snack(tr("已儲存草稿"));
    co_return m_b->id;
}

QCoro::Task<void> BroadcastEditorController::test(qint64 id, QString lineUserId)
{
    QPointer self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        auto task = m_api->test(id, lineUserId);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (failure)
        snack(tr("測試傳送失敗：") + customerErrorText(failure), true);
    else
        snack(tr("已傳送測試訊息，請到 LINE 查看"));
}

QCoro::Task<void> BroadcastEditorController::send(qint64 id, bool force, std::optional<QDateTime> at)
{
    QPointer self(this);
    setBusy(true);
    std::optional<BroadcastSent> sent;
    std::exception_ptr failure;
    try {
        auto task = m_api->send(id, force, at);
        sent = co_await task;
    } catch (...) {
        // The failure is carried out of the handler because C++ does not allow `co_await` in a
        // catch block, and the quota question below has to be awaited.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Busy ends before the quota question is asked; a confirmed forced send sets it again by
    // itself.
    setBusy(false);
    if (sent) {
        snack(broadcastSentText(at.has_value(), sent->estimate));
        if (sent->broadcast.id != 0)
            m_b = sent->broadcast;
        // Set before the signal, so that a listener reading `touched()` already sees the change.
        m_touched = true;
        Q_EMIT closeRequested(true);
        co_return;
    }
    // The `force` test limits the recursion to one level: a forced send that is refused again
    // falls through to the error snack.
    if (!force && isQuotaExceeded(failure)) {
        bool again = false;
        if (m_hooks.askQuota) {
            auto answer = m_hooks.askQuota(failureMessage(failure));
            again = co_await answer;
        }
        // A declined question ends quietly, with no error snack, and the editor stays open.
        // Without an `askQuota` hook it counts as declined.
        if (!self || !again)
            co_return;
        auto forced = send(id, true, at);
        co_await forced;
        co_return;
    }
    snack(tr("傳送失敗：") + customerErrorText(failure), true);
}

QCoro::Task<void> BroadcastEditorController::reread() { return readAgain(false); }

QCoro::Task<void> BroadcastEditorController::pollNow() { return readAgain(true); }

QCoro::Task<void> BroadcastEditorController::readAgain(bool polled)
{
    QPointer self(this);
    if (!m_b)
        co_return;
    const qint64 id = m_b->id;
    // A failed re-read leaves the broadcast as it was; the polling goes on.
    auto task = m_api->reread(id);
    const std::optional<Broadcast> fresh = co_await task;
    if (!self)
        co_return;
    if (fresh) {
        m_b = *fresh;
        // A poll that answered tells the list its broadcast may have moved on.
        if (polled)
            m_touched = true;
        Q_EMIT broadcastChanged();
    }
    // Runs after a failed read too: `m_b` then still says "sending", which starts the timer again.
    pollProgress();
}

void BroadcastEditorController::pollProgress()
{
    // Stopping first makes repeated calls harmless: at most one timeout is pending, counted from
    // the latest call. Any status other than "sending" leaves the timer stopped.
    m_pollTimer.stop();
    if (m_b && m_b->status == u"sending")
        m_pollTimer.start();
}

} // namespace tovalia

#include "moc_broadcast_editor_controller.cpp"

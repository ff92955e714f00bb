#include "models/booking/open_slots_push_sender.h"

#include "core/api_exception.h"
#include "models/booking/open_slots_push.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString refusalText(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message;
    } catch (...) {
    }
    return {};
}

// A broadcast in one of these went out (or is waiting for its time) and must not be sent again.
bool wentOut(const QString &status)
{
    return status == u"sending" || status == u"sent" || status == u"scheduled";
}

} // namespace

OpenSlotsPushSender::OpenSlotsPushSender(BroadcastApi api, QObject *parent) : QObject(parent), m_api(api) {}

std::optional<qint64> OpenSlotsPushSender::createdId() const
{
    return m_created ? std::optional<qint64>(m_created->id) : std::nullopt;
}

QCoro::Task<void> OpenSlotsPushSender::submit(QString title, CustomerSegment audience, QList<BroadcastMessage> messages,
                                              std::optional<QDateTime> scheduledAt)
{
    QPointer self(this);
    if (m_sending || m_done || m_ended)
        co_return;
    m_error.reset();
    setSending(true);
    const Json body = BroadcastApi::body(title, audience, messages);
    if (!m_created) {
        auto task = m_api.create(title, audience, messages);
        std::optional<Broadcast> created;
        std::exception_ptr failure;
        try {
            auto reply = co_await task;
            created = reply;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || m_ended)
            co_return;
        if (!created) {
            fail(openSlotsCreateFailure(failure));
            co_return;
        }
        m_created = Created{created->id, body, false};
    } else if (m_created->body != body) {
        auto updating = m_api.update(m_created->id, title, audience, messages);
        std::exception_ptr failure;
        try {
            co_await updating;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || m_ended)
            co_return;
        if (failure) {
            // Kept: a broadcast the service will not change may be the one it queued.
            fail(openSlotsSendFailure(failure));
            co_return;
        }
        m_created->body = body;
    }
    const bool repeat = m_created->sendTried;
    auto sending = send(m_created->id, false, scheduledAt, repeat);
    co_await sending;
}

QCoro::Task<void> OpenSlotsPushSender::send(qint64 id, bool force, std::optional<QDateTime> at, bool repeat)
{
    QPointer self(this);
    if (m_created)
        m_created->sendTried = true;
    auto task = m_api.send(id, force, at);
    std::optional<BroadcastSent> sent;
    std::exception_ptr failure;
    try {
        auto reply = co_await task;
        sent = reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_ended)
        co_return;
    if (sent) {
        finish(at, sent->estimate.recipients);
        co_return;
    }
    if (isQuotaExceeded(failure) && !force) {
        setSending(false);
        bool again = false;
        if (askQuota) {
            auto answer = askQuota(openSlotsQuotaBody(refusalText(failure)));
            again = co_await answer;
        }
        // Declined, the broadcast stays a draft and the next press sends it again.
        if (!self || m_ended || !again)
            co_return;
        setSending(true);
        auto forced = send(id, true, at, false);
        co_await forced;
        co_return;
    }
    // The service refused a repeat: the send before it may have gone through with its answer
    // lost on the way, and the service does not queue one broadcast twice.
    if (repeat && isServiceRefusal(failure)) {
        auto reading = readBack(id, at, failure);
        co_await reading;
        co_return;
    }
    fail(openSlotsSendFailure(failure));
}

QCoro::Task<void> OpenSlotsPushSender::readBack(qint64 id, std::optional<QDateTime> at, std::exception_ptr refusal)
{
    QPointer self(this);
    auto task = m_api.get(id);
    std::optional<Broadcast> read;
    try {
        auto reply = co_await task;
        read = reply;
    } catch (...) {
        // Not known whether it went out: the refusal stands, and the next press asks again.
    }
    if (!self || m_ended)
        co_return;
    if (read && wentOut(read->status)) {
        finish(at, read->recipients);
        co_return;
    }
    if (read && read->status == u"draft") {
        // Nothing went out: this id is sent once more.
        auto again = send(id, false, at, false);
        co_await again;
        co_return;
    }
    fail(openSlotsSendFailure(refusal));
}

void OpenSlotsPushSender::finish(const std::optional<QDateTime> &at, qint64 recipients)
{
    // Still sending as far as the dialog goes: it closes on `sent`.
    m_done = true;
    Q_EMIT changed();
    Q_EMIT sent(openSlotsSentMessage(at, recipients));
}

void OpenSlotsPushSender::fail(QString text)
{
    m_error = std::move(text);
    m_sending = false;
    Q_EMIT changed();
}

void OpenSlotsPushSender::setSending(bool sending)
{
    m_sending = sending;
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_open_slots_push_sender.cpp"

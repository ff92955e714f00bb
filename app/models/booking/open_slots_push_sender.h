// The send of an open-slots push: creates the broadcast once, brings it up to date when the push
// changed, sends it (at once or at a time) and asks the operator through a hook when the LINE
// quota may not reach. Once a broadcast exists for the push no press creates another: a send whose
// answer was lost is repeated with the same id, and when the service refuses that repeat the
// broadcast is read back and its status decides. The dialog draws and asks; the decisions are here.
#pragma once

#include "core/json.h"
#include "models/broadcast/broadcast_api.h"
#include "models/broadcast/broadcast_models.h"
#include "models/customer/customer_segment.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace tovalia {

class OpenSlotsPushSender : public QObject {
    Q_OBJECT
public:
    explicit OpenSlotsPushSender(BroadcastApi api, QObject *parent = nullptr);

    // Asked when the service refused for the LINE quota, with the question's body; true sends
    // with force. Without it the send stops there.
    std::function<QCoro::Task<bool>(const QString &body)> askQuota;

    bool sending() const { return m_sending; }
    const std::optional<QString> &error() const { return m_error; }
    // The broadcast this push created, once it exists.
    std::optional<qint64> createdId() const;
    bool done() const { return m_done; }

    // One press: creates or updates the broadcast, then sends it. Ignored while a send runs and
    // after the push went out.
    QCoro::Task<void> submit(QString title, CustomerSegment audience, QList<BroadcastMessage> messages,
                             std::optional<QDateTime> scheduledAt);
    // The dialog was answered: nothing in flight acts any more.
    void end() { m_ended = true; }

Q_SIGNALS:
    void changed();
    // The push went out or was scheduled; `message` is the operator's line for it.
    void sent(const QString &message);

private:
    // `repeat`: a send of this broadcast went out before, so a refusal may mean it went through.
    QCoro::Task<void> send(qint64 id, bool force, std::optional<QDateTime> at, bool repeat);
    // After the service refused a repeated send: the broadcast's status says whether the first one
    // went through.
    QCoro::Task<void> readBack(qint64 id, std::optional<QDateTime> at, std::exception_ptr refusal);
    void finish(const std::optional<QDateTime> &at, qint64 recipients);
    void fail(QString text);
    void setSending(bool sending);

    BroadcastApi m_api;
    struct Created {
        qint64 id = 0;
        Json body;
        bool sendTried = false; // a send of it went out before
    };
    std::optional<Created> m_created;
    bool m_sending = false;
    bool m_done = false;
    bool m_ended = false;
    std::optional<QString> m_error;
};

} // namespace tovalia

// The reply order of one thing (core/reply_order.h) together with the writes of it that still run.
// A read sent before a write is dropped when it lands; what it would have brought (a first list, a
// record) is then still missing, so its holder reads again once every write has ended, answered or
// failed, and never while a write may still change the thing:
//
//     const auto ticket = m_order.read();
//     auto reply = co_await ...;
//     if (!m_order.accept(ticket)) {
//         m_order.whenSettled(this, [this] { startDetached(load(), "…"); });
//         co_return;
//     }
//
//     SettlingReplyOrder::Write write(&m_order);   // a write: from its send to the guard's end
//     auto reply = co_await ...;
//     if (!write.accept()) co_return;              // a later reply already said more
#pragma once

#include "core/reply_order.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace tovalia {

class SettlingReplyOrder : public QObject {
    Q_OBJECT
public:
    // One write, from its send to the end of the guard (a coroutine's local: it ends with the
    // reply, the failure, or the coroutine's destruction).
    class Write {
    public:
        explicit Write(SettlingReplyOrder *order);
        ~Write();
        Write(const Write &) = delete;
        Write &operator=(const Write &) = delete;

        // Applies the write's reply if it is current; false means drop it.
        bool accept();

    private:
        QPointer<SettlingReplyOrder> m_order;
        ReplyOrder::Ticket m_ticket;
    };

    using QObject::QObject;

    ReplyOrder::Ticket read() { return m_order.read(); }
    bool accept(ReplyOrder::Ticket ticket) { return m_order.accept(ticket); }
    bool isCurrent(ReplyOrder::Ticket ticket) const { return m_order.isCurrent(ticket); }
    int writesRunning() const { return m_running; }

    // Runs `read` once no write runs: at once when none does, else when the last one ends (not
    // after `context` has gone).
    void whenSettled(QObject *context, std::function<void()> read);

Q_SIGNALS:
    // The last running write has ended.
    void settled();

private:
    ReplyOrder m_order;
    int m_running = 0;
};

} // namespace tovalia

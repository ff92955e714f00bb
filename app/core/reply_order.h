// The one rule for replies that overlap: when reads and writes of one thing are in flight at once,
// the latest sent wins. Every request takes a ticket as it is sent. A reply may change what is
// shown only while it is current: no reply of a later ticket has been applied, and, for a read,
// no write was sent after it (the read may describe the thing before that write).
//
//     const auto ticket = m_order.read();          // or write()
//     auto reply = co_await ...;
//     if (!m_order.accept(ticket)) co_return;       // a later reply already said more
//
// A failed reply is not accepted, so it leaves the order as it was; a caller whose write failed
// and whose earlier read was dropped reads again. `reset()` makes every reply in flight stale,
// for a sign-out or a switch of shop.
#pragma once

#include <QtGlobal>

namespace tovalia {

class ReplyOrder {
public:
    struct Ticket {
        quint64 seq = 0;
        bool write = false;
    };

    Ticket read() { return {++m_issued, false}; }
    Ticket write()
    {
        m_lastWrite = ++m_issued;
        return {m_lastWrite, true};
    }

    bool isCurrent(Ticket ticket) const
    {
        return ticket.seq > m_applied && (ticket.write || ticket.seq > m_lastWrite);
    }

    // Applies the reply of `ticket` if it is current; false means drop it.
    bool accept(Ticket ticket)
    {
        if (!isCurrent(ticket))
            return false;
        m_applied = ticket.seq;
        return true;
    }

    // True while a write has been sent whose reply has not been accepted (or overtaken).
    bool writeInFlight() const { return m_lastWrite > m_applied; }

    void reset() { m_applied = m_lastWrite = m_issued; }

private:
    quint64 m_issued = 0;
    quint64 m_applied = 0;
    quint64 m_lastWrite = 0;
};

} // namespace tovalia

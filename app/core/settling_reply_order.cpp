/*
 * Counts the running writes of one thing, so that a reload asked for through whenSettled() waits
 * until the last write guard has gone.
 */
#include "core/settling_reply_order.h"

namespace tovalia {

SettlingReplyOrder::Write::Write(SettlingReplyOrder *order) : m_order(order), m_ticket(order->m_order.write())
{
    ++order->m_running;
}

SettlingReplyOrder::Write::~Write()
{
    // The guard may outlive the order, whose QPointer is null by then.
    if (m_order && --m_order->m_running == 0)
        Q_EMIT m_order->settled();
}

bool SettlingReplyOrder::Write::accept() { return m_order && m_order->m_order.accept(m_ticket); }

void SettlingReplyOrder::whenSettled(QObject *context, std::function<void()> read)
{
    if (m_running == 0) {
        read();
        return;
    }
    connect(this, &SettlingReplyOrder::settled, context, std::move(read), Qt::SingleShotConnection);
}

} // namespace tovalia

#include "moc_settling_reply_order.cpp"

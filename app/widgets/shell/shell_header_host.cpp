/*
 * Gathers count changes behind a zero-interval single-shot timer, started by the first set() and
 * ending in publish().
 */
#include "widgets/shell/shell_header_host.h"

namespace tovalia {

ShellHeaderCounter::ShellHeaderCounter(QObject *parent) : QObject(parent)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(0);
    connect(&m_frame, &QTimer::timeout, this, &ShellHeaderCounter::publish);
}

void ShellHeaderCounter::set(int count)
{
    m_count = count;
    if (m_scheduled || m_disposed)
        return;
    m_scheduled = true;
    m_frame.start();
}

void ShellHeaderCounter::dispose()
{
    m_disposed = true;
    m_frame.stop();
}

void ShellHeaderCounter::publish()
{
    m_scheduled = false;
    m_frame.stop();
    // Going from 1 to 0 and back to 1 before the timer fires emits nothing.
    if (m_disposed || m_published == m_count)
        return;
    m_published = m_count;
    Q_EMIT publishedChanged(m_published);
}

} // namespace tovalia

#include "moc_shell_header_host.cpp"

/*
 * Holds one pending id, which take hands out once and clears without a signal, and a flag that
 * signals only real changes.
 */
#include "pages/open_request.h"

namespace tovalia {

void OpenRequest::set(std::optional<qint64> id)
{
    m_pending = id;
    Q_EMIT changed();
}

// Signals twice: first with nothing pending, then with the id.
void OpenRequest::request(qint64 id)
{
    set(std::nullopt);
    set(id);
}

std::optional<qint64> OpenRequest::take() { return std::exchange(m_pending, std::nullopt); }

void SharedFlag::set(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

} // namespace tovalia

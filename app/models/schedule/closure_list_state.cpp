/*
 * Moves the shared closure list between loading, loaded and failed, and sets all the fields
 * concerned before it emits changed(), so a directly connected slot reads a finished state.
 */
#include "models/schedule/closure_list_state.h"

namespace tovalia {

void ClosureListState::loadStarted(bool silent)
{
    m_loading = true;
    if (!silent)
        m_error.reset();
    Q_EMIT changed();
}

void ClosureListState::loaded(QList<Closure> closures)
{
    m_closures = std::move(closures);
    m_error.reset();
    m_loading = false;
    Q_EMIT changed();
}

void ClosureListState::loadFailed(const QString &error)
{
    m_error = error;
    m_loading = false;
    Q_EMIT changed();
}

void ClosureListState::setDeleting(const QString &key, bool deleting)
{
    // Marking a group twice emits nothing, so listeners refresh only on a real change.
    if (deleting == m_deleting.contains(key))
        return;
    if (deleting)
        m_deleting.insert(key);
    else
        m_deleting.remove(key);
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_closure_list_state.cpp"

#include "models/workspace_scope.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_store.h"
#include "models/customer/customer_tag_store.h"

#include <QDebug>
#include <QList>

namespace tovalia {

namespace {

// Every live scope, the newest last.
QList<QPointer<WorkspaceScope>> &liveScopes()
{
    static QList<QPointer<WorkspaceScope>> scopes;
    return scopes;
}

} // namespace

WorkspaceScope::WorkspaceScope(WorkspaceController *ws, QNetworkAccessManager *nam, QObject *parent)
    : QObject(parent), m_ws(ws), m_api(new WorkerApi(ws, nam, this))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kWriteDeadline);
    connect(&m_deadline, &QTimer::timeout, this, &WorkspaceScope::onWriteDeadline);
    liveScopes().append(this);
}

WorkspaceScope::~WorkspaceScope()
{
    liveScopes().removeAll(this);
    liveScopes().removeAll(nullptr);
    // The stores go before the client they talk through.
    delete m_bookings;
    delete m_tags;
}

WorkspaceScope *WorkspaceScope::current()
{
    const auto &scopes = liveScopes();
    for (auto it = scopes.crbegin(); it != scopes.crend(); ++it)
        if (*it && !(*it)->m_ending)
            return *it;
    return nullptr;
}

WorkspaceScope *WorkspaceScope::of(const WorkspaceController *ws)
{
    if (!ws)
        return nullptr;
    for (const QPointer<WorkspaceScope> &scope : liveScopes())
        if (scope && !scope->m_ending && scope->m_ws == ws)
            return scope;
    return nullptr;
}

BookingStore *WorkspaceScope::bookings()
{
    if (!m_bookings)
        m_bookings = new BookingStore(m_ws, m_api, this);
    return m_bookings;
}

CustomerTagStore *WorkspaceScope::customerTags()
{
    if (!m_tags)
        m_tags = new CustomerTagStore(m_ws ? m_ws->clock() : nullptr, this);
    return m_tags;
}

void WorkspaceScope::end()
{
    if (m_ending)
        return;
    m_ending = true;
    setParent(nullptr); // it may outlive whoever made it while its writes finish
    Q_EMIT ending();
    if (m_api->writesInFlight() == 0) {
        finish();
        return;
    }
    connect(m_api, &WorkerApi::writesSettled, this, &WorkspaceScope::finish);
    m_deadline.start();
}

void WorkspaceScope::onWriteDeadline()
{
    if (m_finished)
        return;
    if (const int running = m_api->writesInFlight(); running > 0)
        qWarning("workspace scope: %d write(s) still running when the shop was left; aborted", running);
    finish();
}

void WorkspaceScope::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    deleteLater();
}

} // namespace tovalia

/*
 * Keeps a shop's client and its lazily made stores alive and takes them down in a fixed order. A
 * scope enters itself in a shared list on construction, where current() and of() find it until
 * end() marks it as ending. From then on an idle client, its writesSettled signal or the deadline
 * timer leads to finish(), which schedules the deletion; the destructor then removes the stores
 * before the client.
 */
#include "models/workspace_scope.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/ai/ai_stores.h"
#include "models/booking/booking_store.h"
#include "models/customer/customer_tag_store.h"
#include "models/inbox/inbox_canned_replies.h"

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
    // Entries whose scope has gone read as null and are dropped along with this one.
    liveScopes().removeAll(this);
    liveScopes().removeAll(nullptr);
    // The stores go before the client they talk through, the newest first.
    while (!m_stores.isEmpty())
        delete m_stores.takeLast();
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

template <typename Store, typename Make>
Store *WorkspaceScope::made(Store *&slot, Make make)
{
    // Appending at creation makes m_stores a record of the making order: if customerTags() ran
    // before bookings(), the destructor deletes the booking store first.
    if (!slot) {
        slot = make();
        m_stores.append(slot);
    }
    return slot;
}

BookingStore *WorkspaceScope::bookings()
{
    return made(m_bookings, [this] { return new BookingStore(m_ws, m_api, this); });
}

CustomerTagStore *WorkspaceScope::customerTags()
{
    return made(m_tags, [this] { return new CustomerTagStore(m_ws ? m_ws->clock() : nullptr, this); });
}

CannedRepliesController *WorkspaceScope::cannedReplies()
{
    return made(m_canned, [this] { return new CannedRepliesController(m_api, this); });
}

AiSettingsStore *WorkspaceScope::aiSettings()
{
    return made(m_aiSettings, [this] { return new AiSettingsStore(m_api, this); });
}

KbStore *WorkspaceScope::knowledgeBase()
{
    return made(m_kb, [this] { return new KbStore(m_api, this); });
}

AiMissesStore *WorkspaceScope::aiMisses()
{
    return made(m_misses, [this] { return new AiMissesStore(m_api, this); });
}

void WorkspaceScope::end()
{
    if (m_ending)
        return;
    // Set before the signal, so a handler that asks current() or of() no longer gets this scope.
    m_ending = true;
    setParent(nullptr); // it may outlive whoever made it while its writes finish
    Q_EMIT ending();
    // Counted after the signal, so a write that a directly called handler has just sent is waited
    // for as well.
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
    // The settled signal and the deadline can both arrive; whichever comes second finds m_finished
    // set and does nothing.
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    // Deferred, because finish() can run inside a signal of m_api, which goes with the scope.
    deleteLater();
}

} // namespace tovalia

#include "moc_workspace_scope.cpp"

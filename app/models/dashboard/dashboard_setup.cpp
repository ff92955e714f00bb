/*
 * Works out which first steps of a deployed shop are done and publishes them as one list.
 * maybeLoad checks the preconditions and starts load, which takes the facts the workspace status
 * already holds, requests the others and judges each reply with a test function. A fact that could
 * not be read is left out of the list, not reported as false. The busy flag and the remembered
 * address hold back repeated calls; refresh clears the address so that maybeLoad can ask again.
 */
#include "models/dashboard/dashboard_setup.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"

namespace tovalia {

namespace {

// Points into the reply without copying, so the result is valid only while the reply lives.
const Json *itemsOf(const Json &reply)
{
    if (!reply.is_object())
        return nullptr;
    const auto it = reply.find("items");
    return it != reply.end() && it->is_array() ? &*it : nullptr;
}

bool nonEmptyItems(const Json &reply)
{
    const Json *items = itemsOf(reply);
    return items && !items->empty();
}

} // namespace

bool setupKbDone(const Json &reply)
{
    const Json *items = itemsOf(reply);
    if (!items)
        return false;
    // One item that is not disabled is enough, and an object without a text "status" counts as
    // such: [{"status":"disabled"},{}] gives true, an empty list false.
    for (const Json &item : *items) {
        if (!item.is_object())
            continue;
        const auto status = item.find("status");
        if (status == item.end() || !status->is_string() || status->get<std::string>() != "disabled")
            return true;
    }
    return false;
}

bool setupServicesDone(const Json &reply) { return nonEmptyItems(reply); }

bool setupHoursDone(const Json &reply) { return nonEmptyItems(reply); }

bool setupRichMenuDone(const Json &reply)
{
    if (!reply.is_object())
        return false;
    const auto it = reply.find("default_group_id");
    return it != reply.end() && !it->is_null();
}

bool setupNotifyDone(const Json &reply)
{
    if (!reply.is_object())
        return false;
    const auto settings = reply.find("settings");
    if (settings == reply.end() || !settings->is_object())
        return false;
    const auto notify = settings->find("notify");
    if (notify == settings->end() || !notify->is_object())
        return false;
    // Booking recipients are read only when the hand-over ones are blank after trimming; either is
    // enough.
    QString ids = lenientText(member(*notify, "handoff_user_ids")).trimmed();
    if (ids.isEmpty())
        ids = lenientText(member(*notify, "booking_user_ids")).trimmed();
    return !ids.isEmpty();
}

SetupFacts setupFactsFromStatus(const Json &statusRaw)
{
    SetupFacts facts;
    if (!statusRaw.is_object())
        return facts;
    const auto setup = statusRaw.find("setup");
    if (setup == statusRaw.end() || !setup->is_object())
        return facts;
    for (const SetupItem &item : dashboardSetupItems()) {
        const auto it = setup->find(item.key.toStdString());
        // A missing or non-boolean member leaves the fact unset, which is what makes load request
        // it.
        if (it != setup->end() && it->is_boolean())
            setSetupFact(facts, item.key, it->get<bool>());
    }
    return facts;
}

DashboardSetupLoader::DashboardSetupLoader(WorkspaceController *ws, WorkerApi *api, QObject *parent)
    : QObject(parent), m_ws(ws), m_api(api)
{
}

void DashboardSetupLoader::maybeLoad()
{
    if (!m_ws || !m_api || m_busy)
        return;
    const std::optional<Workspace> &w = m_ws->workspace();
    if (!w || !w->deployed() || !w->workerUrl || w->workerUrl->isEmpty())
        return;
    if (!m_ws->can(QStringLiteral("settings")))
        return;
    // load records the address before its requests go out, so an address whose requests failed is
    // not asked again until refresh.
    if (m_loadedFor == *w->workerUrl)
        return;
    load(*w->workerUrl);
}

QCoro::Task<void> DashboardSetupLoader::refresh()
{
    // The loader may be destroyed while the workspace reloads, so the guard is checked before any
    // member is used again.
    QPointer<DashboardSetupLoader> self(this);
    m_loadedFor.reset();
    if (m_ws)
        co_await m_ws->load();
    if (self)
        maybeLoad();
}

// Static, with arguments taken by value, so a running request needs nothing of the loader and can
// outlast it. An empty result means unread, which load keeps apart from a false.
QCoro::Task<std::optional<bool>> DashboardSetupLoader::ask(QPointer<WorkerApi> api, QString key)
{
    if (!api)
        co_return std::nullopt;
    try {
        if (key == QLatin1String("kb"))
            co_return setupKbDone(co_await api->get(QStringLiteral("/v1/kb")));
        if (key == QLatin1String("services"))
            co_return setupServicesDone(co_await api->get(QStringLiteral("/v1/services")));
        if (key == QLatin1String("hours")) {
            const QueryPairs query = {{QStringLiteral("owner_type"), QStringLiteral("shop")},
                                      {QStringLiteral("owner_id"), QStringLiteral("0")}};
            co_return setupHoursDone(co_await api->get(QStringLiteral("/v1/schedules"), query));
        }
        if (key == QLatin1String("richmenu"))
            co_return setupRichMenuDone(co_await api->get(QStringLiteral("/v1/rich-menu-groups")));
        if (key == QLatin1String("notify"))
            co_return setupNotifyDone(co_await api->get(QStringLiteral("/v1/settings")));
    } catch (...) {
        // A fact that cannot be read stays open.
    }
    co_return std::nullopt;
}

QCoro::Task<void> DashboardSetupLoader::load(QString workerUrl)
{
    QPointer<DashboardSetupLoader> self(this);
    // Both members are set before the first await, so a maybeLoad call made during the requests
    // returns early.
    m_loadedFor = workerUrl;
    m_busy = true;
    SetupFacts facts = m_ws && m_ws->cloud() ? setupFactsFromStatus(m_ws->cloud()->raw) : SetupFacts();

    // The requests go out together; each is then awaited in the items' order.
    QList<QString> keys;
    std::vector<QCoro::Task<std::optional<bool>>> asks;
    for (const SetupItem &item : dashboardSetupItems()) {
        // The "line" fact can come from the status only; it is never requested.
        if (item.key == QLatin1String("line") || setupFact(facts, item.key).has_value())
            continue;
        keys.append(item.key);
        asks.push_back(ask(m_api, item.key));
    }
    // A QCoro task starts when called, so these waits overlap. keys[i] names the fact of asks[i],
    // and the loop uses locals only because the loader may be gone after an await.
    for (std::size_t i = 0; i < asks.size(); ++i) {
        const std::optional<bool> done = co_await asks[i];
        if (done)
            setSetupFact(facts, keys[static_cast<qsizetype>(i)], *done);
    }
    if (!self)
        co_return; // the page has gone: nothing changes on screen
    m_busy = false;
    // Kept in the items' order whatever arrived first.
    SetupFacts ordered;
    for (const SetupItem &item : dashboardSetupItems()) {
        if (const auto v = setupFact(facts, item.key))
            ordered.append({item.key, *v});
    }
    m_facts = std::move(ordered);
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_dashboard_setup.cpp"

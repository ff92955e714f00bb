/*
 * Keeps the last known AI on/off value for the whole process and signals when it changes. A holder
 * gets its scope from aiScopeOf, reads the flag out of a reply with aiEnabledFromSettings and
 * passes both to publish; valueFor then answers only for the scope published last.
 */
#include "models/ai/ai_enabled_sync.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"

namespace tovalia {

using namespace Qt::StringLiterals;

QString aiScopeOf(const WorkspaceController *ws)
{
    if (!ws || !ws->workspace())
        return {};
    return ws->workspace()->id;
}

QString aiScopeOf(const WorkerApi *api) { return aiScopeOf(api ? api->workspaceController() : nullptr); }

// ---- AiEnabledSync

AiEnabledSync &AiEnabledSync::instance()
{
    static AiEnabledSync *sync = new AiEnabledSync; // lives as long as the process
    return *sync;
}

void AiEnabledSync::publish(const QString &scope, bool enabled)
{
    AiEnabledSync &sync = instance();
    const Pair pair{scope, enabled};
    if (sync.m_latest == pair)
        return;
    // Stored before the signal goes out, so a slot that calls valueFor already reads the new pair.
    sync.m_latest = pair;
    Q_EMIT sync.changed();
}

std::optional<bool> AiEnabledSync::valueFor(const QString &scope)
{
    const auto &latest = instance().m_latest;
    if (!latest || latest->scope != scope)
        return std::nullopt;
    return latest->enabled;
}

SettlingReplyOrder &AiEnabledSync::settingsOrder(const QString &scope)
{
    AiEnabledSync &sync = instance();
    // An unseen scope gets a null slot here, and the reference lets the new order fill that same
    // slot, so later calls return the same object.
    SettlingReplyOrder *&order = sync.m_orders[scope];
    if (!order)
        order = new SettlingReplyOrder(&sync);
    return *order;
}

std::optional<bool> aiEnabledFromSettings(const Json &reply)
{
    const Json &settings = member(reply, "settings");
    if (!settings.is_object())
        return std::nullopt;
    const Json &enabled = member(member(settings, "ai"), "enabled");
    if (enabled.is_boolean())
        return enabled.get<bool>();
    if (enabled.is_number())
        return enabled.get<double>() != 0;
    return true;
}

bool canToggleAi(const WorkspaceController *ws) { return ws && ws->can(u"ai"_s); }

} // namespace tovalia

#include "moc_ai_enabled_sync.cpp"

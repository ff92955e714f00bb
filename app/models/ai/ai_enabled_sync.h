// The process-wide holder of the last known (workspace, AI on/off) pair that keeps every AI switch
// and settings form of a workspace in step, and the readers both use.
#pragma once

#include "core/json.h"
#include "core/settling_reply_order.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// The workspace id a client belongs to; "" while no workspace is loaded.
QString aiScopeOf(const WorkspaceController *ws);
QString aiScopeOf(const WorkerApi *api);

// One for the whole process, never cleared: the last (workspace, enabled) pair that any holder
// learnt from the server. Setting an equal pair notifies nobody.
class AiEnabledSync : public QObject {
    Q_OBJECT
public:
    struct Pair {
        QString scope;
        bool enabled = true;
        bool operator==(const Pair &o) const = default;
    };

    static AiEnabledSync &instance();

    const std::optional<Pair> &latest() const { return m_latest; }
    static void publish(const QString &scope, bool enabled);
    // The flag of the last pair when it belongs to `scope`.
    static std::optional<bool> valueFor(const QString &scope);
    // The order of the settings replies of `scope`, shared by every holder of the workspace's
    // settings (switches and settings stores): each takes a ticket as it sends a read or a write
    // of "/v1/settings" and applies or publishes a reply only when the order accepts it, so a read
    // sent before a change never brings the old state back. Kept for the process, like the pair.
    static SettlingReplyOrder &settingsOrder(const QString &scope);

Q_SIGNALS:
    void changed();

private:
    AiEnabledSync() = default;
    std::optional<Pair> m_latest;
    QHash<QString, SettlingReplyOrder *> m_orders;
};

// The "enabled" of a settings reply's "ai" section: none when "settings" is no object; a
// boolean as given, a number true unless 0, anything else (also a missing section) true.
std::optional<bool> aiEnabledFromSettings(const Json &reply);

// Owners and managers may switch the AI.
bool canToggleAi(const WorkspaceController *ws);

} // namespace tovalia

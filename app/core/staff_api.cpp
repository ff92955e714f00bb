/*
 * Fetches the staff list and decides, from the cloud version and the member's rights, which staff
 * features are open.
 */
#include "core/staff_api.h"

#include "core/versions.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

QString staffWorkerVersion(const WorkspaceController &ws)
{
    if (ws.cloud() && !ws.cloud()->version.isEmpty())
        return ws.cloud()->version;
    if (ws.workspace() && ws.workspace()->workerVersion)
        return *ws.workspace()->workerVersion;
    return {};
}

bool staffSupported(const WorkspaceController &ws)
{
    // An unknown version counts as unsupported. "0.9.5" fails too, because the parts compare as
    // numbers and 9 is below 10.
    const QString version = staffWorkerVersion(ws);
    return !version.isEmpty() && compareVersions(version, u"0.10.0"_s) >= 0;
}

bool canViewStaff(const WorkspaceController &ws) { return ws.can(u"settings"_s) || ws.can(u"inbox"_s); }

bool canEditStaff(const WorkspaceController &ws) { return ws.can(u"settings"_s); }

QCoro::Task<QList<StaffMember>> StaffApi::list()
{
    const Json reply = co_await m_api->get(u"/v1/staff-members"_s);
    QList<StaffMember> members;
    const Json &items = member(reply, "items");
    // When "items" is not an array the list stays empty; entries that are not objects are skipped,
    // so one bad entry does not cost the others.
    if (items.is_array())
        for (const Json &v : items)
            if (v.is_object())
                members.append(StaffMember::fromJson(v));
    sortStaff(members);
    co_return members;
}

} // namespace tovalia

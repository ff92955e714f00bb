// The staff client of a workspace's cloud service and the version gate of the staff features.
#pragma once

#include "core/staff_models.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// The cloud status's version when not empty, else the workspace's worker version, else "".
QString staffWorkerVersion(const WorkspaceController &ws);
// The cloud service is 0.10.0 or later.
bool staffSupported(const WorkspaceController &ws);
// The member may see the staff list: he holds "settings" or "inbox".
bool canViewStaff(const WorkspaceController &ws);
// The member may change staff: he holds "settings".
bool canEditStaff(const WorkspaceController &ws);

class StaffApi {
public:
    explicit StaffApi(WorkerApi *api) : m_api(api) {}

    // GET "/v1/staff-members": the members, sorted by sortStaff.
    QCoro::Task<QList<StaffMember>> list();

private:
    WorkerApi *m_api;
};

} // namespace tovalia

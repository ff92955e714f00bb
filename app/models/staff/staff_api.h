// The staff client of a workspace's cloud service and the version gate of the staff features.
#pragma once

#include "models/staff/staff_models.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

namespace tovalia {

class WorkerApi;
class WorkspaceController;
struct StaffDateRange;
struct StaffPerformance;

// The cloud status's version when not empty, else the workspace's worker version, else "".
QString staffWorkerVersion(const WorkspaceController &ws);
// The cloud service is 0.10.0 or later (an unknown version is not).
bool staffSupported(const WorkspaceController &ws);
// The notice of a cloud service too old for the staff list, naming its version ("舊版" unknown).
QString staffUpgradeBody(const WorkspaceController &ws);
// The member may see the staff list: he holds "settings" or "inbox".
bool canViewStaff(const WorkspaceController &ws);
// The member may change staff: he holds "settings".
bool canEditStaff(const WorkspaceController &ws);

// A member as the cloud service created or found him.
struct StaffCreated {
    StaffMember member;
    bool existed = false; // he already was staff
};

// Stateless over one cloud client; calls may overlap, and each fails with the client's
// ApiException or NetworkException.
class StaffApi {
public:
    explicit StaffApi(WorkerApi *api) : m_api(api) {}

    // GET "/v1/staff-members": the members, sorted by sortStaff. A reply whose "items" is not a
    // list cannot be read.
    QCoro::Task<QList<StaffMember>> list();
    // POST "/v1/staff-members" (the name trimmed, no note). A reply without the member is looked
    // up in the list by the LINE id; a LINE user who already is staff is found there and comes
    // back with `existed` set (not found: the "already_staff" failure stands).
    QCoro::Task<StaffCreated> create(QString lineUserId, QString name, bool notifyBooking, bool notifyAllBookings,
                                     bool notifyHandoff);
    // PUT "/v1/staff-members/<id>" with what changed from `before` to `after`: the member of the
    // reply, else `after`. Nothing changed: no request, and `before` comes back.
    QCoro::Task<StaffMember> update(StaffMember before, StaffMember after);
    // DELETE "/v1/staff-members/<id>"; the reply is not read.
    QCoro::Task<> remove(qint64 id);
    // GET "/v1/staff-members/<id>/performance" for the days of `range` (models/staff/staff_performance.h).
    QCoro::Task<StaffPerformance> performance(qint64 memberId, StaffDateRange range);

private:
    WorkerApi *m_api;
};

} // namespace tovalia

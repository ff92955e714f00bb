// The dialog that makes a LINE contact a staff member. The dialog itself registers its opener
// here; until one is registered, `staffCreateDialogAvailable` is false and callers do not offer it.
#pragma once

#include "models/booking/booking_models.h"
#include "models/staff/staff_models.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// What the create dialog closes with.
struct StaffCreateResult {
    StaffMember member;             // as created or found, with a resource linked in the same step
    bool existed = false;           // the LINE user already was staff
    std::optional<Resource> resource;      // the booking resource created with the member
    std::optional<QString> resourceError;  // the text of a failed resource step
};

using StaffCreateDialogOpener = std::function<QCoro::Task<std::optional<StaffCreateResult>>(
    QWidget *context, WorkerApi *api, QString lineName, QString lineUserId, QString pictureUrl,
    WorkspaceController *ws)>;

// Replaces the opener (none removes it).
void setStaffCreateDialogOpener(StaffCreateDialogOpener opener);
bool staffCreateDialogAvailable();

// Opens the dialog (a click outside does not close it); none when it is cancelled or no opener is
// registered.
QCoro::Task<std::optional<StaffCreateResult>> showStaffCreateDialog(QWidget *context, WorkerApi *api, QString lineName,
                                                                    QString lineUserId, QString pictureUrl,
                                                                    WorkspaceController *ws);

} // namespace tovalia

// The dialog that makes a LINE contact a staff member. The dialog itself registers its opener
// here; until one is registered, `staffCreateDialogAvailable` is false and callers do not offer it.
#pragma once

#include "models/staff/staff_create_step.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

namespace tovalia {

class WorkerApi;
class WorkspaceController;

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

#include "widgets/staff/staff_dialogs.h"

namespace tovalia {

namespace {

StaffCreateDialogOpener &opener()
{
    static StaffCreateDialogOpener registered;
    return registered;
}

} // namespace

void setStaffCreateDialogOpener(StaffCreateDialogOpener o) { opener() = std::move(o); }

bool staffCreateDialogAvailable() { return bool(opener()); }

QCoro::Task<std::optional<StaffCreateResult>> showStaffCreateDialog(QWidget *context, WorkerApi *api, QString lineName,
                                                                    QString lineUserId, QString pictureUrl,
                                                                    WorkspaceController *ws)
{
    if (!opener())
        co_return std::nullopt;
    // A copy: the opener may be replaced while the dialog is open.
    const StaffCreateDialogOpener open = opener();
    auto task = open(context, api, lineName, lineUserId, pictureUrl, ws);
    auto result = co_await task;
    co_return result;
}

} // namespace tovalia

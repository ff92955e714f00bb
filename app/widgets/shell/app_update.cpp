/*
 * Tries the host's updater first and turns to the announced download address when that updater is
 * missing, declines or throws.
 */
#include "widgets/shell/app_update.h"

#include "core/auth_controller.h"
#include "core/platform_services.h" // software_updater.h needs MethodChannel complete
#include "core/software_updater.h"
#include "core/task_util.h"
#include "widgets/common/url_opening.h"

#include <QPointer>
#include <QWidget>

namespace tovalia {

QCoro::Task<bool> appAutoUpdateAvailable()
{
    QPointer<SoftwareUpdater> updater = softwareUpdater();
    if (!updater)
        co_return false;
    co_return co_await updater->autoUpdateAvailable();
}

QCoro::Task<void> startAppUpdate(QWidget *context, AuthController *auth)
{
    // The widget and the controller may be destroyed while the coroutine is suspended, so both are
    // held by guarded pointers and tested again after the waits.
    QPointer<QWidget> view(context);
    QPointer<AuthController> controller(auth);
    bool takenOver = false;
    try {
        if (co_await appAutoUpdateAvailable()) {
            // Fetched anew, since the updater may have gone during the wait above.
            QPointer<SoftwareUpdater> updater = softwareUpdater();
            if (updater)
                takenOver = co_await updater->checkForUpdates();
        }
    } catch (...) {
        // The update reports no error of its own: any failure of the host's updater leads to
        // the download address.
        takenOver = false;
    }
    if (takenOver)
        co_return;
    if (!controller || !controller->status())
        co_return;
    const QString address = controller->status()->downloadMac.trimmed();
    // A page hidden in the meantime opens no browser.
    if (address.isEmpty() || !view || !view->isVisible())
        co_return;
    openUrl(view, address);
}

void launchAppUpdate(QWidget *context, AuthController *auth)
{
    startDetached(startAppUpdate(context, auth), "app update");
}

} // namespace tovalia

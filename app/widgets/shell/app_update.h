// Updating the console: through the host's software updater when it can be used, else by opening
// the download address that the account server announced.
#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace tovalia {

class AuthController;

// Whether the host's updater can be used. Asked once per process (the process-wide updater keeps
// its first answer); false when the library entry set no updater.
QCoro::Task<bool> appAutoUpdateAvailable();

// Hands the update to the host's updater when it is available and takes it; otherwise opens the
// account's download address (http or https only) when `context` is still shown. Without a
// download address nothing happens. Never fails.
QCoro::Task<void> startAppUpdate(QWidget *context, AuthController *auth);

// `startAppUpdate` from a button: runs to its end without a waiter.
void launchAppUpdate(QWidget *context, AuthController *auth);

} // namespace tovalia

// The sign-out confirmation that the sidebar, the command palette, the settings and the phone
// layout share.
#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace tovalia {

class AuthController;

// Asks "登出這台裝置？" with "取消" and "登出" (in the error colour). "登出" closes the dialog and
// starts `AuthController::logout` without waiting for it; "取消" or dismissing changes nothing.
// Completes once the dialog has closed.
QCoro::Task<void> confirmLogout(QWidget *context, AuthController *auth);

} // namespace tovalia

#include "widgets/shell/confirm_logout.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QDialog>

namespace tovalia {

namespace {
constexpr UiText uiText{"SettingsPage"};
} // namespace

QCoro::Task<void> confirmLogout(QWidget *context, AuthController *auth)
{
    QPointer<AuthController> authRef(auth);
    auto *message = new KitText(uiText("登出後這台裝置需要重新登入。"), textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    message->setWordWrap(true);
    QPointer<AppDialog> dialog =
        new AppDialog(uiText("登出這台裝置？"), lineIcon(Icon::logout), message, context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("confirmLogoutDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    dialog->setScrollable(true);
    dialog->setShowClose(true);
    QPushButton *cancel = textButton(uiText("取消"), dialog);
    auto *logout = new DangerButton(uiText("登出"), dialog);
    logout->setObjectName(QStringLiteral("confirmLogoutButton"));
    logout->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(logout, &QPushButton::clicked, dialog, [dialog, authRef] {
        dialog->accept();
        if (authRef)
            startDetached(authRef->logout(), "logout");
    });
    dialog->setActions({cancel, logout});
    dialog->open();
    // Every answer, the close button and a click outside end in done(), which tells finished; the
    // dialog then deletes itself. A dialog that goes without (its window closed first) ends the
    // wait too.
    co_await signalOrDestroyed(dialog.data(), &QDialog::finished);
}

} // namespace tovalia

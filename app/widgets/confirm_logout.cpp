/*
 * Builds the logout question and suspends the coroutine until its dialog is destroyed. The task
 * then completes without a result: the logout runs detached from the confirm button, so a caller
 * learns neither the choice nor when the logout ends.
 */
#include "widgets/confirm_logout.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace tovalia {

namespace {
constexpr UiText uiText{"SettingsPage"};
} // namespace

QCoro::Task<void> confirmLogout(QWidget *context, AuthController *auth)
{
    // Weak, as the controller may be destroyed while the question is open; a click then just
    // closes the dialog.
    QPointer<AuthController> authRef(auth);
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(uiText("登出這台裝置？"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(20);
    layout->addWidget(new KitText(uiText("登出這台裝置？"), textStyle(TextRole::titleLarge), dialog));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancel = textButton(uiText("取消"), dialog);
    QPushButton *logout = filledButton(uiText("登出"), dialog);
    QPalette palette = logout->palette();
    palette.setColor(QPalette::Button, currentScheme().error);
    palette.setColor(QPalette::ButtonText, currentScheme().onError);
    logout->setPalette(palette);
    row->addWidget(cancel);
    row->addWidget(logout);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(logout, &QPushButton::clicked, dialog, [dialog, authRef] {
        // accept() does not destroy the dialog here: WA_DeleteOnClose deletes it later from the
        // event loop, so the captures still exist below.
        dialog->accept();
        if (authRef)
            startDetached(authRef->logout(), "logout");
    });
    // Returns at once, so the wait below begins before the dialog can close.
    dialog->open();
    // The dialog deletes itself once it has closed, also when its window goes first.
    co_await qCoro(dialog.data(), &QObject::destroyed);
}

} // namespace tovalia

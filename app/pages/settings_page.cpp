#include "pages/settings_page.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace tovalia {

const QStringList &settingsSectionNames()
{
    static const QStringList names{
        QStringLiteral("shop"),     QStringLiteral("replyRules"), QStringLiteral("autoReply"), QStringLiteral("notify"),
        QStringLiteral("members"),  QStringLiteral("webhooks"),   QStringLiteral("backup"),    QStringLiteral("line"),
        QStringLiteral("cloud"),    QStringLiteral("account"),
    };
    return names;
}

SettingsPage::SettingsPage(AuthController *auth, WorkspaceController *ws, SettingsSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Settings, settingsSectionName(section)), parent), m_auth(auth), m_ws(ws),
      m_section(section)
{
}

void SettingsPage::setSection(SettingsSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Settings, settingsSectionName(section)));
}

namespace {
QString tr(const char *text) { return QCoreApplication::translate("SettingsPage", text); }
} // namespace

QCoro::Task<void> confirmLogout(QWidget *context, AuthController *auth)
{
    QPointer<AuthController> authRef(auth);
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("登出這台裝置？"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(20);
    layout->addWidget(new KitText(tr("登出這台裝置？"), textStyle(TextRole::titleLarge), dialog));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    QPushButton *logout = filledButton(tr("登出"), dialog);
    QPalette palette = logout->palette();
    palette.setColor(QPalette::Button, currentScheme().error);
    palette.setColor(QPalette::ButtonText, currentScheme().onError);
    logout->setPalette(palette);
    row->addWidget(cancel);
    row->addWidget(logout);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(logout, &QPushButton::clicked, dialog, [dialog, authRef] {
        dialog->accept();
        if (authRef)
            startDetached(authRef->logout(), "logout");
    });
    dialog->open();
    // The dialog deletes itself once it has closed, also when its window goes first.
    co_await qCoro(dialog.data(), &QObject::destroyed);
}

AuthController *SettingsPage::auth() const { return m_auth.data(); }
WorkspaceController *SettingsPage::workspace() const { return m_ws.data(); }

} // namespace tovalia

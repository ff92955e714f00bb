/*
 * Shows a warning strip while a workspace holds an unfinished account switch, and lets the user go
 * on with the move or call it off. The text and the visibility are derived again from the
 * workspace each time its controller signals a change, so the widget stores no copy of the record.
 * Continuing opens the setup wizard in its upgrade mode. Cancelling runs as a coroutine: it finds
 * the move's controller, asks for confirmation, awaits the cancel and reports the outcome in a
 * toast, checking after each wait which objects still live.
 */
#include "widgets/setup/migration_banner.h"

#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "models/setup/migration.h"
#include "theme/theme_manager.h"
#include "widgets/common/choice_dialog.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/shell/shell_banner.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {
constexpr UiText uiText{"MigrationResumeBanner"};

// Gives an empty string when no workspace is loaded or its account has no name yet; cancelFlow()
// replaces that with a general word before it asks.
QString targetAccountName(const WorkspaceController &ws)
{
    return ws.workspace() ? ws.workspace()->cfAccountName.value_or(QString()) : QString();
}
} // namespace

MigrationResumeBanner::MigrationResumeBanner(WorkspaceController *ws, const QString &shopName, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_shopName(shopName)
{
    setObjectName(QStringLiteral("migrationResumeBanner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_cancel = textButton(uiText("取消搬移"), actions);
    m_cancel->setObjectName(QStringLiteral("migrationCancelButton"));
    m_continue = filledButton(uiText("繼續搬移"), actions);
    m_continue->setObjectName(QStringLiteral("migrationContinueButton"));
    row->addWidget(m_cancel);
    row->addWidget(m_continue);
    connect(m_cancel, &QPushButton::clicked, this, [this] { startDetached(cancelFlow(), "cancel a move"); });
    connect(m_continue, &QPushButton::clicked, this, &MigrationResumeBanner::openWizard);

    m_banner = new ShellBanner(lineIcon(Icon::swap), ws ? textFor(*ws) : QString(),
                               [](const AppTheme &t) { return t.tokens.warning; }, actions, this);
    layout->addWidget(m_banner);
    // A null workspace is accepted: nothing is connected, and the refresh() below then hides the
    // banner.
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &MigrationResumeBanner::refresh);
    refresh();
}

bool MigrationResumeBanner::shouldShow(const WorkspaceController *ws)
{
    // The role is tested here and not in refresh(), which follows the switching record alone, so
    // this has to be asked before a banner is put up.
    return ws && ws->workspace() && ws->workspace()->switching && ws->role() == QLatin1String("owner");
}

QString MigrationResumeBanner::textFor(const WorkspaceController &ws)
{
    if (!ws.workspace() || !ws.workspace()->switching)
        return {};
    // Both names go into one arg() call, so a "%2" inside the first account's name is not taken
    // for a placeholder.
    return uiText("換帳號搬移還沒完成：正在從「%1」搬到「%2」。請繼續完成，或取消並回到原本的帳號。")
        .arg(ws.workspace()->switching->fromAccountName, targetAccountName(ws));
}

QString MigrationResumeBanner::text() const { return m_banner->text(); }

WorkspaceController *MigrationResumeBanner::workspace() const { return m_ws.data(); }

void MigrationResumeBanner::refresh()
{
    // m_ws is a QPointer: a destroyed controller reads as null here and hides the banner instead
    // of being dereferenced.
    const bool switching = m_ws && m_ws->workspace() && m_ws->workspace()->switching;
    // Without a switching record the banner shows nothing.
    m_banner->setVisible(switching);
    if (switching)
        m_banner->setText(textFor(*m_ws));
    // While a cancel is under way its button serves as the progress text, and both buttons are
    // off, so neither a second cancel nor the wizard can be started from here.
    m_cancel->setText(m_busy ? uiText("正在取消…") : uiText("取消搬移"));
    m_cancel->setEnabled(!m_busy);
    m_continue->setEnabled(!m_busy);
}

void MigrationResumeBanner::openWizard()
{
    if (m_ws)
        CloudGuard::openSetupWizard(this, m_ws, m_shopName, /*upgrade=*/true);
}

QCoro::Task<void> MigrationResumeBanner::cancelFlow()
{
    QPointer<MigrationResumeBanner> self(this);
    WorkspaceController *ws = m_ws.data();
    if (!ws || !ws->workspace() || !ws->workspace()->switching || m_busy)
        co_return;
    // A controller already active for this workspace is reused, so that a move running in the
    // wizard is noticed below; otherwise one is resumed.
    MigrationController *found = MigrationController::activeFor(ws);
    QPointer<MigrationController> controller(found ? found : MigrationController::resume(ws));
    // A move that is running is not cancelled from the banner; the wizard is brought up instead.
    if (controller->running()) {
        openWizard();
        co_return;
    }
    // Both names are copied before the first wait, because the switching record may be gone by the
    // time the success message needs the old one.
    const QString from = ws->workspace()->switching->fromAccountName;
    QString to = targetAccountName(*ws);
    if (to.isEmpty())
        to = uiText("新帳號");
    const bool confirmed = co_await confirmCancelMigration(this, from, to);
    if (!confirmed || !self || !controller)
        co_return;

    m_busy = true;
    refresh();
    // The snack bar belongs to the window: a cancel that succeeds removes this banner meanwhile.
    QPointer<ToastHost> toasts(ToastHost::of(this));
    const bool cancelled = co_await controller->cancel();
    QString message;
    int duration = kCancelledSnackMs;
    if (cancelled) {
        message = uiText("已取消搬移，繼續使用原本的帳號「%1」").arg(from);
    } else {
        // The controller may have been destroyed during the wait, so it is tested again before its
        // own reason is read.
        message = controller && controller->cancelError() ? *controller->cancelError() : uiText("無法取消搬移");
        duration = kRefusedSnackMs;
    }
    if (self) {
        m_busy = false;
        refresh();
    }
    // Success is reported even when the banner is gone; a refusal is reported only while the
    // banner still exists.
    if (toasts && (self || cancelled))
        toasts->showToast(message, duration);
}

// The names are taken by value so that they live in the coroutine's frame. A null context gives a
// dialog without a parent.
QCoro::Task<bool> confirmCancelMigration(QWidget *context, QString fromAccount, QString toAccount)
{
    auto *message = new KitText(
        uiText("會回到原本的帳號「%1」，原本的雲端客服繼續運作；若 LINE Webhook 已經切到新網址，會自動指回原本的網址。")
                .arg(fromAccount)
            + u"\n\n"_s + uiText("已經建立在「%1」的雲端客服不會再使用，之後可以到 Cloudflare 後台自行刪除。").arg(toAccount),
        textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    message->setWordWrap(true);
    auto *dialog = new ChoiceDialog(uiText("取消搬移？"), lineIcon(Icon::undo), message, context ? context->window() : nullptr);
    dialog->setObjectName(u"confirmCancelMigrationDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    dialog->setScrollable(true);
    dialog->setShowClose(true);
    QPushButton *keep = textButton(uiText("繼續搬移"), dialog);
    keep->setObjectName(u"keepMigrationButton"_s);
    auto *cancel = new DangerButton(uiText("取消搬移"), dialog);
    cancel->setObjectName(u"confirmCancelMigrationButton"_s);
    QObject::connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &ChoiceDialog::confirm);
    dialog->setActions({keep, cancel});
    // open() does not block, so the event loop keeps running while the coroutine waits for the
    // answer.
    dialog->open();
    co_return co_await answerOf(dialog);
}

} // namespace tovalia

#include "moc_migration_banner.cpp"

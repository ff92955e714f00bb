/*
 * Tells the user that the running app version must be updated and offers the ways on: update,
 * check again, switch workspace or log out. One stacked layout holds the form, built once, and a
 * workspace picker that exists while a choice is pending. The buttons call the auth controller or
 * the update launcher and change no page themselves. The controller's changed signal runs
 * refresh(), which picks the page and rewrites the texts from the controller's state.
 */
#include "screens/blocked_screen.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "screens/centered_panel.h"
#include "screens/signin_kit.h"
#include "screens/workspace_picker_screen.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/shell/app_update.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

namespace {

constexpr UiText uiText{"tovalia::BlockedScreen"};

// The round badge with the update icon: a small surface disc with a faint primary border and a
// small shadow, inside a larger disc of the primary colour at 10 %.
class UpdateBadge final : public QWidget {
public:
    static constexpr int kOuter = 76;
    static constexpr int kInner = 50;

    explicit UpdateBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kOuter, kOuter);
        m_icon = lineIcon(Icon::update, [] { return currentScheme().primary; });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(theme.scheme.primary, 0.10));
        p.drawEllipse(QRectF(rect()));
        // Centres the inner disc: (76 - 50) / 2 = 13, so it covers 13 to 63 on both axes.
        const QRectF inner((kOuter - kInner) / 2.0, (kOuter - kInner) / 2.0, kInner, kInner);
        // Painted before the disc, which then covers the middle of the shadow. Half the side as
        // corner radius makes the shadow round.
        paintBoxShadows(p, inner, kInner / 2.0, theme.tokens.shadowSm());
        p.setPen(QPen(withAlpha(theme.scheme.primary, 0.25), 1));
        p.setBrush(theme.scheme.surface);
        // Half a pixel in on each side, so that the 1 px pen, centred on the outline, stays within
        // the 50 px.
        p.drawEllipse(inner.adjusted(0.5, 0.5, -0.5, -0.5));
        const qreal icon = 26;
        // The centre is at 38, so the icon starts at 38 - 13 = 25 and ends at 51.
        m_icon.paint(&p, QRectF(inner.center().x() - icon / 2, inner.center().y() - icon / 2, icon, icon).toRect());
    }

private:
    QIcon m_icon;
};

} // namespace

QString updateRequiredMessage(const QString &appVersion, const std::optional<AccountStatus> &status)
{
    const QString latest = status && !status->latestVersion.isEmpty() ? status->latestVersion : uiText("最新");
    // Joined from fragments: the spaces around both version numbers belong to the translated
    // pieces, so a translation must keep them.
    return uiText("目前版本 ") + appVersion + uiText(" 已停止支援，請更新到 ") + latest +
           uiText(" 版後再使用。資料與登入狀態都會保留。");
}

QString updateButtonText(const std::optional<AccountStatus> &status)
{
    // Only the wording differs; the click runs launchAppUpdate() either way.
    return status && !status->downloadMac.isEmpty() ? uiText("立即更新") : uiText("檢查更新");
}

QString switchWorkspaceText(const std::optional<WorkspaceRef> &current)
{
    QString text = uiText("切換到其他店家");
    if (current)
        text += uiText("（目前：") + current->shopName + uiText("）");
    return text;
}

BlockedScreen::BlockedScreen(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Must come before refresh(), which writes into the widgets created here.
    m_form = buildForm();
    m_stack->addWidget(m_form);
    connect(m_auth, &AuthController::changed, this, &BlockedScreen::refresh);
    // The signal reports later changes only, so the present state is read once by hand.
    refresh();
}

// Builds the widgets once. Those created with an empty text get it from refresh().
QWidget *BlockedScreen::buildForm()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new UpdateBadge(content), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto *title = new KitText(tr("請更新 App"), textStyle(TextRole::headlineSmall), content);
    title->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(title);
    column->addSpacing(8);
    m_message = new KitText(QString(), textStyle(TextRole::bodyMedium), content);
    m_message->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_message);
    column->addSpacing(16);

    m_pill = new StatusPill(QString(), StatusTone::neutral, content);
    m_pill->setIcon(lineIcon(Icon::person));
    column->addWidget(m_pill, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    m_update = filledButton(QString(), content);
    m_update->setObjectName(QStringLiteral("updateButton"));
    m_update->setIcon(lineIcon(Icon::update, [] { return currentScheme().onPrimary; }));
    m_update->setFixedHeight(44);
    column->addWidget(m_update);
    column->addSpacing(10);

    m_recheck = outlinedButton(tr("重新檢查"), content);
    m_recheck->setObjectName(QStringLiteral("recheckButton"));
    m_recheck->setIcon(lineIcon(Icon::refresh, [] { return currentScheme().onSurface; }));
    m_recheck->setMinimumHeight(44);
    column->addWidget(m_recheck);
    column->addSpacing(10);

    m_switch = outlinedButton(QString(), content);
    m_switch->setObjectName(QStringLiteral("switchButton"));
    m_switch->setIcon(lineIcon(Icon::swap, [] { return currentScheme().onSurface; }));
    m_switch->setMinimumHeight(44);
    column->addWidget(m_switch);
    column->addSpacing(8);

    m_logout = textButton(tr("登出，改用其他帳號"), content);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    column->addWidget(m_logout, 0, Qt::AlignHCenter);

    connect(m_update, &QPushButton::clicked, this, [this] { launchAppUpdate(this, m_auth); });
    // The running check disables the button at once, so a second press starts nothing.
    connect(m_recheck, &QPushButton::clicked, this, [this] { m_auth->checkInBackground(false); });
    // The next two change what is shown: run them after the click has ended.
    connect(m_switch, &QPushButton::clicked, this, [auth = m_auth] {
        // The controller, not this screen, is the context: the call still runs if the screen is
        // deleted first and is dropped if the controller is.
        QTimer::singleShot(0, auth, [auth] { auth->clearWorkspaceChoice(); });
    });
    connect(m_logout, &QPushButton::clicked, this, [auth = m_auth] {
        QTimer::singleShot(0, auth, [auth] { startDetached(auth->logout(), "logout"); });
    });

    // The panel puts the column into its card's layout, which gives the so far parentless widget
    // its owner.
    return new CenteredPanel(content, kMaxWidth, this);
}

QString BlockedScreen::messageText() const { return m_message->text(); }

void BlockedScreen::refresh()
{
    // While a choice is pending the form is left as it was; the refresh() that finds the choice
    // made fills it again.
    if (m_auth->needsWorkspaceChoice()) {
        if (!m_picker) {
            m_picker = new WorkspacePickerScreen(m_auth, this);
            m_stack->addWidget(m_picker);
        }
        m_stack->setCurrentWidget(m_picker);
        return;
    }
    if (m_picker) {
        // The tap that led here may still be on its way out of the picker.
        m_stack->removeWidget(m_picker);
        m_picker->hide();
        m_picker->deleteLater();
        // deleteLater() leaves the pointer set until the event loop deletes the picker. Without
        // this line a refresh() before then could show the dying picker again.
        m_picker = nullptr;
    }
    m_stack->setCurrentWidget(m_form);

    const auto &status = m_auth->status();
    m_message->setText(updateRequiredMessage(m_auth->appVersion(), status));
    // Without a status there is no email to name, so the pill is hidden and its old label does not
    // matter.
    m_pill->setVisible(status.has_value());
    if (status)
        m_pill->setLabel(signedInAsText(status->email));
    m_update->setText(updateButtonText(status));
    setButtonBusy(m_recheck, m_auth->checking(), {}, true);
    m_switch->setVisible(m_auth->workspaces().size() >= 2);
    m_switch->setText(switchWorkspaceText(m_auth->currentWorkspace()));
}

} // namespace tovalia

#include "moc_blocked_screen.cpp"

/*
 * Redraws the account page from scratch on each change: rebuild() gathers facts from the two
 * controllers, has accountViewPlan() decide which optional cards appear, and stacks them in one
 * column. The constructor makes the frame of header, scrolling body and column once, then connects
 * both controllers' changed signals to rebuild(). An updater check runs alongside and causes one
 * more rebuild when its answer arrives. The controllers are held as guarded pointers, so handlers
 * that fire later can find them gone.
 */
#include "pages/settings/settings_account_view.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/vendor_pages.h"
#include "core/workspace_controller.h"
#include "models/settings/settings_page_views.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/url_opening.h"
#include "widgets/shell/app_update.h"
#include "widgets/shell/confirm_logout.h"
#include "widgets/shell/oa_switcher_blocks.h"
#include "widgets/shell/settings_block.h"
#include "widgets/shell/status_hero.h"
#include "widgets/shell/workspace_tile.h"

#include <QCoro/QCoroTask>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

constexpr int kMaxContentWidth = 1080;
constexpr int kGap = 20;

// The account's round avatar: a diagonal gradient from the primary colour lightened toward white
// down to the primary colour, with the name's letter in bold.
class AccountAvatar final : public QWidget {
public:
    // The equal fixed width and height make the ellipse in paintEvent() a circle. The widget takes
    // ownership of the shadow effect.
    explicit AccountAvatar(QString letter, QWidget *parent = nullptr) : QWidget(parent), m_letter(std::move(letter))
    {
        setFixedSize(56, 56);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 40));
        setGraphicsEffect(shadow);
    }
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Colours are read at every paint and not stored, so a repaint after a theme change shows
        // the new scheme.
        const QColor primary = currentScheme().primary;
        // Linear blend per channel: t = 0 gives a, t = 1 gives b. With t = 0.18 toward white, a
        // channel at 0.5 becomes 0.5 + 0.5 * 0.18 = 0.59.
        const auto mix = [](const QColor &a, const QColor &b, double t) {
            return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                    float(a.blueF() + (b.blueF() - a.blueF()) * t));
        };
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, mix(primary, Qt::white, 0.18));
        gradient.setColorAt(1, primary);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(rect());
        QFont font = appFont(TextRole::titleLarge);
        font.setBold(true);
        p.setFont(font);
        // The outline was switched off for the ellipse, and text is drawn with the pen, so a pen
        // must be set again or the letter would not appear.
        p.setPen(currentScheme().onPrimary);
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// Puts ready-made rows into one group in their list order and wraps it in a card, with no margin
// of the card's own around them.
QWidget *rowsCard(const QList<QWidget *> &rows)
{
    auto *group = new SettingsGroup;
    for (QWidget *row : rows)
        group->addChild(row);
    return settingsBlockCard(group, QMargins(0, 0, 0, 0));
}

} // namespace

// Either controller may be null; its signal is then not connected and rebuild() draws what it can.
// The header button and the column must exist before the first rebuild(), which uses both without
// a check. The updater check comes last because its answer calls rebuild() too.
SettingsAccountView::SettingsAccountView(AuthController *auth, WorkspaceController *ws, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_ws(ws)
{
    setObjectName(u"settingsAccountView"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *header = new PageHeader(tr("帳號與裝置"));
    header->setSubtitle(tr("你登入的會員帳號、這台電腦與 App 的版本。"));
    m_accountPage = outlinedButton(tr("官網會員中心"));
    m_accountPage->setIcon(lineIcon(Icon::openInNew));
    // The button outlives rebuilds, so the status is looked up at click time: the session it was
    // shown for may have ended since.
    connect(m_accountPage, &QPushButton::clicked, this, [this] {
        if (m_auth && m_auth->status())
            openUrl(this, accountPageAddress(*m_auth->status(), m_auth->api().baseUrl()));
    });
    header->setActions({m_accountPage});
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kGap);
    m_body = new PageBody(header, {m_content}, kMaxContentWidth);
    root->addWidget(m_body);
    if (auth)
        connect(auth, &AuthController::changed, this, &SettingsAccountView::rebuild);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &SettingsAccountView::rebuild);
    rebuild();
    askUpdater();
}

StatusHero *SettingsAccountView::hero() const { return m_hero.data(); }
QPushButton *SettingsAccountView::updateButton() const { return m_update.data(); }

// Runs detached, so the view may be destroyed before the answer comes. The guarded pointer is
// passed as a parameter and not captured: parameters are copied into the coroutine's frame, while
// the captures of this temporary lambda would be gone after the first suspension.
void SettingsAccountView::askUpdater()
{
    QPointer<SettingsAccountView> self(this);
    startDetached([](QPointer<SettingsAccountView> view) -> QCoro::Task<void> {
        const bool available = co_await appAutoUpdateAvailable();
        if (!view)
            co_return;
        // Until this point the optional is unset, which lets the plan tell "not known yet" from a
        // plain no.
        view->m_autoUpdate = available;
        view->rebuild();
    }(self), "settings updater check");
}

// Safe to call at any time after construction, since it starts by emptying the column. Widgets
// made here last only until the next call; anything that must survive belongs in the constructor.
void SettingsAccountView::rebuild()
{
    clearLayout(m_column);
    // The new plan may have no update footer, and updateButton() must then not hand out the
    // previous button.
    m_update = nullptr;
    AuthController *auth = m_auth;
    WorkspaceController *ws = m_ws;
    m_accountPage->setVisible(auth && auth->status());
    // Without a signed-in account only the stretch is placed. The code below dereferences the
    // controller and its status unchecked and relies on this return.
    if (!auth || !auth->status()) {
        m_column->addStretch(1);
        return;
    }
    AccountViewFacts facts;
    facts.account = *auth->status();
    facts.workspaces = auth->workspaces();
    const std::optional<WorkspaceRef> current = auth->currentWorkspace();
    facts.currentId = current ? current->id : QString();
    facts.currentRole = ws ? ws->role() : QString();
    facts.shopDisplayName = ws ? ws->shopDisplayName().value_or(QString()) : QString();
    facts.appVersion = auth->appVersion();
    facts.updateAvailable = auth->updateAvailable();
    facts.autoUpdate = m_autoUpdate;
    // The check takes both controllers by reference, so a missing workspace controller has to be
    // ruled out first and counts as not visible.
    facts.accountsVisible = ws && OaAccountsBlock::visibleFor(*auth, *ws);
#if defined(Q_OS_LINUX)
    facts.onLinux = true;
#endif
    // From here on the code draws. The plan settles the optional blocks and most of the varying
    // texts, while the device, about and sign-out blocks are added for every signed-in account.
    const AccountViewPlan plan = accountViewPlan(facts);

    auto *hero = new StatusHero(new AccountAvatar(plan.avatarLetter), plan.title);
    hero->setObjectName(u"accountHero"_s);
    hero->setSubtitle(plan.subtitle);
    // The plan decides only whether a pill is shown; the role in it comes straight from the facts.
    if (plan.rolePill)
        hero->setPills({new RolePill(facts.currentRole)});
    hero->setFooter(new HeroFacts({new HeroFact(tr("App 版本"), facts.appVersion)}));
    m_hero = hero;
    m_column->addWidget(hero);

    // The plan's flag says nothing about the pointer to the compiler or the block, so ws is tested
    // again before it is passed on.
    if (plan.accountsBlock && ws)
        m_column->addWidget(new OaAccountsBlock(auth, ws));
    if (plan.switchModeBlock)
        m_column->addWidget(new OaSwitchModeBlock(int(facts.workspaces.size()), plan.switchModeFirst));
    if (!plan.listRows.isEmpty()) {
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        QPointer<AuthController> controller(auth);
        for (const WorkspaceRef &w : plan.listRows) {
            // The id is copied for the click handler, because the plan and its rows end with this
            // call while the tile lives on. The controller is captured as a guarded pointer for
            // the same reason.
            const QString id = w.id;
            column->addWidget(new WorkspaceTile(
                w,
                [controller, id] {
                    if (controller)
                        startDetached(controller->selectWorkspace(id), "workspace switch");
                },
                w.id == facts.currentId));
        }
        auto *block = new SettingsBlock(plan.listTitle, list, false);
        block->setObjectName(u"workspaceSwitchList"_s);
        block->setSubtitle(plan.listDescription);
        m_column->addWidget(block);
    }

    auto *device = new SettingsRow(tr("這台裝置"), lineIcon(Icon::desktop));
    device->setValue(facts.account.deviceName);
    // The last argument marks the block that comes first under the account card. It varies here,
    // as the blocks above are optional; the later blocks pass false because this one precedes
    // them.
    auto *deviceBlock = new SettingsBlock(tr("裝置"), rowsCard({device}), plan.deviceFirst);
    m_column->addWidget(deviceBlock);

    // About: the version, the latest one and the update footer.
    auto *aboutBox = new QWidget;
    auto *aboutColumn = new QVBoxLayout(aboutBox);
    aboutColumn->setContentsMargins(0, 0, 0, 0);
    aboutColumn->setSpacing(0);
    auto *versionRow = new SettingsRow(tr("App 版本"), lineIcon(Icon::info));
    versionRow->setTrailing(new StatusPill(plan.versionPill, plan.versionTone));
    QList<QWidget *> aboutRows{versionRow};
    // An empty version leaves the row out, so the card then holds the installed version alone.
    if (!plan.latestVersion.isEmpty()) {
        auto *latest = new SettingsRow(tr("最新版本"), lineIcon(Icon::systemUpdate));
        latest->setValue(plan.latestVersion);
        aboutRows.append(latest);
    }
    // Built by hand and not through rowsCard(), because the update footer has to sit under the
    // rows inside the same card.
    auto *group = new SettingsGroup;
    for (QWidget *row : aboutRows)
        group->addChild(row);
    aboutColumn->addWidget(group);
    if (plan.footer != AccountUpdateFooter::none) {
        auto *footer = new QWidget;
        auto *footerColumn = new QVBoxLayout(footer);
        footerColumn->setContentsMargins(16, 12, 16, 16);
        footerColumn->setSpacing(10);
        footerColumn->addWidget(wrappedMutedKitText(plan.footerNote, TextRole::bodySmall));
        QPushButton *button = plan.footerButtonFilled ? filledButton(plan.footerButton) : outlinedButton(plan.footerButton);
        button->setObjectName(u"appUpdateButton"_s);
        // The handler reads m_auth when clicked, not the local pointer from this rebuild.
        connect(button, &QPushButton::clicked, this, [this] { launchAppUpdate(this, m_auth); });
        footerColumn->addWidget(button, 0, Qt::AlignLeft);
        m_update = button;
        aboutColumn->addWidget(footer);
    }
    auto *about = new SettingsBlock(tr("關於"), settingsBlockCard(aboutBox, QMargins(0, 0, 0, 0)), false);
    about->setSubtitle(plan.aboutDescription);
    m_column->addWidget(about);

    // Signing out.
    auto *outBox = new QWidget;
    auto *outRow = new QHBoxLayout(outBox);
    outRow->setContentsMargins(0, 0, 0, 0);
    outRow->setSpacing(16);
    auto *outText = new QWidget;
    auto *outColumn = new QVBoxLayout(outText);
    outColumn->setContentsMargins(0, 0, 0, 0);
    outColumn->setSpacing(4);
    outColumn->addWidget(new KitText(tr("登出這台裝置"), textStyle(TextRole::titleSmall)));
    outColumn->addWidget(wrappedMutedKitText(tr("雲端客服不受影響，顧客訊息照常由 AI 回覆。"), TextRole::bodySmall));
    // The stretch gives the text all spare width, so it wraps late and the button keeps its
    // natural size at the right edge.
    outRow->addWidget(outText, 1);
    QPushButton *logout = dangerOutlinedButton(tr("登出"));
    // The colour is passed as a function that asks for the current scheme, not as a value fixed at
    // build time. The card's border below does the same.
    logout->setIcon(lineIcon(Icon::logout, [] { return currentScheme().error; }));
    connect(logout, &QPushButton::clicked, this,
            [this] { startDetached(confirmLogout(this, m_auth), "settings logout"); });
    outRow->addWidget(logout, 0, Qt::AlignVCenter);
    auto *outCard = new AppCard(outBox, QMargins(16, 16, 16, 16));
    outCard->setBorderColorFn([](const AppTheme &t) { return withAlpha(t.scheme.error, 0.45); });
    auto *out = new SettingsBlock(tr("登出"), settingsBlockTop(outCard), false);
    out->setSubtitle(tr("登出後這台裝置需要重新登入。"));
    m_column->addWidget(out);
    // Takes the leftover height, so that short content stays at the top and the cards are not
    // pulled apart.
    m_column->addStretch(1);
}

} // namespace tovalia

#include "moc_settings_account_view.cpp"

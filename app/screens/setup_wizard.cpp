/*
 * Builds the page frame once, then swaps one body widget inside its card as the setup moves on.
 * Change signals from the workspace controller and the move views reach rebuild through a queued
 * timer. It works out the step from their present state, refreshes title, shop and stepper, and
 * passes a body to setBody, which retires the old one and lets the card glide to its new height.
 * Slow work runs in detached coroutines that check the page still exists when they resume. What
 * must outlive a body, such as the shop field and the once-only flags, sits in the page itself.
 */
#include "screens/setup_wizard.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/setup/migration.h"
#include "models/nav_models.h"
#include "pages/settings/line_connect_page.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/spinner.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/url_opening.h"
#include "widgets/setup/migration_steps.h"
#include "widgets/setup/wizard_kit.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tovalia {

namespace {

constexpr int kMaxColumn = 760;
constexpr int kCardAnimationMs = 160;

// The scrolled column: centred, at most `kMaxColumn` wide.
class CentredColumn : public QWidget {
public:
    explicit CentredColumn(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(24, 24, 24, 32);
        row->addStretch(1);
        inner = new QWidget(this);
        inner->setMaximumWidth(kMaxColumn);
        inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The 1:100:1 stretches give the column nearly all the width until its maximum stops it. A
        // 600 pixel page leaves 552 inside the margins, of which the column gets about 541; a 1200
        // pixel page leaves 1152, the column stops at 760 and the side stretches share the other
        // 392.
        row->addWidget(inner, 100);
        row->addStretch(1);
        column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(18);
    }
    // Sections take `inner` as their parent and are added to `column`, which is its layout.
    QWidget *inner;
    QVBoxLayout *column;
};

} // namespace

// `ws` may be null: the signal connections are then skipped and rebuild returns before it makes a
// body. The shop field, the card animation and the move views must all exist before the closing
// call to rebuild, which uses them without checks.
SetupWizard::SetupWizard(WorkspaceController *ws, const QString &shopName, bool upgrade, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_shopName(shopName), m_upgrade(upgrade)
{
    setObjectName(QStringLiteral("setupWizard"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar: back, the product mark, the title and, for a member of several shops, the shop.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("setupWizardTitleBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 20, 10);
    barRow->setSpacing(10);
    QToolButton *back = iconButton(lineIcon(Icon::arrowBack), tr("返回"), 20, bar);
    barRow->addWidget(back);
    barRow->addWidget(new BrandMark(26, bar));
    m_title = new KitText(QString(), textStyle(TextRole::titleMedium).withWeight(600), bar);
    barRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_titleShop = new KitText(QString(), textStyle(TextRole::titleMedium).withWeight(500), bar);
    m_titleShop->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_titleShop->setMaxLines(1);
    m_titleShop->setMinimumWidth(40);
    barRow->addWidget(m_titleShop, 1, Qt::AlignVCenter);
    layout->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the column re-wraps as the window narrows and a
    // horizontal scroll bar is not needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new CentredColumn(m_scroll);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    m_stepper = new WizardStepper(content->inner);
    content->column->addWidget(m_stepper);
    m_notReady = new Callout(tr("系統尚未設定 Cloudflare 連線，請聯絡客服。"), StatusTone::danger, content->inner);
    m_notReady->setIcon(lineIcon(Icon::info));
    content->column->addWidget(m_notReady);
    // The card starts without a child; setBody supplies one on each rebuild.
    m_card = new AppCard(nullptr, QMargins(28, 26, 28, 26), content->inner);
    content->column->addWidget(m_card);
    auto *footer = new QWidget(content->inner);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(6);
    footerRow->addStretch(1);
    footerRow->addWidget(new KitIconView(lineIcon(Icon::lock), 14, [] { return currentTheme().scheme.onSurfaceVariant; }, footer));
    auto *note = new KitText(tr("服務與資料都建立在你自己的 Cloudflare 帳號"), textStyle(TextRole::bodySmall), footer);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    footerRow->addWidget(note);
    footerRow->addStretch(1);
    content->column->addWidget(footer);
    // Takes up the spare height of a tall window, so the sections stay at the top instead of
    // spreading out.
    content->column->addStretch(1);

    m_cardAnimation = new QVariantAnimation(this);
    m_cardAnimation->setDuration(kCardAnimationMs);
    m_cardAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_cardAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_card->setFixedHeight(v.toInt()); });
    // At the end the card follows its body again.
    connect(m_cardAnimation, &QVariantAnimation::finished, this, [this] {
        // setFixedHeight moved both limits on each tick, so both have to be released, or the card
        // would stay at the last animated height when its content grows.
        m_card->setMinimumHeight(0);
        m_card->setMaximumHeight(QWIDGETSIZE_MAX);
    });

    // Parked hidden on the page until shopStep moves it into a body; setBody brings it back before
    // that body is deleted.
    m_shopField = new QLineEdit(this);
    m_shopField->hide();
    m_shopField->setValidator(new TextLimitValidator(TextLimit(kShopNameMax), m_shopField));
    m_shopField->setAccessibleName(tr("店家名稱"));
    m_shopField->setPlaceholderText(tr("店家名稱"));
    m_shopField->addAction(lineIcon(Icon::store), QLineEdit::LeadingPosition);
    connect(m_shopField, &QLineEdit::returnPressed, this, &SetupWizard::saveShop);

    connect(back, &QToolButton::clicked, this, &SetupWizard::close);

    m_move = new MigrationSteps(ws, this);
    connect(m_move, &MigrationSteps::changed, this, &SetupWizard::scheduleRebuild);
    connect(m_move, &MigrationSteps::closeRequested, this, &SetupWizard::close);
    connect(m_move, &MigrationSteps::lineConnectRequested, this, &SetupWizard::goLineConnect);
    connect(m_move, &MigrationSteps::reconnectRequested, this, &SetupWizard::connectCf);
    // Taking over a move: the live one of this workspace, else one rebuilt from its switching
    // record for the owner.
    if (ws) {
        // Without a live move, a switching record and ownership, `m` stays null and the wizard
        // follows its ordinary steps.
        MigrationController *m = MigrationController::activeFor(ws);
        if (!m && ws->workspace() && ws->workspace()->switching && ws->isOwner())
            m = MigrationController::resume(ws);
        m_move->setMigration(m);
        connect(ws, &WorkspaceController::changed, this, &SetupWizard::scheduleRebuild);
        // The wizard works on its workspace; when that goes (a switch of workspace), so does it.
        connect(ws, &QObject::destroyed, this, &SetupWizard::close);
    }
    // Run directly rather than queued, so the page has its body before it is first shown. There is
    // no earlier body, so nothing animates.
    rebuild();
}

SetupWizard::~SetupWizard() = default;

QString SetupWizard::title() const { return wizardTitle(migration() != nullptr, m_upgrade); }

MigrationController *SetupWizard::migration() const { return m_move->migration(); }

// Null once the controller has been destroyed, since the page holds it through a QPointer.
WorkspaceController *SetupWizard::workspace() const { return m_ws.data(); }

bool SetupWizard::animating() const { return m_cardAnimation->state() == QAbstractAnimation::Running; }

void SetupWizard::scheduleRebuild()
{
    // Several notifications of one turn make one rebuild, and a rebuild never runs inside the
    // click that caused it (its button would be deleted under it).
    if (m_rebuildQueued || m_closed)
        return;
    m_rebuildQueued = true;
    // With the page as context object, the queued call is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change raised while rebuilding queues another pass
        // instead of being lost.
        m_rebuildQueued = false;
        rebuild();
    });
}

// Several paths end here: the back button, the move views, the loss of the workspace and the LINE
// link. The latch makes `finished` go out once and stops later rebuilds; deleting the page is left
// to whoever listens to the signal.
void SetupWizard::close()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT finished();
}

// Derives the whole page from current state rather than from the button that was pressed, so it
// can be called at any time and any number of times. With the controller gone or the page closed
// it leaves the last body standing.
void SetupWizard::rebuild()
{
    WorkspaceController *ws = m_ws.data();
    if (!ws || m_closed)
        return;
    MigrationController *move = migration();
    // The run is first observed with the flag off. If that leads to the deployment step and no
    // move is under way, it is observed again with the flag on, and the step is worked out afresh
    // because its inputs include `m_initialRun`, which the second call may have changed.
    m_initialRun.observe(m_upgrade, ws->run(), false);
    int step = wizardStep(WizardStepInputs::of(*ws, m_upgrade, m_initialRun, move));
    if (step == 2 && !move) {
        m_initialRun.observe(m_upgrade, ws->run(), true);
        step = wizardStep(WizardStepInputs::of(*ws, m_upgrade, m_initialRun, move));
    }
    m_step = step;
    continueDrivenRun();

    m_title->setText(title());
    const QString shop = ws->workspace() ? ws->workspace()->shopName : QString();
    const bool showShop = wizardMultiOa(*ws) && !shop.isEmpty();
    m_titleShop->setText(showShop ? QStringLiteral("  ·  ") + shop : QString());
    m_titleShop->setToolTip(showShop ? plainToolTip(shop) : QString());
    m_titleShop->setVisible(showShop);
    m_stepper->setSteps(step, wizardStepLabels(move != nullptr));
    m_notReady->setVisible(!ws->cfReady());

    // A move replaces the ordinary bodies altogether. Cancellation is tested before the step
    // number, so a cancelled move shows its own view whatever step the rules return.
    if (move) {
        if (move->cancelled())
            setBody(m_move->cancelledView(), QStringLiteral("move-cancelled"));
        else if (step == 3)
            setBody(m_move->doneView(), QStringLiteral("move-done"));
        else
            setBody(m_move->stepView(), QStringLiteral("move"));
        return;
    }
    switch (step) {
    case 0:
        setBody(shopStep(), QStringLiteral("shop"));
        break;
    case 1:
        setBody(cfStep(), QStringLiteral("cloudflare"));
        break;
    case 2:
        setBody(deployStep(), QStringLiteral("deploy"));
        break;
    default:
        setBody(doneStep(), QStringLiteral("done"));
        break;
    }
}

// Puts `body` in the card and disposes of the one before it. Passing the body already shown keeps
// it alive, since the retiring branch is skipped for the same pointer.
void SetupWizard::setBody(QWidget *body, const QString &key)
{
    // The old height has to be read before the swap, because it is where the animation starts.
    const int before = m_card->height();
    const bool animate = isVisible() && m_body && before > 0;
    // Stopping part-way does not emit `finished`, so the height limits left by the last tick are
    // cleared by hand further down.
    m_cardAnimation->stop();
    if (m_body && m_body != body) {
        // The shop field outlives the body that showed it.
        if (m_shopField->parent() == m_body || m_body->isAncestorOf(m_shopField)) {
            // On a rebuild that stays on the shop step, shopStep has already moved the field into
            // the new body, and this is skipped. On the way from shop to Cloudflare the field is
            // still inside the old body and would be deleted with it.
            m_shopField->hide();
            m_shopField->setParent(this);
        }
        m_body->hide();
        // The old body can hold the button or field whose signal is still being handled, as when
        // saveShopTask rebuilds directly, so deletion waits for the event loop.
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyKey = key;
    m_card->setMinimumHeight(0);
    m_card->setMaximumHeight(QWIDGETSIZE_MAX);
    m_card->setChild(body);
    if (animate)
        animateCard(before);
}

// Expects setBody to have installed the new body and released the height limits. When it returns
// early those limits stay free and the card simply takes its natural height.
void SetupWizard::animateCard(int from)
{
    // Brings the layout up to date with the new body, so the height asked for next is not that of
    // the old one.
    m_card->layout()->activate();
    // Wrapped text makes the height depend on the width, so the card's present width is used where
    // its layout supports that.
    const int to = m_card->hasHeightForWidth() ? m_card->heightForWidth(m_card->width()) : m_card->sizeHint().height();
    if (to <= 0 || to == from)
        return;
    // Holds the card at the old height until the first tick. Going from 300 to 420, it starts
    // fixed at 300, is refixed on the way and is released at 420.
    m_card->setFixedHeight(from);
    m_cardAnimation->setStartValue(from);
    m_cardAnimation->setEndValue(to);
    m_cardAnimation->start();
}

// ---- shop step ----

QWidget *SetupWizard::shopStep()
{
    // Made without a parent; the card takes it over in setBody.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(wizardHeading(tr("建立店家"), tr("店家名稱會顯示在 App 與系統通知中，之後可以修改。"), Icon::store, body));
    auto *label = new KitText(tr("店家名稱"), textStyle(TextRole::labelLarge), body);
    label->setBuddy(m_shopField);
    column->addWidget(label);
    // Filled in once in the page's life, from the workspace record if there is one and otherwise
    // from the name given to the constructor. Later rebuilds leave the text alone, so what the
    // user has typed survives them.
    if (!m_shopField->property("seeded").toBool()) {
        const auto &record = m_ws->workspace();
        m_shopField->setText(record ? record->shopName : m_shopName);
        m_shopField->setProperty("seeded", true);
    }
    m_shopField->setParent(body);
    // Changing a widget's parent hides it, so the field has to be shown again after each move.
    m_shopField->show();
    column->addWidget(m_shopField);
    m_shopErrorText = wizardErrorText(m_shopError.value_or(QString()), body);
    m_shopErrorText->setVisible(m_shopError.has_value());
    column->addWidget(m_shopErrorText);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_shopNext = filledButton(m_saving ? tr("儲存中…") : tr("下一步"), body);
    m_shopNext->setEnabled(!m_saving);
    connect(m_shopNext, &QPushButton::clicked, this, &SetupWizard::saveShop);
    row->addWidget(m_shopNext);
    column->addLayout(row);
    return body;
}

void SetupWizard::saveShop() { startDetached(saveShopTask(), "setup wizard shop save"); }

QCoro::Task<void> SetupWizard::saveShopTask()
{
    // The page can be deleted while the save is awaited; the guarded pointer tells the resumed
    // coroutine whether its members still exist.
    QPointer<SetupWizard> self(this);
    QPointer<WorkspaceController> ws = m_ws;
    // Enter in the field and the button both lead here, so a second trigger during a save is
    // ignored.
    if (!ws || m_saving)
        co_return;
    const QString name = m_shopField->text().trimmed();
    // The name is trimmed first, so one made of spaces ends here with a message and is not sent.
    if (name.isEmpty()) {
        m_shopError = tr("請輸入店家名稱");
        rebuild();
        co_return;
    }
    m_saving = true;
    m_shopError.reset();
    // Shows the disabled button with its saving text before the wait begins.
    rebuild();
    const std::optional<QString> failure = co_await ws->saveShop(name);
    if (!self)
        co_return;
    m_saving = false;
    // An empty result clears the message. The step is not advanced here: the rebuild reads it from
    // the controller's state.
    m_shopError = failure;
    rebuild();
}

// ---- done step ----

QWidget *SetupWizard::lineBlock(LineState state)
{
    // The two known states return early. What remains is an unknown state, shown as a spinner
    // until the check has ended and as a plain note afterwards, so the spinner cannot turn for
    // ever after a check that settled nothing.
    if (state == LineState::connected) {
        auto *c = new Callout(tr("LINE 官方帳號已連接，不需要重新設定。"), StatusTone::success);
        c->setIcon(lineIcon(Icon::checkCircle));
        return c;
    }
    if (state == LineState::notConnected) {
        auto *c = new Callout(
            tr("貼上 Channel 憑證後，系統會自動把 Webhook URL 設定到 LINE。如果原本已經用其他系統的 Webhook，請先在 LINE Developers "
               "複製原本的網址，連接後到「設定 → Webhook 轉送」加回去，原本的系統就能繼續運作（不建議同時有兩套以上的 AI 客服回覆顧客）。"),
            StatusTone::brand);
        c->setTitle(tr("下一步：連接 LINE 官方帳號"));
        c->setIcon(lineIcon(Icon::link));
        return c;
    }
    if (m_checkDone) {
        auto *t = new KitText(tr("暫時無法確認 LINE 連接狀態，可以稍後在工作台查看。"), textStyle(TextRole::bodyMedium));
        t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
        t->setWordWrap(true);
        return t;
    }
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SpinnerWidget(16, 2, {}, box));
    row->addWidget(new KitText(tr("正在確認 LINE 連接狀態…"), textStyle(TextRole::bodyMedium), box), 1);
    return box;
}

QWidget *SetupWizard::doneStep()
{
    // Called on each build of this step; its own flag keeps it to one check per page, and the work
    // is queued, so it cannot rebuild the page in the middle of this method.
    checkCloudOnce();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new WizardSuccessBadge(body), 0, Qt::AlignHCenter);
    auto *headline = new KitText(m_upgrade ? tr("雲端客服已更新") : tr("雲端客服已部署完成"),
                                 textStyle(TextRole::headlineSmall).withSize(24).withWeight(600), body);
    headline->setTextAlignment(Qt::AlignHCenter);
    headline->setWordWrap(true);
    column->addWidget(headline);
    auto *sub = new KitText(m_upgrade ? tr("已更新到最新版本，資料與 LINE 設定都保留。")
                                      : tr("LINE 客服已經在你的 Cloudflare 帳號上 24 小時運作。"),
                            textStyle(TextRole::bodyMedium), body);
    sub->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    sub->setTextAlignment(Qt::AlignHCenter);
    sub->setWordWrap(true);
    column->addWidget(sub);
    // This step needs a loaded workspace record, which is dereferenced here.
    column->addWidget(wizardCopyRowsBox(*m_ws->workspace()));
    const LineState state = doneLineState(m_ws->cloud(), m_checkDone);
    column->addWidget(lineBlock(state));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // With LINE not connected, connecting becomes the filled main action and going back the
    // outlined one; in the other states going back is the single action.
    if (state == LineState::notConnected) {
        QPushButton *home = outlinedButton(tr("回到工作台"), body);
        connect(home, &QPushButton::clicked, this, &SetupWizard::close);
        row->addWidget(home);
        QPushButton *line = filledButton(tr("連接 LINE 官方帳號"), body);
        line->setIcon(lineIcon(Icon::link));
        connect(line, &QPushButton::clicked, this, &SetupWizard::goLineConnect);
        row->addWidget(line);
    } else {
        QPushButton *home = filledButton(tr("回到工作台"), body);
        connect(home, &QPushButton::clicked, this, &SetupWizard::close);
        row->addWidget(home);
    }
    column->addLayout(row);
    return body;
}

void SetupWizard::checkCloudOnce()
{
    // Without this flag the step would feed itself: the check ends in a rebuild, the rebuild
    // builds the done step, and that would start the next check.
    if (m_checkStarted)
        return;
    m_checkStarted = true;
    QTimer::singleShot(0, this, [this] { startDetached(checkCloudTask(), "setup wizard LINE check"); });
}

QCoro::Task<void> SetupWizard::checkCloudTask()
{
    QPointer<SetupWizard> self(this);
    QPointer<WorkspaceController> ws = m_ws;
    if (!ws)
        co_return;
    co_await ws->refreshCloud();
    if (!self)
        co_return;
    // Set whatever the refresh brought, so that lineBlock can leave its spinner.
    m_checkDone = true;
    rebuild();
}

void SetupWizard::goLineConnect()
{
    if (AppNav::go(QStringLiteral("line.connect"))) {
        // The shell took the navigation: every page above the console goes, this one included.
        if (ShellPageStack *stack = ShellPageStack::of(this))
            for (QWidget *page = stack->top(); page; page = stack->top()) {
                // The top is read again after each removal until the stack is empty. The wizard
                // goes through close so that its `finished` listeners hear of it; openSetupWizard
                // answers with a deferred deletion, which keeps `page` valid for the removal that
                // follows.
                if (page == this) {
                    close();
                    stack->removeWidget(page);
                } else {
                    page->deleteLater();
                    stack->removeWidget(page);
                }
            }
        else
            close();
        return;
    }
    // No shell to take it: the LINE connection page takes this page's place.
    QPointer<WorkspaceController> ws = m_ws;
    // Belongs to no one else here, so it deletes itself when it is finished.
    auto *page = new LineConnectPage(ws.data(), false);
    connect(page, &LineConnectPage::finished, page, &QObject::deleteLater);
    // Without a page stack the wizard is a window of its own, which goes: so does its parentage.
    ShellPageStack::push(ShellPageStack::of(this) ? this : nullptr, page);
    // Comes after the push, which still uses this page as its context.
    close();
}

// The result tells connectTask whether the address was opened or must be offered for copying.
bool SetupWizard::openAddress(const QString &address) { return openUrl(this, address); }

void SetupWizard::continueDrivenRun()
{
    // A run that nobody drives (the console was restarted mid-deployment) is driven on, once.
    WorkspaceController *ws = m_ws.data();
    if (!ws || ws->busy() || !ws->run() || !ws->run()->running())
        return;
    // rebuild calls this on each pass, so the id of the run is remembered to avoid asking again
    // for the same one. A later run has another id and gets its own request.
    if (m_continuedRun == ws->run()->id)
        return;
    m_continuedRun = ws->run()->id;
    // The controller is the context object, not the page, so closing the wizard before the timer
    // fires does not cancel the request.
    QTimer::singleShot(0, ws, [ws] { startDetached(ws->continueRun(), "setup wizard continued run"); });
}

// The wizard deletes itself after `finished`, so a caller that keeps the returned pointer should
// guard it.
SetupWizard *openSetupWizard(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade)
{
    auto *wizard = new SetupWizard(ws, shopName, upgrade);
    QObject::connect(wizard, &SetupWizard::finished, wizard, &QObject::deleteLater);
    ShellPageStack::push(context, wizard);
    return wizard;
}

} // namespace tovalia

#include "moc_setup_wizard.cpp"

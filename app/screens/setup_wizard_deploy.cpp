// The setup wizard's Cloudflare step (authorise the account server on the owner's Cloudflare
// account) and deployment step (pick the account, deploy or update, follow the run, or start a
// move to another account).
#include "screens/setup_wizard.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/setup/migration.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/setup/migration_steps.h"
#include "widgets/setup/wizard_kit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// A free function has no tr() of its own, so the context is named outright. The Cloudflare step
// and the account list share this one text.
QString sharedQuotaNote()
{
    return QCoreApplication::translate(
        "SetupWizard", "部署多個 LINE 官方帳號到同一個 Cloudflare 帳號時，Workers AI 免費額度（每天 10,000 Neurons）與每日請求數"
                       "（100,000 次）會共用；流量大時可以選另一個 Cloudflare 帳號。");
}

// The leading stretch pushes whatever is added later to the right edge. The layout has no owner
// until the caller adds it to a column.
QHBoxLayout *rightRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    return row;
}

} // namespace

// ---- Cloudflare step ----

QWidget *SetupWizard::cfStep()
{
    // Builds one view for all authorisation states: a failed or expired attempt adds its message
    // and still offers the connect button for another try, while a waiting one replaces that
    // button with the progress row and a link to reopen the page.
    WorkspaceController *ws = m_ws.data();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(wizardHeading(
        tr("連接 Cloudflare"),
        tr("客服服務會建立在「你自己的」Cloudflare 帳號，App 關閉時 LINE 客服照常運作。按下按鈕後會開啟 Cloudflare 官方登入頁，登入並按「授權」即可。"),
        Icon::cloud, body));
    const QString current = ws->workspace() && ws->workspace()->cfAccountName ? *ws->workspace()->cfAccountName : QString();
    // Tells the owner which account to sign in to, so it needs both upgrade mode and a recorded
    // account name; a first deployment has nothing to keep in place.
    if (m_upgrade && !current.isEmpty()) {
        auto *c = new Callout(tr("「") + current + tr("」") + u'\n'
                                  + tr("授權時登入這個帳號，就會在原處更新。若登入另一個 Cloudflare 帳號，下一步可以選擇把雲端客服搬過去：資料、LINE 連接、AI API key 與對話紀錄都會自動搬移。"),
                              StatusTone::brand, body);
        c->setTitle(tr("目前連接的 Cloudflare 帳號"));
        c->setIcon(lineIcon(Icon::cloud));
        column->addWidget(c);
    }
    column->addWidget(wizardInfoRow(Icon::lock, tr("只會要求部署需要的權限：Workers、D1、Queues、Workers AI 與帳號讀取。"), body));
    column->addWidget(wizardInfoRow(Icon::refresh, tr("部署完成後，授權會立即撤銷，不會保留在我們的伺服器。"), body));
    column->addWidget(wizardInfoRow(Icon::priceTag, tr("Cloudflare 免費方案即可試營運，費用由你的 Cloudflare 帳號計算。"), body));
    column->addWidget(wizardInfoRow(
        Icon::mailOpen, tr("剛註冊 Cloudflare 的話，請先到信箱點 Cloudflare 寄來的驗證信，信箱沒驗證時無法部署。"), body));
    if (wizardMultiOa(*ws))
        column->addWidget(wizardInfoRow(Icon::people, sharedQuotaNote(), body));

    const QString &state = ws->cfState();
    // Falls back to a general message when the controller gives no reason of its own.
    if (state == QLatin1String("failed") || state == QLatin1String("expired"))
        column->addWidget(
            wizardErrorText(ws->cfError().isEmpty() ? tr("授權未完成，請再試一次。") : ws->cfError(), body));

    if (state == QLatin1String("waiting")) {
        column->addLayout(wizardCfWaitingRow(
            ws, new KitText(tr("等待你在瀏覽器完成 Cloudflare 授權…"), textStyle(TextRole::bodyMedium), body), body));
        QPushButton *again = textButton(tr("沒有看到瀏覽器？重新開啟授權頁"), body);
        connect(again, &QPushButton::clicked, this, &SetupWizard::connectCfAgain);
        column->addWidget(again, 0, Qt::AlignLeft);
        // The offer decides from the state whether there is an address to show, so a normal
        // browser launch need not put one on the page.
        if (const std::optional<QString> address = m_cfOffer.shownWhile(state))
            column->addWidget(wizardCfAddressToCopy(*address, m_cfOffer.refused(), body));
    } else {
        auto *row = rightRow();
        QPushButton *go = filledButton(tr("連接 Cloudflare"), body);
        go->setIcon(lineIcon(Icon::openInNew));
        // Follows the same condition as the page's "not ready" callout, so a disabled button comes
        // with its explanation.
        go->setEnabled(ws->cfReady());
        connect(go, &QPushButton::clicked, this, &SetupWizard::connectCf);
        row->addWidget(go);
        column->addLayout(row);
    }
    QPushButton *signUp = textButton(tr("還沒有 Cloudflare 帳號？免費註冊"), body);
    connect(signUp, &QPushButton::clicked, this, [this] { openAddress(QString::fromLatin1(kCloudflareSignUpUrl)); });
    column->addWidget(signUp, 0, Qt::AlignLeft);
    return body;
}

// Differs from connectCfAgain in the flag alone, which travels through connectTask to the address
// offer and marks whether the owner asked for the page a second time.
void SetupWizard::connectCf() { startDetached(connectTask(false), "setup wizard Cloudflare authorisation"); }

void SetupWizard::connectCfAgain() { startDetached(connectTask(true), "setup wizard Cloudflare authorisation"); }

QCoro::Task<void> SetupWizard::connectTask(bool again)
{
    // The page may be closed while the authorisation is being started, so it is tested before the
    // address is used.
    QPointer<SetupWizard> self(this);
    QPointer<WorkspaceController> ws = m_ws;
    if (!ws)
        co_return;
    const std::optional<QString> address = co_await ws->startCf();
    // With no address there is nothing to open, and the offer keeps what it had.
    if (!self || !address)
        co_return;
    // Without a browser the owner would wait for ever: the address is then shown to copy.
    const bool opened = openAddress(*address);
    m_cfOffer.handedOver(*address, opened, again);
    // The move views can ask for authorisation too, through `reconnectRequested`, so they are
    // given the same offer to show.
    if (m_move)
        m_move->setCfAddressOffer(m_cfOffer);
    scheduleRebuild();
}

// ---- deployment step ----

QWidget *SetupWizard::deployStep()
{
    // Nearly all choices below are read from one snapshot, `v`, made from the controller, the
    // mode, the initial run and the earlier account choice. That keeps heading, warnings and
    // buttons in agreement within one build.
    WorkspaceController *ws = m_ws.data();
    const DeployStepView v = DeployStepView::of(*ws, m_upgrade, m_initialRun.id(), m_chosen);
    // The choice that comes back is stored, so the next rebuild starts from it and the radio
    // handler compares against what is on the page.
    m_chosen = v.chosen;
    const QList<CfAccount> &accounts = ws->cfAccounts();
    const auto &record = ws->workspace();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Tested before upgrade mode, so that a move gets its own heading even when the wizard was
    // opened for an upgrade.
    if (v.moving) {
        column->addWidget(wizardHeading(
            tr("換 Cloudflare 帳號"),
            tr("會在新的帳號建立雲端客服，再把目前的資料與設定整個搬過去，大約 3–5 分鐘（資料多時會久一點）。"), Icon::swap, body));
    } else if (m_upgrade) {
        // The version to install comes from the record; without a record the heading uses a
        // general phrase.
        const QString latest = record ? record->latestWorkerVersion : tr("最新版");
        column->addWidget(wizardHeading(tr("更新雲端客服"),
                                        tr("會把客服 Worker 更新到 ") + latest + tr("，資料庫、Queue 與 LINE 設定都會保留，大約 1 分鐘。"),
                                        Icon::rocket, body));
    } else {
        column->addWidget(wizardHeading(tr("一鍵部署"),
                                        tr("會在你的 Cloudflare 帳號建立 D1 資料庫、Queue、排程與客服 Worker，大約 1–3 分鐘。"),
                                        Icon::rocket, body));
    }

    // The account part.
    if (!v.shownRun && accounts.size() >= 2) {
        // A choice is offered with two or more accounts and no run on show. Once a run is shown
        // the account is settled, and the other branch names it in a line.
        column->addWidget(wizardSmallTitle(tr("選擇要部署的 Cloudflare 帳號"), body));
        // The radio buttons sit in separate row widgets, where Qt's exclusivity among siblings
        // does not reach, so the group is what keeps a single one checked.
        auto *group = new QButtonGroup(body);
        for (const CfAccount &a : accounts) {
            const bool blocked = ws->cfAccountBlocked(a);
            const bool current = m_upgrade && a.name == v.currentName;
            auto *row = new WizardRadioRow(a.name, cfAccountSubtitle(a, current, blocked), blocked, body);
            row->setObjectName(QStringLiteral("account-") + a.id);
            row->setEnabled(!blocked);
            // Set before the signal is connected, so building the list does not count as a choice
            // by the user.
            row->radio()->setChecked(v.chosen && *v.chosen == a.id);
            group->addButton(row->radio());
            // The handler runs long after this loop, so it keeps its own copy of the id rather
            // than a reference into the controller's account list.
            const QString id = a.id;
            connect(row->radio(), &QRadioButton::toggled, this, [this, id](bool on) {
                // Going from account A to B fires twice, off for A and on for B; the second alone
                // counts. The comparison also spares a rebuild when the account is already the
                // chosen one.
                if (!on || m_chosen == id)
                    return;
                m_chosen = id;
                // The whole step depends on the choice, since another account can turn an update
                // into a move. The rebuild is queued because this radio button is among the
                // widgets it replaces.
                scheduleRebuild();
            });
            column->addWidget(row);
        }
        if (!m_upgrade && wizardMultiOa(*ws))
            column->addWidget(wizardInfoRow(Icon::people, sharedQuotaNote(), body));
    } else if (const auto line = deployAccountLine(v, accounts)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new KitIconView(lineIcon(Icon::cloud), 18, [] { return currentTheme().scheme.primary; }, body), 0,
                       Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *text = new KitText(*line, textStyle(TextRole::bodyMedium).withWeight(500), body);
        text->setWordWrap(true);
        lines->addWidget(text);
        if (!v.shownRun) {
            // Without a run this branch has at most one account, so it needs deployAccountLine to
            // return no line for an empty list.
            const CfAccount &only = accounts.first();
            const bool blocked = ws->cfAccountBlocked(only);
            if (const auto sub = cfAccountSubtitle(only, false, blocked)) {
                auto *subText = new KitText(*sub, textStyle(TextRole::bodySmall).withWeight(blocked ? 600 : 400), body);
                subText->setColorFn([blocked](const AppTheme &t) { return blocked ? t.scheme.error : t.scheme.onSurfaceVariant; });
                lines->addWidget(subText);
            }
        }
        row->addLayout(lines, 1);
        column->addLayout(row);
    }

    if (!v.shownRun && v.allBlocked) {
        // The limit quoted is that of the first account, used for the whole list.
        auto *c = new Callout(tr("每個 Cloudflare 帳號最多部署 ") + QString::number(accounts.first().oaMax)
                                  + tr(" 個 LINE 官方帳號（對應 Cloudflare 免費方案每個帳號 5 個排程）。請按「重新連接 Cloudflare」並登入另一個 Cloudflare 帳號（沒有的話可以免費註冊一個）。"),
                              StatusTone::warning, body);
        c->setTitle(accounts.size() == 1 ? tr("這個 Cloudflare 帳號已經滿了") : tr("這些 Cloudflare 帳號都已經滿了"));
        c->setIcon(lineIcon(Icon::cloudOff));
        column->addWidget(c);
    }

    if (v.moving) {
        // A move that is not allowed yet still gets its heading, but here the warning is replaced
        // by the way forward: update in the old account first, then come back. It names the old
        // account, the lowest version accepted and the present one.
        if (!v.moveAllowed) {
            const QString version = record && record->workerVersion ? *record->workerVersion : tr("舊版");
            auto *c = new Callout(tr("要換帳號，請先選原本的帳號「") + v.currentName + tr("」更新到 ")
                                      + QString::fromLatin1(kMigrationMinVersion) + tr(" 以上（目前是 ") + version
                                      + tr("），再回來選新的帳號搬移。"),
                                  StatusTone::danger, body);
            c->setTitle(tr("目前的版本還不能換帳號"));
            c->setIcon(lineIcon(Icon::block));
            column->addWidget(c);
        } else {
            // A permitted move must come with the name of the chosen account, which is
            // dereferenced here.
            auto *c = new Callout(tr("你選的是另一個 Cloudflare 帳號。會在「") + *v.chosenName
                                      + tr("」建立新的雲端客服，並把所有資料、LINE 連接、AI API key 與對話紀錄搬過去；原本帳號「")
                                      + v.currentName + tr("」的雲端客服會停用（不會刪除，之後可自行到 Cloudflare 刪除）。"),
                                  StatusTone::warning, body);
            c->setTitle(tr("換到另一個 Cloudflare 帳號"));
            c->setIcon(lineIcon(Icon::swap));
            column->addWidget(c);
        }
    }

    if (v.shownRun) {
        const DeployRun &run = *v.shownRun;
        auto *bar = new QProgressBar(body);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setAccessibleName(tr("部署進度"));
        if (run.steps.isEmpty()) {
            // A range of 0 to 0 makes the bar a busy indicator, for a run whose steps are not
            // known yet.
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, int(run.steps.size()));
            // The bar counts finished steps, not time: with 5 steps and 2 done the range is 0 to
            // 5, the value 2, and the bar stands at 40 percent.
            bar->setValue(run.doneCount());
        }
        column->addWidget(bar);
        for (const DeployStep &s : run.steps)
            column->addWidget(wizardDeployStepRow(s, body));
        if (run.failed()) {
            column->addWidget(wizardErrorText(run.error, body));
            auto *trace = new KitText(tr("追蹤碼：") + run.traceId, textStyle(TextRole::bodySmall), body);
            trace->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
            // Selectable, so that the owner can copy the code.
            trace->setSelectable(true);
            column->addWidget(trace);
        }
    }
    // The controller's own error is shown apart from the run's, as it can exist with no run on
    // show.
    if (ws->error())
        column->addWidget(wizardErrorText(*ws->error(), body));

    auto *row = rightRow();
    // deployButtons decides which buttons appear, in what order and whether they are enabled; this
    // loop gives them their look and their handlers.
    for (const DeployButton &b : deployButtons(v)) {
        QPushButton *button = b.filled ? filledButton(b.text, body) : outlinedButton(b.text, body);
        button->setEnabled(b.enabled);
        switch (b.action) {
        case DeployAction::openHelp: {
            button->setIcon(lineIcon(Icon::openInNew));
            // This action needs a shown run. The address is copied because `v` is gone by the time
            // the button is clicked.
            const QString help = v.shownRun->helpUrl().value_or(QString());
            connect(button, &QPushButton::clicked, this, [this, help] { openAddress(help); });
            break;
        }
        case DeployAction::reconnect:
            if (!v.shownRun)
                button->setIcon(lineIcon(Icon::swap));
            connect(button, &QPushButton::clicked, this, &SetupWizard::connectCf);
            break;
        case DeployAction::resume: {
            // The controller can go before the click arrives, so the handler holds a guarded
            // pointer and then does nothing.
            QPointer<WorkspaceController> guarded = ws;
            connect(button, &QPushButton::clicked, this, [guarded] {
                if (guarded)
                    startDetached(guarded->resume(), "setup wizard resume");
            });
            break;
        }
        case DeployAction::startMove: {
            button->setIcon(lineIcon(Icon::swap));
            // Captured at build time, so a click starts the move the warning above describes.
            const QString id = v.chosen.value_or(QString());
            const QString name = v.chosenName.value_or(QString());
            connect(button, &QPushButton::clicked, this,
                    [this, id, name] { startDetached(startMigration(id, name), "setup wizard move"); });
            break;
        }
        case DeployAction::deploying:
            // No handler is connected: this button only reports that work is under way.
            setButtonBusy(button, true, {}, true);
            break;
        case DeployAction::deploy: {
            button->setIcon(lineIcon(Icon::rocket));
            QPointer<WorkspaceController> guarded = ws;
            // The id belongs to this build; a new choice leads to a rebuild, whose button carries
            // the new id.
            const QString id = v.chosen.value_or(QString());
            connect(button, &QPushButton::clicked, this, [guarded, id] {
                if (guarded)
                    startDetached(guarded->deploy(id), "setup wizard deploy");
            });
            break;
        }
        }
        row->addWidget(button);
    }
    column->addLayout(row);
    return body;
}

// The arguments are taken by value because the coroutine outlives the click that started it, and
// references would dangle after the first wait.
QCoro::Task<void> SetupWizard::startMigration(QString accountId, QString accountName)
{
    QPointer<SetupWizard> self(this);
    const QString current =
        m_ws && m_ws->workspace() && m_ws->workspace()->cfAccountName ? *m_ws->workspace()->cfAccountName : QString();
    const bool yes = co_await MigrationSteps::confirmStart(this, accountName, current);
    // The dialog can stay open for a long time, so besides the answer both the page and the
    // controller are tested again before the move is created.
    if (!yes || !self || !m_ws)
        co_return;
    MigrationController *m = MigrationController::start(m_ws.data(), accountId, accountName);
    // Has to come before the rebuild, which asks the move views for the migration to decide
    // between the move's body and the ordinary step.
    m_move->setMigration(m);
    rebuild();
    // Started detached once the page shows the move, and nothing after this line touches the page,
    // so the run does not depend on the wizard staying open.
    startDetached(m->run(), "setup wizard move");
}

} // namespace tovalia

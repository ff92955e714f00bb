// The move views of the setup wizard: the move under way with its five steps, the cancelled move
// and the finished move with what was moved.
#include "widgets/setup/migration_steps.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/setup/migration.h"
#include "models/setup/setup_wizard_rules.h"
#include "theme/theme_manager.h"
#include "widgets/common/choice_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/url_opening.h"
#include "widgets/setup/migration_banner.h"
#include "widgets/setup/wizard_kit.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new icon that
// is not mapped. The return after it covers a value outside the listed ones with the document
// icon, the same as for folder.
Icon sectionIcon(BackupSectionIcon icon)
{
    switch (icon) {
    case BackupSectionIcon::tune: return Icon::tune;
    case BackupSectionIcon::book: return Icon::menuBook;
    case BackupSectionIcon::bolt: return Icon::bolt;
    case BackupSectionIcon::grid: return Icon::gridView;
    case BackupSectionIcon::eventNote: return Icon::eventNote;
    case BackupSectionIcon::contacts: return Icon::contactCard;
    case BackupSectionIcon::forum: return Icon::forum;
    case BackupSectionIcon::folder: return Icon::documentFile;
    }
    return Icon::documentFile;
}

// The vertical connector under a step's mark.
class Connector : public QWidget {
public:
    // The width equals the 22 px mark that stepRow() places above it, which keeps the line centred
    // under the mark.
    Connector(bool done, QWidget *parent) : QWidget(parent), m_done(done) { setFixedWidth(22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor c = m_done ? currentTheme().scheme.primary : currentTheme().scheme.outline;
        // Below a finished step the line is the primary colour at half opacity; otherwise it is
        // the outline colour at full strength.
        if (m_done)
            c.setAlphaF(0.5);
        // The line is 2 px wide with a 2 px gap at both ends. At width 22 and height 40 it covers
        // x 10 to 12 and y 2 to 38.
        p.fillRect(QRectF(width() / 2.0 - 1, 2, 2, height() - 4), c);
    }

private:
    bool m_done;
};

// A warning changes the mark of a finished step only; a failed step that also carries a warning is
// still drawn as failed. Pending leaves the switch and shares the final return with values outside
// the enum.
StepMark markOf(const MigStep &step)
{
    switch (step.status) {
    case MigStatus::done: return step.warning ? StepMark::doneWithWarning : StepMark::done;
    case MigStatus::failed: return StepMark::failed;
    case MigStatus::running: return StepMark::running;
    case MigStatus::pending: break;
    }
    return StepMark::pending;
}

} // namespace

// The host is both the QObject parent, which ends this object's life with its own, and the widget
// over which dialogs and addresses are opened.
MigrationSteps::MigrationSteps(WorkspaceController *ws, QWidget *host) : QObject(host), m_ws(ws), m_host(host) {}

MigrationController *MigrationSteps::migration() const { return m_migration.data(); }

// Swaps the observed move. The old controller is disconnected first, since otherwise its changes
// would still be passed on as changed(). Null just detaches, and the swap itself emits nothing, so
// the caller has to rebuild its view.
void MigrationSteps::setMigration(MigrationController *m)
{
    if (m_migration)
        disconnect(m_migration, nullptr, this, nullptr);
    m_migration = m;
    if (m)
        connect(m, &MigrationController::changed, this, &MigrationSteps::changed);
}

void MigrationSteps::openAddress(const QString &address) { openUrl(m_host, address); }

// Builds one row: the mark with its connector on the left, the label, detail and any deploy steps
// on the right. The workspace must be alive, and so must the move. The box is returned without a
// parent; stepView() adopts it.
QWidget *MigrationSteps::stepRow(const MigStep &step, bool last)
{
    MigrationController *m = m_migration.data();
    WorkspaceController *ws = m_ws.data();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("migStep-") + step.key);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *rail = new QVBoxLayout;
    rail->setSpacing(0);
    rail->addWidget(wizardStepMark(markOf(step), 22, box));
    // The connector takes all the height left under the mark, so it grows with the text beside it
    // and reaches down to the next row's mark. The last row has nothing to connect to and gets
    // empty stretch.
    if (!last)
        rail->addWidget(new Connector(step.status == MigStatus::done, box), 1);
    else
        rail->addStretch(1);
    row->addLayout(rail);
    auto *column = new QVBoxLayout;
    // The 14 px gap between steps lies inside the row rather than in the outer layout's spacing,
    // because the connector could not be drawn across a gap between two rows.
    column->setContentsMargins(0, 0, 0, last ? 0 : 14);
    column->setSpacing(3);
    auto *label = new KitText(step.label, textStyle(TextRole::bodyMedium).withWeight(500), box);
    label->setWordWrap(true);
    const bool pending = step.status == MigStatus::pending;
    // The colour function holds a copy of the flag, not the step: the step is only borrowed for
    // this call, while the label keeps the function.
    label->setColorFn([pending](const AppTheme &t) { return pending ? t.scheme.onSurfaceVariant : t.scheme.onSurface; });
    column->addWidget(label);
    if (!step.detail.isEmpty()) {
        auto *detail = new KitText(step.detail, textStyle(TextRole::bodySmall).withLineHeight(1.5), box);
        detail->setWordWrap(true);
        const bool failed = step.status == MigStatus::failed;
        const bool warning = step.warning;
        detail->setColorFn([failed, warning](const AppTheme &t) {
            // Failure outranks a warning: with both set, the detail takes the error colour.
            return failed ? t.scheme.error : warning ? t.tokens.warning : t.scheme.onSurfaceVariant;
        });
        column->addWidget(detail);
    }
    const auto &run = ws->run();
    // The workspace's run is shown only when its id matches the one this move started, so the
    // steps of some other deployment never appear under this move. Both optionals are tested
    // before they are compared.
    if (step.key == QLatin1String("deploy")
        && (step.status == MigStatus::running || step.status == MigStatus::failed) && run && m->runId()
        && run->id == *m->runId()) {
        QList<QWidget *> rows;
        for (const DeployStep &s : run->steps)
            rows << wizardDeployStepRow(s);
        if (run->failed() && !run->traceId.isEmpty()) {
            auto *trace = new KitText(tr("追蹤碼：") + run->traceId, textStyle(TextRole::bodySmall));
            trace->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
            // Selectable, so that the code can be copied out of the window.
            trace->setSelectable(true);
            rows << trace;
        }
        // A run with neither steps nor a trace code adds no box, which would otherwise stand there
        // empty.
        if (!rows.isEmpty()) {
            QWidget *runBox = wizardBox(rows, box);
            runBox->layout()->setContentsMargins(12, 8, 12, 8);
            column->addWidget(runBox);
        }
    }
    row->addLayout(column, 1);
    return box;
}

// Builds the whole view from the state at this moment; its texts and buttons do not follow later
// changes, so it has to be built again after changed(). The move and the workspace must both be
// alive. The caller receives a widget without a parent.
QWidget *MigrationSteps::stepView()
{
    MigrationController *m = m_migration.data();
    WorkspaceController *ws = m_ws.data();
    const QString oldName = migrationOldName(m->fromAccountName());
    const QString newName = migrationNewName(m->toAccountName());
    const bool waiting = ws->cfState() == QLatin1String("waiting");
    const MigStep *failed = m->failedStep();
    const bool deployFailed = failed && failed->key == QLatin1String("deploy");

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wizardHeading(tr("換 Cloudflare 帳號"),
                                    tr("從「") + oldName + tr("」搬到「") + newName + tr("」。搬移期間請不要關閉 App；任何一步失敗都可以重試。"),
                                    Icon::swap, body));
    // This is the state of an interrupted move that has not been taken up again: the controller
    // has neither started nor is running.
    if (!m->started() && !m->running()) {
        auto *c = new Callout(tr("可以從中斷的地方繼續搬移（已完成的部分不會重做），或取消並回到原本的帳號。"), StatusTone::warning, body);
        c->setTitle(tr("換帳號搬移還沒完成"));
        c->setIcon(lineIcon(Icon::hourglass));
        column->addWidget(c);
    }
    auto *bar = new QProgressBar(body);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setAccessibleName(tr("搬移進度"));
    // The maximum is kept at 1 or more because QProgressBar turns into an endless busy indicator
    // for the range 0 to 0. With five steps of which three are done, the bar stands at 3 of 5.
    bar->setRange(0, std::max<int>(1, int(m->steps().size())));
    bar->setValue(m->doneCount());
    column->addWidget(bar);
    auto *steps = new QWidget(body);
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(0, 4, 0, 4);
    stepColumn->setSpacing(0);
    for (int i = 0; i < m->steps().size(); ++i) {
        QWidget *r = stepRow(m->steps()[i], i == m->steps().size() - 1);
        r->setParent(steps);
        stepColumn->addWidget(r);
    }
    column->addWidget(steps);

    // Waiting for the browser matters here only after the deploy step has failed; the view then
    // shows the waiting row instead of leaving the user with the error alone.
    if (deployFailed && waiting) {
        auto *text = new KitText(tr("等待你在瀏覽器完成 Cloudflare 授權（請登入「") + newName + tr("」）…"),
                                 textStyle(TextRole::bodyMedium), body);
        text->setWordWrap(true);
        column->addLayout(wizardCfWaitingRow(ws, text, body));
        // The address is offered for copying only as long as m_cfOffer still returns one for the
        // present state.
        if (const std::optional<QString> address = m_cfOffer.shownWhile(ws->cfState()))
            column->addWidget(wizardCfAddressToCopy(*address, m_cfOffer.refused(), body));
    }
    const QList<CfAccount> choices = m->targetChoices();
    // The question appears only if the authorisation is there, no target is set and there is a
    // real choice: with one account in the list nothing is asked, with two the rows are shown.
    if (deployFailed && ws->cfState() == QLatin1String("authorized") && !m->toAccountId() && choices.size() >= 2) {
        column->addWidget(wizardSmallTitle(tr("要搬到哪一個 Cloudflare 帳號？"), body));
        auto *group = new QButtonGroup(body);
        for (const CfAccount &a : choices) {
            auto *row = new WizardRadioRow(a.name, std::nullopt, false, body);
            row->setObjectName(QStringLiteral("target-") + a.id);
            row->radio()->setChecked(m->toAccountId() && *m->toAccountId() == a.id);
            group->addButton(row->radio());
            // The row can outlive the controller, so the handler goes through a guarded pointer,
            // and it keeps its own copy of the account because the list is local.
            QPointer<MigrationController> guarded = m;
            const CfAccount account = a;
            connect(row->radio(), &QRadioButton::toggled, this, [guarded, account](bool on) {
                // Changing the selection in the group toggles two buttons, one off and one on;
                // only the one switched on may set the target.
                if (on && guarded)
                    guarded->chooseTarget(account);
            });
            column->addWidget(row);
        }
    }
    if (m->cancelError()) {
        auto *c = new Callout(*m->cancelError(), StatusTone::danger, body);
        c->setIcon(lineIcon(Icon::error));
        column->addWidget(c);
    }
    const bool idle = migrationIdle(*m, ws->busy());
    // The offer to go back is left out when the retire step is the one that failed, and while the
    // move or the workspace is busy.
    if (failed && failed->key != QLatin1String("retire") && idle) {
        // Decides whether the note mentions pointing the webhook back. cancelledView() uses the
        // same test, and the two must stay alike, or the report would differ from what was
        // announced here.
        const bool back = m->secretsMoved() || m->resumedAfterDeploy();
        auto *note = new KitText(tr("也可以取消搬移：回到原本的帳號「") + oldName + tr("」，原本的雲端客服繼續運作")
                                     + (back ? tr("，LINE Webhook 會指回原本的網址") : QString()) + tr("。"),
                                 textStyle(TextRole::bodySmall), body);
        note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        note->setWordWrap(true);
        column->addWidget(note);
    }

    // Which buttons exist, their texts and their enabled state are decided by migrationButtons();
    // the code below only draws them and connects the actions.
    const MigButtons buttons = migrationButtons(*m, ws->busy(), ws->cfState(), ws->run());
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    if (buttons.cancelShown) {
        QPushButton *cancel = textButton(buttons.cancelText, body);
        cancel->setEnabled(buttons.cancelEnabled);
        connect(cancel, &QPushButton::clicked, this, [this] { startDetached(cancelMove(), "setup wizard move cancel"); });
        row->addWidget(cancel);
    }
    row->addStretch(1);
    for (const MigButton &b : buttons.right) {
        QPushButton *button = b.filled ? filledButton(b.text, body) : outlinedButton(b.text, body);
        button->setEnabled(b.enabled);
        QPointer<MigrationController> guarded = m;
        switch (b.action) {
        case MigAction::moving:
            // The button of a running move shows that it is busy and is connected to nothing.
            setButtonBusy(button, true, {}, true);
            break;
        case MigAction::openHelp: {
            button->setIcon(lineIcon(Icon::openInNew));
            // Needs a run to exist, since it is dereferenced here. The address is copied now
            // because the workspace may hold another run when the button is clicked.
            const QString help = ws->run()->helpUrl().value_or(QString());
            connect(button, &QPushButton::clicked, this, [this, help] { openAddress(help); });
            break;
        }
        case MigAction::reconnect:
            button->setIcon(lineIcon(Icon::openInNew));
            // Reconnecting is not done here; the signal passes the request to whoever owns this
            // object.
            connect(button, &QPushButton::clicked, this, &MigrationSteps::reconnectRequested);
            break;
        case MigAction::retry:
        // Retry and resume both call run() on the controller and differ only in their icon.
        case MigAction::resume:
            button->setIcon(lineIcon(b.action == MigAction::retry ? Icon::refresh : Icon::play));
            connect(button, &QPushButton::clicked, this, [guarded] {
                if (guarded)
                    startDetached(guarded->run(), "setup wizard move step");
            });
            break;
        }
        row->addWidget(button);
    }
    column->addLayout(row);
    return body;
}

// Asks first and then cancels. No message is shown from here: a refusal appears in stepView()
// through cancelError(), and a success is described by cancelledView().
QCoro::Task<void> MigrationSteps::cancelMove()
{
    QPointer<MigrationSteps> self(this);
    // A local pointer keeps hold of the move the question is about, even if setMigration() puts
    // another one in place while the dialog is open.
    QPointer<MigrationController> m = m_migration;
    if (!m)
        co_return;
    const QString from = m->fromAccountName();
    const QString to = migrationNewName(m->toAccountName());
    const bool yes = co_await confirmCancelMigration(m_host, from, to);
    // This object or the move may have been destroyed while the dialog was open, so a yes alone is
    // not enough to go on.
    if (!yes || !self || !m)
        co_return;
    co_await m->cancel();
}

// Reads everything from the move and nothing from the workspace; the move must still be set. Like
// the other views it returns a widget without a parent.
QWidget *MigrationSteps::cancelledView()
{
    MigrationController *m = m_migration.data();
    const QString oldName = migrationOldName(m->fromAccountName());
    const QString newName = migrationNewName(m->toAccountName());
    const bool back = m->secretsMoved() || m->resumedAfterDeploy();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wizardHeading(tr("已取消搬移"),
                                    tr("繼續使用原本帳號「") + oldName + tr("」的雲端客服")
                                        + (back ? tr("，LINE Webhook 已指回原本的網址") : QString()) + tr("。"),
                                    Icon::undo, body));
    column->addWidget(new Callout(tr("「") + newName + tr("」裡如果已經建立了 brisel-cs Worker、D1 資料庫與 Queue，不會再使用，可以到 Cloudflare 後台自行刪除。"),
                                  StatusTone::info, body));
    if (m->backupPath()) {
        auto *path = new KitText(tr("搬移前的備份檔：") + *m->backupPath(), textStyle(TextRole::bodySmall), body);
        path->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        path->setWordWrap(true);
        path->setSelectable(true);
        column->addWidget(path);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *home = filledButton(tr("回到工作台"), body);
    connect(home, &QPushButton::clicked, this, &MigrationSteps::closeRequested);
    row->addWidget(home);
    column->addLayout(row);
    return body;
}

// Needs both the move and the workspace alive. The workspace record and the import result may be
// absent, and the parts that depend on them are then left out or worded differently.
QWidget *MigrationSteps::doneView()
{
    MigrationController *m = m_migration.data();
    WorkspaceController *ws = m_ws.data();
    const auto &record = ws->workspace();
    const auto &result = m->importResult();
    // One verdict steers two places: the colour of the LINE row and which button at the bottom is
    // the filled one.
    const bool lineFine = migrationLineFine(result);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new WizardSuccessBadge(body), 0, Qt::AlignHCenter);
    auto *headline = new KitText(tr("已搬到新的 Cloudflare 帳號"), textStyle(TextRole::headlineSmall).withSize(24).withWeight(600), body);
    headline->setTextAlignment(Qt::AlignHCenter);
    headline->setWordWrap(true);
    column->addWidget(headline);
    // The workspace's own account name comes first; if the record is missing, or the name is unset
    // or empty, the target name known to the move is used.
    const QString where = record && record->cfAccountName && !record->cfAccountName->isEmpty() ? *record->cfAccountName
                                                                                                : m->toAccountName();
    auto *sub = new KitText(tr("雲端客服已經在「") + where + tr("」運作，資料、LINE 連接與 AI 設定都搬過去了。"),
                            textStyle(TextRole::bodyMedium), body);
    sub->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    sub->setTextAlignment(Qt::AlignHCenter);
    sub->setWordWrap(true);
    column->addWidget(sub);
    if (record)
        column->addWidget(wizardCopyRowsBox(*record, nullptr, m->newWebhookUrl()));

    column->addWidget(wizardSmallTitle(tr("搬過去的內容"), body));
    QList<QWidget *> rows;
    // Makes one line of the table. The fixed label width aligns the values of all rows, and the
    // value carries the label as its accessible name, so a screen reader can tell what it belongs
    // to.
    const auto movedRow = [](Icon icon, const QString &label, const QString &value, bool warn) {
        auto *box = new QWidget;
        box->setMinimumHeight(40);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 6, 14, 6);
        row->setSpacing(12);
        row->addWidget(new KitIconView(lineIcon(icon), 18,
                                       [warn] { return warn ? currentTheme().tokens.warning : currentTheme().scheme.onSurfaceVariant; },
                                       box));
        auto *name = new KitText(label, textStyle(TextRole::bodyMedium), box);
        name->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        name->setFixedWidth(170);
        name->setWordWrap(true);
        row->addWidget(name);
        auto *text = new KitText(value, textStyle(TextRole::bodyMedium).withWeight(500), box);
        text->setWordWrap(true);
        text->setColorFn([warn](const AppTheme &t) { return warn ? t.tokens.warning : t.scheme.onSurface; });
        text->setAccessibleName(label);
        row->addWidget(text, 1);
        return box;
    };
    const SectionCounts &restored = m->restored();
    for (const QString &key : movedSectionOrder(restored)) {
        QString value;
        // Settings are reported simply as moved, without looking at their counts.
        if (key == QLatin1String("settings")) {
            value = tr("已搬移");
        } else {
            const TableCounts *counts = findSection(restored, key);
            // A section without counts is summarised as an empty one, and an empty summary becomes
            // "沒有資料", so no row is left blank.
            value = BackupSections::summary(key, counts ? *counts : TableCounts{});
            if (value.isEmpty())
                value = tr("沒有資料");
        }
        QWidget *r = movedRow(sectionIcon(BackupSections::icon(key)), BackupSections::label(key), value, false);
        r->setObjectName(QStringLiteral("moved-") + key);
        rows << r;
    }
    // These three rows follow the sections whatever was restored. Of all rows, only the LINE one
    // can take the warning colour.
    rows << movedRow(Icon::speechBubble, tr("LINE 連接"), migrationLineText(result), !lineFine);
    rows << movedRow(Icon::tag, tr("AI API key"), movedKeysText(result), false);
    rows << movedRow(Icon::taskDone, tr("搬移前的備份檔"),
                     m->backupPath() ? tr("「下載」資料夾／") + QFileInfo(*m->backupPath()).fileName() : tr("沒有存檔"), false);
    column->addWidget(wizardBox(rows, body));

    // Shown when LINE was configured but the webhook is not both set and tested. Set with a failed
    // test shows it; a shop without LINE configured does not see it.
    if (result && result->configured && !(result->webhookSet && result->testOk)) {
        // The full stop is added only behind an existing detail, so that without one the message
        // does not begin with a stray "。".
        const QString detail = result->detail.isEmpty() ? QString() : result->detail + tr("。");
        auto *c = new Callout(detail + tr("請到「LINE 連接」按「測試 Webhook」，確認 LINE 訊息會送到新的雲端客服。"), StatusTone::warning, body);
        c->setTitle(tr("LINE Webhook 需要確認"));
        c->setIcon(lineIcon(Icon::brokenLink));
        column->addWidget(c);
    }
    column->addWidget(new Callout(tr("舊帳號「") + migrationOldName(m->fromAccountName())
                                      + tr("」的 brisel-cs Worker、D1 資料庫與 Queue 已停用，確認新帳號一切正常後，可以到 Cloudflare 後台自行刪除。"),
                                  StatusTone::info, body));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    QPushButton *dash = outlinedButton(tr("開啟 Cloudflare 後台"), body);
    dash->setIcon(lineIcon(Icon::openInNew));
    connect(dash, &QPushButton::clicked, this, [this] { openAddress(QString::fromLatin1(kCloudflareDashboardUrl)); });
    row->addWidget(dash);
    if (lineFine) {
        QPushButton *home = filledButton(tr("回到工作台"), body);
        connect(home, &QPushButton::clicked, this, &MigrationSteps::closeRequested);
        row->addWidget(home);
    } else {
        // With LINE still to be checked, going home drops to the outlined style and the filled one
        // goes to the LINE page, which marks it as the next step.
        QPushButton *home = outlinedButton(tr("回到工作台"), body);
        connect(home, &QPushButton::clicked, this, &MigrationSteps::closeRequested);
        row->addWidget(home);
        QPushButton *line = filledButton(tr("前往 LINE 連接"), body);
        line->setIcon(lineIcon(Icon::link));
        connect(line, &QPushButton::clicked, this, &MigrationSteps::lineConnectRequested);
        row->addWidget(line);
    }
    column->addLayout(row);
    return body;
}

// Uses no member of this object. The strings are taken by value so that they live in the
// coroutine's frame, and a null context gives a dialog without a parent.
QCoro::Task<bool> MigrationSteps::confirmStart(QWidget *context, QString accountName, QString currentAccount)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QStringList lines = {
        tr("先把目前的資料完整備份一份，存到「下載」資料夾。"),
        tr("在「") + accountName + tr("」建立新的雲端客服，搬移所有資料、LINE 連接、AI API key 與對話紀錄。"),
        tr("LINE Webhook 會自動改到新的網址，不用重新設定 LINE。"),
        tr("原本帳號「") + currentAccount + tr("」的雲端客服會停用，但不會刪除。"),
    };
    for (const QString &line : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new KitIconView(lineIcon(Icon::check), 16, [] { return currentTheme().tokens.success; }, content), 0,
                       Qt::AlignTop);
        auto *text = new KitText(line, textStyle(TextRole::bodyMedium), content);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    auto *note = new KitText(tr("搬移期間請不要關閉 App。任何一步失敗都可以重試，或取消並回到原本的帳號。"), textStyle(TextRole::bodySmall), content);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    note->setWordWrap(true);
    column->addWidget(note);

    auto *dialog = new ChoiceDialog(tr("搬到「") + accountName + tr("」？"), lineIcon(Icon::swap), content,
                                    context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("startMigrationDialog"));
    // The dialog deletes itself when it closes, so the result is taken through answerOf() and the
    // pointer must not be used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaxWidth(640);
    dialog->setScrollable(true);
    dialog->setShowClose(true);
    QPushButton *notNow = textButton(tr("先不要"), dialog);
    QPushButton *start = filledButton(tr("開始搬移"), dialog);
    connect(notNow, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(start, &QPushButton::clicked, dialog, &ChoiceDialog::confirm);
    dialog->setActions({notNow, start});
    dialog->open();
    co_return co_await answerOf(dialog);
}

} // namespace tovalia

#include "moc_migration_steps.cpp"

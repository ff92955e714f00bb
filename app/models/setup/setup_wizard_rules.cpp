/*
 * Turns workspace, deployment and move state into what the cloud setup wizard shows: the current
 * step, the preselected account, buttons and texts. State is first copied out of the workspace
 * controller, into WizardStepInputs for wizardStep and into DeployStepView for deployButtons and
 * deployAccountLine, which then decide from those values. InitialRunId must observe the page
 * before a new deployment starts, because in upgrade mode both paths use its id to tell an old run
 * from a new one. The move functions read the migration controller or its import result directly.
 * Only InitialRunId and CfAddressOffer keep state between calls.
 */
#include "models/setup/setup_wizard_rules.h"

#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "models/setup/migration.h"

#include <QSet>
#include <algorithm>

namespace tovalia {

namespace {

constexpr UiText uiText{"SetupWizard"};

} // namespace

void InitialRunId::observe(bool upgrade, const std::optional<DeployRun> &run, bool buildingDeployStep)
{
    // The first qualifying call wins. If later calls could change the id, a deployment started
    // from the page would itself become the ignored run and the wizard would not follow it.
    if (!upgrade || m_fixed || (!run && !buildingDeployStep))
        return;
    // Fixed even when no run is tracked: the id then stays none, and wizardStep takes whatever run
    // appears later as new.
    m_fixed = true;
    if (run)
        m_id = run->id;
}

WizardStepInputs WizardStepInputs::of(const WorkspaceController &ws, bool upgrade, const InitialRunId &initial,
                                      const MigrationController *migration)
{
    WizardStepInputs in;
    in.hasWorkspace = ws.workspace().has_value();
    if (ws.workspace())
        in.workspaceStatus = ws.workspace()->status;
    in.busy = ws.busy();
    in.run = ws.run();
    in.cfState = ws.cfState();
    in.upgrade = upgrade;
    in.initialRunId = initial.id();
    in.hasMigration = migration != nullptr;
    in.migrationFinished = migration && migration->finished();
    return in;
}

// The tests go from strongest to weakest: no shop, then a move, then the deployment, and last the
// Cloudflare authorisation. A move hides the deployment states, so a tracked run cannot pull the
// wizard away from the move view.
int wizardStep(const WizardStepInputs &in)
{
    if (!in.hasWorkspace)
        return 0;
    if (in.hasMigration)
        return in.migrationFinished ? 3 : 2;
    const auto &run = in.run;
    if (in.upgrade) {
        // With "a" as the initial id, a tracked run "a" is old and falls through to the
        // authorisation test, while "b" is new and leads to step 2 or 3. A new run that succeeded
        // stays on step 2 until the workspace is no longer busy.
        const bool isNew = run && (!in.initialRunId || run->id != *in.initialRunId);
        if (isNew && run->succeeded() && !in.busy)
            return 3;
        if (isNew && (in.busy || run->running() || run->failed()))
            return 2;
    } else {
        // A first setup finishes on the workspace's status, not on the run's success; an upgrade
        // cannot use that test, since its workspace may be deployed from the start.
        if (in.workspaceStatus == QLatin1String("deployed") && !in.busy)
            return 3;
        if (run && (in.busy || run->running() || run->failed()))
            return 2;
    }
    return in.cfState == QLatin1String("authorized") ? 2 : 1;
}

QString wizardTitle(bool hasMigration, bool upgrade)
{
    if (hasMigration)
        return uiText("換 Cloudflare 帳號");
    return upgrade ? uiText("更新雲端客服") : uiText("雲端客服設定");
}

QStringList wizardStepLabels(bool hasMigration)
{
    return {uiText("建立店家"), uiText("連接 Cloudflare"), hasMigration ? uiText("搬移到新帳號") : uiText("一鍵部署"),
            uiText("完成")};
}

bool wizardMultiOa(int ownedWorkspaces, int lineAccountsUsed) { return ownedWorkspaces > 1 || lineAccountsUsed >= 2; }

bool wizardMultiOa(const WorkspaceController &ws)
{
    const AuthController *auth = ws.auth();
    if (!auth)
        return false;
    return wizardMultiOa(int(auth->ownedWorkspaces().size()), auth->lineAccounts().used);
}

// Looks for a reason to replace the choice first, and only then for a replacement. A chosen id
// that is not in the list counts as no reason and is kept.
std::optional<QString> repairChosenAccount(const std::optional<QString> &chosen, const QList<CfAccount> &accounts,
                                           const QString &currentName,
                                           const std::function<bool(const CfAccount &)> &blocked)
{
    bool repair = !chosen;
    if (chosen) {
        for (const CfAccount &a : accounts)
            if (a.id == *chosen && blocked(a)) {
                repair = true;
                break;
            }
    }
    if (!repair || accounts.isEmpty())
        return chosen;
    for (const CfAccount &a : accounts)
        if (a.name == currentName && !blocked(a))
            return a.id;
    for (const CfAccount &a : accounts)
        if (!blocked(a))
            return a.id;
    // Every account is blocked, so even an earlier choice is given up; DeployStepView then has no
    // chosen account and the deploy button is disabled.
    return std::nullopt;
}

std::optional<QString> cfAccountSubtitle(const CfAccount &account, bool current, bool blocked)
{
    QStringList parts;
    if (current)
        parts << uiText("目前使用中");
    // A blocked account shows its full label in place of the count, not beside it.
    if (blocked)
        parts << account.fullLabel();
    else if (const auto count = account.countLabel())
        parts << *count;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

DeployStepView DeployStepView::of(const WorkspaceController &ws, bool upgrade, const std::optional<QString> &initialRunId,
                                  const std::optional<QString> &chosen)
{
    DeployStepView v;
    v.upgrade = upgrade;
    v.busy = ws.busy();
    v.loadError = ws.error().has_value();
    const auto &run = ws.run();
    // In upgrade mode the run that was tracked at the start is hidden, so the step offers a new
    // update rather than the old run's result. With no initial id, the tracked run is shown.
    if (run && !(upgrade && initialRunId && run->id == *initialRunId))
        v.shownRun = run;
    const auto &record = ws.workspace();
    v.currentName = record && record->cfAccountName ? *record->cfAccountName : QString();
    const auto blocked = [&ws](const CfAccount &a) { return ws.cfAccountBlocked(a); };
    const QList<CfAccount> &accounts = ws.cfAccounts();
    v.chosen = repairChosenAccount(chosen, accounts, v.currentName, blocked);
    // all_of is true for an empty list, so without the first test a list with no accounts would
    // count as all blocked.
    v.allBlocked = !accounts.isEmpty() && std::all_of(accounts.begin(), accounts.end(), blocked);
    // The name stays none when the chosen id is not in the list, which also keeps `moving` false.
    if (v.chosen)
        for (const CfAccount &a : accounts)
            if (a.id == *v.chosen) {
                v.chosenName = a.name;
                break;
            }
    // Choosing another account for a deployed service means a move, not an update; the accounts
    // are compared by name. With current "A" and chosen "B" this is true until a run is shown, and
    // deployButtons then offers the move instead of the update.
    v.moving = !v.shownRun && upgrade && record && record->deployed() && !v.currentName.isEmpty() && v.chosenName &&
               *v.chosenName != v.currentName;
    v.moveAllowed = workerSupportsMigration(record && record->workerVersion ? *record->workerVersion : QString());
    // In upgrade mode the current account's name wins: current "A" and chosen "B" give "A". In a
    // first setup the same pair gives "B". Testing chosenName here also guards the dereference at
    // the end.
    v.targetName = (upgrade && !v.currentName.isEmpty()) || !v.chosenName ? v.currentName : *v.chosenName;
    return v;
}

QList<DeployButton> deployButtons(const DeployStepView &v)
{
    // Failure is tested before the plain `shownRun` case below, which would otherwise show a
    // failed run as still deploying. The help button stays enabled while the workspace is busy;
    // reconnect and resume do not.
    if (v.shownRun && v.shownRun->failed()) {
        QList<DeployButton> out;
        if (v.shownRun->helpUrl())
            out.append({DeployAction::openHelp, uiText("開啟 Cloudflare 設定頁"), false, true});
        else
            out.append({DeployAction::reconnect, uiText("重新連接 Cloudflare"), false, !v.busy});
        out.append({DeployAction::resume, uiText("繼續部署"), true, !v.busy});
        return out;
    }
    if (v.moving)
        return {{DeployAction::startMove, uiText("開始搬移"), true, !v.busy && v.moveAllowed}};
    if (v.shownRun)
        return {{DeployAction::deploying, uiText("部署中…"), true, false}};
    QList<DeployButton> out;
    // Reconnecting is offered beside the deploy button, which stays visible but is disabled when
    // all accounts are blocked.
    if (v.allBlocked || v.loadError)
        out.append({DeployAction::reconnect, uiText("重新連接 Cloudflare"), false, !v.busy});
    out.append({DeployAction::deploy, v.upgrade ? uiText("開始更新") : uiText("開始部署"), true,
                !v.busy && v.chosen.has_value() && !v.allBlocked});
    return out;
}

std::optional<QString> deployAccountLine(const DeployStepView &v, const QList<CfAccount> &accounts)
{
    if (v.shownRun) {
        if (v.targetName.isEmpty())
            return std::nullopt;
        return (v.upgrade ? uiText("更新") : uiText("部署到")) + uiText(" Cloudflare 帳號：") + v.targetName;
    }
    // Before a run is shown, the line appears for exactly one account; with none or several it is
    // left out.
    if (accounts.size() != 1)
        return std::nullopt;
    const QString verb = v.moving ? uiText("搬到") : v.upgrade ? uiText("更新") : uiText("部署到");
    return verb + uiText(" Cloudflare 帳號：") + accounts.first().name;
}

// Until the check is done only good news is given: a status without LINE stays undecided and
// becomes notConnected once `checkDone` is true. A missing or failed status is undecided in both
// cases.
LineState doneLineState(const std::optional<CloudStatus> &cloud, bool checkDone)
{
    const bool ok = cloud && cloud->ok;
    if (!checkDone)
        return ok && cloud->lineConfigured ? LineState::connected : LineState::undecided;
    if (!ok)
        return LineState::undecided;
    return cloud->lineConfigured ? LineState::connected : LineState::notConnected;
}

QString migrationOldName(const QString &fromAccountName)
{
    return fromAccountName.isEmpty() ? uiText("原本的帳號") : fromAccountName;
}

QString migrationNewName(const QString &toAccountName)
{
    return toAccountName.isEmpty() ? uiText("新帳號") : toAccountName;
}

bool migrationIdle(const MigrationController &m, bool wsBusy)
{
    return !m.finished() && !m.cancelled() && !m.retired() && !m.running() && !m.cancelling() && !wsBusy;
}

bool migrationLineFine(const std::optional<MigImportResult> &r)
{
    return !r || !r->configured || (r->webhookSet && r->testOk);
}

// Keep these cases in step with migrationLineFine: the last two texts are the ones it reports as
// not fine. When the webhook was not set, the test result is ignored.
QString migrationLineText(const std::optional<MigImportResult> &r)
{
    if (!r)
        return QStringLiteral("—");
    if (!r->configured)
        return uiText("原本沒有連接 LINE");
    if (r->webhookSet && r->testOk)
        return uiText("已搬移，Webhook 已切到新網址並測試成功");
    if (r->webhookSet)
        return uiText("已搬移，Webhook 已切到新網址，但測試沒有通過");
    return uiText("已搬移，但 Webhook 沒有設定成功");
}

QStringList movedSectionOrder(const SectionCounts &restored)
{
    static const QStringList known = {QStringLiteral("settings"), QStringLiteral("knowledge"), QStringLiteral("replies"),
                                      QStringLiteral("richmenu"), QStringLiteral("booking"),   QStringLiteral("customers"),
                                      QStringLiteral("history")};
    QStringList out;
    for (const QString &key : known)
        if (findSection(restored, key))
            out << key;
    // Starts with the keys already listed and grows in the loop, so an unknown key that occurs
    // twice is shown once. Restored "x", "history", "settings", "x" gives "settings", "history",
    // "x".
    QSet<QString> listed(out.cbegin(), out.cend());
    for (const auto &[key, counts] : restored)
        if (!known.contains(key) && !listed.contains(key)) {
            listed.insert(key);
            out << key;
        }
    return out;
}

QString movedKeysText(const std::optional<MigImportResult> &r)
{
    QStringList names;
    if (r && r->openai())
        names << QStringLiteral("OpenAI");
    if (r && r->gemini())
        names << QStringLiteral("Gemini");
    if (names.isEmpty())
        return uiText("沒有需要搬移的 API key");
    return names.join(uiText("、")) + uiText(" 已搬移");
}

MigButtons migrationButtons(const MigrationController &m, bool wsBusy, const QString &cfState,
                            const std::optional<DeployRun> &trackedRun)
{
    MigButtons out;
    const MigStep *failed = m.failedStep();
    const bool idle = migrationIdle(m, wsBusy);
    const bool waiting = cfState == QLatin1String("waiting");
    // While cancelling, the button stays visible with its progress text, but `idle` is false then,
    // so it cannot be pressed twice.
    out.cancelShown = !m.running() && !wsBusy && (failed || !m.started()) &&
                      (m.cancelling() || !(m.finished() || m.cancelled() || m.retired()));
    out.cancelText = m.cancelling() ? uiText("正在取消…") : uiText("取消搬移，回到原本的帳號");
    out.cancelEnabled = idle;
    if (m.running() || wsBusy) {
        out.right.append({MigAction::moving, uiText("搬移中…"), true, false});
    } else if (failed) {
        const bool deployFailed = failed->key == QLatin1String("deploy");
        // The tracked run may belong to another deployment; its help page is offered only when its
        // id is the one this move recorded.
        const bool ownRun = trackedRun && m.runId() && trackedRun->id == *m.runId();
        if (deployFailed && ownRun && trackedRun->helpUrl())
            out.right.append({MigAction::openHelp, uiText("開啟 Cloudflare 設定頁"), false, true});
        else if (deployFailed && !waiting)
            out.right.append({MigAction::reconnect, uiText("重新連接 Cloudflare"), false, !m.cancelling()});
        // While the Cloudflare grant is awaited, retry is shown but disabled, and a failed
        // deployment without its own help page offers no second reconnect.
        out.right.append({MigAction::retry, uiText("重試這一步"), true, !m.cancelling() && !waiting});
    } else if (!m.started()) {
        out.right.append({MigAction::resume, uiText("繼續搬移"), true, !m.cancelling()});
    }
    return out;
}

void CfAddressOffer::handedOver(const QString &address, bool opened, bool askedAgain)
{
    // A page that opened on the first request needs no address to copy, so an older offer is
    // dropped too. If it opened but was asked for again, the address is offered with `refused`
    // false; if it did not open, with `refused` true.
    if (opened && !askedAgain) {
        m_address.reset();
        m_refused = false;
        return;
    }
    m_address = address;
    m_refused = !opened;
}

std::optional<QString> CfAddressOffer::shownWhile(const QString &cfState) const
{
    // The address is only hidden outside "waiting", not cleared; it shows again if that state
    // returns before the next handedOver.
    if (cfState != QLatin1String("waiting"))
        return std::nullopt;
    return m_address;
}

} // namespace tovalia

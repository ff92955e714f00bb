// What the cloud setup wizard decides, apart from its widgets: which of its four steps is
// current, which Cloudflare account the deployment step preselects, what that step shows and
// offers, and the names and texts of the move views. Everything here reads plain values, so a
// test asks it without a window.
#pragma once

#include "core/deploy_models.h"
#include "core/workspace_models.h"
#include "models/setup/backup_file.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tovalia {

class MigrationController;
struct MigImportResult;
class WorkspaceController;

// Cloudflare's own pages the wizard links to.
inline constexpr char kCloudflareSignUpUrl[] = "https://dash.cloudflare.com/sign-up";
inline constexpr char kCloudflareDashboardUrl[] = "https://dash.cloudflare.com/";

// The longest shop name, in user-perceived characters.
inline constexpr int kShopNameMax = 60;

// The run id the wizard ignores in upgrade mode: fixed once, before any deployment of the page
// can start, to the run tracked at that moment (or none).
class InitialRunId {
public:
    bool fixed() const { return m_fixed; }
    const std::optional<QString> &id() const { return m_id; }
    // At a build: in upgrade mode, fixes the id when a run is tracked or the deployment step is
    // about to be built. Plain mode never reads it.
    void observe(bool upgrade, const std::optional<DeployRun> &run, bool buildingDeployStep);

private:
    bool m_fixed = false;
    std::optional<QString> m_id;
};

// The state the step is chosen from.
struct WizardStepInputs {
    bool hasWorkspace = false;
    QString workspaceStatus;
    bool busy = false;
    std::optional<DeployRun> run;
    QString cfState = QStringLiteral("idle");
    bool upgrade = false;
    std::optional<QString> initialRunId;
    bool hasMigration = false;
    bool migrationFinished = false;

    static WizardStepInputs of(const WorkspaceController &ws, bool upgrade, const InitialRunId &initial,
                               const MigrationController *migration);
};

// The Cloudflare authorisation address the wizard offers to copy while it waits for the grant:
// the latest one, once the system could not open it or the owner, asking for the page again,
// said that no browser came up. A new address that opens replaces an offer made for an older one.
class CfAddressOffer {
public:
    // A new authorisation's address was handed to the system; `opened` is what it answered,
    // `askedAgain` that the owner asked for it again ("沒有看到瀏覽器？").
    void handedOver(const QString &address, bool opened, bool askedAgain);
    // The address to show beside the waiting row, when the step waits for the grant.
    std::optional<QString> shownWhile(const QString &cfState) const;
    // The system refused to open it (rather than the owner not seeing a browser).
    bool refused() const { return m_refused; }

private:
    std::optional<QString> m_address;
    bool m_refused = false;
};

// 0 shop, 1 Cloudflare, 2 deployment (or the move), 3 done.
int wizardStep(const WizardStepInputs &in);

// "換 Cloudflare 帳號", "更新雲端客服" or "雲端客服設定".
QString wizardTitle(bool hasMigration, bool upgrade);
QStringList wizardStepLabels(bool hasMigration);
// The account owns several workspaces or uses two or more LINE Official Accounts.
bool wizardMultiOa(int ownedWorkspaces, int lineAccountsUsed);
bool wizardMultiOa(const WorkspaceController &ws);

// The account the deployment step preselects: `chosen` kept unless it is none or blocked; then
// the first unblocked account named `currentName`, else the first unblocked one, else none. An
// empty list keeps `chosen`.
std::optional<QString> repairChosenAccount(const std::optional<QString> &chosen, const QList<CfAccount> &accounts,
                                           const QString &currentName,
                                           const std::function<bool(const CfAccount &)> &blocked);

// The subtitle of an account row: "目前使用中", then its full or count label, joined with " · ";
// none when there is nothing to say.
std::optional<QString> cfAccountSubtitle(const CfAccount &account, bool current, bool blocked);

// What the deployment step derives at a build.
struct DeployStepView {
    std::optional<DeployRun> shownRun;
    QString currentName;
    std::optional<QString> chosen; // after repair
    bool allBlocked = false;
    std::optional<QString> chosenName;
    bool moving = false;
    bool moveAllowed = false;
    QString targetName;
    bool upgrade = false;
    bool busy = false;
    bool loadError = false;

    // The deployment step of `ws` for the wizard's choice; the repaired choice is in `chosen`.
    static DeployStepView of(const WorkspaceController &ws, bool upgrade, const std::optional<QString> &initialRunId,
                             const std::optional<QString> &chosen);
};

enum class DeployAction { openHelp, reconnect, resume, startMove, deploying, deploy };

struct DeployButton {
    DeployAction action;
    QString text;
    bool filled = false;
    bool enabled = true;
    bool operator==(const DeployButton &) const = default;
};

// The deployment step's buttons, left to right.
QList<DeployButton> deployButtons(const DeployStepView &view);

// The line "部署到 Cloudflare 帳號：…" of the deployment step, or none where the step shows the
// account list or nothing. `onlyAccount` is the single offered account when there is one.
std::optional<QString> deployAccountLine(const DeployStepView &view, const QList<CfAccount> &accounts);

// The LINE state of the done step.
enum class LineState { connected, notConnected, undecided };
LineState doneLineState(const std::optional<CloudStatus> &cloud, bool checkDone);

// The move views' names and conditions.
QString migrationOldName(const QString &fromAccountName);
QString migrationNewName(const QString &toAccountName);
// Nothing runs: not finished, cancelled, retired, running or cancelling, and the workspace idle.
bool migrationIdle(const MigrationController &m, bool wsBusy);
// No import result, LINE not configured before, or the webhook set and tested.
bool migrationLineFine(const std::optional<MigImportResult> &result);
QString migrationLineText(const std::optional<MigImportResult> &result);
// The restored section keys in the order the finished view lists them.
QStringList movedSectionOrder(const SectionCounts &restored);
// "OpenAI、Gemini 已搬移" or "沒有需要搬移的 API key".
QString movedKeysText(const std::optional<MigImportResult> &result);

// The move view's buttons.
enum class MigAction { openHelp, reconnect, retry, resume, moving };
struct MigButton {
    MigAction action;
    QString text;
    bool filled = false;
    bool enabled = true;
    bool operator==(const MigButton &) const = default;
};
struct MigButtons {
    bool cancelShown = false;
    bool cancelEnabled = false;
    QString cancelText;
    QList<MigButton> right;
};
// `trackedRun` is the workspace controller's run.
MigButtons migrationButtons(const MigrationController &m, bool wsBusy, const QString &cfState,
                            const std::optional<DeployRun> &trackedRun);

} // namespace tovalia

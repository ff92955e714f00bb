// What the settings page's own two views show, decided from the controllers' state: the cloud
// service's status card, callouts and blocks, and the account's card, workspace blocks and update
// footer. The views draw what these say.
#pragma once

#include "core/account_models.h"
#include "core/workspace_models.h"
#include "models/status_tone.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// ---- The cloud-service view

enum class CloudViewIcon { checking, upgrade, running, unreachable, notDeployed };

struct CloudViewStatus {
    QString pill;
    StatusTone tone = StatusTone::neutral;
    QString title;
    CloudViewIcon icon = CloudViewIcon::checking;
    friend bool operator==(const CloudViewStatus &, const CloudViewStatus &) = default;
};

struct CloudViewFacts {
    bool loaded = false;                 // WorkspaceController::loaded
    std::optional<Workspace> workspace;  // WorkspaceController::workspace
    std::optional<CloudStatus> cloud;    // WorkspaceController::cloud
    bool mayCloud = false;               // the "cloud" permission
    QString shopName;                    // the shop's name as the page shows it
};

// A callout with an optional button.
struct CloudViewCallout {
    QString title;
    QString text;
    StatusTone tone = StatusTone::info;
    QString button; // empty: none
};

struct CloudViewPlan {
    CloudViewStatus status;
    bool deployed = false;
    QString version; // the version text: the status's, else the worker's, else "—"
    std::optional<CloudViewCallout> upgrade;  // "更新" opens the wizard to update
    std::optional<CloudViewCallout> setup;    // "開始設定" / "繼續設定" opens the wizard
    QString subtitle;
    // The facts under the card, when deployed.
    bool lineConfigured = false;
    QString schedule;
    QString deployedAt;
    std::optional<QString> error; // the status reply's message
    bool lineBlock = false;
    // "部署資訊": its rows (title, value) and the two addresses (empty: not known).
    bool deployInfo = false;
    QList<std::pair<QString, QString>> infoRows;
    QString workerUrl;
    QString webhookUrl;
    bool moveBlock = false;
    bool reading = false; // "正在讀取…"
};

CloudViewStatus cloudViewStatus(const CloudViewFacts &facts);
CloudViewPlan cloudViewPlan(const CloudViewFacts &facts);

// ---- The account view

struct AccountViewFacts {
    AccountStatus account;
    QList<WorkspaceRef> workspaces; // the account's, in its order
    QString currentId;
    QString currentRole;
    QString shopDisplayName; // the current workspace's shop name, empty when none
    QString appVersion;
    bool updateAvailable = false; // AuthController::updateAvailable
    // Whether the host's updater has updates set up; none while the answer is pending.
    std::optional<bool> autoUpdate;
    bool accountsVisible = false; // OaAccountsBlock::visibleFor
    bool onLinux = false; // the update plug-in saves into Downloads and never installs
};

enum class AccountUpdateFooter { none, autoUpdate, download };

struct AccountViewPlan {
    QString avatarLetter;
    QString title;
    QString subtitle;
    bool rolePill = false;
    bool accountsBlock = false;
    bool switchModeBlock = false;
    bool switchModeFirst = false;
    // The switch list: empty rows show none.
    QString listTitle;
    QString listDescription;
    QList<WorkspaceRef> listRows;
    bool deviceFirst = false;
    QString aboutDescription;
    QString versionPill;
    StatusTone versionTone = StatusTone::success;
    QString latestVersion; // empty: no row
    AccountUpdateFooter footer = AccountUpdateFooter::none;
    QString footerNote;
    QString footerButton;
    bool footerButtonFilled = false;
};

AccountViewPlan accountViewPlan(const AccountViewFacts &facts);

} // namespace tovalia

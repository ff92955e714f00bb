/*
 * Decides what two settings views show from a snapshot of facts, without I/O and without keeping
 * state between calls. cloudViewPlan() takes its status from cloudViewStatus() and fills callouts,
 * blocks and info rows from the same workspace and cloud values. accountViewPlan() settles which
 * blocks appear before it picks the update footer. Texts are translated while a plan is built, so
 * a plan keeps the language in force at that moment.
 */
#include "models/settings/settings_page_views.h"

#include "core/formatters.h"
#include "models/shell/sidebar_model.h"

#include <QCoreApplication>

namespace tovalia {

namespace {

// Free functions have no QObject::tr, so the context is named here; when no translation is found
// under it, the source text itself is shown.
QString tr(const char *text) { return QCoreApplication::translate("tovalia::SettingsPage", text); }

// True implies that the workspace is present, so code behind this test uses `->` on it without
// another check.
bool isDeployed(const CloudViewFacts &facts) { return facts.workspace && facts.workspace->deployed(); }

} // namespace

// The order of the tests decides the result: until the facts are loaded nothing else counts, and
// "not deployed" is reached only after that.
CloudViewStatus cloudViewStatus(const CloudViewFacts &facts)
{
    const CloudViewStatus checking{tr("檢查中"), StatusTone::neutral, tr("正在檢查雲端客服…"), CloudViewIcon::checking};
    if (!facts.loaded)
        return checking;
    if (isDeployed(facts)) {
        // Tested before `cloud`, so a service that must be updated says so even while its status
        // is unanswered or has failed.
        if (facts.workspace->upgradeRequired())
            return {tr("需要更新"), StatusTone::warning, tr("雲端客服需要更新"), CloudViewIcon::upgrade};
        if (!facts.cloud)
            return checking;
        if (facts.cloud->ok)
            return {tr("運作中"), StatusTone::success, tr("雲端客服運作中"), CloudViewIcon::running};
        return {tr("無法連線"), StatusTone::danger, tr("無法連線到雲端客服"), CloudViewIcon::unreachable};
    }
    return {tr("尚未部署"), StatusTone::neutral, tr("尚未部署雲端客服"), CloudViewIcon::notDeployed};
}

CloudViewPlan cloudViewPlan(const CloudViewFacts &facts)
{
    CloudViewPlan plan;
    plan.status = cloudViewStatus(facts);
    // `loaded` plays no part here, so a workspace known early fills the deployed blocks while the
    // status still says checking.
    plan.deployed = isDeployed(facts);
    const std::optional<Workspace> &w = facts.workspace;
    const std::optional<CloudStatus> &cloud = facts.cloud;
    // Empty texts count as missing: an empty status version beside a worker version "1.2.0" gives
    // "1.2.0".
    if (cloud && !cloud->version.isEmpty())
        plan.version = cloud->version;
    else if (w && w->workerVersion && !w->workerVersion->isEmpty())
        plan.version = *w->workerVersion;
    else
        plan.version = QStringLiteral("—");
    // The callouts name the workspace's own version, which can differ from plan.version when the
    // status reports another.
    const QString worker = w && w->workerVersion ? *w->workerVersion : QString();

    // `plan.deployed` guards the dereference of `w`. upgradeAvailable() decides whether there is a
    // callout at all; upgradeRequired() only picks its wording and tone.
    if (plan.deployed && w->upgradeAvailable()) {
        CloudViewCallout c;
        c.title = tr("有新版本 ") + w->latestWorkerVersion;
        if (w->upgradeRequired()) {
            c.text = tr("目前 ") + worker
                     + tr("，更新後才能使用收件匣、預約、圖文選單與 AI。資料庫、Queue 與 LINE 設定都會保留，大約 1 分鐘。");
            c.tone = StatusTone::warning;
        } else {
            c.text = tr("目前 ") + worker + tr("，建議更新（修正與改善）；不更新也能照常使用。");
            c.tone = StatusTone::brand;
        }
        c.button = tr("更新");
        plan.upgrade = c;
    }
    // Waits for `loaded`, so setup is not offered before the workspace is known. It needs the
    // opposite of `deployed`, so it never stands beside the upgrade callout.
    if (facts.loaded && !plan.deployed) {
        CloudViewCallout c;
        c.title = tr("尚未部署雲端客服");
        c.text = tr("建立店家 → 連接 Cloudflare → 一鍵部署，大約 3 分鐘完成。");
        c.tone = StatusTone::info;
        // A workspace without a deployment means that setup was begun, hence "continue" instead of
        // "start".
        c.button = w ? tr("繼續設定") : tr("開始設定");
        plan.setup = c;
    }

    if (plan.deployed) {
        const QString account = w->cfAccountName.value_or(QString());
        plan.subtitle = tr("Cloudflare 帳號：") + (account.isEmpty() ? facts.shopName : account);
        plan.lineConfigured = cloud && cloud->lineConfigured;
        plan.schedule = cloud && cloud->cronAt ? tr("最後執行 ") + fmtDateTime(cloud->cronAt) : tr("尚未執行（每 5 分鐘）");
        plan.deployedAt = w->deployedAt ? fmtDateTime(w->deployedAt) : QStringLiteral("—");
        plan.lineBlock = true;
        plan.moveBlock = facts.mayCloud && !w->switching;
    } else {
        plan.subtitle = tr("部署完成後，顧客的 LINE 訊息會由你自己的雲端客服 24 小時處理。");
    }
    // Passed on whatever `ok` says, so a running service can show a message too.
    if (cloud && cloud->message && !cloud->message->isEmpty())
        plan.error = *cloud->message;

    // Depends on the workspace alone, so these rows also appear before deployment.
    if (w) {
        plan.deployInfo = true;
        plan.infoRows.append({tr("店家"), facts.shopName});
        if (w->cfAccountName && !w->cfAccountName->isEmpty())
            plan.infoRows.append({tr("Cloudflare 帳號"), *w->cfAccountName});
        // A copy, so plan.version stays bare: "1.2.0" with latest "1.3.0" gives the row "1.2.0（最新
        // 1.3.0）".
        QString version = plan.version;
        if (!w->latestWorkerVersion.isEmpty() && w->upgradeAvailable())
            version += tr("（最新 ") + w->latestWorkerVersion + tr("）");
        plan.infoRows.append({tr("版本"), version});
        plan.workerUrl = w->workerUrl.value_or(QString());
        plan.webhookUrl = w->webhookUrl.value_or(QString());
    }
    plan.reading = !facts.loaded;
    return plan;
}

AccountViewPlan accountViewPlan(const AccountViewFacts &facts)
{
    AccountViewPlan plan;
    const AccountStatus &a = facts.account;
    // A name of blanks counts as none.
    const QString name = a.name.trimmed();
    plan.avatarLetter = accountAvatarLetter(name).toUpper();
    plan.title = name.isEmpty() ? a.email : name;
    QStringList sub;
    // The email joins the subtitle only when the name is the title; otherwise it would appear
    // twice.
    if (!name.isEmpty() && !a.email.isEmpty())
        sub << a.email;
    const QString shop = !facts.shopDisplayName.isEmpty() ? facts.shopDisplayName : a.shopName;
    if (!shop.isEmpty())
        sub << shop;
    plan.subtitle = sub.join(QStringLiteral(" · "));
    plan.rolePill = !facts.workspaces.isEmpty();

    const qsizetype count = facts.workspaces.size();
    plan.accountsBlock = facts.accountsVisible;
    // Without the accounts block, switching makes sense only from two workspaces on.
    plan.switchModeBlock = facts.accountsVisible || count >= 2;
    plan.switchModeFirst = plan.switchModeBlock && !plan.accountsBlock;
    if (plan.switchModeBlock) {
        if (facts.accountsVisible) {
            // Owned shops are left out here: of three shops, two of them owned, one row remains.
            // The list can stay empty although the block is on.
            for (const WorkspaceRef &w : facts.workspaces)
                if (!w.isOwner())
                    plan.listRows.append(w);
            plan.listTitle = tr("受邀加入的店家");
            plan.listDescription = tr("其他店主邀請你加入的店家，切換後會載入該店家的資料與權限。");
        } else {
            plan.listRows = facts.workspaces;
            plan.listTitle = tr("切換店家");
            plan.listDescription = tr("你的帳號可以進入以下店家，切換後會載入該店家的資料與權限。");
        }
    }
    // True only when the accounts are not visible and there are fewer than two workspaces.
    plan.deviceFirst = !plan.accountsBlock && !plan.switchModeBlock && plan.listRows.isEmpty();

    plan.aboutDescription = facts.onLinux
                                ? tr("有新版本時會在畫面上方提示，按「立即更新」就會下載並驗證新版，存到「下載」資料夾。")
                                : tr("有新版本時會在畫面上方提示，按「立即更新」就會自動下載、安裝並重新開啟。");
    plan.versionPill = facts.appVersion + (facts.updateAvailable ? tr(" · 可更新") : tr(" · 最新"));
    plan.versionTone = facts.updateAvailable ? StatusTone::warning : StatusTone::success;
    plan.latestVersion = a.latestVersion;
    const QString updateTo = tr("更新到 ") + a.latestVersion;
    // A pending answer counts as no, so the footer may change once the answer arrives.
    if (facts.autoUpdate.value_or(false)) {
        plan.footer = AccountUpdateFooter::autoUpdate;
        plan.footerNote = facts.onLinux ? tr("更新時會自動下載並驗證，存到「下載」資料夾後由你自行安裝，資料與登入狀態都會保留。")
                                        : tr("更新時會自動下載、驗證並重新開啟，資料與登入狀態都會保留。");
        plan.footerButton = facts.updateAvailable ? updateTo : tr("檢查更新");
        plan.footerButtonFilled = facts.updateAvailable;
    } else if (facts.updateAvailable && !a.downloadMac.trimmed().isEmpty()) {
        // Reached only with an update and a download address that is not blank; in the remaining
        // cases the footer stays `none`.
        plan.footer = AccountUpdateFooter::download;
        plan.footerNote = tr("下載後覆蓋舊版即可，資料與登入狀態都會保留。");
        plan.footerButton = updateTo;
        plan.footerButtonFilled = true;
    }
    return plan;
}

} // namespace tovalia

/*
 * Moves a shop's cloud service to another Cloudflare account in five ordered steps. start or
 * resume builds a controller and puts it in a process-wide slot; run walks the steps, skips those
 * done and stops at the first failure, so calling it again carries on from there. The backup step
 * fills m_backup, the deploy step brings up the new service, the data step writes the backup there
 * and leaves a sealed bundle for the secrets step, and the retire step closes the switch. The
 * workspace controller may end during a wait, so it is fetched again through liveWorkspace
 * afterwards.
 */
#include "models/setup/migration.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/record_readers.h"
#include "core/versions.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("MigrationController", text); }

QPointer<MigrationController> &activeSlot()
{
    // A guarded pointer, so the slot reads as null by itself once the controller is deleted.
    static QPointer<MigrationController> slot;
    return slot;
}

// Failures found on this side take the shape of a service error, so migrationErrorText shows their
// message unchanged. The default 409 stands in where no reply gave a status.
ApiException stepFailure(const char *code, const QString &message, int status = 409)
{
    return ApiException(QString::fromLatin1(code), message, status);
}

// The counts a restore reports: numbers truncated, anything else 0 (texts are not read here).
SectionCounts readRestored(const Json &restored)
{
    SectionCounts out;
    if (!restored.is_object())
        return out;
    for (auto it = restored.begin(); it != restored.end(); ++it) {
        if (!it.value().is_object())
            continue;
        TableCounts tables;
        for (auto t = it.value().begin(); t != it.value().end(); ++t)
            tables.tables.append({QString::fromStdString(t.key()), jsonIntegerPart(t.value()).value_or(0)});
        out.append({QString::fromStdString(it.key()), std::move(tables)});
    }
    return out;
}

// The type is tested first because get<bool>() throws on other types; 1 and "true" count as false.
bool isTrue(const Json &v) { return v.is_boolean() && v.get<bool>(); }

QString workerUrlOf(const WorkspaceController &ws)
{
    // An empty text means that no address is known. Callers compare it with m_fromWorkerUrl to
    // tell the new service from the old.
    return ws.workspace() && ws.workspace()->workerUrl ? *ws.workspace()->workerUrl : QString();
}

} // namespace

MigImportResult MigImportResult::fromJson(const Json &reply)
{
    MigImportResult r;
    const Json &imported = member(reply, "imported");
    if (imported.is_array())
        for (const Json &item : imported)
            r.imported.append(lenientText(item));
    const Json &line = jsonObjectOrEmpty(member(reply, "line"));
    r.configured = isTrue(member(line, "configured"));
    r.webhookSet = isTrue(member(line, "webhook_set"));
    r.testOk = isTrue(member(line, "test_ok"));
    r.detail = lenientText(member(line, "detail"));
    return r;
}

bool workerSupportsMigration(const QString &version)
{
    // Unlike backupSupported, an empty version fails here: a move is not begun against a service
    // of unknown age.
    return !version.isEmpty() && compareVersions(version, QLatin1String(kMigrationMinVersion)) >= 0;
}

QString saveToDownloads(const QString &name, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const NewFileResult result = writeNewFile(
        downloadsDir(), name,
        [&bytes](QIODevice &file) {
            if (file.write(bytes) != bytes.size())
                return false;
            // flush hands Qt's buffer to the system and fsync then waits for the disk. The order
            // matters, as fsync covers only what has reached the descriptor. Returning false from
            // here reports the write as failed.
            auto *device = qobject_cast<QFileDevice *>(&file);
            if (!device || !device->flush())
                return false;
#ifdef Q_OS_UNIX
            return ::fsync(device->handle()) == 0;
#else
            return true;
#endif
        },
        /*ownerOnly=*/true);
    // backupStep catches this and turns it into a warning, so a full or locked folder does not
    // stop the move.
    if (result.error)
        throw std::runtime_error(result.error->toStdString());
    return result.path;
}

QString migrationErrorText(const std::exception &e)
{
    if (auto *api = dynamic_cast<const ApiException *>(&e))
        return api->code == QLatin1String("forbidden") ? tr("只有店主可以搬移雲端客服") : api->message;
    if (auto *net = dynamic_cast<const NetworkException *>(&e))
        return net->message;
    return QString::fromUtf8(e.what());
}

// The application is the parent, not the workspace controller, so a move survives a change of
// workspace and m_ws may become null.
MigrationController::MigrationController(WorkspaceController *ws)
    : QObject(QCoreApplication::instance()), m_ws(ws)
{
    // The order here is the order of the run. The keys are also what performStep dispatches on and
    // what stepRef looks up, so a key changed here must be changed there too.
    const std::pair<const char *, const char *> steps[] = {
        {"backup", QT_TRANSLATE_NOOP("MigrationController", "備份目前的資料")},
        {"deploy", QT_TRANSLATE_NOOP("MigrationController", "部署到新帳號")},
        {"data", QT_TRANSLATE_NOOP("MigrationController", "搬移資料")},
        {"secrets", QT_TRANSLATE_NOOP("MigrationController", "搬移 LINE 與 AI 金鑰")},
        {"retire", QT_TRANSLATE_NOOP("MigrationController", "停用舊的雲端客服")},
    };
    for (const auto &[key, label] : steps) {
        MigStep step;
        step.key = QString::fromLatin1(key);
        step.label = tr(label);
        m_steps.append(step);
    }
}

MigrationController::~MigrationController() = default;

MigrationController *MigrationController::active() { return activeSlot().data(); }

void MigrationController::makeActive(MigrationController *controller)
{
    // Read before the slot is overwritten, otherwise the outgoing controller could no longer be
    // reached.
    QPointer<MigrationController> previous = activeSlot();
    activeSlot() = controller;
    // Setting the same controller again must not mark it as replaced, or it would delete itself
    // once idle.
    if (!previous || previous == controller)
        return;
    // A replaced controller holds a backup and perhaps a run in progress: it goes once it is idle.
    previous->m_replaced = true;
    previous->releaseIfIdleAndReplaced();
}

void MigrationController::releaseIfIdleAndReplaced()
{
    // Called when a controller is replaced and again wherever a run or cancel ends, so whichever
    // comes last frees it. deleteLater waits for the event loop, which lets the calling coroutine
    // finish with its members still alive.
    if (m_replaced && !m_running && !m_cancelling)
        deleteLater();
}

MigrationController *MigrationController::start(WorkspaceController *ws, std::optional<QString> toAccountId,
                                                const QString &toAccountName)
{
    auto *c = new MigrationController(ws);
    const std::optional<Workspace> &w = ws->workspace();
    // With a switch already recorded, the old side is taken from that record, because the
    // workspace's own address and account name may by then belong to the new service.
    if (w && w->switching) {
        c->m_fromWorkerUrl = w->switching->fromWorkerUrl;
        c->m_fromAccountName = w->switching->fromAccountName;
    } else if (w) {
        c->m_fromWorkerUrl = w->workerUrl.value_or(QString());
        c->m_fromAccountName = w->cfAccountName.value_or(QString());
    }
    c->m_toAccountId = std::move(toAccountId);
    c->m_toAccountName = toAccountName;
    makeActive(c);
    return c;
}

MigrationController *MigrationController::resume(WorkspaceController *ws)
{
    // Rebuilds the state from the workspace record alone. A backup or bundle held by an earlier
    // controller is not recovered.
    auto *c = new MigrationController(ws);
    const std::optional<Workspace> &w = ws->workspace();
    std::optional<SwitchingInfo> switching = w ? w->switching : std::nullopt;
    if (switching) {
        c->m_fromWorkerUrl = switching->fromWorkerUrl;
        c->m_fromAccountName = switching->fromAccountName;
    }
    c->m_toAccountName = w ? w->cfAccountName.value_or(QString()) : QString();

    // The recorded run is preferred over the one in the controller. With a switch started at
    // 10:00, a run created at 09:50 is ignored, while one from 10:00 sharp or without a time is
    // accepted.
    const std::optional<DeployRun> candidate = w && w->lastRun ? w->lastRun : ws->run();
    // Times are compared as instants: a run made before the switch started belongs to another deployment.
    const bool belongs = candidate
        && (!switching || !switching->startedAt || !candidate->createdAt
            || !(*candidate->createdAt < *switching->startedAt));
    if (belongs) {
        c->m_runId = candidate->id;
        // A successful run counts as done only once the workspace has an address other than the
        // old one. Otherwise the step is left for deployStep to settle.
        if (candidate->succeeded() && workerUrlOf(*ws) != c->m_fromWorkerUrl) {
            MigStep &deploy = c->stepRef(u"deploy"_s);
            deploy.status = MigStatus::done;
            deploy.detail = tr("已部署到「%1」").arg(c->m_toAccountName);
            // A new controller cannot know whether the secrets had already moved, so this makes
            // cancel ask the old service to take the webhook back in any case.
            c->m_resumedAfterDeploy = true;
            // The backup step is not marked done although the later deploy step is: dataStep needs
            // m_backup in memory, so run downloads it again and then skips the deployment.
            c->stepRef(u"backup"_s).detail = tr("繼續時會從原本的雲端客服重新下載一份備份");
        } else if (candidate->failed()) {
            MigStep &deploy = c->stepRef(u"deploy"_s);
            deploy.status = MigStatus::failed;
            deploy.detail = candidate->error.isEmpty() ? tr("部署沒有完成") : candidate->error;
        }
    }
    makeActive(c);
    return c;
}

MigrationController *MigrationController::activeFor(const WorkspaceController *ws)
{
    MigrationController *c = active();
    // The controller's pointer is a guarded one: a workspace controller that has ended, and one
    // made later at the same address, never match.
    if (!ws || !c || c->m_ws.data() != ws)
        return nullptr;
    const bool switching = ws->workspace() && ws->workspace()->switching;
    // An idle controller counts only while a switch is recorded; after a finished or cancelled
    // one, callers get null.
    return c->m_running || switching ? c : nullptr;
}

void MigrationController::notify() { Q_EMIT changed(); }

MigStep &MigrationController::stepRef(const QString &key)
{
    for (MigStep &s : m_steps)
        if (s.key == key)
            return s;
    // The key must be one of those set up in the constructor; an unknown one is undefined
    // behaviour here. Use step() when the key may be missing, as it returns null.
    Q_UNREACHABLE();
}

const MigStep *MigrationController::step(const QString &key) const
{
    for (const MigStep &s : m_steps)
        if (s.key == key)
            return &s;
    return nullptr;
}

int MigrationController::doneCount() const
{
    return int(std::count_if(m_steps.cbegin(), m_steps.cend(), [](const MigStep &s) { return s.status == MigStatus::done; }));
}

const MigStep *MigrationController::failedStep() const
{
    for (const MigStep &s : m_steps)
        if (s.status == MigStatus::failed)
            return &s;
    return nullptr;
}

QList<CfAccount> MigrationController::targetChoices() const
{
    QList<CfAccount> out;
    if (!m_ws)
        return out;
    // Compared by name because the old account is known by its name only, with no id kept for it.
    for (const CfAccount &a : m_ws->cfAccounts())
        if (a.name != m_fromAccountName)
            out.append(a);
    return out;
}

void MigrationController::chooseTarget(const CfAccount &account)
{
    m_toAccountId = account.id;
    m_toAccountName = account.name;
    notify();
}

// Tries the chosen id, then the target's name, then the sole remaining account. With the old
// account A and only B beside it, B is taken without asking; with B and C and no match there is no
// result, and deployStep asks the user to choose.
std::optional<CfAccount> MigrationController::resolveTarget() const
{
    if (!m_ws)
        return std::nullopt;
    const QList<CfAccount> &accounts = m_ws->cfAccounts();
    if (m_toAccountId)
        for (const CfAccount &a : accounts)
            if (a.id == *m_toAccountId)
                return a;
    for (const CfAccount &a : accounts)
        if (a.name == m_toAccountName && a.name != m_fromAccountName)
            return a;
    const QList<CfAccount> others = targetChoices();
    if (others.size() == 1)
        return others.first();
    return std::nullopt;
}

// Called after waits as much for its exception as for its pointer: when the workspace has gone,
// the current step fails with a text saying that the move is paused.
WorkspaceController *MigrationController::liveWorkspace() const
{
    if (!m_ws)
        throw stepFailure("workspace_gone", tr("已切換到其他官方帳號，搬移已暫停；回到這個官方帳號後可以繼續"));
    return m_ws.data();
}

WorkerApi &MigrationController::oldService()
{
    WorkspaceController *ws = liveWorkspace();
    // Made on first use and aimed at the address saved before the switch; clients built from the
    // workspace alone are used for the new service. The reference holds until dropSecrets.
    if (!m_old)
        m_old = WorkerApi::at(ws, ws->nam(), m_fromWorkerUrl);
    return *m_old;
}

void MigrationController::setDetail(const QString &key, const QString &detail)
{
    stepRef(key).detail = detail;
    notify();
}

// m_backupPath, m_restored and m_importResult are kept, as they hold results of the move and not
// the customers' data or keys.
void MigrationController::dropSecrets()
{
    // The full backup holds every customer and conversation; the slot keeps this controller for
    // the life of the process, so nothing of it stays once the move has ended.
    m_backup.reset();
    m_publicKey.reset();
    m_bundle.reset();
    m_old.reset();
}

QCoro::Task<void> MigrationController::run()
{
    if (m_running || m_finished || m_cancelled)
        co_return;
    // The controller can be deleted while a step waits. After the wait no member may be touched
    // until this pointer has been checked.
    QPointer<MigrationController> self(this);
    m_running = true;
    m_started = true;
    notify();
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        // This is what makes a retry cheap: after a failure in the data step, the next run starts
        // there with the backup still in memory.
        if (m_steps[i].status == MigStatus::done)
            continue;
        const QString key = m_steps[i].key;
        m_steps[i].status = MigStatus::running;
        m_steps[i].warning = false;
        m_steps[i].detail.clear();
        notify();
        // The failure is kept in a local and applied only after the check of self, since writing
        // to the step inside the handler could touch a deleted controller.
        std::optional<QString> failure;
        try {
            co_await performStep(key);
        } catch (const std::exception &e) {
            failure = migrationErrorText(e);
        } catch (...) {
            failure = tr("發生錯誤");
        }
        if (!self)
            co_return;
        MigStep &s = stepRef(key);
        // The backup and bundle are not dropped on failure, because the next attempt needs them.
        if (failure) {
            s.status = MigStatus::failed;
            s.detail = *failure;
            notify();
            m_running = false;
            notify();
            releaseIfIdleAndReplaced();
            co_return;
        }
        s.status = MigStatus::done;
        notify();
    }
    m_finished = true;
    m_running = false;
    dropSecrets();
    notify();
    releaseIfIdleAndReplaced();
}

// The key is taken by value so that the coroutine owns it across its waits. The last branch takes
// any other key, so a new step needs its own branch above it.
QCoro::Task<void> MigrationController::performStep(QString key)
{
    if (key == u"backup"_s)
        co_await backupStep();
    else if (key == u"deploy"_s)
        co_await deployStep();
    else if (key == u"data"_s)
        co_await dataStep();
    else if (key == u"secrets"_s)
        co_await secretsStep();
    else
        co_await retireStep();
}

QCoro::Task<void> MigrationController::backupStep()
{
    if (m_fromWorkerUrl.isEmpty())
        throw stepFailure("no_url", tr("找不到原本雲端客服的網址"));
    setDetail(u"backup"_s, tr("正在下載完整備份（含對話紀錄），資料多時需要幾分鐘…"));
    WorkerApi &old = oldService();
    QueryPairs query;
    query.append({u"full"_s, u"1"_s});
    // A full backup may be far larger than a JSON reply: the download limit, parsed away.
    Json doc = co_await old.getReadAway(u"/v1/backup"_s, std::move(query), &backupMemberOf, kBackupTimeout,
                                        WorkerApi::kMaxDownloadBytes);
    WorkspaceController *ws = liveWorkspace();
    // Tested before it is stored. A reply without the "backup" member arrives as null and fails
    // here.
    if (!isBackupDocument(doc))
        throw stepFailure("bad_response", tr("雲端客服回傳的備份格式不正確"), 200);
    m_backup = std::move(doc);

    const QString shop = ws->workspace() ? ws->workspace()->shopName : QString();
    MigStep &s = stepRef(u"backup"_s);
    // Saving is a convenience for the user, while the move itself works from m_backup. A failed
    // save therefore leaves a warning and the step still ends as done.
    try {
        const QString path =
            saveToDownloads(preMoveBackupFileName(*m_backup, shop, ws->clock()->now()), QString::fromUtf8(dumpJson(*m_backup)));
        m_backupPath = path;
        s.detail = tr("已存到「下載」資料夾：") + fileNameOf(path);
    } catch (const std::exception &e) {
        m_backupPath.reset();
        s.warning = true;
        s.detail = tr("備份已下載，但無法存到「下載」資料夾（%1）").arg(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> MigrationController::deployStep()
{
    QPointer<MigrationController> self(this);
    WorkspaceController *ws = liveWorkspace();
    // Kept to tell whether deploy really made a new run: the same id afterwards means that nothing
    // started.
    const std::optional<QString> before = ws->run() ? std::optional<QString>(ws->run()->id) : std::nullopt;
    // Only a run this move knows about is picked up again. If it is still running it is followed,
    // if it failed it is resumed, and anything else leads to a fresh deployment.
    const bool ours = ws->run() && m_runId && ws->run()->id == *m_runId;
    if (ours && ws->run()->running()) {
        co_await ws->continueRun();
    } else if (ours && ws->run()->failed()) {
        co_await ws->resume();
    } else {
        if (!ws->cfAuthId() || ws->cfState() != u"authorized"_s)
            throw stepFailure("cf_auth", tr("Cloudflare 授權已失效，請按「重新連接 Cloudflare」後再重試這一步"));
        const std::optional<CfAccount> target = resolveTarget();
        if (!target)
            throw stepFailure("choose_account", tr("請選擇要搬到哪一個 Cloudflare 帳號"));
        // Stored before the wait, so that a retry finds the same account by its id.
        m_toAccountId = target->id;
        m_toAccountName = target->name;
        co_await ws->deploy(target->id, true);
        if (!self)
            co_return;
        ws = liveWorkspace();
        if (!ws->run() || (before && ws->run()->id == *before)) {
            const QString error = ws->error().value_or(QString());
            throw stepFailure("deploy", error.isEmpty() ? tr("無法開始部署") : error);
        }
    }
    if (!self)
        co_return;
    ws = liveWorkspace();
    // Remembered even when the run failed, because the next attempt recognises it by this id and
    // resumes it.
    if (ws->run())
        m_runId = ws->run()->id;
    const QString error = ws->error().value_or(QString());
    if (error.isEmpty() && ws->run() && ws->run()->succeeded()) {
        const QString url = workerUrlOf(*ws);
        // A run can succeed before the workspace has the new address. Going on with the old one
        // would send the data back to the service being left.
        if (url.isEmpty() || url == m_fromWorkerUrl)
            throw stepFailure("deploy", tr("部署完成，但還沒有取得新帳號的網址，請重試這一步"));
        stepRef(u"deploy"_s).detail = tr("已部署到「%1」").arg(m_toAccountName);
        co_return;
    }
    // The controller's own error comes first, then the run's, then a general text when both are
    // empty.
    if (!error.isEmpty())
        throw stepFailure("deploy", error);
    const QString runError = ws->run() ? ws->run()->error : QString();
    throw stepFailure("deploy", runError.isEmpty() ? tr("部署沒有完成") : runError);
}

// The new service first gives a public key, then the old one exports its secrets as a bundle for
// that key. The order cannot be swapped, and a new key calls for a new bundle, so both requests
// are made on each call.
QCoro::Task<void> MigrationController::openChannel()
{
    WorkspaceController *ws = liveWorkspace();
    WorkerApi fresh(ws, ws->nam());
    const Json begun = co_await fresh.post(u"/v1/migrate/begin"_s, Json::object(), kChannelTimeout);
    // The result is not needed; the call throws if the workspace ended during the wait.
    liveWorkspace();
    const Json &key = member(begun, "public_key");
    if (!key.is_object())
        throw RecordFormatError(u"public_key"_s);
    m_publicKey = key;

    Json request = Json::object();
    request["public_key"] = *m_publicKey;
    WorkerApi &old = oldService();
    const Json exported = co_await old.post(u"/v1/migrate/export"_s, std::move(request), kChannelTimeout);
    liveWorkspace();
    const Json &bundle = member(exported, "bundle");
    if (!bundle.is_object())
        throw RecordFormatError(u"bundle"_s);
    m_bundle = bundle;
}

QCoro::Task<void> MigrationController::dataStep()
{
    if (!m_backup)
        throw stepFailure("no_backup", tr("找不到備份資料，請重新開始搬移"));
    setDetail(u"data"_s, tr("正在建立加密通道…"));
    // Opened before the long restore, so a channel that cannot be made fails the step before data
    // is written. The bundle it leaves is used by secretsStep.
    co_await openChannel();
    setDetail(u"data"_s, tr("正在把資料寫入新的雲端客服，資料多時需要幾分鐘…"));
    WorkspaceController *ws = liveWorkspace();
    if (!m_backup)
        throw stepFailure("no_backup", tr("找不到備份資料，請重新開始搬移"));
    // The list comes from the backup itself and not from the restorable sections, so a listed
    // "history" moves too.
    Json sections = Json::array();
    const Json &listed = member(*m_backup, "sections");
    if (listed.is_array())
        for (const Json &s : listed)
            sections.push_back(toJson(lenientText(s)));
    Json request = Json::object();
    // A copy, because m_backup must remain for another attempt if the restore fails.
    request["backup"] = *m_backup;
    request["sections"] = std::move(sections);
    WorkerApi fresh(ws, ws->nam());
    const Json reply = co_await fresh.post(u"/v1/backup/restore"_s, std::move(request), kRestoreTimeout);
    liveWorkspace();
    m_restored = readRestored(member(reply, "restored"));
    // Counts sections, not rows: a reply with "settings" and "history" gives 2, however many rows
    // each has.
    stepRef(u"data"_s).detail = tr("已搬移 %1 個項目").arg(m_restored.size());
}

QCoro::Task<Json> MigrationController::importSecrets()
{
    WorkspaceController *ws = liveWorkspace();
    Json request = Json::object();
    request["bundle"] = m_bundle ? *m_bundle : Json::object();
    WorkerApi fresh(ws, ws->nam());
    Json reply = co_await fresh.post(u"/v1/migrate/import"_s, std::move(request), kImportTimeout);
    liveWorkspace();
    co_return reply;
}

QCoro::Task<void> MigrationController::secretsStep()
{
    // Usually dataStep has left a bundle, and the channel is opened only when there is none.
    if (!m_bundle)
        co_await openChannel();
    Json reply;
    // A flag carries the decision out of the handler, because C++ does not allow co_await inside a
    // catch block. The second import is outside the try, so another expiry fails the step instead
    // of looping.
    bool again = false;
    try {
        reply = co_await importSecrets();
    } catch (const ApiException &e) {
        // A bundle that expired or could not be opened is sealed again once.
        if (e.code != u"migrate_expired"_s && e.code != u"migrate_decrypt"_s)
            throw;
        again = true;
    }
    if (again) {
        co_await openChannel();
        reply = co_await importSecrets();
    }
    // Set before the reply is interpreted: from here on, cancel must have the old service take the
    // webhook back.
    m_secretsMoved = true;
    const MigImportResult r = MigImportResult::fromJson(reply);
    m_importResult = r;

    QStringList keys;
    if (r.openai())
        keys.append(u"OpenAI"_s);
    if (r.gemini())
        keys.append(u"Gemini"_s);
    const QString note = keys.isEmpty() ? QString() : tr("；") + keys.join(tr("、")) + tr(" API key 已搬移");
    const QString extra = r.detail.isEmpty() ? QString() : tr("（") + r.detail + tr("）");
    MigStep &s = stepRef(u"secrets"_s);
    // The flags are read as a ladder. Configured and set but not tested gives a warning with the
    // service's detail in brackets, and the step still counts as done, since the user can finish
    // the rest afterwards.
    if (r.configured && r.webhookSet && r.testOk) {
        s.detail = tr("LINE 憑證已搬移，Webhook 已切到新網址並測試成功") + note;
    } else if (r.configured && r.webhookSet) {
        s.warning = true;
        s.detail = tr("LINE 憑證已搬移，Webhook 已切到新網址，但測試沒有通過") + extra
            + tr("。完成後請到「LINE 連接」重新測試") + note;
    } else if (r.configured) {
        s.warning = true;
        s.detail = tr("LINE 憑證已搬移，但無法自動設定 Webhook") + extra + tr("。完成後請到「LINE 連接」重新設定並測試")
            + note;
    } else {
        s.detail = tr("原本沒有連接 LINE，不需要切換 Webhook") + note;
    }
}

QCoro::Task<void> MigrationController::retireStep()
{
    QPointer<MigrationController> self(this);
    // Retiring is done once: if finishSwitch then fails, a retry goes straight to it. From this
    // point cancel also refuses, as the old service has been told to stop.
    if (!m_retired) {
        Json request = Json::object();
        request["to"] = toJson(workerUrlOf(*liveWorkspace()));
        WorkerApi &old = oldService();
        co_await old.post(u"/v1/migrate/retire"_s, std::move(request), kRetireTimeout);
        liveWorkspace();
        m_retired = true;
    }
    // Comes after the retire request, so a refusal by the old service leaves the switch recorded
    // and the step can be retried. The argument false completes the switch, where cancel passes
    // true.
    co_await liveWorkspace()->finishSwitch(false);
    if (!self)
        co_return;
    liveWorkspace();
    stepRef(u"retire"_s).detail = tr("原本帳號「%1」的雲端客服已停用").arg(m_fromAccountName);
    if (m_importResult && m_importResult->webhookSet)
        co_await readNewWebhookUrl();
}

QCoro::Task<void> MigrationController::readNewWebhookUrl()
{
    QPointer<MigrationController> self(this);
    WorkspaceController *ws = liveWorkspace();
    WorkerApi fresh(ws, ws->nam());
    std::optional<QString> address;
    // A failure is swallowed because the move is already complete and the address is only shown.
    try {
        const Json reply = co_await fresh.get(u"/v1/line"_s);
        address = readTextMember(jsonObjectOrEmpty(reply), "webhook_url");
    } catch (...) {
        // The summary then shows what the workspace record says.
    }
    // self is checked first, as the controller may have gone during the request; a blank address
    // leaves the member unset.
    if (self && address && !address->trimmed().isEmpty())
        m_newWebhookUrl = address->trimmed();
}

QCoro::Task<bool> MigrationController::cancel()
{
    // A refusal returns false without setting m_cancelError, which is reserved for a cancel that
    // was tried and failed. Once the old service is retired there is no way back.
    if (m_finished || m_cancelled || m_retired || m_running || m_cancelling || !m_ws || m_ws->busy())
        co_return false;
    QPointer<MigrationController> self(this);
    m_cancelling = true;
    m_cancelError.reset();
    notify();
    std::optional<QString> failure;
    try {
        // Before the secrets move, the webhook still points to the old service and there is
        // nothing to take back. This request goes ahead of finishSwitch, so that if it fails the
        // switch stays recorded and cancel can be tried again.
        if (m_secretsMoved || m_resumedAfterDeploy) {
            // The old service takes the LINE webhook back.
            WorkerApi &old = oldService();
            co_await old.deleteResource(u"/v1/migrate/retire"_s, kCancelTimeout);
        }
        co_await liveWorkspace()->finishSwitch(true);
        liveWorkspace();
    } catch (const std::exception &e) {
        failure = migrationErrorText(e);
    } catch (...) {
        failure = tr("發生錯誤");
    }
    if (!self)
        co_return false;
    // The backup and bundle are kept here, so the move can still be continued after a failed
    // cancel.
    if (failure) {
        m_cancelError = tr("無法取消搬移：") + *failure;
        m_cancelling = false;
        notify();
        releaseIfIdleAndReplaced();
        co_return false;
    }
    // Blocks later calls of run and cancel on this controller, whose backup is dropped just below.
    m_cancelled = true;
    m_cancelling = false;
    dropSecrets();
    notify();
    releaseIfIdleAndReplaced();
    co_return true;
}

} // namespace tovalia

#include "moc_migration.cpp"

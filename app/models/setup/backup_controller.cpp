/*
 * Runs the backup page's three long jobs as coroutines on the object's own thread, with file work
 * pushed to a worker. Downloading and restoring exclude each other through isBusy(), while reading
 * a file has a flag of its own. A picked file fills the parsed summary, the raw bytes and the
 * selection together, and a restore builds its request from those bytes. The controller can be
 * destroyed during a wait, so each coroutine holds a QPointer to it and tests that before touching
 * a member again.
 */
#include "models/setup/backup_controller.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/worker_envelope.h"
#include "core/workspace_controller.h"
#include "models/setup/backup_rules.h"
#include "models/workspace_scope.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace tovalia {

using namespace Qt::StringLiterals;

BackupController::BackupController(WorkspaceController *ws, BackupPrompts *prompts, QObject *parent)
    : QObject(parent), m_ws(ws), m_prompts(prompts)
{
}

// Throws when the workspace has no scope, so download() and restore() call it inside their try
// blocks, where the failure becomes an error text.
WorkerApi *BackupController::api() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    if (!scope)
        throw workerConnectionFailure();
    return scope->api();
}

QString BackupController::workerVersion() const
{
    if (!m_ws)
        return {};
    // An empty version in the status counts as unknown and falls through to the workspace's stored
    // one.
    if (const auto &cloud = m_ws->cloud(); cloud && !cloud->version.isEmpty())
        return cloud->version;
    if (const auto &workspace = m_ws->workspace(); workspace && workspace->workerVersion)
        return *workspace->workerVersion;
    return {};
}

// m_tooOld is raised when a request finds the backup endpoint missing and is not lowered again, so
// that finding lasts as long as the controller.
bool BackupController::supported() const { return backupSupported(workerVersion(), m_tooOld); }

QString BackupController::suggestedName(const Json &backup) const
{
    QString shop;
    QString id;
    if (m_ws) {
        shop = m_ws->shopDisplayName().value_or(QString());
        if (const auto &workspace = m_ws->workspace()) {
            if (shop.isEmpty())
                shop = workspace->shopName;
            id = workspace->id;
        }
    }
    // The workspace's clock is preferred; the system clock serves when there is no workspace or it
    // has no clock.
    const QDateTime now = m_ws && m_ws->clock() ? m_ws->clock()->now() : QDateTime::currentDateTime();
    return backupFileName(backup, shop, id, now);
}

void BackupController::toggle(const QString &key, bool on)
{
    // Keys the file does not list are ignored, which keeps the selection within the file's
    // sections.
    if (isBusy() || !m_file || !m_file->sections.contains(key))
        return;
    if (on)
        m_selected.insert(key);
    else
        m_selected.remove(key);
    Q_EMIT changed();
}

void BackupController::toggleAll()
{
    if (isBusy() || !m_file)
        return;
    const QSet<QString> all(m_file->sections.cbegin(), m_file->sections.cend());
    // Only a full selection is emptied. With six sections in the file, two selected become six,
    // and six become none.
    m_selected = m_selected == all ? QSet<QString>() : all;
    Q_EMIT changed();
}

void BackupController::clearFile()
{
    if (isBusy())
        return;
    m_file.reset();
    m_fileBytes.clear();
    m_fileError.reset();
    m_restoreError.reset();
    m_selected.clear();
    Q_EMIT changed();
}

void BackupController::onDownloadProgress(qint64 received, qint64 total)
{
    // Told at most once per tenth of a megabyte: the page redraws its note, not the whole page.
    constexpr qint64 kStep = 100 * 1000;
    // Integer division numbers the steps, and the old count must be compared before it is
    // overwritten. Going from 99,999 to 100,000 bytes moves from step 0 to 1 and signals; 250,000
    // to 299,999 stays in step 2 and does not.
    const bool step = received / kStep != m_received / kStep || total != m_total;
    m_received = received;
    m_total = total;
    if (step)
        Q_EMIT progressChanged();
}

QCoro::Task<bool> BackupController::download()
{
    if (isBusy())
        co_return false;
    QPointer<BackupController> self(this);
    // Raised before the first wait, so a second call made meanwhile is turned away by isBusy().
    m_downloading = true;
    m_downloadError.reset();
    m_received = 0;
    m_total = -1;
    Q_EMIT changed();
    bool written = false;
    // The backup goes to a hidden owner-only file in the Downloads folder as it arrives; it gets
    // the chosen name once it is whole and checked, and is removed on any failure or cancel.
    PartialFile partial;
    try {
        if (!partial.open(downloadsDir(), u"Tovalia-backup"_s))
            throw FileWriteError(partial.errorString());
        // The callback holds the guarded pointer rather than `this`, because it may be called
        // after the controller is gone.
        ReplyProgress progress = [self](qint64 received, qint64 total) {
            if (self)
                self->onDownloadProgress(received, total);
        };
        WorkerApi *client = api();
        const StreamedObject backup =
            co_await client->getObjectToFile(u"/v1/backup"_s, "backup"_ba, backupNameMembers(), &partial.file(),
                                             kDownloadTimeout, WorkerApi::kMaxDownloadBytes, std::move(progress), this);
        if (!self)
            co_return false;
        // The steps are told a tenth of a megabyte apart: the last bytes in are told here.
        Q_EMIT progressChanged();
        if (!backup.found || !isBackupDocument(backup.captured))
            throw ApiException(u"bad_response"_s, tr("雲端客服回傳的備份格式不正確"), 200);
        // Closed before the worker takes the file by its path, so no written bytes are left
        // waiting in the open file.
        partial.file().close();
        const QString name = suggestedName(backup.captured);
        const std::optional<QString> path = co_await m_prompts->chooseBackupPath(name);
        if (!self)
            co_return false;
        // No path means the owner cancelled: `written` stays false and no error is set.
        if (path) {
            // A move within a volume is a link; across volumes a copy: on a worker either way.
            auto box = std::make_shared<NewFileResult>();
            QFuture<void> job = QtConcurrent::run(
                [box, from = partial.path(), chosen = *path, fallback = downloadsDir()] {
                    *box = placeBackupFile(from, chosen, fallback);
                });
            co_await job;
            if (!self)
                co_return false;
            const NewFileResult result = *box;
            // A failed move arrives as a value in the result, not as an exception, so it needs its
            // own error branch here.
            if (result.error) {
                m_downloadError = tr("無法下載備份：") + *result.error;
            } else {
                m_savedPath = result.path;
                m_prompts->snack(tr("已儲存備份檔：") + fileNameOf(result.path), false);
                written = true;
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        // A missing endpoint sets the flag instead of an error text, so m_downloadError stays
        // empty in that case.
        if (backupEndpointMissing(error))
            m_tooOld = true;
        else
            m_downloadError = tr("無法下載備份：") + backupErrorText(error);
    }
    if (!self)
        co_return false;
    m_downloading = false;
    Q_EMIT changed();
    co_return written;
}

QCoro::Task<void> BackupController::pickFile()
{
    if (isBusy() || m_reading)
        co_return;
    QPointer<BackupController> self(this);
    const std::optional<QString> path = co_await m_prompts->chooseRestoreFile();
    // The state is tested again because a download, a restore or another read may have started
    // while the panel was open.
    if (!self || !path || isBusy() || m_reading)
        co_return;
    m_reading = true;
    m_fileError.reset();
    Q_EMIT changed();
    // The read and the parse on a worker; what they leave is handed over through a box of its own
    // (a future's result stays shared until the watcher goes). The job is made in a statement of
    // its own: the compiler destroys temporaries of a co_await expression twice.
    auto box = std::make_shared<RestoreFileRead>();
    QFuture<void> job = QtConcurrent::run([box, chosen = *path] { *box = readRestoreFile(chosen); });
    co_await job;
    if (!self)
        co_return;
    RestoreFileRead read = std::move(*box);
    m_reading = false;
    if (read.file) {
        // The selection starts with every section of the file. It must be filled before the next
        // line moves the file out of `read`.
        m_selected = QSet<QString>(read.file->sections.cbegin(), read.file->sections.cend());
        m_file = std::move(read.file);
        m_fileBytes = std::move(read.bytes);
        m_fileError.reset();
        m_restoreError.reset();
        m_result.reset();
    } else {
        // A failed read sets only the error; a file chosen earlier stays with its bytes and
        // selection.
        m_fileError = read.error;
    }
    Q_EMIT changed();
}

QCoro::Task<void> BackupController::restore()
{
    if (!m_file || m_selected.isEmpty() || isBusy())
        co_return;
    QPointer<BackupController> self(this);
    // The list is fixed before the question, so the sections sent are the ones the owner was asked
    // about, even if the selection changes meanwhile.
    const QStringList sections = orderedBackupSections(m_selected);
    const std::optional<bool> backupFirst = co_await m_prompts->confirmRestore(sections);
    if (!self || !backupFirst || !m_file || isBusy())
        co_return;
    if (*backupFirst) {
        // This must run before m_restoring is raised, since download() refuses to start while
        // isBusy() is true.
        const bool saved = co_await download();
        if (!self)
            co_return;
        // Without the backup that was asked for, nothing is restored. The fallback text covers a
        // cancelled save panel, which leaves no download error.
        if (!saved) {
            m_prompts->snack(m_downloadError.value_or(tr("已取消還原：沒有下載目前資料的備份")), true);
            co_return;
        }
        if (!m_file || isBusy())
            co_return;
    }
    m_restoring = true;
    m_restoreError.reset();
    m_result.reset();
    Q_EMIT changed();
    const QByteArray body = backupRestoreBody(m_fileBytes, sections);
    try {
        const Json reply = co_await api()->postJsonText(u"/v1/backup/restore"_s, body, kRestoreTimeout);
        if (!self)
            co_return;
        m_result = readSectionCounts(member(reply, "restored"));
        m_resultSections = sections;
        // The file is dropped only after success; a failed restore keeps the file, bytes and
        // selection, so the owner can try again.
        m_file.reset();
        m_fileBytes.clear();
        m_selected.clear();
        // Not awaited, so the restore finishes without waiting for the status refresh.
        if (m_ws)
            startDetached(m_ws->refreshCloud(), "cloud status after a restore");
        m_prompts->snack(tr("還原完成"), false);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (backupEndpointMissing(error))
            m_tooOld = true;
        else
            m_restoreError = backupErrorText(error);
    }
    if (!self)
        co_return;
    m_restoring = false;
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_backup_controller.cpp"

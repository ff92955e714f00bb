// What the backup page decides, apart from how it looks: the download of a backup into a file the
// owner chooses (written as it arrives, with its progress), the reading and check of a chosen
// restore file (away from the UI thread), the sections chosen for the restore, the restore itself
// with the backup asked for first, and the failures and results each of them leaves. The view
// asks the owner through BackupPrompts and shows the state after every `changed`.
#pragma once

#include "models/setup/backup_file.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// How the controller asks and tells the owner. A panel or dialog that goes without an answer
// answers none.
class BackupPrompts {
public:
    virtual ~BackupPrompts() = default;
    // The save panel for a backup, in the Downloads folder under `suggestedName`.
    virtual QCoro::Task<std::optional<QString>> chooseBackupPath(QString suggestedName) = 0;
    // The open panel for a restore file.
    virtual QCoro::Task<std::optional<QString>> chooseRestoreFile() = 0;
    // The question before a restore of `sections`: whether to download a backup first, none when
    // the owner cancelled.
    virtual QCoro::Task<std::optional<bool>> confirmRestore(QStringList sections) = 0;
    virtual void snack(const QString &text, bool error) = 0;
};

class BackupController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDownloadTimeout{120000};
    static constexpr std::chrono::milliseconds kRestoreTimeout{180000};

    // `ws` and `prompts` outlive the controller; the client is the one of the workspace's scope.
    BackupController(WorkspaceController *ws, BackupPrompts *prompts, QObject *parent = nullptr);

    // The service's version: the status reply's, else the workspace's, else empty.
    QString workerVersion() const;
    bool supported() const;
    bool isBusy() const { return m_downloading || m_restoring; }
    bool isDownloading() const { return m_downloading; }
    bool isRestoring() const { return m_restoring; }
    // A chosen restore file is being read and checked.
    bool isReadingFile() const { return m_reading; }
    bool isTooOld() const { return m_tooOld; }
    const std::optional<QString> &savedPath() const { return m_savedPath; }
    // While a download runs: the bytes received and the length announced (-1 when none was).
    qint64 bytesReceived() const { return m_received; }
    qint64 bytesExpected() const { return m_total; }
    const std::optional<QString> &downloadError() const { return m_downloadError; }
    const std::optional<BackupFile> &file() const { return m_file; }
    const std::optional<QString> &fileError() const { return m_fileError; }
    const std::optional<QString> &restoreError() const { return m_restoreError; }
    const QSet<QString> &selected() const { return m_selected; }
    // The outcome of the last restore and its sections; none while a file is chosen.
    const std::optional<SectionCounts> &result() const { return m_result; }
    const QStringList &resultSections() const { return m_resultSections; }
    // The suggested file name of a downloaded backup.
    QString suggestedName(const Json &backup) const;

    // Downloads a backup into a file the owner chooses; true when one was written. The backup is
    // written as it arrives into a hidden owner-only file in the Downloads folder, never held
    // whole; once it is whole and checked, the owner chooses the place and the file moves there
    // as a new file that replaces none. A failure or a cancel leaves nothing behind.
    QCoro::Task<bool> download();
    // Asks for a restore file, then reads and checks it on a worker.
    QCoro::Task<void> pickFile();
    // Asks, downloads a backup first when the owner wants one, and restores the chosen sections.
    QCoro::Task<void> restore();
    void toggle(const QString &key, bool on);
    void toggleAll();
    void clearFile();

Q_SIGNALS:
    void changed();
    // The bytes received of a download moved on (by a tenth of a megabyte at least).
    void progressChanged();

private:
    WorkerApi *api() const;
    void onDownloadProgress(qint64 received, qint64 total);

    QPointer<WorkspaceController> m_ws;
    BackupPrompts *m_prompts;

    bool m_downloading = false;
    qint64 m_received = 0;
    qint64 m_total = -1;
    std::optional<QString> m_savedPath;
    std::optional<QString> m_downloadError;
    bool m_tooOld = false;
    bool m_reading = false;
    std::optional<BackupFile> m_file;
    QByteArray m_fileBytes; // the chosen file as read, sent back as it is
    std::optional<QString> m_fileError;
    QSet<QString> m_selected;
    bool m_restoring = false;
    std::optional<QString> m_restoreError;
    std::optional<SectionCounts> m_result;
    QStringList m_resultSections;
};

} // namespace tovalia

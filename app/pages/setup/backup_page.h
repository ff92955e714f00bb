// The backup section of the settings page: the owner downloads the cloud service's data as one
// file and restores chosen sections from such a file. Other roles see a lock; a service too old
// for backups shows the update callout.
#pragma once

#include "models/setup/backup_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QCheckBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class BackupSectionRow;
class Callout;
class CardFooter;
class KitText;
class PageBody;
class RestoreResultPanel;
class WorkspaceController;

// The page draws the state of its BackupController and answers its questions with the file
// panels, the restore dialog and the toast host. The client is the one of the workspace's scope.
class BackupPage : public QWidget, private BackupPrompts {
    Q_OBJECT
public:
    explicit BackupPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~BackupPage() override;

    BackupController *controller() const { return m_controller; }
    // The service's version: the status reply's, else the workspace's, else empty.
    QString workerVersion() const { return m_controller->workerVersion(); }
    bool supported() const { return m_controller->supported(); }
    bool isBusy() const { return m_controller->isBusy(); }
    bool isDownloading() const { return m_controller->isDownloading(); }
    bool isRestoring() const { return m_controller->isRestoring(); }
    bool isReadingFile() const { return m_controller->isReadingFile(); }
    bool isTooOld() const { return m_controller->isTooOld(); }
    const std::optional<QString> &savedPath() const { return m_controller->savedPath(); }
    const std::optional<QString> &downloadError() const { return m_controller->downloadError(); }
    const std::optional<BackupFile> &file() const { return m_controller->file(); }
    const std::optional<QString> &fileError() const { return m_controller->fileError(); }
    const std::optional<QString> &restoreError() const { return m_controller->restoreError(); }
    const QSet<QString> &selected() const { return m_controller->selected(); }
    // The suggested file name of a downloaded backup.
    QString suggestedName(const Json &backup) const { return m_controller->suggestedName(backup); }

    // Downloads a backup into a file the owner chooses; true when one was written.
    QCoro::Task<bool> download() { return m_controller->download(); }

    // What the page shows, for tests.
    QWidget *lockState() const { return m_lock; }
    Callout *updateCallout() const { return m_update; }
    QPushButton *updateButton() const { return m_updateButton; }
    QWidget *blocks() const { return m_blocks; }
    QPushButton *downloadButton() const { return m_download; }
    KitText *downloadNote() const { return m_downloadNote; }
    Callout *downloadErrorCallout() const { return m_downloadErrorCallout; }
    QPushButton *pickButton() const { return m_pick; }
    Callout *fileErrorCallout() const { return m_fileErrorCallout; }
    Callout *newerCallout() const { return m_newer; }
    Callout *restoreErrorCallout() const { return m_restoreErrorCallout; }
    QPushButton *toggleAllButton() const { return m_toggleAll; }
    QToolButton *clearFileButton() const { return m_clearFile; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *cancelFileButton() const { return m_cancelFile; }
    KitText *selectionNote() const { return m_selectionNote; }
    BackupSectionRow *sectionRow(const QString &key) const;
    RestoreResultPanel *resultPanel() const { return m_resultPanel; }
    QWidget *includedLists() const { return m_lists; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshFrame();
    void refreshBackupBlock();
    void refreshDownloadNote();
    void rebuildRestoreCard();
    void placeLists();
    QWidget *buildBackupBlock();
    QWidget *buildRestoreBlock();

    // BackupPrompts
    QCoro::Task<std::optional<QString>> chooseBackupPath(QString suggestedName) override;
    QCoro::Task<std::optional<QString>> chooseRestoreFile() override;
    QCoro::Task<std::optional<bool>> confirmRestore(QStringList sections) override;
    void snack(const QString &text, bool error) override;

    QPointer<WorkspaceController> m_ws;
    BackupController *m_controller;

    PageBody *m_body = nullptr;
    QWidget *m_lock = nullptr;
    Callout *m_update = nullptr;
    QPushButton *m_updateButton = nullptr;
    QWidget *m_blocks = nullptr;
    QWidget *m_lists = nullptr;
    QWidget *m_included = nullptr;
    QWidget *m_excluded = nullptr;
    QPushButton *m_download = nullptr;
    KitText *m_downloadNote = nullptr;
    Callout *m_downloadErrorCallout = nullptr;
    QVBoxLayout *m_restoreLayout = nullptr;
    QPushButton *m_pick = nullptr;
    Callout *m_fileErrorCallout = nullptr;
    Callout *m_newer = nullptr;
    Callout *m_restoreErrorCallout = nullptr;
    QPushButton *m_toggleAll = nullptr;
    QToolButton *m_clearFile = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_cancelFile = nullptr;
    KitText *m_selectionNote = nullptr;
    RestoreResultPanel *m_resultPanel = nullptr;
    QList<QPointer<BackupSectionRow>> m_rows;
};

} // namespace tovalia

/*
 * Shows an open or save panel without blocking, and reads a picked file into memory up to a limit.
 * showFilePanel() wraps the caller's callback in a check that its widget still lives, then hands
 * it either to the replacement stored by setFilePanel() or to a QFileDialog that reports when it
 * finishes. readCappedFile() stands apart from the panels and tests a path in steps, returning at
 * the first failure with the reason in the result.
 */
#include "widgets/common/file_panels.h"

#include "widgets/common/stock_dialog_locale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace tovalia {

namespace {

// Created on first use and shared by the whole program; while it holds an empty function, the
// stock dialog is shown.
FilePanel &panelOverride()
{
    static FilePanel panel;
    return panel;
}

QString startFolder(const QString &asked)
{
    // The empty text is tested first because QDir takes it for the current folder, which exists.
    if (!asked.isEmpty() && QDir(asked).exists())
        return asked;
    // Where documents are kept, not wherever the console was started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

void setFilePanel(FilePanel panel) { panelOverride() = std::move(panel); }

void showFilePanel(QWidget *context, const FilePanelRequest &request, FilePanelCallback done)
{
    QPointer<QWidget> guard(context);
    // `guard` turns null when the widget is destroyed, and `hadContext` tells that case from a
    // call made without a widget, which still gets its answer.
    auto guarded = [guard, hadContext = context != nullptr, done = std::move(done)](QStringList paths) {
        if ((guard || !hadContext) && done)
            done(std::move(paths));
    };
    if (panelOverride()) {
        panelOverride()(context, request, std::move(guarded));
        return;
    }
    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    speakConsoleLocale(dialog);
    using Mode = FilePanelRequest::Mode;
    dialog->setAcceptMode(request.mode == Mode::save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.mode == Mode::openMany ? QFileDialog::ExistingFiles
                        : request.mode == Mode::openOne ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    if (!request.title.isEmpty())
        dialog->setWindowTitle(request.title);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog->setDirectory(startFolder(request.directory));
    if (!request.nameFilters.isEmpty())
        dialog->setNameFilters(request.nameFilters);
    if (request.mode == Mode::save && !request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    // Both handlers share this list: the selection is only stored, and `finished` delivers it, so
    // a cancelled dialog reports an empty list.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen](const QStringList &files) { *chosen = files; });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [chosen, guarded = std::move(guarded)](int) { guarded(*chosen); });
    dialog->open();
}

CappedFile readCappedFile(const QString &path, qint64 cap)
{
    CappedFile out;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile()) {
        // A folder, a pipe or a device: never opened (a pipe would block, a device never end).
        out.error = CappedFile::Error::unreadable;
        if (info.exists())
            out.reason = info.isDir() ? QCoreApplication::translate("FilePanels", "這是資料夾，不是檔案")
                                      : QCoreApplication::translate("FilePanels", "這不是一般檔案");
        return out;
    }
    out.size = info.size();
    if (out.size > cap) {
        out.error = CappedFile::Error::tooLarge;
        return out;
    }
    // Cleared first so that an old value isn't taken for this failure, and copied at once below,
    // before another call can change it.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int failure = errno;
        out.error = CappedFile::Error::unreadable;
        out.denied = failure == EPERM || failure == EACCES || file.error() == QFileDevice::PermissionsError;
        out.reason = file.errorString();
        return out;
    }
    // One byte more than allowed reveals growth since the size check: with a cap of 10, a file
    // that is now 25 bytes long yields 11.
    out.bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError) {
        out.bytes.clear();
        out.error = CappedFile::Error::unreadable;
        out.reason = file.errorString();
        return out;
    }
    out.size = std::max<qint64>(out.size, out.bytes.size());
    // The bytes are dropped with each error, so a result holds data exactly when `error` is unset.
    if (out.bytes.size() > cap) {
        out.bytes.clear();
        out.error = CappedFile::Error::tooLarge;
    } else if (out.bytes.isEmpty()) {
        out.error = CappedFile::Error::empty;
    }
    return out;
}

} // namespace tovalia

// The system's open and save panels behind one replaceable hook, so that tests choose the paths, and
// the capped reader of a picked file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tovalia {

struct FilePanelRequest {
    enum class Mode { openOne, openMany, save };
    Mode mode = Mode::openOne;
    QString title;            // the panel's title; empty for the system's
    QString acceptLabel;      // the accept button's text; empty for the system's
    QStringList nameFilters;  // "文件 (*.pdf *.txt)", …; empty for every file
    QString directory;        // the folder shown first; empty for Documents, else home
    QString suggestedName;    // the save panel's file name
};

// The chosen paths: none when the panel was cancelled.
using FilePanelCallback = std::function<void(QStringList paths)>;
using FilePanel = std::function<void(QWidget *context, const FilePanelRequest &request, FilePanelCallback done)>;

// Opens the panel as a sheet of `context`'s window, never modally; `done` is not called once
// `context` is gone.
void showFilePanel(QWidget *context, const FilePanelRequest &request, FilePanelCallback done);
// Replaces the system's panels (tests); an empty panel restores them.
void setFilePanel(FilePanel panel);

// A picked file read whole, at most `cap` bytes: a regular file only, its size checked before
// reading and the read stopped past the cap, so a file that grew after it was picked is refused too.
struct CappedFile {
    enum class Error { unreadable, tooLarge, empty };
    QByteArray bytes;
    std::optional<Error> error;
    qint64 size = 0; // the size on disk, or what was read when that is more
    // Why an unreadable file could not be read: the system's message, or a short reason for what is
    // no regular file; empty when unknown.
    QString reason;
    // The system refused access (permission denied, operation not permitted).
    bool denied = false;
};
// Blocking file I/O: callers on the UI thread run it on a worker for files that may be large.
CappedFile readCappedFile(const QString &path, qint64 cap);

} // namespace tovalia

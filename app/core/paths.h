// The user's Downloads folder and new files in it. Exports and backups never overwrite a file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QIODevice;

namespace tovalia {

// The user's real home folder ("HOME", without a sandbox container suffix); empty when unknown.
QString userHome();
// The user's download folder as the desktop names it (QStandardPaths' download location, which
// follows the XDG user-dirs setting on Linux; on macOS the real home's Downloads folder, also from
// inside the sandbox). It may not exist yet: writeNewFile makes it.
QString downloadsDir();
QString joinPath(const QString &dir, const QString &name);
// A bare file name: not empty, not "." or "..", and free of "/", "\\" and NUL, so that it names
// a file inside its folder and nowhere else.
bool isPlainFileName(const QString &name);
// The first of name, stem-2.ext … stem-99.ext that no file occupies (stem-99 when all are taken);
// empty when `name` is no plain file name. Nothing is reserved: write with `writeNewFile`, which
// never overwrites.
QString uniqueFile(const QString &dir, const QString &name);
QString fileNameOf(const QString &path);

// A file that could not be written, with the system's reason.
class FileWriteError : public std::exception {
public:
    explicit FileWriteError(QString reason) : message(std::move(reason)), m_what(message.toUtf8()) {}
    const char *what() const noexcept override { return m_what.constData(); }
    QString message;

private:
    QByteArray m_what;
};

struct NewFileResult {
    QString path;           // the file written, when it succeeded
    std::optional<QString> error; // the reason it failed
};

// Writes `bytes` to a new file in `dir` named after `name`; a missing `dir` is made first. Each
// candidate of `uniqueFile` is created exclusively; a name taken meanwhile moves on to the next,
// and when all are taken a time-stamped name is used. A failed write removes its partial file.
// `ownerOnly` makes the file readable by its owner alone (backups): it is created so, never
// widened for a moment. A name that is no plain file name is refused and nothing is created.
NewFileResult writeNewFile(const QString &dir, const QString &name, const QByteArray &bytes, bool ownerOnly = false);
// The same, with the content written by `write` into the new, still open file; false from it (or a
// device error) fails the write and removes the file.
using FileWriter = std::function<bool(QIODevice &file)>;
NewFileResult writeNewFile(const QString &dir, const QString &name, const FileWriter &write, bool ownerOnly = false);
// Gives the file at `from` a new name in `dir` after `name`, with the candidates of writeNewFile,
// and never replaces a file: a hard link is made at the first free candidate (which fails on a
// name taken meanwhile) and the old name removed. Where the file system makes no link there
// (another volume, one without links), the content is copied into a new file as writeNewFile
// writes one (owner-only when `ownerOnly`) and `from` removed once the copy is whole. Blocking
// file I/O: for a large file, run it on a worker.
NewFileResult moveToNewFile(const QString &from, const QString &dir, const QString &name, bool ownerOnly = false);

// A file being downloaded: hidden in `dir` (made when missing; the temporary folder when `dir`
// takes no file), created new and owner-only from the start. It is removed when this goes, unless
// it was moved away (moveToNewFile) before: a failed or cancelled download leaves nothing behind.
class PartialFile {
public:
    PartialFile() = default;
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;
    ~PartialFile();

    // Opens ".<stem>-<random>.part" for writing; false, with the system's reason, when no folder
    // takes one.
    bool open(const QString &dir, const QString &stem);
    QFile &file() { return m_file; }
    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }

private:
    QFile m_file;
    QString m_error;
};

} // namespace tovalia

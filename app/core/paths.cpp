/*
 * Finds the user's home and download folders and puts files into a folder without replacing what
 * is there. A requested name is checked by isPlainFileName and expanded into an ordered list of
 * candidates, and a free one is claimed by an operation that itself fails when the name exists: an
 * exclusive open for written content, a hard link for a moved file. The existence checks before
 * those steps only save attempts. moveToNewFile falls back to writeNewFile when it gets no link,
 * and PartialFile owns a temporary file until it is moved away or destroyed.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tovalia {
namespace {

struct SplitName {
    QString stem;
    QString ext;
};

SplitName splitName(const QString &name)
{
    // The last dot decides and stays with the extension: "report.tar.gz" gives "report.tar" and
    // ".gz". A dot at index 0 does not count, so ".env" is all stem and its next candidate is
    // ".env-2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 1)
        return {name.left(dot), name.mid(dot)};
    return {name, QString()};
}

QString candidate(const QString &dir, const SplitName &n, int number)
{
    return joinPath(dir, n.stem + QLatin1Char('-') + QString::number(number) + n.ext);
}

enum class Outcome { Written, Taken, Failed };

// Creates the file exclusively and lets `write` fill it. Taken leaves `error` alone and invites
// the caller to try another name; Failed sets `error` and ends the search.
Outcome tryWrite(const QString &path, const FileWriter &write, bool ownerOnly, QString *error)
{
    QFile f(path);
    // An owner-only file is created with that mode: it is never readable by others, not even
    // between its creation and a later change of mode.
    const bool opened = ownerOnly
        ? f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        : f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!opened) {
        // NewOnly makes the open fail on an existing file, so a name that is found now counts as
        // taken. Otherwise the cause lies elsewhere, and another name would not help.
        if (QFileInfo::exists(path))
            return Outcome::Taken;
        *error = f.errorString();
        return Outcome::Failed;
    }
    // Flushing hands Qt's buffer to the system, so an error such as a full disk shows up here and
    // not after success was reported.
    const bool ok = write(f) && f.flush();
    if (!ok) {
        *error = f.errorString();
        // The reason was copied first, because close() and remove() can change the file's error
        // state.
        f.close();
        f.remove();
        return Outcome::Failed;
    }
    f.close();
    // Closing can fail too, so the file counts as written only after this test.
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        f.remove();
        return Outcome::Failed;
    }
    return Outcome::Written;
}

// The names a new file in `dir` after `name` may take, in order: the name, stem-2 … stem-99, then
// time-stamped ones.
QStringList candidatesFor(const QString &dir, const QString &name)
{
    const SplitName n = splitName(name);
    QStringList candidates{joinPath(dir, name)};
    for (int number = 2; number <= 99; ++number)
        candidates << candidate(dir, n, number);
    // The stamp is taken once for the whole list, so these 20 names differ by their ending:
    // nothing for the first, then -1 to -19. With the 99 names before them that makes 119
    // candidates.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int extra = 0; extra < 20; ++extra)
        candidates << joinPath(dir, n.stem + QLatin1Char('-') + stamp + (extra ? QLatin1Char('-') + QString::number(extra) : QString()) + n.ext);
    return candidates;
}

enum class Linked { Done, Taken, Unsupported };

// A second name for the file, made only where none exists.
Linked linkNew(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    // link() fails with EEXIST when the name exists, so testing and claiming the name are one
    // step. Any other error becomes Unsupported, which sends moveToNewFile to its copy.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return Linked::Done;
    return errno == EEXIST ? Linked::Taken : Linked::Unsupported;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return Linked::Unsupported;
#endif
}

} // namespace

QString userHome()
{
    const QString home = qEnvironmentVariable("HOME");
    // "/Users/me/Library/Containers/x/Data" matches at index 9 and is cut to "/Users/me". A match
    // at index 0 is ignored, since it would leave an empty home.
    const qsizetype at = home.indexOf(QLatin1String("/Library/Containers/"));
    if (at >= 1)
        return home.left(at);
    return home;
}

QString downloadsDir()
{
#ifdef Q_OS_MACOS
    // Inside the application sandbox the platform's location is the container's: the real home's
    // Downloads folder instead.
    if (const QString home = userHome(); !home.isEmpty())
        return joinPath(home, QStringLiteral("Downloads"));
#endif
    // The desktop's own setting (on Linux the XDG user-dirs file, so "~/下載" on a desktop set up in
    // Chinese), else the Downloads folder in the home folder. It may not exist yet.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString joinPath(const QString &dir, const QString &name)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

bool isPlainFileName(const QString &name)
{
    // The backslash is refused on every platform, not only where it separates folders. NUL is
    // refused because system calls end a path there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(u'\0'));
}

QString uniqueFile(const QString &dir, const QString &name)
{
    if (!isPlainFileName(name))
        return {};
    const SplitName n = splitName(name);
    QString path = joinPath(dir, name);
    // Each round tests the path built by the round before: number 2 tests the plain name and then
    // builds stem-2. Number 99 tests stem-98 and builds stem-99, which is returned untested.
    for (int number = 2; number <= 99; ++number) {
        if (!QFileInfo::exists(path))
            return path;
        path = candidate(dir, n, number);
    }
    return path;
}

QString fileNameOf(const QString &path)
{
    // A separator that does not occur gives -1, so the larger index is the last separator of
    // either kind. A path that ends in one yields an empty name.
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return at < 0 ? path : path.mid(at + 1);
}

NewFileResult writeNewFile(const QString &dir, const QString &name, const QByteArray &bytes, bool ownerOnly)
{
    // A short write counts as a failure. Empty `bytes` write 0 of 0 and succeed, which leaves an
    // empty file.
    return writeNewFile(dir, name, [&bytes](QIODevice &f) { return f.write(bytes) == bytes.size(); }, ownerOnly);
}

NewFileResult writeNewFile(const QString &dir, const QString &name, const FileWriter &write, bool ownerOnly)
{
    if (!isPlainFileName(name))
        return {QString(), QCoreApplication::translate("Paths", "檔名無效：不可包含路徑")};
    const QStringList candidates = candidatesFor(dir, name);

    // A folder that does not exist yet (a new account's download folder) is made first; one that
    // cannot be made fails the write below with the system's reason.
    if (!QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    QString error;
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            continue;
        // `write` runs only once a file has been created, and both outcomes that can follow it
        // return, so it is called at most once. moveToNewFile relies on this, as its writer uses
        // up the source.
        switch (tryWrite(path, write, ownerOnly, &error)) {
        case Outcome::Written:
            return {path, std::nullopt};
        case Outcome::Taken:
            continue;
        case Outcome::Failed:
            return {QString(), error};
        }
    }
    return {QString(), QCoreApplication::translate("Paths", "找不到可用的檔名")};
}

NewFileResult moveToNewFile(const QString &from, const QString &dir, const QString &name, bool ownerOnly)
{
    if (!isPlainFileName(name))
        return {QString(), QCoreApplication::translate("Paths", "檔名無效：不可包含路徑")};
    if (!QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    for (const QString &path : candidatesFor(dir, name)) {
        if (QFileInfo::exists(path))
            continue;
        const Linked linked = linkNew(from, path);
        if (linked == Linked::Taken)
            continue;
        if (linked == Linked::Done) {
            // Both names refer to the same file by now, so the content stays under `path`. A
            // linked file keeps the mode it had; `ownerOnly` matters only to the copy.
            QFile::remove(from);
            return {path, std::nullopt};
        }
        // Without link support the other candidates are not tried. The copy also follows when
        // every candidate was taken, and writeNewFile then builds a list with a new time stamp.
        break;
    }
    // No link here: a copy, read in pieces, into a new file.
    QFile source(from);
    // The copy reads through a handle of its own, so whoever wrote `from` must have flushed it
    // before.
    if (!source.open(QIODevice::ReadOnly))
        return {QString(), source.errorString()};
    NewFileResult copied = writeNewFile(
        dir, name,
        [&source](QIODevice &out) {
            constexpr qint64 kPiece = 1 << 20;
            while (!source.atEnd()) {
                const QByteArray piece = source.read(kPiece);
                // An empty piece can mean the end or a failed read; the error state tells them
                // apart.
                if (piece.isEmpty() && source.error() != QFileDevice::NoError)
                    return false;
                if (out.write(piece) != piece.size())
                    return false;
            }
            return source.error() == QFileDevice::NoError;
        },
        ownerOnly);
    source.close();
    // The source goes only after the copy was closed without an error, so a failed copy leaves the
    // original in place.
    if (!copied.error)
        QFile::remove(from);
    return copied;
}

PartialFile::~PartialFile()
{
    // An empty name means that open() created nothing. After a successful move the old name no
    // longer exists, and the removal below finds nothing.
    if (m_file.fileName().isEmpty())
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool PartialFile::open(const QString &dir, const QString &stem)
{
    for (const QString &folder : {dir, QDir::tempPath()}) {
        if (folder.isEmpty())
            continue;
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QString name = QLatin1Char('.') + stem + QLatin1Char('-')
                + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".part");
            m_file.setFileName(joinPath(folder, name));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return true;
            m_error = m_file.errorString();
            // Only a name collision earns another random name, up to five per folder; any other
            // failure goes on to the next folder. This must be asked before the name is cleared.
            const bool taken = QFileInfo::exists(m_file.fileName());
            // Clearing the name keeps the destructor from deleting a file that this object did not
            // create.
            m_file.setFileName(QString());
            if (!taken)
                break;
        }
    }
    return false;
}

} // namespace tovalia

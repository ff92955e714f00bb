// What the backup page decides without a window: the version gate, the texts of failures, where a
// downloaded backup is written, the reading of a chosen restore file and the restore request.
#pragma once

#include "core/paths.h"
#include "models/setup/backup_file.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>

namespace tovalia {

// The oldest cloud service with the backup endpoints.
inline constexpr char kBackupMinVersion[] = "0.7.0";
// The largest restore file, checked on the file's size before it is read.
inline constexpr qint64 kRestoreFileLimit = 60LL * 1024 * 1024;

// Whether the page offers its blocks: not known to lack the endpoints, and the version empty or at
// least kBackupMinVersion.
bool backupSupported(const QString &version, bool tooOld);

// The text a failure shows: "只有店主可以備份與還原" for "forbidden", else the failure's message.
QString backupErrorText(const std::exception &error);
// A service without the backup endpoints: 404 "not_found".
bool backupEndpointMissing(const std::exception &error);

// The members of a downloaded backup that its file's name comes from.
inline const QList<QByteArray> &backupNameMembers()
{
    static const QList<QByteArray> members{"format", "shop_name", "workspace"};
    return members;
}

// Moves a downloaded backup (owner-only, written whole at `partialPath`) to the path chosen in the
// save panel as a new file, never replacing one: ".json" is appended when the name does not end
// with it in any case, and a taken name moves on to the next free one. When the chosen folder
// cannot take it, the file goes to `fallbackDir` (the Downloads folder) under its name. The
// result names the file written. Blocking file I/O (a copy across volumes): run it on a worker.
NewFileResult placeBackupFile(const QString &partialPath, const QString &chosenPath, const QString &fallbackDir);

// A chosen restore file checked as it was read: text that is not UTF-8 is not JSON (nothing is
// replaced), then `BackupFile::parse`. Throws BackupFormatError.
BackupFile readBackupFileBytes(const QByteArray &bytes, qint64 size, const QString &fileName);

// A chosen restore file read and checked (blocking file I/O and a parse: run it on a worker). The
// file, when it can be restored, with its bytes as read; else the text the page shows.
struct RestoreFileRead {
    std::optional<BackupFile> file;
    QByteArray bytes;
    std::optional<QString> error;
};
RestoreFileRead readRestoreFile(const QString &path);

// The selected sections in the canonical order.
QStringList orderedBackupSections(const QSet<QString> &selected);

// The restore request: {"backup": the file's own JSON text, "sections": [...]}, the file's text
// put in as it was read (a leading byte-order mark left out) so that nothing in it is rewritten.
QByteArray backupRestoreBody(const QByteArray &fileBytes, const QStringList &sections);

// The lines of the result panel: label + "：" + the outcome of each restored section, in order.
QStringList restoreResultLines(const QStringList &sections, const SectionCounts &restored);

} // namespace tovalia

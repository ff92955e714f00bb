// The backup document of a shop's cloud service: the few members the console reads, the
// vocabulary of its sections and their counts, the check of a chosen file, and the names under
// which backups are saved. The document itself is kept and sent back exactly as it was read.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace tovalia {

// The tag every backup document carries in "format".
inline constexpr char kBackupFormat[] = "brisel-backup";
// The highest format version this console reads.
inline constexpr int kBackupMaxVersion = 1;

// Table name → row count, in the order the document lists them.
struct TableCounts {
    QList<std::pair<QString, qint64>> tables;

    qint64 value(const QString &table) const;
    bool operator==(const TableCounts &) const = default;
};

// Section key → its table counts, in the order the document lists them.
using SectionCounts = QList<std::pair<QString, TableCounts>>;

// Reads the counts of one JSON object (section key → {table → count}); members that are not
// objects are skipped, and anything but an object gives no entry at all. Counts are integers by
// the backup's integer reading.
SectionCounts readSectionCounts(const Json &counts);
const TableCounts *findSection(const SectionCounts &counts, const QString &key);

// The backup's integer reading: a number truncated, a text that reads as an integer, else 0.
qint64 backupInteger(const Json &value);

enum class BackupSectionIcon { tune, book, bolt, grid, eventNote, contacts, forum, folder };

// The wording of sections and their counts.
struct BackupSections {
    // The six sections a restore may offer, in the canonical order.
    static const QStringList &restorable();
    // The extra section of a full backup made for a move to another Cloudflare account.
    static constexpr char kHistory[] = "history";

    static QString label(const QString &key);
    static QString detail(const QString &key);
    static BackupSectionIcon icon(const QString &key);
    // "全部設定" for settings with a config; else the listed tables above zero, "12 份文件、340 則常見問答".
    static QString summary(const QString &key, const TableCounts &counts);
};

// Why a chosen file cannot be used; the message is shown as it is.
class BackupFormatError : public std::exception {
public:
    explicit BackupFormatError(QString message);
    QString message;
    const char *what() const noexcept override;

private:
    QByteArray m_what;
};

// What the checklist of a chosen file shows. The document itself is not kept: the restore sends
// the file's bytes as they were read.
struct BackupFile {
    QString fileName;
    qint64 size = 0;
    QStringList sections; // restorable sections present, canonical order, never empty
    SectionCounts counts;
    QString shopName;
    QString workerVersion;
    std::optional<QDateTime> createdAt; // local time

    // Checks and reads a chosen file; throws BackupFormatError. Without `size`, the text's UTF-8
    // length is taken.
    static BackupFile parse(const QString &text, std::optional<qint64> size, const QString &fileName);
    // The same over the file's UTF-8 bytes.
    static BackupFile parseBytes(const QByteArray &bytes, std::optional<qint64> size, const QString &fileName);
};

// True when `doc` is an object whose "format" is the backup tag.
bool isBackupDocument(const Json &doc);
// The document of the service's GET "/v1/backup" reply, its member "backup" (null when none); a
// reader for WorkerApi::getReadAway, so that a large backup is parsed away from the UI thread.
Json backupMemberOf(const Json &reply);

// The first `n` code points of `text`; a surrogate pair is never split.
QString firstCodePoints(const QString &text, int n);
// A shop name made fit for a file name: path and shell characters and line breaks removed, the
// ends trimmed.
QString cleanBackupShopName(const QString &name);
// The shop part of a backup's file name: the first candidate that is not empty once cleaned,
// else "店家"; at most 40 code points.
QString backupFileShopPart(const QStringList &candidates);

// "Tovalia-搬移前備份_<shop>_<yyyyMMdd-HHmm>.json", the backup taken before a move; the shop is the
// backup's "shop_name", else the workspace's shop name. `now` is written in local time.
QString preMoveBackupFileName(const Json &backup, const QString &workspaceShopName, const QDateTime &now);
// "Tovalia-備份_<shop>_<yyyyMMdd-HHmm>.json", a backup downloaded from the backup page; the shop is the
// backup's "shop_name", else the workspace's shop name, else the backup's "workspace" (or the
// workspace id when it has none).
QString backupFileName(const Json &backup, const QString &workspaceShopName, const QString &workspaceId,
                       const QDateTime &now);

} // namespace tovalia

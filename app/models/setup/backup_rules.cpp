/*
 * Decides what the backup page may offer and does its file work without a window. For a restore,
 * readRestoreFile reads and checks the chosen file and hands out its bytes, orderedBackupSections
 * sorts the ticked sections, backupRestoreBody joins both into the request, and restoreResultLines
 * words the counts that come back. For a download, placeBackupFile moves the finished partial file
 * to its final name. The functions share no state, so each can run on a worker; problems with a
 * restore file come back as text in the result, not as exceptions.
 */
#include "models/setup/backup_rules.h"

#include "core/api_exception.h"
#include "core/versions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BackupPage", text); }

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

bool backupSupported(const QString &version, bool tooOld)
{
    // A service known to lack the endpoints stays off whatever its version says, even when that is
    // empty.
    if (tooOld)
        return false;
    // An unknown version passes, so that the page is not withheld merely because nothing has been
    // reported yet.
    return version.isEmpty() || compareVersions(version, QString::fromLatin1(kBackupMinVersion)) >= 0;
}

QString backupErrorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return api->code == QLatin1String("forbidden") ? tr("只有店主可以備份與還原") : api->message;
    if (const auto *net = dynamic_cast<const NetworkException *>(&error))
        return net->message;
    if (const auto *format = dynamic_cast<const BackupFormatError *>(&error))
        return format->message;
    if (const auto *file = dynamic_cast<const FileWriteError *>(&error))
        return tr("無法寫入檔案：") + file->message;
    // Other exception types carry no display message of their own, so what() is shown, read as
    // UTF-8.
    return QString::fromUtf8(error.what());
}

bool backupEndpointMissing(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    // Both must match: a 404 with another code is an ordinary failure, not a sign of an older
    // service.
    return api && api->status == 404 && api->code == QLatin1String("not_found");
}

NewFileResult placeBackupFile(const QString &partialPath, const QString &chosenPath, const QString &fallbackDir)
{
    const QFileInfo chosen(chosenPath);
    const QString dir = chosen.absolutePath();
    QString name = chosen.fileName();
    if (!isPlainFileName(name))
        return {QString(), tr("檔名不正確")};
    // "a.JSON" stays as it is, "a" becomes "a.json" and "a.json.txt" becomes "a.json.txt.json".
    if (!name.toLower().endsWith(QLatin1String(".json")))
        name += QStringLiteral(".json");
    const NewFileResult result = moveToNewFile(partialPath, dir, name, /*ownerOnly=*/true);
    if (!result.error)
        return result;
    // The retry needs the partial file still in place after the first attempt. If both fail, the
    // first error is returned, since it concerns the folder the user picked.
    const NewFileResult retry = moveToNewFile(partialPath, fallbackDir, name, /*ownerOnly=*/true);
    return retry.error ? result : retry;
}

BackupFile readBackupFileBytes(const QByteArray &bytes, qint64 size, const QString &fileName)
{
    // Checked piece by piece, so that no text of the whole file is made only to be dropped. A
    // piece ends before a lead byte: a character is never cut in two.
    constexpr qsizetype kPiece = 1 << 20;
    const qsizetype length = bytes.size();
    // Stateless makes an incomplete character at the end of a piece an error instead of carrying
    // it over, so the cuts below must fall between characters.
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    for (qsizetype at = 0; at < length && !decode.hasError();) {
        qsizetype end = std::min(at + kPiece, length);
        // A UTF-8 character has at most three continuation bytes, hence three steps. If a
        // four-byte character starts two bytes before the cut, two steps back reach its lead byte,
        // which then opens the next piece. Keeping end above at + 1 leaves no piece empty, so the
        // loop always advances.
        for (int back = 0; back < 3 && end < length && end > at + 1 && (uchar(bytes[end]) & 0xC0) == 0x80; ++back)
            --end;
        const QString piece = decode(QByteArrayView(bytes).sliced(at, end - at));
        Q_UNUSED(piece);
        at = end;
    }
    if (decode.hasError())
        throw BackupFormatError(QCoreApplication::translate("BackupFile", "這不是備份檔：檔案內容不是 JSON 格式。"));
    return BackupFile::parseBytes(bytes, size, fileName);
}

RestoreFileRead readRestoreFile(const QString &path)
{
    RestoreFileRead out;
    const QFileInfo info(path);
    const auto unreadable = [&] {
        // The last wording also covers a regular file whose reading fails after it was opened.
        out.error = tr("無法讀取檔案：") + (!info.exists()   ? tr("找不到檔案")
                                           : !info.isFile() ? tr("這不是一般的檔案")
                                                            : tr("沒有讀取權限"));
    };
    const auto tooLarge = [&] { out.error = tr("備份檔超過 60MB，無法還原。"); };
    if (!info.isFile()) {
        // A folder, a pipe or a device is never opened.
        unreadable();
        return out;
    }
    if (info.size() > kRestoreFileLimit) {
        tooLarge();
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable();
        return out;
    }
    // One byte more than the limit is asked for, so a file that grew after the size check is still
    // caught: 62,914,561 bytes read means too large.
    QByteArray bytes = file.read(kRestoreFileLimit + 1);
    if (file.error() != QFileDevice::NoError) {
        unreadable();
        return out;
    }
    if (bytes.size() > kRestoreFileLimit) {
        tooLarge();
        return out;
    }
    try {
        out.file = readBackupFileBytes(bytes, std::max<qint64>(info.size(), bytes.size()), fileNameOf(path));
        // Moved only after the check has passed, so a result with an error carries no bytes.
        out.bytes = std::move(bytes);
    } catch (const BackupFormatError &error) {
        out.error = error.message;
    }
    return out;
}

QStringList orderedBackupSections(const QSet<QString> &selected)
{
    QStringList out;
    // Walking the canonical list gives the set an order and drops keys that are not restorable.
    for (const QString &key : BackupSections::restorable())
        if (selected.contains(key))
            out.append(key);
    return out;
}

QByteArray backupRestoreBody(const QByteArray &fileBytes, const QStringList &sections)
{
    // A byte-order mark is tolerated at the start of a file but would be invalid JSON in the
    // middle of the request.
    const QByteArray document = fileBytes.startsWith(kBom) ? fileBytes.mid(kBom.size()) : fileBytes;
    Json keys = Json::array();
    for (const QString &key : sections)
        keys.push_back(key.toStdString());
    QByteArray body;
    body.reserve(document.size() + 64);
    // The text is joined, not parsed and dumped, giving {"backup":{…},"sections":["settings"]}.
    // The bytes must already have passed readRestoreFile, as nothing here checks that they form
    // one JSON value.
    body += "{\"backup\":";
    body += document;
    body += ",\"sections\":";
    body += dumpJson(keys);
    body += '}';
    return body;
}

QStringList restoreResultLines(const QStringList &sections, const SectionCounts &restored)
{
    QStringList lines;
    for (const QString &key : sections) {
        QString outcome;
        if (key == QLatin1String("settings")) {
            outcome = tr("已還原");
        } else {
            // A section missing from the counts and one with an empty summary read the same: it
            // was restored to nothing.
            const TableCounts *counts = findSection(restored, key);
            outcome = counts ? BackupSections::summary(key, *counts) : QString();
            if (outcome.isEmpty())
                outcome = tr("已清空（備份裡沒有資料）");
        }
        lines.append(BackupSections::label(key) + tr("：") + outcome);
    }
    return lines;
}

} // namespace tovalia

/*
 * Checks the rules for backup files: which service versions and errors count as supported, where a
 * downloaded file is placed, which bytes the reader accepts, and how the restore request and its
 * result lines are built. The placement tests make a download with partial(), hand its path to
 * placeBackupFile() and look at the returned path, contents and permissions. The reading tests
 * mostly go through rejection(), which turns the reader's exception into a text that is empty on
 * success. The tests share no state but the counter in partial(), so each can run alone.
 */
#include "core/api_exception.h"
#include "models/setup/backup_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A file that cannot be opened gives the same empty result as an empty file, so the tests compare
// against contents that are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns only from this helper. The calling test is marked as failed but goes on with its
// next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// On Unix, Qt also reports the ReadUser and WriteUser flags for the current user. The mask drops
// them, as the exact comparison with kOwnerOnly would fail otherwise. Execute bits of group and
// others are not looked at.
QFileDevice::Permissions permissionsOf(const QString &path)
{
    return QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther);
}

// A downloaded backup as the download leaves it: an owner-only file in `dir`.
QString partial(const QString &dir, const QByteArray &bytes)
{
    // Counts over the whole process, so two downloads in one folder get different names,
    // .download-1.part and then .download-2.part, and the NewOnly open below does not meet an
    // earlier file.
    static int n = 0;
    const QString path = dir + u"/.download-"_s + QString::number(++n) + u".part"_s;
    QFile f(path);
    // The permissions are given at creation, so the file is at no moment open to others. A failed
    // open gives an empty path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {};
    f.write(bytes);
    return path;
}

// Returns the message of a refused file and an empty string for an accepted one. Only
// BackupFormatError is caught; another exception would fail the test.
QString rejection(const QByteArray &bytes)
{
    try {
        readBackupFileBytes(bytes, bytes.size(), u"b.json"_s);
        return {};
    } catch (const BackupFormatError &e) {
        return e.message;
    }
}

} // namespace

class TestBackupPageRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The flag wins over the version: 0.12.0 is refused once tooOld is set, while an empty version
    // passes without it. The limit lies between 0.6.9 and 0.7.0, and 0.12.1 shows that the parts
    // are compared as numbers, since as text it would sort before 0.7.0.
    void versionGate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("tooOld");
        QTest::addColumn<bool>("supported");
        QTest::newRow("empty") << QString() << false << true;
        QTest::newRow("0.7.0") << u"0.7.0"_s << false << true;
        QTest::newRow("0.12.1") << u"0.12.1"_s << false << true;
        QTest::newRow("0.6.9") << u"0.6.9"_s << false << false;
        QTest::newRow("empty, not found") << QString() << true << false;
        QTest::newRow("new, not found") << u"0.12.0"_s << true << false;
    }
    void versionGate()
    {
        QFETCH(QString, version);
        QFETCH(bool, tooOld);
        QFETCH(bool, supported);
        QCOMPARE(backupSupported(version, tooOld), supported);
    }

    void failureTexts()
    {
        const ApiException forbidden(u"forbidden"_s, u"權限不足"_s, 403);
        QCOMPARE(backupErrorText(forbidden), u"只有店主可以備份與還原"_s);
        QVERIFY(!backupEndpointMissing(forbidden));
        const ApiException other(u"busy"_s, u"服務忙碌"_s, 500);
        QCOMPARE(backupErrorText(other), u"服務忙碌"_s);
        QCOMPARE(backupErrorText(NetworkException(u"無法連線"_s)), u"無法連線"_s);
        // Both the code and the status must match: the two lines after this one change one of them
        // each, and neither counts as a missing endpoint.
        QVERIFY(backupEndpointMissing(ApiException(u"not_found"_s, u"找不到"_s, 404)));
        QVERIFY(!backupEndpointMissing(ApiException(u"not_found"_s, u"找不到"_s, 200)));
        QVERIFY(!backupEndpointMissing(ApiException(u"gone"_s, u"找不到"_s, 404)));
    }

    // A downloaded backup goes where it was chosen under a name with ".json" (any case kept), as
    // a new file: a name taken already, also one the panel confirmed, moves on to the next free
    // one and the file there stays as it was; every file is owner-only and the download's own
    // file is gone.
    void placesWhereChosen()
    {
        QTemporaryDir dir;
        QTemporaryDir downloads;
        const QString folder = dir.path();

        const QString first = partial(downloads.path(), "{\"a\":1}");
        NewFileResult r = placeBackupFile(first, folder + u"/備份"_s, downloads.path());
        QVERIFY(!r.error);
        QCOMPARE(r.path, folder + u"/備份.json"_s);
        QCOMPARE(readAll(r.path), QByteArray("{\"a\":1}"));
        QCOMPARE(permissionsOf(r.path), kOwnerOnly);
        QVERIFY(!QFile::exists(first));

        // The same chosen name again: 備份.json is taken by the first file, so the number goes
        // between the name and the suffix.
        r = placeBackupFile(partial(downloads.path(), "{\"a\":2}"), folder + u"/備份"_s, downloads.path());
        QCOMPARE(r.path, folder + u"/備份-2.json"_s);
        QCOMPARE(readAll(folder + u"/備份.json"_s), QByteArray("{\"a\":1}"));
        QCOMPARE(permissionsOf(r.path), kOwnerOnly);

        r = placeBackupFile(partial(downloads.path(), "{}"), folder + u"/x.JSON"_s, downloads.path());
        QCOMPARE(r.path, folder + u"/x.JSON"_s);

        // A name the panel confirmed over a file there: that file is left alone.
        writeFile(folder + u"/old.json"_s, "old content");
        r = placeBackupFile(partial(downloads.path(), "{\"new\":true}"), folder + u"/old.json"_s, downloads.path());
        QCOMPARE(r.path, folder + u"/old-2.json"_s);
        QCOMPARE(readAll(folder + u"/old.json"_s), QByteArray("old content"));
        QCOMPARE(readAll(r.path), QByteArray("{\"new\":true}"));
        QCOMPARE(permissionsOf(r.path), kOwnerOnly);
        // The names made by partial() start with a dot, so without QDir::Hidden a download left
        // behind would go unnoticed.
        QVERIFY(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void unwritableFolderGoesToDownloads()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        QTemporaryDir downloads;
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Both names end up as 備份.json, and in the second round the first file already has that
        // name in the downloads folder. That is why only the start of the file name is checked.
        for (const QString &name : {u"備份"_s, u"備份.json"_s}) {
            const NewFileResult r = placeBackupFile(partial(downloads.path(), "{}"), dir.path() + u'/' + name, downloads.path());
            QVERIFY(!r.error);
            QCOMPARE(QFileInfo(r.path).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
            QVERIFY(QFileInfo(r.path).fileName().startsWith(u"備份"_s));
            QCOMPARE(permissionsOf(r.path), kOwnerOnly);
        }
        QFile::setPermissions(dir.path(), kOwnerOnly | QFileDevice::ExeOwner);
    }

    void aMissingFolderGoesToDownloads()
    {
        QTemporaryDir downloads;
        // Not even root can create a folder under /proc, so the target stays missing whoever runs
        // the test.
        const NewFileResult r = placeBackupFile(partial(downloads.path(), "{}"), u"/proc/no-such-folder/備份"_s, downloads.path());
        QVERIFY(!r.error);
        QCOMPARE(r.path, downloads.path() + u"/備份.json"_s);
    }

    // Another volume takes no link: the backup is copied there, owner-only, and the download's
    // own file removed.
    void anotherVolumeTakesACopy()
    {
        QTemporaryDir downloads;
        const QString shm = u"/dev/shm"_s;
        if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable())
            QSKIP("no second volume to copy to");
        QTemporaryDir other(shm + u"/backup-place-XXXXXX"_s);
        QVERIFY(other.isValid());
        // 3,145,728 filler bytes and 14 bytes of JSON around them, enough to show a copy that
        // stops after its first block.
        const QByteArray bytes = "{\"padding\":\"" + QByteArray(3 << 20, 'x') + "\"}";
        const QString from = partial(downloads.path(), bytes);
        const NewFileResult r = placeBackupFile(from, other.filePath(u"備份.json"_s), downloads.path());
        QVERIFY(!r.error);
        QCOMPARE(r.path, other.filePath(u"備份.json"_s));
        QCOMPARE(readAll(r.path), bytes);
        QCOMPARE(permissionsOf(r.path), kOwnerOnly);
        QVERIFY(!QFile::exists(from));
    }

    void readsTheFileAsItIs()
    {
        const QByteArray good = "{\"format\":\"brisel-backup\",\"version\":1,\"sections\":[\"replies\"]}";
        QCOMPARE(rejection(good), QString());
        // Not UTF-8: not JSON, rather than a text with replaced characters.
        QByteArray bad = good;
        bad.insert(bad.indexOf("replies") - 1, "\"x\":\"\xC3\x28\",");
        QCOMPARE(rejection(bad), u"這不是備份檔：檔案內容不是 JSON 格式。"_s);
        QCOMPARE(rejection(QByteArray()), u"這不是備份檔：檔案內容不是 JSON 格式。"_s);
        // The text is checked a megabyte at a time: a character across two pieces is one character.
        QByteArray big = good.chopped(1) + ",\"pad\":\"";
        // Fills up to 1,048,575 bytes, so the first of the three UTF-8 bytes of 小 is the last byte
        // of the first megabyte and the other two open the next piece.
        big += QByteArray((1 << 20) - big.size() - 1, 'x') + "小\"}";
        QCOMPARE(rejection(big), QString());
        QByteArray bigBad = big;
        // 0xC3 announces a second byte and 0x28 cannot be one. The pair lies across the same
        // boundary, so the fault shows only if the check carries its state from one piece to the
        // next.
        bigBad.replace("小", "\xC3\x28");
        QCOMPARE(rejection(bigBad), u"這不是備份檔：檔案內容不是 JSON 格式。"_s);
        // The three bytes of the byte order mark are skipped. The size is the 99 passed in, not
        // the length of the bytes.
        const BackupFile file = readBackupFileBytes("\xEF\xBB\xBF" + good, 99, u"b.json"_s);
        QCOMPARE(file.sections, QStringList{u"replies"_s});
        QCOMPARE(file.size, 99);
    }

    // A file is one JSON document as a whole: a NUL byte after a valid one would otherwise pass,
    // and the restore would then send a body that is no JSON.
    void aFileWithBytesAfterTheDocumentIsRefused_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("accepted");
        // The length is given because a QByteArray built from a plain C string ends at the first
        // NUL, which would leave this tail empty.
        QTest::newRow("NUL then members") << QByteArray("\0,\"x\":1}", 8) << false;
        QTest::newRow("NUL") << QByteArray(1, '\0') << false;
        QTest::newRow("garbage") << QByteArray("garbage") << false;
        QTest::newRow("newline") << QByteArray("\r\n") << true;
    }
    void aFileWithBytesAfterTheDocumentIsRefused()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, accepted);
        const QByteArray file =
            "{\"format\":\"brisel-backup\",\"version\":1,\"sections\":[\"replies\"]}" + tail;
        QCOMPARE(rejection(file), accepted ? QString() : u"這不是備份檔：檔案內容不是 JSON 格式。"_s);
        // The line end stays inside the request text, so an accepted file must also give a body
        // that parses.
        if (accepted)
            QVERIFY(parseJsonObject(backupRestoreBody(file, {u"replies"_s})));
    }

    // The file's own text goes out: numbers beyond 64 bits and escapes stay as written.
    void restoreBodyCarriesTheFileText()
    {
        const QByteArray file = "\xEF\xBB\xBF{ \"format\": \"brisel-backup\", \"n\": 123456789012345678901234567890,"
                                " \"t\": \"\\u00e9\\/\" }\n";
        const QByteArray body = backupRestoreBody(file, {u"settings"_s, u"richmenu"_s});
        // The body is put together as text: only the three bytes of the byte order mark go, while
        // the spaces and the final newline stay. Parsing and writing again would turn the 30-digit
        // number into a rounded double and rewrite the escapes.
        QCOMPARE(body, "{\"backup\":" + file.mid(3) + ",\"sections\":[\"settings\",\"richmenu\"]}");
        const auto parsed = parseJsonObject(body);
        QVERIFY(parsed);
        QCOMPARE(jsonString(member(member(*parsed, "backup"), "format")), u"brisel-backup"_s);
    }

    void sectionsInCanonicalOrder()
    {
        // The result follows a fixed order whatever the input order, and "history" is left out.
        QCOMPARE(orderedBackupSections({u"customers"_s, u"settings"_s, u"richmenu"_s, u"history"_s}),
                 (QStringList{u"settings"_s, u"richmenu"_s, u"customers"_s}));
    }

    void resultLines_data()
    {
        // A count of 0 reads as restored for the settings but as emptied for the rich menus. A
        // count may come as text, so "1340" becomes 1,340, and the bare 7 for the customers gives
        // no named count and reads as emptied.
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QByteArray>("restored");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("settings") << QStringList{u"settings"_s} << QByteArray("{\"settings\":{\"config\":0}}")
                                  << QStringList{u"設定：已還原"_s};
        QTest::newRow("empty rich menus") << QStringList{u"richmenu"_s}
                                          << QByteArray("{\"richmenu\":{\"rich_menu_groups\":0}}")
                                          << QStringList{u"圖文選單：已清空（備份裡沒有資料）"_s};
        QTest::newRow("counts") << QStringList{u"knowledge"_s, u"customers"_s}
                                << QByteArray("{\"knowledge\":{\"kb_docs\":12,\"faqs\":\"1340\"},\"customers\":7}")
                                << QStringList{u"知識庫與待補充問題：12 份文件、1,340 則常見問答"_s,
                                               u"顧客名冊：已清空（備份裡沒有資料）"_s};
    }
    void resultLines()
    {
        QFETCH(QStringList, sections);
        QFETCH(QByteArray, restored);
        QFETCH(QStringList, lines);
        QCOMPARE(restoreResultLines(sections, readSectionCounts(*parseJson(restored))), lines);
    }
};

// No test needs a display, so a QCoreApplication is enough. Q_OBJECT in a .cpp file needs the moc
// output included after the class.
QTEST_GUILESS_MAIN(TestBackupPageRules)
#include "tst_backup_rules.moc"

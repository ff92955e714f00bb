/*
 * Checks how a backup file's text is accepted or refused, and the words, counts and file names
 * made from it, all in memory without a server or a window. doc() builds a text from a minimal
 * valid document, and rejection() turns the error thrown by the parser into a plain message, so
 * accepted and refused texts can share one table. Accepted files are then looked at member by
 * member. The remaining tables feed JSON straight to the functions for summaries and names, with
 * fixed times so that the results can be compared exactly.
 */
#include "models/setup/backup_file.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The four refusals follow the stages of the check: the text is not JSON, the JSON is not a
// backup, its version is too new, or nothing in it can be restored. They are compared word for
// word, so a change to a message has to be made here as well.
const QString kNotJson = u"這不是備份檔：檔案內容不是 JSON 格式。"_s;
const QString kNotBackup = u"這不是Tovalia的備份檔，請選擇「下載備份檔」存下的 .json 檔。"_s;
const QString kTooNew = u"這個備份檔來自較新版本的 App 或雲端客服，請先更新後再還原。"_s;
const QString kNothing = u"備份檔裡沒有可以還原的項目。"_s;

// A backup document with `extra` members over a minimal valid one.
QString doc(const Json &extra = Json::object())
{
    Json d = {{"format", "brisel-backup"}, {"version", 1}, {"sections", {"settings"}}};
    // A member in `extra` replaces the one of the same name. Giving nullptr writes a null and does
    // not remove the member.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d[it.key()] = it.value();
    return QString::fromUtf8(dumpJson(d));
}

// The message of the format error `text` gives, or empty when it is accepted.
QString rejection(const QString &text)
{
    // Only the format error is caught. Any other exception leaves the function and fails the test.
    try {
        BackupFile::parse(text, std::nullopt, u"b.json"_s);
        return {};
    } catch (const BackupFormatError &e) {
        return e.message;
    }
}

} // namespace

class TestBackupFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksTheFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("valid") << doc() << QString();
        QTest::newRow("not json") << u"{\"format\": "_s << kNotJson;
        QTest::newRow("plain text") << u"hello"_s << kNotJson;
        // Valid JSON that is not an object gets the message about the wrong file, not the one
        // about the syntax.
        QTest::newRow("an array") << u"[1,2]"_s << kNotBackup;
        QTest::newRow("other format") << u"{\"format\":\"x\"}"_s << kNotBackup;
        QTest::newRow("no format") << doc({{"format", nullptr}}) << kNotBackup;
        QTest::newRow("version text 1") << doc({{"version", "1"}}) << QString();
        // The fraction is cut off, so 1.9 counts as version 1.
        QTest::newRow("version 1.9") << doc({{"version", 1.9}}) << QString();
        QTest::newRow("version absent") << doc({{"version", nullptr}}) << QString();
        // A version that cannot be read, like a null or negative one, does not block the file.
        // Only a number above 1 does.
        QTest::newRow("version unreadable") << doc({{"version", "v2"}}) << QString();
        QTest::newRow("version negative") << doc({{"version", -5}}) << QString();
        QTest::newRow("version 2") << doc({{"version", 2}}) << kTooNew;
        QTest::newRow("version text 2") << doc({{"version", "2"}}) << kTooNew;
        QTest::newRow("version 2.0") << doc({{"version", 2.0}}) << kTooNew;
        // Far beyond a 64-bit integer, so it has to be recognised as large without a plain
        // conversion, whose result would be undefined.
        QTest::newRow("version beyond integers") << doc({{"version", 1e300}}) << kTooNew;
        // The largest unsigned 64-bit value. Taken as signed it would turn into -1 and pass like
        // the -5 above.
        QTest::newRow("version unsigned beyond") << doc({{"version", 18446744073709551615ULL}}) << kTooNew;
        // Leading zeros do not count, however long the text: this one is 2 and refused, while the
        // next one, with blanks around it, is 1 and accepted.
        QTest::newRow("version long text") << doc({{"version", "000000000000000000000000000000002"}}) << kTooNew;
        QTest::newRow("version long text one") << doc({{"version", " 0000000000000000000000000000001 "}}) << QString();
        // The history is a known section but not one that can be restored, so a file with nothing
        // else has nothing to offer.
        QTest::newRow("only history") << doc({{"sections", {"history"}}}) << kNothing;
        QTest::newRow("sections not a list") << doc({{"sections", "settings"}}) << kNothing;
        QTest::newRow("unknown sections") << doc({{"sections", {"foo", 3}}}) << kNothing;
    }
    void checksTheFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(rejection(text), error);
    }

    void readsTheAcceptedFile()
    {
        const QString text = doc({{"sections", {"history", "customers", "settings", "customers"}},
                                  {"counts",
                                   {{"customers", {{"customers", "1234"}, {"contacts", 2.7}, {"tags", "x"}}},
                                    {"booking", {{"bookings", 9}}},
                                    {"odd", 5}}},
                                  {"created_at", "1700000000"},
                                  {"shop_name", "小島咖啡"},
                                  {"worker_version", "0.12.0"},
                                  {"history", {{"messages", Json::array()}}}});
        const BackupFile f = BackupFile::parse(text, std::nullopt, u"a.json"_s);
        // The history is dropped, the repeated customers count once, and the order is that of
        // BackupSections::restorable(), not that of the file.
        QCOMPARE(f.sections, (QStringList{u"settings"_s, u"customers"_s}));
        QCOMPARE(f.fileName, u"a.json"_s);
        // With no size given, it is the length in UTF-8 bytes. The Chinese shop name makes that
        // more than the number of characters.
        QCOMPARE(f.size, qint64(text.toUtf8().size()));
        QCOMPARE(f.shopName, u"小島咖啡"_s);
        QCOMPARE(f.workerVersion, u"0.12.0"_s);
        QCOMPARE(f.createdAt, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000)));
        // Counts as listed; a section in "counts" but not in "sections" is no section of the file.
        QCOMPARE(f.counts.size(), 2);
        QVERIFY(findSection(f.counts, u"booking"_s));
        // Text is read as a number, 2.7 is cut to 2 and unreadable text becomes 0, with the tables
        // kept in their order.
        QCOMPARE(findSection(f.counts, u"customers"_s)->tables,
                 (QList<std::pair<QString, qint64>>{{u"customers"_s, 1234}, {u"contacts"_s, 2}, {u"tags"_s, 0}}));
        QVERIFY(!findSection(f.counts, u"settings"_s));

        // A size that is given wins over the length of the text. A creation time of 0, or a
        // negative one below, means unknown and not 1970.
        const BackupFile sized = BackupFile::parse(doc({{"created_at", 0}, {"counts", "x"}}), 42, u"b.json"_s);
        QCOMPARE(sized.size, qint64(42));
        QVERIFY(!sized.createdAt);
        QVERIFY(sized.counts.isEmpty());
        QVERIFY(sized.shopName.isEmpty());
        QVERIFY(!BackupFile::parse(doc({{"created_at", -3}}), 1, u"c"_s).createdAt);
    }

    void sectionWords()
    {
        QCOMPARE(BackupSections::restorable(), (QStringList{u"settings"_s, u"knowledge"_s, u"replies"_s,
                                                            u"richmenu"_s, u"booking"_s, u"customers"_s}));
        QCOMPARE(BackupSections::label(u"booking"_s), u"預約"_s);
        QCOMPARE(BackupSections::detail(u"richmenu"_s), u"還原後是草稿，需要重新發布到 LINE"_s);
        // The history has words of its own although it is not among the restorable sections.
        QCOMPARE(BackupSections::label(u"history"_s), u"對話與群發紀錄"_s);
        QCOMPARE(BackupSections::detail(u"history"_s), u"只有換帳號搬移時才會包含"_s);
        QCOMPARE(BackupSections::icon(u"history"_s), BackupSectionIcon::forum);
        // An unknown section is shown under its own key, with no detail and the folder icon.
        QCOMPARE(BackupSections::label(u"misc"_s), u"misc"_s);
        QVERIFY(BackupSections::detail(u"misc"_s).isEmpty());
        QCOMPARE(BackupSections::icon(u"misc"_s), BackupSectionIcon::folder);
    }

    void summary_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Json>("counts");
        QTest::addColumn<QString>("text");
        QTest::newRow("customers") << u"customers"_s << Json{{"customers", 1234}, {"contacts", 0}, {"tags", 5}}
                                   << u"1,234 位顧客"_s;
        QTest::newRow("in the listed order") << u"knowledge"_s << Json{{"faqs", 340}, {"kb_docs", 12}}
                                             << u"340 則常見問答、12 份文件"_s;
        // The settings are described by fixed words instead of a number, and a count of 0 gives no
        // text at all.
        QTest::newRow("settings without config") << u"settings"_s << Json{{"config", 0}} << QString();
        QTest::newRow("settings with config") << u"settings"_s << Json{{"config", 1}} << u"全部設定"_s;
        QTest::newRow("nothing listed") << u"booking"_s << Json{{"other", 3}} << QString();
        QTest::newRow("history") << u"history"_s << Json{{"conversations", 1200000}, {"messages", 3}}
                                 << u"1,200,000 段對話、3 則訊息"_s;
    }
    void summary()
    {
        QFETCH(QString, key);
        QFETCH(Json, counts);
        QFETCH(QString, text);
        // The counts go through the same reader as a file's, so the summary gets the form it meets
        // in use.
        const SectionCounts read = readSectionCounts(Json{{key.toStdString(), counts}});
        QCOMPARE(BackupSections::summary(key, read.first().second), text);
    }

    void fileNames_data()
    {
        QTest::addColumn<Json>("backup");
        QTest::addColumn<QString>("workspaceShop");
        QTest::addColumn<QString>("shopPart");
        QTest::newRow("cleaned") << Json{{"shop_name", "  a/b:c*?  "}} << u"ws"_s << u"abc"_s;
        QTest::newRow("every removed character")
            << Json{{"shop_name", "\\/:*?\"<>|\n\r\t 店 \t"}} << QString() << u"店"_s;
        // Only question marks and blanks, so nothing is left after cleaning. The workspace's shop
        // name steps in and is cleaned by the same rules.
        QTest::newRow("empty after cleaning") << Json{{"shop_name", " ?? "}} << u" 湖畔/店 "_s << u"湖畔店"_s;
        QTest::newRow("nothing at all") << Json::object() << u" : "_s << u"店家"_s;
        QTest::newRow("fifty cut to forty") << Json{{"shop_name", std::string(50, 'x')}} << QString()
                                            << QString(40, u'x');
        // 39 letters and then a character outside the basic plane: it is kept whole.
        QTest::newRow("pair at the cut") << Json{{"shop_name", (QString(39, u'x') + u"𠮷𠮷"_s).toStdString()}}
                                         << QString() << QString(39, u'x') + u"𠮷"_s;
        // The limit counts whole characters. Each of these takes two UTF-16 units, so 45 of them
        // are 90 units and the 40 kept are 80.
        QTest::newRow("forty pairs") << Json{{"shop_name", QString(45, u'x').replace(u"x"_s, u"𠮷"_s).toStdString()}}
                                     << QString() << QString(40, u'x').replace(u"x"_s, u"𠮷"_s);
    }
    void fileNames()
    {
        QFETCH(Json, backup);
        QFETCH(QString, workspaceShop);
        QFETCH(QString, shopPart);
        // The 59 seconds neither appear in the name nor round the minute up: it stays 0304.
        const QDateTime at(QDate(2025, 1, 2), QTime(3, 4, 59));
        QCOMPARE(preMoveBackupFileName(backup, workspaceShop, at),
                 u"Tovalia-搬移前備份_"_s + shopPart + u"_20250102-0304.json"_s);
        QCOMPARE(backupFileName(backup, workspaceShop, QString(), at),
                 u"Tovalia-備份_"_s + shopPart + u"_20250102-0304.json"_s);
    }

    void backupPageNameFallsBackToTheWorkspace()
    {
        const QDateTime at(QDate(2025, 1, 2), QTime(3, 4));
        // Without any shop name, the workspace named in the backup comes first, then the id passed
        // in, and the general word for a shop last.
        QCOMPARE(backupFileName(Json{{"workspace", "ws-9"}}, QString(), u"ws-1"_s, at),
                 u"Tovalia-備份_ws-9_20250102-0304.json"_s);
        QCOMPARE(backupFileName(Json::object(), QString(), u"ws-1"_s, at), u"Tovalia-備份_ws-1_20250102-0304.json"_s);
        QCOMPARE(backupFileName(Json::object(), QString(), QString(), at), u"Tovalia-備份_店家_20250102-0304.json"_s);
    }
};

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backup_file.moc"

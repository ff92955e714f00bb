/*
 * Streams one member of a scripted reply into a file and compares the file, the result and the
 * failure with what the reply should give. Most of the work is in fetch, which scripts the reply,
 * awaits the download into a new file, turns an exception into text and reads the file back; the
 * tests then compare the Read it returns. The last test calls the client directly, because it
 * needs a file that refuses bytes.
 */
#include "core/api_exception.h"
#include "core/paths.h"
#include "core/worker_api.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// A reply too large to hold, written into a file as it arrives, against the cloud service on
// 127.0.0.1: what the file holds, and how each failure of a reply is told.
class TestWorkerApiFile : public QObject, WorkspaceFixture {
    Q_OBJECT

    QTemporaryDir dir;

    // Gathers all outcomes of one download, so that a test can compare the file's content even
    // when the call failed.
    struct Read {
        StreamedObject object;
        QString failure; // "api <code> <message>" or "net <message>"; empty for none
        QByteArray file;
    };

    // Catches only the two kinds of failure a reply can cause here; any other exception goes on to
    // the test. `maxBytes` lets a row set a limit small enough to exceed.
    Read fetch(const FakeReply &reply, qint64 maxBytes = WorkerApi::kMaxDownloadBytes)
    {
        cloud->script(u"GET /v1/backup"_s, reply);
        // The counter lives across tests and gives each call a new name, out-1, out-2 and so on,
        // so no download finds bytes of an earlier one in the shared directory.
        static int n = 0;
        QFile file(dir.filePath(u"out-"_s + QString::number(++n)));
        Read out;
        if (!file.open(QIODevice::WriteOnly))
            return out;
        try {
            out.object = await(api->getObjectToFile(u"/v1/backup"_s, "backup"_ba, {"format"_ba, "shop_name"_ba}, &file,
                                                    std::chrono::seconds(30), maxBytes));
        } catch (const ApiException &e) {
            // Uses the plain message and not toString(), so the forbidden row expects the server's
            // "no" and not the text shown to users.
            out.failure = u"api "_s + e.code + u' ' + e.message;
        } catch (const NetworkException &e) {
            out.failure = u"net "_s + e.message;
        }
        // Closing writes out what QFile still buffers; read back before that, the file could look
        // cut short.
        file.close();
        QFile back(file.fileName());
        if (back.open(QIODevice::ReadOnly))
            out.file = back.readAll();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        signInTo(shopWorkspace());
    }
    void cleanup() { endWorkspace(); }

    void writesTheMember()
    {
        // The two short members are captured on the way; the long one makes the document over
        // 200,000 bytes.
        const QByteArray doc = "{\"format\":\"brisel-backup\",\"shop_name\":\"小島咖啡\",\"rows\":[\""
            + QByteArray(200000, 'x') + "\"]}";
        const Read read = fetch(FakeReply::raw("{\"ok\":true,\"backup\":" + doc + "}", 200, "application/json"));
        QCOMPARE(read.failure, QString());
        QVERIFY(read.object.found);
        QCOMPARE(read.file, doc);
        // Counts bytes and not characters: each Chinese character takes three in UTF-8.
        QCOMPARE(read.object.written, qint64(doc.size()));
        // Only the members asked for are captured; rows goes to the file alone.
        QCOMPARE(dumpJson(read.object.captured), QByteArray("{\"format\":\"brisel-backup\",\"shop_name\":\"小島咖啡\"}"));
    }

    // Each reply that is no whole backup is told as a reply read whole would be.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("found");
        const qint64 max = WorkerApi::kMaxDownloadBytes;
        QTest::newRow("forbidden") << 403 << QByteArray("{\"ok\":false,\"error\":\"forbidden\",\"message\":\"no\"}")
                                   << max << u"api forbidden no"_s << false;
        // The status is 200, but ok is false, so the reply is a refusal although it has a backup
        // member.
        QTest::newRow("refused at 200") << 200 << QByteArray("{\"ok\":false,\"error\":\"busy\",\"message\":\"忙碌\",\"backup\":{}}")
                                        << max << u"api busy 忙碌"_s << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>hi</html>") << max
                                  << u"api bad_response 雲端客服回應格式錯誤（200）"_s << false;
        // The envelope and the start of the member are sound and the fault shows only at `tru`,
        // after streaming may have begun.
        QTest::newRow("broken inside the member")
            << 200 << QByteArray("{\"ok\":true,\"backup\":{\"a\":tru}}") << max
            << u"api bad_response 雲端客服回應格式錯誤（200）"_s << false;
        // A string in place of the object is no failure: the call returns with `found` false and
        // writes nothing.
        QTest::newRow("member not an object") << 200 << QByteArray("{\"ok\":true,\"backup\":\"x\"}") << max << QString()
                                              << false;
        // The member alone has over 5000 bytes against a limit of 1000.
        QTest::newRow("over the limit") << 200 << "{\"ok\":true,\"backup\":{\"p\":\"" + QByteArray(5000, 'x') + "\"}}"
                                        << qint64(1000) << u"net 伺服器回應過大"_s << false;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, failure);
        QFETCH(bool, found);
        const Read read = fetch(FakeReply::raw(body, status, "application/json"), maxBytes);
        QCOMPARE(read.failure, failure);
        QCOMPARE(read.object.found, found);
        // A 200 reply that fails may have put part of the member into the file before the fault
        // was seen, so the file must be empty only for the other rows.
        if (status != 200 || failure.isEmpty())
            QVERIFY(read.file.isEmpty());
    }

    // A file that takes no more bytes stops the reply with the file's reason.
    void aFailedWriteStops()
    {
        // /dev/full is a Linux device that refuses each write as if the disk were full; other
        // systems skip the test.
        if (!QFileInfo::exists(u"/dev/full"_s))
            QSKIP("no /dev/full to write to");
        cloud->script(u"GET /v1/backup"_s, FakeReply::raw("{\"ok\":true,\"backup\":{\"p\":\"" + QByteArray(1 << 20, 'x') + "\"}}",
                                                          200, "application/json"));
        QFile full(u"/dev/full"_s);
        // Unbuffered, so that each write reaches the device and fails at once, not later when a
        // buffer is flushed.
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        bool writeFailed = false;
        try {
            await(api->getObjectToFile(u"/v1/backup"_s, "backup"_ba, {}, &full, std::chrono::seconds(30),
                                       WorkerApi::kMaxDownloadBytes));
        } catch (const FileWriteError &e) {
            // The error must also carry a reason, or the flag stays false.
            writeFailed = !e.message.isEmpty();
        }
        QVERIFY(writeFailed);
    }
};

QTEST_GUILESS_MAIN(TestWorkerApiFile)
#include "tst_worker_api_file.moc"

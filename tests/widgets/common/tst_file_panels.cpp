// The shared file panels and the capped reader: what a picked file reads as at and around its
// cap, what is refused without reading, and that a panel's answer never reaches a widget that is gone.
#include "widgets/common/file_panels.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <unistd.h>

using namespace tovalia;
using namespace Qt::StringLiterals;

// Writes small temporary files and reads them back through the capped reader, comparing error,
// size and bytes, then checks how a panel's answer travels. The reader tests need no panel, only
// paths, and cover content around the cap, paths that are not regular files and a file without
// read permission. The panel test installs a hook in place of the panel, keeps the callback it is
// handed and answers later, once with the asking widget alive and once after its destruction. That
// hook is shared by the whole process, so it is cleared after every test.
class TestFilePanels : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setFilePanel({}); }

    void readsWithinItsCap_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("cap");
        // An int rather than the error type, so that -1 can stand for a read that succeeded.
        QTest::addColumn<int>("error"); // -1: none
        QTest::addColumn<qint64>("size");

        QTest::newRow("under the cap") << QByteArray("abc") << qint64(4) << -1 << qint64(3);
        QTest::newRow("at the cap") << QByteArray("abcd") << qint64(4) << -1 << qint64(4);
        // Even when refused, the file's real size is reported: 5 for a cap of 4, with no bytes
        // handed over.
        QTest::newRow("one past the cap") << QByteArray("abcde") << qint64(4)
                                          << int(CappedFile::Error::tooLarge) << qint64(5);
        QTest::newRow("empty") << QByteArray() << qint64(4) << int(CappedFile::Error::empty) << qint64(0);
    }

    void readsWithinItsCap()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, cap);
        QFETCH(int, error);
        QFETCH(qint64, size);
        QTemporaryDir dir;
        QFile f(dir.filePath(u"a.bin"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered content; without it the reader could find a shorter file.
        f.close();

        const CappedFile read = readCappedFile(f.fileName(), cap);
        QCOMPARE(read.error ? int(*read.error) : -1, error);
        QCOMPARE(read.size, size);
        QCOMPARE(read.bytes, error == -1 ? content : QByteArray());
    }

    void refusesWhatIsNotARegularFile()
    {
        QTemporaryDir dir;
        // The device would supply bytes without end, so the expected answer is unreadable, not too
        // large: it is turned away for its kind, not for its length.
        for (const QString &path : {dir.path(), dir.filePath(u"missing.png"_s), u"/dev/zero"_s}) {
            const CappedFile read = readCappedFile(path, 1024);
            QVERIFY2(read.error == CappedFile::Error::unreadable, qPrintable(path));
            QVERIFY(read.bytes.isEmpty());
            QVERIFY(!read.denied);
        }
        // What exists gets a short reason; a missing file none.
        QCOMPARE(readCappedFile(dir.path(), 1024).reason, u"這是資料夾，不是檔案"_s);
        QCOMPARE(readCappedFile(u"/dev/zero"_s, 1024).reason, u"這不是一般檔案"_s);
        QCOMPARE(readCappedFile(dir.filePath(u"missing.png"_s), 1024).reason, QString());
    }

    void aFileTheSystemKeepsFromUsSaysSo()
    {
        if (::geteuid() == 0)
            QSKIP("running as root: every file can be read");
        QTemporaryDir dir;
        QFile f(dir.filePath(u"locked.png"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("png");
        f.close();
        // Leaves the owner write permission only, so opening for reading fails although the file
        // exists. Root ignores such bits, hence the skip above.
        QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
        const CappedFile read = readCappedFile(f.fileName(), 1024);
        QVERIFY(read.error == CappedFile::Error::unreadable);
        QVERIFY(read.denied);
        QVERIFY(!read.reason.isEmpty());
    }

    void theHookGetsTheRequestAndItsAnswerOnlyReachesALiveWidget()
    {
        FilePanelRequest seen;
        FilePanelCallback pending;
        // Keeps the callback instead of calling it, so the test decides when the answer arrives.
        // The lambda holds references to this test's locals and must not outlive them.
        setFilePanel([&](QWidget *, const FilePanelRequest &request, FilePanelCallback done) {
            seen = request;
            pending = std::move(done);
        });
        auto context = std::make_unique<QWidget>();
        QStringList answered{u"unset"_s};
        FilePanelRequest request;
        request.mode = FilePanelRequest::Mode::save;
        request.suggestedName = u"備份.json"_s;
        showFilePanel(context.get(), request, [&](QStringList paths) { answered = paths; });
        QCOMPARE(seen.mode, FilePanelRequest::Mode::save);
        QCOMPARE(seen.suggestedName, u"備份.json"_s);
        pending({u"/tmp/x.json"_s});
        QCOMPARE(answered, QStringList{u"/tmp/x.json"_s});

        // Back to the marker value, so that an answer wrongly delivered after the widget's
        // destruction would show as a change.
        answered = {u"unset"_s};
        showFilePanel(context.get(), request, [&](QStringList paths) { answered = paths; });
        context.reset();
        pending({u"/tmp/y.json"_s});
        QCOMPARE(answered, QStringList{u"unset"_s});
    }
};

QTEST_MAIN(TestFilePanels)
#include "tst_file_panels.moc"

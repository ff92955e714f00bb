#include "core/paths.h"
#include "fake_backup_service.h"
#include "models/setup/backup_controller.h"
#include "streaming_http_server.h"
#include "core/task_util.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Answers the controller's questions from queues and keeps what it was asked and told.
class ScriptedPrompts : public BackupPrompts {
public:
    QList<std::optional<QString>> paths;      // the save and the open panel, in order
    QList<std::optional<bool>> confirmations; // the restore question
    QStringList asked;                        // "save <name>", "open", "confirm <sections>"
    QStringList snacks;                       // "text" or "! text" for an error

    QCoro::Task<std::optional<QString>> chooseBackupPath(QString suggestedName) override
    {
        asked << u"save "_s + suggestedName;
        co_return paths.isEmpty() ? std::nullopt : paths.takeFirst();
    }
    QCoro::Task<std::optional<QString>> chooseRestoreFile() override
    {
        asked << u"open"_s;
        co_return paths.isEmpty() ? std::nullopt : paths.takeFirst();
    }
    QCoro::Task<std::optional<bool>> confirmRestore(QStringList sections) override
    {
        asked << u"confirm "_s + sections.join(u',');
        co_return confirmations.isEmpty() ? std::nullopt : confirmations.takeFirst();
    }
    void snack(const QString &text, bool error) override { snacks << (error ? u"! "_s : QString()) + text; }
};

const QByteArray kFile = "{\"format\":\"brisel-backup\",\"version\":1,\"shop_name\":\"小島咖啡\",\"sections\":[\"replies\",\"settings\"],"
                         "\"counts\":{\"settings\":{\"config\":1},\"replies\":{\"canned_replies\":3}}}";

} // namespace

// The backup page's decisions without a window, against the shop's cloud service on 127.0.0.1.
class TestBackupController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBackupService *backup = nullptr;
    ScriptedPrompts prompts;
    std::unique_ptr<BackupController> controller;
    QTemporaryDir home;
    QTemporaryDir files;
    QByteArray savedHome;

    void open(bool withScope = true)
    {
        signInTo(shopWorkspaceAt(u"0.12.1"_s));
        if (withScope)
            openScope();
        controller = std::make_unique<BackupController>(ws.get(), &prompts);
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return path;
    }
    // Everything in the Downloads folder, hidden files included (a download's own file).
    QStringList downloadsEntries() const
    {
        return QDir(downloadsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Picks `path` and waits until it was read.
    void pick(const QString &path)
    {
        prompts.paths << path;
        QSignalSpy changes(controller.get(), &BackupController::changed);
        startDetached(controller->pickFile(), "test pick");
        QVERIFY(waitUntil([&] { return changes.size() >= 2 && !controller->isReadingFile(); }, 60000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
    }
    void cleanupTestCase() { qputenv("HOME", savedHome); }
    void init()
    {
        QVERIFY(startCloud());
        backup = FakeBackupService::serve(*cloud);
        clock.set(QDateTime(QDate(2026, 12, 17), QTime(11, 5)));
        prompts = ScriptedPrompts();
    }
    void cleanup()
    {
        controller.reset();
        endWorkspace();
    }

    // The download through the scope's client: the name asked under, the file written, the snack.
    void downloadWritesTheChosenFile()
    {
        open();
        const QString chosen = files.filePath(u"備份.json"_s);
        prompts.paths << chosen;
        QVERIFY(await(controller->download()));
        QCOMPARE(prompts.asked, QStringList{u"save Tovalia-備份_小島咖啡_20261217-1105.json"_s});
        QCOMPARE(controller->savedPath(), std::optional<QString>(chosen));
        QCOMPARE(prompts.snacks, QStringList{u"已儲存備份檔：備份.json"_s});
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Json> saved = parseJson(file.readAll());
        QVERIFY(saved && isBackupDocument(*saved));
        QVERIFY(!controller->isDownloading());
    }

    // A backup of 40 MB is written into its file as it arrives, told as it goes: the file holds
    // the document whole, is readable by its owner alone, and nothing else is left behind.
    void largeBackupIsWrittenAsItArrives()
    {
        constexpr qint64 padding = 40LL * 1024 * 1024;
        backup->paddingBytes = padding;
        open();
        const QString chosen = files.filePath(u"大備份.json"_s);
        prompts.paths << chosen;
        QList<qint64> received;
        connect(controller.get(), &BackupController::progressChanged, this,
                [&] { received << controller->bytesReceived(); });
        QVERIFY(await(controller->download()));
        QCOMPARE(controller->savedPath(), std::optional<QString>(chosen));
        QVERIFY(received.size() > 10);
        QVERIFY(std::is_sorted(received.cbegin(), received.cend()));
        QVERIFY(received.last() > padding);
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Json> saved = parseJson(file.readAll());
        QVERIFY(saved && isBackupDocument(*saved));
        QCOMPARE(qint64(member(*saved, "padding").get_ref<const std::string &>().size()), padding);
        QCOMPARE(jsonString(member(*saved, "shop_name")), u"小島咖啡"_s);
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(downloadsEntries().isEmpty());
    }

    // A backup cut short in the middle: the failure is shown, no question is asked and no file
    // is left, not even part of one.
    void aFailureMidwayLeavesNothing()
    {
        StreamingHttpServer streaming(40LL * 1024 * 1024);
        streaming.prefix = "{\"ok\":true,\"backup\":{\"format\":\"brisel-backup\",\"version\":1,\"padding\":\"";
        streaming.suffix = "\"}}";
        streaming.cutAfter = 20LL * 1024 * 1024;
        streaming.path = "/v1/backup";
        QVERIFY(streaming.start());
        signInTo(deployedWorkspace(u"ws-1"_s, u"小島咖啡"_s, u"owner"_s, streaming.baseUrl().toString()));
        openScope();
        controller = std::make_unique<BackupController>(ws.get(), &prompts);
        qint64 seen = 0;
        connect(controller.get(), &BackupController::progressChanged, this,
                [&] { seen = controller->bytesReceived(); });
        QVERIFY(!await(controller->download()));
        QVERIFY2(seen > 0, qPrintable(controller->downloadError().value_or(u"-"_s)));
        QVERIFY(controller->downloadError());
        QVERIFY(controller->downloadError()->startsWith(u"無法下載備份："_s));
        QVERIFY(prompts.asked.isEmpty());
        QVERIFY(downloadsEntries().isEmpty());
        QVERIFY(!controller->isDownloading());
    }

    // The chosen name is taken (the panel said to replace it): the file there stays as it was and
    // the backup takes the next free name.
    void anExistingFileIsNotOverwritten()
    {
        open();
        const QString chosen = writeFile(u"我的備份.json"_s, "my own notes");
        prompts.paths << chosen;
        QVERIFY(await(controller->download()));
        QCOMPARE(controller->savedPath(), std::optional<QString>(files.filePath(u"我的備份-2.json"_s)));
        QCOMPARE(prompts.snacks, QStringList{u"已儲存備份檔：我的備份-2.json"_s});
        QFile mine(chosen);
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("my own notes"));
        QVERIFY(downloadsEntries().isEmpty());
    }

    // The save panel cancelled, or a reply that holds no backup: nothing is kept.
    void nothingKeptWithoutAFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("error");
        QTest::newRow("panel cancelled") << true << QString();
        QTest::newRow("no backup") << false << u"無法下載備份：雲端客服回傳的備份格式不正確"_s;
    }
    void nothingKeptWithoutAFile()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, error);
        open();
        if (!cancel)
            cloud->script(u"GET /v1/backup"_s, FakeReply::ok({{"backup", {{"format", "other"}}}}));
        prompts.paths << std::nullopt;
        QVERIFY(!await(controller->download()));
        QCOMPARE(controller->downloadError().value_or(QString()), error);
        QCOMPARE(prompts.asked.size(), cancel ? 1 : 0);
        QVERIFY(downloadsEntries().isEmpty());
    }

    // Without the shop's scope there is no client: nothing is sent, the failure is shown.
    void withoutAScopeNothingIsSent()
    {
        open(/*withScope=*/false);
        QVERIFY(!await(controller->download()));
        QVERIFY(controller->downloadError());
        QVERIFY(controller->downloadError()->startsWith(u"無法下載備份："_s));
        QCOMPARE(cloud->count(u"GET /v1/backup"_s), 0);
        QVERIFY(prompts.asked.isEmpty());
    }

    // A chosen file is read on a worker: the controller says it is reading, then shows the
    // checklist, all sections chosen; a file that is not one JSON document is refused before any
    // question.
    void pickingReadsTheFileAway_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("backup") << kFile << QString();
        QTest::newRow("NUL after the document")
            << kFile + QByteArray("\0,\"x\":1}", 8) << u"這不是備份檔：檔案內容不是 JSON 格式。"_s;
        QTest::newRow("no backup") << QByteArray("{\"format\":\"other\"}")
                                   << u"這不是Tovalia的備份檔，請選擇「下載備份檔」存下的 .json 檔。"_s;
    }
    void pickingReadsTheFileAway()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        open();
        prompts.paths << writeFile(u"b.json"_s, bytes);
        QList<bool> reading;
        connect(controller.get(), &BackupController::changed, this,
                [&] { reading << controller->isReadingFile(); });
        startDetached(controller->pickFile(), "test pick");
        QVERIFY(waitUntil([&] { return reading.size() >= 2 && !controller->isReadingFile(); }, 60000));
        QCOMPARE(reading, (QList<bool>{true, false}));
        if (error.isEmpty()) {
            QVERIFY(controller->file());
            QCOMPARE(controller->file()->sections, (QStringList{u"settings"_s, u"replies"_s}));
            QCOMPARE(controller->selected(), (QSet<QString>{u"settings"_s, u"replies"_s}));
            QCOMPARE(controller->file()->size, qint64(bytes.size()));
        } else {
            QVERIFY(!controller->file());
            QCOMPARE(controller->fileError(), std::optional<QString>(error));
            await(controller->restore());
            QCOMPARE(prompts.asked, QStringList{u"open"_s});
            QCOMPARE(cloud->count(u"POST /v1/backup/restore"_s), 0);
        }
    }

    // "Backup first": the backup is downloaded and saved, then the file's own text is restored.
    void restoreAfterABackupFirst()
    {
        open();
        pick(writeFile(u"b.json"_s, kFile));
        controller->toggle(u"settings"_s, false);
        prompts.confirmations << true;
        prompts.paths << files.filePath(u"先備份.json"_s);
        await(controller->restore());
        QCOMPARE(prompts.asked.mid(1), (QStringList{u"confirm replies"_s, u"save Tovalia-備份_小島咖啡_20261217-1105.json"_s}));
        QCOMPARE(cloud->count(u"GET /v1/backup"_s), 1);
        QCOMPARE(backup->restoredBody, "{\"backup\":" + kFile + ",\"sections\":[\"replies\"]}");
        QVERIFY(QFile::exists(files.filePath(u"先備份.json"_s)));
        QCOMPARE(controller->resultSections(), QStringList{u"replies"_s});
        QVERIFY(controller->result());
        QVERIFY(!controller->file());
        QCOMPARE(prompts.snacks.last(), u"還原完成"_s);
    }

    // The backup first is not saved (the panel cancelled, or the download failed): nothing is
    // restored and the file stays.
    void noBackupFirstNoRestore_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("snack");
        QTest::newRow("cancelled") << false << u"! 已取消還原：沒有下載目前資料的備份"_s;
        QTest::newRow("failed") << true << u"! 無法下載備份：服務忙碌"_s;
    }
    void noBackupFirstNoRestore()
    {
        QFETCH(bool, fails);
        QFETCH(QString, snack);
        open();
        pick(writeFile(u"b.json"_s, kFile));
        if (fails)
            cloud->script(u"GET /v1/backup"_s, FakeReply::error(500, u"busy"_s, u"服務忙碌"_s));
        prompts.confirmations << true;
        prompts.paths << std::nullopt;
        await(controller->restore());
        QCOMPARE(prompts.snacks.last(), snack);
        QCOMPARE(cloud->count(u"POST /v1/backup/restore"_s), 0);
        QVERIFY(controller->file());
        QVERIFY(!controller->isBusy());
    }

    // The controller ends while the backup is on its way: nothing is delivered, nothing crashes.
    void endingWhileDownloading()
    {
        open();
        cloud->script(u"GET /v1/backup"_s, FakeReply::ok({{"backup", backup->document}}).heldUntil(u"backup"_s));
        QPointer<BackupController> alive(controller.get());
        QCoro::Task<bool> running = controller->download();
        QVERIFY(waitUntil([&] { return cloud->count(u"GET /v1/backup"_s) == 1; }));
        controller.reset();
        cloud->release(u"backup"_s);
        QVERIFY(!await(std::move(running)));
        QVERIFY(alive.isNull());
        QVERIFY(prompts.asked.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBackupController)
#include "tst_backup_controller.moc"

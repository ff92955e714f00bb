// The move of a cloud service to another Cloudflare account, against two cloud fakes (the old and
// the new service) and the fake account server, over real HTTP.
#include "core/api_exception.h"
#include "core/workspace_controller.h"
#include "fake_backup_service.h"
#include "fake_cloud_service.h"
#include "models/setup/migration.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "workspace_json.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Ends each pause of the deployment drive as soon as it starts, so that a drive runs at once.
class StepPump : public QObject {
public:
    // Looks every millisecond whether the controller waits in its step timer and, if so, makes the
    // timer's call at once. While a request is under way the timer is not active and nothing is
    // called, so steps do not overlap.
    explicit StepPump(WorkspaceController *ws) : m_ws(ws)
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_ws && m_ws->stepTimer().isActive())
                m_ws->onStepTimer();
        });
        m_timer.start();
    }

private:
    // Becomes null when the controller is destroyed. cancelIsRefusedWhileSomethingRuns() resets
    // the controller while its first pump still ticks.
    QPointer<WorkspaceController> m_ws;
    QTimer m_timer;
};

const QString kOldAccount = u"舊帳號 A"_s;
const QString kNewAccount = u"B"_s;

// One entry of the account list that an authorisation covers. The names go in as UTF-8, which is
// what Json strings hold.
Json cfAccount(const char *id, const QString &name)
{
    return Json{{"id", id}, {"name", name.toStdString()}, {"oa_count", 1}, {"oa_max", 5}};
}

} // namespace

// The fixture supplies the account server, the sign-in, the network manager and the clock. init()
// builds fresh services and folders for each test and cleanup() takes the services down, so what a
// test scripts does not reach the next one.
class TestMigration : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> oldCloud;
    std::unique_ptr<FakeCloudService> newCloud;
    // Handles to the backup side of the two clouds, through which a test sets the answers and
    // reads what arrived. They are not deleted here and must not be used once cleanup() has reset
    // the clouds.
    FakeBackupService *oldService = nullptr;
    FakeBackupService *newService = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QTemporaryDir> config;
    QByteArray savedHome;
    QByteArray savedConfig;
    // Every call of the move, across the three services, in the order they arrived.
    QStringList calls;

    QString oldUrl() const { return oldCloud->baseUrl().toString(); }
    QString newUrl() const { return newCloud->baseUrl().toString(); }
    QString downloads() const { return home->filePath(u"Downloads"_s); }
    Json *serverWorkspace() { return server->workspaceOf(kShopOwnerEmail, u"ws-1"_s); }

    // Keeps the backup, migration and deployment calls and drops the rest, such as sign-in or GET
    // /v1/line, so that whole sequences can be compared. Cloud calls get a prefix, as in "old GET
    // /v1/backup"; account server calls such as "deploy_start" have none.
    void record(const QString &who, const QString &route)
    {
        if (route.contains(u"/v1/backup"_s) || route.contains(u"/v1/migrate/"_s) || route.startsWith(u"deploy_"_s))
            calls.append(who.isEmpty() ? route : who + u' ' + route);
    }

    // The owner of workspace ws-1 on the old service in account A, with `extra` over the record.
    void signIn(const Json &extra = Json::object())
    {
        Json record = deployedWorkspace(u"ws-1"_s, u"小島咖啡"_s, u"owner"_s, oldUrl());
        record["cf_account_id"] = "cf-a";
        record["cf_account_name"] = kOldAccount.toStdString();
        // Only top-level keys are replaced, each as a whole: an `extra` with "switching" sets that
        // entire object and leaves the other fields of the record alone.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record[it.key()] = it.value();
        // The sign-in has to be stored before the auth controller starts, as the workspace
        // controller then loads ws-1 through it.
        rememberSignIn(shopOwner(u"老闆"_s, {record}), u"ws-1"_s);
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
    }

    // Grants a Cloudflare authorisation over `accounts`.
    void authorize(const Json &accounts)
    {
        server->cfPlan.accounts = accounts;
        QVERIFY(await(ws->startCf()));
        // Makes one poll by hand instead of waiting for the timer. QTRY_COMPARE then runs the
        // event loop until the answer has arrived.
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), u"authorized"_s);
    }

    // The service already runs in A, which leaves B as the only possible target, so the move needs
    // no chooseTarget() call.
    void authorizeTwo() { authorize(Json::array({cfAccount("cf-a", kOldAccount), cfAccount("cf-b", kNewAccount)})); }

    // Returns when the move is finished or a step has failed; the caller tells the two apart with
    // finished() and failedStep(). The pump lives just for this call, so outside it the pauses
    // last their normal time.
    void runToEnd(MigrationController *m)
    {
        StepPump pump(ws.get());
        await(m->run());
    }

    QStringList downloadedFiles() const { return QDir(downloads()).entryList(QDir::Files); }

    // A fresh move into B that runs until the step after `failAt` would start, or to the end.
    MigrationController *freshMove()
    {
        // The authorisation comes first because the deploy step fails without one. The returned
        // pointer is the one active() gives, and the tests do not delete it.
        authorizeTwo();
        MigrationController *m = MigrationController::start(ws.get());
        runToEnd(m);
        return m;
    }

private Q_SLOTS:
    void initTestCase()
    {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
    }

    void cleanupTestCase()
    {
        qputenv("HOME", savedHome);
        // A null value means the variable was not set at all. Writing it back would leave it set
        // but empty, so it is removed instead.
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    void init()
    {
        QVERIFY(startAccountServer());
        // The server takes its time from the test clock, so the times in its records and those a
        // test computes from `clock` agree.
        server->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        oldCloud = std::make_unique<FakeCloudService>();
        newCloud = std::make_unique<FakeCloudService>();
        QVERIFY(oldCloud->start());
        QVERIFY(newCloud->start());
        oldService = FakeBackupService::serve(*oldCloud);
        newService = FakeBackupService::serve(*newCloud);
        // A deployment into B or C ends at the address of the one new cloud, which is how the
        // later steps reach it.
        server->accountWorkerUrls.insert(u"cf-b"_s, newUrl());
        server->accountWorkerUrls.insert(u"cf-c"_s, newUrl());
        calls.clear();
        // The recorders are connected after `calls` is emptied and before any test signs in, so
        // the list starts with the test's own first call.
        connect(oldCloud.get(), &FakeHttpServer::requestRecorded, this, [this](const QString &r) { record(u"old"_s, r); });
        connect(newCloud.get(), &FakeHttpServer::requestRecorded, this, [this](const QString &r) { record(u"new"_s, r); });
        connect(server.get(), &FakeHttpServer::requestRecorded, this, [this](const QString &r) { record({}, r); });

        home = std::make_unique<QTemporaryDir>();
        config = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid() && config->isValid());
        QVERIFY(QDir(home->path()).mkdir(u"Downloads"_s));
        // The move saves into the Downloads folder below HOME, so the test must not see the real
        // one. The empty XDG_CONFIG_HOME holds no user-dirs.dirs that could name another folder.
        qputenv("HOME", home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config->path().toUtf8());
    }

    void cleanup()
    {
        // The workspace controller goes first: it was built with pointers to the auth controller,
        // the network manager and the clock, and it talks to the servers stopped after it.
        ws.reset();
        oldCloud.reset();
        newCloud.reset();
        stopAccountServer();
    }

    void freshMoveSendsEveryCallInOrder()
    {
        signIn();
        oldService->document = FakeBackupService::sampleDocument(u"小島咖啡"_s);
        MigrationController *m = freshMove();
        QCOMPARE(MigrationController::active(), m);

        // The backup is read before anything is deployed, so a move that fails later already has
        // its copy. The fake deployment then takes five steps.
        QStringList expected = {u"old GET /v1/backup"_s, u"deploy_start"_s};
        for (int i = 0; i < 5; ++i)
            expected.append(u"deploy_step"_s);
        // The new service issues a key, the old one seals its secrets for that key, and the sealed
        // bundle is handed in after the data is restored. The old service is retired only when
        // both have arrived, and the account server closes the switch last.
        expected += QStringList{u"new POST /v1/migrate/begin"_s,   u"old POST /v1/migrate/export"_s,
                                u"new POST /v1/backup/restore"_s,  u"new POST /v1/migrate/import"_s,
                                u"old POST /v1/migrate/retire"_s,  u"deploy_switch_done"_s};
        QCOMPARE(calls, expected);

        // The query asks for the full backup, whose "history" section is then expected in the
        // restore.
        QCOMPARE(oldCloud->requestsFor(u"GET /v1/backup"_s).first().queryValue(u"full"_s), u"1"_s);
        QCOMPARE(server->requestsFor(u"deploy_start"_s).first().json->value("switch_account", false), true);
        QCOMPARE(jsonString((*server->requestsFor(u"deploy_start"_s).first().json)["account_id"]), u"cf-b"_s);
        QCOMPARE(*newCloud->requestsFor(u"POST /v1/migrate/begin"_s).first().json, Json::object());
        // The export must carry the key exactly as the new service issued it, as a JSON Web Key
        // with its "kid", not a rebuilt or shortened form.
        const Json issued = Json{{"kty", "OKP"}, {"crv", "X25519"}, {"kid", newService->issuedKeys.first().toStdString()}};
        QCOMPARE(*oldCloud->requestsFor(u"POST /v1/migrate/export"_s).first().json, Json({{"public_key", issued}}));
        // The whole backup goes back, every listed section with it, "history" included.
        QCOMPARE(newService->restoredBackup, oldService->document);
        QCOMPARE(newService->restoredSections, (QStringList{u"settings"_s, u"knowledge"_s, u"replies"_s, u"booking"_s,
                                                            u"customers"_s, u"history"_s}));
        // The bundle names the key it was sealed for. Equal ids show that the import belongs to
        // the key issued at the beginning of this move.
        QCOMPARE(jsonString(member(member(*newCloud->requestsFor(u"POST /v1/migrate/import"_s).first().json, "bundle"),
                                   "kid")),
                 newService->issuedKeys.first());
        QCOMPARE(oldService->retiredTo, newUrl());

        QVERIFY(m->finished());
        QVERIFY(!m->running());
        // The five steps are backup, deploy, data, secrets and retire, in the order they run.
        QCOMPARE(m->doneCount(), 5);
        QVERIFY(!m->failedStep());
        QCOMPARE(m->toAccountName(), kNewAccount);
        QCOMPARE(m->step(u"deploy"_s)->detail, u"已部署到「B」"_s);
        QCOMPARE(m->step(u"data"_s)->detail, u"已搬移 6 個項目"_s);
        QCOMPARE(m->step(u"secrets"_s)->detail, u"LINE 憑證已搬移，Webhook 已切到新網址並測試成功"_s);
        QCOMPARE(m->step(u"retire"_s)->detail, u"原本帳號「舊帳號 A」的雲端客服已停用"_s);
        QCOMPARE(m->restored().size(), 6);
        QVERIFY(m->retired() && m->secretsMoved());
        // The backup file is in Downloads, readable by its owner alone; nothing of it stays in memory.
        QCOMPARE(downloadedFiles().size(), 1);
        QVERIFY(m->backupPath());
        // Single flags are tested rather than the whole value, as Qt also reports flags for the
        // current user.
        const QFile::Permissions perms = QFile::permissions(*m->backupPath());
        QVERIFY(perms.testFlag(QFile::ReadOwner));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        // These three are needed only between steps. After a failure they may be kept for a retry,
        // but a finished move must drop the customer data and the key material.
        QVERIFY(!m->backup() && !m->publicKey() && !m->bundle());
        QVERIFY(!ws->workspace()->switching);
        QCOMPARE(ws->workspace()->workerUrl, std::optional<QString>(newUrl()));
        QCOMPARE(MigrationController::activeFor(ws.get()), nullptr); // no longer switching nor running
    }

    void backupStepSavesTheFile_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("detail");
        // The date and time come from the clock set below: 2025-01-02 03:04:30 gives
        // 20250102-0304, without the seconds. The expected text of the blocked row ends at the
        // opening bracket because the reason that follows depends on the system.
        QTest::newRow("free") << QString() << false << u"已存到「下載」資料夾：Tovalia-搬移前備份_abc_20250102-0304.json"_s;
        QTest::newRow("name taken")
            << u"Tovalia-搬移前備份_abc_20250102-0304.json"_s << false
            << u"已存到「下載」資料夾：Tovalia-搬移前備份_abc_20250102-0304-2.json"_s;
        QTest::newRow("unwritable") << QString() << true << u"備份已下載，但無法存到「下載」資料夾（"_s;
    }
    void backupStepSavesTheFile()
    {
        QFETCH(QString, taken);
        QFETCH(bool, blocked);
        QFETCH(QString, detail);
        clock.set(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 30)));
        signIn();
        // Spaces at the ends and characters that do not belong in a file name are taken out: this
        // name becomes "abc".
        oldService->document["shop_name"] = "  a/b:c*?  ";
        if (!taken.isEmpty()) {
            QFile f(QDir(downloads()).filePath(taken));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        // A plain file in place of the folder makes saving fail for every user, while removed
        // write permission would not stop root.
        if (blocked) {
            QVERIFY(QDir(downloads()).removeRecursively());
            QFile blocker(downloads());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // No Cloudflare authorisation: the backup is taken, the deployment cannot start.
        MigrationController *m = MigrationController::start(ws.get());
        runToEnd(m);
        const MigStep *backup = m->step(u"backup"_s);
        QCOMPARE(backup->status, MigStatus::done);
        QVERIFY2(backup->detail.startsWith(detail), qPrintable(backup->detail));
        // A backup that cannot be saved does not stop the move. The step is done with a warning,
        // no path is known, and the data stays in memory for the steps after it.
        QCOMPARE(backup->warning, blocked);
        QCOMPARE(m->backupPath().has_value(), !blocked);
        if (!taken.isEmpty()) {
            QFile earlier(QDir(downloads()).filePath(taken));
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        }
        QCOMPARE(m->failedStep()->key, u"deploy"_s);
        QCOMPARE(m->failedStep()->detail, u"Cloudflare 授權已失效，請按「重新連接 Cloudflare」後再重試這一步"_s);
        // The missing authorisation is noticed before a request is sent, so no deployment was
        // begun that would have to be undone.
        QCOMPARE(server->count(u"deploy_start"_s), 0);
        QVERIFY(!m->running());
        QVERIFY(m->backup()); // kept for the retry
    }

    // A full backup beyond a JSON reply's 32 MB is taken and saved like any other.
    void aLargeBackupIsTaken()
    {
        // 41,943,040 bytes, clearly above the limit whether 32 MB is counted in thousands or in
        // powers of two.
        constexpr qint64 padding = 40LL * 1024 * 1024;
        signIn();
        oldService->paddingBytes = padding;
        MigrationController *m = MigrationController::start(ws.get());
        runToEnd(m);
        const MigStep *backup = m->step(u"backup"_s);
        QCOMPARE(backup->status, MigStatus::done);
        QVERIFY(!backup->warning);
        QVERIFY(m->backup());
        // get_ref gives a reference to the string inside the document, so the 40 MB are not copied
        // just to measure them.
        QCOMPARE(qint64(member(*m->backup(), "padding").get_ref<const std::string &>().size()), padding);
        QVERIFY(m->backupPath());
        QVERIFY(QFileInfo(*m->backupPath()).size() > padding);
        QCOMPARE(m->failedStep()->key, u"deploy"_s);
    }

    // `failure` picks the setup in the test body and `stepKey` names the step that must stop. An
    // empty `detail` accepts whatever text the step shows, as long as there is one.
    void failedSteps_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stepKey");
        QTest::addColumn<QString>("detail");
        QTest::newRow("backup of another format") << u"format"_s << u"backup"_s << u"雲端客服回傳的備份格式不正確"_s;
        QTest::newRow("forbidden") << u"forbidden"_s << u"backup"_s << u"只有店主可以搬移雲端客服"_s;
        QTest::newRow("old address refused") << u"plain http"_s << u"backup"_s << QString();
        QTest::newRow("two other accounts") << u"two others"_s << u"deploy"_s << u"請選擇要搬到哪一個 Cloudflare 帳號"_s;
        QTest::newRow("expired twice") << u"expired twice"_s << u"secrets"_s << u"加密通道已過期，請重試"_s;
        QTest::newRow("begin without a key") << u"no key"_s << u"data"_s << QString();
    }
    void failedSteps()
    {
        QFETCH(QString, failure);
        QFETCH(QString, stepKey);
        QFETCH(QString, detail);
        Json extra = Json::object();
        // The recorded address of the old service is used in place of the workspace's own one, and
        // the backup step refuses it for being plain http.
        if (failure == u"plain http"_s)
            extra["switching"] = {{"from_worker_url", "http://old.example.com"}, {"from_account_name", "A"}};
        signIn(extra);
        if (failure == u"format"_s)
            oldService->document["format"] = "x";
        if (failure == u"forbidden"_s)
            oldCloud->script(u"GET /v1/backup"_s, FakeReply::error(403, u"forbidden"_s, u"權限不足"_s));
        // One refused import is answered with a new key and a second try; the second refusal ends
        // the step. That makes two begin and two import calls.
        if (failure == u"expired twice"_s)
            newService->importFailures = {u"migrate_expired"_s, u"migrate_expired"_s};
        // The key arrives as a text instead of an object. This stops the data step and not the
        // secrets step, because the key is requested before the restore.
        if (failure == u"no key"_s)
            newCloud->script(u"POST /v1/migrate/begin"_s, FakeReply::ok({{"public_key", "k"}}));
        // A is the current account and does not count, but B and C are both possible, so the move
        // asks for a choice instead of picking one.
        if (failure == u"two others"_s)
            authorize(Json::array({cfAccount("cf-a", kOldAccount), cfAccount("cf-b", kNewAccount),
                                   cfAccount("cf-c", u"C"_s)}));
        else
            authorizeTwo();
        MigrationController *m = MigrationController::start(ws.get());
        runToEnd(m);
        QVERIFY(m->failedStep());
        QCOMPARE(m->failedStep()->key, stepKey);
        if (!detail.isEmpty())
            QCOMPARE(m->failedStep()->detail, detail);
        else
            QVERIFY(!m->failedStep()->detail.isEmpty());
        QVERIFY(!m->running() && !m->finished());
        // All three backup failures come before anything was accepted, so there must be neither a
        // file in Downloads nor a document in memory.
        if (stepKey == u"backup"_s) {
            QVERIFY(downloadedFiles().isEmpty());
            QVERIFY(!m->backup());
        }
        if (failure == u"plain http"_s)
            QCOMPARE(m->fromWorkerUrl(), u"http://old.example.com"_s);
        if (failure == u"expired twice"_s) {
            QCOMPARE(newCloud->count(u"POST /v1/migrate/begin"_s), 2);
            QCOMPARE(newCloud->count(u"POST /v1/migrate/import"_s), 2);
            QVERIFY(!m->secretsMoved());
        }
    }

    void importRefusedOnceSealsAgain()
    {
        signIn();
        // A single refusal. A bundle can be opened only with the key it was sealed for, so begin,
        // export and import are all repeated, not the import alone.
        newService->importFailures = {u"migrate_decrypt"_s};
        MigrationController *m = freshMove();
        QVERIFY(m->finished());
        QCOMPARE(newCloud->count(u"POST /v1/migrate/begin"_s), 2);
        QCOMPARE(oldCloud->count(u"POST /v1/migrate/export"_s), 2);
        QCOMPARE(newCloud->count(u"POST /v1/migrate/import"_s), 2);
        // The new service saw two imports and took one, so the secrets were not stored twice.
        QCOMPARE(newService->importsTaken, 1);
        // The second import carries the bundle sealed for the second key.
        QCOMPARE(jsonString(member(member(*newCloud->requestsFor(u"POST /v1/migrate/import"_s).last().json, "bundle"),
                                   "kid")),
                 newService->issuedKeys.last());
    }

    void secretsOutcome_data()
    {
        QTest::addColumn<Json>("line");
        QTest::addColumn<QStringList>("imported");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("warning");
        // The warning is raised when the webhook could not be set or its test did not pass. The
        // moved keys alone do not raise it.
        QTest::newRow("test not passed")
            << Json{{"configured", true}, {"webhook_set", true}, {"test_ok", false}, {"detail", "X"}}
            << QStringList{u"ai_key_openai"_s}
            << u"LINE 憑證已搬移，Webhook 已切到新網址，但測試沒有通過（X）。完成後請到「LINE 連接」重新測試；OpenAI API key 已搬移"_s
            << true;
        // The keys are listed as Gemini and then OpenAI, but the text names OpenAI first: its
        // order does not depend on the reply.
        QTest::newRow("both keys and a passed test")
            << Json{{"configured", true}, {"webhook_set", true}, {"test_ok", true}}
            << QStringList{u"ai_key_gemini"_s, u"ai_key_openai"_s}
            << u"LINE 憑證已搬移，Webhook 已切到新網址並測試成功；OpenAI、Gemini API key 已搬移"_s << false;
        QTest::newRow("webhook not set") << Json{{"configured", true}, {"webhook_set", false}} << QStringList()
                                         << u"LINE 憑證已搬移，但無法自動設定 Webhook。完成後請到「LINE 連接」重新設定並測試"_s
                                         << true;
        // Only the boolean true counts as configured. The text "true" is read as no LINE
        // connection, so the webhook values next to it are ignored and no warning appears.
        QTest::newRow("configured as text") << Json{{"configured", "true"}, {"webhook_set", true}, {"test_ok", true}}
                                            << QStringList{u"ai_key_gemini"_s}
                                            << u"原本沒有連接 LINE，不需要切換 Webhook；Gemini API key 已搬移"_s << false;
    }
    void secretsOutcome()
    {
        QFETCH(Json, line);
        QFETCH(QStringList, imported);
        QFETCH(QString, detail);
        QFETCH(bool, warning);
        signIn();
        newService->line = line;
        newService->imported = imported;
        MigrationController *m = freshMove();
        QVERIFY(m->finished());
        QCOMPARE(m->step(u"secrets"_s)->detail, detail);
        QCOMPARE(m->step(u"secrets"_s)->warning, warning);
    }

    // Once the webhook points at the new service, the summary learns its address from it.
    void theNewWebhookAddressIsAskedOnceTheMoveEnds_data()
    {
        QTest::addColumn<bool>("webhookSet");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("known");
        QTest::newRow("reported") << true << 200 << u"https://new.example/line/webhook"_s;
        // The address is extra information: when the service refuses to tell it, the move still
        // finishes and the address stays unknown.
        QTest::newRow("refused") << true << 500 << QString();
        QTest::newRow("not pointed at it") << false << 200 << QString();
    }
    void theNewWebhookAddressIsAskedOnceTheMoveEnds()
    {
        QFETCH(bool, webhookSet);
        QFETCH(int, status);
        QFETCH(QString, known);
        signIn();
        newService->line = Json{{"configured", true}, {"webhook_set", webhookSet}, {"test_ok", webhookSet}};
        newCloud->on(u"GET /v1/line"_s, [status](const RecordedRequest &) {
            if (status != 200)
                return FakeReply::error(status, u"internal"_s, u"忙碌"_s);
            // The spaces around the address must be gone in newWebhookUrl(), since the expected
            // value has none.
            return FakeReply::ok({{"configured", true}, {"webhook_url", " https://new.example/line/webhook "}});
        });
        MigrationController *m = freshMove();
        QVERIFY(m->finished());
        // Asked exactly once when the webhook was switched, and not at all when it still points
        // elsewhere.
        QCOMPARE(newCloud->count(u"GET /v1/line"_s), webhookSet ? 1 : 0);
        QCOMPARE(m->newWebhookUrl().value_or(QString()), known);
    }

    void importResultReading()
    {
        // The inner braces make an array, not an object, because their elements are not pairs. Its
        // number 7 is kept as the text "7", while 1 and null in place of a boolean both read as
        // false.
        const MigImportResult r = MigImportResult::fromJson(
            Json{{"imported", {"ai_key_openai", 7}}, {"line", {{"configured", 1}, {"webhook_set", true}, {"test_ok", nullptr}}}});
        QCOMPARE(r.imported, (QStringList{u"ai_key_openai"_s, u"7"_s}));
        QVERIFY(r.openai() && !r.gemini());
        QVERIFY(!r.configured && r.webhookSet && !r.testOk);
        QVERIFY(r.detail.isEmpty());
        // A null list and a "line" that is no object give an empty result instead of an exception.
        const MigImportResult empty = MigImportResult::fromJson(Json{{"imported", nullptr}, {"line", "yes"}});
        QVERIFY(empty.imported.isEmpty() && !empty.configured);
    }

    // Unlike backupSupported(), an empty version is refused here. 0.8.0 itself is enough, and
    // 0.12.1 counts as newer because the parts are compared as numbers.
    void versionGate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("supported");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("older") << u"0.7.9"_s << false;
        QTest::newRow("exactly") << u"0.8.0"_s << true;
        QTest::newRow("newer") << u"0.12.1"_s << true;
    }
    void versionGate()
    {
        QFETCH(QString, version);
        QFETCH(bool, supported);
        QCOMPARE(workerSupportsMigration(version), supported);
    }

    void resumeAdoptsOnlyTheSwitchRun()
    {
        const qint64 started = clock.now().toSecsSinceEpoch();
        const Json switching = {{"from_worker_url", oldUrl().toStdString()},
                                {"from_account_name", kOldAccount.toStdString()},
                                {"started_at", started}};
        // A run made before the switch started belongs to another deployment.
        Json earlier = Json{{"id", "run-old"}, {"status", "succeeded"}, {"created_at", started - 60}};
        // The run succeeded, but 60 seconds before the switch began. Taking it over would mark the
        // deploy step as done although nothing was deployed into the new account.
        signIn(Json{{"switching", switching}, {"last_run", earlier}, {"cf_account_name", "B"}, {"worker_url", "https://x.test"}});
        MigrationController *m = MigrationController::resume(ws.get());
        QVERIFY(!m->runId());
        QCOMPARE(m->step(u"deploy"_s)->status, MigStatus::pending);
        QVERIFY(!m->resumedAfterDeploy() && !m->started());
        // The move is not running, but the workspace record still says it is switching, which is
        // enough for it to count as active.
        QCOMPARE(MigrationController::activeFor(ws.get()), m);

        // A failed run of the switch: the deploy step shows its error.
        ws.reset();
        stopAccountServer();
        QVERIFY(startAccountServer());
        signIn(Json{{"switching", switching},
                    {"last_run", {{"id", "run-9"}, {"status", "failed"}, {"error", "配額不足"}, {"created_at", started}}}});
        MigrationController *failed = MigrationController::resume(ws.get());
        // This run was created in the very second the switch started, so the comparison includes
        // equality.
        QCOMPARE(failed->runId(), std::optional<QString>(u"run-9"_s));
        QCOMPARE(failed->step(u"deploy"_s)->status, MigStatus::failed);
        QCOMPARE(failed->step(u"deploy"_s)->detail, u"配額不足"_s);
        QCOMPARE(failed->fromAccountName(), kOldAccount);
    }

    void resumeAfterTheDeploymentGoesOnWithTheData()
    {
        const qint64 started = clock.now().toSecsSinceEpoch();
        // The state after the app was closed between the deployment and the data: the run is five
        // seconds younger than the switch, and the workspace already points at the new account and
        // address.
        signIn(Json{{"switching",
                     {{"from_worker_url", oldUrl().toStdString()},
                      {"from_account_name", kOldAccount.toStdString()},
                      {"started_at", started}}},
                    {"last_run", {{"id", "run-5"}, {"status", "succeeded"}, {"created_at", started + 5}}},
                    {"cf_account_id", "cf-b"},
                    {"cf_account_name", "B"},
                    {"worker_url", newUrl().toStdString()}});
        MigrationController *m = MigrationController::resume(ws.get());
        QCOMPARE(m->runId(), std::optional<QString>(u"run-5"_s));
        QVERIFY(m->resumedAfterDeploy());
        QCOMPARE(m->step(u"deploy"_s)->status, MigStatus::done);
        QCOMPARE(m->step(u"deploy"_s)->detail, u"已部署到「B」"_s);
        // The backup was held in memory by the earlier move, so it has to be taken again, from the
        // recorded old address, even though the deploy step after it is already done.
        QCOMPARE(m->step(u"backup"_s)->status, MigStatus::pending);
        QCOMPARE(m->step(u"backup"_s)->detail, u"繼續時會從原本的雲端客服重新下載一份備份"_s);

        runToEnd(m);
        QVERIFY(m->finished());
        // No deploy_start or deploy_step appears, which is also why this test needs no Cloudflare
        // authorisation.
        QCOMPARE(calls, (QStringList{u"old GET /v1/backup"_s, u"new POST /v1/migrate/begin"_s,
                                     u"old POST /v1/migrate/export"_s, u"new POST /v1/backup/restore"_s,
                                     u"new POST /v1/migrate/import"_s, u"old POST /v1/migrate/retire"_s,
                                     u"deploy_switch_done"_s}));
        QCOMPARE(oldService->retiredTo, newUrl());
    }

    void cancelBeforeTheSecretsOnlyDropsTheSwitch()
    {
        signIn();
        // Stops the move when the data is already in the new service but the secrets are not.
        newCloud->script(u"POST /v1/migrate/import"_s, FakeReply::error(500, u"boom"_s, u"匯入失敗"_s));
        MigrationController *m = freshMove();
        QCOMPARE(m->failedStep()->key, u"secrets"_s);
        QCOMPARE(m->failedStep()->detail, u"匯入失敗"_s);
        QVERIFY(ws->workspace()->switching);
        QCOMPARE(MigrationController::activeFor(ws.get()), m);
        // Emptied so that the list below holds only what the cancel itself sends.
        calls.clear();
        QSignalSpy changed(m, &MigrationController::changed);
        QVERIFY(await(m->cancel()));
        // The old service was not asked to retire, so there is nothing to take back there and the
        // account server alone is called.
        QCOMPARE(calls, QStringList{u"deploy_switch_cancel"_s});
        QVERIFY(m->cancelled() && !m->cancelling());
        // At least one signal when the cancel begins and one when it ends, so a view can show both
        // states.
        QVERIFY(changed.count() >= 2);
        QVERIFY(!m->backup() && !m->publicKey() && !m->bundle());
        QVERIFY(!ws->workspace()->switching);
        // The server gives the workspace its old address back, so it works with the old service
        // again.
        QCOMPARE(ws->workspace()->workerUrl, std::optional<QString>(oldUrl()));
        // Once cancelled, nothing more happens.
        calls.clear();
        QVERIFY(!await(m->cancel()));
        await(m->run());
        QVERIFY(calls.isEmpty());
    }

    void cancelAfterTheSecretsTakesTheWebhookBack()
    {
        signIn();
        // The secrets step has passed and the webhook has moved, but the old service did not
        // confirm that it retired.
        oldCloud->script(u"POST /v1/migrate/retire"_s, FakeReply::error(500, u"boom"_s, u"停用失敗"_s));
        MigrationController *m = freshMove();
        QCOMPARE(m->failedStep()->key, u"retire"_s);
        QVERIFY(m->secretsMoved() && !m->retired());
        calls.clear();
        QVERIFY(await(m->cancel()));
        // The old service is put back first and the switch dropped after it. In the other order a
        // failure in between would leave no open switch from which to try again.
        QCOMPARE(calls, (QStringList{u"old DELETE /v1/migrate/retire"_s, u"deploy_switch_cancel"_s}));
        QCOMPARE(oldService->retireTakenBack, 1);
    }

    void cancelFailureSaysWhy()
    {
        signIn();
        newCloud->script(u"POST /v1/migrate/import"_s, FakeReply::error(500, u"boom"_s, u"匯入失敗"_s));
        MigrationController *m = freshMove();
        // Scripted after the move has stopped, so it is the cancel that meets it. The server's own
        // message goes behind the fixed beginning of the error text.
        server->script(u"deploy_switch_cancel"_s, FakeReply::error(409, u"busy"_s, u"伺服器忙碌"_s));
        QVERIFY(!await(m->cancel()));
        QCOMPARE(m->cancelError().value_or(QString()), u"無法取消搬移：伺服器忙碌"_s);
        // Both flags are off and the switch is still open, so the user can cancel again or go on
        // with the move.
        QVERIFY(!m->cancelled() && !m->cancelling());
        QVERIFY(ws->workspace()->switching);
    }

    void retryAfterTheRetireCallDoesNotRetireAgain()
    {
        signIn();
        // The retire step makes two calls. The first succeeds here and the second fails, so the
        // step counts as failed while retired() is already true.
        server->script(u"deploy_switch_done"_s, FakeReply::error(409, u"busy"_s, u"伺服器忙碌"_s));
        MigrationController *m = freshMove();
        QCOMPARE(m->failedStep()->key, u"retire"_s);
        QVERIFY(m->retired());
        // A cancel after the old service was retired is refused without a word.
        calls.clear();
        QVERIFY(!await(m->cancel()));
        QVERIFY(!m->cancelError());
        QVERIFY(calls.isEmpty());
        runToEnd(m);
        QVERIFY(m->finished());
        QCOMPARE(oldCloud->count(u"POST /v1/migrate/retire"_s), 1);
        // The step remembers its first call and repeats only the second. The scripted error was
        // used up by the first try, so this one succeeds.
        QCOMPARE(calls, QStringList{u"deploy_switch_done"_s});
    }

    void cancelIsRefusedWhileSomethingRuns()
    {
        signIn();
        authorizeTwo();
        MigrationController *m = MigrationController::start(ws.get());
        // The reply is held back until release(), which keeps the run inside its backup step while
        // the calls below are tried.
        oldCloud->script(u"GET /v1/backup"_s, FakeReply::ok({{"backup", oldService->document}}).heldUntil(u"backup"_s));
        StepPump pump(ws.get());
        auto running = m->run();
        // Waits until the request has reached the old service, so the list can be emptied without
        // that request turning up in it later.
        QTRY_COMPARE(oldCloud->count(u"GET /v1/backup"_s), 1);
        QVERIFY(m->running());
        calls.clear();
        QVERIFY(!await(m->cancel()));
        // A second run while one runs does nothing either.
        await(m->run());
        QVERIFY(calls.isEmpty());
        oldCloud->release(u"backup"_s);
        await(std::move(running));
        QVERIFY(m->finished());

        // The workspace controller is busy with a deployment of its own.
        ws.reset();
        stopAccountServer();
        QVERIFY(startAccountServer());
        // The mapping made in init() belonged to the server that was just stopped, so the
        // deployment into B needs it again.
        server->accountWorkerUrls.insert(u"cf-b"_s, newUrl());
        signIn(Json{{"switching", {{"from_worker_url", oldUrl().toStdString()}, {"from_account_name", "A"}}}});
        authorizeTwo();
        MigrationController *idle = MigrationController::resume(ws.get());
        // Holding the start reply keeps the controller busy. The move itself is idle, so it is the
        // controller's state alone that refuses the cancel.
        server->script(u"deploy_start"_s, FakeReply::ok({{"run", {{"id", "r1"}, {"status", "running"}}}}).heldUntil(u"start"_s));
        auto deploying = ws->deploy(u"cf-b"_s, true);
        QTRY_VERIFY(ws->busy());
        QVERIFY(!await(idle->cancel()));
        QVERIFY(!idle->cancelling() && !idle->cancelError());
        QCOMPARE(server->count(u"deploy_switch_cancel"_s), 0);
        // The failed run lets the deployment end after one step. It is scripted before the
        // release, as the first step may follow at once.
        server->script(u"deploy_step"_s, FakeReply::ok({{"run", {{"id", "r1"}, {"status", "failed"}}}}));
        server->release(u"start"_s);
        // The first pump watches the controller that was reset above, so this one needs its own.
        StepPump pump2(ws.get());
        await(std::move(deploying));
    }

    void workspaceEndingStopsTheRun()
    {
        signIn();
        authorizeTwo();
        MigrationController *m = MigrationController::start(ws.get());
        QCOMPARE(MigrationController::activeFor(ws.get()), nullptr); // neither running nor switching
        oldCloud->script(u"GET /v1/backup"_s, FakeReply::ok({{"backup", oldService->document}}).heldUntil(u"backup"_s));
        auto running = m->run();
        QTRY_COMPARE(oldCloud->count(u"GET /v1/backup"_s), 1);
        QCOMPARE(MigrationController::activeFor(ws.get()), m);
        // Kept only as an address to ask activeFor() about; the object itself is destroyed by the
        // next line.
        const WorkspaceController *gone = ws.get();
        ws.reset(); // the user switched workspace
        oldCloud->release(u"backup"_s);
        // The run is awaited after its controller is gone: it has to notice that when the reply
        // arrives and end with a failed step instead of using the controller.
        await(std::move(running));
        QVERIFY(!m->running());
        QCOMPARE(m->failedStep()->key, u"backup"_s);
        QCOMPARE(m->failedStep()->detail, u"已切換到其他官方帳號，搬移已暫停；回到這個官方帳號後可以繼續"_s);
        // The backup did arrive, but after the switch of workspace, so it is neither saved nor
        // followed by a deployment.
        QVERIFY(downloadedFiles().isEmpty());
        QCOMPARE(server->count(u"deploy_start"_s), 0);
        QCOMPARE(MigrationController::activeFor(gone), nullptr);
        QVERIFY(!await(m->cancel()));
        // A new workspace controller, wherever it lives, is not the one the move was made for.
        signIn();
        // The new controller may get the memory of the old one and then has the same address, so
        // comparing bare pointers would wrongly match it to the paused move.
        QCOMPARE(MigrationController::activeFor(ws.get()), nullptr);
    }

    void startTakesTheOldServiceFromTheWorkspace()
    {
        signIn();
        authorize(Json::array({cfAccount("cf-a", kOldAccount), cfAccount("cf-b", kNewAccount), cfAccount("cf-c", u"C"_s)}));
        MigrationController *m = MigrationController::start(ws.get(), std::nullopt, u"C"_s);
        QCOMPARE(m->fromWorkerUrl(), oldUrl());
        QCOMPARE(m->fromAccountName(), kOldAccount);
        QCOMPARE(m->doneCount(), 0);
        QVERIFY(!m->started());
        // Three accounts are authorised, but the one the service already runs in is not offered,
        // which leaves B and C.
        QCOMPARE(m->targetChoices().size(), 2);
        QSignalSpy changed(m, &MigrationController::changed);
        // Picks B, the first choice in the list. The view is told once, and both the id and the
        // name of the target follow.
        m->chooseTarget(m->targetChoices().first());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m->toAccountId(), std::optional<QString>(u"cf-b"_s));
        QCOMPARE(m->toAccountName(), kNewAccount);
        QCOMPARE(MigrationController::active(), m);
    }
};

QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"

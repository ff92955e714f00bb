// What the LINE connection page decides, without a window: the status read, the connect, the
// webhook test and the disconnect against the LINE routes over HTTP on 127.0.0.1.
#include "core/task_util.h"
#include "fake_line.h"
#include "models/settings/line_connect_controller.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Answers the disconnect question as told and counts the questions.
class ScriptedPrompts final : public LineConnectPrompts {
public:
    bool answer = true;
    int asked = 0;
    QCoro::Task<bool> confirmDisconnect() override
    {
        ++asked;
        co_return answer;
    }
};

} // namespace

class TestLineConnectController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeLine *line = nullptr;
    ScriptedPrompts prompts;
    QStringList notices;

    std::unique_ptr<LineConnectController> make()
    {
        auto ctl = std::make_unique<LineConnectController>(ws.get(), &prompts);
        QObject::connect(ctl.get(), &LineConnectController::notice, ctl.get(),
                         [this](const QString &text) { notices << text; });
        return ctl;
    }

    void open(const QString &role = u"owner"_s)
    {
        signInScoped(shopWorkspace(u"小島咖啡"_s, role));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        line = FakeLine::serve(*cloud);
        line->webhookUrl = u"https://w.example/hook"_s;
        prompts = ScriptedPrompts();
        notices.clear();
    }
    void cleanup() { endWorkspace(); }

    // The first read: loading until it ends, then the status; a failure leaves its text and no
    // status, and the next read clears it.
    void loadsTheStatus()
    {
        open();
        auto ctl = make();
        QVERIFY(ctl->isLoading());
        QVERIFY(ctl->canManage());
        cloud->script(u"GET /v1/line"_s, FakeReply::error(500, u"internal"_s, u"壞了"_s));
        await(ctl->load());
        QVERIFY(!ctl->isLoading());
        QVERIFY(!ctl->status());
        QCOMPARE(ctl->loadError(), std::optional<QString>(u"壞了"_s));

        await(ctl->load());
        QVERIFY(!ctl->loadError());
        QVERIFY(ctl->status() && !ctl->configured());
        QCOMPARE(ctl->webhookAddress(), u"https://w.example/hook"_s);
        QVERIFY(!ctl->showsCheckCard());
    }

    // A member without "line" may look but not manage.
    void onlyTheOwnerManages()
    {
        open(u"manager"_s);
        auto ctl = make();
        QVERIFY(!ctl->canManage());
    }

    // Blank credentials send nothing; the connect trims them, takes the reply's status and
    // test, and lets the form go of them.
    void connects()
    {
        open();
        auto ctl = make();
        await(ctl->load());
        QSignalSpy taken(ctl.get(), &LineConnectController::credentialsTaken);
        await(ctl->save(u"  "_s, u"token"_s));
        QCOMPARE(ctl->saveError(), std::optional<QString>(lineCredentialsMissingText()));
        QCOMPARE(line->connects(), 0);

        ctl->setEditing(true);
        await(ctl->save(u" s3cret "_s, u"\ttok\n"_s));
        const RecordedRequest sent = cloud->requestsFor(u"POST /v1/line"_s).last();
        QCOMPARE(sent.json->at("channel_secret"), "s3cret");
        QCOMPARE(sent.json->at("channel_access_token"), "tok");
        QVERIFY(ctl->configured());
        QVERIFY(ctl->justSaved() && ctl->showsCheckCard());
        QVERIFY(ctl->testResult() && ctl->testResult()->success);
        QVERIFY(!ctl->isEditing() && !ctl->isSaving() && !ctl->saveError());
        QCOMPARE(taken.size(), 1);
        QCOMPARE(notices, QStringList{u"已連接 LINE 官方帳號「小樹美髮」"_s});
    }

    // LINE refusing the credentials says so; leaving the replacement takes the failure along.
    void refusedCredentials()
    {
        open();
        line->refusedSecretPrefix = u"bad"_s;
        auto ctl = make();
        await(ctl->load());
        ctl->setEditing(true);
        await(ctl->save(u"bad-secret"_s, u"tok"_s));
        QVERIFY(ctl->lineRejected());
        QVERIFY(ctl->saveError() && ctl->saveError()->startsWith(u"LINE 驗證失敗："_s));
        QVERIFY(ctl->isEditing());
        ctl->cancelEditing();
        QVERIFY(!ctl->isEditing() && !ctl->saveError() && !ctl->lineRejected());
    }

    // A read answered after a connect does not put the older state back.
    void aReadOvertakenByAConnectIsDropped()
    {
        open();
        auto ctl = make();
        await(ctl->load());
        cloud->script(u"GET /v1/line"_s, FakeReply::json(line->statusJson()).heldUntil(u"read"_s));
        ctl->startLoad();
        QTRY_COMPARE(cloud->count(u"GET /v1/line"_s), 2);
        await(ctl->save(u"s"_s, u"t"_s));
        QVERIFY(ctl->configured());
        cloud->release(u"read"_s);
        QTRY_VERIFY(!ctl->isLoading());
        QVERIFY(ctl->configured());
    }

    // The test tells how it went, then the status is read again; its failure is a message.
    void retests()
    {
        line->setConfigured(true);
        open();
        auto ctl = make();
        await(ctl->load());
        line->nextTest = [] { return FakeLine::failedTest(u"timeout"_s, 0, u""_s); };
        await(ctl->retest());
        QVERIFY(ctl->testResult() && !ctl->testResult()->success);
        QTRY_COMPARE(cloud->count(u"GET /v1/line"_s), 2);
        QTRY_VERIFY(!ctl->isLoading());
        cloud->script(u"POST /v1/line/test"_s, FakeReply::error(500, u"internal"_s, u"壞了"_s));
        await(ctl->retest());
        QVERIFY(!ctl->isTesting());
        QCOMPARE(notices, (QStringList{u"Webhook 測試未通過，請查看下方說明"_s, u"測試失敗：壞了"_s}));
    }

    // The disconnect goes only when the member says so, then reads the status again.
    void disconnectsOnlyWhenConfirmed()
    {
        line->setConfigured(true);
        open();
        auto ctl = make();
        await(ctl->load());
        prompts.answer = false;
        await(ctl->disconnectChannel());
        QCOMPARE(prompts.asked, 1);
        QCOMPARE(cloud->count(u"DELETE /v1/line"_s), 0);

        prompts.answer = true;
        await(ctl->disconnectChannel());
        QCOMPARE(cloud->count(u"DELETE /v1/line"_s), 1);
        QVERIFY(!ctl->configured() && !ctl->isDisconnecting());
        QCOMPARE(notices, QStringList{u"已中斷 LINE 連接"_s});

        line->setConfigured(true);
        await(ctl->load());
        cloud->script(u"DELETE /v1/line"_s, FakeReply::error(500, u"internal"_s, u"壞了"_s));
        await(ctl->disconnectChannel());
        QVERIFY(ctl->configured());
        QCOMPARE(notices.last(), u"中斷連接失敗：壞了"_s);
    }

    // Answers that arrive after the controller is gone change nothing and fail nowhere.
    void answersAfterTheEndAreDropped()
    {
        open();
        auto ctl = make();
        cloud->script(u"GET /v1/line"_s, FakeReply::json(line->statusJson()).heldUntil(u"read"_s));
        cloud->script(u"POST /v1/line"_s, FakeReply::json(line->statusJson()).heldUntil(u"read"_s));
        ctl->startLoad();
        startDetached(ctl->save(u"s"_s, u"t"_s), "connect");
        QTRY_COMPARE(cloud->count(u"POST /v1/line"_s), 1);
        ctl.reset();
        cloud->release(u"read"_s);
        // A read answered after the held ones: they have arrived by then.
        await(fetchLineStatus(api.get()));
        QVERIFY(notices.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLineConnectController)
#include "tst_line_connect_controller.moc"

// Renders a thread holding every kind of message entry in the light and the dark theme to PNG
// files under the build tree ("screenshots/inbox" beside this test) for review by eye, and checks
// that each picture shows something.
#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "models/inbox/inbox_conv_controller.h"
#include "pages/inbox/inbox_thread_pane.h"
#include "screenshot_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/inbox/inbox_reply_window.h"
#include "workspace_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Sets up one signed-in workspace and one conversation for the whole run, and both pictures are
// taken of that same state. Only the theme and the pane change between them.
class TestInboxThreadScreenshots : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Set once in initTestCase(), which stops there if it is empty; render() writes its files
    // below it.
    QString outDir;
    // The members from here on are built roughly in this order, and the later ones hold raw
    // pointers to earlier ones, so cleanupTestCase() releases them backwards.
    std::unique_ptr<FakeCloudService> cloud;
    FakeInboxStore *store = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<ServerClock> serverClock;
    std::unique_ptr<ConvController> ctl;

    // Every entry kind: yesterday's and today's messages, notes, system lines, failed and
    // unconfirmed replies, the delivery tags, placeholders of non-text types, a withdrawn message,
    // and two sends of the device (one in flight, one failed).
    void seed()
    {
        // All times are taken from the fixture's clock; `y` is exactly 24 hours earlier and dates
        // the first four messages.
        const qint64 now = clock.now().toSecsSinceEpoch();
        const qint64 y = now - 86'400;
        store->addConversation({{"id", 7}, {"line_user_id", "U7"}, {"display_name", "林小姐"}, {"status", "pending"},
                                {"mode", "manual"}, {"version", 2}, {"reply_expires_at", now + 20}});
        // Listed from oldest to newest, and the loop below stores them in that order. Some fields
        // are empty on purpose: a location without text, a failed reply with neither sender nor
        // error.
        const Json messages = Json::array({
            {{"direction", "in"}, {"text", "請問週六還有位子嗎？"}, {"created_at", y - 600}},
            {{"direction", "out"}, {"sender", "ai"}, {"text", "週六下午兩點與四點還有空位，需要幫您預約嗎？"},
             {"delivery", "reply"}, {"created_at", y - 560}},
            {{"direction", "in"}, {"msg_type", "sticker"}, {"text", "[貼圖]"}, {"created_at", y - 500}},
            {{"direction", "system"}, {"text", "顧客要求真人客服，已轉人工"}, {"created_at", y - 400}},
            {{"direction", "in"}, {"text", "<b>兩點</b>好了，謝謝"}, {"created_at", now - 900}},
            {{"direction", "in"}, {"msg_type", "image"}, {"text", "[圖片]"}, {"created_at", now - 880}},
            {{"direction", "in"}, {"text", "收回的訊息"}, {"deleted", true}, {"created_at", now - 870}},
            {{"direction", "out"}, {"sender", "auto"}, {"text", "已收到您的訊息，稍後回覆您。"}, {"delivery", "reply"},
             {"created_at", now - 860}},
            {{"direction", "note"}, {"sender", "ann@shop.tw"}, {"text", "熟客，上次指定 Amy"}, {"created_at", now - 800}},
            {{"direction", "out"}, {"sender", "ann@shop.tw"}, {"text", "好的，已為您預約週六 14:00"},
             {"delivery", "push"}, {"created_at", now - 700}},
            {{"direction", "out"}, {"sender", "ann@shop.tw"}, {"msg_type", "location"}, {"text", ""},
             {"send_status", "unknown"}, {"created_at", now - 690}},
            {{"direction", "out"}, {"sender", "broadcast"}, {"text", "本週末全館九折！"}, {"delivery", "push"},
             {"created_at", now - 600}},
            {{"direction", "out"}, {"sender", ""}, {"text", "停車場在後門"}, {"send_status", "failed"},
             {"error", ""}, {"created_at", now - 300}},
        });
        for (const Json &m : messages)
            store->addMessage(7, m);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        // With the manual source the theme is whatever render() sets, so each picture gets the one
        // its row names.
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        outDir = screenshotDir(u"screenshots/inbox"_s);
        QVERIFY(!outDir.isEmpty());

        QVERIFY(startAccountServer());
        // The cloud has to be listening before the account is made, because its address goes into
        // the workspace that sign-in hands out.
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        store = FakeInboxStore::serve(*cloud);
        FakeAccount account = shopOwner(u"老闆"_s, {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())});
        // The session is stored first, so the auth controller finds it when it starts and needs no
        // sign-in dialog.
        rememberSignIn(account, u"ws-1"_s);
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        serverClock = std::make_unique<ServerClock>(ws->clock());
        // Comes before the controller, which is built from the stored conversation and then loads
        // the messages.
        seed();
        ctl = std::make_unique<ConvController>(api.get(), serverClock.get(),
                                               Conversation::fromJson(store->conversation(7)), [] { return true; },
                                               [](const Conversation &) {});
        await(ctl->retryInitial());
        await(ctl->refreshDetail());
        // One send fails, one stays in flight.
        cloud->script(u"POST /v1/conversations/7/messages"_s, FakeReply::error(500, u"boom"_s, u"LINE 額度已用完"_s));
        // Waited for, so the failure has used up its scripted reply before the hanging one is
        // queued for the same route.
        await(ctl->send(u"這則沒送出去"_s, false));
        cloud->script(u"POST /v1/conversations/7/messages"_s, FakeReply::hang());
        // Left running on its own: its reply never comes, so waiting for it would block the test
        // for good.
        startDetached(ctl->send(u"傳送中的訊息"_s, false), "screenshot");
        // The failed send and the hanging one both stay pending, which puts both states into the
        // pictures.
        QTRY_COMPARE(ctl->pending().size(), 2);
    }

    void cleanupTestCase()
    {
        // The controller goes first, as it points to the clock and the API; the workspace follows
        // those two, and the cloud goes after its clients.
        ctl.reset();
        serverClock.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
        theme.reset();
    }

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void render()
    {
        QFETCH(bool, dark);
        // Set before the pane is built, so the pane is created in the colours it is pictured in.
        theme->setDark(dark, false);
        // Has no parent and lives on the stack, so it is gone at the end of the row while the
        // controller stays for the next. No drafts map is passed, so nothing typed is kept.
        ThreadPane pane(ctl.get(), serverClock.get(), true, nullptr, false, {});
        // The picture covers only the pane's own area, so the unusual height is what brings many
        // entries into one shot.
        pane.resize(760, 1500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Handles events still queued after the window appeared, such as layout and paints, before
        // the picture is taken.
        QCoreApplication::processEvents();
        QCOMPARE(pane.listState(), ThreadPane::ListState::list);
        const QImage shot = pane.grab().toImage();
        const QString file = u"%1/thread-%2.png"_s.arg(outDir, dark ? u"dark"_s : u"light"_s);
        // Saved before the blank check, so a picture that fails it is there to look at; both
        // messages give the path, such as thread-dark.png in the output folder.
        QVERIFY2(saveScreenshot(shot, file), qPrintable(file));
        QVERIFY2(!looksBlank(shot), qPrintable(file));
    }
};

QTEST_MAIN(TestInboxThreadScreenshots)
#include "tst_inbox_thread_screenshots.moc"

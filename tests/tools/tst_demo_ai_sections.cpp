/*
 * Drives the AI settings store, the settings form and the tester and upload endpoints against a
 * fake cloud that carries the demo shop's AI handlers. Before a test, init() starts the servers,
 * stores a sign-in whose workspace points at the cloud's address and builds the controller and API
 * client on top; stores, widgets and direct posts then share that one client. Two tests also look
 * behind the HTTP layer: one reads the recorded settings request, another edits the fake service's
 * settings document. cleanup() takes the chain down from the client to the servers.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "demo_ai.h"
#include "demo_ai_settings.h"
#include "fake_settings_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_kb_dialogs.h"
#include "widgets/ai/ai_settings_form.h"
#include "widgets/ai/ai_settings_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/ai/ai_tester_tab.h"
#include "workspace_json.h"

#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// What the demo shop's knowledge, prompt and tester sections get from its cloud service.
class TestDemoAiSections : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Handed to api as a raw pointer, so it has to outlive api.
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    FakeSettingsService *settings = nullptr; // owned by the cloud

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        demo::serveDemoAi(*cloud);
        settings = demo::serveDemoMainSettings(*cloud);
        // The cloud's address is written into the remembered workspace, so the cloud has to be
        // started before this line.
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
    }

    void cleanup()
    {
        // Reverse order of init(): the client goes before the controller it points to, then the
        // cloud, which ends the life of settings too.
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void settingsCarryTheShopPrompt()
    {
        // This local store hides the fixture member of the same name.
        AiSettingsStore settings(api.get());
        await(settings.load());
        QVERIFY(settings.settings());
        QVERIFY(settings.settings()->systemPrompt.startsWith(QStringLiteral("你是「小島咖啡」的 LINE 客服")));
        QCOMPARE(settings.shopName(), "小島咖啡");
    }

    // The shop's section keeps a custom backup order under the default fallback and names only
    // the OpenAI model: the form opens clean on it, and "還原" leaves it clean.
    void settingsFormOpensClean()
    {
        AiSettingsStore store(api.get());
        KbStore kb(api.get());
        AiSettingsTab tab(api.get(), &store, &kb, AiHeaderBuilder());
        tab.resize(1200, 900);
        tab.show();
        // The form, the documents and the providers load separately, so wait for them together: a
        // check made earlier could pass before late data reaches the form.
        QVERIFY(waitUntil([&] { return tab.form() && kb.loaded() && tab.providers()->loaded(); }));
        AiSettingsForm *form = tab.form();
        QVERIFY(!form->isDirty());
        QVERIFY(!form->saveBarShown());

        form->setLimitText("12000");
        QVERIFY(form->saveBarShown());
        QPushButton *revert = nullptr;
        for (auto *b : tab.findChildren<QPushButton *>()) // the bar floats over the tab
            if (b->text() == "還原")
                revert = b;
        QVERIFY(revert);
        revert->click();
        QVERIFY(!form->isDirty());
        QVERIFY(!form->saveBarShown());

        // A save of another change writes the order back as it was and leaves the form clean.
        form->setLimitText("12000");
        await(form->save());
        // The last recorded PUT is the one save() just sent.
        const Json sent = cloud->requestsFor("PUT /v1/settings").last().json.value_or(Json())["ai"];
        QCOMPARE(sent["fallback"], "workers_ai");
        // Compared as text, so an extra entry would fail: the custom order must come back alone,
        // without the fallback added to it.
        QCOMPARE(dumpJson(sent["chain"]), R"(["openai:gpt-4.1-mini"])");
        QCOMPARE(sent["daily_neuron_limit"], 12000);
        QVERIFY(!form->isDirty());
        QVERIFY(!form->saveBarShown());
    }

    // Each row pairs a message with the source expected to answer it. The flags tell which
    // optional part comes along: sources for a document answer, an intent for a booking, attempts
    // for the fallback, and none of them for the other two.
    void testerReplies_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("withSources");
        QTest::addColumn<bool>("withIntent");
        QTest::addColumn<bool>("withAttempts");
        QTest::newRow("from the documents") << "你們幾點開門？營業時間呢" << "ai" << true << false << false;
        QTest::newRow("hand-over") << "我要找真人客服" << "handoff" << false << false << false;
        // The sentence holds two numbers, 3 for the hour and 2 for the people; testerReplies()
        // expects a quantity of 2.
        QTest::newRow("booking") << "我想預約明天下午 3 點 2 位" << "booking" << false << true << false;
        QTest::newRow("fallback") << "火星有分店嗎" << "fallback" << false << false << true;
        // The blanks on both sides must not keep the keyword from matching.
        QTest::newRow("no-reply keyword") << " 謝謝 " << "skip_keyword" << false << false << false;
    }
    void testerReplies()
    {
        QFETCH(QString, message);
        QFETCH(QString, source);
        QFETCH(bool, withSources);
        QFETCH(bool, withIntent);
        QFETCH(bool, withAttempts);
        const AiTestResult r = AiTestResult::fromJson(await(api->post("/v1/ai/test", Json{{"message", message.toStdString()}})));
        QCOMPARE(r.source, source);
        QVERIFY(!r.reply.isEmpty());
        // Comparing with the flag fails both ways: when a part is missing and when it turns up
        // unasked.
        QCOMPARE(!r.sources.isEmpty(), withSources);
        QCOMPARE(r.bookingIntent.has_value(), withIntent);
        QCOMPARE(!r.attempts.isEmpty(), withAttempts);
        // The comparison of has_value() has already left the test if the intent is missing, so it
        // can be dereferenced here.
        if (withIntent)
            QCOMPARE(r.bookingIntent->quantity, 2);
    }

    void testerWhileTheAiIsOff()
    {
        // Edits the document inside the fake service directly; init() builds a new service for the
        // next test, so the change does not leak.
        settings->document["ai"]["enabled"] = false;
        const AiTestResult r = AiTestResult::fromJson(await(api->post("/v1/ai/test", Json{{"message", "你們幾點開門？"}})));
        QCOMPARE(r.source, "disabled");
        QVERIFY(!r.reply.isEmpty());
        // QCOMPARE on doubles scales its tolerance by the smaller value, so against 0.0 nothing
        // but an exact zero passes.
        QCOMPARE(r.neuronsEst, 0.0);
    }

    void uploadsAreConverted()
    {
        // No title is given here, so it has to come from the file name without its extension; the
        // HTML upload below brings its own title, which wins over "a.html".
        const Json reply = await(api->postBytes("%PDF-1.4 menu", QByteArray("application/pdf"),
                                                kbUploadHeaders("新菜單 2026.pdf", "")));
        const auto doc = KbDoc::fromResponse(reply);
        QVERIFY(doc);
        QCOMPARE(doc->title, "新菜單 2026");
        QCOMPARE(doc->fileName, "新菜單 2026.pdf");
        QVERIFY(doc->isFile());
        QVERIFY(doc->content.value_or(QString()).contains("新菜單 2026.pdf"));

        const auto html = KbDoc::fromResponse(await(api->postBytes("<p>停車<b>免費</b></p>", QByteArray("text/html"),
                                                                    kbUploadHeaders("a.html", "停車"))));
        QCOMPARE(html->title, "停車");
        // The markup has no blank between the two words, so the conversion must leave white space
        // where the bold tag starts; simplified() reduces any run of it to one blank.
        QCOMPARE(html->content.value_or(QString()).simplified(), "停車 免費");
    }
};

QTEST_MAIN(TestDemoAiSections)
#include "tst_demo_ai_sections.moc"

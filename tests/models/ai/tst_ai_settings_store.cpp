/*
 * Checks how the AI settings store loads, saves and announces its record, talking to a local fake
 * cloud service. For each test, init() signs an owner in, loads the workspace and builds the
 * WorkerApi that the store is created with; cleanup() takes these down again. Tests change the
 * fake's document or script a failing reply, then compare the store's record, its changed signal
 * and the enabled state sent through AiEnabledSync.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_settings_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/ai/ai_enabled_sync.h"
#include "models/ai/ai_stores.h"
#include "workspace_json.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// QObject has to stay the first base class, because moc requires it when a class has several.
class TestAiSettingsStore : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    FakeSettingsService *settings = nullptr; // owned by the cloud
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        settings = FakeSettingsService::serve(*cloud);
        settings->document = {{"ai", {{"enabled", true}, {"daily_neuron_limit", 12000}}},
                              {"shop", {{"name", " 小樹咖啡 "}}}};
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小樹咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        // The sign-in must be remembered before the controller starts, and the workspace loaded
        // before the WorkerApi is used.
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        // Drops the requests made during setup, so the counts in a test start at zero.
        cloud->clearRequests();
    }

    void cleanup()
    {
        // Reverse order of creation: the api was given a raw pointer to the workspace controller,
        // so it goes first.
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void loads()
    {
        AiSettingsStore store(api.get());
        QSignalSpy changed(&store, &AiStore::changed);
        auto first = store.load();
        auto second = store.load(); // overlapping: ignored
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(cloud->count("GET /v1/settings"), 1);
        QCOMPARE(store.settings()->dailyNeuronLimit, 12000);
        // The fake stores the name with blanks around it; the store returns it trimmed.
        QCOMPARE(store.shopName(), "小樹咖啡");
        QCOMPARE(changed.count(), 2); // at the start and at the end

        // A document without an "ai" section gives the built-in record.
        settings->document.erase("ai");
        await(store.load());
        QCOMPARE(*store.settings(), AiSettings());

        // A failure keeps the record.
        cloud->script("GET /v1/settings", FakeReply::error(503, "down", "維護中"));
        await(store.load());
        QCOMPARE(store.error().value_or(QString()), "維護中");
        QVERIFY(store.settings());
        QVERIFY(!store.loading());
    }

    void savesWithAndWithoutADocument()
    {
        AiSettingsStore store(api.get());
        await(store.load());
        const AiSettings before = *store.settings();
        // Sent before the spy exists, so the count below covers just what the save publishes.
        AiEnabledSync::publish("elsewhere", false);
        QSignalSpy published(&AiEnabledSync::instance(), &AiEnabledSync::changed);

        // The reply now carries no settings document, so the store has to merge the patch into the
        // record it already holds.
        settings->omitSettings = true;
        Json patch = Json::object();
        patch["system_prompt"] = "x";
        const AiSettings saved = await(store.save(patch));
        QCOMPARE(dumpJson(*cloud->requestsFor("PUT /v1/settings").last().json), R"({"ai":{"system_prompt":"x"}})");
        QCOMPARE(saved.systemPrompt, "x");
        // The prompt differs at this point, so sameSettings() does not take it into account, while
        // the full comparison in the next line does.
        QVERIFY(saved.sameSettings(before));
        QCOMPARE(*store.settings(), saved);
        QVERIFY(!store.error());
        QCOMPARE(published.count(), 1);
        QCOMPARE(AiEnabledSync::valueFor("ws-1"), true);

        // A failed save changes nothing in the store.
        cloud->script("PUT /v1/settings", FakeReply::error(500, "x", "壞了"));
        QVERIFY(awaitFailure(store.setEnabled(false)));
        QCOMPARE(*store.settings(), saved);

        // With the document in the reply, the store takes the server's record.
        settings->omitSettings = false;
        const AiSettings off = await(store.setEnabled(false));
        QVERIFY(!off.enabled);
        QCOMPARE(off.dailyNeuronLimit, 12000);
        QCOMPARE(AiEnabledSync::valueFor("ws-1"), false);
    }

    void releasedStoreTellsNobody()
    {
        // After release() a published switch no longer reaches the record, and a later load still
        // runs but emits nothing.
        AiSettingsStore store(api.get());
        await(store.load());
        QSignalSpy changed(&store, &AiStore::changed);
        store.release();
        AiEnabledSync::publish("ws-1", false);
        QCOMPARE(store.settings()->enabled, true); // no longer listening
        await(store.load());
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_MAIN(TestAiSettingsStore)
#include "tst_ai_settings_store.moc"

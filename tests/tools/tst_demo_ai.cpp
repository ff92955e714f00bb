/*
 * Reads the demo shop's AI data through the console's own client and stores, and checks that each
 * section has something to show. Before a test, init starts the account server and a fake cloud,
 * puts the demo routes on it, signs the owner in and loads the workspace; cleanup takes all this
 * down again. The one test then goes through documents, missed questions, providers and usage.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "demo_ai.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/ai/ai_stores.h"
#include "workspace_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// The demo shop's AI data as the console's stores read it.
class TestDemoAi : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<WorkspaceController> ws;
    // Made over ws by plain pointer, so it is created after ws and reset before it.
    std::unique_ptr<WorkerApi> api;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        // The cloud listens before the sign-in, because its base URL goes into the workspace
        // record.
        QVERIFY(cloud->start());
        demo::serveDemoAi(*cloud);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
    }

    void cleanup()
    {
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void everySectionHasData()
    {
        KbStore kb(api.get());
        await(kb.load());
        QVERIFY(!kb.error());
        QVERIFY(kb.activeCount() >= 4);
        // Fewer active documents than documents in all means that at least one is switched off, so
        // both states can be seen.
        QVERIFY(kb.activeCount() < kb.docs().size());
        QVERIFY(std::any_of(kb.docs().cbegin(), kb.docs().cend(), [](const KbDoc &d) { return d.isFile(); }));
        QVERIFY(std::any_of(kb.docs().cbegin(), kb.docs().cend(), [](const KbDoc &d) { return !d.isFile(); }));

        AiMissesStore misses(api.get());
        // Gathered over the lists of all statuses: each of the five labels below may come from any
        // one of them.
        QSet<QString> reasons;
        for (const QString &status : AiMiss::statuses()) {
            await(misses.load(status));
            // The list comes by value: it is kept while the loop runs over it.
            const std::optional<QList<AiMiss>> list = misses.list(status);
            QVERIFY2(list && !list->isEmpty(), qPrintable(status));
            for (const AiMiss &m : *list)
                reasons.insert(AiMiss::reasonLabel(m.reason));
        }
        QVERIFY(misses.openCount()->value() > 0);
        for (const char *label : {"轉真人", "無法回答", "回覆逾時", "發生錯誤", "其他"})
            QVERIFY2(reasons.contains(QString::fromUtf8(label)), label);

        AiProvidersStore providers(api.get());
        await(providers.load());
        QVERIFY(providers.keyOf("openai").configured);
        QVERIFY(!providers.keyOf("gemini").configured);
        await(providers.loadModels("openai"));
        QVERIFY(!providers.models("openai")->isEmpty());
        // Gemini has no key, so this load has to end in a stored message for the user instead of a
        // list of models.
        await(providers.loadModels("gemini"));
        QCOMPARE(providers.modelError("gemini"), "尚未設定 Gemini API key");

        const AiUsage usage = AiUsage::fromJson(await(api->get("/v1/usage")));
        QVERIFY(usage.usedNeurons > 0);
        // Today close to the alert threshold, a fortnight with quiet days, an outside provider's cost.
        QVERIFY(usage.percent >= 75 && usage.percent < 80);
        // Fewer than 14 stored days leaves gaps, which is what filledHistory is there to close.
        QVERIFY(usage.history.size() < 14);
        // The last day of the filled history and the total used must show the same number.
        QCOMPARE(usage.filledHistory(QDate()).last().neurons, usage.usedNeurons);
        QVERIFY(usage.external && usage.external->costUsd);
        QVERIFY(kb.totalChars() > 6000); // above what one answer takes
        QSet<qint64> asked;
        const std::optional<QList<AiMiss>> open = misses.list("open");
        QVERIFY(open);
        // Collected in a set, so order and repeats don't matter: at least one open question each
        // must have been asked once, three times and five times.
        for (const AiMiss &m : *open)
            asked.insert(m.count);
        for (qint64 n : {1, 3, 5})
            QVERIFY(asked.contains(n));
    }
};

QTEST_MAIN(TestDemoAi)
#include "tst_demo_ai.moc"

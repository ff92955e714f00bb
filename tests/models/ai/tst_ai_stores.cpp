/*
 * Exercises the stores for the knowledge base, the unanswered questions and the outside providers
 * against a local fake cloud service. For each test, init() signs in, loads the workspace and
 * builds the WorkerApi handed to the stores, and cleanup() undoes this. FakeAiService answers by
 * default; cloud->script() queues a reply for one request on a route, which may be an error,
 * delayed or held until released. Tests start store operations, sometimes overlapping, and check
 * the resulting state, the changed signals and the requests the fake recorded.
 */
#include "core/api_exception.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/ai/ai_stores.h"
#include "workspace_json.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The text must be valid JSON, as the parse result is dereferenced unchecked.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

// Keeps the order of the list, so comparing the result checks sorting as well as content.
QList<qint64> idsOf(const QList<KbDoc> &docs)
{
    QList<qint64> ids;
    for (const KbDoc &d : docs)
        ids << d.id;
    return ids;
}

// A list that was not loaded and an empty one both give no ids. Tests that need to tell them apart
// look at the optional itself.
QList<qint64> idsOf(const std::optional<QList<AiMiss>> &misses)
{
    QList<qint64> ids;
    for (const AiMiss &m : misses.value_or(QList<AiMiss>()))
        ids << m.id;
    return ids;
}

// Sets just the fields that the character total and the ordering tests need; the rest keep their
// defaults.
KbDoc docOf(qint64 id, qint64 chars, const char *status = "active")
{
    KbDoc d;
    d.id = id;
    d.chars = chars;
    d.status = QString::fromLatin1(status);
    return d;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so ids in the fake start from 1 again every time.
class TestAiStores : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    FakeAiService *ai = nullptr; // owned by the cloud
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;

    // The route must have been requested at least once, because last() needs a non-empty list. A
    // request without a JSON body gives a null Json.
    Json lastBody(const QString &route) const { return cloud->requestsFor(route).last().json.value_or(Json()); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        // Not deleted here, since the cloud owns it. The pointer is stale once cleanup() has reset
        // the cloud, until the next init() sets it again.
        ai = new FakeAiService(*cloud);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        // Forgets the setup traffic, so tests can compare absolute request counts.
        cloud->clearRequests();
    }

    void cleanup()
    {
        // The api goes before the workspace controller it points to, and the servers go last.
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    // ---- Knowledge base

    void kbLoadKeepsTheLastGoodListOnFailure()
    {
        ai->addDoc({{"title", "營業時間"}, {"content", "每天九點開門"}});
        ai->addDoc({{"title", "舊菜單"}, {"content", "停售"}, {"status", "disabled"}});
        KbStore store(api.get());
        QSignalSpy changed(&store, &AiStore::changed);
        await(store.load());
        // The newest document comes first.
        QCOMPARE(idsOf(store.docs()), (QList<qint64>{2, 1}));
        // Counts characters of active documents: the six of the opening hours, without the two of
        // the disabled menu.
        QCOMPARE(store.totalChars(), 6);
        QCOMPARE(store.activeCount(), 1);
        QVERIFY(store.loaded());
        QVERIFY(!store.loading());
        QCOMPARE(changed.count(), 2); // start and end
        QVERIFY(!store.docs().first().content); // the list carries no content

        // "items" is an object where a list is expected. The whole reply is refused as a format
        // error, and the last good list stays.
        cloud->script("GET /v1/kb", FakeReply::ok({{"items", Json::object()}}));
        await(store.load());
        QCOMPARE(store.error().value_or(QString()), aiErrText(RecordFormatError("items")));
        QVERIFY(store.error()->startsWith("發生錯誤："));
        QCOMPARE(idsOf(store.docs()), (QList<qint64>{2, 1}));
        QVERIFY(store.loaded());

        cloud->script("GET /v1/kb", FakeReply::error(403, "forbidden", "no"));
        await(store.load());
        // A 403 gets a fixed text of its own; the server's "no" is not shown.
        QCOMPARE(*store.error(), "你的帳號沒有這個權限");
        await(store.load());
        QVERIFY(!store.error());
    }

    // Two loads overlap and the newer one wins. Document 77 exists just in the delayed reply, so
    // seeing it in the list would mean that the older answer had replaced the newer one.
    void kbOvertakenLoadIsDropped()
    {
        ai->addDoc({{"title", "新"}, {"content", "abc"}});
        cloud->script("GET /v1/kb", FakeReply::ok(parse(R"({"items":[{"id":77,"chars":5}]})")).after(300));
        KbStore store(api.get());
        auto slow = store.load();
        QTRY_COMPARE(cloud->count("GET /v1/kb"), 1); // the slow reply goes to the first request
        auto fast = store.load();
        await(std::move(fast));
        // The newer load decides the loading state, even though the older request is still waiting
        // for its reply.
        QVERIFY(!store.loading());
        QCOMPARE(idsOf(store.docs()), QList<qint64>{1});
        await(std::move(slow));
        QCOMPARE(idsOf(store.docs()), QList<qint64>{1});
        QVERIFY(!store.loading());
    }

    // A list read sent before a change lands after it: it is dropped, and the list is read again
    // once the change has ended, so the change never disappears from the list.
    void kbReadSentBeforeAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("update") << "update" << QStringList{"新營業時間"};
        // A created document goes to the top, above the one that was loaded.
        QTest::newRow("create") << "create" << QStringList{"停車", "營業時間"};
        QTest::newRow("delete") << "delete" << QStringList{};
    }

    void kbReadSentBeforeAChange()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, titles);
        const qint64 id = ai->addDoc({{"title", "營業時間"}, {"content", "每天九點開門"}});
        KbStore store(api.get());
        await(store.load());
        // The read leaves with the list as it is now; its reply is held.
        cloud->script("GET /v1/kb", FakeReply::json(await(api->get("/v1/kb"))).heldUntil("read"));
        auto read = store.load();
        // Three requests so far: the first load, the direct read that supplied the held reply, and
        // the held load itself. Waiting for the third makes sure the read was sent before the
        // change starts.
        QVERIFY(waitUntil([&] { return cloud->count("GET /v1/kb") == 3; }));
        if (change == "update")
            await(store.update(id, Json{{"title", "新營業時間"}}));
        else if (change == "create")
            await(store.create("免費停車", "停車"));
        else
            await(store.deleteDoc(id));
        cloud->release("read");
        await(std::move(read));
        // Awaiting the read may not cover the follow-up load, so the test waits for the loading
        // state to clear before it looks at the list.
        QVERIFY(waitUntil([&] { return !store.loading(); }));
        QStringList shown;
        for (const KbDoc &d : store.docs())
            shown << d.title;
        QCOMPARE(shown, titles);
        QCOMPARE(cloud->count("GET /v1/kb"), 4); // read again after the change
    }

    void kbOlderChangeOfADocumentLandingLateIsDropped()
    {
        const qint64 id = ai->addDoc({{"title", "營業時間"}, {"content", "每天九點開門"}});
        KbStore store(api.get());
        await(store.load());
        // The path can name id 1 because this is the first document in a fresh fake.
        cloud->script("PUT /v1/kb/1", FakeReply::ok({{"doc", {{"id", id}, {"title", "第一次"}}}}).heldUntil("first"));
        auto first = store.update(id, Json{{"title", "第一次"}});
        // The held reply must be taken by the first update. Without this wait the second request
        // could arrive first and receive it.
        QVERIFY(waitUntil([&] { return cloud->count("PUT /v1/kb/1") == 1; }));
        await(store.update(id, Json{{"title", "第二次"}}));
        cloud->release("first");
        await(std::move(first));
        // The order in which updates were sent decides, not the order in which replies arrive, so
        // the late first title is ignored.
        QCOMPARE(store.docs().first().title, "第二次");
    }

    // An unknown id is inserted at the front, and a known one is replaced where it stands.
    // Document 1 grows from 10 to 30 characters and the total follows it to 30, because the 5 of
    // the disabled document 2 do not count.
    void kbUpsertAndRemove()
    {
        KbStore store(api.get());
        store.upsert(docOf(1, 10));
        store.upsert(docOf(2, 5, "disabled"));
        QCOMPARE(idsOf(store.docs()), (QList<qint64>{2, 1}));
        store.upsert(docOf(1, 30));
        QCOMPARE(idsOf(store.docs()), (QList<qint64>{2, 1}));
        QCOMPARE(store.totalChars(), 30);

        QSignalSpy changed(&store, &AiStore::changed);
        // Removing an id that is not in the list still signals once and leaves the list alone.
        store.remove(99);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(idsOf(store.docs()), (QList<qint64>{2, 1}));
        store.remove(1);
        QCOMPARE(idsOf(store.docs()), QList<qint64>{2});
        QCOMPARE(store.totalChars(), 0);
    }

    void kbChangesGoThroughTheService()
    {
        KbStore store(api.get());
        await(store.load());
        // The content is the first argument and the title the second; both are strings, so
        // swapping them would compile.
        const auto created = await(store.create("週一公休", "公休日"));
        QVERIFY(created);
        QCOMPARE(lastBody("POST /v1/kb"), parse(R"({"title":"公休日","content":"週一公休","status":"active"})"));
        QCOMPARE(idsOf(store.docs()), QList<qint64>{created->id});
        QCOMPARE(store.totalChars(), 4);

        // Just the changed field is sent. The four characters leave the total because the document
        // is now disabled.
        const auto updated = await(store.update(created->id, {{"status", "disabled"}}));
        QCOMPARE(updated->status, "disabled");
        QCOMPARE(lastBody("PUT /v1/kb/" + QString::number(created->id)), parse(R"({"status":"disabled"})"));
        QCOMPARE(store.totalChars(), 0);

        // A refused change is thrown and leaves the store as it was.
        QVERIFY(failureIs<ApiException>(awaitFailure(store.create("  ", "空白")),
                                        [](const ApiException &e) { QCOMPARE(e.status, 400); }));
        QCOMPARE(store.docs().size(), 1);

        await(store.deleteDoc(created->id));
        QVERIFY(store.docs().isEmpty());
        QVERIFY(ai->docs().empty());
        // The document is already gone from the service, so a second delete fails and the error
        // reaches the caller.
        QVERIFY(failureIs<ApiException>(awaitFailure(store.deleteDoc(created->id))));
    }

    // The store is destroyed while its request is still open. The task outlives it and has to
    // finish without touching the store's members.
    void storeGoneWhileLoading()
    {
        cloud->script("GET /v1/kb", FakeReply::ok().after(200));
        auto store = std::make_unique<KbStore>(api.get());
        auto task = store->load();
        store.reset();
        await(std::move(task));
    }

    // ---- Unanswered questions

    void missesLoadSortsAndCounts()
    {
        ai->addMiss({{"question", "a"}, {"count", 2}, {"last_at", 100}});
        ai->addMiss({{"question", "b"}, {"count", 5}, {"last_at", 50}});
        ai->addMiss({{"question", "c"}, {"count", 2}, {"last_at", 300}});
        ai->addMiss({{"question", "d"}, {"count", 9}, {"status", "resolved"}, {"updated_at", 10}});
        ai->addMiss({{"question", "e"}, {"status", "resolved"}, {"updated_at", 20}});
        AiMissesStore store(api.get());
        QSignalSpy counted(store.openCount(), &AiOpenCount::changed);
        await(store.load("open"));
        QCOMPARE(cloud->requestsFor("GET /v1/ai/misses").last().queryValue("status"), "open");
        // Open questions sort by count, highest first, and ties by the latest time: b has 5, then
        // c and a both have 2, with c at 300 ahead of a at 100.
        QCOMPARE(idsOf(store.list("open")), (QList<qint64>{2, 3, 1}));
        QCOMPARE(store.total("open"), 3);
        QCOMPARE(store.openCount()->value(), 3);
        QCOMPARE(counted.count(), 1);
        await(store.load("resolved"));
        // Resolved questions sort by update time, newest first. The count plays no part, or d with
        // its 9 would lead.
        QCOMPARE(idsOf(store.list("resolved")), (QList<qint64>{5, 4}));
        QVERIFY(!store.list("ignored"));

        // Without a "total" the number of usable items is taken: the bare 3 is no record and is
        // skipped, which leaves three.
        cloud->script("GET /v1/ai/misses", FakeReply::ok(parse(R"({"items":[{"id":1},{"id":2},3,{"id":4}]})")));
        await(store.load("ignored"));
        QCOMPARE(store.total("ignored"), 3);
        // A given total wins over the length of the list, and its fraction is cut off, so 7.9
        // becomes 7.
        cloud->script("GET /v1/ai/misses", FakeReply::ok({{"items", Json::array()}, {"total", 7.9}}));
        await(store.load("ignored"));
        QCOMPARE(store.total("ignored"), 7);

        cloud->script("GET /v1/ai/misses", FakeReply::error(500, "boom", "壞了"));
        await(store.load("open"));
        QCOMPARE(store.error("open"), "壞了");
        QCOMPARE(store.total("open"), 3);
        QCOMPARE(store.list("open")->size(), 3);
        // A silent load keeps the error visible while it runs, a plain one clears it at once.
        cloud->script("GET /v1/ai/misses", FakeReply::ok().after(100));
        auto silent = store.load("open", true);
        QCOMPARE(store.error("open"), "壞了");
        QVERIFY(store.loadingStatuses().contains("open"));
        await(std::move(silent));
        QVERIFY(!store.error("open"));
        QVERIFY(store.loadingStatuses().isEmpty());
    }

    void missesSetStatusMovesTheQuestion()
    {
        // The total of 5 is larger than the two items listed, which lets the test tell a lowered
        // total from a recount of the list. The two empty replies serve the loads of the other
        // statuses, as scripted replies are used up in order.
        cloud->script("GET /v1/ai/misses",
                      FakeReply::ok(parse(R"({"items":[{"id":4,"count":1},{"id":5,"count":3}],"total":5})")));
        cloud->script("GET /v1/ai/misses", FakeReply::ok({{"items", Json::array()}}));
        cloud->script("GET /v1/ai/misses", FakeReply::ok({{"items", Json::array()}}));
        AiMissesStore store(api.get());
        await(store.load("open"));
        await(store.load("resolved"));
        await(store.load("ignored"));
        // The question with count 3 sorts first, so id 4 is last.
        const AiMiss miss = store.list("open")->last();
        QCOMPARE(miss.id, 4);

        cloud->script("PUT /v1/ai/misses/4", FakeReply::ok());
        // Taken after the three loads, to show at the end that this move sends no list request of
        // its own.
        const int loads = cloud->count("GET /v1/ai/misses");
        await(store.setStatus(miss, "ignored"));
        QCOMPARE(lastBody("PUT /v1/ai/misses/4"), parse(R"({"status":"ignored"})"));
        // The total goes from 5 to 4 although a single item is left in the list.
        QCOMPARE(store.total("open"), 4);
        QCOMPARE(idsOf(store.list("open")), QList<qint64>{5});
        // Both other lists are dropped, including the one the question did not move to. None
        // differs from an empty list here.
        QVERIFY(!store.list("resolved"));
        QVERIFY(!store.list("ignored"));
        QCOMPARE(store.total("ignored"), 0); // totals of the other statuses stay
        QCOMPARE(store.openCount()->value(), 4);
        QCOMPARE(cloud->count("GET /v1/ai/misses"), loads);
    }

    void missesMoveEdges()
    {
        AiMissesStore store(api.get());
        // The status is left at its default, and the store treats this record as an open question.
        AiMiss open;
        open.id = 4;
        // The open list was never loaded: nothing of "open" changes and the count stays none.
        cloud->script("PUT /v1/ai/misses/4", FakeReply::ok(parse(R"({"miss":{"id":4,"status":"resolved"}})")));
        await(store.setStatus(open, "resolved"));
        QVERIFY(!store.list("open"));
        QVERIFY(!store.total("open"));
        QVERIFY(!store.openCount()->value());

        // A total of 0 stays 0.
        cloud->script("GET /v1/ai/misses", FakeReply::ok(parse(R"({"items":[{"id":4}],"total":0})")));
        // The reply contradicts itself, with one item and a total of 0. Lowering the total after
        // the move must stop at 0 and not reach -1.
        await(store.load("open"));
        cloud->script("PUT /v1/ai/misses/4", FakeReply::ok());
        await(store.setStatus(open, "ignored"));
        QCOMPARE(store.total("open"), 0);

        // Reopening an ignored question drops it there and reloads "open" silently.
        AiMiss ignored;
        ignored.id = 8;
        ignored.status = "ignored";
        cloud->script("GET /v1/ai/misses", FakeReply::ok(parse(R"({"items":[{"id":8,"status":"ignored"}]})")));
        await(store.load("ignored"));
        cloud->script("PUT /v1/ai/misses/8", FakeReply::ok(parse(R"({"miss":{"id":8,"status":"open"}})")));
        await(store.setStatus(ignored, "open"));
        // The ignored list was loaded, so it stays and merely loses the question, while the
        // resolved list is none.
        QVERIFY(store.list("ignored")->isEmpty());
        QVERIFY(!store.list("resolved"));
        // The reload of "open" is still running when setStatus() has finished, so the list has to
        // be waited for.
        QVERIFY(store.loadingStatuses().contains("open"));
        QTRY_VERIFY(store.list("open").has_value());
        QCOMPARE(cloud->requestsFor("GET /v1/ai/misses").last().queryValue("status"), "open");
    }

    void missesResolve()
    {
        AiMissesStore store(api.get());
        AiMiss miss;
        miss.id = 4;
        cloud->script("POST /v1/ai/misses/4/resolve",
                      FakeReply::ok(parse(R"({"miss":{"id":4,"status":"resolved"},"doc":{"id":9}})")));
        const auto doc = await(store.resolve(miss, "週一公休"));
        QCOMPARE(doc->id, 9);
        QCOMPARE(lastBody("POST /v1/ai/misses/4/resolve"), parse(R"({"answer":"週一公休"})"));

        // A reply without a "doc" is still a success; the caller gets none in place of a document.
        cloud->script("POST /v1/ai/misses/4/resolve", FakeReply::ok());
        QVERIFY(!await(store.resolve(miss, "x")));

        // Against the service: the answer lands in the supplement document, created on first use.
        const qint64 id = ai->addMiss({{"question", "可以帶狗嗎？"}});
        await(store.load("open"));
        // The open count goes from 1 to 0 through resolve() itself, with no further load in the
        // test.
        const auto faq = await(store.resolve(store.list("open")->first(), "可以，請牽繩"));
        QCOMPARE(faq->title, FakeAiService::kFaqTitle);
        QCOMPARE(faq->content.value_or(QString()), "問：可以帶狗嗎？\n答：可以，請牽繩");
        QCOMPARE(jsonString(ai->miss(id)["status"]), "resolved");
        QVERIFY(store.list("open")->isEmpty());
        QCOMPARE(store.openCount()->value(), 0);
    }

    void releasedStoresNotifyNoMore()
    {
        ai->addMiss({{"question", "a"}});
        ai->addDoc({{"content", "x"}});
        AiMissesStore misses(api.get());
        KbStore kb(api.get());
        AiProvidersStore providers(api.get());
        // Started before the release on purpose, so that its reply reaches a store that has
        // already been released.
        auto pending = misses.load("open"); // its reply arrives after the release
        int calls = 0;
        for (AiStore *s : std::initializer_list<AiStore *>{&misses, &kb, &providers})
            connect(s, &AiStore::changed, this, [&calls] { ++calls; });
        connect(misses.openCount(), &AiOpenCount::changed, this, [&calls] { ++calls; });
        misses.release();
        kb.release();
        providers.release();
        await(std::move(pending));
        await(kb.load());
        await(providers.load());
        kb.upsert(docOf(5, 1));
        QCOMPARE(calls, 0);
        QVERIFY(misses.released());
        // The open count is not updated after the release, although the list behind it is filled.
        QVERIFY(!misses.openCount()->value());
        QCOMPARE(misses.list("open")->size(), 1); // operations still complete
        // One document from the load and one from the upsert.
        QCOMPARE(kb.docs().size(), 2);
    }

    // ---- Outside providers

    void providersLoad()
    {
        ai->providers["gemini"].configured = true;
        ai->providers["gemini"].last4 = "9xyz";
        AiProvidersStore store(api.get());
        // Before a load, an unknown key reads as not configured, so callers need no separate case
        // for it.
        QCOMPARE(store.keyOf("openai"), AiProviderKey::notConfigured());
        await(store.load());
        QVERIFY(store.loaded());
        QVERIFY(!store.missing());
        QCOMPARE(store.keyOf("gemini").last4, "9xyz");
        QVERIFY(!store.keyOf("openai").configured);

        // Imitates a service without the providers route. That is a state of its own: the store
        // counts as loaded, reports no error and sets missing().
        ai->providersMissing = true;
        AiProvidersStore old(api.get());
        await(old.load());
        QVERIFY(old.missing());
        QVERIFY(old.loaded());
        QVERIFY(!old.error());
        ai->providersMissing = false;
        await(old.load());
        QVERIFY(!old.missing());

        // A 410 with the code "not_found" is taken as a missing route too.
        cloud->script("GET /v1/ai/providers", FakeReply::error(410, "not_found", "x"));
        await(old.load());
        QVERIFY(old.missing());
        cloud->script("GET /v1/ai/providers", FakeReply::error(500, "boom", "壞了"));
        await(old.load());
        QCOMPARE(old.error(), "壞了");
        // A plain failure says nothing about whether the route exists, so the earlier finding
        // stays.
        QVERIFY(old.missing());
    }

    // A second load during a running one is ignored and sends nothing. KbStore differs: there the
    // newer load is sent and overtakes the older.
    void providersLoadOnceAtATime()
    {
        cloud->script("GET /v1/ai/providers", FakeReply::ok().after(200));
        AiProvidersStore store(api.get());
        auto first = store.load();
        QVERIFY(store.loading());
        await(store.load());
        await(std::move(first));
        QCOMPARE(cloud->count("GET /v1/ai/providers"), 1);
        QVERIFY(!store.loading());
    }

    // The last column is the key state after the failure. "not_configured" clears it, while an
    // invalid key still counts as configured.
    void modelLists_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("configured");
        QTest::newRow("invalid key") << "gemini" << QByteArray("invalid_key") << "expired"
                                     << "API key 無效或已失效：expired" << true;
        QTest::newRow("not configured") << "gemini" << QByteArray("not_configured") << "x"
                                        << "尚未設定 Gemini API key" << false;
        QTest::newRow("other") << "openai" << QByteArray("forbidden") << "x" << "你的帳號沒有這個權限" << true;
    }

    void modelLists()
    {
        QFETCH(QString, provider);
        QFETCH(QByteArray, code);
        QFETCH(QString, message);
        QFETCH(QString, error);
        QFETCH(bool, configured);
        ai->providers[provider].configured = true;
        ai->providers[provider].models = parse(R"([{"id":"m-1","label":"M 1"},{"id":"m-2"}])");
        AiProvidersStore store(api.get());
        await(store.load());
        await(store.loadModels(provider));
        QCOMPARE(store.models(provider)->size(), 2);
        // The second model has no label, so its id is shown instead.
        QCOMPARE(store.models(provider)->last().label, "m-2");

        const QString route = "GET /v1/ai/providers/" + provider + "/models";
        // The status is 400 in every row, so the differing texts can come only from the error
        // code.
        cloud->script(route, FakeReply::error(400, QString::fromLatin1(code), message));
        await(store.loadModels(provider));
        QCOMPARE(store.modelError(provider), error);
        QCOMPARE(store.keyOf(provider).configured, configured);
        QCOMPARE(store.models(provider)->size(), 2); // the last list stays
    }

    // Loads are limited per provider: the second openai call is ignored, while gemini's request
    // goes out during the 200 ms that openai's is still open.
    void modelListsOncePerProvider()
    {
        ai->providers["openai"].configured = true;
        ai->providers["gemini"].configured = true;
        cloud->script("GET /v1/ai/providers/openai/models", FakeReply::ok().after(200));
        AiProvidersStore store(api.get());
        auto first = store.loadModels("openai");
        await(store.loadModels("openai"));
        await(store.loadModels("gemini"));
        await(std::move(first));
        QCOMPARE(cloud->count("GET /v1/ai/providers/openai/models"), 1);
        QCOMPARE(cloud->count("GET /v1/ai/providers/gemini/models"), 1);
        QVERIFY(store.loadingModels().isEmpty());
    }

    void keys()
    {
        ai->providers["openai"].models = parse(R"([{"id":"gpt-4.1-mini"}])");
        AiProvidersStore store(api.get());
        await(store.setKey("openai", "sk-test-12345678"));
        QCOMPARE(lastBody("PUT /v1/ai/providers/openai"), parse(R"({"api_key":"sk-test-12345678"})"));
        // The last four characters of the key just sent.
        QCOMPARE(store.keyOf("openai").last4, "5678");
        QVERIFY(store.keyOf("openai").configured);
        QCOMPARE(store.models("openai")->first().id, "gpt-4.1-mini");

        // A reply without "provider" marks the key configured; one without "models" keeps the list.
        cloud->script("PUT /v1/ai/providers/openai", FakeReply::ok());
        await(store.setKey("openai", "sk-other-1234"));
        QCOMPARE(store.keyOf("openai"), AiProviderKey::configuredWithoutDetails());
        QCOMPARE(store.models("openai")->size(), 1);

        // The service refuses the key, setKey() passes the error on, and the provider stays
        // unconfigured.
        QVERIFY(failureIs<ApiException>(awaitFailure(store.setKey("gemini", "bad")),
                                        [](const ApiException &e) { QCOMPARE(e.code, "invalid_key"); }));
        QVERIFY(!store.keyOf("gemini").configured);

        await(store.removeKey("openai"));
        QCOMPARE(cloud->count("DELETE /v1/ai/providers/openai"), 1);
        QCOMPARE(store.keyOf("openai"), AiProviderKey::notConfigured());
        // Removing the key also drops the model list that was fetched with it.
        QVERIFY(!store.models("openai"));

        // Only the fixed provider ids go into a path.
        const int sent = cloud->requests().size();
        // The id is checked before a request is built: "../kb" would otherwise change the path.
        // setKey() and removeKey() fail with an exception, while loadModels() records the error in
        // the store.
        QVERIFY(failureIs<ApiException>(awaitFailure(store.setKey("../kb", "sk-test-12345678"))));
        QVERIFY(failureIs<ApiException>(awaitFailure(store.removeKey("openai/x"))));
        await(store.loadModels("x?y"));
        QVERIFY(store.modelError("x?y"));
        QCOMPARE(cloud->requests().size(), sent);
    }

    // An outside model is sent without its prefix to the route of its provider, while a "@cf/"
    // model goes whole to workers_ai. The two 404 rows differ by code: "not_found" means that
    // there is no test to run and gives no result, and any other code is a failed test with the
    // server's message.
    void modelTest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("sentModel");
        QTest::addColumn<QByteArray>("reply"); // empty: the service's own answer
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result"); // "none", "ok" or the error text
        QTest::newRow("openai") << "openai:gpt-4.1-mini" << "POST /v1/ai/providers/openai/test" << "gpt-4.1-mini"
                                << QByteArray() << 200 << "ok";
        QTest::newRow("cloudflare") << "@cf/meta/llama-3.1-8b-instruct-fast" << "POST /v1/ai/providers/workers_ai/test"
                                    << "@cf/meta/llama-3.1-8b-instruct-fast" << QByteArray() << 200 << "ok";
        QTest::newRow("forbidden") << "gemini:g" << "POST /v1/ai/providers/gemini/test" << "g"
                                   << QByteArray(R"({"ok":false,"error":"forbidden","message":"no"})") << 403
                                   << "只有店主或店長可以測試模型";
        QTest::newRow("no test") << "gemini:g" << "POST /v1/ai/providers/gemini/test" << "g"
                                 << QByteArray(R"({"ok":false,"error":"not_found","message":"找不到"})") << 404 << "none";
        QTest::newRow("404 other") << "gemini:g" << "POST /v1/ai/providers/gemini/test" << "g"
                                   << QByteArray(R"({"ok":false,"error":"model_gone","message":"模型已下架"})") << 404
                                   << "模型已下架";
    }

    void modelTest()
    {
        QFETCH(QString, model);
        QFETCH(QString, route);
        QFETCH(QString, sentModel);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, result);
        ai->providers["openai"].configured = true;
        if (!reply.isEmpty())
            cloud->script(route, FakeReply::raw(reply, status, "application/json"));
        AiProvidersStore store(api.get());
        QCOMPARE(store.testTimeout, std::chrono::milliseconds(40000));
        const auto r = await(store.testModel(model));
        QCOMPARE(cloud->count(route), 1);
        QCOMPARE(lastBody(route), Json({{"model", sentModel.toStdString()}}));
        if (result == "none") {
            QVERIFY(!r);
            return;
        }
        // The result carries the full name with its prefix, not the shortened one that was sent.
        QCOMPARE(r->model, model);
        QCOMPARE(r->ok, result == "ok");
        if (r->ok) {
            QVERIFY(r->ms > 0);
            QCOMPARE(r->reply, "您好！這裡是小島咖啡，很高興為您服務。");
            QVERIFY(r->error.isEmpty());
        } else {
            QCOMPARE(r->error, result);
            // A failed test reports neither a time nor a reply.
            QCOMPARE(r->ms, 0);
            QVERIFY(r->reply.isEmpty());
        }
    }

    void modelTestFailures()
    {
        ai->providers["gemini"].configured = true;
        AiProvidersStore store(api.get());
        await(store.load());
        // The key disappears from the service after the store has loaded it as configured. The
        // test run is what finds out, and it corrects the stored key state.
        ai->providers["gemini"].configured = false;
        QSignalSpy changed(&store, &AiStore::changed);
        const auto r = await(store.testModel("gemini:gemini-2.5-flash"));
        QCOMPARE(r->error, "尚未設定 API key");
        QVERIFY(!store.keyOf("gemini").configured);
        // testModel() makes that correction without emitting changed, so a view that shows the key
        // state is not told by this signal.
        QCOMPARE(changed.count(), 0);

        // Past the deadline the test fails with the time-out text.
        cloud->script("POST /v1/ai/providers/workers_ai/test", FakeReply::hang());
        // Shortened from the default of 40 seconds before the call starts. The time-out comes back
        // as a failed result and not as an exception.
        store.testTimeout = std::chrono::milliseconds(300);
        const auto late = await(store.testModel("@cf/x"));
        QVERIFY(!late->ok);
        QCOMPARE(late->error, "連線雲端客服逾時，請稍後再試");
    }
};

// The test class is declared in this source file, so the moc output has to be included below;
// without it the meta-object code would not be linked.
QTEST_MAIN(TestAiStores)
#include "tst_ai_stores.moc"

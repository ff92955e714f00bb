// The dashboard's setup facts against a cloud service over HTTP on 127.0.0.1: the five requests,
// their "done" tests, the status's "setup" member and when a load runs again.
#include "core/worker_api.h"
#include "fake_cloud_service.h"
#include "models/dashboard/dashboard_setup.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The order is relied on: serve() hands out its replies by position, and the tests use index 0 for
// the knowledge base and 2 for the schedules.
const QStringList kRoutes = {u"GET /v1/kb"_s, u"GET /v1/services"_s, u"GET /v1/schedules"_s,
                             u"GET /v1/rich-menu-groups"_s, u"GET /v1/settings"_s};

} // namespace

// QObject has to stay the first base, which moc requires. The fixture is a private base that
// supplies the cloud, the workspace and the API client.
class TestDashboardSetup : public QObject, WorkspaceFixture {
    Q_OBJECT

    int sent() const
    {
        // Adds up the five setup routes alone, so sign-in and status requests do not disturb the
        // counts.
        int n = 0;
        for (const QString &r : kRoutes)
            n += cloud->count(r);
        return n;
    }

    void serve(const Json &kb, const Json &services, const Json &schedules, const Json &groups, const Json &settings)
    {
        // Each handler owns a copy of its body, because it answers requests long after serve() has
        // returned.
        const auto reply = [](Json body) {
            body["ok"] = true;
            return [body](const RecordedRequest &) { return FakeReply::json(body); };
        };
        cloud->on(kRoutes[0], reply(kb));
        cloud->on(kRoutes[1], reply(services));
        cloud->on(kRoutes[2], reply(schedules));
        cloud->on(kRoutes[3], reply(groups));
        cloud->on(kRoutes[4], reply(settings));
    }

private Q_SLOTS:
    // Each test gets its own service, so request counts start from zero; a failure here makes Qt
    // Test skip the test itself.
    void init() { QVERIFY(startCloud()); }
    void cleanup() { endWorkspace(); }

    void doneTests_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Json>("reply");
        QTest::addColumn<bool>("done");
        // Neither a disabled entry nor a bare number counts as a usable one.
        QTest::newRow("kb all disabled") << u"kb"_s << Json{{"items", {{{"status", "disabled"}}, 3}}} << false;
        // An entry that does not state its status is taken as enabled, so this one is enough.
        QTest::newRow("kb one without status") << u"kb"_s << Json{{"items", {{{"status", "disabled"}}, Json::object()}}} << true;
        QTest::newRow("kb items not a list") << u"kb"_s << Json{{"items", "x"}} << false;
        // For services the list just has to be non-empty; what its elements look like is not
        // examined.
        QTest::newRow("services") << u"services"_s << Json{{"items", {1}}} << true;
        QTest::newRow("services empty") << u"services"_s << Json{{"items", Json::array()}} << false;
        QTest::newRow("rich menu null") << u"richmenu"_s << Json{{"default_group_id", nullptr}} << false;
        QTest::newRow("rich menu") << u"richmenu"_s << Json{{"default_group_id", 4}} << true;
        // A blank first list of ids does not end the search; the second one is still read.
        QTest::newRow("notify blanks then booking")
            << u"notify"_s << Json{{"settings", {{"notify", {{"handoff_user_ids", "  "}, {"booking_user_ids", "U1"}}}}}} << true;
        QTest::newRow("notify blanks") << u"notify"_s << Json{{"settings", {{"notify", {{"handoff_user_ids", " "}}}}}} << false;
        QTest::newRow("notify not an object") << u"notify"_s << Json{{"settings", {{"notify", "U1"}}}} << false;
    }
    void doneTests()
    {
        QFETCH(QString, key);
        QFETCH(Json, reply);
        QFETCH(bool, done);
        bool got = false;
        // The last branch takes whatever key is left, so a mistyped key in a row would be tested
        // as "notify".
        if (key == u"kb"_s)
            got = setupKbDone(reply);
        else if (key == u"services"_s)
            got = setupServicesDone(reply);
        else if (key == u"richmenu"_s)
            got = setupRichMenuDone(reply);
        else
            got = setupNotifyDone(reply);
        QCOMPARE(got, done);
    }

    // Once per worker address: the status reloads that follow send nothing; a refresh asks again
    // for what the status's "setup" member does not give; a failed request leaves its key open.
    void loadsOncePerAddressAndAgainOnRefresh()
    {
        // Three cases in one status: "kb" is a usable answer, "services" is not a boolean and must
        // be asked for, and "line" is taken although none of the five requests covers it.
        cloud->status["setup"] = {{"kb", true}, {"services", "x"}, {"line", false}};
        // The served knowledge base is empty and would give false. The true expected below can
        // therefore only come from the status.
        serve({{"items", Json::array()}}, {{"items", {1}}}, {{"items", Json::array()}}, {{"default_group_id", 2}},
              {{"settings", Json::object()}});
        // Overrides the schedules reply for one request; the refresh later gets the served one.
        cloud->script(kRoutes[2], FakeReply::json({{"ok", false}, {"error", "boom"}}, 500));
        signInTo(shopWorkspace());
        // The expected facts draw on the live status, so it has to be there before the loader
        // starts.
        QVERIFY(waitUntil([&] { return ws->cloud().has_value(); }));
        DashboardSetupLoader loader(ws.get(), api.get());
        QSignalSpy changed(&loader, &DashboardSetupLoader::changed);
        loader.maybeLoad();
        QVERIFY(loader.busy());
        QVERIFY(changed.wait());
        QCOMPARE(cloud->count(kRoutes[0]), 0);
        // Five routes less the one the status answered.
        QCOMPARE(sent(), 4);
        const SetupFacts facts = *loader.facts();
        // "hours" is absent and not false: its request failed, and a failure says nothing about
        // whether the step is done.
        QCOMPARE(facts, (SetupFacts{{u"line"_s, false}, {u"kb"_s, true}, {u"services"_s, true},
                                    {u"richmenu"_s, true}, {u"notify"_s, false}}));

        await(ws->load());
        loader.maybeLoad();
        QVERIFY(!loader.busy());
        QCOMPARE(sent(), 4);

        // The awaited refresh returns while the setup requests are still running, so the test has
        // to wait for the signal before it counts 4 + 4 = 8.
        await(loader.refresh());
        QVERIFY(loader.busy());
        QVERIFY(changed.wait());
        QCOMPARE(sent(), 8);
        // This time the schedules answer with an empty list, which is a known "not done".
        QCOMPARE(setupFact(*loader.facts(), u"hours"_s), std::optional<bool>(false));
    }

    // A frontdesk member may not change settings: nothing is asked.
    void frontdeskAsksNothing()
    {
        signInTo(shopWorkspace(u"小島咖啡"_s, u"frontdesk"_s));
        DashboardSetupLoader loader(ws.get(), api.get());
        loader.maybeLoad();
        QVERIFY(!loader.busy());
        // The facts stay empty as a whole, which differs from facts that are all false.
        QVERIFY(!loader.facts());
        QCOMPARE(sent(), 0);
    }

    // A loader that ends while its requests run stores nothing and says nothing.
    void aLoaderThatEndsChangesNothing()
    {
        serve({{"items", Json::array()}}, {{"items", Json::array()}}, {{"items", Json::array()}}, Json::object(),
              Json::object());
        signInTo(shopWorkspace());
        // Held by a raw pointer so that it can be deleted at a chosen moment, with its requests
        // still running.
        auto *loader = new DashboardSetupLoader(ws.get(), api.get());
        QSignalSpy changed(loader, &DashboardSetupLoader::changed);
        loader->maybeLoad();
        delete loader;
        // Waiting for all five at the service shows that the requests did go out, so the silence
        // checked below is not due to nothing having been sent.
        QVERIFY(waitUntil([&] { return sent() == 5; }));
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDashboardSetup)
#include "tst_dashboard_setup.moc"

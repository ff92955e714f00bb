// The settings document over a fake cloud service: what a read answers, what a write sends, which
// copy a writer keeps afterwards, and the shop's one document whichever back ends keep sections in
// it.
#include "core/api_exception.h"
#include "fake_booking_service.h"
#include "fake_settings_service.h"
#include "models/settings_document.h"
#include "test_json.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

class TestSettingsDocument : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeSettingsService *settings = nullptr; // owned by the cloud

    QList<QByteArray> sentBodies() const
    {
        QList<QByteArray> out;
        for (const RecordedRequest &r : cloud->requestsFor(u"PUT /v1/settings"_s))
            out << (r.json ? dumpJson(*r.json) : QByteArray());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        settings = FakeSettingsService::serve(*cloud);
        settings->document = parse(R"({"shop":{"name":"小島咖啡","phone":"02"},"ai":{"enabled":true},
            "webhook_forwards":[{"name":"a","url":"https:\/\/a.example.com","enabled":true},
                                {"name":"b","url":"https:\/\/b.example.com","enabled":true}],
            "business_hours":{"mon":"9-18"}})");
        signInTo(shopWorkspace());
        cloud->clearRequests();
    }

    void cleanup() { endWorkspace(); }

    void readsTheWholeDocument()
    {
        const Json doc = await(SettingsDocument::load(api.get()));
        QCOMPARE(doc, settings->document);
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
        QVERIFY(!cloud->requestsFor(u"GET /v1/settings"_s).first().json);
    }

    // A reply without an object "settings" is an empty document, so every section takes its
    // owner's defaults.
    void aReplyWithoutSettingsIsAnEmptyDocument_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("missing") << QByteArray(R"({})");
        QTest::newRow("text") << QByteArray(R"({"settings":"x"})");
        QTest::newRow("list") << QByteArray(R"({"settings":[1]})");
        QTest::newRow("null") << QByteArray(R"({"settings":null})");
    }
    void aReplyWithoutSettingsIsAnEmptyDocument()
    {
        QFETCH(QByteArray, reply);
        cloud->script(u"GET /v1/settings"_s, FakeReply::ok(parse(reply)));
        const Json doc = await(SettingsDocument::load(api.get()));
        QCOMPARE(doc, Json::object());
        QCOMPARE(SettingsDocument::section(doc, "shop"), Json::object());
        QCOMPARE(SettingsDocument::listSection(doc, "webhook_forwards"), Json::array());
    }

    void aFailedReadThrows()
    {
        cloud->script(u"GET /v1/settings"_s, FakeReply::error(403, u"forbidden"_s, u"不行"_s));
        QVERIFY(failureIs<ApiException>(awaitFailure(SettingsDocument::load(api.get())),
                                        [](const ApiException &e) { QCOMPARE(e.code, u"forbidden"_s); }));
    }

    // The body names only the sections given (never "business_hours"); the reply's document is
    // the writer's new copy, the keys the write left out kept by the service.
    void aWriteSendsItsSectionsAndTakesTheReply()
    {
        const Json known = await(SettingsDocument::load(api.get()));
        const Json after = await(SettingsDocument::save(
            api.get(), parse(R"({"shop":{"name":"小島咖啡 本店"},"business_hours":{"mon":"x"}})"), known));
        QCOMPARE(sentBodies(), QList<QByteArray>{R"({"shop":{"name":"小島咖啡 本店"}})"});
        QCOMPARE(dumpJson(member(after, "shop")), R"({"name":"小島咖啡 本店","phone":"02"})");
        QCOMPARE(after, settings->document);
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1); // no read after the write
    }

    // An array section is replaced whole, at the service and in a writer's own merged copy.
    void aListSectionIsReplacedWhole_data()
    {
        QTest::addColumn<bool>("settingsInReply");
        QTest::newRow("reply with the document") << true;
        QTest::newRow("reply without it") << false;
    }
    void aListSectionIsReplacedWhole()
    {
        QFETCH(bool, settingsInReply);
        settings->settingsInReply = settingsInReply;
        const Json known = await(SettingsDocument::load(api.get()));
        const Json kept = parse(R"([{"name":"a","url":"https:\/\/a.example.com","enabled":true}])");
        Json sections = Json::object();
        sections["webhook_forwards"] = kept;
        const Json after = await(SettingsDocument::save(api.get(), sections, known));
        QCOMPARE(settings->document.at("webhook_forwards"), kept);
        QCOMPARE(after.at("webhook_forwards"), kept);
        QCOMPARE(after.at("shop"), known.at("shop"));
    }

    // Without a document in the reply, the writer keeps its last copy with the sent sections merged
    // in: an object key by key, anything else in place of what it held.
    void withoutTheReplyTheWriterMergesItsOwnCopy()
    {
        settings->settingsInReply = false;
        const Json known = parse(R"({"shop":{"name":"A","phone":"1"},"notify":"old","ai":{"enabled":true}})");
        const Json after = await(SettingsDocument::save(
            api.get(), parse(R"({"shop":{"phone":"2","address":"台北"},"notify":{"ai_alert":false}})"), known));
        QCOMPARE(dumpJson(after),
                 R"({"shop":{"name":"A","phone":"2","address":"台北"},"notify":{"ai_alert":false},"ai":{"enabled":true}})");
        // The next read shows what the service really stored.
        const Json stored = await(SettingsDocument::load(api.get()));
        QCOMPARE(dumpJson(member(stored, "shop")), R"({"name":"小島咖啡","phone":"2","address":"台北"})");
    }

    void aWriteWithNothingToSendSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("sections");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("opening hours alone") << QByteArray(R"({"business_hours":{}})");
        QTest::newRow("not an object") << QByteArray("[1]");
    }
    void aWriteWithNothingToSendSendsNothing()
    {
        QFETCH(QByteArray, sections);
        const Json known = parse(R"({"shop":{"name":"A"}})");
        QCOMPARE(await(SettingsDocument::save(api.get(), parse(sections), known)), known);
        QCOMPARE(cloud->count(u"PUT /v1/settings"_s), 0);
    }

    // A failed write throws and changes nothing at the service; a 409 is an error like any other.
    void aFailedWriteThrows_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("conflict") << 409;
        QTest::newRow("server") << 500;
    }
    void aFailedWriteThrows()
    {
        QFETCH(int, status);
        const Json before = settings->document;
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(status, u"conflict"_s, u"有人改過了"_s));
        const auto failure = awaitFailure(SettingsDocument::save(api.get(), parse(R"({"shop":{"name":"B"}})"), before));
        QVERIFY(failure);
        QCOMPARE(settings->document, before);
    }

    // The fake refuses a section that is neither an object nor a list, and keeps the whole write.
    void theFakeRefusesAnUnknownShapeWhole()
    {
        const Json before = settings->document;
        const auto failure = awaitFailure(api->put(u"/v1/settings"_s, parse(R"({"ai":{"enabled":false},"shop":"x"})")));
        QVERIFY(failureIs<ApiException>(failure, [](const ApiException &e) { QCOMPARE(e.status, 400); }));
        QCOMPARE(settings->document, before);
    }

    // A shop with the booking and the settings back ends keeps one document: what a write through
    // either sends, a read answers, whichever back end came first.
    void oneDocumentPerShop_data()
    {
        QTest::addColumn<bool>("bookingFirst");
        QTest::newRow("settings first") << false;
        QTest::newRow("booking first") << true;
    }
    void oneDocumentPerShop()
    {
        QFETCH(bool, bookingFirst);
        FakeCloudService other;
        QVERIFY(other.start());
        FakeBookingService *booking = nullptr;
        FakeSettingsService *document = nullptr;
        if (bookingFirst) {
            booking = new FakeBookingService(other);
            document = FakeSettingsService::serve(other);
            document->document["ai"] = {{"enabled", true}};
        } else {
            document = FakeSettingsService::serve(other);
            document->document = parse(R"({"shop":{"name":"小島咖啡"},"ai":{"enabled":true}})");
            booking = new FakeBookingService(other);
        }
        QCOMPARE(&booking->settings, &document->document);
        QVERIFY(booking->settings.at("booking").is_object());
        const std::unique_ptr<WorkerApi> otherApi = WorkerApi::at(ws.get(), &nam, other.baseUrl().toString());

        Json known = await(SettingsDocument::load(otherApi.get()));
        known = await(SettingsDocument::save(otherApi.get(), parse(R"({"booking":{"web_enabled":true}})"), known));
        known = await(SettingsDocument::save(otherApi.get(), parse(R"({"ai":{"enabled":false}})"), known));
        const Json read = await(SettingsDocument::load(otherApi.get()));
        QCOMPARE(read, known);
        QCOMPARE(read.at("booking").at("web_enabled"), true);
        QCOMPARE(read.at("ai").at("enabled"), false);
        QVERIFY(read.at("shop").at("name").is_string());
        QVERIFY(read.at("booking_form").at("fields").is_array());
        QCOMPARE(other.count(u"GET /v1/settings"_s), 2);
    }

    void mergingFollowsTheServiceRules_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("sections");
        QTest::addColumn<QByteArray>("merged");
        QTest::newRow("keys of an object") << QByteArray(R"({"a":{"x":1,"y":2}})") << QByteArray(R"({"a":{"y":3,"z":4}})")
                                           << QByteArray(R"({"a":{"x":1,"y":3,"z":4}})");
        QTest::newRow("a nested object whole") << QByteArray(R"({"shop":{"visible":{"name":true,"hours":true}}})")
                                               << QByteArray(R"({"shop":{"visible":{"name":false}}})")
                                               << QByteArray(R"({"shop":{"visible":{"name":false}}})");
        QTest::newRow("a list whole") << QByteArray(R"({"w":[1,2],"b":1})") << QByteArray(R"({"w":[]})")
                                      << QByteArray(R"({"w":[],"b":1})");
        QTest::newRow("an object over another shape") << QByteArray(R"({"a":"x"})") << QByteArray(R"({"a":{"k":1}})")
                                                      << QByteArray(R"({"a":{"k":1}})");
        QTest::newRow("a new section last") << QByteArray(R"({"a":{}})") << QByteArray(R"({"b":{"k":1}})")
                                            << QByteArray(R"({"a":{},"b":{"k":1}})");
        QTest::newRow("no document") << QByteArray("null") << QByteArray(R"({"a":[1]})") << QByteArray(R"({"a":[1]})");
    }
    void mergingFollowsTheServiceRules()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, sections);
        QFETCH(QByteArray, merged);
        QCOMPARE(dumpJson(SettingsDocument::merged(parse(document), parse(sections))), merged);
    }

    // A writer whose client goes while the write runs: nothing is delivered, nothing crashes.
    void theClientEndsDuringAWrite()
    {
        cloud->script(u"PUT /v1/settings"_s, FakeReply::hang());
        auto write = SettingsDocument::save(api.get(), parse(R"({"shop":{"name":"B"}})"), Json::object());
        QVERIFY(waitUntil([this] { return cloud->count(u"PUT /v1/settings"_s) == 1; }));
        api.reset();
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(write))));
    }
};

QTEST_MAIN(TestSettingsDocument)
#include "tst_settings_document.moc"

// The webhook forward records, their rules and texts, and the controller of the webhook forwards
// page against the settings document and the forwarding routes over HTTP on 127.0.0.1.
#include "core/api_exception.h"
#include "fake_settings_service.h"
#include "fake_webhook_forwards.h"
#include "manual_clock.h"
#include "models/settings/webhook_forwards_controller.h"
#include "test_json.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one stored target in the shape the settings document holds. The texts go in exactly as
// given, blanks included, because the tests on trimming need untrimmed text in the store.
Json target(const QString &name, const QString &url, bool enabled = true)
{
    return Json{{"name", name.toStdString()}, {"url", url.toStdString()}, {"enabled", enabled}};
}

} // namespace

// The private base supplies the fake cloud, the sign-in and the `api` client. Tests on the records
// alone run without a server, while those on the controller begin with openShop(), whose result
// they check so that a failed start ends the test at once.
class TestWebhookForwards : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeSettingsService *settings = nullptr;
    // Set by openShop() alone. loaded() reads its items, so openShop() has to come first.
    FakeWebhookForwards *forwards = nullptr;

    // Puts the shop in place before anyone signs in: the fakes can only be attached to a running
    // cloud, and the list has to be in the document before the first read of the settings, or a
    // controller could load the old one. Returns false when the cloud does not start.
    bool openShop(const Json &list = Json::array())
    {
        if (!startCloud())
            return false;
        settings = FakeSettingsService::serve(*cloud);
        settings->document["webhook_forwards"] = list;
        forwards = FakeWebhookForwards::serve(*cloud);
        signInTo(shopWorkspace());
        return true;
    }

    // A controller that has loaded the list and the records.
    std::unique_ptr<WebhookForwardsController> loaded()
    {
        auto c = std::make_unique<WebhookForwardsController>(api.get());
        c->setAccess(true, {});
        // Three things have to hold here: the list has arrived, the records were asked for, and no
        // load is still running.
        waitUntil([&] { return c->saved() && cloud->count("GET /v1/webhook-forwards/status") > 0 && !c->loading(); });
        // The count of requests rises when the server sees the request, which says nothing about
        // the reply having been applied, so the map itself is awaited too. With no records on the
        // fake the map would stay empty for good, hence the second condition.
        waitUntil([&] { return !c->statusMap().isEmpty() || forwards->items.empty(); });
        return c;
    }

private Q_SLOTS:
    void init() { settings = nullptr; }
    // Runs after each test, also after those that never started a server.
    void cleanup() { stopAccountServer(); }

    // ---- Records and rules

    void listReads_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("count");
        // A lone object is not taken for a list of one, even though it looks like a target.
        QTest::newRow("object") << "{\"url\":\"x\"}"_ba << 0;
        QTest::newRow("text") << "\"x\""_ba << 0;
        QTest::newRow("null") << "null"_ba << 0;
        // Entries that are not objects are skipped without giving up the rest: the 1 is dropped
        // and the object is counted.
        QTest::newRow("number and object") << "[1,{\"url\":\"https://a.test\"}]"_ba << 1;
    }
    void listReads()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, count);
        QCOMPARE(WebhookForward::listFrom(parse(value)).size(), count);
    }

    void enabledReads_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("enabled");
        // An empty value stands for leaving the member out altogether, see enabledReads(). A
        // missing, null or unusable value such as a list leaves the target on.
        QTest::newRow("missing") << ""_ba << true;
        QTest::newRow("null") << "null"_ba << true;
        QTest::newRow("false") << "false"_ba << false;
        QTest::newRow("0") << "0"_ba << false;
        QTest::newRow("2") << "2"_ba << true;
        // Text is compared without regard to case and only some words mean on, so "TRUE" and "1"
        // enable while "yes" does not. Numbers are on unless they are 0.
        QTest::newRow("text TRUE") << "\"TRUE\""_ba << true;
        QTest::newRow("text 1") << "\"1\""_ba << true;
        QTest::newRow("text yes") << "\"yes\""_ba << false;
        QTest::newRow("list") << "[]"_ba << true;
    }
    void enabledReads()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, enabled);
        // The name is the number 3 on purpose: it has to come out as the text "3". The url is left
        // out and has to read as empty.
        const QByteArray obj = value.isEmpty() ? "{\"name\":3}"_ba : "{\"name\":3,\"enabled\":" + value + "}";
        const WebhookForward f = WebhookForward::fromJson(parse(obj));
        QCOMPARE(f.enabled, enabled);
        QCOMPARE(f.name, u"3"_s);
        QCOMPARE(f.url, QString());
    }

    void writesInOrderAndTrims()
    {
        const WebhookForward f{u" 舊系統 "_s, u" https://a.test/x "_s, false};
        // Compared as text, so the order of the members counts as well as their values.
        QCOMPARE(dumpJson(f.trimmed().toJson()), "{\"name\":\"舊系統\",\"url\":\"https://a.test/x\",\"enabled\":false}"_ba);
        QVERIFY(f.trimmed() == (WebhookForward{u"舊系統"_s, u"https://a.test/x"_s, false}));
        // Equality is exact and does not trim by itself. Whoever wants blanks ignored has to
        // compare trimmed copies.
        QVERIFY(!(f == f.trimmed()));
        // Equal records must hash alike, or a hashed container would hold the same target twice.
        QCOMPARE(qHash(f.trimmed()), qHash(WebhookForward{u"舊系統"_s, u"https://a.test/x"_s, false}));
    }

    void urlErrors_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << "   " << "請輸入網址";
        // The scheme is matched without regard to case.
        QTest::newRow("capital scheme") << "HTTPS://hooks.example.test/a" << "";
        QTest::newRow("501 characters") << "https://" + QString(493, QLatin1Char('a')) << "網址最多 500 個字";
        QTest::newRow("500 characters") << "https://a.test/" + QString(485, QLatin1Char('a')) << "";
        QTest::newRow("no host") << "https:///x" << "網址格式不正確";
        QTest::newRow("ftp") << "ftp://x" << "網址必須以 https:// 開頭";
        QTest::newRow("http") << "http://a.test" << "網址必須以 https:// 開頭";
    }
    void urlErrors()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        QCOMPARE(WebhookForward::urlError(url).value_or(QString()), error);
    }

    void validation()
    {
        // Rows are keyed by index. Row 1 equals row 0 once trimmed, and only the later of the two
        // is marked. Row 2 differs in the case of its path, which makes it another address.
        WebhookForwardIssues issues = validateWebhookForwards(
            {{"", "https://a.test/x", true}, {"", " https://a.test/x ", true}, {"", "https://a.test/X", true}});
        QCOMPARE(issues.urlErrors, (QMap<int, QString>{{1, u"這個網址重複了"_s}}));
        // Two blank rows are both told to enter an address. Neither is called a duplicate of the
        // other.
        issues = validateWebhookForwards({{"", "", true}, {"", "", true}});
        QCOMPARE(issues.urlErrors, (QMap<int, QString>{{0, u"請輸入網址"_s}, {1, u"請輸入網址"_s}}));
        issues = validateWebhookForwards({{QString(41, QLatin1Char('n')), "https://a.test/1", true}, {QString(40, QLatin1Char('n')), "https://a.test/2", true}});
        QCOMPARE(issues.nameErrors, (QMap<int, QString>{{0, u"名稱最多 40 個字"_s}}));
        // Six rows, the last one without an address: the limit on the count and the problem of a
        // single row are reported side by side, neither hiding the other.
        QList<WebhookForward> six;
        for (int i = 0; i < 6; ++i)
            six.append({"", i == 5 ? QString() : u"https://a.test/%1"_s.arg(i), true});
        issues = validateWebhookForwards(six);
        QCOMPARE(issues.general, std::optional<QString>(u"最多 5 組"_s));
        QCOMPARE(issues.urlErrors, (QMap<int, QString>{{5, u"請輸入網址"_s}}));
        QVERIFY(!issues.ok());
        QVERIFY(validateWebhookForwards({}).ok());
    }

    void labels_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("success");
        // No status at all means nothing was sent yet. That differs from status 0, which is a
        // failed connection and shows the error text, or a general one when that is empty.
        QTest::newRow("none") << "{}"_ba << "尚無紀錄" << false;
        QTest::newRow("204") << "{\"status\":204}"_ba << "HTTP 204" << true;
        QTest::newRow("0 without error") << "{\"status\":0,\"error\":\"\"}"_ba << "無法連線" << false;
        QTest::newRow("0 with error") << "{\"status\":0,\"error\":\"timeout\"}"_ba << "timeout" << false;
        // An error that only repeats the status is not appended, so the label does not read "HTTP
        // 500" twice.
        QTest::newRow("500 repeating") << "{\"status\":500,\"error\":\"HTTP 500\"}"_ba << "HTTP 500" << false;
        // A status given as text is read as its number.
        QTest::newRow("502 with error") << "{\"status\":\"502\",\"error\":\"bad gateway\"}"_ba << "HTTP 502・bad gateway" << false;
        // The fraction is cut off, not rounded: 200.7 becomes 200 and so counts as a success.
        QTest::newRow("fraction") << "{\"status\":200.7}"_ba << "HTTP 200" << true;
    }
    void labels()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, label);
        QFETCH(bool, success);
        const WebhookForwardStatus s = WebhookForwardStatus::fromJson(parse(record));
        QCOMPARE(s.label(), label);
        QCOMPARE(s.success(), success);
    }

    void statusMap()
    {
        QVERIFY(WebhookForwardStatus::mapFrom(parse("{}")).isEmpty());
        QVERIFY(WebhookForwardStatus::mapFrom(parse("{\"items\":{}}")).isEmpty());
        // The 3 is skipped, and of two records for one url the later wins, so the map ends with
        // one entry of status 200. Its "at" is text and still reads as 17.
        const auto map = WebhookForwardStatus::mapFrom(
            parse("{\"items\":[{\"url\":\"u\",\"status\":500},3,{\"url\":\"u\",\"status\":200,\"at\":\"17\"}]}"));
        QCOMPARE(map.size(), 1);
        QCOMPARE(map.value("u").status, std::optional<qint64>(200));
        QCOMPARE(map.value("u").at, std::optional<qint64>(17));
    }

    // ---- The controller over the fakes

    void versionGate()
    {
        // An unknown version is let through; only a version known to be older than 0.11.0 is
        // refused.
        QVERIFY(WebhookForwardsController::supportedVersion(""));
        QVERIFY(WebhookForwardsController::supportedVersion("0.11.0"));
        QVERIFY(!WebhookForwardsController::supportedVersion("0.10.9"));
        QVERIFY(openShop());
        WebhookForwardsController c(api.get());
        // Each call fails one condition alone: first the version is too old, then the version
        // would do but access is not given. Neither may start a load.
        c.setAccess(true, "0.10.9");
        c.setAccess(false, "0.12.0");
        QTest::qWait(0);
        // The workspace's own status reads may come; none of the section's.
        QCOMPARE(cloud->count("GET /v1/settings"), 0);
        QCOMPARE(cloud->count("GET /v1/webhook-forwards/status"), 0);
        QVERIFY(!c.loading());
        c.setAccess(true, "");
        // Loading is already true when setAccess() returns, before the event loop has run.
        QVERIFY(c.loading());
        QVERIFY(waitUntil([&] { return c.saved().has_value(); }));
    }

    void loadsAndMarksUntrimmedDirty()
    {
        QVERIFY(openShop(Json::array({target("舊機器人", " https://a.test/x "), target("CRM", "https://crm.test/hook", false)})));
        // The record carries the trimmed address, while the stored target has blanks around it.
        forwards->items = Json::array({FakeWebhookForwards::record("https://a.test/x", 1700000000, 200, 120)});
        auto c = loaded();
        QCOMPARE(c->rows().size(), 2);
        QCOMPARE(c->rows()[0].url, u" https://a.test/x "_s);
        // Nothing was edited, yet the page is dirty: a save writes the trimmed form, and that
        // differs from what is stored. The row itself still shows the stored text.
        QVERIFY(c->dirty());
        QCOMPARE(c->statusMap().value("https://a.test/x").ms, std::optional<qint64>(120));
        // Editing back to what is stored is clean again.
        c->setUrl(c->rows()[0].key, "https://a.test/x");
        QVERIFY(c->dirty()); // the stored one carries the blanks
        c->revert();
        QCOMPARE(c->rows()[0].url, u" https://a.test/x "_s);
    }

    void savesTheSectionWhole()
    {
        QVERIFY(openShop(Json::array({target("a", "https://a.test/1"), target("b", "https://a.test/2")})));
        auto c = loaded();
        QVERIFY(!c->dirty());
        QSignalSpy notices(c.get(), &WebhookForwardsController::notice);
        // Row 0 is removed twice, because the second target moves up once the first is gone. The
        // key is read anew each time for the same reason.
        c->remove(c->rows()[0].key);
        c->remove(c->rows()[0].key);
        QVERIFY(c->dirty());
        c->save();
        QVERIFY(c->saving());
        QVERIFY(waitUntil([&] { return !c->saving(); }));
        const RecordedRequest put = cloud->requestsFor("PUT /v1/settings").constFirst();
        // The body holds this one section and nothing else of the settings. An emptied list is
        // sent as [], since leaving it out would not tell the server to clear it.
        QCOMPARE(dumpJson(*put.json), "{\"webhook_forwards\":[]}"_ba);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).toString(), u"已儲存 Webhook 轉送"_s);
        QCOMPARE(notices.first().at(1).toInt(), 3000);
        QVERIFY(!c->dirty());
        // An empty list is not the same as no value, which would mean that nothing has been
        // loaded.
        QVERIFY(c->saved()->isEmpty());

        // A new row, trimmed on the way.
        c->add();
        c->setName(c->rows()[0].key, " 新的 ");
        c->setUrl(c->rows()[0].key, " https://new.test/h ");
        c->save();
        QVERIFY(waitUntil([&] { return !c->saving(); }));
        // The first save is still among the recorded requests, so the last one is the one to look
        // at.
        QCOMPARE(dumpJson(*cloud->requestsFor("PUT /v1/settings").last().json),
                 "{\"webhook_forwards\":[{\"name\":\"新的\",\"url\":\"https://new.test/h\",\"enabled\":true}]}"_ba);
        // After the save the row takes over the trimmed text that was sent.
        QCOMPARE(c->rows()[0].url, u"https://new.test/h"_s);
    }

    void refusesToSaveWhatHasProblems()
    {
        QVERIFY(openShop());
        auto c = loaded();
        c->add();
        QVERIFY(c->dirty());
        // The refusal is decided on the spot, so no wait is needed before looking at the message.
        c->save();
        QCOMPARE(c->saveError(), std::optional<QString>(u"請先修正標示為紅色的欄位"_s));
        QVERIFY(c->showIssues());
        QCOMPARE(c->issues().urlErrors.value(0), u"請輸入網址"_s);
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        // Typing clears the message; the switch does not.
        c->setEnabled(c->rows()[0].key, false);
        QVERIFY(c->saveError());
        c->setName(c->rows()[0].key, "x");
        QVERIFY(!c->saveError());
        // One row is already there, so six more would make seven. add() does nothing once there
        // are five.
        for (int i = 0; i < 6; ++i)
            c->add();
        QCOMPARE(c->rows().size(), 5);
        QVERIFY(!c->canAdd());
    }

    void sixStoredTargetsCannotBeSaved()
    {
        Json six = Json::array();
        for (int i = 0; i < 6; ++i)
            six.push_back(target("", u"https://a.test/%1"_s.arg(i)));
        QVERIFY(openShop(six));
        auto c = loaded();
        // The limit does not apply to reading: all six are shown, so none of the stored targets is
        // lost silently.
        QCOMPARE(c->rows().size(), 6);
        // Gives the save something to write. The addresses are all valid and distinct, so the
        // count alone stops it, and its message is shown in place of the one about marked fields.
        c->setEnabled(c->rows()[0].key, false);
        c->save();
        QCOMPARE(c->saveError(), std::optional<QString>(u"最多 5 組"_s));
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
    }

    void failedSaveKeepsTheEdits()
    {
        QVERIFY(openShop(Json::array({target("a", "https://a.test/1")})));
        auto c = loaded();
        QSignalSpy notices(c.get(), &WebhookForwardsController::notice);
        // The scripted reply answers this request in place of the fake settings service.
        cloud->script("PUT /v1/settings", FakeReply::error(500, "internal", "壞掉了"));
        c->setName(c->rows()[0].key, "b");
        c->save();
        QVERIFY(waitUntil([&] { return !c->saving(); }));
        QVERIFY(c->saveError()->startsWith(u"儲存失敗："_s));
        // The edit and the dirty state both survive, so the same save can be tried again.
        QCOMPARE(c->rows()[0].name, u"b"_s);
        QVERIFY(c->dirty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(1).toInt(), 6000);
    }

    void refreshWhileDirtyReadsOnlyTheRecords()
    {
        QVERIFY(openShop(Json::array({target("a", "https://a.test/1")})));
        auto c = loaded();
        c->setName(c->rows()[0].key, "b");
        // Forgets the requests of the first load, so that the counts below belong to refresh()
        // alone.
        cloud->clearRequests();
        c->refresh();
        QVERIFY(waitUntil([&] { return cloud->count("GET /v1/webhook-forwards/status") == 1; }));
        QCOMPARE(cloud->count("GET /v1/settings"), 0);
        QCOMPARE(c->rows()[0].name, u"b"_s);
    }

    void tests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("reply"); // empty: no request
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("label");
        // Refused by the controller itself, before any request.
        QTest::newRow("not https") << "http://a.test" << ""_ba << "網址必須以 https:// 開頭" << "";
        QTest::newRow("line not configured") << "https://a.test/h" << "line_not_configured"_ba
                                             << "尚未連接 LINE，無法產生簽章測試" << "";
        // The blanks are trimmed before sending, and the returned status is filed under the
        // trimmed address.
        QTest::newRow("success") << " https://a.test/h " << "ok"_ba << "" << "HTTP 200";
    }
    void tests()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        QFETCH(QString, label);
        QVERIFY(openShop());
        // The controller stamps a test's result from this clock, which makes its time predictable.
        ManualClock clock;
        WebhookForwardsController c(api.get(), &clock);
        c.setAccess(true, "0.11.0");
        QVERIFY(waitUntil([&] { return c.saved().has_value(); }));
        if (reply == "line_not_configured")
            cloud->script("POST /v1/webhook-forwards/test", FakeReply::error(409, "line_not_configured", "no LINE"));
        c.add();
        // The key identifies the row through later changes, so it is read once and the row looked
        // up by it each time. The row is never saved: a test works on what is typed.
        const int key = c.rows()[0].key;
        c.setUrl(key, url);
        c.test(key);
        if (!reply.isEmpty()) {
            QVERIFY(c.row(key)->testing);
            QVERIFY(waitUntil([&] { return !c.row(key)->testing; }));
        }
        QCOMPARE(cloud->count("POST /v1/webhook-forwards/test"), reply.isEmpty() ? 0 : 1);
        QCOMPARE(c.row(key)->testError.value_or(QString()), error);
        QCOMPARE(c.row(key)->testStatus ? c.row(key)->testStatus->label() : QString(), label);
        if (!label.isEmpty()) {
            QCOMPARE(c.row(key)->testStatus->ms, std::optional<qint64>(85));
            QCOMPARE(c.row(key)->testStatus->url, u"https://a.test/h"_s);
            QCOMPARE(c.row(key)->testStatus->at, std::optional<qint64>(clock.now().toSecsSinceEpoch()));
            QCOMPARE(QString::fromStdString(cloud->requestsFor("POST /v1/webhook-forwards/test").first().json->value("url", "")),
                     u"https://a.test/h"_s);
        }
    }

    void endingWhileInFlightAppliesNothing()
    {
        QVERIFY(openShop(Json::array({target("a", "https://a.test/1")})));
        auto c = loaded();
        // Both replies are held under one name, so a single release() lets both go.
        cloud->script("PUT /v1/settings", FakeReply::ok().heldUntil("put"));
        cloud->script("POST /v1/webhook-forwards/test", FakeReply::ok().heldUntil("put"));
        c->test(c->rows()[0].key);
        c->setName(c->rows()[0].key, "b");
        c->save();
        // Both requests have to be at the server before the controller goes. Otherwise it might
        // end with nothing in flight and the test would prove nothing.
        QVERIFY(waitUntil([&] { return cloud->count("PUT /v1/settings") == 1 && cloud->count("POST /v1/webhook-forwards/test") == 1; }));
        c.reset();
        cloud->release("put");
        // Gives the released replies time to arrive. No check follows, because a late reply that
        // touched the destroyed controller would show as a crash.
        QTest::qWait(20);
    }
};

// Runs without a window system. The .moc include below is needed because the class with Q_OBJECT
// is declared in this source file.
QTEST_GUILESS_MAIN(TestWebhookForwards)
#include "tst_webhook_forwards.moc"

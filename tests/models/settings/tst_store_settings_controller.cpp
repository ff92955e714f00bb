// What the store settings editor decides, without a window: its reads, its save and its discard
// against the shop's settings, hours-preview, LINE and staff routes over HTTP on 127.0.0.1.
#include "fake_booking_service.h"
#include "fake_line.h"
#include "fake_settings_service.h"
#include "models/settings/store_settings_controller.h"
#include "store_settings_samples.h"
#include "test_json.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

class TestStoreSettingsController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeSettingsService *settings = nullptr;
    FakeLine *line = nullptr;
    FakeBookingService *booking = nullptr;
    QStringList notices;

    std::unique_ptr<StoreSettingsController> make(StoreCards cards = {StoreCard::shop})
    {
        auto ctl = std::make_unique<StoreSettingsController>(ws.get(), std::move(cards));
        QObject::connect(ctl.get(), &StoreSettingsController::notice, ctl.get(),
                         [this](const QString &text) { notices << text; });
        return ctl;
    }
    // Loaded, with every read of the first load ended.
    std::unique_ptr<StoreSettingsController> loaded(StoreCards cards = {StoreCard::shop})
    {
        auto ctl = make(std::move(cards));
        ctl->maybeLoad();
        const auto settled = [&ctl] {
            return ctl->edit().settings() && !ctl->line().loading && !ctl->hours().loading && !ctl->staff().loading;
        };
        if (!QTest::qWaitFor(settled))
            qFatal("the first load did not end");
        return ctl;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        settings = FakeSettingsService::serve(*cloud);
        line = FakeLine::serve(*cloud);
        booking = new FakeBookingService(*cloud);
        settings->document = currentStoreDocument();
        settings->hoursPreview = parse(R"({"configured": true, "text": "今天 09:00–18:00"})");
        notices.clear();
    }
    void cleanup() { endWorkspace(); }

    // The document and the LINE status side by side, once; then the preview.
    void loadsOnce()
    {
        signInScoped(shopWorkspace());
        auto ctl = loaded();
        ctl->maybeLoad();
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
        QCOMPARE(cloud->count(u"GET /v1/line"_s), 1);
        QCOMPARE(cloud->count(u"GET /v1/ai/hours-preview"_s), 1);
        QCOMPARE(ctl->edit().values().name, u"小島咖啡"_s);
        QVERIFY(ctl->hours().supported && ctl->hours().preview);
        QVERIFY(ctl->line().status && !ctl->line().status->configured);
        QVERIFY(!ctl->dirty());
    }

    // A failed load is tried again only when asked to.
    void failedLoadWaitsForRetry()
    {
        signInScoped(shopWorkspace());
        cloud->script(u"GET /v1/settings"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        auto ctl = make();
        ctl->maybeLoad();
        QTRY_VERIFY(ctl->loadError());
        QCOMPARE(*ctl->loadError(), u"壞了"_s);
        ctl->maybeLoad();
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 1);
        await(ctl->load());
        QVERIFY(ctl->edit().settings() && !ctl->loadError());
    }

    // Not deployed: nothing is read.
    void notDeployedReadsNothing()
    {
        Json record = shopWorkspace();
        record["status"] = "pending";
        signInScoped(record);
        auto ctl = make();
        QVERIFY(!ctl->deployed());
        ctl->maybeLoad();
        QCOMPARE(cloud->count(u"GET /v1/settings"_s), 0);
    }

    // "not_found" from the preview: no preview for the editor's life, and it is not asked again.
    void previewNotFoundIsForGood()
    {
        settings->hoursPreview.reset();
        signInScoped(shopWorkspace());
        auto ctl = loaded();
        QVERIFY(ctl->hoursUnsupported());
        QVERIFY(!ctl->hours().supported);
        await(ctl->loadHours());
        ctl->setCards({StoreCard::line});
        ctl->setCards({StoreCard::shop});
        QCOMPARE(cloud->count(u"GET /v1/ai/hours-preview"_s), 1);
    }

    // A failed preview keeps its text and is asked again when the shop card comes back.
    void previewFailureIsRetried()
    {
        cloud->script(u"GET /v1/ai/hours-preview"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        signInScoped(shopWorkspace());
        auto ctl = loaded();
        QCOMPARE(ctl->hours().error, std::optional<QString>(u"壞了"_s));
        ctl->setCards({StoreCard::autoReply});
        ctl->setCards({StoreCard::shop});
        QTRY_VERIFY(ctl->hours().preview);
        QVERIFY(!ctl->hours().error);
    }

    // The save sends what changed and takes the reply; a refused check sends nothing.
    void savesTheDiff()
    {
        signInScoped(shopWorkspace());
        auto ctl = loaded();
        QSignalSpy replaced(ctl.get(), &StoreSettingsController::valuesReplaced);
        ctl->edit().values().mapUrl = u"maps.example"_s;
        await(ctl->save());
        QCOMPARE(cloud->count(u"PUT /v1/settings"_s), 0);
        QVERIFY(ctl->showErrors());
        QCOMPARE(ctl->barMessage(), std::optional<QString>(u"請先修正標示為紅色的欄位"_s));
        ctl->edit().values().mapUrl.clear();
        ctl->edited();
        QVERIFY(!ctl->barMessage());

        ctl->edit().values().name = u"小島咖啡 二店"_s;
        ctl->edit().values().autoCloseHours = 0;
        await(ctl->save());
        const Json body = *cloud->requestsFor(u"PUT /v1/settings"_s).last().json;
        QCOMPARE(dumpJson(body["inbox"]), R"({"auto_close_hours":0,"note":"kept"})"_ba);
        QCOMPARE(body["shop"]["name"], "小島咖啡 二店");
        QVERIFY(!body.contains("auto_reply") && !body.contains("notify"));
        QVERIFY(!ctl->dirty() && !ctl->showErrors() && !ctl->isSaving());
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(notices, QStringList{u"已儲存店家設定"_s});
        QCOMPARE(settings->document["shop"]["name"], "小島咖啡 二店");
    }

    // A failed save keeps the edits and says why on the bar; a discard goes back to the document.
    void failedSaveThenDiscard()
    {
        signInScoped(shopWorkspace());
        auto ctl = loaded();
        ctl->edit().values().greeting = u"哈囉"_s;
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        await(ctl->save());
        QCOMPARE(ctl->barMessage(), std::optional<QString>(u"儲存失敗：壞了"_s));
        QVERIFY(ctl->dirty());
        ctl->discard();
        QCOMPARE(ctl->edit().values().greeting, u"歡迎"_s);
        QVERIFY(!ctl->dirty() && !ctl->barMessage());
    }

    // The staff list: read only while the notification card shows and the service keeps staff.
    void staffOnlyForTheNotifyCardOnNewServices_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("notifyFirst");
        QTest::addColumn<int>("reads");
        QTest::newRow("0.10.0, notify shown") << u"0.10.0"_s << true << 1;
        QTest::newRow("0.10.0, notify arrives") << u"0.10.0"_s << false << 1;
        QTest::newRow("0.9.8") << u"0.9.8"_s << true << 0;
    }
    void staffOnlyForTheNotifyCardOnNewServices()
    {
        QFETCH(QString, version);
        QFETCH(bool, notifyFirst);
        QFETCH(int, reads);
        booking->addStaff(Json{{"line_user_id", "U1"}, {"name", "阿哲"}, {"notify_handoff", true}});
        signInScoped(shopWorkspaceAt(version));
        auto ctl = loaded(notifyFirst ? StoreCards{StoreCard::notify} : StoreCards{StoreCard::shop});
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), notifyFirst ? reads : 0);
        ctl->setCards({StoreCard::notify});
        QTRY_COMPARE(cloud->count(u"GET /v1/staff-members"_s), reads);
        if (reads) {
            QTRY_VERIFY(ctl->staff().members);
            QCOMPARE(ctl->staff().members->size(), 1);
        }
    }

    // A failed staff read keeps its text; asked again it reads the list.
    void staffFailure()
    {
        cloud->script(u"GET /v1/staff-members"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        signInScoped(shopWorkspaceAt(u"0.12.0"_s));
        auto ctl = loaded({StoreCard::notify});
        QCOMPARE(ctl->staff().error, std::optional<QString>(u"壞了"_s));
        QVERIFY(!ctl->staff().members);
        await(ctl->loadStaff());
        QVERIFY(ctl->staff().members && !ctl->staff().error);
    }

    // Answers that arrive after the controller is gone change nothing and fail nowhere.
    void answersAfterTheEndAreDropped()
    {
        signInScoped(shopWorkspace());
        cloud->script(u"GET /v1/settings"_s, FakeReply::json(Json{{"settings", settings->document}}).heldUntil(u"r"_s));
        cloud->script(u"GET /v1/line"_s, FakeReply::json(line->statusJson()).heldUntil(u"r"_s));
        auto ctl = make();
        ctl->maybeLoad();
        QTRY_COMPARE(cloud->count(u"GET /v1/line"_s), 1);
        ctl.reset();
        cloud->release(u"r"_s);
        // A read answered after the held ones: they have arrived by then.
        await(fetchLineStatus(api.get()));
        QCOMPARE(cloud->count(u"GET /v1/ai/hours-preview"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreSettingsController)
#include "tst_store_settings_controller.moc"

#include "booking_fixture.h"
#include "models/booking/schedule_models.h"
#include "models/catalogue/service_editor_controller.h"
#include "test_util.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Answers the removal question from a queue (no answer: false) and counts the questions.
class ScriptedPrompts : public ServiceEditorPrompts {
public:
    QList<bool> answers;
    int asked = 0;

    QCoro::Task<bool> confirmScheduleRemoval() override
    {
        ++asked;
        co_return answers.isEmpty() ? false : answers.takeFirst();
    }
};

ScheduleItem weekly(int dow, const QString &start, const QString &end)
{
    ScheduleItem item;
    item.kind = u"weekly"_s;
    item.dow = dow;
    item.start = start;
    item.end = end;
    return item;
}

Json weeklyJson(int dow) { return Json{{"kind", "weekly"}, {"dow", dow}, {"start", "10:00"}, {"end", "12:00"}}; }

} // namespace

// The service editor's decisions without a window, against the shop's booking back end on
// 127.0.0.1: what a save sends, in which order, what it refuses and what a failure leaves.
class TestServiceEditorController : public QObject, BookingFixture {
    Q_OBJECT

    ScriptedPrompts prompts;
    std::unique_ptr<ServiceEditorController> ctl;
    std::optional<Service> saved;

    // The editor of the stored service `id` (none: a new one), with its schedule loaded.
    void open(std::optional<qint64> id = std::nullopt)
    {
        signInLoaded();
        std::optional<Service> service;
        if (id)
            for (const Service &s : data->services())
                if (s.id == id)
                    service = s;
        ctl = std::make_unique<ServiceEditorController>(data.get(), service, &prompts);
        connect(ctl.get(), &ServiceEditorController::saved, this, [this](const Service &s) { saved = s; });
        if (id)
            await(ctl->loadSchedule());
        cloud->clearRequests();
    }
    void setHours(const QList<ScheduleItem> &items)
    {
        ctl->schedule()->update([&](ScheduleDraft &d) { d = ScheduleDraft::fromItems(items); });
    }
    Json lastBody(const QString &route) const
    {
        const QList<RecordedRequest> sent = cloud->requestsFor(route);
        return sent.isEmpty() ? Json() : sent.last().json.value_or(Json());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        prompts = ScriptedPrompts();
        saved.reset();
    }
    void cleanup()
    {
        ctl.reset();
        endBookingFixture();
    }

    // A new service goes in two steps, the service first and its hours after, and the editor is
    // told the stored record.
    void newServiceThenItsHours()
    {
        open();
        QVERIFY(!ctl->isDirty());
        QVERIFY(ctl->edit([](ServiceEditorState &s) { s.name = u"手沖體驗"_s; }));
        setHours({weekly(1, u"10:00"_s, u"12:00"_s)});
        QVERIFY(ctl->isDirty());
        await(ctl->save());
        QVERIFY(saved && saved->id);
        QVERIFY(ctl->error().isEmpty());
        // The service before its hours.
        QStringList writes;
        for (const RecordedRequest &r : cloud->requests())
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + u' ' + r.path;
        QCOMPARE(writes, (QStringList{u"POST /v1/services"_s, u"PUT /v1/schedules"_s}));
        QCOMPARE(jsonString(lastBody(u"POST /v1/services"_s)["name"]), u"手沖體驗"_s);
        const Json hours = lastBody(u"PUT /v1/schedules"_s);
        QCOMPARE(hours["owner_id"].get<qint64>(), *saved->id);
        QCOMPARE(hours["items"].size(), size_t(1));
        QCOMPARE(fake->schedule(u"service"_s, *saved->id).size(), size_t(1));
    }

    // What stops a save: the fields, the page's own forms and the problems, in the refusal's
    // words; nothing is sent and the fields show their messages from then on.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("hours");
        QTest::addColumn<bool>("formsValid");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank name, no hours")
            << u" "_s << QString() << false << true << u"請檢查標示紅字的欄位。\n・「直接預約服務」需要設定可預約時段"_s;
        QTest::newRow("no hours") << u"拉花"_s << QString() << false << true
                                  << u"請修正：\n・「直接預約服務」需要設定可預約時段"_s;
        QTest::newRow("picture over plain http")
            << u"拉花"_s << u"http://img.example.com/a.png"_s << true << true << u"請檢查標示紅字的欄位。"_s;
        QTest::newRow("a variant row refused") << u"拉花"_s << QString() << true << false << u"請檢查標示紅字的欄位。"_s;
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(bool, hours);
        QFETCH(bool, formsValid);
        QFETCH(QString, error);
        open();
        ctl->edit([&](ServiceEditorState &s) {
            s.name = name;
            s.image = picture;
        });
        if (hours)
            setHours({weekly(2, u"09:00"_s, u"11:00"_s)});
        QVERIFY(!ctl->checked());
        await(ctl->save(formsValid));
        QVERIFY(ctl->checked());
        QCOMPARE(ctl->error(), error);
        QVERIFY(!ctl->isSaving());
        QVERIFY(!saved);
        QCOMPARE(cloud->requests().size(), 0);
    }

    // An unchanged service is not sent again; a changed one is updated alone, its hours left.
    void updateOnlyWhatChanged()
    {
        const qint64 id = fake->addService({{"name", "烘豆"}, {"resource_mode", "none"}});
        fake->setSchedule(u"service"_s, id, Json::array({weeklyJson(3)}));
        open(id);
        QVERIFY(!ctl->isDirty());
        await(ctl->save());
        QVERIFY(saved && saved->id == id);
        QCOMPARE(cloud->requests().size(), 0);

        saved.reset();
        ctl.reset();
        ctl = std::make_unique<ServiceEditorController>(data.get(), data->services().first(), &prompts);
        connect(ctl.get(), &ServiceEditorController::saved, this, [this](const Service &s) { saved = s; });
        await(ctl->loadSchedule());
        cloud->clearRequests();
        ctl->edit([](ServiceEditorState &s) { s.active = false; });
        await(ctl->save());
        QVERIFY(saved);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 1);
        QCOMPARE(dumpJson(lastBody(u"PUT /v1/services/%1"_s.arg(id))["active"]), QByteArray("false"));
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    // A service with resources whose own hours were switched off: asked first; "no" sends
    // nothing and leaves the editor as it was, "yes" removes them.
    void ownHoursRemovedOnlyWhenConfirmed()
    {
        const qint64 mei = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        const qint64 id = fake->addService({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {mei}}});
        fake->setSchedule(u"service"_s, id, Json::array({weeklyJson(1)}));
        open(id);
        QVERIFY(ctl->ownSchedule());
        QVERIFY(ctl->setOwnSchedule(false));

        prompts.answers << false;
        await(ctl->save());
        QCOMPARE(prompts.asked, 1);
        QVERIFY(!saved && !ctl->isSaving());
        QCOMPARE(cloud->requests().size(), 0);

        prompts.answers << true;
        await(ctl->save());
        QCOMPARE(prompts.asked, 2);
        QVERIFY(saved);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 0);
        QCOMPARE(dumpJson(lastBody(u"PUT /v1/schedules"_s)["items"]), QByteArray("[]"));
        QCOMPARE(fake->schedule(u"service"_s, id).size(), size_t(0));
    }

    // The service's save fails: its message, the editor open and editable again.
    void serviceSaveFails()
    {
        open();
        ctl->edit([](ServiceEditorState &s) { s.name = u"試飲"_s; });
        setHours({weekly(5, u"14:00"_s, u"16:00"_s)});
        cloud->script(u"POST /v1/services"_s, FakeReply::error(400, u"invalid"_s, u"名稱重複"_s));
        await(ctl->save());
        QVERIFY(!saved);
        QCOMPARE(ctl->error(), u"名稱重複"_s);
        QVERIFY(!ctl->isSaving());
        QVERIFY(!ctl->state().saved);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
        QVERIFY(ctl->edit([](ServiceEditorState &s) { s.name = u"試飲 2"_s; }));
    }

    // Created, but its hours failed: the service is kept, the error says so, and the next save
    // creates no second service and sends the hours again.
    void createdButHoursFailed()
    {
        open();
        ctl->edit([](ServiceEditorState &s) { s.name = u"Tasting"_s; });
        setHours({weekly(5, u"14:00"_s, u"16:00"_s)});
        cloud->script(u"PUT /v1/schedules"_s, FakeReply::error(500, u"internal"_s, u"boom"_s));
        await(ctl->save());
        QVERIFY(!saved);
        QVERIFY(ctl->state().saved && ctl->state().saved->id);
        QVERIFY(ctl->error().startsWith(u"服務已建立，但可預約時段沒有存成功："_s));
        QVERIFY(ctl->error().endsWith(u"。請再按一次「儲存」。"_s));

        await(ctl->save());
        QVERIFY(saved && saved->id == ctl->state().saved->id);
        QCOMPARE(cloud->count(u"POST /v1/services"_s), 1);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(*saved->id)), 0);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 2);
        QCOMPARE(fake->schedule(u"service"_s, *saved->id).size(), size_t(1));
    }

    // Hours that could not be read are neither required nor sent: the service alone is saved.
    void unreadHoursAreLeftAlone()
    {
        const qint64 id = fake->addService({{"name", "烘豆"}, {"resource_mode", "none"}});
        cloud->script(u"GET /v1/schedules"_s, FakeReply::error(500, u"internal"_s, u"boom"_s));
        signInLoaded();
        ctl = std::make_unique<ServiceEditorController>(data.get(), data->services().first(), &prompts);
        connect(ctl.get(), &ServiceEditorController::saved, this, [this](const Service &s) { saved = s; });
        await(ctl->loadSchedule());
        QVERIFY(ctl->scheduleError());
        QVERIFY(!ctl->scheduleReady());
        QVERIFY(ctl->problems().isEmpty());
        ctl->edit([](ServiceEditorState &s) { s.active = false; });
        await(ctl->save());
        QVERIFY(saved);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 1);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    // While a save runs nothing is edited and a second save is not started; the controller ends
    // while the service is on its way: nothing is delivered, nothing crashes.
    void duringAndAfterASave()
    {
        open();
        ctl->edit([](ServiceEditorState &s) { s.name = u"冷萃"_s; });
        setHours({weekly(4, u"10:00"_s, u"12:00"_s)});
        cloud->script(u"POST /v1/services"_s,
                      FakeReply::ok({{"service", {{"id", 77}, {"name", "冷萃"}}}}).heldUntil(u"save"_s));
        QCoro::Task<void> running = ctl->save();
        QVERIFY(waitUntil([&] { return cloud->count(u"POST /v1/services"_s) == 1; }));
        QVERIFY(ctl->isSaving());
        QVERIFY(!ctl->edit([](ServiceEditorState &s) { s.name = u"改名"_s; }));
        QVERIFY(!ctl->setOwnSchedule(true));
        QCOMPARE(ctl->state().name, u"冷萃"_s);
        await(ctl->save());
        QCOMPARE(cloud->count(u"POST /v1/services"_s), 1);

        ctl.reset();
        cloud->release(u"save"_s);
        await(std::move(running));
        QVERIFY(!saved);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    // The picture address: https, or http to this computer only; never with a user name.
    void pictureAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fine");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("https") << u" https://img.example.com/a.png "_s << true;
        QTest::newRow("loopback http") << u"http://127.0.0.1:8080/a.png"_s << true;
        QTest::newRow("plain http") << u"http://img.example.com/a.png"_s << false;
        QTest::newRow("user info") << u"https://me:pw@img.example.com/a.png"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    }
    void pictureAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, fine);
        QCOMPARE(!servicePictureProblem(address).has_value(), fine);
        if (!fine)
            QCOMPARE(*servicePictureProblem(address), u"請輸入 https:// 開頭的網址"_s);
    }
};

QTEST_GUILESS_MAIN(TestServiceEditorController)
#include "tst_service_editor_controller.moc"

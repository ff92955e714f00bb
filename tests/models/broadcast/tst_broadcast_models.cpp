// The broadcast records, the open-slots builder and the push's decisions, and the broadcast client
// against the in-memory broadcast routes over HTTP.
#include "core/api_exception.h"
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "models/broadcast/broadcast_api.h"
#include "models/broadcast/broadcast_models.h"
#include "models/booking/open_slots_push.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(tovalia::Json)

namespace {

QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

BroadcastMessage openSlots(QStringList times, QString title = {}, QString text = {})
{
    BroadcastMessage m;
    m.type = u"open_slots"_s;
    m.date = u"2025-03-20"_s;
    m.serviceId = 5;
    m.times = std::move(times);
    m.title = std::move(title);
    m.text = std::move(text);
    return m;
}

OpenSlotService service(qint64 id, int freeTimes)
{
    OpenSlotService s;
    s.serviceId = id;
    s.name = u"服務 %1"_s.arg(id);
    for (int i = 0; i < freeTimes; ++i)
        s.times << QTime(9, 0).addSecs(i * 1800).toString(u"HH:mm"_s);
    return s;
}

QString repeated(const QString &unit, int n) { return unit.repeated(n); }

} // namespace

class TestBroadcastModels : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *fake = nullptr;

    void connectWorkspace()
    {
        QVERIFY(startCloud());
        fake = FakeBroadcasts::serve(*cloud);
        signInTo(shopWorkspace());
    }

private Q_SLOTS:
    void cleanup()
    {
        if (cloud)
            endWorkspace();
    }

    void openSlotsWireForm()
    {
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven << u"%1:00"_s.arg(8 + i, 2, 10, QChar(u'0'));
        const Json json = openSlots(eleven, u"  3/20（四）還有空位 "_s, u"　"_s).toJson();
        QCOMPARE(json.size(), size_t(5)); // no "text" for a blank note
        QCOMPARE(json["times"].size(), size_t(10));
        QCOMPARE(jsonString(json["title"]), u"3/20（四）還有空位"_s);
        QCOMPARE(QString::fromUtf8(dumpJson(openSlots({u"09:30"_s}).toJson())),
                 uR"({"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30"]})"_s);
        BroadcastMessage noService = openSlots({u"09:30"_s});
        noService.serviceId.reset();
        QVERIFY(noService.toJson()["service_id"].is_null());
    }

    void openSlotsValidation_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("problem");
        const QStringList one{u"10:00"_s};
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven << u"%1:00"_s.arg(8 + i);
        QTest::newRow("fine") << one << QString() << QString() << true << QString();
        QTest::newRow("no date") << one << QString() << QString() << false << u"空檔推播缺少日期或服務"_s;
        QTest::newRow("no times") << QStringList() << QString() << QString() << true << u"請至少選一個時段"_s;
        QTest::newRow("eleven times") << eleven << QString() << QString() << true << u"每則最多 10 個時段"_s;
        QTest::newRow("40 emoji pass") << one << repeated(u"😀"_s, 40) << QString() << true << QString();
        QTest::newRow("41 code points") << one << repeated(u"字"_s, 41) << QString() << true << u"標題最多 40 字"_s;
        QTest::newRow("blanks trimmed") << one << u" "_s + repeated(u"字"_s, 40) + u"　"_s << QString() << true << QString();
        QTest::newRow("note of 301") << one << QString() << repeated(u"a"_s, 301) << true << u"補充說明最多 300 字"_s;
    }
    void openSlotsValidation()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, dated);
        QFETCH(QString, problem);
        BroadcastMessage m = openSlots(times, title, text);
        if (!dated)
            m.date.clear();
        QCOMPARE(m.validate().value_or(QString()), problem);
    }

    void defaultTitleAndBuilder()
    {
        const QDateTime today = day(2025, 3, 14);
        QCOMPARE(openSlotsDefaultTitle(QDateTime(QDate(2025, 3, 14), QTime(23, 0), Qt::UTC), today), u"今天還有空位"_s);
        QCOMPARE(openSlotsDefaultTitle(day(2025, 3, 20), today), u"3/20（四）還有空位"_s);
        QCOMPARE(openSlotsDefaultTitle(day(2025, 3, 16), today), u"3/16（日）還有空位"_s);

        QList<OpenSlotsPick> picks;
        picks << OpenSlotsPick{1, {}, u"空"_s, {}};
        for (qint64 id = 2; id <= 6; ++id)
            picks << OpenSlotsPick{id, {u"14:00"_s, u"09:30"_s, u"14:00"_s}, u"服務"_s, u"60 分鐘"_s};
        const QList<BroadcastMessage> built = buildOpenSlotsMessages(day(2025, 3, 20), picks, u" 先約先贏 "_s, u"  "_s, today);
        QCOMPARE(built.size(), 3);
        QCOMPARE(built.first().serviceId, std::optional<qint64>(2)); // the pick without times does not count
        QCOMPARE(built.last().serviceId, std::optional<qint64>(4));
        QCOMPARE(built.first().times, QStringList({u"09:30"_s, u"14:00"_s}));
        QCOMPARE(built.first().title, u"3/20（四）還有空位"_s);
        QCOMPARE(built.first().text, u"先約先贏"_s);
        QCOMPARE(built.first().date, u"2025-03-20"_s);
        QCOMPARE(built.first().meta, u"60 分鐘"_s);
        QVERIFY(!built.first().toJson().contains("meta"));
    }

    void estimateReader_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<qint64>("recipients");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<qint64>("remaining"); // -1: none
        QTest::newRow("object") << Json{{"recipients", 42}, {"messages_needed", 84}, {"quota_remaining", 10}} << qint64(42)
                                << qint64(84) << qint64(10);
        QTest::newRow("JSON text, numeric texts") << Json(R"({"recipients":"7","messages_needed":7.9})") << qint64(7)
                                                  << qint64(7) << qint64(-1);
        QTest::newRow("missing") << Json() << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("blank remaining") << Json{{"quota_remaining", ""}} << qint64(0) << qint64(0) << qint64(-1);
    }
    void estimateReader()
    {
        QFETCH(Json, value);
        QFETCH(qint64, recipients);
        QFETCH(qint64, needed);
        QFETCH(qint64, remaining);
        const BroadcastEstimate e = BroadcastEstimate::fromJson(value);
        QCOMPARE(e.recipients, recipients);
        QCOMPARE(e.messagesNeeded, needed);
        QCOMPARE(e.quotaRemaining.value_or(-1), remaining);
    }

    void segments_data()
    {
        QTest::addColumn<int>("audience");
        QTest::addColumn<QStringList>("exclude");
        QTest::addColumn<QString>("json");
        QTest::newRow("all") << int(OpenSlotsAudience::all) << QStringList() << u"{}"_s;
        QTest::newRow("tags without a tag") << int(OpenSlotsAudience::tags) << QStringList() << u"{}"_s;
        QTest::newRow("recent 60") << int(OpenSlotsAudience::recent) << QStringList() << u"{\"last_visit_within_days\":60}"_s;
        QTest::newRow("services sorted") << int(OpenSlotsAudience::services) << QStringList() << u"{\"service_ids\":[3,9]}"_s;
        QTest::newRow("all but excluded") << int(OpenSlotsAudience::all) << QStringList{u"員工"_s}
                                          << u"{\"exclude_tags\":[\"員工\"]}"_s;
    }
    void segments()
    {
        QFETCH(int, audience);
        QFETCH(QStringList, exclude);
        QFETCH(QString, json);
        OpenSlotsAudienceChoice choice;
        choice.audience = OpenSlotsAudience(audience);
        choice.excludeTags = exclude;
        choice.recentDays = 60;
        choice.serviceIds = {9, 3};
        QCOMPARE(QString::fromUtf8(dumpJson(openSlotsSegment(choice).toJson())), json);
    }

    void segmentWritesOnlyWhatIsSet()
    {
        CustomerSegment s;
        QVERIFY(s.isEmpty());
        s.blockedOnly = true;
        QCOMPARE(dumpJson(s.toJson()), QByteArray(R"({"include_blocked":true,"blocked_only":true})"));
        CustomerSegment full;
        full.tagsAny = {u"VIP"_s};
        full.lastVisitBeforeDays = 60;
        full.birthdayMonth = CustomerSegment::kCurrentMonth;
        full.minVisits = 0;
        full.includeBlocked = true;
        QCOMPARE(dumpJson(full.toJson()),
                 QByteArray(R"({"tags_any":["VIP"],"last_visit_before_days":60,"birthday_month":"current","min_visits":0,"include_blocked":true})"));
        QCOMPARE(openSlotsAudienceText(OpenSlotsAudience::services), u"OpenSlotsAudience.services"_s);
    }

    void picking()
    {
        OpenSlotsPicks picks;
        const OpenSlotService twelve = service(1, 12);
        QCOMPARE(openSlotsBoxLabel(twelve, picks), u"選前 10 個"_s);
        QCOMPARE(openSlotsBoxLabel(service(2, 10), picks), u"全選"_s);
        pickFirstOpenSlots(picks, twelve);
        QCOMPARE(picks.at(1), twelve.times.mid(0, 10));
        QCOMPARE(openSlotsBoxLabel(twelve, picks), u"清除"_s);
        QCOMPARE(toggleOpenSlot(picks, 1, twelve.times.at(10)), OpenSlotsToggle::tooManyTimes);
        QCOMPARE(openSlotsToggleMessage(OpenSlotsToggle::tooManyTimes), u"每項服務最多選 10 個時段"_s);
        QCOMPARE(picks.at(1).size(), 10);
        QCOMPARE(toggleOpenSlot(picks, 2, u"09:00"_s), OpenSlotsToggle::picked);
        QCOMPARE(toggleOpenSlot(picks, 3, u"09:00"_s), OpenSlotsToggle::picked);
        QCOMPARE(toggleOpenSlot(picks, 4, u"09:00"_s), OpenSlotsToggle::tooManyServices);
        QCOMPARE(openSlotsToggleMessage(OpenSlotsToggle::tooManyServices), u"一次最多推播 3 項服務"_s);
        pickFirstOpenSlots(picks, service(4, 3));
        QVERIFY(!picks.count(4)); // the box button of a fourth service does nothing
        QCOMPARE(pickedTimeCount(picks), 12);
        QCOMPARE(toggleOpenSlot(picks, 3, u"09:00"_s), OpenSlotsToggle::unpicked);
        QVERIFY(!picks.count(3)); // an emptied service leaves the map
        pickFirstOpenSlots(picks, twelve);
        QVERIFY(!picks.count(1));

        // A reload keeps the picks still free and drops the services no longer listed.
        OpenSlotsPicks kept{{1, {u"09:00"_s, u"09:30"_s}}, {2, {u"09:00"_s}}, {7, {u"10:00"_s}}};
        OpenSlotService one = service(1, 1);
        OpenSlotService two = service(2, 0);
        pruneOpenSlotPicks(kept, {one, two});
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept.at(1), QStringList{u"09:00"_s});
    }

    void pushValidation()
    {
        const QDateTime now(QDate(2025, 3, 14), QTime(10, 0), Qt::LocalTime);
        const QList<BroadcastMessage> ok{openSlots({u"10:00"_s})};
        OpenSlotsAudienceChoice all;
        OpenSlotsAudienceChoice tags;
        tags.audience = OpenSlotsAudience::tags;
        OpenSlotsAudienceChoice services;
        services.audience = OpenSlotsAudience::services;
        QCOMPARE(*validateOpenSlotsPush({}, all, false, {}, now), u"請至少選一個時段"_s);
        QCOMPARE(*validateOpenSlotsPush({openSlots({u"10:00"_s}, repeated(u"字"_s, 41))}, all, false, {}, now), u"標題最多 40 字"_s);
        QCOMPARE(*validateOpenSlotsPush(ok, tags, false, {}, now), u"請選擇要推播的標籤"_s);
        QCOMPARE(*validateOpenSlotsPush(ok, services, false, {}, now), u"請選擇做過哪些服務的顧客"_s);
        QCOMPARE(*validateOpenSlotsPush(ok, all, true, {}, now), u"請選擇排程時間"_s);
        QCOMPARE(*validateOpenSlotsPush(ok, all, true, now.addSecs(30), now), u"排程時間需要晚於現在"_s);
        QVERIFY(!validateOpenSlotsPush(ok, all, true, now.addSecs(60), now));
    }

    void texts()
    {
        QCOMPARE(openSlotsSummary(2, 5, std::nullopt), u"已選 2 項服務、5 個時段・約 ? 位顧客"_s);
        QCOMPARE(openSlotsSummary(1, 1, 42), u"已選 1 項服務、1 個時段・約 42 位顧客"_s);
        const OpenSlotsCountLine zero = openSlotsCountLine(0, std::nullopt);
        QCOMPARE(zero.text, u"預計推播給 0 位顧客（每位計 1 則 LINE 額度）"_s);
        QVERIFY(zero.error);
        QCOMPARE(openSlotsCountLine(1234, std::nullopt).text, u"預計推播給 1,234 位顧客（每位計 1 則 LINE 額度）"_s);
        QVERIFY(!openSlotsCountLine(1234, std::nullopt).error);
        QCOMPARE(openSlotsCountLine(5, u"逾時"_s).text, u"無法計算人數：逾時"_s);
        QCOMPARE(openSlotsCountLine(std::nullopt, std::nullopt).text, u"計算人數中…"_s);
        const QDateTime at(QDate(2025, 3, 20), QTime(10, 0), Qt::LocalTime);
        QCOMPARE(openSlotsScheduleLabel(at), u"3/20（週四）10:00"_s);
        QCOMPARE(openSlotsSentMessage(at, 42), u"已排程 3/20 10:00 推播空檔給 42 位顧客"_s);
        QCOMPARE(openSlotsSentMessage(std::nullopt, 42), u"開始推播空檔給 42 位顧客"_s);
        const auto forbidden = std::make_exception_ptr(ApiException(u"forbidden"_s, u"no"_s, 403));
        QCOMPARE(openSlotsSendFailure(forbidden), u"傳送失敗：你的帳號沒有這個權限（草稿已保留在「群發訊息」）"_s);
        QCOMPARE(openSlotsCreateFailure(std::make_exception_ptr(ApiException(u"bad"_s, u"標題太長"_s, 400))),
                 u"建立群發失敗：標題太長"_s);
        QVERIFY(isQuotaExceeded(std::make_exception_ptr(ApiException(u"quota_exceeded"_s, u"x"_s, 400))));
        QVERIFY(!isQuotaExceeded(forbidden));
    }

    void scheduleBounds()
    {
        const QDateTime now(QDate(2025, 3, 14), QTime(10, 20), Qt::LocalTime);
        OpenSlotsScheduleDates d = openSlotsScheduleDates(now, std::nullopt);
        QCOMPARE(d.first, QDate(2025, 3, 14));
        QCOMPARE(d.initial, QDate(2025, 3, 14));
        QCOMPARE(d.initialTime, QTime(11, 20));
        QCOMPARE(d.last, now.addSecs(2'592'000).date());
        d = openSlotsScheduleDates(now, now.addDays(-2)); // a chosen time already past
        QCOMPARE(d.initial, QDate(2025, 3, 14));
        QCOMPARE(openSlotsDayRange(day(2024, 2, 29)).second, QDate(2025, 2, 28));
        QCOMPARE(openSlotsStartDay(day(2025, 3, 1), day(2025, 3, 14)), day(2025, 3, 14));
        QCOMPARE(openSlotsStartDay(QDateTime(QDate(2025, 3, 20), QTime(9, 0), Qt::UTC), day(2025, 3, 14)), day(2025, 3, 20));
    }

    void clientRequests()
    {
        connectWorkspace();
        BroadcastApi client(api.get());
        fake->counts[R"({"tags_any":["VIP"]})"] = 128;
        fake->sample = Json::array({Json{{"id", 1}, {"name", "李小姐"}}, Json{{"id", 2}}});
        CustomerSegment vip;
        vip.tagsAny = {u"VIP"_s};
        QCOMPARE(await(client.preview(vip)).count, qint64(128));
        QCOMPARE(dumpJson(*cloud->requestsFor(u"POST /v1/broadcasts/preview"_s).last().json),
                 QByteArray(R"({"segment":{"tags_any":["VIP"]}})"));
        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::ok({{"count", 12.7}}));
        QCOMPARE(await(client.preview({})).count, qint64(12));
        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::ok({{"sample", fake->sample}}));
        const BroadcastPreview counted = await(client.preview({}));
        QCOMPARE(counted.count, qint64(2));
        QCOMPARE(counted.sample.first().label(), u"李小姐"_s);
        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::ok({{"count", "many"}}));
        QVERIFY(awaitFailure(client.preview({})));

        const Broadcast first = await(client.create(u"  空檔推播 3/20（四） "_s, {}, {openSlots({u"09:30"_s})}));
        QCOMPARE(first.id, qint64(1));
        QCOMPARE(dumpJson(fake->created().at(1).body),
                 QByteArray(R"({"title":"空檔推播 3/20（四）","segment":{},"messages":[{"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30"]}]})"));
        QCOMPARE(await(client.update(1, u" 新標題 "_s, {}, {openSlots({u"09:30"_s})})).id, qint64(1));
        QCOMPARE(QString::fromUtf8(dumpJson(*cloud->requestsFor(u"PUT /v1/broadcasts/1"_s).last().json)),
                 uR"({"title":"新標題","segment":{},"messages":[{"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30"]}]})"_s);
        cloud->script(u"POST /v1/broadcasts"_s, FakeReply::ok({{"id", 77}, {"status", "draft"}}));
        QCOMPARE(await(client.create(u"t"_s, {}, {})).id, qint64(77)); // the broadcast at the top level

        fake->defaultCount = 42;
        const BroadcastSent now = await(client.send(1));
        QCOMPARE(now.broadcast.id, qint64(1));
        QCOMPARE(now.estimate.recipients, qint64(42));
        QCOMPARE(dumpJson(fake->sends().last().body), QByteArray("{}"));
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'742'436'000).addMSecs(900);
        await(client.send(1, true, at));
        QCOMPARE(dumpJson(fake->sends().last().body), QByteArray(R"({"scheduled_at":1742436000,"force":true})"));

        fake->quotaRemaining = 10;
        const auto refused = awaitFailure(client.send(1));
        QVERIFY(failureIs<ApiException>(refused, [](const ApiException &e) { QCOMPARE(e.code, u"quota_exceeded"_s); }));
        cloud->script(u"POST /v1/broadcasts/1/send"_s, FakeReply::error(403, u"forbidden"_s, u"不行"_s));
        QVERIFY(failureIs<ApiException>(awaitFailure(client.send(1, true)),
                                        [](const ApiException &e) { QCOMPARE(e.status, 403); }));
    }

    void clientWithoutCloud()
    {
        BroadcastApi client(nullptr);
        QVERIFY(failureIs<NetworkException>(awaitFailure(client.preview({}))));
    }
};

QTEST_MAIN(TestBroadcastModels)
#include "tst_broadcast_models.moc"

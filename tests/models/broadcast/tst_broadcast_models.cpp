// The broadcast records, the open-slots builder and the push's decisions, and the broadcast client
// against the in-memory broadcast routes over HTTP.
#include "core/api_exception.h"
#include "core/record_readers.h"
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


namespace {

// Midnight in UTC, which keeps the day comparisons independent of the time zone of the machine
// running the tests.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// The date and service id are fixed because the JSON texts compared below spell them out. 20 March
// 2025 is a Thursday, which is where （四） in the titles comes from.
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
    // Half-hour steps from 09:00: three free times are 09:00, 09:30 and 10:00. QTime wraps at
    // midnight, so the times stay distinct and ascending up to 30 of them.
    for (int i = 0; i < freeTimes; ++i)
        s.times << QTime(9, 0).addSecs(i * 1800).toString(u"HH:mm"_s);
    return s;
}

QString repeated(const QString &unit, int n) { return unit.repeated(n); }

} // namespace

// Most of these tests work on values alone: they read JSON into records, call the rules and
// compare the result or the JSON written back. The client tests call connectWorkspace() first and
// then go through BroadcastApi to the fake routes, checking both the parsed reply and the body the
// service received.
class TestBroadcastModels : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *fake = nullptr;

    // Called by the tests that need HTTP instead of from init(), so the others run without
    // starting a cloud.
    void connectWorkspace()
    {
        QVERIFY(startCloud());
        fake = FakeBroadcasts::serve(*cloud);
        signInTo(shopWorkspace());
    }

private Q_SLOTS:
    // QtTest calls this after each test function and data row, including those that never
    // connected, hence the check for a cloud.
    void cleanup()
    {
        if (cloud)
            endWorkspace();
    }

    void openSlotsWireForm()
    {
        // Hours 08 to 18, zero-padded, one more than a message may carry. Writing keeps the first
        // ten, while validate() reports the same eleven as a problem.
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven << u"%1:00"_s.arg(8 + i, 2, 10, QChar(u'0'));
        // The note is a single full-width space, which counts as blank. The five members left are
        // type, date, service_id, times and title.
        const Json json = openSlots(eleven, u"  3/20（四）還有空位 "_s, u"　"_s).toJson();
        QCOMPARE(json.size(), size_t(5)); // no "text" for a blank note
        QCOMPARE(json["times"].size(), size_t(10));
        QCOMPARE(jsonString(json["title"]), u"3/20（四）還有空位"_s);
        // Comparing the dumped text also fixes the order of the members and shows that an empty
        // title is left out altogether.
        QCOMPARE(QString::fromUtf8(dumpJson(openSlots({u"09:30"_s}).toJson())),
                 uR"({"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30"]})"_s);
        // A missing service id is written as null and its key stays, unlike a blank title or note.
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
        // An empty problem stands for a message that passes.
        QTest::addColumn<QString>("problem");
        const QStringList one{u"10:00"_s};
        QStringList eleven;
        // These hours are not zero-padded; the row only needs eleven entries to go past the limit.
        for (int i = 0; i < 11; ++i)
            eleven << u"%1:00"_s.arg(8 + i);
        QTest::newRow("fine") << one << QString() << QString() << true << QString();
        QTest::newRow("no date") << one << QString() << QString() << false << u"空檔推播缺少日期或服務"_s;
        QTest::newRow("no times") << QStringList() << QString() << QString() << true << u"請至少選一個時段"_s;
        QTest::newRow("eleven times") << eleven << QString() << QString() << true << u"每則最多 10 個時段"_s;
        // Each of these emoji takes two UTF-16 units, so the title is 80 QChars long and passes
        // only because code points are counted.
        QTest::newRow("40 emoji pass") << one << repeated(u"😀"_s, 40) << QString() << true << QString();
        QTest::newRow("41 code points") << one << repeated(u"字"_s, 41) << QString() << true << u"標題最多 40 字"_s;
        // 42 characters as typed, 40 once the ordinary and the full-width space are trimmed, so
        // the limit applies after trimming.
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
        // openSlots() fills in a date each time, so the row without one has to clear it again.
        if (!dated)
            m.date.clear();
        QCOMPARE(m.validate().value_or(QString()), problem);
    }

    void defaultTitleAndBuilder()
    {
        const QDateTime today = day(2025, 3, 14);
        // 23:00 and midnight are different moments of one day; the wording for today goes by the
        // date alone.
        QCOMPARE(openSlotsDefaultTitle(QDateTime(QDate(2025, 3, 14), QTime(23, 0), Qt::UTC), today), u"今天還有空位"_s);
        QCOMPARE(openSlotsDefaultTitle(day(2025, 3, 20), today), u"3/20（四）還有空位"_s);
        QCOMPARE(openSlotsDefaultTitle(day(2025, 3, 16), today), u"3/16（日）還有空位"_s);

        // One pick without times, then five with times for services 2 to 6. The empty one is
        // passed over and the limit of three messages leaves services 2, 3 and 4.
        QList<OpenSlotsPick> picks;
        picks << OpenSlotsPick{1, {}, u"空"_s, {}};
        for (qint64 id = 2; id <= 6; ++id)
            picks << OpenSlotsPick{id, {u"14:00"_s, u"09:30"_s, u"14:00"_s}, u"服務"_s, u"60 分鐘"_s};
        // The note comes before the title in the arguments. The title is only blanks here, so the
        // default one for the day takes its place.
        const QList<BroadcastMessage> built = buildOpenSlotsMessages(day(2025, 3, 20), picks, u" 先約先贏 "_s, u"  "_s, today);
        QCOMPARE(built.size(), 3);
        QCOMPARE(built.first().serviceId, std::optional<qint64>(2)); // the pick without times does not count
        QCOMPARE(built.last().serviceId, std::optional<qint64>(4));
        // The pick held 14:00, 09:30 and 14:00 again; the message has them sorted and without the
        // repeat.
        QCOMPARE(built.first().times, QStringList({u"09:30"_s, u"14:00"_s}));
        QCOMPARE(built.first().title, u"3/20（四）還有空位"_s);
        QCOMPARE(built.first().text, u"先約先贏"_s);
        QCOMPARE(built.first().date, u"2025-03-20"_s);
        QCOMPARE(built.first().meta, u"60 分鐘"_s);
        // The duration text travels with the message inside the program but is not part of what is
        // sent.
        QVERIFY(!built.first().toJson().contains("meta"));
    }

    void estimateReader_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<qint64>("recipients");
        QTest::addColumn<qint64>("needed");
        // The reader tells a missing remaining quota from 0. The column can't hold an empty
        // optional, so -1 stands for it.
        QTest::addColumn<qint64>("remaining"); // -1: none
        QTest::newRow("object") << Json{{"recipients", 42}, {"messages_needed", 84}, {"quota_remaining", 10}} << qint64(42)
                                << qint64(84) << qint64(10);
        // The value is a JSON string that contains an object, not an object itself. The reader
        // parses it, takes "7" as a number and cuts 7.9 down to 7.
        QTest::newRow("JSON text, numeric texts") << Json(R"({"recipients":"7","messages_needed":7.9})") << qint64(7)
                                                  << qint64(7) << qint64(-1);
        QTest::newRow("missing") << Json() << qint64(0) << qint64(0) << qint64(-1);
        // A blank text counts as no value; reading it as 0 would look like a used-up quota.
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
        // The enum goes through the table as an int, which needs no metatype of its own, and is
        // cast back in segments().
        QTest::addColumn<int>("audience");
        QTest::addColumn<QStringList>("exclude");
        QTest::addColumn<QString>("json");
        QTest::newRow("all") << int(OpenSlotsAudience::all) << QStringList() << u"{}"_s;
        // This gives the same empty segment as the whole audience, so the JSON cannot tell the two
        // apart. The refusal of an empty tag choice has to come earlier, from
        // validateOpenSlotsPush().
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
        // Days and service ids are filled in for every row, so each row also shows that values
        // belonging to an audience not chosen stay out of the segment. The ids 9 and 3 come out
        // ascending.
        choice.recentDays = 60;
        choice.serviceIds = {9, 3};
        QCOMPARE(QString::fromUtf8(dumpJson(openSlotsSegment(choice).toJson())), json);
    }

    void segmentWritesOnlyWhatIsSet()
    {
        CustomerSegment s;
        QVERIFY(s.isEmpty());
        // Asking for blocked customers only has to include them as well, so the single flag writes
        // both members.
        s.blockedOnly = true;
        QCOMPARE(dumpJson(s.toJson()), QByteArray(R"({"include_blocked":true,"blocked_only":true})"));
        CustomerSegment full;
        full.tagsAny = {u"VIP"_s};
        full.lastVisitBeforeDays = 60;
        full.birthdayMonth = CustomerSegment::kCurrentMonth;
        // Zero visits is a set value and is written; only an unset minimum is left out.
        full.minVisits = 0;
        full.includeBlocked = true;
        QCOMPARE(dumpJson(full.toJson()),
                 QByteArray(R"({"tags_any":["VIP"],"last_visit_before_days":60,"birthday_month":"current","min_visits":0,"include_blocked":true})"));
        QCOMPARE(openSlotsAudienceText(OpenSlotsAudience::services), u"OpenSlotsAudience.services"_s);
    }

    void picking()
    {
        OpenSlotsPicks picks;
        // Twelve free times, two above the limit for one service, so the box button offers the
        // first ten. With exactly ten, as in the next check, it offers all.
        const OpenSlotService twelve = service(1, 12);
        QCOMPARE(openSlotsBoxLabel(twelve, picks), u"選前 10 個"_s);
        QCOMPARE(openSlotsBoxLabel(service(2, 10), picks), u"全選"_s);
        pickFirstOpenSlots(picks, twelve);
        QCOMPARE(picks.at(1), twelve.times.mid(0, 10));
        QCOMPARE(openSlotsBoxLabel(twelve, picks), u"清除"_s);
        // Index 10 is the eleventh time, 14:00. The refusal leaves the ten picks as they were.
        QCOMPARE(toggleOpenSlot(picks, 1, twelve.times.at(10)), OpenSlotsToggle::tooManyTimes);
        QCOMPARE(openSlotsToggleMessage(OpenSlotsToggle::tooManyTimes), u"每項服務最多選 10 個時段"_s);
        QCOMPARE(picks.at(1).size(), 10);
        // Services 2 and 3 join service 1, which makes three; the fourth is refused whatever time
        // is picked.
        QCOMPARE(toggleOpenSlot(picks, 2, u"09:00"_s), OpenSlotsToggle::picked);
        QCOMPARE(toggleOpenSlot(picks, 3, u"09:00"_s), OpenSlotsToggle::picked);
        QCOMPARE(toggleOpenSlot(picks, 4, u"09:00"_s), OpenSlotsToggle::tooManyServices);
        QCOMPARE(openSlotsToggleMessage(OpenSlotsToggle::tooManyServices), u"一次最多推播 3 項服務"_s);
        pickFirstOpenSlots(picks, service(4, 3));
        QVERIFY(!picks.count(4)); // the box button of a fourth service does nothing
        // Ten times of service 1 and one each of services 2 and 3.
        QCOMPARE(pickedTimeCount(picks), 12);
        QCOMPARE(toggleOpenSlot(picks, 3, u"09:00"_s), OpenSlotsToggle::unpicked);
        QVERIFY(!picks.count(3)); // an emptied service leaves the map
        // The box button works as a toggle: on a service that already has its full pick it clears,
        // and the service leaves the map.
        pickFirstOpenSlots(picks, twelve);
        QVERIFY(!picks.count(1));

        // A reload keeps the picks still free and drops the services no longer listed.
        OpenSlotsPicks kept{{1, {u"09:00"_s, u"09:30"_s}}, {2, {u"09:00"_s}}, {7, {u"10:00"_s}}};
        // Service 1 now has only 09:00 free, so 09:30 is dropped. Service 2 is still listed but
        // has nothing free, and service 7 is not listed, so both disappear.
        OpenSlotService one = service(1, 1);
        OpenSlotService two = service(2, 0);
        pruneOpenSlotPicks(kept, {one, two});
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept.at(1), QStringList{u"09:00"_s});
    }

    void pushValidation()
    {
        // The present moment is passed in, so the schedule checks don't depend on the clock.
        const QDateTime now(QDate(2025, 3, 14), QTime(10, 0), Qt::LocalTime);
        const QList<BroadcastMessage> ok{openSlots({u"10:00"_s})};
        OpenSlotsAudienceChoice all;
        OpenSlotsAudienceChoice tags;
        tags.audience = OpenSlotsAudience::tags;
        OpenSlotsAudienceChoice services;
        services.audience = OpenSlotsAudience::services;
        QCOMPARE(*validateOpenSlotsPush({}, all, false, {}, now), u"請至少選一個時段"_s);
        // The problem found by the message's own validate() is handed on unchanged.
        QCOMPARE(*validateOpenSlotsPush({openSlots({u"10:00"_s}, repeated(u"字"_s, 41))}, all, false, {}, now), u"標題最多 40 字"_s);
        QCOMPARE(*validateOpenSlotsPush(ok, tags, false, {}, now), u"請選擇要推播的標籤"_s);
        QCOMPARE(*validateOpenSlotsPush(ok, services, false, {}, now), u"請選擇做過哪些服務的顧客"_s);
        // Scheduling is switched on but no time has been chosen, which has a wording of its own.
        QCOMPARE(*validateOpenSlotsPush(ok, all, true, {}, now), u"請選擇排程時間"_s);
        // Thirty seconds ahead is still refused as not later than now, while a full minute passes.
        QCOMPARE(*validateOpenSlotsPush(ok, all, true, now.addSecs(30), now), u"排程時間需要晚於現在"_s);
        QVERIFY(!validateOpenSlotsPush(ok, all, true, now.addSecs(60), now));
    }

    void texts()
    {
        // An unknown count shows as a question mark, so it can't be taken for 0.
        QCOMPARE(openSlotsSummary(2, 5, std::nullopt), u"已選 2 項服務、5 個時段・約 ? 位顧客"_s);
        QCOMPARE(openSlotsSummary(1, 1, 42), u"已選 1 項服務、1 個時段・約 42 位顧客"_s);
        // Nobody to send to is a valid count, but the line is marked as an error.
        const OpenSlotsCountLine zero = openSlotsCountLine(0, std::nullopt);
        QCOMPARE(zero.text, u"預計推播給 0 位顧客（每位計 1 則 LINE 額度）"_s);
        QVERIFY(zero.error);
        QCOMPARE(openSlotsCountLine(1234, std::nullopt).text, u"預計推播給 1,234 位顧客（每位計 1 則 LINE 額度）"_s);
        QVERIFY(!openSlotsCountLine(1234, std::nullopt).error);
        // A failed count wins over a number that is still there from before.
        QCOMPARE(openSlotsCountLine(5, u"逾時"_s).text, u"無法計算人數：逾時"_s);
        // With neither a number nor an error the count is still on its way.
        QCOMPARE(openSlotsCountLine(std::nullopt, std::nullopt).text, u"計算人數中…"_s);
        const QDateTime at(QDate(2025, 3, 20), QTime(10, 0), Qt::LocalTime);
        QCOMPARE(openSlotsScheduleLabel(at), u"3/20（週四）10:00"_s);
        QCOMPARE(openSlotsSentMessage(at, 42), u"已排程 3/20 10:00 推播空檔給 42 位顧客"_s);
        QCOMPARE(openSlotsSentMessage(std::nullopt, 42), u"開始推播空檔給 42 位顧客"_s);
        // A missing permission gets a fixed wording that replaces the service's "no"; the failure
        // below it passes on the service's own text.
        const auto forbidden = std::make_exception_ptr(ApiException(u"forbidden"_s, u"no"_s, 403));
        QCOMPARE(openSlotsSendFailure(forbidden), u"傳送失敗：你的帳號沒有這個權限（草稿已保留在「群發訊息」）"_s);
        QCOMPARE(openSlotsCreateFailure(std::make_exception_ptr(ApiException(u"bad"_s, u"標題太長"_s, 400))),
                 u"建立群發失敗：標題太長"_s);
        // The quota refusal arrives with the ordinary status 400 and is recognised by its code.
        QVERIFY(isQuotaExceeded(std::make_exception_ptr(ApiException(u"quota_exceeded"_s, u"x"_s, 400))));
        QVERIFY(!isQuotaExceeded(forbidden));
    }

    void scheduleBounds()
    {
        const QDateTime now(QDate(2025, 3, 14), QTime(10, 20), Qt::LocalTime);
        // Without a chosen time the form starts one hour ahead, 11:20 for a present of 10:20.
        OpenSlotsScheduleDates d = openSlotsScheduleDates(now, std::nullopt);
        QCOMPARE(d.first, QDate(2025, 3, 14));
        QCOMPARE(d.initial, QDate(2025, 3, 14));
        QCOMPARE(d.initialTime, QTime(11, 20));
        // 2,592,000 seconds are 30 days, so the last day offered from 14 March is 13 April.
        QCOMPARE(d.last, now.addSecs(2'592'000).date());
        d = openSlotsScheduleDates(now, now.addDays(-2)); // a chosen time already past
        QCOMPARE(d.initial, QDate(2025, 3, 14));
        // The range runs one year on. 2025 has no 29 February, so it ends on the 28th.
        QCOMPARE(openSlotsDayRange(day(2024, 2, 29)).second, QDate(2025, 2, 28));
        // A start day in the past moves up to today; a later one is kept but cut to midnight, as
        // the next check shows with 09:00.
        QCOMPARE(openSlotsStartDay(day(2025, 3, 1), day(2025, 3, 14)), day(2025, 3, 14));
        QCOMPARE(openSlotsStartDay(QDateTime(QDate(2025, 3, 20), QTime(9, 0), Qt::UTC), day(2025, 3, 14)), day(2025, 3, 20));
    }

    // A broadcast as the service sends it: lists and objects may come as their JSON text, the
    // counts fall back member by member, and each member falls back on its own when mistyped.
    void broadcastReader()
    {
        // Three kinds of entry: a known type, an unknown type that falls back to text, and a
        // number that is no message at all.
        const Json messages = Json::array({Json{{"type", "card"}, {"title", "新品"}, {"button_url", "https://x.test"}},
                                           Json{{"type", "image"}, {"text", "圖"}}, Json(7)});
        // Number, numeric text, fraction and plain text; they read as 3, 1, 6 and 0. The unknown
        // key "odd" is kept too.
        const Json progress{{"sent", 3}, {"failed", "1"}, {"pending", 6.9}, {"odd", "x"}};
        const Json segment{{"tags_any", {"VIP"}}};
        // Most members need a fallback or a conversion here. The null recipients give way to
        // recipient_count, the empty status becomes a draft, the time comes as text and the error
        // as a number.
        Json given{{"id", 9},           {"title", " 春季 "},           {"messages", messages},  {"segment", segment},
                   {"status", ""},      {"scheduled_at", "1742436000"}, {"recipients", nullptr}, {"recipient_count", 12},
                   {"sent_count", 3},   {"failed", 1},                  {"error", 5},            {"mode", "push"},
                   {"progress", progress}};
        const Broadcast b = Broadcast::fromJson(given);
        // The same members again as JSON text; the record has to come out equal in every field
        // that its comparison covers.
        given["messages"] = messages.dump();
        given["progress"] = progress.dump();
        given["segment"] = segment.dump();
        QVERIFY(Broadcast::fromJson(given) == b);

        QCOMPARE(b.id, qint64(9));
        // The title is stored with its blanks and trimmed only for display, so reading does not
        // change what the service holds.
        QCOMPARE(b.title, u" 春季 "_s);
        QCOMPARE(b.displayTitle(), u"春季"_s);
        QCOMPARE(b.segment.tagsAny, QStringList{u"VIP"_s});
        QCOMPARE(b.status, u"draft"_s);
        QCOMPARE(b.scheduledAt, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1742436000)));
        QCOMPARE(b.recipients, qint64(12));
        QCOMPARE(b.sentCount, qint64(3));
        QCOMPARE(b.failedCount, qint64(1));
        QCOMPARE(b.error, u"5"_s);
        QCOMPARE(b.progressCounts, (QMap<QString, qint64>{{u"sent"_s, 3}, {u"failed"_s, 1}, {u"pending"_s, 6}, {u"odd"_s, 0}}));
        QCOMPARE(b.messages.size(), 3);
        QCOMPARE(b.messages.at(0).type, u"card"_s);
        QCOMPARE(b.messages.at(1).type, u"text"_s);
        QCOMPARE(QString::fromUtf8(dumpJson(b.messages.at(1).toJson())), uR"({"type":"text","text":"圖"})"_s);
        QCOMPARE(b.messages.at(2), BroadcastMessage()); // no object: an empty text message
        QVERIFY(b.personal()); // mode "push"

        // A recipients value of 0 is a value, so the fallback to recipient_count applies only when
        // it is missing or null.
        QCOMPARE(Broadcast::fromJson({{"recipients", 0}, {"recipient_count", 12}}).recipients, qint64(0));
        QCOMPARE(Broadcast::fromJson({{"total", "30"}}).recipients, qint64(30));
        QCOMPARE(Broadcast::fromJson({{"title", "　"}}).displayTitle(), u"未命名群發"_s);
        // None of these gives a time: zero, a negative number, plain text, a number far out of
        // range and null. The failing value is printed, since the loop has no row names.
        for (const Json &at : {Json(0), Json(-5), Json("soon"), Json(1e300), Json(nullptr)})
            QVERIFY2(!Broadcast::fromJson({{"scheduled_at", at}}).scheduledAt, at.dump().c_str());
        QCOMPARE(Broadcast::fromJson({{"sent_at", 1742436000.9}}).sentAt, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1742436000)));

        // A blank service id means none, whereas the unreadable text further down reads as 0. The
        // times arrive as JSON text, and the number among them becomes text.
        const BroadcastMessage blankService = BroadcastMessage::fromJson({{"type", "open_slots"}, {"service_id", ""}, {"times", R"(["09:30",10])"}});
        QVERIFY(!blankService.serviceId);
        QCOMPARE(blankService.times, (QStringList{u"09:30"_s, u"10"_s}));
        QCOMPARE(BroadcastMessage::fromJson({{"service_id", "剪髮"}}).serviceId, std::optional<qint64>(0));
    }

    void progress_data()
    {
        QTest::addColumn<Json>("broadcast");
        // An empty optional has no place in the column, so -1 marks the rows where neither
        // progressNumbers() nor progress() may give a value.
        QTest::addColumn<qint64>("done"); // -1: none
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("share");
        // Done is what was sent or failed, 3 + 1 = 4; the 6 pending bring the total to 10 and the
        // share to 0.4.
        QTest::newRow("counts") << Json{{"progress", {{"sent", 3}, {"failed", 1}, {"pending", 6}}}} << qint64(4) << qint64(10) << 0.4;
        QTest::newRow("cancelled is done") << Json{{"progress", {{"sent", 1}, {"cancelled", 1}}}} << qint64(2) << qint64(2) << 1.0;
        // Delivery counts are present but add up to 0. The 50 recipients do not step in, so there
        // is no progress to show.
        QTest::newRow("counts of nothing") << Json{{"recipients", 50}, {"progress", {{"pending", 0}}}} << qint64(-1) << qint64(0) << 0.0;
        // Without delivery counts the broadcast's own members are used: 20 sent and 5 failed out
        // of 50 recipients.
        QTest::newRow("no counts") << Json{{"recipients", 50}, {"sent", 20}, {"failed", 5}} << qint64(25) << qint64(50) << 0.5;
        QTest::newRow("no recipients") << Json{{"sent", 20}} << qint64(-1) << qint64(0) << 0.0;
        // Shown counts: a part at most its whole, a count below 0 as 0.
        QTest::newRow("more done than sent to") << Json{{"recipients", 4}, {"sent", 6}} << qint64(4) << qint64(4) << 1.0;
        // The -5 counts as 0 instead of lowering the total, which stays at the 5 pending.
        QTest::newRow("a count below 0") << Json{{"progress", {{"sent", -5}, {"pending", 5}}}} << qint64(0) << qint64(5) << 0.0;
        // Two counts of 9e15 add up to 18e15, which still fits qint64. The negative pending count
        // is taken as 0 before adding, so the total equals the done part.
        QTest::newRow("large counts") << Json{{"progress", {{"sent", 9e15}, {"failed", 9e15}, {"pending", -9e15}}}}
                                       << qint64(18e15) << qint64(18e15) << 1.0;
    }
    void progress()
    {
        QFETCH(Json, broadcast);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(double, share);
        const Broadcast b = Broadcast::fromJson(broadcast);
        // The two getters have to agree: where there are no numbers there is no share either.
        if (done < 0) {
            QVERIFY(!b.progressNumbers());
            QVERIFY(!b.progress());
            return;
        }
        QCOMPARE(b.progressNumbers(), (std::optional<std::pair<qint64, qint64>>({done, total})));
        QCOMPARE(b.progress(), std::optional<double>(share));
    }

    // What is shown of the stored counts: none below 0, a part not above its whole; the stored
    // values stay as read.
    void shownCounts_data()
    {
        QTest::addColumn<Json>("broadcast");
        QTest::addColumn<qint64>("recipients");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("failed");
        QTest::newRow("as read") << Json{{"recipients", 10}, {"sent", 7}, {"failed", 2}} << qint64(10) << qint64(7) << qint64(2);
        // Each part is limited by the recipients on its own, 12 to 10 and 11 to 10, without
        // looking at their sum.
        QTest::newRow("more sent than recipients") << Json{{"recipients", 10}, {"sent", 12}, {"failed", 11}}
                                                   << qint64(10) << qint64(10) << qint64(10);
        QTest::newRow("below 0") << Json{{"recipients", 5}, {"sent", -5}, {"failed", -1}} << qint64(5) << qint64(0) << qint64(0);
        // The recipients are brought up to 0 first, and the 2 sent are then limited by that 0.
        QTest::newRow("recipients below 0") << Json{{"recipients", -3}, {"sent", 2}} << qint64(0) << qint64(0) << qint64(0);
    }
    void shownCounts()
    {
        QFETCH(Json, broadcast);
        QFETCH(qint64, recipients);
        QFETCH(qint64, sent);
        QFETCH(qint64, failed);
        const Broadcast b = Broadcast::fromJson(broadcast);
        QCOMPARE(b.shownRecipients(), recipients);
        QCOMPARE(b.shownSent(), sent);
        QCOMPARE(b.shownFailed(), failed);
        // The limits apply to what is shown; the record still holds the value read, -5 included.
        QCOMPARE(b.sentCount, broadcast.value("sent", Json(0)).get<qint64>());
    }

    void shownQuota_data()
    {
        QTest::addColumn<Json>("quota");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("remaining");
        QTest::newRow("as read") << Json{{"limit", 500}, {"used", 120}, {"remaining", 380}} << qint64(500) << qint64(120) << qint64(380);
        // A negative use is shown as 0, and the 503 remaining is held to the limit of 500.
        QTest::newRow("used below 0") << Json{{"limit", 500}, {"used", -3}, {"remaining", 503}} << qint64(500) << qint64(0) << qint64(500);
        QTest::newRow("used past the limit") << Json{{"limit", 500}, {"used", 640}, {"remaining", -140}}
                                             << qint64(500) << qint64(500) << qint64(0);
        QTest::newRow("no limit") << Json{{"type", "none"}, {"used", -3}, {"remaining", 0}} << qint64(0) << qint64(0) << qint64(0);
        // For an unlimited quota the limit does not cap the use, so 1200 stays although the limit
        // says 10.
        QTest::newRow("unlimited keeps large use") << Json{{"type", "none"}, {"limit", 10}, {"used", 1200}}
                                                   << qint64(10) << qint64(1200) << qint64(0);
        // A limit below 0 is shown as 0 but caps nothing: the 4 used and 2 remaining stay as read.
        QTest::newRow("limit below 0") << Json{{"limit", -1}, {"used", 4}, {"remaining", 2}} << qint64(0) << qint64(4) << qint64(2);
    }
    void shownQuota()
    {
        QFETCH(Json, quota);
        QFETCH(qint64, limit);
        QFETCH(qint64, used);
        QFETCH(qint64, remaining);
        const MessageQuota q = MessageQuota::fromJson(quota);
        QCOMPARE(q.shownLimit(), limit);
        QCOMPARE(q.shownUsed(), used);
        QCOMPARE(q.shownRemaining(), remaining);
        // As with the broadcast counts, the value read is kept and only the shown one is adjusted.
        QCOMPARE(q.used, quota.value("used", Json(0)).get<qint64>());
    }

    void statusRules_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        // One letter for each action allowed; an empty text means the status permits none of the
        // three.
        QTest::addColumn<QString>("allowed"); // e: editable, d: deletable, c: cancellable
        QTest::newRow("draft") << u"draft"_s << u"草稿"_s << int(StatusTone::neutral) << u"ed"_s;
        // The only status with all three actions: the broadcast has not started, so it can still
        // be changed, deleted or called off.
        QTest::newRow("scheduled") << u"scheduled"_s << u"已排程"_s << int(StatusTone::info) << u"edc"_s;
        QTest::newRow("sending") << u"sending"_s << u"傳送中"_s << int(StatusTone::brand) << u"c"_s;
        QTest::newRow("sent") << u"sent"_s << u"已送出"_s << int(StatusTone::success) << QString();
        QTest::newRow("cancelled") << u"cancelled"_s << u"已取消"_s << int(StatusTone::neutral) << u"d"_s;
        QTest::newRow("failed") << u"failed"_s << u"失敗"_s << int(StatusTone::danger) << QString();
        // A status this program doesn't know is shown as it came, in the neutral tone, and permits
        // nothing.
        QTest::newRow("unknown") << u"paused"_s << u"paused"_s << int(StatusTone::neutral) << QString();
        // Statuses are compared exactly, so "Draft" is treated as unknown and does not become
        // editable.
        QTest::newRow("case counts") << u"Draft"_s << u"Draft"_s << int(StatusTone::neutral) << QString();
    }
    void statusRules()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(int, tone);
        QFETCH(QString, allowed);
        QCOMPARE(BroadcastStatus::label(status), label);
        QCOMPARE(int(broadcastTone(status)), tone);
        QCOMPARE(BroadcastStatus::editable(status), allowed.contains(u'e'));
        QCOMPARE(BroadcastStatus::deletable(status), allowed.contains(u'd'));
        QCOMPARE(BroadcastStatus::cancellable(status), allowed.contains(u'c'));
        // The record has to give the same answer as the rule for its status.
        QCOMPARE(Broadcast::fromJson({{"status", status.toStdString()}}).editable(), allowed.contains(u'e'));
    }

    // A sent broadcast whose counts are all 0 says it reached nobody instead of looking delivered.
    void reachedNobody_data()
    {
        QTest::addColumn<Json>("broadcast");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("noted");
        QTest::newRow("sent to nobody") << Json{{"status", "sent"}} << u"未送達任何人"_s << int(StatusTone::warning) << true;
        // Five intended recipients are no delivery: with nothing sent or failed in the counts, the
        // warning still applies.
        QTest::newRow("recipients, none reached")
            << Json{{"status", "sent"}, {"recipients", 5}, {"progress", {{"pending", 0}}}} << u"未送達任何人"_s
            << int(StatusTone::warning) << true;
        QTest::newRow("delivered") << Json{{"status", "sent"}, {"recipients", 5}, {"sent", 5}} << u"已送出"_s
                                   << int(StatusTone::success) << false;
        // No sent member at the top level; the 2 in the delivery counts are enough to call it
        // delivered.
        QTest::newRow("delivery counts only") << Json{{"status", "sent"}, {"progress", {{"sent", 2}}}} << u"已送出"_s
                                              << int(StatusTone::success) << false;
        // Failures are an outcome as well, so the counts are not all 0 and the usual label stays.
        QTest::newRow("all failed") << Json{{"status", "sent"}, {"recipients", 3}, {"failed", 3}} << u"已送出"_s
                                    << int(StatusTone::success) << false;
        // The note has two sources: a broadcast that reached nobody, and an error given by the
        // service. The error adds the note without changing label or tone.
        QTest::newRow("the service's error") << Json{{"status", "sent"}, {"recipients", 3}, {"failed", 3}, {"error", "額度不足"}} << u"已送出"_s
                                             << int(StatusTone::success) << true;
        QTest::newRow("draft") << Json{{"status", "draft"}} << u"草稿"_s << int(StatusTone::neutral) << false;
    }
    void reachedNobody()
    {
        QFETCH(Json, broadcast);
        QFETCH(QString, label);
        QFETCH(int, tone);
        QFETCH(bool, noted);
        const Broadcast b = Broadcast::fromJson(broadcast);
        QCOMPARE(b.statusLabel(), label);
        QCOMPARE(int(b.statusTone()), tone);
        QCOMPARE(!b.outcomeNote().isEmpty(), noted);
    }

    void messageWireForm()
    {
        // A card may have a link without a label. The blank label is left out and the address
        // trimmed, while the empty text of a card is still written.
        BroadcastMessage linkOnly;
        linkOnly.type = u"card"_s;
        linkOnly.title = u"新品"_s;
        linkOnly.buttonUrl = u" https://x.test/a "_s;
        linkOnly.buttonLabel = u"  "_s;
        QVERIFY(!linkOnly.validate());
        QCOMPARE(dumpJson(linkOnly.toJson()), QByteArray("{\"type\":\"card\",\"title\":\"新品\",\"text\":\"\",\"button_url\":\"https://x.test/a\"}"));

        // The open-offer fields ride along whatever is replaced.
        BroadcastMessage offer = openSlots({u"09:30"_s}, u"標題"_s);
        offer.serviceName = u"剪髮"_s;
        offer.meta = u"60 分鐘"_s;
        // Only the type and text are passed, so the other fields have to come from the original,
        // even those a card does not use.
        const BroadcastMessage card = offer.copyWith(u"card"_s, u"內文"_s);
        QCOMPARE(card.type, u"card"_s);
        QCOMPARE(card.text, u"內文"_s);
        QCOMPARE(card.title, u"標題"_s);
        QCOMPARE(card.times, offer.times);
        QCOMPARE(card.serviceId, offer.serviceId);
        QCOMPARE(card.meta, offer.meta);
        QCOMPARE(card.serviceName, offer.serviceName);

        BroadcastMessage m;
        QVERIFY(!m.personal());
        // This address contains a placeholder in braces, which would make a text personal.
        m.imageUrl = u"https://x.test/{顧客名}"_s; // addresses are not looked at
        QVERIFY(!m.personal());
        m.buttonLabel = u"{人員}"_s;
        QVERIFY(m.personal());
        m.buttonLabel = u"顧客名"_s; // without braces
        QVERIFY(!m.personal());
        // An empty type keeps the one the message has; only the text is replaced, and its
        // placeholder makes the copy personal.
        QVERIFY(m.copyWith(std::nullopt, u"嗨 {預約代碼}"_s).personal());
    }

    void messageValidation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("fields"); // text, title, image, label, link
        QTest::addColumn<QString>("problem");
        // Puts the optional fields in the fixed order that messageValidation() reads back by
        // index, so both have to change together.
        const auto f = [](QString text, QString title = {}, QString image = {}, QString label = {}, QString link = {}) {
            return QStringList{text, title, image, label, link};
        };
        QTest::newRow("text") << u"text"_s << f(u"哈囉"_s) << QString();
        // Full-width spaces and line breaks count as blank too.
        QTest::newRow("text blank") << u"text"_s << f(u" 　\n"_s) << u"訊息內容不可空白"_s;
        QTest::newRow("text 5001") << u"text"_s << f(repeated(u"字"_s, 5001)) << u"單則訊息最多 5000 字"_s;
        QTest::newRow("card empty") << u"card"_s << f({}, u" "_s) << u"卡片需要標題或內文"_s;
        // 101 emoji are 202 UTF-16 units, and the next row passes with 100 of them, so card titles
        // are counted in code points as well.
        QTest::newRow("card title 101") << u"card"_s << f({}, repeated(u"😀"_s, 101)) << u"卡片標題最多 100 字"_s;
        QTest::newRow("card title 100") << u"card"_s << f({}, repeated(u"😀"_s, 100)) << QString();
        QTest::newRow("card text 1001") << u"card"_s << f(repeated(u"a"_s, 1001)) << u"卡片內文最多 1000 字"_s;
        // Images must use https, while button links may also use http, line or tel.
        QTest::newRow("image over http") << u"card"_s << f(u"t"_s, {}, u"http://x.test/a.jpg"_s) << u"圖片網址必須以 https:// 開頭"_s;
        // A link of blanks counts as missing, which matters once the button has a label.
        QTest::newRow("label, blank link") << u"card"_s << f(u"t"_s, {}, {}, u"預約"_s, u"  "_s) << u"有按鈕文字時需要填按鈕連結"_s;
        // The start of the link is compared with its case, so capitals are refused.
        QTest::newRow("link in capitals") << u"card"_s << f(u"t"_s, {}, {}, u"預約"_s, u"HTTPS://x"_s)
                                          << u"按鈕連結需以 https://、http://、line:// 或 tel: 開頭"_s;
        QTest::newRow("tel link") << u"card"_s << f(u"t"_s, {}, {}, u"打給我們"_s, u"tel:0212345678"_s) << QString();
        QTest::newRow("line link") << u"card"_s << f(u"t"_s, {}, {}, {}, u"line://ti/p/@shop"_s) << QString();
        QTest::newRow("label 21") << u"card"_s << f(u"t"_s, {}, {}, repeated(u"字"_s, 21), u"https://x"_s) << u"按鈕文字最多 20 字"_s;
    }
    void messageValidation()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, fields);
        QFETCH(QString, problem);
        BroadcastMessage m;
        m.type = type;
        m.text = fields.at(0);
        m.title = fields.at(1);
        m.imageUrl = fields.at(2);
        m.buttonLabel = fields.at(3);
        m.buttonUrl = fields.at(4);
        QCOMPARE(m.validate().value_or(QString()), problem);
    }

    void quotaReader_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("fields"); // type/limit/used/remaining/month
        // The quota may sit in a member of its own or directly in the reply; the next row has the
        // second form.
        QTest::newRow("wrapped") << Json{{"ok", true}, {"quota", {{"type", "limited"}, {"limit", 500}, {"used", 460}, {"remaining", 40}, {"month", "2026-12"}}}}
                                 << u"limited/500/460/40/2026-12"_s;
        QTest::newRow("the reply itself") << Json{{"ok", true}, {"type", "none"}, {"used", "12"}} << u"none/0/12/0/"_s;
        // The remaining 7 is taken from the service and not worked out as 500 - 100. The absent
        // type reads as limited.
        QTest::newRow("remaining as sent") << Json{{"quota", {{"limit", 500}, {"used", 100}, {"remaining", 7}}}} << u"limited/500/100/7/"_s;
        // A quota member that is no object is ignored and the reply itself is read, which gives
        // the limit of 9.
        QTest::newRow("quota not an object") << Json{{"quota", 5}, {"limit", 9}} << u"limited/9/0/0/"_s;
    }
    void quotaReader()
    {
        QFETCH(Json, reply);
        QFETCH(QString, fields);
        const MessageQuota q = MessageQuota::fromJson(reply);
        QCOMPARE(u"%1/%2/%3/%4/%5"_s.arg(q.type).arg(q.limit).arg(q.used).arg(q.remaining).arg(q.month), fields);
        QCOMPARE(q.unlimited(), q.type == u"none");
    }

    void clientRequests()
    {
        connectWorkspace();
        BroadcastApi client(api.get());
        // The fake finds its count by the JSON text of the segment, so the client has to write
        // exactly this text to get 128.
        fake->counts[R"({"tags_any":["VIP"]})"] = 128;
        fake->sample = Json::array({Json{{"id", 1}, {"name", "李小姐"}}, Json{{"id", 2}}});
        CustomerSegment vip;
        vip.tagsAny = {u"VIP"_s};
        QCOMPARE(await(client.preview(vip)).count, qint64(128));
        QCOMPARE(dumpJson(*cloud->requestsFor(u"POST /v1/broadcasts/preview"_s).last().json),
                 QByteArray(R"({"segment":{"tags_any":["VIP"]}})"));
        // A scripted reply replaces one answer of the fake; the fraction in the count is cut off.
        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::ok({{"count", 12.7}}));
        QCOMPARE(await(client.preview({})).count, qint64(12));
        // Without a count the number of sample entries takes its place, two here.
        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::ok({{"sample", fake->sample}}));
        const BroadcastPreview counted = await(client.preview({}));
        QCOMPARE(counted.count, qint64(2));
        QCOMPARE(counted.sample.first().label(), u"李小姐"_s);
        // A count that is present but unreadable makes the call fail; it does not fall back to the
        // sample or to 0.
        cloud->script(u"POST /v1/broadcasts/preview"_s, FakeReply::ok({{"count", "many"}}));
        QVERIFY(awaitFailure(client.preview({})));

        // The title is trimmed before sending, and an empty segment still goes out as an empty
        // object.
        const Broadcast first = await(client.create(u"  空檔推播 3/20（四） "_s, {}, {openSlots({u"09:30"_s})}));
        QCOMPARE(first.id, qint64(1));
        QCOMPARE(dumpJson(fake->stored().at(1).body),
                 QByteArray(R"({"title":"空檔推播 3/20（四）","segment":{},"messages":[{"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30"]}]})"));
        QCOMPARE(await(client.update(1, u" 新標題 "_s, {}, {openSlots({u"09:30"_s})})).id, qint64(1));
        QCOMPARE(QString::fromUtf8(dumpJson(*cloud->requestsFor(u"PUT /v1/broadcasts/1"_s).last().json)),
                 uR"({"title":"新標題","segment":{},"messages":[{"type":"open_slots","date":"2025-03-20","service_id":5,"times":["09:30"]}]})"_s);
        // This reply has no wrapper around the broadcast, and the client has to find the id all
        // the same.
        cloud->script(u"POST /v1/broadcasts"_s, FakeReply::ok({{"id", 77}, {"status", "draft"}}));
        QCOMPARE(await(client.create(u"t"_s, {}, {})).id, qint64(77)); // the broadcast at the top level

        // The fake's count for a segment without an entry of its own; it returns in the estimate
        // of the send.
        fake->defaultCount = 42;
        const BroadcastSent now = await(client.send(1));
        QCOMPARE(now.broadcast.id, qint64(1));
        QCOMPARE(now.estimate.recipients, qint64(42));
        // An immediate send without force leaves both members out of the body.
        QCOMPARE(dumpJson(fake->sends().last().body), QByteArray("{}"));
        // A broadcast already sending is not sent again: the next sends go to another draft.
        QVERIFY(failureIs<ApiException>(awaitFailure(client.send(1)),
                                        [](const ApiException &e) { QCOMPARE(e.status, 409); }));
        const qint64 other = fake->add({{"status", "draft"}, {"messages", Json::array({Json{{"type", "text"}, {"text", "嗨"}}})}});
        // The 900 milliseconds show that the schedule is sent in whole seconds, cut and not
        // rounded up.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'742'436'000).addMSecs(900);
        await(client.send(other, true, at));
        QCOMPARE(dumpJson(fake->sends().last().body), QByteArray(R"({"scheduled_at":1742436000,"force":true})"));

        // The send needs 42 messages and 10 remain. Without force the service refuses, and its
        // code has to reach the caller.
        fake->quotaRemaining = 10;
        const auto refused = awaitFailure(client.send(other));
        QVERIFY(failureIs<ApiException>(refused, [](const ApiException &e) { QCOMPARE(e.code, u"quota_exceeded"_s); }));
        // Broadcast 1 is already sending and would be answered with 409, so the 403 can only come
        // from the script.
        cloud->script(u"POST /v1/broadcasts/1/send"_s, FakeReply::error(403, u"forbidden"_s, u"不行"_s));
        QVERIFY(failureIs<ApiException>(awaitFailure(client.send(1, true)),
                                        [](const ApiException &e) { QCOMPARE(e.status, 403); }));
    }

    // The other operations against the service's broadcasts: the list newest first, a broadcast as
    // it moves on, test sends, cancel and delete, the quota and the service list.
    void clientOperations()
    {
        connectWorkspace();
        BroadcastApi client(api.get());
        QVERIFY(await(client.list()).isEmpty());
        // Added out of order, so the expected 9, 5, 3 can't come from the order of adding.
        for (qint64 id : {3, 9, 5})
            fake->add({{"id", id}, {"title", u"第 %1 則"_s.arg(id).toStdString()}});
        QList<qint64> ids;
        for (const Broadcast &b : await(client.list()))
            ids << b.id;
        QCOMPARE(ids, (QList<qint64>{9, 5, 3}));
        // A reply without items is an empty list, while items of the wrong form, as in the loop
        // below, are an error.
        cloud->script(u"GET /v1/broadcasts"_s, FakeReply::ok());
        QVERIFY(await(client.list()).isEmpty());
        // The list is stricter than the members of a broadcast: items given as JSON text are
        // refused, and so is an entry that is no object.
        for (const Json &items : {Json("[]"), Json::array({7})}) {
            cloud->script(u"GET /v1/broadcasts"_s, FakeReply::ok({{"items", items}}));
            QVERIFY(failureIs<RecordFormatError>(awaitFailure(client.list())));
        }

        // A send moves it to "sending"; each read delivers a step until it is sent.
        fake->defaultCount = 8;
        // With 8 recipients and 3 delivered per read, the reads show 3 and 6 while sending; the
        // third completes the 8 and turns the status to sent.
        fake->deliveredPerRead = 3;
        QCOMPARE(await(client.send(5)).broadcast.status, u"sending"_s);
        QList<qint64> done;
        Broadcast read;
        // The size limit ends the loop if the broadcast never leaves "sending"; a read without
        // progress would add -1 and fail the comparison.
        while ((read = await(client.get(5))).status == u"sending"_s && done.size() < 10)
            done << read.progressNumbers().value_or(std::pair<qint64, qint64>{-1, -1}).first;
        QCOMPARE(done, (QList<qint64>{3, 6}));
        QCOMPARE(read.status, u"sent"_s);
        QCOMPARE(read.progressNumbers(), (std::optional<std::pair<qint64, qint64>>({8, 8})));
        QVERIFY(read.sentAt);

        // The id is trimmed on its way out, line break included.
        await(client.test(3, u"  Uabc \n"_s));
        QCOMPARE(fake->tests().last().lineUserId, u"Uabc"_s);
        // A time in the future makes it scheduled instead of sending, which the cancel below
        // relies on.
        QCOMPARE(await(client.send(3, false, QDateTime::currentDateTime().addDays(1))).broadcast.status, u"scheduled"_s);
        fake->topLevelReplies = true; // the same broadcast, its members at the top level
        const Broadcast cancelled = await(client.cancel(3));
        QCOMPARE(cancelled.id, qint64(3));
        QCOMPARE(cancelled.status, u"cancelled"_s);
        QCOMPARE(dumpJson(*cloud->requestsFor(u"POST /v1/broadcasts/3/cancel"_s).last().json), QByteArray("{}"));
        await(client.deleteBroadcast(3));
        QVERIFY(!fake->stored().count(3));
        QVERIFY(failureIs<ApiException>(awaitFailure(client.get(3)), [](const ApiException &e) { QCOMPARE(e.status, 404); }));
        cloud->script(u"GET /v1/broadcasts/9"_s, FakeReply::error(403, u"forbidden"_s, u"沒有權限"_s));
        QVERIFY(failureIs<ApiException>(awaitFailure(client.get(9)), [](const ApiException &e) { QCOMPARE(e.status, 403); }));

        fake->quota = Json{{"type", "limited"}, {"limit", 500}, {"used", 460}, {"remaining", 40}};
        const MessageQuota quota = await(client.quota());
        QCOMPARE(quota.remaining, qint64(40));
        QVERIFY(!quota.unlimited());
        // Without a LINE account the quota request fails with a code of its own, the one the list
        // controller turns into lineMissing().
        fake->lineConfigured = false;
        QVERIFY(failureIs<ApiException>(awaitFailure(client.quota()),
                                        [](const ApiException &e) { QCOMPARE(e.code, u"line_not_configured"_s); }));

        // The entry with a text id and the bare number are skipped. 3.6 is cut to 3 and its name
        // replaces the first one for that id, a missing name is empty, and the name 12 becomes
        // text.
        fake->serveServices(Json::array({Json{{"id", 3}, {"name", "剪髮"}}, Json{{"id", "4"}, {"name", "染髮"}}, Json{{"id", 5}},
                                         Json(7), Json{{"id", 3.6}, {"name", "洗剪"}}, Json{{"id", 6}, {"name", 12}}}));
        QCOMPARE(await(client.services()),
                 (QList<std::pair<qint64, QString>>{{3, u"洗剪"_s}, {5, QString()}, {6, u"12"_s}}));
        cloud->script(u"GET /v1/services"_s, FakeReply::ok());
        QVERIFY(await(client.services()).isEmpty());
    }

    void clientWithoutCloud()
    {
        // With no cloud service to talk to, the call has to end in a NetworkException that the
        // caller can handle like any failed request.
        BroadcastApi client(nullptr);
        QVERIFY(failureIs<NetworkException>(awaitFailure(client.preview({}))));
    }
};

QTEST_MAIN(TestBroadcastModels)
#include "tst_broadcast_models.moc"

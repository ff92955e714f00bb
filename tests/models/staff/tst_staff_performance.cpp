/*
 * Checks the staff performance report from its JSON, through the arithmetic of periods, to the
 * panel state that loads it. Slots on records and texts work on plain values; the later ones send
 * requests to a fake booking cloud. Before each slot, init starts that cloud, ties it to a manual
 * clock, seeds one shop and signs in. The panel state gets the same clock, so both sides agree
 * that today is Sunday 9 March 2025. To test answers out of order, a report can be held at a named
 * gate, keyed by its first day, and released later.
 */
#include "booking_fixture.h"
#include "manual_clock.h"
#include "models/staff/staff_performance.h"
#include "models/staff/staff_performance_state.h"
#include "core/api_exception.h"
#include "test_json.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A calendar day is carried as midnight UTC, so comparing days or printing them shifts nothing by
// time zone.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// Epoch seconds of a Taipei wall-clock time.
qint64 taipeiAt(int y, int m, int d, int hour) { return QDateTime(QDate(y, m, d), QTime(hour, 0), Qt::UTC).toSecsSinceEpoch() - 8 * 3600; }

// Both ends are days that belong to the range, so a single day prints the same date twice.
QString ymdOf(const StaffDateRange &r) { return r.start.toString(u"yyyy-MM-dd"_s) + u".."_s + r.end.toString(u"yyyy-MM-dd"_s); }

// Method and path without the query. Requests are counted, looked up and scripted under this key,
// so it covers all periods of member 41 together and leaves out member 44.
const QString kReport = u"GET /v1/staff-members/41/performance"_s;

} // namespace

// The performance report, its periods and texts, the report call, and the panel's numbered loads.
class TestStaffPerformance : public QObject, BookingFixture {
    Q_OBJECT

    ManualClock taipeiClock{QDateTime::fromSecsSinceEpoch(taipeiAt(2025, 3, 9, 12))}; // Sunday

    // 阿哲 on resource 11 with bookings in March 2025: two served in the week of the 3rd, one
    // cancelled, one no-show and one to come; one in February.
    void seedShop()
    {
        // The prices matter for bookings seeded without an amount: booking 2 earns the 1200 of its
        // service.
        fake->addService({{"id", 1}, {"name", "手沖"}, {"price", 600}});
        fake->addService({{"id", 2}, {"name", "拉花"}, {"price", 1200}});
        // The link is stored on both sides, the resource naming member 41 and the member naming
        // resource 11. Member 44 has neither and serves as the unlinked case.
        fake->addResource({{"id", 11}, {"name", "阿哲"}, {"type", "staff"}, {"staff_member_id", 41}});
        fake->addStaff({{"id", 41}, {"line_user_id", "Ujer"}, {"name", "阿哲"}, {"resource_id", 11}, {"resource_name", "阿哲"}});
        fake->addStaff({{"id", 44}, {"line_user_id", "Uyun"}, {"name", "小芸"}});
        const auto booking = [this](qint64 id, qint64 service, qint64 start, const char *status, Json more = Json::object()) {
            // The first service lasts 3600 seconds and the other 5400, which gives the 60 and 90
            // minutes expected later.
            Json b = {{"id", id}, {"service_id", service}, {"service_name", service == 1 ? "手沖" : "拉花"},
                      {"resource_id", 11}, {"customer_name", "王先生"}, {"start_at", start},
                      {"end_at", start + (service == 1 ? 3600 : 5400)}, {"status", status}, {"quantity", 1}};
            // Merged last, so a key in more replaces the one above; booking 5 gets quantity 2
            // instead of 1 this way.
            b.update(more);
            fake->addBooking(b);
        };
        // The amount of 700 differs from the price of 600, so a total shows which of the two was
        // counted.
        booking(1, 1, taipeiAt(2025, 3, 3, 10), "completed", {{"amount", 700}, {"items", {{{"kind", "addon"}, {"name", "甜點"}}}}});
        booking(2, 2, taipeiAt(2025, 3, 4, 14), "checked_in");
        booking(3, 1, taipeiAt(2025, 3, 5, 10), "cancelled");
        booking(4, 1, taipeiAt(2025, 3, 6, 10), "no_show");
        // The 20th lies after the clock's 9th, so this one is still to come, at 2 x 600 = 1200.
        booking(5, 1, taipeiAt(2025, 3, 20, 10), "confirmed", {{"quantity", 2}});
        booking(6, 1, taipeiAt(2025, 2, 27, 10), "completed");
    }

    // Releases a held report and waits until its answer has reached the console and been handled.
    bool releaseReport(const QString &gate, const QString &from)
    {
        bool answered = false;
        // The connection ends with context when the function returns, so the lambda cannot run
        // later with a dangling reference to answered.
        QObject context;
        QObject::connect(&nam, &QNetworkAccessManager::finished, &context, [&answered, from](QNetworkReply *reply) {
            // Once true, the flag stays true even if other replies finish afterwards. The first
            // day tells the held report from reports for other periods.
            answered = answered || (reply->url().path().endsWith(u"/performance"_s) &&
                                    QUrlQuery(reply->url()).queryItemValue(u"from"_s) == from);
        });
        // Released after connecting, so the answer cannot finish unnoticed.
        cloud->release(gate);
        const bool ok = waitUntil([&answered] { return answered; });
        // Handlers of the answer may still be queued when the wait ends. Running them now lets the
        // caller check for effects, or for their absence.
        QCoreApplication::processEvents();
        return ok;
    }

private Q_SLOTS:
    void init()
    {
        // If this fails, init returns early and QTest skips the slot. The steps below use the
        // running cloud, so it comes first.
        QVERIFY(startBookingCloud());
        // Read on every call rather than copied, so the cloud tells past from upcoming bookings by
        // the panel's own clock.
        cloud->nowSecs = [this] { return taipeiClock.now().toSecsSinceEpoch(); };
        seedShop();
        signInToShop();
    }

    // QTest runs this after a failed slot too, so one fixture is ended before the next init starts
    // another.
    void cleanup() { endBookingFixture(); }

    // ---- Records ------------------------------------------------------------------------------

    void readsTheReportTolerantly()
    {
        // Nearly every value has an unexpected kind: numbers as text, text as a number, and lists
        // sent as text that holds JSON, even inside a row.
        const StaffPerformance p = StaffPerformance::fromJson(parse(R"({
            "from": "2025-03-01", "to": 20250331, "resource_id": " 11 ",
            "totals": {"bookings": "12", "served": 9.8, "upcoming": true, "cancelled": "x", "no_show": 1e300, "revenue": 5400},
            "by_service": "[{`name`:`剪髮`,`count`:2},3]",
            "items": [7, {"id": "5", "date": "2025-3-9", "items": "[{`kind`:`variant`,`name`:`2 位`}]", "counted": "TRUE", "quantity": "x"}],
            "truncated": 1})"));
        QCOMPARE(p.from, u"2025-03-01");
        QCOMPARE(p.to, u"20250331");
        QCOMPARE(p.resourceId, std::optional<qint64>(11));
        // Totals follow one rule for numbers: "12" gives 12, 9.8 is cut to 9, true is 1, and both
        // "x" and the oversized 1e300 give 0.
        QCOMPARE(p.totals.bookings, 12);
        QCOMPARE(p.totals.served, 9);
        QCOMPARE(p.totals.upcoming, 1);
        QCOMPARE(p.totals.cancelled, 0);
        QCOMPARE(p.totals.noShow, 0);
        QCOMPARE(p.totals.revenue, 5400);
        // The list also held a bare 3, and items a bare 7. Entries that are not objects are
        // dropped without spoiling the rest.
        QCOMPARE(p.byService.size(), 1);
        QCOMPARE(p.byService[0].name, u"剪髮");
        QCOMPARE(p.byService[0].count, 2);
        // A missing service id stays empty instead of becoming 0, which could be taken for an id.
        QCOMPARE(p.byService[0].serviceId, std::nullopt);
        QCOMPARE(p.items.size(), 1);
        QCOMPARE(p.items[0].id, 5);
        QCOMPARE(p.items[0].extras(), QStringList{u"2 位"_s});
        QVERIFY(p.items[0].counted);
        // An unreadable quantity falls back to 1, unlike the totals, which fall back to 0.
        QCOMPARE(p.items[0].quantity, 1);
        QVERIFY(p.truncated);
    }

    void oddReportsReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("nothing") << QByteArray("{}");
        // Each list or object comes as the wrong kind, and "yes" is not a true flag. All of it
        // must read as defaults, without an exception.
        QTest::newRow("wrong kinds") << QByteArray(R"({"resource_id":"","totals":[1],"by_service":{"a":1},"items":"not a list","truncated":"yes"})");
        // The by_service text stops in the middle of a list and cannot be decoded, which has to
        // give an empty list and not a failed report.
        QTest::newRow("text that does not decode") << QByteArray("{\"resource_id\":true,\"by_service\":\"[1,\",\"items\":\"  [`x`]\"}");
    }
    void oddReportsReadAsEmpty()
    {
        QFETCH(QByteArray, reply);
        const StaffPerformance p = StaffPerformance::fromJson(parse(reply));
        QCOMPARE(p.resourceId, std::nullopt);
        // Comparing the written totals checks all eight numbers in one step.
        QCOMPARE(dumped(p.totals.toJson()),
                 uR"({"bookings":0,"served":0,"upcoming":0,"cancelled":0,"no_show":0,"minutes":0,"revenue":0,"expected":0})");
        QVERIFY(p.byService.isEmpty());
        QVERIFY(p.items.isEmpty());
        QVERIFY(!p.truncated);
    }

    void writesItsKeysInOrder()
    {
        // Keys missing from the reply are written with their defaults: empty texts, zeros and
        // false, but quantity 1.
        StaffBookingRow row = StaffBookingRow::fromJson(parse(R"({"id":3,"date":"2025-03-09","items":[{"kind":"addon","name":"甜點"}]})"));
        QCOMPARE(dumped(row.toJson()),
                 uR"({"id":3,"code":"","date":"2025-03-09","time":"","service_name":"","items":[{"kind":"addon","name":"甜點"}],)"
                 uR"("customer_name":"","status":"","duration_min":0,"amount":0,"counted":false,"quantity":1})");
        // Built by hand instead of read, so this part checks toJson without a report's fromJson.
        // The service id given as the text "4" comes out as a number.
        StaffPerformance p;
        p.items = {row};
        p.byService = {StaffServiceStat::fromJson(parse(R"({"service_id":"4","name":"手沖","count":1,"revenue":600})"))};
        QStringList keys;
        const Json written = p.toJson();
        for (auto it = written.begin(); it != written.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, (QStringList{"from", "to", "resource_id", "totals", "by_service", "items", "truncated"}));
        // An unlinked report still writes the key, as null.
        QVERIFY(written["resource_id"].is_null());
        QCOMPARE(dumped(p.toJson()["by_service"]), uR"([{"service_id":4,"name":"手沖","count":1,"revenue":600}])");
    }

    void rowExtrasAndDay()
    {
        // Extras keep the names of variants and add-ons and skip empty ones. The resource and the
        // entry without a kind drop out, and the number 5 becomes text, leaving "2 位" and "5".
        const StaffBookingRow row = StaffBookingRow::fromJson(parse(R"({"date":" 2025-2-30 ","items":[
            {"kind":"variant","name":"2 位"},{"kind":"addon","name":""},{"kind":"resource","name":"阿哲"},
            {"kind":"addon","name":5},{"name":"無"}]})"));
        QCOMPARE(row.extras(), (QStringList{u"2 位"_s, u"5"_s}));
        // The text is trimmed and may have a one-digit month. A day past the end rolls over:
        // February 2025 has 28 days, so the 30th becomes 2 March. QDate would call such a date
        // invalid, so the day cannot come straight from its constructor.
        QCOMPARE(row.day(), std::optional<QDateTime>(day(2025, 3, 2)));
        // The year must have exactly four digits, the separator must be a dash, and nothing may
        // follow the day. Failing that, there is no day at all.
        for (const char *text : {"25-03-09", "2025/03/09", "12025-03-09", "-2025-03-09", "2025-03-09x", ""}) {
            StaffBookingRow odd;
            odd.date = QString::fromLatin1(text);
            QCOMPARE(odd.day(), std::nullopt);
        }
    }

    // ---- Periods --------------------------------------------------------------------------------

    void periodRanges_data()
    {
        // The period travels as an int and is cast back in the test. start and end are given just
        // for custom rows.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<std::optional<QDateTime>>("end");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("label");
        const std::optional<QDateTime> none;
        QTest::newRow("today") << int(StaffPeriod::Today) << day(2025, 3, 9) << none << none << "2025-03-09..2025-03-09"
                               << "2025/3/9（日）";
        // Weeks run from Monday to Sunday, so Sunday the 9th closes the week begun on the 3rd, and
        // Monday the 10th opens a new one.
        QTest::newRow("week on Sunday") << int(StaffPeriod::Week) << day(2025, 3, 9) << none << none
                                        << "2025-03-03..2025-03-09" << "2025/3/3（一） – 3/9（日）";
        QTest::newRow("week on Monday") << int(StaffPeriod::Week) << day(2025, 3, 10) << none << none
                                        << "2025-03-10..2025-03-16" << "2025/3/10（一） – 3/16（日）";
        // The last day comes from the calendar: 29 in a leap year.
        QTest::newRow("leap February") << int(StaffPeriod::Month) << day(2024, 2, 10) << none << none
                                       << "2024-02-01..2024-02-29" << "2024/2/1（四） – 2/29（四）";
        // Days picked in reverse are swapped, not refused.
        QTest::newRow("custom swapped") << int(StaffPeriod::Custom) << day(2025, 3, 9) << std::optional(day(2025, 12, 20))
                                        << std::optional(day(2025, 12, 1)) << "2025-12-01..2025-12-20"
                                        << "2025/12/1（一） – 12/20（六）";
        // Too long a pick keeps its start and pulls in its end. Counting both ends, 2024-01-01 to
        // 2024-12-31 is 366 days.
        QTest::newRow("custom capped") << int(StaffPeriod::Custom) << day(2025, 3, 9) << std::optional(day(2024, 1, 1))
                                       << std::optional(day(2025, 6, 30)) << "2024-01-01..2024-12-31"
                                       << "2024/1/1（一） – 12/31（二）";
        // The label repeats the year at the end just when it differs from the first.
        QTest::newRow("custom across years") << int(StaffPeriod::Custom) << day(2025, 3, 9) << std::optional(day(2024, 12, 30))
                                             << std::optional(day(2025, 1, 2)) << "2024-12-30..2025-01-02"
                                             << "2024/12/30（一） – 2025/1/2（四）";
        // With no days picked, custom falls back to today. With a start alone, as in the next row,
        // it covers that one day.
        QTest::newRow("custom without days") << int(StaffPeriod::Custom) << day(2025, 3, 9) << none << none
                                             << "2025-03-09..2025-03-09" << "2025/3/9（日）";
        QTest::newRow("custom start only") << int(StaffPeriod::Custom) << day(2025, 3, 9) << std::optional(day(2025, 3, 1))
                                           << none << "2025-03-01..2025-03-01" << "2025/3/1（六）";
    }
    void periodRanges()
    {
        QFETCH(int, period);
        QFETCH(QDateTime, today);
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(std::optional<QDateTime>, end);
        QFETCH(QString, range);
        QFETCH(QString, label);
        // today arrives at 15:00 rather than midnight, so the hour must not move a range or its
        // label.
        const StaffDateRange r = staffPeriodRange(StaffPeriod(period), today.addSecs(15 * 3600), start, end);
        QCOMPARE(ymdOf(r), range);
        QCOMPARE(staffRangeLabel(r), label);
    }

    void customPicksAndTheirQuery()
    {
        // True when the cap takes days away. The second pick is exactly 366 days long and fits.
        QVERIFY(staffRangeShortened(day(2024, 1, 1), day(2025, 6, 30)));
        QVERIFY(!staffRangeShortened(day(2024, 1, 1), day(2024, 12, 31)));
        const StaffDateRange capped = staffPeriodRange(StaffPeriod::Custom, day(2025, 3, 9), day(2024, 1, 1), day(2025, 6, 30));
        const QueryPairs query = staffPeriodQuery(capped);
        // The query sends the capped end, not the day picked, with both days included in the
        // period.
        QCOMPARE(query, (QueryPairs{{u"from"_s, u"2024-01-01"_s}, {u"to"_s, u"2024-12-31"_s}}));
        // The picker reaches from 1 January three years back to 31 December of next year.
        QCOMPARE(ymdOf(staffPickerBounds(day(2025, 3, 9))), u"2022-01-01..2026-12-31");
        QCOMPARE(staffPeriodLabel(StaffPeriod::Custom), u"自訂區間");
        QCOMPARE(staffPeriodLabel(StaffPeriod::Week), u"本週");
    }

    void minutesText_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 分";
        // Negative minutes are shown as zero.
        QTest::newRow("-5") << qint64(-5) << "0 分";
        QTest::newRow("45") << qint64(45) << "45 分";
        QTest::newRow("61") << qint64(61) << "1 小時 1 分";
        // Whole hours leave out the minutes, and times under an hour leave out the hours; 125 is 2
        // x 60 + 5.
        QTest::newRow("120") << qint64(120) << "2 小時";
        QTest::newRow("125") << qint64(125) << "2 小時 5 分";
    }
    void minutesText()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(fmtStaffMinutes(minutes), text);
    }

    void linkedNeedsAResourceTheReportKeeps()
    {
        StaffMember m;
        // A member without a resource is unlinked whatever a report says. Before any report has
        // come, the member's own resource decides.
        QVERIFY(!staffLinked(m, std::nullopt));
        m.resourceId = 11;
        QVERIFY(staffLinked(m, std::nullopt));
        StaffPerformance report;
        // A report without a resource overrules the member's, since it shows that the server found
        // no link.
        QVERIFY(!staffLinked(m, report));
        report.resourceId = 11;
        QVERIFY(staffLinked(m, report));
    }

    // ---- The report call ------------------------------------------------------------------------

    void performanceCountsTheLinkedResource()
    {
        StaffApi staffApi(api.get());
        // Both days are inside the period, and the booking of 27 February falls outside it.
        const StaffPerformance month = await(staffApi.performance(41, {day(2025, 3, 1), day(2025, 3, 31)}));
        const QList<RecordedRequest> asked = cloud->requestsFor(kReport);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].query, (QueryPairs{{u"from"_s, u"2025-03-01"_s}, {u"to"_s, u"2025-03-31"_s}}));
        QCOMPARE(month.resourceId, std::optional<qint64>(11));
        // The five bookings split into 2 served, 1 cancelled, 1 no-show and 1 upcoming. Served
        // covers both completed and checked_in.
        QCOMPARE(month.totals.bookings, 5);
        QCOMPARE(month.totals.served, 2);
        QCOMPARE(month.totals.cancelled, 1);
        QCOMPARE(month.totals.noShow, 1);
        QCOMPARE(month.totals.upcoming, 1);
        // Booking 1 counts by its own amount, booking 2 by the service price. Cancelled and missed
        // bookings bring nothing, and the upcoming one goes into expected instead.
        QCOMPARE(month.totals.revenue, 700 + 1200);
        QCOMPARE(month.totals.expected, 1200);
        // Minutes add up the served bookings alone; the upcoming hour is left out.
        QCOMPARE(month.totals.minutes, 60 + 90);
        QCOMPARE(month.byService.size(), 2);
        QCOMPARE(month.items.size(), 5);
        QCOMPARE(month.items[0].extras(), QStringList{u"甜點"_s});
        QCOMPARE(month.items[0].day(), std::optional<QDateTime>(day(2025, 3, 3)));
        // Times are shown in Taipei, where this start at 02:00 UTC is ten o'clock.
        QCOMPARE(month.items[0].time, u"10:00");

        // The same report again, now with its lists sent as text and its rows cut to two. The
        // totals must still count all five, so they cannot be summed from the rows.
        fake->performanceListsAsText = true;
        fake->performanceRowLimit = 2;
        const StaffPerformance cut = await(staffApi.performance(41, {day(2025, 3, 1), day(2025, 3, 31)}));
        QCOMPARE(cut.byService.size(), 2);
        QCOMPARE(cut.items.size(), 2);
        QCOMPARE(cut.items[0].extras(), QStringList{u"甜點"_s});
        QVERIFY(cut.truncated);
        QCOMPARE(cut.totals.bookings, 5);

        // A member without a resource gets an empty report, not an error.
        const StaffPerformance unlinked = await(staffApi.performance(44, {day(2025, 3, 1), day(2025, 3, 31)}));
        QCOMPARE(unlinked.resourceId, std::nullopt);
        QCOMPARE(unlinked.totals.bookings, 0);

        // A scripted reply takes the place of the cloud's own answer for the next request under
        // this key.
        cloud->script(kReport, FakeReply::error(403, u"forbidden"_s, u"x"_s));
        const auto refused = awaitFailure(staffApi.performance(41, {day(2025, 3, 1), day(2025, 3, 31)}));
        QCOMPARE(staffErrorText(refused), u"你的帳號沒有這個權限");
    }

    // ---- Numbered loads -------------------------------------------------------------------------

    void aLaterLoadOvertakesAnOlderAnswer()
    {
        StaffMember jer = await(StaffApi(api.get()).list()).first();
        StaffPerformanceState state(api.get(), jer, StaffPeriod::Month, &taipeiClock);
        // The label is ready before any report is loaded, since it needs just the period and the
        // clock. Creating the state sends no request.
        QCOMPARE(state.rangeLabel(), u"2025/3/1（六） – 3/31（一）");
        state.load();
        QVERIFY(state.loading());
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(state.report()->totals.bookings, 5);

        // Holds the answer of the report starting on the 3rd, which is the current week's first
        // day.
        fake->performanceHeldUntil.insert(u"2025-03-03"_s, u"week"_s);
        state.choosePeriod(StaffPeriod::Week);
        // Waits until the week's request has reached the cloud, so that today's request is surely
        // the later one.
        QVERIFY(waitUntil([&] { return cloud->count(kReport) == 2; }));
        state.choosePeriod(StaffPeriod::Today);
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        // Today's report has arrived while the week's is still held. No booking falls on the 9th,
        // hence 0.
        QCOMPARE(state.report()->from, u"2025-03-09");
        QCOMPARE(state.report()->totals.bookings, 0);

        // Created right before the release, so it counts just the signals the old answer might
        // cause.
        QSignalSpy changes(&state, &StaffPerformanceState::changed);
        // Returns true only once the old answer has really arrived; without that, zero signals
        // would prove nothing.
        QVERIFY(releaseReport(u"week"_s, u"2025-03-03"_s));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(state.report()->from, u"2025-03-09");
        QCOMPARE(state.period(), StaffPeriod::Today);

        // The same period again does nothing.
        const qsizetype asked = cloud->count(kReport);
        state.choosePeriod(StaffPeriod::Today);
        QCOMPARE(cloud->count(kReport), asked);
        QVERIFY(!state.loading());
    }

    void aFailedReloadKeepsTheReport()
    {
        StaffMember jer = await(StaffApi(api.get()).list()).first();
        StaffPerformanceState state(api.get(), jer, StaffPeriod::Week, &taipeiClock);
        // No message is given, so the text must come from the code.
        cloud->script(kReport, FakeReply::error(403, u"forbidden"_s));
        state.load();
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(state.error(), std::optional<QString>(u"你的帳號沒有這個權限"_s));
        QVERIFY(!state.report());

        // The scripted failure is used up, so this load gets a real report. The old error has to
        // vanish as soon as loading starts, before the answer.
        state.load();
        QCOMPARE(state.error(), std::nullopt);
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        // Bookings 1 to 4 fall in the week from the 3rd to the 9th.
        QCOMPARE(state.report()->totals.bookings, 4);

        cloud->script(kReport, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        state.load();
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        // After a failure the last good report stays, and linked() goes on reading the resource
        // from it.
        QCOMPARE(state.report()->totals.bookings, 4);
        QVERIFY(state.linked());
    }

    void customPicksAndRelinksLoad()
    {
        StaffMember jer = await(StaffApi(api.get()).list()).first();
        StaffPerformanceState state(api.get(), jer, StaffPeriod::Month, &taipeiClock);
        QCOMPARE(ymdOf(state.pickerBounds()), u"2022-01-01..2026-12-31");
        // Returns true because the end was cut to fit the cap. The call also switches to the
        // custom period and starts the load.
        QVERIFY(state.applyCustomPick(day(2024, 1, 1), day(2025, 6, 30)));
        QCOMPARE(state.period(), StaffPeriod::Custom);
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(cloud->requestsFor(kReport).last().query,
                 (QueryPairs{{u"from"_s, u"2024-01-01"_s}, {u"to"_s, u"2024-12-31"_s}}));

        // Another period keeps the custom days for later.
        state.choosePeriod(StaffPeriod::Month);
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        // False means that nothing was cut, not that the pick was refused: the load starts all the
        // same.
        QVERIFY(!state.applyCustomPick(day(2025, 3, 1), day(2025, 3, 5)));
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        // Bookings 1, 2 and 3 start on the 3rd, 4th and 5th, so the last day counts too.
        QCOMPARE(state.report()->totals.bookings, 3);

        // A new name loads nothing; another resource does.
        const qsizetype asked = cloud->count(kReport);
        state.setMember(jer.copyWith({.name = u"哲哥"_s}));
        QCOMPARE(cloud->count(kReport), asked);
        StaffMember unlinked = jer;
        // Reset directly on the member, because copyWith reads an empty resource as "keep".
        unlinked.resourceId.reset();
        state.setMember(unlinked);
        QVERIFY(state.loading());
        // The new member has no resource, so the panel is unlinked at once, although the report
        // still held was made for resource 11.
        QVERIFY(!state.linked());
        QVERIFY(waitUntil([&] { return !state.loading(); }));
        QCOMPARE(cloud->count(kReport), asked + 1);
    }

    void anAnswerAfterTheEndIsDropped()
    {
        StaffMember jer = await(StaffApi(api.get()).list()).first();
        // Held by pointer so that the state can be destroyed in the middle of a request.
        auto state = std::make_unique<StaffPerformanceState>(api.get(), jer, StaffPeriod::Week, &taipeiClock);
        fake->performanceHeldUntil.insert(u"2025-03-03"_s, u"week"_s);
        state->load();
        // The request must have reached the cloud before the state goes, or no answer would be
        // left to come late.
        QVERIFY(waitUntil([&] { return cloud->count(kReport) == 1; }));
        state.reset();
        // The answer comes back with its receiver gone. The slot passes if the reply still
        // finishes and handling it does not touch the destroyed state.
        QVERIFY(releaseReport(u"week"_s, u"2025-03-03"_s));
    }
};

// The guiless main creates a QCoreApplication, which the network replies and the waits above need
// for their events.
QTEST_GUILESS_MAIN(TestStaffPerformance)
#include "tst_staff_performance.moc"

/*
 * Checks the rules behind the reports page with fixed input; no service, clock or window takes
 * part. JSON text is parsed into a Report, whose readers turn it into numbers. The card functions
 * make the shown texts from those numbers, and the chart functions make scales, positions and
 * labels. The tests share no state, so their order does not matter. Many expected values sit right
 * at a boundary, where a changed comparison or rounding shows first.
 */
#include "models/reports/report_cards.h"
#include "models/reports/report_charts.h"
#include "models/reports/reports_data.h"
#include "core/api_exception.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;


// The rules of the reports: periods, the tolerant report, the formats, failures, chart scales,
// the weekday-by-hour grid and what the cards say.
class TestReportsData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Periods ------------------------------------------------------------------------------

    void presetsCoverTheirDays_data()
    {
        // Today is a column because rangeFor() takes the day as an argument, which lets a row test
        // any date.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<ReportRange>("range");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("this month") << QDate(2026, 3, 15) << ReportRange::month << QDate(2026, 3, 1) << QDate(2026, 3, 15);
        // From January the last month lies in the year before.
        QTest::newRow("last month in January") << QDate(2026, 1, 31) << ReportRange::lastMonth << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        // 2024 is a leap year, so February must end on the 29th.
        QTest::newRow("last month in March") << QDate(2024, 3, 10) << ReportRange::lastMonth << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // Weeks begin on Monday, so a Sunday closes its week and does not open a new one.
        QTest::newRow("week on a Sunday") << QDate(2026, 3, 15) << ReportRange::week << QDate(2026, 3, 9) << QDate(2026, 3, 15);
        // On a Monday the week so far is one day, with start and end the same.
        QTest::newRow("week on a Monday") << QDate(2026, 3, 16) << ReportRange::week << QDate(2026, 3, 16) << QDate(2026, 3, 16);
        QTest::newRow("week across a year") << QDate(2026, 1, 2) << ReportRange::week << QDate(2025, 12, 29) << QDate(2026, 1, 2);
    }
    void presetsCoverTheirDays()
    {
        QFETCH(QDate, today);
        QFETCH(ReportRange, range);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const DateSpan span = rangeFor(range, today);
        QCOMPARE(span.start, from);
        QCOMPARE(span.end, to);
    }

    void spansReadAndCap()
    {
        // Both ends count, so the 1st to the 15th are 15 days.
        const DateSpan march{QDate(2026, 3, 1), QDate(2026, 3, 15)};
        QCOMPARE(reportSpanText(march), u"2026/3/1 – 2026/3/15");
        QCOMPARE(reportSpanLength(march), u"15 天");
        const DateSpan bounds = reportPickerBounds(QDate(2026, 3, 15));
        QCOMPARE(bounds.start, QDate(2023, 1, 1));
        QCOMPARE(bounds.end, QDate(2026, 3, 15));

        // The start is kept and the end pulled in: 1 January 2025 plus 365 days is 1 January 2026,
        // which makes 366 days with both ends counted.
        const CappedSpan cut = capReportSpan(QDate(2025, 1, 1), QDate(2026, 3, 31));
        QCOMPARE(cut.span.end, QDate(2026, 1, 1));
        QCOMPARE(cut.span.dayCount(), 366);
        QVERIFY(cut.shortened);
        // Exactly 366 days is still allowed and must not be marked as shortened, or the user would
        // get a notice for nothing.
        const CappedSpan fits = capReportSpan(QDate(2025, 1, 1), QDate(2026, 1, 1));
        QCOMPARE(fits.span.end, QDate(2026, 1, 1));
        QVERIFY(!fits.shortened);
    }

    // ---- The report ---------------------------------------------------------------------------

    void anEmptyReplyReadsAsZero()
    {
        // A reply without any of the sections must still give a usable report.
        const Report r(parse(R"({"ok": true})"));
        QCOMPARE(r.total(), 0);
        QCOMPARE(r.revenueTotal(), 0.0);
        QCOMPARE(r.bookingRate("no_show_rate"), 0.0);
        QCOMPARE(r.aiAnswerRate(), 0.0);
        QVERIFY(r.byStatus().isEmpty());
        // Days missing from the reply are filled in, so the list has one entry per day of the
        // span. Here it crosses the end of February: 27, 28, 1 and 2.
        const QList<ReportDay> days = r.days(QDate(2026, 2, 27), QDate(2026, 3, 2));
        QCOMPARE(days.size(), 4);
        QCOMPARE(days[2].date, QDate(2026, 3, 1));
        for (const ReportDay &d : days) {
            QCOMPARE(d.count, 0);
            QCOMPARE(d.revenue, 0.0);
        }
        for (const auto &row : r.heatmap())
            for (qint64 c : row)
                QCOMPARE(c, 0);
        // Absent, unlike the figures above: a zero would read as an instant reply.
        QCOMPARE(r.avgFirstResponse(), std::nullopt);
    }

    void readersAreTolerant_data()
    {
        // The raw JSON value, then what the three readers make of it: n as a number, i as an
        // integer and pct as a percentage.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("n");
        QTest::addColumn<qint64>("i");
        QTest::addColumn<double>("pct");
        // pct() accepts both ways of writing a rate. Values up to 1 are taken as ratios and
        // multiplied by 100, larger ones as percentages already: 0.5 and 50 both give 50.
        QTest::newRow("ratio") << QByteArray("0.5") << 0.5 << qint64(0) << 50.0;
        QTest::newRow("percentage") << QByteArray("50") << 50.0 << qint64(50) << 50.0;
        // The boundary belongs to the ratios, so 1 means 100 percent and not 1 percent.
        QTest::newRow("exactly one") << QByteArray("1") << 1.0 << qint64(1) << 100.0;
        QTest::newRow("just above one") << QByteArray("1.5") << 1.5 << qint64(1) << 1.5;
        // Text that holds a number counts as that number, with the spaces around it ignored.
        QTest::newRow("numeric text") << QByteArray(R"(" 3 ")") << 3.0 << qint64(3) << 3.0;
        // i() cuts towards zero, so -2.7 gives -2. For pct() the value is below 1 and so is a
        // ratio: -270.
        QTest::newRow("decimal text") << QByteArray(R"("-2.7")") << -2.7 << qint64(-2) << -270.0;
        QTest::newRow("other text") << QByteArray(R"("x")") << 0.0 << qint64(0) << 0.0;
        // Conversion functions may accept "inf" as a number; here it must read as 0, so that no
        // infinite value reaches a sum or a scale.
        QTest::newRow("infinite text") << QByteArray(R"("inf")") << 0.0 << qint64(0) << 0.0;
        // A boolean is not taken for 1 or 0 by its value; true reads as 0.
        QTest::newRow("boolean") << QByteArray("true") << 0.0 << qint64(0) << 0.0;
        QTest::newRow("list") << QByteArray("[1]") << 0.0 << qint64(0) << 0.0;
        QTest::newRow("null") << QByteArray("null") << 0.0 << qint64(0) << 0.0;
        // Too large for a qint64, where a plain conversion would be undefined, so i() gives 0
        // while n() keeps the value.
        QTest::newRow("beyond integers") << QByteArray("1e300") << 1e300 << qint64(0) << 1e300;
    }
    void readersAreTolerant()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, n);
        QFETCH(qint64, i);
        QFETCH(double, pct);
        const Json v = parse(value);
        QCOMPARE(Report::n(v), n);
        QCOMPARE(Report::i(v), i);
        QCOMPARE(Report::pct(v), pct);
    }

    void dailySeriesAndGridKeepTheirShape()
    {
        // Mixes good entries with unusable ones: counts as text, a bare 7 among the days, one day
        // listed twice, a day outside the span, and a grid with a row too long, rows too short and
        // one row missing.
        const Report r(parse(R"({"bookings": {
            "daily": [{"date": "2026-03-01", "count": "3"}, {"date": "2026-03-02", "count": "x"}, 7,
                      {"date": "2026-03-03", "count": 1}, {"date": "2026-03-03", "count": 2},
                      {"date": "2026-04-01", "count": 9}],
            "heatmap": [[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30],
                        "x", [0, "4"], [], [], []]},
            "revenue": {"daily": [{"date": "2026-03-01", "amount": "1200.5"}, {"date": "2026-03-03", "amount": true}]},
            "inbox": {"avg_first_response_sec": "120"}})"));
        const QList<ReportDay> days = r.days(QDate(2026, 3, 1), QDate(2026, 3, 3));
        // Neither the stray 7 nor the entry for April adds a day; the span asked for alone sets
        // the length.
        QCOMPARE(days.size(), 3);
        QCOMPARE(days[0].count, 3);
        QCOMPARE(days[0].revenue, 1200.5);
        QCOMPARE(days[1].count, 0);
        QCOMPARE(days[2].count, 2); // the later entry of a day wins
        QCOMPARE(days[2].revenue, 0.0);
        const ReportHeatmap grid = r.heatmap();
        // The first row has 30 numbers. The first 24 count, and hour 23 holds the 24th.
        QCOMPARE(grid[0][23], 24);
        // A row that is not a list reads as a row of zeros and does not move the rows after it.
        QCOMPARE(grid[1][0], 0);
        QCOMPARE(grid[2][1], 4);
        QCOMPARE(grid[6][5], 0); // no Saturday row
        // The time is sent as the text "120" and is not accepted, although counts may come as
        // text. This field must be a JSON number.
        QCOMPARE(r.avgFirstResponse(), std::nullopt);
        // A span that ends before it starts gives no days.
        QVERIFY(r.days(QDate(2026, 3, 3), QDate(2026, 3, 1)).isEmpty());
    }

    // ---- Formats ------------------------------------------------------------------------------

    void formatsPercentages_data()
    {
        QTest::addColumn<double>("p");
        QTest::addColumn<QString>("text");
        // Zero has a form of its own without a decimal.
        QTest::newRow("zero") << 0.0 << u"0%"_s;
        // Above zero and below ten there is one decimal, so a tiny share shows as 0.0% and differs
        // from a true zero.
        QTest::newRow("tiny") << 0.04 << u"0.0%"_s;
        QTest::newRow("below ten") << 7.5 << u"7.5%"_s;
        // The form is chosen by the value before rounding: 9.96 is below ten, keeps its decimal
        // and becomes 10.0%, while 10.0 becomes 10%.
        QTest::newRow("rounds up to ten") << 9.96 << u"10.0%"_s;
        QTest::newRow("ten") << 10.0 << u"10%"_s;
        QTest::newRow("whole") << 66.6 << u"67%"_s;
        QTest::newRow("half up") << 12.5 << u"13%"_s;
        // 0.25 is stored exactly in binary, so this is a real tie, and rounding half to even would
        // give 0.2%.
        QTest::newRow("exact tie away from zero") << 0.25 << u"0.3%"_s;
        QTest::newRow("below a tie") << 0.15 << u"0.1%"_s; // 0.15 is stored just under 0.15
        QTest::newRow("not a number") << qQNaN() << u"0%"_s;
    }
    void formatsPercentages()
    {
        QFETCH(double, p);
        QFETCH(QString, text);
        QCOMPARE(fmtPct(p), text);
    }

    void formatsDurations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << 45.0 << u"45 秒"_s;
        // The unit is chosen before rounding: 59.6 is below 60, so it stays in seconds and shows
        // as 60.
        QTest::newRow("almost a minute") << 59.6 << u"60 秒"_s;
        QTest::newRow("a minute") << 60.0 << u"1 分鐘"_s;
        QTest::newRow("an hour") << 3600.0 << u"1 小時"_s;
        QTest::newRow("hour and minutes") << 3900.0 << u"1 小時 5 分"_s;
        // 7180 seconds are 119.67 minutes. They are rounded to 120 before being split into hours,
        // which avoids a text like 1 hour 60 minutes.
        QTest::newRow("rounds to two hours") << 7180.0 << u"2 小時"_s;
        QTest::newRow("hour and a half") << 5400.0 << u"1 小時 30 分"_s;
    }
    void formatsDurations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(fmtDuration(seconds), text);
    }

    void classifiesFailures()
    {
        // Wraps an exception of any type in the exception_ptr that ReportFailure::of() takes. The
        // auto parameter keeps the concrete type, so nothing is sliced off on the way.
        const auto of = [](auto e) { return ReportFailure::of(std::make_exception_ptr(e)); };
        QCOMPARE(of(ApiException(u"forbidden"_s, u"no"_s, 403)).kind, ReportFailure::Kind::forbidden);
        QCOMPARE(of(ApiException(u"not_found"_s, u"找不到"_s, 404)).kind, ReportFailure::Kind::outdated);
        // Either sign is enough for "outdated": the status 404 with another code, or on the next
        // line the code not_found with another status.
        QCOMPARE(of(ApiException(u"error"_s, u"找不到"_s, 404)).kind, ReportFailure::Kind::outdated);
        QCOMPARE(of(ApiException(u"not_found"_s, u"找不到"_s, 400)).kind, ReportFailure::Kind::outdated);
        const ReportFailure server = of(ApiException(u"error"_s, u"伺服器錯誤"_s, 500));
        QCOMPARE(server.kind, ReportFailure::Kind::other);
        QCOMPARE(server.text, u"伺服器錯誤");
        // No answer came at all, so there is no status to go by; the kind is "other" and the
        // exception's own text is shown.
        const ReportFailure offline = of(NetworkException(u"無法連線"_s));
        QCOMPARE(offline.kind, ReportFailure::Kind::other);
        QCOMPARE(offline.text, u"無法連線");
        // True gives the wording for someone who can update the service in the settings, false the
        // one that sends the reader to the owner.
        QCOMPARE(reportsOutdatedText(true), u"營運報表需要雲端客服 0.5 以上，請到「設定 › 雲端客服」更新。");
        QCOMPARE(reportsOutdatedText(false), u"營運報表需要雲端客服 0.5 以上，請通知店主更新。");
    }

    // ---- Charts -------------------------------------------------------------------------------

    void niceScalesAndAxisLabels()
    {
        // Each value goes up to a round maximum: 23 stops at 25, but 2600 passes 2500 and goes on
        // to 5000. Zero and negative values give 1, so a scale can be divided by safely even
        // without data.
        const QList<std::pair<double, double>> nice = {{4, 5}, {7, 10}, {12, 20}, {23, 25}, {2600, 5000}, {0.3, 0.5}, {0, 1}, {-3, 1}, {180000, 200000}};
        for (const auto &[v, want] : nice)
            QCOMPARE(chartNice(v), want);

        QList<ReportDay> days = {{QDate(2026, 3, 1), 1, 0}};
        DailyChartScale s = DailyChartScale::of(days);
        // A single booking still gets a scale of 5, so it does not fill the whole chart.
        QCOMPARE(s.bookingMax, 5.0);
        QStringList left, right;
        // Five grid lines, from 0 to four quarters of the maximum.
        for (int i = 0; i <= 4; ++i) {
            left << bookingAxisLabel(s.bookingMax, i);
            right << revenueAxisLabel(s.revenueMax, i);
        }
        // Quarters of 5 are 1.25, 2.5 and 3.75, rounded to 1, 3 and 4; the steps look uneven
        // because the labels are whole numbers.
        QCOMPARE(left, (QStringList{u"0"_s, u"1"_s, u"3"_s, u"4"_s, u"5"_s}));
        QCOMPARE(right, (QStringList{u"0"_s, u"0"_s, u"1"_s, u"1"_s, u"1"_s}));

        days[0].revenue = 180000;
        s = DailyChartScale::of(days);
        right.clear();
        for (int i = 0; i <= 4; ++i)
            right << revenueAxisLabel(s.revenueMax, i);
        // 180000 goes up to a maximum of 200000. The labels count in 萬, ten thousands, with one
        // decimal below ten: a quarter is 5.0萬, a half 10萬.
        QCOMPARE(right, (QStringList{u"0"_s, u"5.0萬"_s, u"10萬"_s, u"15萬"_s, u"20萬"_s}));
        // A quarter of 60000 is 15000, which is 1.5萬.
        QCOMPARE(revenueAxisLabel(60000, 1), u"1.5萬");
        QCOMPARE(revenueAxisLabel(100000, 4), u"10萬");
    }

    void dailyChartGeometry()
    {
        const QSizeF size(800, 260);
        const QRectF plot = dailyChartPlot(size);
        // The margins are 34 left, 10 top, 58 right and 24 bottom, which leaves a plot of 708 by
        // 226.
        QCOMPARE(plot, QRectF(34, 10, 800 - 58 - 34, 260 - 24 - 10));
        // The margins alone need 92 by 34, so nothing is left here and the plot must come out
        // empty.
        QVERIFY(dailyChartPlot(QSizeF(80, 30)).isEmpty());

        QCOMPARE(dailyChartIndexAt(33, size, 10), std::nullopt);
        QCOMPARE(dailyChartIndexAt(34, size, 10), std::optional<int>(0));
        // The right edge, 742, still belongs to the last day. A plain division would give index
        // 10, one past the end.
        QCOMPARE(dailyChartIndexAt(plot.right(), size, 10), std::optional<int>(9));
        QCOMPARE(dailyChartIndexAt(plot.right() + 1, size, 10), std::nullopt);
        // Without days there is no index to return, wherever the pointer is.
        QCOMPARE(dailyChartIndexAt(400, size, 0), std::nullopt);

        // One day: one slot as wide as the plot, a bar of at most 26 pixels.
        const QRectF bar = dailyChartBar(plot, 1, 0, 5, 5);
        QCOMPARE(bar.width(), 26.0);
        // The value equals the maximum of the scale, so the bar takes the full height.
        QCOMPARE(bar.height(), plot.height());
        QCOMPARE(bar.center().x(), plot.center().x());

        // Every twelfth of 90 days gives eight labels, as many as eight days get with a step of 1.
        QCOMPARE(dailyLabelStep(90), 12);
        QCOMPARE(dailyLabelStep(8), 1);
        QCOMPARE(dailyLabelStep(1), 1);

        // The last slot's read-out near the right edge goes left of the day.
        const double lastCenter = dailyChartCenterX(plot, 30, 29);
        const QRectF box = dailyReadoutBox(lastCenter, QSizeF(150, 40), size.width(), plot.top());
        // The centre is at 34 + 29.5 × 23.6 = 730.2. Ten pixels of gap and a box of 166 to its
        // right would end at 906.2, past the width of 800, so the box turns to the left.
        QCOMPARE(box.right(), lastCenter - 10);
        // The text size of 150 by 40 plus padding: 16 in width and 12 in height.
        QCOMPARE(box.size(), QSizeF(166, 52));
        const QRectF first = dailyReadoutBox(dailyChartCenterX(plot, 30, 0), QSizeF(150, 40), size.width(), plot.top());
        QCOMPARE(first.left(), dailyChartCenterX(plot, 30, 0) + 10);
        QCOMPARE(first.top(), plot.top());

        QCOMPARE(dailyReadoutText({QDate(2026, 3, 4), 3, 1200}), u"3/4（週三）\n預約 3 筆 · 營收 NT$ 1,200");
    }

    void heatmapSummaries()
    {
        // The braces set all cells to zero. Rows run from Sunday at 0 to Saturday at 6, and the
        // columns are the hours.
        ReportHeatmap grid{};
        grid[0][7] = 4; // Sunday 07:00
        HeatmapSummary s = HeatmapSummary::of(grid);
        // The usual window is 9 to 21. A booking at 7 widens it at the start, and the end stays at
        // 21.
        QCOMPARE(s.firstHour, 7);
        QCOMPARE(s.lastHour, 21);
        QVERIFY(s.hottest);
        QCOMPARE(heatmapCellName(*s.hottest), u"週日 7:00");
        QCOMPARE(heatmapCellCount(*s.hottest), u"（4 筆）");
        QCOMPARE(s.totals[0], 4);
        // The busiest weekday gets the full 44 pixels; a day without bookings keeps a stub of 6 so
        // that its bar remains visible.
        QCOMPARE(weekdayBarHeight(4, s.highestTotal), 44.0);
        QCOMPARE(weekdayBarHeight(0, s.highestTotal), 6.0);

        // Ties go to the first in display order: Monday before Sunday, the earlier hour first.
        grid[1][22] = 4;
        grid[1][12] = 4;
        s = HeatmapSummary::of(grid);
        // The booking at 22 now widens the window at its end as well.
        QCOMPARE(s.lastHour, 22);
        // Three cells hold 4: Sunday 7:00, Monday 12:00 and Monday 22:00. Row 0 comes first in the
        // array, so a plain scan from the first row would wrongly pick Sunday.
        QCOMPARE(s.hottest->row, 1);
        QCOMPARE(s.hottest->hour, 12);
        QCOMPARE(heatmapOpacity(4, 4), 1.0);
        QCOMPARE(heatmapOpacity(0, 4), 0.0);
        QCOMPARE(heatmapTooltip(3, 14, 2), u"週三 14:00–15:00：2 筆");

        const HeatmapSummary none = HeatmapSummary::of(ReportHeatmap{});
        QCOMPARE(none.firstHour, 9);
        QCOMPARE(none.lastHour, 21);
        // An empty grid has no hottest cell, not a cell with a count of 0.
        QVERIFY(!none.hottest);
        // With no bookings in the week the height is still 6 and does not come from a division by
        // zero.
        QCOMPARE(weekdayBarHeight(0, none.highestTotal), 6.0);
    }

    // ---- Cards --------------------------------------------------------------------------------

    void statusAndSourceLines()
    {
        const Report r(parse(R"({"bookings": {"total": 10, "by_status": {"completed": 6, "cancelled": 2, "pending": 0, "odd": 5},
                                              "by_source": {"line": 3, "admin": 1}}})"));
        const QList<StatusLine> lines = statusLines(r);
        // A status with a count of 0 gets no line, nor does one the cards have no label for, such
        // as "odd".
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].label, u"已完成");
        // The share is taken from the total sent, 6 of 10, and not from the sum of the statuses,
        // which is 13 here.
        QCOMPARE(lines[0].value, u"6 筆 · 60%");
        QCOMPARE(lines[1].label, u"已取消");
        QCOMPARE(lines[1].value, u"2 筆 · 20%");
        // The unknown status is left out of the lines but stays readable in the report.
        QCOMPARE(r.byStatus().value(u"odd"_s), 5);
        QCOMPARE(statusCardSubtitle(r), u"共 10 筆");
        // 3 of 3 + 1 is 75%; the total of 10 plays no part in this share.
        QCOMPARE(sourceShareText(r.source("line"), r.source("admin")), u"LINE 75%");
        QCOMPARE(sourceShareText(0, 0), u"—");
        const Report zero(parse(R"({"bookings": {"by_status": {"completed": 3}}})"));
        // The total is missing and reads as 0, so the share is 0% and the count still shows.
        QCOMPARE(statusLines(zero)[0].value, u"3 筆 · 0%");
    }

    void rankingsKeepTheOrderSent()
    {
        Json services = Json::array();
        // Eleven services: the third has an empty name, and the sixth has the highest count, 20,
        // although it stands in the middle.
        for (int k = 0; k < 11; ++k)
            services.push_back({{"name", k == 2 ? "" : "服務" + std::to_string(k)}, {"count", k == 5 ? 20 : k + 1}, {"amount", "1200"}});
        Json report = {{"bookings", {{"by_service", services}, {"by_resource", Json::array({{{"count", 2}}, 4})}}}};
        const Report r(report);
        const QList<RankItem> items = serviceRanking(r);
        QCOMPARE(items.size(), 11);
        // The first one sent has a count of 1 and still comes first: the ranking trusts the order
        // of the service and does not sort.
        QCOMPARE(items[0].name, u"服務0");
        QCOMPARE(items[2].name, u"（已刪除的服務）");
        QCOMPARE(items[0].amount, std::optional<QString>(u"NT$ 1,200"_s));
        QCOMPARE(rankHighest(items), 20);
        // 1 + 2 + … + 11 with the sixth 20 instead of 6.
        QCOMPARE(rankSubtitle(items, u"筆"_s), std::optional<QString>(u"共 11 項 · 80 筆"_s));
        // Three of eleven are left over, so the card shows eight.
        QCOMPARE(rankMoreText(items), std::optional<QString>(u"另有 3 項"_s));
        const QList<RankItem> resources = resourceRanking(r);
        QCOMPARE(resources.size(), 1);
        QCOMPARE(resources[0].name, u"（已刪除）");
        // No amount was sent, so none is shown; a zero would claim a revenue figure.
        QCOMPARE(resources[0].amount, std::nullopt);
        QCOMPARE(rankSubtitle({}, u"筆"_s), std::nullopt);
    }

    void topCustomersAiAndInbox()
    {
        const Report r(parse(R"({"customers": {"top": [{"id": 42, "visits": "3", "spent": 4800}, {"id": 7, "name": "王小姐", "visits": 1.9, "spent": "x"}]},
                                 "ai": {"questions": 0, "answered": 3},
                                 "inbox": {"conversations": 1200, "avg_first_response_sec": 5400},
                                 "broadcasts": {"count": 2, "recipients": 1500}})"));
        const QList<TopCustomerLine> top = topCustomerLines(r);
        // A customer without a name is shown by id.
        QCOMPARE(top[0].name, u"顧客 #42");
        QCOMPARE(top[0].visits, u"到店 3 次");
        QCOMPARE(top[0].spent, u"NT$ 4,800");
        QCOMPARE(top[1].name, u"王小姐");
        // 1.9 visits are cut to 1, not rounded to 2.
        QCOMPARE(top[1].visits, u"到店 1 次");
        QCOMPARE(top[1].spent, u"NT$ 0");
        const QList<AiLine> ai = aiLines(r);
        // With no questions the rate is 0% and not a division by zero, while the three answers
        // still show.
        QCOMPARE(ai[0].value, u"3（0%）");
        QCOMPARE(ai[0].percent, 0.0);
        const QList<InboxFact> facts = inboxFacts(r);
        // The fifth fact is the broadcasts. An empty report, further down, has four, so this line
        // appears only when there is something to tell.
        QCOMPARE(facts.size(), 5);
        QCOMPARE(facts[0].value, u"1,200 個");
        QCOMPARE(facts[3].value, u"1 小時 30 分");
        QCOMPARE(facts[4].label, u"群發");
        QCOMPARE(facts[4].value, u"2 次 · 1,500 人");
        QCOMPARE(inboxFacts(Report()).size(), 4);
        // A missing response time shows as a dash, which keeps it apart from a reply within 0
        // seconds.
        QCOMPARE(inboxFacts(Report())[3].value, u"—");
    }

    void tilesAndDailySubtitle()
    {
        const Report r(parse(R"({"bookings": {"total": 40, "by_status": {"completed": 3}},
                                 "revenue": {"total": 2500,
                                             "daily": []},
                                 "customers": {"new": 2, "returning": 1}})"));
        const QList<ReportTile> tiles = reportTiles(r);
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles[0].value, u"NT$ 2,500");
        // 2500 over the 3 completed bookings is 833; over the total of 40 it would be 63.
        QCOMPARE(tiles[0].caption, u"平均每筆 NT$ 833");
        QCOMPARE(tiles[1].caption, u"完成 3 · 取消 0");
        QCOMPARE(tiles[2].value, u"3");
        // No completed booking gives an average of 0 instead of a division by zero.
        QCOMPARE(reportTiles(Report())[0].caption, u"平均每筆 NT$ 0");

        QList<ReportDay> days;
        for (int d = 1; d <= 31; ++d)
            days.append({QDate(2026, 3, d), d == 5 || d == 9 ? 4 : 1, 0});
        // The averages use the report's totals over 31 days: 40 / 31 is 1.3 and 2500 / 31 is 81.
        // The days themselves add up to 37, which would give 1.2. The 5th and the 9th tie at 4,
        // and the earlier day is named.
        QCOMPARE(dailyCardSubtitle(r, days), u"日均 1.3 筆 · 日均營收 NT$ 81 · 最多 3/5（4 筆）");
        // Without a booking there is no busiest day, so that part of the text is left out.
        QCOMPARE(dailyCardSubtitle(Report(), {{QDate(2026, 3, 1), 0, 0}}), u"日均 0.0 筆 · 日均營收 NT$ 0");
    }
};

// Dates, numbers and geometry need no window; QRectF and QSizeF belong to QtCore.
QTEST_GUILESS_MAIN(TestReportsData)
#include "tst_reports_data.moc"

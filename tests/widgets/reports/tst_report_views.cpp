/*
 * Builds report widgets from small hand-made data and checks what they show. The daily chart and
 * the heatmap are driven by geometry: a test computes a point inside a day or a cell, then asks
 * for the hovered day, read-out box or tooltip there. The cards are made by factory functions,
 * from parsed JSON or a list of items, and read back through their labels, bars and meters. One
 * light theme manager serves the whole class, so a test that switches the theme has to switch it
 * back.
 */
#include "models/reports/report_charts.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"
#include "widgets/reports/report_card_views.h"
#include "widgets/reports/report_daily_chart.h"
#include "widgets/reports/report_heatmap.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Makes `n` consecutive days from 1 March 2026 with values that repeat in short cycles: for k = 5
// the day is 6 March, the count 5 % 4 = 1 and the amount (5 % 3) * 900 = 1800.
QList<ReportDay> month(int n)
{
    QList<ReportDay> days;
    for (int k = 0; k < n; ++k)
        days.append({QDate(2026, 3, 1).addDays(k), k % 4, double(k % 3) * 900});
    return days;
}

// The texts of the labels under `root`, in creation order.
QStringList texts(const QWidget *root)
{
    QStringList out;
    // The search covers all levels below `root`. Tests rely on the order, reading a value as the
    // entry right after its name.
    for (const KitText *t : root->findChildren<KitText *>())
        out << t->text();
    return out;
}

} // namespace

// The report charts and cards as drawn: what repaints the daily chart, where its read-out goes,
// the grid's hours, order, tooltips and closing line, and the cards' lines.
class TestReportViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        // Starts in light mode, the state cardsFollowTheTheme() compares with first and returns
        // to.
        theme->setDark(false, false);
    }

    void theDailyChartRepaintsOnlyForANewDayOrNewData()
    {
        DailyChart chart(month(30));
        chart.resize(760, DailyChart::kHeight);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // Lets paints still queued from showing the window finish, so they are not counted as
        // caused by hovering.
        QCoreApplication::processEvents();
        const QRectF plot = dailyChartPlot(chart.size());
        const double slot = plot.width() / 30;

        int paints = chart.paintCount();
        // Each day owns an equal slot of the plot; one pixel into the fourth slot is day index 3.
        chart.hoverAt(plot.left() + slot * 3 + 1);
        QCOMPARE(chart.hovered(), std::optional<int>(3));
        QTRY_VERIFY(chart.paintCount() > paints);
        paints = chart.paintCount();
        chart.hoverAt(plot.left() + slot * 3 + slot - 2); // the same day
        // A repaint is only queued when requested, so the events have to run before an unchanged
        // count means anything.
        QCoreApplication::processEvents();
        QCOMPARE(chart.paintCount(), paints);

        // Left of the plot there is no day. Losing the hovered day is a change too, so the chart
        // has to repaint.
        chart.hoverAt(plot.left() - 5);
        QCOMPARE(chart.hovered(), std::nullopt);
        QTRY_VERIFY(chart.paintCount() > paints);

        // A shorter period drops a hovered day it no longer has.
        chart.hoverAt(plot.right() - 1);
        QCOMPARE(chart.hovered(), std::optional<int>(29));
        // Index 29 does not exist in seven days; keeping it would leave the read-out pointing past
        // the end of the data.
        chart.setDays(month(7));
        QCOMPARE(chart.hovered(), std::nullopt);
    }

    // The box normally starts 10 px right of the day's centre. At the last day it ends 10 px left
    // of it instead, so that it stays inside the chart. Geometry follows from resize() alone, so
    // the chart is never shown.
    void theReadOutFlipsAtTheRightEdge()
    {
        DailyChart chart(month(30));
        chart.resize(700, DailyChart::kHeight);
        const QRectF plot = dailyChartPlot(chart.size());
        chart.hoverAt(plot.right() - 2);
        const double centre = dailyChartCenterX(plot, 30, 29);
        QCOMPARE(chart.readoutBox().right(), centre - 10);
        QVERIFY(chart.readoutBox().left() >= 0);
        chart.hoverAt(plot.left() + 2);
        QCOMPARE(chart.readoutBox().left(), dailyChartCenterX(plot, 30, 0) + 10);
        QCOMPARE(chart.readoutBox().top(), plot.top());
    }

    void theGridShowsItsHoursSundayLast()
    {
        // The braces zero all counts, leaving one filled cell. The first index is the weekday with
        // 0 for Sunday, the second the hour.
        ReportHeatmap grid{};
        grid[0][7] = 3; // Sunday 07:00
        Heatmap view(grid);
        view.resize(520, view.sizeHint().height());
        HeatmapGrid *cells = view.grid();
        // The booking at 7 pulls the first hour forward from 9, where the empty grid below starts.
        // Labels stay on multiples of three, so 7 itself gets none.
        QCOMPARE(cells->summary().firstHour, 7);
        QCOMPARE(cells->summary().lastHour, 21);
        QCOMPARE(cells->labelledHours(), (QList<int>{9, 12, 15, 18, 21}));
        QCOMPARE(view.closingText(), u"最熱門  週日 7:00（3 筆）");
        // Sunday has index 0 but is drawn as the last row, so its cell lies below those of rows 1
        // to 6.
        for (int row = 1; row <= 6; ++row)
            QVERIFY(cells->cellRect(0, 7).top() > cells->cellRect(row, 7).top());
        QVERIFY(cells->cellRect(1, 7).top() < cells->cellRect(2, 7).top());
        QCOMPARE(cells->tooltipAt(cells->cellRect(0, 7).center()), u"週日 7:00–8:00：3 筆");
        QCOMPARE(cells->tooltipAt(QPointF(2, 2)), QString());

        // The braces make this an object; with ReportHeatmap() in their place the line would
        // declare a function.
        Heatmap empty(ReportHeatmap{});
        QCOMPARE(empty.closingText(), u"這段期間沒有預約");
        QCOMPARE(empty.grid()->summary().firstHour, 9);
    }

    void statusCardListsTheNamedStatuses()
    {
        // The named statuses add up to 8 of 10, so 60% and 20% show that shares are taken of the
        // total, not of the listed sum. Sources are shared among themselves: 3 of 4 is 75%. A
        // status with a count of 0 gets no line.
        const Report r(parse(R"({"bookings": {"total": 10, "by_status": {"completed": 6, "cancelled": 2, "pending": 0},
                                              "by_source": {"line": 3, "admin": 1}}})"));
        std::unique_ptr<QWidget> card(statusCard(r));
        const QStringList shown = texts(card.get());
        const qsizetype done = shown.indexOf(u"已完成"_s);
        QVERIFY(done >= 0);
        QCOMPARE(shown.value(done + 1), u"6 筆 · 60%");
        QVERIFY(shown.indexOf(u"已取消"_s) > done);
        QCOMPARE(shown.value(shown.indexOf(u"已取消"_s) + 1), u"2 筆 · 20%");
        QVERIFY(!shown.contains(u"待確認"_s));
        QVERIFY(shown.contains(u"LINE 75%"_s));
        const QList<StackBar *> bars = card->findChildren<StackBar *>();
        QCOMPARE(bars.size(), 2);
        bars[0]->resize(300, 12);
        QCOMPARE(bars[0]->segmentRects().size(), 2);
        // One gap of 2 px lies between the two segments and is taken off before sharing: 298 *
        // 0.75 = 223.5.
        QCOMPARE(bars[0]->segmentRects()[0].width(), (300 - 2) * 0.75);
    }

    void rankingsShowEightLinesInTheOrderSent()
    {
        QList<RankItem> items;
        // Eleven items of 10 except the fourth with 40 make 140. The fourth keeps its place, as
        // the card does not sort, and the three items beyond the eighth are only counted. The
        // first name carries tags to prove that names are shown as plain text.
        for (int k = 0; k < 11; ++k)
            items.append({k == 0 ? u"<b>手沖</b>"_s : u"服務 %1"_s.arg(k), qint64(k == 3 ? 40 : 10), u"NT$ 100"_s});
        std::unique_ptr<QWidget> card(rankCard(u"服務項目"_s, QIcon(), items, u"筆"_s));
        QCOMPARE(card->findChildren<RankBadge *>().size(), 8);
        const QStringList shown = texts(card.get());
        QVERIFY(shown.contains(u"另有 3 項"_s));
        QVERIFY(shown.contains(u"共 11 項 · 140 筆"_s));
        for (const KitText *t : card->findChildren<KitText *>())
            if (t->text() == u"<b>手沖</b>")
                QCOMPARE(t->textFormat(), Qt::PlainText);
        // Meters are relative to the highest count, not to the first line.
        const QList<MeterBar *> meters = card->findChildren<MeterBar *>();
        QCOMPARE(meters.size(), 8);
        // 10 of the highest count 40 is 25%, though this is the first line.
        QCOMPARE(meters[0]->percent(), 25.0);
        QCOMPARE(meters[3]->percent(), 100.0);

        std::unique_ptr<QWidget> empty(rankCard(u"人員與資源"_s, QIcon(), {}, u"筆"_s));
        QVERIFY(texts(empty.get()).contains(u"這段期間沒有資料"_s));
    }

    void cardsFollowTheTheme()
    {
        QList<RankItem> items = {{u"手沖"_s, 3, std::nullopt}};
        std::unique_ptr<QWidget> card(rankCard(u"服務項目"_s, QIcon(), items, u"筆"_s));
        MeterBar *bar = card->findChild<MeterBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->fillColor(), AppTheme::light().tokens.groupColor(u"reports"_s).solid);
        // The card already exists at this point, so its bar has to take the new colour without
        // being rebuilt.
        theme->setDark(true, false);
        QCOMPARE(bar->fillColor(), AppTheme::dark().tokens.groupColor(u"reports"_s).solid);
        QCOMPARE(ChartColors::of(currentTheme()).bar, AppTheme::dark().tokens.groupColor(u"reports"_s).solid);
        theme->setDark(false, false);
    }

    void customerAndInboxCards()
    {
        // The customer has no name, so the id stands in for it. With no messages sent, a share
        // would be 0 / 0, and the card shows a dash instead of a percentage.
        const Report r(parse(R"({"customers": {"top": [{"id": 42, "visits": 2, "spent": 1800}]},
                                 "inbox": {"messages_out_ai": 0, "messages_out_staff": 0},
                                 "broadcasts": {"count": 2, "recipients": 30}})"));
        std::unique_ptr<QWidget> top(topCustomersCard(r));
        QVERIFY(texts(top.get()).contains(u"顧客 #42"_s));
        QVERIFY(texts(top.get()).contains(u"NT$ 1,800"_s));
        std::unique_ptr<QWidget> customers(customersCard(r));
        QCOMPARE(texts(customers.get()).count(u"—"_s), 1);    // the ring's centre
        // count() compares whole strings, so the two leading blanks keep these labels apart from
        // the one in the ring's centre.
        QCOMPARE(texts(customers.get()).count(u"  —"_s), 2);  // both shares
        std::unique_ptr<QWidget> inbox(inboxCard(r));
        const QStringList shown = texts(inbox.get());
        QVERIFY(shown.contains(u"2 次 · 30 人"_s));
        QVERIFY(shown.contains(u"AI —"_s));
        QVERIFY(shown.contains(u"真人 —"_s));
    }
};

// The .moc include below must come after the class, since the generated code uses its full
// definition.
QTEST_MAIN(TestReportViews)
#include "tst_report_views.moc"

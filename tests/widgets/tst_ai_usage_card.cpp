/*
 * Checks the numbers and texts behind the AI usage card without showing a window. Most tests call
 * static functions with plain values: the chart layout gets days, a limit and a size and returns
 * columns, a scale and a limit line. The hover test instead drives a chart widget through enter
 * and leave calls and feeds its hovered column to the alpha function. Functions ending in _data
 * fill a table, and the function of the same name runs once per row. The last day in a list counts
 * as today.
 */
#include "widgets/ai_usage_card.h"

#include <QtTest>

using namespace tovalia;

namespace {

// Index 0 becomes 2025-03-01, padded to two digits. The month never rolls over, so more than 31
// values would give dates that do not exist.
QList<UsageDay> daysOf(const QList<double> &neurons)
{
    QList<UsageDay> days;
    for (int i = 0; i < neurons.size(); ++i)
        days << UsageDay{QStringLiteral("2025-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), neurons[i], 0};
    return days;
}

// Turns the layout into the indexes of the columns that carry a label, so a whole pattern compares
// in one step.
QList<int> labelled(const AiUsageChartLayout &l)
{
    QList<int> at;
    for (int i = 0; i < l.columns.size(); ++i)
        if (!l.columns[i].label.isEmpty())
            at << i;
    return at;
}

} // namespace

class TestAiUsageCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The top is 1.08 times the larger of the limit and the busiest day, and 1.08 itself when both
    // are zero, which avoids a division by zero. With a limit of 10000 the top is 10800 and the
    // line lies at 186 * (1 - 10000 / 10800), about 13.8 from the upper edge.
    void scaleAndLimitLine_data()
    {
        QTest::addColumn<QList<double>>("neurons");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("limitY"); // -1: no line
        QTest::newRow("quiet days under a limit") << QList<double>(14, 0) << 10000.0 << 10800.0
                                                  << 186 * (1 - 10000.0 / 10800);
        QTest::newRow("no limit, no use") << QList<double>(14, 0) << 0.0 << 1.08 << -1.0;
        QTest::newRow("a day above the limit") << QList<double>{20000, 0} << 10000.0 << 21600.0
                                                << 186 * (1 - 10000.0 / 21600);
    }

    void scaleAndLimitLine()
    {
        QFETCH(QList<double>, neurons);
        QFETCH(double, limit);
        QFETCH(double, top);
        QFETCH(double, limitY);
        const auto l = AiUsageChartLayout::compute(daysOf(neurons), limit, QSizeF(600, 204));
        QCOMPARE(l.plotHeight, 186.0);
        QVERIFY(qFuzzyCompare(l.top, top));
        QCOMPARE(l.limitY.has_value(), limitY >= 0);
        if (l.limitY)
            QVERIFY(qAbs(*l.limitY - limitY) < 1e-9);
        // Rows that start with 0 have no use at all, so no column may have a bar. The row with
        // 20000 skips this check.
        if (neurons.first() == 0)
            for (const auto &c : l.columns)
                QVERIFY(c.bar.isEmpty());
    }

    void bars()
    {
        // The busiest day, 50000, sets the top at 54000, so its bar is 186 / 1.08 high, about 172.
        // The value 3 would come to about 0.01 and is raised to 2. Three columns in 300 are 100
        // wide each, and a bar takes 70 % of that less 2, or 68.6, centred in its column.
        const auto l = AiUsageChartLayout::compute(daysOf({3, 50000, 20000}), 10000, QSizeF(300, 204));
        QCOMPARE(l.columns[0].bar.height(), 2.0); // never a sliver
        QVERIFY(qFuzzyCompare(l.columns[1].bar.height(), 186 / 1.08));
        QCOMPARE(l.columns[1].bar.bottom(), 186.0);
        QVERIFY(qFuzzyCompare(l.columns[1].bar.width(), (100 - 2) * 0.7));
        QVERIFY(qFuzzyCompare(l.columns[1].bar.center().x(), 150.0));
    }

    // Fourteen days share the width, and labels are thinned by counting back from the last column,
    // so today keeps its label. At 300 a column is about 21 wide and every third is labelled, at
    // 500 about 36 and every second, at 520 about 37 and all of them.
    void labels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("indexes");
        QTest::newRow("300") << 300 << QList<int>{1, 4, 7, 10, 13};
        QTest::newRow("400") << 400 << QList<int>{1, 3, 5, 7, 9, 11, 13};
        QTest::newRow("500") << 500 << QList<int>{1, 3, 5, 7, 9, 11, 13};
        QTest::newRow("520") << 520 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    }

    void labels()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, indexes);
        const auto l = AiUsageChartLayout::compute(daysOf(QList<double>(14, 5)), 0, QSizeF(width, 204));
        QCOMPARE(labelled(l), indexes);
        QCOMPARE(l.columns.last().label, "今天");
        QCOMPARE(l.columns[indexes.first()].label, QStringLiteral("3/%1").arg(indexes.first() + 1));
    }

    // Leading zeros are dropped from parts that are numbers, a part that is not a number stays as
    // it is, and a text without the date's shape comes back whole.
    void dayTexts_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("label");
        QTest::newRow("date") << "2025-03-07" << "3/7";
        QTest::newRow("not a number") << "2025-xx-07" << "xx/7";
        QTest::newRow("not a date") << "昨天" << "昨天";
    }

    void dayTexts()
    {
        QFETCH(QString, date);
        QFETCH(QString, label);
        QCOMPARE(aiUsageDayLabel(date), label);
        // The same check in all rows: 1234.56 is rounded to 1,235, and both figures are grouped by
        // thousands.
        QCOMPARE(aiUsageDayTooltip(UsageDay{"2025-03-07", 1234.56, 1500}),
                 "2025-03-07（UTC）\n1,235 Neurons · 1,500 次");
    }

    void hover()
    {
        AiUsageBarChart chart(daysOf({1, 2, 3}), 10);
        chart.resize(300, 204);
        QCOMPARE(AiUsageChartLayout::barAlpha(2, 3, std::nullopt), 1.0);
        chart.enterColumn(2);
        QCOMPARE(AiUsageChartLayout::barAlpha(2, 3, chart.hovered()), 1.0); // today keeps its colour
        chart.enterColumn(0);
        QCOMPARE(AiUsageChartLayout::barAlpha(0, 3, chart.hovered()), 0.7);
        chart.enterColumn(1); // the next column entered before the previous one is left
        // Leaving a column clears the hover only if that column is still the hovered one. Without
        // that rule this late leave of column 0 would wipe out column 1.
        chart.leaveColumn(0);
        QCOMPARE(chart.hovered(), 1);
        QCOMPARE(AiUsageChartLayout::barAlpha(0, 3, chart.hovered()), 0.32);
        chart.leaveColumn(1);
        QVERIFY(!chart.hovered());
        QCOMPARE(chart.columnAt(QPointF(150, 10)), 1); // the column's empty upper part counts
    }

    void dashedLine()
    {
        // Dashes of 4 with gaps of 3 start at 0, 7 and 14. The last would end at 18 and is cut at
        // the width, 16.
        const auto dashes = AiDashedLine::dashes(16);
        QCOMPARE(dashes, (QList<std::pair<qreal, qreal>>{{0, 4}, {7, 11}, {14, 16}}));
    }

    // The long text gives hours and minutes, while the short one drops the minutes from one hour
    // up, so 125 minutes read as 2 hours 5 minutes or just 2 hours. Once the reset has passed,
    // both show the time alone.
    void resetTexts_data()
    {
        QTest::addColumn<qint64>("ahead"); // seconds from now to the reset
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortText");
        // The reset at 2025-03-08 00:00 UTC: 08:00 in Taipei.
        QTest::newRow("59 minutes") << qint64(59 * 60) << "3/8 08:00（約 59 分後）" << "約 59 分後（08:00）";
        QTest::newRow("2 h 5 min") << qint64(125 * 60) << "3/8 08:00（約 2 小時 5 分後）" << "約 2 小時後（08:00）";
        QTest::newRow("past") << qint64(-60) << "3/8 08:00" << "08:00";
    }

    void resetTexts()
    {
        QFETCH(qint64, ahead);
        QFETCH(QString, text);
        QFETCH(QString, shortText);
        const qint64 reset = QDateTime(QDate(2025, 3, 8), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // The current time is worked out backwards from the reset, so a negative lead places it
        // after the reset.
        QCOMPARE(AiUsageCard::resetText(reset, reset - ahead), text);
        QCOMPARE(AiUsageCard::resetShort(reset, reset - ahead), shortText);
        // With no known reset, both texts fall back to the fixed daily time.
        QCOMPARE(AiUsageCard::resetText(std::nullopt, 0), "每天台灣時間 08:00");
        QCOMPARE(AiUsageCard::resetShort(std::nullopt, 0), "台灣時間 08:00");
    }

    // Smaller amounts get more decimals so that they do not read as zero: four for 0.004, three
    // for 0.5, two with grouping for 1234.5. An exact zero has none.
    void fmtUsd_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "US$ 0";
        QTest::newRow("cents") << 0.004 << "US$ 0.0040";
        QTest::newRow("half") << 0.5 << "US$ 0.500";
        QTest::newRow("grouped") << 1234.5 << "US$ 1,234.50";
    }

    void fmtUsd()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(AiExternalUsageCard::fmtUsd(value), text);
    }
};

QTEST_MAIN(TestAiUsageCard)
#include "tst_ai_usage_card.moc"

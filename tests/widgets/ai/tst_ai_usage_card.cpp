/*
 * Checks the arithmetic and the widgets of the AI usage cards: the daily bar chart, the quota
 * card, the history card and the external provider card. The chart's layout, the labels and the
 * money format are tested as plain functions over fixed numbers. The cards are built from
 * hand-made usage records and read back by object name through textOf(). Quota shared between
 * sibling shops is covered twice, first with a fake controller whose parts a test sets directly,
 * then with the fixture's real controller fetching over the network.
 */
#include "widgets/ai/ai_usage_card.h"

#include "manual_clock.h"
#include "sibling_fixture.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"
#include "widgets/common/shared_quota.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Makes one record per value, dated from 2025-03-01 on with two-digit days and zero calls: the
// seventh value lands on "2025-03-07". More than 31 values would run past the month.
QList<UsageDay> daysOf(const QList<double> &neurons)
{
    QList<UsageDay> days;
    for (int i = 0; i < neurons.size(); ++i)
        days << UsageDay{QStringLiteral("2025-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), neurons[i], 0};
    return days;
}

// Returns the indexes of the columns that carry a label, so a row can state the expected pattern
// as a plain list.
QList<int> labelled(const AiUsageChartLayout &l)
{
    QList<int> at;
    for (int i = 0; i < l.columns.size(); ++i)
        if (!l.columns[i].label.isEmpty())
            at << i;
    return at;
}

// A shell's controller whose sibling figures are already in.
class FakeSharedQuota : public SharedQuotaController {
public:
    // The base gets nothing to work with, which is enough because combine() below answers from the
    // parts alone.
    FakeSharedQuota() : SharedQuotaController(nullptr, {}, nullptr) {}
    QList<SharedQuotaPart> parts;
    std::optional<SharedQuota> combine(double ownUsed, double limit) override
    {
        // No parts means there is no shared view, and the card shows its own figures. Setting
        // parts changes nothing on screen until the test emits changed().
        if (parts.isEmpty())
            return std::nullopt;
        return SharedQuota(ownUsed, limit, parts);
    }
};

// The percentage is taken as given and never derived from used and limit, so callers must pass
// figures that agree.
AiUsage usageOf(double used, double limit, double percent, bool degraded = false)
{
    AiUsage u;
    u.usedNeurons = used;
    u.limit = limit;
    u.percent = percent;
    u.degraded = degraded;
    return u;
}

QString textOf(QWidget *root, const char *name)
{
    auto *t = root->findChild<KitText *>(name);
    return t ? t->text() : QStringLiteral("<none>");
}

} // namespace

class TestAiUsageCard : public QObject, SiblingFixture {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Only the test with real siblings starts the server. Qt Test calls this even after a
        // failed check, so a test that stops early leaves nothing running.
        if (server)
            stopSiblings();
    }

    void scaleAndLimitLine_data()
    {
        QTest::addColumn<QList<double>>("neurons");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("limitY"); // -1: no line
        // The top is 1.08 times the larger of the limit and the highest day: 10000 gives 10800.
        // The limit line then lies 186 × (1 − 10000 / 10800), about 13.8 px, below the upper edge.
        QTest::newRow("quiet days under a limit") << QList<double>(14, 0) << 10000.0 << 10800.0
                                                  << 186 * (1 - 10000.0 / 10800);
        // With neither limit nor use the scale falls back to 1 × 1.08, so bar heights never divide
        // by zero.
        QTest::newRow("no limit, no use") << QList<double>(14, 0) << 0.0 << 1.08 << -1.0;
        // Here the highest day sets the scale, 20000 × 1.08 = 21600, and the limit line drops to
        // about 99.9 px.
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
        // Of the 204 px of height, 18 stay outside the plot.
        QCOMPARE(l.plotHeight, 186.0);
        QVERIFY(qFuzzyCompare(l.top, top));
        QCOMPARE(l.limitY.has_value(), limitY >= 0);
        if (l.limitY)
            QVERIFY(qAbs(*l.limitY - limitY) < 1e-9);
        // In the rows that start with zero every day is zero, and such a day draws no bar at all;
        // the 2 px minimum in bars() is for days with some use.
        if (neurons.first() == 0)
            for (const auto &c : l.columns)
                QVERIFY(c.bar.isEmpty());
    }

    void bars()
    {
        // The top is 50000 × 1.08 = 54000, so 3 neurons would be about 0.01 px high and are raised
        // to 2. The highest day fills 186 / 1.08, about 172 px.
        const auto l = AiUsageChartLayout::compute(daysOf({3, 50000, 20000}), 10000, QSizeF(300, 204));
        QCOMPARE(l.columns[0].bar.height(), 2.0); // never a sliver
        QVERIFY(qFuzzyCompare(l.columns[1].bar.height(), 186 / 1.08));
        QCOMPARE(l.columns[1].bar.bottom(), 186.0);
        // Three columns share 300 px, 100 each. The bar takes 70% of the column less 2 px, 68.6
        // px, centred in the middle column at 150.
        QVERIFY(qFuzzyCompare(l.columns[1].bar.width(), (100 - 2) * 0.7));
        QVERIFY(qFuzzyCompare(l.columns[1].bar.center().x(), 150.0));
    }

    void labels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("indexes");
        // Labels are thinned counting back from today, so the last column keeps its label. At 300
        // px a column is about 21 px wide and every third is labelled, from 13 back to 1.
        QTest::newRow("300") << 300 << QList<int>{1, 4, 7, 10, 13};
        QTest::newRow("400") << 400 << QList<int>{1, 3, 5, 7, 9, 11, 13};
        QTest::newRow("500") << 500 << QList<int>{1, 3, 5, 7, 9, 11, 13};
        // About 37 px a column is enough for every label, while the 35.7 px of the row before
        // still skips every other one.
        QTest::newRow("520") << 520 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    }

    void labels()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, indexes);
        const auto l = AiUsageChartLayout::compute(daysOf(QList<double>(14, 5)), 0, QSizeF(width, 204));
        QCOMPARE(labelled(l), indexes);
        QCOMPARE(l.columns.last().label, "今天");
        // The second column is 2025-03-02 and reads "3/2"; only the last column swaps its date for
        // "今天".
        QCOMPARE(l.columns[indexes.first()].label, QStringLiteral("3/%1").arg(indexes.first() + 1));
    }

    void dayTexts_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("label");
        QTest::newRow("date") << "2025-03-07" << "3/7";
        // Leading zeros go only from parts that are numbers; others stay as written, and a text
        // that does not split like a date is returned whole.
        QTest::newRow("not a number") << "2025-xx-07" << "xx/7";
        QTest::newRow("not a date") << "昨天" << "昨天";
    }

    void dayTexts()
    {
        QFETCH(QString, date);
        QFETCH(QString, label);
        QCOMPARE(aiUsageDayLabel(date), label);
        // The tooltip keeps the full date and rounds the neurons to a whole number, 1234.56 to
        // 1,235.
        QCOMPARE(aiUsageDayTooltip(UsageDay{"2025-03-07", 1234.56, 1500}),
                 "2025-03-07（UTC）\n1,235 Neurons · 1,500 次");
    }

    void hover()
    {
        AiUsageBarChart chart(daysOf({1, 2, 3}), 10);
        chart.resize(300, 204);
        // The arguments are the bar's index, the number of bars and the hovered column. With three
        // bars, index 2 is today.
        QCOMPARE(AiUsageChartLayout::barAlpha(2, 3, std::nullopt), 1.0);
        chart.enterColumn(2);
        QCOMPARE(AiUsageChartLayout::barAlpha(2, 3, chart.hovered()), 1.0); // today keeps its colour
        chart.enterColumn(0);
        QCOMPARE(AiUsageChartLayout::barAlpha(0, 3, chart.hovered()), 0.7);
        chart.enterColumn(1); // the next column entered before the previous one is left
        // A late leave from column 0 must not clear the hover on column 1, so leaving counts only
        // for the column now hovered. Otherwise the highlight would vanish while the pointer is
        // still over a bar.
        chart.leaveColumn(0);
        QCOMPARE(chart.hovered(), 1);
        QCOMPARE(AiUsageChartLayout::barAlpha(0, 3, chart.hovered()), 0.32);
        chart.leaveColumn(1);
        QVERIFY(!chart.hovered());
        QCOMPARE(chart.columnAt(QPointF(150, 10)), 1); // the column's empty upper part counts
    }

    void dashedLine()
    {
        // Dashes of 4 px with gaps of 3 start at 0, 7 and 14; the last is cut at the line's end,
        // 16, instead of running on to 18.
        const auto dashes = AiDashedLine::dashes(16);
        QCOMPARE(dashes, (QList<std::pair<qreal, qreal>>{{0, 4}, {7, 11}, {14, 16}}));
    }

    void resetTexts_data()
    {
        QTest::addColumn<qint64>("ahead"); // seconds from now to the reset
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortText");
        // The reset at 2025-03-08 00:00 UTC: 08:00 in Taipei.
        QTest::newRow("59 minutes") << qint64(59 * 60) << "3/8 08:00（約 59 分後）" << "約 59 分後（08:00）";
        // 125 minutes are 2 hours 5 minutes. The long text keeps the minutes, the short one drops
        // them once there are full hours.
        QTest::newRow("2 h 5 min") << qint64(125 * 60) << "3/8 08:00（約 2 小時 5 分後）" << "約 2 小時後（08:00）";
        // A reset already past shows its time without a countdown, so no negative minutes appear.
        QTest::newRow("past") << qint64(-60) << "3/8 08:00" << "08:00";
    }

    void resetTexts()
    {
        QFETCH(qint64, ahead);
        QFETCH(QString, text);
        QFETCH(QString, shortText);
        const qint64 reset = QDateTime(QDate(2025, 3, 8), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        QCOMPARE(AiUsageCard::resetText(reset, reset - ahead), text);
        QCOMPARE(AiUsageCard::resetShort(reset, reset - ahead), shortText);
        // Without a reset time both texts name the daily hour, and the current time plays no part.
        QCOMPARE(AiUsageCard::resetText(std::nullopt, 0), "每天台灣時間 08:00");
        QCOMPARE(AiUsageCard::resetShort(std::nullopt, 0), "台灣時間 08:00");
    }

    void fmtUsd_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Small amounts get more decimals so they do not read as zero: four for 0.004, three for
        // 0.5, two with grouping for 1234.5, and none for exactly 0.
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

    void cardFigures_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("degraded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("7.5") << 7.5 << false << "7.5%" << int(AiUsageFigures::State::normal);
        QTest::newRow("57") << 57.0 << false << "57%" << int(AiUsageFigures::State::normal);
        QTest::newRow("120") << 120.0 << false << "120%" << int(AiUsageFigures::State::exhausted);
        QTest::newRow("at the alert") << 80.0 << false << "80%" << int(AiUsageFigures::State::warning);
        // The text rounds 79.9 to "80%", but the state is taken from the unrounded value, so the
        // warning has not started yet.
        QTest::newRow("just under it") << 79.9 << false << "80%" << int(AiUsageFigures::State::normal);
        // A degraded service counts as exhausted whatever the percentage says.
        QTest::newRow("degraded below 100") << 42.0 << true << "42%" << int(AiUsageFigures::State::exhausted);
    }

    void cardFigures()
    {
        QFETCH(double, percent);
        QFETCH(bool, degraded);
        QFETCH(QString, text);
        QFETCH(int, state);
        // With a limit of 10000, used is percent × 100, so 57 gives 5700 and the record agrees
        // with itself. The 80 is the alert percentage.
        AiUsageCard card(usageOf(percent * 100, 10000, percent, degraded), 80, {}, false, "今日 AI 用量", 0);
        QCOMPARE(textOf(&card, "aiUsagePercent"), text);
        QCOMPARE(int(card.figures().state), state);
        const QColor expected = state == int(AiUsageFigures::State::exhausted) ? currentScheme().error
                                : state == int(AiUsageFigures::State::warning) ? currentTokens().warning
                                                                              : currentTokens().groupColor("ai").solid;
        QCOMPARE(card.stateColor(), expected);
        QCOMPARE(card.findChild<KitText *>("aiUsagePercent")->currentColor(), expected);
        // The ring stops at a full turn: 120% draws 1.0 although the text still says "120%".
        QCOMPARE(card.findChild<RingMeter *>()->fraction(), std::min(percent, 100.0) / 100);
        QCOMPARE(card.findChild<QWidget *>("aiUsageDegraded") != nullptr, degraded);
        QCOMPARE(textOf(&card, "aiUsageLabel"), "今日估算已用");
    }

    void sharedQuota()
    {
        FakeSharedQuota shared;
        const AiUsage own = usageOf(3000, 10000, 30);
        // Declared after the controller it points to, so it is destroyed first.
        AiUsageCard card(own, 80, {}, false, "今日 AI 用量", 0, &shared);
        QCOMPARE(textOf(&card, "aiUsageLabel"), "今日估算已用"); // no sibling figures yet
        QVERIFY(!card.findChild<SharedQuotaNote *>());

        shared.parts = {SharedQuotaPart("ws-2", "二店", 4500.0), SharedQuotaPart("ws-3", "", std::nullopt)};
        // The signal alone makes the card rebuild. Own 3000 plus the sibling's 4500 gives 7500 of
        // 10000, so 75% with 2,500 left.
        Q_EMIT shared.changed();
        QCOMPARE(textOf(&card, "aiUsageLabel"), "此 Cloudflare 帳號今天共用");
        QCOMPARE(textOf(&card, "aiUsageUsed"), "7,500");
        QCOMPARE(textOf(&card, "aiUsagePercent"), "75%");
        QCOMPARE(textOf(&card, "aiUsageRemainingValue"), "2,500 Neurons");
        QCOMPARE(textOf(&card, "aiUsageAlertValue"), "80%（8,000）"); // the record's own limit
        auto *note = card.findChild<SharedQuotaNote *>();
        QVERIFY(note);
        // The third shop's usage is unknown, so the sum is only partial. The note must say so and
        // give a shop without a name a placeholder.
        QVERIFY(note->partialView());
        QVERIFY(note->summaryView()->toolTip().contains("二店 4,500、（未命名店家）（無法取得）"));

        shared.dispose(); // a disposed controller is not asked again
    }

    // The shell's own controller over a sibling's service: the note comes with the fetch, without
    // a reload of the page; the shell ending while a fetch runs leaves the card standing.
    void sharedQuotaFromTheSiblings()
    {
        QVERIFY(startSiblings({2000}));
        signInWithSiblings();
        // An empty callback has to be spelled out here, because make_unique cannot deduce a type
        // from bare braces.
        auto card = std::make_unique<AiUsageCard>(usageOf(3000, 10000, 30), 80, std::function<void()>{}, false,
                                                  QStringLiteral("今日 AI 用量"), 0, quota.get());
        // The fetch is asynchronous, so right after construction the card still shows only its own
        // figures.
        QVERIFY(!card->findChild<SharedQuotaNote *>());
        QVERIFY(waitUntil([&card] { return card->findChild<SharedQuotaNote *>() != nullptr; }, 30000));
        // Own 3000 plus the sibling's 2000, half of the 10000 limit.
        QCOMPARE(textOf(card.get(), "aiUsageUsed"), "5,000");
        QCOMPARE(textOf(card.get(), "aiUsagePercent"), "50%");
        QVERIFY(!card->findChild<SharedQuotaNote *>()->partialView());
        QCOMPARE(usageRequests(0), 1);

        // Enough time for combine() to fetch again instead of answering from the first figures.
        clock.advanceSecs(61);
        // A reply that never comes keeps the second fetch open while the controller is destroyed
        // below.
        siblings[0].cloud->script(QStringLiteral("GET /v1/usage"), FakeReply::hang());
        quota->combine(3000, 10000); // a build of any view asks again
        QVERIFY(waitUntil([this] { return usageRequests(0) == 2; }));
        quota.reset();
        // Gives late callbacks a chance to run. The card was built with a plain pointer to the
        // controller that is now gone, so it must keep its last figures without asking again.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(textOf(card.get(), "aiUsageUsed"), "5,000");
        card.reset();
    }

    void resetRow()
    {
        // 23:01 to midnight UTC is 59 minutes, and midnight UTC is 08:00 in Taiwan. This clock
        // hides the fixture's one of the same name.
        ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(23, 1), Qt::UTC));
        AiUsage u = usageOf(10, 10000, 0.1);
        u.resetAt = QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        AiUsageCard card(u, 80, {}, true, "今日 AI 用量", clock.now().toSecsSinceEpoch());
        QCOMPARE(textOf(&card, "aiUsageResetValue"), "約 59 分後（08:00）");
        QVERIFY(card.findChild<QWidget *>("aiUsageReset")->toolTip().contains("3/15 08:00（約 59 分後）・每天台灣時間 08:00 重置"));
        // The card was built as refreshing, so the progress sign takes the place of the refresh
        // button.
        QVERIFY(card.findChild<QWidget *>("aiUsageRefreshing"));
        QVERIFY(!card.findChild<QWidget *>("aiUsageRefresh"));
    }

    void thresholdMarker()
    {
        // The marker is 16 px wide and centred on its percentage, then held inside the bar: 80% of
        // 300 is 240, less 8 gives 232, while 100% would give 292 and is held at 284.
        QCOMPARE(ThresholdBar::markerLeft(0, 300), 0.0);
        QCOMPARE(ThresholdBar::markerLeft(100, 300), 284.0);
        QCOMPARE(ThresholdBar::markerLeft(150, 300), 284.0);
        QCOMPARE(ThresholdBar::markerLeft(80, 300), 232.0);
        // In a bar narrower than the marker the right-hand limit turns negative, 10 − 16 = −6, so
        // the left edge at 0 has to win.
        QCOMPARE(ThresholdBar::markerLeft(50, 10), 0.0);
    }

    void historyFigures()
    {
        AiUsage u;
        u.dateUtc = "2025-03-14";
        u.history = {{"2025-03-14", 300, 4}, {"2025-03-10", 100.5, 2}, {"2025-02-01", 9999, 9}};
        // The record's own date sets the window, so the null date here and the one from 2030 below
        // have no effect. Fourteen days back from 2025-03-14 start at 03-01, which leaves out the
        // 9999 of February.
        const auto f = AiUsageHistoryCard::Figures::of(u.filledHistory(QDate()));
        QCOMPARE(f.sum, 400.5);
        // The average runs over the two days with use, 400.5 / 2, not over all fourteen.
        QCOMPARE(f.average, 200.25);
        QCOMPARE(f.calls, qint64(6));
        AiUsageHistoryCard card(u, 186, QDate(2030, 1, 1));
        QCOMPARE(card.chart()->days().size(), 14);
        QCOMPARE(card.chart()->days().last().date, "2025-03-14");
        QCOMPARE(card.chart()->height(), 186);
        QCOMPARE(textOf(&card, "aiHistoryAverage"), "200"); // from 100 on, no decimal
    }

    void externalCard()
    {
        AiExternalUsage unlimited;
        unlimited.provider = "openai";
        unlimited.model = "gpt-4o-mini";
        unlimited.inTokens = 1200;
        unlimited.outTokens = 300;
        unlimited.errors = 1;
        AiExternalUsageCard open(unlimited);
        QCOMPARE(AiExternalUsageCard::providerLabel(unlimited), "OpenAI · gpt-4o-mini");
        QVERIFY(!AiExternalUsageCard::isOver(unlimited));
        auto *limitTile = open.findChild<QWidget *>("aiExternalLimit");
        // With no token limit set the tile says so in words and leaves out the meter, since there
        // is nothing to measure against.
        QCOMPARE(textOf(limitTile, "figure"), "不限制");
        QVERIFY(!limitTile->findChild<MeterBar *>());
        // Input and output tokens are added, 1200 + 300.
        QCOMPARE(textOf(open.findChild<QWidget *>("aiExternalTokens"), "figure"), "1,500");
        QVERIFY(!open.findChild<QWidget *>("aiExternalOver"));

        AiExternalUsage over = unlimited;
        over.limitTokens = 1000;
        over.percent = 150;
        over.costUsd = 0.004;
        AiExternalUsageCard full(over);
        QVERIFY(AiExternalUsageCard::isOver(over));
        QVERIFY(full.findChild<QWidget *>("aiExternalOver"));
        // The record says 150%, but the tile stops at 100%; the separate "aiExternalOver" element
        // shows that the limit is passed.
        QCOMPARE(textOf(full.findChild<QWidget *>("aiExternalLimit"), "figure"), "100%");
        QCOMPARE(textOf(full.findChild<QWidget *>("aiExternalCost"), "figure"), "US$ 0.0040");
        // The tiles go from two columns to four at exactly 720 px.
        QCOMPARE(AiExternalUsageCard::columnsFor(719), 2);
        QCOMPARE(AiExternalUsageCard::columnsFor(720), 4);
    }
};

// The cards are widgets and need a QApplication, which this macro creates in a build with Qt
// Widgets before it runs the tests.
QTEST_MAIN(TestAiUsageCard)
#include "tst_ai_usage_card.moc"

/*
 * Checks the worked example for booking offsets: which opening hours it uses and what it says
 * about them. A draft read from JSON, or none at all, goes to offsetExampleHours, which picks one
 * weekday and range. A range with an open and a close offset goes to offsetExample, which yields
 * the first and last start and a sentence. The two halves are tested apart, with times as minutes
 * since midnight.
 */
#include "models/booking/schedule_models.h"
#include "models/schedule/shop_hours_logic.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The parse result is used without a check, so the text must be valid JSON.
ScheduleDraft draftOf(const char *json)
{
    return ScheduleDraft::fromItems(ScheduleItem::listFrom(*parseJson(QByteArray(json))));
}

} // namespace

class TestShopHoursLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exampleHours_data()
    {
        // When false, the test passes a null pointer in place of the draft, and the row expects
        // the same default as an empty draft: Tuesday 11:00–20:00.
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("not loaded") << false << "[]"_ba << u"週二"_s << 660 << 1200;
        QTest::newRow("empty") << true << "[]"_ba << u"週二"_s << 660 << 1200;
        // Monday wins over Tuesday although Tuesday opens earlier, at 08:00. Within Monday the
        // range with the earliest start is taken, 540 to 720, not the first one listed.
        QTest::newRow("the earliest of Monday's ranges")
            << true
            << R"([{"kind":"weekly","dow":1,"start":"13:00","end":"18:00"},
                   {"kind":"weekly","dow":1,"start":"09:00","end":"12:00"},
                   {"kind":"weekly","dow":2,"start":"08:00","end":"12:00"}])"_ba
            << u"週一"_s << 540 << 720;
        // Monday ends before it starts, so it is passed over and the search goes on to the next
        // day.
        QTest::newRow("an invalid Monday gives way to Tuesday")
            << true
            << R"([{"kind":"weekly","dow":1,"start":"18:00","end":"10:00"},
                   {"kind":"weekly","dow":2,"start":"10:00","end":"19:00"}])"_ba
            << u"週二"_s << 600 << 1140;
        QTest::newRow("only Sunday") << true << R"([{"kind":"weekly","dow":0,"start":"10:00","end":"18:00"}])"_ba
                                     << u"週日"_s << 600 << 1080;
        // The Friday rule is used although its period lies in 2001, and the dated entry is
        // ignored.
        QTest::newRow("validity periods and special days do not count")
            << true
            << R"([{"kind":"weekly","dow":5,"start":"12:00","end":"20:00","valid_from":"2001-01-01","valid_to":"2001-01-31"},
                   {"kind":"date","date":"2025-03-10","start":"08:00","end":"09:00"}])"_ba
            << u"週五"_s << 720 << 1200;
        QTest::newRow("only special days") << true << R"([{"kind":"date","date":"2025-03-10","start":"08:00","end":"09:00"}])"_ba
                                           << u"週二"_s << 660 << 1200;
    }
    void exampleHours()
    {
        QFETCH(bool, loaded);
        QFETCH(QByteArray, items);
        const ScheduleDraft draft = draftOf(items.constData());
        const OffsetExampleHours hours = offsetExampleHours(loaded ? &draft : nullptr);
        // QTEST compares with the named column directly, so the expected values need no QFETCH.
        QTEST(hours.label, "label");
        QTEST(hours.range.start, "start");
        QTEST(hours.range.end, "end");
    }

    // The rule sets are walked in draft order: a later set's Monday does not beat an earlier set's
    // Wednesday.
    void exampleHoursFollowsTheRuleSets()
    {
        ScheduleDraft draft;
        ScheduleRuleSet first;
        first.days[3] = {TimeRange{600, 1000}};
        ScheduleRuleSet second;
        second.days[1] = {TimeRange{500, 900}};
        draft.ruleSets = {first, second};
        QCOMPARE(offsetExampleHours(&draft), (OffsetExampleHours{u"週三"_s, TimeRange{600, 1000}}));
    }

    void verdict_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("close");
        QTest::addColumn<bool>("tooShort");
        // The bar spans the possible start times, not the opening hours. When the example is too
        // short, its end lies before its beginning.
        QTest::addColumn<int>("barFrom");
        QTest::addColumn<int>("barTo");
        QTest::addColumn<QString>("text");
        // 540 + 15 = 555 and 1050 − 45 = 1005. With a close offset the last start depends on that
        // offset alone, not on the length of a service.
        QTest::newRow("both offsets") << u"09:00-17:30"_s << 15 << 45 << false << 555 << 1005
                                      << u"可預約開始時間 09:15～16:45（服務仍須在 17:30 前做完）"_s;
        // Without a close offset the bar ends where a 60-minute service still fits: 1080 − 60 =
        // 1020, or 17:00.
        QTest::newRow("no offsets") << u"10:00-18:00"_s << 0 << 0 << false << 600 << 1020
                                    << u"10:00 起可預約；最晚開始時間依服務長度而定，例如 60 分鐘的服務最晚 17:00 開始"_s;
        // The first start is 600 + 30 = 630, but an hour must start by 660 − 60 = 600.
        QTest::newRow("an hour cannot fit") << u"10:00-11:00"_s << 30 << 0 << true << 630 << 600
                                            << u"緩衝太長，60 分鐘的服務在這段營業時間內約不到"_s;
        // 660 + 480 and 1200 − 60 both give 1140. One possible start is enough, so equal ends are
        // not too short.
        QTest::newRow("open 480 just fits the hour") << u"11:00-20:00"_s << 480 << 0 << false << 1140 << 1140
                                                     << u"19:00 起可預約；最晚開始時間依服務長度而定，例如 60 分鐘的服務最晚 19:00 開始"_s;
        // 660 + 300 = 960 lies after 1200 − 300 = 900. With a close offset set, the text speaks of
        // no slots at all instead of the 60-minute service.
        QTest::newRow("offsets cross") << u"11:00-20:00"_s << 300 << 300 << true << 960 << 900
                                       << u"緩衝太長，這段營業時間內不會有可預約時段"_s;
        QTest::newRow("30 and 60") << u"11:00-20:00"_s << 30 << 60 << false << 690 << 1140
                                   << u"可預約開始時間 11:30～19:00（服務仍須在 20:00 前做完）"_s;
        QTest::newRow("first and last start meet") << u"11:00-20:00"_s << 240 << 300 << false << 900 << 900
                                                   << u"可預約開始時間 15:00～15:00（服務仍須在 20:00 前做完）"_s;
    }
    void verdict()
    {
        QFETCH(QString, range);
        QFETCH(int, open);
        QFETCH(int, close);
        const QStringList ends = range.split(u'-');
        const OffsetExample e = offsetExample(TimeRange{*parseHm(ends[0]), *parseHm(ends[1])}, open, close);
        QTEST(e.tooShort, "tooShort");
        QTEST(e.firstStart, "barFrom");
        QTEST(e.effectiveLastStart(), "barTo");
        // lastStart is set only when there is a close offset; effectiveLastStart fills the gap
        // with the 60-minute case.
        QCOMPARE(e.lastStart.has_value(), close > 0);
        QTEST(e.verdict(), "text");
    }
};

// No application object is created, so code tested here must not depend on one.
QTEST_APPLESS_MAIN(TestShopHoursLogic)
#include "tst_shop_hours_logic.moc"

/*
 * Checks how booking hours travel from JSON to a draft, to the hours of one date, and back. Item
 * lists are written as JSON literals, read into ScheduleItem values and grouped by
 * ScheduleDraft::fromItems into rule sets, which share a validity period, and overrides for single
 * dates. The tests then compare what the draft reports, resolves or writes back, mostly as text,
 * so that order and omitted keys count too. The last tests drive ScheduleController, which holds a
 * draft, announces changes and tells whether it differs from the last reset. No state passes from
 * one test to the next.
 */
#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace tovalia;

namespace {

// Midnight in UTC, so a date compares equal whatever time zone the machine is in.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

QList<ScheduleItem> itemsOf(const char *json)
{
    // The result of parseJson is dereferenced directly, so a literal passed in must be valid JSON.
    return ScheduleItem::listFrom(*parseJson(QByteArray(json)));
}

QString dumped(const QList<ScheduleItem> &items)
{
    // Starts as an array and not as a default Json, so that an empty list dumps as [] and not as
    // null.
    Json list = Json::array();
    for (const ScheduleItem &item : items)
        list.push_back(item.toJson());
    return QString::fromUtf8(dumpJson(list));
}

// Joins the labels in list order, so a comparison checks the sorting and merging of ranges as well
// as their times.
QString ranges(const QList<TimeRange> &list)
{
    QStringList labels;
    for (const TimeRange &r : list)
        labels.append(r.label());
    return labels.join(u' ');
}

} // namespace

class TestScheduleModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemWritesItsKeysInOrder_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("written");
        // Keys come back in a fixed order whatever the input order. The unknown id is dropped, and
        // a valid_from holding only a blank counts as no lower bound.
        QTest::newRow("weekly with an upper bound")
            << R"({"id":4,"valid_to":"2026-12-31","end":"18:00","start":"10:00","dow":1,"kind":"weekly","valid_from":" "})"
            << R"({"kind":"weekly","dow":1,"start":"10:00","end":"18:00","valid_to":"2026-12-31"})";
        // Once closed is set, the hours lose their meaning: the start that was read is not
        // written.
        QTest::newRow("closed day") << R"({"kind":"date","date":"2026-10-10","closed":"1","start":"09:00"})"
                                    << R"({"kind":"date","date":"2026-10-10","closed":true})";
        // An open day is written without a closed key, as false is what a missing key means.
        QTest::newRow("open day") << R"({"closed":false,"end":"12:00","start":"09:00","date":"2026-10-10","kind":"date"})"
                                  << R"({"kind":"date","date":"2026-10-10","start":"09:00","end":"12:00"})";
        // The kind is matched with its case. Anything but the exact text "weekly" is handled as a
        // date item, so "Weekly" loses its dow and keeps its date.
        QTest::newRow("kind spelt otherwise") << R"({"kind":"Weekly","dow":1,"date":"2026-10-10","start":"09:00","end":"12:00"})"
                                              << R"({"kind":"date","date":"2026-10-10","start":"09:00","end":"12:00"})";
    }

    void itemWritesItsKeysInOrder()
    {
        QFETCH(QString, read);
        QFETCH(QString, written);
        // The comparison is on text, since comparing parsed objects could hide a changed key
        // order.
        QCOMPARE(QString::fromUtf8(dumpJson(ScheduleItem::fromJson(*parseJson(read.toUtf8())).toJson())), written);
    }

    void weekdayReading_data()
    {
        QTest::addColumn<double>("dow");
        QTest::addColumn<int>("expected"); // -1: no weekday
        QTest::newRow("truncated") << 3.7 << 3;
        // NaN, infinity and 1e12 do not fit an int, and C++ leaves such a conversion undefined.
        // They have to be ruled out before the cast and end up as no weekday.
        QTest::newRow("nan") << std::nan("") << -1;
        QTest::newRow("infinite") << HUGE_VAL << -1;
        QTest::newRow("beyond int") << 1e12 << -1;
    }

    void weekdayReading()
    {
        QFETCH(double, dow);
        QFETCH(int, expected);
        // Built as a Json value and not parsed from text, because JSON text has no way to write
        // NaN or infinity.
        const ScheduleItem item = ScheduleItem::fromJson(Json{{"kind", "weekly"}, {"dow", dow}});
        QCOMPARE(item.dow.value_or(-1), expected);
    }

    // Items that add no range still leave their rule set behind.
    void badWeeklyItemsLeaveAnEmptySet()
    {
        // Each item fails in its own way: weekday 7 lies outside 0 to 6, "9am" is not a readable
        // time, and the last has no end. None has a validity bound, so all three fall into the
        // same unlimited rule set.
        const ScheduleDraft draft = ScheduleDraft::fromItems(itemsOf(R"([
            {"kind":"weekly","dow":7,"start":"10:00","end":"12:00"},
            {"kind":"weekly","dow":"2","start":"9am","end":"12:00"},
            {"kind":"weekly","dow":3,"start":"10:00"}])"));
        QCOMPARE(draft.ruleSets.size(), 1);
        QVERIFY(draft.ruleSets[0].isEmpty());
        QVERIFY(draft.isEmpty());
        // A set without ranges adds nothing to the signature, so such a draft has the same
        // signature as one without any sets.
        QCOMPARE(draft.signature(), "[]");
    }

    // Every period and every special day once, however many there are, each item in its place.
    void manyPeriodsAndDays()
    {
        const QDate first(2026, 1, 1);
        QList<ScheduleItem> items;
        for (int i = 0; i < 20'000; ++i) {
            // Dates run backwards: i = 0 gives the latest, 20,000 days after the first, and i =
            // 19,999 gives 2026-01-02. The draft has to sort them.
            const QString from = first.addDays(20'000 - i).toString(Qt::ISODate);
            // The afternoon comes before the morning, so the ranges within a day need sorting as
            // well.
            for (const auto &[start, end] : {std::pair{"13:00", "15:00"}, std::pair{"09:00", "11:00"}}) {
                ScheduleItem weekly;
                weekly.kind = QStringLiteral("weekly");
                // Only picks a slot in the set; it need not be the real weekday of the date, as
                // nothing is resolved in this test.
                weekly.dow = i % 7;
                weekly.start = QString::fromLatin1(start);
                weekly.end = QString::fromLatin1(end);
                weekly.validFrom = from;
                // Equal bounds make a period of one day. The two weekly items of one i share their
                // bounds and must meet in one set, while different i never do.
                weekly.validTo = from;
                items.append(weekly);
                ScheduleItem date;
                date.kind = QStringLiteral("date");
                date.date = from;
                date.start = weekly.start;
                date.end = weekly.end;
                items.append(date);
            }
        }
        const ScheduleDraft draft = ScheduleDraft::fromItems(items);
        // The 80,000 items are 40,000 weekly and 40,000 date items, and each pair collapses into
        // one entry.
        QCOMPARE(draft.ruleSets.size(), 20'000);
        QCOMPARE(draft.overrides.size(), 20'000);
        for (int i = 0; i < 20'000; ++i) {
            const ScheduleRuleSet &set = draft.ruleSets[i];
            // Undoes the reversed input: set i was built in round 19,999 - i. For i = 0 that is
            // round 19,999, whose weekday is 19,999 % 7 = 0 and whose date is one day after the
            // first.
            const int dow = (20'000 - 1 - i) % 7; // earliest period first
            QCOMPARE(set.validFrom->date(), first.addDays(i + 1));
            QCOMPARE(ranges(set.days[size_t(dow)]), QStringLiteral("09:00–11:00 13:00–15:00"));
            QCOMPARE(draft.overrides[i].date.date(), first.addDays(i + 1));
            QCOMPARE(ranges(draft.overrides[i].ranges), QStringLiteral("09:00–11:00 13:00–15:00"));
        }
    }

    void closedValues_data()
    {
        // Holds raw JSON that is pasted into the item, so the quotes in a row decide whether
        // closed is a text or a number.
        QTest::addColumn<QString>("closed");
        QTest::addColumn<bool>("expected");
        QTest::newRow("text 1") << R"("1")" << true;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("text true") << R"("true")" << true;
        // Of the texts, "1" and "true" count as closed; another word such as "yes" leaves the day
        // open.
        QTest::newRow("yes") << R"("yes")" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("absent") << "" << false;
    }

    void closedValues()
    {
        QFETCH(QString, closed);
        QFETCH(bool, expected);
        // An empty column leaves the key out altogether, since pasting nothing after the colon
        // would not be valid JSON.
        const QString item = closed.isEmpty() ? QStringLiteral(R"({"kind":"date","date":"2026-10-10"})")
                                              : QStringLiteral(R"({"kind":"date","date":"2026-10-10","closed":%1})").arg(closed);
        QCOMPARE(ScheduleItem::fromJson(*parseJson(item.toUtf8())).closed, expected);
    }

    void closedAndOpenItemsOfOneDay()
    {
        // Both items name the same date, so they merge into one override. Closed wins over the
        // hours read before it, and those hours are dropped, not kept aside for writing back.
        const ScheduleDraft draft = ScheduleDraft::fromItems(itemsOf(R"([
            {"kind":"date","date":"2026-10-10","start":"09:00","end":"12:00"},
            {"kind":"date","date":"2026-10-10","closed":true}])"));
        QCOMPARE(draft.overrides.size(), 1);
        QVERIFY(draft.overrides[0].closed);
        QVERIFY(draft.overrides[0].ranges.isEmpty());
        QCOMPARE(dumped(draft.toItems()), R"([{"kind":"date","date":"2026-10-10","closed":true}])");
        QCOMPARE(draft.resolve(day(2026, 10, 10)).first, DayScheduleKind::closed);
    }

    void validateInOrder_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("messages");
        // The problem of the period comes before those of its weekdays. An end equal to the start
        // is refused too, as the range would be empty.
        QTest::newRow("period, then its day")
            << R"([{"kind":"weekly","dow":2,"start":"18:00","end":"18:00","valid_from":"2026-05-10","valid_to":"2026-05-01"}])"
            << QStringList{"週期規則 1：有效區間的結束日早於開始日", "週期規則 1・週二：18:00–18:00 的結束時間必須晚於開始時間"};
        // Bounds are inclusive, so a period may start and end on the same day, and 24:00 is
        // accepted as an end.
        QTest::newRow("one-day period, end of day")
            << R"([{"kind":"weekly","dow":3,"start":"22:00","end":"24:00","valid_from":"2026-05-10","valid_to":"2026-05-10"}])"
            << QStringList();
        // The message names the earlier range first although the input has it second: ranges are
        // sorted before neighbours are compared.
        QTest::newRow("overlap") << R"([{"kind":"weekly","dow":1,"start":"11:00","end":"13:00"},
                                        {"kind":"weekly","dow":1,"start":"09:00","end":"12:00"}])"
                                 << QStringList{"週期規則 1・週一：09:00–12:00 與 11:00–13:00 重疊"};
        // An end at 12:00 and a start at 12:00 only touch, which is no overlap.
        QTest::newRow("touching") << R"([{"kind":"weekly","dow":1,"start":"12:00","end":"13:00"},
                                         {"kind":"weekly","dow":1,"start":"09:00","end":"12:00"}])"
                                  << QStringList();
        // Hours and minutes are added up without a limit: 99:99 is 99 * 60 + 99 = 6039 minutes,
        // which prints as 100:39. The end is the later one, yet the range is refused because it
        // starts after the day is over.
        QTest::newRow("start past midnight") << R"([{"kind":"date","date":"2026-10-10","start":"25:00","end":"99:99"}])"
                                             << QStringList{"特別日 2026-10-10：25:00–100:39 的結束時間必須晚於開始時間"};
        // The unreadable start yields no range, but the date still gets its override, which is
        // then open without hours.
        QTest::newRow("open day without hours")
            << R"([{"kind":"date","date":"2026-10-10","start":"9am","end":"12:00"}])"
            << QStringList{"特別日 2026-10-10：請新增時段，或改為「公休」"};
    }

    void validateInOrder()
    {
        QFETCH(QString, items);
        QTEST(ScheduleDraft::fromItems(itemsOf(items.toUtf8().constData())).validate(), "messages");
    }

    void duplicateSpecialDays()
    {
        ScheduleDraft draft;
        // Set directly, because fromItems would merge two items of one date. The minutes 540 to
        // 600 are 09:00 to 10:00.
        draft.overrides = {ScheduleOverride{day(2026, 10, 10), false, {{540, 600}}},
                           ScheduleOverride{day(2026, 10, 10), true, {}}};
        QCOMPARE(draft.validate(), QStringList{"特別日 2026-10-10 重複設定"});
        // Writing back keeps both entries, and resolving takes the first match, the open one.
        QCOMPARE(draft.toItems().size(), 2);
        QCOMPARE(draft.resolve(day(2026, 10, 10)).first, DayScheduleKind::special);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<DayScheduleKind>("kind");
        QTest::addColumn<QString>("hours");
        // An unlimited Monday rule, and a second one for December only whose hours begin where the
        // first ones end.
        const QString twoSets = R"([{"kind":"weekly","dow":1,"start":"10:00","end":"18:00"},
            {"kind":"weekly","dow":1,"start":"18:00","end":"20:00","valid_from":"2026-12-01","valid_to":"2026-12-31"}])";
        // On a Monday in December both sets apply, and their touching ranges 10:00–18:00 and
        // 18:00–20:00 join into one.
        QTest::newRow("both sets") << twoSets << day(2026, 12, 7) << DayScheduleKind::weekly << "10:00–20:00";
        QTest::newRow("before the dated set") << twoSets << day(2026, 11, 30) << DayScheduleKind::weekly << "10:00–18:00";
        QTest::newRow("after the dated set") << twoSets << day(2027, 1, 4) << DayScheduleKind::weekly << "10:00–18:00";
        // A Tuesday inside both periods: a set that covers the date but has no hours for its
        // weekday does not count as a rule.
        QTest::newRow("no rule for the day") << twoSets << day(2026, 12, 8) << DayScheduleKind::none << "";
        QTest::newRow("special sunday") << R"([{"kind":"weekly","dow":1,"start":"10:00","end":"18:00"},
            {"kind":"date","date":"2026-10-11","start":"09:00","end":"11:00"}])"
                                        << day(2026, 10, 11) << DayScheduleKind::special << "09:00–11:00";
        // An override replaces the weekly hours of its date, even when it only closes the day.
        QTest::newRow("closed weekday") << R"([{"kind":"weekly","dow":1,"start":"10:00","end":"18:00"},
            {"kind":"date","date":"2026-10-12","closed":true}])"
                                        << day(2026, 10, 12) << DayScheduleKind::closed << "";
        // April has 30 days, so the 31st is carried over to May 1.
        QTest::newRow("day rolls over") << R"([{"kind":"date","date":"2026-04-31","start":"07:05","end":"08:00"}])"
                                        << day(2026, 5, 1) << DayScheduleKind::special << "07:05–08:00";
        // The reversed range gives no hours, but the weekday does have a rule, so the kind is
        // weekly and not none.
        QTest::newRow("only invalid ranges") << R"([{"kind":"weekly","dow":3,"start":"12:00","end":"10:00"}])"
                                             << day(2026, 10, 14) << DayScheduleKind::weekly << "";
        QTest::newRow("no items") << "[]" << day(2026, 10, 14) << DayScheduleKind::none << "";
    }

    void resolve()
    {
        QFETCH(QString, items);
        QFETCH(QDateTime, date);
        const auto [kind, hours] = ScheduleDraft::fromItems(itemsOf(items.toUtf8().constData())).resolve(date);
        QTEST(kind, "kind");
        QTEST(ranges(hours), "hours");
    }

    void endOfDayAndRolledDatesWriteBack()
    {
        // 24:00 must not turn into 00:00 on the way back. February 2026 has 28 days, so the 30th
        // becomes March 2, and 7:05 gains its leading zero.
        const char *items = R"([{"kind":"weekly","dow":3,"start":"22:00","end":"24:00"},
                                {"kind":"date","date":"2026-02-30","start":"7:05","end":"8:00"}])";
        const ScheduleDraft draft = ScheduleDraft::fromItems(itemsOf(items));
        QCOMPARE(ranges(draft.resolve(day(2026, 10, 14)).second), "22:00–24:00");
        QCOMPARE(dumped(draft.toItems()), R"([{"kind":"weekly","dow":3,"start":"22:00","end":"24:00"},)"
                                          R"({"kind":"date","date":"2026-03-02","start":"07:05","end":"08:00"}])");
    }

    void ruleSetOrder()
    {
        ScheduleController controller;
        // An edit keeps the sets in the order it gives them, here the dated one first.
        controller.update([](ScheduleDraft &d) {
            ScheduleRuleSet dated{day(2026, 12, 1), day(2026, 12, 31), {}};
            dated.days[1] = {{1080, 1200}};
            ScheduleRuleSet unlimited;
            unlimited.days[1] = {{600, 1080}};
            d.ruleSets = {dated, unlimited};
        });
        const QList<ScheduleItem> items = controller.items();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].validFrom, "2026-12-01");
        QVERIFY(!items[1].validFrom);
        // Loading the same items sorts the sets, with the one without a lower bound in front. The
        // reordered draft becomes the new baseline, so the controller is not dirty.
        controller.reset(items);
        QVERIFY(!controller.draft().ruleSets[0].validFrom);
        QCOMPARE(controller.items()[0].start, "10:00");
        QVERIFY(!controller.dirty());
    }

    void periodOverlaps_data()
    {
        QTest::addColumn<QDateTime>("aFrom");
        QTest::addColumn<QDateTime>("aTo");
        QTest::addColumn<QDateTime>("bFrom");
        QTest::addColumn<QDateTime>("bTo");
        QTest::addColumn<bool>("overlaps");
        // An invalid date stands for a missing bound, as the columns hold plain QDateTime values;
        // the test turns it into an empty optional.
        const QDateTime none;
        // Both bounds belong to the period, so January 31 as the end of one and the start of the
        // other is an overlap.
        QTest::newRow("one shared day") << day(2026, 1, 1) << day(2026, 1, 31) << day(2026, 1, 31) << none << true;
        QTest::newRow("apart") << day(2026, 1, 1) << day(2026, 1, 31) << day(2026, 2, 1) << none << false;
        QTest::newRow("unlimited") << none << none << day(2030, 2, 1) << day(2030, 2, 2) << true;
        QTest::newRow("ended before") << none << day(2025, 12, 31) << day(2026, 1, 1) << none << false;
    }

    void periodOverlaps()
    {
        QFETCH(QDateTime, aFrom);
        QFETCH(QDateTime, aTo);
        QFETCH(QDateTime, bFrom);
        QFETCH(QDateTime, bTo);
        const auto bound = [](const QDateTime &d) { return d.isValid() ? std::optional(d) : std::nullopt; };
        const ScheduleRuleSet a{bound(aFrom), bound(aTo), {}};
        const ScheduleRuleSet b{bound(bFrom), bound(bTo), {}};
        QTEST(a.periodOverlaps(b), "overlaps");
        // Swapping the two must not change the answer.
        QTEST(b.periodOverlaps(a), "overlaps");
    }

    void controllerDirtyAndNotices()
    {
        ScheduleController controller;
        QCOMPARE(controller.draft().signature(), "[]");
        QVERIFY(!controller.dirty());
        QVERIFY(controller.isEmpty());
        QSignalSpy changes(&controller, &ScheduleController::changed);
        controller.reset(itemsOf(R"([{"kind":"weekly","dow":1,"start":"10:00","end":"18:00"}])"));
        // Loading replaces the whole draft but gives a single notice.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!controller.dirty());
        controller.update([](ScheduleDraft &d) { d.ruleSets[0].days[2].append({600, 660}); });
        QCOMPARE(changes.count(), 2);
        QVERIFY(controller.dirty());
        // Dirty depends on content, not on whether an edit took place: with the added range gone
        // again, the draft matches its baseline.
        controller.update([](ScheduleDraft &d) { d.ruleSets[0].days[2].removeLast(); });
        QVERIFY(!controller.dirty());
        QVERIFY(controller.validate().isEmpty());
        QVERIFY(!controller.isEmpty());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestScheduleModels)
#include "tst_schedule_models.moc"

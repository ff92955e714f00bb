// The schedule editor's decisions without a widget: reading typed times, the suggestions for a
// new range, a day switched on, a new rule set or special day, the templates and the warnings.
#include "models/booking/booking_models.h"
#include "models/schedule/schedule_edits.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;


namespace {

// Midnight UTC, so that two values for the same date compare equal and whole days can be compared
// with each other.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// An empty list gives an empty string, which the tests use as the expected text of a day without
// hours.
QString labels(const QList<TimeRange> &list)
{
    QStringList out;
    for (const TimeRange &r : list)
        out << r.label();
    return out.join(u' ');
}

// Days are numbered from 0 for Sunday to 6 for Saturday. Days not listed stay without ranges, and
// no period is set, so the set is unlimited.
ScheduleRuleSet setWith(std::initializer_list<std::pair<int, QList<TimeRange>>> days)
{
    ScheduleRuleSet set;
    for (const auto &[dow, ranges] : days)
        set.days[dow] = ranges;
    return set;
}

} // namespace

// Times are minutes since midnight throughout, so {600, 1080} is 10:00–18:00. Most expected texts
// are compared whole, so a change of wording or punctuation in the models must be made here too.
class TstScheduleEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTypedTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -1: does not read
        // 8 × 60 + 15 = 495.
        QTest::newRow("hh:mm") << u"08:15"_s << 495;
        // Without a colon the last two digits are the minutes and the rest is the hour, so 815
        // reads as 8:15.
        QTest::newRow("three digits") << u"815"_s << 495;
        QTest::newRow("four digits") << u"1330"_s << 810;
        QTest::newRow("blanks") << u" 9:30 "_s << 570;
        QTest::newRow("latest") << u"23:59"_s << 1439;
        // Midnight at the end of the day cannot be typed, although a stored range may end at 1440.
        QTest::newRow("24:00") << u"24:00"_s << -1;
        QTest::newRow("25:00") << u"25:00"_s << -1;
        QTest::newRow("minutes 60") << u"12:60"_s << -1;
        // After a colon the minutes need two digits; a single digit in the hour is fine, as the
        // row with blanks shows.
        QTest::newRow("9:3") << u"9:3"_s << -1;
        // One or two digits are not taken as a full hour, so neither 8 nor 18 reads.
        QTest::newRow("one digit") << u"8"_s << -1;
        QTest::newRow("two digits") << u"18"_s << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void readsTypedTimes()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        const std::optional<int> read = readHmEntry(text);
        // No real time is negative, so -1 can stand for text that does not read.
        QCOMPARE(read.value_or(-1), minutes);
    }

    void typingAidAndFilter()
    {
        // The colon is put in only once there are four digits. Three digits, text that already has
        // a colon and longer input come back unchanged.
        QCOMPARE(hmTyping(u"0930"_s), u"09:30"_s);
        QCOMPARE(hmTyping(u"930"_s), u"930"_s);
        QCOMPARE(hmTyping(u"09:3"_s), u"09:3"_s);
        QCOMPARE(hmTyping(u"12345"_s), u"12345"_s);
        // Dropping the letters leaves 12:3456, which is then cut to the five characters of hh:mm.
        QCOMPARE(filterHmEntry(u"a1b2:3c4d5e6"_s), u"12:34"_s);
        // 1440 is shown as the last minute of the day, because 24:00 would not read back as a
        // typed time.
        QCOMPARE(hmEntryText(1440), u"23:59"_s);
        QCOMPARE(hmEntryText(540), u"09:00"_s);
        // With the flag false, entries as short as 8 and 18 show no problem yet; with it true they
        // do. 8150 has all its digits and is no valid time, so it shows even with the flag false.
        QVERIFY(!timeRangeProblemShown(false, u"8"_s, u"18"_s));
        QVERIFY(timeRangeProblemShown(true, u"8"_s, u"18"_s));
        QVERIFY(timeRangeProblemShown(false, u"8150"_s, u"1800"_s));
        QVERIFY(!timeRangeProblemShown(false, u"815"_s, u"1800"_s));
    }

    void suggestsTheNextRange_data()
    {
        // A new range starts an hour after the latest end and lasts two hours. The start goes no
        // later than 23:00 and the end no later than 23:55.
        QTest::addColumn<QList<TimeRange>>("ranges");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("empty") << QList<TimeRange>() << u"10:00–18:00"_s;
        QTest::newRow("ends 12:00") << QList<TimeRange>{{540, 720}} << u"13:00–15:00"_s;
        // The latest end counts, not the last entry: 1080 + 60 = 1140 is 19:00, while the last
        // entry would have led to 11:00.
        QTest::newRow("ends 18:00") << QList<TimeRange>{{600, 1080}, {540, 600}} << u"19:00–21:00"_s;
        // 1310 + 60 = 1370 is 22:50. Two more hours would pass midnight, so the end stops at
        // 23:55.
        QTest::newRow("ends 21:50") << QList<TimeRange>{{600, 1310}} << u"22:50–23:55"_s;
        // 1350 + 60 = 1410 would be 23:30, so the start is held at 23:00.
        QTest::newRow("ends 22:30") << QList<TimeRange>{{600, 1350}} << u"23:00–23:55"_s;
        QTest::newRow("ends 24:00") << QList<TimeRange>{{1320, 1440}} << u"23:00–23:55"_s;
    }
    void suggestsTheNextRange()
    {
        QFETCH(QList<TimeRange>, ranges);
        QFETCH(QString, suggested);
        QCOMPARE(suggestRange(ranges).label(), suggested);
    }

    void switchingOnLooksBackOverTheWeek()
    {
        const ScheduleRuleSet saturdayOnly = setWith({{6, {{600, 720}}}});
        QCOMPARE(labels(rangesForSwitchOn(saturdayOnly, 1)), u"10:00–12:00"_s); // Monday: Sunday, Saturday
        // The search wraps round the week: from Sunday, 0, it goes on to Saturday, 6, and then to
        // Friday, 5.
        const ScheduleRuleSet fridayOnly = setWith({{5, {{540, 600}}}});
        QCOMPARE(labels(rangesForSwitchOn(fridayOnly, 0)), u"09:00–10:00"_s);
        // Tuesday takes Monday before Sunday.
        const ScheduleRuleSet two = setWith({{1, {{60, 120}}}, {0, {{180, 240}}}});
        QCOMPARE(labels(rangesForSwitchOn(two, 2)), u"01:00–02:00"_s);
        // When no day has hours, the default is the same 10:00–18:00 that suggestRange gives for
        // an empty list.
        QCOMPARE(labels(rangesForSwitchOn(ScheduleRuleSet(), 3)), u"10:00–18:00"_s);
    }

    void newRuleSetsAndTemplates()
    {
        ScheduleDraft draft;
        const QDateTime today = day(2026, 7, 10);
        // The first set of an empty draft has no period and opens from Monday to Friday; both
        // weekend days stay empty.
        ScheduleRuleSet first = newRuleSet(draft, today);
        QVERIFY(!first.validFrom && !first.validTo);
        for (int dow = 0; dow < 7; ++dow)
            QCOMPARE(labels(first.days[dow]), dow >= 1 && dow <= 5 ? u"10:00–18:00"_s : QString());
        // Saturday hours set this week apart from the default one, so the comparison with
        // second.days proves that the days were copied from the set before.
        first.days[6] = {{600, 720}};
        draft.ruleSets << first;
        const ScheduleRuleSet second = newRuleSet(draft, today);
        QCOMPARE(second.validFrom, std::optional<QDateTime>(day(2026, 7, 10)));
        // The period runs for 30 days from today: 21 days to 7/31 and 9 more to 8/9.
        QCOMPARE(second.validTo, std::optional<QDateTime>(day(2026, 8, 9)));
        QCOMPARE(second.days, first.days);
        QVERIFY(second.serial != first.serial);

        // Works on a copy, so that second keeps the original period to compare with. A template
        // replaces the days and leaves the period alone.
        ScheduleRuleSet dated = second;
        applyTemplate(dated, ScheduleTemplate::split);
        QCOMPARE(dated.validFrom, second.validFrom);
        QCOMPARE(dated.validTo, second.validTo);
        QVERIFY(dated.days[0].isEmpty());
        for (int dow = 1; dow <= 6; ++dow)
            QCOMPARE(labels(dated.days[dow]), u"10:00–12:00 13:00–18:00"_s);
        applyTemplate(dated, ScheduleTemplate::weekday);
        // The split template had filled Saturday. That it is empty now shows that a template
        // overwrites the whole week and does not merge into it.
        QVERIFY(dated.days[6].isEmpty());
        QCOMPARE(labels(dated.days[1]), u"10:00–20:00"_s);
        applyTemplate(dated, ScheduleTemplate::everyday);
        QCOMPARE(labels(dated.days[0]), u"10:00–20:00"_s);
        applyTemplate(dated, ScheduleTemplate::clear);
        QVERIFY(dated.isEmpty());
    }

    void serialsMarkSetsButNotTheSchedule()
    {
        ScheduleController controller;
        controller.update([](ScheduleDraft &d) { d.ruleSets << setWith({{1, {{600, 720}}}}); });
        // Taken by value, since the draft it comes from is changed and rebuilt below.
        const quint64 serial = controller.draft().ruleSets.first().serial;
        // Edits in place keep it; a clone and a reset make fresh ones.
        controller.update([](ScheduleDraft &d) { d.ruleSets.first().days[2] = {{600, 700}}; });
        QCOMPARE(controller.draft().ruleSets.first().serial, serial);
        const ScheduleRuleSet copy = controller.draft().ruleSets.first().clone();
        QVERIFY(copy.serial != serial);
        // The signature is taken after the edit and compared across the reset, which rebuilds the
        // draft from its own items. Serials change on the way, so they must stay out of the
        // signature; otherwise a mere reload would look like an edit.
        const QString signature = controller.draft().signature();
        controller.reset(controller.items());
        QVERIFY(controller.draft().ruleSets.first().serial != serial);
        QCOMPARE(controller.draft().signature(), signature);
        QVERIFY(!controller.dirty());
    }

    void overlapWarningsLeaveUnlimitedSetsOut()
    {
        ScheduleDraft draft;
        // This set has no limits and so covers the periods of all the others, yet it gets no
        // warning and is not named in theirs.
        draft.ruleSets << ScheduleRuleSet();
        draft.ruleSets << ScheduleRuleSet{day(2026, 7, 1), day(2026, 7, 31), {}};
        // It shares only 7/31 with the set before. Both ends of a period belong to it, so one
        // common day is already an overlap.
        draft.ruleSets << ScheduleRuleSet{day(2026, 7, 31), day(2026, 8, 31), {}};
        QCOMPARE(ruleSetWarning(draft, 0), std::optional<QString>());
        // The index passed in counts from 0, but the text numbers the sets from 1: index 1 is
        // warned about set 3, which is index 2.
        QCOMPARE(ruleSetWarning(draft, 1), std::optional<QString>(u"與週期規則 3 的期間重疊：重疊的日子兩組時段都會生效（合併）。"_s));
        QCOMPARE(ruleSetWarning(draft, 2), std::optional<QString>(u"與週期規則 2 的期間重疊：重疊的日子兩組時段都會生效（合併）。"_s));
        // A set open at one end takes part; a reversed period says so instead.
        draft.ruleSets << ScheduleRuleSet{std::nullopt, day(2026, 7, 5), {}};
        // The new set has no start and runs to 7/5, so it meets the July set from 7/1 to 7/5. The
        // result holds numbers from 1, like the warnings.
        QCOMPARE(overlappingSets(draft, 1), (QList<int>{3, 4}));
        draft.ruleSets << ScheduleRuleSet{day(2026, 9, 2), day(2026, 9, 1), {}};
        QCOMPARE(ruleSetWarning(draft, 4), std::optional<QString>(u"有效區間的結束日早於開始日，請重新設定。"_s));

        QCOMPARE(periodText(draft.ruleSets[0]), u"不限期間（長期有效）"_s);
        QCOMPARE(periodText(draft.ruleSets[1]), u"2026/07/01（三） – 2026/07/31（五）"_s);
        QCOMPARE(periodText(draft.ruleSets[3]), u"即日起 – 2026/07/05（日）"_s);
        QCOMPARE(periodText(ScheduleRuleSet{day(2026, 7, 1), std::nullopt, {}}), u"2026/07/01（三） – 不限"_s);
        // The last day still counts as valid: a set ending on 7/5 has expired on 7/6 but not on
        // 7/5. Without an end it does not expire.
        QVERIFY(ruleSetExpired(draft.ruleSets[3], day(2026, 7, 6)));
        QVERIFY(!ruleSetExpired(draft.ruleSets[3], day(2026, 7, 5)));
        QVERIFY(!ruleSetExpired(draft.ruleSets[0], day(2099, 1, 1)));
    }

    void outlinesTheRangesAtFault()
    {
        QCOMPARE(rangesWithIssue({{540, 720}, {780, 1080}}), QList<qsizetype>());
        // The indexes refer to the list as given, not sorted. The third range, 660 to 800, runs
        // into both others: it starts before 720 and ends after 780.
        QCOMPARE(rangesWithIssue({{780, 1080}, {540, 720}, {660, 800}}), (QList<qsizetype>{0, 1, 2}));
        // A range that ends before it starts is marked alone. Its start lies inside the first
        // range, but that one is not blamed.
        QCOMPARE(rangesWithIssue({{540, 720}, {600, 500}}), (QList<qsizetype>{1}));
        // Ranges that only touch, here at 720, do not overlap; 930 to 1000 does start before 960.
        QCOMPARE(rangesWithIssue({{540, 720}, {720, 780}, {900, 960}, {930, 1000}}), (QList<qsizetype>{2, 3}));
    }

    void specialDaysAndThePreview()
    {
        ScheduleDraft draft;
        // An empty service schedule: nothing open.
        QCOMPARE(previewSummary(draft, day(2026, 10, 1), false), u"這個月有 0 天開放。點日期可設為特別日（不含店休）。"_s);
        // The last argument changes what an empty schedule means: no limit at all, where the call
        // before reads it as nothing open.
        QCOMPARE(previewSummary(draft, day(2026, 10, 1), true), u"目前沒有設定＝不限制。點日期可設為特別日（不含店休）。"_s);

        // The month is taken from any date in it: asking with the 15th still counts the Mondays on
        // the 5th and the 12th.
        draft.ruleSets << setWith({{1, {{600, 1080}}}});
        // October 2026 has four Mondays.
        QCOMPARE(openDaysInMonth(draft, day(2026, 10, 15)), 4);
        // A new special day starts as the opposite of what the rules give: closed on an open
        // Monday, open with default hours on a Saturday that had none. It is only returned;
        // replaceSpecialDay puts it into the draft.
        const ScheduleOverride onMonday = newSpecialDay(draft, day(2026, 10, 12));
        QVERIFY(onMonday.closed);
        const ScheduleOverride onSaturday = newSpecialDay(draft, day(2026, 10, 10));
        QVERIFY(!onSaturday.closed);
        QCOMPARE(labels(onSaturday.ranges), u"10:00–18:00"_s);

        replaceSpecialDay(draft, onMonday);
        replaceSpecialDay(draft, onSaturday);
        QCOMPARE(draft.overrides.size(), 2);
        // Special days are kept in date order, so the 10th comes first although it was added
        // second.
        QCOMPARE(draft.overrides[0].date, day(2026, 10, 10));
        QCOMPARE(openDaysInMonth(draft, day(2026, 10, 1)), 4); // one Monday closed, one Saturday open
        // The 12th already has an entry, which this one must replace; a second entry for the date
        // would make the size 3.
        ScheduleOverride custom{day(2026, 10, 12), false, {{660, 1020}}};
        replaceSpecialDay(draft, custom);
        QCOMPARE(draft.overrides.size(), 2);
        QCOMPARE(labels(draft.overrideOn(day(2026, 10, 12))->ranges), u"11:00–17:00"_s);
        removeSpecialDays(draft, day(2026, 10, 12));
        QCOMPARE(draft.overrides.size(), 1);

        QCOMPARE(dayKindText(DayScheduleKind::none, {}), u"沒有可預約時段（沒有規則涵蓋這天）"_s);
        QCOMPARE(dayKindText(DayScheduleKind::weekly, {{540, 720}, {780, 1080}}), u"每週規則：09:00–12:00、13:00–18:00"_s);
        QCOMPARE(dayKindText(DayScheduleKind::special, {{540, 720}}), u"特別日：09:00–12:00"_s);
        QCOMPARE(dayKindText(DayScheduleKind::closed, {}), u"特別日：公休"_s);
    }

    void anEmptyScheduleFollowsTheShopsHours()
    {
        // The shop opens on weekdays 10:00–18:00 and closes on Friday 2026-10-09.
        ScheduleDraft shop;
        shop.ruleSets << setWith({{1, {{600, 1080}}}, {2, {{600, 1080}}}, {3, {{600, 1080}}}, {4, {{600, 1080}}},
                                  {5, {{600, 1080}}}});
        shop.overrides << ScheduleOverride{day(2026, 10, 9), true, {}};
        ScheduleDraft resource;
        // October 2026 has 22 weekdays; one of them is the shop's closed day.
        QCOMPARE(openDaysInMonth(resource, day(2026, 10, 1), &shop), 21);
        QCOMPARE(previewSummary(resource, day(2026, 10, 1), false, &shop),
                 u"沒有自己的時段＝跟隨全店營業時間：這個月有 21 天開放。點日期可設為特別日（不含店休）。"_s);
        // The 12th is a Monday that only the shop opens. The followed flag tells where the hours
        // come from, and the text names the shop for it in place of the weekly rule.
        const PreviewDay monday = previewDay(resource, &shop, day(2026, 10, 12));
        QVERIFY(monday.followed);
        QCOMPARE(monday.kind, DayScheduleKind::weekly);
        QCOMPARE(dayKindText(monday.kind, monday.ranges, monday.followed), u"跟隨全店營業時間：10:00–18:00"_s);
        const PreviewDay closed = previewDay(resource, &shop, day(2026, 10, 9));
        // The shop's own special day is worded as not open, without the special day label that the
        // resource's own closed day would get.
        QCOMPARE(dayKindText(closed.kind, closed.ranges, closed.followed), u"跟隨全店營業時間：這天沒有營業"_s);

        // Neither has hours: nothing is open, and the summary says why.
        const ScheduleDraft noHours;
        // An empty shop draft is not the same as passing none: it gets its own text, which says
        // that the shop has no hours either.
        QCOMPARE(previewSummary(resource, day(2026, 10, 1), false, &noHours),
                 u"沒有自己的時段，全店也還沒設定營業時間：這個月有 0 天開放。點日期可設為特別日（不含店休）。"_s);

        // A schedule of its own is shown as it is, the shop's hours aside.
        resource.ruleSets << setWith({{6, {{600, 720}}}});
        QVERIFY(!previewDay(resource, &shop, day(2026, 10, 12)).followed);
        // October 2026 has five Saturdays: 3, 10, 17, 24 and 31. None of the shop's weekdays are
        // added, because one rule of its own ends the following for all days.
        QCOMPARE(openDaysInMonth(resource, day(2026, 10, 1), &shop), 5);
        QCOMPARE(previewSummary(resource, day(2026, 10, 1), false, &shop),
                 u"這個月有 5 天開放。點日期可設為特別日（不含店休）。"_s);
        // So is a special day alone.
        ScheduleDraft onlySpecial;
        // One special day is enough to make the schedule its own, so the month has 1 open day and
        // not the shop's 21.
        onlySpecial.overrides << ScheduleOverride{day(2026, 10, 10), false, {{600, 720}}};
        QCOMPARE(openDaysInMonth(onlySpecial, day(2026, 10, 1), &shop), 1);
    }

    void copyDaysTexts()
    {
        // The source day is left out of its own targets: Friday, 5, is missing from the weekdays,
        // and Saturday from the weekend below.
        QCOMPARE(copyDaysQuick(CopyDaysQuick::weekdays, 5), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(copyDaysQuick(CopyDaysQuick::weekend, 6), (QList<int>{0}));
        QCOMPARE(copyDaysQuick(CopyDaysQuick::all, 3), (QList<int>{0, 1, 2, 4, 5, 6}));
        QCOMPARE(copyDaysQuick(CopyDaysQuick::none, 3), QList<int>());
        QCOMPARE(copyDaysConfirmLabel(0), u"套用"_s);
        QCOMPARE(copyDaysConfirmLabel(4), u"套用到 4 天"_s);
        // The days are named in the order given, not sorted by weekday.
        QCOMPARE(copiedToText({4, 2}), u"已套用到 週四、週二"_s);
    }
};

QTEST_MAIN(TstScheduleEdits)
#include "tst_schedule_edits.moc"

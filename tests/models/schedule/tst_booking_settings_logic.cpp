// The rules: which keys the rules tab owns, its number fields and the no-show switch; and the
// reminders: the hour chips, the dirty test, the checks on saving and the texts that follow the
// draft.
#include "models/schedule/booking_reminders_logic.h"
#include "models/schedule/booking_rules_logic.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

using Hours = QList<qint64>;
using MaybeText = std::optional<QString>;

// Feeds default or slightly changed settings to the functions behind two settings tabs and
// compares what they return. The first half covers the booking rules, the second the reminders,
// automatic completion and review invitations. Both halves turn on the same question, whether a
// draft differs from the saved values in keys its own tab owns. In the tables an unset MaybeText
// means there is no problem or the field text stays as it is, while a set one is the exact text to
// show.
class TestBookingSettingsLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Rules ------------------------------------------------------------------------------

    void rulesIgnoreOtherTabsKeys()
    {
        const BookingSettings base;
        // Changes carries only the members that are set, and copyWith lays them over the base. All
        // six set here belong elsewhere, so the rules tab must still be clean.
        BookingSettings::Changes others;
        others.enabled = false;
        others.openOffsetMin = 30;
        others.closeOffsetMin = 15;
        others.reminderHours = Hours{48, 2};
        others.reminderMessage = u"明天見"_s;
        others.autoCompleteHours = 6;
        QVERIFY(!rulesDiffer(base.copyWith(others), base));

        BookingSettings::Changes mode;
        // This goes through the same copyWith as above, which shows that the clean result there
        // does not come from changes being lost.
        mode.blockedMode = u"deny"_s;
        QVERIFY(rulesDiffer(base.copyWith(mode), base));
        QVERIFY(rulesDiffer(withRuleNumber(base, RuleNumber::maxDaysAhead, 0), base));
    }

    void ruleNumbers()
    {
        BookingSettings s;
        // The settings are carried from one rule to the next, so every write lands on top of the
        // earlier ones. A rule missing from this list would go unchecked here.
        for (RuleNumber rule : {RuleNumber::minNotice, RuleNumber::maxDaysAhead, RuleNumber::hold,
                                RuleNumber::pendingExpire, RuleNumber::cancelDeadline, RuleNumber::noShowLimit}) {
            s = withRuleNumber(s, rule, 7);
            QCOMPARE(ruleNumberValue(s, rule), 7);
        }
        // Read after all six writes, this also shows that the later rules did not overwrite the
        // first one. Naming the member ties the enum value to the right field.
        QCOMPARE(s.minNoticeMinutes, 7);
        QCOMPARE(s.cancelDeadlineHours, 7);
        // A limit of 0 offers 3 in the field.
        QCOMPARE(ruleNumberText(BookingSettings(), RuleNumber::noShowLimit), u"3"_s);
        QCOMPARE(ruleNumberText(BookingSettings(), RuleNumber::minNotice), u"60"_s);
        // The unit is minutes, so the upper bound of 43200 equals 30 days.
        QCOMPARE(ruleNumberRange(RuleNumber::minNotice).max, 43200);
    }

    // There are two kinds of message: text that cannot be read as plain digits asks for a number,
    // and a number outside the bounds names the range. Both bounds are themselves allowed.
    void numberProblems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<MaybeText>("problem");
        QTest::newRow("empty") << u""_s << qint64(1) << qint64(60) << MaybeText(u"請輸入數字"_s);
        // The minus sign already makes the text unreadable, so the range message is not reached
        // although -1 is below 0.
        QTest::newRow("sign") << u"-1"_s << qint64(0) << qint64(60) << MaybeText(u"請輸入數字"_s);
        // QChar::isDigit accepts full-width digits, so the check has to compare with the ASCII 0
        // to 9.
        QTest::newRow("full-width digits") << u"５"_s << qint64(0) << qint64(60) << MaybeText(u"請輸入數字"_s);
        QTest::newRow("above") << u"61"_s << qint64(1) << qint64(60) << MaybeText(u"請輸入 1–60"_s);
        QTest::newRow("below") << u"0"_s << qint64(1) << qint64(365) << MaybeText(u"請輸入 1–365"_s);
        QTest::newRow("five digits over") << u"43201"_s << qint64(0) << qint64(43200)
                                          << MaybeText(u"請輸入 0–43200"_s);
        QTest::newRow("edge") << u"43200"_s << qint64(0) << qint64(43200) << MaybeText();
        // The value counts and not the length of the text: 0005 is 5.
        QTest::newRow("leading zeros") << u"0005"_s << qint64(1) << qint64(60) << MaybeText();
        // Twenty nines exceed the largest signed 64-bit value, about 9.2 × 10^18. The conversion
        // fails, so the answer is the number message and not the range.
        QTest::newRow("too long for 64 bits") << u"99999999999999999999"_s << qint64(0) << qint64(60)
                                              << MaybeText(u"請輸入數字"_s);
    }
    void numberProblems()
    {
        QFETCH(QString, text);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(MaybeText, problem);
        QCOMPARE(numberProblem(text, min, max), problem);
    }

    // The result holds the limit to store and, if the field must be rewritten, its new text.
    void noShowSwitch_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<MaybeText>("text");
        QTest::newRow("on with a number") << true << u"5"_s << qint64(5) << MaybeText();
        // A limit of 0 means the rule is off, so switching on with 0 takes 3 and writes it into
        // the field.
        QTest::newRow("on with 0") << true << u"0"_s << qint64(3) << MaybeText(u"3"_s);
        // The limit is again 3, but an emptied field is left empty, unlike one holding 0.
        QTest::newRow("on with an emptied field") << true << u""_s << qint64(3) << MaybeText();
        // Only the limit drops to 0. The 5 stays in the field, and switching on again takes it up
        // as in the first row.
        QTest::newRow("off keeps the text") << false << u"5"_s << qint64(0) << MaybeText();
    }
    void noShowSwitch()
    {
        QFETCH(bool, on);
        QFETCH(QString, field);
        QFETCH(qint64, limit);
        QFETCH(MaybeText, text);
        const NoShowSwitch result = noShowSwitched(on, field);
        QCOMPARE(result.limit, limit);
        QCOMPARE(result.fieldText, text);
    }

    void statusText()
    {
        BookingSettings s;
        QCOMPARE(rulesStatusText(s), u"預約需店家確認"_s);
        s.autoConfirm = true;
        QCOMPARE(rulesStatusText(s), u"預約自動確認"_s);
        // autoConfirm is still true here, so the closed state has to be tested before the
        // confirmation mode.
        s.enabled = false;
        QCOMPARE(rulesStatusText(s), u"線上預約已關閉"_s);
    }

    // ---- Reminders --------------------------------------------------------------------------

    // Many saved hours: each choice once, in order.
    void manyHourChoices()
    {
        Hours hours;
        // Addition binds tighter than <<, so the whole sum is appended. The values run from 100 to
        // 5099, each occurring eight times.
        for (qint64 i = 0; i < 40000; ++i)
            hours << 100 + i % 5000;
        const Hours choices = reminderHourChoices(hours);
        // The eight standard choices plus 5000 distinct saved hours make 5008. None coincide, as
        // the largest standard choice is 72.
        QCOMPARE(choices.size(), 5008);
        QCOMPARE(choices.mid(0, 9), (Hours{1, 2, 3, 6, 12, 24, 48, 72, 100}));
        QCOMPARE(choices.last(), 5099);
    }

    void hourChoicesAndLabels()
    {
        // 5 and 30 are sorted in among the standard choices, while 24 is one of them already and
        // is not doubled.
        QCOMPARE(reminderHourChoices(Hours{5, 30, 24}), (Hours{1, 2, 3, 5, 6, 12, 24, 30, 48, 72}));
        // Whole multiples of 24 are shown in days, so 48 reads 2 天. 30 is no multiple and stays in
        // hours.
        QCOMPARE(reminderChipLabel(30), u"前 30 小時"_s);
        QCOMPARE(reminderChipLabel(48), u"前 2 天"_s);
        QCOMPARE(reminderChipLabel(72), u"前 3 天"_s);
        QCOMPARE(reminderChipLabel(12), u"前 12 小時"_s);
        QCOMPARE(reminderChipLabel(24), u"前 1 天"_s);
    }

    // At most two hours are held. Selecting a third drops the first entry of the held list, and
    // the result is sorted with the largest first.
    void toggleHours_data()
    {
        QTest::addColumn<Hours>("held");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("select");
        QTest::addColumn<Hours>("expected");
        QTest::newRow("second moment") << Hours{24} << qint64(2) << true << Hours{24, 2};
        QTest::newRow("a third replaces the largest of a sorted list") << Hours{24, 2} << qint64(1) << true
                                                                       << Hours{2, 1};
        // The first entry, 12, goes although 48 is larger. The position decides, so the largest is
        // dropped only when the list was sorted.
        QTest::newRow("a third replaces the first as held") << Hours{12, 48} << qint64(1) << true << Hours{48, 1};
        QTest::newRow("deselect") << Hours{24, 2} << qint64(24) << false << Hours{2};
        // An empty list is allowed and means that no reminder is sent.
        QTest::newRow("deselect the last") << Hours{2} << qint64(2) << false << Hours{};
        // Appending alone would give 2, 24; the sort turns it into 24, 2.
        QTest::newRow("off and on again sorts") << Hours{2} << qint64(24) << true << Hours{24, 2};
    }
    void toggleHours()
    {
        QFETCH(Hours, held);
        QFETCH(qint64, value);
        QFETCH(bool, select);
        QFETCH(Hours, expected);
        QCOMPARE(toggleReminderHour(held, value, select), expected);
    }

    void hoursHelp()
    {
        // The text does its own sorting, since the hours arrive as 12, 48 and the longer lead is
        // named first.
        QCOMPARE(reminderHoursHelp(Hours{12, 48}), u"在預約開始前 2 天、12 小時以 LINE 提醒顧客（最多兩個）"_s);
        QCOMPARE(reminderHoursHelp(Hours{}), u"目前不發送提醒。最多可選兩個時間點。"_s);
    }

    void dirtyCountsTheOrderOfHours()
    {
        BookingSettings base;
        base.reminderHours = {2, 24};
        BookingSettings draft = base;
        const ReviewSettings review;
        QVERIFY(!remindersDiffer(draft, base, review, review));
        // The same two hours in another order count as a change. A saved 2, 24 whose 24 is
        // switched off and on again comes back as 24, 2 and so makes the tab dirty.
        draft.reminderHours = {24, 2};
        QVERIFY(remindersDiffer(draft, base, review, review));
        // Keys of other tabs do not count.
        draft = base;
        // The draft was reset to the base just before, or the swapped hours would still make it
        // differ.
        draft.holdMinutes = 30;
        draft.enabled = false;
        QVERIFY(!remindersDiffer(draft, base, review, review));
        ReviewSettings other = review;
        other.onlyFirstVisit = true;
        // The booking settings are the same on both sides, so only the review settings can cause
        // the difference.
        QVERIFY(remindersDiffer(base, base, other, review));
        // The hours are joined as held, without sorting, which is why their order counts. The
        // message is taken from the base so that the check does not depend on the default wording.
        QCOMPARE(reminderSignature(base), u"2,24|"_s + base.reminderMessage + u"|0"_s);
    }

    void autoComplete_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<MaybeText>("text");
        QTest::newRow("on with 6") << true << u"6"_s << qint64(6) << MaybeText();
        // An empty field is refilled with 24 here, whereas the no-show switch leaves it empty.
        QTest::newRow("on with nothing") << true << u""_s << qint64(24) << MaybeText(u"24"_s);
        QTest::newRow("on with 0") << true << u"0"_s << qint64(24) << MaybeText(u"24"_s);
        QTest::newRow("off") << false << u"6"_s << qint64(0) << MaybeText();
    }
    void autoComplete()
    {
        QFETCH(bool, on);
        QFETCH(QString, field);
        QFETCH(qint64, hours);
        QFETCH(MaybeText, text);
        const AutoCompleteSwitch result = autoCompleteSwitched(on, field);
        QCOMPARE(result.hours, hours);
        QCOMPARE(result.fieldText, text);
        // A stored 0 means off, so the field offers 24, the same number that switching on without
        // a usable one would store.
        QCOMPARE(autoCompleteText(0), u"24"_s);
        QCOMPARE(autoCompleteText(6), u"6"_s);
    }

    // The functions are called while the table is being built, so the first column already holds
    // their results and checks() only compares. This lets one table cover functions with different
    // parameters.
    void checks_data()
    {
        QTest::addColumn<MaybeText>("problem");
        QTest::addColumn<MaybeText>("expected");
        QTest::newRow("blank reminder") << reminderMessageProblem(u"  \n"_s) << MaybeText(u"請輸入提醒訊息"_s);
        QTest::newRow("auto completion 721") << autoCompleteProblem(true, u"721"_s) << MaybeText(u"請輸入 1–720"_s);
        // While the switch is off the field is not judged, so even an empty one passes.
        QTest::newRow("auto completion off") << autoCompleteProblem(false, u""_s) << MaybeText();
        QTest::newRow("ftp link") << reviewLinkProblem(u"ftp://x.example"_s, false)
                                  << MaybeText(u"請輸入以 https:// 開頭的完整網址"_s);
        // The scheme alone is not enough; a test for the prefix would let this through, so the
        // host has to be looked at too.
        QTest::newRow("no host") << reviewLinkProblem(u"https://"_s, false)
                                 << MaybeText(u"請輸入以 https:// 開頭的完整網址"_s);
        QTest::newRow("not an address") << reviewLinkProblem(u"g.page/r/x"_s, false)
                                        << MaybeText(u"請輸入以 https:// 開頭的完整網址"_s);
        // A single space counts as blank. A missing link is a problem only while the invitation is
        // on, as the next row shows.
        QTest::newRow("blank while on") << reviewLinkProblem(u" "_s, true)
                                        << MaybeText(u"開啟評價邀請時，請貼上評價連結"_s);
        QTest::newRow("blank while off") << reviewLinkProblem(u""_s, false) << MaybeText();
        QTest::newRow("good link") << reviewLinkProblem(u"https://g.page/r/abc/review"_s, true) << MaybeText();
        QTest::newRow("delay 169") << reviewDelayProblem(u"169"_s) << MaybeText(u"請輸入 0–168"_s);
        // Unlike numberProblem, an empty field gets the range message here.
        QTest::newRow("delay empty") << reviewDelayProblem(u""_s) << MaybeText(u"請輸入 0–168"_s);
        // 0 is a valid delay and means sending at once.
        QTest::newRow("delay 0") << reviewDelayProblem(u"0"_s) << MaybeText();
        QTest::newRow("blank invitation while on") << inviteMessageProblem(u" "_s, true)
                                                   << MaybeText(u"請輸入邀請訊息"_s);
        QTest::newRow("blank invitation while off") << inviteMessageProblem(u""_s, false) << MaybeText();
    }
    void checks()
    {
        QFETCH(MaybeText, problem);
        QFETCH(MaybeText, expected);
        QCOMPARE(problem, expected);
    }

    void draftTexts()
    {
        QCOMPARE(reviewFootnote(true, 5), u"預約完成 5 小時後傳送"_s);
        // A delay of 0 has wording of its own instead of "0 小時".
        QCOMPARE(reviewFootnote(true, 0), u"預約完成 後立即傳送"_s);
        QCOMPARE(reviewFootnote(false, 5), u"開啟後才會傳送"_s);
        // Only the ending is compared, as the flag decides whether the remark in brackets follows
        // 期限.
        QVERIFY(reminderConfirmNote(false).endsWith(u"期限（目前未開放顧客自行改期）。"_s));
        QVERIFY(reminderConfirmNote(true).endsWith(u"期限。"_s));
        QCOMPARE(autoCompleteSubtitle(6),
                 u"已確認或已報到的預約，結束超過 6 小時仍未處理，會自動改為已完成（標記未到的不受影響）"_s);
    }
};

QTEST_MAIN(TestBookingSettingsLogic)
#include "tst_booking_settings_logic.moc"

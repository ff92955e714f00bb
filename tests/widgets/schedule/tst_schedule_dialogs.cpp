// The time-range and copy-days dialogs of the schedule editor, opened over a window as the
// editor opens them and driven by typing, clicks and keys.
#include "layout_check.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/kit_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;


namespace {

// Replaces the field's text with key events, one character at a time, so the dialog's reaction to
// typing runs as it does for a user. setText() would not do, as QLineEdit emits textEdited() for
// key input but not for setText().
void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // The old text goes first, so the new entry grows from an empty field and not from a leftover.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

// Holds one plain window per test and opens the dialogs over it. The slots share nothing else; the
// problems slot runs once per row that problems_data adds.
class TstScheduleDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // Shows a dialog over the window with times in minutes from midnight, so {600, 1080} is
    // 10:00–18:00. It gives null if the dialog never appears on screen, because QVERIFY cannot be
    // used in a function that returns a value; callers check the result instead.
    TimeRangeDialog *open(TimeRange initial, const QList<TimeRange> &others = {}, bool allowDelete = false)
    {
        TimeRangeDialog *dialog = showTimeRangeDialog(window.get(), initial, u"新增時段"_s, others, allowDelete);
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        return dialog;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so no row sees a
    // dialog left by the one before.
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void typingAidAndFilter()
    {
        // QPointer turns null once the dialog is deleted, which makes a later check on it fail
        // cleanly instead of reading freed memory.
        QPointer<TimeRangeDialog> dialog = open({600, 1080});
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), TimeRangeDialog::kWidth);
        QVERIFY(checkLayout(dialog, u"time-range"_s));
        QCOMPARE(dialog->windowTitle(), u"新增時段"_s);
        QCOMPARE(dialog->startField()->text(), u"10:00"_s);
        QCOMPARE(dialog->endField()->text(), u"18:00"_s);
        QCOMPARE(dialog->startField()->placeholderText(), u"HH:MM"_s);

        // The fourth digit brings in the colon: 0815 becomes 08:15, and the cursor ends after the
        // fifth character so that typing could go on.
        retype(dialog->startField(), u"0815"_s);
        QCOMPARE(dialog->startField()->text(), u"08:15"_s);
        QCOMPARE(dialog->startField()->cursorPosition(), 5);
        // Three digits stay as typed, without a colon, and already count as a valid time.
        retype(dialog->startField(), u"815"_s);
        QCOMPARE(dialog->startField()->text(), u"815"_s);
        QVERIFY(!dialog->problem());
        // Letters and blanks do not get in; at most five characters.
        retype(dialog->startField(), u"a9:3x0 5"_s);
        // From "a9:3x0 5" the a, the x and the blank drop out, which leaves 9:305, exactly five
        // characters.
        QCOMPARE(dialog->startField()->text(), u"9:305"_s);
        dialog->startField()->setFocus();
        dialog->startField()->selectAll();
        // insert() hands over the text in one piece. The x is dropped before the length is cut, so
        // 12:45 survives whole; cutting first would leave 12:4.
        dialog->startField()->insert(u"x12:45:00"_s); // a paste
        QCOMPARE(dialog->startField()->text(), u"12:45"_s);

        // 815 reads as 08:15 on confirming.
        retype(dialog->startField(), u"815"_s);
        // The task is taken before the click, so it is already there when the dialog answers.
        auto task = answerOf(dialog.data());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // 495 is 8 × 60 + 15, the three typed digits read as 08:15.
        QCOMPARE(await(std::move(task)), std::optional<TimeRange>(TimeRange{495, 1080}));
    }

    // An empty problem column marks a valid entry; otherwise it holds the exact message. The
    // messages tell which of the two fields is wrong.
    void problems_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QList<TimeRange>>("others");
        QTest::addColumn<QString>("problem");
        const QList<TimeRange> morning = {{480, 600}};
        QTest::newRow("minutes 60") << u"12:60"_s << u"18:00"_s << QList<TimeRange>() << u"開始時間格式請用 HH:MM（例如 09:30）"_s;
        // 24:00 is refused as typed text, although a range may end at minute 1440; such an end is
        // shown as 23:59.
        QTest::newRow("end 24:00") << u"12:00"_s << u"24:00"_s << QList<TimeRange>() << u"結束時間格式請用 HH:MM（例如 18:00）"_s;
        QTest::newRow("end before start") << u"10:00"_s << u"09:00"_s << QList<TimeRange>() << u"結束時間必須晚於開始時間"_s;
        QTest::newRow("equal") << u"18:00"_s << u"18:00"_s << QList<TimeRange>() << u"結束時間必須晚於開始時間"_s;
        // The new range starts at minute 600, where the morning range ends. Sharing an end point
        // is no overlap.
        QTest::newRow("touching") << u"10:00"_s << u"11:00"_s << morning << QString();
        // 09:30 is minute 570, before the morning's end at 600, so the two ranges share half an
        // hour.
        QTest::newRow("overlap") << u"09:30"_s << u"11:00"_s << morning << u"與同一天的 08:00–10:00 重疊"_s;
    }

    void problems()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QList<TimeRange>, others);
        QFETCH(QString, problem);
        QPointer<TimeRangeDialog> dialog = open({600, 1080}, others);
        QVERIFY(dialog);
        retype(dialog->startField(), start);
        retype(dialog->endField(), end);
        // Both fields hold at least four characters: the problem shows at once.
        QCOMPARE(dialog->problemLine()->text(), problem);
        // The confirm button is enabled exactly when the row expects no problem.
        QCOMPARE(dialog->confirmButton()->isEnabled(), problem.isEmpty());
        if (!problem.isEmpty())
            QVERIFY(checkLayout(dialog, u"time-range-problem"_s));
        dialog->reject();
    }

    void halfTypedEntryWaitsForEnter()
    {
        QPointer<TimeRangeDialog> dialog = open({600, 1080});
        QVERIFY(dialog);
        // Measured while the line is still empty, to compare with its height once it holds a
        // message.
        const int problemHeight = dialog->problemLine()->height();
        retype(dialog->startField(), u"8"_s);
        retype(dialog->endField(), u"18"_s);
        // The problem exists from the start and blocks confirming, but its text is held back while
        // the entries are this short.
        QVERIFY(dialog->problem());
        QCOMPARE(dialog->problemLine()->text(), QString());
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Enter on a wrong entry does not close the dialog; it brings out the message that was
        // held back.
        QTest::keyClick(dialog->endField(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->problemLine()->text(), u"開始時間格式請用 HH:MM（例如 09:30）"_s);
        QCOMPARE(dialog->problemLine()->height(), problemHeight); // the line keeps its height

        // Enter confirms once the entry is right.
        retype(dialog->startField(), u"0800"_s);
        // The start is now right, so the line turns to the end field. That still holds just "18",
        // yet its message shows without another Enter.
        QCOMPARE(dialog->problemLine()->text(), u"結束時間格式請用 HH:MM（例如 18:00）"_s);
        retype(dialog->endField(), u"1800"_s);
        auto task = answerOf(dialog.data());
        QTest::keyClick(dialog->endField(), Qt::Key_Return);
        QCOMPARE(await(std::move(task)), std::optional<TimeRange>(TimeRange{480, 1080}));
    }

    void deleteCancelDismissAndPresets()
    {
        // Delete answers the marker even while the fields hold a problem.
        QPointer<TimeRangeDialog> dialog = open({600, 1440}, {}, true);
        QVERIFY(dialog);
        QCOMPARE(dialog->endField()->text(), u"23:59"_s); // an end of 24:00
        QVERIFY(dialog->deleteButton());
        QVERIFY(checkLayout(dialog, u"time-range-delete"_s));
        retype(dialog->startField(), u"99"_s);
        auto deleted = answerOf(dialog.data());
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        // {-1, -1} can be no real range, which tells a deletion apart from a cancelled dialog,
        // whose answer is an empty optional.
        QCOMPARE(await(std::move(deleted)), std::optional<TimeRange>(TimeRange{-1, -1}));

        // Without allowDelete there is no delete action.
        dialog = open({600, 1080});
        QVERIFY(!dialog->deleteButton());
        // Presets are looked up by their name alone, while the button's text also carries the
        // hours. A click fills both fields and leaves the dialog open.
        QTest::mouseClick(dialog->preset(u"上午"_s), Qt::LeftButton);
        QCOMPARE(dialog->startField()->text(), u"09:00"_s);
        QCOMPARE(dialog->endField()->text(), u"12:00"_s);
        QCOMPARE(dialog->preset(u"全天"_s)->text(), u"全天 10:00–20:00"_s);
        QTest::mouseClick(dialog->preset(u"全天"_s), Qt::LeftButton);
        QCOMPARE(dialog->startField()->text(), u"10:00"_s);
        QCOMPARE(dialog->endField()->text(), u"20:00"_s);
        auto cancelled = answerOf(dialog.data());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(await(std::move(cancelled)), std::optional<TimeRange>());

        dialog = open({600, 1080});
        auto dismissed = answerOf(dialog.data());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(await(std::move(dismissed)), std::optional<TimeRange>());
    }

    void clockButtonOpensTheTimePicker()
    {
        QPointer<TimeRangeDialog> dialog = open({600, 1080});
        QVERIFY(dialog);
        QCOMPARE(dialog->startClock()->accessibleName(), u"選擇時間"_s);
        // The field's value when it reads.
        QTest::mouseClick(dialog->endClock(), Qt::LeftButton);
        // The picker is polled for, since it need not be there as soon as the click returns.
        QTRY_VERIFY(dialog->timePicker());
        QCOMPARE(dialog->timePicker()->editor()->time(), QTime(18, 0));
        dialog->timePicker()->choose(QTime(19, 30));
        QTRY_COMPARE(dialog->endField()->text(), u"19:30"_s);
        // Otherwise 09:00.
        retype(dialog->startField(), u"9:"_s);
        // The first picker must be gone before the other clock button is clicked, or the next
        // check could find the old one.
        QTRY_VERIFY(!dialog->timePicker());
        QTest::mouseClick(dialog->startClock(), Qt::LeftButton);
        QTRY_VERIFY(dialog->timePicker());
        QCOMPARE(dialog->timePicker()->editor()->time(), QTime(9, 0));
        dialog->timePicker()->reject();
        QTRY_VERIFY(!dialog->timePicker());
        // Rejecting the picker leaves the half-typed text alone; the 09:00 it started from is not
        // written back.
        QCOMPARE(dialog->startField()->text(), u"9:"_s);
        dialog->reject();
    }

    void copyDaysSelectionOrderAndQuickButtons()
    {
        // Days count from 0 for Sunday, so 5 is Friday, the day whose ranges are copied.
        QPointer<CopyDaysDialog> dialog = showCopyDaysDialog(window.get(), 5, {{600, 720}, {780, 1080}});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->width(), CopyDaysDialog::kWidth);
        QVERIFY(checkLayout(dialog, u"copy-days"_s));
        QCOMPARE(dialog->windowTitle(), u"把週五套用到…"_s);
        QCOMPARE(dialog->sourceText()->text(), u"10:00–12:00、13:00–18:00\n選中的日子原本的時段會被取代。"_s);
        // The source day's chip is checked, but it is not part of the selection, so there is
        // nothing to confirm yet.
        QVERIFY(dialog->dayChip(5)->isChecked());
        QCOMPARE(dialog->confirmButton()->text(), u"套用"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());

        QTest::mouseClick(dialog->quickButton(u"平日"_s), Qt::LeftButton);
        // The weekdays are 1 to 5; the source, 5, is left out, and the button counts the remaining
        // four.
        QCOMPARE(dialog->selection(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(dialog->confirmButton()->text(), u"套用到 4 天"_s);
        QTest::mouseClick(dialog->quickButton(u"全部"_s), Qt::LeftButton);
        QCOMPARE(dialog->selection(), (QList<int>{0, 1, 2, 3, 4, 6}));
        QCOMPARE(dialog->confirmButton()->text(), u"套用到 6 天"_s);
        QTest::mouseClick(dialog->quickButton(u"週末"_s), Qt::LeftButton);
        // A quick button replaces the selection: the weekend leaves just 0 and 6 of the six days
        // chosen before.
        QCOMPARE(dialog->selection(), (QList<int>{0, 6}));
        QTest::mouseClick(dialog->quickButton(u"清除"_s), Qt::LeftButton);
        QVERIFY(dialog->selection().isEmpty());
        QCOMPARE(dialog->confirmButton()->text(), u"套用"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());

        // Chips in the order Thursday, Tuesday; the source chip cannot change.
        QTest::mouseClick(dialog->dayChip(4), Qt::LeftButton);
        QTest::mouseClick(dialog->dayChip(2), Qt::LeftButton);
        QTest::mouseClick(dialog->dayChip(5), Qt::LeftButton);
        QVERIFY(dialog->dayChip(5)->isChecked());
        QCOMPARE(dialog->confirmButton()->text(), u"套用到 2 天"_s);
        auto task = answerOf(dialog.data());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The answer keeps the order of the clicks, 4 before 2, and does not sort by weekday.
        QCOMPARE(await(std::move(task)), std::optional<QList<int>>(QList<int>{4, 2}));
    }

    void copyDaysFromAClosedDayAndDismissal()
    {
        QPointer<CopyDaysDialog> dialog = showCopyDaysDialog(window.get(), 3, {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // A source day without ranges can be copied too; it reads as closed in place of a list of
        // hours.
        QCOMPARE(dialog->sourceText()->text(), u"不開放\n選中的日子原本的時段會被取代。"_s);
        QTest::mouseClick(dialog->quickButton(u"全部"_s), Qt::LeftButton);
        QCOMPARE(dialog->confirmButton()->text(), u"套用到 6 天"_s);
        auto task = answerOf(dialog.data());
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape drops the six chosen days. The answer is an empty optional, not an empty list.
        QCOMPARE(await(std::move(task)), std::optional<QList<int>>());
    }
};

QTEST_MAIN(TstScheduleDialogs)
#include "tst_schedule_dialogs.moc"

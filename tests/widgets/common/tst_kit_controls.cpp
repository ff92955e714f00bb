// The kit's switch, segmented control and pickers, driven as a user drives them: clicks, Tab and
// the keyboard, the pickers' buttons, and dismissal.
#include "layout_check.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/icons.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toggle_switch.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Searches every descendant of root, not just direct children, and returns the first button whose
// text matches exactly and that is visible. A button in a window not yet shown counts as
// invisible, so the dialog must be shown before its buttons are looked up. With no match the
// result is null.
QPushButton *buttonText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies rows for
// its namesake. The tests build their own windows and share no members; the application's default
// locale is the one global they change, and it has to be put back.
class TstKitControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toggleSwitchFlipsByClickAndSpaceOnlyWhileEnabled()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *toggle = new ToggleSwitch(u"開放"_s);
        // The layout gives the toggle to the window as its child, so it goes when the
        // stack-allocated window does.
        row->addWidget(toggle);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(toggle->accessibleName(), u"開放"_s);
        QVERIFY(!toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        // The key is sent straight to the toggle, which now also holds focus as it would for a
        // user. Space turns the click's "on" back to "off".
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(!toggle->isChecked());
        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The toggle was off before it was disabled, so a click that got through would show here
        // as checked.
        QVERIFY(!toggle->isChecked());
    }

    void segmentsChooseByClickTabAndArrows()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *before = new QPushButton(u"前"_s);
        // The third segment has no icon, so both forms pass through the layout check.
        auto *control = new SegmentedControl({{u"公休"_s, lineIcon(Icon::block)}, {u"自訂時段"_s, lineIcon(Icon::schedule)},
                                              {u"其他"_s, {}}});
        row->addWidget(before);
        row->addWidget(control);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(checkLayout(&window, u"segments"_s));
        // The spy counts only from here on; later checks compare its running total.
        QSignalSpy chosen(control, &SegmentedControl::chosen);

        QCOMPARE(control->count(), 3);
        QCOMPARE(control->segment(0)->accessibleName(), u"公休"_s);
        QCOMPARE(control->segment(1)->accessibleName(), u"自訂時段"_s);
        QCOMPARE(control->currentIndex(), 0);
        QVERIFY(control->segment(0)->isChecked());

        // A click chooses; a click on the chosen one tells nothing.
        QTest::mouseClick(control->segment(1), Qt::LeftButton);
        QCOMPARE(control->currentIndex(), 1);
        QVERIFY(control->segment(1)->isChecked());
        QVERIFY(!control->segment(0)->isChecked());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.last().at(0).toInt(), 1);
        QTest::mouseClick(control->segment(1), Qt::LeftButton);
        QVERIFY(control->segment(1)->isChecked());
        QCOMPARE(chosen.size(), 1);

        // Tab reaches the segments; the arrows move the choice, stopping at the ends.
        window.activateWindow();
        before->setFocus();
        // The key goes to whichever widget holds focus, as real typing would, which is why the
        // window is activated first. Focus lands on segment 0 although segment 1 is the chosen
        // one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control->segment(0));
        QTest::keyClick(control->segment(0), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), control->segment(1));
        QCOMPARE(chosen.size(), 1); // already chosen
        QTest::keyClick(control->segment(1), Qt::Key_Right);
        QCOMPARE(control->currentIndex(), 2);
        // Right from segment 1 chooses segment 2, the second signal. The next Right finds no
        // further segment, and the two Lefts pass through 1 to 0, which brings the total to 4.
        QCOMPARE(chosen.size(), 2);
        QTest::keyClick(control->segment(2), Qt::Key_Right);
        QCOMPARE(control->currentIndex(), 2);
        QTest::keyClick(control->segment(2), Qt::Key_Left);
        QTest::keyClick(control->segment(1), Qt::Key_Left);
        QCOMPARE(control->currentIndex(), 0);
        QCOMPARE(chosen.size(), 4);

        // Set from the outside: shown, not told.
        control->setCurrentIndex(1);
        // Index 0 was current, so the checked segment really moved, while the count stays at 4
        // because a change made by code emits no signal.
        QVERIFY(control->segment(1)->isChecked());
        QCOMPARE(chosen.size(), 4);

        // Disabled: nothing changes.
        control->setEnabled(false);
        // Segment 0 is not the chosen one, so an accepted click would change both the index and
        // the count.
        QTest::mouseClick(control->segment(0), Qt::LeftButton);
        QCOMPARE(control->currentIndex(), 1);
        QCOMPARE(chosen.size(), 4);
    }

    // Every calendar starts its weeks on Monday, whatever the locale says (Taiwan's and the
    // United States' start them on Sunday).
    void calendarsStartOnMonday_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void calendarsStartOnMonday()
    {
        QFETCH(QLocale, locale);
        // A default-constructed QLocale takes the current default, which is kept here to be
        // restored below.
        const QLocale before;
        // Must come before the calendars are built, since a new QCalendarWidget takes its first
        // weekday from its locale.
        QLocale::setDefault(locale);
        const QDate day(2026, 7, 15);
        DatePickerDialog picker(u"選擇傳送日期"_s, day, day, day.addDays(60), day);
        QCalendarWidget plain;
        applyCalendarRules(&plain);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed default to later tests.
        QLocale::setDefault(before);
        QCOMPARE(picker.calendar()->firstDayOfWeek(), Qt::Monday);
        // Holds in the en_US row too, so the picker's calendar does not follow the default locale.
        QCOMPARE(picker.calendar()->locale().territory(), QLocale::Taiwan);
        QCOMPARE(plain.firstDayOfWeek(), Qt::Monday);
        QCOMPARE(plain.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    }

    void datePickerMarksTodayKeepsBoundsAndAnswersOnce()
    {
        QWidget window;
        window.resize(800, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QDate today(2026, 7, 15);
        // The QPointer turns null when the dialog is deleted, which lets the test watch its
        // lifetime without owning it.
        QPointer<DatePickerDialog> picker =
            openDatePicker(&window, u"選擇特別日"_s, QDate(2025, 1, 1), today, QDate(2029, 12, 31), today);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QVERIFY(checkLayout(picker, u"date-picker"_s));
        QCOMPARE(picker->calendar()->selectedDate(), today);
        QCOMPARE(picker->calendar()->dateTextFormat(today).fontWeight(), int(QFont::Bold));
        QVERIFY(picker->calendar()->dateTextFormat(today).fontUnderline());
        // The neighbouring day shows that the underline belongs to today alone.
        QVERIFY(!picker->calendar()->dateTextFormat(today.addDays(1)).fontUnderline());
        QSignalSpy answered(picker.data(), &DatePickerDialog::answered);

        // One day past the last allowed date, 2029-12-31.
        picker->choose(QDate(2030, 1, 1)); // outside: stays open
        QVERIFY(picker->isVisible());
        QCOMPARE(answered.size(), 0);

        picker->calendar()->setSelectedDate(QDate(2026, 10, 10));
        // Taken before the click, while the dialog surely exists; the result is collected
        // afterwards.
        auto task = answerOf(picker.data());
        QTest::mouseClick(buttonText(picker, u"確定"_s), Qt::LeftButton);
        const std::optional<QDate> date = await(std::move(task));
        QCOMPARE(date, std::optional<QDate>(QDate(2026, 10, 10)));
        // The refused date and the confirmed one together give a single answer.
        QCOMPARE(answered.size(), 1);
        // Deletion may wait for the event loop, so this keeps processing events until the pointer
        // is null or the time runs out.
        QTRY_VERIFY(!picker);

        // Cancelled and dismissed: nothing.
        QPointer<DatePickerDialog> second =
            openDatePicker(&window, u"選擇特別日"_s, QDate(2025, 1, 1), today, QDate(2029, 12, 31), today);
        auto cancelled = answerOf(second.data());
        QTest::mouseClick(buttonText(second, u"取消"_s), Qt::LeftButton);
        // An empty optional means no date was picked, whether by button, Escape or deletion.
        QCOMPARE(await(std::move(cancelled)), std::optional<QDate>());
        QPointer<DatePickerDialog> third =
            openDatePicker(&window, u"選擇特別日"_s, QDate(2025, 1, 1), today, QDate(2029, 12, 31), today);
        auto dismissed = answerOf(third.data());
        QTest::keyClick(third, Qt::Key_Escape);
        QCOMPARE(await(std::move(dismissed)), std::optional<QDate>());
        QPointer<DatePickerDialog> fourth =
            openDatePicker(&window, u"選擇特別日"_s, QDate(2025, 1, 1), today, QDate(2029, 12, 31), today);
        auto gone = answerOf(fourth.data());
        // Destroying the dialog while its answer is pending must still finish the task with an
        // empty result, or the wait would have nothing to end it.
        delete fourth.data();
        QCOMPARE(await(std::move(gone)), std::optional<QDate>());
    }

    void timePickerAnswersTheMinute()
    {
        QWidget window;
        window.resize(800, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<TimePickerDialog> picker = openTimePicker(&window, u"選擇時間"_s, QTime(9, 0));
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QVERIFY(checkLayout(picker, u"time-picker"_s));
        QCOMPARE(picker->editor()->displayFormat(), u"HH:mm"_s);
        // The extra 30 seconds are deliberate: QTime compares exactly, so an answer of 21:45:30
        // would not equal the expected 21:45.
        picker->editor()->setTime(QTime(21, 45, 30));
        auto task = answerOf(picker.data());
        QTest::mouseClick(buttonText(picker, u"確定"_s), Qt::LeftButton);
        QCOMPARE(await(std::move(task)), std::optional<QTime>(QTime(21, 45)));
    }
};

// Supplies main() with an application object and runs the class. The moc output is included after
// it because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TstKitControls)
#include "tst_kit_controls.moc"

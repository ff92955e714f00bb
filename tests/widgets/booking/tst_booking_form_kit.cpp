/*
 * Drives the booking form's steppers, two-block pair, section card and avatar as real widgets and
 * compares what they report, show or lay out with fixed expectations. Qt Test runs each private
 * slot, and a slot with a matching `_data` slot runs once for each row of that table. Stepper
 * tests collect callback values in a local list, so both the value and the number of reports are
 * checked. Layout tests give a widget an explicit size, show it and then read its children's
 * geometry.
 */
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/resource_avatar.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Presses `button`, recognises a hold when asked (twice: a hold jumps once), releases.
void press(BookingStepButton *button, bool hold)
{
    QTest::mousePress(button, Qt::LeftButton);
    // Calling the recognition directly spares the table-driven tests a wait for the hold timer.
    // The release still follows, so a click wrongly added after a hold would show up as a second
    // report.
    if (hold) {
        button->recognizeHold();
        button->recognizeHold();
    }
    QTest::mouseRelease(button, Qt::LeftButton);
}

// Returns a widget without a parent, so the caller must hand it to a container that adopts it. The
// fixed height lets the layout tests predict exact pixel positions.
QWidget *block(int height)
{
    auto *w = new QLabel(u"x"_s);
    w->setFixedHeight(height);
    return w;
}

} // namespace

class TestBookingFormKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void intStepper_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("reported");
        // A hold moves by 10 and the result is clamped to 1..500: 495 + 10 = 505 gives 500, and 7
        // - 10 = -3 gives 1. A click moves by 1.
        QTest::newRow("hold plus near the top") << 495 << true << true << 500;
        QTest::newRow("hold minus near the bottom") << 7 << false << true << 1;
        QTest::newRow("click plus") << 495 << true << false << 496;
        QTest::newRow("click minus") << 7 << false << false << 6;
    }
    void intStepper()
    {
        QFETCH(int, value);
        QFETCH(bool, plus);
        QFETCH(bool, hold);
        QFETCH(int, reported);
        // The callback captures this list by reference, so it is declared before the stepper and
        // outlives it.
        QList<int> reports;
        BookingIntStepper stepper(u"名額"_s, value, 1, 500, [&reports](int v) { reports << v; }, u"位"_s);
        stepper.show();
        QCOMPARE(stepper.plusButton()->toolTip(), u"增加（長按 +10）"_s);
        QCOMPARE(stepper.minusButton()->toolTip(), u"減少（長按 -10）"_s);
        press(plus ? stepper.plusButton() : stepper.minusButton(), hold);
        // Comparing the whole list also fails on a missing or repeated report, not just on a wrong
        // value.
        QCOMPARE(reports, QList<int>{reported});
    }

    void heldPressJumpsOnce()
    {
        QList<int> reports;
        BookingIntStepper stepper(u"名額"_s, 20, 1, 500, [&reports](int v) { reports << v; });
        stepper.show();
        BookingStepButton *plus = stepper.plusButton();
        // Set before the press, so the hold is due as soon as events are processed and the test
        // needs no real waiting time.
        plus->holdTimer()->setInterval(0);
        QTest::mousePress(plus, Qt::LeftButton);
        // Spins the event loop until the jump from 20 to 30 arrives, while the button is still
        // down.
        QTRY_COMPARE(reports, QList<int>{30});
        // However long it is held, nothing repeats, and the release adds no click.
        QVERIFY(!plus->holdTimer()->isActive());
        QVERIFY(!plus->autoRepeat());
        // Gives a stray repeat the chance to be delivered before the list is compared again.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QTest::mouseRelease(plus, Qt::LeftButton);
        QCOMPARE(reports, QList<int>{30});
    }

    void minuteStepper_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("reported");
        // Results land on multiples of five: 58 + 5 = 63 gives 65, 61 - 5 = 56 gives 55, and 61 -
        // 15 = 46 gives 45.
        QTest::newRow("58 hold plus") << 58 << 0 << 480 << true << true << 65;
        QTest::newRow("61 click minus") << 61 << 0 << 480 << false << false << 55;
        QTest::newRow("61 hold minus") << 61 << 0 << 480 << false << true << 45;
        QTest::newRow("3 click minus") << 3 << 0 << 480 << false << false << 0;
        // The hold step depends on the value before the jump: 5 below 60, and 15 from 60 upward.
        // So 55 goes to 60, but 60 goes to 75.
        QTest::newRow("55 hold plus") << 55 << 0 << 240 << true << true << 60;
        QTest::newRow("60 hold plus") << 60 << 0 << 240 << true << true << 75;
        QTest::newRow("62 click plus") << 62 << 0 << 240 << true << false << 65;
        // The limits have the last word over snapping: 7 - 5 = 2 snaps to 0 and is raised to 5. In
        // the next row 718 + 5 = 723 snaps to 725 and is cut to 720.
        QTest::newRow("7 click minus above a minimum") << 7 << 5 << 720 << false << false << 5;
        QTest::newRow("718 click plus clamps") << 718 << 5 << 720 << true << false << 720;
    }
    void minuteStepper()
    {
        QFETCH(int, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(bool, plus);
        QFETCH(bool, hold);
        QFETCH(int, reported);
        QList<int> reports;
        BookingMinuteStepper stepper(u"時間"_s, value, min, max, [&reports](int v) { reports << v; }, u"無"_s);
        stepper.show();
        press(plus ? stepper.plusButton() : stepper.minusButton(), hold);
        QCOMPARE(reports, QList<int>{reported});
    }

    void minuteLooks_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("minusTip");
        QTest::addColumn<QString>("plusTip");
        // The text for zero is the stepper's last constructor argument. The tooltips name the hold
        // step that applies to the current value, so they change between 45 and 61.
        QTest::newRow("zero") << 0 << u"0（一開店就可以預約）"_s << u"減少 5 分鐘（長按 -5）"_s << u"增加 5 分鐘（長按 +5）"_s;
        QTest::newRow("45") << 45 << u"45 分鐘"_s << u"減少 5 分鐘（長按 -5）"_s << u"增加 5 分鐘（長按 +5）"_s;
        QTest::newRow("61") << 61 << u"1 小時 1 分"_s << u"減少 5 分鐘（長按 -15）"_s << u"增加 5 分鐘（長按 +15）"_s;
        QTest::newRow("120") << 120 << u"2 小時"_s << u"減少 5 分鐘（長按 -15）"_s << u"增加 5 分鐘（長按 +15）"_s;
        QTest::newRow("135") << 135 << u"2 小時 15 分"_s << u"減少 5 分鐘（長按 -15）"_s << u"增加 5 分鐘（長按 +15）"_s;
    }
    void minuteLooks()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, minusTip);
        QFETCH(QString, plusTip);
        BookingMinuteStepper stepper(u"開店後"_s, value, 0, 480, [](int) {}, u"0（一開店就可以預約）"_s);
        QCOMPARE(stepper.valueText(), text);
        QCOMPARE(stepper.minusButton()->toolTip(), minusTip);
        QCOMPARE(stepper.plusButton()->toolTip(), plusTip);
    }

    void minuteButtonsFollowBoundsAndCallback()
    {
        BookingMinuteStepper atMin(u"時長"_s, 5, 5, 720, [](int) {}, u"無"_s);
        QVERIFY(!atMin.minusButton()->isEnabled());
        QVERIFY(atMin.plusButton()->isEnabled());
        BookingMinuteStepper atMax(u"時長"_s, 720, 5, 720, [](int) {}, u"無"_s);
        QVERIFY(!atMax.plusButton()->isEnabled());
        // 60 lies well inside 5..720, so only the empty callback can be what disables both
        // buttons.
        BookingMinuteStepper inert(u"時長"_s, 60, 5, 720, {}, u"無"_s);
        QVERIFY(!inert.minusButton()->isEnabled());
        QVERIFY(!inert.plusButton()->isEnabled());
    }

    void snapping_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("snapped");
        // Rounding goes to the nearest multiple of five on both sides of zero. A plain (m + 2) / 5
        // * 5 would fail here, because integer division truncates -1 / 5 to 0.
        QTest::newRow("-3") << -3 << -5;
        QTest::newRow("-2") << -2 << 0;
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("3") << 3 << 5;
        QTest::newRow("723") << 723 << 725;
    }
    void snapping()
    {
        QFETCH(int, minutes);
        QFETCH(int, snapped);
        // QCOMPARE wants matching types on both sides, hence the cast of the expected value.
        QCOMPARE(BookingMinuteStepper::snapToFive(minutes), qint64(snapped));
    }

    void pairSwitchesAtTheBreakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        // The breakpoint itself counts as wide: 559 stacks the blocks and 560 puts them side by
        // side.
        QTest::newRow("559") << 559 << true;
        QTest::newRow("560") << 560 << false;
    }
    void pairSwitchesAtTheBreakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        QWidget *first = block(40);
        QWidget *second = block(60);
        BookingPair pair(first, second, 560);
        pair.resize(width, pair.heightForWidth(width));
        pair.show();
        QCOMPARE(pair.isStacked(), stacked);
        QCOMPARE(first->parentWidget(), &pair);
        const QRect a = first->geometry();
        const QRect b = second->geometry();
        if (stacked) {
            QCOMPARE(a.width(), width);
            QCOMPARE(b.left(), a.left());
            // QRect::bottom() is top + height - 1, so the extra -1 yields the true gap in pixels.
            // The same holds for right() below.
            QCOMPARE(b.top() - a.bottom() - 1, 14);
            QCOMPARE(pair.heightForWidth(width), 40 + 14 + 60);
        } else {
            QCOMPARE(a.top(), b.top());
            QCOMPARE(b.left() - a.right() - 1, 12);
            // The 12 pixel gap is taken off first: 560 - 12 = 548 gives 274 each. With an odd
            // remainder the second block would get the spare pixel.
            QCOMPARE(a.width(), b.width() - (width - 12) % 2);
            // Side by side, the taller block sets the height.
            QCOMPARE(pair.heightForWidth(width), 60);
        }
        // Crossing the breakpoint keeps the same two children.
        pair.resize(stacked ? 800 : 300, 200);
        QCOMPARE(first->parentWidget(), &pair);
        QCOMPARE(pair.isStacked(), !stacked);
    }

    void sectionCardTopPadding_data()
    {
        QTest::addColumn<QMargins>("padding");
        QTest::addColumn<QMargins>("effective");
        // A top padding under 12 is raised to 12, and a larger one stays. The other three sides
        // pass through unchanged.
        QTest::newRow("top 0 raised") << QMargins(16, 0, 16, 16) << QMargins(16, 12, 16, 16);
        QTest::newRow("top 4 raised") << QMargins(0, 4, 0, 8) << QMargins(0, 12, 0, 8);
        QTest::newRow("top 20 kept") << QMargins(16, 20, 16, 16) << QMargins(16, 20, 16, 16);
    }
    void sectionCardTopPadding()
    {
        QFETCH(QMargins, padding);
        QFETCH(QMargins, effective);
        QWidget *child = block(30);
        BookingSectionCard card(u"提醒"_s, child, padding);
        card.resize(400, card.sizeHint().height());
        card.show();
        QCOMPARE(child->geometry().top(), effective.top());
        QCOMPARE(child->geometry().left(), effective.left());
        // Geometry is relative to the child's direct parent, so the right padding is measured
        // against that parent's width, not the card's.
        QCOMPARE(child->parentWidget()->width() - child->geometry().right() - 1, effective.right());
    }

    void avatarInitial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // The leading space is skipped, and the letter with its combining accent counts as one
        // character though it takes two QChars. Taking only the first QChar would lose the accent.
        QTest::newRow("accent kept") << u" e\u0301mile"_s << u"E\u0301"_s;
        QTest::newRow("blank") << u"   "_s << u"?"_s;
    }
    void avatarInitial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        ResourceAvatar avatar(name, QColor(0x2F, 0x6F, 0xDE), 36);
        QCOMPARE(avatar.initial(), initial);
    }
};

// Supplies main() and runs the slots. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_MAIN(TestBookingFormKit)
#include "tst_booking_form_kit.moc"

// The lists beside the calendar and its toolbar, without a back end: the agenda and pending-chip
// models (checked by the item-model tester while their rows change), presses on the painted rows
// and their quick actions, the to-do bar's two forms and the toolbar's forms, menu and badge.
#include "layout_check.h"
#include "manual_clock.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_agenda.h"
#include "widgets/booking/booking_calendar_toolbar.h"
#include "widgets/booking/booking_todo_bar.h"
#include "widgets/common/scroll_edge_hints.h"
#include "widgets/common/icon_chip.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Friday 2025-03-14, 10:00 Taipei.
const QDateTime kNow(QDate(2025, 3, 14), QTime(2, 0), Qt::UTC);

// `hour` is Taipei wall-clock time on `day`, so tests can use the times the widgets show. Ids must
// differ within a test, since the models' rowOf looks bookings up by id.
Booking booking(qint64 id, const QString &name, const QDate &day, int hour, int minutes, const QString &status,
                qint64 quantity = 1)
{
    Booking b;
    b.id = id;
    b.customerName = name;
    b.serviceId = 1;
    b.serviceName = u"剪髮"_s;
    b.resourceId = 7;
    b.resourceName = u"小美"_s;
    b.quantity = quantity;
    b.status = status;
    // Taipei is eight hours ahead of UTC: hour 14 is stored as 06:00 UTC. An hour below 8 rolls
    // back to the previous UTC date, which addSecs handles.
    b.startAt = QDateTime(day, QTime(hour, 0), Qt::UTC).addSecs(-8 * 3600);
    b.endAt = b.startAt.addSecs(minutes * 60);
    return b;
}

// The Taipei date of kNow. The two must move together, or the expected "today" and "tomorrow"
// texts stop matching.
const QDate kToday(2025, 3, 14);

// Bookings placed around the fixed 10:00: one over at 09:00, one running until 10:30, one still
// ahead, one cancelled and two waiting. The empty name on waitingToday brings out the placeholder
// text, and the quantity of 3 on `later` brings out the head count.
struct Day {
    Booking ended = booking(1, u"林一"_s, kToday, 8, 60, u"confirmed"_s);
    Booking checkedIn = booking(2, u"張二"_s, kToday, 9, 90, u"checked_in"_s);
    Booking later = booking(3, u"王小明"_s, kToday, 14, 60, u"confirmed"_s, 3);
    Booking cancelled = booking(4, u"李四"_s, kToday, 11, 60, u"cancelled"_s);
    Booking waitingToday = booking(5, QString(), kToday, 16, 60, u"pending"_s);
    Booking waitingNextWeek = booking(6, u"陳大文"_s, QDate(2025, 3, 20), 14, 60, u"pending"_s);

    AgendaInputs inputs(bool canAct = true) const
    {
        AgendaInputs in;
        in.pending = {waitingToday, waitingNextWeek};
        // Deliberately out of time order, so the expected rows show that the agenda sorts by
        // start. waitingToday is in both lists and must stay last here, because agendaModelRows
        // replaces it through last().
        in.todayBookings = {later, ended, cancelled, checkedIn, waitingToday};
        in.loaded = true;
        in.canAct = canAct;
        return in;
    }
};

QStringList rowTexts(const QAbstractItemModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 0).data().toString();
    return out;
}

// The centre of a pending action in a row whose actions line is `line`.
QPoint confirmPoint(const QRectF &line) { return QPointF(line.right() - 26, line.center().y()).toPoint(); }
// Steps left over the 52-wide confirm button and the 6 gap, then 14 into the reject button. With a
// line ending at x = 248, confirm is pressed at 222 and reject at 176.
QPoint rejectPoint(const QRectF &line) { return QPointF(line.right() - 52 - 6 - 14, line.center().y()).toPoint(); }

} // namespace

// A shown window of `width` × `height` that lays `view` out over all of it, as the calendar
// section's column does; the window is what a test resizes.
std::unique_ptr<QWidget> windowFor(QWidget *view, int width, int height)
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // Without margins the view gets exactly the window's size, so a 260-wide window tests a
    // 260-wide panel.
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the view to the window, which then deletes it. Callers therefore create
    // the view with new and never delete it, and may use it only while the returned window lives.
    layout->addWidget(view);
    window->resize(width, height);
    window->show();
    return window;
}

class TestBookingAgenda : public QObject {
    Q_OBJECT

    ManualClock clock;

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so they all start from the
    // same time.
    void init() { clock.set(kNow); }

    void texts()
    {
        const Day d;
        // The head count is added for a quantity of 3. The next check, with a quantity of 1, has
        // none, and an empty resource name takes its separator away too.
        QCOMPARE(agendaBookingMeta(d.later), u"剪髮・小美・3 位"_s);
        Booking bare = d.ended;
        bare.resourceName.clear();
        QCOMPARE(agendaBookingMeta(bare), u"剪髮"_s);
        QCOMPARE(agendaCustomerName(d.waitingToday), u"（未填姓名）"_s);
        // Stored as 08:00 UTC and shown as 16:00, so the text also covers the conversion to Taipei
        // time. A booking beyond the near days gets its date and weekday instead of a relative
        // word.
        QCOMPARE(agendaWhen(d.waitingToday, clock), u"今天 16:00"_s);
        QCOMPARE(agendaWhen(d.waitingNextWeek, clock), u"3/20（四） 14:00"_s);
    }

    void agendaModelRows()
    {
        const Day d;
        BookingAgendaModel model(clock);
        // Attached before the first setInputs, so it checks the signals of each later change
        // against the rows. It is declared after the model and so is destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before the first load: both notes, the schedule's left empty.
        model.setInputs({});
        QCOMPARE(rowTexts(model), (QStringList{u"待確認"_s, u"沒有需要確認的預約"_s, u"今日行程"_s, QString()}));
        QVERIFY(model.index(1, 0).data(AgendaCheckRole).toBool());

        model.setInputs(d.inputs());
        // The row numbers below rest on this order: heading 0, waiting rows 1 and 2, heading 3,
        // schedule rows 4 to 7. waitingToday has two rows, 1 and 7.
        QCOMPARE(rowTexts(model), (QStringList{u"待確認"_s, u"（未填姓名）"_s, u"陳大文"_s, u"今日行程"_s, u"林一"_s,
                                               u"張二"_s, u"王小明・3 位"_s, u"（未填姓名）"_s}));
        QCOMPARE(model.index(0, 0).data(AgendaCountRole).toInt(), 2);
        QCOMPARE(model.index(3, 0).data(AgendaCountRole).toInt(), 4); // the cancelled one is left out
        // A waiting row may be for another day and carries its date; a schedule row, being
        // today's, carries the time alone.
        QCOMPARE(model.index(2, 0).data(AgendaWhenRole).toString(), u"3/20（四） 14:00"_s);
        QCOMPARE(model.index(6, 0).data(AgendaWhenRole).toString(), u"14:00"_s);
        QCOMPARE(model.index(6, 0).data(AgendaMetaRole).toString(), u"剪髮・小美・3 位"_s);
        QCOMPARE(model.index(6, 0).data(AgendaStatusLabelRole).toString(), BookingStatus::label(u"confirmed"_s));
        // Ended at 09:00: dimmed; the one still running and the later ones are not.
        QVERIFY(model.index(4, 0).data(AgendaEndedRole).toBool());
        // Checked in at 09:00 for 90 minutes, so it runs until 10:30, half an hour past the clock.
        QVERIFY(!model.index(5, 0).data(AgendaEndedRole).toBool());
        QVERIFY(!model.index(6, 0).data(AgendaEndedRole).toBool());

        // Confirming today's waiting booking: it leaves the waiting list, stays in the schedule.
        AgendaInputs next = d.inputs();
        next.pending = {d.waitingNextWeek};
        Booking confirmed = d.waitingToday;
        confirmed.status = u"confirmed"_s;
        // Relies on waitingToday being the last entry that Day::inputs() puts in the list.
        next.todayBookings.last() = confirmed;
        next.busyIds = {d.waitingNextWeek.id};
        // Created after the earlier setInputs calls, so the spies count the signals of the next
        // one alone.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setInputs(next);
        // One removal and no reset: the model must apply the difference, because a reset makes an
        // attached view drop its selection and current row.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);
        // rowOf gives -1 when there is no such row. The kind is part of the lookup because the
        // same id still has a row in the schedule.
        QCOMPARE(model.rowOf(AgendaRowKind::pending, d.waitingToday.id), -1);
        QVERIFY(model.index(model.rowOf(AgendaRowKind::pending, d.waitingNextWeek.id), 0).data(AgendaBusyRole).toBool());
        QCOMPARE(model.index(model.rowOf(AgendaRowKind::booking, confirmed.id), 0).data(AgendaStatusRole).toString(),
                 u"confirmed"_s);

        // Nothing waits and nothing today, after a load.
        model.setInputs({{}, {d.cancelled}, true, {}, true});
        QCOMPARE(rowTexts(model), (QStringList{u"待確認"_s, u"沒有需要確認的預約"_s, u"今日行程"_s, u"今天沒有預約"_s}));
        // A cancelled booking alone counts as an empty day: the heading shows 0 and the note
        // stands in for the rows.
        QCOMPARE(model.index(2, 0).data(AgendaCountRole).toInt(), 0);
    }

    void pendingModelRows()
    {
        const Day d;
        PendingBookingsModel model(clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setInputs(d.inputs(false));
        // Two rows although today's list is filled as well: this model takes its rows from the
        // waiting list, and joins time and name into one text.
        QCOMPARE(rowTexts(model), (QStringList{u"今天 16:00・（未填姓名）"_s, u"3/20（四） 14:00・陳大文"_s}));
        QVERIFY(!model.index(0, 0).data(AgendaCanActRole).toBool());
        // A new one in between is inserted; a reordering resets.
        const Booking tomorrow = booking(8, u"周八"_s, QDate(2025, 3, 15), 10, 30, u"pending"_s);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setInputs({{d.waitingToday, tomorrow, d.waitingNextWeek}, {}, true, {}, true});
        // The two known bookings keep their relative order around the new one, so a single
        // insertion is enough.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowOf(tomorrow.id), 1);
        QCOMPARE(model.index(1, 0).data(AgendaWhenRole).toString(), u"明天 10:00"_s);
        model.setInputs({{d.waitingNextWeek, d.waitingToday}, {}, true, {}, true});
        // Next week's booking comes first although it starts later: the waiting list is shown in
        // the order given, unlike the agenda's schedule.
        QCOMPARE(model.rowOf(d.waitingNextWeek.id), 0);
        model.setInputs({});
        // No rows at all when nothing waits; the agenda model keeps its headings and notes in that
        // case.
        QCOMPARE(model.rowCount(), 0);
    }

    void agendaPanelPresses_data()
    {
        // Column names and types must match the QFETCH calls in agendaPanelPresses, or the fetch
        // fails at run time.
        QTest::addColumn<bool>("canAct");
        QTest::addColumn<bool>("busy");
        QTest::addRow("member who may act") << true << false;
        QTest::addRow("member who may not") << false << false;
        QTest::addRow("action in flight") << true << true;
    }

    void agendaPanelPresses()
    {
        QFETCH(bool, canAct);
        QFETCH(bool, busy);
        const Day d;
        auto *owned = new BookingAgendaPanel(clock);
        BookingAgendaPanel &panel = *owned;
        AgendaInputs in = d.inputs(canAct);
        if (busy)
            in.busyIds = {d.waitingNextWeek.id};
        panel.setInputs(in);
        const auto window = windowFor(owned, 260, 900); // the agenda card's inside
        // The row rectangles and simulated presses below need a window that is really on screen
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(checkLayout(window.get(), u"agenda"_s));
        // The leading 4 is today's five bookings without the cancelled one.
        QCOMPARE(panel.figures(), (QStringList{u"4"_s, u"1"_s, u"1"_s}));
        QCOMPARE(panel.headText(), u"今天 2025/03/14（五）"_s);

        QSignalSpy opened(&panel, &BookingAgendaPanel::openRequested);
        QSignalSpy quick(&panel, &BookingAgendaPanel::quickRequested);
        QListView *view = panel.view();
        // Row 2 is next week's waiting booking, the one whose id is made busy above.
        const QRect tile = view->visualRect(panel.model()->index(2, 0));
        // Repeats by hand where the row paints its actions, so a change to that painting must be
        // followed here. bottom() is the last pixel inside, hence the + 1. For a tile at 0,0 sized
        // 260 × 100 the line runs from x = 12 to 248 and from y = 54 to 82.
        const QRectF line(tile.left() + 12, tile.bottom() + 1 - 8 - 10 - 28, tile.width() - 24, 28);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, confirmPoint(line));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rejectPoint(line));
        // Confirm was pressed first and reject second, so the second argument must be true, then
        // false. Neither press may also open the booking.
        if (canAct && !busy) {
            QCOMPARE(quick.size(), 2);
            QCOMPARE(quick[0][0].value<Booking>().id, d.waitingNextWeek.id);
            QCOMPARE(quick[0][1].toBool(), true);
            QCOMPARE(quick[1][1].toBool(), false);
            QCOMPARE(opened.size(), 0);
        } else {
            // No buttons (or only the ring): the presses open the booking.
            QCOMPARE(quick.size(), 0);
            QCOMPARE(opened.size(), 2);
        }
        // A press on the tile's text and on a schedule row opens the booking.
        opened.clear();
        // Near the tile's top, well above the actions line. The spy was emptied first so that the
        // indexes below are the same for each data row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tile.topLeft() + QPoint(20, 14));
        // Row 6 is the 14:00 booking once the schedule is sorted and the cancelled one dropped.
        const QRect row = view->visualRect(panel.model()->index(6, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0][0].value<Booking>().id, d.waitingNextWeek.id);
        QCOMPARE(opened[1][0].value<Booking>().id, d.later.id);
        // A press on a heading does nothing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(panel.model()->index(0, 0)).center());
        QCOMPARE(opened.size(), 2);
    }

    // The button under the pointer darkens and comes back when the pointer moves off it; the
    // panel can end with the pointer resting on it.
    void agendaPanelHover()
    {
        const Day d;
        auto *panel = new BookingAgendaPanel(clock);
        panel->setInputs(d.inputs());
        auto window = windowFor(panel, 260, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QListView *view = panel->view();
        const QRect tile = view->visualRect(panel->model()->index(2, 0));
        const QRectF line(tile.left() + 12, tile.bottom() + 1 - 8 - 10 - 28, tile.width() - 24, 28);
        // The confirm button's fill, beside its label.
        const QPoint fill = QPointF(line.right() - 52 + 5, line.center().y()).toPoint();
        // Renders the viewport afresh on each call, so the colour read is the current one.
        const auto shade = [view, fill] { return view->viewport()->grab().toImage().pixelColor(fill).rgb(); };
        const QRgb plain = currentScheme().primary.rgb();
        const QRgb hovered = currentScheme().primary.darker(110).rgb();
        QCOMPARE(shade(), plain);
        QTest::mouseMove(view->viewport(), confirmPoint(line));
        // The repaint after a mouse move comes through the event loop, so the colour is polled
        // until it matches or the wait runs out.
        QTRY_COMPARE(shade(), hovered);
        QTest::mouseMove(view->viewport(), tile.topLeft() + QPoint(20, 14));
        QTRY_COMPARE(shade(), plain);
        QTest::mouseMove(view->viewport(), confirmPoint(line));
        QTRY_COMPARE(shade(), hovered);
        // Destroys the panel while its button is still hovered, which is why the pointer was moved
        // back just before.
        window.reset();
    }

    void todoBarForms()
    {
        const Day d;
        auto *owned = new BookingTodoBar(clock);
        BookingTodoBar &bar = *owned;
        const auto window = windowFor(owned, 900, 120);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Before the first load: no note text; after it, the all-clear.
        QCOMPARE(bar.note(), QString());
        bar.setInputs({{}, {d.later}, true, {}, true});
        // A confirmed booking still ahead counts as awaiting service.
        QCOMPARE(bar.summary(), u"今日 1 筆  ·  待服務 1  ·  待確認 0"_s);
        QCOMPARE(bar.note(), u"沒有需要確認的預約，一切就緒。"_s);
        QVERIFY(!bar.chips()->isVisible());
        QVERIFY(!bar.waiting());

        bar.setInputs(d.inputs());
        // Today's 4 leaves out the cancelled booking. Only the 14:00 one awaits service: the other
        // confirmed one is over and 張二 has checked in. The waiting figure of 2 includes next
        // week's booking, so it is not a share of today's.
        QCOMPARE(bar.summary(), u"今日 4 筆  ·  待服務 1  ·  待確認 2"_s);
        QVERIFY(bar.waiting());
        QVERIFY(bar.chips()->isVisible());
        QCOMPARE(bar.note(), QString());
        // Chips are 300 wide in this form, so the second starts one gap after that.
        QCOMPARE(bar.chips()->visualRect(bar.model()->index(1, 0)).left(), 300 + BookingTodoBar::kGap);
        QVERIFY(checkLayout(window.get(), u"todo-bar-wide"_s));

        // A press on a chip's confirm, and on its text.
        QSignalSpy quick(&bar, &BookingTodoBar::quickRequested);
        QSignalSpy opened(&bar, &BookingTodoBar::openRequested);
        const QRect chip = bar.chips()->visualRect(bar.model()->index(0, 0));
        // The actions line is centred vertically: half the chip's inner height, less half of the
        // line's 28. Side insets of 10 leave 280 of the 300.
        const QRectF line(chip.left() + 10, chip.top() + (BookingTodoBar::kWideHeight - 16) / 2.0 - 14, 300 - 20, 28);
        QTest::mouseClick(bar.chips()->viewport(), Qt::LeftButton, {}, confirmPoint(line));
        QCOMPARE(quick.size(), 1);
        QCOMPARE(quick[0][0].value<Booking>().id, d.waitingToday.id);
        QTest::mouseClick(bar.chips()->viewport(), Qt::LeftButton, {}, chip.topLeft() + QPoint(20, 10));
        QCOMPARE(opened.size(), 1);

        // The phone form: the lead on top, the chips under it, 280 wide.
        bar.setPhone(true);
        window->resize(360, 200);
        // Lets the pending layout and resize events run before positions are measured.
        QCoreApplication::processEvents();
        QVERIFY(checkLayout(window.get(), u"todo-bar-phone"_s));
        QCOMPARE(bar.chips()->visualRect(bar.model()->index(1, 0)).left(), 280 + BookingTodoBar::kGap);
        // Both positions are mapped to the bar, so they compare correctly whatever widgets lie
        // between.
        QVERIFY(bar.chips()->mapTo(&bar, QPoint(0, 0)).y() > bar.leadChip()->mapTo(&bar, QPoint(0, 0)).y() + 30);
        // Two chips do not fit: no scroll bar under them, a hint at the end with more.
        QVERIFY(!bar.chips()->horizontalScrollBar()->isVisible());
        // Two 280-wide chips need more than 560 pixels in a 360 window. The hint may appear a
        // moment later, hence the retry.
        QTRY_VERIFY(bar.chipHints()->trailing()->isVisible());
        QVERIFY(!bar.chipHints()->leading()->isVisible());
        const QRect hint(bar.chipHints()->trailing()->mapTo(&bar, QPoint(0, 0)), bar.chipHints()->trailing()->size());
        // QRect::right() is the last pixel inside, so it is compared with the viewport's width
        // less one.
        QCOMPARE(hint.right(), bar.chips()->viewport()->mapTo(&bar, QPoint(bar.chips()->viewport()->width() - 1, 0)).x());
        bar.setInputs({{}, {}, true, {}, true});
        QVERIFY(!bar.chips()->isVisible());
        // The phone form gives no all-clear text, while the wide form with nothing waiting does.
        QCOMPARE(bar.note(), QString());
    }

    void toolbarForms()
    {
        auto *owned = new BookingCalendarToolbar;
        BookingCalendarToolbar &bar = *owned;
        BookingCalendarToolbar::State state;
        state.title = u"2025年3月10日 – 16日"_s;
        state.todayEnabled = false;
        bar.setState(state);
        const auto window = windowFor(owned, 1000, 80);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(checkLayout(window.get(), u"toolbar-wide"_s));
        QVERIFY(!bar.todayButton()->isEnabled());
        // The step and today tooltips follow the mode: weeks here, days once the state below
        // switches to day mode.
        QVERIFY(bar.previousButton()->toolTip().contains(u"上一週"_s));
        QVERIFY(bar.todayButton()->toolTip().contains(u"回到本週"_s));
        QVERIFY(!bar.weekButton()->icon().isNull());
        QCOMPARE(bar.optionsButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(bar.optionsButton()->text(), u"顯示"_s);
        QVERIFY(!bar.optionsButton()->hasDot());

        QSignalSpy steps(&bar, &BookingCalendarToolbar::stepRequested);
        QSignalSpy modes(&bar, &BookingCalendarToolbar::modeRequested);
        bar.nextButton()->click();
        bar.weekButton()->click(); // already shown: nothing
        bar.dayButton()->click();
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps[0][0].toInt(), 1);
        QCOMPARE(modes.size(), 1);
        QCOMPARE(modes[0][0].value<CalendarMode>(), CalendarMode::day);
        // A click only asks for a mode. The checked button follows the state, so week stays
        // checked until setState passes in the new mode.
        QVERIFY(bar.weekButton()->isChecked());

        state.mode = CalendarMode::day;
        state.todayEnabled = true;
        state.loading = true;
        state.showCancelled = true;
        bar.setState(state);
        QVERIFY(bar.todayButton()->isEnabled());
        QVERIFY(bar.nextButton()->toolTip().contains(u"下一天"_s));
        QVERIFY(bar.titleButton()->isLoading());
        QVERIFY(!bar.refreshButton()->isEnabled());
        // Showing cancelled bookings is enough to count as a filter, which changes the label and
        // adds the dot.
        QCOMPARE(bar.optionsButton()->text(), u"篩選中"_s);
        QVERIFY(bar.optionsButton()->hasDot());

        // Compact: no view icons, the options as an icon with its tooltip.
        bar.setForm(BookingCalendarToolbar::Form::compact);
        // setForm is called without a new setState, so the forms change the look of the state
        // already held.
        QVERIFY(bar.weekButton()->icon().isNull());
        QCOMPARE(bar.optionsButton()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(bar.optionsButton()->toolTip().contains(u"顯示選項"_s));
        // Phone: the title on a line of its own under the buttons.
        bar.setForm(BookingCalendarToolbar::Form::phone);
        window->resize(360, 100);
        QCoreApplication::processEvents();
        // The title's position is compared with the geometry of the box around the buttons, which
        // works while both share one parent.
        QVERIFY(bar.titleButton()->y() >= bar.previousButton()->parentWidget()->geometry().bottom());
    }

    void optionsMenu_data()
    {
        QTest::addColumn<QList<ResourceType>>("choices");
        QTest::addColumn<QStringList>("items");
        // With a single resource type there is nothing to filter by, so the menu holds the
        // cancelled toggle alone. Two types add a heading, the "all" entry and one entry per type.
        QTest::addRow("one type") << QList<ResourceType>{ResourceType::staff} << QStringList{u"顯示已取消／拒絕／逾期"_s};
        QTest::addRow("staff and rooms") << QList<ResourceType>{ResourceType::staff, ResourceType::room}
                                         << QStringList{u"顯示已取消／拒絕／逾期"_s, u"日檢視顯示的資源"_s, u"全部"_s,
                                                        u"人員"_s, u"包廂"_s};
    }

    void optionsMenu()
    {
        QFETCH(QList<ResourceType>, choices);
        QFETCH(QStringList, items);
        BookingCalendarToolbar bar;
        BookingCalendarToolbar::State state;
        state.typeChoices = choices;
        // A filter is set only when there is a choice, so the menu has a checked type to show.
        state.typeFilter = choices.size() > 1 ? std::optional(ResourceType::room) : std::nullopt;
        bar.setState(state);
        // The entries and their checks come from the state, so it has to be set first.
        bar.rebuildMenu();
        QStringList texts;
        // Separators have no text and are left out of the comparison.
        for (QAction *a : bar.optionsMenu()->actions())
            if (!a->text().isEmpty())
                texts << a->text();
        QCOMPARE(texts, items);
        QSignalSpy cancelled(&bar, &BookingCalendarToolbar::showCancelledChanged);
        QSignalSpy types(&bar, &BookingCalendarToolbar::typeFilterChosen);
        // Room is the filter in force, so it must be checked and "all" must not. With one type
        // neither entry exists and nothing is compared here.
        for (QAction *a : bar.optionsMenu()->actions())
            if (a->text() == u"包廂"_s || a->text() == u"全部"_s)
                QCOMPARE(a->isChecked(), a->text() == u"包廂"_s);
        for (QAction *a : bar.optionsMenu()->actions()) {
            if (a->text() == u"全部"_s)
                a->trigger();
            if (a->text() == u"顯示已取消／拒絕／逾期"_s)
                a->trigger();
        }
        QCOMPARE(cancelled.size(), 1);
        // The state started with cancelled bookings hidden, so triggering the entry asks for them
        // to be shown.
        QCOMPARE(cancelled[0][0].toBool(), true);
        QCOMPARE(types.size(), choices.size() > 1 ? 1 : 0);
        // Choosing "all" is reported as -1 in place of a type. The check is skipped for one type,
        // where the spy is empty and has no first entry.
        if (!types.isEmpty())
            QCOMPARE(types[0][0].toInt(), -1);
    }
};

QTEST_MAIN(TestBookingAgenda)
#include "tst_booking_agenda.moc"

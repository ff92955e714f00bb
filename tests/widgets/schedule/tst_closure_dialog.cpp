// The add-closure dialog as the shop hours tab opens it, against the in-memory booking back end
// over HTTP: the requests its choices make, the 62-day bound, the warning about bookings already
// in the chosen time (only the latest check answering), and what follows a save: the awaited
// alert, the snack, or the failure kept in the dialog.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "models/schedule/closure_list_state.h"
#include "widgets/schedule/booking_closures_card.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/schedule/booking_hours_tab.h"
#include "widgets/schedule/closure_dialog.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/common/callout.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <type_traits>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Monday 2025-12-01, 10:00 Taipei.
const QDateTime kNow(QDate(2025, 12, 1), QTime(2, 0), Qt::UTC);

// Builds the wall-clock time as if it were UTC, then takes off the fixed eight hours Taipei is
// ahead: 10:00 becomes 02:00 UTC. The result does not depend on the time zone of the machine that
// runs the test.
qint64 taipeiSecs(const QDate &day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch() - 8 * 3600;
}

// Text committed by the input method, as Chinese is typed.
void typeText(QWidget *field, const QString &text)
{
    field->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent() delivers before it returns, so the event can live on the stack and the caller
    // can check the field straight away.
    QApplication::sendEvent(field, &commit);
}

// Searches all descendants of `window` and returns the first open dialog of the type, or null. A
// dialog that has been answered but is still visible does not count as open. DateRangeDialog is
// judged by visibility alone, and `if constexpr` keeps the isAnswered() call from being compiled
// for it.
template <typename Dialog>
Dialog *openDialog(QWidget *window)
{
    for (Dialog *d : window->findChildren<Dialog *>()) {
        if constexpr (std::is_same_v<Dialog, DateRangeDialog>) {
            if (d->isVisible())
                return d;
        } else if (d->isVisible() && !d->isAnswered()) {
            return d;
        }
    }
    return nullptr;
}

} // namespace

// Each test seeds or scripts the back end, opens the tab, drives the dialog through the helpers,
// then compares the recorded requests with what is on screen. QObject has to stay the first base
// class, as moc requires.
class TestClosureDialog : public QObject, BookingViewFixture {
    Q_OBJECT

    BookingHoursTab *tab = nullptr;

    // The tab in a window, loaded, with the resources 3 (小美) and 5 (包廂 A).
    bool openTab(int width = 1200)
    {
        // Set before the tab is built, because the pickers are later checked to start from this
        // day, 2025-12-01.
        clock.set(kNow);
        fake->addResource({{"id", 3}, {"name", "小美"}, {"type", "staff"}, {"color", "#E91E63"}});
        fake->addResource({{"id", 5}, {"name", "包廂 A"}, {"type", "room"}, {"color", "#3F51B5"}});
        signInLoaded();
        tab = fillWindow(new BookingHoursTab(data.get(), openWindow(width, 900)));
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        // Both loads must finish before a test goes on, so that its request counts start from a
        // settled state. `closures()` is an optional: an empty list that has loaded passes, a list
        // not loaded yet does not.
        return QTest::qWaitFor([this] { return tab->shopLoaded() && tab->closures().has_value(); }, 5000);
    }

    // The dialog the header's "新增店休" opens.
    ClosureDialog *openFromHeader()
    {
        QTest::mouseClick(tab->addClosureButton(), Qt::LeftButton);
        ClosureDialog *dialog = nullptr;
        // The lambda assigns `dialog` on every poll, so the pointer is set when the wait succeeds.
        // After two seconds without a dialog the caller gets null, which is why callers verify the
        // result first.
        if (!QTest::qWaitFor([this, &dialog] { return (dialog = openDialog<ClosureDialog>(window.get())) != nullptr; }, 2000))
            return nullptr;
        return dialog;
    }

    // Checks the button before clicking, since a click on a disabled button would do nothing and
    // the test would fail later for an unclear reason. A failed QVERIFY here returns from this
    // helper only; the test is marked failed but its next lines still run.
    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The date button, and the day chosen in the picker it opens.
    void pickDay(ClosureDialog *dialog, QDate day)
    {
        click(dialog->dateButton());
        DatePickerDialog *picker = nullptr;
        // The condition is evaluated again on each try, so the assignment picks up the picker
        // whenever it appears.
        QTRY_VERIFY((picker = openDialog<DatePickerDialog>(window.get())));
        QCOMPARE(picker->today(), QDate(2025, 12, 1));
        picker->calendar()->setSelectedDate(day);
        click(buttonLabelled(picker, u"確定"_s));
        // Waits until the dialog's own choice holds the day, so callers can read texts and states
        // that depend on it.
        QTRY_VERIFY(dialog->choice().from && dialog->choice().from->date() == day);
    }

    // The date button in "連續多天", and the span chosen in the range dialog it opens.
    void pickDays(ClosureDialog *dialog, QDate first, QDate last)
    {
        click(dialog->dateButton());
        DateRangeDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<DateRangeDialog>(window.get())));
        // The selectable days run from the clock's today to the same date one year later; the days
        // the tests choose must lie between the two.
        QCOMPARE(picker->firstSelectable(), QDate(2025, 12, 1));
        QCOMPARE(picker->lastSelectable(), QDate(2026, 12, 1));
        // The first pick starts the span and the second ends it, so the order of the two calls
        // matters.
        picker->pick(first);
        picker->pick(last);
        click(picker->confirmButton());
        // Only the last day is waited for. A second call on the same dialog should therefore use a
        // different last day, or the wait would pass at once on the old choice.
        QTRY_VERIFY(dialog->choice().to && dialog->choice().to->date() == last);
    }

    void pickRange(ClosureDialog *dialog, const QString &start, const QString &end)
    {
        // Segment 1 is "some hours" and segment 0 the whole day. The segment is chosen first
        // because the range button is for a closure of some hours.
        click(dialog->timeControl()->segment(1));
        click(dialog->rangeButton());
        TimeRangeDialog *picker = nullptr;
        QTRY_VERIFY((picker = openDialog<TimeRangeDialog>(window.get())));
        picker->startField()->setText(start);
        picker->endField()->setText(end);
        click(picker->confirmButton());
        // The label joins the two times with an en dash, as in 14:00–17:00, so `start` and `end`
        // must be written the way the label shows them.
        QTRY_COMPARE(dialog->choice().range.label(), start + u"–"_s + end);
    }

    // The scope drop-down moved by the keyboard to `index` (0 全店, 1 小美, 2 包廂 A).
    void pickScope(ClosureDialog *dialog, int index)
    {
        // Each key press moves one row, and the loops end only when the current row equals
        // `index`, so `index` must be a row the box really has. With the two resources of
        // openTab() that means 0 to 2.
        QComboBox *box = dialog->scopeBox();
        box->setFocus();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // The bodies of the posts in the order they were recorded. A request without a JSON body is
    // added as an empty Json, so the size of the list is still the number of posts.
    QList<Json> closurePosts() const
    {
        QList<Json> bodies;
        for (const RecordedRequest &r : cloud->requestsFor(u"POST /v1/closures"_s))
            bodies << r.json.value_or(Json());
        return bodies;
    }

    // Used to tell whether a choice started a check for existing bookings: a higher count means a
    // request went out.
    int bookingReads() const { return cloud->count(u"GET /v1/bookings"_s); }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so every row
    // starts with its own back end.
    void init() { QVERIFY(startBookingCloud()); }

    void cleanup()
    {
        // `tab` is a raw pointer that nothing resets by itself, so it is cleared here and cannot
        // carry over into the next test.
        tab = nullptr;
        endViewFixture();
    }

    void requestBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::newRow("one whole day, the whole shop")
            << u"day"_s << uR"({"date":"2026-10-10","resource_id":null,"note":"國慶"})"_s;
        QTest::newRow("three days of some hours, one resource")
            << u"run"_s
            << uR"({"date_from":"2026-10-09","date_to":"2026-10-11","start":"14:00","end":"17:00","resource_id":3,"note":""})"_s;
        // "Several days" is on but only one day was chosen; the request falls back to the single
        // `date` form instead of `date_from` and `date_to`.
        QTest::newRow("a run without a later last day")
            << u"multi after a day"_s << uR"({"date":"2026-10-10","resource_id":null,"note":""})"_s;
    }
    // The choices as the user makes them, the request they send, and the snack after it.
    void requestBodies()
    {
        QFETCH(QString, kind);
        QVERIFY(openTab());
        ClosureDialog *dialog = openFromHeader();
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), ClosureDialog::kWidth);
        QCOMPARE(dialog->dateButton()->text(), u"選擇日期 *"_s);
        // The date is the one required choice. Without it there is nothing to add, nothing to sum
        // up and no time to look for bookings in, hence no booking request either.
        QVERIFY(!dialog->addButton()->isEnabled());
        QVERIFY(dialog->summaryText().isEmpty());
        QCOMPARE(bookingReads(), 0);

        if (kind == u"day"_s) {
            pickDay(dialog, QDate(2026, 10, 10));
            QCOMPARE(dialog->dateButton()->text(), u"2026/10/10（六）"_s);
            typeText(dialog->noteField(), u" 國慶 "_s);
            // The counter includes the spaces typed around the note: two characters and two spaces
            // make 4. The request body expects the note without them.
            QCOMPARE(dialog->noteCounter()->text(), u"4/60"_s);
            QCOMPARE(dialog->summaryText(), u"全店・10/10（六）・整天 不開放預約"_s);
        } else if (kind == u"run"_s) {
            // The mode is switched before the date is chosen, because the same date button opens
            // the range dialog in this mode and the single-day picker in the other.
            click(dialog->daysControl()->segment(1));
            QCOMPARE(dialog->dateButton()->text(), u"選擇日期範圍 *"_s);
            pickDays(dialog, QDate(2026, 10, 9), QDate(2026, 10, 11));
            // Both ends count, so 9 to 11 October is 3 days.
            QCOMPARE(dialog->dateButton()->text(), u"2026/10/09（五） – 10/11（日）（3 天）"_s);
            pickRange(dialog, u"14:00"_s, u"17:00"_s);
            QCOMPARE(dialog->rangeButton()->text(), u"14:00–17:00 不開放"_s);
            QCOMPARE(dialog->rangeHint()->text(), u"與這段時間重疊的時段（含預約前後間隔）都不會開放；範圍內每一天都套用。"_s);
            pickScope(dialog, 1);
            QCOMPARE(dialog->scopeBox()->currentText(), u"人員・小美"_s);
            QCOMPARE(dialog->scopeHint()->text(), u"只有這個資源不開放，其他照常"_s);
            QCOMPARE(dialog->summaryText(), u"小美・3 天・14:00–17:00 不開放預約"_s);
        } else {
            pickDay(dialog, QDate(2026, 10, 10));
            // Switching the mode after choosing a day keeps that day but leaves no last day. The
            // choice stays multi-day while the button, the summary and the request all treat it as
            // one day.
            click(dialog->daysControl()->segment(1));
            QVERIFY(dialog->choice().multiDay);
            QCOMPARE(dialog->dateButton()->text(), u"2026/10/10（六）"_s);
            QCOMPARE(dialog->summaryText(), u"全店・10/10（六）・整天 不開放預約"_s);
        }
        QVERIFY(dialog->addButton()->isEnabled());
        QVERIFY(checkLayout(dialog, u"closure-dialog-%1"_s.arg(QTest::currentDataTag())));

        // Taken before the save, so that a higher count afterwards shows the tab has read the
        // closures again.
        const int reads = cloud->count(u"GET /v1/closures"_s);
        QPointer<ClosureDialog> alive(dialog);
        click(dialog->addButton());
        // The QPointer turns null when the dialog is destroyed, so this waits for its real end and
        // not just for it to be hidden.
        QTRY_VERIFY(!alive);
        QFETCH(QString, body);
        // Compares the serialized text, so the order of the keys counts as well as their values.
        // If no post was made, value(0) gives an empty Json and the comparison fails without
        // reading past the list.
        QCOMPARE(QString::fromStdString(closurePosts().value(0).dump()), body);
        QCOMPARE(closurePosts().size(), 1);
        QTRY_COMPARE(snackOf(tab), u"已新增不開放時段"_s);
        QTRY_VERIFY(cloud->count(u"GET /v1/closures"_s) > reads);
        QTRY_VERIFY(tab->closures() && !tab->closures()->isEmpty());
    }

    // 61 days are accepted; 63 show the bound, keep "新增" off and start no booking check.
    void rangeLength()
    {
        QVERIFY(openTab());
        ClosureDialog *dialog = openFromHeader();
        QVERIFY(dialog);
        click(dialog->daysControl()->segment(1));
        pickDays(dialog, QDate(2026, 3, 1), QDate(2026, 4, 30));
        // March has 31 days and April 30, which gives 61 with both ends counted, one below the
        // bound.
        QCOMPARE(dialog->choice().days(), 61);
        QCOMPARE(dialog->summaryText(), u"全店・61 天・整天 不開放預約"_s);
        QVERIFY(!dialog->tooLongLine()->isVisible());
        QVERIFY(dialog->addButton()->isEnabled());
        // Waits for the check of this valid span to be recorded; the count of 1 is the baseline
        // for the span that is too long.
        QTRY_COMPARE(bookingReads(), 1);

        pickDays(dialog, QDate(2026, 1, 1), QDate(2026, 3, 4));
        // 31 days of January, 28 of February and 4 of March make 63, one above the bound.
        QCOMPARE(dialog->choice().days(), 63);
        QVERIFY(dialog->tooLongLine()->isVisible());
        QCOMPARE(dialog->tooLongLine()->text(), u"一次最多 62 天，請縮短範圍或分次新增"_s);
        QVERIFY(!dialog->addButton()->isEnabled());
        QVERIFY(dialog->summaryText().isEmpty());
        // Lets pending events run, so that a check started by mistake would have a chance to show
        // up in the count below.
        QCoreApplication::processEvents();
        QCOMPARE(bookingReads(), 1);
        QVERIFY(checkLayout(dialog, u"closure-dialog-too-long"_s));
    }

    // The bookings already in the chosen time, counted for the latest choice only.
    void existingBookings()
    {
        const QDate day(2026, 10, 10);
        // Adds one booking on the day, given its start and end as Taipei hours and minutes. An
        // empty `resource` is stored as null, a booking tied to no resource.
        const auto booking = [this, day](std::optional<qint64> resource, int h1, int m1, int h2, int m2,
                                         const char *status = "confirmed") {
            Json b{{"service_id", 1},
                   {"customer_name", "王小明"},
                   {"status", status},
                   {"start_at", taipeiSecs(day, h1, m1)},
                   {"end_at", taipeiSecs(day, h2, m2)}};
            b["resource_id"] = resource ? Json(*resource) : Json(nullptr);
            fake->addBooking(b);
        };
        // The closed time will be 09:00 to 12:00 for resource 3. The bookings sit on its edges to
        // fix how touching times, zero lengths, ended statuses and other resources are counted.
        booking(3, 8, 0, 9, 0);               // ends as the closed time starts
        booking(3, 11, 59, 13, 0);            // overlaps its end
        booking(3, 9, 0, 9, 0);               // no length, at its start
        booking(3, 12, 0, 12, 0);             // no length, at its end
        booking(3, 10, 0, 11, 0, "cancelled");
        booking(3, 10, 0, 11, 0, "rejected");
        booking(3, 10, 0, 11, 0, "expired");
        booking(5, 10, 0, 11, 0);             // another resource
        booking(std::nullopt, 10, 0, 11, 0);  // no resource
        QVERIFY(openTab());
        ClosureDialog *dialog = openFromHeader();
        QVERIFY(dialog);
        pickDay(dialog, day);
        pickRange(dialog, u"09:00"_s, u"12:00"_s);
        pickScope(dialog, 1);
        // The two are 11:59–13:00, which overlaps the last minute, and the zero-length one at
        // 09:00. The start of the closed time belongs to it and the end does not, so 08:00–09:00
        // and the zero-length booking at 12:00 stay out.
        QTRY_COMPARE(dialog->existing(), std::optional<int>(2));
        QVERIFY(dialog->warning()->isVisible());
        QVERIFY(shownTextsOf(dialog->warning())
                    .contains(u"這段時間此資源已有 2 筆預約。新增店休不會自動取消它們，請到日曆逐筆改期或取消。"_s));
        QVERIFY(checkLayout(dialog, u"closure-dialog-warning"_s));

        // A check that answers after a later change of choice is dropped.
        const int reads = bookingReads();
        // The held reply lists no bookings, so if it were taken later it would replace the right
        // count with 0 and the last checks would notice.
        cloud->script(u"GET /v1/bookings"_s, FakeReply::ok({{"items", Json::array()}}).heldUntil(u"slow"_s));
        click(dialog->timeControl()->segment(0)); // the whole day: the held check
        // A change of choice clears the old count at once, before any reply, so the warning cannot
        // describe a time that is no longer chosen.
        QVERIFY(!dialog->existing());
        QVERIFY(!dialog->warning()->isVisible());
        // The held request must reach the back end before the choice changes again; otherwise the
        // scripted reply could go to the newer check.
        QTRY_COMPARE(bookingReads(), reads + 1);
        pickScope(dialog, 0); // the whole shop, the whole day: every booking still to be served
        // All nine bookings are on this day; without the cancelled, the rejected and the expired
        // one, 6 remain. The other resource and the booking without a resource now count, because
        // the whole shop closes.
        QTRY_COMPARE(dialog->existing(), std::optional<int>(6));
        cloud->release(u"slow"_s);
        // Gives the released reply time to be delivered, so the unchanged count shows that it was
        // ignored and not merely late.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(dialog->existing(), std::optional<int>(6));
        QVERIFY(shownTextsOf(dialog->warning())
                    .contains(u"這段時間已有 6 筆預約。新增店休不會自動取消它們，請到日曆逐筆改期或取消。"_s));
    }

    void afterSaving_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("alerted"); // the count the alert shows; 0 for the snack
        QTest::newRow("the reply counts 3") << u"3"_s << 3;
        QTest::newRow("no count, none found") << u"none"_s << 0;
        // Here the count in the alert has to come from the dialog's own check made before the
        // save.
        QTest::newRow("no count, one found before") << u"found"_s << 1;
        // -1 marks the row where the dialog stays open with the error; the test branches on the
        // sign.
        QTest::newRow("the post fails") << u"fails"_s << -1;
    }
    // After "新增": the alert (waited for until "知道了"), the snack, or the failure in the dialog.
    void afterSaving()
    {
        QFETCH(QString, reply);
        QFETCH(int, alerted);
        const QDate day(2026, 10, 10);
        // Only this row needs a booking: 10:00–11:00 lies inside the whole day that is chosen
        // below, so the check finds exactly one.
        if (reply == u"found"_s)
            fake->addBooking({{"service_id", 1}, {"resource_id", 3}, {"customer_name", "王小明"},
                              {"start_at", taipeiSecs(day, 10, 0)}, {"end_at", taipeiSecs(day, 11, 0)}});
        QVERIFY(openTab());
        if (reply == u"3"_s)
            cloud->script(u"POST /v1/closures"_s, FakeReply::ok({{"items", Json::array()}, {"affected_bookings", 3}}).afterWorkDone());
        else if (reply == u"fails"_s)
            cloud->script(u"POST /v1/closures"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        else
            cloud->script(u"POST /v1/closures"_s, FakeReply::ok({{"items", Json::array()}}).afterWorkDone());

        ClosureDialog *dialog = openFromHeader();
        QVERIFY(dialog);
        pickDay(dialog, day);
        typeText(dialog->noteField(), u"盤點"_s);
        // The check must have answered before the save, as its count of 1 is what the alert shows
        // when the reply carries none.
        if (reply == u"found"_s)
            QTRY_COMPARE(dialog->existing(), std::optional<int>(1));
        QPointer<ClosureDialog> alive(dialog);
        click(dialog->addButton());

        if (alerted < 0) {
            // From here on the failed save must leave everything as it was entered, with both
            // buttons usable, so that the user can try again or give up.
            QTRY_VERIFY(dialog->errorText().has_value());
            QVERIFY(alive && dialog->isVisible());
            QCOMPARE(*dialog->errorText(), u"資料庫忙碌"_s);
            QVERIFY(dialog->errorBox()->isVisible());
            QVERIFY(!dialog->isSaving());
            QCOMPARE(dialog->dateButton()->text(), u"2026/10/10（六）"_s);
            QCOMPARE(dialog->noteField()->text(), u"盤點"_s);
            QVERIFY(dialog->addButton()->isEnabled());
            QVERIFY(dialog->cancelButton()->isEnabled());
            QVERIFY(checkLayout(dialog, u"closure-dialog-failed"_s));
            click(dialog->cancelButton());
            QTRY_VERIFY(!alive);
            return;
        }
        QTRY_VERIFY(!alive);
        if (alerted == 0) {
            QTRY_COMPARE(snackOf(tab), u"已新增不開放時段"_s);
            QVERIFY(!openDialog<BookingChoiceDialog>(window.get()));
            return;
        }
        BookingChoiceDialog *alert = nullptr;
        QTRY_VERIFY((alert = openDialog<BookingChoiceDialog>(window.get())));
        // The heading is accepted either as a text inside the alert or as its window title.
        QVERIFY(shownTextsOf(alert).contains(u"已新增，但範圍內有預約"_s) || alert->windowTitle() == u"已新增，但範圍內有預約"_s);
        QVERIFY(shownTextsOf(alert).contains(
            u"這段時間內已經有 %1 筆有效預約。新增店休不會自動取消它們，請到「預約日曆」或「預約清單」逐筆聯絡顧客改期或取消。"_s.arg(alerted)));
        // The alert takes the place of the snack; the two are not shown together.
        QVERIFY(snackOf(tab) != u"已新增不開放時段"_s);
        QVERIFY(checkLayout(alert, u"closure-alert"_s));
        // The tab's own reload waits for the alert to close.
        const int reads = cloud->count(u"GET /v1/closures"_s);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // Read just before the alert is answered. The check below needs a higher count, so a read
        // made while the alert was open cannot satisfy it.
        const int whileOpen = cloud->count(u"GET /v1/closures"_s);
        click(buttonLabelled(alert, u"知道了"_s));
        QTRY_VERIFY(!openDialog<BookingChoiceDialog>(window.get()));
        QTRY_VERIFY(cloud->count(u"GET /v1/closures"_s) > whileOpen);
        QVERIFY(whileOpen >= reads);
    }

    // The card's empty state opens the same dialog; "取消" adds nothing.
    void fromTheEmptyState()
    {
        QVERIFY(openTab(900));
        // The cast gives null if the widget is of another class, which the next line catches
        // before shows() is called.
        auto *card = qobject_cast<BookingClosuresCard *>(tab->closuresCard());
        QVERIFY(card);
        // No closure was seeded, so the loaded list is empty and the card must settle on its empty
        // state.
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::empty);
        // The empty state's button, once the card has laid its content out.
        QAbstractButton *add = nullptr;
        QTRY_VERIFY((add = buttonLabelled(card, u"新增店休"_s)));
        click(add);
        ClosureDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<ClosureDialog>(window.get())));
        QVERIFY(checkLayout(window.get(), u"closure-empty-900"_s));
        QVERIFY(checkLayout(dialog, u"closure-dialog-900"_s));
        QPointer<ClosureDialog> alive(dialog);
        click(dialog->cancelButton());
        QTRY_VERIFY(!alive);
        QCOMPARE(closurePosts().size(), 0);
        QVERIFY(snackOf(tab).isEmpty());
    }

    // The tab goes while the save runs: the dialog still ends, and nothing is shown afterwards.
    void tabGoesWhileSaving()
    {
        QVERIFY(openTab());
        // The reply is held to keep the save running. It counts 2 bookings, which would normally
        // raise the alert, so the missing alert at the end means something.
        cloud->script(u"POST /v1/closures"_s, FakeReply::ok({{"items", Json::array()}, {"affected_bookings", 2}})
                                                  .heldUntil(u"post"_s)
                                                  .afterWorkDone());
        ClosureDialog *dialog = openFromHeader();
        QVERIFY(dialog);
        pickDay(dialog, QDate(2026, 10, 10));
        QPointer<ClosureDialog> alive(dialog);
        click(dialog->addButton());
        // The request must have arrived before the tab is deleted; only then is the save really
        // under way.
        QTRY_COMPARE(closurePosts().size(), 1);
        QVERIFY(dialog->isSaving());
        // While the save runs the dialog cannot be left: "取消" is off and Escape has no effect.
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(alive && dialog->isVisible());
        // Deleted before the reply is released, so the save finishes with no tab to report to. The
        // pointer is cleared because the test goes on.
        delete tab;
        tab = nullptr;
        cloud->release(u"post"_s);
        QTRY_VERIFY(!alive);
        QCoreApplication::processEvents();
        QVERIFY(!openDialog<BookingChoiceDialog>(window.get()));
        // Looks in the window, since the tab that would have shown the snack is gone.
        QVERIFY(snackOf(window.get()).isEmpty());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included below it.
QTEST_MAIN(TestClosureDialog)
#include "tst_closure_dialog.moc"

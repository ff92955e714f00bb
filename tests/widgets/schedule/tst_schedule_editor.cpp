// The schedule editor over a controller, in a window, driven through its own controls and the
// dialogs they open: rule sets, day switches, ranges, copying, special days, the month preview
// and its day sheet, and the host's switch that stops editing.
#include "layout_check.h"
#include "manual_clock.h"
#include "models/booking/booking_models.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_month_grid.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/common/callout.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toast_host.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A calendar day is held as its midnight in UTC, the form in which the draft's periods and special
// days are compared here.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// Joins the ranges' labels with blanks, so a whole day can be compared as one string; a day
// without ranges gives an empty string.
QString labels(const QList<TimeRange> &list)
{
    QStringList out;
    for (const TimeRange &r : list)
        out << r.label();
    return out.join(u' ');
}

// Finds a dialog of the given type that is visible and still waits for its answer. An answered
// dialog can remain a child of the window for a while, and without the check on isAnswered() a
// test could act on it again. Null means none yet, which lets the callers poll.
template <typename Dialog>
Dialog *openDialog(QWidget *window)
{
    for (Dialog *d : window->findChildren<Dialog *>())
        if (d->isVisible() && !d->isAnswered())
            return d;
    return nullptr;
}

// Gives the message of the toast on show, or an empty string if there is no host or nothing is
// showing, so it can be polled without a null check.
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w);
    return host && host->isShowing() ? host->message() : QString();
}

} // namespace

// Each test gets a fresh controller and builds the editor over it with open(). It changes the
// draft through the controller or through the editor's controls, then checks both the draft and
// what the editor shows. The fixed clock decides what counts as today, expired or past.
class TstScheduleEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // The editor keeps working with this controller through a plain pointer, so the controller has
    // to outlive the window that holds the editor.
    std::unique_ptr<ScheduleController> controller;
    ManualClock clock{QDateTime(QDate(2026, 7, 10), QTime(4, 0), Qt::UTC)}; // Friday 12:00 in Taipei
    QPointer<ScheduleEditor> editor;

    // Builds a new window around a new editor, over whatever draft the controller holds by then.
    // The width decides between the wide and the narrow layout: the default of 1100 gives the wide
    // one, 800 the narrow one.
    ScheduleEditor *open(int width = 1100)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *v = new QVBoxLayout(window.get());
        // As the hosts place it: in a scrolled page.
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        v->addWidget(scroll);
        // The editor starts without a parent; setWidget() below hands it to the scroll area, and
        // it is deleted with the window. The QPointer then clears itself.
        editor = new ScheduleEditor(controller.get(), &clock);
        editor->setPreviewTitle(u"月曆預覽"_s);
        scroll->setWidget(editor);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return editor;
    }

    // Looks a control up by its object name, as a button unless another type is given, and gives
    // null if there is none. Tests call it again after a change rather than keep the pointer,
    // because the editor may have built a new view by then.
    template <typename T = QAbstractButton>
    T *part(const QString &name) const
    {
        return editor->findChild<T *>(name);
    }

    // A failed check returns from this helper alone: the test is marked as failed, but the calling
    // slot goes on with its next line.
    void click(const QString &name)
    {
        QAbstractButton *button = part(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A reference to the live draft, not a snapshot. References taken into its lists hold only
    // until a change adds or removes entries.
    const ScheduleDraft &draft() const { return controller->draft(); }

    // Waits for a range dialog, fills both fields and confirms. It does not wait for the result to
    // reach the draft, so the caller has to poll for that.
    void answerRange(const QString &start, const QString &end)
    {
        TimeRangeDialog *dialog = nullptr;
        // The assignment sits inside the polled expression, so the search is repeated until a
        // dialog turns up or the time runs out.
        QTRY_VERIFY((dialog = openDialog<TimeRangeDialog>(window.get())));
        dialog->startField()->setText(start);
        dialog->endField()->setText(end);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }

    // Returns the first text in the callout that is not empty. The callout must exist, as the
    // lookup is not checked.
    QString calloutText(const QString &name) const
    {
        for (KitText *t : part<Callout>(name)->findChildren<KitText *>())
            if (!t->text().isEmpty())
                return t->text();
        return {};
    }

    // The scrolled page takes the editor's new height once the pending layout requests have run.
    bool laidOut(const QString &name)
    {
        // Up to 100 waits of 10 ms, about one second. The loop ends early once no issue is left;
        // after that checkLayout() reports whatever remains.
        for (int i = 0; i < 100 && !layoutIssues(window.get()).isEmpty(); ++i)
            QTest::qWait(10);
        return checkLayout(window.get(), name);
    }

    // Triggers an entry of a rule set's menu, found by its data and not by its visible text. Sets
    // count from 1 here as in the object names, so set 2 is ruleSets[1] in the draft.
    void menu(int set, const QString &value)
    {
        auto *more = part<QToolButton>(u"set-"_s + QString::number(set) + u"-more"_s);
        QVERIFY(more && more->menu());
        for (QAction *action : more->menu()->actions())
            if (action->data().toString() == value) {
                // Returns at once, since the triggered action may change the draft and with it the
                // menu this loop walks over.
                action->trigger();
                return;
            }
        QFAIL(qPrintable(value));
    }

private Q_SLOTS:
    void init() { controller = std::make_unique<ScheduleController>(); }
    // The window goes first because the editor inside it still points to the controller.
    void cleanup()
    {
        window.reset();
        controller.reset();
    }

    void ruleSetsTemplatesAndOverlapWarnings()
    {
        QVERIFY(open());
        QVERIFY(editor->isWide());
        QCOMPARE(editor->previewBox()->width(), ScheduleEditor::kPreviewWidth);
        QVERIFY(part<QWidget>(u"weekly-empty-hint"_s));
        QCOMPARE(part<QPushButton>(u"add-rule-set"_s)->text(), u"新增週期規則"_s);

        click(u"add-rule-set"_s);
        QCOMPARE(draft().ruleSets.size(), 1);
        // Used only before the next click, which adds a second set and may move the list's entries
        // in memory.
        const ScheduleRuleSet &first = draft().ruleSets[0];
        QVERIFY(!first.validFrom && !first.validTo);
        // Day 0 is Sunday, so Monday to Friday get 10:00–18:00 and the weekend stays empty.
        for (int dow = 0; dow < 7; ++dow)
            QCOMPARE(labels(first.days[dow]), dow >= 1 && dow <= 5 ? u"10:00–18:00"_s : QString());
        QCOMPARE(part<QPushButton>(u"add-rule-set"_s)->text(), u"新增一組週期規則（指定期間）"_s);
        QCOMPARE(part<QPushButton>(u"set-1-period"_s)->text(), u"不限期間（長期有效）"_s);

        click(u"add-rule-set"_s);
        // A further set starts today by the test's clock and ends 30 days later: July 10 + 30 days
        // is August 9. It takes over the weekly hours of the first set.
        QCOMPARE(draft().ruleSets[1].validFrom, std::optional<QDateTime>(day(2026, 7, 10)));
        QCOMPARE(draft().ruleSets[1].validTo, std::optional<QDateTime>(day(2026, 8, 9)));
        QCOMPARE(draft().ruleSets[1].days, draft().ruleSets[0].days);
        QVERIFY(!part<QWidget>(u"set-2-warning"_s));

        // Set 2 July 1–31 and set 3 July 31 – August 31 warn about each other; set 1 never.
        controller->update([](ScheduleDraft &d) {
            // July 31 is the last day of set 2 and the first of set 3. This one shared day is
            // enough for the warning, as both ends of a period count as part of it.
            d.ruleSets[1].validFrom = day(2026, 7, 1);
            d.ruleSets[1].validTo = day(2026, 7, 31);
            ScheduleRuleSet third;
            third.validFrom = day(2026, 7, 31);
            third.validTo = day(2026, 8, 31);
            d.ruleSets << third;
        });
        QVERIFY(!part<QWidget>(u"set-1-warning"_s));
        QCOMPARE(calloutText(u"set-2-warning"_s),
                 u"與週期規則 3 的期間重疊：重疊的日子兩組時段都會生效（合併）。"_s);
        QCOMPARE(calloutText(u"set-3-warning"_s),
                 u"與週期規則 2 的期間重疊：重疊的日子兩組時段都會生效（合併）。"_s);
        QVERIFY(laidOut(u"schedule-editor-sets"_s));

        // The split template keeps the period and leaves Sunday empty.
        menu(2, u"split"_s);
        // Read only until the duplicate below is added, for the same reason as the reference to
        // the first set.
        const ScheduleRuleSet &second = draft().ruleSets[1];
        QCOMPARE(second.validFrom, std::optional<QDateTime>(day(2026, 7, 1)));
        QCOMPARE(second.validTo, std::optional<QDateTime>(day(2026, 7, 31)));
        QVERIFY(second.days[0].isEmpty());
        QCOMPARE(labels(second.days[6]), u"10:00–12:00 13:00–18:00"_s);

        // Duplicate, make unlimited, delete.
        menu(2, u"dup"_s);
        // The copy lands right after its original, at index 2, and pushes the August set to index
        // 3. It gets a serial of its own, so the two sets stay distinguishable although their
        // hours are equal.
        QCOMPARE(draft().ruleSets.size(), 4);
        QCOMPARE(draft().ruleSets[2].days, draft().ruleSets[1].days);
        QVERIFY(draft().ruleSets[2].serial != draft().ruleSets[1].serial);
        // Set 3 is now the copy, so the next two menu calls change and then delete that one and
        // leave the original alone.
        menu(3, u"unlimited"_s);
        QVERIFY(!draft().ruleSets[2].validFrom && !draft().ruleSets[2].validTo);
        menu(3, u"delete"_s);
        QCOMPARE(draft().ruleSets.size(), 3);

        // An expired set says so; the period chip opens the range picker within its bounds.
        controller->update([](ScheduleDraft &d) { d.ruleSets[1].validTo = day(2026, 7, 9); });
        // The last valid day is July 9, the day before the clock's today, so the period is over.
        QVERIFY(part<QWidget>(u"set-2-expired"_s));
        click(u"set-2-period"_s);
        DateRangeDialog *picker = nullptr;
        QTRY_VERIFY((picker = window->findChild<DateRangeDialog *>(u"period-picker"_s)));
        QCOMPARE(picker->windowTitle(), u"這組規則的有效區間"_s);
        QCOMPARE(picker->confirmButton()->text(), u"套用"_s);
        QCOMPARE(picker->firstSelectable(), QDate(2025, 1, 1));
        QCOMPARE(picker->lastSelectable(), QDate(2029, 12, 31));
        QCOMPARE(picker->start(), QDate(2026, 7, 1));
        QCOMPARE(picker->end(), QDate(2026, 7, 9));
        // The first pick begins a new range in place of July 1–9 and the second one closes it.
        picker->pick(QDate(2026, 9, 1));
        picker->pick(QDate(2026, 9, 30));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QCOMPARE(draft().ruleSets[1].validFrom, std::optional<QDateTime>(day(2026, 9, 1)));
        QCOMPARE(draft().ruleSets[1].validTo, std::optional<QDateTime>(day(2026, 9, 30)));
    }

    void daySwitchesRangesAndCopying()
    {
        // The draft is filled before open(), so the editor is built from existing sets. Set 1 has
        // a Monday and a split Thursday, set 2 just a Saturday, and set 3 nothing.
        controller->update([](ScheduleDraft &d) {
            ScheduleRuleSet set;
            set.days[1] = {{600, 720}};
            set.days[4] = {{540, 720}, {780, 1080}};
            d.ruleSets << set << ScheduleRuleSet{} << ScheduleRuleSet{};
            d.ruleSets[1].days[6] = {{600, 960}};
        });
        QVERIFY(open());

        // Thursday off and on again restores its two ranges.
        QCOMPARE(part(u"set-1-day-4-switch"_s)->toolTip(), u"開放（點擊改為不開放）"_s);
        // Switching off empties the day in the draft, so the two ranges that come back must have
        // been remembered outside it.
        click(u"set-1-day-4-switch"_s);
        QVERIFY(draft().ruleSets[0].days[4].isEmpty());
        QCOMPARE(part(u"set-1-day-4-switch"_s)->toolTip(), u"不開放（點擊開放）"_s);
        click(u"set-1-day-4-switch"_s);
        QCOMPARE(labels(draft().ruleSets[0].days[4]), u"09:00–12:00 13:00–18:00"_s);
        // Monday of a set where only Saturday has ranges copies Saturday's; an empty set's day 10–18.
        click(u"set-2-day-1-switch"_s);
        // 600–960 is 10:00–16:00, the hours of the set's Saturday. The 10:00–18:00 default applies
        // when the set has no day to copy from.
        QCOMPARE(labels(draft().ruleSets[1].days[1]), u"10:00–16:00"_s);
        click(u"set-3-day-3-switch"_s);
        QCOMPARE(labels(draft().ruleSets[2].days[3]), u"10:00–18:00"_s);
        // By keyboard: Space flips the switch, which keeps the focus in the new view.
        window->activateWindow();
        part(u"set-3-day-3-switch"_s)->setFocus();
        QTest::keyClick(part(u"set-3-day-3-switch"_s), Qt::Key_Space);
        QVERIFY(draft().ruleSets[2].days[3].isEmpty());
        QCOMPARE(QApplication::focusWidget(), part<QWidget>(u"set-3-day-3-switch"_s));
        // The second key goes to whatever holds the focus now. It proves that the focused switch
        // is the one in use and not a leftover of the earlier view.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(labels(draft().ruleSets[2].days[3]), u"10:00–18:00"_s);

        // "再加一段" after 12:00 suggests 13:00–15:00, against the day's ranges.
        click(u"set-1-day-1-add"_s);
        TimeRangeDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<TimeRangeDialog>(window.get())));
        QCOMPARE(dialog->windowTitle(), u"新增時段"_s);
        QCOMPARE(dialog->startField()->text(), u"13:00"_s);
        QCOMPARE(dialog->endField()->text(), u"15:00"_s);
        QVERIFY(!dialog->deleteButton());
        // With the end still at 15:00, a start of 11:00 cuts into 10:00–12:00. The message shows
        // at once, before confirming is tried.
        dialog->startField()->setText(u"11:00"_s);
        QCOMPARE(dialog->problemLine()->text(), u"與同一天的 10:00–12:00 重疊"_s);
        dialog->startField()->setText(u"14:00"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(labels(draft().ruleSets[0].days[1]), u"10:00–12:00 14:00–15:00"_s);

        // A chip edits its range; the delete marker removes it; a dismissed dialog changes nothing.
        QTest::mouseClick(part<QWidget>(u"set-1-day-1-chip-1"_s)->findChild<QPushButton *>(), Qt::LeftButton);
        // Chips count from 0, so chip 1 is the second range, 14:00–15:00.
        QTRY_VERIFY((dialog = openDialog<TimeRangeDialog>(window.get())));
        QCOMPARE(dialog->windowTitle(), u"修改時段"_s);
        dialog->reject();
        // Waits until the rejected dialog no longer counts as open; otherwise the next search
        // could return it instead of the new one.
        QTRY_VERIFY(!openDialog<TimeRangeDialog>(window.get()));
        QCOMPARE(labels(draft().ruleSets[0].days[1]), u"10:00–12:00 14:00–15:00"_s);
        QTest::mouseClick(part<QWidget>(u"set-1-day-1-chip-1"_s)->findChild<QPushButton *>(), Qt::LeftButton);
        QTRY_VERIFY((dialog = openDialog<TimeRangeDialog>(window.get())));
        // The delete button is there because an existing range is being edited; the dialog for a
        // new range had none.
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QTRY_COMPARE(labels(draft().ruleSets[0].days[1]), u"10:00–12:00"_s);

        // Copying Monday onto Thursday and Tuesday, in that order.
        click(u"set-1-day-1-copy"_s);
        CopyDaysDialog *copy = nullptr;
        QTRY_VERIFY((copy = openDialog<CopyDaysDialog>(window.get())));
        QTest::mouseClick(copy->dayChip(4), Qt::LeftButton);
        QTest::mouseClick(copy->dayChip(2), Qt::LeftButton);
        QTest::mouseClick(copy->confirmButton(), Qt::LeftButton);
        // The snack names the days in the order they were clicked, Thursday before Tuesday.
        QTRY_COMPARE(snackOf(editor), u"已套用到 週四、週二"_s);
        // The copy replaces Thursday's 09:00–12:00 and 13:00–18:00; it does not merge with them.
        QCOMPARE(labels(draft().ruleSets[0].days[4]), u"10:00–12:00"_s);
        QCOMPARE(labels(draft().ruleSets[0].days[2]), u"10:00–12:00"_s);

        // A reset forgets what was remembered: the three unlimited sets come back as one, whose
        // Thursday, switched on, takes Wednesday's ranges rather than the 10:00–12:00 it had.
        click(u"set-1-day-4-switch"_s);
        // Feeds the controller its own items, so the content stays while the sets are built anew.
        // Wednesday's 10:00–18:00 comes from the former set 3.
        controller->reset(controller->items());
        QCOMPARE(draft().ruleSets.size(), 1);
        QCOMPARE(labels(draft().ruleSets[0].days[3]), u"10:00–18:00"_s);
        click(u"set-1-day-4-switch"_s);
        QCOMPARE(labels(draft().ruleSets[0].days[4]), u"10:00–18:00"_s);
    }

    void problemsAreShownNotRefused()
    {
        // Tuesday's first two ranges, 540–720 and 660–780, share 11:00–12:00, while 900–960 stands
        // apart. The special day is marked as open but has no ranges. The draft accepts both, and
        // the editor shows the problems beside the entries.
        controller->update([](ScheduleDraft &d) {
            ScheduleRuleSet set;
            set.days[2] = {{540, 720}, {660, 780}, {900, 960}};
            d.ruleSets << set;
            d.overrides << ScheduleOverride{day(2026, 7, 20), false, {}};
        });
        QVERIFY(open());
        QCOMPARE(part<KitText>(u"set-1-day-2-problem"_s)->text(), u"09:00–12:00 與 11:00–13:00 重疊"_s);
        QCOMPARE(part<KitText>(u"special-2026-07-20-problem"_s)->text(), u"請新增時段，或改為公休"_s);
        QVERIFY(laidOut(u"schedule-editor-problems"_s));
    }

    void specialDays()
    {
        controller->update([](ScheduleDraft &d) {
            ScheduleRuleSet set;
            for (int dow = 1; dow <= 5; ++dow)
                set.days[dow] = {{600, 1080}};
            d.ruleSets << set;
            // The later date is added first on purpose of the order check below, and July 1 lies
            // before the clock's July 10, so its row is marked as past.
            d.overrides << ScheduleOverride{day(2026, 10, 10), true, {}} << ScheduleOverride{day(2026, 7, 1), true, {}};
        });
        QVERIFY(open());
        QCOMPARE(part<KitText>(u"special-2026-07-01-date"_s)->text(), u"2026/07/01（三）・已過"_s);
        QCOMPARE(part<KitText>(u"special-2026-10-10-date"_s)->text(), u"2026/10/10（六）"_s);

        // Opens the date picker, checks where it starts and chooses a date. The picker starts on
        // today each time, not on the date chosen last. As a failed check leaves just the lambda,
        // callers still verify the outcome themselves.
        const auto pick = [this](QDate date) {
            click(u"add-special"_s);
            DatePickerDialog *picker = nullptr;
            QTRY_VERIFY((picker = openDialog<DatePickerDialog>(window.get())));
            QCOMPARE(picker->windowTitle(), u"選擇特別日"_s);
            QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 7, 10));
            QCOMPARE(picker->today(), QDate(2026, 7, 10));
            QCOMPARE(picker->calendar()->minimumDate(), QDate(2025, 1, 1));
            QCOMPARE(picker->calendar()->maximumDate(), QDate(2029, 12, 31));
            picker->choose(date);
        };
        // A weekday with hours: a closed day. A Sunday without: open 10:00–18:00.
        pick(QDate(2026, 7, 14));
        QTRY_VERIFY(draft().overrideOn(day(2026, 7, 14)));
        // July 14, 2026 is a Tuesday, which has weekly hours, so the new special day starts as
        // closed.
        QVERIFY(draft().overrideOn(day(2026, 7, 14))->closed);
        pick(QDate(2026, 7, 19));
        QTRY_VERIFY(draft().overrideOn(day(2026, 7, 19)));
        QVERIFY(!draft().overrideOn(day(2026, 7, 19))->closed);
        QCOMPARE(labels(draft().overrideOn(day(2026, 7, 19))->ranges), u"10:00–18:00"_s);
        // October 10 was put in before July 1, yet July 1 comes first.
        QCOMPARE(draft().overrides.first().date, day(2026, 7, 1)); // in date order
        // Already a special day: only the snack.
        const QString before = controller->draft().signature();
        pick(QDate(2026, 10, 10));
        QTRY_COMPARE(snackOf(editor), u"2026/10/10（六） 已經是特別日，可直接在清單中修改"_s);
        // The signature stands for the draft's content, so an equal one shows that the existing
        // October 10 was left as it was.
        QCOMPARE(controller->draft().signature(), before);

        // The segments: own hours keeps stored ranges, or adds 10:00–18:00.
        auto *segments = part<SegmentedControl>(u"special-2026-07-14-segments"_s);
        // Segment 0 means closed and segment 1 own hours, matching the closed day picked above.
        QCOMPARE(segments->currentIndex(), 0);
        QTest::mouseClick(segments->segment(1), Qt::LeftButton);
        QVERIFY(!draft().overrideOn(day(2026, 7, 14))->closed);
        // This day was created closed and has no stored ranges, so opening it fills in
        // 10:00–18:00.
        QCOMPARE(labels(draft().overrideOn(day(2026, 7, 14))->ranges), u"10:00–18:00"_s);
        click(u"special-2026-07-14-add"_s);
        answerRange(u"19:00"_s, u"21:00"_s);
        QTRY_COMPARE(labels(draft().overrideOn(day(2026, 7, 14))->ranges), u"10:00–18:00 19:00–21:00"_s);
        // The segments are looked up again, since the added range may have replaced the row that
        // the earlier pointer belongs to.
        QTest::mouseClick(part<SegmentedControl>(u"special-2026-07-14-segments"_s)->segment(0), Qt::LeftButton);
        QVERIFY(draft().overrideOn(day(2026, 7, 14))->closed);
        QCOMPARE(draft().overrideOn(day(2026, 7, 14))->ranges.size(), 2); // kept, ignored
        click(u"special-2026-07-14-remove"_s);
        QVERIFY(!draft().overrideOn(day(2026, 7, 14)));
    }

    void previewAndDaySheet()
    {
        QVERIFY(open());
        // An empty service schedule.
        QCOMPARE(part<KitText>(u"preview-summary"_s)->text(), u"這個月有 0 天開放。點日期可設為特別日（不含店休）。"_s);
        // Without rules the legend has four entries. When an empty schedule means unrestricted, it
        // shrinks to a single one.
        QList<KitText *> legend = part<QWidget>(u"preview-legend"_s)->findChildren<KitText *>(u"legend-entry"_s);
        QCOMPARE(legend.size(), 4);
        QCOMPARE(legend.last()->text(), u"未開放"_s);
        // cellOf() takes the day of the shown month, so 10 is July 10, the clock's today.
        QCOMPARE(editor->previewGrid()->cellOf(10)->height(), ScheduleEditor::kPreviewRowHeight);
        QCOMPARE(editor->previewGrid()->cellOf(10)->property("tip").toString(), u"7/10（五）：沒有可預約時段（沒有規則涵蓋這天）"_s);

        controller->update([](ScheduleDraft &d) {
            ScheduleRuleSet set;
            for (int dow = 1; dow <= 5; ++dow)
                set.days[dow] = {{600, 1080}};
            d.ruleSets << set;
        });
        // July 2026 has 31 days, of which four Saturdays and four Sundays have no hours: 31 − 8 =
        // 23. The summary follows the change to the draft without reopening the editor.
        QCOMPARE(part<KitText>(u"preview-summary"_s)->text(), u"這個月有 23 天開放。點日期可設為特別日（不含店休）。"_s);
        QCOMPARE(editor->previewGrid()->cellOf(13)->property("tip").toString(), u"7/13（一）：每週規則：10:00–18:00"_s);

        // "這天改用其他時段" on Monday 13th, answered 11:00–17:00; no "移除特別日" before.
        QTest::mouseClick(editor->previewGrid()->cellOf(13), Qt::LeftButton);
        ScheduleDaySheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openDialog<ScheduleDaySheet>(window.get())));
        QVERIFY(checkLayout(sheet, u"schedule-day-sheet"_s));
        QVERIFY(sheet->width() <= ScheduleDaySheet::kMaxWidth);
        QCOMPARE(sheet->windowTitle(), u"2026/07/13（一）"_s);
        // option() gives null for a choice the sheet does not offer; there is no special day to
        // remove yet.
        QVERIFY(!sheet->option(u"remove"_s));
        QTest::mouseClick(sheet->option(u"custom"_s), Qt::LeftButton);
        TimeRangeDialog *dialog = nullptr;
        // The sheet's answer leads on to a second dialog, which is waited for in its own right and
        // starts from the day's weekly hours.
        QTRY_VERIFY((dialog = openDialog<TimeRangeDialog>(window.get())));
        QCOMPARE(dialog->windowTitle(), u"7/13（一） 的時段"_s);
        QCOMPARE(dialog->startField()->text(), u"10:00"_s);
        dialog->startField()->setText(u"11:00"_s);
        dialog->endField()->setText(u"17:00"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The special day is polled for first; the two checks after it read through the returned
        // pointer.
        QTRY_VERIFY(draft().overrideOn(day(2026, 7, 13)));
        QVERIFY(!draft().overrideOn(day(2026, 7, 13))->closed);
        QCOMPARE(labels(draft().overrideOn(day(2026, 7, 13))->ranges), u"11:00–17:00"_s);

        // On a special day the sheet offers removal; "這天公休" replaces it with a closed day.
        QTest::mouseClick(editor->previewGrid()->cellOf(13), Qt::LeftButton);
        QTRY_VERIFY((sheet = openDialog<ScheduleDaySheet>(window.get())));
        QVERIFY(sheet->option(u"remove"_s));
        QTest::mouseClick(sheet->option(u"closed"_s), Qt::LeftButton);
        QTRY_VERIFY(draft().overrideOn(day(2026, 7, 13))->closed);
        // Closing the day replaces its override, so there is still one entry for the date and not
        // two.
        QCOMPARE(draft().overrides.size(), 1);
        QTest::mouseClick(editor->previewGrid()->cellOf(13), Qt::LeftButton);
        QTRY_VERIFY((sheet = openDialog<ScheduleDaySheet>(window.get())));
        QTest::mouseClick(sheet->option(u"remove"_s), Qt::LeftButton);
        QTRY_VERIFY(draft().overrides.isEmpty());
        // Dismissed: nothing.
        QTest::mouseClick(editor->previewGrid()->cellOf(14), Qt::LeftButton);
        QTRY_VERIFY((sheet = openDialog<ScheduleDaySheet>(window.get())));
        sheet->reject();
        // Once the sheet is gone, an unchanged list of special days shows that dismissing it had
        // no effect.
        QTRY_VERIFY(!openDialog<ScheduleDaySheet>(window.get()));
        QVERIFY(draft().overrides.isEmpty());

        // The month arrows move the shown month without limit.
        QTest::mouseClick(editor->previewGrid()->nextButton(), Qt::LeftButton);
        // The shown month is given as its first day. One step forward and two back lead from July
        // by way of August to June, which lies before the clock's month.
        QCOMPARE(editor->previewMonth(), day(2026, 8, 1));
        QTest::mouseClick(editor->previewGrid()->prevButton(), Qt::LeftButton);
        QTest::mouseClick(editor->previewGrid()->prevButton(), Qt::LeftButton);
        QCOMPARE(editor->previewMonth(), day(2026, 6, 1));
    }

    void emptyShopScheduleIsUnrestricted()
    {
        // 800 pixels are too narrow for the side-by-side layout, so this test also covers the
        // narrow preview.
        QVERIFY(open(800));
        // The switch is set after the editor is on show, and the preview has to follow: the same
        // empty draft that counted 0 open days elsewhere now means no restriction.
        editor->setEmptyMeansUnrestricted(true);
        editor->setEmptyHint(u"目前沒有設定全店營業時間＝不限制。"_s);
        QVERIFY(!editor->isWide());
        QVERIFY(editor->previewBox()->width() <= ScheduleEditor::kNarrowPreviewMax);
        QCOMPARE(part<KitText>(u"preview-summary"_s)->text(), u"目前沒有設定＝不限制。點日期可設為特別日（不含店休）。"_s);
        QList<KitText *> legend = part<QWidget>(u"preview-legend"_s)->findChildren<KitText *>(u"legend-entry"_s);
        QCOMPARE(legend.size(), 1);
        QCOMPARE(legend.first()->text(), u"不限制（依資源與服務各自的時段）"_s);
        QCOMPARE(editor->previewGrid()->cellOf(1)->property("tip").toString(), u"7/1（三）：不限制"_s);
        QVERIFY(part<QWidget>(u"weekly-empty-hint"_s)->findChild<QLabel *>());
        QVERIFY(laidOut(u"schedule-editor-narrow"_s));
    }

    void disabledWhileTheHostSaves()
    {
        // One set and one special day with its own range, so that the controls listed below exist
        // to be checked.
        controller->update([](ScheduleDraft &d) {
            ScheduleRuleSet set;
            set.days[1] = {{600, 1080}};
            d.ruleSets << set;
            d.overrides << ScheduleOverride{day(2026, 7, 20), false, {{600, 700}}};
        });
        QVERIFY(open());
        // Stops editing in the view alone; the test still changes the draft through the controller
        // further down, as a host would.
        editor->setEditingEnabled(false);
        const QString before = controller->draft().signature();
        for (const QString &name : {u"add-rule-set"_s, u"set-1-period"_s, u"set-1-more"_s, u"set-1-day-1-switch"_s,
                                    u"set-1-day-1-add"_s, u"set-1-day-1-copy"_s, u"add-special"_s,
                                    u"special-2026-07-20-remove"_s, u"special-2026-07-20-add"_s}) {
            // Each control must stay in place and visible but disabled, so the page keeps its
            // shape while a save runs.
            QVERIFY2(part(name), qPrintable(name));
            QVERIFY2(!part(name)->isEnabled(), qPrintable(name));
            QVERIFY2(part(name)->isVisible(), qPrintable(name));
        }
        // Looked up as a plain QWidget because part() searches for buttons by default, and the
        // segmented control is asked for by another type.
        QVERIFY(!part<QWidget>(u"special-2026-07-20-segments"_s)->isEnabled());
        QTest::mouseClick(editor->previewGrid()->cellOf(13), Qt::LeftButton);
        // Lets pending events run, so that a sheet opened with a delay would be there before its
        // absence is checked.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!openDialog<ScheduleDaySheet>(window.get()));
        QCOMPARE(controller->draft().signature(), before);
        QVERIFY(editor->previewGrid()->cellOf(13)->isEnabled()); // its tip still shows
        QVERIFY(!editor->previewGrid()->cellOf(13)->property("tip").toString().isEmpty());
        // A change from the host keeps it disabled; enabling again frees the controls.
        controller->update([](ScheduleDraft &d) { d.ruleSets[0].days[2] = {{600, 700}}; });
        // The update gives Tuesday new hours, and the controls shown for them must take over the
        // disabled state rather than come up enabled.
        QVERIFY(!part(u"set-1-day-2-switch"_s)->isEnabled());
        editor->setEditingEnabled(true);
        QVERIFY(part(u"set-1-day-2-switch"_s)->isEnabled());
    }
};

// Defines main(), which creates the application object and runs the private slots as tests. The
// moc output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TstScheduleEditor)
#include "tst_schedule_editor.moc"

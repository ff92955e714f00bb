// The shop hours tab against the in-memory booking back end over HTTP: the live example of the
// offsets, what a change pulse reloads, how the schedule and the offsets are saved, and the one-
// or two-column layout.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "models/schedule/closure_list_state.h"
#include "models/booking/schedule_models.h"
#include "models/booking/taipei_time.h"
#include "widgets/schedule/booking_closures_card.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/schedule/booking_hours_parts.h"
#include "widgets/schedule/booking_hours_tab.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/schedule/schedule_week_timeline.h"
#include "widgets/common/kit_text.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/toast_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

Json weekly(int dow, const char *start, const char *end)
{
    return {{"kind", "weekly"}, {"dow", dow}, {"start", start}, {"end", end}};
}

// A user's edit of the schedule: Saturday gets 10:00–14:00.
void editSaturday(ScheduleController *controller)
{
    controller->update([](ScheduleDraft &d) {
        if (d.ruleSets.isEmpty())
            d.ruleSets.append(ScheduleRuleSet{});
        d.ruleSets.first().days[6] = {TimeRange{600, 840}};
    });
}

} // namespace

class TestBookingHoursTab : public QObject, BookingViewFixture {
    Q_OBJECT

    BookingHoursTab *tab = nullptr;

    // The shop's hours, its offsets and the tab in a window of `width`, loaded (the closures too
    // unless `closuresToo` is false).
    bool open(const Json &hours, int openOffset, int closeOffset, int width = 1200, bool closuresToo = true)
    {
        fake->setSchedule(u"shop"_s, 0, hours);
        fake->settings["booking"] = {{"open_offset_min", openOffset}, {"close_offset_min", closeOffset}};
        signInLoaded();
        tab = fillWindow(new BookingHoursTab(data.get(), openWindow(width, 900)));
        tab->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        return QTest::qWaitFor(
            [this, closuresToo] { return tab->shopLoaded() && (!closuresToo || tab->closures().has_value()); }, 5000);
    }

    int scheduleReads() const { return cloud->count(u"GET /v1/schedules"_s); }
    int closureReads() const { return cloud->count(u"GET /v1/closures"_s); }

    // A click on a stepper's plus button (a click moves by 5).
    void plus(QWidget *stepper)
    {
        auto *button = static_cast<BookingStepperBase *>(stepper)->plusButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init() { QVERIFY(startBookingCloud()); }

    void cleanup()
    {
        tab = nullptr;
        endViewFixture();
    }

    void liveExample_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("close");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("danger");
        QTest::newRow("both offsets") << "09:00" << "17:30" << 15 << 45
                                      << u"可預約開始時間 09:15～16:45（服務仍須在 17:30 前做完）"_s << false;
        QTest::newRow("no offsets") << "10:00" << "18:00" << 0 << 0
                                    << u"10:00 起可預約；最晚開始時間依服務長度而定，例如 60 分鐘的服務最晚 17:00 開始"_s
                                    << false;
        QTest::newRow("too short") << "10:00" << "11:00" << 30 << 0
                                   << u"緩衝太長，60 分鐘的服務在這段營業時間內約不到"_s << true;
    }
    // The first weekday's first range under the store's offsets.
    void liveExample()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, open);
        QFETCH(int, close);
        QFETCH(bool, danger);
        const QByteArray s = start.toUtf8();
        const QByteArray e = end.toUtf8();
        QVERIFY(this->open(Json::array({weekly(1, s.constData(), e.constData()), weekly(3, "08:00", "20:00")}), open,
                           close));
        OffsetTimeline *example = tab->offsetTimeline();
        QCOMPARE(example->headText(), u"週一 營業 %1–%2"_s.arg(start, end));
        QTEST(example->verdictText(), "verdict");
        QCOMPARE(example->verdictIsDanger(), danger);
        QCOMPARE(example->startsRect().isEmpty(), danger);
        QVERIFY(!tab->offDirty());
        QVERIFY(checkLayout(window.get(), u"hours-example-%1"_s.arg(QTest::currentDataTag())));
    }

    // The editor edits the shop schedule: a click on a day's switch marks the tab unsaved and
    // shows the bar, the revert puts the schedule back; while a save runs the editor takes no edit.
    void editorInTheTab()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        ScheduleEditor *editor = tab->editor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->controller(), tab->shopController());
        QVERIFY(editor->isEditingEnabled());
        QVERIFY(!tab->unsavedBar()->isVisible());
        const auto saturday = [editor] { return editor->findChild<QAbstractButton *>(u"set-1-day-6-switch"_s); };
        QVERIFY(saturday() && !saturday()->isChecked());

        // The editor's rows are laid out once the pending layout requests have run.
        QTRY_VERIFY(saturday()->height() > 0);
        QTest::mouseClick(saturday(), Qt::LeftButton);
        QVERIFY(!tab->shopController()->draft().ruleSets.first().days[6].isEmpty());
        QVERIFY(tab->hoursDirty());
        QVERIFY(!tab->offDirty());
        QVERIFY(tab->unsavedBar()->isVisible());
        QVERIFY(tab->unsavedBar()->isDirty());
        QVERIFY(saturday()->isChecked());
        tab->unsavedBar()->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        QVERIFY(checkLayout(window.get(), u"hours-edited"_s));

        QTest::mouseClick(tab->unsavedBar()->revertButton(), Qt::LeftButton);
        QVERIFY(!tab->hoursDirty());
        QVERIFY(!saturday()->isChecked());
        QVERIFY(tab->shopController()->draft().ruleSets.first().days[6].isEmpty());

        QTest::mouseClick(saturday(), Qt::LeftButton);
        cloud->script(u"PUT /v1/schedules"_s, FakeReply::ok().heldUntil(u"save"_s));
        QTest::mouseClick(tab->unsavedBar()->saveButton(), Qt::LeftButton);
        QVERIFY(tab->isSaving());
        QVERIFY(!editor->isEditingEnabled());
        QVERIFY(!saturday()->isEnabled());
        cloud->release(u"save"_s);
        QTRY_VERIFY(!tab->isSaving());
        QVERIFY(editor->isEditingEnabled());
        QVERIFY(saturday()->isEnabled() && saturday()->isChecked());
        QVERIFY(!tab->hoursDirty());
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 1);
    }

    // An empty shop schedule means no limit of its own, and the editor says so.
    void emptyScheduleHint()
    {
        QVERIFY(open(Json::array(), 0, 0));
        auto *hint = tab->editor()->findChild<QWidget *>(u"weekly-empty-hint"_s);
        QVERIFY(hint && hint->isVisible());
        QStringList texts;
        for (KitText *t : hint->findChildren<KitText *>())
            texts << t->text();
        QVERIFY2(texts.join(u' ').contains(u"目前沒有設定全店營業時間＝不限制，顧客可預約的時間只看各資源與服務自己的時段。"
                                           u"按下方「新增週期規則」開始設定。"_s),
                 qPrintable(texts.join(u' ')));
        QVERIFY(checkLayout(window.get(), u"hours-empty"_s));
    }

    // A pulse while the schedule holds unsaved edits reloads the closures only; after a revert the
    // next pulse reloads the schedule too.
    void pulseSparesAnEditedSchedule()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        editSaturday(tab->shopController());
        QVERIFY(tab->hoursDirty());
        QVERIFY(tab->unsavedBar()->isDirty());
        const int schedules = scheduleReads();
        const int closures = closureReads();
        data->markChanged();
        QTRY_COMPARE(closureReads(), closures + 1);
        QTRY_VERIFY(!tab->closuresLoading());
        QCOMPARE(scheduleReads(), schedules);
        QVERIFY(tab->shopController()->draft().ruleSets.first().days[6] == (QList<TimeRange>{TimeRange{600, 840}}));

        tab->unsavedBar()->revertButton()->click();
        QVERIFY(!tab->hoursDirty());
        QVERIFY(tab->shopController()->draft().ruleSets.first().days[6].isEmpty());
        data->markChanged();
        QTRY_COMPARE(scheduleReads(), schedules + 1);
        QTRY_VERIFY(!tab->shopLoading());
    }

    // A schedule load that answers after an edit leaves the edit alone.
    void lateReplyKeepsTheEdit()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        fake->setSchedule(u"shop"_s, 0, Json::array({weekly(2, "09:00", "12:00")}));
        cloud->script(u"GET /v1/schedules"_s, FakeReply::ok().heldUntil(u"late"_s));
        const int schedules = scheduleReads();
        data->markChanged(); // clean: the schedule reloads
        QTRY_COMPARE(scheduleReads(), schedules + 1);
        QVERIFY(tab->shopLoading());
        editSaturday(tab->shopController());
        cloud->release(u"late"_s);
        QTRY_VERIFY(!tab->shopLoading());
        QVERIFY(tab->shopController()->dirty());
        const ScheduleDraft &draft = tab->shopController()->draft();
        QVERIFY(draft.ruleSets.first().days[1] == (QList<TimeRange>{TimeRange{600, 1080}}));
        QVERIFY(draft.ruleSets.first().days[6] == (QList<TimeRange>{TimeRange{600, 840}}));
    }

    // Offsets edited here survive a reload of the store's settings; unedited ones follow it.
    void offsetsAndTheStoreSettings()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 15, 30));
        QCOMPARE(tab->openOffset(), 15);
        fake->settings["booking"] = {{"open_offset_min", 20}, {"close_offset_min", 40}};
        await(data->loadMeta(true));
        QCOMPARE(tab->openOffset(), 20);
        QCOMPARE(tab->closeOffset(), 40);
        QVERIFY(!tab->offDirty());

        plus(tab->openStepper());
        QCOMPARE(tab->openOffset(), 25);
        QVERIFY(tab->offDirty());
        fake->settings["booking"] = {{"open_offset_min", 60}, {"close_offset_min", 0}};
        await(data->loadMeta(true));
        QCOMPARE(tab->openOffset(), 25);
        QCOMPARE(tab->closeOffset(), 40);
        QCOMPARE(tab->openOffsetBase(), 20);
        QVERIFY(tab->offDirty());
    }

    // Only an offset changed: one settings write with both offsets, no schedule write, one snack.
    void savingOnlyTheOffsets()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 15, 30));
        plus(tab->closeStepper());
        QVERIFY(tab->hoursDirty());
        tab->unsavedBar()->saveButton()->click();
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(settingsWrites(), (QList<Json>{Json{{"booking", {{"open_offset_min", 15}, {"close_offset_min", 35}}}}}));
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
        QVERIFY(!tab->hoursDirty());
        QCOMPARE(tab->closeOffsetBase(), 35);
        QCOMPARE(snackOf(tab), u"已儲存營業時間"_s);
        QVERIFY(!tab->hoursMessage());
    }

    // A loaded schedule that overlaps on Monday is refused even when only an offset changed.
    void invalidScheduleSendsNothing()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "14:00"), weekly(1, "13:00", "18:00")}), 0, 0));
        const QStringList problems = tab->shopController()->validate();
        QVERIFY(!problems.isEmpty());
        plus(tab->openStepper());
        tab->unsavedBar()->saveButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(!tab->isSaving());
        QCOMPARE(tab->hoursMessage().value_or(QString()), u"營業時間有錯誤：\n・"_s + problems.first());
        QCOMPARE(settingsWrites().size(), 0);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
        QVERIFY(tab->unsavedBar()->isVisible());
        tab->unsavedBar()->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        QVERIFY(checkLayout(window.get(), u"hours-invalid"_s));
    }

    // A snack raised while the hours hold unsaved changes stands above the save bar, never over
    // its buttons.
    void snackStandsAboveTheSaveBar()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        editSaturday(tab->shopController());
        QTRY_VERIFY(tab->unsavedBar()->isVisible());
        tab->unsavedBar()->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        showBookingSnack(tab->editor(), u"已複製到週六"_s);
        ToastHost *host = ToastHost::find(tab);
        QVERIFY(host && host->isShowing());
        QWidget *area = host->parentWidget();
        const int shadow = (host->width() - host->barWidth()) / 2;
        const QRect snack = host->geometry().adjusted(shadow, shadow, -shadow, -shadow);
        for (QPushButton *button : {tab->unsavedBar()->saveButton(), tab->unsavedBar()->revertButton()}) {
            const QRect at(button->mapTo(area, QPoint(0, 0)), button->size());
            QVERIFY2(!snack.intersects(at), qPrintable(button->text()));
        }
        const QRect bar(tab->unsavedBar()->mapTo(area, QPoint(0, 0)), tab->unsavedBar()->size());
        QVERIFY(snack.bottom() < bar.top());
    }

    // The schedule is saved and the offsets fail: the schedule is clean, the offsets stay dirty,
    // and the failure shows under the editor without the success snack.
    void offsetsFailAfterTheSchedule()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        editSaturday(tab->shopController());
        plus(tab->openStepper());
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        const int pulses = data->pulse()->value();
        tab->unsavedBar()->saveButton()->click();
        QVERIFY(tab->isSaving());
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 1);
        QCOMPARE(settingsWrites().size(), 1);
        QVERIFY(!tab->shopController()->dirty());
        QVERIFY(tab->offDirty());
        QVERIFY(tab->hoursDirty());
        QVERIFY(tab->hoursMessage() && tab->hoursMessage()->startsWith(u"儲存失敗："_s));
        QVERIFY(tab->hoursMessage()->size() > u"儲存失敗："_s.size());
        QVERIFY(snackOf(tab) != u"已儲存營業時間"_s);
        // The save's own pulse reloaded the closures but not the schedule.
        QVERIFY(data->pulse()->value() > pulses);
        QCOMPARE(fake->schedule(u"shop"_s, 0).size(), 2u);
    }

    // ⌘S / Ctrl+S: nothing when clean; twice in quick succession saves once.
    void saveShortcut()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        window->activateWindow();
        QTest::keyClick(tab, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY(!tab->isSaving());
        QCOMPARE(settingsWrites().size(), 0);

        plus(tab->openStepper());
        QTest::keyClick(tab, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(tab, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(settingsWrites().size(), 1);
        QVERIFY(!tab->hoursDirty());
    }

    // Ctrl+S saves right after the copy-days dialog, opened by the keyboard, has closed: the day
    // rows it changed are rebuilt, and the focus stays in the page.
    void saveShortcutAfterCopyingDays()
    {
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *copy = tab->findChild<QAbstractButton *>(u"set-1-day-1-copy"_s);
        QVERIFY(copy);
        copy->setFocus(Qt::TabFocusReason);
        QTest::keyClick(copy, Qt::Key_Space);
        QPointer<CopyDaysDialog> dialog;
        QTRY_VERIFY((dialog = window->findChild<CopyDaysDialog *>()) && dialog->isVisible());
        QTest::mouseClick(dialog->dayChip(3), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_VERIFY(tab->hoursDirty());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
        QVERIFY(QApplication::focusWidget() && tab->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!tab->hoursDirty());
        QCOMPARE(fake->schedule(u"shop"_s, 0).size(), 2u);
    }

    // The closures card is fed by the tab's generation-guarded loads: a failed first load shows
    // the error view whose retry loads again; a change pulse brings a new closure in; the reply of
    // an older load that answers after a newer one is dropped; a deletion from the card ends in a
    // list without it.
    void closuresCard()
    {
        const QDateTime today = taipeiToday(clock);
        const auto shopClosure = [today](int inDays, const char *note) {
            return Json{{"date", ymd(addDays(today, inDays)).toStdString()}, {"resource_id", nullptr}, {"note", note}};
        };
        cloud->script(u"GET /v1/closures"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 0, 0, 1200, false));
        auto *card = qobject_cast<BookingClosuresCard *>(tab->closuresCard());
        QVERIFY(card);
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::error);
        QVERIFY(!tab->closures());
        QVERIFY(tab->closuresError());
        QVERIFY(checkLayout(window.get(), u"hours-closures-error"_s));

        fake->addClosure(shopClosure(3, "盤點"));
        const int reads = closureReads();
        QTest::mouseClick(buttonLabelled(card, u"重試"_s), Qt::LeftButton);
        QTRY_COMPARE(card->shows(), BookingClosuresCard::Shows::rows);
        QCOMPARE(closureReads(), reads + 1);
        QCOMPARE(card->rows().size(), 1);
        QVERIFY(!tab->closuresError());
        QCOMPARE(tab->closures()->size(), 1);

        // A pulse reloads the list.
        const qint64 second = fake->addClosure(shopClosure(5, "員工旅遊"));
        data->markChanged();
        QTRY_COMPARE(card->rows().size(), 2);

        // An older load that answers last changes nothing.
        const Json before = fake->closures();
        cloud->script(u"GET /v1/closures"_s, FakeReply::ok({{"items", before}}).heldUntil(u"old"_s));
        data->markChanged();
        QTRY_VERIFY(tab->closuresLoading());
        fake->addClosure(shopClosure(8, "颱風"));
        data->markChanged();
        QTRY_COMPARE(card->rows().size(), 3);
        cloud->release(u"old"_s);
        QTRY_VERIFY(!tab->closuresLoading());
        QCoreApplication::processEvents();
        QCOMPARE(card->rows().size(), 3);
        QCOMPARE(tab->closures()->size(), 3);

        // A deletion through the card: the store's pulse reloads the tab's list without it.
        ClosureRow *row = card->rowFor(QString::number(second));
        QVERIFY(row);
        QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
        BookingChoiceDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = openChoiceDialog()));
        QTest::mouseClick(buttonLabelled(confirm, u"刪除"_s), Qt::LeftButton);
        QTRY_COMPARE(snackOf(tab), u"已刪除店休"_s);
        QCOMPARE(cloud->count(u"DELETE /v1/closures/%1"_s.arg(second)), 1);
        QTRY_COMPARE(card->rows().size(), 2);
        QVERIFY(!card->rowFor(QString::number(second)));
        QVERIFY(tab->closureState()->deleting().isEmpty());
        QVERIFY(checkLayout(window.get(), u"hours-closures"_s));
    }

    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("two");
        QTest::newRow("1079") << 1079 << false;
        QTest::newRow("1080") << 1080 << true;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(bool, two);
        QVERIFY(open(Json::array({weekly(1, "10:00", "18:00")}), 15, 30, width));
        QCOMPARE(tab->width(), width);
        QCOMPARE(tab->isTwoColumns(), two);
        const auto at = [this](QWidget *card) { return card->mapTo(tab, QPoint(0, 0)); };
        const QPoint hours = at(tab->hoursCard());
        const QPoint offsets = at(tab->offsetsCard());
        const QPoint closures = at(tab->closuresCard());
        const QPoint where = at(tab->whereCard());
        QVERIFY(at(tab->weekCard()).y() < hours.y());
        QVERIFY(hours.y() < offsets.y());
        QCOMPARE(closures.x() > hours.x(), two);
        QCOMPARE(closures.y() == hours.y(), two);
        QVERIFY(closures.y() < where.y());
        if (!two)
            QVERIFY(offsets.y() < closures.y());
        QVERIFY(checkLayout(window.get(), u"hours-%1"_s.arg(width)));
    }
};

QTEST_MAIN(TestBookingHoursTab)
#include "tst_booking_hours_tab.moc"

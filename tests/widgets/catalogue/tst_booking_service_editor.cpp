// The service editor on the window's page stack, against the booking back end over HTTP: the
// checks and problems that keep a save from being sent, what a save sends (service, then its own
// schedule), the slot-rule and question controls, the picture thumbnail, and the ways out.
#include "booking_view_fixture.h"
#include "models/catalogue/service_extras.h"
#include "models/nav_models.h"
#include "test_images.h"
#include "test_json.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/catalogue/booking_service_editor.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/layout_check.h"
#include "widgets/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Selects all of the field and types over it, key by key.
void retype(QLineEdit *field, const QString &text)
{
    // The Backspace after selecting clears the field, so an empty text leaves it empty. The rest
    // goes in as key events, so limits on typing apply as they do for a user: 123456789 typed in
    // the price field ends as 1234567.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Polls the top-level windows for a visible dialog, for 500 rounds of 10 ms, about five seconds.
// Gives null when none shows in that time, so check the result before using it.
ServiceIntervalDialog *openIntervalDialog()
{
    for (int i = 0; i < 500; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<ServiceIntervalDialog *>(w); d && d->isVisible())
                return d;
        QTest::qWait(10);
    }
    return nullptr;
}

QString badgeOf(BookingEditorScaffold *frame, const QString &label)
{
    for (BookingEditorNavItem *item : frame->navItems())
        if (item->label() == label)
            return item->badge();
    return u"<none>"_s;
}

// One weekly opening for a ScheduleDraft, the counterpart of the JSON items that tests hand to
// setSchedule(). Times are "HH:mm" text.
ScheduleItem weekly(int dow, const QString &start, const QString &end)
{
    ScheduleItem item;
    item.kind = u"weekly"_s;
    item.dow = dow;
    item.start = start;
    item.end = end;
    return item;
}

} // namespace

// Each test follows the same order: fill the fake back end, call openShop(), open the editor with
// openEditor(), work its controls, call clickSave(), then either settle and check that nothing was
// sent or wait for result. The requests recorded by cloud show what went over the wire.
class TestBookingServiceEditor : public QObject, BookingViewFixture {
    Q_OBJECT

    ShellPageStack *stack = nullptr;
    // Becomes null by itself when the page is deleted, so QVERIFY(page) after a refused or
    // cancelled step proves that the editor is still open.
    QPointer<ServiceEditorPage> page;
    // The outer optional says whether finished was emitted, the inner one whether it carried a
    // service. No outer value means the editor has not finished; an outer value holding nullopt
    // means it was left without saving.
    std::optional<std::optional<Service>> result;
    QStringList navigated;

    // Call this after the services, resources and schedules have been put in fake, so that
    // stored() can find them in the loaded data. The base page is a bare label, since the tests
    // look at nothing on it.
    void openShop()
    {
        signInLoaded();
        stack = openPageStack();
        stack->setBase(new QLabel(u"預約"_s));
        QCoreApplication::processEvents();
    }

    // Opens the editor as the services list does, once its schedule has loaded.
    ServiceEditorPage *openEditor(std::optional<Service> service)
    {
        // A test may open the editor twice; without the reset the first editor's result would at
        // once satisfy the wait for the second.
        result.reset();
        page = openServiceEditor(stack->base(), data.get(), std::move(service));
        connect(page, &ServiceEditorPage::finished, this, [this](std::optional<Service> r) { result = r; });
        // The wait also ends if the page goes away. After about five seconds it gives up without
        // failing, and the test's own checks then run on a page that is still loading.
        for (int i = 0; i < 500 && page && page->scheduleLoading(); ++i)
            QTest::qWait(10);
        settle();
        return page;
    }

    // An unknown id gives a default-constructed Service instead of a failure, so the service has
    // to be in the loaded data before this is called.
    Service stored(qint64 id)
    {
        for (const Service &s : data->services())
            if (s.id == id)
                return s;
        return {};
    }

    // Pending events run first so that the button has its final place and state before the click
    // at its centre. The click just starts the save: callers settle when they expect a refusal and
    // use QTRY_VERIFY when they expect a reply.
    void clickSave()
    {
        QCoreApplication::processEvents();
        QTest::mouseClick(page->frame()->saveButton(), Qt::LeftButton);
    }

    // Needs at least one recorded request for the route, with a JSON body: neither is checked
    // here. Call it once result is set or the count is known.
    Json lastBody(const QString &route) { return *cloud->requestsFor(route).last().json; }

    // Handling one event can post another, such as a layout request after a widget is shown, hence
    // three passes. This does not wait for replies; use the QTRY macros for those.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        // When this fails, Qt Test skips the test function, so no test runs without its back end.
        QVERIFY(startBookingCloud());
        navigated.clear();
        // Records the ids that the page asks to navigate to. The hook is registered under this
        // object, and cleanup() removes it by the same key.
        AppNav::setHook(this, [this](const QString &id) { navigated << id; });
    }

    void cleanup()
    {
        AppNav::clearHook(this);
        endViewFixture();
        // Objects given to deleteLater() are destroyed here and not at some point during the next
        // test, which starts with a back end of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void newServiceIsRefusedUntilComplete()
    {
        openShop();
        ServiceEditorPage *editor = openEditor(std::nullopt);
        QCOMPARE(stack->top(), editor);
        QVERIFY(!editor->isDirty());
        QCOMPARE(badgeOf(editor->frame(), u"可預約時段"_s), u"必填"_s);
        QVERIFY(editor->preview() == nullptr);
        QVERIFY(checkLayout(window.get(), u"service-editor-new"_s));

        // Two kinds of fault stop this save. The missing name belongs to a field and shows through
        // fieldError(); the missing schedule belongs to the whole page and is listed by
        // problems().
        clickSave();
        settle();
        QCOMPARE(editor->fieldError(editor->nameField()), u"請輸入服務名稱"_s);
        QVERIFY(editor->frame()->errorView()->isVisible());
        QCOMPARE(editor->problems(), QStringList{u"「直接預約服務」需要設定可預約時段"_s});
        // The first line of the summary depends on the mix of faults: with a field marked it
        // points to the red text, and with page problems alone, as in the second save below, it
        // reads 請修正.
        bool shown = false;
        for (QLabel *l : editor->frame()->errorView()->findChildren<QLabel *>())
            shown = shown || l->text() == u"請檢查標示紅字的欄位。\n・「直接預約服務」需要設定可預約時段"_s;
        QVERIFY(shown);

        // With a name, only the schedule is missing.
        QTest::keyClicks(editor->nameField(), u"Hand drip"_s);
        clickSave();
        settle();
        QVERIFY(editor->fieldError(editor->nameField()).isEmpty());
        shown = false;
        for (QLabel *l : editor->frame()->errorView()->findChildren<QLabel *>())
            shown = shown || l->text() == u"請修正：\n・「直接預約服務」需要設定可預約時段"_s;
        QVERIFY(shown);
        // Covers both refused saves above, as the count runs from the start of the test.
        QCOMPARE(cloud->count(u"POST /v1/services"_s), 0);

        // With hours it goes: service first, its schedule after; empty price as 0.
        editor->scheduleController()->update([](ScheduleDraft &d) {
            // Replaces the whole draft through the controller instead of clicking in the schedule
            // editor. One weekly item is enough to clear the 必填 badge and the problem.
            d = ScheduleDraft::fromItems({weekly(1, u"10:00"_s, u"12:00"_s)});
        });
        settle();
        QCOMPARE(badgeOf(editor->frame(), u"可預約時段"_s), QString());
        clickSave();
        QTRY_VERIFY(result.has_value());
        QVERIFY(result->has_value());
        const Json sent = lastBody(u"POST /v1/services"_s);
        QCOMPARE(dumped(sent["price"]), u"0"_s);
        // The question choice was not touched, and that is sent as null. It differs from an empty
        // list, which stands for asking no custom questions, as in resourcesByModeOnTheWire().
        QCOMPARE(dumped(sent["form_field_keys"]), u"null"_s);
        const Json schedule = lastBody(u"PUT /v1/schedules"_s);
        // The schedule names its owner by the id that the service got when it was created, which
        // is why the service has to be sent first.
        QCOMPARE(dumped(schedule["owner_id"]), QString::number(*(*result)->id));
        QCOMPARE(schedule["items"].size(), size_t(1));
    }

    void autoWithoutResources()
    {
        fake->addResource({{"name", "小美"}, {"type", "staff"}});
        // The window ends nine days before it starts, and the service has no schedule. In auto
        // mode the missing schedule is not a problem, so just the resource and the dates are
        // listed below.
        const qint64 id = fake->addService({{"name", "洗剪"}, {"resource_mode", "auto"}, {"resource_ids", Json::array()},
                                            {"window_from", "2026-07-10"}, {"window_to", "2026-07-01"}});
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        QCOMPARE(badgeOf(editor->frame(), u"預約方式"_s), u"未選資源"_s);
        QCOMPARE(editor->problems(),
                 (QStringList{u"「自動安排資源」需要至少選一個資源"_s, u"可預約期間的結束日早於開始日"_s}));
        QVERIFY(checkLayout(window.get(), u"service-editor-auto"_s));
        clickSave();
        settle();
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 0);
        QVERIFY(page);

        // Choosing the resource clears the badge; the window is cleared by its button.
        QAbstractButton *chip = editor->resourceChip(data->resources().first().id.value());
        QVERIFY(chip && !chip->isChecked());
        QTest::mouseClick(chip, Qt::LeftButton);
        settle();
        QCOMPARE(badgeOf(editor->frame(), u"預約方式"_s), QString());
        // Clearing drops both ends of the window, so the reversed dates are no longer a problem.
        // With the resource chosen above, the list is then empty.
        QTest::mouseClick(editor->windowClearButton(), Qt::LeftButton);
        settle();
        QCOMPARE(editor->windowButton()->text(), u"不限期間（設定…）"_s);
        QVERIFY(editor->problems().isEmpty());
    }

    void fieldChecks()
    {
        const qint64 id = fake->addService({{"name", "手沖"}, {"resource_mode", "none"}});
        // With mode none a schedule is required. Storing one leaves the field errors as the sole
        // reason for the refusal further down.
        fake->setSchedule(u"service"_s, id, Json::array({{{"kind", "weekly"}, {"dow", 1}, {"start", "10:00"}, {"end", "12:00"}}}));
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        retype(editor->pictureField(), u"http://x.example/a.png"_s);
        // The service has no limits of its own, so the switch starts on and the first click turns
        // it off, which brings up the two number fields.
        QTest::mouseClick(editor->shopLimitsSwitch(), Qt::LeftButton);
        settle();
        QVERIFY(editor->noticeField()->isVisible());
        // The values sit one step outside the ranges: 43201 above 0–43200 and 0 below 1–365.
        retype(editor->noticeField(), u"43201"_s);
        retype(editor->daysField(), u"0"_s);
        retype(editor->priceField(), u"123456789"_s);
        // Nine digits were typed and seven kept. The limit acts while typing, so the price needs
        // no error message and 1234567 is what gets sent.
        QCOMPARE(editor->priceField()->text(), u"1234567"_s);
        clickSave();
        settle();
        QCOMPARE(editor->fieldError(editor->pictureField()), u"請輸入 https:// 開頭的網址"_s);
        QCOMPARE(editor->fieldError(editor->noticeField()), u"請輸入 0–43200"_s);
        QCOMPARE(editor->fieldError(editor->daysField()), u"請輸入 1–365"_s);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 0);

        // With the shop's limits neither number is checked; the picture still is.
        QTest::mouseClick(editor->shopLimitsSwitch(), Qt::LeftButton);
        settle();
        QVERIFY(editor->fieldError(editor->noticeField()).isEmpty());
        QVERIFY(editor->fieldError(editor->daysField()).isEmpty());
        retype(editor->pictureField(), u"https://img.example.com/a.png"_s);
        clickSave();
        QTRY_VERIFY(result.has_value());
        const Json sent = lastBody(u"PUT /v1/services/%1"_s.arg(id));
        QCOMPARE(dumped(sent["price"]), u"1234567"_s);
        // The 43201 typed earlier is not sent: with the shop's limits on, the service stores null.
        QCOMPARE(dumped(sent["min_notice_minutes"]), u"null"_s);
        // The stored schedule was loaded and not edited, so the save leaves it out.
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    void onlyDaysAheadStored()
    {
        const qint64 id = fake->addService({{"name", "拉花"}, {"max_days_ahead", 14}});
        fake->setSchedule(u"service"_s, id, Json::array({{{"kind", "weekly"}, {"dow", 2}, {"start", "10:00"}, {"end", "12:00"}}}));
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        // One stored limit is enough to turn the shop's limits off; the other field is then filled
        // with 60.
        QVERIFY(!editor->shopLimitsSwitch()->isChecked());
        QCOMPARE(editor->noticeField()->text(), u"60"_s);
        // The page is dirty before any edit, because the 60 it shows is not in the stored service.
        // Saving writes both numbers, 60 and 14.
        QVERIFY(editor->isDirty());
        clickSave();
        QTRY_VERIFY(result.has_value());
        const Json sent = lastBody(u"PUT /v1/services/%1"_s.arg(id));
        QCOMPARE(dumped(sent["min_notice_minutes"]), u"60"_s);
        QCOMPARE(dumped(sent["max_days_ahead"]), u"14"_s);
    }

    void resourcesByModeOnTheWire()
    {
        const qint64 mei = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        const qint64 room = fake->addResource({{"name", "A 包廂"}, {"type", "room"}, {"capacity", 3}});
        // Id 99 belongs to no resource, and the empty key list means that no custom question is
        // asked. staff_adjust is keyed by the resource id as text.
        const qint64 id = fake->addService({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {mei, 99}},
                                            {"form_field_keys", Json::array()},
                                            {"staff_adjust", {{std::to_string(mei), {{"price", 100}, {"minutes", 0}}}}}});
        fake->settings["booking_form"] = {{"fields", Json::array({{{"key", "a"}, {"label", "生日"}, {"type", "date"}},
                                                                  {{"key", "b"}, {"label", "需求"}, {"type", "textarea"},
                                                                   {"required", true}, {"ask_in_line", false}}})}};
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        // The deleted resource's id opens the page with a change to save.
        QVERIFY(editor->isDirty());
        QVERIFY(editor->resourceChip(mei)->isChecked());
        QCOMPARE(editor->resourceChip(room)->text(), u"A 包廂（3 組）"_s);
        // The button offers what is left to do: the one staff member is chosen, so it clears the
        // group; the room is not, so it selects the group. A type without resources, such as seat,
        // has no button.
        QCOMPARE(editor->groupButton(ResourceType::staff)->text(), u"全不選"_s);
        QCOMPARE(editor->groupButton(ResourceType::room)->text(), u"全選"_s);
        QVERIFY(!editor->groupButton(ResourceType::seat));
        QCOMPARE(editor->questionControl()->currentIndex(), 2);
        QCOMPARE(editor->questionLine()->text(), u"不詢問任何自訂問題。"_s);

        // Mode none: nothing of the resources is sent, but they stay chosen on the page.
        QTest::mouseClick(editor->modeControl()->segment(0), Qt::LeftButton);
        settle();
        QVERIFY(editor->capacityStepper());
        // Leaving mode none brings the chips back with 小美 still ticked, so switching modes to look
        // around loses no choice.
        QTest::mouseClick(editor->modeControl()->segment(2), Qt::LeftButton);
        settle();
        QVERIFY(editor->resourceChip(mei)->isChecked());
        QTest::mouseClick(editor->modeControl()->segment(0), Qt::LeftButton);
        settle();

        // Custom questions start all ticked; two ticked, then none.
        QTest::mouseClick(editor->questionControl()->segment(1), Qt::LeftButton);
        settle();
        QCOMPARE(editor->questionBoxes().size(), 2);
        for (QCheckBox *box : editor->questionBoxes())
            QVERIFY(box->isChecked());
        QCOMPARE(editor->questionLine()->text(), u"只詢問勾選的 2 個問題；之後新增的問題需要回來勾選。"_s);
        // A required question is marked with an asterisk after its label.
        QCOMPARE(editor->questionBoxes().at(1)->accessibleName(), u"需求 *"_s);
        QVERIFY(checkLayout(window.get(), u"service-editor-questions"_s));
        // Unticking the last box amounts to asking nothing, so the control moves to index 2 and
        // the boxes go. They are fetched again for each click because they come and go with the
        // control.
        QTest::mouseClick(editor->questionBoxes().at(0), Qt::LeftButton);
        settle();
        QTest::mouseClick(editor->questionBoxes().at(1), Qt::LeftButton);
        settle();
        QCOMPARE(editor->questionControl()->currentIndex(), 2);
        QVERIFY(editor->questionBoxes().isEmpty());
        // Going back to custom ticks both questions again. Unticking the second leaves the key
        // "a", the one entry expected in form_field_keys.
        QTest::mouseClick(editor->questionControl()->segment(1), Qt::LeftButton);
        settle();
        QTest::mouseClick(editor->questionBoxes().at(1), Qt::LeftButton);
        settle();

        // Mode none needs hours and this service has none stored, so the save would be refused
        // without this draft. It also accounts for the single schedule request counted at the end.
        editor->scheduleController()->update([](ScheduleDraft &d) {
            d = ScheduleDraft::fromItems({weekly(3, u"09:00"_s, u"11:00"_s)});
        });
        clickSave();
        QTRY_VERIFY(result.has_value());
        const Json sent = lastBody(u"PUT /v1/services/%1"_s.arg(id));
        QCOMPARE(dumped(sent["resource_mode"]), u"\"none\""_s);
        // Sent empty although 小美 is still ticked on the page and the stored service had a price
        // adjustment for her.
        QCOMPARE(dumped(sent["resource_ids"]), u"[]"_s);
        QCOMPARE(dumped(sent["staff_adjust"]), u"{}"_s);
        QCOMPARE(dumped(sent["form_field_keys"]), u"[\"a\"]"_s);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 1);
    }

    void deletedResourceDroppedOnSave()
    {
        const qint64 mei = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        const qint64 id = fake->addService({{"name", "剪髮"}, {"resource_mode", "auto"}, {"resource_ids", {99, mei}}});
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        QTRY_VERIFY(editor->ownScheduleSwitch()->isVisible());
        // Dropping id 99 is itself the change. Without any edit the page is dirty, and the save
        // turns [99, mei] into [mei].
        QVERIFY(editor->isDirty());
        clickSave();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(dumped(lastBody(u"PUT /v1/services/%1"_s.arg(id))["resource_ids"]), u"[%1]"_s.arg(mei));
    }

    void slotRuleTexts()
    {
        const qint64 id = fake->addService({{"name", "按摩"}, {"duration_min", 45}, {"buffer_before", 10},
                                            {"buffer_after", 5}, {"slot_interval_min", 20}});
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        // The whole span is 10 + 45 + 5 = 60 minutes. A booking at 10:00 holds until 10:50, which
        // is 45 + 5 minutes later. The next one needs 10 minutes before it, so it can start at
        // 11:00 at the earliest, and 11:00 is also on the 20-minute grid.
        QCOMPARE(editor->gapText()->text(),
                 u"預約和預約之間保留的準備／清潔時間，顧客看不到，但會佔用人員與名額。整段佔用 1 小時。\n"
                 u"例：10:00 開店、每 20 分一個時段，10:00 有人預約 → 佔用到 10:50，下一個可預約時間是 11:00。"_s);
        // Eight presets, then the custom chip at index 8. The same list is read again after the
        // dialog closes, so the buttons have to survive a change of interval.
        const QList<QAbstractButton *> chips = editor->intervalChips();
        QCOMPARE(chips.size(), 9);
        QCOMPARE(chips.at(6)->text(), u"1 小時 30 分"_s);
        QVERIFY(chips.at(3)->isChecked());

        // The custom interval: 4, 241 and nothing leave the dialog open.
        QTest::mouseClick(chips.at(8), Qt::LeftButton);
        ServiceIntervalDialog *dialog = openIntervalDialog();
        QVERIFY(dialog);
        QVERIFY(checkLayout(dialog, u"service-interval-dialog"_s));
        // Return confirms like the button. A refused value leaves the dialog up, and the next one
        // is typed over it; the null string leaves the field empty.
        for (const QString &bad : {u"4"_s, u"241"_s, QString()}) {
            retype(dialog->field(), bad);
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            settle();
            QVERIFY2(dialog->isVisible(), qPrintable(bad));
        }
        retype(dialog->field(), u"45"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        settle();
        // No preset stands for 45, so the custom chip takes the check and shows the value in its
        // text.
        QCOMPARE(editor->state().interval, 45);
        QCOMPARE(chips.at(8)->text(), u"自訂：45 分"_s);
        QVERIFY(chips.at(8)->isChecked());
        for (int i = 0; i < 8; ++i)
            QVERIFY(!chips.at(i)->isChecked());

        // The window, picked from the date-range dialog.
        QTest::mouseClick(editor->windowButton(), Qt::LeftButton);
        DateRangeDialog *range = nullptr;
        QTRY_VERIFY((range = window->findChild<DateRangeDialog *>(u"service-window-picker"_s)));
        // The first pick sets one end of the range and the second the other. Both are counted from
        // the first selectable day, so the test does not depend on the day it runs.
        range->pick(range->firstSelectable().addDays(400));
        range->pick(range->firstSelectable().addDays(402));
        range->confirm();
        settle();
        QVERIFY(editor->state().windowFrom && editor->state().windowTo);
        QVERIFY(editor->windowClearButton()->isVisible());
        QVERIFY(editor->windowButton()->text().contains(u" – "_s));
    }

    void unchangedSaveAndScheduleRemoval()
    {
        const qint64 mei = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        const qint64 id = fake->addService({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {mei}}});
        fake->setSchedule(u"service"_s, id, Json::array({{{"kind", "weekly"}, {"dow", 1}, {"start", "10:00"}, {"end", "12:00"}}}));
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        QTRY_VERIFY(editor->ownScheduleSwitch()->isChecked());
        QVERIFY(!editor->isDirty());
        clickSave();
        QTRY_VERIFY(result.has_value());
        // A save without changes still finishes and hands back the stored service, but sends
        // neither the service nor the schedule.
        QCOMPARE((*result)->id, id);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 0);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);

        // Turning the own schedule off asks before it goes.
        editor = openEditor(stored(id));
        QTRY_VERIFY(editor->ownScheduleSwitch()->isChecked());
        QTest::mouseClick(editor->ownScheduleSwitch(), Qt::LeftButton);
        settle();
        // The switch hides the schedule editor at once; the stored schedule stays until a save is
        // confirmed in the dialog.
        QVERIFY(!editor->scheduleEditor()->isVisible());
        clickSave();
        auto *ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        QTest::mouseClick(shownButton(ask, u"取消"_s), Qt::LeftButton);
        settle();
        // Cancelling stops the whole save: the page stays open and nothing is sent, so the same
        // question comes up on the next save.
        QVERIFY(page);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
        clickSave();
        ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        QTest::mouseClick(shownButton(ask, u"移除並儲存"_s), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        // The service itself did not change, so it is not sent. Removing a schedule is a PUT with
        // an empty item list.
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 0);
        QCOMPARE(dumped(lastBody(u"PUT /v1/schedules"_s)["items"]), u"[]"_s);
    }

    void createdButScheduleFailed()
    {
        openShop();
        ServiceEditorPage *editor = openEditor(std::nullopt);
        QTest::keyClicks(editor->nameField(), u"Tasting"_s);
        editor->scheduleController()->update([](ScheduleDraft &d) {
            d = ScheduleDraft::fromItems({weekly(5, u"14:00"_s, u"16:00"_s)});
        });
        // The scripted error meets the first schedule request; the second save gets the normal
        // answer and can finish.
        cloud->script(u"PUT /v1/schedules"_s, FakeReply::error(500, u"internal"_s, u"boom"_s));
        clickSave();
        // state().saved holds the service that was created. The next save relies on it to avoid a
        // second POST, so the test waits for it as well as for the end of saving.
        QTRY_VERIFY(!editor->isSaving() && editor->state().saved.has_value());
        QVERIFY(page && !result);
        QCOMPARE(cloud->count(u"POST /v1/services"_s), 1);
        bool shown = false;
        // The reason for the failure stands between the two fixed parts, so the start and the end
        // are matched separately.
        for (QLabel *l : editor->frame()->findChildren<QLabel *>()) {
            shown = shown || (l->text().startsWith(u"服務已建立，但可預約時段沒有存成功："_s)
                              && l->text().endsWith(u"。請再按一次「儲存」。"_s));
        }
        QVERIFY(shown);
        bool titled = false;
        for (QLabel *l : editor->frame()->findChildren<QLabel *>())
            titled = titled || l->text() == u"新增服務"_s;
        // The page keeps its title for a new service even though the service now exists in the
        // back end.
        QVERIFY(titled);

        // Again: no second service, the same data not sent again, the schedule once more.
        clickSave();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(cloud->count(u"POST /v1/services"_s), 1);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(*(*result)->id)), 0);
        // One failed request and one repeat.
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 2);
    }

    void failedScheduleLoadSendsServiceOnly()
    {
        const qint64 id = fake->addService({{"name", "烘豆"}, {"resource_mode", "none"}});
        // Has to be scripted before the editor opens, since opening is what loads the schedule.
        cloud->script(u"GET /v1/schedules"_s, FakeReply::error(500, u"internal"_s, u"boom"_s));
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        QTRY_VERIFY(editor->frame()->findChild<BookingErrorView *>());
        QVERIFY(!editor->scheduleEditor()->isVisible());
        // Mode none normally requires hours, but a schedule that could not be loaded is not
        // counted as missing, so the service can still be saved.
        QVERIFY(editor->problems().isEmpty());
        QTest::mouseClick(editor->activeSwitch(), Qt::LeftButton);
        clickSave();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(dumped(lastBody(u"PUT /v1/services/%1"_s.arg(id))["active"]), u"false"_s);
        // Sending the draft here could replace stored hours that the page has not seen, so the
        // schedule is left alone.
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    void toAddonsAsksFirst()
    {
        openShop();
        ServiceEditorPage *editor = openEditor(std::nullopt);
        // One typed letter makes the page dirty, which is what brings up the question before
        // leaving.
        QTest::keyClicks(editor->nameField(), u"x"_s);
        settle();
        QVERIFY(editor->addonsSection());
        editor->goAddons();
        auto *ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        QTest::mouseClick(shownButton(ask, u"取消"_s), Qt::LeftButton);
        settle();
        QVERIFY(page && !result);
        QVERIFY(navigated.isEmpty());
        editor->goAddons();
        ask = openedDialog<BookingChoiceDialog>();
        QTest::mouseClick(shownButton(ask, u"放棄變更"_s), Qt::LeftButton);
        QTRY_VERIFY(result.has_value());
        // Finished without a service, since the changes were dropped. Navigation follows once the
        // user has agreed; after the cancel above nothing had been recorded.
        QVERIFY(!result->has_value());
        QCOMPARE(navigated, QStringList{u"bookings.addons"_s});
    }

    // Ctrl+S saves and Esc asks before leaving wherever the focus is, the multi-line description
    // included, and each time the key is pressed.
    void saveAndLeaveByKeys_data()
    {
        QTest::addColumn<bool>("inDescription");
        QTest::newRow("name") << false;
        QTest::newRow("description") << true;
    }
    void saveAndLeaveByKeys()
    {
        QFETCH(bool, inDescription);
        const qint64 id = fake->addService({{"name", "剪髮"}, {"resource_mode", "none"}});
        fake->setSchedule(u"service"_s, id, Json::array({{{"kind", "weekly"}, {"dow", 1}, {"start", "10:00"}, {"end", "12:00"}}}));
        openShop();
        ServiceEditorPage *editor = openEditor(stored(id));
        // The two fields have different pointer types, so one is cast to QWidget to give the
        // conditional a common type.
        QWidget *field = inDescription ? static_cast<QWidget *>(editor->descriptionField()) : editor->nameField();
        // Keyboard focus and shortcuts need an active window, so the test waits for activation
        // before it sets the focus.
        field->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field->window()));
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, u"x"_s);
        settle();
        QVERIFY(editor->isDirty());

        // The second round proves that Esc still works after a cancelled dialog, not just the
        // first time.
        for (int round = 0; round < 2; ++round) {
            QTest::keyClick(field, Qt::Key_Escape);
            // The dialog may delete itself on closing. The QPointer lets the wait below accept
            // either a deleted or a hidden dialog.
            QPointer<BookingChoiceDialog> ask = openedDialog<BookingChoiceDialog>();
            QVERIFY2(ask, qPrintable(u"round %1"_s.arg(round)));
            QTest::mouseClick(shownButton(ask, u"取消"_s), Qt::LeftButton);
            QTRY_VERIFY(!ask || !ask->isVisible());
            settle();
            QVERIFY(page && !result);
            // As the system gives the window back its activation once the dialog has gone.
            field->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(field->window()));
            // The focus has to return to the field it was in, so that the user can go on typing
            // after a cancel.
            QCOMPARE(QApplication::focusWidget(), field);
        }

        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        // Exactly one request: the key must not start the save twice.
        QTRY_COMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(id)), 1);
        QTRY_VERIFY(result.has_value());
    }

    void thumbnailFromLoopback()
    {
        // The fake back end serves the picture itself, so the thumbnail is loaded over a real
        // request without any outside host.
        cloud->on(u"GET /p.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(300, 200), 200, "image/png"); });
        openShop();
        ServiceEditorPage *editor = openEditor(std::nullopt);
        QCOMPARE(editor->thumbnail()->state(), ServicePictureThumb::State::none);
        const QString address = cloud->baseUrl().toString() + u"/p.png"_s;
        retype(editor->pictureField(), address);
        QTRY_COMPARE(editor->thumbnail()->state(), ServicePictureThumb::State::loaded);
        QVERIFY(!servicePictureProblem(address));
        // The missing name and schedule still refuse this save. What matters is that the picture
        // field is not among the fields marked.
        clickSave();
        settle();
        QVERIFY(editor->fieldError(editor->pictureField()).isEmpty());
        // A missing picture shows the failure sign.
        retype(editor->pictureField(), cloud->baseUrl().toString() + u"/missing.png"_s);
        QTRY_COMPARE(editor->thumbnail()->state(), ServicePictureThumb::State::failed);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it; without that its meta-object code would be missing at link time.
QTEST_MAIN(TestBookingServiceEditor)
#include "tst_booking_service_editor.moc"

// The resource editor on the window's page stack, against the booking back end over HTTP: what a
// new resource starts with, the staff link, the checks before saving, what a save sends, and the
// way out to the staff list.
#include "booking_view_fixture.h"
#include "core/open_request.h"
#include "models/catalogue/resource_draft.h"
#include "models/nav_models.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/catalogue/booking_line_ids_field.h"
#include "widgets/catalogue/resource_editor_page.h"
#include "widgets/common/kit_text.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/layout_check.h"
#include "widgets/widget_probe.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QApplication>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Builds an id in the form LINE gives its users: "U" and 32 hexadecimal digits, padded with zeros.
// lineId(12) is "U", 31 zeros and "c", so different numbers give different ids.
QString lineId(int n) { return u"U%1"_s.arg(n, 32, 16, QLatin1Char('0')); }

// Looks for a visible label whose whole text matches; a part of it is not enough. A label inside a
// hidden parent counts as hidden, so text on a closed section is not found.
bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

} // namespace

// Drives the resource editor from opening to closing. A test fills the back end, openShop() loads
// the store and puts a plain label at the base of the stack, and openEditor() lays the page over
// it and listens for its end. The outcome is then read from three places: the page pointer, which
// turns null once the page is gone, the result it finished with, and the requests the server
// recorded.
class TestResourceEditorPage : public QObject, BookingViewFixture {
    Q_OBJECT

    ShellPageStack *stack = nullptr;
    // A QPointer turns null by itself when the page is deleted. Tests wait for !page to know that
    // the editor has closed, which a plain pointer could not tell them.
    QPointer<ResourceEditorPage> page;
    // Two levels, three outcomes. Empty outside: the page has not finished. Set outside and empty
    // inside: it was left without saving. Set on both levels: the saved resource. So "result &&
    // !*result" means closed and discarded.
    std::optional<std::optional<Resource>> result;
    // The page ids handed to the navigation hook, in order.
    QStringList navigated;

    // The store loaded from the back end and a 1100-wide window with a page stack.
    void openShop(const Json &workspace)
    {
        signInLoaded(workspace);
        stack = openPageStack();
        stack->setBase(new QLabel(u"預約"_s));
        QCoreApplication::processEvents();
    }

    // Opens the editor as the resources list does.
    ResourceEditorPage *openEditor(std::optional<Resource> resource, std::optional<ResourceType> type = {})
    {
        // Cleared first, so an outcome from an earlier editor cannot pass for this one. The signal
        // is connected before the event loop runs, so an early finish is not missed.
        result.reset();
        page = openResourceEditor(stack->base(), data.get(), std::move(resource), type);
        connect(page, &ResourceEditorPage::finished, this, [this](std::optional<Resource> r) { result = r; });
        QCoreApplication::processEvents();
        return page;
    }

    Resource storedResource(qint64 id)
    {
        // Returns a copy, which a test may change without touching the store. An unknown id gives
        // a default Resource and no failure, so callers pass ids they got from addResource().
        for (const Resource &r : data->resources())
            if (r.id == id)
                return r;
        return {};
    }

    static void pickInPopup(QComboBox *box, int row)
    {
        // Picks a row with the mouse, as a user does, and not by setting the index. The click goes
        // to the viewport because visualRect() is given in its coordinates. A timeout leaves only
        // this helper, with the failure recorded.
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTRY_VERIFY(view->isVisible());
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!view->isVisible());
    }

    // Only clicks. A save runs on after this returns, so callers wait for the page to go or for an
    // error to show.
    void clickSave() { QTest::mouseClick(page->frame()->saveButton(), Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        navigated.clear();
        // The hook notes where the app was asked to go, so a test can check the destination
        // without having that page.
        AppNav::setHook(this, [this](const QString &id) { navigated << id; });
    }

    void cleanup()
    {
        // The hook refers to this object and is removed first, so nothing during the teardown can
        // call it.
        AppNav::clearHook(this);
        endViewFixture();
        // Widgets handed to deleteLater() are destroyed now and do not live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void newRoomStartsFilledIn()
    {
        // Two colours are taken, one of them stored in lower case. The new room below starts with
        // neither.
        fake->addResource({{"name", "阿哲"}, {"type", "staff"}, {"color", "#06A94D"}});
        fake->addResource({{"name", "小雯"}, {"type", "staff"}, {"color", "#2f6fde"}});
        openShop(shopWorkspace());
        ResourceEditorPage *editor = openEditor(std::nullopt, ResourceType::room);
        QCOMPARE(stack->top(), editor);
        QVERIFY(showsText(editor->frame(), u"新增包廂"_s));
        QVERIFY(editor->typeChip(ResourceType::room)->isChecked());
        QVERIFY(!editor->typeChip(ResourceType::staff)->isChecked());
        QCOMPARE(editor->nameHint(), u"例如：A 包廂（4 人）"_s);
        // Only a person can be linked to a staff member. For a room the picker stays hidden and
        // the LINE ids are typed in by hand.
        QVERIFY(!editor->staffPicker()->isVisible());
        QVERIFY(editor->lineIdsField()->isVisible());
        QCOMPARE(editor->capacity(), 1);
        QCOMPARE(static_cast<BookingIntStepper *>(editor->capacityStepper())->valueText(), u"1 組"_s);
        QVERIFY(editor->activeSwitch()->isChecked());
        QCOMPARE(editor->color(), u"#E8590C"_s);
        QStringList checked;
        // Collects the ticked swatches into a list, so the comparison also fails if two are ticked
        // at once.
        for (QAbstractButton *swatch : editor->swatches())
            if (swatch->isChecked())
                checked << swatch->toolTip();
        QCOMPARE(checked, QStringList{u"#E8590C"_s});
        const ScheduleDraft &draft = editor->scheduleController()->draft();
        QCOMPARE(draft.ruleSets.size(), 1);
        // The starting week has days 1 to 5 open from 600 to 1080 and days 0 and 6 closed. In
        // minutes of the day that is 10:00 to 18:00.
        for (int dow = 0; dow < 7; ++dow)
            QCOMPARE(draft.ruleSets[0].days[dow],
                     (dow >= 1 && dow <= 5 ? QList<TimeRange>{TimeRange{600, 1080}} : QList<TimeRange>{}));
        QVERIFY(!draft.ruleSets[0].validFrom && !draft.ruleSets[0].validTo);
        QVERIFY(editor->scheduleEditor()->isVisible());
        QVERIFY(!editor->scheduleEditor()->emptyMeansUnrestricted());
        // A new resource counts as changed before anything is typed, which is why closing it
        // straight away brings up the question.
        QVERIFY(editor->isDirty());
        QVERIFY(checkLayout(window.get(), u"resource-editor-new-room"_s));

        // Closing at once asks first.
        QTest::mouseClick(editor->frame()->closeButton(), Qt::LeftButton);
        auto *dialog = openedDialog<BookingChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(showsText(dialog, u"放棄未儲存的變更？"_s));
        QTest::mouseClick(shownButton(dialog, u"放棄變更"_s), Qt::LeftButton);
        QTRY_VERIFY(!page);
        QVERIFY(result && !*result);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 0);
    }

    void staffLink()
    {
        fake->addResource({{"name", "阿德"}, {"type", "staff"}});                     // 1
        const qint64 own = fake->addResource({{"name", "阿哲"}, {"type", "staff"}});  // 2
        fake->addStaff({{"name", "阿哲"}, {"line_name", "Zhe"}, {"resource_id", own}, {"resource_name", "阿哲"}});
        // The literal 1 is the id of the first resource added above. This member is therefore
        // taken by another resource than the one being edited.
        fake->addStaff({{"name", "阿德"}, {"resource_id", 1}, {"resource_name", "阿德"}});
        fake->addStaff({{"name", "小雯"}, {"active", false}});
        openShop(shopWorkspace());
        await(data->loadStaff());
        // Relies on the store listing staff in the order they were added.
        const qint64 zhe = data->staff()[0].id;
        Resource resource = storedResource(own);
        // The link is set on the copy given to the editor, which takes its starting member from
        // there.
        resource.staffMemberId = zhe;
        resource.staffName = u"阿哲"_s;
        fake->setSchedule(u"resource"_s, own, Json::array({{{"kind", "weekly"}, {"dow", 1}, {"start", "10:00"}, {"end", "18:00"}}}));
        ResourceEditorPage *editor = openEditor(resource);
        // The stored hours are fetched after the page opens. The schedule editor shows once they
        // are there, so later checks do not meet a half-loaded page.
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        QComboBox *picker = editor->staffPicker();
        QVERIFY(picker->isVisible());
        auto *model = static_cast<QStandardItemModel *>(picker->model());
        // One row for "no link" and three for the members. A member linked elsewhere is disabled
        // and says where. An inactive one carries a note too but can still be picked, as the key
        // press below shows.
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->item(0)->text(), u"不連結（手動輸入名稱）"_s);
        QCOMPARE(model->item(1)->text(), u"阿哲（LINE：Zhe）"_s);
        QCOMPARE(model->item(2)->text(), u"阿德"_s);
        QVERIFY(!model->item(2)->isEnabled());
        QCOMPARE(model->item(2)->data(Qt::UserRole + 1).toString(), u"已連結「阿德」"_s);
        QCOMPARE(model->item(3)->data(Qt::UserRole + 1).toString(), u"已停用"_s);
        QCOMPARE(picker->currentIndex(), 1);
        QVERIFY(editor->nameField()->isReadOnly());
        QVERIFY(editor->linkedBox()->isVisible());
        QVERIFY(!editor->lineIdsField()->isVisible());
        // Opening a linked resource fills in several fields by itself; none of that may count as a
        // change by the user.
        QVERIFY(!editor->isDirty());
        QVERIFY(checkLayout(window.get(), u"resource-editor-linked"_s));

        // The disabled member is skipped; the next one fills and locks the name.
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(picker->currentIndex(), 3);
        QCOMPARE(editor->nameField()->text(), u"小雯"_s);
        QVERIFY(editor->nameField()->isReadOnly());
        QVERIFY(editor->isDirty());

        // Unlinked with a blank name, the name it opened with comes back.
        pickInPopup(picker, 0);
        QVERIFY(!editor->nameField()->isReadOnly());
        // Unlinking unlocks the name but keeps the text the member left there. Only a blank name
        // is filled again.
        QCOMPARE(editor->nameField()->text(), u"小雯"_s);
        editor->nameField()->setFocus();
        editor->nameField()->selectAll();
        QTest::keyClick(editor->nameField(), Qt::Key_Backspace);
        QCOMPARE(editor->nameField()->text(), QString());
        // The first row is already the current one, so the index does not change here. The click
        // on it must still bring the name back, which a handler for index changes alone would
        // miss.
        pickInPopup(picker, 0);
        QCOMPARE(editor->nameField()->text(), u"阿哲"_s);

        // As a room the link goes and the LINE field shows; the save sends no member.
        pickInPopup(picker, 1);
        // The link is made again first, so the change of type has something to remove.
        QTest::mouseClick(editor->typeChip(ResourceType::room), Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        QVERIFY(editor->lineIdsField()->isVisible());
        QVERIFY(!editor->linkedBox()->isVisible());
        clickSave();
        QTRY_VERIFY(!page);
        const QList<RecordedRequest> puts = cloud->requestsFor(u"PUT /v1/resources/%1"_s.arg(own));
        QCOMPARE(puts.size(), 1);
        // The field has to be present and null. Left out, it would say nothing about the link, and
        // the server could not tell that it should go.
        QVERIFY(puts[0].json->contains("staff_member_id"));
        QVERIFY((*puts[0].json)["staff_member_id"].is_null());
        QCOMPARE((*puts[0].json)["type"], "room");
        QVERIFY(result && *result && (*result)->type == ResourceType::room);
    }

    void checksBeforeSaving()
    {
        openShop(shopWorkspace());
        ResourceEditorPage *editor = openEditor(std::nullopt, ResourceType::seat);
        QTest::keyClicks(editor->nameField(), u"Bar 1"_s);
        LineUserIdsField *field = editor->lineIdsField();
        field->editor()->setFocus();
        for (int i = 0; i < 12; ++i)
            QTest::keyClicks(field->editor(), lineId(i + 1) + u","_s);
        // While the twelfth id is still being typed, only the eleven before it count.
        QTest::keyClick(field->editor(), Qt::Key_Backspace);
        // Twelve ids were typed, each with a comma. Removing the last comma reopens the twelfth,
        // so it is left out of the count until it is finished or the form is saved.
        QCOMPARE(field->errorText(), u"最多 10 個，目前 11 個"_s);
        clickSave();
        QVERIFY(showsText(editor->frame()->errorView(), u"請檢查標示紅字的欄位。"_s));
        // A save takes the text as final, so the unfinished id counts too and the figure goes from
        // 11 to 12.
        QCOMPARE(field->errorText(), u"最多 10 個，目前 12 個"_s);
        QVERIFY(field->showsAllErrors());
        QVERIFY(checkLayout(window.get(), u"resource-editor-errors"_s));

        // A blank name is reported too.
        field->setText(lineId(1));
        editor->nameField()->clear();
        clickSave();
        QCOMPARE(editor->nameError(), u"請輸入名稱"_s);
        // The name is put right again, so the next save can be stopped only by the schedule.
        QTest::keyClicks(editor->nameField(), u"Bar 1"_s);

        // A schedule with a problem lists every message.
        editor->scheduleController()->update([](ScheduleDraft &d) { d.ruleSets[0].days[2] = {TimeRange{600, 700}, TimeRange{650, 800}}; });
        // The two ranges overlap between 650 and 700. The expected messages are taken from the
        // controller, so the test follows its wording and checks only that the page lists them in
        // full.
        const QStringList problems = editor->scheduleController()->validate();
        QVERIFY(!problems.isEmpty());
        clickSave();
        QVERIFY(showsText(editor->frame()->errorView(), u"可預約時段有錯誤：\n・"_s + problems.join(u"\n・"_s)));

        // An empty one asks; "取消" keeps the page.
        editor->scheduleController()->update([](ScheduleDraft &d) { d.ruleSets.clear(); });
        clickSave();
        auto *dialog = openedDialog<BookingChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(showsText(dialog, u"還沒有設定可預約時段"_s));
        QTest::mouseClick(shownButton(dialog, u"取消"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        // Lets anything queued by the dialog run before the test claims that the page stayed and
        // nothing was sent.
        QCoreApplication::processEvents();
        QVERIFY(page);
        QVERIFY(!result);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 0);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    void linkedResourceSavesItsStoredIds()
    {
        QStringList ids;
        // Twelve ids are two more than the field accepts. They come from the server and the field
        // is hidden while the resource is linked, so the limit must not block the save: the user
        // would have no way to correct it.
        for (int i = 0; i < 12; ++i)
            ids << lineId(i + 1);
        const qint64 own = fake->addResource({{"name", "阿哲"}, {"type", "staff"}, {"line_user_ids", ids.join(u',').toStdString()}});
        fake->addStaff({{"name", "阿哲"}, {"resource_id", own}, {"resource_name", "阿哲"}, {"notify_booking", false}});
        fake->setSchedule(u"resource"_s, own, Json::array({{{"kind", "weekly"}, {"dow", 3}, {"start", "12:00"}, {"end", "20:00"}}}));
        openShop(shopWorkspace());
        await(data->loadStaff());
        Resource resource = storedResource(own);
        resource.staffMemberId = data->staff()[0].id;
        ResourceEditorPage *editor = openEditor(resource);
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        QVERIFY(editor->isLinked());
        QVERIFY(showsText(editor->linkedBox(), u"預約通知：關（在員工名單設定）"_s));
        QVERIFY(showsText(editor->linkedBox(), u"被預約、取消或改期時通知「阿哲」的 LINE。"_s));
        QTRY_VERIFY(editor->activeSwitch()->height() > 0);
        // The switch lies further down the page. It is scrolled into view once it has a height, so
        // that the click lands on it.
        editor->frame()->column()->ensureWidgetVisible(editor->activeSwitch());
        QTest::mouseClick(editor->activeSwitch(), Qt::LeftButton);
        clickSave();
        QTRY_VERIFY(!page);
        QCOMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(own)), 1);
        // Only the active state was changed. The hours were loaded and left alone, so no schedule
        // is sent.
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
        QVERIFY(result && *result && !(*result)->active);
    }

    void withoutHoursOfItsOwnThePreviewFollowsTheShop()
    {
        // The shop is open every day; the room has no weekly rule of its own.
        Json week = Json::array();
        // All seven days are open, so the expected number of open days is simply the length of the
        // month.
        for (int dow = 0; dow < 7; ++dow)
            week.push_back({{"kind", "weekly"}, {"dow", dow}, {"start", "10:00"}, {"end", "18:00"}});
        fake->setSchedule(u"shop"_s, 0, week);
        const qint64 own = fake->addResource({{"name", "二樓包廂"}, {"type", "room"}, {"color", "#0B7285"}});
        openShop(shopWorkspace());
        ResourceEditorPage *editor = openEditor(storedResource(own));
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        QTRY_VERIFY(editor->scheduleEditor()->followedSchedule());
        // Taken from the month on show, since that depends on the day the test runs: 30 in April,
        // 31 in May.
        const int days = editor->scheduleEditor()->previewMonth().date().daysInMonth();
        auto *summary = editor->scheduleEditor()->findChild<KitText *>(u"preview-summary"_s);
        QVERIFY(summary);
        QCOMPARE(summary->text(), u"沒有自己的時段＝跟隨全店營業時間：這個月有 %1 天開放。點日期可設為特別日（不含店休）。"_s.arg(days));
        auto *cell = editor->scheduleEditor()->findChild<QWidget *>(u"preview-day-1"_s);
        QVERIFY(cell);
        QVERIFY(cell->property("tip").toString().endsWith(u"跟隨全店營業時間：10:00–18:00"_s));
        // Still nothing of its own to save.
        QVERIFY(!editor->isDirty());
        // The shop's hours are only displayed. If they slipped into the draft, a save would store
        // them as the room's own, and it would no longer follow the shop.
        QVERIFY(editor->scheduleController()->isEmpty());

        // A day of its own: the preview shows the room's schedule alone.
        editor->scheduleEditor()->addRuleSet();
        // Looked up again, as the preview may have been rebuilt with the new rule set.
        summary = editor->scheduleEditor()->findChild<KitText *>(u"preview-summary"_s);
        QVERIFY(summary->text().startsWith(u"這個月有 "_s));
    }

    void savesOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("scheduleChanged");
        QTest::newRow("schedule only") << true;
        QTest::newRow("nothing") << false;
    }

    void savesOnlyWhatChanged()
    {
        QFETCH(bool, scheduleChanged);
        const qint64 own = fake->addResource({{"name", "二樓包廂"}, {"type", "room"}, {"color", "#0B7285"}});
        fake->setSchedule(u"resource"_s, own, Json::array({{{"kind", "weekly"}, {"dow", 1}, {"start", "10:00"}, {"end", "18:00"}}}));
        openShop(shopWorkspace());
        const Resource resource = storedResource(own);
        ResourceEditorPage *editor = openEditor(resource);
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        QVERIFY(showsText(editor->frame(), u"編輯資源"_s));
        QVERIFY(!editor->isDirty());
        // The change opens weekday 2 in the first rule set, next to weekday 1 from the server. The
        // fields of the resource stay untouched in both rows.
        if (scheduleChanged)
            editor->scheduleEditor()->setDayOpen(0, 2, true);
        QCOMPARE(editor->isDirty(), scheduleChanged);
        cloud->clearRequests();
        clickSave();
        QTRY_VERIFY(!page);
        // Resource and schedule are saved by separate requests, each sent only if its own part
        // changed. With nothing changed, saving still closes the page and hands back the resource
        // as it was.
        QCOMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(own)), 0);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), scheduleChanged ? 1 : 0);
        QVERIFY(result && *result);
        QCOMPARE((*result)->toJson(), resource.toJson());
        QCOMPARE((*result)->id, resource.id);
    }

    void createdButScheduleFailed()
    {
        openShop(shopWorkspace());
        ResourceEditorPage *editor = openEditor(std::nullopt, ResourceType::equipment);
        QTest::keyClicks(editor->nameField(), u"Laser 1"_s);
        // The resource is created first and its hours are sent afterwards, so this error leaves a
        // resource on the server without the hours.
        cloud->script(u"PUT /v1/schedules"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s));
        clickSave();
        QTRY_VERIFY(!editor->frame()->isSaving() && editor->frame()->errorView());
        QVERIFY(page);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 1);
        const QLabel *message = nullptr;
        // The server's own message stands in the middle of the text, so only the beginning and the
        // end are compared.
        for (QLabel *label : editor->frame()->errorView()->findChildren<QLabel *>())
            if (label->text().startsWith(u"資源已建立，但時段沒有存成功："_s))
                message = label;
        QVERIFY(message);
        QVERIFY(message->text().endsWith(u"。請再按一次「儲存」。"_s));
        QVERIFY(checkLayout(window.get(), u"resource-editor-created"_s));

        clickSave();
        QTRY_VERIFY(!page);
        // Still one POST after the second save: the page must remember that the resource exists
        // and send only the hours, or a second copy would be created.
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 1);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 2);
        QVERIFY(result && *result && (*result)->id);
        // The starting week has five open days, stored as one weekly rule each. The id is checked
        // just before, as it is read here without a test.
        QCOMPARE(fake->schedule(u"resource"_s, *(*result)->id).size(), 5u);
    }

    void goingToTheStaffList_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void goingToTheStaffList()
    {
        QFETCH(bool, confirm);
        const qint64 own = fake->addResource({{"name", "阿哲"}, {"type", "staff"}});
        fake->addStaff({{"name", "阿哲"}, {"resource_id", own}, {"resource_name", "阿哲"}});
        openShop(shopWorkspace());
        await(data->loadStaff());
        const qint64 member = data->staff()[0].id;
        Resource resource = storedResource(own);
        resource.staffMemberId = member;
        ResourceEditorPage *editor = openEditor(resource);
        QTRY_VERIFY(editor->scheduleEditor()->isVisible());
        editor->descriptionField()->setFocus();
        QTest::keyClicks(editor->descriptionField(), u"Senior"_s);
        QVERIFY(editor->isDirty());
        // The request is shared by the whole program, so one left from another test is cleared;
        // otherwise the check at the end could pass on an old value.
        StaffNav::openRequest().set(std::nullopt);
        // The box is low on the page: laid out and scrolled to first, as the user sees it.
        QTRY_VERIFY(editor->staffListButton()->height() > 0);
        QVERIFY(checkLayout(window.get(), u"resource-editor-staff-box"_s));
        // ensureWidgetVisible() works on the laid-out position, so the button must have its size
        // before this call.
        editor->frame()->column()->ensureWidgetVisible(editor->staffListButton());
        QTest::mouseClick(editor->staffListButton(), Qt::LeftButton);
        auto *dialog = openedDialog<BookingChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(showsText(dialog, u"放棄未儲存的變更？"_s));
        QVERIFY(showsText(dialog, u"這個人員還有尚未儲存的變更，離開後不會保存。"_s));
        QTest::mouseClick(shownButton(dialog, confirm ? u"放棄並前往"_s : u"取消"_s), Qt::LeftButton);
        // The cancelled row ends here: the page is still open and nothing was navigated. What
        // follows belongs to the confirmed row alone.
        if (!confirm) {
            QTRY_VERIFY(!dialog->isVisible());
            QCoreApplication::processEvents();
            QVERIFY(page);
            QVERIFY(navigated.isEmpty());
            return;
        }
        QTRY_VERIFY(!page);
        QVERIFY(result && !*result);
        // Leaving does two things: it notes which member to open and it asks for the list page.
        // Both are checked, since the list alone would not show the right person.
        QCOMPARE(StaffNav::openRequest().pending(), std::optional<qint64>(member));
        QCOMPARE(navigated, QStringList{u"staff.list"_s});
        QCOMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(own)), 0);
    }

    // A new resource opens at its name, whatever its type.
    void newResourceStartsAtItsName_data()
    {
        QTest::addColumn<int>("type");
        // The type travels through the data table as an int and is cast back in the test.
        QTest::newRow("staff") << int(ResourceType::staff);
        QTest::newRow("room") << int(ResourceType::room);
    }
    void newResourceStartsAtItsName()
    {
        QFETCH(int, type);
        openShop(shopWorkspace());
        ResourceEditorPage *editor = openEditor(std::nullopt, ResourceType(type));
        QTRY_VERIFY(editor->nameField()->hasFocus());
        // The key goes to whatever has the focus and not to the name field directly, so the text
        // can arrive only if the field really holds it.
        QTest::keyClicks(QApplication::focusWidget(), u"A"_s);
        QCOMPARE(editor->nameField()->text(), u"A"_s);
    }

    void withoutStaffSupportTheLineFieldShows()
    {
        openShop(shopWorkspaceAt(u"0.8.5"_s));
        // No type is given, and the page falls back to a person. That is the type that could
        // normally be linked, so the missing picker is due to the workspace and not to the type.
        ResourceEditorPage *editor = openEditor(std::nullopt);
        QVERIFY(!editor->canLink());
        QVERIFY(showsText(editor->frame(), u"新增人員"_s) || showsText(editor->frame(), u"新增"_s + labelOf(ResourceType::staff)));
        QVERIFY(!editor->staffPicker()->isVisible());
        QVERIFY(editor->lineIdsField()->isVisible());
        QTRY_VERIFY(editor->nameField()->hasFocus());
        // Checked after the wait for focus, which gave the page time to send a request. Without
        // staff support it must not ask for the list at all.
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), 0);
    }
};

QTEST_MAIN(TestResourceEditorPage)
#include "tst_resource_editor_page.moc"

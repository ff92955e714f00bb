/*
 * Drives the customer detail with mouse and keys against a fake cloud that answers HTTP requests
 * on this machine. Records travel from the fake store through CustomerApi and the view's
 * controller into the widgets; edits come back as recorded requests, and what the view tells its
 * host is noted in hostCalls. Before each test init() starts a new cloud with three customers; a
 * test then signs in, scripts replies or adds data, and only then opens the view, because loading
 * starts there. Replies arrive through the event loop, so results are waited for, while checks
 * without a wait prove that something happens at once.
 */
#include "core/open_request.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/key_caps.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "widgets/common/callout.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/list_row.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/customer/customer_detail_dialogs.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/customer/customer_detail_view.h"
#include "widgets/customer/customer_fields.h"
#include "widgets/customer/merge_customer_dialog.h"
#include "widgets/layout_check.h"
#include "widgets/widget_probe.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// `start` is in seconds since the epoch, the unit of cloud->nowSecs().
Json pastBooking(qint64 id, qint64 start) { return {{"id", id}, {"service_name", "手沖"}, {"start_at", start}, {"status", "completed"}}; }

// Comparing the dumped text checks the body as a whole: a member sent in addition makes the
// comparison fail, which a look at single members would not notice.
QString bodyOf(const RecordedRequest &r) { return QString::fromStdString(r.json.value_or(Json()).dump()); }

// Typed text as an input method commits it (QTest's key clicks take Latin-1 only).
void commitText(QWidget *field, const QString &text)
{
    // sendEvent delivers on the spot, so the field holds the text when this returns.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

// Edits the way a user does, because QLineEdit emits textEdited for keys and input method commits
// but not for setText(). The field passes through the empty text on the way to the new one; an
// empty `text` just leaves it cleared.
void replaceText(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    commitText(field, text);
}

} // namespace

// The customer detail as the member meets it, over the shop's register on 127.0.0.1.
class TestCustomerDetailView : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCustomerStore *store = nullptr;
    FakeBookingService *bookings = nullptr;
    // Owns the view and its children. open() replaces it, so after a second open() pointers taken
    // from the first view are dangling.
    std::unique_ptr<QWidget> window;
    CustomerDetailView *view = nullptr;
    // What the view reported to its host, in order: "close", "changed:" with the tags joined by
    // commas, "deleted:" and "open:" with an id. Tests compare the order as well as the content.
    QStringList hostCalls;
    // Ids handed out by the store in init(): `wang` has LINE and a tag, `lee` has neither LINE nor
    // phone, `chou` has LINE and a phone that begins like wang's. The merge tests rely on these
    // differences.
    qint64 wang = 0;
    qint64 lee = 0;
    qint64 chou = 0;

    // Has to come before open(), which builds the view from the workspace and the api.
    void connectAs(const QString &role) { signInTo(shopWorkspace(u"小島咖啡"_s, role)); }

    // The view of `id` in a window `width` × `height`, once its first load has ended.
    void open(qint64 id, int width = 480, int height = 800, bool wait = true)
    {
        // Assigning the new window destroys the former one with its view, so a test may call
        // open() twice and still have a single view alive.
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new CustomerDetailView(
            ws.get(), CustomerApi(api.get()), id, [this] { hostCalls << u"close"_s; },
            [this](const Customer &c) { hostCalls << u"changed:"_s + c.tags.join(u','); },
            [this](qint64 gone) { hostCalls << u"deleted:"_s + QString::number(gone); },
            [this](qint64 other) { hostCalls << u"open:"_s + QString::number(other); }, lineIcon(Icon::close),
            window.get());
        column->addWidget(view);
        window->show();
        // Focus and key events depend on an active window, so the tests that type need this before
        // they start.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Loading also ends when the request fails, so this works for tests of a failed load too.
        if (wait)
            QVERIFY(waitUntil([&] { return !view->controller()->loading(); }));
    }

    QString toast() const
    {
        // No host and no showing snack bar both give an empty string, so tests can compare the
        // text directly.
        ToastHost *host = ToastHost::find(view);
        return host && host->isShowing() ? host->message() : QString();
    }

    // Builds keys such as "GET /v1/customers/7". The same key scripts a reply, counts requests and
    // looks them up, so the three cannot drift apart.
    QString route(const char *method, qint64 id) const
    {
        return QString::fromLatin1(method) + u" /v1/customers/"_s + QString::number(id);
    }

private Q_SLOTS:
    // The cloud comes first, since both fakes are set up on it. This runs before every data row as
    // well, so each row gets new ids and an empty request log.
    void init()
    {
        QVERIFY(startCloud());
        bookings = new FakeBookingService(*cloud);
        store = FakeCustomerStore::serve(*cloud);
        wang = store->addCustomer({{"name", "王小明"}, {"phone", "0912"}, {"line_user_id", "U1"}, {"display_name", "小明"},
                                   {"followed", true}, {"tags", {"VIP"}}, {"source", "line"}});
        lee = store->addCustomer({{"name", "李小姐"}, {"source", "booking"}});
        chou = store->addCustomer({{"name", "周小姐"}, {"phone", "0912-000"}, {"line_user_id", "U3"}});
        hostCalls.clear();
    }

    // The window goes first: its view was built on the workspace and the api, which must outlive
    // it.
    void cleanup()
    {
        window.reset();
        endWorkspace();
    }

    // A failed first load says why and offers "重試"; the retry shows the customer.
    void failedFirstLoad()
    {
        // The refusal is scripted before open(), because the view sends its first request there.
        // It serves one request; the retry is then answered by the store.
        connectAs(u"owner"_s);
        cloud->script(route("GET", wang), FakeReply::error(403, u"forbidden"_s, u"不行"_s));
        open(wang);
        QVERIFY(view->errorState() && view->errorState()->isVisible());
        QVERIFY(!view->skeleton()->isVisible());
        // The labels are joined so that title and reason can be looked for without fixing which
        // label holds which.
        const QString shown = [&] {
            QStringList texts;
            for (QLabel *l : view->errorState()->findChildren<QLabel *>())
                texts << l->text();
            return texts.join(u'|');
        }();
        QVERIFY2(shown.contains(u"無法載入顧客資料"_s) && shown.contains(u"你的帳號沒有這個權限"_s), qPrintable(shown));
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return view->controller()->detail().has_value(); }));
        QVERIFY(view->header()->isVisible());
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QCOMPARE(hostCalls, QStringList{u"close"_s});
    }

    // The host gives the view another customer: the placeholder, then the other record, whose
    // custom answers have inputs of their own.
    void anotherCustomer()
    {
        connectAs(u"owner"_s);
        // Adding a customer under an id that exists puts a new record in its place; lee now has a
        // custom answer.
        store->addCustomer({{"id", lee}, {"name", "李小姐"}, {"source", "booking"}, {"fields", {{"座位", "靠窗"}}}});
        // The reply is held back until released, which keeps the second load open long enough to
        // see the placeholder. It must be in place before setCustomerId() sends the request.
        cloud->script(route("GET", lee), FakeReply::ok({{"customer", store->customer(lee)}}).heldUntil(u"lee"_s));
        open(wang);
        view->setCustomerId(lee);
        QVERIFY(view->skeleton()->isVisible());
        QVERIFY(!view->header()->isVisible());
        cloud->release(u"lee"_s);
        QVERIFY(waitUntil([&] { return !view->controller()->loading(); }));
        QVERIFY(view->header()->isVisible());
        QCOMPARE(view->nameField()->text(), u"李小姐"_s);
        QVERIFY(view->fieldsEditor()->editorOf(u"座位"_s));
        // The object name carries the customer's id, so inputs for the same question differ
        // between customers.
        QCOMPARE(view->fieldsEditor()->editorOf(u"座位"_s)->objectName(), u"f-"_s + QString::number(lee) + u"-座位"_s);
    }

    // Who may do what: the buttons and the menu follow the member's permissions.
    void actionsByPermission_data()
    {
        // Deleting is the owner's alone, merging is open to the manager too, and the front desk
        // keeps the two buttons without a menu. Staff get none of these.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("booking");
        QTest::addColumn<QStringList>("menu"); // empty: no "更多"
        QTest::newRow("owner") << u"owner"_s << true << true << QStringList{u"合併重複顧客…"_s, u"刪除顧客"_s};
        QTest::newRow("manager") << u"manager"_s << true << true << QStringList{u"合併重複顧客…"_s};
        QTest::newRow("frontdesk") << u"frontdesk"_s << true << true << QStringList{};
        QTest::newRow("staff") << u"staff"_s << false << false << QStringList{};
    }

    void actionsByPermission()
    {
        QFETCH(QString, role);
        QFETCH(bool, message);
        QFETCH(bool, booking);
        QFETCH(QStringList, menu);
        connectAs(role);
        open(wang);
        QCOMPARE(view->messageButton()->isVisible(), message);
        QCOMPARE(view->newBookingButton()->isVisible(), booking);
        QCOMPARE(view->moreButton()->isVisible(), !menu.isEmpty());
        // Roles without entries have no button to click, so the menu is opened just for the
        // others. Its texts are compared as a whole list, so an extra entry or another order fails
        // too, and it is closed before the layout check.
        if (!menu.isEmpty()) {
            QTest::mouseClick(view->moreButton(), Qt::LeftButton);
            QMenu *shown = shownMenu();
            QVERIFY(shown);
            QCOMPARE(menuTexts(shown), menu);
            shown->close();
        }
        QVERIFY(checkLayout(window.get(), u"customer-detail-"_s + role));
    }

    // The header tells who the customer is; without LINE there is nothing to message or copy.
    void headerAndLine()
    {
        // wang follows the shop's LINE account and lee has no LINE id, so the pair covers both
        // forms of the header. The second open() replaces the first window.
        connectAs(u"owner"_s);
        open(wang);
        QCOMPARE(view->pillLabels(), (QStringList{u"LINE 好友"_s, u"來源：LINE"_s}));
        QCOMPARE(view->lineNameLine(), u"LINE：小明"_s);
        QVERIFY(view->messageButton()->isEnabled());
        QVERIFY(view->lineSection()->isVisible());

        open(lee);
        QCOMPARE(view->pillLabels(), (QStringList{u"未綁定 LINE"_s, u"來源：預約"_s}));
        QVERIFY(!view->messageButton()->isEnabled());
        QVERIFY(!view->lineSection()->isVisible());
    }

    // 760 pixels of window keep the header above the sections; 759 let it scroll away.
    void headerFixedFrom760()
    {
        // The limit is inclusive: at 760 the header is fixed as soon as loading ends. After the
        // resize the view follows through layout events, hence the wait.
        connectAs(u"owner"_s);
        open(wang, 480, 760);
        QVERIFY(view->headerFixed());
        window->resize(480, 759);
        QVERIFY(waitUntil([&] { return !view->headerFixed(); }));
        QVERIFY(checkLayout(window.get(), u"customer-detail-759"_s));
    }

    // Two basic inputs a row from 360 wide; one a row below.
    void inputsByWidth()
    {
        // Both the chosen arrangement and the real positions are checked, since the positions
        // follow the layout a little later. mapTo(view) puts both fields into the same coordinates
        // whatever their parents are.
        connectAs(u"owner"_s);
        open(wang, 900, 800);
        QVERIFY(view->twoInputsARow());
        QVERIFY(waitUntil([&] {
            return view->nameField()->mapTo(view, QPoint()).y() == view->phoneField()->mapTo(view, QPoint()).y();
        }));
        window->resize(330, 800);
        QVERIFY(waitUntil([&] { return !view->twoInputsARow(); }));
        QVERIFY(waitUntil([&] {
            return view->nameField()->mapTo(view, QPoint()).y() < view->phoneField()->mapTo(view, QPoint()).y();
        }));
    }

    // Typing shows the save bar; Ctrl+S in a field saves the normalised birthday; "還原" drops edits.
    void formThroughTheKeyboard()
    {
        connectAs(u"owner"_s);
        open(wang);
        QVERIFY(!view->saveBar()->isVisible());
        QCOMPARE(view->saveButton()->toolTip(), plainToolTip(shortcutComboText(u"S"_s)));
        // With nothing edited Ctrl+S must not send anything.
        QTest::keyClick(view->birthdayField(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(cloud->count(route("PUT", wang)), 0);

        // There is no month 13, so saving stops at the check: the error shows under the save bar's
        // watch and no request leaves.
        replaceText(view->birthdayField(), u"13-01"_s);
        QVERIFY(view->saveBar()->isVisible());
        QTest::keyClick(view->birthdayField(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(view->birthdayErrorText()->isVisible());
        QCOMPARE(view->birthdayErrorText()->text(), u"請輸入 YYYY-MM-DD 或 MM-DD，例如 1990-05-20 或 05-20"_s);
        QCOMPARE(cloud->count(route("PUT", wang)), 0);

        // The birthday is padded to "05-20" before it is sent. The second Ctrl+S arrives while the
        // first save is still out and must not send another, hence exactly one PUT.
        replaceText(view->birthdayField(), u"5-20"_s);
        QTest::keyClick(view->birthdayField(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(view->birthdayField(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return !view->controller()->saving() && cloud->count(route("PUT", wang)) == 1; }));
        QCOMPARE(member(*cloud->requestsFor(route("PUT", wang))[0].json, "birthday"), Json("05-20"));
        QVERIFY(!view->birthdayErrorText()->isVisible());
        QVERIFY(!view->saveBar()->isVisible());
        QCOMPARE(toast(), u"已儲存顧客資料"_s);

        // The phone field drops letters as they come in: "0912-abc-3" keeps its digits and both
        // hyphens and becomes "0912--3".
        replaceText(view->phoneField(), u"0912-abc-3"_s);
        QCOMPARE(view->phoneField()->text(), u"0912--3"_s);
        // A malformed address is reported in the snack bar and nothing is sent. Reverting then
        // restores the loaded phone and the empty email; the count at the end is still the one PUT
        // from the birthday.
        replaceText(view->emailField(), u"a@b"_s);
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QCOMPARE(toast(), u"Email 格式不正確"_s);
        QTest::mouseClick(view->revertButton(), Qt::LeftButton);
        QCOMPARE(view->phoneField()->text(), u"0912"_s);
        QCOMPARE(view->emailField()->text(), QString());
        QVERIFY(!view->saveBar()->isVisible());
        QCOMPARE(cloud->count(route("PUT", wang)), 1);
    }

    // The picker starts on a full typed date, else on 1 January thirty years back, from 1920 to
    // today; a chosen day is written out whole.
    void birthdayPicker()
    {
        connectAs(u"owner"_s);
        open(wang);
        // Today is taken from the workspace's clock, the one the limits of the picker are compared
        // with, rather than from the system.
        const QDate today = ws->clock()->now().date();
        QTest::mouseClick(view->birthdayPickButton(), Qt::LeftButton);
        auto *picker = openedDialog<DatePickerDialog>();
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->selectedDate(), QDate(today.year() - 30, 1, 1));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(1920, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), today);
        // The picked day arrives in the field padded, 1990-05-03, and counts as an edit, so the
        // save bar appears.
        picker->choose(QDate(1990, 5, 3));
        QVERIFY(waitUntil([&] { return view->birthdayField()->text() == u"1990-05-03"_s; }));
        QVERIFY(view->saveBar()->isVisible());

        // Slashes and missing zeros are no obstacle to reading a full date, so the picker starts
        // on 9 February 1988.
        replaceText(view->birthdayField(), u"1988/2/9"_s);
        QTest::mouseClick(view->birthdayPickButton(), Qt::LeftButton);
        picker = openedDialog<DatePickerDialog>();
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->selectedDate(), QDate(1988, 2, 9));
        // Cancelling must leave the typed text as it is, unpadded. Pending events run first, so
        // that a late change would still be caught.
        picker->reject();
        QCoreApplication::processEvents();
        QCOMPARE(view->birthdayField()->text(), u"1988/2/9"_s);
    }

    // 49 and 50 sit on both sides of the limit: from 50 bookings on, the note that only recent
    // ones are listed shows.
    void recentBookingsNote_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("49") << 49;
        QTest::newRow("50") << 50;
    }

    void recentBookingsNote()
    {
        QFETCH(int, count);
        connectAs(u"owner"_s);
        Json list = Json::array();
        // One booking a day going back from yesterday, i = 0 giving one day ago. The list is
        // stored before open(), because the view reads it while loading.
        for (int i = 0; i < count; ++i)
            list.push_back(pastBooking(500 + i, cloud->nowSecs() - (i + 1) * 86400));
        store->setBookings(lee, list);
        open(lee);
        QCOMPARE(view->recentOnlyText()->isVisible(), count >= 50);
    }

    // Blocking asks first; "取消" sends nothing; "封鎖" sends the flag alone and shows the pill.
    void blockSwitch()
    {
        connectAs(u"owner"_s);
        open(wang);
        QTest::mouseClick(view->blockSwitch(), Qt::LeftButton);
        auto *ask = openedDialog<CustomerChoiceDialog>();
        QVERIFY(ask);
        // A closed dialog may be deleted or just hidden; the QPointer turns null in the first
        // case, so both count as closed without touching freed memory.
        QPointer<CustomerChoiceDialog> asked(ask);
        QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !asked || !asked->isVisible(); }));
        // Lets queued events run before the negative checks, so that a late request or a late
        // change of the switch would show.
        QCoreApplication::processEvents();
        QVERIFY(!view->blockSwitch()->isChecked());
        QCOMPARE(cloud->count(route("PUT", wang)), 0);

        QTest::mouseClick(view->blockSwitch(), Qt::LeftButton);
        ask = openedDialog<CustomerChoiceDialog>();
        QVERIFY(ask);
        QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        // The cloud records the request before the view has its answer, so the count alone would
        // be too early; the snack bar tells that the reply has been handled.
        QVERIFY(waitUntil([&] { return cloud->count(route("PUT", wang)) == 1 && toast() == u"已封鎖這位顧客"_s; }));
        QCOMPARE(bodyOf(cloud->requestsFor(route("PUT", wang))[0]), u"{\"blocked\":true}"_s);
        QVERIFY(view->blockSwitch()->isChecked());
        QVERIFY(view->pillLabels().contains(u"已封鎖"_s));

        // Unblocking does not ask: the request goes out after the click, with no dialog in
        // between.
        QTest::mouseClick(view->blockSwitch(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return cloud->count(route("PUT", wang)) == 2; }));
        QCOMPARE(bodyOf(cloud->requestsFor(route("PUT", wang))[1]), u"{\"blocked\":false}"_s);
    }

    // A tag removed shows at once; when the service refuses, it comes back in the view and the host.
    void tagRevert()
    {
        connectAs(u"owner"_s);
        open(wang);
        // The next PUT fails. It is scripted before the click, since the click sends it.
        cloud->script(route("PUT", wang), FakeReply::error(500, u"boom"_s));
        QToolButton *remove = view->tagsEditor()->removeButton(u"VIP"_s);
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // Checked without a wait: the tag is gone before the service has answered. The failure
        // then brings it back.
        QCOMPARE(view->tagsEditor()->tags(), QStringList{});
        QVERIFY(waitUntil([&] { return toast().startsWith(u"儲存失敗："_s); }));
        QCOMPARE(view->tagsEditor()->tags(), QStringList{u"VIP"_s});
        // Just the last two reports matter: first the list without the tag, which is empty here,
        // then the old list again. A host that missed the second would keep showing the customer
        // without tags.
        QCOMPARE(hostCalls.mid(hostCalls.size() - 2), (QStringList{u"changed:"_s, u"changed:VIP"_s}));
    }

    // With bookings the delete asks twice and goes with them; the host learns the record is gone.
    void deleteWithBookings()
    {
        connectAs(u"owner"_s);
        // The booking has to be there before open(), or the view would load a customer without
        // bookings, for whom the delete need not ask twice.
        store->setBookings(lee, Json::array({pastBooking(700, cloud->nowSecs() - 86400)}));
        open(lee);
        QTest::mouseClick(view->moreButton(), Qt::LeftButton);
        clickMenuItem(shownMenu(), u"刪除顧客"_s);
        auto *first = openedDialog<CustomerChoiceDialog>();
        QVERIFY(first);
        QPointer<CustomerChoiceDialog> firstShown(first);
        QTest::mouseClick(first->confirmButton(), Qt::LeftButton);
        // Right after the click the first dialog may still be found, so this waits for a different
        // one. If the first has been deleted the QPointer is null, and any dialog found is the new
        // one, even at the same address.
        QVERIFY(waitUntil([&] {
            auto *d = openedDialog<CustomerChoiceDialog>();
            return d && (!firstShown || d != firstShown.data());
        }));
        auto *second = openedDialog<CustomerChoiceDialog>();
        QCOMPARE(second->confirmButton()->text(), u"連同預約刪除"_s);
        QTest::mouseClick(second->confirmButton(), Qt::LeftButton);
        // The host is told after the service has deleted the record, so the request can be looked
        // up from here on. with_bookings=1 is what makes the service take the bookings too.
        QVERIFY(waitUntil([&] { return hostCalls.contains(u"deleted:"_s + QString::number(lee)); }));
        QCOMPARE(cloud->requestsFor(route("DELETE", lee)).last().queryValue(u"with_bookings"_s), u"1"_s);
        QCOMPARE(toast(), u"已刪除「李小姐」"_s);
    }

    // "傳訊息" without a conversation stays here; "新增預約" asks the bookings page.
    void jumps()
    {
        // No conversation was set up for wang, so the message button explains itself in the snack
        // bar and leaves no request to open one. The booking button does leave one, carrying the
        // customer's id.
        connectAs(u"owner"_s);
        open(wang);
        QTest::mouseClick(view->messageButton(), Qt::LeftButton);
        QCOMPARE(toast(), u"這位顧客還沒有和官方帳號對話過，等他傳訊息後才能回覆"_s);
        QVERIFY(!OpenRequests::conversation().pending());
        QTest::mouseClick(view->newBookingButton(), Qt::LeftButton);
        QCOMPARE(OpenRequests::bookingCreate().take(), std::optional<qint64>(wang));
    }

    // The merge dialog opens on the phone with its search running, asks for 8 with blocked
    // customers, never lists the current one, and keeping this customer reloads in place.
    void mergeKeepingThis()
    {
        connectAs(u"owner"_s);
        // A second record with wang's phone gives the opening search something to find. chou's
        // "0912-000" contains the same digits but has LINE, which matters when a row is picked.
        store->addCustomer({{"name", "王小明（電話）"}, {"phone", "0912"}});
        open(wang);
        QTest::mouseClick(view->moreButton(), Qt::LeftButton);
        clickMenuItem(shownMenu(), u"合併重複顧客…"_s);
        auto *dialog = openedDialog<MergeCustomerDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->searchField()->text(), u"0912"_s);
        // Checked without typing anything: the dialog has started the search for the prefilled
        // phone by itself.
        QVERIFY(dialog->searching());
        QVERIFY(waitUntil([&] { return !dialog->searching(); }));
        const RecordedRequest search = cloud->requestsFor(u"GET /v1/customers"_s).last();
        QCOMPARE(search.queryValue(u"limit"_s), u"8"_s);
        QCOMPARE(search.queryValue(u"segment"_s), u"{\"include_blocked\":true}"_s);
        QCOMPARE(dialog->resultRows().size(), dialog->results().size());
        for (const Customer &c : dialog->results())
            QVERIFY(c.id != wang);
        QVERIFY(!dialog->mergeButton()->isEnabled());
        QVERIFY(checkLayout(dialog, u"merge-dialog-results"_s));

        // wang has LINE, and two records with LINE cannot be merged, so the first result without
        // LINE is taken. If there is none, find_if gives end() and the index equals the size,
        // which the next check stops before it is used.
        const int phoneRow = int(std::find_if(dialog->results().begin(), dialog->results().end(),
                                              [](const Customer &c) { return !c.hasLine(); })
                                 - dialog->results().begin());
        QVERIFY(phoneRow < dialog->results().size());
        const qint64 other = dialog->results()[phoneRow].id;
        QTest::mouseClick(dialog->resultRows()[phoneRow], Qt::LeftButton);
        // Keeping the current customer is the choice made beforehand, so picking a row is enough
        // to enable the merge.
        QVERIFY(dialog->keepCurrentChoice()->isChecked());
        QCOMPARE(dialog->keepCurrentChoice()->text(), u"保留目前這位：王小明"_s);
        QVERIFY(dialog->mergeButton()->isEnabled());
        // Counted before the merge, so that the reload can be told from the GET that opened the
        // view: exactly one more is expected.
        const int gets = cloud->count(route("GET", wang));
        QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
        // When the customer on screen is the one kept, the host gets -1 instead of an id.
        QVERIFY(waitUntil([&] { return hostCalls.contains(u"deleted:-1"_s); }));
        const Json body = *cloud->requestsFor(u"POST /v1/customers/merge"_s).last().json;
        // The source is merged into the target, so the kept customer is the target and the picked
        // one the source.
        QCOMPARE(member(body, "source_id"), Json(other));
        QCOMPARE(member(body, "target_id"), Json(wang));
        QVERIFY(waitUntil([&] { return cloud->count(route("GET", wang)) == gets + 1 && !view->controller()->loading(); }));
        QCOMPARE(toast(), u"已合併顧客資料"_s);
    }

    // Keeping the other record closes this one and opens the kept one.
    void mergeKeepingOther()
    {
        connectAs(u"owner"_s);
        open(lee);
        QTest::mouseClick(view->moreButton(), Qt::LeftButton);
        clickMenuItem(shownMenu(), u"合併重複顧客…"_s);
        auto *dialog = openedDialog<MergeCustomerDialog>();
        QVERIFY(dialog);
        // lee has no phone, so the search starts on the name.
        QCOMPARE(dialog->searchField()->text(), u"李小姐"_s);
        replaceText(dialog->searchField(), u"周"_s);
        QVERIFY(waitUntil([&] { return !dialog->searching() && dialog->results().size() == 1; }));
        QTest::mouseClick(dialog->resultRows()[0], Qt::LeftButton);
        // The choice gets its place from the layout after a row is picked; before that a click
        // would miss. It is then clicked at x = 8, near the left edge, because a radio button
        // takes clicks on its indicator and text but not on the empty space of a stretched one.
        QVERIFY(waitUntil([&] { return dialog->keepOtherChoice()->isVisible() && dialog->keepOtherChoice()->width() > 40; }));
        QTest::mouseClick(dialog->keepOtherChoice(), Qt::LeftButton, {}, QPoint(8, dialog->keepOtherChoice()->height() / 2));
        QVERIFY(!dialog->keepCurrent());
        QCOMPARE(dialog->keepOtherChoice()->text(), u"保留「周小姐」"_s);
        QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return hostCalls.size() >= 2; }));
        // The order is part of the contract: the host first learns that lee is gone and then opens
        // chou.
        QCOMPARE(hostCalls, (QStringList{u"deleted:"_s + QString::number(lee), u"open:"_s + QString::number(chou)}));
    }

    // Only the newest search fills the list; clearing the field drops a search still out.
    void mergeSearchOrder()
    {
        connectAs(u"owner"_s);
        open(lee);
        auto *dialog = openMergeCustomerDialog(view, CustomerApi(api.get()), view->controller()->detail()->customer);
        // The search the dialog opens with must end first, or it would use up one of the replies
        // scripted below.
        QVERIFY(waitUntil([&] { return !dialog->searching(); }));
        const QString list = u"GET /v1/customers"_s;
        int gate = 0;
        // Three replies with ids 91, 92 and 93, each held until its own number is released, so the
        // test decides the order in which they arrive.
        for (const char *name : {"甲", "乙", "丙"})
            cloud->script(list, FakeReply::ok({{"items", Json::array({Json{{"id", 90 + ++gate}, {"name", name}}})},
                                               {"total", 1}})
                                    .heldUntil(QString::number(gate)));
        replaceText(dialog->searchField(), QString());
        QCOMPARE(dialog->placeholderText(), u"輸入關鍵字找出另一筆資料"_s);
        // Taken after the field was cleared. Clearing sends no search, and the three letters send
        // one each, so the count must grow by three.
        const int before = cloud->count(list);
        QTest::keyClicks(dialog->searchField(), u"abc"_s);
        QVERIFY(waitUntil([&] { return cloud->count(list) == before + 3; }));
        // Released newest first, so the answers to "a" and "ab" come in after the one to "abc".
        // Taking replies in order of arrival would leave 甲 in the list instead of 丙.
        for (const char *g : {"3", "2", "1"})
            cloud->release(QString::fromLatin1(g));
        // A full round trip of another request gives the late replies time to arrive. Without it
        // the check could pass before they had a chance to overwrite the list.
        await(CustomerApi(api.get()).get(lee));
        QVERIFY(waitUntil([&] { return !dialog->searching(); }));
        await(CustomerApi(api.get()).get(lee));
        QCOMPARE(dialog->results().size(), 1);
        QCOMPARE(dialog->results()[0].name, u"丙"_s);

        cloud->script(list, FakeReply::ok({{"items", Json::array({Json{{"id", 99}, {"name", "丁"}}})}}).heldUntil(u"x"_s));
        QTest::keyClick(dialog->searchField(), Qt::Key_X);
        QVERIFY(dialog->searching());
        // Clearing ends the search at once although its reply is still held. When the reply is
        // released afterwards it must not bring 丁 into the emptied list.
        dialog->searchField()->clear();
        QVERIFY(!dialog->searching());
        QCOMPARE(dialog->placeholderText(), u"輸入關鍵字找出另一筆資料"_s);
        cloud->release(u"x"_s);
        await(CustomerApi(api.get()).get(lee));
        QVERIFY(dialog->results().isEmpty());
        dialog->close();
    }

    // Two LINE records cannot be merged; refusals show inside the dialog.
    void mergeRefusals()
    {
        connectAs(u"owner"_s);
        open(wang);
        auto *dialog = openMergeCustomerDialog(view, CustomerApi(api.get()), view->controller()->detail()->customer);
        // wang and chou both have LINE, so picking chou shows the conflict and the merge stays
        // disabled without asking the service.
        replaceText(dialog->searchField(), u"周"_s);
        QVERIFY(waitUntil([&] { return !dialog->searching() && dialog->results().size() == 1; }));
        QTest::mouseClick(dialog->resultRows()[0], Qt::LeftButton);
        QVERIFY(dialog->lineConflict()->isVisible());
        QVERIFY(!dialog->mergeButton()->isEnabled());
        QVERIFY(checkLayout(dialog, u"merge-dialog-conflict"_s));
        // Closed before the next open(), which destroys the view the dialog was opened from.
        dialog->close();

        // lee has no LINE, so the same result can be merged now and the request goes out, to be
        // refused by the service.
        open(lee);
        dialog = openMergeCustomerDialog(view, CustomerApi(api.get()), view->controller()->detail()->customer);
        replaceText(dialog->searchField(), u"周"_s);
        QVERIFY(waitUntil([&] { return !dialog->searching() && dialog->results().size() == 1; }));
        QTest::mouseClick(dialog->resultRows()[0], Qt::LeftButton);
        cloud->script(u"POST /v1/customers/merge"_s, FakeReply::error(403, u"forbidden"_s));
        QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return dialog->errorText().has_value(); }));
        QCOMPARE(*dialog->errorText(), u"你的帳號沒有這個權限"_s);
        // After a refusal the button works again, so the member can retry without picking the row
        // anew.
        QVERIFY(dialog->mergeButton()->isEnabled());
        dialog->close();
    }

    // The detail and the merge dialog in both themes, at the widths where their layouts change.
    void screenshots_data() { ScreenshotRun::addRows(gallery()); }

    // Runs once per picture. The bookings, one for tomorrow and one 20 days back, are stored
    // before render(), because the views are built and loaded in there.
    void screenshots()
    {
        if (!shotRun)
            shotRun = std::make_unique<ScreenshotRun>(u"screenshots/customer-detail"_s);
        connectAs(u"owner"_s);
        store->setBookings(wang, Json::array({Json{{"id", 801}, {"service_name", "手沖咖啡體驗"}, {"status", "confirmed"},
                                                    {"start_at", cloud->nowSecs() + 86400}},
                                               pastBooking(802, cloud->nowSecs() - 20 * 86400)}));
        shotRun->render(gallery());
    }

private:
    // Made for the first picture and kept for the rows after it, since the test object lives
    // through all of them.
    std::unique_ptr<ScreenshotRun> shotRun;

    // Without host callbacks, since nothing is clicked in these pictures. The stage is handed back
    // once loading has ended, so the picture shows the customer and not the placeholder.
    QWidget *detailShot(qint64 id, int width, int height)
    {
        auto *stage = new ShotStage(width, height);
        auto *detail = new CustomerDetailView(ws.get(), CustomerApi(api.get()), id, {}, {}, {}, {}, lineIcon(Icon::close));
        stage->add(detail, 1);
        waitUntil([&] { return !detail->controller()->loading(); });
        return stage;
    }

    const ShotGallery &gallery()
    {
        // Filled once, although init() brings a new cloud, workspace and ids for each row. That
        // works because the lambdas capture `this` and read those members when a picture is made,
        // not when the table is filled.
        static ShotGallery shots;
        if (shots.empty()) {
            shots.emplace(u"detail_360"_s, GalleryShot([this] { return detailShot(wang, 360, 740); }));
            shots.emplace(u"detail_760"_s, GalleryShot([this] { return detailShot(wang, 760, 900); }));
            shots.emplace(u"detail_no_line"_s, GalleryShot([this] { return detailShot(lee, 480, 800); }));
            shots.emplace(u"merge_dialog"_s, GalleryShot(
                                                 [this] {
                                                     return overWindow([this](QWidget *w) {
                                                         // The record is read straight from the store, as no
                                                         // detail view is open behind this dialog. Searching
                                                         // for 周 finds chou, and lee has no LINE, so a picked
                                                         // row shows the choice of which record to keep and
                                                         // not the conflict.
                                                         Customer c = Customer::fromJson(store->customer(lee));
                                                         auto *d = openMergeCustomerDialog(w, CustomerApi(api.get()), c);
                                                         replaceText(d->searchField(), u"周"_s);
                                                         waitUntil([&] { return !d->searching(); });
                                                         // With no result there is no row to click, and the
                                                         // dialog is pictured as it stands.
                                                         if (!d->resultRows().isEmpty())
                                                             QTest::mouseClick(d->resultRows()[0], Qt::LeftButton);
                                                         return static_cast<QWidget *>(d);
                                                     });
                                                 },
                                                 true));
        }
        return shots;
    }
};

QTEST_MAIN(TestCustomerDetailView)
#include "tst_customer_detail_view.moc"

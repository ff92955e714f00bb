/*
 * Drives the customer roster and its create dialog in a real, active window against a fake cloud
 * service on the local machine. Before each test init() starts the service and fills its store
 * with 60 customers; the test then builds the view with open(), which signs in and waits for the
 * first page. Tests act through clicks, keys or the controller, then check both what the widgets
 * show and what requests the service recorded. Replies and layout changes arrive through the event
 * loop, so checks that depend on them wait. cleanup() takes everything down again, the window
 * first.
 */
#include "core/open_request.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/customer/customer_export.h"
#include "models/customer/customer_list_model.h"
#include "models/customer/customer_roster_controller.h"
#include "models/customer/customer_tag_store.h"
#include "models/key_caps.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/page_header.h"
#include "widgets/common/spinner.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/customer/create_customer_dialog.h"
#include "widgets/customer/customer_detail_view.h"
#include "widgets/customer/customer_list.h"
#include "widgets/customer/customer_roster.h"
#include "widgets/common/icon_chip.h"
#include "widgets/layout_check.h"
#include "widgets/widget_probe.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Typed text as an input method commits it (QTest's key clicks take Latin-1 only).
void commitText(QWidget *field, const QString &text)
{
    // The text is inserted at the cursor and does not replace what the field holds, so a test
    // clears the field first where old text would get in the way. sendEvent() delivers at once,
    // and the text is there when the function returns.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

// A request without a JSON body gives "null", which fails a comparison plainly. The dump has no
// spaces and follows the order of the keys, so the expected strings check that order too.
QString bodyOf(const RecordedRequest &r) { return QString::fromStdString(r.json.value_or(Json()).dump()); }

} // namespace

// The roster and its create dialog as the member meets them, over the shop's register on
// 127.0.0.1.
class TestCustomerRoster : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCustomerStore *store = nullptr;
    // The view gets this as a plain pointer, so it has to outlive the window that holds the view.
    std::unique_ptr<OpenRequest> request;
    // Owns the view as its child widget, so resetting it destroys the whole roster.
    std::unique_ptr<QWidget> window;
    // Not owned. It is set by open() and points to nothing usable once cleanup() has destroyed the
    // window.
    CustomerRosterView *view = nullptr;
    int padding = 0; // the window's width around the roster's area

    // The role decides what the signed-in member may do; "owner" has the export button and
    // "frontdesk" has not. The sizes are the window's and not those of the roster's area.
    void open(int width = 1300, int height = 900, const QString &role = u"owner"_s)
    {
        signInScoped(shopWorkspace(u"小島咖啡"_s, role));
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new CustomerRosterView(ws.get(), CustomerApi(scope->api()), request.get(), window.get());
        column->addWidget(view);
        window->show();
        // Focus and shortcuts work only in the active window, and the tests send keys, so the
        // window is activated and awaited before anything else.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(waitUntil([&] { return !view->controller()->loading(); }));
        // The area has no width until the first layout. Measured earlier, `padding` would come out
        // as the whole window's width and widen() would miss its target.
        QVERIFY(waitUntil([&] { return view->areaWidth() > 0; }));
        padding = window->width() - view->areaWidth();
    }

    // Takes the width of the roster's area, because the steps between detail beside and detail
    // alone are tested in that measure. The window is made wider by the padding that open() found.
    void widen(int areaWidth)
    {
        window->resize(areaWidth + padding, window->height());
        QVERIFY(waitUntil([&] { return view->areaWidth() == areaWidth; }));
    }

    // Gives an empty text when there is no host or no toast on show, so it can be polled while a
    // toast is still to come.
    QString toast() const
    {
        ToastHost *host = ToastHost::find(view);
        return host && host->isShowing() ? host->message() : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The cloud has to run first, since the store is served on it.
        QVERIFY(startCloud());
        store = FakeCustomerStore::serve(*cloud);
        // Sixty customers are ten more than a page of 50, so there is a second page. Phones run
        // from 0912-000-101 to 0912-000-160. Every third customer has no tags, which leaves 40
        // with "VIP" and "回購" and 20 with none.
        for (int i = 1; i <= 60; ++i)
            store->addCustomer({{"name", (u"顧客 "_s + QString::number(i)).toStdString()},
                                {"phone", "0912-000-" + std::to_string(100 + i)},
                                {"tags", i % 3 ? Json{"VIP", "回購"} : Json::array()}});
        request = std::make_unique<OpenRequest>();
    }

    void cleanup()
    {
        // The order matters: the view in the window uses both the open request and the workspace,
        // so the window goes first and the workspace last.
        window.reset();
        request.reset();
        endWorkspace();
    }

    // The list in the table, the pager's line, the detail beside the list (460 or 420 wide) or
    // alone with a back arrow and no filter bar; Esc closes it and does nothing more.
    void layoutAndDetail()
    {
        open();
        QCOMPARE(view->header()->title(), u"顧客名冊"_s);
        QVERIFY(view->exportButton() && view->exportButton()->isVisible());
        QCOMPARE(view->cardState(), CustomerRosterView::CardState::page);
        QVERIFY(view->showsTable());
        // With 50 of 60 customers on the first page there is nothing before it and something after
        // it, which the two buttons below have to show.
        QCOMPARE(view->pagerText(), u"第 1–50 筆，共 60 位顧客"_s);
        QVERIFY(!view->previousButton()->isEnabled());
        QVERIFY(view->nextButton()->isEnabled());
        QVERIFY(checkLayout(window.get(), u"roster 1300"_s));

        // Esc in the search field with no detail open must leave the roster as it is.
        QTest::keyClick(view->search()->lineEdit(), Qt::Key_Escape);
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::closed);

        // The id is read before the tap, so the selection and the detail are compared with the row
        // as it was when tapped.
        const qint64 first = view->model()->customerAt(0)->id;
        view->table()->view()->tapRow(0);
        QCOMPARE(view->controller()->selected(), std::optional<qint64>(first));
        QVERIFY(view->detail());
        QCOMPARE(view->detail()->customerId(), first);

        // The widths are taken from wide to narrow with the detail left open, so the view has to
        // change its layout under an open detail and not just choose one on opening.
        widen(1180);
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::beside);
        QCOMPARE(view->detailCard()->width(), 460);
        QCOMPARE(view->detailCloseKind(), u"close"_s);
        widen(1000);
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::beside);
        QCOMPARE(view->detailCard()->width(), 420);
        QVERIFY(view->filterBar()->isVisible());
        // One less than the width that still held both. Now the detail takes the whole area, and
        // its closing control turns from a cross into a back arrow.
        widen(999);
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::alone);
        QCOMPARE(view->detailCloseKind(), u"back"_s);
        QVERIFY(!view->filterBar()->isVisible());
        QVERIFY(!view->listCard()->isVisible());

        // The key goes to the focused detail, as it would for a user reading it.
        view->detail()->setFocus();
        QTest::keyClick(view->detail(), Qt::Key_Escape);
        // Closing also clears the selection; otherwise the controller would still name a customer
        // whose detail is gone.
        QVERIFY(!view->controller()->selected());
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::closed);
        QVERIFY(view->filterBar()->isVisible());
        // The area is still 999 wide here, too narrow for list and detail together but enough for
        // the table alone.
        QVERIFY(view->showsTable()); // the list has the area to itself again
    }

    // In a narrow window the detail stands in the list's place; closing it (Esc or the back
    // arrow) gives the whole card back to the list, its pager included.
    void closingTheDetailAloneRestoresTheList_data()
    {
        // 900 opens the detail where it stands alone from the start. 1700 opens it beside the
        // list, and the window is narrowed afterwards, so the list is hidden by a resize and not
        // by the tap.
        QTest::addColumn<int>("openedAt"); // the window's width when the detail is opened
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Esc") << 900 << true;
        QTest::newRow("back") << 900 << false;
        QTest::newRow("opened beside, Esc") << 1700 << true;
        QTest::newRow("opened beside, back") << 1700 << false;
    }
    void closingTheDetailAloneRestoresTheList()
    {
        QFETCH(int, openedAt);
        QFETCH(bool, byEscape);
        open(900);
        QVERIFY(!view->showsTable());
        // The places of the card and its rows before any detail was opened. After closing, both
        // must come back to exactly these.
        const QRect card = view->listCard()->geometry();
        const QRect rows = view->compactList()->geometry();
        QVERIFY(view->pager()->isVisible());

        window->resize(openedAt, window->height());
        // In the 900 rows the window already has this size and the wait ends at once.
        QVERIFY(waitUntil([&] { return view->areaWidth() + padding == openedAt; }));
        // The wide window shows the table and the narrow one the compact list, so the tap goes to
        // whichever is in use.
        if (view->showsTable())
            view->table()->view()->tapRow(0);
        else
            view->compactList()->tapRow(0);
        QVERIFY(view->detail());
        // Back to the window's first width with the detail still open, so that all four rows go on
        // from the same state.
        widen(900 - padding);
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::alone);
        // The close button belongs to the detail and may not be there right after the tap, so its
        // presence is checked before its visibility.
        QVERIFY(waitUntil([&] { return view->detail()->closeButton() && view->detail()->closeButton()->isVisible(); }));
        if (byEscape) {
            view->detail()->setFocus();
            QTest::keyClick(view->detail(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(view->detail()->closeButton(), Qt::LeftButton);
        }
        QCOMPARE(view->detailMode(), CustomerRosterView::DetailMode::closed);
        // Becoming visible and getting the old place back can happen in separate layout steps,
        // hence one wait for both.
        QVERIFY(waitUntil([&] { return view->listCard()->isVisible() && view->listCard()->geometry() == card; }));
        QVERIFY(waitUntil([&] { return view->compactList()->geometry() == rows; }));
        QVERIFY(view->compactList()->isVisible());
        QVERIFY(view->pager()->isVisible());
        QCOMPARE(view->pagerText(), u"第 1–50 筆，共 60 位顧客"_s);
        // The rows fill the list's width.
        const QRect first = view->compactList()->visualRect(view->model()->index(0, 0));
        // Rows could keep the width of an earlier layout although the list itself has grown back.
        // Two pixels of play are allowed, and a failure prints both widths.
        QVERIFY2(first.width() >= view->compactList()->viewport()->width() - 2,
                 qPrintable(u"%1 of %2"_s.arg(first.width()).arg(view->compactList()->viewport()->width())));
        QVERIFY(checkLayout(window.get(), u"roster 900 closed"_s));
    }

    // The list card lines up with the header's content at every width, also after the window
    // changes size (the header's margins follow its width).
    void theCardLinesUpWithTheHeader()
    {
        open(1300);
        // The card and the header's parts have different parents, so their positions are brought
        // into the view's coordinates before they are compared.
        const auto leftOf = [&](QWidget *w) { return w->mapTo(view, QPoint(0, 0)).x(); };
        // The widths go down in steps and then jump up past the start, so both shrinking and
        // growing are covered.
        for (int width : {1300, 900, 640, 1600}) {
            window->resize(width, window->height());
            // The header's icon starts its content, its last action ends it.
            QWidget *start = view->header()->chip();
            // Asked for again at each width, so the comparison uses the action that stands last at
            // that moment.
            QWidget *end = view->header()->actionOrder().constLast();
            // Both edges are compared in one condition, because during a layout pass the left one
            // may be right while the right one is not.
            const bool lined = waitUntil([&] {
                return leftOf(view->listCard()) == leftOf(start)
                    && leftOf(view->listCard()) + view->listCard()->width() == leftOf(end) + end->width();
            });
            QVERIFY2(lined, qPrintable(u"at %1: card %2–%3, header %4–%5"_s.arg(width)
                                           .arg(leftOf(view->listCard()))
                                           .arg(leftOf(view->listCard()) + view->listCard()->width())
                                           .arg(leftOf(start))
                                           .arg(leftOf(end) + end->width())));
        }
    }

    // The filter bar's segments, search and tag menu reach the list; Ctrl+F finds the search, also
    // while the focus is still outside the roster (on the sidebar that opened it).
    void filters()
    {
        open();
        // A child of the window and not of the roster, in the place of the sidebar. If the
        // shortcut were heard only inside the roster, the search would not get the focus below.
        auto *outside = new QPushButton(u"顧客"_s, window.get());
        window->layout()->addWidget(outside);
        outside->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return outside->hasFocus(); }));
        QTest::keyClick(outside, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(view->search()->lineEdit()->hasFocus());
        QVERIFY(view->filterBarOneRow());

        SubNavPill *blocked = view->segmentPills()->pills().last();
        QTest::mouseClick(blocked, Qt::LeftButton);
        QCOMPARE(view->controller()->segment(), CustomerQuickSegment::blocked);
        QVERIFY(waitUntil([&] { return !view->controller()->loading(); }));
        // None of the sixty customers is blocked, so this segment is empty and the card offers to
        // clear the filters.
        QCOMPARE(view->cardState(), CustomerRosterView::CardState::emptyPage);
        QVERIFY(view->emptyState());
        QVERIFY(view->clearFiltersButton()->isVisible());
        QTest::mouseClick(view->clearFiltersButton(), Qt::LeftButton);
        QCOMPARE(view->controller()->segment(), CustomerQuickSegment::all);
        // The customers have to be loaded again after clearing, so the page state is awaited
        // although the segment is back at once.
        QVERIFY(waitUntil([&] { return view->cardState() == CustomerRosterView::CardState::page; }));

        // The tag menu lists the store's tags; a tag a detail added shows at once.
        QTest::mouseClick(view->tagButton(), Qt::LeftButton);
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        // The store's tags may come in after the menu has opened, so the test waits for one of
        // them to be listed.
        QVERIFY(waitUntil([&] { return menuTexts(menu).join(u'|').contains(u"VIP"_s); }));
        QAction *vip = nullptr;
        // The action is found by the tag in its data, so the way a tag is written in the menu does
        // not matter.
        for (QAction *a : menu->actions())
            if (a->data().toString() == u"VIP"_s)
                vip = a;
        QVERIFY(vip);
        // Triggering the action directly does not close the menu as a click would, so the test
        // hides it itself.
        vip->trigger();
        menu->hide();
        QCOMPARE(view->tagButton()->text(), u"VIP"_s);
        QVERIFY(waitUntil([&] { return !view->controller()->loading(); }));
        // The button's text alone would not prove that the list is filtered; the last request has
        // to carry the tag as well.
        QCOMPARE(cloud->requestsFor(u"GET /v1/customers"_s).last().queryValue(u"tag"_s), u"VIP"_s);
        // A copy with a new tag, handed to the controller as a changed customer. The menu is read
        // without any wait, so the tag has to be listed by the time onChanged() returns.
        Customer changed = view->controller()->items()->first();
        changed.tags << u"剛加的"_s;
        view->controller()->onChanged(changed);
        bool listed = false;
        for (QAction *a : view->tagMenu()->actions())
            listed = listed || a->data().toString() == u"剛加的"_s;
        QVERIFY(listed);
        // The entry that lifts the tag filter must stay first when tags are added.
        QCOMPARE(view->tagMenu()->actions().first()->text(), u"不限標籤"_s);

        // A search text goes out once the debounce ends.
        QTest::keyClicks(view->search()->lineEdit(), "0912-000-101");
        // Calls the debounce's end directly, so the test does not depend on the timer's length.
        view->controller()->onDebounce();
        QVERIFY(waitUntil([&] { return !view->controller()->loading(); }));
        QCOMPARE(cloud->requestsFor(u"GET /v1/customers"_s).last().queryValue(u"q"_s), u"0912-000-101"_s);
    }

    // A member without "customers.export" has no export button; the rest stays.
    void frontDeskHasNoExport()
    {
        open(1300, 900, u"frontdesk"_s);
        // The button is absent and not merely hidden, so the getter gives null and its visibility
        // must not be asked for.
        QVERIFY(!view->exportButton());
        QVERIFY(view->createButton()->isVisible());
        QCOMPARE(view->cardState(), CustomerRosterView::CardState::page);
    }

    // The folder cannot be written: the text without its mark is on the clipboard, the dialog
    // says so with this system's paste keys, and the button is busy until "知道了".
    void exportToClipboard()
    {
        open();
        // Keeps the real writer but sends it to a folder under /proc, where Linux lets nobody
        // create one. The failure is therefore a real one from the file system.
        view->controller()->hooks().writeCsv = [](const QString &text) {
            return writeCustomerCsv(u"/proc/no-such-folder"_s, text, QDateTime::currentDateTime());
        };
        // The reply begins with the three bytes of the UTF-8 mark. The clipboard text compared
        // below starts with "id", so the mark has to be removed on the way.
        cloud->script(u"GET /v1/customers/export.csv"_s, FakeReply::raw("\xEF\xBB\xBFid,name\n1,A\n", 200, "text/csv"));
        QTest::mouseClick(view->exportButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return view->clipboardDialog() && view->clipboardDialog()->isVisible(); }));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"id,name\n1,A\n"_s);
        QVERIFY(isButtonBusy(view->exportButton()));
        QVERIFY(!view->exportButton()->isEnabled());
        AppDialog *dialog = view->clipboardDialog();
        QVERIFY(checkLayout(dialog, u"clipboard dialog"_s));
        // Gathers the texts of all labels in the dialog, so the check does not depend on which of
        // them names the keys.
        const QString shown = [&] {
            QStringList texts;
            for (QLabel *l : dialog->findChildren<QLabel *>())
                texts << l->text();
            return texts.join(u'|');
        }();
        QVERIFY(shown.contains(u"（"_s + shortcutComboText(u"V"_s) + u"）"_s));
        QAbstractButton *ok = shownButton(dialog, u"知道了"_s);
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The export counts as running until the dialog is answered, which keeps a second one from
        // starting over the text on the clipboard.
        QVERIFY(waitUntil([&] { return !view->controller()->exporting(); }));
        QVERIFY(!isButtonBusy(view->exportButton()));
        QVERIFY(view->exportButton()->isEnabled());
    }

    // The create dialog: what it refuses, the phone filter, the body with its six keys, a failure
    // kept in the dialog, Enter saving nothing, and the created customer's detail.
    void createDialog()
    {
        open();
        QTest::mouseClick(view->createButton(), Qt::LeftButton);
        auto *dialog = openedDialog<CreateCustomerDialog>();
        QVERIFY(dialog);
        QVERIFY(checkLayout(dialog, u"create customer"_s));
        QVERIFY(waitUntil([&] { return dialog->nameField()->hasFocus(); }));
        // Counted before the first attempt. The same number after the three refusals shows that
        // the dialog turned them down itself and sent nothing.
        const int posts = cloud->count(u"POST /v1/customers"_s);

        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(), std::optional<QString>(u"請至少填寫姓名或電話"_s));
        QVERIFY(dialog->errorCallout()->isVisible());
        // Three spaces are not a name: the text is trimmed before it is judged, so the message
        // stays the same as for empty fields.
        commitText(dialog->nameField(), u"   "_s);
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(), std::optional<QString>(u"請至少填寫姓名或電話"_s));

        dialog->phoneField()->setFocus();
        // Letters typed into the phone field are dropped as they come, which turns "09ab12" into
        // "0912".
        QTest::keyClicks(dialog->phoneField(), "09ab12");
        QCOMPARE(dialog->phoneField()->text(), u"0912"_s);
        dialog->phoneField()->clear();
        // The filter must let through what real numbers contain: plus, brackets, spaces, hyphens
        // and "#".
        commitText(dialog->phoneField(), u"+886 (2) 1234-5678 #9"_s);
        QCOMPARE(dialog->phoneField()->text(), u"+886 (2) 1234-5678 #9"_s);
        // The phone is now filled in, so the slashes in the birthday are the one thing left to
        // refuse.
        commitText(dialog->birthdayField(), u"1990/05/17"_s);
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QCOMPARE(dialog->errorText(), std::optional<QString>(u"生日格式：YYYY-MM-DD 或 MM-DD"_s));
        QCOMPARE(cloud->count(u"POST /v1/customers"_s), posts);

        dialog->birthdayField()->clear();
        commitText(dialog->birthdayField(), u"05-17"_s);
        // Enter in a field creates, as in every dialog.
        cloud->script(u"POST /v1/customers"_s, FakeReply::error(403, u"forbidden"_s));
        dialog->birthdayField()->setFocus();
        QTest::keyClick(dialog->birthdayField(), Qt::Key_Return);
        // The server's refusal appears as text in the dialog, which has stopped saving and can be
        // tried again.
        QVERIFY(waitUntil([&] { return dialog->errorText() == std::optional<QString>(u"建立失敗：你的帳號沒有這個權限"_s); }));
        QVERIFY(!dialog->saving());
        QCOMPARE(dialog->phoneField()->text(), u"+886 (2) 1234-5678 #9"_s);
        // The name field still holds its three spaces, yet the body has "": texts are trimmed
        // before they are sent. Fields left empty go out as empty strings and the tags as an empty
        // list.
        QCOMPARE(bodyOf(cloud->requestsFor(u"POST /v1/customers"_s).last()),
                 uR"({"name":"","phone":"+886 (2) 1234-5678 #9","email":"","birthday":"05-17","note":"","tags":[]})"_s);

        // The dialog may be deleted once it has been answered. The guarded pointer turns null
        // then, so the wait below tests it before asking it anything.
        QPointer<CreateCustomerDialog> open(dialog);
        // The scripted refusal was used up by the first attempt, so this one reaches the store and
        // succeeds with the fields untouched.
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !open || open->isAnswered(); }));
        // This customer has no name, so the toast names it by its phone.
        QVERIFY(waitUntil([&] { return toast() == u"已建立顧客「+886 (2) 1234-5678 #9」"_s; }));
        QVERIFY(waitUntil([&] { return view->detail() != nullptr; }));
        // Falls back to 0 when nothing is selected, so the check on the next line fails cleanly
        // instead of reading an empty optional.
        const qint64 created = view->controller()->selected().value_or(0);
        QVERIFY(created > 0);
        QCOMPARE(QString::fromStdString(store->customer(created)["phone"].get<std::string>()), u"+886 (2) 1234-5678 #9"_s);
    }

    // The dialog's fields fit inside it, whatever the window and the theme.
    void createDialogFits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {1600, 900})
            for (bool dark : {false, true})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }
    void createDialogFits()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        // Made before the view and the dialog, so both are built in the theme under test and not
        // switched to it later.
        ThemeManager theme(options);
        theme.setDark(dark, false);
        open(width);
        CreateCustomerDialog *dialog = openCreateCustomerDialog(view, CustomerApi(api.get()), nullptr);
        QVERIFY(checkLayout(dialog, u"create customer %1 %2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        for (QWidget *field : QList<QWidget *>{dialog->nameField(), dialog->phoneField(), dialog->emailField(),
                                               dialog->birthdayField(), dialog->noteField()}) {
            // The field may sit inside nested containers, so its corner is mapped to the dialog
            // first. Its right edge must keep more than 16 clear of the dialog's, or it would look
            // cut off.
            const QRect shown(field->mapTo(dialog, QPoint(0, 0)), field->size());
            QVERIFY2(shown.right() < dialog->width() - 16, qPrintable(field->accessibleName()));
        }
        // Closes the dialog before cleanup() destroys the view it was opened over.
        dialog->reject();
    }

    // Only a name is enough; the busy button cannot be pressed twice; cancelling answers nothing.
    void createWithNameOnly()
    {
        open();
        CreateCustomerDialog *dialog = openCreateCustomerDialog(view, CustomerApi(api.get()), nullptr);
        // The outer optional tells whether the dialog has answered at all, the inner one whether a
        // customer came with the answer. One level could not tell a cancelled dialog from one
        // still open.
        std::optional<std::optional<Customer>> answer;
        connect(dialog, &CreateCustomerDialog::answered, this, [&](const std::optional<Customer> &c) { answer = c; });
        commitText(dialog->nameField(), u" 陳先生 "_s);
        // Holding the reply back keeps the dialog in its saving state for as long as the checks
        // need. Without that the reply could end it at any moment once events run.
        cloud->script(u"POST /v1/customers"_s, FakeReply::ok({{"customer", {{"id", 0}, {"name", "陳先生"}}}}).heldUntil(u"save"_s));
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QVERIFY(dialog->saving());
        QVERIFY(!dialog->createButton()->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        cloud->release(u"save"_s);
        QVERIFY(waitUntil([&] { return answer.has_value(); }));
        QVERIFY(answer->has_value());
        QCOMPARE((*answer)->name, u"陳先生"_s);
        QCOMPARE(cloud->count(u"POST /v1/customers"_s), 1);
        // The spaces around the typed name are gone from the body, while the five other keys are
        // sent although nothing was entered for them.
        QCOMPARE(bodyOf(cloud->requestsFor(u"POST /v1/customers"_s).last()),
                 uR"({"name":"陳先生","phone":"","email":"","birthday":"","note":"","tags":[]})"_s);

        CreateCustomerDialog *other = openCreateCustomerDialog(view, CustomerApi(api.get()), nullptr);
        // The first dialog's answer has to be cleared, or the wait below would end at once with
        // the old customer.
        answer.reset();
        connect(other, &CreateCustomerDialog::answered, this, [&](const std::optional<Customer> &c) { answer = c; });
        QTest::mouseClick(other->cancelButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return answer.has_value(); }));
        // Cancelling does send the signal, with no customer in it, so a caller waiting for an
        // answer gets one either way.
        QVERIFY(!answer->has_value());
    }
};

QTEST_MAIN(TestCustomerRoster)
#include "tst_customer_roster.moc"

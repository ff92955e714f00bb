// The resources tab in a window against the booking back end over HTTP: the groups and their
// cards, the columns at each width, the editor it opens (header menu, group buttons, empty card,
// a tap on a card), and the switch, move and delete with their snacks, the in-use refusal and its
// way out, all driven by clicks.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "widget_probe.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/catalogue/booking_resources_tab.h"
#include "widgets/catalogue/resource_editor_page.h"
#include "widgets/common/app_card.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Each case seeds the fake back end, signs in, opens the tab as the base of a page stack and then
// works through clicks. Results are read from three sides: the cards, the snack and the requests
// the server received. Seeding comes before signing in, so that the first load already finds the
// data.
class TestBookingResourcesTab : public QObject, BookingViewFixture {
    Q_OBJECT

    ShellPageStack *stack = nullptr;
    BookingResourcesTab *tab = nullptr;

    void signIn() { signIn(shopWorkspace()); }
    // The requests made while signing in are forgotten at the end, so the counts in a case cover
    // only what the tab and its actions send.
    void signIn(const Json &workspace)
    {
        signInLoaded(workspace);
        cloud->clearRequests();
    }

    // The tab as the bookings page shows it: the base of the window's page stack.
    BookingResourcesTab *openTab(int width = 1100)
    {
        stack = openPageStack(width);
        tab = new BookingResourcesTab(data.get());
        stack->setBase(tab);
        // The waiting macro leaves its function with a plain return when it fails, which does not
        // compile in a function that returns a pointer. The lambda gives it a void function to
        // return from. Both a filled and an empty list count as loaded.
        [&] { QTRY_VERIFY(tab->shows() == BookingResourcesTab::Shows::list || tab->shows() == BookingResourcesTab::Shows::empty); }();
        return tab;
    }

    ResourceEditorPage *editorOnTop() { return pageOnTop<ResourceEditorPage>(stack); }

    // Clicks the card's own button, so the menu opens as it does for a user. The card must be
    // looked up freshly, since a reload can replace the cards.
    void openMenuOf(ResourceCard *card) { QTest::mouseClick(card->moreButton(), Qt::LeftButton); }

private Q_SLOTS:
    void init() { QVERIFY(startBookingCloud()); }
    void cleanup()
    {
        // Both pointers refer to widgets in the fixture's window, so they are dropped before the
        // fixture is taken down.
        tab = nullptr;
        stack = nullptr;
        endViewFixture();
    }

    void groupsAndCards()
    {
        // The resource carries an outdated staff name, "舊名", while the staff list has "阿哲" for
        // member 7. The pill checked below has to show the name from the staff list.
        const qint64 zhe = fake->addResource({{"name", "阿哲"}, {"type", "staff"}, {"color", "#1E88E5"}, {"staff_member_id", 7},
                                              {"staff_name", "舊名"}, {"sort", 0}});
        // Linked to member 8, who is not added to the staff list, so neither a name nor a notice
        // setting can be found for this card.
        const qint64 wen = fake->addResource({{"name", "小雯"}, {"type", "staff"}, {"staff_member_id", 8}, {"sort", 10},
                                              {"line_user_ids", ""}});
        const qint64 de = fake->addResource({{"name", "阿德"}, {"type", "staff"}, {"active", false}, {"sort", 20},
                                             {"description", "週末才在"}});
        const qint64 room = fake->addResource({{"name", "<b>二樓</b>包廂"}, {"type", "room"}, {"capacity", 3},
                                               {"line_user_ids", u"U%1,U%1"_s.arg(1, 32, 16, QLatin1Char('0')).toStdString()}});
        // This entry switches booking notices off for member 7, which is where the card's "預約通知：關"
        // comes from.
        fake->addStaff({{"id", 7}, {"name", "阿哲"}, {"resource_id", zhe}, {"notify_booking", false}});
        // Only services that use resources are listed on a card: "choose" and "auto" count, "none"
        // does not. The third service names 小雯's resource but has the mode "none", so her card
        // still says it is used for no service.
        fake->addService({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {zhe, room}}});
        fake->addService({{"name", "染髮"}, {"resource_mode", "auto"}, {"resource_ids", {zhe}}});
        fake->addService({{"name", "直約"}, {"resource_mode", "none"}, {"resource_ids", {wen}}});
        signIn();
        openTab();
        QTRY_COMPARE(cloud->count(u"GET /v1/staff-members"_s), 1);
        // The staff list arrives separately from the resources. Waiting for the name in the pill
        // makes sure that the cards already reflect both before they are read.
        QTRY_VERIFY(tab->cardFor(zhe) && tab->cardFor(zhe)->staffPill()
                    && tab->cardFor(zhe)->staffPill()->label() == u"員工：阿哲"_s);

        // Three staff resources and one room give two groups, with the staff first. The inactive
        // 阿德 still counts as a card of his group.
        QCOMPARE(tab->groupHeaders().size(), 2);
        QCOMPARE(tab->grids().size(), 2);
        QCOMPARE(tab->grids()[0]->cards().size(), 3);
        QCOMPARE(tab->grids()[1]->cards().size(), 1);
        QVERIFY(shownButton(tab, u"新增人員"_s));
        QVERIFY(shownButton(tab, u"新增包廂"_s));

        ResourceCard *zheCard = tab->cardFor(zhe);
        QCOMPARE(zheCard->serviceTexts(), (QStringList{u"剪髮"_s, u"染髮"_s}));
        QCOMPARE(zheCard->noticeLabel()->text(), u"預約通知：關"_s);
        QVERIFY(!zheCard->noticeOn());
        QCOMPARE(zheCard->capacityLabel()->text(), u"一次接一組"_s);
        // Linked to a member the staff list lacks: the resource's own name, the list decides.
        ResourceCard *wenCard = tab->cardFor(wen);
        QCOMPARE(wenCard->staffPill()->label(), u"員工：已連結"_s);
        QCOMPARE(wenCard->noticeLabel()->text(), u"預約通知：依員工名單"_s);
        QCOMPARE(wenCard->serviceTexts(), QStringList{u"尚未用於任何服務"_s});
        QCOMPARE(tab->cardFor(de)->drawnOpacity(), BookingCatalogueTab::kInactiveOpacity);
        QCOMPARE(zheCard->drawnOpacity(), 1.0);
        ResourceCard *roomCard = tab->cardFor(room);
        QCOMPARE(roomCard->capacityLabel()->text(), u"同時可接 3 組"_s);
        QCOMPARE(roomCard->noticeLabel()->text(), u"預約通知 2 人"_s);
        QVERIFY(!roomCard->staffPill());
        QCOMPARE(roomCard->activeSwitch()->toolTip(), u"可接受預約（點擊停用）"_s);
        // Cards of a row share the tallest card's height.
        QTRY_COMPARE(tab->grids()[0]->cards()[0]->height(), tab->grids()[0]->cards()[1]->height());

        openMenuOf(zheCard);
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList{u"編輯（含可預約時段）"_s, u"往前移"_s, u"往後移"_s, u"刪除"_s}));
        // The first card of a group cannot move forward. The room is alone in its group, so
        // further down both of its moves are disabled: the limits are those of the group, not of
        // the whole tab.
        QVERIFY(!menuItem(menu, u"往前移"_s)->isEnabled());
        QVERIFY(menuItem(menu, u"往後移"_s)->isEnabled());
        menu->close();
        openMenuOf(roomCard);
        // The menu is assigned and checked in one step; the extra parentheses mark the assignment
        // as intended.
        QVERIFY((menu = shownMenu()));
        QVERIFY(!menuItem(menu, u"往前移"_s)->isEnabled());
        QVERIFY(!menuItem(menu, u"往後移"_s)->isEnabled());
        menu->close();

        for (int width : {900, 1100, 1600}) {
            window->resize(width, 800);
            QVERIFY(checkLayout(window.get(), u"resources-%1"_s.arg(width)));
        }
    }

    // The rows sit on both sides of the limits for the width inside the gutters. 1144 less two
    // gutters of 32 is 1080 and gives three columns, while 1143 leaves 1079 and gives two. 688
    // less two of 24 is 640 and gives two, while 687 leaves 639 and gives one.
    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1600") << 1600 << 3;
        QTest::newRow("1144: 1080 inside") << 1144 << 3;
        QTest::newRow("1143") << 1143 << 2;
        QTest::newRow("1100") << 1100 << 2;
        QTest::newRow("688: 640 inside") << 688 << 2;
        QTest::newRow("687") << 687 << 1;
        QTest::newRow("500") << 500 << 1;
    }

    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        // Four cards in three columns leave one card alone in the last row, which is the case the
        // comparison of card widths further down is about.
        for (int i = 0; i < 4; ++i)
            fake->addResource({{"name", "座位 " + std::to_string(i + 1)}, {"type", "seat"}, {"sort", i * 10}});
        signIn();
        openTab(width);
        // The tab rebuilds when the staff list arrives: wait for it before holding on to a grid.
        QTRY_VERIFY(data->staffLoaded());
        // The gutter depends on the window's width: 16 below 600, 24 below 900 and 32 from there
        // on. At 500 this leaves 468 pixels for the cards.
        const int gutter = width < 600 ? 16 : width < 900 ? 24 : 32;
        QScrollBar *bar = tab->scrollArea()->verticalScrollBar();
        // The scroll bar can appear while the list settles and take its width from the grid. The
        // whole expression is evaluated again on each try, so the expected width follows the bar.
        QTRY_COMPARE(tab->grids().value(0)->width(), width - 2 * gutter - (bar->isVisible() ? bar->width() : 0));
        CardGrid *grid = tab->grids().value(0);
        QCOMPARE(grid->columns(), columns);
        // A short last row keeps its empty cells: its cards are as wide as the others.
        QCOMPARE(grid->cards().last()->width(), grid->cards().first()->width());
        // Settled once the list fills the view beside a scroll bar that may have just appeared.
        QTRY_COMPARE(tab->scrollArea()->widget()->width(), tab->scrollArea()->viewport()->width());
        QVERIFY(checkLayout(window.get(), u"resources-columns-%1"_s.arg(width)));
    }

    void editorOpensFromEveryEntry()
    {
        signIn();
        openTab();
        QCOMPARE(tab->shows(), BookingResourcesTab::Shows::empty);
        QVERIFY(checkLayout(window.get(), u"resources-empty"_s));

        // The empty card's two buttons: a new staff resource and a new room.
        QTest::mouseClick(tab->emptyRoomButton(), Qt::LeftButton);
        ResourceEditorPage *editor = editorOnTop();
        QCOMPARE(editor->type(), ResourceType::room);
        // A new resource's page starts dirty (its default hours are not saved yet).
        QTest::mouseClick(editor->frame()->closeButton(), Qt::LeftButton);
        // Closing therefore brings up the question about unsaved changes, although nothing was
        // typed, and it has to be answered before the page leaves the stack.
        auto *discard = openedDialog<BookingChoiceDialog>();
        QVERIFY(discard);
        QTest::mouseClick(shownButton(discard, u"放棄變更"_s), Qt::LeftButton);
        // No page on top means that the stack is back at its base, the tab.
        QTRY_VERIFY(!stack->top());

        // The header's menu: five types in order; the new resource is saved and named in a snack.
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList{u"新增人員"_s, u"新增包廂"_s, u"新增座位"_s, u"新增設備"_s, u"新增其他"_s}));
        clickMenuItem(menu, u"新增設備"_s);
        editor = editorOnTop();
        QCOMPARE(editor->type(), ResourceType::equipment);
        QTest::keyClicks(editor->nameField(), u"Laser"_s);
        QTest::mouseClick(editor->frame()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!stack->top());
        QTRY_COMPARE(snack()->message(), u"已新增「Laser」"_s);
        // The new card comes with the reloaded list, which can arrive after the page has closed
        // and the snack has appeared, so it is waited for.
        QTRY_COMPARE(tab->cards().size(), 1);
        QCOMPARE(tab->groupHeaders().size(), 1);

        // A tap on the card edits that resource; saving names it in the snack.
        ResourceCard *card = tab->cards().first();
        // The click lands at mid width, 8 pixels below the card's top edge. It has to hit the card
        // itself, because the switch and the menu button have actions of their own.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        editor = editorOnTop();
        QCOMPARE(editor->nameField()->text(), u"Laser"_s);
        // The typed text is added behind the loaded name, and the snack must then show the new
        // name, "Laser 2", not the one the card had when it was tapped.
        QTest::keyClicks(editor->nameField(), u" 2"_s);
        QTest::mouseClick(editor->frame()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!stack->top());
        QTRY_COMPARE(snack()->message(), u"已儲存「Laser 2」"_s);
    }

    void switchShowsItsRequest()
    {
        const qint64 room = fake->addResource({{"name", "包廂 A"}, {"type", "room"}});
        signIn();
        openTab();
        // A failing switch: the ring while it runs, no way into the editor, the error snack.
        cloud->script(u"PUT /v1/resources/%1"_s.arg(room), FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s).heldUntil(u"put"_s));
        // The reply is held back until release() is called, so the busy state lasts long enough
        // for the checks below. Without that it could be over before the first of them.
        QTest::mouseClick(tab->cardFor(room)->activeSwitch(), Qt::LeftButton);
        // The card is fetched again in each check instead of being kept, because the tab may have
        // rebuilt it in the meantime.
        QTRY_VERIFY(tab->cardFor(room)->isBusy());
        QVERIFY(!tab->cardFor(room)->activeSwitch());
        QVERIFY(!tab->cardFor(room)->isClickable());
        // The menu still opens on a busy card, but editing and deleting are disabled until the
        // request has ended.
        openMenuOf(tab->cardFor(room));
        QMenu *menu = shownMenu();
        QVERIFY(!menuItem(menu, u"編輯（含可預約時段）"_s)->isEnabled());
        QVERIFY(!menuItem(menu, u"刪除"_s)->isEnabled());
        menu->close();
        QTRY_COMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(room)), 1);
        // The fallback is true, so a request that left out the field would fail here instead of
        // passing by accident.
        QCOMPARE(cloud->requestsFor(u"PUT /v1/resources/%1"_s.arg(room)).first().json->value("active", true), false);
        cloud->release(u"put"_s);
        QVERIFY(snack()->isError());
        QCOMPARE(snack()->message(), u"資料庫忙碌"_s);
        QTRY_VERIFY(!tab->cardFor(room)->isBusy());
        // After the refused request the switch is back and still on, which is the state the server
        // kept.
        QVERIFY(tab->cardFor(room)->activeSwitch()->isChecked());

        // The scripted error was used up by the first request, so the same click now succeeds and
        // the card ends up switched off.
        QTest::mouseClick(tab->cardFor(room)->activeSwitch(), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已停用「包廂 A」"_s);
        QTRY_VERIFY(tab->cardFor(room) && tab->cardFor(room)->activeSwitch() && !tab->cardFor(room)->activeSwitch()->isChecked());
        // The header's last text sums up the group. With its only room switched off it reads 0
        // active and 1 inactive.
        QCOMPARE(tab->groupHeaders().first()->findChildren<KitText *>().last()->text(), u"0 個啟用中・1 個停用"_s);
    }

    void movesSendOnlyChangedSorts()
    {
        // A staff resource with the same sort as the first room. Moving a room must not touch it,
        // since the order is kept within each group.
        const qint64 staff = fake->addResource({{"name", "小美"}, {"type", "staff"}, {"sort", 0}});
        QList<qint64> rooms;
        // The rooms start with the sorts 0, 10 and 20. Moving the second one forward gives it 0
        // and the first one 10, while the third keeps 20 and needs no request.
        for (int i = 0; i < 3; ++i)
            rooms << fake->addResource({{"name", "包廂 " + std::to_string(i + 1)}, {"type", "room"}, {"sort", i * 10}});
        signIn();
        openTab();
        openMenuOf(tab->cardFor(rooms[1]));
        clickMenuItem(shownMenu(), u"往前移"_s);
        // The cards move at once; only the two rooms whose sort changed are sent.
        QTRY_COMPARE(tab->grids()[1]->cards().first(), static_cast<QWidget *>(tab->cardFor(rooms[1])));
        QTRY_COMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(rooms[1])), 1);
        QTRY_COMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(rooms[0])), 1);
        // The fallback of -1 cannot be mistaken for a real sort. With a fallback of 0 a missing
        // field would look like the expected value.
        QCOMPARE(cloud->requestsFor(u"PUT /v1/resources/%1"_s.arg(rooms[1])).first().json->value("sort", -1), 0);
        QCOMPARE(cloud->requestsFor(u"PUT /v1/resources/%1"_s.arg(rooms[0])).first().json->value("sort", -1), 10);
        QCOMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(rooms[2])), 0);
        QCOMPARE(cloud->count(u"PUT /v1/resources/%1"_s.arg(staff)), 0);

        // A failed move says so, and the reload puts the server's order back.
        cloud->script(u"PUT /v1/resources/%1"_s.arg(rooms[2]), FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        openMenuOf(tab->cardFor(rooms[2]));
        clickMenuItem(shownMenu(), u"往前移"_s);
        QTRY_COMPARE(snack()->message(), u"排序失敗：資料庫忙碌"_s);
        // Before the reload the third room may already stand one place further forward. The check
        // waits until it is last again, where the server has it.
        QTRY_COMPARE(tab->grids()[1]->cards().last(), static_cast<QWidget *>(tab->cardFor(rooms[2])));
    }

    void deleteAndItsInUsePath()
    {
        const qint64 zhe = fake->addResource({{"name", "阿哲"}, {"type", "staff"}});
        const qint64 wen = fake->addResource({{"name", "小雯"}, {"type", "staff"}});
        fake->addService({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {zhe}}});
        fake->addService({{"name", "染髮"}, {"resource_mode", "choose"}, {"resource_ids", {zhe}}});
        // The booking is placed by the back end's clock, one day ahead and an hour long, so it is
        // still to come when the delete is decided.
        const qint64 now = cloud->nowSecs();
        const qint64 booking = fake->addBooking({{"service_id", 1}, {"resource_id", zhe}, {"customer_name", "王小明"},
                                                 {"start_at", now + 86400}, {"end_at", now + 86400 + 3600}});
        signIn();
        openTab();

        // The question names the services; "取消" sends nothing.
        openMenuOf(tab->cardFor(zhe));
        clickMenuItem(shownMenu(), u"刪除"_s);
        auto *ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        QVERIFY(checkLayout(ask, u"resource-delete-question"_s));
        QVERIFY(ask->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively));
        bool named = false;
        // Compares only the start of the text. The services that use the resource are named in
        // order and joined with "、", and the warning follows on the next line.
        for (QLabel *l : ask->findChildren<QLabel *>())
            named = named || l->text().startsWith(u"這個資源目前用於：剪髮、染髮。\n刪除後顧客將無法再預約它"_s);
        QVERIFY(named);
        QTest::mouseClick(shownButton(ask, u"取消"_s), Qt::LeftButton);
        // Lets pending events run once, so that a request wrongly started by the cancel button
        // would have a chance to go out before the count is checked.
        QTest::qWait(0);
        QCOMPARE(cloud->count(u"DELETE /v1/resources/%1"_s.arg(zhe)), 0);

        // Refused while a booking lies ahead: the in-use dialog, whose "改為停用" switches it off.
        openMenuOf(tab->cardFor(zhe));
        clickMenuItem(shownMenu(), u"刪除"_s);
        QTest::mouseClick(shownButton(openedDialog<BookingChoiceDialog>(), u"刪除"_s), Qt::LeftButton);
        auto *inUse = openedDialog<BookingChoiceDialog>();
        QVERIFY(inUse);
        // The in-use dialog is the answer to a real refusal: the delete was sent once, and the
        // server turned it down because of the booking.
        QCOMPARE(cloud->count(u"DELETE /v1/resources/%1"_s.arg(zhe)), 1);
        QVERIFY(checkLayout(inUse, u"resource-in-use"_s));
        QTest::mouseClick(shownButton(inUse, u"改為停用"_s), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已停用「阿哲」"_s);
        // Switching off goes through the same update request as the card's switch, with active set
        // to false, and leaves the resource in the list.
        QCOMPARE(cloud->requestsFor(u"PUT /v1/resources/%1"_s.arg(zhe)).first().json->value("active", true), false);
        QTRY_VERIFY(tab->cardFor(zhe) && !tab->cardFor(zhe)->resource().active);

        // Once the booking is cancelled the delete goes through.
        fake->setBookingStatus(booking, u"cancelled"_s);
        openMenuOf(tab->cardFor(zhe));
        clickMenuItem(shownMenu(), u"刪除"_s);
        QTest::mouseClick(shownButton(openedDialog<BookingChoiceDialog>(), u"刪除"_s), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已刪除「阿哲」"_s);
        QTRY_VERIFY(!tab->cardFor(zhe));
        // The other staff resource is still there, so the delete removed only the card it was
        // asked for.
        QVERIFY(tab->cardFor(wen));
    }

    void firstLoadFailureAndRetry()
    {
        // openTab() and signIn() are not used here: openTab() waits for a list or the empty state,
        // which a failed load does not reach, and the error has to be scripted before the tab
        // sends its first request.
        signInToShop(shopWorkspace());
        cloud->script(u"GET /v1/resources"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        stack = openPageStack();
        tab = new BookingResourcesTab(data.get());
        stack->setBase(tab);
        // Checked without waiting, straight after the tab is built: loading has to show before any
        // reply is handled.
        QCOMPARE(tab->shows(), BookingResourcesTab::Shows::loading);
        QTRY_COMPARE(tab->shows(), BookingResourcesTab::Shows::error);
        QVERIFY(checkLayout(window.get(), u"resources-error"_s));
        // Added after the failed load, so the single card at the end can only come from the second
        // request that the retry button starts.
        fake->addResource({{"name", "小美"}, {"type", "staff"}});
        QTest::mouseClick(shownButton(tab, u"重試"_s), Qt::LeftButton);
        QTRY_COMPARE(tab->shows(), BookingResourcesTab::Shows::list);
        QCOMPARE(tab->cards().size(), 1);
    }
};

QTEST_MAIN(TestBookingResourcesTab)
#include "tst_booking_resources_tab.moc"

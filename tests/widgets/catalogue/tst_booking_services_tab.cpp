// The services tab in a window against the booking back end over HTTP: the summary and the cards
// with their facts, tags and footers, the columns at each width, the pictures, the editor it opens,
// and the switch, move and delete with their snacks, the in-use refusal and its way out, all
// driven by clicks.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "test_images.h"
#include "theme/theme_manager.h"
#include "widget_probe.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/catalogue/booking_service_editor.h"
#include "widgets/catalogue/booking_services_tab.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"

#include <QGraphicsOpacityEffect>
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

// Qt Test runs the private slots below as tests, with init() before and cleanup() after every one,
// and a "_data" slot feeds rows to the test it is named after. The fixture is a private base that
// supplies the shared pieces: the scripted HTTP server (cloud), the booking data behind it (fake),
// the store the widgets read (data) and the window. A test usually fills fake, signs in so that
// the store loads, opens the tab, then clicks and compares what the cards show with what the
// server received.
class TestBookingServicesTab : public QObject, BookingViewFixture {
    Q_OBJECT

    ShellPageStack *stack = nullptr;
    // Plain pointers that openTab() or the test itself sets. Both are null between tests, so a
    // helper used too early fails at once and does not touch widgets of the test before.
    BookingServicesTab *tab = nullptr;

    void signIn()
    {
        // Loading the store sends requests of its own. They are dropped from the record, so the
        // counts in a test begin at zero. What a test wants in the first load must be in fake
        // before this call.
        signInLoaded();
        cloud->clearRequests();
    }

    // The tab as the bookings page shows it: the base of the window's page stack.
    BookingServicesTab *openTab(int width = 1100)
    {
        // The stack has to exist before the tab becomes its base. The tab reads the store given to
        // it here, so signing in comes first; otherwise the wait below has no list to end on.
        stack = openPageStack(width);
        tab = new BookingServicesTab(data.get());
        stack->setBase(tab);
        // On failure QTRY_VERIFY leaves the function with a bare return, which does not compile in
        // one that returns a pointer. Inside a void lambda it does. A timeout is still recorded as
        // a failure, though openTab() goes on and returns the tab. A shop without services settles
        // on the empty state, so both outcomes end the wait.
        [&] {
            QTRY_VERIFY(tab->shows() == BookingServicesTab::Shows::list ||
                        tab->shows() == BookingServicesTab::Shows::empty);
        }();
        return tab;
    }

    QMenu *menuOf(qint64 id)
    {
        // The card is looked up by id on each call, because a change to a service can replace its
        // card and leave an older pointer behind. The card must exist: the result is used without
        // a check.
        QTest::mouseClick(tab->cardFor(id)->moreButton(), Qt::LeftButton);
        return shownMenu();
    }

    ServiceEditorPage *editorOnTop() { return pageOnTop<ServiceEditorPage>(stack); }

    QList<qint64> shownOrder() const
    {
        // The order is read from the grid, so it is the one on screen, not the one in the store.
        // The cast relies on the grid of this tab holding service cards and nothing else. A
        // service without an id would appear as 0.
        QList<qint64> ids;
        for (QWidget *card : tab->grid()->cards())
            ids << static_cast<ServiceCard *>(card)->service().id.value_or(0);
        return ids;
    }

private Q_SLOTS:
    // When init() fails, Qt Test skips the test function, so no test runs against a server that
    // did not start.
    void init() { QVERIFY(startBookingCloud()); }
    void cleanup()
    {
        // The pointers are cleared before the fixture takes down what they point to.
        tab = nullptr;
        stack = nullptr;
        endViewFixture();
    }

    void summaryAndCards()
    {
        // Five people are one more than the four avatars a card shows, which brings out the "+1".
        // The last name carries markup on purpose, for the tooltip check further down.
        QList<qint64> staff;
        for (const char *name : {"小美", "阿哲", "小雯", "阿德", "<b>Kai</b>"})
            staff << fake->addResource({{"name", name}, {"type", "staff"}});
        QList<qint64> addons;
        for (const char *name : {"加購甜點", "延長 15 分", "外帶豆"})
            addons << fake->addAddon({{"name", name}, {"price", 100}});
        // This service fills nearly every slot of a card. Its variants give the ranges: 45 and 120
        // minutes become "45 分鐘–2 小時", 980 and 12500 become "NT$980–12,500". The window has a
        // start and no end, so its tag ends in an open "～". There is no description, so the
        // subtitle falls back to the way a resource is chosen.
        const qint64 cut = fake->addService(
            {{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", staff}, {"approval", "manual"},
             {"window_from", "2026-07-01"}, {"buffer_after", 10}, {"max_quantity", 4}, {"sort", 0},
             {"variants", {{{"name", "短髮"}, {"duration_min", 45}, {"price", 980}},
                           {{"name", "長髮"}, {"duration_min", 120}, {"price", 12500}}}},
             {"addon_ids", addons}});
        // The opposite case: no resource needed, and neither a duration nor a price given. The
        // card then shows one hour and "不顯示價格"; the price adjustment for one staff member does not
        // count as a price. The adjustment is keyed by the resource id written as text, since JSON
        // object keys are strings.
        const qint64 free = fake->addService({{"name", "諮詢"}, {"resource_mode", "none"}, {"capacity", 6},
                                              {"staff_adjust", {{std::to_string(staff[0]), {{"price", 100}}}}},
                                              {"description", "第一次來店"}, {"sort", 10}});
        // Automatic assignment with no resource listed leaves nobody to assign. That is what turns
        // the footer into the warning, in contrast to the service above, which needs no resource
        // at all.
        const qint64 noOne = fake->addService(
            {{"name", "染髮"}, {"resource_mode", "auto"}, {"price", 600}, {"price_note", "起"}, {"sort", 20}});
        const qint64 stopped = fake->addService({{"name", "燙髮"}, {"active", false}, {"sort", 30}});
        signIn();
        // The add-ons are loaded by a call of their own, before the tab opens, so the first cards
        // are built with them in the store.
        await(data->loadAddons());
        openTab();

        // The summary counts the listed services and the open ones.
        QTRY_VERIFY(tab->summary());
        QCOMPARE(tab->summaryPills().size(), 2);
        QCOMPARE(tab->summaryPills()[0]->label(), u"3 項開放中"_s);
        QCOMPARE(tab->summaryPills()[1]->label(), u"1 項停用"_s);
        QCOMPARE(tab->summary()->findChild<KitText *>()->text(), u"4 項服務"_s);

        ServiceCard *cutCard = tab->cardFor(cut);
        QCOMPARE(cutCard->subtitle(), u"讓顧客選擇"_s);
        QCOMPARE(cutCard->facts(), (QStringList{u"45 分鐘–2 小時"_s, u"NT$980–12,500"_s, u"2 個方案・3 個加選"_s,
                                                u"每筆最多 4 位"_s}));
        QCOMPARE(cutCard->tags(), (QStringList{u"人工確認"_s, u"期間限定 2026-07-01～"_s, u"預約後間隔 10 分"_s}));
        // Five people: four avatars and "+1"; the names in the tooltip stay plain text.
        QCOMPARE(cutCard->avatarCount(), 4);
        QCOMPARE(cutCard->moreAvatars(), u"+1"_s);
        QCOMPARE(cutCard->footerLabel()->text(), u"顧客選擇・5 位／個"_s);
        // footerTip() keeps the names as typed. The label's real tooltip must not contain the raw
        // tag, because Qt shows a tooltip that looks like HTML as rich text, and the name would
        // turn bold and lose its brackets.
        QCOMPARE(cutCard->footerTip(), u"顧客選擇：小美、阿哲、小雯、阿德、<b>Kai</b>"_s);
        QVERIFY(!cutCard->footerLabel()->toolTip().contains(u"<b>"_s));
        QVERIFY(!cutCard->warnsNoResource());

        ServiceCard *freeCard = tab->cardFor(free);
        QCOMPARE(freeCard->subtitle(), u"第一次來店"_s);
        QCOMPARE(freeCard->facts(), (QStringList{u"1 小時"_s, u"不顯示價格"_s, u"每時段 6 位"_s}));
        QVERIFY(freeCard->tags().isEmpty());
        QCOMPARE(freeCard->footerLabel()->text(), u"直接預約服務（不分人員）"_s);
        QCOMPARE(freeCard->thumb()->shows(), ServiceThumb::Shows::icon);

        ServiceCard *noOneCard = tab->cardFor(noOne);
        // The price is the second fact. value(1) gives an empty string when the list is too short,
        // so a missing fact ends in a failed comparison and not in a crash.
        QCOMPARE(noOneCard->facts().value(1), u"NT$600 起"_s);
        QVERIFY(noOneCard->warnsNoResource());
        QCOMPARE(noOneCard->footerLabel()->text(), u"尚未選擇資源，顧客約不到"_s);
        QCOMPARE(noOneCard->footerLabel()->currentColor(), currentTheme().scheme.error);

        QCOMPARE(tab->cardFor(stopped)->drawnOpacity(), BookingCatalogueTab::kInactiveOpacity);
        QCOMPARE(tab->cardFor(stopped)->activeSwitch()->toolTip(), u"已停用（點擊啟用）"_s);
        QCOMPARE(cutCard->drawnOpacity(), 1.0);
        QCOMPARE(cutCard->activeSwitch()->toolTip(), u"開放預約中（點擊停用）"_s);
        // At this width the first two cards share a row. One has three tags and the other none, so
        // equal heights show that the row stretches the shorter card. The layout settles later,
        // hence the wait.
        QTRY_COMPARE(tab->grid()->cards()[0]->height(), tab->grid()->cards()[1]->height());

        // The first card cannot move forward, the last not back.
        QMenu *menu = menuOf(cut);
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList{u"編輯"_s, u"往前移"_s, u"往後移"_s, u"刪除"_s}));
        QVERIFY(!menuItem(menu, u"往前移"_s)->isEnabled());
        QVERIFY(menuItem(menu, u"往後移"_s)->isEnabled());
        menu->close();
        // The assignment is meant: the extra parentheses say so, and the check stops the test if
        // no menu came up. This service has the highest sort, 30, so it is the last card.
        QVERIFY((menu = menuOf(stopped)));
        QVERIFY(menuItem(menu, u"往前移"_s)->isEnabled());
        QVERIFY(!menuItem(menu, u"往後移"_s)->isEnabled());
        menu->close();

        // The same window is resized with the cards already built, so the layout is checked after
        // it has had to reflow, not just after a fresh start.
        for (int width : {900, 1100, 1600}) {
            window->resize(width, 800);
            QVERIFY(checkLayout(window.get(), u"services-%1"_s.arg(width)));
        }
    }

    void stoppedCardIsDrawnTranslucentOverThePage()
    {
        // The stopped card over the page's canvas, against the same card drawn at the opacity
        // through the toolkit's own effect: the same pixels.
        Service service;
        service.id = 7;
        service.name = u"燙髮"_s;
        service.description = u"第一次來店"_s;
        service.active = false;
        QWidget page;
        page.setAttribute(Qt::WA_StyledBackground);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        // A layer of canvas colour over the card at strength 1 − o gives card × o + canvas × (1 −
        // o), the same sum as the card at opacity o over the canvas. At o = 0.6, a card value of
        // 200 on a canvas of 250 gives 120 + 100 = 220 both ways. This holds only while the page
        // behind is painted in that very colour.
        palette.setColor(QPalette::Window, currentTokens().canvas);
        page.setPalette(palette);
        page.resize(400, 260);
        auto *card = new ServiceCard(service, nullptr, nullptr, false, true, true, &page);
        // The card leaves a margin of 20 pixels on all four sides, so the comparison also covers
        // its edge and the bare page around it.
        card->setGeometry(20, 20, 360, 220);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(card->drawnOpacity(), BookingCatalogueTab::kInactiveOpacity);
        // RGB32 has no alpha channel, so both pictures are reduced to the colours that reach the
        // screen before they are compared.
        const QImage veiled = page.grab().toImage().convertToFormat(QImage::Format_RGB32);

        QWidget *veil = card->findChild<QWidget *>(u"cardVeil"_s, Qt::FindDirectChildrenOnly);
        QVERIFY(veil);
        // The veil has to go before the effect is set, or the card would be faded twice. The
        // effect then belongs to the card, which deletes it.
        veil->hide();
        auto *effect = new QGraphicsOpacityEffect(card);
        effect->setOpacity(BookingCatalogueTab::kInactiveOpacity);
        card->setGraphicsEffect(effect);
        const QImage translucent = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The loop reads both pictures with the same coordinates, so they must be equal in size
        // first.
        QCOMPARE(veiled.size(), translucent.size());
        int worst = 0;
        for (int y = 0; y < veiled.height(); ++y)
            for (int x = 0; x < veiled.width(); ++x) {
                const QRgb a = veiled.pixel(x, y);
                const QRgb b = translucent.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        // The test keeps the largest difference of any colour channel in any pixel. Two steps out
        // of 255 are allowed, as the two ways of blending may round differently; the figure is
        // printed on failure.
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        // The veil lets the pointer through to the card.
        veil->show();
        // The point is the middle of the card: 20 + 360 / 2 = 200 and 20 + 220 / 2 = 130.
        // childAt() passes over hidden widgets as well as those transparent to the mouse, so the
        // veil is shown again first; hidden, it could not fail this check.
        QCOMPARE(page.childAt(200, 130) == veil, false);
    }

    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The rows sit on both sides of the limits, measured inside the gutters. 1200 leaves 1200
        // − 64 = 1136 and takes three columns, while 1100 leaves 1036 and takes two. 700 leaves
        // 652 and keeps two, while 687 leaves 639 and drops to one.
        QTest::newRow("1200") << 1200 << 3;
        QTest::newRow("1100: 1036 inside") << 1100 << 2;
        QTest::newRow("800") << 800 << 2;
        QTest::newRow("700: 652 inside") << 700 << 2;
        QTest::newRow("687: 639 inside") << 687 << 1;
        QTest::newRow("500") << 500 << 1;
    }

    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        for (int i = 0; i < 4; ++i)
            fake->addService({{"name", "服務 " + std::to_string(i + 1)}, {"sort", i * 10}});
        signIn();
        openTab(width);
        // These are the page margins the tab is expected to use: 16 below 600, 24 below 900, and
        // 32 from 900 up. They must be changed together with the tab's own.
        const int gutter = width < 600 ? 16 : width < 900 ? 24 : 32;
        QScrollBar *bar = tab->scrollArea()->verticalScrollBar();
        // A visible scroll bar takes its width from the grid. The whole expression is evaluated
        // again on each try, so a bar that appears late is still counted. At 700 without a bar the
        // grid is 700 − 48 = 652 wide.
        QTRY_COMPARE(tab->grid()->width(), width - 2 * gutter - (bar->isVisible() ? bar->width() : 0));
        QCOMPARE(tab->grid()->columns(), columns);
        // The content must be exactly as wide as the viewport; wider, and part of the cards would
        // lie outside the visible area.
        QTRY_COMPARE(tab->scrollArea()->widget()->width(), tab->scrollArea()->viewport()->width());
        QVERIFY(checkLayout(window.get(), u"services-columns-%1"_s.arg(width)));
    }

    void picturesFromLoopbackOnly()
    {
        // The picture routes are set up before the tab opens, because its cards ask for their
        // pictures by themselves. The address comes from the running server, so it points at this
        // computer.
        cloud->on(u"GET /pictures/latte.png"_s,
                  [](const RecordedRequest &) { return FakeReply::raw(pngBytes(96, 96), 200, "image/png"); });
        cloud->on(u"GET /pictures/gone.png"_s,
                  [](const RecordedRequest &) { return FakeReply::raw("missing", 404, "text/plain"); });
        const QString base = cloud->baseUrl().toString();
        const qint64 latte = fake->addService({{"name", "拉花"}, {"image_url", (base + u"/pictures/latte.png"_s).toStdString()}});
        const qint64 gone = fake->addService({{"name", "手沖"}, {"image_url", (base + u"/pictures/gone.png"_s).toStdString()}});
        const qint64 outside = fake->addService({{"name", "包場"}, {"image_url", "http://pictures.example/a.png"}});
        signIn();
        openTab();
        QTRY_COMPARE(tab->cardFor(latte)->thumb()->shows(), ServiceThumb::Shows::picture);
        // A picture that was asked for and refused shows as broken. One that was never asked for
        // shows the plain icon. The two states must stay apart, which is why the 404 has a service
        // of its own.
        QTRY_COMPARE(tab->cardFor(gone)->thumb()->shows(), ServiceThumb::Shows::broken);
        // Plain http away from this computer is never fetched.
        QCOMPARE(tab->cardFor(outside)->thumb()->shows(), ServiceThumb::Shows::icon);
        QCOMPARE(cloud->count(u"GET /pictures/latte.png"_s), 1);
    }

    void emptyAndFirstLoadFailure()
    {
        // This signs in without loading the store, unlike signIn(). The first load of the services
        // is therefore the one that meets the scripted error, and the tab can be caught in its
        // loading state.
        signInToShop(shopWorkspace());
        cloud->script(u"GET /v1/services"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        stack = openPageStack();
        tab = new BookingServicesTab(data.get());
        stack->setBase(tab);
        // Compared without a wait, since the reply can arrive only once the event loop runs.
        QCOMPARE(tab->shows(), BookingServicesTab::Shows::loading);
        QTRY_COMPARE(tab->shows(), BookingServicesTab::Shows::error);
        QVERIFY(checkLayout(window.get(), u"services-error"_s));
        // The scripted error answered one request. The retry reaches the ordinary back end, which
        // has no services yet.
        QTest::mouseClick(shownButton(tab, u"重試"_s), Qt::LeftButton);
        // Nothing to list: the empty card, no summary.
        QTRY_COMPARE(tab->shows(), BookingServicesTab::Shows::empty);
        QVERIFY(!tab->summary());
        QVERIFY(tab->emptyButton());
        QCOMPARE(tab->emptyButton()->text(), u"新增第一個服務"_s);
        QVERIFY(checkLayout(window.get(), u"services-empty"_s));

        // A later reload that fails keeps the list under the stale banner.
        fake->addService({{"name", "剪髮"}});
        await(data->loadMeta());
        QTRY_COMPARE(tab->shows(), BookingServicesTab::Shows::list);
        cloud->script(u"GET /v1/services"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        await(data->loadMeta());
        QTRY_VERIFY(shownButton(tab, u"重試"_s));
        QCOMPARE(tab->shows(), BookingServicesTab::Shows::list);
        QCOMPARE(tab->cards().size(), 1);
    }

    void editorOpensFromEveryEntry()
    {
        const qint64 zhe = fake->addResource({{"name", "阿哲"}, {"type", "staff"}});
        signIn();
        openTab();
        QCOMPARE(tab->shows(), BookingServicesTab::Shows::empty);

        // The empty card's button and the header's both open the editor for a new service.
        for (bool fromEmptyCard : {true, false}) {
            // The two buttons are used in turn from the same empty tab, so the first editor has to
            // be gone before the second round starts.
            QTest::mouseClick(fromEmptyCard ? tab->emptyButton() : tab->addButton(), Qt::LeftButton);
            ServiceEditorPage *editor = editorOnTop();
            QVERIFY(editor->nameField()->text().isEmpty());
            QTest::mouseClick(editor->frame()->closeButton(), Qt::LeftButton);
            // The question about discarding is answered if it appears and passed over if it does
            // not; the test is about the ways in, not about when the editor counts as changed.
            if (auto *discard = openedDialog<BookingChoiceDialog>())
                QTest::mouseClick(shownButton(discard, u"放棄變更"_s), Qt::LeftButton);
            QTRY_VERIFY(!stack->top());
        }

        // A tap on a card edits that service; saving names it in the snack.
        const qint64 cut = fake->addService(
            {{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {zhe}}, {"sort", 0}});
        // The service was put straight into the back end, so the store learns of it only through
        // this reload.
        await(data->loadMeta());
        QTRY_VERIFY(tab->cardFor(cut));
        ServiceCard *card = tab->cardFor(cut);
        // The click names a point near the top edge at half the width. Without one, Qt Test would
        // aim at the centre of the card.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        ServiceEditorPage *editor = editorOnTop();
        QCOMPARE(editor->nameField()->text(), u"剪髮"_s);
        QTest::keyClicks(editor->nameField(), u" 2"_s);
        QTest::mouseClick(editor->frame()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!stack->top());
        QTRY_COMPARE(snack()->message(), u"已儲存「剪髮 2」"_s);
        // The card is fetched again by id, as the one clicked above may have been replaced after
        // the save.
        QTRY_COMPARE(tab->cardFor(cut)->service().name, u"剪髮 2"_s);
    }

    void switchShowsItsRequest()
    {
        const qint64 cut = fake->addService({{"name", "剪髮"}});
        signIn();
        openTab();
        // A failing switch: the ring while it runs, no way into the editor, the error snack.
        cloud->script(u"PUT /v1/services/%1"_s.arg(cut),
                      FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s).heldUntil(u"put"_s));
        // The reply is held back until it is released by name, so the busy state lasts as long as
        // the checks need and does not depend on timing.
        QTest::mouseClick(tab->cardFor(cut)->activeSwitch(), Qt::LeftButton);
        QTRY_VERIFY(tab->cardFor(cut)->isBusy());
        QVERIFY(!tab->cardFor(cut)->activeSwitch());
        QVERIFY(!tab->cardFor(cut)->isClickable());
        QMenu *menu = menuOf(cut);
        QVERIFY(!menuItem(menu, u"編輯"_s)->isEnabled());
        QVERIFY(!menuItem(menu, u"刪除"_s)->isEnabled());
        // A single service moves nowhere.
        QVERIFY(!menuItem(menu, u"往前移"_s)->isEnabled());
        QVERIFY(!menuItem(menu, u"往後移"_s)->isEnabled());
        menu->close();
        QTRY_COMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(cut)), 1);
        // The default of true makes a body without the field fail, so the request must really say
        // false.
        QCOMPARE(cloud->requestsFor(u"PUT /v1/services/%1"_s.arg(cut)).first().json->value("active", true), false);
        cloud->release(u"put"_s);
        QVERIFY(snack()->isError());
        QCOMPARE(snack()->message(), u"資料庫忙碌"_s);
        QTRY_VERIFY(!tab->cardFor(cut)->isBusy());
        // After the error the card has a switch again, and it is on: the service was never
        // stopped.
        QVERIFY(tab->cardFor(cut)->activeSwitch()->isChecked());

        QTest::mouseClick(tab->cardFor(cut)->activeSwitch(), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已停用「剪髮」"_s);
        // The card and its switch can both be missing for a moment while the new state is drawn,
        // so each is tested before it is used.
        QTRY_VERIFY(tab->cardFor(cut) && tab->cardFor(cut)->activeSwitch() &&
                    !tab->cardFor(cut)->activeSwitch()->isChecked());
        QCOMPARE(tab->summaryPills().value(1)->label(), u"1 項停用"_s);
    }

    void movesSendOnlyChangedSorts()
    {
        QList<qint64> ids;
        // The sorts are 0, 10, 20 and 30. Moving the second service back swaps two values: it
        // takes 20, the third takes 10, and the outer two keep theirs, so they need no request.
        for (int i = 0; i < 4; ++i)
            ids << fake->addService({{"name", "服務 " + std::to_string(i + 1)}, {"sort", i * 10}});
        signIn();
        openTab();
        clickMenuItem(menuOf(ids[1]), u"往後移"_s);
        // The cards move at once; only the two services whose sort changed are sent.
        QTRY_COMPARE(shownOrder(), (QList<qint64>{ids[0], ids[2], ids[1], ids[3]}));
        QTRY_COMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(ids[1])), 1);
        QTRY_COMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(ids[2])), 1);
        QCOMPARE(cloud->requestsFor(u"PUT /v1/services/%1"_s.arg(ids[1])).first().json->value("sort", -1), 20);
        QCOMPARE(cloud->requestsFor(u"PUT /v1/services/%1"_s.arg(ids[2])).first().json->value("sort", -1), 10);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(ids[0])), 0);
        QCOMPARE(cloud->count(u"PUT /v1/services/%1"_s.arg(ids[3])), 0);

        // A failed move says so, and the reload puts the server's order back.
        cloud->script(u"PUT /v1/services/%1"_s.arg(ids[3]), FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        // The last service would now move ahead of ids[1]. Its own request is the one scripted to
        // fail.
        clickMenuItem(menuOf(ids[3]), u"往前移"_s);
        QTRY_COMPARE(snack()->message(), u"排序失敗：資料庫忙碌"_s);
        QTRY_COMPARE(shownOrder().last(), ids[3]);
    }

    void longListBuildsAsItGoesAndKeepsItsCards()
    {
        QList<qint64> ids;
        for (int i = 0; i < 40; ++i)
            ids << fake->addService({{"name", "服務 " + std::to_string(i + 1)}, {"sort", i * 10}});
        signIn();
        openTab();
        // The first screen's cards come at once (two columns here), the rest soon after, in order.
        QVERIFY(tab->cards().size() >= 8);
        // Building goes on after the tab already shows its list, so order and number are compared
        // only once it has finished.
        QTRY_VERIFY(!tab->buildingCards());
        QCOMPARE(shownOrder(), ids);
        QCOMPARE(tab->grid()->cards().size(), 40);

        // A switch rebuilds its own card only; the others stay the same widgets.
        QList<ServiceCard *> before = tab->cards();
        QTest::mouseClick(tab->cardFor(ids[5])->activeSwitch(), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已停用「服務 6」"_s);
        QTRY_VERIFY(!tab->buildingCards() && tab->cardFor(ids[5]) && tab->cardFor(ids[5])->activeSwitch() &&
                    !tab->cardFor(ids[5])->service().active);
        QList<ServiceCard *> after = tab->cards();
        QCOMPARE(after.size(), 40);
        QVERIFY(after[5] != before[5]);
        // The lists hold pointers, so equality here means the very same widgets. The switched
        // card, at index 5, is taken out of both before they are compared.
        before.removeAt(5);
        after.removeAt(5);
        QCOMPARE(after, before);

        // A move: the cards stand in the new order, and Tab goes through them in it.
        clickMenuItem(menuOf(ids[2]), u"往後移"_s);
        ids.swapItemsAt(2, 3);
        QTRY_COMPARE(shownOrder(), ids);
        QTRY_VERIFY(!tab->buildingCards());
        // Keyboard focus needs an active window; without this the Tab key has no focused widget to
        // start from.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        tab->cards().first()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), tab->cards().first());
        QList<qint64> tabbed{ids.first()};
        // A card also holds controls that take focus, so one press does not always reach the next
        // card. Only a card other than the last noted is added. The limit of 400 allows ten
        // presses for each of the 40 cards and ends the loop if focus goes round without reaching
        // them; the final comparison then fails.
        for (int presses = 0; presses < 400 && tabbed.size() < ids.size(); ++presses) {
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *card = qobject_cast<ServiceCard *>(QApplication::focusWidget());
            if (card && card->service().id != tabbed.last())
                tabbed << card->service().id.value_or(0);
        }
        QCOMPARE(tabbed, ids);
    }

    void longListThatComesWhileShownStartsWithARow()
    {
        QList<qint64> ids;
        for (int i = 0; i < 40; ++i)
            ids << fake->addService({{"name", "服務 " + std::to_string(i + 1)}, {"sort", i * 10}});
        signInToShop(shopWorkspace());
        stack = openPageStack();
        tab = new BookingServicesTab(data.get());
        // What the list holds when the store's change that brought it has been told.
        qsizetype firstPass = -1;
        // This is connected after the tab is built. Qt calls slots in the order they were
        // connected, so one that the tab connected in its constructor has already run. Only the
        // first change that shows the list is noted.
        connect(data.get(), &BookingStore::changed, tab, [&] {
            if (firstPass < 0 && tab->shows() == BookingServicesTab::Shows::list)
                firstPass = tab->cards().size();
        });
        stack->setBase(tab);
        QCOMPARE(tab->shows(), BookingServicesTab::Shows::loading);
        QTRY_COMPARE(tab->shows(), BookingServicesTab::Shows::list);
        // A row comes with the list, the rest on the passes after, in order.
        QCOMPARE(firstPass, 3);
        QTRY_VERIFY(!tab->buildingCards());
        QCOMPARE(shownOrder(), ids);
        QCOMPARE(tab->cards().size(), 40);
    }

    void reloadKeepsTheListAndTheReadersPlace()
    {
        for (int i = 0; i < 30; ++i)
            fake->addService({{"name", "服務 " + std::to_string(i + 1)}, {"sort", i * 10}});
        signIn();
        openTab();
        QTRY_VERIFY(!tab->buildingCards());
        QScrollBar *bar = tab->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Halfway down, a jump to either end would show as a changed value.
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        QWidget *summary = tab->summary();
        const QList<ServiceCard *> before = tab->cards();

        // A reload that brings nothing new leaves the list as it stands.
        await(data->loadMeta(true));
        // Gives queued work a chance to run, so a rebuild that was merely put off would be seen by
        // the comparisons.
        QCoreApplication::processEvents();
        QCOMPARE(tab->summary(), summary);
        QCOMPARE(tab->cards(), before);
        QCOMPARE(bar->value(), place);

        // One that brings a service: the cards that show alike stay, the new one comes last.
        const qint64 added = fake->addService({{"name", "新服務"}, {"sort", 1000}});
        await(data->loadMeta(true));
        QTRY_VERIFY(!tab->buildingCards());
        QCOMPARE(tab->cards().size(), 31);
        // The thirtieth card is left out of the comparison: it was the last one, and now that a
        // service follows it, it can move back, so it need not be the same widget.
        QCOMPARE(tab->cards().mid(0, 29), before.mid(0, 29));
        QCOMPARE(tab->cards().last()->service().id, added);
        QCOMPARE(tab->summary()->findChild<KitText *>()->text(), u"31 項服務"_s);
        QCOMPARE(bar->value(), place);
    }

    void deleteAndItsInUsePath()
    {
        const qint64 cut = fake->addService({{"name", "剪髮"}});
        const qint64 dye = fake->addService({{"name", "染髮"}});
        // Times are in seconds on the server's own clock. The booking starts one day ahead (86400)
        // and lasts an hour, so the server counts it as still to come.
        const qint64 now = cloud->nowSecs();
        const qint64 booking = fake->addBooking({{"service_id", cut}, {"customer_name", "王小明"},
                                                 {"start_at", now + 86400}, {"end_at", now + 86400 + 3600}});
        signIn();
        openTab();

        // The question; "取消" sends nothing.
        clickMenuItem(menuOf(cut), u"刪除"_s);
        auto *ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        bool asked = false;
        for (QLabel *l : ask->findChildren<QLabel *>())
            asked = asked || l->text() == u"刪除後顧客將無法再預約這項服務，它的可預約時段也會一併刪除。\n若只是暫停提供，建議改用「停用」。"_s;
        QVERIFY(asked);
        QTest::mouseClick(shownButton(ask, u"取消"_s), Qt::LeftButton);
        // One pass of the event loop, so that a request sent by mistake would have a chance to go
        // out before the count.
        QTest::qWait(0);
        QCOMPARE(cloud->count(u"DELETE /v1/services/%1"_s.arg(cut)), 0);

        // Refused while a booking lies ahead: the in-use dialog, whose "改為停用" stops it.
        clickMenuItem(menuOf(cut), u"刪除"_s);
        // Confirming the first question is what sends the request. The refusal then opens a second
        // dialog of the same class, so the title is checked to tell them apart.
        QTest::mouseClick(shownButton(openedDialog<BookingChoiceDialog>(), u"刪除"_s), Qt::LeftButton);
        auto *inUse = openedDialog<BookingChoiceDialog>();
        QVERIFY(inUse);
        bool titled = false;
        for (QLabel *l : inUse->findChildren<QLabel *>())
            titled = titled || l->text() == u"「剪髮」還有未完成的預約"_s;
        QVERIFY(titled);
        QVERIFY(checkLayout(inUse, u"service-in-use"_s));
        QTest::mouseClick(shownButton(inUse, u"改為停用"_s), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已停用「剪髮」"_s);
        QCOMPARE(cloud->requestsFor(u"PUT /v1/services/%1"_s.arg(cut)).first().json->value("active", true), false);
        // Stopping keeps the card, only inactive; the delete further down removes it.
        QTRY_VERIFY(tab->cardFor(cut) && !tab->cardFor(cut)->service().active);

        // Once the booking is cancelled the delete goes through.
        fake->setBookingStatus(booking, u"cancelled"_s);
        clickMenuItem(menuOf(cut), u"刪除"_s);
        QTest::mouseClick(shownButton(openedDialog<BookingChoiceDialog>(), u"刪除"_s), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已刪除「剪髮」"_s);
        QTRY_VERIFY(!tab->cardFor(cut));
        // The other service must survive, which shows that the delete reached one service alone.
        QVERIFY(tab->cardFor(dye));
    }
};

// The .moc include that follows must stay: the class with Q_OBJECT lives in this source file, so
// there is no header through which its generated code could be built.
QTEST_MAIN(TestBookingServicesTab)
#include "tst_booking_services_tab.moc"

/*
 * Tests the inbox section against a fake cloud service, from the pure layout rules up to the page
 * that switches between conversations and canned replies. A test signs in with a role, fills the
 * fake store, then opens an InboxView through view() or a whole InboxPage, and works it with
 * clicks, keys and polls. Results are read from the view's state and panes, from painted pixels
 * and from the requests the service recorded. The page takes its client from the shop scope, which
 * a test must open after signing in; the view is handed its client directly.
 */
#include "core/auth_controller.h"
#include "core/open_request.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "fake_inbox_store.h"
#include "layout_check.h"
#include "models/inbox/inbox_conv_controller.h"
#include "pages/inbox/inbox_list_pane.h"
#include "models/inbox/inbox_list_state.h"
#include "pages/inbox/inbox_page.h"
#include "pages/inbox/inbox_thread_pane.h"
#include "pages/inbox/inbox_view.h"
#include "shop_scope.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/inbox/inbox_conversation_tile.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/inbox/inbox_customer_panel.h"
#include "theme/theme_manager.h"
#include "workspace_json.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QHBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const QString kList = QStringLiteral("GET /v1/conversations");
const QString kSettings = QStringLiteral("GET /v1/settings");

// Collects the texts of labels and buttons at any depth, labels first. Tests look for one text in
// the list, so they depend neither on the layout nor on which kind of widget shows it.
QStringList labelsIn(const QWidget *w)
{
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>())
        out.append(l->text());
    for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
        out.append(b->text());
    return out;
}

} // namespace

class TestInboxPage : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Set in init() by FakeInboxStore::serve(), which attaches the store to the cloud. Tests fill
    // it before opening a view, so that the first load finds the conversations.
    FakeInboxStore *store = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    ShopScope scope; // the pages' client, opened by the tests of the page

    // Each step needs the one before: the account names a workspace at the fake cloud's address,
    // the remembered sign-in lets the auth controller become ready, the workspace controller loads
    // from it, and the API client is built on that. The cloud must therefore be running already.
    // `role` decides what the pages allow.
    void signIn(const QString &role)
    {
        FakeAccount account = shopOwner(QStringLiteral("老闆"),
                                        {deployedWorkspace("ws-1", "小島咖啡", role, cloud->baseUrl().toString())});
        rememberSignIn(account, QStringLiteral("ws-1"));
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
    }

    // A shown, active view of `width` × 800 after its first load.
    std::unique_ptr<InboxView> view(int width)
    {
        auto v = std::make_unique<InboxView>(ws.get(), api.get());
        v->resize(width, 800);
        v->show();
        v->activateWindow();
        // A failed load ends the wait as well, so a test of an error does not sit out the timeout.
        // Since this function returns a value, QVERIFY, which returns nothing, cannot be used
        // here; a failure is logged and shows in the test's own checks.
        const bool ready = QTest::qWaitForWindowActive(v.get())
            && QTest::qWaitFor([&] { return v->state()->loaded() || v->state()->error(); });
        if (!ready)
            qWarning("the view did not become active and loaded");
        return v;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        // LINE counts as connected unless a test says otherwise, as emptyStates() does.
        cloud->status["line_configured"] = true;
        store = FakeInboxStore::serve(*cloud);
        // These requests are reached through static functions and outlive each test, so a
        // conversation or phone state left by an earlier test must be cleared here.
        OpenRequests::conversation().set(std::nullopt);
        OpenRequests::phoneThreadOpen().set(false);
    }

    // Takes things down against the order they were built in: the scope and the client go before
    // the workspace they use, and the servers last.
    void cleanup()
    {
        scope.close();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    // The first two rows sit on either side of the step from three columns to two. In two columns
    // the list is 300 wide, or 272 in a narrower view; in one column it takes the full width. The
    // overlay is 340 wide, but at 379 it covers the whole view, although 340 would still fit.
    void layoutRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("overlay");
        QTest::newRow("1060") << 1060 << int(InboxLayout::three) << 300 << 340;
        QTest::newRow("1059") << 1059 << int(InboxLayout::two) << 300 << 340;
        QTest::newRow("819") << 819 << int(InboxLayout::two) << 272 << 340;
        QTest::newRow("599") << 599 << int(InboxLayout::one) << 599 << 340;
        QTest::newRow("379") << 379 << int(InboxLayout::one) << 379 << 379;
    }

    void layoutRule()
    {
        QFETCH(int, width);
        QFETCH(int, layout);
        QFETCH(int, list);
        QFETCH(int, overlay);
        QCOMPARE(int(inboxLayoutFor(width)), layout);
        QCOMPARE(inboxListWidth(InboxLayout(layout), width), list);
        QCOMPARE(inboxOverlayWidth(InboxLayout(layout), width), overlay);
    }

    // In the second row 280 px over 20 shares is 14 each, so the tabs would get 42, 70, 56, 56,
    // 56. The needs 72 and 58 exceed their shares and are met in full. The other 150 px are split
    // 3 : 4 : 4 into 41, 54 and 55, rounded so that the row still adds up to 280. In the third row
    // the needs sum to 290, which is 26 over 264: lowering 84 and 70 to 64 each saves 20 + 6.
    void shareTabRow_data()
    {
        QTest::addColumn<QList<qreal>>("needs");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        // The proportions 3, 5, 4, 4, 4 while everything fits them.
        QTest::newRow("proportions") << QList<qreal>{30, 50, 40, 40, 40} << 400 << QList<int>{60, 100, 80, 80, 80};
        // 待人工 and 未讀 with badges need more than their shares: they get it, the rest share
        // what is left in their proportions.
        QTest::newRow("badges take what they need")
            << QList<qreal>{36, 72, 58, 50, 50} << 280 << QList<int>{41, 72, 58, 54, 55};
        // Narrower than all needs together: the widest give way, to one common width.
        QTest::newRow("widest give way") << QList<qreal>{36, 84, 70, 50, 50} << 264 << QList<int>{36, 64, 64, 50, 50};
        // With 100 px for five tabs even the smallest need of 36 is too much, so the common width
        // comes down to 100 / 5 = 20 for all.
        QTest::newRow("nothing fits") << QList<qreal>{36, 84, 70, 50, 50} << 100 << QList<int>{20, 20, 20, 20, 20};
    }

    void shareTabRow()
    {
        QFETCH(QList<qreal>, needs);
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        QCOMPARE(tovalia::shareTabRow(needs, {3, 5, 4, 4, 4}, width), widths);
    }

    // Each filter tab shows its label and count apart from its neighbours' — never run together —
    // and where the row is too narrow for all of them, the counts give way to dots before any label
    // is cut; a count shown as a dot shows on hover with its label.
    void filterTabsKeepApart_data()
    {
        // `width` is that of the whole view, from which the list takes its own width by the layout
        // rule. `dots` tells whether at least one tab is expected to show its count as a dot.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("dots");
        QTest::newRow("narrow list, one each") << 760 << 1 << 1 << false;
        // Two-figure counts need more than the narrowest list has: the widest tabs' counts give way.
        QTest::newRow("narrow list, tens") << 760 << 12 << 18 << true;
        QTest::newRow("wide list, tens") << 1200 << 12 << 18 << false;
        QTest::newRow("narrow list, 99+") << 760 << 120 << 120 << true;
    }

    void filterTabsKeepApart()
    {
        QFETCH(int, width);
        QFETCH(int, pending);
        QFETCH(int, unread);
        QFETCH(bool, dots);
        signIn(QStringLiteral("owner"));
        int id = 0;
        // The pending conversations have no unread messages and the unread ones are open, so the
        // two counts can be set independently. `id` runs on through both loops to keep the ids
        // distinct.
        for (int i = 0; i < pending; ++i)
            store->addConversation({{"id", ++id}, {"status", "pending"}, {"last_message_at", 1000 + id}});
        for (int i = 0; i < unread; ++i)
            store->addConversation({{"id", ++id}, {"status", "open"}, {"unread", 1}, {"last_message_at", 1000 + id}});
        auto v = view(width);
        const QList<FilterTab *> &tabs = v->pane()->tabs();
        // Tab 1 is the pending one and tab 2 the unread one. The counts may arrive after the list,
        // so the first is polled for.
        QTRY_COMPARE(tabs.at(1)->count(), pending);
        QCOMPARE(tabs.at(2)->count(), unread);
        QCoreApplication::processEvents();
        bool anyDot = false;
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            const FilterTab *tab = tabs[i];
            // contentRect() is relative to its tab. Moved by the tab's position it is in the
            // coordinates of the row, where neighbours can be compared.
            const QRectF content = tab->contentRect().translated(tab->pos());
            // QRect::right() is the last pixel inside, so 1 is added to get the edge. Half a pixel
            // of slack allows for the fractional text widths.
            QVERIFY2(content.left() >= tab->x() + FilterTab::kPadding - 0.5 &&
                         content.right() <= tab->geometry().right() + 1 - FilterTab::kPadding + 0.5,
                     qPrintable(tab->label()));
            if (i > 0) {
                const QRectF before = tabs[i - 1]->contentRect().translated(tabs[i - 1]->pos());
                // Each tab keeps its padding on both sides, so between two contents there must be
                // two paddings, less one pixel for rounding.
                QVERIFY2(content.left() - before.right() >= 2 * FilterTab::kPadding - 1,
                         qPrintable(QStringLiteral("%1 and %2 are %3 px apart")
                                        .arg(tabs[i - 1]->label(), tab->label()).arg(content.left() - before.right())));
            }
            QVERIFY2(!tab->isElided(), qPrintable(tab->label()));
            if (tab->showsCountAsDot()) {
                anyDot = true;
                // The dot hides the number, so the tooltip must hold the accessible name, which
                // has the label and the exact count. A tab that shows its number needs no tooltip.
                QVERIFY(tab->toolTip().contains(tab->accessibleName()));
            } else {
                QVERIFY(tab->toolTip().isEmpty());
            }
        }
        QCOMPARE(anyDot, dots);
        QVERIFY(checkLayout(v.get(), QStringLiteral("inbox-tabs-%1").arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    // A manual conversation is tagged 人工, a pending one shows 待人工 in its place, and a closed one
    // shows neither. The staff tag comes first.
    void miniTags_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("closed manual") << "closed" << "manual" << false << QStringList();
        QTest::newRow("open manual") << "open" << "manual" << false << QStringList{"人工"};
        QTest::newRow("pending manual, staff") << "pending" << "manual" << true << QStringList{"員工", "待人工"};
    }

    void miniTags()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(bool, staff);
        QFETCH(QStringList, tags);
        // The tags depend on the fields of the conversation alone, so a bare one does and no
        // service is asked.
        Conversation c;
        c.status = status;
        c.mode = mode;
        if (staff)
            c.staffMemberId = 4;
        QStringList texts;
        for (const MiniTag &t : conversationMiniTags(c))
            texts.append(t.text);
        QCOMPARE(texts, tags);
    }

    void tabsCountsAndTagMenu()
    {
        signIn(QStringLiteral("owner"));
        for (int i = 1; i <= 120; ++i)
            store->addConversation({{"id", i}, {"status", "pending"}, {"last_message_at", 1000 + i}});
        auto v = view(1200);
        // Checks the model's signals and indexes at every change from here on, and fails the test
        // if they contradict each other.
        QAbstractItemModelTester tester(v->state()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        InboxListPane *pane = v->pane();
        FilterTab *pendingTab = pane->tabs().at(1);
        // The tab shortens 120 to "99+", while the accessible name and the status pill give the
        // exact number.
        QCOMPARE(pendingTab->countText(), QStringLiteral("99+"));
        QCOMPARE(pendingTab->accessibleName(), QStringLiteral("待人工，120"));
        QCOMPARE(pane->tagMenuEntries(), QStringList{QStringLiteral("尚未有顧客標籤")});
        QCOMPARE(v->statusPill()->label(), QStringLiteral("120 則待人工"));

        // The counts go from all tabs as soon as the filter changes; this is checked without
        // waiting for a load.
        v->state()->setFilter(InboxFilter::unread);
        for (FilterTab *tab : pane->tabs())
            QCOMPARE(tab->countText(), QString());

        // Added as VIP, A and expected as A, VIP: the menu sorts the tags. The entry 不限標籤 appears
        // once a tag is chosen, since before that there is nothing to lift.
        store->addConversation({{"id", 500}, {"status", "open"}, {"tags", Json::array({"VIP", "A"})}});
        v->state()->setFilter(InboxFilter::all);
        QTRY_COMPARE(pane->tagMenuEntries(), (QStringList{"A", "VIP"}));
        v->state()->setTag(QStringLiteral("VIP"));
        QCOMPARE(pane->tagMenuEntries(), (QStringList{"不限標籤", "A", "VIP"}));
        QVERIFY(pane->tagChip()->isVisible());
    }

    // A tag is a menu entry as it is: its "&" marks no shortcut letter and is read out.
    void tagMenuShowsTagsAsTheyAre()
    {
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}, {"tags", Json::array({"R&D"})}});
        auto v = view(1200);
        InboxListPane *pane = v->pane();
        // The tag is known only after the load, and the menu is built from the known tags, so the
        // click has to wait for it.
        QVERIFY(waitUntil([&] { return v->state()->knownTags() == QStringList{QStringLiteral("R&D")}; }));
        QTest::mouseClick(pane->tagButton(), Qt::LeftButton);
        QMenu *menu = pane->tagMenu();
        QVERIFY(menu && waitUntil([&] { return menu->isVisible(); }));
        QAction *entry = menu->actions().value(0);
        QVERIFY(entry);
        // In a menu text a single "&" marks the next letter as a shortcut, so a plain "R&D" would
        // be drawn without the sign and answer to D. The entry must therefore hold the tag in
        // escaped form, while the accessible name and the filter set by the trigger must be the
        // tag itself.
        QVERIFY(QKeySequence::mnemonic(entry->text()).isEmpty());
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(a11y && a11y->childCount() == 1);
        QCOMPARE(a11y->child(0)->text(QAccessible::Name), QStringLiteral("R&D"));
        entry->trigger();
        QCOMPARE(v->state()->tag(), std::optional<QString>(QStringLiteral("R&D")));
    }

    void emptyStates()
    {
        signIn(QStringLiteral("owner"));
        cloud->status["line_configured"] = false;
        // The workspace read its cloud status during sign-in, when LINE still counted as
        // connected. It must read it again before the view is built.
        await(ws->refreshCloud());
        auto v = view(1200);
        QCOMPARE(v->pane()->body(), InboxListPane::Body::empty);
        QVERIFY(labelsIn(v->pane()->notice()).contains(QStringLiteral("連接 LINE")));
        // An inbox that is empty under a filter is another case than one with no conversations: it
        // offers to clear the filter and not to connect LINE.
        v->state()->setFilter(InboxFilter::closed);
        QTRY_COMPARE(v->pane()->body(), InboxListPane::Body::noMatch);
        QVERIFY(labelsIn(v->pane()->notice()).contains(QStringLiteral("沒有符合條件的對話")));
        QVERIFY(labelsIn(v->pane()->notice()).contains(QStringLiteral("清除篩選")));
    }

    void unstableConnectionPill()
    {
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}});
        auto v = view(1200);
        QVERIFY(v->statusPill()->isHidden());
        // Two failed polls in a row bring up the pill, and it is checked after the second. Each
        // scripted error answers one request, so the poll after the loop reaches the store again,
        // and that single success hides the pill.
        for (int n = 1; n <= 2; ++n) {
            cloud->script(kList, FakeReply::error(503, QStringLiteral("down")));
            await(v->state()->pollList(true));
        }
        QVERIFY(!v->statusPill()->isHidden());
        QCOMPARE(v->statusPill()->label(), QStringLiteral("連線不穩定"));
        QVERIFY(v->statusPill()->toolTip().contains(QStringLiteral("連線不穩定，正在自動重試")));
        await(v->state()->pollList(true));
        QVERIFY(v->statusPill()->isHidden());
    }

    // Opened from the sidebar, the section has not the focus yet: its search and conversation
    // keys work all the same while it shows, and not once it is hidden.
    void keysWorkBeforeTheSectionHasTheFocus()
    {
        // Two conversations are needed for the last check: with a second row to go to, a selection
        // that stays put after the key shows that the key did nothing.
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}, {"last_message_at", 200}});
        store->addConversation({{"id", 2}, {"status", "open"}, {"last_message_at", 100}});
        // The view has to share a window with another control that can hold the focus, so view()
        // does not serve here. The window is a local, so it takes the view down before cleanup()
        // resets the client and the workspace the view uses.
        QWidget window;
        auto *column = new QHBoxLayout(&window);
        auto *sidebar = new QPushButton(QStringLiteral("客服"));
        column->addWidget(sidebar);
        auto *v = new InboxView(ws.get(), api.get());
        column->addWidget(v, 1);
        window.resize(1200, 800);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(v->state()->loaded());
        sidebar->setFocus();
        QTest::keyClick(sidebar, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(v->state()->selected());
        // The shortcut is sent to the sidebar button, yet the focus must end up inside the view.
        QTest::keyClick(sidebar, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(v->isAncestorOf(QApplication::focusWidget()));
        sidebar->setFocus();
        // Hiding ends the keys but keeps the selection, so its id can be compared before and
        // after.
        v->hide();
        const auto selected = v->state()->selected()->conversation().id;
        QTest::keyClick(sidebar, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(v->state()->selected()->conversation().id, selected);
    }

    // Follows the customer panel from its place beside the thread to the overlay that takes over
    // in a narrower view, then closes the overlay in each way on offer: Esc with the focus in
    // different places or nowhere, and a click on the scrim. Every step opens the overlay again
    // through the panel button.
    void overlayAndPanel()
    {
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}});
        auto v = view(1200);
        QCOMPARE(v->layoutKind(), InboxLayout::three);
        v->state()->select(v->state()->model()->at(0));
        QVERIFY(v->threadPane());
        QVERIFY(!v->threadPane()->panelButton()); // the panel stands beside the thread
        QVERIFY(v->customerPanel() && v->customerPanel()->isVisible());

        // 1200 is above the limit of 1060 for three columns and 760 below it. The thread pane then
        // gains its panel button, and the panel stays hidden until that is pressed.
        v->resize(760, 800);
        QTRY_COMPARE(v->layoutKind(), InboxLayout::two);
        QVERIFY(!v->overlayShown());
        QVERIFY(v->threadPane()->panelButton());
        QVERIFY(!v->panelShadow()->isVisible());
        v->threadPane()->panelButton()->click();
        QVERIFY(v->overlayShown());
        QVERIFY(v->scrim()->isVisible());
        // The large shadow lies under the open panel and reaches past its left edge.
        QVERIFY(v->panelShadow()->isVisible());
        // The panel slides in, so positions may be compared only when the slide has reached its
        // end.
        QTRY_COMPARE(v->slide(), 1.0);
        // The panel's parent is the box that moves, so the shadow's edge is compared with that and
        // not with the panel.
        QVERIFY(v->panelShadow()->geometry().left() < v->customerPanel()->parentWidget()->geometry().left());
        QTest::keyClick(v->threadPane(), Qt::Key_Escape);
        QVERIFY(!v->overlayShown());
        QVERIFY(!v->panelShadow()->isVisible());
        // Esc closes it too when the focus is inside the panel (「關閉（Esc）」).
        v->threadPane()->panelButton()->click();
        QVERIFY(v->overlayShown());
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        QWidget *inside = v->customerPanel()->findChild<QToolButton *>();
        QVERIFY(inside);
        inside->setFocus();
        QVERIFY(v->customerPanel()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!v->overlayShown());
        // And wherever else the focus is in the window: here the search box, where the user
        // typed before picking the conversation.
        v->threadPane()->panelButton()->click();
        QVERIFY(v->overlayShown());
        v->pane()->search()->lineEdit()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!v->overlayShown());
        // Closed, Esc is the search box's own again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!v->overlayShown());
        // With no focus at all (the widget that had it went with a rebuilt pane).
        v->threadPane()->panelButton()->click();
        QVERIFY(v->overlayShown());
        // With no focus widget the key arrives at the window itself, so it is sent to the view.
        QApplication::focusWidget()->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QTest::keyClick(v.get(), Qt::Key_Escape);
        QVERIFY(!v->overlayShown());
        v->threadPane()->panelButton()->click();
        QTest::mouseClick(v->scrim(), Qt::LeftButton);
        QVERIFY(!v->overlayShown());
        QVERIFY(!v->scrim()->isVisible());
    }

    // A customer with everything on record — visit figures, many and long tags, a long note,
    // upcoming and past bookings — shows whole inside the panel beside the thread and in the
    // overlay the panel button opens; Esc closes the overlay.
    void fullRecordFitsThePanel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            // The section's widths in a console window of 1600, 1100 and 900.
            QTest::newRow(qPrintable(QStringLiteral("beside the thread, %1").arg(QLatin1String(theme)))) << 1300 << dark;
            QTest::newRow(qPrintable(QStringLiteral("overlay, %1").arg(QLatin1String(theme)))) << 820 << dark;
            QTest::newRow(qPrintable(QStringLiteral("overlay narrow, %1").arg(QLatin1String(theme)))) << 760 << dark;
        }
    }

    void fullRecordFitsThePanel()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        signIn(QStringLiteral("owner"));
        FakeCustomerStore *customers = FakeCustomerStore::serve(*cloud);
        const qint64 now = clock.now().toSecsSinceEpoch();
        // The customer and the conversation below belong together through the same `line_user_id`,
        // "Ufull"; without it the panel would have no record to show. Names, phone, note, tags and
        // figures are long on purpose, to strain the width.
        const qint64 id = customers->addCustomer(
            {{"line_user_id", "Ufull"}, {"name", "歐陽娜娜·克莉絲汀娜·王"}, {"display_name", "Nana 歐陽 🌸 週末咖啡控"},
             {"phone", "+886 912-345-678 #1234"},
             {"note", "喜歡淺焙，對堅果過敏；週末下午常帶兩個小朋友來，需要兒童椅。公司統編 12345678，發票寄公司信箱。"},
             {"tags", Json::array({"VIP", "常客", "對堅果過敏", "企業訂購（每月 30 杯以上）", "拉花課第二期學員", "生日：3 月"})},
             {"visit_count", 12345}, {"no_show_count", 3}, {"total_spent", 1234567},
             {"first_visit_at", now - 800 * 86400}, {"last_visit_at", now - 6 * 86400}, {"followed", true}});
        Json bookings = Json::array();
        // Bookings 0 and 1 start one and two days ahead and are confirmed. Bookings 2 to 7 lie
        // three to eight days back; number 4 is a no-show and the others are completed. That makes
        // two upcoming and six past ones, of which the panel first shows `kPastShown`.
        for (int i = 0; i < 8; ++i)
            bookings.push_back({{"id", 900 + i}, {"code", "KD-" + std::to_string(900 + i)},
                                {"service_name", "手沖咖啡體驗（兩位大人與一位兒童，含甜點與外帶豆）"},
                                {"resource_name", "靠窗長桌 A 區（可放嬰兒車）"},
                                {"start_at", now + (i < 2 ? 1 : -1) * (i + 1) * 86400}, {"end_at", now + 3600},
                                {"status", i == 4 ? "no_show" : i < 2 ? "confirmed" : "completed"}});
        customers->setBookings(id, bookings);
        store->addConversation({{"id", 1}, {"status", "open"}, {"line_user_id", "Ufull"},
                                {"display_name", "Nana 歐陽 🌸 週末咖啡控"}});
        auto v = view(width);
        QListView *list = v->pane()->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(v->threadPane());
        // In three columns the pane has no panel button and the panel is already there. In the
        // narrower widths the overlay has to be opened, and its slide must be over before anything
        // is measured.
        if (QAbstractButton *toggle = v->threadPane()->panelButton()) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            QVERIFY(v->overlayShown());
            QTRY_COMPARE(v->slide(), 1.0);
        }
        auto *panel = qobject_cast<InboxCustomerPanel *>(v->customerPanel());
        QVERIFY(panel);
        QTRY_VERIFY(panel->detail().has_value());
        QCOMPARE(panel->pastTiles().size(), InboxCustomerPanel::kPastShown);
        // The tags reach the editor separately from the record, so all six are waited for. They
        // have to be there before the layout is measured.
        QVERIFY(waitUntil([&] { return panel->tagsEditor()->tags().size() == 6; }));
        QCoreApplication::processEvents();

        // Nothing of the record reaches past the panel's right edge (its column scrolls only
        // up and down).
        auto *scroll = panel->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // A column wider than its viewport would be cut off at the right, since it does not scroll
        // sideways.
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("the column is %1 wide in a view of %2")
                                .arg(scroll->widget()->width()).arg(scroll->viewport()->width())));
        for (QWidget *w : scroll->widget()->findChildren<QWidget *>()) {
            // Hidden widgets take no room, and a window of its own is not placed within the
            // column, so mapping it to the viewport would mean nothing.
            if (!w->isVisibleTo(panel) || w->isWindow())
                continue;
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            // right() is the last pixel covered, so the comparison leaves one pixel of slack past
            // the viewport's edge. The message gives the edge itself, hence the + 1.
            QVERIFY2(r.right() < scroll->viewport()->width() + 1,
                     qPrintable(objectPath(w) + QStringLiteral(" ends at %1 of %2").arg(r.right() + 1).arg(scroll->viewport()->width())));
        }
        // Each card's icon sits level with its title's line.
        for (const QString &title : {QStringLiteral("聯絡與備註"), QStringLiteral("標籤"), QStringLiteral("預約")}) {
            KitText *text = nullptr;
            for (KitText *t : panel->findChildren<KitText *>())
                if (t->text() == title)
                    text = t;
            QVERIFY2(text, qPrintable(title));
            QLabel *icon = nullptr;
            // The icon is the label with a picture among the direct children of the title's
            // parent. A deeper search could find a picture that belongs to something else in the
            // card.
            for (QLabel *l : text->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                if (!l->pixmap().isNull())
                    icon = l;
            QVERIFY(icon);
            // The title draws its line from its top.
            const int textMiddle = text->y() + text->heightForWidth(text->width()) / 2;
            const int iconMiddle = icon->geometry().center().y();
            // Both middles are in the coordinates of the shared parent. Two pixels are allowed, as
            // icon and line differ in height and halves are rounded.
            QVERIFY2(std::abs(textMiddle - iconMiddle) <= 2,
                     qPrintable(QStringLiteral("%1: the text's line is centred at %2, its icon at %3")
                                    .arg(title).arg(textMiddle).arg(iconMiddle)));
        }
        // A tag chip is as tall as its text with a little room, and the text in its middle.
        const QList<QToolButton *> removes = panel->tagsEditor()->findChildren<QToolButton *>();
        QVERIFY(!removes.isEmpty());
        for (QToolButton *remove : removes) {
            // The chips have no accessor, so each is found as the parent of its remove button.
            QWidget *chip = remove->parentWidget();
            auto *label = chip->findChild<KitText *>();
            QVERIFY(label);
            QVERIFY2(chip->height() <= label->sizeHint().height() + 10,
                     qPrintable(QStringLiteral("chip \"%1\" is %2 high for a line of %3")
                                    .arg(label->text()).arg(chip->height()).arg(label->sizeHint().height())));
            // The label's geometry is relative to the chip, so it can be set against the chip's
            // own rectangle. One pixel covers an odd difference in height.
            QVERIFY(std::abs(label->geometry().center().y() - chip->rect().center().y()) <= 1);
        }
        QVERIFY(checkLayout(v.get(), QStringLiteral("inbox-full-record-%1-%2").arg(width).arg(dark ? "dark" : "light")));

        // Only the overlay can be closed; beside the thread the panel stays. Here Esc is pressed
        // with the focus on the panel's refresh button.
        if (v->overlayShown()) {
            v->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(v.get()));
            panel->refreshButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!v->overlayShown());
        }
    }

    void rowsShowPictures()
    {
        signIn(QStringLiteral("owner"));
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        // The picture is held back 30 ms, so the rows appear without it first and its arrival
        // shows as a change in the model.
        cloud->on(QStringLiteral("GET /pictures/red.png"),
                  [png](const RecordedRequest &) { return FakeReply::raw(png, 200, "image/png").after(30); });
        const std::string shared = (cloud->baseUrl().toString() + QStringLiteral("/pictures/red.png")).toStdString();
        // No handler is registered for this path, so the request fails and the third row keeps its
        // letter. The falling times of the last messages put the conversations in rows 0, 1 and 2.
        const std::string missing = (cloud->baseUrl().toString() + QStringLiteral("/pictures/missing.png")).toStdString();
        store->addConversation({{"id", 1}, {"display_name", "王小明"}, {"picture_url", shared}, {"last_message_at", 3000}});
        store->addConversation({{"id", 2}, {"display_name", "林"}, {"picture_url", shared}, {"last_message_at", 2000}});
        store->addConversation({{"id", 3}, {"display_name", "陳"}, {"picture_url", missing}, {"last_message_at", 1000}});
        auto v = view(1200);
        QAbstractItemModelTester tester(v->state()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QListView *list = v->pane()->list();
        QSignalSpy changed(v->state()->model(), &QAbstractItemModel::dataChanged);
        QTRY_COMPARE(changed.size(), 1); // both rows of the one picture, once it arrived
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QTRY_VERIFY(v->pane()->pictures()->failed(QString::fromStdString(missing)));
        // One request for the two rows, without the shop's token.
        QCOMPARE(cloud->count(QStringLiteral("GET /pictures/red.png")), 1);
        // Pictures may lie on any host, so their requests must not carry the shop's token. The
        // list request is looked at as well, to show that the header is there where it belongs.
        QVERIFY(!cloud->requestsFor(QStringLiteral("GET /pictures/red.png")).first().hasHeader("authorization"));
        QVERIFY(cloud->requestsFor(kList).first().hasHeader("authorization"));

        // A point inside the avatar circle, beside the letter: the picture, or the letter's ground.
        const QImage shot = list->viewport()->grab().toImage();
        // 16 + 7 px from the row's left edge and half way down lies inside the circle but beside
        // the letter, so the colour read is that of the picture or of the ground, not of a glyph.
        const auto avatarPoint = [&](int row) {
            const QRect r = list->visualRect(v->state()->model()->index(row));
            return QPoint(r.left() + 16 + 7, r.center().y());
        };
        QCOMPARE(shot.pixelColor(avatarPoint(0)), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(avatarPoint(1)), QColor(Qt::red));
        QVERIFY(shot.pixelColor(avatarPoint(2)) != QColor(Qt::red));
    }

    // The once-a-second tick repaints only the pills of the countdowns that run, the first line of
    // a row whose pill changes width (and once more after it ran out), all rows when the minute of
    // the relative times turns, and nothing when no countdown shows.
    void countdownTickRepaintsOnlyCountdowns()
    {
        signIn(QStringLiteral("owner"));
        const qint64 now = clock.now().toSecsSinceEpoch();
        // Starting ten seconds into a minute leaves room for the short ticks below, so the minute
        // turns only where the test means it to: 10 + 1 + 1 + 39 + 3 is 54, and the last 6 seconds
        // make it 60.
        clock.set(QDateTime::fromSecsSinceEpoch(now - now % 60 + 10)); // ten seconds into a minute
        const qint64 start = clock.now().toSecsSinceEpoch();
        store->addConversation({{"id", 1}, {"display_name", "王小明"}, {"last_message_at", start - 5},
                                {"reply_expires_at", start + 40}});
        // This conversation and the next have no reply window, so they show no countdown and must
        // not be repainted by a plain tick. Sorted by last message, the rows are 1, 4, 2, 3: the
        // running countdowns are in rows 0 and 1.
        store->addConversation({{"id", 2}, {"display_name", "林"}, {"last_message_at", start - 50}});
        store->addConversation({{"id", 3}, {"display_name", "陳"}, {"last_message_at", start - 90}});
        // Its pill goes from 10:00 to 9:59 at the first tick.
        store->addConversation({{"id", 4}, {"display_name", "張"}, {"last_message_at", start - 20},
                                {"reply_expires_at", start + 600}});
        auto v = view(1200);
        QListView *list = v->pane()->list();
        QTRY_COMPARE(list->model()->rowCount(), 4);

        struct PaintLog : QObject {
            QRegion painted;
            // Adds up what each paint event covers and returns false, so the viewport still paints
            // as usual.
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } log;
        list->viewport()->installEventFilter(&log);
        // The clock moves just before the tick, with no event handled between: the pane's own
        // timer sees the same time or a later one.
        const auto tickAfter = [&](int secs) {
            // Handles pending paints first, so that what the log holds afterwards comes from this
            // tick alone. The second round lets the update asked for by the tick reach the
            // viewport.
            QCoreApplication::processEvents();
            log.painted = QRegion();
            clock.advanceSecs(secs);
            v->pane()->tickCountdowns();
            QCoreApplication::processEvents();
            return log.painted;
        };
        const QRect row0 = list->visualRect(list->model()->index(0, 0));
        const QRect row1 = list->visualRect(list->model()->index(1, 0));
        const QRect all = list->viewport()->rect();

        tickAfter(0); // the first tick takes the minute
        // The first countdown goes from 40 to 39 seconds and keeps its width, so its pill alone is
        // repainted. The second goes from 600 to 599 seconds, 10:00 to 9:59, and becomes narrower,
        // so the first line of its row is repainted.
        const QRegion countdown = tickAfter(1);
        const QRect pill = (countdown & row0).boundingRect();
        QVERIFY(!pill.isEmpty());
        QVERIFY(pill.height() < row0.height() / 2);
        QVERIFY2(pill.width() < 80 && pill.right() < row0.right() - 20, "the pill alone, not the time beside it");
        const QRect narrowed = (countdown & row1).boundingRect();
        QVERIFY(narrowed.height() < row1.height() / 2);
        QVERIFY2(narrowed.width() > row1.width() / 2, "the name beside a narrower pill may show more");
        // The bounding rectangle of the whole update is no larger than the two areas together,
        // which proves that rows 2 and 3 below were left alone.
        QCOMPARE(countdown.boundingRect(), pill.united(narrowed));
        const QRegion next = tickAfter(1);
        QCOMPARE((next & row0).boundingRect(), pill);
        // From 9:59 to 9:58 the width stays the same, so the pill alone is enough again.
        QVERIFY((next & row1).boundingRect().width() < 80);

        // 41 seconds after the start, the window of 40 has been closed for one. The line must be
        // painted once more to take the pill away, and after that the row stays quiet, as the next
        // tick shows.
        const QRegion closing = tickAfter(39) & row0; // the window closed a second ago: its pill goes
        QVERIFY(!closing.isEmpty());
        QVERIFY(closing.boundingRect().width() > row0.width() / 2);
        QVERIFY((tickAfter(3) & row0).isEmpty());
        QCOMPARE(tickAfter(6), QRegion(all)); // the minute turned: relative times may have changed
        v->hide();
        // The clock goes on by a full minute, which would repaint all rows if the view were
        // visible.
        QVERIFY(tickAfter(60).isEmpty());
    }

    void pullToRefresh()
    {
        signIn(QStringLiteral("owner"));
        for (int i = 1; i <= 3; ++i)
            store->addConversation({{"id", i}, {"status", "open"}, {"last_message_at", 1000 + i}});
        auto v = view(1200);
        // Counts the list requests without `since`. Polls for changes carry that parameter, so
        // they do not disturb the count, whenever they happen; a refresh by pulling loads the list
        // in full.
        const auto fullLoads = [&] {
            int n = 0;
            for (const RecordedRequest &r : cloud->requestsFor(kList))
                n += r.hasQuery(QStringLiteral("since")) ? 0 : 1;
            return n;
        };
        QCOMPARE(fullLoads(), 1);
        QWidget *viewport = v->pane()->list()->viewport();
        // A move has no button of its own but keeps the pressed ones in `buttons`, as in a real
        // drag. Without them the list would see a mere hover.
        const auto mouse = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
            const QPointF at(120, y);
            QMouseEvent e(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        };
        // The drag takes two moves, half way and then the full distance, since a real one also
        // arrives in steps. The release comes at the end point with no button left down.
        const auto pull = [&](int distance) {
            mouse(QEvent::MouseButtonPress, 20, Qt::LeftButton);
            mouse(QEvent::MouseMove, 20 + distance / 2, Qt::LeftButton);
            mouse(QEvent::MouseMove, 20 + distance, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, 20 + distance, Qt::NoButton);
        };

        // Too short a pull does nothing, and neither pull opens the row it started on.
        pull(InboxListPane::kPullDistance / 2);
        // Gives a load that was wrongly started the chance to send its request before the count is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(fullLoads(), 1);
        pull(InboxListPane::kPullDistance + 10);
        QTRY_COMPARE(fullLoads(), 2);
        QVERIFY(!v->state()->selected());

        // A trackpad's scroll past the top.
        const auto wheel = [&](Qt::ScrollPhase phase, int dy) {
            const QPointF at(120, 40);
            // Pixel and angle distances are both filled in, as a trackpad does. The begin, update
            // and end phases bound the gesture; the two updates of 40 px below add up to 80.
            QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy * 4), Qt::NoButton, Qt::NoModifier,
                          phase, false);
            QApplication::sendEvent(viewport, &e);
        };
        // The refresh before must have ended, so that the next gesture is not met by a list that
        // is still loading.
        QTRY_VERIFY(!v->state()->loading());
        wheel(Qt::ScrollBegin, 0);
        wheel(Qt::ScrollUpdate, 40);
        wheel(Qt::ScrollUpdate, 40);
        wheel(Qt::ScrollEnd, 0);
        QTRY_COMPARE(fullLoads(), 3);

        // A plain tap still opens its row.
        QTRY_VERIFY(!v->state()->loading());
        mouse(QEvent::MouseButtonPress, 20, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 20, Qt::NoButton);
        QVERIFY(v->state()->selected());
    }

    void phoneHandOver()
    {
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}});
        auto v = view(599);
        QCOMPARE(v->layoutKind(), InboxLayout::one);
        v->state()->select(v->state()->model()->at(0));
        // The flag must still be false in the same call that selects the conversation and turns
        // true a little later from the event loop.
        QVERIFY(!OpenRequests::phoneThreadOpen().value()); // after the frame
        QTRY_VERIFY(OpenRequests::phoneThreadOpen().value());
        QVERIFY(v->header()->isHidden());
        QVERIFY(v->threadPane()->backButton());
        // A view that is destroyed while showing a thread must take the flag back, or the rest of
        // the window would go on as if a thread were open.
        v.reset();
        QVERIFY(!OpenRequests::phoneThreadOpen().value());
    }

    // In one column the back button ends the pane it sits in: the list comes back, the pane goes
    // once its click has run, and the unsent text waits for the conversation.
    void backFromTheThreadInOneColumn()
    {
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}});
        auto v = view(599);
        QCOMPARE(v->layoutKind(), InboxLayout::one);
        v->state()->select(v->state()->model()->at(0));
        QVERIFY(waitUntil([&] {
            return v->threadPane() && v->threadPane()->backButton() && v->threadPane()->backButton()->isVisible();
        }));
        // A QPointer turns null when the pane is deleted, which lets the test tell "still alive
        // but hidden" from "gone".
        QPointer<ThreadPane> pane = v->threadPane();
        QTest::keyClicks(pane->composer(), QStringLiteral("see you"));
        QTest::mouseClick(pane->backButton(), Qt::LeftButton);
        QVERIFY(!v->state()->selected());
        // The view gives up the pane within the click, while the object itself lives on. Deleting
        // it at once would destroy the button in the middle of its own click.
        QVERIFY(!v->threadPane());
        // Drafts are kept under the conversation's id, here 1, in the view's state and not in the
        // pane, so the text survives the pane and fills the new one below.
        QCOMPARE(v->state()->drafts()->value(1), QStringLiteral("see you"));
        // The pane, and the button whose click this was, outlive the click, hidden.
        QVERIFY(pane);
        QVERIFY(pane->isHidden());
        QVERIFY(waitUntil([&] { return pane.isNull(); }));

        v->state()->select(v->state()->model()->at(0));
        QVERIFY(waitUntil([&] { return v->threadPane() != nullptr; }));
        QCOMPARE(v->threadPane()->composer()->toPlainText(), QStringLiteral("see you"));
    }

    // A section is built when it is first shown and kept from then on. Starting with the canned
    // replies asks for the settings but not for conversations, and going back and forth later must
    // cause neither a second settings request nor a second load of the list.
    void sections()
    {
        signIn(QStringLiteral("owner"));
        // The page finds its client through this scope, so it must be open before the page is
        // made.
        scope.open(ws.get(), &nam);
        InboxPage page(ws.get(), InboxSection::canned);
        page.resize(1200, 800);
        page.show();
        QTRY_COMPARE(cloud->count(kSettings), 1);
        QVERIFY(page.canned());
        QVERIFY(!page.conversations());
        QCOMPARE(cloud->count(kList), 0);
        page.setSection(InboxSection::conversations);
        QVERIFY(page.conversations());
        QTRY_COMPARE(cloud->count(kList), 1);
        QVERIFY(page.conversations()->state()->isActive());
        QWidget *canned = page.canned();
        page.setSection(InboxSection::canned);
        // The same widget comes back, so whatever it held is kept.
        QCOMPARE(page.canned(), canned);
        QVERIFY(!page.conversations()->state()->isActive()); // hidden: slow polling
        page.setSection(InboxSection::conversations);
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(kSettings), 1);
        QCOMPARE(cloud->count(kList), 1);
    }

    // A staff member here lacks the right to the inbox. The page shows the notice instead of
    // building a section, and since the scope is open, the two counts of 0 come from the missing
    // right and not from a missing client.
    void forbiddenForStaff()
    {
        signIn(QStringLiteral("staff"));
        scope.open(ws.get(), &nam);
        InboxPage page(ws.get(), InboxSection::conversations);
        page.show();
        QVERIFY(page.forbidden());
        const QStringList texts = labelsIn(page.forbidden());
        QVERIFY(texts.contains(QStringLiteral("你的帳號沒有這個權限")));
        QVERIFY(texts.contains(QStringLiteral("收件匣需要店主或店長開放權限，請聯絡店主。")));
        QVERIFY(!page.conversations());
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(kSettings), 0);
        QCOMPARE(cloud->count(kList), 0);
    }

    // Without the shop's scope the page makes no client of its own: no section is built and the
    // service is asked nothing.
    void nothingWithoutTheShopsScope()
    {
        // The owner has the right to the inbox, so it is the closed scope alone that keeps the
        // page empty here.
        signIn(QStringLiteral("owner"));
        InboxPage page(ws.get(), InboxSection::conversations);
        page.show();
        QCoreApplication::processEvents();
        QVERIFY(!page.api());
        QVERIFY(!page.conversations());
        QVERIFY(!page.cannedStore());
        QCOMPARE(cloud->count(kSettings), 0);
        QCOMPARE(cloud->count(kList), 0);
    }
};

QTEST_MAIN(TestInboxPage)
#include "tst_inbox_page.moc"

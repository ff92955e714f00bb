/*
 * Runs the inbox view and page against a fake cloud with its own conversation store, and also
 * checks the layout and tag rules as plain functions. For the widget tests, signIn() follows
 * init() and creates the workspace and API objects the view needs. Conversations are usually
 * stored before view() is called, because it waits for the first load; later changes show up after
 * a poll or a filter change. Tests then drive the view's state or its widgets and read back
 * labels, visibility and request counts. Two open requests are shared by the whole process, so
 * init() clears them.
 */
#include "core/auth_controller.h"
#include "core/open_request.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "pages/inbox_conv_controller.h"
#include "pages/inbox_list_pane.h"
#include "pages/inbox_list_state.h"
#include "pages/inbox_page.h"
#include "pages/inbox_thread_pane.h"
#include "pages/inbox_view.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/status_pill.h"
#include "widgets/inbox_conversation_tile.h"
#include "workspace_json.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Method and path form the key under which the fake cloud both scripts replies and counts
// requests.
const QString kList = QStringLiteral("GET /v1/conversations");
const QString kSettings = QStringLiteral("GET /v1/settings");

// Searches the whole tree below w. Labels come first and buttons after them, whatever their place
// on screen, so callers test for a text and not for its position.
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
    // Set again by init() for each test, together with the cloud it serves; cleanup() does not
    // delete it.
    FakeInboxStore *store = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;

    // Signs in with the given role in the single workspace ws-1, whose address is the fake cloud.
    // The workspace is loaded before the API object is built on it.
    void signIn(const QString &role)
    {
        FakeAccount account = shopOwner(QStringLiteral("老闆"),
                                        {deployedWorkspace("ws-1", "小島咖啡", role, cloud->baseUrl().toString())});
        // The stored sign-in must exist before the controller starts, because Ready is expected
        // right after the start, with no login step.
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
        // Waits for an active window and then for a load that either succeeded or failed, so a
        // failed load ends the wait too. On a timeout it warns and still returns the view, since
        // QVERIFY returns no value and cannot be used in this function.
        auto v = std::make_unique<InboxView>(ws.get(), api.get());
        v->resize(width, 800);
        v->show();
        v->activateWindow();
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
        // The cloud reads the same test clock as the controllers, so times compared between them
        // agree.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        // Most tests need LINE connected; emptyStates() turns this off to get the connect notice.
        cloud->status["line_configured"] = true;
        store = FakeInboxStore::serve(*cloud);
        OpenRequests::conversation().set(std::nullopt);
        OpenRequests::phoneThreadOpen().set(false);
    }

    void cleanup()
    {
        // Taken down in the reverse of their creation: the API uses the workspace, and both talk
        // to the cloud.
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void layoutRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("overlay");
        // 1060 is the smallest width with three panes, and one pixel less gives two. At 819 the
        // list narrows from 300 to 272. At 599 the single pane gives the list the full width, and
        // at 379 the overlay also takes the full width instead of 340.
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

    void miniTags_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("tags");
        // Closing a conversation drops the manual tag although the mode is still manual. While it
        // is pending, the waiting tag takes the place of the manual one, and the staff tag goes in
        // front.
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
        Conversation c;
        c.status = status;
        c.mode = mode;
        // Having a staff member id at all is what marks the conversation as staff, so any number
        // would do.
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
        // 120 is above the tab's limit of 99. The tab shortens it to 99+, while the accessible
        // name and the status pill keep the full number.
        for (int i = 1; i <= 120; ++i)
            store->addConversation({{"id", i}, {"status", "pending"}, {"last_message_at", 1000 + i}});
        auto v = view(1200);
        // Turns breaches of the item model contract into test failures during all the changes
        // below. Declared after the view, it is destroyed before the model it watches.
        QAbstractItemModelTester tester(v->state()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        InboxListPane *pane = v->pane();
        FilterTab *pendingTab = pane->tabs().at(1);
        QCOMPARE(pendingTab->countText(), QStringLiteral("99+"));
        QCOMPARE(pendingTab->accessibleName(), QStringLiteral("待人工，120"));
        QCOMPARE(pane->tagMenuEntries(), QStringList{QStringLiteral("尚未有顧客標籤")});
        QCOMPARE(v->statusPill()->label(), QStringLiteral("120 則待人工"));

        // Under the unread filter no tab shows a count, and the old ones must go at once, before
        // any reply.
        v->state()->setFilter(InboxFilter::unread);
        for (FilterTab *tab : pane->tabs())
            QCOMPARE(tab->countText(), QString());

        // Stored after the first load, so its tags reach the menu only once the filter change has
        // fetched the list again. They arrive as VIP, A and are listed sorted.
        store->addConversation({{"id", 500}, {"status", "open"}, {"tags", Json::array({"VIP", "A"})}});
        v->state()->setFilter(InboxFilter::all);
        QTRY_COMPARE(pane->tagMenuEntries(), (QStringList{"A", "VIP"}));
        // Choosing a tag puts an entry for clearing it at the top of the menu and shows the chip.
        v->state()->setTag(QStringLiteral("VIP"));
        QCOMPARE(pane->tagMenuEntries(), (QStringList{"不限標籤", "A", "VIP"}));
        QVERIFY(pane->tagChip()->isVisible());
    }

    void emptyStates()
    {
        signIn(QStringLiteral("owner"));
        cloud->status["line_configured"] = false;
        // The view reads the connection state from the workspace, so the changed status has to be
        // fetched before the view is built.
        await(ws->refreshCloud());
        auto v = view(1200);
        QCOMPARE(v->pane()->body(), InboxListPane::Body::empty);
        QVERIFY(labelsIn(v->pane()->notice()).contains(QStringLiteral("連接 LINE")));
        // The same empty store now gives a different notice: with a filter set, the list offers to
        // clear it and no longer asks to connect LINE.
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
        // The only conversation is open, not pending, so the pill has nothing to report.
        // isHidden() asks about the pill itself and does not depend on its parents being shown.
        QVERIFY(v->statusPill()->isHidden());
        // Two failed polls in a row bring up the warning. Each scripted error serves one request,
        // so the poll after the loop gets a normal list, and that one success is enough to clear
        // the pill.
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

        // 760 is below the 1060 needed for three panes. The layout follows through the event loop,
        // hence the retrying comparison. The customer panel leaves the side without opening as an
        // overlay, and the thread gets a button for it instead.
        v->resize(760, 800);
        QTRY_COMPARE(v->layoutKind(), InboxLayout::two);
        QVERIFY(!v->overlayShown());
        QVERIFY(v->threadPane()->panelButton());
        v->threadPane()->panelButton()->click();
        QVERIFY(v->overlayShown());
        QVERIFY(v->scrim()->isVisible());
        // The overlay closes in two ways, Escape in the thread and a click on the scrim, so it is
        // opened again in between to try both.
        QTest::keyClick(v->threadPane(), Qt::Key_Escape);
        QVERIFY(!v->overlayShown());
        v->threadPane()->panelButton()->click();
        QTest::mouseClick(v->scrim(), Qt::LeftButton);
        QVERIFY(!v->overlayShown());
        QVERIFY(!v->scrim()->isVisible());
    }

    void phoneHandOver()
    {
        signIn(QStringLiteral("owner"));
        store->addConversation({{"id", 1}, {"status", "open"}});
        auto v = view(599);
        QCOMPARE(v->layoutKind(), InboxLayout::one);
        v->state()->select(v->state()->model()->at(0));
        // The flag is still false straight after select() and turns true only when events have
        // run.
        QVERIFY(!OpenRequests::phoneThreadOpen().value()); // after the frame
        QTRY_VERIFY(OpenRequests::phoneThreadOpen().value());
        QVERIFY(v->header()->isHidden());
        QVERIFY(v->threadPane()->backButton());
        // Destroying the view with a thread open must clear the flag, because it is process-wide
        // and would otherwise report a thread that no longer exists.
        v.reset();
        QVERIFY(!OpenRequests::phoneThreadOpen().value());
    }

    void sections()
    {
        signIn(QStringLiteral("owner"));
        InboxPage page(ws.get(), InboxSection::canned);
        page.resize(1200, 800);
        page.show();
        QTRY_COMPARE(cloud->count(kSettings), 1);
        QVERIFY(page.canned());
        // A section is created when it is first shown, so starting on canned replies builds no
        // conversation view and sends no list request.
        QVERIFY(!page.conversations());
        QCOMPARE(cloud->count(kList), 0);
        page.setSection(InboxSection::conversations);
        QVERIFY(page.conversations());
        QTRY_COMPARE(cloud->count(kList), 1);
        QVERIFY(page.conversations()->state()->isActive());
        // Kept to check that going back to a section finds the same widget instead of a new one.
        QWidget *canned = page.canned();
        page.setSection(InboxSection::canned);
        QCOMPARE(page.canned(), canned);
        QVERIFY(!page.conversations()->state()->isActive()); // hidden: slow polling
        page.setSection(InboxSection::conversations);
        // Lets a request caused by the last switch go out before counting. Both counts stay at 1,
        // since returning to a section that already exists does not load it again.
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(kSettings), 1);
        QCOMPARE(cloud->count(kList), 1);
    }

    void forbiddenForStaff()
    {
        signIn(QStringLiteral("staff"));
        InboxPage page(ws.get(), InboxSection::conversations);
        page.show();
        // The refusal is there as soon as the page is shown, and the conversation view is never
        // built. The events processed below give a stray request the chance to show up in the
        // counts.
        QVERIFY(page.forbidden());
        const QStringList texts = labelsIn(page.forbidden());
        QVERIFY(texts.contains(QStringLiteral("你的帳號沒有這個權限")));
        QVERIFY(texts.contains(QStringLiteral("收件匣需要店主或店長開放權限，請聯絡店主。")));
        QVERIFY(!page.conversations());
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(kSettings), 0);
        QCOMPARE(cloud->count(kList), 0);
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp and not in
// a header.
QTEST_MAIN(TestInboxPage)
#include "tst_inbox_page.moc"

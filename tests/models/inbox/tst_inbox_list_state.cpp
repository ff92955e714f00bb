/*
 * Drives the conversation list against a fake cloud service and checks the queries it sends, the
 * rows it shows, its cursor, its timers and its selection. Standing data goes into the fake store,
 * while a scripted reply takes the place of the store's answer for one request. The workspace has
 * to be signed in before a state is built from it, and the state has to be gone before the
 * workspace ends. Timer handlers are called by hand, after which the checks spin the event loop
 * until the reply has been applied.
 */
#include "core/auth_controller.h"
#include "core/open_request.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "models/inbox/inbox_conv_controller.h"
#include "models/inbox/inbox_list_state.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Method and path together form the key under which the fake service scripts, counts and records
// list requests.
const QString kList = QStringLiteral("GET /v1/conversations");

// The extra keys are copied last, so they add to the four basic ones or replace them.
Json item(qint64 id, const char *status, qint64 at, Json extra = Json::object())
{
    Json c = {{"id", id}, {"display_name", "客" + std::to_string(id)}, {"status", status}, {"last_message_at", at}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

// Keeps the row order, so comparing the result checks the sorting as well as the membership.
QList<qint64> ids(const ConversationListModel &model)
{
    QList<qint64> out;
    for (int row = 0; row < model.size(); ++row)
        out.append(model.at(row).id);
    return out;
}

} // namespace

// QObject has to be the first base, as moc requires.
class TestInboxListState : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeInboxStore *store = nullptr;
    // Built from plain pointers into the fixture, so it must be destroyed before the fixture's
    // workspace is.
    std::unique_ptr<InboxListState> state;

    // The queries stay percent-encoded as they were sent. They reach back to the last
    // clearRequests(), which is why tests clear before the step they want to look at.
    QStringList listQueries() const
    {
        QStringList out;
        for (const RecordedRequest &r : cloud->requestsFor(kList))
            out.append(QString::fromUtf8(r.rawQuery));
        return out;
    }

    // A state after its first full load.
    void loaded()
    {
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        state->start();
        // Waiting for either outcome lets a failed load show up on the next line at once, not as a
        // timeout here.
        QTRY_VERIFY(state->loaded() || state->error());
        QVERIFY(!state->error());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        // The service takes its time from the fixture's clock, so both sides agree on what "now"
        // is.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        store = FakeInboxStore::serve(*cloud);
        signInTo(shopWorkspace());
        QCOMPARE(auth->phase(), AuthPhase::Ready);
        // The request is shared by the whole process. One left over from an earlier test would be
        // opened by the next start().
        OpenRequests::conversation().set(std::nullopt);
    }

    void cleanup()
    {
        // The state goes first, while the workspace and the api it was built from still exist.
        state.reset();
        endWorkspace();
    }

    // Each change of filter, tag or search text costs one load, and repeating the current value
    // costs none.
    void queries()
    {
        loaded();
        QCOMPARE(listQueries(), QStringList{QStringLiteral("status=all")});
        cloud->clearRequests();
        state->setFilter(InboxFilter::unread);
        state->setFilter(InboxFilter::unread); // the same value loads nothing
        QTRY_VERIFY(!state->loading());
        state->setTag(QStringLiteral("C++"));
        QTRY_VERIFY(!state->loading());
        // Two keystrokes inside the delay: one load with the text of the last.
        state->onSearchChanged(QStringLiteral("王"));
        // Outer spaces are trimmed before sending and the inner one becomes "+", which is why the
        // real plus signs of the tag have to travel as %2B.
        state->onSearchChanged(QStringLiteral(" 王 小 "));
        QVERIFY(state->searchTimer().isActive());
        // Stands in for the end of the delay, so the test needn't wait for it.
        state->onSearchTimer();
        QTRY_VERIFY(!state->loading());
        state->onSearchTimer(); // the same text again loads nothing
        // Five changes after the clear give three queries. The tag was set before the search text
        // yet comes after it here: the order of the parameters is fixed and doesn't follow the
        // order of the calls.
        QCOMPARE(listQueries(), (QStringList{QStringLiteral("status=all&unread=1"),
                                              QStringLiteral("status=all&unread=1&tag=C%2B%2B"),
                                              QStringLiteral("status=all&unread=1&q=%E7%8E%8B+%E5%B0%8F&tag=C%2B%2B")}));
        cloud->clearRequests();
        // Filter, tag and search text are reset together with a single load, not one for each.
        state->clearFilters();
        QTRY_VERIFY(!state->loading());
        QCOMPARE(listQueries(), QStringList{QStringLiteral("status=all")});
        QVERIFY(state->unfiltered());
    }

    void overtakenLoadIsDropped()
    {
        store->addConversation(item(1, "open", 100));
        store->addConversation(item(2, "closed", 200));
        loaded();
        // A load for the old filter whose reply comes late, overtaken by the load of a new one.
        cloud->script(kList, FakeReply::ok({{"items", Json::array({item(1, "open", 100)})}, {"cursor", 5}}).after(300));
        // This load takes the scripted, delayed reply. The one started by setFilter() is answered
        // from the store, where conversation 2 is the closed one.
        auto late = state->loadList();
        state->setFilter(InboxFilter::closed);
        // The late reply has to be in before the rows are checked. Otherwise the test could pass
        // just because conversation 1 hadn't arrived yet.
        await(std::move(late));
        QTRY_VERIFY(!state->loading());
        QCOMPARE(ids(*state->model()), QList<qint64>{2});
    }

    void pollingAndBackOff()
    {
        loaded();
        // The store picks the number, so it is read here and expected again in the poll's query.
        const qint64 cursor = *state->cursor();
        QVERIFY(state->pollTimer().isActive());
        QCOMPARE(state->pollTimer().interval(), InboxListState::kPollMs);
        cloud->clearRequests();
        state->onPollTimer();
        QTRY_COMPARE(cloud->count(kList), 1);
        // A poll repeats the current filter and adds the cursor, so it asks for changes and not
        // for the whole list.
        QCOMPARE(listQueries().first(), QStringLiteral("status=all&since=%1").arg(cursor));
        QTRY_VERIFY(!state->polling());

        // Back-off after failures in a row, back to 3 s with the first success.
        const QList<int> delays{6000, 12000, 24000, 30000, 30000};
        // The 3 s interval doubles with each failure: 3000 × 2 = 6000, then 12000 and 24000. The
        // fourth doubling would give 48000 and is held at 30000, where the fifth failure stays
        // too.
        for (int n = 1; n <= 5; ++n) {
            cloud->script(kList, FakeReply::error(503, QStringLiteral("down")));
            state->onPollTimer();
            QTRY_COMPARE(state->failures(), n);
            QTRY_COMPARE(state->pollTimer().interval(), delays[n - 1]);
        }
        // No scripted error is left, so the store answers. One success clears the whole count of
        // five, not just one step of it.
        state->onPollTimer();
        QTRY_COMPARE(state->failures(), 0);
        QTRY_COMPARE(state->pollTimer().interval(), InboxListState::kPollMs);
    }

    // The short interval needs both an application that is active or merely inactive and a section
    // that is shown. If either is missing, the list slows to 30 s and the open thread stops its
    // own polling.
    void activity_data()
    {
        QTest::addColumn<int>("appState");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("threadPolls");
        QTest::newRow("active") << int(Qt::ApplicationActive) << true << 3000 << true;
        QTest::newRow("inactive window") << int(Qt::ApplicationInactive) << true << 3000 << true;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << true << 30000 << false;
        QTest::newRow("hidden application") << int(Qt::ApplicationHidden) << true << 30000 << false;
        QTest::newRow("section not shown") << int(Qt::ApplicationActive) << false << 30000 << false;
    }

    void activity()
    {
        QFETCH(int, appState);
        QFETCH(bool, shown);
        QFETCH(int, delay);
        QFETCH(bool, threadPolls);
        store->addConversation(item(1, "open", 100));
        loaded();
        state->select(state->model()->at(0));
        ConvController *ctl = state->selected();
        // The thread's first load asks for messages too. It must be over before the requests are
        // cleared, or it would be counted as a poll below.
        QTRY_VERIFY(!ctl->loading());
        state->setApplicationState(Qt::ApplicationState(appState));
        state->setShown(shown);
        cloud->clearRequests();
        state->onPollTimer(); // an inactive tick still polls
        QTRY_COMPARE(cloud->count(kList), 1);
        QTRY_COMPARE(state->pollTimer().interval(), delay);
        // In the background rows this call returns without asking for messages.
        await(ctl->poll(false));
        QCOMPARE(cloud->count(QStringLiteral("GET /v1/conversations/1/messages")) > 0, threadPolls);
    }

    void delta_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("fiveOpen");
        QTest::addColumn<QList<qint64>>("expected");
        // Conversation 5 turns closed and leaves the open filter, 9 is pending and never enters
        // it, so 7 alone remains.
        QTest::newRow("open filter") << int(InboxFilter::open) << false << QList<qint64>{7};
        // The same change, but 5 is open in the thread and therefore keeps its row although it no
        // longer matches.
        QTest::newRow("open filter, 5 is the open one") << int(InboxFilter::open) << true << QList<qint64>{5, 7};
        // Without a filter everything stays, newest first: 5 at 300, 9 at 200, 7 at 50.
        QTest::newRow("all") << int(InboxFilter::all) << false << QList<qint64>{5, 9, 7};
    }

    void delta()
    {
        QFETCH(int, filter);
        QFETCH(bool, fiveOpen);
        QFETCH(QList<qint64>, expected);
        // The store needs conversation 5 as well, because selecting it loads the thread from there
        // and not from the scripted list.
        store->addConversation(item(5, "open", 100, {{"version", 1}}));
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        const Json first = {{"items", Json::array({item(5, "open", 100), item(7, "open", 50)})}, {"cursor", 40}};
        cloud->script(kList, FakeReply::ok(first));
        // A new state already has the filter "all", and setting the same value loads nothing, so
        // this row has to start its load directly.
        if (InboxFilter(filter) == InboxFilter::all) {
            await(state->loadList());
        } else {
            state->setFilter(InboxFilter(filter));
            QTRY_VERIFY(state->loaded());
        }
        QCOMPARE(*state->cursor(), 40);
        if (fiveOpen) {
            // Row 0 is conversation 5, since its time of 100 is later than the 50 of conversation
            // 7.
            state->select(state->model()->at(0));
            QTRY_VERIFY(!state->selected()->loading());
        }
        const Json changes = {{"items", Json::array({item(5, "closed", 300, {{"version", 9}}), item(9, "pending", 200)})},
                              {"cursor", 44}};
        cloud->script(kList, FakeReply::ok(changes));
        await(state->pollList(true));
        QCOMPARE(ids(*state->model()), expected);
        QCOMPARE(*state->cursor(), 44);
        // The list's delta also updates the open thread, without a request of the thread's own.
        if (fiveOpen)
            QCOMPARE(state->selected()->conversation().status, QStringLiteral("closed"));
        QCOMPARE(state->knownTags(), QStringList());

        // A reply without a cursor keeps it; an empty one only moves it.
        cloud->script(kList, FakeReply::ok({{"items", Json::array({item(7, "open", 60, {{"tags", Json::array({"VIP"})}})})}}));
        // Tags seen in a delta join the known ones, with no full load needed.
        await(state->pollList(true));
        QCOMPARE(*state->cursor(), 44);
        QCOMPARE(state->knownTags(), QStringList{QStringLiteral("VIP")});
        const QList<qint64> before = ids(*state->model());
        // In a delta an empty list means that nothing changed, not that there are no
        // conversations.
        cloud->script(kList, FakeReply::ok({{"items", Json::array()}, {"cursor", 50}}));
        await(state->pollList(true));
        QCOMPARE(*state->cursor(), 50);
        QCOMPARE(ids(*state->model()), before);
    }

    // Deltas that bring an older copy of a conversation: the list keeps the newer one, as the
    // open thread does, and the cursor never goes back.
    void olderCopiesInDeltas()
    {
        store->addConversation(item(5, "open", 100, {{"version", 2}}));
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        cloud->script(kList, FakeReply::ok({{"items", Json::array({item(5, "open", 100, {{"version", 2}})})}, {"cursor", 40}}));
        await(state->loadList());
        state->select(state->model()->at(0));
        QTRY_VERIFY(!state->selected()->loading());
        // Reads the status from the list row and from the open thread, so each comparison below
        // shows that the two agree.
        const auto shown = [this] {
            return std::pair{state->model()->find(5)->status, state->selected()->conversation().status};
        };

        // One delta holding the conversation twice, the newer copy first.
        store->addConversation(item(5, "closed", 300, {{"version", 3}}));
        // Taking the copies in order and letting the last one win would end with version 2 and
        // "open".
        cloud->script(kList, FakeReply::ok({{"items", Json::array({item(5, "closed", 300, {{"version", 3}}),
                                                                  item(5, "open", 200, {{"version", 2}})})},
                                            {"cursor", 44}}));
        await(state->pollList(true));
        QCOMPARE(shown(), std::pair(QStringLiteral("closed"), QStringLiteral("closed")));
        QCOMPARE(state->model()->find(5)->version, 3);

        // A reply from behind: a lower cursor with the older copy.
        cloud->script(kList, FakeReply::ok({{"items", Json::array({item(5, "open", 200, {{"version", 2}})})},
                                            {"cursor", 41}}));
        await(state->pollList(true));
        QCOMPARE(*state->cursor(), 44);
        QCOMPARE(shown(), std::pair(QStringLiteral("closed"), QStringLiteral("closed")));
        cloud->clearRequests();
        // The next query proves that 44 is what is really sent. With 41 the service would be asked
        // for changes already seen.
        await(state->pollList(true));
        QCOMPARE(listQueries(), QStringList{QStringLiteral("status=all&since=44")});
    }

    void cutCharacterKeepsTheList()
    {
        // A service that cuts a preview inside an emoji leaves half a surrogate pair, and another
        // a byte of a cut character: each costs that character, not the list.
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        cloud->script(kList, FakeReply::raw(R"({"ok":true,"items":[)"
                                            R"({"id":1,"status":"open","last_message_at":100,"last_message":"好\ud83d"},)"
                                            "{\"id\":2,\"status\":\"open\",\"last_message_at\":90,\"last_message\":\"a\xE5\xA5\"}],"
                                            R"("cursor":3})",
                                            200, "application/json"));
        await(state->loadList());
        QVERIFY(!state->error());
        QCOMPARE(ids(*state->model()), (QList<qint64>{1, 2}));
        QCOMPARE(state->model()->at(0).lastMessage, QStringLiteral("好\uFFFD"));
        QCOMPARE(state->model()->at(1).lastMessage, QStringLiteral("a\uFFFD"));
    }

    void failedFirstLoadRetriesOnTick()
    {
        cloud->script(kList, FakeReply::error(500, QStringLiteral("boom")));
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        await(state->loadList());
        QVERIFY(state->error());
        QVERIFY(!state->cursor());
        // With no cursor there is nothing to ask changes since, so this poll does the full load
        // again. The last query below therefore has no "since".
        await(state->pollList(true));
        QVERIFY(!state->error());
        QVERIFY(state->cursor());
        QCOMPARE(listQueries().last(), QStringLiteral("status=all"));
    }

    void selection()
    {
        store->addConversation(item(1, "open", 300, {{"unread", 3}}));
        store->addConversation(item(2, "open", 200));
        store->addConversation(item(3, "open", 100));
        loaded();
        state->selectRelative(-1); // nothing open: the first row
        QCOMPARE(*state->selectedId(), 1);
        QCOMPARE(state->model()->at(0).unread, 0); // at once, before the read mark answers
        // A QPointer turns null when its object is deleted, which lets the test see when the old
        // controller goes.
        QPointer<ConvController> first = state->selected();
        state->selectRelative(-1); // held at the first row
        // The same controller stays, so holding the key at the top doesn't reload the thread.
        QCOMPARE(state->selected(), first.data());
        state->selectRelative(1);
        QCOMPARE(*state->selectedId(), 2);
        // The old controller outlives the change of selection and is deleted later from the event
        // loop.
        QVERIFY(first); // released after the frame
        QTRY_VERIFY(!first);
        // Five rows down from row 1 would be row 6, so the move is held at the last row, 2.
        state->selectRelative(5);
        QCOMPARE(*state->selectedId(), 3);
        state->setPanelOpen(true);
        // Closing the thread also closes the panel, which has no conversation to show any more.
        state->closeThread();
        QVERIFY(!state->selected());
        QVERIFY(!state->panelOpen());
    }

    void openRequests_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("joins");
        QTest::newRow("in the list") << qint64(1) << false << true;
        // Conversation 77 is open, so the closed list doesn't hold it and it has to be fetched by
        // its id.
        QTest::newRow("outside the closed filter") << qint64(77) << true << false;
    }

    void openRequests()
    {
        QFETCH(qint64, id);
        QFETCH(bool, fetched);
        QFETCH(bool, joins);
        store->addConversation(item(1, "closed", 100));
        store->addConversation(item(77, "open", 200));
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        state->setFilter(InboxFilter::closed);
        QTRY_VERIFY(state->loaded());
        state->start();
        cloud->clearRequests();
        // Membership as the conversation opens (the open one belongs from then on).
        std::optional<bool> inListAtOpen;
        connect(state.get(), &InboxListState::selectionChanged, this,
                [&] { inListAtOpen = state->model()->rowOf(id) >= 0; });
        OpenRequests::openConversation(id);
        QTRY_VERIFY(state->selected());
        QCOMPARE(*state->selectedId(), id);
        QCOMPARE(cloud->count(QStringLiteral("GET /v1/conversations/%1").arg(id)) > 0, fetched);
        QCOMPARE(inListAtOpen, std::optional<bool>(joins));
        // The request is used up once served, so it can't open the conversation a second time.
        QVERIFY(!OpenRequests::conversation().pending());
    }

    // A request made before the state exists is kept and served by start().
    void openRequestWaitingBeforeStart()
    {
        store->addConversation(item(8, "open", 100));
        OpenRequests::openConversation(8);
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        state->start();
        QTRY_VERIFY(state->selected());
        QCOMPARE(*state->selectedId(), 8);
    }

    void openRequestFailure()
    {
        loaded();
        // The body isn't JSON and carries no server message, so the text shown is the fixed one
        // with the status code.
        cloud->script(QStringLiteral("GET /v1/conversations/77"),
                      FakeReply::raw("<html><body>Bad gateway</body></html>", 500));
        QSignalSpy snacks(state.get(), &InboxListState::snackRequested);
        OpenRequests::openConversation(77);
        QTRY_VERIFY(!snacks.isEmpty());
        QCOMPARE(snacks.first().first().toString(), QStringLiteral("無法開啟這則對話：雲端客服暫時無法使用（500）"));
        QVERIFY(!state->selected());
    }

    void endsWhileLoading()
    {
        cloud->script(kList, FakeReply::hang());
        state = std::make_unique<InboxListState>(ws.get(), api.get());
        state->start();
        QTRY_COMPARE(cloud->count(kList), 1);
        // This flag is shared by the process too. The state has to lower it when it ends, or it
        // would stay raised with no thread behind it.
        OpenRequests::phoneThreadOpen().set(true);
        state.reset();
        QVERIFY(!OpenRequests::phoneThreadOpen().value());
        // Delivers what is still queued after the state has gone. Nothing of the unanswered load
        // may reach back into it.
        QCoreApplication::processEvents();
    }
};

// No GUI application is needed, because the application state is handed in by the activity test.
QTEST_GUILESS_MAIN(TestInboxListState)
#include "tst_inbox_list_state.moc"

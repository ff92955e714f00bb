/*
 * Drives a customer list controller against a fake HTTP service and checks both sides: what the
 * controller shows, and which requests reached the server with which query values. init() starts
 * the server, fills it with customers and signs in, so each test begins with its own data and
 * request count. A test then gets a controller from make() or started(), triggers an action, lets
 * settle() wait for the load to end, and reads the last recorded request. Scripted replies stand
 * in for the stored data when a test needs an error, an odd page or an answer held back until
 * released. The dialogs, file writing and messages the controller asks for come in as hooks, which
 * the tests replace with small functions.
 */
#include "core/open_request.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "manual_clock.h"
#include "models/customer/customer_export.h"
#include "models/customer/customer_roster_controller.h"
#include "models/customer/customer_tag_store.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Done when `gate` next says it changed: the clipboard dialog until it is closed.
QCoro::Task<void> untilChanged(OpenRequest *gate) { co_await qCoro(gate, &OpenRequest::changed); }

// Turns a plain value into the task that the createCustomer hook has to return. The parameter is
// taken by value because the coroutine keeps its own copy, so the caller's object may go away
// first.
QCoro::Task<std::optional<Customer>> answerWith(std::optional<Customer> customer) { co_return customer; }

// Key under which list requests are scripted, counted and looked up. The CSV export has a key of
// its own, so a script for one is not meant for the other.
const QString kRoute = u"GET /v1/customers"_s;

} // namespace

// The roster's decisions against the shop's register over HTTP on 127.0.0.1.
class TestCustomerRosterController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCustomerStore *store = nullptr;
    // The controller gets these two as raw pointers, so they must outlive it. That holds because
    // the controllers are locals of the test functions and are gone before cleanup() resets these.
    std::unique_ptr<OpenRequest> request;
    std::unique_ptr<CustomerTagStore> tags;
    QStringList snacks; // "!" in front of an error, "→path" after one with "開啟"

    // Builds a controller without starting it, so a test can still add hooks or a spy before the
    // first request. The snack hook flattens its three arguments into one string: an error with
    // text "x" and no path is stored as "!x", a success with path "/p" as "x→/p".
    std::unique_ptr<CustomerRosterController> make()
    {
        auto ctl = std::make_unique<CustomerRosterController>(CustomerApi(api.get()), request.get(), tags.get(), &clock);
        ctl->hooks().snack = [this](const QString &text, bool error, const QString &path) {
            snacks << (error ? u"!"_s : QString()) + text + (path.isEmpty() ? QString() : u"→"_s + path);
        };
        return ctl;
    }

    // Returns once the first load has ended, whether it succeeded or failed. A reply meant for
    // that first load must therefore be scripted before this call.
    std::unique_ptr<CustomerRosterController> started()
    {
        auto ctl = make();
        ctl->start();
        settle(*ctl);
        return ctl;
    }

    // Waits for loading() to turn false. It is only useful after an action that has already raised
    // loading() when it returns; otherwise it ends at once and the checks behind it run too early.
    // A failed QVERIFY leaves only this function, so the calling test carries on while marked as
    // failed.
    void settle(CustomerRosterController &ctl) { QVERIFY(waitUntil([&] { return !ctl.loading(); })); }

    // Needs at least one list request on record, which holds after started().
    RecordedRequest lastList() const { return cloud->requestsFor(kRoute).last(); }

private Q_SLOTS:
    // The order matters: the store is served on the cloud, so the cloud must be running first, and
    // signing in comes last, when the server has its data. Qt Test calls this before each test
    // function and before each data row.
    void init()
    {
        QVERIFY(startCloud());
        store = FakeCustomerStore::serve(*cloud);
        // 160 customers make three pages of 50 and a last one of 10, numbers that offsets() and
        // replyOrder() rely on. Odd numbers carry the tag "VIP", which gives 80 of them, and the
        // visit counts run 1, 2, 3, 0 and over again.
        for (int i = 1; i <= 160; ++i)
            store->addCustomer({{"name", (u"顧客 "_s + QString::number(i)).toStdString()},
                                {"tags", i % 2 ? Json{"VIP"} : Json::array()},
                                {"visit_count", i % 4}});
        request = std::make_unique<OpenRequest>();
        tags = std::make_unique<CustomerTagStore>(&clock);
        snacks.clear();
        signInTo(shopWorkspace());
    }

    // The tag store and the open request go before the workspace is ended, the reverse of how
    // init() set them up.
    void cleanup()
    {
        tags.reset();
        request.reset();
        endWorkspace();
    }

    // From offset 100, what starts over at 0 and what stays.
    void offsets_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("search") << u"search"_s << qint64(0);
        QTest::newRow("segment") << u"segment"_s << qint64(0);
        QTest::newRow("tag") << u"tag"_s << qint64(0);
        QTest::newRow("any tag") << u"anyTag"_s << qint64(0);
        QTest::newRow("sort") << u"sort"_s << qint64(0);
        QTest::newRow("clear") << u"clear"_s << qint64(0);
        QTest::newRow("retry") << u"retry"_s << qint64(100);
        QTest::newRow("refresh") << u"refresh"_s << qint64(100);
        QTest::newRow("deleted") << u"deleted"_s << qint64(100);
    }
    // Pages from 0 to 50 to 100, does the row's action, and expects exactly one more request at
    // the offset the row names. The offset is compared both in the controller and in the query
    // sent, so the two cannot drift apart unseen.
    void offsets()
    {
        QFETCH(QString, action);
        QFETCH(qint64, offset);
        auto ctl = started();
        QCOMPARE(int(ctl->items()->size()), 50);
        QCOMPARE(ctl->total(), qint64(160));
        ctl->nextPage();
        settle(*ctl);
        ctl->nextPage();
        settle(*ctl);
        QCOMPARE(ctl->offset(), qint64(100));
        QCOMPARE(lastList().queryValue(u"offset"_s), u"100"_s);
        // Counted only after paging has settled: the first load and two page turns make 3, so the
        // action has to bring it to 4.
        const int before = cloud->count(kRoute);
        if (action == u"search") {
            // Calling onDebounce() by hand stands in for the timer running out, which saves the
            // wait.
            ctl->onSearch(u"顧客"_s);
            ctl->onDebounce();
        } else if (action == u"segment") {
            ctl->chooseSegment(CustomerQuickSegment::returning);
        } else if (action == u"tag") {
            ctl->chooseTag(u"VIP"_s);
        } else if (action == u"anyTag") {
            // No tag is chosen at this point, yet choosing "none" still loads again from 0.
            ctl->chooseTag(std::nullopt);
        } else if (action == u"sort") {
            ctl->chooseSort(CustomerSort::recent); // the current sort again
        } else if (action == u"clear") {
            ctl->clearFilters();
        } else if (action == u"retry") {
            ctl->retry();
        } else if (action == u"refresh") {
            ctl->refresh();
        } else if (action == u"deleted") {
            // Nothing is selected here, so this row shows that a deletion reloads the current page
            // whether or not a detail is open.
            ctl->onDeleted(3);
        }
        settle(*ctl);
        QCOMPARE(cloud->count(kRoute), before + 1);
        QCOMPARE(ctl->offset(), offset);
        QCOMPARE(lastList().queryValue(u"offset"_s).toLongLong(), offset);
        QCOMPARE(lastList().queryValue(u"limit"_s), u"50"_s);
    }

    // Each quick segment's JSON text, in its order; `all` sends none; the current one sends
    // nothing; of a blocked-only page only the blocked stay, under the reply's total.
    void segments()
    {
        auto ctl = started();
        QVERIFY(!lastList().hasQuery(u"segment"_s));
        // The segments are compared as text, so the order of the JSON keys counts too. Each of
        // them asks for blocked customers to be included.
        const QList<std::pair<CustomerQuickSegment, QString>> table{
            {CustomerQuickSegment::returning, uR"({"min_visits":2,"include_blocked":true})"_s},
            {CustomerQuickSegment::lapsed, uR"({"last_visit_before_days":60,"include_blocked":true})"_s},
            {CustomerQuickSegment::birthday, uR"({"birthday_month":"current","include_blocked":true})"_s},
            {CustomerQuickSegment::neverVisited, uR"({"never_visited":true,"include_blocked":true})"_s},
        };
        for (const auto &[segment, text] : table) {
            ctl->chooseSegment(segment);
            settle(*ctl);
            QCOMPARE(lastList().queryValue(u"segment"_s), text);
            QVERIFY(ctl->filtered());
        }
        // Five loads have run so far, the first one and four segments. No load is expected now, so
        // there is nothing to settle; the count alone could miss a request still on its way, which
        // is why loadNumber() must also still be 5.
        const int before = cloud->count(kRoute);
        ctl->chooseSegment(CustomerQuickSegment::neverVisited);
        QCOMPARE(cloud->count(kRoute), before);
        QCOMPARE(ctl->loadNumber(), before);

        // Id 1 is not blocked and gets dropped, leaving ids 2 and 3, so index 0 holds id 2. The
        // total stays at the server's 7 and is not recounted from the two rows kept.
        cloud->script(kRoute, FakeReply::ok({{"items",
                                              {{{"id", 1}, {"name", "甲"}, {"blocked", false}},
                                               {{"id", 2}, {"name", "乙"}, {"blocked", true}},
                                               {{"id", 3}, {"name", "丙"}, {"blocked", true}}}},
                                             {"total", 7}}));
        ctl->chooseSegment(CustomerQuickSegment::blocked);
        settle(*ctl);
        QCOMPARE(lastList().queryValue(u"segment"_s), uR"({"include_blocked":true,"blocked_only":true})"_s);
        QCOMPARE(int(ctl->items()->size()), 2);
        QCOMPARE(ctl->items()->at(0).id, qint64(2));
        QCOMPARE(ctl->total(), qint64(7));

        ctl->chooseSegment(CustomerQuickSegment::all);
        settle(*ctl);
        QVERIFY(!lastList().hasQuery(u"segment"_s));
        QVERIFY(!ctl->filtered());

        // Tag and sort: sent as chosen, and chosen again they load again.
        ctl->chooseTag(u"VIP"_s);
        settle(*ctl);
        QCOMPARE(lastList().queryValue(u"tag"_s), u"VIP"_s);
        ctl->chooseSort(CustomerSort::lastVisit);
        settle(*ctl);
        QCOMPARE(lastList().queryValue(u"sort"_s), u"last_visit"_s);
        QCOMPARE(lastList().queryValue(u"tag"_s), u"VIP"_s);
        // The two choices follow each other without a wait, so the second load overtakes the
        // first. Both requests are still sent, hence two more and not one; only the quick segment
        // ignores being chosen again.
        const int again = cloud->count(kRoute);
        ctl->chooseTag(u"VIP"_s);
        ctl->chooseSort(CustomerSort::lastVisit);
        settle(*ctl);
        QCOMPARE(cloud->count(kRoute), again + 2);
        // Clearing leaves the sort.
        ctl->clearFilters();
        settle(*ctl);
        QVERIFY(!lastList().hasQuery(u"tag"_s));
        QCOMPARE(lastList().queryValue(u"sort"_s), u"last_visit"_s);
    }

    // The debounce: the last text counts, a text that trims to the query sends nothing; "+886 2"
    // reaches the service as typed.
    void search()
    {
        // The timer is checked for its settings and for being started, but never waited for;
        // onDebounce() is called directly.
        auto ctl = started();
        QVERIFY(ctl->debounceTimer().isSingleShot());
        QCOMPARE(ctl->debounceTimer().interval(), 350);
        const int before = cloud->count(kRoute);
        ctl->onSearch(u"ab"_s);
        ctl->onSearch(u"abc"_s);
        QVERIFY(ctl->debounceTimer().isActive());
        ctl->onDebounce();
        settle(*ctl);
        QCOMPARE(cloud->count(kRoute), before + 1);
        QCOMPARE(lastList().queryValue(u"q"_s), u"abc"_s);
        // "abc " trims to "abc", which is already the query in force, so the count stays where it
        // was.
        ctl->onSearch(u"abc "_s);
        ctl->onDebounce();
        QCOMPARE(cloud->count(kRoute), before + 1);
        ctl->onSearch(u" +886 2 "_s);
        ctl->onDebounce();
        settle(*ctl);
        QCOMPARE(lastList().queryValue(u"q"_s), u"+886 2"_s);
        // In a query string a bare "+" reads as a space, so the typed plus must go out as "%2B"
        // while the space becomes "+". Without that escape the service would search for " 886 2".
        QVERIFY(lastList().rawQuery.contains("%2B886+2"));
    }

    // Replies of older loads count for nothing, failures included; a failed reload keeps the page
    // under its error and "重試" asks the same offset again; empty pages.
    void replyOrder()
    {
        auto ctl = started();
        cloud->script(kRoute, FakeReply::ok({{"items", Json::array()}, {"total", 0}}).heldUntil(u"old"_s));
        ctl->chooseSort(CustomerSort::name);
        // The held reply must be taken by the sort-by-name request, the second after the first
        // load. Without this wait the next request could pick up the script instead.
        QVERIFY(waitUntil([&] { return cloud->count(kRoute) == 2; }));
        ctl->chooseSort(CustomerSort::visits);
        settle(*ctl);
        QCOMPARE(int(ctl->items()->size()), 50);
        cloud->release(u"old"_s);
        // A full round trip after the release gives the old reply time to arrive. Had it counted,
        // the list would have dropped from 50 rows to 0.
        await(CustomerApi(api.get()).list(1, QString())); // answered after the held reply
        QCOMPARE(int(ctl->items()->size()), 50);
        QVERIFY(!ctl->loading());

        cloud->script(kRoute, FakeReply::error(500, u"boom"_s, u"壞了"_s).heldUntil(u"failing"_s));
        ctl->refresh();
        QVERIFY(waitUntil([&] { return cloud->count(kRoute) == 4; }));
        ctl->retry();
        settle(*ctl);
        cloud->release(u"failing"_s);
        await(CustomerApi(api.get()).list(1, QString()));
        QVERIFY(!ctl->errorText());

        ctl->nextPage();
        settle(*ctl);
        // This reply carries no text of its own, yet a readable sentence is expected.
        // firstLoadFailsAndEnd() covers the other case, where the text sent with the error is
        // shown.
        cloud->script(kRoute, FakeReply::error(403, u"forbidden"_s));
        ctl->refresh();
        settle(*ctl);
        QCOMPARE(ctl->errorText(), std::optional<QString>(u"你的帳號沒有這個權限"_s));
        QCOMPARE(int(ctl->items()->size()), 50);
        QCOMPARE(ctl->offset(), qint64(50));
        ctl->retry();
        settle(*ctl);
        QVERIFY(!ctl->errorText());
        QCOMPARE(lastList().queryValue(u"offset"_s), u"50"_s);

        // Paging bounds: 160 customers, the last page from 150.
        ctl->nextPage();
        settle(*ctl);
        ctl->nextPage();
        settle(*ctl);
        QCOMPARE(ctl->offset(), qint64(150));
        QCOMPARE(int(ctl->items()->size()), 10);
        QVERIFY(!ctl->canGoNext());
        QVERIFY(ctl->canGoPrevious());

        // An empty page is a list with no rows, unlike the missing list after a failed first load.
        // filtered() stays false because a sort order is not a filter.
        cloud->script(kRoute, FakeReply::ok({{"items", Json::array()}, {"total", 0}}));
        ctl->chooseSort(CustomerSort::spent);
        settle(*ctl);
        QVERIFY(ctl->items()->isEmpty());
        QVERIFY(!ctl->filtered());
    }

    // A failed first load leaves no page; the controller's end mid-load delivers nothing.
    void firstLoadFailsAndEnd()
    {
        // Scripted before started(), since that call already sends the request this reply is for.
        cloud->script(kRoute, FakeReply::error(500, u"boom"_s, u"服務異常"_s));
        auto ctl = started();
        QVERIFY(!ctl->items());
        QCOMPARE(ctl->errorText(), std::optional<QString>(u"服務異常"_s));

        cloud->script(kRoute, FakeReply::ok({{"items", Json::array()}}).heldUntil(u"late"_s));
        ctl->retry();
        QVERIFY(waitUntil([&] { return cloud->count(kRoute) == 2; }));
        // The request has reached the server and its reply is held, so the controller goes away in
        // the middle of a load. No check follows the release: the test passes if the late reply
        // arrives without touching the destroyed object.
        ctl.reset();
        cloud->release(u"late"_s);
        await(CustomerApi(api.get()).list(1, QString()));
    }

    // Open requests: taken and cleared while shown, twice for the same id; one made before the
    // start is taken while the first load runs.
    void openRequests()
    {
        // Made before any controller exists, so it has to stay pending until one starts.
        request->request(42);
        cloud->script(kRoute, FakeReply::ok({{"items", Json::array()}}).heldUntil(u"first"_s));
        auto ctl = make();
        QSignalSpy selected(ctl.get(), &CustomerRosterController::selectedChanged);
        ctl->start();
        // start() does not take the request on the spot; the selection appears only once the event
        // loop runs. The first reply is still held at that time, which shows that opening a detail
        // does not wait for the list.
        QVERIFY(!ctl->selected());
        QVERIFY(waitUntil([&] { return ctl->selected() == std::optional<qint64>(42); }));
        QVERIFY(ctl->loading());
        QVERIFY(!request->pending());
        cloud->release(u"first"_s);
        settle(*ctl);

        // Drops the signals from the first opening so that only those of the second request are
        // counted. A running controller takes a request at once, so no wait is needed before the
        // checks; the selection goes from 42 to none and back to 42.
        selected.clear();
        request->request(42);
        QCOMPARE(ctl->selected(), std::optional<qint64>(42));
        QVERIFY(!request->pending());
        QVERIFY(selected.size() >= 2); // closed and opened afresh
        // escape() returns true when it closed a detail and false when there was none to close.
        QVERIFY(ctl->escape());
        QVERIFY(!ctl->selected());
        QVERIFY(!ctl->escape());
    }

    // The detail's reports: a changed record replaces its row and its tags reach the tag menu at
    // once; a deletion clears the selection and reloads.
    void detailReports()
    {
        auto ctl = started();
        Customer first = ctl->items()->first();
        ctl->select(first.id);
        first.name = u"改名"_s;
        first.tags = {u"新標籤"_s};
        ctl->onChanged(first);
        QCOMPARE(ctl->items()->first().name, u"改名"_s);
        QVERIFY(tags->names().contains(u"新標籤"_s));
        // Id 9999 is not on the page, so no row is replaced or added, but its tags still reach the
        // tag store.
        Customer stranger;
        stranger.id = 9999;
        stranger.tags = {u"別人的"_s};
        ctl->onChanged(stranger);
        QCOMPARE(int(ctl->items()->size()), 50);
        QVERIFY(tags->names().contains(u"別人的"_s));

        const int before = cloud->count(kRoute);
        ctl->onDeleted(first.id);
        QVERIFY(!ctl->selected());
        settle(*ctl);
        QCOMPARE(cloud->count(kRoute), before + 1);
        ctl->select(5);
        // An id other than the selected one leaves the selection alone, so 5 stays open.
        ctl->onDeleted(-1);
        QCOMPARE(ctl->selected(), std::optional<qint64>(5));
    }

    // A created customer: the snack, a reload, then his detail, unless his id is 0; a dismissed
    // dialog does nothing.
    void create()
    {
        auto ctl = started();
        Customer made;
        made.id = 77;
        made.name = u"新客人"_s;
        // The lambda holds its own copy of the customer. Changing made.id later has no effect on
        // it, which is why the hook is set again after the id becomes 0.
        ctl->hooks().createCustomer = [made] { return answerWith(made); };
        const int before = cloud->count(kRoute);
        await(ctl->create());
        QCOMPARE(snacks, QStringList{u"已建立顧客「新客人」"_s});
        // Checked without settle(): by the time create() ends, the reload's request must already
        // have been sent.
        QCOMPARE(cloud->count(kRoute), before + 1);
        QCOMPARE(ctl->selected(), std::optional<qint64>(77));

        ctl->select(std::nullopt);
        made.id = 0;
        ctl->hooks().createCustomer = [made] { return answerWith(made); };
        await(ctl->create());
        QCOMPARE(cloud->count(kRoute), before + 2);
        QVERIFY(!ctl->selected());

        ctl->hooks().createCustomer = [] { return answerWith(std::nullopt); };
        await(ctl->create());
        QCOMPARE(cloud->count(kRoute), before + 2);
        // One message for each of the two created customers; the dismissed dialog adds none.
        QCOMPARE(snacks.size(), 2);
    }

    // Two exports on one day: the second file gets "-2"; each holds one mark and the text as it
    // came, line ends included.
    void exportToFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Five minutes past midnight local time tells a local date from a UTC one: at UTC+8 it is
        // still 16:05 on 13 March in UTC, which would give the file name 20250313.
        clock.set(QDateTime(QDate(2025, 3, 14), QTime(0, 5)));
        auto ctl = started();
        ctl->hooks().writeCsv = [&](const QString &text) { return writeCustomerCsv(dir.path(), text, clock.now()); };
        const QByteArray marked = "\xEF\xBB\xBFid,name\r\n1,\xE7\x8E\x8B\r\n";
        cloud->script(u"GET /v1/customers/export.csv"_s, FakeReply::raw(marked, 200, "text/csv"));
        await(ctl->exportCsv());
        // The same text without its three-byte mark. Both files must end up with identical bytes,
        // so a mark is added when absent and not doubled when present.
        cloud->script(u"GET /v1/customers/export.csv"_s, FakeReply::raw(marked.mid(3), 200, "text/csv"));
        await(ctl->exportCsv());
        QVERIFY(!ctl->exporting());
        const QString first = dir.filePath(u"customers-20250314.csv"_s);
        const QString second = dir.filePath(u"customers-20250314-2.csv"_s);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(snacks, (QStringList{u"已匯出到「下載」資料夾：customers-20250314.csv→"_s + first,
                                      u"已匯出到「下載」資料夾：customers-20250314-2.csv→"_s + second}));
        for (const QString &path : {first, second}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), marked);
        }
    }

    // A folder that cannot be written: the text without its mark goes to the clipboard and the
    // export stays busy until the dialog closes. A refused request writes and copies nothing.
    void exportFallbacks()
    {
        auto ctl = started();
        QStringList copied;
        // Used only as something that can emit changed(), which untilChanged() waits for; it is
        // not the request object the controller watches.
        OpenRequest dialogClosed;
        int dialogs = 0;
        ctl->hooks().writeCsv = [](const QString &text) {
            return writeCustomerCsv(u"/proc/no-such-folder"_s, text, QDateTime::currentDateTime());
        };
        ctl->hooks().copyToClipboard = [&](const QString &text) { copied << text; };
        ctl->hooks().clipboardDialog = [&] {
            ++dialogs;
            return untilChanged(&dialogClosed);
        };
        cloud->script(u"GET /v1/customers/export.csv"_s, FakeReply::raw("\xEF\xBB\xBFid\n1\n", 200, "text/csv"));
        // The task is kept rather than awaited, because it cannot finish until the test closes the
        // dialog further down.
        auto running = ctl->exportCsv();
        QVERIFY(waitUntil([&] { return dialogs == 1; }));
        QCOMPARE(copied, QStringList{u"id\n1\n"_s});
        QVERIFY(ctl->exporting());
        await(ctl->exportCsv()); // a second export while one runs does nothing
        QCOMPARE(dialogs, 1);
        // Closes the pretend dialog: the change signal ends the hook's task, and with it the
        // export that waits on it.
        dialogClosed.set(std::nullopt);
        await(std::move(running));
        QVERIFY(!ctl->exporting());
        QVERIFY(snacks.isEmpty());

        // A folder that can be written this time, so finding it empty proves that the refused
        // export never reached the writer. The copied list still has its one entry from before.
        QTemporaryDir dir;
        ctl->hooks().writeCsv = [&](const QString &text) { return writeCustomerCsv(dir.path(), text, clock.now()); };
        cloud->script(u"GET /v1/customers/export.csv"_s, FakeReply::error(403, u"forbidden"_s));
        await(ctl->exportCsv());
        QCOMPARE(snacks, QStringList{u"!匯出失敗：你的帳號沒有這個權限"_s});
        QCOMPARE(copied.size(), 1);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(!ctl->exporting());
    }

    // Two leading marks become one in the file bytes and none in the clipboard text. A time of
    // 23:59 still belongs to its own day, "all" has no segment to send, and each quick segment's
    // name leads back to the same segment.
    void csvBytes()
    {
        const QString twice = QString(QChar(0xFEFF)) + QChar(0xFEFF) + u"a,b"_s;
        // The literal is split because "a" is a hex digit: written in one piece, it would be read
        // as part of the escape before it.
        QCOMPARE(csvFileBytes(twice), QByteArray("\xEF\xBB\xBF" "a,b"));
        QCOMPARE(withoutByteOrderMark(twice), u"a,b"_s);
        QCOMPARE(customerCsvName(QDateTime(QDate(2025, 12, 31), QTime(23, 59))), u"customers-20251231.csv"_s);
        QVERIFY(!segmentOf(CustomerQuickSegment::all));
        for (CustomerQuickSegment s : kCustomerQuickSegments)
            QVERIFY(quickSegmentFromName(nameOf(s)) == s);
    }
};

// Runs on QCoreApplication, so an event loop is there for the network and timers but no GUI, and
// the clipboard and dialogs have to be replaced by hooks. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCustomerRosterController)
#include "tst_customer_roster_controller.moc"

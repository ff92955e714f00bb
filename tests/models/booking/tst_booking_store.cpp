/*
 * Drives a booking store through real HTTP requests to an in-memory back end and checks what was
 * sent, what the store then holds and which signals it gave. In most tests `fake` is filled with
 * records or `cloud` is given a scripted reply, a store task is started, and `await` runs it to
 * its end. A scripted reply serves one request for its route, in script order, and later requests
 * get the back end's own answer, so scripts have to be placed just before the call they are meant
 * for. Tests that count pulses or requests rely on the setup that runs before each test function
 * and data row. Timing tests keep a task unawaited, wait until the request has been counted, and
 * then act while it is in flight.
 */
#include "booking_fixture.h"
#include "models/booking/schedule_models.h"
#include "core/api_exception.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Gives midnight UTC, so the calendar day is the same on a test machine in any time zone. The
// request checks compare that day as text, such as 2026-12-15.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// Lists an object's member names in iteration order. The expected lists in the tests are in the
// order of the body, not alphabetical, so the comparison also fixes the order in which members are
// written.
QStringList keysOf(const Json &obj)
{
    QStringList keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// Lists the query names in the order sent. Comparing the whole list shows a parameter that should
// have been left out as well as one that is missing.
QStringList queryNames(const RecordedRequest &r)
{
    QStringList names;
    for (const auto &pair : r.query)
        names.append(pair.first);
    return names;
}

// A booking with nothing but its id set. The change calls made with it show that the route and
// body come from the id and the arguments, not from other booking fields.
Booking bookingWithId(qint64 id)
{
    Booking b;
    b.id = id;
    return b;
}

// Joins the labels with a space, so two separate ranges read differently from one merged range:
// "10:00–18:00 18:00–20:00" against "10:00–20:00". No ranges give an empty string.
QString range(const QList<TimeRange> &ranges)
{
    QStringList labels;
    for (const TimeRange &r : ranges)
        labels.append(r.label());
    return labels.join(u' ');
}

} // namespace

// The booking store against the in-memory booking back end over HTTP.
class TestBookingStore : public QObject, BookingFixture {
    Q_OBJECT

    // Replies that fail a read: refused, not ok, not JSON.
    static void failedReadRows()
    {
        // Shared by the services and the bookings read. The second and third rows answer with
        // status 200, so a read that looked at the HTTP status alone would take them for success.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused") << 500 << QByteArray(R"({"ok":false,"error":"boom","message":"壞了"})");
        QTest::newRow("not ok") << 200 << QByteArray(R"({"ok":false,"error":"nope"})");
        QTest::newRow("no JSON") << 200 << QByteArray("<html>");
    }

    QList<RecordedRequest> after(const QString &route, qsizetype from) const
    {
        return cloud->requestsFor(route).mid(from);
    }

private Q_SLOTS:
    // QtTest runs this before each test function and again before each data row. A failed QVERIFY
    // returns from here at once, so no sign-in is tried against a server that did not start, and
    // the test function is skipped.
    void init()
    {
        QVERIFY(startBookingCloud());
        signInToShop();
    }

    // Runs after a test function whether its checks passed or not, so tests can return early from
    // a failed QVERIFY without ending the fixture themselves.
    void cleanup() { endBookingFixture(); }

    // ---- Loading ------------------------------------------------------------------------------

    void loadMetaAsksTogetherAndSorts()
    {
        // The room has the lower sort, 0 against 5, yet is expected after the staff member: the
        // type decides first and sort orders within a type.
        fake->addResource({{"name", "包廂"}, {"type", "room"}, {"sort", 0}});
        fake->addResource({{"name", "阿明"}, {"type", "staff"}, {"sort", 5}});
        fake->addService({{"name", "乙"}, {"sort", 10}});
        fake->addService({{"name", "甲"}, {"sort", 10}});
        // The three delayed, empty replies serve the first load. Their 300 ms give the test time
        // to see all three requests counted while nothing has been answered. The second load below
        // gets the records added above.
        for (const char *route : {"GET /v1/services", "GET /v1/resources", "GET /v1/settings"})
            cloud->script(QString::fromLatin1(route),
                          FakeReply::ok({{"items", route == QLatin1String("GET /v1/settings") ? Json() : Json::array()}}).after(300));
        // The wait below asks for a count of exactly 1 on each route, so requests from before this
        // point must not be counted.
        cloud->clearRequests();
        fake->settings["shop"] = {{"name", "  小島咖啡 "}};
        auto task = data->loadMeta();
        QTRY_VERIFY(cloud->count("GET /v1/services") == 1 && cloud->count("GET /v1/resources") == 1 &&
                    cloud->count("GET /v1/settings") == 1);
        QVERIFY(!data->loaded()); // every request went out before any reply arrived
        await(std::move(task));
        QVERIFY(data->loaded());

        // The first load used up the scripted replies, so this one reads the records of the back
        // end and its order can be checked.
        await(data->loadMeta());
        QCOMPARE(data->resources().size(), 2);
        QCOMPARE(data->resources()[0].name, "阿明");
        QCOMPARE(data->resources()[1].name, "包廂");
        QCOMPARE(data->services()[0].name, "乙"); // equal sorts: the lower id first
        // The name was stored with spaces around it and is held trimmed.
        QCOMPARE(data->shopName(), "小島咖啡");
    }

    // The values are kept as JSON text so that each row reaches the store with its own type: the
    // number 1 and the text "true" must not be made alike on the way. Just 1 and true count as on.
    void settingsSectionsAbsentKeepHeld_data()
    {
        QTest::addColumn<QByteArray>("webEnabled");
        QTest::addColumn<bool>("on");
        QTest::newRow("number 1") << QByteArray("1") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("text true") << QByteArray("\"true\"") << false;
        QTest::newRow("number 2") << QByteArray("2") << false;
    }

    void settingsSectionsAbsentKeepHeld()
    {
        QFETCH(QByteArray, webEnabled);
        QFETCH(bool, on);
        fake->settings["booking_form"] = {{"fields", {{{"key", "age"}, {"label", "年齡"}}}}};
        fake->settings["shop"] = {{"name", "小島咖啡"}};
        await(data->loadMeta());
        QCOMPARE(data->fields().size(), 1);

        // This reply has no `booking_form` section and an empty `shop` object. A missing section
        // and a missing member both leave the value held from the first load, while the members
        // present in `booking` replace theirs.
        Json booking = {{"hold_minutes", 9}, {"web_enabled", *parseJson(webEnabled)}, {"web_notice", "請準時"}};
        cloud->script("GET /v1/settings", FakeReply::ok({{"settings", {{"booking", booking}, {"shop", Json::object()}}}}));
        await(data->loadMeta());
        QCOMPARE(data->fields().size(), 1);
        QCOMPARE(data->shopName(), "小島咖啡");
        QCOMPARE(data->booking().holdMinutes, 9);
        QCOMPARE(data->webEnabled(), on);
        QCOMPARE(data->webNotice(), "請準時");
    }

    // Two loads overlap and the older one is answered last. Its reply names a service the back end
    // does not have, so the final list shows which load was applied.
    void onlyTheLatestLoadApplies()
    {
        fake->addService({{"name", "新"}});
        cloud->script("GET /v1/services", FakeReply::ok({{"items", {{{"id", 99}, {"name", "舊"}}}}}).after(300));
        // This add-on request is never answered, yet both loads below have to finish. A load
        // therefore can't depend on the add-on reply.
        cloud->script("GET /v1/addons", FakeReply::hang());
        QSignalSpy spy(data.get(), &BookingStore::changed);
        const int before = cloud->count("GET /v1/services");
        auto first = data->loadMeta(true);
        // The scripted slow reply goes to the first request to arrive: the first load's must get there first.
        QTRY_COMPARE(cloud->count("GET /v1/services"), before + 1);
        auto second = data->loadMeta(true);
        // The newer load is awaited first and the older one after it, so by the time of the checks
        // the late reply has been dealt with too.
        await(std::move(second));
        await(std::move(first));
        QCOMPARE(data->services().size(), 1);
        QCOMPARE(data->services()[0].name, "新");
        // One signal for two loads: the overtaken one must not announce a change, as listeners
        // would redraw for data that was dropped.
        QCOMPARE(spy.count(), 1);
    }

    // One failed part is enough to fail the reload. The store then reports the error and still
    // counts as loaded, with the earlier services in place, so a screen can keep showing them.
    void failedSilentReloadKeepsData()
    {
        fake->addService({{"name", "手沖"}});
        await(data->loadMeta());
        cloud->script("GET /v1/resources", FakeReply::error(500, "boom", "壞了"));
        await(data->loadMeta(true));
        QVERIFY(data->loaded());
        QVERIFY(failureIs<ApiException>(data->error()));
        QCOMPARE(data->services().size(), 1);
    }

    // The services reply is read away from the UI thread: what the store holds is the same.
    void servicesReadAsListed_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QStringList>("names");
        // The row with sort 1 comes first. The two with sort 5 follow by id, 2 before 3, although
        // the reply lists 3 first.
        QTest::newRow("sorted, equal sorts by id")
            << QByteArray(R"([{"id":3,"name":"丙","sort":5},{"id":2,"name":"乙","sort":5},{"id":9,"name":"甲","sort":1}])")
            << QStringList{u"甲"_s, u"乙"_s, u"丙"_s};
        QTest::newRow("entries that are no objects passed over")
            << QByteArray(R"([1,{"id":4,"name":"丁"},"x",null,[]])") << QStringList{u"丁"_s};
        // A value of the wrong type and a missing member both give an empty list and no error,
        // unlike the replies of the failed read tests.
        QTest::newRow("items no list") << QByteArray(R"("many")") << QStringList{};
        QTest::newRow("items absent") << QByteArray() << QStringList{};
    }

    void servicesReadAsListed()
    {
        QFETCH(QByteArray, items);
        QFETCH(QStringList, names);
        // An empty `items` stands for a reply without that member. It can't be put into the body
        // as it is, since `"items":}` would not be JSON and would test a failure instead.
        const QByteArray body = items.isEmpty() ? QByteArray(R"({"ok":true})") : R"({"ok":true,"items":)" + items + "}";
        cloud->script("GET /v1/services", FakeReply::raw(body, 200, "application/json"));
        QSignalSpy spy(data.get(), &BookingStore::changed);
        await(data->loadMeta(true));
        QVERIFY(data->loaded());
        QVERIFY(!data->error());
        QStringList got;
        for (const Service &s : data->services())
            got.append(s.name);
        QCOMPARE(got, names);
        // The whole load, with its separate requests, gives one change signal.
        QCOMPARE(spy.count(), 1);
    }

    void failedServicesReadKeepsData_data() { failedReadRows(); }

    // Runs each failing reply against a store that already holds data and against one that has
    // never loaded. In both cases loadMeta itself returns normally and leaves the failure in
    // `error()`.
    void failedServicesReadKeepsData()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        fake->addService({{"name", "手沖"}});
        await(data->loadMeta());
        cloud->script("GET /v1/services", FakeReply::raw(body, status, "application/json"));
        await(data->loadMeta(true));
        QVERIFY(data->loaded());
        QVERIFY(data->error());
        QCOMPARE(data->services().size(), 1);
        QCOMPARE(data->services()[0].name, "手沖");

        // The first load of a store that fails shows the failure and nothing loaded.
        auto fresh = std::make_unique<BookingStore>(ws.get(), api.get());
        // The earlier script was used up by the reload above, so the second store needs one of its
        // own. It shares the workspace and client with the fixture's store but not its loaded
        // data.
        cloud->script("GET /v1/services", FakeReply::raw(body, status, "application/json"));
        await(fresh->loadMeta());
        QVERIFY(!fresh->loaded());
        QVERIFY(fresh->error());
        QVERIFY(fresh->services().isEmpty());
    }

    void addOnsOnlyWithAVersion_data()
    {
        QTest::addColumn<bool>("withVersion");
        QTest::newRow("0.12.0") << true;
        QTest::newRow("none") << false;
    }

    void addOnsOnlyWithAVersion()
    {
        QFETCH(bool, withVersion);
        fake->addAddon({{"name", "加購甜點"}});
        // The version is given in two places, the server's status and the workspace record, and
        // both have to be gone before sign-in. The store is released before the client and the
        // client before the workspace, so none is left using something already destroyed, and then
        // the server is started again.
        if (!withVersion) {
            data.reset();
            api.reset();
            ws.reset();
            stopAccountServer();
            QVERIFY(startAccountServer());
            cloud->status.erase("version");
            Json workspace = shopWorkspace();
            workspace.erase("worker_version");
            signInToShop(workspace);
        }
        await(data->loadMeta());
        QCOMPARE(data->v9(), withVersion);
        if (withVersion) {
            // The add-ons may arrive after loadMeta has returned, so their state is waited for
            // instead of being checked at once.
            QTRY_VERIFY(data->addonsLoaded());
            QCOMPARE(data->addons().size(), 1);
        } else {
            // A request that must not happen can't be waited for. The 50 ms give a wrongly sent
            // one time to be counted before the check for zero.
            QTest::qWait(50);
            QCOMPARE(cloud->count("GET /v1/addons"), 0);
        }
    }

    // loadStaff hands back the list it holds when the request fails, and it does not throw. The
    // caller has to look at `staffError()` to learn that the two entries come from the earlier
    // load.
    void staffLoadKeepsTheListOnFailure()
    {
        fake->addStaff({{"name", "阿明"}, {"active", false}});
        fake->addStaff({{"name", "小美"}});
        const QList<StaffMember> staff = await(data->loadStaff());
        QCOMPARE(staff.size(), 2);
        QCOMPARE(staff[0].label(), "小美"); // active first
        cloud->script("GET /v1/staff-members", FakeReply::error(403, "forbidden"));
        QCOMPARE(await(data->loadStaff()).size(), 2);
        QVERIFY(data->staffError());
        QVERIFY(data->staffLoaded());
    }

    // ---- Pulse, visibility and end of life --------------------------------------------------------

    void hiddenSectionReloadsOnceWhenShown()
    {
        QObject section;
        int reloads = 0;
        // The helper is given the section as its second argument and is not deleted here. The next
        // test shows that its pending reload ends with that section.
        auto *visible = new BookingVisibleReload(data.get(), &section, [&reloads] { ++reloads; });
        visible->setShown(false);
        // Three changes while hidden add up to one reload, done when the section is shown again.
        for (int i = 0; i < 3; ++i)
            data->markChanged();
        QCOMPARE(reloads, 0);
        visible->setShown(true);
        QCOMPARE(reloads, 0); // on the next turn of the event loop
        QTRY_COMPARE(reloads, 1);
        // Another turn of the event loop would run a second queued reload, if there were one,
        // before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(reloads, 1);
        data->markChanged();
        // Once shown, a change reloads within markChanged itself: the count is right without a
        // turn of the event loop.
        QCOMPARE(reloads, 2);
    }

    void sectionGoneBeforeTheTurnDoesNotReload()
    {
        // The counter is declared outside the block because the callback holds a reference to it.
        // It has to outlive the section for a late call to be counted here.
        int reloads = 0;
        {
            QObject section;
            auto *visible = new BookingVisibleReload(data.get(), &section, [&reloads] { ++reloads; });
            visible->setShown(false);
            data->markChanged();
            // Showing the section queues the reload, and the end of the block destroys the section
            // before the event loop gets to it.
            visible->setShown(true);
        }
        QCoreApplication::processEvents();
        QCOMPARE(reloads, 0);
    }

    // After dispose the store object still exists and may be called: marking a change and loading
    // both return, but neither the pulse nor the change signal fires. The pulse notifier stays
    // readable and keeps its value of 0.
    void disposedStoreNotifiesNothing()
    {
        QSignalSpy pulses(data->pulse(), &IntNotifier::valueChanged);
        QSignalSpy changes(data.get(), &BookingStore::changed);
        data->dispose();
        data->markChanged();
        await(data->loadMeta());
        QCOMPARE(pulses.count(), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(data->pulse()->value(), 0);
    }

    void replyAfterTheStoreIsGoneIsDropped()
    {
        fake->addService({{"name", "手沖"}});
        // The delays keep both requests unanswered, so the store is destroyed while its read and
        // its write are waiting.
        cloud->script("GET /v1/services", FakeReply::ok({{"items", Json::array()}}).after(200));
        auto load = data->loadMeta();
        fake->addService({{"id", 5}, {"name", "拿鐵"}, {"duration_min", 60}});
        cloud->script("POST /v1/bookings", FakeReply::ok().after(200));
        NewBooking b;
        b.serviceId = 5;
        b.date = day(2026, 12, 20);
        b.time = "10:00";
        auto create = data->createBooking(b);
        // Both tasks outlive the store. They must still come to an end without touching it: the
        // load just finishes, and the create gives no booking instead of throwing.
        data.reset();
        await(std::move(load));
        QVERIFY(!await(std::move(create)));
        QCOMPARE(cloud->count("POST /v1/bookings"), 1); // a write already sent still reaches the service
    }

    void storeWithItsOwnClientEndsCleanly()
    {
        // Built without a client argument, unlike the fixture's store, so the client's lifetime
        // ends with the store's while a request is open.
        auto own = std::make_unique<BookingStore>(ws.get());
        cloud->script("GET /v1/settings", FakeReply::hang());
        auto load = own->loadMeta();
        // The store must be destroyed with a request already at the server. Without this wait it
        // could go before anything was sent, and the test would not cover that case.
        QTRY_COMPARE(cloud->count("GET /v1/settings"), 1);
        own.reset();
        await(std::move(load));
    }

    // ---- Bookings ---------------------------------------------------------------------------------

    void fetchBookingsSendsTheDaysAndSorts()
    {
        // The later booking is added first, so a list handed over in stored order would fail the
        // check on start times.
        fake->addBooking({{"start_at", 1797382800 + 3600}, {"end_at", 1797382800 + 7200}});
        fake->addBooking({{"start_at", 1797382800}, {"end_at", 1797382800 + 3600}});
        const QList<Booking> list = await(data->fetchBookings(day(2026, 12, 15), day(2026, 12, 31)));
        const RecordedRequest r = cloud->requestsFor("GET /v1/bookings").last();
        // The query holds the two days and nothing else, and each day goes out as a plain date
        // without a time.
        QCOMPARE(queryNames(r), QStringList({"from", "to"}));
        QCOMPARE(r.queryValue("from"), "2026-12-15");
        QCOMPARE(list.size(), 2);
        QVERIFY(list[0].startAt < list[1].startAt);
    }

    // The bookings reply is read away from the UI thread: what the store hands over is the same.
    void bookingsReadAsListed_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QList<qint64>>("ids");
        // Bookings 2 and 7 both start at 1797382800 and keep their listed order. Booking 3 starts
        // an hour later, at 1797386400, and moves from first to last.
        QTest::newRow("by start, equal starts as listed")
            << QByteArray(R"([{"id":3,"start_at":1797386400},{"id":2,"start_at":1797382800},{"id":7,"start_at":1797382800}])")
            << QList<qint64>{2, 7, 3};
        QTest::newRow("entries that are no objects passed over")
            << QByteArray(R"([1,{"id":4,"start_at":1797382800},"x",null,[]])") << QList<qint64>{4};
        QTest::newRow("items no list") << QByteArray(R"("many")") << QList<qint64>{};
        QTest::newRow("items absent") << QByteArray() << QList<qint64>{};
    }

    void bookingsReadAsListed()
    {
        QFETCH(QByteArray, items);
        QFETCH(QList<qint64>, ids);
        const QByteArray body = items.isEmpty() ? QByteArray(R"({"ok":true})") : R"({"ok":true,"items":)" + items + "}";
        cloud->script("GET /v1/bookings", FakeReply::raw(body, 200, "application/json"));
        QList<qint64> got;
        for (const Booking &b : await(data->fetchBookings(day(2026, 12, 15), day(2026, 12, 31))))
            got.append(b.id);
        QCOMPARE(got, ids);
    }

    void failedBookingsReadThrows_data() { failedReadRows(); }

    // fetchBookings has no stored list to fall back on, so a failed reply reaches the caller as an
    // ApiException. This differs from loadMeta, which keeps the failure in the store.
    void failedBookingsReadThrows()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        cloud->script("GET /v1/bookings", FakeReply::raw(body, status, "application/json"));
        bool threw = false;
        try {
            await(data->fetchBookings(day(2026, 12, 15), day(2026, 12, 31)));
        } catch (const ApiException &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    // Each row names the full set of body members in order. Unset optional values are left out
    // entirely, while quantity, customer name, phone and request key are sent in both rows.
    void createBookingBodies_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("minimal") << false
                                 << QStringList{"service_id", "date", "time", "quantity", "customer_name", "phone", "request_key"};
        QTest::newRow("full") << true
                              << QStringList{"service_id", "variant_id", "addon_ids", "resource_id", "date", "time", "quantity",
                                             "customer_name", "phone", "note", "request_key", "fields", "customer_id"};
    }

    void createBookingBodies()
    {
        QFETCH(bool, full);
        QFETCH(QStringList, keys);
        const qint64 service = fake->addService({{"name", "拿鐵拉花"}, {"duration_min", 60}});
        NewBooking b;
        b.serviceId = service;
        b.date = day(2026, 12, 20);
        b.time = "10:00";
        b.customerName = "王小明";
        b.phone = "+886912";
        b.requestKey = "rk_1";
        if (full) {
            b.variantId = 2;
            b.addonIds = {3, 7};
            b.resourceId = 4;
            b.note = "靠窗";
            b.answers = {{"age", 30}};
            b.customerId = 9;
        }
        const auto created = await(data->createBooking(b));
        QVERIFY(created);
        QCOMPARE(created->customerName, "王小明");
        const RecordedRequest r = cloud->requestsFor("POST /v1/bookings").last();
        // The answers appear under `fields`, and the optional members take their places among the
        // required ones instead of being added at the end, except `fields` and `customer_id`.
        QCOMPARE(keysOf(*r.json), keys);
        // Read before the repeated create below, so this 1 belongs to the first create alone.
        QCOMPARE(data->pulse()->value(), 1);
        // The same request key again creates nothing and answers the first booking.
        QCOMPARE(await(data->createBooking(b))->id, created->id);
        QCOMPARE(fake->bookings().size(), 1);
    }

    void createOutcomesAndThePulse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("pulse");
        // A reply that accepts the booking but does not return it is a success without a result:
        // no exception, an empty optional, and one pulse so that lists reload and find the new
        // booking. A taken slot changed nothing, so it throws and leaves the pulse at 0.
        QTest::newRow("no booking member") << 200 << QByteArray(R"({"ok":true})") << 1;
        QTest::newRow("slot taken") << 409 << QByteArray(R"({"ok":false,"error":"slot_taken","message":"已被預約"})") << 0;
    }

    void createOutcomesAndThePulse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, pulse);
        cloud->script("POST /v1/bookings", FakeReply::raw(body, status, "application/json"));
        NewBooking b;
        b.serviceId = 1;
        b.date = day(2026, 12, 20);
        b.time = "10:00";
        // The exception is kept and not checked inside the catch, so the pulse and the empty
        // result are checked in the same way for both rows.
        std::exception_ptr failure;
        std::optional<Booking> result;
        try {
            result = await(data->createBooking(b));
        } catch (...) {
            failure = std::current_exception();
        }
        QCOMPARE(data->pulse()->value(), pulse);
        QVERIFY(!result);
        QCOMPARE(bool(failure), status != 200);
        if (failure)
            QVERIFY(failureIs<ApiException>(failure, [](const ApiException &e) { QCOMPARE(e.code, "slot_taken"); }));
    }

    // Each change sends just the members it is about. The four writes raise the pulse by one each,
    // which gives the 4 at the end.
    void bookingChangeBodies()
    {
        const qint64 id = fake->addBooking({{"start_at", 1797382800}, {"end_at", 1797386400}, {"amount", 500}});
        const QString route = "PATCH /v1/bookings/" + QString::number(id);
        // Reads the last request on the route at the time of the call, so it has to be used after
        // one change has been awaited and before the next one is made.
        const auto body = [&] { return dumpJson(*cloud->requestsFor(route).last().json); };

        // Clearing the amount needs an explicit null in the body. A left-out member would mean "no
        // change", as the status body below shows by not mentioning the amount.
        QCOMPARE(await(data->setAmount(bookingWithId(id), std::nullopt))->amount, std::nullopt);
        QCOMPARE(body(), R"({"amount":null})");
        // An empty reason is left out of the body.
        await(data->setStatus(bookingWithId(id), "cancelled", QString()));
        QCOMPARE(body(), R"({"status":"cancelled"})");
        // An amount of 0 is a real value and is sent. Treating 0 as unset would lose it.
        await(data->setStatus(bookingWithId(id), "completed", QString("到店"), 0));
        QCOMPARE(body(), R"({"status":"completed","reason":"到店","amount":0})");
        await(data->reschedule(bookingWithId(id), day(2026, 12, 21), "14:00"));
        QCOMPARE(dumpJson(*cloud->requestsFor("POST /v1/bookings/" + QString::number(id) + "/reschedule").last().json),
                 R"({"date":"2026-12-21","time":"14:00"})");
        QCOMPARE(data->pulse()->value(), 4);
    }

    // When the single read fails, the store reads the bookings of the given day and picks the one
    // with the id. The start 1797382800 is 01:00 UTC on 16 December 2026, so that day's list is
    // the one that holds it.
    void fetchBookingFallsBackToTheDay()
    {
        const qint64 id = fake->addBooking({{"start_at", 1797382800}, {"end_at", 1797386400}, {"customer_name", "阿華"}});
        cloud->script("GET /v1/bookings/" + QString::number(id), FakeReply::raw("down", 502));
        const auto found = await(data->fetchBooking(id, day(2026, 12, 16)));
        QVERIFY(found);
        QCOMPARE(found->customerName, "阿華");
        QCOMPARE(cloud->requestsFor("GET /v1/bookings").last().queryValue("to"), "2026-12-16");
    }

    void availabilityQueries()
    {
        // Slots are ordered by time. The one whose time can't be read is kept and comes first,
        // then 09:30, then 11:00.
        fake->freeSlots = {{{"time", "11:00"}}, {{"time", "bad"}}, {{"time", "09:30"}}};
        SlotQuery q;
        q.serviceId = 1;
        q.date = day(2026, 12, 20);
        q.addonIds = {3, 7};
        const QList<AvailabilitySlot> free = await(data->availability(q));
        const RecordedRequest r = cloud->requestsFor("GET /v1/availability").last();
        // No resource was chosen, so the parameter is absent and not sent empty or as 0.
        QVERIFY(!r.hasQuery("resource_id"));
        QCOMPARE(r.queryValue("addon_ids"), "3,7");
        QCOMPARE(free[0].time, "bad");
        QCOMPARE(free[2].time, "11:00");

        q.lastDay = day(2026, 12, 22);
        // The last day is included: the 20th to the 22nd give three keys. The result is keyed by
        // date text, which also sorts by day.
        QCOMPARE(await(data->availabilityDays(q)).keys(), QStringList({"2026-12-20", "2026-12-21", "2026-12-22"}));
        q.resourceId = 4;
        await(data->quote(q));
        // The quote is asked for with the same query object, but neither the date nor the last day
        // goes out. The quantity is sent although the test did not set it.
        QCOMPARE(queryNames(cloud->requestsFor("GET /v1/bookings/quote").last()),
                 QStringList({"service_id", "addon_ids", "resource_id", "quantity"}));
    }

    void customerSearch()
    {
        fake->addCustomer({{"name", "王小明"}, {"phone", "+886912"}});
        fake->addCustomer({{"name", "陳大文"}});
        // A search of blanks is trimmed to nothing and then sent without `q`, which lists
        // customers instead of searching for spaces.
        QCOMPARE(await(data->searchCustomers("   ")).size(), 2);
        QVERIFY(!cloud->requestsFor("GET /v1/customers").last().hasQuery("q"));
        const QList<CustomerLite> found = await(data->searchCustomers(" +886 "));
        // The text is trimmed, and the plus has to go out as %2B because an unescaped plus in a
        // query is commonly read as a space, which would spoil a search for a phone number.
        QCOMPARE(cloud->requestsFor("GET /v1/customers").last().rawQuery, "q=%2B886&limit=20&sort=recent");
        QCOMPARE(found.size(), 1);
        QCOMPARE(await(data->fetchCustomer(found[0].id))->name, "王小明");
    }

    // The reply is text, not JSON, and has to come through with its line breaks and non-ASCII
    // letters unchanged.
    void exportCsvIsText()
    {
        fake->csv = "編號,日期\n1,2026-12-15\n";
        QCOMPARE(await(data->exportCsv(day(2026, 12, 1), day(2026, 12, 31))), "編號,日期\n1,2026-12-15\n");
    }

    // ---- Catalogue ------------------------------------------------------------------------------

    void newServiceGoesLast_data()
    {
        QTest::addColumn<QList<qint64>>("sorts");
        QTest::addColumn<qint64>("sent");
        QTest::newRow("empty") << QList<qint64>{} << qint64(0);
        // A new service is placed ten after the highest sort in use: 35 + 10 = 45. The values are
        // listed out of order so that taking the last one, 10 + 10 = 20, would fail. With no
        // services it starts at 0.
        QTest::newRow("0 10 35") << QList<qint64>{0, 35, 10} << qint64(45);
    }

    void newServiceGoesLast()
    {
        QFETCH(QList<qint64>, sorts);
        QFETCH(qint64, sent);
        for (qint64 sort : sorts)
            fake->addService({{"name", "舊"}, {"sort", sort}});
        // The new sort is worked out from the services the store holds, so they have to be loaded
        // before the save.
        await(data->loadMeta());
        Service s;
        s.name = "新服務";
        const Service saved = await(data->saveService(s));
        QCOMPARE(jsonIntegerPart(member(*cloud->requestsFor("POST /v1/services").last().json, "sort")), sent);
        QVERIFY(saved.id);
        // The saved service can be looked up as soon as the save returns, without another load by
        // the caller.
        QCOMPARE(data->serviceById(saved.id)->name, "新服務");
        QCOMPARE(data->pulse()->value(), 1);
    }

    void saveReplyShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("expectedId");
        QTest::newRow("item") << QByteArray(R"({"ok":true,"item":{"id":12,"name":"同名"}})") << qint64(12);
        QTest::newRow("top-level id") << QByteArray(R"({"ok":true,"id":12})") << qint64(12);
        // With no id in the reply, the services are matched by name. Both 12 and 21 fit, and the
        // higher id is taken as the one created last.
        QTest::newRow("nothing: highest id of that name") << QByteArray(R"({"ok":true})") << qint64(21);
    }

    void saveReplyShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, expectedId);
        fake->addService({{"id", 12}, {"name", "同名"}});
        fake->addService({{"id", 21}, {"name", "同名"}});
        cloud->script("POST /v1/services", FakeReply::raw(reply, 200, "application/json"));
        Service s;
        s.name = "同名";
        QCOMPARE(await(data->saveService(s)).id, expectedId);
    }

    // The write was accepted, so the pulse goes up even though the caller gets an error. Otherwise
    // other views would keep showing the service as it was before the save.
    void unidentifiedSaveFailsAfterThePulse()
    {
        const qint64 id = fake->addService({{"name", "會消失"}});
        await(data->loadMeta());
        // Neither the bare reply nor the empty list identifies the service. The list is scripted
        // after the first load, which would otherwise have used it up.
        cloud->script("PUT /v1/services/" + QString::number(id), FakeReply::ok());
        cloud->script("GET /v1/services", FakeReply::ok({{"items", Json::array()}}));
        const auto failure = awaitFailure(data->saveService(data->services()[0]));
        // A failed QCOMPARE in here leaves just the lambda, but it still marks the test as failed.
        QVERIFY(failureIs<BookingStateError>(failure, [](const BookingStateError &e) {
            QCOMPARE(e.message, "雲端客服沒有回傳服務編號，請重新整理後再試");
        }));
        QCOMPARE(data->pulse()->value(), 1);
    }

    // The new sort is the place times ten. In the order B, A, C this gives B 0 instead of 10 and A
    // 10 instead of 0, while C's place still gives its old 20.
    void reorderSendsOnlyTheMovedOnes()
    {
        const qint64 a = fake->addService({{"name", "A"}, {"sort", 0}});
        const qint64 b = fake->addService({{"name", "B"}, {"sort", 10}});
        fake->addService({{"name", "C"}, {"sort", 20}});
        await(data->loadMeta());
        const QList<Service> s = data->services();
        cloud->script("PUT /v1/services/" + QString::number(a), FakeReply::ok().after(200));
        cloud->script("PUT /v1/services/" + QString::number(b), FakeReply::ok().after(200));
        const qsizetype loads = cloud->count("GET /v1/services");
        QSignalSpy changes(data.get(), &BookingStore::changed);
        auto task = data->reorderServices({s[1], s[0], s[2]});
        // The new order is shown and announced before the call returns, so the user doesn't wait
        // for the server.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(data->services()[0].name, "B");
        QTRY_VERIFY(cloud->count("PUT /v1/services/" + QString::number(a)) == 1 &&
                    cloud->count("PUT /v1/services/" + QString::number(b)) == 1);
        QCOMPARE(cloud->count("GET /v1/services"), loads); // both out before either answered
        await(std::move(task));
        QCOMPARE(member(*cloud->requestsFor("PUT /v1/services/" + QString::number(b)).last().json, "sort"), Json(0));
        QCOMPARE(member(*cloud->requestsFor("PUT /v1/services/" + QString::number(a)).last().json, "sort"), Json(10));
        // The two writes share one reload at the end. The pulse stays at 0, so moving entries does
        // not make the booking views reload.
        QCOMPARE(cloud->count("GET /v1/services"), loads + 1);
        QCOMPARE(data->pulse()->value(), 0);
    }

    // Resources keep the type order locally; a failed PUT still ends in one silent reload, and
    // only then does the failure reach the caller.
    void reorderReloadsBeforeTheFailure()
    {
        const qint64 a = fake->addResource({{"name", "A"}, {"type", "staff"}, {"sort", 0}});
        fake->addResource({{"name", "B"}, {"type", "staff"}, {"sort", 10}});
        fake->addResource({{"name", "R"}, {"type", "room"}, {"sort", 0}});
        await(data->loadMeta());
        const auto names = [this] {
            QStringList out;
            for (const Resource &r : data->resources())
                out.append(r.name);
            return out;
        };
        // A copy of the list, since the one in the store is put into another order by the call
        // below.
        const QList<Resource> r = data->resources();
        QCOMPARE(names(), QStringList({"A", "B", "R"}));
        const QString put = "PUT /v1/resources/" + QString::number(a);
        cloud->script(put, FakeReply::error(500, "boom").after(200));
        const qsizetype loads = cloud->count("GET /v1/resources");
        // The places in R, B, A give the sorts 0, 10 and 20. R already has 0 and B has 10, so A is
        // the one whose sort changes, from 0 to 20.
        auto task = data->reorderResources({r[2], r[1], r[0]});
        QCOMPARE(names(), QStringList({"B", "A", "R"})); // the room moved, but stays after the staff
        QTRY_COMPARE(cloud->count(put), 1);
        QCOMPARE(cloud->count("GET /v1/resources"), loads);
        const auto failure = awaitFailure(std::move(task));
        QVERIFY(failureIs<ApiException>(failure));
        QCOMPARE(cloud->count("GET /v1/resources"), loads + 1);
        QCOMPARE(member(*cloud->requestsFor(put).last().json, "sort"), Json(20));
        QCOMPARE(names(), QStringList({"A", "B", "R"})); // the reload brought the service's order back
        QCOMPARE(data->pulse()->value(), 0);

        // One type group moved on its own: the other groups stay listed meanwhile.
        const QList<Resource> now = data->resources();
        auto group = data->reorderResources({now[1], now[0]});
        QCOMPARE(names(), QStringList({"B", "A", "R"}));
        // The failing script is used up, so this write reaches the back end and the reload
        // confirms the new order instead of undoing it.
        await(std::move(group));
        QCOMPARE(names(), QStringList({"B", "A", "R"}));
    }

    void createAddonsOneAfterAnother()
    {
        fake->addAddon({{"name", "舊"}, {"sort", 20}});
        // The sorts of new add-ons continue from the highest one held, so the existing add-on with
        // 20 has to be loaded first.
        await(data->loadMeta());
        QTRY_VERIFY(data->addonsLoaded());
        // The three replies go to the creates in this order: one with the new item, one without
        // it, one failure. They can be told apart by order alone because each create waits for the
        // one before it.
        cloud->script("POST /v1/addons", FakeReply::ok({{"item", {{"id", 50}, {"name", "甲"}}}}));
        cloud->script("POST /v1/addons", FakeReply::ok());
        cloud->script("POST /v1/addons", FakeReply::error(500, "boom"));
        QList<int> progress;
        Addon x;
        x.name = "甲";
        const auto failure = awaitFailure(data->createAddons({x, x, x, x}, [&progress](int n) { progress.append(n); }));
        QVERIFY(failureIs<ApiException>(failure));
        // The callback got a 1 after each of the two successful creates and nothing for the failed
        // one.
        QCOMPARE(progress, QList<int>({1, 1}));
        const auto posts = cloud->requestsFor("POST /v1/addons");
        // The first failure ends the run, so the fourth add-on is not sent.
        QCOMPARE(posts.size(), 3);
        // The new entries count on from the existing 20 in tens, so the third goes out with 20 + 3
        // × 10 = 50.
        QCOMPARE(member(*posts[2].json, "sort"), Json(50));
        QCOMPARE(keysOf(*posts[0].json),
                 QStringList({"name", "description", "duration_min", "price", "resource_ids", "active", "sort"}));
        // Two add-ons exist although the call failed, so the pulse has to go up, and it does so
        // once for the run and not once per add-on.
        QCOMPARE(data->pulse()->value(), 1);
    }

    // ---- Lookups, closures, waitlist ------------------------------------------------------------

    void addonsOfLeavesOutTheServiceItself()
    {
        QList<qint64> ids;
        // The first three are the service's own name, plain or with a note in full-width or plain
        // brackets, and one has a leading space. The fourth merely contains the name, and the
        // fifth is inactive.
        for (const char *name : {"X", " X（長）", "X(短)", "加購X", "停售"})
            ids.append(fake->addAddon({{"name", name}, {"active", QByteArray(name) != "停售"}}));
        fake->addService({{"name", " X "}, {"addon_ids", Json(std::vector<qint64>(ids.begin(), ids.end()))}});
        await(data->loadMeta());
        QTRY_VERIFY(data->addonsLoaded());
        const Service s = data->services()[0];
        QStringList names;
        for (const Addon &a : data->addonsOf(s))
            names.append(a.name);
        // Names are compared trimmed and without the bracketed note, so three of the five are left
        // out. The inactive one goes too, until `false` is passed below, which gives two.
        QCOMPARE(names, QStringList({"加購X"}));
        QCOMPARE(data->addonsOf(s, false).size(), 2);
        QCOMPARE(data->servicesUsingAddon(ids[3]).size(), 1);
    }

    void addClosuresBodies_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QByteArray>("body");
        // A start without an end does not make a time range, so no hours are sent and the whole
        // day is closed. One day is sent as `date`, several as `date_from` and `date_to`. A
        // missing resource goes out as an explicit null.
        QTest::newRow("one day, start only") << day(2025, 3, 14) << QString()
                                             << QByteArray(R"({"date":"2025-03-14","resource_id":null,"note":""})");
        QTest::newRow("range with times") << day(2025, 3, 16) << QString("12:00")
                                          << QByteArray(R"({"date_from":"2025-03-14","date_to":"2025-03-16","start":"10:00","end":"12:00","resource_id":null,"note":""})");
    }

    void addClosuresBodies()
    {
        QFETCH(QDateTime, last);
        QFETCH(QString, end);
        QFETCH(QByteArray, body);
        NewClosures c;
        c.firstDay = day(2025, 3, 14);
        c.lastDay = last;
        c.start = "10:00";
        if (!end.isEmpty())
            c.end = end;
        const ClosureAddResult result = await(data->addClosures(c));
        QCOMPARE(dumpJson(*cloud->requestsFor("POST /v1/closures").last().json), body);
        QCOMPARE(result.affectedBookings, 0);
        // One closure per day, both ends included: from the 16th back to the 14th is -2, which
        // gives 2 + 1 = 3. For a single day it is 0 + 1 = 1.
        QCOMPARE(result.items.size(), c.lastDay.daysTo(c.firstDay) * -1 + 1);
        QCOMPARE(data->pulse()->value(), 1);
        QCOMPARE(await(data->fetchClosures(day(2025, 3, 1), day(2025, 3, 31))).size(), result.items.size());
    }

    // The fake service counts the bookings that new closures cover, so that the after-save notice
    // can be seen against it.
    void addClosuresCountsAffectedBookings_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("bookingResource"); // 0: none
        QTest::addColumn<QString>("bookingDay");
        QTest::addColumn<QString>("bookingStart");
        QTest::addColumn<int>("bookingMinutes");
        QTest::addColumn<int>("lastDay"); // of March 2025, the first being the 14th
        QTest::addColumn<QString>("from"); // empty: the whole day
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("closureResource"); // 0: the whole shop
        QTest::addColumn<int>("affected");

        QTest::newRow("a confirmed booking on a closed day") << "confirmed" << 0 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 0 << 1;
        QTest::newRow("cancelled") << "cancelled" << 0 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 0 << 0;
        QTest::newRow("rejected") << "rejected" << 0 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 0 << 0;
        QTest::newRow("expired") << "expired" << 0 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 0 << 0;
        QTest::newRow("pending counts") << "pending" << 0 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 0 << 1;
        QTest::newRow("the day after") << "confirmed" << 0 << "2025-03-15" << "10:00" << 60 << 14 << "" << "" << 0 << 0;
        // The booking runs from 23:30 to 00:30 on the day after the closure. It counts because it
        // starts within the last closed day.
        QTest::newRow("inside a run of days") << "confirmed" << 0 << "2025-03-16" << "23:30" << 60 << 16 << "" << "" << 0 << 1;
        // Touching is not overlapping: 08:00 plus 60 minutes ends at 09:00, just as the closure
        // starts. In the next row 11:59 lies one minute before the closing hours end, so that
        // booking counts.
        QTest::newRow("ending as the hours start") << "confirmed" << 0 << "2025-03-14" << "08:00" << 60 << 14 << "09:00" << "12:00" << 0 << 0;
        QTest::newRow("overlapping their end") << "confirmed" << 0 << "2025-03-14" << "11:59" << 61 << 14 << "09:00" << "12:00" << 0 << 1;
        // A booking without length counts at the start of the hours but not at their end, so the
        // start belongs to the closed time and the end does not.
        QTest::newRow("no length at their start") << "confirmed" << 0 << "2025-03-14" << "09:00" << 0 << 14 << "09:00" << "12:00" << 0 << 1;
        QTest::newRow("no length at their end") << "confirmed" << 0 << "2025-03-14" << "12:00" << 0 << 14 << "09:00" << "12:00" << 0 << 0;
        QTest::newRow("the resource closed") << "confirmed" << 3 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 3 << 1;
        QTest::newRow("another resource") << "confirmed" << 5 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 3 << 0;
        // A booking without a resource is not affected when a single resource closes. The reverse
        // holds in the next row: closing the shop affects bookings on every resource.
        QTest::newRow("no resource, one closed") << "confirmed" << 0 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 3 << 0;
        QTest::newRow("a resource's booking, the shop closed") << "confirmed" << 5 << "2025-03-14" << "10:00" << 60 << 14 << "" << "" << 0 << 1;
    }

    void addClosuresCountsAffectedBookings()
    {
        QFETCH(QString, status);
        QFETCH(int, bookingResource);
        QFETCH(QString, bookingDay);
        QFETCH(QString, bookingStart);
        QFETCH(int, bookingMinutes);
        QFETCH(int, lastDay);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, closureResource);
        QFETCH(int, affected);

        // The table gives the shop's local time at UTC+8. The text is read as UTC and moved back
        // eight hours, so 10:00 becomes 02:00 UTC and 00:30 would fall on the day before.
        const qint64 start =
            QDateTime::fromString(bookingDay + "T" + bookingStart + ":00Z", Qt::ISODate).toSecsSinceEpoch() - 8 * 3600;
        Json booking = {{"service_id", 1}, {"status", status.toStdString()}, {"start_at", start},
                        {"end_at", start + bookingMinutes * 60}};
        // The booking always carries the member, as null when it has no resource.
        booking["resource_id"] = bookingResource ? Json(bookingResource) : Json(nullptr);
        fake->addBooking(booking);
        NewClosures c;
        c.firstDay = day(2025, 3, 14);
        c.lastDay = day(2025, 3, lastDay);
        // The end is set together with the start because, as the body test shows, a start alone
        // would close the whole day.
        if (!from.isEmpty()) {
            c.start = from;
            c.end = to;
        }
        if (closureResource)
            c.resourceId = closureResource;
        const ClosureAddResult result = await(data->addClosures(c));
        QCOMPARE(result.affectedBookings, affected);
    }

    void waitlistNotifyReadsTheOfferedTimes()
    {
        const qint64 id = fake->addWaitlist({{"service_id", 1}, {"date", "2026-12-20"}});
        cloud->script("POST /v1/waitlist/" + QString::number(id) + "/notify",
                      FakeReply::ok({{"sent", true}, {"slots", {"10:00", {{"time", "11:00"}}, {{"x", 1}}}}}));
        WaitlistEntry e = await(data->fetchWaitlist())[0];
        const auto [sent, times] = await(data->notifyWaitlist(e));
        QVERIFY(sent);
        QCOMPARE(times, QStringList({"10:00", "11:00"}));
        // The request still carries an empty JSON object as its body.
        QCOMPARE(dumpJson(*cloud->requestsFor("POST /v1/waitlist/" + QString::number(id) + "/notify").last().json), "{}");
        await(data->cancelWaitlist(e));
        QCOMPARE(await(data->fetchWaitlist()).size(), 0);
        // Notifying and cancelling raise the pulse by one each; the reads between them do not.
        QCOMPARE(data->pulse()->value(), 2);
    }

    void bookingPageUrl()
    {
        // One trailing slash is dropped from the base address so that the path does not start with
        // two.
        QCOMPARE(data->bookingPageUrl(), cloud->baseUrl().toString().chopped(cloud->baseUrl().toString().endsWith('/') ? 1 : 0) + "/book");
    }

    // ---- Settings -------------------------------------------------------------------------------

    void settingsWriteApplies_data()
    {
        QTest::addColumn<bool>("replyCarriesSettings");
        QTest::newRow("local update") << false;
        QTest::newRow("reply settings") << true;
    }

    void settingsWriteApplies()
    {
        QFETCH(bool, replyCarriesSettings);
        await(data->loadMeta());
        const int generation = data->metaGeneration();
        if (replyCarriesSettings)
            cloud->script("PUT /v1/settings", FakeReply::ok({{"settings", {{"booking", {{"hold_minutes", 15}}}}}}));
        else
            cloud->script("PUT /v1/settings", FakeReply::ok({{"settings", Json::object()}}));
        // Add-ons can arrive after the load has returned. Waiting for them before the spy is made
        // keeps their arrival out of the change count.
        QTRY_VERIFY(data->addonsLoaded());
        QSignalSpy changes(data.get(), &BookingStore::changed);
        BookingSettings settings;
        settings.holdMinutes = 7;
        // These two values differ from what the store holds but are not part of this write. The
        // checks below make sure that they are neither sent nor taken over locally.
        settings.enabled = false;
        settings.reminderMessage = "不送出";
        await(data->saveBookingSettings(settings));
        const Json sent = member(*cloud->requestsFor("PUT /v1/settings").last().json, "booking");
        QVERIFY(!sent.contains("enabled") && !sent.contains("reminder_message") && sent.contains("blocked_mode"));
        // Settings in the reply win over the values that were saved: 15 instead of 7. With an
        // empty settings object the store takes the 7 it sent.
        QCOMPARE(data->booking().holdMinutes, replyCarriesSettings ? 15 : 7);
        QCOMPARE(data->booking().enabled, true); // left out of the write: kept, or the reply's default
        QCOMPARE(data->booking().reminderMessage, BookingSettings::defaultReminderMessage());
        QCOMPARE(data->metaGeneration(), generation + 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(data->pulse()->value(), 1);
    }

    // The older load's settings are held back for 300 ms and say that web booking is off. The save
    // made meanwhile turns it on, and the late answer must not turn it off again.
    void settingsWriteOvertakesAnOlderLoad()
    {
        cloud->script("GET /v1/settings", FakeReply::ok({{"settings", {{"booking", {{"web_enabled", false}}}}}}).after(300));
        auto load = data->loadMeta(true);
        fake->settingsInReply = false;
        await(data->saveWebBooking(true, "歡迎"));
        await(std::move(load));
        QVERIFY(data->webEnabled());
        QCOMPARE(data->webNotice(), "歡迎");
        // The overtaken load is dropped as a whole, so the store does not count as loaded even
        // though the load has been awaited.
        QVERIFY(!data->loaded());
    }

    // ---- Schedules ------------------------------------------------------------------------------

    void saveScheduleCachesTheReplyItems()
    {
        QSignalSpy revisions(data->scheduleRevision(), &IntNotifier::valueChanged);
        ScheduleItem item;
        item.kind = "weekly";
        item.dow = 1;
        item.start = "9:00";
        item.end = "18:00";
        const QList<ScheduleItem> saved = await(data->saveSchedule(ScheduleOwner::resource, 7, {item}));
        // The start goes out as "9:00", just as it was entered, without a leading zero.
        QCOMPARE(dumpJson(*cloud->requestsFor("PUT /v1/schedules").last().json),
                 R"({"owner_type":"resource","owner_id":7,"items":[{"kind":"weekly","dow":1,"start":"9:00","end":"18:00"}]})");
        QCOMPARE(saved.size(), 1);
        // The cache key is the owner type and id together, so a resource and a service with the
        // same id don't share an entry.
        QCOMPARE(data->scheduleCache().keys(), QStringList({"resource:7"}));
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(data->pulse()->value(), 1);
        // 7 December 2026 is a Monday, which `dow` 1 stands for. The shop's hours were not read,
        // and the missing result below says "not known", which differs from a day without hours.
        QCOMPARE(data->scheduleOn(ScheduleOwner::resource, 7, day(2026, 12, 7))->second.size(), 1);
        QVERIFY(!data->scheduleOn(ScheduleOwner::shop, 0, day(2026, 12, 7)));
    }

    // A read of the shop's hours started before a save and answered after it does not put the old
    // hours back: neither in the cache nor in what the read hands its caller.
    void scheduleReadOvertakenByASave()
    {
        const Json before = Json::array({{{"kind", "weekly"}, {"dow", 1}, {"start", "9:00"}, {"end", "18:00"}}});
        cloud->script("GET /v1/schedules", FakeReply::ok({{"items", before}}).heldUntil("read"));
        auto read = data->fetchSchedule(ScheduleOwner::shop, 0);
        // The read has to reach the server before the save starts. Otherwise it would be a later
        // read, whose answer is rightly taken.
        QVERIFY(waitUntil([&] { return cloud->count("GET /v1/schedules") == 1; }));
        ScheduleItem item;
        item.kind = "weekly";
        item.dow = 2;
        item.start = "10:00";
        item.end = "20:00";
        await(data->saveSchedule(ScheduleOwner::shop, 0, {item}));
        cloud->release("read");
        const QList<ScheduleItem> answered = await(std::move(read));
        // The overtaken read gives its caller the saved hours from 10:00 instead of the 9:00 in
        // its own reply.
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered[0].start.value_or(""), "10:00");
        QCOMPARE(data->cachedSchedule(ScheduleOwner::shop, 0)->at(0).start.value_or(""), "10:00");

        // A read started after the save is answered as usual.
        fake->setSchedule("shop", 0, before);
        const QList<ScheduleItem> again = await(data->fetchSchedule(ScheduleOwner::shop, 0));
        QCOMPARE(again[0].start.value_or(""), "9:00");
        QCOMPARE(data->cachedSchedule(ScheduleOwner::shop, 0)->at(0).start.value_or(""), "9:00");
    }

    // Three reads are made: two for the resources and one for the two services, which differ in
    // `resource_mode`. The shop's own hours are not among them, as the test with nine resources
    // also counts just nine.
    void loadAllSchedulesAsksEachOwnerOnce()
    {
        fake->addResource({{"name", "阿明"}});
        fake->addResource({{"name", "包廂"}, {"type", "room"}});
        fake->addService({{"name", "團體課"}, {"resource_mode", "none"}});
        fake->addService({{"name", "手沖"}, {"resource_mode", "auto"}});
        await(data->loadMeta());
        const auto gets = [this] { return cloud->count("GET /v1/schedules"); };
        auto first = data->loadAllSchedules();
        QVERIFY(data->loadingSchedules());
        await(data->loadAllSchedules()); // returns at once while one runs
        await(std::move(first));
        QCOMPARE(gets(), 3);
        // The revision goes up once per owner read, so views can fill in while the rest is still
        // loading.
        QCOMPARE(data->scheduleRevision()->value(), 3);
        QVERIFY(!data->loadingSchedules());
        await(data->loadAllSchedules());
        // Owners in the cache are not asked for again. Passing true below reads all three once
        // more, which makes 6.
        QCOMPARE(gets(), 3);
        await(data->loadAllSchedules(true));
        QCOMPARE(gets(), 6);
    }

    // Many owners are read a few at a time: a fifth read starts only when one of the first four
    // has its answer.
    void loadAllSchedulesKeepsFourInFlight()
    {
        const int owners = 9;
        for (int i = 0; i < owners; ++i)
            fake->addResource({{"name", "R" + std::to_string(i)}});
        await(data->loadMeta());
        // Each read is held under its own name, so the test decides when a place becomes free. The
        // names go to the reads in the order of arrival, so "s0" belongs to one of the first four.
        for (int i = 0; i < owners; ++i)
            cloud->script("GET /v1/schedules", FakeReply::ok({{"items", Json::array()}}).heldUntil("s" + QString::number(i)));
        const auto gets = [this] { return cloud->count("GET /v1/schedules"); };
        // Another read through the same server, answered only after what was sent before it arrived.
        const auto roundTrip = [this] { await(data->loadMeta()); };

        auto load = data->loadAllSchedules();
        QVERIFY(waitUntil([&] { return gets() == BookingStore::kScheduleReadsInFlight; }));
        // Seeing four requests does not prove that no fifth is on its way. After a full round
        // trip, one sent earlier would have been counted.
        roundTrip();
        QCOMPARE(gets(), BookingStore::kScheduleReadsInFlight);
        cloud->release("s0");
        QVERIFY(waitUntil([&] { return gets() == BookingStore::kScheduleReadsInFlight + 1; }));
        roundTrip();
        QCOMPARE(gets(), BookingStore::kScheduleReadsInFlight + 1);
        // Some of these names are released before their read has been sent. That read is then
        // answered without being held, and the load can run to its end.
        for (int i = 1; i < owners; ++i)
            cloud->release("s" + QString::number(i));
        await(std::move(load));
        QCOMPARE(gets(), owners);
        QCOMPARE(data->scheduleCache().size(), owners);
        QVERIFY(!data->loadingSchedules());
    }

    void scheduleOnResolvesTheCachedDay()
    {
        // The second weekly entry gives its `dow` as text and applies in December alone. The two
        // entries for the 14th contradict each other, one closed and one with hours.
        fake->setSchedule("shop", 0,
                          {{{"kind", "weekly"}, {"dow", 1}, {"start", "10:00"}, {"end", "18:00"}},
                           {{"kind", "weekly"}, {"dow", "1"}, {"start", "18:00"}, {"end", "20:00"}, {"valid_from", "2026-12-01"}, {"valid_to", "2026-12-31"}},
                           {{"kind", "date"}, {"date", "2026-12-14"}, {"closed", "1"}},
                           {{"kind", "date"}, {"date", "2026-12-14"}, {"start", "10:00"}, {"end", "12:00"}},
                           {{"kind", "date"}, {"date", "2026-12-21"}, {"start", "11:00"}, {"end", "13:00"}}});
        await(data->fetchSchedule(ScheduleOwner::shop, 0));
        // Reduces the result to the kind of day and its ranges as text. The day must be cached,
        // since the result is used without a check.
        const auto on = [this](int y, int m, int d) {
            const auto r = *data->scheduleOn(ScheduleOwner::shop, 0, day(y, m, d));
            return std::make_pair(r.first, range(r.second));
        };
        // A Monday in December has both weekly entries. They meet at 18:00 and are merged into one
        // range. The Mondays before and after December, checked next, have just the first entry.
        QCOMPARE(on(2026, 12, 7), std::make_pair(DayScheduleKind::weekly, QString("10:00–20:00")));
        QCOMPARE(on(2026, 11, 30), std::make_pair(DayScheduleKind::weekly, QString("10:00–18:00")));
        QCOMPARE(on(2027, 1, 4), std::make_pair(DayScheduleKind::weekly, QString("10:00–18:00")));
        // Closed wins over hours given for the same date. On the 21st the hours of that date
        // replace the weekly ones and are not added to them.
        QCOMPARE(on(2026, 12, 14), std::make_pair(DayScheduleKind::closed, QString()));
        QCOMPARE(on(2026, 12, 21), std::make_pair(DayScheduleKind::special, QString("11:00–13:00")));
        // A Tuesday, for which no entry exists: the schedule is known, and the day has no hours in
        // it.
        QCOMPARE(on(2026, 12, 8), std::make_pair(DayScheduleKind::none, QString()));
    }

    void deletingAResourceDropsItsSchedule()
    {
        const qint64 id = fake->addResource({{"name", "阿明"}});
        await(data->loadMeta());
        await(data->fetchSchedule(ScheduleOwner::resource, id));
        // A refused delete must leave both the resource and its cached hours, as the resource
        // still exists. The script serves the first delete, and the second one goes through.
        cloud->script("DELETE /v1/resources/" + QString::number(id), FakeReply::error(409, "in_use", "使用中"));
        QVERIFY(failureIs<ApiException>(awaitFailure(data->deleteResource(data->resources()[0]))));
        QVERIFY(data->cachedSchedule(ScheduleOwner::resource, id));
        await(data->deleteResource(data->resources()[0]));
        QVERIFY(!data->cachedSchedule(ScheduleOwner::resource, id));
        QVERIFY(data->resources().isEmpty());
    }
};

// Runs the tests with a core application, without a display. The generated moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBookingStore)
#include "tst_booking_store.moc"

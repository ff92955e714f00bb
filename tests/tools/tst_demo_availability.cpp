/*
 * Checks the free-time calculation at two levels, and the customer search beside it. The table
 * test and the resource test call freeSlots() on a small shop built in memory by shopWith(),
 * passing the current time in as seconds. The store test seeds the demo shop into a fake cloud and
 * asks the same kind of questions through BookingStore and HTTP. Instants are UTC, eight hours
 * behind the Taipei wall clock, while slot times and day keys are wall-clock text. The roster rows
 * run searchCustomers() on three fixed customers without a server.
 */
#include "demo_availability.h"
#include "models/booking/schedule_models.h"
#include "demo_bookings.h"
#include "demo_calendar.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_customer_search.h"
#include "manual_clock.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/booking/booking_store.h"
#include "workspace_json.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tovalia;
using namespace tovalia::test;
using namespace tovalia::demo;
using namespace tovalia::demo::demo_ids;

namespace {

constexpr qint64 kCut = 1;   // 60 minutes every 30, on staff 11 or 12
constexpr qint64 kClass = 2; // 120 minutes every hour, 8 seats, no resources

// Epoch seconds of a Taipei wall-clock time.
qint64 taipeiSecs(const QDate &day, const QString &time)
{
    // The wall time is first read as if it were UTC, then 28800 seconds come off: 10:00 in Taipei
    // becomes 02:00 UTC. A fixed offset is enough because Taipei keeps no daylight saving time.
    return QDateTime(day, QTime::fromString(time, u"HH:mm"), Qt::UTC).toSecsSinceEpoch() - 8 * 3600;
}

// One opening range in the schedule's JSON form. Day 1 is Monday, so the Tuesday used by the tests
// is 2.
Json weekly(int dow, const char *start, const char *end) { return {{"kind", "weekly"}, {"dow", dow}, {"start", start}, {"end", end}}; }

// A shop open Monday to Saturday 10:00–12:00 and 13:00–20:00, with two staff members and a class.
// `bookings` and `closures` are JSON lists; a booking's "start" and "end" are times of `day`.
AvailabilityShop shopWith(const QDate &day, const QString &bookings, const QString &closures)
{
    AvailabilityShop shop;
    shop.services.append(Service::fromJson({{"id", kCut}, {"name", "剪髮"}, {"duration_min", 60}, {"slot_interval_min", 30},
                                            {"resource_mode", "choose"}, {"resource_ids", {11, 12}}, {"max_quantity", 1}}));
    // A booking takes at most 4 people although the class seats 8; the two limits are tested apart
    // from each other.
    shop.services.append(Service::fromJson({{"id", kClass}, {"name", "烘豆課"}, {"duration_min", 120}, {"slot_interval_min", 60},
                                            {"resource_mode", "none"}, {"capacity", 8}, {"max_quantity", 4}}));
    shop.resources.append(Resource::fromJson({{"id", 11}, {"name", "阿哲"}, {"capacity", 1}, {"active", true}}));
    shop.resources.append(Resource::fromJson({{"id", 12}, {"name", "小雯"}, {"capacity", 1}, {"active", true}}));
    // Bound to staff 12, and long enough to turn the 60-minute cut into 90 minutes.
    shop.addons.append(Addon::fromJson({{"id", 21}, {"name", "延長 30 分鐘"}, {"duration_min", 30}, {"resource_ids", {12}}}));
    // With the clock at 09:00, an hour of notice still allows the 10:00 start.
    shop.settings = BookingSettings::fromJson({{"min_notice_minutes", 60}, {"max_days_ahead", 30}});
    // Two ranges a day leave a lunch gap from 12:00 to 13:00 that a booking may not cross. Sunday
    // gets no range and so is closed.
    Json hours = Json::array();
    for (int dow = 1; dow <= 6; ++dow) {
        hours.push_back(weekly(dow, "10:00", "12:00"));
        hours.push_back(weekly(dow, "13:00", "20:00"));
    }
    shop.shopHours = ScheduleDraft::fromItems(ScheduleItem::listFrom(hours));
    // Taken by value because the entry is completed below. Text that does not parse counts as an
    // empty list, which is how rows without bookings get through.
    for (Json b : asJsonList(parseJson(bookings.toUtf8()).value_or(Json::array()))) {
        b["start_at"] = taipeiSecs(day, jsonString(member(b, "start")));
        b["end_at"] = taipeiSecs(day, jsonString(member(b, "end")));
        // Defaults keep the rows short: a booking is a confirmed cut unless the row says
        // otherwise.
        if (!b.contains("service_id"))
            b["service_id"] = kCut;
        if (!b.contains("status"))
            b["status"] = "confirmed";
        shop.bookings.append(Booking::fromJson(b));
    }
    for (const Json &c : asJsonList(parseJson(closures.toUtf8()).value_or(Json::array())))
        shop.closures.append(Closure::fromJson(c));
    return shop;
}

// Keeps the order of the list, so comparing the result checks the sorting of the slots as well as
// their times.
QStringList timesOf(const QList<AvailabilitySlot> &free)
{
    QStringList times;
    for (const AvailabilitySlot &s : free)
        times.append(s.time);
    return times;
}

// The result points into the caller's list and is good only as long as that list lives unchanged.
// It is null when the time is not offered, which the tests use to assert absence.
const AvailabilitySlot *slotAt(const QList<AvailabilitySlot> &free, const QString &time)
{
    for (const AvailabilitySlot &s : free)
        if (s.time == time)
            return &s;
    return nullptr;
}

// The same shift as taipeiSecs(), for callers that need a QDateTime to set the clock.
QDateTime at(const QDate &day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute), Qt::UTC).addSecs(-8 * 3600); }

} // namespace

// The demo shop's free times, computed from its schedule, closures and bookings, and its roster
// search.
class TestDemoAvailability : public QObject, SignedInFixture {
    Q_OBJECT

    // Tuesday 2025-12-09; the clock stands at 09:00 that morning in Taipei.
    const QDate tuesday = QDate(2025, 12, 9);

private Q_SLOTS:
    // Every row gives the complete expected list, so a time too many fails just like a missing
    // one. The clock is set on the Tuesday even when the row asks about another day.
    void rules_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("nowTime"); // on the Tuesday
        QTest::addColumn<qint64>("service");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("bookings");
        QTest::addColumn<QString>("closures");
        QTest::addColumn<QString>("times"); // the whole list, blank-separated
        const QString none;
        const QString day = tuesday.toString(Qt::ISODate);
        // An hour's cut at half-hour steps: 11:00 is the last morning start, as 11:30 would run
        // into lunch, and 19:00 the last of the day, as it ends at 20:00. That makes 3 starts in
        // the morning and 13 after lunch.
        const QString fullDay = u"10:00 10:30 11:00 13:00 13:30 14:00 14:30 15:00 15:30 16:00 16:30 17:00 17:30 18:00 18:30 19:00"_s;

        QTest::newRow("open day: a start every half hour, each booking inside one range")
            << tuesday << "09:00" << kCut << qint64(1) << none << none << fullDay;
        QTest::newRow("sunday is closed") << tuesday.addDays(5) << "09:00" << kCut << qint64(1) << none << none << "";
        // The day before is a Monday, when the shop is open, so being past is what empties the
        // list.
        QTest::newRow("past day") << tuesday.addDays(-1) << "09:00" << kCut << qint64(1) << none << none << "";
        // One day over the 30 allowed. It falls on a Friday, so the shop's hours are not what
        // empties the list.
        QTest::newRow("beyond the days ahead") << tuesday.addDays(31) << "09:00" << kCut << qint64(1) << none << none << "";
        // 12:10 plus 60 minutes of notice is 13:10; the next step of the half-hour grid is 13:30.
        QTest::newRow("minimum notice today")
            << tuesday << "12:10" << kCut << qint64(1) << none << none
            << "13:30 14:00 14:30 15:00 15:30 16:00 16:30 17:00 17:30 18:00 18:30 19:00";
        // A start disappears when no staff member is left for it, here 13:00 and 13:30. Bookings
        // that merely touch do not collide: 11:00 ends before 12:30, and 14:00 starts as both
        // bookings end.
        QTest::newRow("both staff booked at 13:00")
            << tuesday << "09:00" << kCut << qint64(1)
            << R"([{"resource_id":11,"start":"13:00","end":"14:00"},{"resource_id":12,"start":"12:30","end":"14:00"}])"
            << none << u"10:00 10:30 11:00 14:00 14:30 15:00 15:30 16:00 16:30 17:00 17:30 18:00 18:30 19:00"_s;
        // The same hour as above is taken on paper for both, but neither a cancelled nor a
        // rejected booking holds it.
        QTest::newRow("cancelled bookings free their time")
            << tuesday << "09:00" << kCut << qint64(1)
            << R"([{"resource_id":11,"start":"13:00","end":"14:00","status":"cancelled"},{"resource_id":12,"start":"13:00","end":"14:00","status":"rejected"}])"
            << none << fullDay;
        // Null times mean the whole day, and a null resource means the whole shop.
        QTest::newRow("whole-day shop closure")
            << tuesday << "09:00" << kCut << qint64(1) << none
            << u"[{\"date\":\"%1\",\"start\":null,\"end\":null,\"resource_id\":null,\"note\":\"年假\"}]"_s.arg(day) << "";
        // The closed range works like a booking of everyone: 16:00 is offered again because it
        // starts as the closure ends.
        QTest::newRow("shop closed 13:00–16:00")
            << tuesday << "09:00" << kCut << qint64(1) << none
            << u"[{\"date\":\"%1\",\"start\":\"13:00\",\"end\":\"16:00\",\"resource_id\":null}]"_s.arg(day)
            << u"10:00 10:30 11:00 16:00 16:30 17:00 17:30 18:00 18:30 19:00"_s;
        // This closure is dated the day after the one asked about, so it must not matter.
        QTest::newRow("a closure of another day") << tuesday << "09:00" << kCut << qint64(1) << none
                                                  << R"([{"date":"2025-12-10","resource_id":null}])" << fullDay;
        // 10:00 fills the morning exactly; 11:00 would last until 13:00, across lunch. 18:00 ends
        // at closing, 19:00 would not.
        QTest::newRow("two hours near closing and across lunch")
            << tuesday << "09:00" << kClass << qint64(1) << none << none << "10:00 13:00 14:00 15:00 16:00 17:00 18:00";
        // Two seats are left from 14:00 to 16:00, too few for 3. The 120-minute starts at 13:00,
        // 14:00 and 15:00 overlap that time and drop out, while 16:00 begins after it.
        QTest::newRow("seats: 6 of 8 taken, 3 asked")
            << tuesday << "09:00" << kClass << qint64(3)
            << R"([{"service_id":2,"quantity":6,"start":"14:00","end":"16:00"}])" << none << "10:00 16:00 17:00 18:00";
        // All 8 seats are free, but 5 is over the limit of 4 per booking, so the whole day is
        // empty.
        QTest::newRow("more people than a booking takes") << tuesday << "09:00" << kClass << qint64(5) << none << none << "";
    }

    void rules()
    {
        QFETCH(QDate, day);
        QFETCH(QString, nowTime);
        QFETCH(qint64, service);
        QFETCH(qint64, quantity);
        QFETCH(QString, bookings);
        QFETCH(QString, closures);
        QFETCH(QString, times);
        // nowTime is read on the Tuesday, not on the day asked about; otherwise the rows for past
        // and distant days would lose their meaning.
        clock.set(QDateTime::fromSecsSinceEpoch(taipeiSecs(tuesday, nowTime), Qt::UTC));
        AvailabilityAsk ask;
        ask.serviceId = service;
        ask.quantity = quantity;
        const QList<AvailabilitySlot> free = freeSlots(shopWith(day, bookings, closures), ask, day, clock.now().toSecsSinceEpoch());
        // A day without free times joins to an empty string, which is what the closed rows expect.
        QCOMPARE(timesOf(free).join(u' '), times);
    }

    // Which resources a time lists, and how many places are left.
    void resourcesAndRemaining()
    {
        clock.set(at(tuesday, 9));
        const qint64 now = clock.now().toSecsSinceEpoch();
        const QString closures = u"[{\"date\":\"%1\",\"start\":\"16:00\",\"end\":\"17:00\",\"resource_id\":12,\"note\":\"休假\"}]"_s
                                     .arg(tuesday.toString(Qt::ISODate));
        AvailabilityShop shop = shopWith(tuesday, R"([{"resource_id":11,"start":"10:00","end":"11:00"}])", closures);
        // Own hours replace the shop's for 小雯 on this day. 阿哲 has no entry here and follows the
        // shop's hours.
        shop.resourceHours.insert(12, ScheduleDraft::fromItems(ScheduleItem::listFrom(Json::array({weekly(2, "13:00", "20:00")}))));
        AvailabilityAsk ask;
        ask.serviceId = kCut;
        QList<AvailabilitySlot> free = freeSlots(shop, ask, tuesday, now);
        QVERIFY(!slotAt(free, u"10:00"_s) && !slotAt(free, u"10:30"_s)); // 阿哲 booked, 小雯 starts at 13:00
        // 阿哲 is free again as his booking ends at 11:00, and 小雯 has not started yet.
        QCOMPARE(slotAt(free, u"11:00"_s)->resourceIds, QList<qint64>{11});
        QCOMPARE(slotAt(free, u"13:00"_s)->resourceIds, (QList<qint64>{11, 12}));
        // One place for each of the two staff members who are free, as both have a capacity of 1.
        QCOMPARE(slotAt(free, u"13:00"_s)->remaining, 2);
        // A cut from 15:30 lasts until 16:30 and would reach into her leave, so just 阿哲 is listed.
        QCOMPARE(slotAt(free, u"15:30"_s)->resourceIds, QList<qint64>{11}); // 小雯's leave from 16:00
        QCOMPARE(slotAt(free, u"15:30"_s)->remaining, 1);

        // Asking for one person narrows the day to her hours: it opens at 13:00, loses the starts
        // that touch her leave and has 17:00 again when the leave ends.
        ask.resourceId = 12;
        free = freeSlots(shop, ask, tuesday, now);
        QCOMPARE(timesOf(free).first(), u"13:00"_s);
        QVERIFY(!slotAt(free, u"15:30"_s) && slotAt(free, u"17:00"_s));

        // An add-on only 小雯 does, 30 minutes longer: 阿哲 drops out and 19:00 no longer fits.
        ask.resourceId.reset();
        ask.addonIds = {21};
        free = freeSlots(shop, ask, tuesday, now);
        for (const AvailabilitySlot &s : free)
            QCOMPARE(s.resourceIds, QList<qint64>{12});
        // The cut takes 60 + 30 = 90 minutes now, so a start at 18:30 ends exactly at closing.
        QCOMPARE(timesOf(free).last(), u"18:30"_s);
        QVERIFY(!slotAt(free, u"19:00"_s));

        // The class shows the seats left.
        ask = AvailabilityAsk{};
        // The question was reset as a whole, so neither the add-on nor the person carries over to
        // the class.
        ask.serviceId = kClass;
        // The pointer reaches into a temporary list, which lives until this comparison is
        // finished; it must not be stored.
        QCOMPARE(slotAt(freeSlots(shop, ask, tuesday, now), u"13:00"_s)->remaining, 8);
        QVERIFY(freeSlots(shop, ask, tuesday, now).first().resourceIds.isEmpty());
    }

    // The demo shop through the console's booking store: the month's day counts and a day's times
    // follow its schedule, closures and bookings.
    void demoShopThroughTheStore()
    {
        QVERIFY(startAccountServer());
        FakeCloudService cloud;
        // The cloud reads the fixture's clock, so the seeded bookings and the answers agree on
        // what "now" is. It is set before the seeding below asks for it.
        cloud.nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        QVERIFY(cloud.start());
        serveDemoBookings(cloud, cloud.nowSecs());
        seedDemoCalendar(cloud, cloud.nowSecs());
        serveDemoAvailability(cloud);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud.baseUrl().toString())}), "ws-1");
        startAuthController();
        // These locals point to one another in a chain and are destroyed in reverse order, the
        // store first and the cloud after its clients.
        WorkspaceController ws(auth.get(), &nam, &clock);
        await(ws.load());
        WorkerApi api(&ws, &nam);
        BookingStore data(&ws, &api);
        await(data.loadMeta());

        // The fixture's clock: Saturday 2025-12-06, 13:46 in Taipei.
        const QDateTime today(QDate(2025, 12, 6), QTime(0, 0), Qt::UTC);
        // Dates in a query are calendar days stamped as midnight UTC, without the eight-hour shift
        // that at() applies to instants.
        SlotQuery q;
        q.serviceId = kPourOver;
        q.resourceId = kStaffA;
        q.variantId = kOnePerson;
        q.date = today;
        q.lastDay = QDateTime(QDate(2025, 12, 31), QTime(0, 0), Qt::UTC);
        const QMap<QString, qint64> days = await(data.availabilityDays(q));
        // The 6th to the 31st, both included. As value() also gives 0 for a missing key, this size
        // is what shows that days without free times are listed too.
        QCOMPARE(days.size(), 26);
        QVERIFY(days.value(u"2025-12-07"_s) > 0); // December Sundays open 10:00–17:00
        QCOMPARE(days.value(u"2025-12-11"_s), 0); // closed in the shop's schedule
        QCOMPARE(days.value(u"2025-12-15"_s), 0); // 員工旅遊
        QCOMPARE(days.value(u"2025-12-09"_s), 0); // the shop's whole-day closure
        QVERIFY(days.value(u"2025-12-08"_s) > 0);

        // Monday, 阿哲: bookings start a quarter of an hour after the 10:00 opening, so the hour
        // before the pending 11:00–12:00 is too short; he is away 14:00–16:00, 16:30–17:30 is
        // held, and bookings end half an hour before the 20:00 closing.
        q.date = QDateTime(QDate(2025, 12, 8), QTime(0, 0), Qt::UTC);
        // 13:00 fits because it ends as his absence begins at 14:00; 16:00 would run into the hold
        // at 16:30. 17:30 starts as the hold ends, and 18:30 ends at 19:30, the latest end
        // allowed.
        QCOMPARE(timesOf(await(data.availability(q))), (QStringList{"13:00", "17:30", "18:00", "18:30"}));

        // Wednesday, the shop's afternoon closure 14:00–16:00: no start of 阿哲's hour runs into it.
        q.date = QDateTime(QDate(2025, 12, 10), QTime(0, 0), Qt::UTC);
        // An hour starting at 13:00 ends at minute 840, exactly 14:00, and passes; 13:30 would
        // fail. From 16:00 on, starts are fine again. A failure prints the offending time.
        for (const AvailabilitySlot &s : await(data.availability(q)))
            QVERIFY2(s.minutes() + 60 <= 14 * 60 || s.minutes() >= 16 * 60, qPrintable(s.time));

        // 小雯 works afternoons only: no morning time of 拉花課程 lists her.
        SlotQuery latte;
        latte.serviceId = kLatteArt;
        latte.date = q.date;
        // No person is asked for, so a morning time may still appear with someone else; it just
        // must not list her.
        for (const AvailabilitySlot &s : await(data.availability(latte)))
            QVERIFY2(s.minutes() >= 13 * 60 || !s.resourceIds.contains(kStaffB), qPrintable(s.time));

        // The class has 8 seats: today's booking of 3 at 15:00 leaves 5 or fewer.
        SlotQuery roasting;
        roasting.serviceId = kRoastingClass;
        roasting.date = today;
        // Kept in a variable because the pointer found next refers into this list.
        const QList<AvailabilitySlot> classes = await(data.availability(roasting));
        const AvailabilitySlot *afternoon = slotAt(classes, u"15:00"_s);
        QVERIFY(afternoon);
        // 8 - 3 = 5 is the upper bound and not an exact value, so that further bookings in the
        // demo data may take seats.
        QVERIFY(afternoon->remaining >= 1 && afternoon->remaining <= 5 && afternoon->resourceIds.isEmpty());

        // A booking of a deleted service can still be moved: its service is known by the booking.
        SlotQuery retired;
        retired.serviceId = 99;
        retired.date = q.date;
        QVERIFY(!await(data.availability(retired)).isEmpty());

        // A malformed question is refused; an unknown service is not found.
        const QueryPairs malformed{{u"service_id"_s, u"x"_s}, {u"date"_s, u"2025-12-08"_s}};
        // The date is the open Monday from above in both questions, so service_id alone decides.
        // They go through the API client directly, as a SlotQuery holds a number and could not
        // carry "x".
        const QueryPairs unknown{{u"service_id"_s, u"98"_s}, {u"date"_s, u"2025-12-08"_s}};
        QVERIFY(awaitFailure(api.get(u"/v1/availability"_s, malformed)));
        QVERIFY(awaitFailure(api.get(u"/v1/availability"_s, unknown)));

        // The open-slots push offers the day's services with free times.
        const QList<OpenSlotService> open = await(data.fetchOpenSlots(q.date, std::nullopt));
        // On this Wednesday an hour from 13:00 ends just as the afternoon closure begins, so it
        // has to be among the offered times.
        QVERIFY(std::any_of(open.begin(), open.end(), [](const OpenSlotService &s) {
            return s.serviceId == kPourOver && s.variantName == u"1 位" && s.times.contains(u"13:00"_s);
        }));

        // The roster search: name, LINE name, phone digits.
        const auto names = [&data](const QString &text) {
            QStringList out;
            for (const CustomerLite &c : await(data.searchCustomers(text)))
                out.append(c.name);
            return out;
        };
        QCOMPARE(names(QString()).size(), 20);
        QCOMPARE(names(u"陳小姐"_s), QStringList{u"陳小姐"_s});
        // The match is on the LINE name while the result shows the customer's own name, hence the
        // different text.
        QCOMPARE(names(u"amy"_s), QStringList{u"吳小姐"_s});
        QCOMPARE(names(u"0912345678"_s), QStringList{u"王先生"_s});
        // The country code stands for the leading 0 and the separators are dropped, so this reads
        // as 0912345, the start of the number above.
        QCOMPARE(names(u"+886 912-345"_s), QStringList{u"王先生"_s});
        QVERIFY(names(u"沒有這個人"_s).isEmpty());
        stopAccountServer();
    }

    // The total counts the matches before the limit cuts the page: the row with limit 2 lists two
    // names and still reports 3. Order follows the fields of the customers in rosterSearch(), last
    // visits 400, 300 and 100 for "recent" and 9, 4 and 1 visits for "visits".
    void rosterSearch_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("total");
        QTest::newRow("recent first") << "" << "recent" << qint64(20) << QStringList{"阿游", "林先生", "王小美"} << qint64(3);
        QTest::newRow("unknown order reads recent") << "" << "odd" << qint64(2) << QStringList{"阿游", "林先生"} << qint64(3);
        QTest::newRow("by visits") << "" << "visits" << qint64(20) << QStringList{"林先生", "王小美", "阿游"} << qint64(3);
        QTest::newRow("by name") << "" << "name" << qint64(1) << QStringList{"林先生"} << qint64(3);
        QTest::newRow("phone digits") << "0912345" << "recent" << qint64(20) << QStringList{"王小美"} << qint64(1);
        // Finds the number stored as "+886 933 111 222", while the row above finds one stored with
        // hyphens.
        QTest::newRow("phone with the country code") << "+886 933" << "recent" << qint64(20) << QStringList{"林先生"} << qint64(1);
        QTest::newRow("LINE name, any case") << "AMY" << "recent" << qint64(20) << QStringList{"王小美"} << qint64(1);
        QTest::newRow("display name of a customer without a name") << "阿游" << "recent" << qint64(20) << QStringList{"阿游"} << qint64(1);
        // The digits 0912 do occur in a stored number, but the letter turns the text into a name
        // search, which finds nothing.
        QTest::newRow("digits in a name are no phone") << "0912a" << "recent" << qint64(20) << QStringList{} << qint64(0);
    }

    void rosterSearch()
    {
        QFETCH(QString, q);
        QFETCH(QString, sort);
        QFETCH(qint64, limit);
        const Json customers = Json::array({
            Json{{"id", 1}, {"name", "王小美"}, {"display_name", "Amy"}, {"phone", "0912-345-678"}, {"visit_count", 4},
                 {"last_visit_at", 100}},
            Json{{"id", 2}, {"name", "林先生"}, {"phone", "+886 933 111 222"}, {"visit_count", 9}, {"last_visit_at", 300}},
            Json{{"id", 3}, {"name", ""}, {"display_name", "阿游"}, {"visit_count", 1}, {"last_visit_at", 400}},
        });
        const Json page = searchCustomers(customers, CustomerSearch{q, sort, limit, 0});
        QStringList names;
        // label() is needed because the third customer has an empty name and is shown by the
        // display name.
        for (const Json &c : member(page, "items"))
            names.append(CustomerLite::fromJson(c).label());
        // QTEST compares with the column of this name in the current row, so the expected values
        // are not fetched above.
        QTEST(names, "names");
        // A missing total becomes -1 and so cannot pass for the 0 expected by the last row.
        QTEST(jsonIntegerPart(member(page, "total")).value_or(-1), "total");
    }
};

QTEST_MAIN(TestDemoAvailability)
#include "tst_demo_availability.moc"

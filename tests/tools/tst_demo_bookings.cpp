/*
 * Seeds a fake cloud with the demo shop's bookings and calendar at a fixed moment, then checks
 * what the console's booking store reads back. The init slot starts the servers, seeds the data,
 * signs in and loads the store's meta data; the tests then fetch bookings, closures, schedules and
 * waitlist entries through that store. Because the seeding and the cloud share the fixture's
 * clock, the expected dates can be written out in full. Days and booking times are the shop's
 * wall-clock times stored in UTC values, so the two compare directly without a time zone
 * conversion.
 */
#include "demo_bookings.h"
#include "models/booking/schedule_models.h"
#include "demo_calendar.h"
#include "demo_data.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/booking/booking_store.h"
#include "models/catalogue/addon_logic.h"
#include "models/schedule/closure_groups.h"
#include "models/schedule/waitlist_logic.h"
#include "workspace_json.h"

#include <QMap>
#include <QNetworkReply>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tovalia;
using namespace tovalia::test;
using namespace tovalia::demo::demo_ids;

namespace {

// Midnight of a shop day, marked as UTC although it stands for local time. Adding seconds gives a
// wall-clock time: 14 * 3600 on top of 7 December reads 14:00 that day.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// Joins the labels with one space, as in "10:00–12:00 13:00–20:00". An empty list gives an empty
// string, which is what the closed day's row expects.
QString ranges(const QList<TimeRange> &list)
{
    QStringList labels;
    for (const TimeRange &r : list)
        labels.append(r.label());
    return labels.join(u' ');
}

} // namespace

// The main demo shop's bookings as the console's booking store reads them.
class TestDemoBookings : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // ws is built on the fixture's auth, api on ws, and data on both ws and api, all through raw
    // pointers.
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<BookingStore> data;
    // The fixture's clock: Saturday 2025-12-06, 13:46 in Taipei.
    const QDateTime today = day(2025, 12, 6);

private Q_SLOTS:
    // The order matters: the clock is connected before seeding, the cloud is running before its
    // address goes into the remembered workspace, and the sign-in is remembered before the auth
    // controller starts, so no login step is needed.
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        QVERIFY(cloud->start());
        // Both calls get the same moment, so the calendar's entries and the bookings are laid out
        // around one and the same today.
        demo::serveDemoBookings(*cloud, cloud->nowSecs());
        demo::seedDemoCalendar(*cloud, cloud->nowSecs());
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        data = std::make_unique<BookingStore>(ws.get(), api.get());
        await(data->loadMeta());
    }

    void cleanup()
    {
        // Goes from the last user to the first: the store, its client, the workspace, then the
        // cloud they talked to and at last the account server.
        data.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void catalogueOfACafe()
    {
        QCOMPARE(data->shopName(), "小島咖啡");
        const auto pourOver = data->serviceById(kPourOver);
        QVERIFY(pourOver && pourOver->variants.size() == 2 && !pourOver->addonIds.isEmpty());
        // Per-staff pricing: 阿哲 a price, 小雯 minutes; a second service sold in three variants.
        QCOMPARE(pourOver->staffAdjust.value(kStaffA), (StaffAdjust{100, 0}));
        // The first number is the price and the second the minutes: {100, 0} changes the price
        // alone, {0, 15} the duration alone.
        QCOMPARE(pourOver->staffAdjust.value(kStaffB), (StaffAdjust{0, 15}));
        const auto latte = data->serviceById(kLatteArt);
        QVERIFY(latte);
        QStringList latteVariants;
        for (const ServiceVariant &v : latte->variants) {
            // A variant without a problem gives an empty result, hence the negation.
            QVERIFY(!v.validate());
            latteVariants.append(v.name);
        }
        QCOMPARE(latteVariants, (QStringList{u"愛心"_s, u"鬱金香"_s, u"天鵝"_s}));
        const auto roasting = data->serviceById(kRoastingClass);
        // A class without any resource is limited by its capacity alone, here 8 places.
        QVERIFY(roasting && roasting->resourceMode == ResourceMode::none && roasting->capacity == 8);
        const auto room = data->resourceById(kRoom);
        QVERIFY(room && room->type == ResourceType::room);
        // The store lists resources that are switched off too, so code going through resources()
        // has to look at the active flag itself.
        QVERIFY(std::any_of(data->resources().begin(), data->resources().end(), [](const Resource &r) { return !r.active; }));
        // Waited for separately: the end of loadMeta in init is not taken as a sign that the
        // add-ons have arrived, and the lookups below need them.
        QTRY_VERIFY(data->addonsLoaded());
        for (qint64 id : pourOver->addonIds)
            QVERIFY(data->addonById(id));

        QStringList questions;
        for (const BookingFormField &f : data->fields())
            questions.append(f.label);
        // Fixes the order of the questions as well as their labels; the checks below address them
        // by index, so a question added in the middle shifts them all.
        QCOMPARE(questions, QStringList({"生日", "過敏或注意事項", "從哪裡得知本店", "喜歡的烘焙度", "每週喝幾杯咖啡", "座位安排"}));
        QCOMPARE(data->fields()[0].type, FormFieldType::date);
        QCOMPARE(data->fields()[0].saveToCustomer, SaveToCustomer::birthday);
        QCOMPARE(data->fields()[1].type, FormFieldType::textarea);
        QCOMPARE(data->fields()[2].type, FormFieldType::select);
        // Two answers are kept with the customer as custom fields: a choice and a number.
        QCOMPARE(data->fields()[3].type, FormFieldType::select);
        QCOMPARE(data->fields()[3].saveToCustomer, SaveToCustomer::field);
        QCOMPARE(data->fields()[4].type, FormFieldType::number);
        QCOMPARE(data->fields()[4].saveToCustomer, SaveToCustomer::field);
        QCOMPARE(data->fields()[2].options.size(), 8);
        QVERIFY(data->fields()[2].required);
        // One question is filled in by the staff only.
        QVERIFY(!data->fields()[5].askInLine);
        // Each service's choice of questions: all of them, some, or none.
        const auto party = data->serviceById(kPrivateRoom);
        // A list that is present but empty means no questions at all, which differs from having no
        // list. That is why the pointer-like check comes before isEmpty.
        QVERIFY(party && party->formFieldKeys && party->formFieldKeys->isEmpty());
        // A missing list is read as an empty one here, so it fails the comparison with 2.
        QCOMPARE(data->serviceById(kRoastingClass)->formFieldKeys.value_or(QStringList()).size(), 2);
        QVERIFY(validateBookingForm(data->fields()).isEmpty());
    }

    // Bookings over the week before and after today: every status, LINE bookings the customer
    // confirmed, bookings with add-ons and with answers, and no resource booked twice at once but
    // for the calendar's one overlap.
    void twoWeeksOfBookings()
    {
        // The window runs from 29 November to 13 December, and the date check in the loop accepts
        // both end days.
        const QList<Booking> bookings = await(data->fetchBookings(today.addDays(-7), today.addDays(7)));
        QVERIFY(bookings.size() >= 38);
        QSet<QString> statuses;
        bool confirmedOnLine = false, withExtras = false, withAnswers = false;
        for (const Booking &b : bookings) {
            statuses.insert(b.status);
            confirmedOnLine = confirmedOnLine || (b.fromLine() && b.customerConfirmedAt);
            withExtras = withExtras || b.hasExtras();
            withAnswers = withAnswers || !b.answers(data->fields()).isEmpty();
            const auto service = data->serviceById(b.serviceId);
            // The service of this one booking no longer exists, so the name stored in the booking
            // is all there is to show. For the rest, the stored name has to agree with the
            // catalogue.
            if (b.id == kServiceGoneBooking)
                QVERIFY(!service && !b.serviceName.isEmpty());
            else
                QVERIFY2(service && service->name == b.serviceName, qPrintable(b.serviceName));
            QVERIFY(b.endAt > b.startAt);
            const QDateTime start = b.start();
            QVERIFY(start.date() >= today.addDays(-7).date() && start.date() <= today.addDays(7).date());
        }
        for (const char *s : {"held", "pending", "confirmed", "checked_in", "completed", "cancelled", "rejected",
                              "expired", "no_show"})
            QVERIFY2(statuses.contains(QString::fromLatin1(s)), s);
        QVERIFY(confirmedOnLine);
        QVERIFY(withExtras);
        QVERIFY(withAnswers);

        // Asking for a.id < b.id takes a pair once and never a booking with itself. Touching is
        // allowed: one ending at 14:00 and another starting at 14:00 pass through the "<=". The
        // exemption is tested on b, the larger id of the pair, so pairs in which kOverlapSecond is
        // the smaller one are still checked.
        for (const Booking &a : bookings)
            for (const Booking &b : bookings)
                if (a.id < b.id && a.resourceId && a.resourceId == b.resourceId && BookingStatus::isOccupying(a.status) &&
                    BookingStatus::isOccupying(b.status) && b.id != kOverlapSecond)
                    QVERIFY2(a.endAt <= b.startAt || b.endAt <= a.startAt, qPrintable(QStringLiteral("%1 %2").arg(a.id).arg(b.id)));
    }

    void todaysPageHasItsDay()
    {
        // Today: one cancelled, one under way at the fixture's 13:46, one done; waiting ones later
        // today and tomorrow, and next week's from the calendar's data.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(clock.now().toSecsSinceEpoch() + 8 * 3600, Qt::UTC);
        // Picks five consecutive ids and the first one of next week out of the bookings fetched,
        // since other seeded bookings fall into the same days.
        QMap<qint64, Booking> mine;
        for (const Booking &b : await(data->fetchBookings(today, today.addDays(7))))
            if ((b.id >= kFirstTodayBooking && b.id < kFirstTodayBooking + 5) || b.id == kFirstNextWeek)
                mine.insert(b.id, b);
        // Has to come before the lookups: operator[] on a QMap inserts an empty booking for a
        // missing id instead of failing.
        QCOMPARE(mine.size(), 6);
        QCOMPARE(mine[kFirstTodayBooking].status, u"cancelled"_s);
        const Booking &underWay = mine[kFirstTodayBooking + 1];
        QCOMPARE(underWay.status, u"checked_in"_s);
        // The start belongs to the booking and the end does not. The value now is 05:46 UTC plus 8
        // hours, so it reads 13:46 like the booking's own times.
        QVERIFY(underWay.start() <= now && underWay.end() > now);
        QCOMPARE(mine[kFirstTodayBooking + 2].status, u"completed"_s);
        // The first one waits today, 6 December, and the second tomorrow, 7 December.
        for (int i = 0; i < 2; ++i) {
            const Booking &waiting = mine[kFirstTodayBooking + 3 + i];
            QCOMPARE(waiting.status, u"pending"_s);
            QCOMPARE(waiting.start().date(), today.addDays(i).date());
        }
        QCOMPARE(mine[kFirstNextWeek].status, u"pending"_s);
        // Later than 7 December, so it cannot be mistaken for tomorrow's waiting booking.
        QVERIFY(mine[kFirstNextWeek].start().date() > today.addDays(1).date());
        QVERIFY(mine[kFirstTodayBooking + 3].start() > now);
    }

    // One row is one owner and one date. Qt Test runs init and cleanup around each row, so no row
    // sees schedules loaded by another.
    void openingHoursResolve_data()
    {
        QTest::addColumn<ScheduleOwner>("owner");
        QTest::addColumn<qint64>("ownerId");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<DayScheduleKind>("kind");
        QTest::addColumn<QString>("hours");
        // A midday break shows as two ranges. The shop itself has no id of its own, so its rows
        // pass 0.
        QTest::newRow("shop monday") << ScheduleOwner::shop << qint64(0) << day(2025, 12, 8) << DayScheduleKind::weekly
                                     << "10:00–12:00 13:00–20:00";
        // Closes at 22:00, two hours later than the Monday above.
        QTest::newRow("shop december friday")
            << ScheduleOwner::shop << qint64(0) << day(2025, 12, 12) << DayScheduleKind::weekly << "10:00–12:00 13:00–22:00";
        QTest::newRow("shop december sunday")
            << ScheduleOwner::shop << qint64(0) << day(2025, 12, 7) << DayScheduleKind::weekly << "10:00–17:00";
        // Five days after 6 December is Thursday the 11th. It is closed by the schedule itself,
        // not by a closure entry, so the kind is closed and the list of hours is empty.
        QTest::newRow("shop closed day") << ScheduleOwner::shop << qint64(0) << today.addDays(5) << DayScheduleKind::closed << "";
        // Weekly hours are expected here although shopClosuresThisWeek finds the whole shop closed
        // on this very date. Closures come from fetchClosures, which this test does not call.
        QTest::newRow("staff afternoons") << ScheduleOwner::resource << kStaffB << day(2025, 12, 9) << DayScheduleKind::weekly
                                          << "13:00–20:00";
        QTest::newRow("class saturday") << ScheduleOwner::service << kRoastingClass << day(2025, 12, 13)
                                        << DayScheduleKind::weekly << "10:00–12:00 15:00–17:00";
    }

    void openingHoursResolve()
    {
        QFETCH(ScheduleOwner, owner);
        QFETCH(qint64, ownerId);
        QFETCH(QDateTime, date);
        // Must finish before scheduleOn, which answers at once from what the store holds. The rows
        // about the shop fetch its schedule in a further step.
        await(data->loadAllSchedules());
        if (owner == ScheduleOwner::shop)
            await(data->fetchSchedule(owner, 0));
        const auto resolved = data->scheduleOn(owner, ownerId, date);
        // The result can be empty, so this check protects the two reads below. Its first half is
        // the kind of day, its second half the opening ranges.
        QVERIFY(resolved);
        QTEST(resolved->first, "kind");
        QTEST(ranges(resolved->second), "hours");
    }

    void customersClosuresAndWaitlist()
    {
        const QList<CustomerLite> customers = await(data->searchCustomers(QString()));
        QCOMPARE(customers.size(), 20);
        QVERIFY(std::any_of(customers.begin(), customers.end(), [](const CustomerLite &c) { return c.hasLine(); }));
        QVERIFY(std::any_of(customers.begin(), customers.end(), [](const CustomerLite &c) { return c.blocked; }));
        const QList<Closure> closures = await(data->fetchClosures(today.addDays(-7), today.addDays(14)));
        // Without a resource the closure is for the whole shop, and without a start time it is for
        // the whole day. The next check wants the opposite: one resource for part of a day.
        QVERIFY(std::any_of(closures.begin(), closures.end(), [](const Closure &c) { return !c.resourceId && !c.start; }));
        QVERIFY(std::any_of(closures.begin(), closures.end(), [](const Closure &c) { return c.resourceId && c.start; }));
        // A few weeks ahead, three whole-shop days with one note make one run of the closures card.
        const QList<Closure> later = await(data->fetchClosures(today.addDays(15), today.addDays(60)));
        // The window fetched for this begins on 21 December, one day after the previous one ends,
        // so the closures already looked at cannot take part in a run.
        const QList<ClosureGroup> runs = ClosureGroup::build(later);
        QVERIFY(std::any_of(runs.begin(), runs.end(), [](const ClosureGroup &g) {
            return g.size() == 3 && !g.first().resourceId && isWholeDay(g.first()) && g.first().note == u"冬季盤點"_s;
        }));
        const QList<WaitlistEntry> waiting = await(data->fetchWaitlist());
        QVERIFY(std::count_if(waiting.begin(), waiting.end(), [](const WaitlistEntry &e) { return WaitlistStatus::open(e.status); }) >= 2);
    }

    void addonsAndWaitlistToShow()
    {
        QTRY_VERIFY(data->addonsLoaded());
        // A paused add-on, one limited to two of the staff, and a service whose name an add-on
        // already has, so that the import shows why it cannot be taken.
        QVERIFY(std::any_of(data->addons().begin(), data->addons().end(), [](const Addon &a) { return !a.active; }));
        QVERIFY(std::any_of(data->addons().begin(), data->addons().end(), [](const Addon &a) { return a.resourceIds.size() == 2; }));
        const QList<AddonCandidate> candidates = buildAddonCandidates(data->services(), std::nullopt);
        // The problem is an optional text: filled in, it says why the service cannot be imported;
        // empty, it can. The check after this one wants at least two of the latter, so the import
        // also has something to offer.
        QVERIFY(std::any_of(candidates.begin(), candidates.end(), [this](const AddonCandidate &c) {
            return addonCandidateProblem(c, data->addons()) == u"已有同名的加選項目"_s;
        }));
        QVERIFY(std::count_if(candidates.begin(), candidates.end(),
                              [this](const AddonCandidate &c) { return !addonCandidateProblem(c, data->addons()); }) >= 2);

        // Every status of the waitlist, and an entry for today.
        const QList<WaitlistEntry> all = await(data->fetchWaitlist());
        // The statuses come from the program's own list, so a status added there fails here until
        // the demo data has an entry for it.
        for (const QString &status : waitlistStatuses())
            QVERIFY2(std::any_of(all.begin(), all.end(), [&status](const WaitlistEntry &e) { return e.status == status; }),
                     qPrintable(status));
        // An entry keeps its date as ISO text, so today is turned into "2025-12-06" for the
        // comparison.
        QVERIFY(std::any_of(all.begin(), all.end(), [this](const WaitlistEntry &e) { return e.date == today.date().toString(Qt::ISODate); }));
    }

    // The week the calendar opens on (Monday 2025-12-01 to Sunday 2025-12-07; today is Saturday):
    // the shop's "年假", 阿哲's lunch break, a held booking, one the customer confirmed, one of 3
    // people, two that overlap on 阿哲, one of a deleted resource, and pending bookings next week.
    void calendarWeek()
    {
        const QDateTime monday = day(2025, 12, 1);
        const QList<Closure> closures = await(data->fetchClosures(monday, monday.addDays(6)));
        const auto leave = std::find_if(closures.begin(), closures.end(), [](const Closure &c) { return c.note == u"年假"; });
        QVERIFY(leave != closures.end());
        // No resource and no times together make this a closure of the whole shop for the whole
        // day.
        QVERIFY(!leave->resourceId && !leave->start && !leave->end);
        QCOMPARE(leave->date, "2025-12-03");
        QVERIFY(std::any_of(closures.begin(), closures.end(), [](const Closure &c) {
            return c.resourceId == kStaffA && c.start == u"12:00"_s && c.end == u"13:00"_s && c.date == u"2025-12-06";
        }));

        const QList<Booking> week = await(data->fetchBookings(monday, monday.addDays(6)));
        QSet<QString> statuses;
        for (const Booking &b : week) {
            statuses.insert(b.status);
            // Stricter than the overlap rules elsewhere: not even a cancelled or rejected booking
            // may lie on that day.
            QVERIFY2(b.start().date() != QDate(2025, 12, 3), qPrintable(QString::number(b.id))); // the shop's day off
        }
        for (const char *s : {"held", "pending", "confirmed", "checked_in", "completed", "cancelled", "rejected", "expired",
                              "no_show"})
            QVERIFY2(statuses.contains(QString::fromLatin1(s)), s);
        // Returns a copy, or an empty optional when the week has no booking of that id.
        const auto byId = [&week](qint64 id) {
            const auto it = std::find_if(week.begin(), week.end(), [id](const Booking &b) { return b.id == id; });
            return it == week.end() ? std::optional<Booking>() : std::optional<Booking>(*it);
        };
        QVERIFY(byId(kCustomerConfirmed) && byId(kCustomerConfirmed)->customerConfirmedAt && byId(kCustomerConfirmed)->fromLine());
        QCOMPARE(byId(kThreePeople)->quantity, 3);
        const auto first = byId(kOverlapFirst);
        const auto second = byId(kOverlapSecond);
        QVERIFY(first && second && first->resourceId == kStaffA && second->resourceId == kStaffA);
        // Two ranges overlap when each starts before the other ends. The comparison is strict, so
        // bookings that follow each other directly would not pass as an overlap.
        QVERIFY(second->startAt < first->endAt && first->startAt < second->endAt);
        const auto gone = byId(kResourceGone);
        // The booking still carries the id of its resource, but the store no longer finds one for
        // it. The name has to come from the booking, as the next check shows.
        QVERIFY(gone && gone->resourceId && !data->resourceById(*gone->resourceId));
        QCOMPARE(gone->resourceName, "阿凱");
        // The held slot is the next working day's (Monday's) 16:30.
        const Booking held = Booking::fromJson(demo::demoBookingsOf(*cloud)->booking(kHeldBooking));
        // This booking was read from the fake service directly, since 8 December lies after the
        // Sunday on which the fetched week ends. 16 * 3600 + 1800 is 59,400 seconds after
        // midnight, which is 16:30.
        QCOMPARE(held.status, "held");
        QCOMPARE(held.start(), day(2025, 12, 8).addSecs(16 * 3600 + 1800));

        // Next week's pending bookings, as the calendar asks for them.
        const QList<Booking> pending = await(data->fetchBookings(day(2025, 12, 8), day(2025, 12, 14), u"pending"_s));
        // all_of is also true for an empty list; the loop below, which looks for three consecutive
        // ids, is what proves that something came back.
        QVERIFY(std::all_of(pending.begin(), pending.end(), [](const Booking &b) { return b.status == u"pending"; }));
        for (qint64 id = kFirstNextWeek; id < kFirstNextWeek + 3; ++id)
            QVERIFY(std::any_of(pending.begin(), pending.end(), [id](const Booking &b) { return b.id == id; }));

        // The closures request can be made to fail once, as the calendar's test needs.
        cloud->script(u"GET /v1/closures"_s, FakeReply::error(500, u"internal"_s));
        QVERIFY(awaitFailure(data->fetchClosures(monday, monday.addDays(6))));
        // The scripted error is used up by the request before, so the same request now gives as
        // many closures as at the start.
        QCOMPARE(await(data->fetchClosures(monday, monday.addDays(6))).size(), closures.size());
    }

    // The day off of a week is never today nor one of the next two days.
    void annualLeaveDay()
    {
        for (QDate today(2025, 12, 1); today <= QDate(2025, 12, 7); today = today.addDays(1)) {
            const QDate leave = demo::annualLeaveDay(today);
            // The day off falls on a Monday, Wednesday or Friday of the same week.
            QVERIFY(leave.dayOfWeek() == 1 || leave.dayOfWeek() == 3 || leave.dayOfWeek() == 5);
            QVERIFY(leave >= QDate(2025, 12, 1) && leave <= QDate(2025, 12, 7));
            // Negative means already past. For the fixture's Saturday, 6 December, the day off is
            // Wednesday the 3rd, at -3. For Monday the 1st, Monday is 0 and Wednesday 2 days away,
            // so Friday the 5th, at 4, is the one left.
            QVERIFY2(today.daysTo(leave) < 0 || today.daysTo(leave) > 2, qPrintable(today.toString(Qt::ISODate)));
        }
    }

    // Within the next seven days the shop is closed one whole day and one afternoon, both with a
    // note, on days of their own; no occupying booking falls into either, and the offsets are
    // 15 and 30 minutes.
    void shopClosuresThisWeek()
    {
        QCOMPARE(data->booking().openOffsetMin, 15);
        QCOMPARE(data->booking().closeOffsetMin, 30);
        const QList<Closure> closures = await(data->fetchClosures(today, today.addDays(6)));
        // Collects closures of the shop itself that have a note. One counts as a whole day as soon
        // as either its start or its end is missing; passing false gives those with both.
        const auto shop = [&closures](bool wholeDay) {
            QList<Closure> out;
            for (const Closure &c : closures)
                if (!c.resourceId && !c.note.isEmpty() && (!c.start || !c.end) == wholeDay)
                    out.append(c);
            return out;
        };
        const QList<Closure> days = shop(true);
        const QList<Closure> afternoons = shop(false);
        QVERIFY(std::any_of(days.begin(), days.end(), [](const Closure &c) { return c.date == u"2025-12-09" && c.note == u"水電檢修"; }));
        // Exactly one, since the checks below read the first entry.
        QCOMPARE(afternoons.size(), 1);
        QCOMPARE(afternoons.first().date, "2025-12-10");
        QCOMPARE(afternoons.first().timeLabel(), "14:00–16:00");
        QCOMPARE(afternoons.first().note, "店內活動");

        const QList<Booking> week = await(data->fetchBookings(today, today.addDays(6)));
        for (const Booking &b : week) {
            // Bookings that do not occupy their slot, such as cancelled ones, may lie in closed
            // hours.
            if (!BookingStatus::isOccupying(b.status))
                continue;
            QVERIFY2(b.start().date() != QDate(2025, 12, 9), qPrintable(QString::number(b.id)));
            if (b.start().date() == QDate(2025, 12, 10)) {
                // Minutes since midnight, with the end worked out from the length. A booking from
                // 13:00 for an hour gives 780 and 840, and 840 is 14 * 60, so it just fits; one
                // starting at 16:00 gives 960 and fits again.
                const int from = b.start().time().hour() * 60 + b.start().time().minute();
                const int to = from + int(b.startAt.secsTo(b.endAt) / 60);
                QVERIFY2(to <= 14 * 60 || from >= 16 * 60, qPrintable(QString::number(b.id)));
            }
        }

        // Whatever the weekday, both lie in the next seven days, apart from each other, from the
        // schedule's closed day and from the day off.
        for (QDate d(2025, 12, 1); d <= QDate(2025, 12, 14); d = d.addDays(1)) {
            const QDate whole = demo::shopDayOffSoon(d);
            const QDate afternoon = demo::shopAfternoonOffSoon(d);
            for (const QDate &c : {whole, afternoon}) {
                // Leaves 3, 4 or 6 days ahead; the fifth is the schedule's own closed day, seen in
                // the "shop closed day" row. For 6 December the two fall on the 9th and the 10th,
                // 3 and 4 days ahead.
                QVERIFY(d.daysTo(c) >= 3 && d.daysTo(c) <= 6 && d.daysTo(c) != 5);
                QVERIFY(c != demo::annualLeaveDay(d));
            }
            QVERIFY(whole != afternoon);
        }
    }

    // The bookings the shop's notification feed announces exist, and their texts name them.
    void announcedBookingsExist()
    {
        // A changeable copy of the fixture's time, captured by reference so that the test can move
        // the service's clock. It is declared before the service and so outlives it.
        qint64 now = clock.now().toSecsSinceEpoch();
        demo::DemoService service;
        service.setClock([&now] { return now; });
        QVERIFY(service.start());
        demo::DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
        FakeBookingService *bookings = demo::demoBookingsOf(shop->cloud);
        QVERIFY(bookings);

        // Finds the first notification whose ref_id is the booking's id and returns its text, or
        // an empty string if there is none, which then fails the comparison.
        const auto bodyOf = [&shop](qint64 refId) {
            for (const Json &n : shop->cloud.notifications())
                if (member(n, "ref_id") == Json(refId))
                    return jsonString(member(n, "body"));
            return QString();
        };
        const Booking earlier = Booking::fromJson(bookings->booking(kAnnouncedEarlier));
        QCOMPARE(bodyOf(kAnnouncedEarlier), earlier.customerName + "預約 " + earlier.serviceName + "（1 位）");
        QCOMPARE(earlier.serviceLabel(), "手沖咖啡體驗・1 位");

        // A console starts watching; 15 seconds later the script announces a booking.
        QNetworkRequest request(QUrl(shop->cloud.baseUrl().toString() + "/v1/status"));
        request.setRawHeader("Authorization", "Bearer demo-token");
        // The first request goes out at the starting time and the second sees a clock 15 seconds
        // further on. The clock moves after the reply has finished, so a request is answered at
        // one definite time.
        for (int step = 0; step < 2; ++step) {
            std::unique_ptr<QNetworkReply> reply(nam.get(request));
            QTRY_VERIFY(reply->isFinished());
            now += 15;
        }
        // Read after both requests, because this booking comes into being while the service is
        // being watched.
        const Booking announced = Booking::fromJson(bookings->booking(kFirstAnnounced));
        QCOMPARE(announced.status, "pending");
        QVERIFY(announced.fromLine());
        QCOMPARE(announced.serviceLabel(), "手沖咖啡體驗・2 位");
        // 14 * 3600 seconds after midnight is 14:00 on Sunday 7 December, the same moment that the
        // notification's text spells out.
        QCOMPARE(announced.start(), day(2025, 12, 7).addSecs(14 * 3600));
        QCOMPARE(bodyOf(kFirstAnnounced), announced.customerName + "預約 12/7（日）14:00 手沖咖啡體驗（2 位）");
    }
};

QTEST_MAIN(TestDemoBookings)
#include "tst_demo_bookings.moc"

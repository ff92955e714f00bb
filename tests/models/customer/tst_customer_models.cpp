/*
 * Checks how customer records, customer details and segments are read from loosely typed JSON, and
 * how the API wrapper and the tag store behave against a fake cloud. The reading tests hand JSON
 * straight to the fromJson functions and need no server. The API and tag loading tests first call
 * connectWorkspace, which starts the cloud, puts the fake customer store behind it and signs in;
 * cleanup ends that workspace after the test. Dates are compared as epoch seconds and times
 * relative to a fixed now, so results don't depend on the day of the run.
 */
#include "core/api_exception.h"
#include "core/record_readers.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/customer/customer_api.h"
#include "models/customer/customer_models.h"
#include "models/customer/customer_segment.h"
#include "models/customer/customer_tag_store.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;


class TestCustomerModels : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCustomerStore *store = nullptr;

    // Must run before a test touches `store`, which is null until then. The order matters: the
    // fake store needs the running cloud to serve from, and the sign-in comes last.
    void connectWorkspace()
    {
        QVERIFY(startCloud());
        store = FakeCustomerStore::serve(*cloud);
        signInTo(shopWorkspace());
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. The tests that only read JSON
    // start no cloud, hence the check.
    void cleanup()
    {
        if (cloud)
            endWorkspace();
    }

    void lenientMembers_data()
    {
        QTest::addColumn<Json>("customer");
        QTest::addColumn<qint64>("visits");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<qint64>("lastVisit"); // epoch seconds, 0 for none
        // The casts to qint64 are needed, as Qt Test compares the type of a value with the type of
        // its column and a plain 0 would be an int.
        QTest::newRow("only an id") << Json{{"id", 4}} << qint64(0) << false << QStringList() << qint64(0);
        QTest::newRow("numeric texts") << Json{{"visit_count", "3"}, {"blocked", "TRUE"}, {"last_visit_at", "86400"}}
                                       << qint64(3) << true << QStringList() << qint64(86400);
        // Fractions are cut off, not rounded: "2.9" gives 2 and 86400.5 gives 86400. A number
        // other than zero counts as true.
        QTest::newRow("decimal text truncated") << Json{{"visit_count", "2.9"}, {"blocked", 2}, {"last_visit_at", 86400.5}}
                                                << qint64(2) << true << QStringList() << qint64(86400);
        // A date in text form must be a whole number, so "86400.5" is no date although the number
        // 86400.5 in the row above is one. " true" with its blank isn't read as true.
        QTest::newRow("unreadable") << Json{{"visit_count", "many"}, {"blocked", " true"}, {"last_visit_at", "86400.5"}}
                                    << qint64(0) << false << QStringList() << qint64(0);
        // The flag true counts as 1 visit, "yes" is no true, and a date of 0 means no date.
        QTest::newRow("flags") << Json{{"visit_count", true}, {"blocked", "yes"}, {"last_visit_at", 0}} << qint64(1)
                               << false << QStringList() << qint64(0);
        // The text is parsed as a list, leaving out "" and null and turning 7 into "7". A date
        // below zero means none.
        QTest::newRow("tags as JSON text") << Json{{"tags", R"(["VIP", "", null, 7])"}, {"last_visit_at", "-5"}}
                                           << qint64(0) << false << QStringList{"VIP", "7"} << qint64(0);
        QTest::newRow("tags as plain text") << Json{{"tags", "VIP"}} << qint64(0) << false << QStringList() << qint64(0);
        QTest::newRow("count below zero") << Json{{"visit_count", -3}} << qint64(0) << false << QStringList() << qint64(0);
        QTest::newRow("count text below zero") << Json{{"visit_count", "-3"}} << qint64(0) << false << QStringList()
                                               << qint64(0);
        // 9007199254740993 is 2^53 + 1, the first integer a double can't hold, and reads as 0; the
        // next row shows that 2^53 itself is still accepted.
        QTest::newRow("count text past 2^53") << Json{{"visit_count", "9007199254740993"}} << qint64(0) << false
                                              << QStringList() << qint64(0);
        QTest::newRow("count text at 2^53") << Json{{"visit_count", "9007199254740992"}} << qint64(9007199254740992)
                                            << false << QStringList() << qint64(0);
    }

    void lenientMembers()
    {
        QFETCH(Json, customer);
        QFETCH(qint64, visits);
        QFETCH(bool, blocked);
        QFETCH(QStringList, tags);
        QFETCH(qint64, lastVisit);
        const Customer c = Customer::fromJson(customer);
        QCOMPARE(c.visitCount, visits);
        QCOMPARE(c.blocked, blocked);
        QCOMPARE(c.tags, tags);
        QCOMPARE(c.lastVisitAt ? c.lastVisitAt->toSecsSinceEpoch() : 0, lastVisit);
        // No row sets `followed`, so it must come out false whatever else the record holds.
        QVERIFY(!c.followed);
    }

    // The members read through the object, date and text readers, and the source's words.
    void recordMembers_data()
    {
        QTest::addColumn<Json>("customer");
        QTest::addColumn<QByteArray>("fields");      // as JSON
        QTest::addColumn<QString>("nextService");    // "-" for no next booking
        QTest::addColumn<qint64>("nextStart");       // epoch seconds, 0 for none
        QTest::addColumn<qint64>("created");         // epoch seconds, 0 for none
        QTest::addColumn<QString>("sourceLabel");
        QTest::newRow("only an id") << Json{{"id", 7}} << QByteArray("{}") << "-" << qint64(0) << qint64(0) << "—";
        // A next booking with a service but no start is still a booking; just its start is absent.
        // The 2.0 inside the fields must keep its decimal form through parsing and dumping.
        QTest::newRow("fields as JSON text, next booking without start")
            << Json{{"fields", R"( {"allergy":"堅果","size":2.0} )"}, {"next_booking", {{"service_name", "剪髮"}}},
                    {"source", "LINE"}, {"created_at", "86400"}}
            << QByteArray(R"({"allergy":"堅果","size":2.0})") << "剪髮" << qint64(0) << qint64(86400) << "LINE";
        // An empty object counts as no next booking, and a list in place of the fields gives an
        // empty object.
        QTest::newRow("empty next booking, fields of another kind")
            << Json{{"fields", Json::array({1})}, {"next_booking", Json::object()}, {"source", "admin"}}
            << QByteArray("{}") << "-" << qint64(0) << qint64(0) << "後台建立";
        // Text that can't be parsed gives empty fields instead of an error. "app" shares its label
        // with "admin", and a negative creation time means no date.
        QTest::newRow("next booking as empty text, unreadable fields")
            << Json{{"fields", "{nope"}, {"next_booking", ""}, {"source", "app"}, {"created_at", -3}}
            << QByteArray("{}") << "-" << qint64(0) << qint64(0) << "後台建立";
        // The booking's own members are read as leniently as the customer's: the start comes from
        // text and the service name from the number 7. 1e300 lies far outside the range of a date
        // and gives none.
        QTest::newRow("next booking as JSON text")
            << Json{{"next_booking", R"({"start_at":"172800","service_name":7})"}, {"source", "import"},
                    {"created_at", 1e300}}
            << QByteArray("{}") << "7" << qint64(172800) << qint64(0) << "匯入";
        QTest::newRow("other sources as they stand")
            << Json{{"source", "booking"}} << QByteArray("{}") << "-" << qint64(0) << qint64(0) << "預約";
        QTest::newRow("line") << Json{{"source", "line"}} << QByteArray("{}") << "-" << qint64(0) << qint64(0) << "LINE";
        // The word is matched with its blank, so " line" is not the known source "line" and is
        // shown unchanged.
        QTest::newRow("unknown word") << Json{{"source", " line"}} << QByteArray("{}") << "-" << qint64(0) << qint64(0)
                                      << " line";
    }

    void recordMembers()
    {
        QFETCH(Json, customer);
        QFETCH(QByteArray, fields);
        QFETCH(QString, nextService);
        QFETCH(qint64, nextStart);
        QFETCH(qint64, created);
        QFETCH(QString, sourceLabel);
        const Customer c = Customer::fromJson(customer);
        QCOMPARE(dumpJson(c.fields), fields);
        QCOMPARE(c.nextBooking ? c.nextBooking->serviceName : QStringLiteral("-"), nextService);
        // Both the booking and its start may be absent, so both are tested before the start is
        // read.
        QCOMPARE(c.nextBooking && c.nextBooking->startAt ? c.nextBooking->startAt->toSecsSinceEpoch() : 0, nextStart);
        QCOMPARE(c.createdAt ? c.createdAt->toSecsSinceEpoch() : 0, created);
        QCOMPARE(c.sourceLabel(), sourceLabel);
        QVERIFY(!c.updatedAt);
        QVERIFY(c.email.isEmpty() && c.birthday.isEmpty());
    }

    void textMembersKeepTheirForm()
    {
        // The email keeps its blanks, and the birthday stays text because "05-03" has no year to
        // make a date from. 90000.9 loses its fraction, and the source 12 becomes the text "12".
        const Customer c = Customer::fromJson({{"email", " a@b.tw "}, {"birthday", "05-03"}, {"updated_at", 90000.9},
                                               {"source", 12}});
        QCOMPARE(c.email, QStringLiteral(" a@b.tw "));
        QCOMPARE(c.birthday, QStringLiteral("05-03"));
        QCOMPARE(c.updatedAt->toSecsSinceEpoch(), 90000);
        QCOMPARE(c.sourceLabel(), QStringLiteral("12"));
        QVERIFY(c.updatedAt->timeSpec() == Qt::LocalTime);
    }

    // A segment is written in a fixed order and read back leniently.
    void segmentText_data()
    {
        QTest::addColumn<Json>("given");     // read with fromJson; null: `built` instead
        QTest::addColumn<QByteArray>("written");
        // These three segments are built from members and passed through toJson, so the rows cover
        // writing from set members as well as reading.
        CustomerSegment minVisits;
        minVisits.minVisits = 2;
        minVisits.includeBlocked = true;
        CustomerSegment lastVisit;
        lastVisit.lastVisitBeforeDays = 60;
        lastVisit.includeBlocked = true;
        CustomerSegment blockedOnly;
        blockedOnly.blockedOnly = true;
        QTest::newRow("min visits") << minVisits.toJson() << QByteArray(R"({"min_visits":2,"include_blocked":true})");
        QTest::newRow("last visit") << lastVisit.toJson()
                                    << QByteArray(R"({"last_visit_before_days":60,"include_blocked":true})");
        // Only blockedOnly was set, yet include_blocked is written as true too: a segment of
        // blocked customers has to include them.
        QTest::newRow("blocked only") << blockedOnly.toJson()
                                      << QByteArray(R"({"include_blocked":true,"blocked_only":true})");
        // The whole segment may come as JSON text. "5" and "4" become numbers, "1" becomes true,
        // and the id 0 is dropped from the services.
        QTest::newRow("lenient text")
            << Json(R"({"birthday_month":"5","blocked_only":"1","service_ids":[0,3,"4"]})")
            << QByteArray(R"({"birthday_month":5,"service_ids":[3,4],"include_blocked":true,"blocked_only":true})");
        // The keys are written in the segment's own order, whatever order they came in. A false
        // never_visited and an empty min_visits are left out, and of the customer ids only 2 is a
        // positive number.
        QTest::newRow("current month, keys out of order")
            << Json{{"include_blocked", 1}, {"birthday_month", "current"}, {"tags_any", R"(["VIP",""])"},
                    {"never_visited", false}, {"customer_ids", "[2, -1, \"x\"]"}, {"min_visits", ""}}
            << QByteArray(R"({"tags_any":["VIP"],"birthday_month":"current","customer_ids":[2],"include_blocked":true})");
        // An empty month is no condition and goes unwritten, unlike the month 0 in the next row. "
        // 3 " is read despite its blanks, while tags_all is dropped because "VIP" is no JSON list.
        QTest::newRow("empty month, text counts")
            << Json{{"birthday_month", ""}, {"booked_within_days", "7"}, {"last_visit_within_days", " 3 "},
                    {"exclude_tags", Json::array({"新客"})}, {"tags_all", "VIP"}, {"never_visited", "TRUE"}}
            << QByteArray(R"({"exclude_tags":["新客"],"last_visit_within_days":3,"never_visited":true,"booked_within_days":7})");
        QTest::newRow("month number zero is no current month")
            << Json{{"birthday_month", 0}} << QByteArray(R"({"birthday_month":0})");
        QTest::newRow("not an object") << Json::array({1}) << QByteArray("{}");
        QTest::newRow("unreadable text") << Json("{\"min_visits\":") << QByteArray("{}");
        // A number past ±2^53 is not kept, whether it comes as a number or as text.
        QTest::newRow("large number as text") << Json{{"min_visits", "9007199254740993"}}
                                              << QByteArray(R"({"min_visits":0})");
        // The condition stays in place with the value 0; it doesn't vanish the way an empty text
        // does.
        QTest::newRow("large number") << Json{{"min_visits", 9007199254740993LL}} << QByteArray(R"({"min_visits":0})");
    }

    void segmentText()
    {
        QFETCH(Json, given);
        QFETCH(QByteArray, written);
        const CustomerSegment read = CustomerSegment::fromJson(given);
        QCOMPARE(dumpJson(read.toJson()), written);
        // isEmpty must agree with the written form: a segment is empty exactly when it is written
        // as {}.
        QCOMPARE(read.isEmpty(), written == "{}");
        // Written once more it stays as it is.
        QCOMPARE(dumpJson(CustomerSegment::fromJson(read.toJson()).toJson()), written);
    }

    void label_data()
    {
        QTest::addColumn<Json>("customer");
        QTest::addColumn<QString>("label");
        // The label is the first of name, display name and phone that isn't blank, with the blanks
        // around it cut off. If none is left, a fixed text stands in.
        QTest::newRow("name") << Json{{"name", " 王 "}, {"display_name", "Lin"}} << "王";
        QTest::newRow("blank name") << Json{{"name", "  "}, {"display_name", " Lin "}} << "Lin";
        QTest::newRow("phone") << Json{{"phone", " 0911 "}} << "0911";
        QTest::newRow("nothing") << Json{{"name", " "}, {"display_name", " "}, {"phone", " "}} << "未命名顧客";
    }

    void label()
    {
        QFETCH(Json, customer);
        QFETCH(QString, label);
        QCOMPARE(Customer::fromJson(customer).label(), label);
    }

    void copyWithKeepsTheRest()
    {
        const Customer c = Customer::fromJson({{"id", 8}, {"tags", {"VIP"}}, {"blocked", true}, {"note", "a"}});
        // Members named in the braces replace the old ones and the rest are copied, so an empty
        // argument gives an equal customer.
        const Customer n = c.copyWith({.note = QStringLiteral("b")});
        QCOMPARE(n.id, 8);
        QCOMPARE(n.tags, QStringList{"VIP"});
        QVERIFY(n.blocked);
        QCOMPARE(n.note, QStringLiteral("b"));
        QCOMPARE(c.copyWith({}), c);
    }

    void upcomingAndPast()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        const qint64 t = now.toSecsSinceEpoch();
        // Booking 2 is ahead but cancelled, 3 is completed and 4 has no start, so these three
        // count as past. Of the upcoming ones, 5 starts in an hour and 1 in a day, so the earliest
        // comes first although it is last in the input.
        const CustomerDetail d = CustomerDetail::fromJson(
            {{"bookings",
              {{{"id", 1}, {"status", "confirmed"}, {"start_at", t + 86400}},
               {{"id", 2}, {"status", "cancelled"}, {"start_at", t + 86400}},
               {{"id", 3}, {"status", "completed"}, {"start_at", t - 7 * 86400}},
               {{"id", 4}, {"status", "confirmed"}},
               {{"id", 5}, {"status", "pending"}, {"start_at", t + 3600}}}},
             {"conversation_id", "12"}});
        QList<qint64> up, past;
        for (const auto &b : d.upcoming(now))
            up.append(b.id);
        for (const auto &b : d.past(now))
            past.append(b.id);
        QCOMPARE(up, (QList<qint64>{5, 1}));
        QCOMPARE(past, (QList<qint64>{2, 3, 4}));
        QCOMPARE(d.conversationId, std::optional<qint64>(12));
        // Swapping in another customer must leave the bookings of the detail alone.
        const CustomerDetail other = d.withCustomer(Customer::fromJson({{"id", 9}}));
        QCOMPARE(other.customer.id, 9);
        QCOMPARE(other.bookings.size(), 5);
    }

    // Each booking is upcoming or past by its own start and status, whatever its id.
    void pastIsEveryOtherBooking_data()
    {
        QTest::addColumn<Json>("bookings");
        QTest::addColumn<QStringList>("upcoming"); // codes
        QTest::addColumn<QStringList>("past");
        const qint64 t = 1'700'000'000;
        // If the past were found by leaving out the ids of upcoming bookings, B would be lost
        // here, since it shares id 1 with A.
        QTest::newRow("same id as an upcoming one")
            << Json{{{"id", 1}, {"code", "A"}, {"status", "confirmed"}, {"start_at", t + 86400}},
                    {{"id", 1}, {"code", "B"}, {"status", "completed"}, {"start_at", t - 86400}}}
            << QStringList{"A"} << QStringList{"B"};
        QTest::newRow("no ids")
            << Json{{{"code", "A"}, {"status", "pending"}, {"start_at", t + 3600}},
                    {{"code", "B"}, {"status", "cancelled"}, {"start_at", t + 7200}},
                    {{"code", "C"}, {"status", "completed"}, {"start_at", t - 3600}}}
            << QStringList{"A"} << QStringList{"B", "C"};
        // Equal bookings are not merged: both copies show as upcoming, and neither slips into the
        // past.
        QTest::newRow("one booking twice") << Json{{{"id", 4}, {"code", "A"}, {"status", "held"}, {"start_at", t + 60}},
                                                   {{"id", 4}, {"code", "A"}, {"status", "held"}, {"start_at", t + 60}}}
                                           << QStringList{"A", "A"} << QStringList{};
        // Bookings i and i + 1 share an id when i is even, with the even one ahead and the odd one
        // behind: 0 starts at t + 1 and 1 at t - 1, both with id 0. Searching 20,000 upcoming ones
        // for each of 20,000 past ones would take up to 400 million comparisons.
        Json many = Json::array();
        QStringList upcoming, past;
        for (int i = 0; i < 40'000; ++i) {
            const bool ahead = i % 2 == 0;
            const std::string code = std::to_string(i);
            many.push_back({{"id", i / 2}, {"code", code}, {"status", "confirmed"}, {"start_at", ahead ? t + 1 + i : t - i}});
            (ahead ? upcoming : past).append(QString::fromStdString(code));
        }
        QTest::newRow("40,000 bookings sharing ids in pairs") << many << upcoming << past;
    }
    void pastIsEveryOtherBooking()
    {
        QFETCH(Json, bookings);
        QFETCH(QStringList, upcoming);
        QFETCH(QStringList, past);
        const CustomerDetail d = CustomerDetail::fromJson({{"bookings", bookings}});
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        const auto codes = [](const QList<UpcomingBooking> &list) {
            QStringList out;
            for (const UpcomingBooking &b : list)
                out.append(b.code);
            return out;
        };
        QCOMPARE(codes(d.upcoming(now)), upcoming);
        QCOMPARE(codes(d.past(now)), past);
    }

    void detailNeedsABookingList()
    {
        // A booking list of the wrong kind is an error, unlike the lenient members elsewhere; a
        // missing list is accepted, as the next line shows.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, CustomerDetail::fromJson({{"bookings", Json::object()}}));
        QCOMPARE(CustomerDetail::fromJson({{"conversation_id", ""}}).conversationId, std::nullopt);
        // An empty text means no conversation, but a blank one is present and reads as the number
        // 0.
        QCOMPARE(CustomerDetail::fromJson({{"conversation_id", "  "}}).conversationId, std::optional<qint64>(0));
    }

    void daysAgoText_data()
    {
        QTest::addColumn<qint64>("offsetSecs"); // before now; negative is ahead
        QTest::addColumn<QString>("text");
        // Whole days of 24 hours count, not calendar dates: 23 hours make 0 days and 25 hours make
        // 1. A time 12 hours ahead also reads as today.
        QTest::newRow("23 h") << qint64(23 * 3600) << "今天";
        QTest::newRow("25 h") << qint64(25 * 3600) << "1 天前";
        QTest::newRow("364 d") << qint64(364 * 86400) << "364 天前";
        QTest::newRow("12 h ahead") << qint64(-12 * 3600) << "今天";
    }

    void daysAgoText()
    {
        QFETCH(qint64, offsetSecs);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        QCOMPARE(daysAgo(now.addSecs(-offsetSecs), now), text);
        QCOMPARE(daysAgo(std::nullopt, now), QStringLiteral("—"));
        // From 365 days on, the date itself is shown; 364 days is the last count written in days.
        const QDateTime year = now.addDays(-365);
        QCOMPARE(daysAgo(year, now), fmtShortDate(year));
        QCOMPARE(fmtShortDate(QDateTime(QDate(2024, 3, 7), QTime(10, 0))), QStringLiteral("2024/3/7"));
    }

    void pathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment"); // "-" for none
        QTest::newRow("plain") << "Uabc" << "Uabc";
        // The slash must be escaped, or the id would split into two parts of the path.
        QTest::newRow("slash and space") << "U a/b" << "U%20a%2Fb";
        // "." and ".." have a special meaning in a path and could lead to another route, and an
        // empty id would leave the segment out, so none of the three gives a segment.
        QTest::newRow("dot") << "." << "-";
        QTest::newRow("dots") << ".." << "-";
        QTest::newRow("empty") << "" << "-";
    }

    void pathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        QCOMPARE(lineUserPathSegment(id).value_or(QStringLiteral("-")), segment);
    }

    void errorText()
    {
        // For status 403 a fixed text replaces the server's message; the 409 below keeps its own,
        // as does the network failure.
        QCOMPARE(customerErrorText(ApiException(QStringLiteral("x"), QStringLiteral("不行"), 403)),
                 QStringLiteral("你的帳號沒有這個權限"));
        QCOMPARE(customerErrorText(ApiException(QStringLiteral("conflict"), QStringLiteral("衝突"), 409)),
                 QStringLiteral("衝突"));
        QCOMPARE(customerErrorText(NetworkException(QStringLiteral("連線逾時"))), QStringLiteral("連線逾時"));
    }

    void updateReadsWrappedAndBareReplies()
    {
        connectWorkspace();
        store->addCustomer({{"id", 31}, {"name", "王"}});
        CustomerApi capi(api.get());
        const Customer wrapped = await(capi.update(31, {{"note", "n"}}));
        // The store's reply wraps the customer, while this scripted one is the bare record for the
        // next request. Both must read as the same customer.
        cloud->script(QStringLiteral("PUT /v1/customers/31"), FakeReply::ok({{"id", 31}, {"name", "王"}, {"note", "n"}}));
        const Customer bare = await(capi.update(31, {{"note", "n"}}));
        QCOMPARE(bare, wrapped);
        QCOMPARE(wrapped.note, QStringLiteral("n"));
        store->replyWithoutCustomer = true;
        // A reply with no customer in it doesn't fail; it gives an empty record, which callers can
        // tell by its id 0.
        QCOMPARE(await(capi.update(31, {{"note", "m"}})).id, 0);
        // The body holds just the changed member, so the update can't overwrite the others with
        // old values.
        QCOMPARE(dumpJson(cloud->requestsFor(QStringLiteral("PUT /v1/customers/31")).last().json.value()),
                 QByteArray(R"({"note":"m"})"));
    }

    void byLineFindsTheRecordOrFails()
    {
        connectWorkspace();
        store->addCustomer({{"id", 31}, {"line_user_id", "U1"}});
        CustomerApi capi(api.get());
        QCOMPARE(await(capi.byLine(QStringLiteral("U1"))).customer.id, 31);
        QVERIFY(failureIs<ApiException>(awaitFailure(capi.byLine(QStringLiteral("U2"))),
                                        [](const ApiException &e) { QCOMPARE(e.status, 404); }));
        // The count is taken before the call to show that ".." fails on the client, as it has no
        // path segment, without a request going out.
        const int before = int(cloud->requests().size());
        QVERIFY(awaitFailure(capi.byLine(QStringLiteral(".."))));
        QCOMPARE(int(cloud->requests().size()), before);
    }

    void tagStoreLoadsAtMostOnceAMinute()
    {
        connectWorkspace();
        // The last entry has no tag name and is dropped. The other three are ordered by falling
        // count, then by name, so "A" goes before "VIP" at 3 each.
        store->setTags({{{"tag", "VIP"}, {"count", 3}}, {{"tag", "回購"}, {"count", 5}}, {{"tag", "A"}, {"count", 3}},
                        {{"count", 9}}});
        const QString route = QStringLiteral("GET /v1/customer-tags");
        CustomerTagStore tags(&clock);
        QSignalSpy changed(&tags, &CustomerTagStore::changed);

        // The first load is kept without waiting for it, so that the second meets one still
        // running and no second request is sent.
        auto first = tags.load(CustomerApi(api.get()));
        await(tags.load(CustomerApi(api.get()))); // a load runs: returns at once
        QVERIFY(tags.names().isEmpty());
        await(std::move(first));
        QCOMPARE(cloud->count(route), 1);
        QCOMPARE(tags.names(), (QStringList{"回購", "A", "VIP"}));
        QCOMPARE(changed.size(), 1);

        // At 59 seconds the list still counts as fresh and no request goes out; at 60 the next
        // load asks again.
        clock.advanceSecs(59);
        await(tags.load(CustomerApi(api.get())));
        QCOMPARE(cloud->count(route), 1);
        clock.advanceSecs(1);
        // A failed load doesn't throw: the three names stay and no change is signalled.
        cloud->script(route, FakeReply::error(500, QStringLiteral("internal"), QStringLiteral("壞了")));
        await(tags.load(CustomerApi(api.get())));
        QCOMPARE(cloud->count(route), 2);
        QCOMPARE(tags.names().size(), 3);
        QCOMPARE(changed.size(), 1);
        await(tags.load(CustomerApi(api.get()))); // after a failure: again at once
        QCOMPARE(cloud->count(route), 3);
    }

    // A name remembered while a load is out is replaced with the rest when the load's list arrives.
    void tagStoreLoadReplacesRememberedNames()
    {
        connectWorkspace();
        store->setTags({{{"tag", "VIP"}, {"count", 3}}, {{"tag", "回購"}, {"count", 5}}});
        CustomerTagStore tags(&clock);
        auto load = tags.load(CustomerApi(api.get()));
        QVERIFY(tags.loading());
        tags.remember({QStringLiteral("生日")});
        // The remembered name shows at once, even while the load is still out.
        QCOMPARE(tags.names(), QStringList{"生日"});
        await(std::move(load));
        QCOMPARE(tags.names(), (QStringList{"回購", "VIP"}));
    }

    void tagStoreRemembersNewNames()
    {
        // Remembering names works without loading anything, so this store gets no clock and the
        // test needs no cloud.
        CustomerTagStore tags;
        QSignalSpy changed(&tags, &CustomerTagStore::changed);
        tags.remember({QStringLiteral("VIP")});
        tags.remember({QStringLiteral("VIP")});
        // A name already in the list is no change, so the second call sends no signal.
        QCOMPARE(changed.size(), 1);
        // The repeated name is added once, and the whole call sends one signal however many names
        // it brings. New names go to the end with a count of 1.
        tags.remember({QStringLiteral("新客"), QStringLiteral("回購"), QStringLiteral("新客")});
        QCOMPARE(tags.names(), (QStringList{"VIP", "新客", "回購"}));
        QCOMPARE(tags.tags().last().count, 1);
        QCOMPARE(changed.size(), 2);
    }
};

// Supplies main(), which runs the private slots. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCustomerModels)
#include "tst_customer_models.moc"

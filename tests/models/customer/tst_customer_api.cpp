/*
 * Calls the customer client against an in-process fake service and checks both ends: the request
 * the fake recorded, and the value or exception the client handed back. The answers come either
 * from the fake register, filled by the test, or from a reply scripted for a route; a scripted
 * reply serves one request, in the order scripted, and after that the register answers again. The
 * fake, the register and the sign-in are set up anew for each test function and data row, so no
 * customer or script carries over.
 */
#include "core/api_exception.h"
#include "core/form_encoding.h"
#include "core/record_readers.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/customer/customer_api.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;


// The customer client against the shop's register over HTTP on 127.0.0.1.
class TestCustomerApi : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCustomerStore *store = nullptr;
    // Its settings member is what GET /v1/settings is answered from unless a reply is scripted for
    // that route.
    FakeBookingService *bookings = nullptr;

    // Differs from a default segment in one flag, so the encoded segment in the query is expected
    // to hold include_blocked and nothing else.
    static CustomerSegment includeBlocked()
    {
        CustomerSegment s;
        s.includeBlocked = true;
        return s;
    }

private Q_SLOTS:
    // Both fakes attach to *cloud, so startCloud has to succeed first; on failure QVERIFY leaves
    // init before either is built on it.
    void init()
    {
        QVERIFY(startCloud());
        bookings = new FakeBookingService(*cloud);
        store = FakeCustomerStore::serve(*cloud);
        signInTo(shopWorkspace());
    }

    // QtTest calls this after each test function and data row, failed ones too, so a test may
    // return early without tidying up.
    void cleanup() { endWorkspace(); }

    // The booking fake and the store have to share one register: a customer added through the
    // first is read back through the second, and a booking added there turns up in the detail the
    // client fetches.
    void oneRegisterPerShop()
    {
        QCOMPARE(FakeCustomerStore::serve(*cloud), store);
        const qint64 id = bookings->addCustomer({{"name", "陳小姐"}});
        QCOMPARE(jsonString(member(store->customer(id), "name")), QStringLiteral("陳小姐"));
        const qint64 booking = bookings->addBooking({{"customer_id", id}, {"service_name", "剪髮"}, {"start_at", 86400}});
        const CustomerDetail d = await(CustomerApi(api.get()).get(id));
        QCOMPARE(d.customer.label(), QStringLiteral("陳小姐"));
        QCOMPARE(d.bookings.size(), 1);
        QCOMPARE(d.bookings.first().id, booking);
    }

    // The query values in their order, empty ones left out, "+" kept apart from a blank.
    void listQuery_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("q");
        QTest::addColumn<CustomerListQuery>("options");
        QTest::addColumn<QByteArray>("rawQuery");
        QTest::addColumn<QStringList>("found"); // labels, in the order answered
        // With no segment sent the blocked customer is listed too. The last_visit_at values 300,
        // 200 and 100 give the expected order.
        QTest::newRow("defaults") << qint64(50) << QString() << CustomerListQuery{}
                                  << QByteArray("sort=recent&limit=50&offset=0")
                                  << QStringList{"林先生", "封鎖者", "王小明"};
        // The plus of the number becomes %2B and the blank becomes "+". The search also has to
        // match the prefixed form against a local number: 王小明 is found by 0912-000-111, while 0933
        // stays out.
        QTest::newRow("phone with a plus, blocked included")
            << qint64(8) << QStringLiteral("+886 912") << CustomerListQuery{.segment = includeBlocked()}
            << QByteArray("q=%2B886+912&segment=") + formEncodeComponent(QStringLiteral(R"({"include_blocked":true})"))
                   + "&sort=recent&limit=8&offset=0"
            << QStringList{"封鎖者", "王小明"};
        // A segment that is set but holds nothing is left out of the query, just like one that is
        // not set. Two customers carry VIP, and by name 封鎖者 comes before 王小明, so limit 1 at offset
        // 1 gives 王小明. Were the blocked one filtered out, that page would be empty.
        QTest::newRow("empty segment, tag, sort by name, second page")
            << qint64(1) << QString()
            << CustomerListQuery{.tag = QStringLiteral("VIP"), .segment = CustomerSegment{}, .sort = CustomerSort::name,
                                 .offset = 1}
            << QByteArray("tag=VIP&sort=name&limit=1&offset=1") << QStringList{"王小明"};
    }

    void listQuery()
    {
        QFETCH(qint64, limit);
        QFETCH(QString, q);
        QFETCH(CustomerListQuery, options);
        QFETCH(QByteArray, rawQuery);
        QFETCH(QStringList, found);
        store->addCustomer({{"name", "王小明"}, {"phone", "0912-000-111"}, {"tags", {"VIP"}}, {"last_visit_at", 100}});
        store->addCustomer({{"name", "封鎖者"}, {"phone", "+886 912 222 333"}, {"blocked", true}, {"last_visit_at", 200},
                            {"tags", {"VIP"}}});
        store->addCustomer({{"name", "林先生"}, {"phone", "0933"}, {"last_visit_at", 300}});
        const CustomerPage page = await(CustomerApi(api.get()).list(limit, q, options));
        // Compares the raw bytes, so both the order of the parameters and their encoding count; a
        // parsed query would hide either.
        QCOMPARE(cloud->requestsFor(QStringLiteral("GET /v1/customers")).last().rawQuery, rawQuery);
        QStringList labels;
        for (const Customer &c : page.items)
            labels.append(c.label());
        QCOMPARE(labels, found);
    }

    void listReplies_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<qint64>("total"); // -1: the call fails
        QTest::addColumn<int>("items");
        const Json three = Json::array({Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}});
        // Without a total the number of items received stands in for it, here 3.
        QTest::newRow("no total") << Json{{"ok", true}, {"items", three}} << qint64(3) << 3;
        // The fraction is cut off, not rounded: 120.9 gives 120. The total may exceed the items on
        // the page, since it counts beyond it.
        QTest::newRow("decimal total") << Json{{"ok", true}, {"items", three}, {"total", 120.9}} << qint64(120) << 3;
        // A missing list reads as an empty page, whereas a list of the wrong type, as in a later
        // row, fails the call.
        QTest::newRow("no items") << Json{{"ok", true}, {"total", 0}} << qint64(0) << 0;
        QTest::newRow("text total") << Json{{"ok", true}, {"items", three}, {"total", "120"}} << qint64(-1) << 0;
        // 1e300 is a valid JSON number but does not fit a qint64, so it has to be refused before
        // any conversion.
        QTest::newRow("total beyond range") << Json{{"ok", true}, {"items", three}, {"total", 1e300}} << qint64(-1) << 0;
        QTest::newRow("items an object") << Json{{"ok", true}, {"items", {{"id", 1}}}} << qint64(-1) << 0;
        // One element that is not an object fails the whole page; it is not skipped, which would
        // leave a page shorter than the service sent.
        QTest::newRow("a number among items")
            << Json{{"ok", true}, {"items", Json::array({Json{{"id", 1}}, 2})}} << qint64(-1) << 0;
    }

    void listReplies()
    {
        QFETCH(Json, reply);
        QFETCH(qint64, total);
        QFETCH(int, items);
        cloud->script(QStringLiteral("GET /v1/customers"), FakeReply::json(reply));
        // The CustomerApi is a temporary that ends with this statement, so the task must not
        // depend on it still existing.
        auto task = CustomerApi(api.get()).list(50, QString());
        if (total < 0) {
            // The task is moved into whichever helper awaits it and can be awaited just once,
            // hence the return before the success path.
            QVERIFY(failureIs<RecordFormatError>(awaitFailure(std::move(task))));
            return;
        }
        const CustomerPage page = await(std::move(task));
        QCOMPARE(page.total, total);
        QCOMPARE(page.items.size(), items);
    }

    void getReadsTheDetailOrFails()
    {
        const qint64 id = store->addCustomer({{"name", "王"}, {"next_booking", {{"service_name", "剪髮"}}}});
        store->setBookings(id, Json::array({Json{{"id", 9}, {"status", "completed"}, {"start_at", 1000}}}));
        store->setConversation(id, 44);
        CustomerApi capi(api.get());
        const CustomerDetail d = await(capi.get(id));
        QCOMPARE(d.customer.nextBooking->serviceName, QStringLiteral("剪髮"));
        QCOMPARE(d.bookings.first().id, 9);
        QCOMPARE(d.conversationId, std::optional<qint64>(44));

        // The two replies scripted for this route below are used up one by one: first bookings of
        // the wrong type, then a refusal.
        const QString route = QStringLiteral("GET /v1/customers/") + QString::number(id);
        cloud->script(route, FakeReply::ok({{"customer", {{"id", id}}}, {"bookings", Json::object()}}));
        QVERIFY(failureIs<RecordFormatError>(awaitFailure(capi.get(id))));
        cloud->script(route, FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("不行")));
        // The member sees the client's own wording for a forbidden call, not the service's 不行.
        QCOMPARE(customerErrorText(awaitFailure(capi.get(id))), QStringLiteral("你的帳號沒有這個權限"));
        // No customer has id + 1, and the script is used up, so this 404 is the register's own
        // answer.
        QVERIFY(failureIs<ApiException>(awaitFailure(capi.get(id + 1)),
                                        [](const ApiException &e) { QCOMPARE(e.status, 404); }));
    }

    void createReadsTheReply()
    {
        CustomerApi capi(api.get());
        // The empty email and note matter: the body is compared whole below, so create must send
        // it as given and not drop empty values.
        const Json body = {{"name", "新客人"}, {"phone", "0911"}, {"email", ""}, {"birthday", "05-03"}, {"note", ""},
                           {"tags", Json::array({"新客"})}};
        const Customer made = await(capi.create(body));
        QVERIFY(made.id > 0);
        QCOMPARE(made.birthday, QStringLiteral("05-03"));
        QCOMPARE(made.sourceLabel(), QStringLiteral("後台建立"));
        QCOMPARE(cloud->requestsFor(QStringLiteral("POST /v1/customers")).last().json.value(), body);
        // A successful reply without a customer gives a record with id 0 instead of an exception,
        // so callers have to look at the id.
        cloud->script(QStringLiteral("POST /v1/customers"), FakeReply::ok());
        QCOMPARE(await(capi.create(body)).id, 0);
        // The customer's fields may also stand at the top level of the reply, without a "customer"
        // around them.
        cloud->script(QStringLiteral("POST /v1/customers"), FakeReply::ok({{"id", 77}, {"name", "裸"}}));
        QCOMPARE(await(capi.create(body)).id, 77);
    }

    void deleteRefusedWhileBooked()
    {
        const qint64 id = bookings->addCustomer({{"name", "王"}});
        bookings->addBooking({{"customer_id", id}, {"start_at", 86400}});
        // Belongs to another customer id, to show that deleting with bookings removes this
        // customer's bookings alone.
        const qint64 other = bookings->addBooking({{"customer_id", id + 100}, {"start_at", 86400}});
        CustomerApi capi(api.get());
        QVERIFY(failureIs<ApiException>(awaitFailure(capi.deleteCustomer(id)), [](const ApiException &e) {
            QCOMPARE(e.code, QStringLiteral("in_use"));
            QVERIFY(e.message.contains(QStringLiteral("一起刪除")));
        }));
        const QString route = QStringLiteral("DELETE /v1/customers/") + QString::number(id);
        // Without the flag no query is sent at all, not with_bookings=0.
        QCOMPARE(cloud->requestsFor(route).last().rawQuery, QByteArray());
        const Json reply = await(capi.deleteCustomer(id, true));
        QCOMPARE(member(reply, "deleted"), Json(id));
        QCOMPARE(cloud->requestsFor(route).last().rawQuery, QByteArray("with_bookings=1"));
        QVERIFY(failureIs<ApiException>(awaitFailure(capi.get(id))));
        QCOMPARE(bookings->bookings().size(), size_t(1));
        QCOMPARE(intOfId(bookings->bookings().front()), other);
    }

    void deletePathForAnyId()
    {
        // The register has no customer 5; the script answers in its place. The unknown key "kept"
        // shows that the reply is passed on whole.
        cloud->script(QStringLiteral("DELETE /v1/customers/5"), FakeReply::ok({{"kept", "as is"}}));
        const Json reply = await(CustomerApi(api.get()).deleteCustomer(5, true));
        const RecordedRequest r = cloud->requestsFor(QStringLiteral("DELETE /v1/customers/5")).last();
        QCOMPARE(r.path + u'?' + QString::fromLatin1(r.rawQuery), QStringLiteral("/v1/customers/5?with_bookings=1"));
        QCOMPARE(member(reply, "kept"), Json("as is"));
    }

    void mergeKeepsTheTarget()
    {
        const qint64 target = store->addCustomer({{"name", "王小明"}, {"line_user_id", "U1"}, {"visit_count", 2}});
        const qint64 source = store->addCustomer({{"name", "王"}, {"phone", "0912"}, {"visit_count", 1}});
        // Has a LINE id of its own, as the target does. Such a pair cannot be merged, and the
        // register answers 409 below.
        const qint64 bound = store->addCustomer({{"line_user_id", "U2"}});
        CustomerApi capi(api.get());
        const auto merged = await(capi.merge(source, target));
        // merge takes the source first, but the body names the target first. Comparing the text
        // pins the order of the keys as well as the ids, so swapped arguments would show.
        QCOMPARE(dumpJson(cloud->requestsFor(QStringLiteral("POST /v1/customers/merge")).last().json.value()),
                 QByteArray(R"({"target_id":)") + QByteArray::number(target) + R"(,"source_id":)"
                     + QByteArray::number(source) + "}");
        QCOMPARE(merged->id, target);
        // The target had no phone and takes over the source's; the visits are added up, 2 + 1 = 3.
        QCOMPARE(merged->phone, QStringLiteral("0912"));
        QCOMPARE(merged->visitCount, 3);
        QVERIFY(store->customer(source).is_null());

        QVERIFY(failureIs<ApiException>(awaitFailure(capi.merge(bound, target)),
                                        [](const ApiException &e) { QCOMPARE(e.status, 409); }));
        // A "customer" that is not an object gives nullopt, not a failure: the service has
        // reported success, and just the merged record is unreadable.
        cloud->script(QStringLiteral("POST /v1/customers/merge"), FakeReply::ok({{"customer", "none"}}));
        QCOMPARE(await(capi.merge(bound, target)), std::nullopt);
    }

    void exportReturnsTheBody()
    {
        // Starts with a UTF-8 byte order mark. The hex escape ends before "id" because "i" is no
        // hex digit; a column name starting with a digit or a to f would be swallowed by it.
        const QByteArray body = "\xEF\xBB\xBFid,name\r\n1,\"王, 小明\"\r\n";
        cloud->script(QStringLiteral("GET /v1/customers/export.csv"), FakeReply::raw(body, 200, "text/csv"));
        CustomerApi capi(api.get());
        QCOMPARE(await(capi.exportCsv()), QString::fromUtf8(body));
        store->addCustomer({{"name", "王, 小明"}});
        QVERIFY(await(capi.exportCsv()).contains(QStringLiteral("\"王, 小明\"")));
        cloud->script(QStringLiteral("GET /v1/customers/export.csv"),
                      FakeReply::error(403, QStringLiteral("forbidden"), QStringLiteral("不行")));
        QVERIFY(failureIs<ApiException>(awaitFailure(capi.exportCsv()),
                                        [](const ApiException &e) { QCOMPARE(e.status, 403); }));
    }

    void formFields_data()
    {
        QTest::addColumn<Json>("settings"); // null: the reply has no "settings"
        QTest::addColumn<QString>("blockedMode");
        QTest::addColumn<QStringList>("questions"); // key:label:type
        QTest::newRow("deny") << Json{{"booking", {{"blocked_mode", "deny"}}},
                                      {"booking_form", {{"fields", Json::array({Json{{"key", "size"}, {"label", "尺寸"},
                                                                                     {"type", "select"}}})}}}}
                              << "deny" << QStringList{"size:尺寸:select"};
        // The mode is matched exactly, case included. Another spelling, a missing value or a
        // "booking" that is not an object reads as manual.
        QTest::newRow("Deny is not deny") << Json{{"booking", {{"blocked_mode", "Deny"}}}} << "manual" << QStringList{};
        QTest::newRow("no settings") << Json() << "manual" << QStringList{};
        // The form may arrive as JSON text, blanks around it allowed. The entry with the empty key
        // is dropped; the other takes its key as label and "text" as type, giving
        // allergy:allergy:text.
        QTest::newRow("form as JSON text")
            << Json{{"booking", "deny"},
                    {"booking_form", R"( {"fields":[{"key":""},{"key":"allergy","type":""}]} )"}}
            << "manual" << QStringList{"allergy:allergy:text"};
        // Just the form itself may be text. A "fields" given as the text "[]" is not parsed again
        // and yields no questions.
        QTest::newRow("fields not a list") << Json{{"booking_form", {{"fields", "[]"}}}} << "manual" << QStringList{};
    }

    void formFields()
    {
        QFETCH(Json, settings);
        QFETCH(QString, blockedMode);
        QFETCH(QStringList, questions);
        // Puts booking_form at the top level with no "settings" around it; the expected defaults
        // show that it is not read from there.
        if (settings.is_null())
            cloud->script(QStringLiteral("GET /v1/settings"), FakeReply::ok({{"booking_form", bookings->settings["booking_form"]}}));
        else
            bookings->settings = settings;
        const CustomerFormSettings got = await(CustomerApi(api.get()).formFields());
        QCOMPARE(got.blockedMode, blockedMode);
        QStringList read;
        for (const CustomerFormField &f : got.fields)
            read.append(f.key + u':' + f.label + u':' + f.type);
        QCOMPARE(read, questions);
    }

    // Both lists are compared by position, so a new or moved entry in kCustomerSorts needs the
    // same change in each. The wire texts are what the service receives as sort.
    void sortsOnTheWire()
    {
        QStringList wire, labels;
        for (CustomerSort s : kCustomerSorts) {
            wire.append(wireText(s));
            labels.append(labelOf(s));
        }
        QCOMPARE(wire, (QStringList{"recent", "last_visit", "visits", "spent", "name"}));
        QCOMPARE(labels, (QStringList{"最近活動", "最近到店", "到店次數", "消費金額", "姓名"}));
    }

    // The client goes while a request waits: the call fails, nothing else happens.
    void clientGoneInFlight()
    {
        cloud->script(QStringLiteral("GET /v1/customers"), FakeReply::hang());
        auto task = CustomerApi(api.get()).list(50, QString());
        // The request must have reached the fake before the client goes; otherwise the failure
        // could come from a request that was never sent.
        QVERIFY(waitUntil([this] { return cloud->count(QStringLiteral("GET /v1/customers")) == 1; }));
        // The task outlives the client it was started from and must still finish, with
        // NetworkException, instead of waiting for a reply that never comes.
        api.reset();
        QVERIFY(failureIs<NetworkException>(awaitFailure(std::move(task))));
    }

private:
    // Gives 0 for a missing or non-numeric id, so a malformed booking shows as a failed
    // comparison.
    static qint64 intOfId(const Json &item) { return jsonIntegerPart(member(item, "id")).value_or(0); }
};

// Q_OBJECT stands in a .cpp file, so the code moc generates for it has to be included after the
// class, as below.
QTEST_MAIN(TestCustomerApi)
#include "tst_customer_api.moc"

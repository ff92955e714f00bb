// What the phone's "今天" page decides, without a window: the words by the Taipei clock, the
// three requests of a load and their outcome, the figures drawn from the lists, and the reload
// timer, against the fake cloud's bookings and conversations on 127.0.0.1.
#include "booking_fixture.h"
#include "fake_inbox_store.h"
#include "models/booking/taipei_time.h"
#include "models/today/today_controller.h"
#include "test_json.h"

#include <QTimer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The instant of a Taipei wall-clock time.
QDateTime taipei(int y, int m, int d, int h, int min)
{
    // The wall time is built as though it were UTC and then moved back eight hours: 2026-03-09
    // 10:00 becomes 02:00 UTC the same day, while 00:30 becomes 16:30 UTC on 8 March. A fixed
    // offset is enough because Taiwan keeps no summer time.
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).addSecs(-8 * 3600);
}
qint64 taipeiSecs(int y, int m, int d, int h, int min) { return taipei(y, m, d, h, min).toSecsSinceEpoch(); }

// A Taipei wall-clock value, as the booking records hold them.
QDateTime wall(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); }

// Start and end are Unix seconds, so callers pass taipeiSecs() values. The resource name is left
// empty, which keeps it out of the page's lines until a test sets one.
Json booking(qint64 id, qint64 start, qint64 end, const char *status, const char *customer = "王小明")
{
    return {{"id", id},          {"start_at", start}, {"end_at", end},           {"status", status},
            {"customer_name", customer}, {"service_name", "剪髮"}, {"resource_name", ""}};
}

} // namespace

// QObject has to be the first base, because moc requires it. Tests put their bookings and scripted
// replies in place, mostly before openAt(), and then await a load.
class TestTodayController : public QObject, BookingFixture {
    Q_OBJECT

    FakeInboxStore *inbox = nullptr;
    // The controller is given raw pointers to the fixture's workspace, data and API objects, so it
    // has to end before they do.
    std::unique_ptr<TodayController> today;

    // Monday 2026-03-09, 10:00 in Taipei.
    void openAt(const QDateTime &instant = taipei(2026, 3, 9, 10, 0))
    {
        // The clock is set before the sign-in and before the controller exists, so that neither of
        // them starts from another time.
        clock.set(instant);
        signInToShop();
        today = std::make_unique<TodayController>(ws.get(), data.get(), api.get());
        // Whatever the sign-in sent to the cloud is forgotten here, so the request counts in the
        // tests start from zero. Bookings already added stay.
        cloud->clearRequests();
    }
    // The order is kept, so one comparison checks both which bookings are present and how they are
    // sorted.
    QStringList ids(const QList<Booking> &bookings) const
    {
        QStringList out;
        for (const Booking &b : bookings)
            out << QString::number(b.id);
        return out;
    }

private Q_SLOTS:
    // Runs once, before the first init(). With the machine on UTC, code that used local time by
    // mistake would show: 10:00 in Taipei would read as 02:00.
    void initTestCase()
    {
        // The page's dates are Taipei dates whatever the machine's zone is.
        qputenv("TZ", "UTC");
    }
    void init()
    {
        // The cloud must be running before the inbox store can be attached to it. If this check
        // fails, Qt Test skips the test function instead of running it without a service.
        QVERIFY(startBookingCloud());
        inbox = FakeInboxStore::serve(*cloud);
    }
    void cleanup()
    {
        // The controller goes first, while the objects it points to still exist. The inbox pointer
        // is dropped next, since the cloud it serves ends with the fixture.
        today.reset();
        inbox = nullptr;
        endBookingFixture();
    }

    // ---- Words

    void greetingByTheTaipeiHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("greeting");
        // The rows stand one minute either side of each change: morning until 10:59, afternoon
        // from 11:00 to 17:59, evening from 18:00. After midnight it is morning again. The 00:30
        // row also catches a UTC hour, which would be 16 and give the afternoon greeting.
        QTest::newRow("10:59") << 10 << 59 << u"早安"_s;
        QTest::newRow("11:00") << 11 << 0 << u"午安"_s;
        QTest::newRow("17:59") << 17 << 59 << u"午安"_s;
        QTest::newRow("18:00") << 18 << 0 << u"晚安"_s;
        QTest::newRow("00:30") << 0 << 30 << u"早安"_s;
    }
    void greetingByTheTaipeiHour()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, greeting);
        openAt(taipei(2026, 3, 9, hour, minute));
        QCOMPARE(today->greeting(), greeting);
        // Nothing has been loaded yet, so the title is the bare greeting and makes no claim about
        // the number of bookings.
        QCOMPARE(today->title(), greeting + u"！"_s);
    }

    void titleAfterALoad()
    {
        QCOMPARE(todayTitle(u"早安"_s, true, 3), u"早安，今天有 3 筆預約"_s);
        QCOMPARE(todayTitle(u"晚安"_s, true, 0), u"晚安，今天沒有預約"_s);
        // Without a successful load the count is ignored: the 2 passed here must not appear,
        // because it can't be told from a real figure.
        QCOMPARE(todayTitle(u"午安"_s, false, 2), u"午安！"_s);
    }

    void dayWordsAndBookingLines()
    {
        const QDateTime monday = wall(2026, 3, 9);
        QCOMPARE(todayDayWord(wall(2026, 3, 9, 15), monday), u"今天"_s);
        // Days are compared by calendar date, not by elapsed hours: 10:30 on the 10th is more than
        // 34 hours after the Monday midnight given, yet it is still tomorrow. From some later day
        // on, the date and weekday are written out, without leading zeros.
        QCOMPARE(todayDayWord(wall(2026, 3, 10, 10, 30), monday), u"明天"_s);
        QCOMPARE(todayDayWord(wall(2026, 3, 12), monday), u"3/12（四）"_s);
        // The record arrives as an instant, 02:30 UTC, and has to come back as the Taipei wall
        // time 10:30 for the line below to match.
        Booking tomorrow = Booking::fromJson(booking(1, taipeiSecs(2026, 3, 10, 10, 30), taipeiSecs(2026, 3, 10, 11, 30), "pending"));
        QCOMPARE(todayPendingLine(tomorrow, monday), u"明天 10:30 · 剪髮"_s);
        // The resource is added with its own separator only when it has a name, so an empty one
        // leaves no dangling dot at the end.
        tomorrow.resourceName = u"設計師 A"_s;
        QCOMPARE(todayPendingLine(tomorrow, monday), u"明天 10:30 · 剪髮 · 設計師 A"_s);
        QCOMPARE(todayServiceLine(tomorrow), u"剪髮 · 設計師 A"_s);
    }

    void moreCount_data()
    {
        QTest::addColumn<int>("conversations");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("more");
        QTest::newRow("three and three") << 3 << 3 << 0;
        // Three of each list are shown and the rest are counted: 4 conversations leave 1 and 5
        // bookings leave 2, together 3. The next row shows that an empty list doesn't lend its
        // three places to the other.
        QTest::newRow("four and five") << 4 << 5 << 3;
        QTest::newRow("none and four") << 0 << 4 << 1;
        // The limit applies to what is left over in each list, not to the lists themselves: 4997
        // and 1000 both become 999, and the sum is 1998. Limiting the lists first would give 996
        // twice, or 1992.
        QTest::newRow("each part stops at 999") << 5000 << 1003 << 1998;
    }
    void moreCount()
    {
        QFETCH(int, conversations);
        QFETCH(int, pending);
        QFETCH(int, more);
        QCOMPARE(todayMoreCount(conversations, pending), more);
        QCOMPARE(todayMoreText(3), u"還有 3 項，請到對話或預約查看"_s);
    }

    void conversationsNewestFirstThoseWithoutTimeLast()
    {
        // An element that is not an object is skipped and the others are still read. Conversation
        // 2 has no time, so it goes behind 3 and 1 instead of being dropped.
        const Json reply = {{"items", Json::array({{{"id", 1}, {"last_message_at", 100}},
                                                   "not an object",
                                                   {{"id", 2}},
                                                   {{"id", 3}, {"last_message_at", 300}}})}};
        QStringList order;
        for (const Conversation &c : readTodayConversations(reply))
            order << QString::number(c.id);
        QCOMPARE(order, (QStringList{u"3"_s, u"1"_s, u"2"_s}));
        // A list of the wrong type and a missing list both read as no conversations, not as an
        // error.
        QVERIFY(readTodayConversations({{"items", "none"}}).isEmpty());
        QVERIFY(readTodayConversations(Json::object()).isEmpty());
    }

    // ---- The load

    void oneLoadSendsTheThreeRequests()
    {
        openAt();
        await(today->load());
        QList<RecordedRequest> bookings = cloud->requestsFor(u"GET /v1/bookings"_s);
        // The size is checked before the list is indexed below; a failed QCOMPARE leaves the
        // function.
        QCOMPARE(bookings.size(), 2);
        // The two go out together and may reach the service in either order: today's first.
        if (bookings[1].queryValue(u"status"_s).isEmpty())
            bookings.swapItemsAt(0, 1);
        // Both ends of the range are included, so the same date twice asks for one day. No status
        // is sent with it, so cancelled and completed bookings come back too and are sorted out by
        // the controller.
        QCOMPARE(bookings[0].queryValue(u"from"_s), u"2026-03-09"_s);
        QCOMPARE(bookings[0].queryValue(u"to"_s), u"2026-03-09"_s);
        QCOMPARE(bookings[0].queryValue(u"status"_s), QString());
        QCOMPARE(bookings[1].queryValue(u"from"_s), u"2026-03-09"_s);
        // The pending range ends 60 days after today: 22 days to the end of March, 30 in April and
        // 8 in May.
        QCOMPARE(bookings[1].queryValue(u"to"_s), u"2026-05-08"_s);
        QCOMPARE(bookings[1].queryValue(u"status"_s), u"pending"_s);
        const QList<RecordedRequest> conversations = cloud->requestsFor(u"GET /v1/conversations"_s);
        QCOMPARE(conversations.size(), 1);
        QCOMPARE(conversations[0].queryValue(u"status"_s), u"pending"_s);
        QVERIFY(today->loaded());
        QCOMPARE(today->error(), std::nullopt);
    }

    void timerReloadsForTheControllersWholeLife()
    {
        openAt();
        QVERIFY(today->reloadTimer()->isActive());
        QCOMPARE(today->reloadTimer()->interval(), 60000);
        // The slot is called directly, so the test needn't wait the 60 seconds of the interval. It
        // returns before the answers are in, hence the waiting below.
        today->onReloadTimer();
        // The three requests go out together and reach the service in whichever order.
        QVERIFY(waitUntil([this] {
            return cloud->count(u"GET /v1/conversations"_s) == 1 && cloud->count(u"GET /v1/bookings"_s) == 2;
        }));
        // QPointer turns null when its object is destroyed, which shows that the timer ends with
        // the controller and can't fire afterwards.
        QPointer<QTimer> timer = today->reloadTimer();
        today.reset();
        QVERIFY(!timer);
    }

    void todaysBookingsCountedAndComingUp()
    {
        // Now: 10:00. One cancelled, one completed, one that started at 9:30 and has not ended,
        // one that ended a minute ago, and five later ones.
        fake->addBooking(booking(1, taipeiSecs(2026, 3, 9, 9, 0), taipeiSecs(2026, 3, 9, 11, 0), "cancelled"));
        fake->addBooking(booking(2, taipeiSecs(2026, 3, 9, 8, 0), taipeiSecs(2026, 3, 9, 12, 0), "completed"));
        fake->addBooking(booking(3, taipeiSecs(2026, 3, 9, 9, 30), taipeiSecs(2026, 3, 9, 10, 30), "confirmed"));
        fake->addBooking(booking(4, taipeiSecs(2026, 3, 9, 9, 0), taipeiSecs(2026, 3, 9, 9, 59), "confirmed"));
        // Ids 10 to 14 start on the hour from 13:00 to 17:00 and last one hour each.
        for (int i = 0; i < 5; ++i)
            fake->addBooking(booking(10 + i, taipeiSecs(2026, 3, 9, 13 + i, 0), taipeiSecs(2026, 3, 9, 14 + i, 0), "confirmed"));
        openAt();
        await(today->load());
        // Nine bookings were added and only the cancelled one is left out; completed and already
        // ended ones still count for the day.
        QCOMPARE(today->activeToday().size(), 8);
        QCOMPARE(today->title(), u"早安，今天有 8 筆預約"_s);
        // Booking 3 is listed because it ends at 10:30, after now. Booking 2 ends at 12:00 but is
        // completed, and 4 ended at 9:59. The list stops at four, so 13 and 14 are missing.
        QCOMPARE(ids(today->comingUp()), (QStringList{u"3"_s, u"10"_s, u"11"_s, u"12"_s}));
    }

    void waitingListsAndTheSoleBooking()
    {
        for (int i = 0; i < 4; ++i)
            inbox->addConversation({{"id", 100 + i}, {"status", "pending"}, {"display_name", "客人"}});
        // An open conversation is not waiting. It must be missing from the four counted below.
        inbox->addConversation({{"id", 200}, {"status", "open"}});
        fake->addBooking(booking(1, taipeiSecs(2026, 3, 10, 10, 30), taipeiSecs(2026, 3, 10, 11, 30), "pending"));
        openAt();
        await(today->load());
        QCOMPARE(today->conversations().size(), 4);
        // With exactly one pending booking the controller offers that booking itself; with five,
        // further down, it offers none.
        QCOMPARE(today->soleWaitingBooking()->id, 1);
        // Four conversations are one more than the three shown, and the single booking adds
        // nothing.
        QCOMPARE(today->moreCount(), 1);
        for (int i = 0; i < 4; ++i)
            fake->addBooking(booking(2 + i, taipeiSecs(2026, 3, 16, 10, 0), taipeiSecs(2026, 3, 16, 11, 0), "pending"));
        // Beyond the 60 days: not asked for.
        fake->addBooking(booking(9, taipeiSecs(2026, 6, 1, 10, 0), taipeiSecs(2026, 6, 1, 11, 0), "pending"));
        // The second load replaces the lists instead of adding to them: bookings 1 to 5 make five.
        // What is left over becomes 1 conversation and 2 bookings.
        await(today->load());
        QCOMPARE(today->pendingBookings().size(), 5);
        QVERIFY(!today->soleWaitingBooking());
        QCOMPARE(today->moreCount(), 3);
    }

    void waitingForAPerson_data()
    {
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<int>("waiting");
        QTest::newRow("from the cloud status") << true << 7;
        QTest::newRow("without one: the conversations loaded") << false << 2;
    }
    void waitingForAPerson()
    {
        QFETCH(bool, withStatus);
        QFETCH(int, waiting);
        // Seven differs from the two conversations added below, so the result tells which source
        // was used.
        cloud->status["inbox_pending"] = 7;
        // The held reply is never released, so the workspace has no cloud status during the test.
        // It has to be scripted before openAt(), since the status is requested without the test
        // asking for it.
        if (!withStatus)
            cloud->script(u"GET /v1/status"_s, FakeReply::ok(Json::object()).heldUntil(u"status"_s));
        inbox->addConversation({{"status", "pending"}});
        inbox->addConversation({{"status", "pending"}});
        openAt();
        // The status arrives on its own after the sign-in, so the test waits for it before reading
        // the figure.
        if (withStatus)
            QVERIFY(waitUntil([this] { return ws->cloud().has_value(); }));
        await(today->load());
        QCOMPARE(bool(ws->cloud()), withStatus);
        QCOMPARE(today->waitingForPerson(), waiting);
    }

    void aFailedLoadKeepsTheLists()
    {
        fake->addBooking(booking(1, taipeiSecs(2026, 3, 9, 13, 0), taipeiSecs(2026, 3, 9, 14, 0), "confirmed"));
        openAt();
        await(today->load());
        // A scripted reply is used once. This load gets the error, and the one after it gets the
        // normal answer again.
        cloud->script(u"GET /v1/conversations"_s, FakeReply::error(500, u"server_error"_s, u"壞了"_s));
        await(today->load());
        QCOMPARE(today->error(), std::optional<QString>(u"壞了"_s));
        QVERIFY(today->loaded());
        // The booking from the first load is still there and the page still counts as loaded; only
        // the error text is new.
        QCOMPARE(today->todayBookings().size(), 1);
        // The next good load clears it.
        await(today->load());
        QCOMPARE(today->error(), std::nullopt);
    }

    void aFailureBeforeAnySuccess()
    {
        fake->addBooking(booking(1, taipeiSecs(2026, 3, 9, 13, 0), taipeiSecs(2026, 3, 9, 14, 0), "confirmed"));
        openAt();
        // Two bookings requests go out and this reply meets whichever arrives first. The outcome
        // has to be the same either way.
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(409, u"conflict"_s, u"x"_s));
        await(today->load());
        // For a conflict the service's own text "x" is replaced by a fixed sentence, unlike the
        // 500 above, whose text is shown as sent.
        QCOMPARE(today->error(), std::optional<QString>(u"資料已被其他人更新，已重新整理，請再試一次。"_s));
        QVERIFY(!today->loaded());
        // The other requests succeeded, yet neither list is filled: a load takes effect as a whole
        // or not at all. Hence the title below doesn't mention the booking that exists.
        QVERIFY(today->todayBookings().isEmpty() && today->pendingBookings().isEmpty());
        QCOMPARE(today->title(), u"早安！"_s);
    }

    void anAnswerAfterTheControllerEndedIsDropped()
    {
        openAt();
        cloud->script(u"GET /v1/conversations"_s, FakeReply::ok({{"items", Json::array()}}).heldUntil(u"held"_s));
        // The task is kept so that it can be awaited after its controller is gone.
        auto task = today->load();
        QVERIFY(waitUntil([this] { return cloud->count(u"GET /v1/conversations"_s) == 1; }));
        // The request has reached the service and its answer is held, so the controller ends in
        // the middle of the load. The released answer then has to finish the task without touching
        // the controller.
        today.reset();
        cloud->release(u"held"_s);
        await(std::move(task));
    }

    void pullReloadsTheWorkspaceToo()
    {
        openAt();
        // The workspace is served by a second fake with its own record of requests, which openAt()
        // doesn't clear.
        server->clearRequests();
        await(today->refresh());
        QCOMPARE(server->requestsFor(u"workspace"_s).size(), 1);
        QCOMPARE(cloud->count(u"GET /v1/conversations"_s), 1);
        QVERIFY(today->loaded());
    }

    void detailLoadsTheCatalogueOnlyOnce()
    {
        openAt();
        await(today->prepareDetail());
        QVERIFY(data->loaded());
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 1);
        // The catalogue is already loaded, so the second call sends nothing and the count stays at
        // 1.
        await(today->prepareDetail());
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestTodayController)
#include "tst_today_controller.moc"

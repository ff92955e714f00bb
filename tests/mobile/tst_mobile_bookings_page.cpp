/*
 * Drives the mobile bookings page against fake account and cloud servers and checks its week, day
 * cards, loading states, errors and opened bookings. init() fills the cloud service with bookings;
 * a test then calls signIn(), which loads the workspace and opens the shop scope, and openPage()
 * after that, since a page without the scope has no body. The create and detail dialogs are
 * replaced by coroutines that note their arguments in file-level lists. The clock is set to noon
 * on Sunday 2025-03-09 in Taipei, and the expected dates and labels follow from it.
 */
#include "core/open_request.h"
#include "core/workspace_controller.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "mobile/mobile_bookings_page.h"
#include "pages/booking/bookings_page.h"
#include "shop_scope.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/booking/booking_store.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/mobile_blocks.h"
#include "widgets/common/toast_host.h"
#include "workspace_json.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

QList<qint64> detailsOf;
QList<std::optional<QDateTime>> createdOn;
bool createAnswer = true;

// Finishes at once, as if the user had closed the dialog immediately. The booking is taken by
// value so that the coroutine frame owns it.
QCoro::Task<void> recordedDetail(Booking booking)
{
    detailsOf << booking.id;
    co_return;
}

QCoro::Task<bool> recordedCreate(std::optional<QDateTime> date)
{
    createdOn << date;
    co_return createAnswer;
}

// Start times are UTC seconds, while the page shows Taipei time, 8 hours ahead: utc(3, 9, 5)
// appears as 13:00 on 3/9.
qint64 utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

// A Taipei calendar day is written as midnight labelled UTC. It is not the real instant of Taipei
// midnight, which is 16:00 UTC the day before, so do not mix it with values from utc().
QDateTime taipeiDate(int month, int day) { return QDateTime(QDate(2025, month, day), QTime(0, 0), Qt::UTC); }

} // namespace

// Qt Test calls init() before and cleanup() after each test, and for a table-driven test around
// each row, so servers and bookings are built afresh every time.
class TestMobileBookingsPage : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    FakeBookingService *fake = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    ShopScope scope;
    // Id of the Friday booking made in init(), kept for the test that opens a booking by id.
    qint64 friday = 0;

    // Each step builds on the one before: the remembered sign-in is picked up by the auth
    // controller, the workspace controller uses that, and the scope opens on the loaded workspace.
    // The role decides what the member may do on the page.
    void signIn(const QString &role = u"owner"_s)
    {
        // Taipei today: Sunday 2025-03-09, noon.
        clock.set(QDateTime(QDate(2025, 3, 9), QTime(4, 0), Qt::UTC));
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", role, cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
        scope.open(ws.get(), &nam);
        // Drops the requests made while signing in, so that later counts cover just what the page
        // sends.
        cloud->clearRequests();
    }

    // Each booking lasts one hour (3600 seconds), so one starting at 02:00 UTC shows as 10:00 to
    // 11:00.
    void addBooking(qint64 start, const char *status, const char *customer = "王小明")
    {
        fake->addBooking({{"customer_name", customer}, {"service_name", "手沖咖啡體驗"}, {"status", status},
                          {"start_at", start}, {"end_at", start + 3600}});
    }

    // The page has to be shown, because isVisible() stays false for the children of a hidden
    // window.
    std::unique_ptr<MobileBookingsPage> openPage()
    {
        auto page = std::make_unique<MobileBookingsPage>(ws.get());
        page->resize(390, 800);
        page->show();
        return page;
    }

    // Counts the week lists only; fetching one booking by id is a different path and does not add
    // to it.
    int weekLoads() const { return cloud->count(u"GET /v1/bookings"_s); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        fake = new FakeBookingService(*cloud);
        // Friday 3/7 07:30 in Taipei is Thursday 23:30 UTC.
        friday = fake->addBooking({{"customer_name", ""}, {"service_name", "拉花課程"}, {"resource_name", "吧台 A"},
                          {"status", "confirmed"}, {"start_at", utc(3, 6, 23, 30)}, {"end_at", utc(3, 7, 0, 30)}});
        // Today's bookings are added out of order, at 05, 02 and 03 UTC, so the card test shows
        // that the page sorts them by start.
        addBooking(utc(3, 9, 5), "confirmed", "陳小姐");
        addBooking(utc(3, 9, 2), "pending", "林先生");
        addBooking(utc(3, 9, 3), "confirmed");
        addBooking(utc(3, 9, 6), "cancelled");
        // Wednesday gets inactive bookings only, which gives the tests a day with no cards but a
        // cancelled line.
        addBooking(utc(3, 5, 2), "cancelled");
        addBooking(utc(3, 5, 3), "rejected");
        addBooking(utc(3, 12, 2), "confirmed"); // the week after
        detailsOf.clear();
        createdOn.clear();
        createAnswer = true;
        BookingPageDialogs::replace(
            {[](QWidget *, BookingStore *, std::optional<qint64>, std::optional<QDateTime> date) {
                 return recordedCreate(date);
             },
             [](QWidget *, BookingStore *, Booking b) { return recordedDetail(std::move(b)); }});
        // The request is reached through a static function and outlives a page, so one left by an
        // earlier test would open a booking here.
        BookingsPage::openRequest().set(std::nullopt);
    }

    // Undoes the setup in reverse: the scope closes before the controller it was opened on goes
    // away, and the servers stop last.
    void cleanup()
    {
        BookingPageDialogs::replace({});
        scope.close();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void texts()
    {
        QCOMPARE(mobileWeekSubtitle(taipeiDate(3, 3)), u"3 月 3 日 – 3 月 9 日"_s);
        // The week's end is computed, not just the day number raised: six days after 12/29 is 1/4
        // of the next year.
        QCOMPARE(mobileWeekSubtitle(taipeiDate(12, 29)), u"12 月 29 日 – 1 月 4 日"_s);
        const QDateTime today = taipeiDate(3, 9);
        QCOMPARE(mobileDayTitle(today, today), u"今天 · 3/9（日）"_s);
        QCOMPARE(mobileDayTitle(taipeiDate(3, 10), today), u"明天 · 3/10（一）"_s);
        QCOMPARE(mobileDayTitle(taipeiDate(3, 8), today), u"昨天 · 3/8（六）"_s);
        // Only the days next to today get a word; two days back shows the bare date.
        QCOMPARE(mobileDayTitle(taipeiDate(3, 7), today), u"3/7（五）"_s);
        // The second number is the part of the total still waiting for confirmation. It is left
        // out at zero, and a day without bookings gives an empty text.
        QCOMPARE(mobileDayCounts(3, 1), u"3 筆 · 1 筆待確認"_s);
        QCOMPARE(mobileDayCounts(2, 0), u"2 筆"_s);
        QCOMPARE(mobileDayCounts(0, 0), QString());
    }

    void weekDaysAndCards()
    {
        signIn();
        auto page = openPage();
        MobileBookingsBody *body = page->body();
        QVERIFY(body);
        // Watches the card model for the rest of the test and fails it if a day change breaks the
        // rules for row signals or indexes.
        QAbstractItemModelTester tester(body->cards(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(body->progress()->isVisible());
        QTRY_VERIFY(!body->isLoading());
        QVERIFY(!body->progress()->isVisible());
        QCOMPARE(body->reloadTimer()->interval(), 60000);

        // Opening on a Sunday shows the week from the Monday six days before. (The window's first
        // activation may bring a quiet reload of the same week.)
        QTest::qWait(50);
        // Later checks compare with this number instead of a fixed one, so an extra load at
        // startup does not upset them.
        const int loads = weekLoads();
        QVERIFY(loads >= 1);
        const RecordedRequest load = cloud->requestsFor(u"GET /v1/bookings"_s).first();
        QCOMPARE(load.queryValue(u"from"_s), u"2025-03-03"_s);
        QCOMPARE(load.queryValue(u"to"_s), u"2025-03-09"_s);
        // The list is asked for without a status filter, since the page needs the cancelled
        // bookings for its separate line.
        QVERIFY(!load.hasQuery(u"status"_s));
        QCOMPARE(body->pageTitle()->subtitle(), u"3 月 3 日 – 3 月 9 日"_s);

        // Today: three active bookings, one pending, in start order; one cancelled apart.
        QCOMPARE(body->dayTitle()->text(), u"今天 · 3/9（日）"_s);
        QCOMPARE(body->dayCounts()->text(), u"3 筆 · 1 筆待確認"_s);
        QVERIFY(body->dayCounts()->isVisible() && !body->todayButton()->isVisible());
        QCOMPARE(body->cards()->rowCount(), 3);
        const auto cell = [&](int row, int role) { return body->cards()->index(row).data(role).toString(); };
        QCOMPARE(cell(0, Qt::DisplayRole), u"林先生"_s);
        QCOMPARE(cell(0, MobileBookingCardModel::StartRole), u"10:00"_s);
        QCOMPARE(cell(0, MobileBookingCardModel::EndRole), u"11:00"_s);
        QCOMPARE(cell(2, Qt::DisplayRole), u"陳小姐"_s);
        QVERIFY(!body->emptyCard()->isVisible());
        // The fourth booking of the day is cancelled: it adds to this line, but not to the cards
        // or to the 3 in the count and the chip's name.
        QCOMPARE(body->cancelledLine()->text(), u"另有 1 筆已取消"_s);
        MobileDayChip *sunday = body->chip(6);
        QCOMPARE(sunday->topLine(), u"今天"_s);
        QVERIFY(sunday->isSelectedDay() && sunday->isChecked() && sunday->hasDot());
        QCOMPARE(sunday->accessibleName(), u"3 月 9 日，3 筆預約"_s);

        // Friday: the booking at 07:30 Taipei time (23:30 UTC the day before); same week, no load.
        QCOMPARE(body->chip(4)->topLine(), u"五"_s);
        body->chip(4)->click();
        QCOMPARE(weekLoads(), loads);
        QCOMPARE(body->selectedDay(), taipeiDate(3, 7));
        QCOMPARE(body->dayTitle()->text(), u"3/7（五）"_s);
        QVERIFY(body->todayButton()->isVisible() && !body->dayCounts()->isVisible());
        QCOMPARE(body->cards()->rowCount(), 1);
        // The booking has an empty customer name, so the card falls back to a general word for a
        // customer.
        QCOMPARE(cell(0, Qt::DisplayRole), u"顧客"_s);
        QCOMPARE(cell(0, MobileBookingCardModel::StartRole), u"07:30"_s);
        QCOMPARE(cell(0, MobileBookingCardModel::DetailRole), u"拉花課程 · 吧台 A"_s);
        QVERIFY(!body->chip(6)->isSelectedDay() && body->chip(4)->isSelectedDay());

        // Wednesday: only inactive bookings.
        body->chip(2)->click();
        QVERIFY(body->emptyCard()->isVisible());
        QCOMPARE(body->emptyCard()->findChild<KitText *>()->text(), u"這天沒有預約"_s);
        // A rejected booking is counted along with the cancelled one, which makes 2.
        QCOMPARE(body->cancelledLine()->text(), u"另有 2 筆已取消"_s);
        QVERIFY(!body->chip(2)->hasDot());
        QCOMPARE(body->chip(2)->accessibleName(), u"3 月 5 日，0 筆預約"_s);
        QCOMPARE(body->cards()->rowCount(), 0);

        // The next week loads with the progress bar.
        cloud->script(u"GET /v1/bookings"_s, FakeReply::ok({{"items", fake->bookings()}}).after(150));
        // Wednesday 3/5 plus 7 days is 3/12, in the week from 3/10. The reply is held back 150 ms
        // so that the loading state can still be seen on the next line.
        body->selectDay(addDays(body->selectedDay(), 7));
        QVERIFY(body->isLoading() && body->progress()->isVisible());
        QTRY_VERIFY(!body->isLoading());
        QCOMPARE(weekLoads(), loads + 1);
        QCOMPARE(cloud->requestsFor(u"GET /v1/bookings"_s).last().queryValue(u"from"_s), u"2025-03-10"_s);
        QCOMPARE(body->pageTitle()->subtitle(), u"3 月 10 日 – 3 月 16 日"_s);
        QCOMPARE(body->chip(0)->topLine(), u"一"_s);

        body->todayButton()->click();
        QCOMPARE(body->selectedDay(), taipeiDate(3, 9));
        // Going back to the first week asks the server again instead of reusing the earlier
        // answer, hence the second extra load.
        QTRY_COMPARE(weekLoads(), loads + 2);
    }

    // A failed load shows the error but leaves the cards already on screen, and a late answer from
    // an outdated load changes nothing.
    void failedLoadsKeepTheOldList()
    {
        signIn();
        auto page = openPage();
        MobileBookingsBody *body = page->body();
        QTRY_VERIFY(!body->isLoading());
        QCOMPARE(body->cards()->rowCount(), 3);

        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s));
        await(body->loadWeek(true));
        QVERIFY(body->errorCallout()->isVisible());
        QVERIFY(body->error()->contains(u"伺服器忙碌"_s));
        QCOMPARE(body->cards()->rowCount(), 3);
        QVERIFY(!body->emptyCard()->isVisible());

        // Overlapping loads: only the newest answer counts, whatever arrives last.
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s).after(200));
        // The older load takes the scripted error, which arrives after 200 ms; the newer one gets
        // the normal reply and finishes first. The older is then awaited, so its late error has
        // really arrived before the last checks.
        auto older = body->loadWeek(true);
        await(body->loadWeek(true));
        QVERIFY(!body->errorCallout()->isVisible());
        await(std::move(older));
        QVERIFY(!body->error());
        QVERIFY(!body->errorCallout()->isVisible());
    }

    void addButtonForMembersWhoHandleAllBookings_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("add");
        QTest::newRow("frontdesk") << u"frontdesk"_s << true;
        QTest::newRow("staff") << u"staff"_s << false;
    }
    void addButtonForMembersWhoHandleAllBookings()
    {
        QFETCH(QString, role);
        QFETCH(bool, add);
        signIn(role);
        auto page = openPage();
        MobileBookingsBody *body = page->body();
        // For staff the button is not created at all, so addButton() is null and the test ends
        // there.
        QCOMPARE(bool(body->addButton()), add);
        if (!add)
            return;
        QCOMPARE(body->addButton()->text(), u"新增"_s);
        QTRY_VERIFY(!body->isLoading());
        // Friday is picked first to show that the create dialog gets the selected day and not
        // today.
        body->chip(4)->click();
        const int loads = weekLoads();
        body->addButton()->click();
        QTRY_COMPARE(createdOn.size(), 1);
        QCOMPARE(createdOn.first(), std::optional<QDateTime>(taipeiDate(3, 7)));
        QVERIFY(body->data()->loaded());
        QTRY_COMPARE(weekLoads(), loads + 1); // created: the week reloads quietly
    }

    // Without the shop's scope the page makes no store of its own: no body, no request.
    void nothingWithoutTheShopsScope()
    {
        // signIn() opens the scope, so it has to be closed again before the page is built.
        signIn();
        scope.close();
        auto page = openPage();
        // Gives work queued by the page a chance to run, so that the zero requests below mean
        // something.
        QCoreApplication::processEvents();
        QVERIFY(!page->body());
        QCOMPARE(cloud->requests().size(), 0);
    }

    // Covers a request made before the page exists, then two made while it is open: one whose
    // reply holds no booking and one that fails.
    void openRequestSelectsTheDayAndOpensTheBooking()
    {
        signIn();
        // The request waits until the page is there, which then moves to the booking's day and
        // opens its detail.
        BookingsPage::openBooking(friday);
        auto page = openPage();
        MobileBookingsBody *body = page->body();
        QTRY_COMPARE(detailsOf, QList<qint64>{friday});
        QCOMPARE(body->selectedDay(), taipeiDate(3, 7));
        QTRY_VERIFY(weekLoads() >= 2); // the quiet reload after the detail closed
        QVERIFY(!BookingsPage::openRequest().pending());

        cloud->script(u"GET /v1/bookings/777"_s, FakeReply::ok());
        BookingsPage::openBooking(777);
        QTRY_COMPARE(cloud->count(u"GET /v1/bookings/777"_s), 1);
        // Nothing signals that a dialog was not opened, so the test waits briefly and checks that
        // the list has not grown.
        QTest::qWait(20);
        QCOMPARE(detailsOf.size(), 1);

        cloud->script(u"GET /v1/bookings/778"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s));
        BookingsPage::openBooking(778);
        // The toast host may not be there yet, so each retry looks it up and checks it for null
        // before asking whether it shows.
        QTRY_VERIFY(ToastHost::find(page->window()) && ToastHost::find(page->window())->isShowing());
        QVERIFY(ToastHost::find(page->window())->message().startsWith(u"無法開啟這筆預約：伺服器忙碌"_s));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestMobileBookingsPage)
#include "tst_mobile_bookings_page.moc"

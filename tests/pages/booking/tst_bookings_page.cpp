/*
 * Exercises the bookings page against fake account and cloud services, counting the requests that
 * reach the cloud and reading the store's pulse to see refreshes. Tests that open a page sign in
 * first: that loads the workspace, opens the shop's scope and clears the request log, and only
 * then is a page built over them. The create and detail dialogs are replaced by coroutines that
 * write into file-level lists, so a test can tell which ids were asked for. Those lists, the gate
 * and the page's two static request notifiers are shared by the tests, so init resets them.
 */
#include "core/api_exception.h"
#include "core/open_request.h"
#include "core/workspace_controller.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "pages/booking/bookings_page.h"
#include "shop_scope.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/booking/booking_calendar_tab.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/schedule/booking_hours_tab.h"
#include "widgets/booking/booking_list_tab.h"
#include "widgets/schedule/booking_rules_tab.h"
#include "widgets/booking/booking_online_switch.h"
#include "widgets/booking/booking_section_view.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_web_block.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/shell_page_stack.h"
#include "workspace_json.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;


namespace {

// Holds the stand-in dialogs open until a test lets them go.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Ends every gatedCreate waiting on the gate; the argument becomes the dialog's result, true
    // when a booking was created.
    void release(bool created);
};

// Points at the fixture's gateHolder, because the free coroutine below cannot reach the fixture's
// members. Set in init and usable only while gateHolder keeps the object.
Gate *gate = nullptr;
// An entry is added before gatedCreate waits or throws, so a failing call counts as well.
QList<std::optional<qint64>> createdFor;
QList<qint64> detailsOf;

// Replaces the create dialog: it records the id, then suspends until a test emits release, which
// holds the page in its creating state for as long as the test needs.
QCoro::Task<bool> gatedCreate(std::optional<qint64> customerId)
{
    createdFor << customerId;
    // Id 99 is the failing case. The exception is kept in the task and rethrown to whoever awaits
    // it, and this path needs no release.
    if (customerId == 99)
        throw ApiException(u"internal"_s, u"伺服器忙碌"_s, 500);
    const bool created = co_await qCoro(gate, &Gate::release);
    co_return created;
}

// Finishes without suspending, so several detail requests can be served with no help from the
// test. The booking comes by value, so the coroutine owns it.
QCoro::Task<void> recordedDetail(Booking booking)
{
    detailsOf << booking.id;
    co_return;
}

// Gives an empty string both when the window has no toast host and when no toast is showing, so
// comparing with QString() means "nothing shown".
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w->window());
    return host && host->isShowing() ? host->message() : QString();
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so every run gets new
// servers, a new workspace and a new gate.
class TestBookingsPage : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Answers through the service held by cloud, so it must not be used once cleanup has reset
    // that.
    FakeBookingService *fake = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<Gate> gateHolder;
    ShopScope scope;

    // The order matters: the sign-in is remembered before the auth controller starts, and the
    // workspace is loaded before the scope opens on it. The URL is a parameter so that a test can
    // point the shop at a port that does not answer.
    void signIn(const QString &workerUrl, const QString &status = u"active"_s)
    {
        Json record = deployedWorkspace("ws-1", "小島咖啡", "owner", workerUrl);
        if (status != u"active"_s)
            record["status"] = status.toStdString();
        rememberSignIn(shopOwner("老闆", {record}), "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
        scope.open(ws.get(), &nam);
        // Drops whatever signing in asked for, so the counts in the tests start from zero and hold
        // only what the page causes.
        cloud->clearRequests();
    }

    // The page is shown at once because the tests check isVisible, which is false for children of
    // a hidden window. The caller owns it, and it dies at the end of the test function, before
    // cleanup closes the scope and the workspace under it.
    std::unique_ptr<BookingsPage> openPage(BookingSection section)
    {
        auto page = std::make_unique<BookingsPage>(ws.get(), section);
        page->resize(1100, 760);
        page->show();
        return page;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        fake = new FakeBookingService(*cloud);
        gateHolder = std::make_unique<Gate>();
        gate = gateHolder.get();
        createdFor.clear();
        detailsOf.clear();
        // The first function serves create requests, the second the detail. The create one passes
        // on only the customer id and ignores the parent, the store and the proposed time.
        BookingPageDialogs::replace(
            {[](QWidget *, BookingStore *, std::optional<qint64> id, std::optional<QDateTime>) { return gatedCreate(id); },
             [](QWidget *, BookingStore *, Booking b) { return recordedDetail(std::move(b)); }});
        // These notifiers belong to the class, not to a page, so a request left pending by one
        // test would be served by the next test's page.
        BookingsPage::openRequest().set(std::nullopt);
        BookingsPage::createRequest().set(std::nullopt);
    }

    void cleanup()
    {
        BookingPageDialogs::replace({});
        // Teardown runs against the order of signIn: the scope goes before the workspace it was
        // opened on, and the workspace before the service it talks to.
        scope.close();
        ws.reset();
        cloud.reset();
        gateHolder.reset();
        stopAccountServer();
    }

    void sectionNames_data()
    {
        QTest::addColumn<BookingSection>("section");
        QTest::addColumn<QString>("name");
        QTest::newRow("calendar") << BookingSection::calendar << "calendar";
        QTest::newRow("addons") << BookingSection::addons << "addons";
        QTest::newRow("reminders") << BookingSection::reminders << "reminders";
    }
    // Checks each name in both directions, so the two functions must stay inverses of each other.
    void sectionNames()
    {
        QFETCH(BookingSection, section);
        QFETCH(QString, name);
        QCOMPARE(bookingSectionName(section), name);
        QCOMPARE(bookingSectionFromName(name), section);
    }

    void sectionsAreBuiltOnFirstVisitAndKept()
    {
        signIn(cloud->baseUrl().toString());
        auto page = openPage(BookingSection::list);
        BookingsBody *body = page->body();
        QVERIFY(body);
        QCOMPARE(body->builtSections(), QSet<BookingSection>{BookingSection::list});
        QVERIFY(!body->sectionView(BookingSection::calendar));
        // A QPointer turns null when the tab is deleted, so the later comparison proves that the
        // same tab lived on while it was hidden.
        QPointer<BookingListTab> list = qobject_cast<BookingListTab *>(body->sectionView(BookingSection::list));
        QVERIFY(list && list->isVisible() && list->isShown());
        QTRY_VERIFY(body->data()->loaded()); // the page's one store, loaded at the start
        // Compared again at the end of the test: still one request after three sections were built
        // shows that they share the store's load.
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 1);

        page->setSection(BookingSection::calendar);
        QCOMPARE(body->activeSection(), BookingSection::calendar);
        // The outer parentheses keep the comma inside the braces from being read as a macro
        // argument separator.
        QCOMPARE(body->builtSections(), (QSet<BookingSection>{BookingSection::list, BookingSection::calendar}));
        auto *calendar = qobject_cast<BookingCalendarTab *>(body->sectionView(BookingSection::calendar));
        QVERIFY(calendar && calendar->isVisible());
        QVERIFY(!list->isShown());
        QVERIFY(!list->isVisible()); // no focus reaches a section that is not shown

        page->setSection(BookingSection::list);
        QCOMPARE(body->sectionView(BookingSection::list), list.data()); // kept, not built again
        QCOMPARE(body->sectionView(BookingSection::calendar), calendar);
        QVERIFY(list->isShown() && !calendar->isVisible());
        QCOMPARE(page->body(), body);

        page->setSection(BookingSection::rules);
        auto *rules = qobject_cast<BookingRulesTab *>(body->sectionView(BookingSection::rules));
        QVERIFY(rules && rules->findChild<BookingWebBlock *>());
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 1);
    }

    // The shop hours section is its tab; a pulse while another section is shown marks it stale,
    // and showing it again reloads it once.
    void hoursSectionReloadsWhenShownAgain()
    {
        signIn(cloud->baseUrl().toString());
        auto page = openPage(BookingSection::hours);
        BookingsBody *body = page->body();
        auto *hours = qobject_cast<BookingHoursTab *>(body->sectionView(BookingSection::hours));
        QVERIFY(hours && hours->isVisible());
        // Both loads must be over before the counts below are taken, or a late first request would
        // pass for a reload.
        QTRY_VERIFY(hours->shopLoaded() && hours->closures().has_value());

        page->setSection(BookingSection::list);
        const int closures = cloud->count(u"GET /v1/closures"_s);
        const int schedules = cloud->count(u"GET /v1/schedules"_s);
        body->data()->markChanged();
        QVERIFY(hours->isStale());
        // Running the queued events gives an unwanted reload its chance to start; the hidden tab
        // must stay stale and ask nothing.
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(u"GET /v1/closures"_s), closures);

        page->setSection(BookingSection::hours);
        QTRY_COMPARE(cloud->count(u"GET /v1/closures"_s), closures + 1);
        QTRY_COMPARE(cloud->count(u"GET /v1/schedules"_s), schedules + 1);
        QVERIFY(!hours->isStale());
        QTRY_VERIFY(!hours->closuresLoading() && !hours->shopLoading());
        // Counted once more after loading has ended, since QTRY_COMPARE stops at the first match
        // and would miss a second reload.
        QCOMPARE(cloud->count(u"GET /v1/closures"_s), closures + 1);
    }

    void withoutDeployedServiceNoBodyStarts()
    {
        signIn(cloud->baseUrl().toString(), u"draft"_s);
        auto page = openPage(BookingSection::calendar);
        QVERIFY(!page->body());
        // Nothing signals that no request will come, so a stray one gets 50 ms to arrive.
        QTest::qWait(50);
        QCOMPARE(cloud->requests().size(), 0);
    }

    void createRequestsAreServedOneAtATime()
    {
        signIn(cloud->baseUrl().toString());
        BookingsPage::createForCustomer(77); // no page yet: the request waits
        QCOMPARE(BookingsPage::createRequest().pending(), std::optional<qint64>(77));

        auto page = openPage(BookingSection::list);
        BookingsBody *body = page->body();
        QCOMPARE(body->activeSection(), BookingSection::list); // served after the start, not inline
        QVERIFY(createdFor.isEmpty());
        QTRY_COMPARE(createdFor, (QList<std::optional<qint64>>{77}));
        QCOMPARE(body->activeSection(), BookingSection::calendar);
        QVERIFY(body->data()->loaded()); // the dialog gets a loaded store
        QVERIFY(body->isCreating());
        QVERIFY(!BookingsPage::createRequest().pending());

        // A second request while the dialog is open waits in the notifier.
        BookingsPage::createForCustomer(78);
        QTest::qWait(20);
        QCOMPARE(createdFor.size(), 1);
        QCOMPARE(BookingsPage::createRequest().pending(), std::optional<qint64>(78));

        // Ending the dialog with true brings the toast, but does not by itself start the waiting
        // request: 78 is still pending below.
        Q_EMIT gate->release(true);
        QTRY_VERIFY(!body->isCreating());
        QCOMPARE(snackOf(page.get()), u"已建立預約"_s);
        QCOMPARE(BookingsPage::createRequest().pending(), std::optional<qint64>(78));

        // A failing dialog is logged, and later requests are still served.
        BookingsPage::createForCustomer(99);
        // The notifier holds one value, so 99 took the place of 78, which is never served. The
        // list is now 77, 99, and the creating state ends without a release because 99 throws.
        QTRY_COMPARE(createdFor.size(), 2);
        QTRY_VERIFY(!body->isCreating());
        BookingsPage::createForCustomer(80);
        QTRY_COMPARE(createdFor.size(), 3);
        QCOMPARE(createdFor.last(), std::optional<qint64>(80));
        Q_EMIT gate->release(false);
        QTRY_VERIFY(!body->isCreating());
    }

    void openRequests()
    {
        signIn(cloud->baseUrl().toString());
        const qint64 known = fake->addBooking({{"customer_name", "王小明"}, {"status", "pending"},
                                                {"start_at", 1'741'500'000}, {"end_at", 1'741'503'600}});
        auto page = openPage(BookingSection::list);
        BookingsBody *body = page->body();
        QTRY_VERIFY(body->data()->loaded());
        // The baseline for the pulse: an id without a booking leaves it as it is, and each known
        // booking opened adds one.
        const int pulse = body->data()->pulse()->value();

        // An id the service answers without a booking: nothing visible.
        cloud->script(u"GET /v1/bookings/404"_s, FakeReply::ok());
        BookingsPage::openBooking(404);
        QTRY_COMPARE(cloud->count(u"GET /v1/bookings/404"_s), 1);
        QTest::qWait(20);
        QVERIFY(detailsOf.isEmpty());
        QCOMPARE(snackOf(page.get()), QString());
        QCOMPARE(body->data()->pulse()->value(), pulse);
        // The page moves from the list to the calendar even when no booking comes back.
        QCOMPARE(body->activeSection(), BookingSection::calendar);

        // A known one, twice: the calendar and list reload, the detail opens each time.
        BookingsPage::openBooking(known);
        BookingsPage::openBooking(known);
        // The two calls come back to back with the same id, and neither may be lost or merged: two
        // details open and the pulse rises by two.
        QTRY_COMPARE(detailsOf, (QList<qint64>{known, known}));
        QCOMPARE(body->data()->pulse()->value(), pulse + 2);
        QVERIFY(!BookingsPage::openRequest().pending());
    }

    // Without the shop's scope the page makes no store of its own: no body, no request.
    void nothingWithoutTheShopsScope()
    {
        signIn(cloud->baseUrl().toString());
        // Closed only after a full sign-in, so the workspace is there and the missing scope alone
        // accounts for the missing body.
        scope.close();
        auto page = openPage(BookingSection::calendar);
        QCoreApplication::processEvents();
        QVERIFY(!page->body());
        QCOMPARE(cloud->requests().size(), 0);
    }

    void openRequestThatCannotConnect()
    {
        signIn(u"http://127.0.0.1:%1"_s.arg(closedLoopbackPort()));
        // Asked before the page exists, so this also covers a waiting request whose booking cannot
        // be fetched.
        BookingsPage::openBooking(5);
        auto page = openPage(BookingSection::calendar);
        QTRY_COMPARE(snackOf(page.get()), u"無法開啟這筆預約：無法連線到雲端客服，請檢查網路"_s);
        QVERIFY(detailsOf.isEmpty());
    }

    void ticksRefreshOnlyInFront()
    {
        signIn(cloud->baseUrl().toString());
        // A real page stack is needed because the last part of the test covers the page by pushing
        // another one over it.
        ShellPageStack stack;
        auto *page = new BookingsPage(ws.get(), BookingSection::calendar);
        stack.setBase(page);
        stack.resize(1000, 700);
        stack.show();
        BookingsBody *body = page->body();
        QTRY_VERIFY(body->data()->loaded());
        QCOMPARE(body->refreshTimer()->interval(), 30000);
        QVERIFY(body->refreshTimer()->isActive());
        // A refresh of the store asks for the settings once, so this count shows how many
        // refreshes reached the service.
        const auto settled = [&] { return cloud->count(u"GET /v1/settings"_s); };
        IntNotifier *pulse = body->data()->pulse();

        // In the background: no request.
        body->onApplicationState(Qt::ApplicationSuspended);
        // Later checks count from these two baselines. Coming back to the front, a tick in front
        // and the tick after the cover is gone add one each, so both end at three more.
        int before = settled();
        int pulses = pulse->value();
        // The tick is called directly, as the timer itself would take 30 seconds.
        body->onTick();
        QTest::qWait(20);
        QCOMPARE(settled(), before);
        QCOMPARE(pulse->value(), pulses);

        // Back to the front: one refresh at once; inactive still counts as in front.
        body->onApplicationState(Qt::ApplicationActive);
        // Compared without waiting: the pulse rises inside the call, while the request needs the
        // event loop and is waited for.
        QCOMPARE(pulse->value(), pulses + 1);
        QTRY_COMPARE(settled(), before + 1);
        body->onApplicationState(Qt::ApplicationInactive);
        body->onApplicationState(Qt::ApplicationActive);
        QCOMPARE(pulse->value(), pulses + 1);
        body->onTick();
        QCOMPARE(pulse->value(), pulses + 2);
        QTRY_COMPARE(settled(), before + 2);

        // Covered by a pushed page: ticks do nothing; the first one after it goes refreshes.
        auto *cover = new QWidget;
        ShellPageStack::push(page, cover);
        QVERIFY(body->isCovered());
        body->onTick();
        QCOMPARE(pulse->value(), pulses + 2);
        delete cover;
        // Deleting the cover is enough to uncover the page, and adds no refresh of its own: the
        // pulse goes from two to three more only through the tick below.
        QVERIFY(!body->isCovered());
        body->onTick();
        QCOMPARE(pulse->value(), pulses + 3);
        QTRY_COMPARE(settled(), before + 3);
    }

    void onlineSwitchOnTheSectionHeader()
    {
        // Must come before the script line, which copies the settings into its reply.
        fake->settings["booking"] = {{"enabled", false}};
        // The delay keeps the store unloaded long enough for the test to see the switch hidden.
        cloud->script(u"GET /v1/settings"_s, FakeReply::ok({{"settings", fake->settings}}).after(200));
        signIn(cloud->baseUrl().toString());
        auto page = openPage(BookingSection::services);
        auto *header = page->body()->sectionView(BookingSection::services)->findChild<BookingPageHeader *>();
        QVERIFY(header);
        BookingOnlineSwitch *sw = header->onlineSwitch();
        QVERIFY(sw);
        QCOMPARE(header->data(), page->body()->data());
        QVERIFY(sw->isHidden()); // none before the store's first load
        QTRY_VERIFY(!sw->isHidden());

        const auto writes = [&] { return cloud->requestsFor(u"PUT /v1/settings"_s); };
        sw->click(); // on: at once
        QTRY_COMPARE(writes().size(), 1);
        QCOMPARE(*writes().first().json, Json::parse(R"({"booking":{"enabled":true}})"));
        // The next click has to wait until the first write is finished and the switch is free
        // again.
        QTRY_VERIFY(!sw->isBusy());

        sw->click(); // off: only after the confirmation
        BookingChoiceDialog *ask = nullptr;
        // The assignment sits inside the check so that the lookup is repeated until the dialog
        // exists.
        QTRY_VERIFY((ask = page->window()->findChild<BookingChoiceDialog *>()));
        QVERIFY(ask->isVisible());
        QTest::qWait(20);
        QCOMPARE(writes().size(), 1);
        ask->confirm();
        QTRY_COMPARE(writes().size(), 2);
        QCOMPARE(*writes().last().json, Json::parse(R"({"booking":{"enabled":false}})"));
    }
};

// The moc include after this line is needed because the Q_OBJECT classes are defined in a source
// file, not in a header.
QTEST_MAIN(TestBookingsPage)
#include "tst_bookings_page.moc"

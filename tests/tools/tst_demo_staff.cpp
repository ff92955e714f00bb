/*
 * Checks the staff list and the performance figures of the main demo shop through the same API
 * classes the console uses. Before a test, init starts the demo service on the test's clock, signs
 * in, loads the workspace and builds the API on top of it. The test then asks for one member's
 * performance over several periods, and for a member without a bookable resource. Since the clock
 * starts at the real time, the expected figures are mostly bounds and not exact numbers.
 */
#include "demo_data.h"

#include "core/auth_controller.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "models/booking/taipei_time.h"
#include "models/staff/staff_api.h"
#include "models/staff/staff_performance.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using demo::DemoService;

// The staff of the main demo shop and the performance the staff pages show for them.
class TestDemoStaff : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    // Later objects hold raw pointers to earlier ones: the API to the workspace, the workspace to
    // the sign-in, the sign-in to the store.
    std::unique_ptr<DemoService> service;
    std::unique_ptr<MemorySecureStore> store;
    // The demo dates its bookings from the day it starts on.
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;

private Q_SLOTS:
    void init()
    {
        service = std::make_unique<DemoService>();
        // Set before start, so that the service and the date ranges in the test count from the
        // same clock.
        service->setClock([this] { return clock.now().toSecsSinceEpoch(); });
        QVERIFY(service->start());
        store = std::make_unique<MemorySecureStore>();
        auth = std::make_unique<AuthController>(&nam, service->accounts.baseUrl(), store.get(), QStringLiteral("1.0.0"), &clock);
        await(auth->start());
        const auto failure = await(auth->login(QStringLiteral("demo@tovalia.test"), QStringLiteral("demo1234")));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        await(ws->refreshCloud());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
    }
    // Takes the objects down in the reverse of the order they were built in, so none is left
    // pointing at one already gone.
    void cleanup()
    {
        api.reset();
        ws.reset();
        auth.reset();
        service.reset();
    }

    void staffHaveRealPerformance()
    {
        QVERIFY(staffSupported(*ws));
        StaffApi staff(api.get());
        const QList<StaffMember> members = await(staff.list());
        QCOMPARE(members.size(), 4);
        // Picked by position, which the size check above makes valid. She is the member without a
        // resource, and her performance below has to come back without one too.
        const StaffMember yun = members[2];
        QCOMPARE(yun.name, QStringLiteral("小芸"));
        QVERIFY(!yun.note.isEmpty());
        QVERIFY(!yun.resourceId);

        const QDateTime today = taipeiToday(clock);
        const StaffDateRange month = staffPeriodRange(StaffPeriod::Month, today, std::nullopt, std::nullopt);
        const StaffPerformance jer = await(staff.performance(41, month));
        QCOMPARE(jer.resourceId, std::optional<qint64>(11));
        // How many bookings fall into the month depends on the day the test runs, so a range is
        // checked. For the same reason the next check accepts served or upcoming ones.
        QVERIFY2(jer.totals.bookings >= 15 && jer.totals.bookings <= 31, qPrintable(QString::number(jer.totals.bookings)));
        QVERIFY(jer.totals.served + jer.totals.upcoming > 0);
        QVERIFY(!jer.truncated);

        // Four weeks before the last one: three services, a cancellation and a no-show.
        const StaffPerformance earlier = await(staff.performance(41, {addDays(today, -35), addDays(today, -8)}));
        // Both days included, this is 28 days. With today at 30 June it runs from 26 May to 22
        // June.
        QCOMPARE(earlier.byService.size(), 3);
        QVERIFY(earlier.totals.served >= 15);
        QVERIFY(earlier.totals.cancelled >= 1 && earlier.totals.noShow >= 1);
        QVERIFY(earlier.totals.revenue > 0 && earlier.totals.minutes > 0);

        QCOMPARE(await(staff.performance(yun.id, month)).resourceId, std::nullopt);

        // The custom period takes its two ends from the last arguments, which are left empty for
        // the month above.
        const StaffDateRange year = staffPeriodRange(StaffPeriod::Custom, today, addDays(today, -365), today);
        const StaffPerformance long_ = await(staff.performance(41, year));
        QVERIFY(long_.truncated);
        // The list of items stops at 200, while the totals go on counting past it. The truncated
        // flag tells the two cases apart.
        QCOMPARE(long_.items.size(), 200);
        QVERIFY(long_.totals.bookings > 200);
    }
};

QTEST_GUILESS_MAIN(TestDemoStaff)
#include "tst_demo_staff.moc"

/*
 * Asks for booking quotes through the store and compares length and price with the demo catalogue.
 * init() seeds the fake cloud, signs in to a workspace at its address and stacks controller, API
 * client and store on top of it; a quote then travels from a SlotQuery through that stack to the
 * cloud and back.
 */
#include "demo_booking_create.h"
#include "demo_bookings.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/booking/booking_store.h"
#include "workspace_json.h"

#include <QNetworkReply>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace tovalia::demo::demo_ids;

// The main demo shop's quotes as the create-booking dialog asks for them.
class TestDemoBookingCreate : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Used through raw pointers by api and data below, so it has to outlive both.
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<BookingStore> data;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        demo::serveDemoBookings(*cloud, cloud->nowSecs());
        demo::serveDemoBookingCreate(*cloud);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        data = std::make_unique<BookingStore>(ws.get(), api.get());
    }

    void cleanup()
    {
        // The store goes first, as it points to both the client and the controller; the client
        // goes before the controller.
        data.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    // Cells are written in the exact type of their column, since QtTest checks the type when a row
    // is filled.
    void quotesFollowTheCatalogue_data()
    {
        QTest::addColumn<qint64>("service");
        QTest::addColumn<std::optional<qint64>>("variant");
        QTest::addColumn<QList<qint64>>("addons");
        QTest::addColumn<std::optional<qint64>>("resource");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("amount");
        // 2 位 (90 min, 1100) with 阿哲 (+100), a dessert (120) and beans (250).
        QTest::newRow("staff with a price adjustment")
            << kPourOver << std::optional<qint64>(32) << QList<qint64>{21, 22} << std::optional<qint64>(kStaffA) << qint64(1)
            << qint64(90) << qint64(1570);
        // Three places at 1500 make 4500, while the length stays at 120 minutes however many
        // people come.
        QTest::newRow("class for three") << kRoastingClass << std::optional<qint64>() << QList<qint64>{}
                                         << std::optional<qint64>() << qint64(3) << qint64(120) << qint64(4500);
    }
    void quotesFollowTheCatalogue()
    {
        QFETCH(qint64, service);
        QFETCH(std::optional<qint64>, variant);
        QFETCH(QList<qint64>, addons);
        QFETCH(std::optional<qint64>, resource);
        QFETCH(qint64, quantity);
        QFETCH(qint64, minutes);
        QFETCH(qint64, amount);
        SlotQuery query;
        query.serviceId = service;
        query.variantId = variant;
        query.addonIds = addons;
        query.resourceId = resource;
        query.quantity = quantity;
        const BookingQuote quote = await(data->quote(query));
        QCOMPARE(quote.durationMin, minutes);
        QCOMPARE(quote.amount, amount);
        // The division leaves no remainder in either row: 4500 / 3 is 1500, and for one person the
        // unit price is the full 1100 + 100 + 120 + 250 = 1570, add-ons and staff adjustment
        // included.
        QCOMPARE(quote.unitPrice, amount / quantity);
    }
};

QTEST_MAIN(TestDemoBookingCreate)
#include "tst_demo_booking_create.moc"

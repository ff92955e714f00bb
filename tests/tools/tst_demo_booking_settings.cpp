/*
 * Runs the complete demo service in the test process and reads two of its shops back through the
 * same controllers and booking store the console uses. The init slot starts the service, and a
 * test then calls openShop, which logs in, selects a workspace and loads the store's meta data
 * before anything is checked. The objects are chained by raw pointers, from store to client to
 * workspace to sign-in, so they are built in that order and torn down in reverse.
 */
#include "demo_data.h"

#include "core/auth_controller.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "test_util.h"
#include "models/schedule/booking_reminders_logic.h"
#include "models/booking/booking_store.h"
#include "models/line_user_ids.h"
#include "models/staff/staff_api.h"
#include "widgets/shell/cloud_guard.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using demo::DemoService;

// What the booking settings of the demo shops look like through the booking store.
class TestDemoBookingSettings : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    // The members below hand raw pointers to one another: auth takes store and clock, ws takes
    // auth and clock, api takes ws, and data takes ws and api. Whatever is pointed at has to
    // outlive its user.
    std::unique_ptr<DemoService> service;
    std::unique_ptr<MemorySecureStore> store;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<BookingStore> data;

    // Replaces auth before anything else, so data, api and ws must be empty when this is called.
    // The QVERIFY macros here return from this helper, not from the test that called it.
    void openShop(const QString &workspaceId)
    {
        auth = std::make_unique<AuthController>(&nam, service->accounts.baseUrl(), store.get(),
                                                QStringLiteral("1.0.0"), clock.get());
        await(auth->start());
        // An empty optional means the login worked; otherwise it holds the text printed on
        // failure.
        const auto failure = await(auth->login(QStringLiteral("shops@tovalia.test"), QStringLiteral("demo1234")));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        await(auth->selectWorkspace(workspaceId));
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, clock.get());
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        // The store starts without the shop's data; the settings, services and resources read by
        // the tests are there once loadMeta has finished.
        data = std::make_unique<BookingStore>(ws.get(), api.get());
        await(data->loadMeta());
        QVERIFY(data->loaded());
    }

private Q_SLOTS:
    void init()
    {
        service = std::make_unique<DemoService>();
        // Starts at the real time of the run, so the tests here must not expect fixed calendar
        // dates.
        clock = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
        // The service keeps a raw pointer to this clock through the lambda. That holds because
        // cleanup destroys the service before the next init replaces the clock.
        service->setClock([c = clock.get()] { return c->now().toSecsSinceEpoch(); });
        QVERIFY(service->start());
        store = std::make_unique<MemorySecureStore>();
    }
    void cleanup()
    {
        // Users go before what they point at. The secure store and the clock stay until the next
        // init replaces them, when nothing refers to them any more.
        data.reset();
        api.reset();
        ws.reset();
        auth.reset();
        service.reset();
    }

    void mainShopOpensOnlineBookingButNotTheWebPage()
    {
        openShop(QStringLiteral("ws-demo-1"));
        QVERIFY(data->booking().enabled);
        QVERIFY(!data->webEnabled());
        QVERIFY(!data->webNotice().isEmpty());
        QVERIFY(data->v9());
        // Just the scheme and host are compared, leaving the port free to differ between runs.
        QVERIFY(data->bookingPageUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
    }

    // The rules and the reminders open on values away from the defaults, with previews that read
    // like the shop's own.
    void mainShopRulesAndRemindersAwayFromTheDefaults()
    {
        openShop(QStringLiteral("ws-demo-1"));
        const BookingSettings &b = data->booking();
        QCOMPARE(b.blockedMode, QStringLiteral("deny"));
        QCOMPARE(b.cancelDeadlineHours, 12);
        QCOMPARE(b.noShowLimit, 3);
        // The comparison includes the order: the reminder 24 hours ahead comes first, then the one
        // 2 hours ahead.
        QCOMPARE(b.reminderHours, (QList<qint64>{24, 2}));
        QCOMPARE(b.autoCompleteHours, 6);
        QVERIFY(b.reminderMessage != BookingSettings::defaultReminderMessage());
        const ReviewSettings &r = data->review();
        QVERIFY(r.enabled && r.onlyFirstVisit);
        QVERIFY(isWebAddressWithHost(r.url));
        QCOMPARE(data->shopName(), QStringLiteral("小島咖啡"));
        QVERIFY(renderSampleTemplate(r.message, data->shopName()).contains(QStringLiteral("小島咖啡")));
    }

    void olderShopPredatesTheWebPage()
    {
        openShop(QStringLiteral("ws-demo-14"));
        QCOMPARE(data->workerVersion(), QStringLiteral("0.8.5"));
        QVERIFY(!data->v9());
        QVERIFY(data->booking().enabled);
        QCOMPARE(cloudGuardDecision(*ws), GuardView::page); // at its latest version: the page shows
    }

    // The resource editor's staff drop-down has linked members, one who left and one free to link.
    void mainShopStaffForTheResourceEditor()
    {
        openShop(QStringLiteral("ws-demo-1"));
        QVERIFY(staffSupported(*ws));
        const QList<StaffMember> staff = await(data->loadStaff());
        QStringList linked;
        bool inactive = false;
        bool free = false;
        for (const StaffMember &m : staff) {
            // A link counts whether or not the member is active, while a free member must be
            // active as well, so somebody who left is not taken for one who can still be linked.
            if (m.resourceId)
                linked << m.label();
            inactive = inactive || !m.active;
            free = free || (m.active && !m.resourceId);
        }
        QCOMPARE(linked, (QStringList{QStringLiteral("阿哲"), QStringLiteral("小雯")}));
        QVERIFY(inactive);
        QVERIFY(free);
    }

    // Without the staff link a person's resource names LINE ids of its own.
    void olderShopPersonWithLineIds()
    {
        openShop(QStringLiteral("ws-demo-14"));
        QVERIFY(!staffSupported(*ws));
        const auto person = std::find_if(data->resources().begin(), data->resources().end(), [](const Resource &r) {
            return r.type == ResourceType::staff && !r.lineUserIds.isEmpty();
        });
        QVERIFY(person != data->resources().end());
        QCOMPARE(LineUserIds::count(person->lineUserIds), 2);
        QVERIFY(!LineUserIds::validate(person->lineUserIds, 10));
    }

    // What the service editor shows: pictures served on loopback, one booking window, a service
    // of the older shop with its person.
    void servicesForTheEditor()
    {
        openShop(QStringLiteral("ws-demo-1"));
        QStringList pictured;
        QStringList windowed;
        for (const Service &s : data->services()) {
            if (!s.imageUrl.isEmpty())
                pictured << s.name;
            // A window needs both ends, and a service that is switched off does not count.
            if (s.windowFrom && s.windowTo && s.active)
                windowed << s.name;
        }
        QCOMPARE(pictured, (QStringList{QStringLiteral("手沖咖啡體驗"), QStringLiteral("拉花課程")}));
        QCOMPARE(windowed, QStringList{QStringLiteral("包場聚會")});
        const Service pourOver = data->services().first();
        QVERIFY(pourOver.imageUrl.startsWith(QStringLiteral("http://127.0.0.1:")));
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(pourOver.imageUrl)));
        // Keeps the event loop turning while it waits, which the service needs to answer from this
        // same process.
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // QImage gives a null image for data it cannot decode, so a reply of 200 with a broken
        // picture still fails.
        QVERIFY(!QImage::fromData(reply->readAll()).isNull());
        reply->deleteLater();

        // openShop replaces auth first, and these three still lead to the old one, so they go
        // before the second shop is opened.
        data.reset();
        api.reset();
        ws.reset();
        openShop(QStringLiteral("ws-demo-14"));
        QCOMPARE(data->services().size(), 1);
        const Service older = data->services().first();
        QCOMPARE(older.resourceMode, ResourceMode::choose);
        QCOMPARE(older.resourceIds.size(), 1);
        QVERIFY(data->resourceById(older.resourceIds.first()));
    }
};

QTEST_MAIN(TestDemoBookingSettings)
#include "tst_demo_booking_settings.moc"

// Renders the desktop bookings page (its sections still stand-ins) and the phone bookings page in
// the light and the dark theme to PNG files under the build tree ("screenshots/bookings" beside
// this test) for review by eye, and checks that each picture shows something.
#include "core/workspace_controller.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "mobile/mobile_bookings_page.h"
#include "pages/booking/bookings_page.h"
#include "screenshot_check.h"
#include "shop_scope.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "workspace_json.h"

#include <QPainter>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// One theme manager and one output folder serve all the pictures, while init and cleanup build the
// servers, the workspace and the scope anew for each data row.
class TestBookingsScreenshots : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    QString outDir;
    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<WorkspaceController> ws;
    ShopScope scope;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        // With the manual source, the theme is the one that render sets through setDark.
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        outDir = screenshotDir(u"screenshots/bookings"_s);
        QVERIFY(!outDir.isEmpty());
    }

    void cleanupTestCase() { theme.reset(); }

    void init()
    {
        QVERIFY(startAccountServer());
        // The workspace's clock stands on the day of the bookings below, at the moment the third
        // of them starts.
        clock.set(QDateTime(QDate(2025, 3, 9), QTime(4, 0), Qt::UTC));
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        auto *fake = new FakeBookingService(*cloud);
        const qint64 day = QDateTime(QDate(2025, 3, 9), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
        const char *statuses[] = {"pending", "confirmed", "checked_in", "cancelled"};
        // Starts are 5400 seconds apart and each booking lasts 3600, which leaves half an hour
        // between them: 01:00 to 02:00, 02:30 to 03:30, 04:00 to 05:00 and 05:30 to 06:30 UTC,
        // each with a different status.
        for (int i = 0; i < 4; ++i)
            fake->addBooking({{"customer_name", i == 1 ? "陳怡君" : "王小明"},
                              {"service_name", "手沖咖啡體驗"},
                              {"resource_name", "吧台 A"},
                              {"status", statuses[i]},
                              {"start_at", day + i * 5400},
                              {"end_at", day + i * 5400 + 3600}});
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        scope.open(ws.get(), &nam);
    }

    void cleanup()
    {
        scope.close();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void render_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("dark");
        QTest::newRow("desktop light") << false << false;
        QTest::newRow("desktop dark") << false << true;
        QTest::newRow("phone light") << true << false;
        QTest::newRow("phone dark") << true << true;
    }

    void render()
    {
        QFETCH(bool, phone);
        QFETCH(bool, dark);
        // Set before the page is built, so its widgets are created under the theme they are drawn
        // in.
        theme->setDark(dark, false);
        // Owns the page from the start, so a failed check below still frees it; the typed pointers
        // serve only to reach the body.
        std::unique_ptr<QWidget> page;
        if (phone) {
            auto *mobile = new MobileBookingsPage(ws.get());
            page.reset(mobile);
            page->resize(390, 780);
            page->show();
            // The body may not exist yet, so it is tested before it is asked whether it is
            // loading.
            QTRY_VERIFY(mobile->body() && !mobile->body()->isLoading());
        } else {
            auto *desktop = new BookingsPage(ws.get(), BookingSection::calendar);
            page.reset(desktop);
            page->resize(1100, 720);
            page->show();
            QTRY_VERIFY(desktop->body() && desktop->body()->data()->loaded());
        }
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        // The image is sized in device pixels: 390 by 780 at a ratio of 2 gives 780 by 1560.
        // Setting the ratio on it lets the painter go on in logical coordinates.
        QImage shot(page->size() * page->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(page->devicePixelRatioF());
        // A new QImage holds undefined pixels, and rendering with DrawChildren alone leaves out
        // the page's own background, so the canvas colour goes in first.
        shot.fill(currentTokens().canvas);
        {
            // The block ends the painter before the image is saved and examined.
            QPainter painter(&shot);
            page->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const QString file =
            u"%1/%2-%3.png"_s.arg(outDir, phone ? u"phone"_s : u"desktop"_s, dark ? u"dark"_s : u"light"_s);
        // Saved before the blank check, so a picture that fails it can still be looked at.
        QVERIFY2(saveScreenshot(shot, file), qPrintable(file));
        QVERIFY2(!looksBlank(shot), qPrintable(file));
    }
};

QTEST_MAIN(TestBookingsScreenshots)
#include "tst_bookings_screenshots.moc"

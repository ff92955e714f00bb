/*
 * Checks the main window's placement, saved geometry and reaction to a notification click, then
 * the host's service wiring and the rule for account server addresses. Tests that store settings
 * do so in a temporary folder, so runs don't affect each other. Windows are really shown, so the
 * tests need a Qt platform plugin.
 */
#include "host_services.h"
#include "main_window.h"
#include "platform/linux/notification_bridge.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace tovalia;

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialFrame_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QRectF>("frame");
        // 1280 x 820 is centred in the visible area: x = (1920 - 1280) / 2 = 320, y = 25 + (1055 -
        // 820) / 2 = 142.5.
        QTest::newRow("large screen") << QRectF(0, 25, 1920, 1055) << QRectF(320, 142.5, 1280, 820);
        // Too small for 1280 x 820, so 20 is left free on each side: 1280 - 40 = 1240, 775 - 40 =
        // 735.
        QTest::newRow("laptop") << QRectF(0, 25, 1280, 775) << QRectF(20, 45, 1240, 735);
        QTest::newRow("small, not raised to the minimum") << QRectF(0, 0, 900, 600) << QRectF(20, 20, 860, 560);
    }
    void initialFrame()
    {
        QFETCH(QRectF, visible);
        QFETCH(QRectF, frame);
        QCOMPARE(MainWindow::initialFrame(visible), frame);
    }

    void minimumSizeAndSavedGeometry()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("host.ini"), QSettings::IniFormat);
        {
            // The inner scope destroys the first window before the second one restores from the
            // same settings.
            MainWindow first(&settings);
            QCOMPARE(first.minimumSize(), QSize(900, 600));
            QCOMPARE(first.windowTitle(), QStringLiteral("Brisel 客服"));
            first.show();
            first.resize(1000, 700);
            first.close();
        }
        QVERIFY(settings.contains(MainWindow::kAutosaveName));
        MainWindow second(&settings);
        QCOMPARE(second.size(), QSize(1000, 700));
    }

    // What a click on one of our desktop notifications does to the windows.
    void clickRestoresMainWindowsOnly()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("host.ini"), QSettings::IniFormat);
        MainWindow window(&settings);
        // Maximized before minimized, so raising must clear one state and keep the other.
        window.showMaximized();
        window.showMinimized();
        QWidget other;
        other.showMinimized();
        QVERIFY(window.isMinimized());

        raiseMainWindows();
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isMaximized());
        QVERIFY(window.isVisible());
        QVERIFY(other.isMinimized());
    }

    void hostShowsDesktopNotifications()
    {
        QNetworkAccessManager nam;
        HostServices host(HostOptions{QUrl("http://127.0.0.1:1"), true, {}, {}}, &nam);
        // The cast gives null for any other channel type, hence the check before use.
        auto *bridge = qobject_cast<NotificationBridge *>(host.services().notifications);
        QVERIFY(bridge);
        QCOMPARE(bridge->name(), QStringLiteral("brisel/notifications"));
        QCOMPARE(host.services().updater->name(), QStringLiteral("tovalia/updater"));
    }

    void accountServerAddress()
    {
        QString error;
        QCOMPARE(checkedAccountServer("https://accounts.example.com", &error), QUrl("https://accounts.example.com"));
        QVERIFY(checkedAccountServer("http://127.0.0.1:8080", &error).isValid());
        QVERIFY(checkedAccountServer("http://accounts.example.com", &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // https alone is not enough: an address with a query is refused.
        QVERIFY(checkedAccountServer("https://accounts.example.com/?r=x", &error).isEmpty());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"

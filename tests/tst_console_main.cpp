// The console's language: Qt's own dialogs speak it too. Its start: the first screen built is the
// one the stored session calls for.
#include "console_main.h"

#include "core/ui_prefs.h"
#include "memory_secure_store.h"
#include "screens/login_screen.h"
#include "screens/root_view.h"
#include "screens/splash_screen.h"

#include <QDialogButtonBox>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;

class TestConsoleMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtDialogsSpeakTraditionalChinese()
    {
        QVERIFY(installConsoleLocale());
        QCOMPARE(QLocale().territory(), QLocale::Taiwan);
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QVERIFY(box.button(QDialogButtonBox::Open)->text() != QStringLiteral("&Open"));
    }

    // A store that answers at once (the in-memory one of a demo run) decides the phase before the
    // window is built: the sign-in comes first and no splash is built to be dropped unseen. A
    // keychain answers later: the splash shows until it has.
    void firstScreenFollowsTheStoredSession_data()
    {
        QTest::addColumn<bool>("storeAnswersLater");
        QTest::newRow("store answers at once") << false;
        QTest::newRow("store answers later") << true;
    }

    void firstScreenFollowsTheStoredSession()
    {
        QFETCH(bool, storeAnswersLater);
        test::MemorySecureStore store;
        store.setAsynchronous(storeAnswersLater);
        AbsentChannel notifications(QStringLiteral("brisel/notifications"));
        AbsentChannel updater(QStringLiteral("tovalia/updater"));
        AbsentChannel push(QStringLiteral("tovalia/push"));
        PlatformServices services;
        services.secureStorage = &store;
        services.notifications = &notifications;
        services.updater = &updater;
        services.push = &push;
        services.appInfo = AppInfo{QStringLiteral("Tovalia"), QStringLiteral("1.0.0"), QStringLiteral("1")};
        services.accountServer = QUrl(QStringLiteral("http://127.0.0.1:9")); // never asked: nothing is stored
        QNetworkAccessManager nam;
        {
            QMainWindow window;
            startConsole(&window, services, &nam);
            auto *root = qobject_cast<RootView *>(window.centralWidget());
            QVERIFY(root);
            if (storeAnswersLater) {
                QVERIFY(qobject_cast<SplashScreen *>(root->currentScreen()));
                store.settle();
                QTRY_VERIFY(qobject_cast<LoginScreen *>(root->currentScreen()));
            } else {
                QVERIFY(qobject_cast<LoginScreen *>(root->currentScreen()));
                QVERIFY(window.findChildren<SplashScreen *>().isEmpty());
            }
        }
        UiPrefs::setSharedStore(nullptr);
    }
};

QTEST_MAIN(TestConsoleMain)
#include "tst_console_main.moc"

// The console's language: Qt's own dialogs speak it too. Its start: the first screen built is the
// one the stored session calls for.
#include "console_main.h"

#include "core/ui_prefs.h"
#include "memory_secure_store.h"
#include "screens/login_screen.h"
#include "screens/root_view.h"
#include "screens/splash_screen.h"
#include "widgets/common/stock_dialog_locale.h"

#include <QAbstractProxyModel>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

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

    // The file dialog (the console's own) names a folder's type and writes its date in the
    // console's language, not in Qt's English or the system's locale.
    void fileDialogSpeaksTheConsoleLanguage()
    {
        QVERIFY(installConsoleLocale());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(u"備份"_s));
        QFile small(dir.filePath(u"備份.json"_s));
        QVERIFY(small.open(QIODevice::WriteOnly) && small.write("{\"v\":1}") == 7);
        small.close();
        const QDateTime modified = QFileInfo(dir.filePath(u"備份"_s)).lastModified();
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        speakConsoleLocale(&dialog);
        auto *files = dialog.findChild<QFileSystemModel *>();
        QVERIFY(files);
        QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
        dialog.setDirectory(dir.path());
        QVERIFY(QTest::qWaitFor([&] { return files->index(dir.filePath(u"備份"_s)).isValid() && !loaded.isEmpty(); }));
        // What the dialog's list shows: its model, through the dialog's proxy.
        auto *view = dialog.findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(view);
        QAbstractItemModel *shown = view->model();
        QAbstractProxyModel *proxy = dialog.proxyModel();
        QVERIFY(proxy);
        QCOMPARE(shown, proxy);
        const QModelIndex source = files->index(dir.filePath(u"備份"_s));
        const QModelIndex row = proxy->mapFromSource(source);
        QCOMPARE(row.siblingAtColumn(2).data().toString(), u"資料夾"_s);
        const QString date = row.siblingAtColumn(3).data().toString();
        QCOMPARE(date, QLocale().toString(modified.toLocalTime(), QLocale::ShortFormat));
        QVERIFY2(!date.contains(u"Dec"_s) && !date.contains(u"Jan"_s), qPrintable(date));
        // A file's size in the console's words ("7 byte"), a folder's left blank.
        QTRY_VERIFY(files->index(dir.filePath(u"備份.json"_s)).isValid());
        const QModelIndex file = proxy->mapFromSource(files->index(dir.filePath(u"備份.json"_s)));
        QCOMPARE(file.siblingAtColumn(1).data().toString(), QLocale().formattedDataSize(7));
        QVERIFY(!file.siblingAtColumn(1).data().toString().contains(u"bytes"_s));
        QCOMPARE(row.siblingAtColumn(1).data().toString(), files->index(dir.filePath(u"備份"_s)).siblingAtColumn(1).data().toString());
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

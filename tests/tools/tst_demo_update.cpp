/*
 * Runs a whole update against a feed served on the local machine. The feed has to be started
 * first, because its address and public key go into the options the updater is built with. From
 * there the dialog's state paces the test: it waits for Offer, presses the download button, then
 * waits for Saved before it looks into the temporary folder.
 */
#include "demo_data.h"
#include "demo_update.h"
#include "platform/linux/appcast_updater.h"
#include "platform/linux/update_dialog.h"
#include "test_util.h"
#include "widget_probe.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;

namespace {
// Gives no feed address of its own, so the one in the options, the local feed's, is what the
// updater has to go by.
struct NoOverride final : UpdaterDelegate {
    std::optional<QString> feedUrlString() const override { return std::nullopt; }
};
} // namespace

class TestDemoUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The update-required account's "立即更新" finds the required version, downloads it, verifies
    // it with the key the demo printed and saves it.
    void offersTheRequiredVersionSigned()
    {
        demo::DemoUpdates updates;
        QVERIFY(updates.start());
        QVERIFY(updates.feedUrl().host() == QLatin1String("127.0.0.1"));
        QTemporaryDir downloads;
        QNetworkAccessManager nam;
        NoOverride delegate;
        QWidget window;
        window.show();
        AppcastUpdaterOptions options;
        options.network = &nam;
        options.feedUrl = updates.feedUrl().toString();
        options.publicKey = updates.publicKey();
        options.appVersion = QStringLiteral(TOVALIA_VERSION);
        options.downloadsFolder = [&] { return downloads.path(); };
        options.dialogParent = [&] { return &window; };
        AppcastUpdater updater(&delegate, options);
        updater.checkForUpdates();
        QVERIFY(test::waitUntil([&] { return updater.dialog() && updater.dialog()->state() == UpdateDialog::State::Offer; }));
        QVERIFY(updater.dialog()->message().contains(demo::DemoService::requiredAppVersion()));
        // The button is looked up again on each poll, as the dialog may reach Offer before it
        // shows the button. The assignment inside the condition keeps the pointer for the click.
        QAbstractButton *download = nullptr;
        QVERIFY(test::waitUntil([&] { return (download = test::shownButton(updater.dialog(), "下載更新")) != nullptr; }));
        QTest::mouseClick(download, Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return updater.dialog()->state() == UpdateDialog::State::Saved; }, 20000));
        // The whole list is compared, so a second visible file left beside the download fails the
        // test too.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("tovalia-%1-demo.txt").arg(demo::DemoService::requiredAppVersion())});
    }
};

QTEST_MAIN(TestDemoUpdate)
#include "tst_demo_update.moc"

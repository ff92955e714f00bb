/*
 * Runs startAppUpdate() against a fake host updater and a URL opener that only records, to tell
 * when the host takes the update over and when the download address is opened instead. A typical
 * test signs in an account that announces an address, may wrap a channel in an updater, awaits the
 * call and then reads the opened addresses and the channel's call counts. The updater and the
 * opener are set process-wide, so cleanup() takes both back after every test. The updater asks
 * about availability once and keeps the answer, which is why useUpdater() makes a new one.
 */
#include "core/auth_controller.h"
#include "core/software_updater.h"
#include "fake_method_channel.h"
#include "recording_url_opener.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/shell/app_update.h"
#include "widgets/common/url_opening.h"

#include <QtTest>
#include <stdexcept>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// A host end whose "checkForUpdates" fails in a way the channel does not turn into an answer.
class FailingChannel final : public MethodChannel {
public:
    QString name() const override { return QStringLiteral("tovalia/updater"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override
    {
        // The updater must count as available, or "checkForUpdates" would not be asked and the
        // failure would not be reached.
        if (method == QLatin1String("isAvailable"))
            co_return QVariant(true);
        // Because this is a coroutine, the exception is kept in the task and comes out where the
        // task is awaited, not at the call.
        throw std::runtime_error("updater broke");
    }
};

} // namespace

class TestAppUpdate : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<SoftwareUpdater> updater;
    RecordingOpener opener;
    QWidget view;

    // A signed-in controller whose account announces `download`.
    void signIn(const QString &download)
    {
        // The announcement is set before the sign-in, so the status the controller fetches already
        // carries the download address.
        server->app = Json{{"latest_version", "2.0.0"}, {"min_version", ""}, {"download_mac", download.toStdString()}};
        FakeAccount a;
        a.email = "a@b.c";
        a.workspaces = Json::array({Json{{"id", "w1"}}});
        rememberSignIn(a);
        startAuthController();
        QVERIFY(auth->status());
    }

    // The process-wide updater of a fresh process, talking to `channel`.
    void useUpdater(MethodChannel *channel)
    {
        // The fixture owns the updater; the process-wide setting holds only a plain pointer to it.
        updater = std::make_unique<SoftwareUpdater>(channel);
        setSoftwareUpdater(updater.get());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        opener.opened.clear();
        setUrlOpener(&opener);
        // The same widget serves all tests, and a row of nothingToOpen() hides it, so it is shown
        // again each time.
        view.show();
    }

    void cleanup()
    {
        // The process-wide pointer is cleared before the updater is freed, so it does not point at
        // a destroyed object.
        setSoftwareUpdater(nullptr);
        updater.reset();
        setUrlOpener(nullptr);
        stopAccountServer();
    }

    // An invalid QVariant means that the channel gets no answer for that method. Only a host that
    // is available and also takes the update keeps the download from opening.
    void hostUpdaterOrDownload_data()
    {
        QTest::addColumn<bool>("withUpdater");
        QTest::addColumn<QVariant>("available");
        QTest::addColumn<QVariant>("takes");
        QTest::addColumn<bool>("opensDownload");
        QTest::newRow("no updater set") << false << QVariant() << QVariant() << true;
        QTest::newRow("host without handler") << true << QVariant() << QVariant() << true;
        QTest::newRow("not available") << true << QVariant(false) << QVariant() << true;
        QTest::newRow("available, declines") << true << QVariant(true) << QVariant(false) << true;
        QTest::newRow("available, takes over") << true << QVariant(true) << QVariant(true) << false;
    }
    void hostUpdaterOrDownload()
    {
        QFETCH(bool, withUpdater);
        QFETCH(QVariant, available);
        QFETCH(QVariant, takes);
        QFETCH(bool, opensDownload);
        signIn("https://dl.example/tovalia.dmg");
        FakeMethodChannel channel(QStringLiteral("tovalia/updater"));
        if (available.isValid())
            channel.answers.insert("isAvailable", available);
        if (takes.isValid())
            channel.answers.insert("checkForUpdates", takes);
        if (withUpdater)
            useUpdater(&channel);

        await(startAppUpdate(&view, auth.get()));
        QCOMPARE(opener.opened.size(), opensDownload ? 1 : 0);
        if (opensDownload)
            QCOMPARE(opener.opened.first(), QUrl("https://dl.example/tovalia.dmg"));
        // The host is asked to update only after it has said it is available. "Available,
        // declines" gives one such call and still one opened address; "not available" gives no
        // call and one address.
        QCOMPARE(channel.count("checkForUpdates"), available.toBool() ? 1 : 0);
    }

    void availabilityIsAskedOncePerProcess()
    {
        signIn("https://dl.example/tovalia.dmg");
        FakeMethodChannel channel(QStringLiteral("tovalia/updater"));
        useUpdater(&channel); // no handler: unavailable
        // This first question settles the answer as false for the life of the updater.
        QCOMPARE(await(appAutoUpdateAvailable()), false);
        channel.answers.insert("isAvailable", true);
        channel.answers.insert("checkForUpdates", true);
        await(startAppUpdate(&view, auth.get()));
        await(startAppUpdate(&view, auth.get()));
        // The answers added later change nothing: two updates ask no second time, do not reach
        // "checkForUpdates" and open the download twice.
        QCOMPARE(channel.count("isAvailable"), 1);
        QCOMPARE(channel.count("checkForUpdates"), 0);
        QCOMPARE(opener.opened.size(), 2);
    }

    void failingUpdaterLeadsToTheDownload()
    {
        signIn("https://dl.example/tovalia.dmg");
        FailingChannel channel;
        useUpdater(&channel);
        // No exception may escape to the caller: the updater's failure is absorbed, and the
        // download opens as if there were no updater.
        QVERIFY(!awaitFailure(startAppUpdate(&view, auth.get())));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl("https://dl.example/tovalia.dmg")});
    }

    void nothingToOpen_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<bool>("viewShown");
        QTest::newRow("no download address") << "" << true;
        // A file address is not handed to the system, even though the account announces it.
        QTest::newRow("not a web address") << "file:///etc/passwd" << true;
        QTest::newRow("view no longer shown") << "https://dl.example/tovalia.dmg" << false;
    }
    void nothingToOpen()
    {
        QFETCH(QString, download);
        QFETCH(bool, viewShown);
        signIn(download);
        // Set after init() has shown the widget, so the last row starts the update with a hidden
        // view and a valid address.
        view.setVisible(viewShown);
        await(startAppUpdate(&view, auth.get()));
        QVERIFY(opener.opened.isEmpty());
    }

    void withoutAccountNothingHappens()
    {
        makeAuthController();
        await(startAppUpdate(&view, auth.get()));
        // With neither a view nor a controller the task still completes and opens nothing.
        await(startAppUpdate(nullptr, nullptr));
        QVERIFY(opener.opened.isEmpty());
    }
};

QTEST_MAIN(TestAppUpdate)
#include "tst_app_update.moc"

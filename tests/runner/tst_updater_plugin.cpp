/*
 * Drives an UpdaterPlugin by method name against a fake update framework and checks its answers,
 * the controllers and checks it causes, and the feed address its delegate returns. The fakes write
 * into one FrameworkLog and read the feed and key through pointers into the test object, so a test
 * can change the configuration after the plug-in is built. init() resets this shared state before
 * each row, and makePlugin() has to run before a test uses the plug-in. The later tests put the
 * plug-in over the Linux framework with a settings file, and under SoftwareUpdater with a
 * signed-in account.
 */
#include "core/auth_controller.h"
#include "core/software_updater.h"
#include "platform/linux/appcast_updater.h"
#include "recording_url_opener.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "updater/updater_plugin.h"
#include "widgets/common/url_opening.h"
#include "widgets/shell/app_update.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// What the plug-in asked of the framework.
struct FrameworkLog {
    int controllers = 0;
    int interactive = 0;
    int background = 0;
    int activations = 0;
    int overrideRemovals = 0;
    QList<std::optional<QString>> feeds; // the delegate's answer at each check
};

// Asks the delegate for the feed at each check rather than once at construction, so feeds gets one
// entry per check, in call order. The log and the delegate are borrowed and must outlive the
// controller.
class FakeController final : public UpdateController {
public:
    FakeController(FrameworkLog *log, UpdaterDelegate *delegate) : m_log(log), m_delegate(delegate) {}
    void checkForUpdates() override
    {
        ++m_log->interactive;
        m_log->feeds << m_delegate->feedUrlString();
    }
    void checkInBackground() override
    {
        ++m_log->background;
        m_log->feeds << m_delegate->feedUrlString();
    }

private:
    FrameworkLog *m_log;
    UpdaterDelegate *m_delegate;
};

// Holds pointers to the test's feed and key, not copies, so each read gives the value of that
// moment. A QVariant can also be invalid or hold another type, which a QString could not express.
class FakeFramework final : public UpdateFramework {
public:
    FakeFramework(FrameworkLog *log, QVariant *feed, QVariant *key) : m_log(log), m_feed(feed), m_key(key) {}
    QVariant feedSetting() const override { return *m_feed; }
    QVariant publicKeySetting() const override { return *m_key; }
    std::unique_ptr<UpdateController> startController(UpdaterDelegate *delegate) override
    {
        ++m_log->controllers;
        return std::make_unique<FakeController>(m_log, delegate);
    }
    void activateApplication() override { ++m_log->activations; }
    void removeStoredFeedOverride() override { ++m_log->overrideRemovals; }

private:
    FrameworkLog *m_log;
    QVariant *m_feed;
    QVariant *m_key;
};

// Waits for the result of invoke(), so a test sees what a caller by name gets; an invalid QVariant
// is the answer to an unknown method.
QVariant answer(UpdaterPlugin &plugin, const QString &method) { return await(plugin.invoke(method)); }

} // namespace

class TestUpdaterPlugin : public QObject, SignedInFixture {
    Q_OBJECT

    FrameworkLog log;
    // Declared before plugin, as log is: members are destroyed in reverse order, so the
    // framework's pointers stay valid as long as the plug-in lives.
    QVariant feed;
    QVariant key;
    QString environment;
    std::unique_ptr<UpdaterPlugin> plugin;

    void makePlugin(const QString &location = QStringLiteral("https://dl.example.test/tovalia"))
    {
        // The lambda captures this and reads environment when it is called, not when the options
        // are built.
        UpdaterPlugin::Options options{location, [this] { return environment; }};
        // registerPlugin() returns a raw pointer that the caller owns, so it goes straight into
        // plugin.
        plugin.reset(UpdaterPlugin::registerPlugin(std::make_unique<FakeFramework>(&log, &feed, &key), options));
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, so the counts start at zero. The default feed and
    // key are non-empty texts: a plug-in is configured unless a test changes one of them.
    void init()
    {
        log = {};
        feed = QStringLiteral("https://dl.example.test/tovalia/appcast.xml");
        key = QStringLiteral("PUBLICKEY");
        environment.clear();
        plugin.reset();
    }

    void configuredOnlyWithBothTexts_data()
    {
        QTest::addColumn<QVariant>("feedValue");
        QTest::addColumn<QVariant>("keyValue");
        QTest::addColumn<bool>("configured");
        const QVariant f = QStringLiteral("https://dl.example.test/tovalia/appcast.xml");
        QTest::newRow("both") << f << QVariant(QStringLiteral("KEY")) << true;
        QTest::newRow("empty key") << f << QVariant(QString()) << false;
        QTest::newRow("missing key") << f << QVariant() << false;
        // A QVariant of 7 would convert to the text "7", so this row shows that the stored type is
        // checked and not the conversion.
        QTest::newRow("key of another type") << f << QVariant(7) << false;
        QTest::newRow("empty feed") << QVariant(QString()) << QVariant(QStringLiteral("KEY")) << false;
    }
    void configuredOnlyWithBothTexts()
    {
        QFETCH(QVariant, feedValue);
        QFETCH(QVariant, keyValue);
        QFETCH(bool, configured);
        feed = feedValue;
        key = keyValue;
        makePlugin();
        QCOMPARE(answer(*plugin, "isAvailable"), QVariant(configured));
        // Asking for availability must not start a controller; this has to be tested before the
        // checks below, which do start one.
        QVERIFY(!plugin->hasController());
        QCOMPARE(answer(*plugin, "checkForUpdates"), QVariant(configured));
        QCOMPARE(answer(*plugin, "checkInBackground"), QVariant(configured));
        // Two checks were made, but the second reuses the controller and the background one
        // activates nothing, so both counts are 1. Unconfigured, neither check reaches the
        // framework.
        QCOMPARE(log.controllers, configured ? 1 : 0);
        QCOMPARE(log.activations, configured ? 1 : 0);
    }

    void oneControllerForEveryCheck()
    {
        makePlugin();
        QCOMPARE(answer(*plugin, "checkForUpdates"), QVariant(true));
        QCOMPARE(answer(*plugin, "checkForUpdates"), QVariant(true));
        QCOMPARE(answer(*plugin, "checkInBackground"), QVariant(true));
        QCOMPARE(log.controllers, 1);
        QCOMPARE(log.interactive, 2);
        QCOMPARE(log.background, 1);
        // The background check does not bring the window forward.
        QCOMPARE(log.activations, 2);
    }

    void configurationIsReadAtEveryTest()
    {
        key = QString();
        makePlugin();
        // The same plug-in goes from false to true once the key has text, so it must not cache the
        // settings it read first.
        QCOMPARE(answer(*plugin, "isAvailable"), QVariant(false));
        key = QStringLiteral("KEY");
        QCOMPARE(answer(*plugin, "isAvailable"), QVariant(true));
    }

    void otherMethodsAreNotImplemented()
    {
        makePlugin();
        QCOMPARE(answer(*plugin, "install"), QVariant());
        // handle() reports an unknown name through a flag, which sets it apart from a known method
        // that answers false.
        QVERIFY(plugin->handle("install").notImplemented);
        QCOMPARE(log.controllers, 0);
        SoftwareUpdater updater(plugin.get());
        QCOMPARE(await(updater.isAvailable()), true);
    }

    // Four of the rejected addresses (sibling folder, longer host, user info, other port) begin
    // with the very text of the location, so a plain prefix comparison would accept them. Host,
    // port, scheme and whole path segments have to match.
    void feedOverride_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("used"); // empty: the configured feed
        QTest::newRow("under the location") << "https://dl.example.test/tovalia"
                                            << "https://dl.example.test/tovalia/beta.xml"
                                            << "https://dl.example.test/tovalia/beta.xml";
        QTest::newRow("a sibling folder") << "https://dl.example.test/tovalia" << "https://dl.example.test/tovalia-evil/x.xml" << "";
        QTest::newRow("longer host") << "https://dl.example.test" << "https://dl.example.test.evil.test/x.xml" << "";
        QTest::newRow("user info") << "https://dl.example.test" << "https://dl.example.test@evil.test/x.xml" << "";
        QTest::newRow("other port") << "https://dl.example.test" << "https://dl.example.test:8443/x.xml" << "";
        QTest::newRow("http") << "https://dl.example.test" << "http://dl.example.test/x.xml" << "";
        QTest::newRow("no location built in") << "" << "https://dl.example.test/x.xml" << "";
    }
    void feedOverride()
    {
        QFETCH(QString, location);
        QFETCH(QString, value);
        QFETCH(QString, used);
        environment = value;
        makePlugin(location);
        answer(*plugin, "checkForUpdates");
        answer(*plugin, "checkInBackground");
        // Both kinds of check ask the delegate, hence two entries. An absent answer is read as
        // empty text, to match the rows that expect no override.
        QCOMPARE(log.feeds.size(), 2);
        for (const std::optional<QString> &f : log.feeds)
            QCOMPARE(f.value_or(QString()), used);
    }

    void registrationRemovesTheStoredOverride()
    {
        makePlugin();
        QCOMPARE(log.overrideRemovals, 1);

        // On Linux the entry lives in the application's settings.
        QTemporaryDir dir;
        const QString file = dir.filePath("tovalia.ini");
        {
            // The inner block destroys this QSettings, which writes the file, before the framework
            // opens it by name.
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(UpdaterPlugin::kFeedOverrideKey, "https://evil.test/appcast.xml");
            settings.setValue("other", 1);
        }
        std::unique_ptr<UpdaterPlugin> linux(UpdaterPlugin::registerPlugin(
            std::make_unique<LinuxUpdateFramework>(UpdateSettings{"https://dl.example.test/a.xml", "KEY"},
                                                   AppcastUpdaterOptions{}, file),
            UpdaterPlugin::Options{"https://dl.example.test", [] { return QString(); }}));
        QSettings settings(file, QSettings::IniFormat);
        QVERIFY(!settings.contains(UpdaterPlugin::kFeedOverrideKey));
        // Removal is limited to the one key; another value in the same file has to survive it.
        QCOMPARE(settings.value("other").toInt(), 1);
        QVERIFY(!linux->feedUrlString());
    }

    // The library end over this plug-in: a configured build takes the update over, a plain build
    // opens the account's download address.
    void libraryEnd_data()
    {
        QTest::addColumn<QString>("keyValue");
        QTest::addColumn<bool>("opensDownload");
        QTest::newRow("configured") << "KEY" << false;
        QTest::newRow("plain build") << "" << true;
    }
    void libraryEnd()
    {
        QFETCH(QString, keyValue);
        QFETCH(bool, opensDownload);
        key = keyValue;
        makePlugin();
        QVERIFY(startAccountServer());
        RecordingOpener opener;
        // The opener and the updater below are locals installed through global setters, so both
        // are withdrawn at the end, before they go out of scope.
        setUrlOpener(&opener);
        server->app = Json{{"latest_version", "2.0.0"}, {"min_version", ""}, {"download_mac", "https://dl.example.test/tovalia.dmg"}};
        FakeAccount a;
        a.email = "a@b.c";
        a.workspaces = Json::array({Json{{"id", "w1"}}});
        rememberSignIn(a);
        startAuthController();
        QVERIFY(auth->status());
        SoftwareUpdater updater(plugin.get());
        setSoftwareUpdater(&updater);
        QWidget view;
        view.show();

        await(startAppUpdate(&view, auth.get()));
        // The two outcomes exclude each other: either one interactive check and no address opened,
        // or one address opened and no check.
        QCOMPARE(opener.opened.size(), opensDownload ? 1 : 0);
        QCOMPARE(log.interactive, opensDownload ? 0 : 1);
        setSoftwareUpdater(nullptr);
        setUrlOpener(nullptr);
        stopAccountServer();
    }
};

// QTEST_MAIN creates the QApplication that the QWidget in libraryEnd() needs.
QTEST_MAIN(TestUpdaterPlugin)
#include "tst_updater_plugin.moc"

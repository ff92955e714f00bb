/*
 * Tests the Linux notification bridge against a real message bus, with a fake notification service
 * in place of the desktop's. One private dbus-daemon serves the whole run, while each test gets a
 * new fake and a new bridge on separate connections, so the bus sees two different senders. A show
 * travels from the bridge to the fake, which records it and returns an id; signals sent with that
 * id then travel back and end as a window raise and a hostCall. Delivery is asynchronous: expected
 * effects are polled for, and absent ones are checked only after drain().
 */
#include "platform/linux/notification_bridge.h"
#include "test_util.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Serves both as the bus name to own and as the interface name of the signals, which are the same
// string for this service.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A bus configuration without any activatable services, so that only the fake owns the name.
QByteArray busConfig(const QString &socketDir)
{
    // With unix:dir= the daemon picks the socket's name itself, so the address has to be read from
    // its output later. The own="*" rule is needed because a bus refuses name ownership unless a
    // policy allows it.
    return QByteArray("<busconfig>\n"
                      "  <type>session</type>\n"
                      "  <listen>unix:dir=")
        + socketDir.toUtf8()
        + QByteArray("</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n");
}

} // namespace

// The notification service as a desktop would run it, recording what it is asked to show.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One accepted Notify call. The id is the one returned to the caller; a refused call leaves no
    // record.
    struct Shown {
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };
    QList<Shown> shown;
    // body-markup decides how body text is sent: with it the bridge escapes "<" as "&lt;", without
    // it the text goes out as is. Tests change the list before the first show.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("body-markup")};
    bool refuse = false;
    // Starts well above the ids the tests pass in, such as 1 or 42, so a mix-up of the two kinds
    // of id shows up.
    uint nextId = 100;

public Q_SLOTS:
    // The parameter types make up the D-Bus signature, so they must match the service's interface
    // even where a value is unused.
    uint Notify(const QString &app, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        if (refuse) {
            // Once an error reply is sent, Qt sends no normal reply, so the 0 below never reaches
            // the caller.
            sendErrorReply(QDBusError::Failed, QStringLiteral("too many notifications"));
            return 0;
        }
        // A replacement keeps its id: the first show gets 100, replacing 100 returns 100 again,
        // and the next new one gets 101.
        const uint id = replacesId != 0 ? replacesId : nextId++;
        shown.append(Shown{app, replacesId, summary, body, actions, hints, id});
        return id;
    }
    QStringList GetCapabilities() { return capabilities; }
    void CloseNotification(uint) {}
};

class TestNotificationBridge : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Runs from initTestCase() to cleanupTestCase(); the tests share the bus but not their
    // connections.
    QProcess daemon;
    QString address;
    std::unique_ptr<FakeNotifications> fake;
    std::unique_ptr<NotificationBridge> bridge;
    // Counts calls of the raise callback given to the bridge; init() sets it back to 0.
    int raised = 0;
    QStringList raiseTokens; // the activation token each raise found

    // Looks up the connection opened under this name; it doesn't open one.
    QDBusConnection fakeBus() const { return QDBusConnection(QStringLiteral("fake")); }

    // Sends a signal with the id and one more value, the shape shared by ActionInvoked,
    // NotificationClosed and ActivationToken. The connection is a parameter so that the same
    // signal can come from the service or from another sender.
    void emitSignal(QDBusConnection bus, const QString &name, uint id, const QVariant &second)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
        // The id must stay a uint, because the argument types form the signal's signature.
        signal << QVariant::fromValue(id) << second;
        QVERIFY(bus.send(signal));
    }
    void click(uint id, const QString &action = QStringLiteral("default"))
    {
        emitSignal(fakeBus(), QStringLiteral("ActionInvoked"), id, action);
    }
    // Every signal sent before this call has reached the bridge once it returns: a round trip on
    // each sending connection, then one on the bridge's.
    void drain()
    {
        // The bus handles one connection's messages in order, so a blocking answer proves that it
        // has taken in the signals sent earlier. The intruder connection exists in just a few
        // tests, hence the check.
        for (const char *name : {"fake", "intruder"}) {
            QDBusConnection c(QString::fromLatin1(name));
            if (c.isConnected())
                c.interface()->serviceOwner(kService);
        }
        // The answer is of no interest; it arrives behind the signals already queued for the
        // bridge.
        QVariant v = await(bridge->invoke(QStringLiteral("authorizationStatus")));
        Q_UNUSED(v);
        QCoreApplication::processEvents();
    }
    // Shows a notification and returns the service's id for it, which is what click() needs. The
    // id is read from the fake's last record, so after a refused show it is that of an earlier
    // notification, or 0 if there is none.
    uint show(const QVariantMap &args)
    {
        const ChannelReply reply = await(bridge->handle(QStringLiteral("show"), args));
        if (reply.isError())
            qWarning() << reply.errorCode << reply.errorMessage;
        return fake->shown.isEmpty() ? 0 : fake->shown.last().id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Skipping here skips every test in the class, since none can run without a bus.
        if (program.isEmpty())
            QSKIP("dbus-daemon is not installed: the desktop notification bridge cannot be tested here");
        QVERIFY(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(busConfig(dir.path()));
        config.close();
        // --nofork keeps the daemon as our direct child, so terminate() reaches it;
        // --print-address=1 writes the address to standard output, where it is read below.
        daemon.start(program, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        QVERIFY(daemon.waitForStarted());
        // The address is printed once the daemon listens, so this also waits until clients can
        // connect.
        QVERIFY(daemon.waitForReadyRead(10000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
    }
    void cleanupTestCase()
    {
        // Nothing to stop if the daemon was not found or didn't start.
        if (daemon.state() == QProcess::NotRunning)
            return;
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    // Builds a new pair of service and bridge for each test. The fake owns the name before the
    // bridge is created, so the bridge starts with the service present.
    void init()
    {
        // Qt Test runs all functions on one object, so counts from the test before would carry
        // over.
        raised = 0;
        raiseTokens.clear();
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake"));
        QVERIFY(bus.isConnected());
        fake = std::make_unique<FakeNotifications>();
        // The slots are exported under the interface named in Q_CLASSINFO, not under the class
        // name.
        QVERIFY(bus.registerObject(kPath, fake.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
        QDBusConnection mine = QDBusConnection::connectToBus(address, QStringLiteral("bridge"));
        QVERIFY(mine.isConnected());
        bridge = std::make_unique<NotificationBridge>(mine, [this] {
            ++raised;
            // Read during the raise itself, because the token is in the environment only for that
            // time; an unset variable gives a null string.
            raiseTokens.append(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
        });
    }
    void cleanup()
    {
        // The objects go first, as they use the connections closed below. Closing a name that was
        // never opened does nothing.
        bridge.reset();
        fake.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("bridge"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    }

    void showBuildsTheNotification_data()
    {
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("thread"); // the grouping hint; null when none is sent
        // The fake offers body-markup, so the shown body is escaped, while the payload keeps the
        // raw text. The thread becomes a hint and is left out of the payload.
        QTest::newRow("full") << QVariantMap{{"id", 42}, {"type", "handoff"}, {"ref_id", 7}, {"title", "顧客要找真人"},
                                             {"body", "王小明 <b>急</b>"}, {"thread", "handoff"}}
                              << QStringLiteral("顧客要找真人") << QStringLiteral("王小明 &lt;b&gt;急&lt;/b&gt;")
                              << QVariantMap{{"id", 42}, {"type", "handoff"}, {"ref_id", 7},
                                             {"title", "顧客要找真人"}, {"body", "王小明 <b>急</b>"}}
                              << QStringLiteral("handoff");
        // No title falls back to the app's name, and a click still hands on a payload, an empty
        // one.
        QTest::newRow("empty") << QVariantMap{} << QStringLiteral("Brisel 客服") << QString() << QVariantMap{}
                               << QString();
        // The number 5 is no usable title, so the default is shown, yet the payload still carries
        // it. The null type is dropped, and a thread that isn't text gives no hint.
        QTest::newRow("title and thread not text, nulls dropped")
            << QVariantMap{{"id", 3}, {"title", 5}, {"type", QVariant()}, {"thread", 2}} << QStringLiteral("Brisel 客服")
            << QString() << QVariantMap{{"id", 3}, {"title", 5}} << QString();
    }
    void showBuildsTheNotification()
    {
        QFETCH(QVariantMap, args);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(QVariantMap, payload);
        QFETCH(QString, thread);

        const ChannelReply reply = await(bridge->handle(QStringLiteral("show"), args));
        QVERIFY(!reply.isError());
        QVERIFY(!reply.value.isValid());
        QCOMPARE(fake->shown.size(), 1);
        // The reference stays valid because nothing more is shown in this test.
        const auto &n = fake->shown.first();
        QCOMPARE(n.summary, summary);
        QCOMPARE(n.body, body);
        QCOMPARE(n.replaces, 0u);
        // Actions come as pairs of key and label, so two strings are one action.
        QVERIFY(n.actions.size() == 2 && n.actions.first() == QStringLiteral("default"));
        QCOMPARE(n.hints.value(QStringLiteral("x-brisel-thread")).toString(), thread);
        // A missing hint also reads as an empty string above, so its presence needs its own check.
        QCOMPARE(n.hints.contains(QStringLiteral("x-brisel-thread")), !thread.isNull());

        QSignalSpy taps(bridge.get(), &MethodChannel::hostCall);
        // Without this call the tap would be held back and hostCall would not come.
        await(bridge->invoke(QStringLiteral("ready")));
        click(n.id);
        QTRY_COMPARE(taps.count(), 1);
        QCOMPARE(taps.first().at(0).toString(), QStringLiteral("onTap"));
        QCOMPARE(taps.first().at(1).toMap(), payload);
    }

    // Notifications are matched by the caller's id. With 42 shown first as 100, the show without
    // an id gets 101, and the second 42 asks to replace 100 and gets 100 back.
    void sameIdReplacesAndPlainServiceGetsTextAsIs()
    {
        fake->capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        const uint first = show({{"id", 42}, {"title", "一"}, {"body", "a < b"}});
        QCOMPARE(fake->shown.last().body, QStringLiteral("a < b"));
        const uint other = show({{"title", "無編號"}});
        QVERIFY(other != first);
        QCOMPARE(fake->shown.last().replaces, 0u);
        const uint again = show({{"id", 42}, {"title", "二"}});
        QCOMPARE(fake->shown.last().replaces, first);
        QCOMPARE(again, first);
        show({{"title", "無編號"}}); // no id: a new notification every time
        QCOMPARE(fake->shown.last().replaces, 0u);

        // The replacement's payload is the one a click hands on.
        QSignalSpy taps(bridge.get(), &MethodChannel::hostCall);
        await(bridge->invoke(QStringLiteral("ready")));
        click(first);
        QTRY_COMPARE(taps.count(), 1);
        // The title proves that the payload was replaced along with the notification.
        QCOMPARE(taps.first().at(1).toMap().value("title").toString(), QStringLiteral("二"));
    }

    // Until the other side calls ready, a click raises the window at once but its tap is queued.
    // ready then delivers the queue in click order.
    void clicksWaitForReady()
    {
        const uint a = show({{"id", 1}, {"type", "booking_new"}});
        const uint b = show({{"id", 2}, {"type", "handoff"}});
        QSignalSpy taps(bridge.get(), &MethodChannel::hostCall);
        click(a);
        click(b);
        QTRY_COMPARE(bridge->pendingTaps(), 2);
        QCOMPARE(raised, 2);
        QCOMPARE(taps.count(), 0);

        await(bridge->invoke(QStringLiteral("ready")));
        // No polling needed: the queued taps are out by the time ready has been answered.
        QCOMPARE(taps.count(), 2);
        QCOMPARE(taps.at(0).at(1).toMap().value("id").toInt(), 1);
        QCOMPARE(taps.at(1).at(1).toMap().value("id").toInt(), 2);
        QCOMPARE(bridge->pendingTaps(), 0);

        // A click does not use up the notification: the same id works again and now goes straight
        // through.
        click(a);
        QTRY_COMPARE(taps.count(), 3);
        QCOMPARE(taps.at(2).at(1).toMap().value("id").toInt(), 1);
        QCOMPARE(raised, 3);
    }

    // The queue is bounded. One click on a and then kMaxPendingTaps on b make one too many, so the
    // oldest, a's, is dropped. Each click still raises the window, which is why raised counts one
    // more than the queue holds.
    void waitingClicksKeepTheNewest()
    {
        const uint a = show({{"id", 1}});
        const uint b = show({{"id", 2}});
        click(a);
        for (int i = 0; i < NotificationBridge::kMaxPendingTaps; ++i)
            click(b);
        QTRY_COMPARE(raised, NotificationBridge::kMaxPendingTaps + 1);
        QCOMPARE(bridge->pendingTaps(), NotificationBridge::kMaxPendingTaps);
        QSignalSpy taps(bridge.get(), &MethodChannel::hostCall);
        await(bridge->invoke(QStringLiteral("ready")));
        QCOMPARE(taps.count(), NotificationBridge::kMaxPendingTaps);
        // Had the newest been dropped instead, the first tap would carry id 1.
        for (const auto &tap : taps)
            QCOMPARE(tap.at(1).toMap().value("id").toInt(), 2);
    }

    void untrustedOrUnknownSignalsAreIgnored()
    {
        const uint id = show({{"id", 9}, {"type", "handoff"}});
        await(bridge->invoke(QStringLiteral("ready")));
        QSignalSpy taps(bridge.get(), &MethodChannel::hostCall);

        // Another program on the bus imitates the notification service.
        QDBusConnection intruder = QDBusConnection::connectToBus(address, QStringLiteral("intruder"));
        QVERIFY(intruder.isConnected());
        // Id and action are both right here; the sender is the one thing that differs from a real
        // click.
        emitSignal(intruder, QStringLiteral("ActionInvoked"), id, QStringLiteral("default"));
        emitSignal(intruder, QStringLiteral("NotificationClosed"), id, QVariant::fromValue(2u));
        // The real service: an unknown id, and an action other than the default one.
        click(id + 1000);
        click(id, QStringLiteral("reply"));
        // Polling can't prove that nothing happens, so all signals must have arrived before the
        // zero counts mean anything.
        drain();
        QCOMPARE(taps.count(), 0);
        QCOMPARE(raised, 0);

        // The intruder's "closed" did not make us forget the notification.
        click(id);
        QTRY_COMPARE(taps.count(), 1);

        // Closed by the service: later clicks on that id are no longer ours.
        emitSignal(fakeBus(), QStringLiteral("NotificationClosed"), id, QVariant::fromValue(2u));
        // Makes sure the bridge has handled the close before the click is sent.
        drain();
        click(id);
        drain();
        QCOMPARE(taps.count(), 1);
    }

    // The service's activation token for a click is in place while the window is raised, once.
    void activationTokenComesOnlyFromTheService()
    {
        const uint id = show({{"id", 11}});
        QDBusConnection intruder = QDBusConnection::connectToBus(address, QStringLiteral("intruder"));
        QVERIFY(intruder.isConnected());
        emitSignal(intruder, QStringLiteral("ActivationToken"), id, QStringLiteral("forged"));
        // This real click follows the forged token, and its raise must find no token.
        click(id);
        QTRY_COMPARE(raised, 1);

        // The token goes out before its click on the same connection, so the bridge receives them
        // in that order.
        emitSignal(fakeBus(), QStringLiteral("ActivationToken"), id, QStringLiteral("token-1"));
        click(id);
        QTRY_COMPARE(raised, 2);
        // No new token comes with this click, so the one before must not be used again.
        click(id);
        QTRY_COMPARE(raised, 3);
        QCOMPARE(raiseTokens, (QStringList{QString(), QStringLiteral("token-1"), QString()}));
        // Left in place, the variable would be inherited by programs started later.
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    // An id has meaning only for the service connection that gave it out, so a change of owner
    // must make the bridge forget the ids it knows.
    void serviceOwnerChangeRejectsOldIds()
    {
        const uint id = show({{"id", 5}});
        await(bridge->invoke(QStringLiteral("ready")));
        QSignalSpy taps(bridge.get(), &MethodChannel::hostCall);
        // The service restarts under a new connection, which reuses the old id.
        fake.reset();
        // Closing the connection also gives up the service name; the new connection gets a
        // different unique name on the bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake"));
        // A new fake counts from 100 again, so its first id equals the old one.
        fake = std::make_unique<FakeNotifications>();
        QVERIFY(bus.registerObject(kPath, fake.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
        // The sender is the current owner, so checking the sender alone would let this click
        // through.
        click(id);
        drain();
        QCOMPARE(taps.count(), 0);

        // What the new owner shows is followed.
        const uint fresh = show({{"id", 6}});
        // This is the same number as the old id, but it now has to lead to the new payload, id 6.
        click(fresh);
        QTRY_COMPARE(taps.count(), 1);
        QCOMPARE(taps.first().at(1).toMap().value("id").toInt(), 6);
    }

    void authorizationFollowsTheService()
    {
        QCOMPARE(await(bridge->invoke(QStringLiteral("authorizationStatus"))).toString(), QStringLiteral("authorized"));
        QCOMPARE(await(bridge->invoke(QStringLiteral("requestAuthorization"))), QVariant(true));
        // Gives up just the name; the connection stays open, as if no notification service were
        // running.
        QVERIFY(fakeBus().unregisterService(kService));
        QCOMPARE(await(bridge->invoke(QStringLiteral("authorizationStatus"))).toString(),
                 QStringLiteral("unsupported"));
        QCOMPARE(await(bridge->invoke(QStringLiteral("requestAuthorization"))), QVariant(false));

        // Without the service a show is refused with the channel's code.
        const ChannelReply reply = await(bridge->handle(QStringLiteral("show"), {{"id", 1}}));
        QCOMPARE(reply.errorCode, QStringLiteral("add_fail"));
    }

    void refusalsAndUnknownMethods()
    {
        fake->refuse = true;
        const ChannelReply refused = await(bridge->handle(QStringLiteral("show"), {{"id", 1}}));
        QCOMPARE(refused.errorCode, QStringLiteral("add_fail"));
        // The text is the service's own error message, passed on unchanged.
        QCOMPARE(refused.errorMessage, QStringLiteral("too many notifications"));
        // invoke() logs the error and returns an invalid value, where handle() returns the
        // details. The expected warning has to be announced before the call, and the test fails if
        // it doesn't come.
        QTest::ignoreMessage(QtWarningMsg, "NativeNotifications.show 失敗：add_fail too many notifications");
        QVERIFY(!await(bridge->invoke(QStringLiteral("show"), {{"id", 1}})).isValid());

        const ChannelReply unknown = await(bridge->handle(QStringLiteral("badge"), {}));
        QVERIFY(unknown.notImplemented);
        // Through invoke() an unknown method looks like a failed one; the notImplemented flag is
        // seen only through handle().
        QVERIFY(!await(bridge->invoke(QStringLiteral("badge"))).isValid());
    }

    // Finds the desktop's settings program through PATH. PATH is pointed at an empty folder first,
    // so a panel installed on this machine is neither found nor started.
    void settingsPanelIsAKnownProgram()
    {
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        qputenv("PATH", bin.path().toUtf8());
        QVERIFY(!NotificationBridge::settingsCommand());
        QVERIFY(!await(bridge->invoke(QStringLiteral("openSettings"))).isValid()); // nothing to start

        QFile panel(bin.filePath(QStringLiteral("gnome-control-center")));
        QVERIFY(panel.open(QIODevice::WriteOnly));
        panel.write("#!/bin/sh\nexit 0\n");
        panel.close();
        // Without the execute bit the file would not count as a program in a PATH search.
        panel.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto command = NotificationBridge::settingsCommand();
        // Put back before the checks below, because a failed QVERIFY leaves the function at once.
        qputenv("PATH", path);
        QVERIFY(command);
        // The command holds the full path that was found, not the bare program name.
        QCOMPARE(command->program, panel.fileName());
        QCOMPARE(command->arguments, QStringList{QStringLiteral("notifications")});
    }
};

// No windows are involved, so a plain core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestNotificationBridge)
#include "tst_notification_bridge.moc"

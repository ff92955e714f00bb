// The desktop's light and dark setting, read and followed through a small portal of our own on a
// private bus, as the desktop's portal would answer and announce it.
#include "theme/appearance_portal.h"
#include "theme/theme_manager.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The settings portal: Read answers the colour scheme; a change is announced by SettingChanged.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;

    void change(uint to)
    {
        scheme = to;
        Q_EMIT SettingChanged(u"org.freedesktop.appearance"_s, u"color-scheme"_s, QDBusVariant(QVariant::fromValue(to)));
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns == u"org.freedesktop.appearance"_s && key == u"color-scheme"_s)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
        return QDBusVariant(QVariant());
    }

Q_SIGNALS:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};

} // namespace

class TestAppearancePortal : public QObject {
    Q_OBJECT

    QProcess daemon;
    QString address;
    FakeSettingsPortal portal;

    QDBusConnection connect(const QString &name) { return QDBusConnection::connectToBus(address, name); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString program = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (program.isEmpty())
            QSKIP("dbus-daemon is not installed");
        daemon.start(program, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        QVERIFY(daemon.waitForStarted());
        QTRY_VERIFY(daemon.canReadLine());
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        QDBusConnection server = connect(u"fake-portal"_s);
        QVERIFY(server.isConnected());
        QVERIFY(server.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(server.registerService(u"org.freedesktop.portal.Desktop"_s));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(u"fake-portal"_s);
        QDBusConnection::disconnectFromBus(u"console"_s);
        daemon.kill();
        daemon.waitForFinished();
    }

    // The first read is the starting appearance; every later change of the desktop's setting is
    // followed while running, to dark and back.
    void readsThenFollowsChanges()
    {
        portal.scheme = AppearancePortal::kPreferDark;
        AppearancePortal reader(connect(u"console"_s));
        QSignalSpy changes(&reader, &AppearancePortal::colorSchemeChanged);
        QTRY_VERIFY(reader.hasAnswered());
        QCOMPARE(reader.colorScheme(), AppearancePortal::kPreferDark);
        QCOMPARE(changes.takeFirst(), (QList<QVariant>{AppearancePortal::kPreferDark, true}));

        portal.change(AppearancePortal::kPreferLight);
        QTRY_COMPARE(reader.colorScheme(), AppearancePortal::kPreferLight);
        QCOMPARE(changes.takeFirst(), (QList<QVariant>{AppearancePortal::kPreferLight, false}));
        portal.change(AppearancePortal::kPreferDark);
        QTRY_COMPARE(reader.colorScheme(), AppearancePortal::kPreferDark);
    }

    // The console's theme goes dark when the desktop does, while it runs.
    void themeFollowsTheDesktop()
    {
        portal.scheme = AppearancePortal::kPreferLight;
        ThemeManager::Options options;
        options.bus = connect(u"console"_s);
        ThemeManager manager(options);
        QTRY_VERIFY(!manager.isDark());
        portal.change(AppearancePortal::kPreferDark);
        QTRY_VERIFY(manager.isDark());
        manager.finishAnimation();
        portal.change(AppearancePortal::kPreferLight);
        QTRY_VERIFY(!manager.isDark());
    }
};

QTEST_MAIN(TestAppearancePortal)
#include "tst_appearance_portal.moc"

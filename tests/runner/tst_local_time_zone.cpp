#include "local_time_zone.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

using namespace tovalia;

namespace {

bool linkTo(const QString &link, const char *zone)
{
    QFile::remove(link);
    return QFile::link(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone), link);
}

int offsetNow() { return QDateTime::fromSecsSinceEpoch(1'765'000'000).offsetFromUtc(); }

} // namespace

class TestLocalTimeZone : public QObject {
    Q_OBJECT

    QByteArray m_savedTz;

private Q_SLOTS:
    void init()
    {
        m_savedTz = qgetenv("TZ");
        qunsetenv("TZ");
        tzset();
    }

    void cleanup()
    {
        if (m_savedTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_savedTz);
        tzset();
    }

    // The zone file is read once and named in TZ; a zone set by the user is left alone; a moved
    // link is followed at the next look.
    void pinsAndFollowsTheZoneFile()
    {
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Taipei")))
            QSKIP("no zone database here");
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("localtime"));
        QVERIFY(linkTo(link, "Asia/Taipei"));

        QVERIFY(!pinLocalTimeZone(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(qEnvironmentVariableIsEmpty("TZ"));
        QVERIFY(pinLocalTimeZone(link));
        QCOMPARE(qgetenv("TZ"), ":" + QFile::encodeName(link));
        QCOMPARE(offsetNow(), 8 * 3600);
        QVERIFY(!pinLocalTimeZone(link)); // TZ is set now

        LocalTimeZoneWatch watch(link, 3'600'000);
        QSignalSpy changed(&watch, &LocalTimeZoneWatch::zoneChanged);
        QVERIFY(!watch.check());
        QVERIFY(linkTo(link, "America/New_York"));
        QVERIFY(watch.check());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(offsetNow(), -5 * 3600);
        QCOMPARE(qgetenv("TZ"), ":" + QFile::encodeName(link));
        QVERIFY(!watch.check());

        // A zone the user named is theirs: the watch does not read it again.
        qputenv("TZ", "Europe/Paris");
        tzset();
        QVERIFY(linkTo(link, "Asia/Tokyo"));
        QVERIFY(!watch.check());
        QCOMPARE(offsetNow(), 3600);
    }
};

QTEST_GUILESS_MAIN(TestLocalTimeZone)
#include "tst_local_time_zone.moc"

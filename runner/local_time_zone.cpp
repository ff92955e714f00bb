#include "local_time_zone.h"

#include <QFileInfo>
#include <cstdlib>
#include <ctime>

namespace tovalia {

bool pinLocalTimeZone(const QString &zoneFile)
{
    if (!qEnvironmentVariableIsEmpty("TZ") || !QFileInfo::exists(zoneFile))
        return false;
    // ":" and a path: the C library reads that file, once.
    qputenv("TZ", ":" + QFile::encodeName(zoneFile));
    tzset();
    return true;
}

LocalTimeZoneWatch::LocalTimeZoneWatch(const QString &zoneFile, int intervalMs, QObject *parent)
    : QObject(parent), m_file(zoneFile), m_state(stateOf())
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LocalTimeZoneWatch::check);
    m_timer.start();
}

QString LocalTimeZoneWatch::stateOf() const
{
    // Where the link leads, and the file's own time and size: a zone is changed by moving the
    // link or by writing another file in its place.
    const QFileInfo info(m_file);
    return info.canonicalFilePath() + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' +
        QString::number(info.size());
}

bool LocalTimeZoneWatch::check()
{
    const QString state = stateOf();
    if (state == m_state)
        return false;
    m_state = state;
    const QByteArray pinned = qgetenv("TZ");
    if (pinned != ":" + QFile::encodeName(m_file))
        return false; // not ours to read again
    // With TZ unset the C library reads the file afresh; named again, the same text keeps what
    // was just read.
    qunsetenv("TZ");
    tzset();
    qputenv("TZ", pinned);
    tzset();
    Q_EMIT zoneChanged();
    return true;
}

} // namespace tovalia

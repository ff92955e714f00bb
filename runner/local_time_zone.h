// The computer's time zone, read once. Without TZ set, the C library looks at the zone file again
// on every local-time conversion (a file lookup each time: thousands per list of conversations or
// bookings). The host names the file in TZ before any thread starts, and looks at the file once a
// minute so that a change of zone is still followed.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

namespace tovalia {

inline constexpr const char *kLocalZoneFile = "/etc/localtime";

// Names `zoneFile` in TZ when TZ is unset (or empty) and the file exists; true when it did. Call
// before any other thread runs.
bool pinLocalTimeZone(const QString &zoneFile = QString::fromLatin1(kLocalZoneFile));

// Looks at the zone file pinned by pinLocalTimeZone every `intervalMs`; when it now names another
// zone (the link moved or the file was rewritten) the C library reads it again.
class LocalTimeZoneWatch : public QObject {
    Q_OBJECT
public:
    explicit LocalTimeZoneWatch(const QString &zoneFile = QString::fromLatin1(kLocalZoneFile), int intervalMs = 60000,
                                QObject *parent = nullptr);

    // Looks now; true when the zone was read again.
    bool check();

Q_SIGNALS:
    void zoneChanged();

private:
    QString stateOf() const;

    QString m_file;
    QString m_state;
    QTimer m_timer;
};

} // namespace tovalia

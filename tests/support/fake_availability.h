// Free start times for the booking pickers, on a FakeCloudService (registered after the booking
// back end, whose two availability routes it replaces): "GET /v1/availability/days" answers the
// counts of `dayCounts` between "from" and "to" (days without an entry are left out), and
// "GET /v1/availability" the slots of `slotsByDate` for "date" (an empty list when none).
// Delays (to make replies overtake each other) and failures are scripted on the cloud service.
#pragma once

#include "fake_cloud_service.h"

#include <QMap>
#include <QObject>

namespace tovalia::test {

class FakeAvailability : public QObject {
    Q_OBJECT
public:
    explicit FakeAvailability(FakeCloudService &cloud);

    // "YYYY-MM-DD" → number of free start times.
    QMap<QString, qint64> dayCounts;
    // "YYYY-MM-DD" → the day's slots (see slot()).
    QMap<QString, Json> slotsByDate;

    // {"time":…, "resource_ids":[…], "remaining":…}
    static Json slot(const QString &time, const QList<qint64> &resourceIds = {}, qint64 remaining = 1);
};

} // namespace tovalia::test

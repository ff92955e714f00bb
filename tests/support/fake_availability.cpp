/*
 * Serves both availability routes from two public maps, read on each request, so a test can change
 * them at any time between requests.
 */
#include "fake_availability.h"

namespace tovalia::test {

FakeAvailability::FakeAvailability(FakeCloudService &cloud) : QObject(&cloud)
{
    cloud.on(QStringLiteral("GET /v1/availability/days"), [this](const RecordedRequest &r) {
        const QString from = r.queryValue(QStringLiteral("from"));
        const QString to = r.queryValue(QStringLiteral("to"));
        Json days = Json::array();
        // Dates in "YYYY-MM-DD" form sort as text in calendar order, so plain string comparison
        // selects the range, both ends included. QMap iterates by key, so the days come out in
        // ascending order.
        for (auto it = dayCounts.cbegin(); it != dayCounts.cend(); ++it)
            if (it.key() >= from && it.key() <= to)
                days.push_back({{"date", it.key().toStdString()}, {"count", it.value()}});
        return FakeReply::ok({{"days", days}});
    });
    cloud.on(QStringLiteral("GET /v1/availability"), [this](const RecordedRequest &r) {
        return FakeReply::ok({{"slots", slotsByDate.value(r.queryValue(QStringLiteral("date")), Json::array())}});
    });
}

Json FakeAvailability::slot(const QString &time, const QList<qint64> &resourceIds, qint64 remaining)
{
    Json ids = Json::array();
    for (qint64 id : resourceIds)
        ids.push_back(id);
    return Json{{"time", time.toStdString()}, {"resource_ids", ids}, {"remaining", remaining}};
}

} // namespace tovalia::test

// The reports route of a shop's cloud service in memory: GET "/v1/reports" answers for its "from"
// and "to" days (a missing or unreadable day is refused 400 "bad_request") with the figures of
// `figures`, by default ones derived from the days themselves, so that two periods differ. Its
// answers can wait: `holdFrom` keeps the answer for a period starting on a day until the cloud's
// release(gate), `delayFrom` delays it. Refusals (404 "not_found", 403 "forbidden", 500) are
// scripted on the cloud service (`cloud.script("GET /v1/reports", reply)`).
#pragma once

#include "fake_cloud_service.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <functional>

namespace tovalia::test {

class FakeReports : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kRoute = "GET /v1/reports";

    // Serves the route on `cloud`, which owns the returned object.
    static FakeReports *serve(FakeCloudService &cloud);

    // The reply members (without "ok") for a period.
    std::function<Json(QDate from, QDate to)> figures = derivedFigures;
    // A period starting on the day ("yyyy-MM-dd") waits for the gate, or for so many milliseconds.
    QHash<QString, QString> holdFrom;
    QHash<QString, int> delayFrom;

    // Per day d: (d.day() + 2 × weekday) mod 5 bookings, NT$ 600 each, at hour 10 + d.day() mod 9;
    // two in three completed; every figure of the reply follows from these.
    static Json derivedFigures(QDate from, QDate to);
    // The bookings of one day under `derivedFigures`.
    static qint64 derivedCount(QDate day);

private:
    explicit FakeReports(FakeCloudService &cloud);
    FakeReply answer(const RecordedRequest &request) const;
};

} // namespace tovalia::test

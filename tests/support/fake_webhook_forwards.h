// The webhook forwarding routes of a shop's cloud service: GET "/v1/webhook-forwards/status"
// answers the delivery records in `items`, POST "/v1/webhook-forwards/test" answers `nextTest` for
// the address sent. The list itself lives in the settings document (FakeSettingsService).
// Failures and delays are scripted on the cloud service.
#pragma once

#include "fake_cloud_service.h"

#include <QObject>
#include <functional>

namespace tovalia::test {

class FakeWebhookForwards : public QObject {
    Q_OBJECT
public:
    // Serves the routes on `cloud`, which owns the returned object.
    static FakeWebhookForwards *serve(FakeCloudService &cloud);

    // The latest delivery per address: objects with "url", "at", "status", "ms", "error".
    Json items = Json::array();
    // The outcome of a test of `url`; default: HTTP 200 in 85 ms.
    std::function<Json(const QString &url)> nextTest;

    static Json record(const QString &url, qint64 at, std::optional<int> status, std::optional<int> ms = std::nullopt,
                       const QString &error = {});

private:
    explicit FakeWebhookForwards(FakeCloudService &cloud);
};

} // namespace tovalia::test

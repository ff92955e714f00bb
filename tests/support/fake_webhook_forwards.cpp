/*
 * Answers two webhook routes from public members that the handlers read at request time, so a test
 * can change `items` or `nextTest` between requests without registering again.
 */
#include "fake_webhook_forwards.h"

namespace tovalia::test {

FakeWebhookForwards *FakeWebhookForwards::serve(FakeCloudService &cloud) { return new FakeWebhookForwards(cloud); }

FakeWebhookForwards::FakeWebhookForwards(FakeCloudService &cloud) : QObject(&cloud)
{
    cloud.on(QStringLiteral("GET /v1/webhook-forwards/status"),
             [this](const RecordedRequest &) { return FakeReply::ok(Json{{"items", items}}); });
    cloud.on(QStringLiteral("POST /v1/webhook-forwards/test"), [this](const RecordedRequest &r) {
        // A request without a JSON body gets an empty address here, as does a body object without
        // "url".
        const QString url = r.json ? QString::fromStdString(r.json->value("url", std::string())) : QString();
        Json outcome = nextTest ? nextTest(url) : Json{{"status", 200}, {"ms", 85}, {"error", ""}};
        return FakeReply::ok(outcome);
    });
}

Json FakeWebhookForwards::record(const QString &url, qint64 at, std::optional<int> status, std::optional<int> ms,
                                 const QString &error)
{
    Json r = Json::object();
    r["url"] = url.toStdString();
    r["at"] = at;
    // Absent values leave their key out rather than store null: a record without status and time
    // but with an error holds just "url", "at" and "error".
    if (status)
        r["status"] = *status;
    if (ms)
        r["ms"] = *ms;
    if (!error.isEmpty())
        r["error"] = error.toStdString();
    return r;
}

} // namespace tovalia::test

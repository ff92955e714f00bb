#include "fake_cloud_service.h"

namespace tovalia::test {

FakeCloudService::FakeCloudService(QObject *parent) : FakeHttpServer(parent)
{
    status = Json{{"version", "0.12.0"}, {"line", {{"connected", true}}}};
    on(QStringLiteral("GET /v1/status"), [this](const RecordedRequest &) { return FakeReply::ok(status); });
}

QString FakeCloudService::routeOf(const RecordedRequest &request) const
{
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
}

FakeReply FakeCloudService::fallback(const RecordedRequest &request) const
{
    Q_UNUSED(request);
    return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
}

} // namespace tovalia::test

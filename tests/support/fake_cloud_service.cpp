#include "fake_cloud_service.h"

namespace tovalia::test {

FakeCloudService::FakeCloudService(QObject *parent) : FakeHttpServer(parent)
{
    status = Json{{"version", "0.12.0"}, {"line", {{"connected", true}}}};
    on(QStringLiteral("GET /v1/status"), [this](const RecordedRequest &r) {
        if (!tokenAccepted(r))
            return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
        return FakeReply::ok(status);
    });
}

bool FakeCloudService::tokenAccepted(const RecordedRequest &request) const
{
    if (acceptedTokens.isEmpty())
        return true;
    const QByteArray auth = request.header("Authorization");
    return auth.startsWith("Bearer ") && acceptedTokens.contains(QString::fromUtf8(auth.mid(7)));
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

// A shop's cloud service ("/v1/…") in memory. Routes are "METHOD /path", e.g. "GET /v1/status".
#pragma once

#include "fake_http_server.h"

namespace tovalia::test {

class FakeCloudService : public FakeHttpServer {
    Q_OBJECT
public:
    explicit FakeCloudService(QObject *parent = nullptr);

    // When non-empty, a request whose bearer token is not listed is answered 401.
    QStringList acceptedTokens;
    // The "/v1/status" reply members (the "ok" member is added).
    Json status;

    // False when `acceptedTokens` is set and the request's bearer token is not in it.
    bool tokenAccepted(const RecordedRequest &request) const;

protected:
    QString routeOf(const RecordedRequest &request) const override;
    FakeReply fallback(const RecordedRequest &request) const override;
};

} // namespace tovalia::test

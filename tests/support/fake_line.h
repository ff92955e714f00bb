// The LINE connection routes of a shop's cloud service in memory: GET, POST and DELETE "/v1/line"
// and POST "/v1/line/test" over one LINE state (configured or not, the bot, the webhook record as
// LINE reports it, the service's own webhook address). The status's "line_configured" and the
// broadcasts' `lineConfigured` follow it. A connect with a secret beginning with
// `refusedSecretPrefix` is refused 422 with `refusalMessage`, as LINE refuses bad credentials;
// other failures, delays and lost answers are scripted on the cloud service
// (`cloud.script("DELETE /v1/line", reply)`).
#pragma once

#include "fake_cloud_service.h"

#include <QObject>
#include <functional>

namespace tovalia::test {

class FakeLine : public QObject {
    Q_OBJECT
public:
    // Serves the routes on `cloud`, which owns the returned object. The channel starts unconnected.
    static FakeLine *serve(FakeCloudService &cloud);

    // The channel as the service holds it; change it through setConfigured so that the status
    // and the broadcasts follow.
    bool configured() const { return m_configured; }
    void setConfigured(bool configured);
    // The profile of the connected Official Account (an object, or null for none).
    Json bot = Json{{"display_name", "小樹美髮"}, {"basic_id", "@tree-salon"}, {"picture_url", ""}};
    // The webhook record LINE reports: none when `hasWebhook` is false.
    bool hasWebhook = true;
    bool webhookActive = true;
    QString endpoint;
    // The service's own webhook address ("webhook_url"; left out when empty).
    QString webhookUrl;

    // What a connect sets: the bot stays, the endpoint becomes the webhook address, and LINE's
    // switch is on unless this says otherwise.
    bool activeAfterConnect = true;
    // Whether a connect's reply carries the test it ran.
    bool testOnConnect = true;
    QString refusedSecretPrefix;
    QString refusalMessage = QStringLiteral("Invalid token");

    // The "test" member of a test reply (null: the reply has none). Default: a successful
    // delivery with status 200.
    std::function<Json()> nextTest;
    // The test a connect runs, when it differs from the one the test route runs.
    std::function<Json()> connectTest;
    static Json successfulTest();
    static Json failedTest(const QString &reason, int statusCode, const QString &detail);

    // The reply members of GET "/v1/line".
    Json statusJson() const;
    int connects() const { return m_connects; }

private:
    explicit FakeLine(FakeCloudService &cloud);
    FakeReply connect(const RecordedRequest &request);

    FakeCloudService &m_cloud;
    bool m_configured = false;
    int m_connects = 0;
};

} // namespace tovalia::test

/*
 * Keeps one LINE connection state and serves the routes that read, set, clear and test it. Each
 * handler runs behind a token check, and replies about the connection are built from the current
 * state. Changes of the configured flag go through one setter, which copies the flag to the
 * cloud's status and to the broadcasts fake.
 */
#include "fake_line.h"

#include "fake_broadcasts.h"

namespace tovalia::test {

using namespace Qt::StringLiterals;

namespace {
FakeReply unauthorized() { return FakeReply::error(401, u"unauthorized"_s, u"憑證無效"_s); }
} // namespace

FakeLine *FakeLine::serve(FakeCloudService &cloud) { return new FakeLine(cloud); }

FakeLine::FakeLine(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    nextTest = [] { return successfulTest(); };
    // Wraps a handler so that a request with a refused token gets a 401 before any state is read
    // or changed.
    const auto guarded = [this](auto handler) {
        return [this, handler](const RecordedRequest &r) { return m_cloud.tokenAccepted(r) ? handler(r) : unauthorized(); };
    };
    m_cloud.on(u"GET /v1/line"_s, guarded([this](const RecordedRequest &) { return FakeReply::ok(statusJson()); }));
    m_cloud.on(u"POST /v1/line"_s, guarded([this](const RecordedRequest &r) { return connect(r); }));
    m_cloud.on(u"DELETE /v1/line"_s, guarded([this](const RecordedRequest &) {
        setConfigured(false);
        return FakeReply::ok();
    }));
    m_cloud.on(u"POST /v1/line/test"_s, guarded([this](const RecordedRequest &) {
        if (!m_configured)
            return FakeReply::error(400, u"line_not_configured"_s, u"尚未連接 LINE 官方帳號"_s);
        // An unset function and one that returns null both give a reply without "test".
        const Json test = nextTest ? nextTest() : Json();
        return FakeReply::ok(test.is_null() ? Json::object() : Json{{"test", test}});
    }));
    setConfigured(false);
}

void FakeLine::setConfigured(bool configured)
{
    m_configured = configured;
    m_cloud.status["line_configured"] = configured;
    // Looked up at each change, so a broadcasts fake added to the cloud later gets the flag at the
    // next change, not when it is created.
    if (auto *broadcasts = m_cloud.findChild<FakeBroadcasts *>(QString(), Qt::FindDirectChildrenOnly))
        broadcasts->lineConfigured = configured;
}

Json FakeLine::successfulTest()
{
    return Json{{"success", true}, {"status_code", 200}, {"reason", ""}, {"detail", ""}};
}

Json FakeLine::failedTest(const QString &reason, int statusCode, const QString &detail)
{
    return Json{{"success", false}, {"status_code", statusCode}, {"reason", toJson(reason)}, {"detail", toJson(detail)}};
}

Json FakeLine::statusJson() const
{
    Json s = {{"configured", m_configured}};
    if (m_configured) {
        // The bot and the webhook show only while connected, whereas the service's own address
        // below is reported either way.
        if (bot.is_object())
            s["bot"] = bot;
        if (hasWebhook)
            s["webhook"] = Json{{"endpoint", toJson(endpoint)}, {"active", webhookActive}};
    }
    if (!webhookUrl.isEmpty())
        s["webhook_url"] = toJson(webhookUrl);
    return s;
}

FakeReply FakeLine::connect(const RecordedRequest &request)
{
    const Json body = request.json ? *request.json : Json::object();
    const QString secret = jsonString(member(body, "channel_secret"));
    const QString token = jsonString(member(body, "channel_access_token"));
    if (secret.isEmpty() || token.isEmpty())
        return FakeReply::error(400, u"bad_request"_s, u"缺少憑證"_s);
    // Refused before anything changes: an earlier connection and the connect count stay as they
    // were.
    if (!refusedSecretPrefix.isEmpty() && secret.startsWith(refusedSecretPrefix))
        return FakeReply::error(422, u"line_rejected"_s, refusalMessage);
    ++m_connects;
    setConfigured(true);
    hasWebhook = true;
    endpoint = webhookUrl;
    webhookActive = activeAfterConnect;
    // Taken after the state is set, so the reply already shows the new endpoint and switch.
    Json reply = statusJson();
    if (testOnConnect) {
        // Without a test of its own, a connect runs the one the test route uses.
        const auto &run = connectTest ? connectTest : nextTest;
        const Json test = run ? run() : Json();
        if (!test.is_null())
            reply["test"] = test;
    }
    return FakeReply::ok(reply);
}

} // namespace tovalia::test

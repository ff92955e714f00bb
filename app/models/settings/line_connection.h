// The LINE channel connection of a shop's cloud service: the records of its status, the four
// requests that read, connect, test and remove it, the rules for the two credentials and the
// texts of its failures. The console never keeps the credentials: they go from the form to the
// cloud service, which validates them with LINE and stores them.
#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>

namespace tovalia {

class WorkerApi;

// The connected Official Account's profile.
struct LineBot {
    QString displayName;
    QString basicId;
    QString pictureUrl;

    static LineBot fromJson(const Json &obj);
    Json toJson() const;
};

// The webhook as LINE reports it.
struct LineWebhook {
    QString endpoint; // the address set at LINE
    bool active = false; // LINE's webhook switch

    static LineWebhook fromJson(const Json &obj);
    Json toJson() const;
};

// One test delivery from LINE to the cloud service's webhook.
struct WebhookTestResult {
    bool success = false;
    int statusCode = 0; // 0 or less when there was no delivery
    QString reason;
    QString detail;

    static WebhookTestResult fromJson(const Json &obj);
    Json toJson() const;
};

// The reply of GET and POST "/v1/line". Members of the wrong kind read as their defaults: a
// nested record that is no object is none.
struct LineStatus {
    bool configured = false;
    std::optional<LineBot> bot;
    std::optional<LineWebhook> webhook; // none when the cloud service could not obtain it
    QString webhookUrl;                 // the cloud service's own webhook address
    std::optional<WebhookTestResult> test;

    static LineStatus fromJson(const Json &obj);
    // Whether the address set at LINE is the cloud service's own: trimmed and without trailing
    // slashes, compared exactly; an empty endpoint or an empty webhook_url always matches.
    bool endpointMatches() const;
};

// ---- The requests, through the shop's cloud-service client

// GET "/v1/line".
QCoro::Task<LineStatus> fetchLineStatus(WorkerApi *api);
// POST "/v1/line" with {"channel_secret", "channel_access_token"}, both trimmed: the state after
// connecting (or replacing the credentials). HTTP 422 means LINE refused them.
QCoro::Task<LineStatus> connectLine(WorkerApi *api, QString secret, QString token);
// DELETE "/v1/line": the credentials go; stored conversations stay.
QCoro::Task<void> disconnectLine(WorkerApi *api);
// POST "/v1/line/test" with {}: the reply's "test", none when it holds no object.
QCoro::Task<std::optional<WebhookTestResult>> testLineWebhook(WorkerApi *api);

// ---- The credential rules

// The secret's usual length, in characters.
inline constexpr int kLineSecretLength = 32;
// What the form says when either trimmed input is empty (nothing is sent then).
QString lineCredentialsMissingText();
// The advice under the secret field, shown when the trimmed secret is neither empty nor exactly
// kLineSecretLength characters long; it never blocks sending.
QString lineSecretLengthAdvice();
bool lineSecretNeedsAdvice(const QString &secret);
// Both trimmed inputs hold something: the form may send them.
bool lineCredentialsComplete(const QString &secret, const QString &token);

// ---- The failure texts

struct LineConnectError {
    QString text;
    bool rejected = false; // LINE refused the credentials (HTTP 422)
};
// POST "/v1/line": 422 is "LINE 驗證失敗：" and the service's message; another refusal its message
// as sent; any other failure its text.
LineConnectError lineConnectError(const std::exception &e);
// GET "/v1/line": the failure's text.
QString lineLoadErrorText(const std::exception &e);
// DELETE "/v1/line": "中斷連接失敗：" and the failure's text.
QString lineDisconnectErrorText(const std::exception &e);
// POST "/v1/line/test": "測試失敗：" and the failure's text.
QString lineTestErrorText(const std::exception &e);

// The text of a failed test delivery, as the test callout shows it.
QString webhookTestFailureText(const WebhookTestResult &result);

} // namespace tovalia

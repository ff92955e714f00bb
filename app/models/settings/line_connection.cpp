/*
 * Turns the cloud service's JSON into records, and exceptions into texts for the member. A request
 * awaits the client, hands the reply to the record readers and lets exceptions pass to the caller,
 * which gives them to the matching error text function. The records are read through the lenient
 * helpers at the top, so a member of the wrong kind becomes a default and doesn't fail the whole
 * reply.
 */
#include "models/settings/line_connection.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/ui_text.h"
#include "core/worker_api.h"

#include <QRegularExpression>
#include <limits>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"LineConnection"};

// Text: missing or null is ""; a text as it is (not trimmed); anything else its JSON text.
QString textOf(const Json &obj, const char *key) { return lenientText(member(obj, key)); }

// Boolean: a boolean; a number unless 0; a text "1" or, in any case, "true"; anything else false.
bool boolOf(const Json &obj, const char *key) { return lenientBool(member(obj, key), false); }

// Integer: a number toward zero, a text holding a whole number; anything else (and anything
// beyond an int) 0.
int intOf(const Json &obj, const char *key)
{
    // Checked before narrowing, so 3000000000 reads as 0 and doesn't wrap to some other number.
    const std::optional<qint64> n = readInt(member(obj, key));
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return 0;
    return int(*n);
}

// Keeps an absent record apart from an empty one: null or a text gives none, while {} gives a
// Record holding its defaults.
template <typename Record>
std::optional<Record> recordOf(const Json &obj, const char *key)
{
    const Json &v = member(obj, key);
    if (!v.is_object())
        return std::nullopt;
    return Record::fromJson(v);
}

// Trims first, because the pattern is anchored at the end and a trailing space would shield the
// slashes: "host/hook// " becomes "host/hook".
QString withoutTrailingSlashes(const QString &address)
{
    static const QRegularExpression trailing(u"/+$"_s);
    QString out = address.trimmed();
    out.remove(trailing);
    return out;
}

} // namespace

LineBot LineBot::fromJson(const Json &obj)
{
    // Filled by position, so the readings must follow the order in which the struct declares its
    // fields. The next two records are built the same way.
    return {textOf(obj, "display_name"), textOf(obj, "basic_id"), textOf(obj, "picture_url")};
}

Json LineBot::toJson() const
{
    // Qualified, because inside the struct a plain toJson would find the member function and not
    // the free one.
    return Json{{"display_name", tovalia::toJson(displayName)},
                {"basic_id", tovalia::toJson(basicId)},
                {"picture_url", tovalia::toJson(pictureUrl)}};
}

LineWebhook LineWebhook::fromJson(const Json &obj) { return {textOf(obj, "endpoint"), boolOf(obj, "active")}; }

Json LineWebhook::toJson() const { return Json{{"endpoint", tovalia::toJson(endpoint)}, {"active", active}}; }

WebhookTestResult WebhookTestResult::fromJson(const Json &obj)
{
    return {boolOf(obj, "success"), intOf(obj, "status_code"), textOf(obj, "reason"), textOf(obj, "detail")};
}

Json WebhookTestResult::toJson() const
{
    return Json{{"success", success},
                {"status_code", statusCode},
                {"reason", tovalia::toJson(reason)},
                {"detail", tovalia::toJson(detail)}};
}

LineStatus LineStatus::fromJson(const Json &obj)
{
    LineStatus s;
    s.configured = boolOf(obj, "configured");
    s.bot = recordOf<LineBot>(obj, "bot");
    s.webhook = recordOf<LineWebhook>(obj, "webhook");
    s.webhookUrl = textOf(obj, "webhook_url");
    s.test = recordOf<WebhookTestResult>(obj, "test");
    return s;
}

bool LineStatus::endpointMatches() const
{
    const QString endpoint = webhook ? webhook->endpoint : QString();
    // An address that isn't known counts as a match, so missing data doesn't look like a wrong
    // setting. Letter case does matter: "host/Hook" and "host/hook" differ.
    if (endpoint.isEmpty() || webhookUrl.isEmpty())
        return true;
    return withoutTrailingSlashes(endpoint) == withoutTrailingSlashes(webhookUrl);
}

// ---- Requests

QCoro::Task<LineStatus> fetchLineStatus(WorkerApi *api)
{
    const Json reply = co_await api->get(u"/v1/line"_s);
    co_return LineStatus::fromJson(reply);
}

QCoro::Task<LineStatus> connectLine(WorkerApi *api, QString secret, QString token)
{
    Json body = Json::object();
    body["channel_secret"] = tovalia::toJson(secret.trimmed());
    body["channel_access_token"] = tovalia::toJson(token.trimmed());
    const Json reply = co_await api->post(u"/v1/line"_s, std::move(body));
    co_return LineStatus::fromJson(reply);
}

QCoro::Task<void> disconnectLine(WorkerApi *api) { co_await api->deleteResource(u"/v1/line"_s); }

QCoro::Task<std::optional<WebhookTestResult>> testLineWebhook(WorkerApi *api)
{
    const Json reply = co_await api->post(u"/v1/line/test"_s, Json::object());
    co_return recordOf<WebhookTestResult>(reply, "test");
}

// ---- Credential rules

QString lineCredentialsMissingText() { return uiText("請貼上 Channel secret 與 Channel access token"); }

QString lineSecretLengthAdvice() { return uiText("Channel secret 通常是 32 個字元，請確認是否完整複製"); }

bool lineSecretNeedsAdvice(const QString &secret)
{
    // Counts code points, not UTF-16 units. After trimming, 31 characters ask for advice and 32
    // don't; 0 doesn't either, since an empty field has its own message.
    const qsizetype length = secret.trimmed().toUcs4().size();
    return length != 0 && length != kLineSecretLength;
}

bool lineCredentialsComplete(const QString &secret, const QString &token)
{
    return !secret.trimmed().isEmpty() && !token.trimmed().isEmpty();
}

// ---- Failure texts

LineConnectError lineConnectError(const std::exception &e)
{
    // A 422 with the message "x" gives the prefix plus "x" and rejected true; a 409 gives its
    // message alone and false. Exceptions of another type have no status to judge by and get the
    // general text.
    if (auto *api = dynamic_cast<const ApiException *>(&e)) {
        if (api->status == 422)
            return {uiText("LINE 驗證失敗：") + api->message, true};
        return {api->message, false};
    }
    return {errorText(e), false};
}

QString lineLoadErrorText(const std::exception &e) { return errorText(e); }

QString lineDisconnectErrorText(const std::exception &e) { return uiText("中斷連接失敗：") + errorText(e); }

QString lineTestErrorText(const std::exception &e) { return uiText("測試失敗：") + errorText(e); }

QString webhookTestFailureText(const WebhookTestResult &result)
{
    QString text = uiText("LINE 無法把訊息送到你的雲端客服。");
    if (!result.reason.isEmpty())
        text += u"\n"_s + uiText("原因：") + result.reason;
    // Continues the current line: the reason "timeout" with status 504 gives "原因：timeout（HTTP
    // 504）", and without a reason the status follows the first sentence directly.
    if (result.statusCode > 0)
        text += uiText("（HTTP ") + QString::number(result.statusCode) + uiText("）");
    if (!result.detail.isEmpty())
        text += u"\n"_s + result.detail;
    text += u"\n"_s + uiText("可以稍等幾秒後按「重新測試」；若持續失敗，請確認雲端客服已部署完成，或聯絡客服協助。");
    return text;
}

} // namespace tovalia

/*
 * Talks to the licence server: each public coroutine builds an address, headers and perhaps a JSON
 * body, and hands them to send, which makes the HTTP call and sorts the result. A reply object
 * whose ok is true comes back as JSON. Any other object below status 500 becomes an ApiException
 * with the server's code and message, and everything else a NetworkException. The session token is
 * not stored here: login and verifyLogin return it, and the caller passes it to the calls that
 * need it.
 */
#include "core/license_api.h"

#include "core/api_exception.h"
#include "core/http_client.h"
#include "core/ui_text.h"

#include <QCoreApplication>
#include <QNetworkRequest>

namespace tovalia {

using namespace Qt::StringLiterals;
namespace {

constexpr UiText uiText{"LicenseApi"};

// Overwrites the first pair of that name or appends one, so a workspace_id already in the caller's
// query is replaced, not sent twice.
void setPair(QueryPairs &pairs, const QString &name, const QString &value)
{
    for (auto &p : pairs)
        if (p.first == name) {
            p.second = value;
            return;
        }
    pairs.append({name, value});
}

const QByteArray kJson = "application/json"_ba;
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// For the sign-in calls, which have no token yet and so send no Authorization.
Headers jsonHeaders() { return Headers{{"Content-Type"_ba, kJson}}; }

} // namespace

// Fixed when compiled: a macOS build reports macos, any other target linux.
QString platformName()
{
#if defined(Q_OS_MACOS)
    return u"macos"_s;
#else
    return u"linux"_s;
#endif
}

LicenseApi::LicenseApi(QNetworkAccessManager *nam, QUrl baseUrl, QObject *owner)
    : m_nam(nam), m_base(std::move(baseUrl)), m_owner(owner)
{
}

// A base ending in /x/ gives /x/api.php?r=me, with further pairs after an "&". The action goes in
// as it stands, so it must already be valid query text and hold no "&"; StrictMode yields an
// invalid QUrl for malformed text instead of mending it.
QUrl LicenseApi::endpoint(const QString &action, const QueryPairs &query) const
{
    QByteArray text = m_base.toString(QUrl::StripTrailingSlash | QUrl::FullyEncoded).toUtf8();
    text += "/api.php?r=";
    text += action.toUtf8();
    if (!query.isEmpty()) {
        text += '&';
        text += formEncode(query);
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// The parameters are taken by value because a coroutine keeps copies of them in its frame, whereas
// a reference could dangle once it is suspended. With a body the workspace id goes into it,
// otherwise into the query.
QCoro::Task<Json> LicenseApi::request(QString token, QString action, std::optional<Json> body,
                                      std::optional<QueryPairs> query,
                                      std::optional<QString> workspaceId) const
{
    if (workspaceId) {
        if (body) {
            // Only an object can take the member, so a body of another kind gives way to a new
            // object.
            Json b = body->is_object() ? *body : Json::object();
            b["workspace_id"] = workspaceId->toStdString();
            body = std::move(b);
        } else {
            QueryPairs q = query.value_or(QueryPairs{});
            setPair(q, u"workspace_id"_s, *workspaceId);
            query = std::move(q);
        }
    }
    const QUrl url = endpoint(action, query.value_or(QueryPairs{}));
    QList<std::pair<QByteArray, QByteArray>> headers{
        {"Authorization", "Bearer " + token.toUtf8()},
        {"Content-Type", kJson},
    };
    // The verb follows from the presence of a body. A moved-from optional still counts as holding
    // a value, so the test is right in whichever order the arguments are evaluated.
    co_return co_await send(body ? "POST"_ba : "GET"_ba, url,
                            std::move(headers), std::move(body));
}

QCoro::Task<Json> LicenseApi::me(QString token, QString appVersion, std::optional<QString> workspaceId) const
{
    QueryPairs query{{u"app_version"_s, appVersion}};
    // The query was built just above and has no such pair yet, so appending is enough here.
    if (workspaceId)
        query.append({u"workspace_id"_s, *workspaceId});
    Headers headers{{"Authorization"_ba, "Bearer " + token.toUtf8()}};
    co_return co_await send("GET"_ba, endpoint(u"me"_s, query), std::move(headers), std::nullopt);
}

// A successful reply without a token is not an error here, unlike in verifyLogin: reply.token is
// then left unset and the caller has to look into reply.json for what comes next.
QCoro::Task<LoginReply> LicenseApi::login(QString appVersion, QString deviceId, QString deviceName,
                                          QString email, QString password,
                                          std::optional<QString> workspaceId) const
{
    Json body = {
        {"email", email.toStdString()},
        {"password", password.toStdString()},
        {"device_id", deviceId.toStdString()},
        {"device_name", deviceName.toStdString()},
        {"platform", platformName().toStdString()},
        {"app_version", appVersion.toStdString()},
    };
    if (workspaceId)
        body["workspace_id"] = workspaceId->toStdString();
    Json json = co_await send("POST"_ba, endpoint(u"login"_s), jsonHeaders(),
                              std::move(body));
    LoginReply reply;
    // A reference into json, so the text is copied out before json is moved into the reply.
    const Json &token = member(json, "token");
    if (token.is_string())
        reply.token = jsonString(token);
    reply.json = std::move(json);
    co_return reply;
}

QCoro::Task<LoginReply> LicenseApi::verifyLogin(QString challenge, QString code) const
{
    Json body = {{"challenge", challenge.toStdString()}, {"code", code.toStdString()}};
    Json json = co_await send("POST"_ba, endpoint(u"login_verify"_s), jsonHeaders(),
                              std::move(body));
    const Json &token = member(json, "token");
    // This step has to end with a token, so a missing, non-text or empty one is refused even
    // though the server said ok.
    if (!token.is_string() || jsonString(token).isEmpty())
        throw ApiException(u"bad_response"_s, uiText("登入回覆缺少憑證"), 200, json);
    co_return LoginReply{json, jsonString(token)};
}

QCoro::Task<Json> LicenseApi::resendLogin(QString challenge) const
{
    Json body = {{"challenge", challenge.toStdString()}};
    co_return co_await send("POST"_ba, endpoint(u"login_resend"_s), jsonHeaders(),
                            std::move(body));
}

// The reply's content is dropped, but a refusal or a network failure still throws, so a caller
// that signs out regardless must catch it.
QCoro::Task<void> LicenseApi::logout(QString token) const
{
    Headers headers{{"Authorization"_ba, "Bearer " + token.toUtf8()}};
    co_await send("POST"_ba, endpoint(u"logout"_s), std::move(headers), std::nullopt);
}

// Every request passes through here. The address is checked before anything is put together, so a
// refused one never reaches the network.
QCoro::Task<Json> LicenseApi::send(QByteArray verb, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                                   std::optional<Json> body) const
{
    // Passwords, codes and session tokens travel here: never to a plain-http host elsewhere.
    if (!mayCarryBearer(url))
        throw NetworkException(uiText("授權伺服器位址必須使用 https"));

    HttpCall call;
    call.verb = verb;
    call.request = QNetworkRequest(url);
    for (const auto &[name, value] : headers)
        call.request.setRawHeader(name, value);
    if (body) {
        call.body = dumpJson(*body);
        call.hasBody = true;
    } else if (verb == "POST") {
        call.hasBody = true; // an empty POST still carries a Content-Length of 0
    }
    call.deadline = m_timeout;
    call.owner = m_owner;

    const HttpOutcome out = co_await sendHttp(m_nam, std::move(call));
    // Every failure throws, so the code after the switch can count on a reply with a status and a
    // body.
    switch (out.failure) {
    case HttpOutcome::Failure::Timeout:
        throw NetworkException(uiText("連線逾時，請檢查網路"));
    case HttpOutcome::Failure::Connection:
    case HttpOutcome::Failure::Refused: // no call of this client streams its body
        throw NetworkException(uiText("無法連線到授權伺服器，請檢查網路"));
    case HttpOutcome::Failure::Tls:
        throw NetworkException(uiText("安全連線失敗，請確認電腦時間是否正確"));
    case HttpOutcome::Failure::TooLarge:
        throw NetworkException(uiText("伺服器回應過大"));
    case HttpOutcome::Failure::None:
        break;
    }
    std::optional<Json> obj = parseJsonObject(out.body);
    // A 5xx counts as an outage even when its body is valid JSON, and so does a body that is no
    // object: a 404 with an HTML page ends here, a 404 with a JSON object goes on to the checks
    // below.
    if (out.status >= 500 || !obj)
        throw NetworkException(uiText("授權伺服器暫時無法使用（%1）").arg(out.status));
    const Json &ok = member(*obj, "ok");
    // The type is tested first because get<bool> throws on other types; 1 or "true" does not count
    // as success. Below 500 the status plays no part in this decision.
    if (ok.is_boolean() && ok.get<bool>())
        co_return std::move(*obj);
    const Json &code = member(*obj, "error");
    const Json &message = member(*obj, "message");
    // The whole object goes along so that the catcher can read members beyond code and message.
    // Either of those two falls back to a default when it is not text.
    throw ApiException(code.is_string() ? jsonString(code) : u"error"_s,
                       message.is_string() ? jsonString(message) : uiText("發生錯誤"), out.status, *obj);
}

} // namespace tovalia

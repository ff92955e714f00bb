/*
 * Turns the stored list of forwards and the delivery records into values, checks an edited list,
 * and runs the requests as coroutines. Reading is lenient: a value of the wrong shape gives an
 * empty list or is passed over. Checking is strict and reports by list position, but saving does
 * not call it, so the caller validates first. Request failures leave the coroutines as exceptions
 * for the caller to catch.
 */
#include "models/settings/webhook_forwards.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/worker_api.h"
#include "core/ui_text.h"
#include "models/settings_document.h"

#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tovalia {
namespace {

constexpr UiText uiText{"WebhookForwards"};

constexpr char kSection[] = "webhook_forwards";

std::optional<qint64> optionalInt(const Json &obj, const char *key) { return readInt(member(obj, key)); }

} // namespace

WebhookForward WebhookForward::fromJson(const Json &obj)
{
    WebhookForward f;
    f.name = lenientText(member(obj, "name"));
    f.url = lenientText(member(obj, "url"));
    // A record without "enabled" counts as switched on.
    f.enabled = lenientBool(member(obj, "enabled"), true);
    return f;
}

QList<WebhookForward> WebhookForward::listFrom(const Json &value)
{
    QList<WebhookForward> out;
    if (!value.is_array())
        return out;
    for (const Json &item : value)
        if (item.is_object())
            out.append(fromJson(item));
    return out;
}

Json WebhookForward::toJson() const
{
    Json obj = Json::object();
    obj["name"] = name.toStdString();
    obj["url"] = url.toStdString();
    obj["enabled"] = enabled;
    return obj;
}

WebhookForward WebhookForward::trimmed() const { return WebhookForward{name.trimmed(), url.trimmed(), enabled}; }

// The checks run from the plainest problem to the subtlest, and the first one found is the answer,
// so an empty address is never reported as badly formed.
std::optional<QString> WebhookForward::urlError(const QString &raw)
{
    const QString url = raw.trimmed();
    if (url.isEmpty())
        return uiText("請輸入網址");
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return uiText("網址必須以 https:// 開頭");
    if (url.size() > kMaxWebhookForwardUrl)
        return uiText("網址最多 500 個字");
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return uiText("網址格式不正確");
    return std::nullopt;
}

size_t qHash(const WebhookForward &forward, size_t seed)
{
    // Hashes the same three fields that operator== compares; a field added to one has to be added
    // to the other, or equal values could hash differently.
    return qHashMulti(seed, forward.name, forward.url, forward.enabled);
}

WebhookForwardStatus WebhookForwardStatus::fromJson(const Json &obj)
{
    WebhookForwardStatus s;
    s.url = lenientText(member(obj, "url"));
    s.error = lenientText(member(obj, "error"));
    s.at = optionalInt(obj, "at");
    s.status = optionalInt(obj, "status");
    s.ms = optionalInt(obj, "ms");
    return s;
}

QHash<QString, WebhookForwardStatus> WebhookForwardStatus::mapFrom(const Json &reply)
{
    QHash<QString, WebhookForwardStatus> out;
    const Json &items = member(reply, "items");
    if (!items.is_array())
        return out;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        WebhookForwardStatus s = fromJson(item);
        // insert() replaces an earlier entry under the same key, which is what lets the later
        // record win.
        out.insert(s.url, std::move(s));
    }
    return out;
}

QString WebhookForwardStatus::label() const
{
    if (!status)
        return uiText("尚無紀錄");
    const QString http = QStringLiteral("HTTP %1").arg(*status);
    // A success shows the bare code, even when the record also carries an error text.
    if (success())
        return http;
    if (*status == 0)
        return error.isEmpty() ? uiText("無法連線") : error;
    // An error that just repeats the code is left out: 502 with "HTTP 502" reads "HTTP 502", not
    // the same words twice.
    if (!error.isEmpty() && error != http)
        return http + uiText("・") + error;
    return http;
}

WebhookForwardIssues validateWebhookForwards(const QList<WebhookForward> &forwards)
{
    WebhookForwardIssues issues;
    QSet<QString> seen;
    for (int i = 0; i < forwards.size(); ++i) {
        const QString name = forwards[i].name.trimmed();
        if (name.size() > kMaxWebhookForwardName)
            issues.nameErrors.insert(i, uiText("名稱最多 40 個字"));
        const QString url = forwards[i].url.trimmed();
        // A faulty address is not added to `seen`, so two blank rows are both told to enter an
        // address and neither is called a duplicate.
        if (const std::optional<QString> problem = WebhookForward::urlError(url)) {
            issues.urlErrors.insert(i, *problem);
            continue;
        }
        // The first of two equal addresses stays unmarked: with the same one at positions 0 and 2,
        // position 2 gets the error. The comparison is exact, so a difference in letter case makes
        // two addresses.
        if (seen.contains(url))
            issues.urlErrors.insert(i, uiText("這個網址重複了"));
        else
            seen.insert(url);
    }
    if (forwards.size() > kMaxWebhookForwards)
        issues.general = uiText("最多 5 組");
    return issues;
}

QCoro::Task<QList<WebhookForward>> loadWebhookForwards(WorkerApi *api)
{
    const Json document = co_await SettingsDocument::load(api);
    co_return WebhookForward::listFrom(member(document, kSection));
}

// The list is taken by value because the coroutine's frame has to own it across the suspension.
QCoro::Task<QList<WebhookForward>> saveWebhookForwards(WorkerApi *api, QList<WebhookForward> forwards)
{
    Json list = Json::array();
    QList<WebhookForward> sent;
    for (const WebhookForward &f : forwards) {
        // `sent` and the body are built from the same trimmed values, so the fallback result
        // matches what went out.
        sent.append(f.trimmed());
        list.push_back(sent.last().toJson());
    }
    Json sections = Json::object();
    sections[kSection] = list;
    // The section alone: the known copy holds nothing else, so a reply without the section
    // leaves the list sent.
    const Json document = co_await SettingsDocument::save(api, sections, Json::object());
    const Json &held = member(document, kSection);
    // An empty array is an answer too and gives an empty list; falling back is for a section that
    // is absent or not an array.
    if (held.is_array())
        co_return WebhookForward::listFrom(held);
    co_return sent;
}

QCoro::Task<QHash<QString, WebhookForwardStatus>> loadWebhookForwardStatus(WorkerApi *api)
{
    const Json reply = co_await api->get(u"/v1/webhook-forwards/status"_s);
    co_return WebhookForwardStatus::mapFrom(reply);
}

QCoro::Task<WebhookForwardStatus> testWebhookForward(WorkerApi *api, QString url, qint64 nowSecs)
{
    Json body = Json::object();
    body["url"] = url.toStdString();
    const Json reply = co_await api->post(u"/v1/webhook-forwards/test"_s, body);
    WebhookForwardStatus s = WebhookForwardStatus::fromJson(jsonObjectOrEmpty(reply));
    // The address and time come from the caller, replacing whatever the reply says about them, so
    // the record matches the row that was tested.
    s.url = url;
    s.at = nowSecs;
    co_return s;
}

QString webhookTestErrorText(const std::exception &e)
{
    // The cast gives null for other kinds of exception, which then take the general text, as do
    // other API error codes.
    if (const auto *api = dynamic_cast<const ApiException *>(&e); api && api->code == QLatin1String("line_not_configured"))
        return uiText("尚未連接 LINE，無法產生簽章測試");
    return errorText(e);
}

} // namespace tovalia

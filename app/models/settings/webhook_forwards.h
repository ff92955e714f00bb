// Webhook forwarding: the further HTTPS addresses to which the cloud service passes every webhook
// delivery from LINE unchanged, their records and rules, and the requests that read, save and test
// them. The list lives in the settings document's section "webhook_forwards".
#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tovalia {

class WorkerApi;

inline constexpr int kMaxWebhookForwards = 5;
inline constexpr int kMaxWebhookForwardName = 40;
inline constexpr int kMaxWebhookForwardUrl = 500;

struct WebhookForward {
    QString name;
    QString url;
    bool enabled = true;

    static WebhookForward fromJson(const Json &obj);
    // The section's value: the objects of an array, in order; anything else is the empty list.
    static QList<WebhookForward> listFrom(const Json &value);
    Json toJson() const; // "name", "url", "enabled" in this order
    WebhookForward trimmed() const;
    // The first problem of an address (trimmed first), or none.
    static std::optional<QString> urlError(const QString &url);

    friend bool operator==(const WebhookForward &a, const WebhookForward &b)
    {
        return a.name == b.name && a.url == b.url && a.enabled == b.enabled;
    }
};

size_t qHash(const WebhookForward &forward, size_t seed = 0);

// The latest delivery (or a test) to one address.
struct WebhookForwardStatus {
    QString url;
    std::optional<qint64> at;     // epoch seconds
    std::optional<qint64> status; // HTTP status; 0 when no answer came
    std::optional<qint64> ms;
    QString error;

    static WebhookForwardStatus fromJson(const Json &obj);
    // The status reply's "items", by address (a later record of one address wins).
    static QHash<QString, WebhookForwardStatus> mapFrom(const Json &reply);
    // "尚無紀錄", "HTTP 204", "無法連線", "HTTP 502・bad gateway" …
    QString label() const;
    bool success() const { return status && *status >= 200 && *status <= 299; }
};

struct WebhookForwardIssues {
    QMap<int, QString> urlErrors;  // by list position
    QMap<int, QString> nameErrors; // by list position
    std::optional<QString> general;

    bool ok() const { return urlErrors.isEmpty() && nameErrors.isEmpty() && !general; }
};

// The problems of a list (the trimmed values, in screen order).
WebhookForwardIssues validateWebhookForwards(const QList<WebhookForward> &forwards);

// GET "/v1/settings": the section as the cloud service holds it. Throws the request's failure.
QCoro::Task<QList<WebhookForward>> loadWebhookForwards(WorkerApi *api);
// PUT "/v1/settings" with the section alone, whole and trimmed: the list the service now holds
// (the reply's section, else the list sent). Throws the request's failure.
QCoro::Task<QList<WebhookForward>> saveWebhookForwards(WorkerApi *api, QList<WebhookForward> forwards);
// GET "/v1/webhook-forwards/status". Throws the request's failure.
QCoro::Task<QHash<QString, WebhookForwardStatus>> loadWebhookForwardStatus(WorkerApi *api);
// POST "/v1/webhook-forwards/test": the outcome, with the tested address and `nowSecs`.
QCoro::Task<WebhookForwardStatus> testWebhookForward(WorkerApi *api, QString url, qint64 nowSecs);
// The text of a failed test.
QString webhookTestErrorText(const std::exception &e);

} // namespace tovalia

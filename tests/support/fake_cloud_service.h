// A shop's cloud service ("/v1/…") in memory. Routes are "METHOD /path", e.g. "GET /v1/status".
#pragma once

#include "fake_http_server.h"

#include <QDateTime>
#include <functional>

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

    // Epoch seconds; tests replace it to move the service's clock.
    std::function<qint64()> nowSecs = [] { return QDateTime::currentSecsSinceEpoch(); };

    // The notification feed. GET "/v1/notifications" answers from it once `serveNotifications`
    // has been called (until then the route is not found, as on an older service): the events
    // whose "created_at" is at or after the query's "since" (epoch seconds), lowest id first, at
    // most `kNotificationPage` of them, and the "cursor" to ask from next: the last event's time
    // when the page is full, else the service's now. The console drops events it already knows.
    static constexpr int kNotificationPage = 50;
    void serveNotifications();
    // Records an event and returns its id: the next one unless the item has an "id"; its
    // "created_at" is now unless the item has one.
    qint64 addNotification(Json item);
    const Json &notifications() const { return m_notifications; }
    // The feed's answer to a request, for handlers that wrap the route.
    FakeReply notificationFeed(const RecordedRequest &request) const;

protected:
    QString routeOf(const RecordedRequest &request) const override;
    FakeReply fallback(const RecordedRequest &request) const override;

private:
    Json m_notifications = Json::array(); // in id order
    qint64 m_lastNotificationId = 0;
};

} // namespace tovalia::test

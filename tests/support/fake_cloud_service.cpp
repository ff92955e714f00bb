/*
 * Adds a bearer token check, a status route and a notification feed to the HTTP test server. The
 * status route exists from construction, while notifications can be recorded at any time but are
 * served only after `serveNotifications`. The handlers here call `tokenAccepted` themselves before
 * they answer.
 */
#include "fake_cloud_service.h"

#include <algorithm>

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
    // The scheme must be spelled exactly "Bearer " with its blank; those seven characters are cut
    // off before the token is looked up.
    const QByteArray auth = request.header("Authorization");
    return auth.startsWith("Bearer ") && acceptedTokens.contains(QString::fromUtf8(auth.mid(7)));
}

void FakeCloudService::serveNotifications()
{
    on(QStringLiteral("GET /v1/notifications"), [this](const RecordedRequest &r) { return notificationFeed(r); });
}

qint64 FakeCloudService::addNotification(Json item)
{
    if (!item.is_object())
        item = Json::object();
    const auto given = jsonIntegerPart(member(item, "id"));
    const qint64 id = given && *given > 0 ? *given : m_lastNotificationId + 1;
    m_lastNotificationId = std::max(m_lastNotificationId, id);
    Json event = {{"id", id}};
    for (auto it = item.begin(); it != item.end(); ++it)
        if (it.key() != "id")
            event[it.key()] = it.value();
    if (!member(event, "created_at").is_number())
        event["created_at"] = nowSecs();
    // Inserting before the first higher id keeps the feed in id order: 3 goes between 2 and 5. A
    // repeated id is placed after the earlier one and does not replace it.
    auto at = std::find_if(m_notifications.begin(), m_notifications.end(),
                           [id](const Json &n) { return jsonIntegerPart(member(n, "id")).value_or(0) > id; });
    m_notifications.insert(at, std::move(event));
    return id;
}

FakeReply FakeCloudService::notificationFeed(const RecordedRequest &request) const
{
    if (!tokenAccepted(request))
        return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
    bool ok = false;
    // When "since" is not a number, `ok` stays false and the time filter is off, so the feed
    // starts at its first event.
    const qint64 since = request.queryValue(QStringLiteral("since")).toLongLong(&ok);
    Json items = Json::array();
    for (const Json &n : m_notifications) {
        if (ok && jsonIntegerPart(member(n, "created_at")).value_or(0) < since)
            continue;
        items.push_back(n);
        if (items.size() >= kNotificationPage)
            break;
    }
    // "since" is inclusive, so after a full page ending at time 1000 the next request repeats that
    // event. Moving the cursor past it could skip another event of the same second. A page of
    // exactly 50 counts as full even when nothing follows.
    const qint64 cursor = items.size() >= kNotificationPage
        ? jsonIntegerPart(member(items.back(), "created_at")).value_or(since)
        : nowSecs();
    return FakeReply::ok({{"items", items}, {"cursor", cursor}});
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

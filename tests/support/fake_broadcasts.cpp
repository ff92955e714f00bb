#include "fake_broadcasts.h"

namespace tovalia::test {

namespace {

FakeReply unauthorized() { return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效")); }

Json segmentOf(const RecordedRequest &r)
{
    const Json &s = r.json ? member(*r.json, "segment") : Json();
    return s.is_object() ? s : Json::object();
}

} // namespace

FakeBroadcasts::FakeBroadcasts(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    m_cloud.on(QStringLiteral("POST /v1/broadcasts/preview"), [this](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return FakeReply::ok({{"count", count(segmentOf(r))}, {"sample", sample}});
    });
    m_cloud.on(QStringLiteral("POST /v1/broadcasts"), [this](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        const qint64 id = ++m_lastId;
        const Json body = r.json ? *r.json : Json::object();
        m_created[id] = Created{id, body};
        m_cloud.on(QStringLiteral("POST /v1/broadcasts/%1/send").arg(id),
                   [this, id](const RecordedRequest &req) { return send(id, req); });
        m_cloud.on(QStringLiteral("PUT /v1/broadcasts/%1").arg(id),
                   [this, id](const RecordedRequest &req) { return update(id, req); });
        Json b = Json::object();
        b["id"] = id;
        b["title"] = member(body, "title");
        b["status"] = "draft";
        return FakeReply::ok({{"broadcast", b}});
    });
}

FakeBroadcasts *FakeBroadcasts::serve(FakeCloudService &cloud) { return new FakeBroadcasts(cloud); }

qint64 FakeBroadcasts::count(const Json &segment) const
{
    if (countOf)
        return countOf(segment);
    const auto it = counts.find(dumpJson(segment));
    return it == counts.end() ? defaultCount : it->second;
}

FakeReply FakeBroadcasts::update(qint64 id, const RecordedRequest &r)
{
    if (!m_cloud.tokenAccepted(r))
        return unauthorized();
    Created &created = m_created[id];
    if (created.status != QStringLiteral("draft"))
        return FakeReply::error(409, QStringLiteral("not_draft"), QStringLiteral("這則群發已經送出，不能再修改"));
    created.body = r.json ? *r.json : Json::object();
    Json b = Json::object();
    b["id"] = id;
    b["title"] = member(created.body, "title");
    b["status"] = "draft";
    return FakeReply::ok({{"broadcast", b}});
}

FakeReply FakeBroadcasts::send(qint64 id, const RecordedRequest &r)
{
    if (!m_cloud.tokenAccepted(r))
        return unauthorized();
    Created &created = m_created[id];
    const Json body = r.json ? *r.json : Json::object();
    Sent sent{id, member(body, "force") == Json(true), std::nullopt, body};
    if (const Json &at = member(body, "scheduled_at"); at.is_number_integer())
        sent.scheduledAt = at.get<qint64>();
    m_sends.append(sent);

    const Json &segment = member(created.body, "segment");
    const qint64 recipients = count(segment.is_object() ? segment : Json::object());
    const Json &messages = member(created.body, "messages");
    const qint64 needed = recipients * (messages.is_array() ? qint64(messages.size()) : 1);
    if (quotaRemaining && needed > *quotaRemaining && !sent.force)
        return FakeReply::error(400, QStringLiteral("quota_exceeded"),
                                QStringLiteral("本月 LINE 訊息額度剩 %1 則，這次預計需要 %2 則。").arg(*quotaRemaining).arg(needed));
    created.status = sent.scheduledAt ? QStringLiteral("scheduled") : QStringLiteral("sending");
    Json b = Json::object();
    b["id"] = id;
    b["status"] = toJson(created.status);
    Json estimate = Json::object();
    estimate["recipients"] = recipients;
    estimate["messages_needed"] = needed;
    estimate["quota_remaining"] = quotaRemaining ? Json(*quotaRemaining) : Json();
    return FakeReply::ok({{"broadcast", b}, {"estimate", estimate}});
}

} // namespace tovalia::test

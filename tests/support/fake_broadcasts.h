// The broadcast routes of a shop's cloud service in memory: the audience count of a segment, new
// broadcasts (ids ascend, bodies kept), their change while still a draft (one already sending or
// scheduled is refused 409 "not_draft") and their send with a LINE quota check. One-shot failures
// are scripted on the cloud service (`cloud.script("POST /v1/broadcasts/1/send", reply)`).
#pragma once

#include "fake_cloud_service.h"

#include <QObject>
#include <functional>
#include <map>
#include <optional>

namespace tovalia::test {

class FakeBroadcasts : public QObject {
    Q_OBJECT
public:
    // Serves the routes on `cloud`, which owns the returned object.
    static FakeBroadcasts *serve(FakeCloudService &cloud);

    // The recipients of a segment (its JSON object): `counts` by the segment's compact JSON text,
    // else `defaultCount`. A test may replace `countOf` altogether.
    std::map<QByteArray, qint64> counts;
    qint64 defaultCount = 0;
    std::function<qint64(const Json &segment)> countOf;
    // The "sample" of a preview reply.
    Json sample = Json::array();
    // The LINE messages still free this month; none means no limit. A send whose estimate needs
    // more is refused with "quota_exceeded" unless it carries "force": true.
    std::optional<qint64> quotaRemaining;

    struct Created {
        qint64 id = 0;
        Json body;
        QString status = QStringLiteral("draft");
    };
    struct Sent {
        qint64 id = 0;
        bool force = false;
        std::optional<qint64> scheduledAt;
        Json body;
    };
    const std::map<qint64, Created> &created() const { return m_created; }
    const QList<Sent> &sends() const { return m_sends; }

private:
    explicit FakeBroadcasts(FakeCloudService &cloud);
    qint64 count(const Json &segment) const;
    FakeReply update(qint64 id, const RecordedRequest &r);
    FakeReply send(qint64 id, const RecordedRequest &r);

    FakeCloudService &m_cloud;
    std::map<qint64, Created> m_created;
    QList<Sent> m_sends;
    qint64 m_lastId = 0;
};

} // namespace tovalia::test

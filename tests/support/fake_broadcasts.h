// The broadcast routes of a shop's cloud service in memory: the audience count of a segment; the
// broadcasts (ids ascend, bodies kept) with their list, reading, change while still editable
// ("draft" or "scheduled"; otherwise refused 409 "not_editable"), deletion, test send, cancel and
// send with a LINE quota check (a broadcast already sending or sent is refused 409
// "not_sendable": the service queues one only once); the shop's LINE message quota. A sending
// broadcast advances its delivery counts each time it is read until it is "sent". One-shot failures, delays and lost
// answers are scripted on the cloud service (`cloud.script("POST /v1/broadcasts/1/send", reply)`).
#pragma once

#include "fake_cloud_service.h"

#include <QObject>
#include <functional>
#include <map>
#include <optional>

namespace tovalia::test {

class FakeCustomerStore;

class FakeBroadcasts : public QObject {
    Q_OBJECT
public:
    // Serves the routes on `cloud`, which owns the returned object.
    static FakeBroadcasts *serve(FakeCloudService &cloud);

    // The recipients of a segment (its JSON object), for the preview and the send alike: the
    // register's when `countRegister` was called, else `counts` by the segment's compact JSON
    // text, else `defaultCount`. A test may replace `countOf` altogether.
    std::map<QByteArray, qint64> counts;
    qint64 defaultCount = 0;
    std::function<qint64(const Json &segment)> countOf;
    // The "sample" of a preview reply.
    Json sample = Json::array();
    // Counts the customers of the shop's register instead: those bound to LINE that meet the
    // segment (fake_customer_search's conditions; "service_ids" by a completed booking of one of
    // the services, by its "service_id" or by its "service_name" as `serviceNames` names the id (a
    // name followed by a variant in "（…）" counts too);
    // "booked_within_days" by a booking not cancelled that starts between now and that many days
    // on). The first `sampleSize` of them, most recent visit first, are the sample.
    void countRegister(FakeCustomerStore *store, int sampleSize = 5);
    std::map<qint64, QString> serviceNames;
    // The LINE messages still free this month; none means no limit. A send whose estimate (one
    // message for each recipient) needs more is refused with "quota_exceeded" (HTTP
    // `quotaRefusalStatus`) unless it carries "force": true; a forced one reaches recipients while
    // the quota lasts and the rest fail. Each delivery spends one, here and in `quota`.
    std::optional<qint64> quotaRemaining;
    int quotaRefusalStatus = 400;
    // The "quota" of GET "/v1/line/quota"; when null, one made from `quotaRemaining` ("none"
    // without it). Without a LINE account connected the route answers "line_not_configured".
    Json quota;
    bool lineConfigured = true;
    // Replies carry the broadcast's members at the top level instead of under "broadcast".
    bool topLevelReplies = false;
    // Recipients a sending broadcast reaches per read (at least one; 0: a quarter of them).
    qint64 deliveredPerRead = 0;

    struct Stored {
        qint64 id = 0;
        Json body; // as created or last changed: title, segment, messages
        QString status = QStringLiteral("draft");
        // The other members the service keeps: "scheduled_at", "recipients", "sent", "failed",
        // "progress", "error", "mode", "updated_at", "sent_at".
        Json state = Json::object();
    };
    struct Sent {
        qint64 id = 0;
        bool force = false;
        std::optional<qint64> scheduledAt;
        Json body;
        bool queued = false; // accepted: the broadcast went out (or waits for its time)
    };
    struct Tested {
        qint64 id = 0;
        QString lineUserId;
    };
    const std::map<qint64, Stored> &stored() const { return m_stored; }
    const QList<Sent> &sends() const { return m_sends; }
    const QList<Tested> &tests() const { return m_tests; }

    // A broadcast as the service would keep it (members of a reply; "id" optional, else the next
    // one), with its routes; returns its id.
    qint64 add(const Json &broadcast);
    // Serves GET "/v1/services" with these items (only then: the booking fake serves it otherwise).
    void serveServices(Json items);

private:
    explicit FakeBroadcasts(FakeCloudService &cloud);
    void route(qint64 id);
    qint64 count(const Json &segment) const;
    Json broadcastJson(const Stored &b) const;
    FakeReply broadcastReply(const Stored &b, Json extra = Json::object()) const;
    void advance(Stored &b);
    void spendQuota(qint64 messages);
    FakeReply create(const RecordedRequest &r);
    FakeReply update(qint64 id, const RecordedRequest &r);
    FakeReply send(qint64 id, const RecordedRequest &r);
    FakeReply cancel(qint64 id);
    FakeReply remove(qint64 id);

    Json registerPreview(const Json &segment) const;

    FakeCloudService &m_cloud;
    FakeCustomerStore *m_register = nullptr;
    int m_sampleSize = 5;
    std::map<qint64, Stored> m_stored;
    QList<Sent> m_sends;
    QList<Tested> m_tests;
    qint64 m_lastId = 0;
};

} // namespace tovalia::test

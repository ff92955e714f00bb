// The broadcast client of a workspace's cloud service: the broadcasts and their audience count,
// the shop's LINE message quota and the service list the audience offers. It holds only the
// cloud client and caches nothing; every failure of the cloud client passes through unchanged,
// and a reply of the wrong shape fails the call with RecordFormatError.
#pragma once

#include "core/json.h"
#include "core/worker_api.h"
#include "models/broadcast/broadcast_models.h"
#include "models/customer/customer_models.h"
#include "models/customer/customer_segment.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <utility>

namespace tovalia {

struct BroadcastPreview {
    qint64 count = 0;
    QList<Customer> sample;
};

struct BroadcastSent {
    Broadcast broadcast;
    BroadcastEstimate estimate;
};

class BroadcastApi {
public:
    explicit BroadcastApi(WorkerApi *api = nullptr) : m_api(api) {}

    WorkerApi *api() const { return m_api; }

    // GET "/v1/broadcasts": the reply's "items", highest id first.
    QCoro::Task<QList<Broadcast>> list();
    // GET "/v1/broadcasts/<id>".
    QCoro::Task<Broadcast> get(qint64 id);
    // The same read for a re-read that may fail quietly: none after any failure.
    QCoro::Task<std::optional<Broadcast>> reread(qint64 id);

    // POST "/v1/broadcasts/preview": the reply's "count" (else the number of samples) and samples.
    QCoro::Task<BroadcastPreview> preview(CustomerSegment segment);
    // POST "/v1/broadcasts" with the trimmed title, the segment and the messages.
    QCoro::Task<Broadcast> create(QString title, CustomerSegment segment, QList<BroadcastMessage> messages);
    // PUT "/v1/broadcasts/<id>" with the same body as create.
    QCoro::Task<Broadcast> update(qint64 id, QString title, CustomerSegment segment, QList<BroadcastMessage> messages);
    // The body of create and update: the trimmed title, the segment and the messages.
    static Json body(const QString &title, const CustomerSegment &segment, const QList<BroadcastMessage> &messages);
    // POST "/v1/broadcasts/<id>/send"; "scheduled_at" (whole epoch seconds) and "force" only when
    // given. A refusal "quota_exceeded" may be repeated with force.
    QCoro::Task<BroadcastSent> send(qint64 id, bool force = false, std::optional<QDateTime> scheduledAt = std::nullopt);
    // POST "/v1/broadcasts/<id>/test" to one LINE user (the id trimmed, not otherwise checked).
    QCoro::Task<Json> test(qint64 id, QString lineUserId);
    // POST "/v1/broadcasts/<id>/cancel" with {}.
    QCoro::Task<Broadcast> cancel(qint64 id);
    // DELETE "/v1/broadcasts/<id>".
    QCoro::Task<Json> deleteBroadcast(qint64 id);
    // GET "/v1/line/quota"; "line_not_configured" when the shop has no LINE account connected.
    QCoro::Task<MessageQuota> quota();
    // GET "/v1/services": id → name in the reply's order (a repeated id keeps its first place and
    // takes the later name); elements without a numeric id are left out.
    QCoro::Task<QList<std::pair<qint64, QString>>> services();

private:
    WorkerApi *client() const;

    QPointer<WorkerApi> m_api;
};

// The reply of GET "/v1/broadcasts": its "items", highest id first. Touches nothing but `reply`, so
// that it may run away from the UI thread; a reply of the wrong shape throws RecordFormatError.
QList<Broadcast> readBroadcastList(const Json &reply);

// True for a refusal with the code "quota_exceeded": the send that met it may be repeated with force.
bool isQuotaExceeded(std::exception_ptr failure);

} // namespace tovalia

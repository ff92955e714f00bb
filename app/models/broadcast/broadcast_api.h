// The broadcast client of a workspace's cloud service, as far as the open-slots push uses it:
// the audience count, creating a broadcast and sending it. It holds only the cloud client.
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

private:
    WorkerApi *client() const;

    QPointer<WorkerApi> m_api;
};

} // namespace tovalia

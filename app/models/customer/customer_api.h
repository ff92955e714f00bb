// The customer client of a workspace's cloud service and the text of its failures. It holds only
// the cloud client and keeps nothing between calls.
#pragma once

#include "core/json.h"
#include "core/worker_api.h"
#include "models/customer/customer_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace tovalia {

// A LINE user id as one percent-encoded path segment ("/" becomes "%2F"); none for an empty id
// and for "." and "..", which would name another path.
std::optional<QString> lineUserPathSegment(const QString &lineUserId);

// The text of a failed customer request: "你的帳號沒有這個權限" for a 403 refusal, the message of
// another refusal, else the failure's own text.
QString customerErrorText(const std::exception &failure);
QString customerErrorText(std::exception_ptr failure);

class CustomerApi {
public:
    explicit CustomerApi(WorkerApi *api = nullptr) : m_api(api) {}

    WorkerApi *api() const { return m_api; }

    // GET "/v1/customers/by-line/<id>": the customer with his bookings.
    QCoro::Task<CustomerDetail> byLine(QString lineUserId);
    // PUT "/v1/customers/<id>" with the changed members: the reply's "customer", else the reply
    // itself, read as a customer (id 0 when the reply holds none).
    QCoro::Task<Customer> update(qint64 customerId, Json body);
    // GET "/v1/customer-tags": the shop's tags in the service's order, nameless ones dropped.
    QCoro::Task<QList<CustomerTag>> tags();

private:
    // Throws when the cloud client has gone.
    WorkerApi *client() const;

    QPointer<WorkerApi> m_api;
};

} // namespace tovalia

// The customer client of a workspace's cloud service and the text of its failures. It holds only
// the cloud client and keeps nothing between calls.
#pragma once

#include "core/json.h"
#include "core/worker_api.h"
#include "models/customer/customer_fields.h"
#include "models/customer/customer_models.h"
#include "models/customer/customer_segment.h"
#include "models/line_user_ids.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace tovalia {

// The text of a failed customer request: "你的帳號沒有這個權限" for a 403 refusal, the message of
// another refusal, else the failure's own text.
QString customerErrorText(const std::exception &failure);
QString customerErrorText(std::exception_ptr failure);

// The roster's sort orders, in the order the sort menu lists them.
enum class CustomerSort { recent, lastVisit, visits, spent, name };
inline constexpr CustomerSort kCustomerSorts[] = {CustomerSort::recent, CustomerSort::lastVisit, CustomerSort::visits,
                                                  CustomerSort::spent, CustomerSort::name};
// "recent", "last_visit", "visits", "spent", "name".
QString wireText(CustomerSort sort);
// "最近活動", "最近到店", "到店次數", "消費金額", "姓名".
QString labelOf(CustomerSort sort);

// What a list request asks for besides its size and search text.
struct CustomerListQuery {
    // The empty text for no tag.
    QString tag{};
    // Sent only when given and not empty.
    std::optional<CustomerSegment> segment{};
    CustomerSort sort = CustomerSort::recent;
    qint64 offset = 0;
};

// The custom form questions and the shop's handling of blocked customers ("deny" or "manual").
struct CustomerFormSettings {
    QList<CustomerFormField> fields;
    QString blockedMode;
};

class CustomerApi {
public:
    explicit CustomerApi(WorkerApi *api = nullptr) : m_api(api) {}

    WorkerApi *api() const { return m_api; }

    // GET "/v1/customers" with "q" (as given; callers trim it), "tag", "segment" (its JSON text),
    // "sort", "limit" and "offset", in that order; empty values are left out. Fails on "items"
    // that are not a list of objects and on a "total" that is not a number; without "total" the
    // page's total is the number of its items.
    QCoro::Task<CustomerPage> list(qint64 limit, QString query, CustomerListQuery options = {});
    // GET "/v1/customers/<id>": the customer with his bookings and conversation.
    QCoro::Task<CustomerDetail> get(qint64 customerId);
    // GET "/v1/customers/by-line/<id>": the customer with his bookings.
    QCoro::Task<CustomerDetail> byLine(QString lineUserId);
    // PUT "/v1/customers/<id>" with the changed members: the reply's "customer", else the reply
    // itself, read as a customer (id 0 when the reply holds none).
    QCoro::Task<Customer> update(qint64 customerId, Json body);
    // POST "/v1/customers" with the new record's members; the reply read as for `update`.
    QCoro::Task<Customer> create(Json body);
    // DELETE "/v1/customers/<id>", with "?with_bookings=1" when the bookings are to go too: the
    // reply unchanged. The service refuses a customer with bookings otherwise ("in_use").
    QCoro::Task<Json> deleteCustomer(qint64 customerId, bool withBookings = false);
    // POST "/v1/customers/merge": `sourceId` is merged into `targetId` and removed. The surviving
    // record when the reply carries it.
    QCoro::Task<std::optional<Customer>> merge(qint64 sourceId, qint64 targetId);
    // GET "/v1/customer-tags": the shop's tags in the service's order, nameless ones dropped.
    QCoro::Task<QList<CustomerTag>> tags();
    // GET "/v1/customers/export.csv": the body as it arrives.
    QCoro::Task<QString> exportCsv();
    // GET "/v1/settings": the booking form's questions and the blocked mode ("deny" only when the
    // booking rules say exactly that, else "manual").
    QCoro::Task<CustomerFormSettings> formFields();

private:
    // Throws when the cloud client has gone.
    WorkerApi *client() const;

    QPointer<WorkerApi> m_api;
};

} // namespace tovalia

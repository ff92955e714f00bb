// The customer register of a shop's cloud service in memory: customers found by LINE user id with
// their bookings, partial updates, and the shop's tag list. Its routes live on a FakeCloudService;
// one-shot failures are scripted there (`cloud.script(route, reply)`). A LINE user without a record
// is answered 404, as the service does.
#pragma once

#include "fake_cloud_service.h"

#include <QHash>
#include <QObject>
#include <map>

namespace tovalia::test {

class FakeCustomerStore : public QObject {
    Q_OBJECT
public:
    // Serves the store on `cloud`, which owns it.
    static FakeCustomerStore *serve(FakeCloudService &cloud);

    // Adds or replaces a customer (the next id unless it has one); its "line_user_id", when not
    // empty, makes it findable by LINE. Returns the id.
    qint64 addCustomer(Json customer);
    // The bookings answered with the customer (a list of booking objects).
    void setBookings(qint64 customerId, Json bookings);
    // The "items" of GET "/v1/customer-tags".
    void setTags(Json items) { m_tags = std::move(items); }

    Json customer(qint64 id) const;
    // The record of a LINE user, none without one.
    std::optional<qint64> customerOfLineUser(const QString &lineUserId) const;
    Json bookings(qint64 customerId) const;

    // Update replies carry only {"ok":true} instead of the customer.
    bool replyWithoutCustomer = false;

private:
    explicit FakeCustomerStore(FakeCloudService &cloud);

    struct Entry {
        Json customer;
        Json bookings = Json::array();
    };

    FakeReply byLine(qint64 id) const;
    FakeReply update(qint64 id, const RecordedRequest &r);

    FakeCloudService &m_cloud;
    std::map<qint64, Entry> m_customers;
    QHash<QString, qint64> m_byLine;
    Json m_tags = Json::array();
    qint64 m_lastId = 0;
};

} // namespace tovalia::test

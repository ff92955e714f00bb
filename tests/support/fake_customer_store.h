// The customer register of a shop's cloud service in memory: the one place a fake shop keeps its
// customers. It serves the customer routes on a FakeCloudService:
//   GET  /v1/customers                 search (q, tag, segment, sort, limit, offset; fake_customer_search)
//   POST /v1/customers                 create
//   GET  /v1/customers/<id>            the customer with "bookings" and, when he has one, "conversation_id"
//   PUT  /v1/customers/<id>            partial update
//   DELETE /v1/customers/<id>          refused with "in_use" while he has bookings, unless "with_bookings=1"
//   GET  /v1/customers/by-line/<uid>   as GET of the id; 404 for a LINE user without a record
//   POST /v1/customers/merge           "source_id" into "target_id"; 409 when both are bound to LINE
//   GET  /v1/customer-tags             the tags set by a test, else counted from the records
//   GET  /v1/customers/export.csv      the records as CSV
// One-shot failures and odd replies are scripted on the cloud service (`cloud.script(route, reply)`;
// routes of one customer are named with the id, "GET /v1/customers/3").
#pragma once

#include "fake_cloud_service.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <functional>
#include <map>

namespace tovalia::test {

class FakeCustomerStore : public QObject {
    Q_OBJECT
public:
    // The register of `cloud`, made and served at the first call; `cloud` owns it. Every fake of
    // the shop (the booking service's customer search among them) reads this one.
    static FakeCustomerStore *serve(FakeCloudService &cloud);

    // Adds or replaces a customer (the next id unless it has one); its "line_user_id", when not
    // empty, makes it findable by LINE. Returns the id.
    qint64 addCustomer(Json customer);
    // The bookings answered with the customer (a list of booking objects).
    void setBookings(qint64 customerId, Json bookings);
    // The customer's inbox conversation, answered as "conversation_id".
    void setConversation(qint64 customerId, qint64 conversationId);
    // The "items" of GET "/v1/customer-tags" (until then they are counted from the records).
    void setTags(Json items) { m_tags = std::move(items); }

    Json customer(qint64 id) const;
    // Every record, lowest id first.
    Json customers() const;
    // The record of a LINE user, none without one.
    std::optional<qint64> customerOfLineUser(const QString &lineUserId) const;
    // The bookings set for the customer followed by those `moreBookings` finds.
    Json bookings(qint64 customerId) const;
    std::optional<qint64> conversationOf(qint64 customerId) const;

    // The bookings another fake of the shop holds for a customer (the booking service's), and how
    // it drops them when the customer goes with his bookings.
    std::function<Json(qint64)> moreBookings;
    std::function<void(qint64)> dropMoreBookings;

    // Update replies carry only {"ok":true} instead of the customer.
    bool replyWithoutCustomer = false;

private:
    explicit FakeCustomerStore(FakeCloudService &cloud);

    struct Entry {
        Json customer;
        Json bookings = Json::array();
        std::optional<qint64> conversationId;
    };

    void serveId(qint64 id);
    void serveLineUser(const QString &lineUserId);
    FakeReply detail(qint64 id) const;
    FakeReply search(const RecordedRequest &r) const;
    FakeReply create(const RecordedRequest &r);
    FakeReply update(qint64 id, const RecordedRequest &r);
    FakeReply remove(qint64 id, const RecordedRequest &r);
    FakeReply merge(const RecordedRequest &r);
    FakeReply tags() const;
    FakeReply exportCsv() const;

    FakeCloudService &m_cloud;
    std::map<qint64, Entry> m_customers;
    QHash<QString, qint64> m_byLine;
    QSet<qint64> m_served;
    QSet<QString> m_servedLineUsers;
    std::optional<Json> m_tags;
    qint64 m_lastId = 0;
};

} // namespace tovalia::test

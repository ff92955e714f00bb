#include "fake_customer_store.h"

namespace tovalia::test {

namespace {

FakeReply unauthorized() { return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效")); }

} // namespace

FakeCustomerStore::FakeCustomerStore(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    m_cloud.on(QStringLiteral("GET /v1/customer-tags"), [this](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return FakeReply::ok({{"items", m_tags}});
    });
}

FakeCustomerStore *FakeCustomerStore::serve(FakeCloudService &cloud) { return new FakeCustomerStore(cloud); }

qint64 FakeCustomerStore::addCustomer(Json customer)
{
    const Json &given = member(customer, "id");
    const qint64 id = given.is_number_integer() ? given.get<qint64>() : m_lastId + 1;
    m_lastId = std::max(m_lastId, id);
    customer["id"] = id;
    const bool isNew = m_customers.count(id) == 0;
    m_customers[id].customer = customer;
    if (isNew)
        m_cloud.on(QStringLiteral("PUT /v1/customers/") + QString::number(id),
                   [this, id](const RecordedRequest &r) { return update(id, r); });
    const QString lineUserId = jsonString(member(customer, "line_user_id"));
    if (!lineUserId.isEmpty() && !m_byLine.contains(lineUserId)) {
        m_byLine.insert(lineUserId, id);
        m_cloud.on(QStringLiteral("GET /v1/customers/by-line/") + lineUserId, [this, id](const RecordedRequest &r) {
            if (!m_cloud.tokenAccepted(r))
                return unauthorized();
            return byLine(id);
        });
    }
    return id;
}

void FakeCustomerStore::setBookings(qint64 customerId, Json bookings) { m_customers[customerId].bookings = std::move(bookings); }

Json FakeCustomerStore::customer(qint64 id) const
{
    const auto it = m_customers.find(id);
    return it == m_customers.end() ? Json() : it->second.customer;
}

std::optional<qint64> FakeCustomerStore::customerOfLineUser(const QString &lineUserId) const
{
    const auto it = m_byLine.constFind(lineUserId);
    return it == m_byLine.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

Json FakeCustomerStore::bookings(qint64 customerId) const
{
    const auto it = m_customers.find(customerId);
    return it == m_customers.end() ? Json::array() : it->second.bookings;
}

FakeReply FakeCustomerStore::byLine(qint64 id) const
{
    const Entry &e = m_customers.at(id);
    return FakeReply::ok({{"customer", e.customer}, {"bookings", e.bookings}});
}

FakeReply FakeCustomerStore::update(qint64 id, const RecordedRequest &r)
{
    if (!m_cloud.tokenAccepted(r))
        return unauthorized();
    Entry &e = m_customers.at(id);
    const Json body = r.json.value_or(Json::object());
    for (auto it = body.begin(); body.is_object() && it != body.end(); ++it)
        if (it.key() != "id")
            e.customer[it.key()] = it.value();
    if (replyWithoutCustomer)
        return FakeReply::ok();
    return FakeReply::ok({{"customer", e.customer}});
}

} // namespace tovalia::test

/*
 * Keeps a shop's customer register in memory and answers the customer routes from it. An entry
 * holds the customer object, its bookings and its conversation id, and a second map leads from a
 * LINE user to a customer id. The collection routes are registered at construction, those of a
 * single id or LINE user when `addCustomer` first meets them. Bookings or a conversation can be
 * set before the customer exists, so the handlers test for a customer object and not merely for an
 * entry.
 */
#include "fake_customer_store.h"

#include "fake_customer_search.h"

#include <algorithm>

namespace tovalia::test {

using namespace Qt::StringLiterals;

namespace {

FakeReply unauthorized() { return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效")); }
FakeReply notFound() { return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到顧客")); }
FakeReply badRequest() { return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("格式錯誤")); }

qint64 intOf(const Json &v) { return jsonIntegerPart(v).value_or(0); }

// Zero, false and text made of blanks count as values here, so a merge does not overwrite them.
bool isEmptyValue(const Json &v) { return v.is_null() || (v.is_string() && jsonString(v).isEmpty()); }

// A cell holding a comma, quote or line break is wrapped in quotes with inner quotes doubled, so
// that it stays one column: 5" cup, blue becomes "5"" cup, blue".
QString csvCell(QString text)
{
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n'))
        return u'"' + text.replace(u"\""_s, u"\"\""_s) + u'"';
    return text;
}

} // namespace

FakeCustomerStore::FakeCustomerStore(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    setObjectName(QStringLiteral("customer register"));
    // The returned lambda holds its own copy of the handler, because it is called long after this
    // constructor has ended. The token is checked before the handler runs, so a refused request
    // changes nothing.
    const auto guarded = [this](std::function<FakeReply(const RecordedRequest &)> handler) {
        return [this, handler](const RecordedRequest &r) { return m_cloud.tokenAccepted(r) ? handler(r) : unauthorized(); };
    };
    m_cloud.on(QStringLiteral("GET /v1/customers"), guarded([this](const RecordedRequest &r) { return search(r); }));
    m_cloud.on(QStringLiteral("POST /v1/customers"), guarded([this](const RecordedRequest &r) { return create(r); }));
    m_cloud.on(QStringLiteral("POST /v1/customers/merge"), guarded([this](const RecordedRequest &r) { return merge(r); }));
    m_cloud.on(QStringLiteral("GET /v1/customer-tags"), guarded([this](const RecordedRequest &) { return tags(); }));
    m_cloud.on(QStringLiteral("GET /v1/customers/export.csv"),
               guarded([this](const RecordedRequest &) { return exportCsv(); }));
}

FakeCustomerStore *FakeCustomerStore::serve(FakeCloudService &cloud)
{
    // The constructor makes the register a child of the cloud, so a second call finds it here.
    // Creating another would register the same routes again for an empty register and split the
    // data between two objects.
    if (auto *existing = cloud.findChild<FakeCustomerStore *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FakeCustomerStore(cloud);
}

qint64 FakeCustomerStore::addCustomer(Json customer)
{
    const Json &given = member(customer, "id");
    // An integer id is used as given, and the counter never moves back: after 3, a given 10 makes
    // the next one 11.
    const qint64 id = given.is_number_integer() ? given.get<qint64>() : m_lastId + 1;
    m_lastId = std::max(m_lastId, id);
    customer["id"] = id;
    // Only the customer part of the entry is replaced; bookings or a conversation set earlier for
    // this id stay.
    m_customers[id].customer = customer;
    serveId(id);
    const QString lineUserId = jsonString(member(customer, "line_user_id"));
    // The first customer added with a LINE user keeps the mapping; a later one with the same user
    // is stored but does not take it over.
    if (!lineUserId.isEmpty() && !m_byLine.contains(lineUserId)) {
        m_byLine.insert(lineUserId, id);
        serveLineUser(lineUserId);
    }
    return id;
}

// The set of served ids is not reduced on deletion, so adding an id again registers nothing twice.
// The handlers look the entry up on each request and answer 404 while it is gone.
void FakeCustomerStore::serveId(qint64 id)
{
    if (m_served.contains(id))
        return;
    m_served.insert(id);
    const QString path = QStringLiteral("/v1/customers/") + QString::number(id);
    m_cloud.on(u"GET "_s + path, [this, id](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return detail(id);
    });
    // These two need no token check here, since `update` and `remove` begin with one.
    m_cloud.on(u"PUT "_s + path, [this, id](const RecordedRequest &r) { return update(id, r); });
    m_cloud.on(u"DELETE "_s + path, [this, id](const RecordedRequest &r) { return remove(id, r); });
}

void FakeCustomerStore::serveLineUser(const QString &lineUserId)
{
    if (m_servedLineUsers.contains(lineUserId))
        return;
    m_servedLineUsers.insert(lineUserId);
    m_cloud.on(QStringLiteral("GET /v1/customers/by-line/") + lineUserId, [this, lineUserId](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        // The customer is looked up on each request instead of being captured, because a merge can
        // move the LINE user to another customer.
        const auto id = customerOfLineUser(lineUserId);
        return id ? detail(*id) : notFound();
    });
}

// Creates the entry when the id is unknown. Such an entry is left out of `customers` and has no
// routes until `addCustomer` supplies the customer.
void FakeCustomerStore::setBookings(qint64 customerId, Json bookings) { m_customers[customerId].bookings = std::move(bookings); }

void FakeCustomerStore::setConversation(qint64 customerId, qint64 conversationId)
{
    m_customers[customerId].conversationId = conversationId;
}

Json FakeCustomerStore::customer(qint64 id) const
{
    const auto it = m_customers.find(id);
    return it == m_customers.end() ? Json() : it->second.customer;
}

Json FakeCustomerStore::customers() const
{
    Json out = Json::array();
    for (const auto &[id, e] : m_customers)
        if (e.customer.is_object())
            out.push_back(e.customer);
    return out;
}

std::optional<qint64> FakeCustomerStore::customerOfLineUser(const QString &lineUserId) const
{
    const auto it = m_byLine.constFind(lineUserId);
    return it == m_byLine.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

Json FakeCustomerStore::bookings(qint64 customerId) const
{
    const auto it = m_customers.find(customerId);
    // This is a copy, so the bookings appended from the `moreBookings` hook are never written into
    // the stored entry. `detail` and `remove` both go through here and therefore see the two
    // sources together.
    Json out = it == m_customers.end() ? Json::array() : it->second.bookings;
    if (moreBookings)
        for (const Json &b : moreBookings(customerId))
            out.push_back(b);
    return out;
}

std::optional<qint64> FakeCustomerStore::conversationOf(qint64 customerId) const
{
    const auto it = m_customers.find(customerId);
    return it == m_customers.end() ? std::nullopt : it->second.conversationId;
}

FakeReply FakeCustomerStore::detail(qint64 id) const
{
    const auto it = m_customers.find(id);
    if (it == m_customers.end() || !it->second.customer.is_object())
        return notFound();
    Json reply = {{"customer", it->second.customer}, {"bookings", bookings(id)}};
    // The member is left out entirely when no conversation is known, rather than sent as null.
    if (it->second.conversationId)
        reply["conversation_id"] = *it->second.conversationId;
    return FakeReply::ok(reply);
}

FakeReply FakeCustomerStore::search(const RecordedRequest &r) const
{
    CustomerSearch s;
    s.q = r.queryValue(QStringLiteral("q"));
    s.tag = r.queryValue(QStringLiteral("tag"));
    // An absent segment means no segment filter, so blocked customers are listed too; once one is
    // given, its own conditions decide about them. Text that is not a JSON object is refused
    // instead of being read as an empty segment.
    if (r.hasQuery(QStringLiteral("segment"))) {
        const auto parsed = parseJson(r.queryValue(QStringLiteral("segment")).toUtf8());
        if (!parsed || !parsed->is_object())
            return badRequest();
        s.segment = CustomerSegment::fromJson(*parsed);
    }
    // Sort and limit are set only when the query has them, which preserves the defaults "recent"
    // and 50. A limit that is not a number reads as 0, which `searchCustomers` raises to 1.
    if (r.hasQuery(QStringLiteral("sort")))
        s.sort = r.queryValue(QStringLiteral("sort"));
    if (r.hasQuery(QStringLiteral("limit")))
        s.limit = r.queryValue(QStringLiteral("limit")).toLongLong();
    s.offset = r.queryValue(QStringLiteral("offset")).toLongLong();
    s.nowSecs = m_cloud.nowSecs();
    return FakeReply::ok(searchCustomers(customers(), s));
}

FakeReply FakeCustomerStore::create(const RecordedRequest &r)
{
    if (!r.json || !r.json->is_object())
        return badRequest();
    Json c = *r.json;
    // Dropping the id makes `addCustomer` assign the next one, so a create cannot overwrite an
    // existing customer.
    c.erase("id");
    if (!c.contains("source"))
        c["source"] = "admin";
    c["created_at"] = m_cloud.nowSecs();
    c["updated_at"] = m_cloud.nowSecs();
    const qint64 id = addCustomer(c);
    return FakeReply::ok({{"customer", customer(id)}});
}

FakeReply FakeCustomerStore::update(qint64 id, const RecordedRequest &r)
{
    if (!m_cloud.tokenAccepted(r))
        return unauthorized();
    const auto found = m_customers.find(id);
    if (found == m_customers.end() || !found->second.customer.is_object())
        return notFound();
    Entry &e = found->second;
    const Json body = r.json.value_or(Json::object());
    // Members are replaced whole, not merged: sending one tag replaces the entire tag list, and a
    // null is stored as null. A body that is not an object changes nothing.
    for (auto it = body.begin(); body.is_object() && it != body.end(); ++it)
        if (it.key() != "id")
            e.customer[it.key()] = it.value();
    // The change is already stored at this point; only the reply is shortened.
    if (replyWithoutCustomer)
        return FakeReply::ok();
    return FakeReply::ok({{"customer", e.customer}});
}

FakeReply FakeCustomerStore::remove(qint64 id, const RecordedRequest &r)
{
    if (!m_cloud.tokenAccepted(r))
        return unauthorized();
    const auto it = m_customers.find(id);
    if (it == m_customers.end() || !it->second.customer.is_object())
        return notFound();
    const bool withBookings = r.queryValue(QStringLiteral("with_bookings")) == u"1";
    // The check covers stored bookings and those of the `moreBookings` hook alike, and refuses
    // before anything is removed.
    if (!bookings(id).empty() && !withBookings)
        return FakeReply::error(409, QStringLiteral("in_use"), QStringLiteral("這位顧客還有預約，要一起刪除預約嗎？"));
    // Only the hook's bookings need dropping separately; the stored ones disappear with the entry.
    if (withBookings && dropMoreBookings)
        dropMoreBookings(id);
    // The LINE mapping has to go before the erase, which invalidates `it`. Afterwards the by-line
    // route answers 404 for this user.
    m_byLine.remove(jsonString(member(it->second.customer, "line_user_id")));
    m_customers.erase(it);
    return FakeReply::ok({{"deleted", id}});
}

FakeReply FakeCustomerStore::merge(const RecordedRequest &r)
{
    if (!r.json || !r.json->is_object())
        return badRequest();
    const qint64 targetId = intOf(member(*r.json, "target_id"));
    const qint64 sourceId = intOf(member(*r.json, "source_id"));
    // Merging a customer with itself would double its counts and then erase the only record. A
    // body lacking both ids reads as 0 and 0 and is refused here too.
    if (targetId == sourceId)
        return badRequest();
    const auto target = m_customers.find(targetId);
    const auto source = m_customers.find(sourceId);
    if (target == m_customers.end() || source == m_customers.end() || !target->second.customer.is_object()
        || !source->second.customer.is_object())
        return notFound();
    Json &t = target->second.customer;
    const Json &s = source->second.customer;
    const QString targetLine = jsonString(member(t, "line_user_id"));
    const QString sourceLine = jsonString(member(s, "line_user_id"));
    // A customer holds a single LINE user, so two bound records cannot be joined. All refusals
    // come before the first write, leaving both customers as they were.
    if (!targetLine.isEmpty() && !sourceLine.isEmpty())
        return FakeReply::error(409, QStringLiteral("both_line"), QStringLiteral("兩位顧客都已綁定 LINE，無法合併"));
    // The surviving record keeps what it has and takes what only the other one knows.
    for (const char *key : {"line_user_id", "name", "display_name", "picture_url", "phone", "email", "birthday", "note"})
        if (isEmptyValue(member(t, key)) && !isEmptyValue(member(s, key)))
            t[key] = s[key];
    // The target's tags keep their order and the source's unknown ones follow: vip, new merged
    // with new, vegan gives vip, new, vegan.
    Json tags = member(t, "tags").is_array() ? member(t, "tags") : Json::array();
    if (member(s, "tags").is_array())
        for (const Json &tag : s["tags"])
            if (std::find(tags.begin(), tags.end(), tag) == tags.end())
                tags.push_back(tag);
    t["tags"] = tags;
    // For a field both records have, the target's value stays even when it is empty, unlike the
    // texts above, where an empty value is filled from the source.
    Json fields = member(t, "fields").is_object() ? member(t, "fields") : Json::object();
    if (member(s, "fields").is_object())
        for (auto it = s["fields"].begin(); it != s["fields"].end(); ++it)
            if (!fields.contains(it.key()))
                fields[it.key()] = it.value();
    t["fields"] = fields;
    // Counts are added, so 3 and 2 visits become 5. All four members are written even when neither
    // record had them.
    for (const char *key : {"visit_count", "no_show_count", "cancel_count", "total_spent"})
        t[key] = intOf(member(t, key)) + intOf(member(s, key));
    t["updated_at"] = m_cloud.nowSecs();
    for (const Json &b : source->second.bookings)
        target->second.bookings.push_back(b);
    // The source's conversation is adopted only when the target has none.
    if (!target->second.conversationId)
        target->second.conversationId = source->second.conversationId;
    // Points the LINE user at the surviving customer, so its by-line route keeps working after the
    // source is erased.
    if (!sourceLine.isEmpty())
        m_byLine.insert(sourceLine, targetId);
    const Json merged = t;
    // `s` refers into this entry and must not be read after the erase. The source's id routes
    // remain and answer 404 from now on.
    m_customers.erase(source);
    return FakeReply::ok({{"customer", merged}});
}

FakeReply FakeCustomerStore::tags() const
{
    // A list set in `m_tags` replaces the counting altogether.
    if (m_tags)
        return FakeReply::ok({{"items", *m_tags}});
    // A list rather than a map keeps tags in the order they are first met, which the stable sort
    // below preserves among equal counts. Customers tagged vip, new and new give new with 2, then
    // vip with 1.
    QList<std::pair<QString, qint64>> counts;
    for (const auto &[id, e] : m_customers)
        if (member(e.customer, "tags").is_array())
            for (const Json &t : e.customer["tags"]) {
                const QString name = jsonString(t);
                auto found = std::find_if(counts.begin(), counts.end(), [&name](const auto &p) { return p.first == name; });
                if (found == counts.end())
                    counts.append({name, 1});
                else
                    ++found->second;
            }
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    Json items = Json::array();
    for (const auto &[name, count] : counts)
        items.push_back({{"tag", name.toStdString()}, {"count", count}});
    return FakeReply::ok({{"items", items}});
}

FakeReply FakeCustomerStore::exportCsv() const
{
    // The column order here must match the values joined for each customer below.
    QString csv = QStringLiteral("id,name,display_name,phone,email,tags,visit_count,total_spent,blocked\n");
    for (const auto &[id, e] : m_customers) {
        const Json &c = e.customer;
        QStringList tags;
        if (member(c, "tags").is_array())
            for (const Json &t : c["tags"])
                tags.append(jsonString(t));
        // The tags share one cell, joined by a bar, so vip and new become vip|new. The joined text
        // is quoted as a whole if a tag contains a comma, quote or line break.
        csv += QStringList{QString::number(id), csvCell(jsonString(member(c, "name"))),
                           csvCell(jsonString(member(c, "display_name"))), csvCell(jsonString(member(c, "phone"))),
                           csvCell(jsonString(member(c, "email"))), csvCell(tags.join(u'|')),
                           QString::number(intOf(member(c, "visit_count"))), QString::number(intOf(member(c, "total_spent"))),
                           member(c, "blocked") == Json(true) ? QStringLiteral("1") : QStringLiteral("0")}
                   .join(u',')
               + u'\n';
    }
    return FakeReply::raw(csv.toUtf8(), 200, "text/csv; charset=utf-8");
}

} // namespace tovalia::test

/*
 * Answers the broadcast and LINE quota routes from memory. Each broadcast is kept as the body the
 * client sent, a status and a separate state of what the service adds, and broadcastJson merges
 * the three for replies. Storing one also registers the routes for its id. Sending only queues it:
 * no timer runs, and each later read of the list or of the item delivers one step through advance,
 * which draws on the quota shared by all broadcasts. Audience sizes come from the customer
 * register once countRegister has been called, and from scripted numbers before that.
 */
#include "fake_broadcasts.h"

#include "fake_customer_search.h"
#include "fake_customer_store.h"

#include <algorithm>

namespace tovalia::test {

using namespace Qt::StringLiterals;

namespace {

FakeReply unauthorized() { return FakeReply::error(401, u"unauthorized"_s, u"憑證無效"_s); }
FakeReply notFound() { return FakeReply::error(404, u"not_found"_s, u"找不到這則群發"_s); }

// A missing or malformed segment becomes {}, so preview and send treat it alike.
Json segmentOf(const Json &body)
{
    const Json &s = member(body, "segment");
    return s.is_object() ? s : Json::object();
}

bool isOneOf(const QString &status, std::initializer_list<const char16_t *> statuses)
{
    return std::any_of(statuses.begin(), statuses.end(), [&](const char16_t *s) { return status == QStringView(s); });
}

} // namespace

// The cloud is the QObject parent and deletes this object, which is why serve can return a plain
// `new`.
FakeBroadcasts::FakeBroadcasts(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    // The token is checked before the handler runs, so an unauthorized request changes nothing and
    // is not logged as a send or a test.
    const auto guarded = [this](auto handler) {
        return [this, handler](const RecordedRequest &r) { return m_cloud.tokenAccepted(r) ? handler(r) : unauthorized(); };
    };
    m_cloud.on(u"POST /v1/broadcasts/preview"_s, guarded([this](const RecordedRequest &r) {
        const Json segment = segmentOf(r.json ? *r.json : Json());
        // The register overrides the scripted count and `sample` together, so the two parts of the
        // answer agree.
        if (m_register)
            return FakeReply::ok(registerPreview(segment));
        return FakeReply::ok({{"count", count(segment)}, {"sample", sample}});
    }));
    m_cloud.on(u"POST /v1/broadcasts"_s, guarded([this](const RecordedRequest &r) { return create(r); }));
    m_cloud.on(u"GET /v1/broadcasts"_s, guarded([this](const RecordedRequest &) {
        Json items = Json::array();
        // Listing counts as a read: it moves each broadcast being sent one step forward before
        // showing it.
        for (auto &[id, b] : m_stored) {
            advance(b);
            items.push_back(broadcastJson(b));
        }
        return FakeReply::ok({{"items", items}});
    }));
    m_cloud.on(u"GET /v1/line/quota"_s, guarded([this](const RecordedRequest &) {
        if (!lineConfigured)
            return FakeReply::error(400, u"line_not_configured"_s, u"尚未連接 LINE 官方帳號"_s);
        // A scripted `quota` is answered as it is. Otherwise the answer is built from what is left
        // now: 100 remaining gives limit 100, used 0, and after 30 deliveries limit 70, still with
        // used 0.
        Json q = quota;
        if (q.is_null())
            q = quotaRemaining ? Json{{"type", "limited"}, {"limit", *quotaRemaining}, {"used", 0}, {"remaining", *quotaRemaining}}
                               : Json{{"type", "none"}};
        return FakeReply::ok({{"quota", q}});
    }));
}

FakeBroadcasts *FakeBroadcasts::serve(FakeCloudService &cloud) { return new FakeBroadcasts(cloud); }

// The store is kept by pointer, so it must outlive the requests. `sampleSize` limits the customers
// shown, not the count.
void FakeBroadcasts::countRegister(FakeCustomerStore *store, int sampleSize)
{
    m_register = store;
    m_sampleSize = sampleSize;
}

// A customer must pass each filter in turn: a LINE id to send to, the segment's own conditions, a
// completed booking of a wanted service, and a booking coming soon. The last two apply only when
// the segment asks for them.
Json FakeBroadcasts::registerPreview(const Json &segmentJson) const
{
    const CustomerSegment segment = CustomerSegment::fromJson(segmentJson);
    const qint64 now = m_cloud.nowSecs();
    const auto numberOf = [](const Json &v) { return v.is_number_integer() ? v.get<qint64>() : 0; };
    // The service id decides when the booking has one. Without it the name is compared, either
    // whole or followed by a full-width bracket: "Cut（short）" matches "Cut", while "Cutting" does
    // not.
    const auto didService = [&](const Json &booking) {
        if (jsonString(member(booking, "status")) != u"completed")
            return false;
        const qint64 id = numberOf(member(booking, "service_id"));
        const QString name = jsonString(member(booking, "service_name"));
        for (qint64 wanted : segment.serviceIds) {
            if (id == wanted)
                return true;
            const auto named = serviceNames.find(wanted);
            if (id == 0 && named != serviceNames.end() &&
                (name == named->second || name.startsWith(named->second + u"（"_s)))
                return true;
        }
        return false;
    };
    // Counts in seconds from now, both ends included, not in calendar days: 7 days reach to now +
    // 604800. It dereferences `bookedWithinDays`, so it may run only when that is set, as the
    // caller checks first.
    const auto bookedSoon = [&](const Json &booking) {
        const QString status = jsonString(member(booking, "status"));
        const qint64 start = numberOf(member(booking, "start_at"));
        return status != u"cancelled" && start >= now && start <= now + *segment.bookedWithinDays * 86400;
    };
    QList<Json> found;
    for (const Json &c : m_register->customers()) {
        if (jsonString(member(c, "line_user_id")).isEmpty() || !customerInSegment(c, segment, now))
            continue;
        const Json bookings = m_register->bookings(numberOf(member(c, "id")));
        // std::none_of is true for an empty list, so a customer without bookings drops out as soon
        // as services are asked for.
        if (!segment.serviceIds.isEmpty() && std::none_of(bookings.begin(), bookings.end(), didService))
            continue;
        if (segment.bookedWithinDays && std::none_of(bookings.begin(), bookings.end(), bookedSoon))
            continue;
        found << c;
    }
    // Latest visit first. Customers without a visit count as 0 and come last, and the stable sort
    // keeps ties in register order, so the sample is the same on each run.
    std::stable_sort(found.begin(), found.end(), [&](const Json &a, const Json &b) {
        return numberOf(member(a, "last_visit_at")) > numberOf(member(b, "last_visit_at"));
    });
    Json picked = Json::array();
    for (qsizetype i = 0; i < found.size() && i < m_sampleSize; ++i)
        picked.push_back(found[i]);
    return {{"count", qint64(found.size())}, {"sample", picked}};
}

void FakeBroadcasts::serveServices(Json items)
{
    // The handler keeps its own list, so changing the caller's list afterwards has no effect. It
    // checks the token itself because the constructor's wrapper is local there.
    m_cloud.on(u"GET /v1/services"_s, [this, items = std::move(items)](const RecordedRequest &r) {
        return m_cloud.tokenAccepted(r) ? FakeReply::ok({{"items", items}}) : unauthorized();
    });
}

// Takes the given id or the next free one. `m_lastId` follows the highest id seen, so after a
// broadcast with id 10 the next automatic id is 11. Adding an id that exists replaces the stored
// broadcast.
qint64 FakeBroadcasts::add(const Json &broadcast)
{
    const Json &given = member(broadcast, "id");
    const qint64 id = given.is_number_integer() ? given.get<qint64>() : m_lastId + 1;
    m_lastId = std::max(m_lastId, id);
    Stored b;
    b.id = id;
    b.body = Json{{"title", member(broadcast, "title").is_string() ? member(broadcast, "title") : Json("")},
                  {"segment", segmentOf(broadcast)},
                  {"messages", member(broadcast, "messages").is_array() ? member(broadcast, "messages") : Json::array()}};
    if (const Json &status = member(broadcast, "status"); status.is_string())
        b.status = jsonString(status);
    // Only members that are present and not null enter the state, so a reply leaves the others out
    // instead of sending null.
    for (const char *key : {"scheduled_at", "recipients", "sent", "failed", "progress", "error", "mode", "updated_at", "sent_at"})
        if (const Json &v = member(broadcast, key); !v.is_null())
            b.state[key] = v;
    if (!b.state.contains("updated_at"))
        b.state["updated_at"] = m_cloud.nowSecs();
    m_stored[id] = std::move(b);
    route(id);
    return id;
}

// Each request checks that the id is still stored before its handler runs, which lets the handlers
// use `at(id)` without it throwing. The routes outlive a deleted broadcast and answer "not_found"
// from then on.
void FakeBroadcasts::route(qint64 id)
{
    const QString path = u"/v1/broadcasts/%1"_s.arg(id);
    const auto guarded = [this, id](auto handler) {
        return [this, id, handler](const RecordedRequest &r) {
            if (!m_cloud.tokenAccepted(r))
                return unauthorized();
            return m_stored.count(id) ? handler(r) : notFound();
        };
    };
    m_cloud.on(u"GET "_s + path, guarded([this, id](const RecordedRequest &) {
        Stored &b = m_stored.at(id);
        advance(b);
        return broadcastReply(b);
    }));
    m_cloud.on(u"PUT "_s + path, guarded([this, id](const RecordedRequest &r) { return update(id, r); }));
    m_cloud.on(u"DELETE "_s + path, guarded([this, id](const RecordedRequest &) { return remove(id); }));
    m_cloud.on(u"POST "_s + path + u"/send"_s, guarded([this, id](const RecordedRequest &r) { return send(id, r); }));
    m_cloud.on(u"POST "_s + path + u"/cancel"_s, guarded([this, id](const RecordedRequest &) { return cancel(id); }));
    m_cloud.on(u"POST "_s + path + u"/test"_s, guarded([this, id](const RecordedRequest &r) {
        // A test message is only logged: it changes neither the broadcast nor the quota.
        m_tests.append({id, jsonString(member(r.json ? *r.json : Json(), "line_user_id"))});
        return FakeReply::ok();
    }));
}

// The first source that is set wins: the register, the `countOf` function, then `counts`. Entries
// in `counts` match on the segment's exact dumped text, so a key has to be made with dumpJson too;
// anything else gets `defaultCount`.
qint64 FakeBroadcasts::count(const Json &segment) const
{
    if (m_register)
        return member(registerPreview(segment), "count").get<qint64>();
    if (countOf)
        return countOf(segment);
    const auto it = counts.find(dumpJson(segment));
    return it == counts.end() ? defaultCount : it->second;
}

Json FakeBroadcasts::broadcastJson(const Stored &b) const
{
    Json out = Json::object();
    out["id"] = b.id;
    out["title"] = member(b.body, "title");
    // The checks are needed again here, because create and update keep the body exactly as sent.
    out["segment"] = segmentOf(b.body);
    out["messages"] = member(b.body, "messages").is_array() ? member(b.body, "messages") : Json::array();
    out["status"] = toJson(b.status);
    for (auto it = b.state.begin(); it != b.state.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

// `extra` lands beside "broadcast", or among the broadcast's own members with `topLevelReplies`,
// where it replaces a member of the same name.
FakeReply FakeBroadcasts::broadcastReply(const Stored &b, Json extra) const
{
    Json members = topLevelReplies ? broadcastJson(b) : Json{{"broadcast", broadcastJson(b)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        members[it.key()] = it.value();
    return FakeReply::ok(std::move(members));
}

// One read of a sending broadcast: a step of its pending recipients is delivered, each taking one
// message of the month's quota; once the quota is spent the rest of the step fails. With none
// left pending it is sent.
void FakeBroadcasts::advance(Stored &b)
{
    // A scheduled broadcast is left alone too: reading it never starts it, even after its time has
    // passed.
    if (b.status != u"sending")
        return;
    // A copy: the state is an ordered object, whose members move when one is added.
    Json progress = member(b.state, "progress");
    // A broadcast stored directly as "sending" has no progress yet, so all its recipients start as
    // pending. Without "recipients" nothing is pending and this read completes it.
    if (!progress.is_object())
        progress = Json{{"sent", 0}, {"failed", 0}, {"pending", member(b.state, "recipients")}};
    const auto number = [&](const char *key) { return progress.value(key, Json(0)).is_number_integer() ? progress[key].get<qint64>() : 0; };
    const qint64 pending = number("pending");
    const qint64 total = pending + number("sent") + number("failed");
    // At least one recipient and at most those pending. Without `deliveredPerRead` it is a quarter
    // of the total, rounded down: 10 recipients go 2 at a time and need five reads, 3 recipients
    // go one by one.
    const qint64 step = std::min(pending, std::max<qint64>(1, deliveredPerRead > 0 ? deliveredPerRead : total / 4));
    // With a step of 2 and a quota of 1, one message is delivered and one fails. This must be
    // worked out before spendQuota lowers the quota.
    const qint64 delivered = quotaRemaining ? std::clamp<qint64>(*quotaRemaining, 0, step) : step;
    spendQuota(delivered);
    progress["pending"] = pending - step;
    progress["sent"] = number("sent") + delivered;
    progress["failed"] = number("failed") + (step - delivered);
    const qint64 failed = progress["failed"].get<qint64>();
    b.state["progress"] = progress;
    b.state["sent"] = progress["sent"];
    b.state["failed"] = failed;
    if (failed > 0)
        b.state["error"] = u"LINE 訊息額度已用完，%1 位顧客沒有收到"_s.arg(failed).toStdString();
    b.state["updated_at"] = m_cloud.nowSecs();
    // The end is reached when nobody is pending, even if deliveries failed; "failed" and "error"
    // then tell the difference.
    if (pending - step <= 0) {
        b.status = u"sent"_s;
        b.state["sent_at"] = m_cloud.nowSecs();
    }
}

// Without `quotaRemaining` the quota is unlimited and nothing is recorded. A scripted `quota`
// object is updated alongside, so the quota route shows the same remainder that send checks.
void FakeBroadcasts::spendQuota(qint64 messages)
{
    if (messages <= 0 || !quotaRemaining)
        return;
    *quotaRemaining -= messages;
    if (quota.is_object()) {
        const Json &used = member(quota, "used");
        quota["used"] = (used.is_number_integer() ? used.get<qint64>() : 0) + messages;
        quota["remaining"] = *quotaRemaining;
    }
}

FakeReply FakeBroadcasts::create(const RecordedRequest &r)
{
    const Json body = r.json ? *r.json : Json::object();
    // add derives the id, status, state and routes from the body; its tidied copy of the body is
    // then replaced.
    const qint64 id = add(body);
    m_stored.at(id).body = body; // as sent, for the tests to read
    return broadcastReply(m_stored.at(id));
}

FakeReply FakeBroadcasts::update(qint64 id, const RecordedRequest &r)
{
    Stored &b = m_stored.at(id);
    if (!isOneOf(b.status, {u"draft", u"scheduled"}))
        return FakeReply::error(409, u"not_editable"_s, u"這則群發已經送出，不能再修改"_s);
    // Replaces the whole body, so members left out of the request are lost. Status and state stay:
    // a scheduled broadcast keeps its time.
    b.body = r.json ? *r.json : Json::object();
    b.state["updated_at"] = m_cloud.nowSecs();
    return broadcastReply(b);
}

// Each attempt is logged in `m_sends`, refused ones included; `queued` is set only on the accepted
// path.
FakeReply FakeBroadcasts::send(qint64 id, const RecordedRequest &r)
{
    Stored &b = m_stored.at(id);
    const Json body = r.json ? *r.json : Json::object();
    // Only a JSON true forces; the text "true" does not.
    Sent sent{id, member(body, "force") == Json(true), std::nullopt, body};
    if (const Json &at = member(body, "scheduled_at"); at.is_number_integer())
        sent.scheduledAt = at.get<qint64>();
    // The service queues a broadcast once: a second send of one already going out is refused.
    if (isOneOf(b.status, {u"sending", u"sent"})) {
        m_sends.append(sent);
        return FakeReply::error(409, u"not_sendable"_s, u"這則群發已經送出，不能再傳送"_s);
    }

    // The audience as the preview counts it; its messages go to a customer in one push, which the
    // month's quota counts once.
    const qint64 recipients = count(segmentOf(b.body));
    const qint64 needed = recipients;
    // Needing exactly what is left is accepted: 100 for 100 passes, 101 is refused and leaves the
    // broadcast unchanged. A forced send goes through, and advance later fails the surplus.
    if (quotaRemaining && needed > *quotaRemaining && !sent.force) {
        m_sends.append(sent);
        return FakeReply::error(quotaRefusalStatus, u"quota_exceeded"_s,
                                u"本月 LINE 訊息額度剩 %1 則，這次預計需要 %2 則。"_s.arg(*quotaRemaining).arg(needed));
    }
    sent.queued = true;
    m_sends.append(sent);
    // Nothing is taken from the quota here; it is spent as advance delivers. Two broadcasts queued
    // together can therefore both pass the check and still run out.
    b.status = sent.scheduledAt ? u"scheduled"_s : u"sending"_s;
    b.state["recipients"] = recipients;
    b.state["updated_at"] = m_cloud.nowSecs();
    if (sent.scheduledAt)
        b.state["scheduled_at"] = *sent.scheduledAt;
    else
        b.state["progress"] = Json{{"sent", 0}, {"failed", 0}, {"pending", recipients}};
    Json estimate = Json::object();
    estimate["recipients"] = recipients;
    estimate["messages_needed"] = needed;
    estimate["quota_remaining"] = quotaRemaining ? Json(*quotaRemaining) : Json();
    return broadcastReply(b, {{"estimate", estimate}});
}

// Cancelling during sending stops delivery, since advance then skips the broadcast. Messages
// already delivered stay counted, and their quota is not returned.
FakeReply FakeBroadcasts::cancel(qint64 id)
{
    Stored &b = m_stored.at(id);
    if (!isOneOf(b.status, {u"scheduled", u"sending"}))
        return FakeReply::error(409, u"not_cancellable"_s, u"這則群發無法取消"_s);
    b.status = u"cancelled"_s;
    b.state["updated_at"] = m_cloud.nowSecs();
    return broadcastReply(b);
}

FakeReply FakeBroadcasts::remove(qint64 id)
{
    if (!isOneOf(m_stored.at(id).status, {u"draft", u"scheduled", u"cancelled"}))
        return FakeReply::error(409, u"not_deletable"_s, u"這則群發無法刪除"_s);
    // `m_lastId` is not lowered, so a later automatic id does not reuse this one.
    m_stored.erase(id);
    return FakeReply::ok();
}

} // namespace tovalia::test

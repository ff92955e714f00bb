/*
 * Conversations, messages and contacts live in memory and are answered over the inbox routes of a
 * FakeCloudService. A conversation has to be added first, because that registers its routes, whose
 * handlers look the entry up by id. Changes that a console should notice go through touch, which
 * raises one counter shared by the whole store. The list uses that counter twice: as the cursor
 * for later "since" requests and to tell whether its cached text is still current. Replies pass
 * through answer, where a test can slow down a single route.
 */
#include "fake_inbox_store.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace tovalia::test {

namespace {

// The fallback is used when jsonIntegerPart yields no value, so a missing counter or time reads as
// 0 unless the caller names another default.
qint64 intOf(const Json &v, qint64 fallback = 0) { return jsonIntegerPart(v).value_or(fallback); }

QString base(qint64 id) { return QStringLiteral("/v1/conversations/") + QString::number(id); }

bool hasTag(const Json &conversation, const QString &tag)
{
    const Json &tags = member(conversation, "tags");
    if (!tags.is_array())
        return false;
    return std::any_of(tags.begin(), tags.end(), [&](const Json &t) { return jsonString(t) == tag; });
}

} // namespace

// Each call makes a new store, which the constructor makes a child of the cloud, so it is deleted
// along with it.
FakeInboxStore *FakeInboxStore::serve(FakeCloudService &cloud)
{
    return new FakeInboxStore(cloud);
}

FakeInboxStore::FakeInboxStore(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    // Only the list has a fixed path. The routes that carry an id or a LINE user are added by
    // addConversation.
    m_cloud.on(QStringLiteral("GET /v1/conversations"), [this](const RecordedRequest &r) {
        return answer(QStringLiteral("GET /v1/conversations"), list(r));
    });
}

// Used just for "server_time" in replies. Stored times and the reply window go by the cloud's
// clock, so setting serverTime shifts what a console is told but not when a window closes.
double FakeInboxStore::now() const
{
    return serverTime ? serverTime() : static_cast<double>(m_cloud.nowSecs());
}

FakeReply FakeInboxStore::answer(const QString &route, FakeReply reply) const
{
    // Looked up at every request, so a test may change a delay after the routes are registered. A
    // positive delay replaces the one the reply carried.
    const int delay = delaysMs.value(route, 0);
    return delay > 0 ? reply.after(delay) : reply;
}

// A change that skips this call stays invisible to a "since" request and leaves the cached list in
// use, because both go by the counter.
void FakeInboxStore::touch(Entry &e)
{
    e.seq = ++m_seq;
    e.conversation["updated_at"] = m_cloud.nowSecs();
}

// Adding an id that exists replaces the conversation's fields but keeps its messages, bookings and
// request keys, as the entry is reused.
qint64 FakeInboxStore::addConversation(Json c)
{
    if (!c.is_object())
        c = Json::object();
    const qint64 given = intOf(member(c, "id"));
    // A given id also lifts the counter: after a conversation with id 40, the next one without an
    // id gets 41.
    const qint64 id = given > 0 ? given : m_lastConversationId + 1;
    m_lastConversationId = std::max(m_lastConversationId, id);
    c["id"] = id;
    const auto fill = [&c](const char *key, Json value) {
        // A field given as null is filled like a missing one; other values of the caller stay.
        if (member(c, key).is_null())
            c[key] = std::move(value);
    };
    // Padded to eight digits, so id 7 gives "U00000007".
    fill("line_user_id", ("U" + QString::number(id).rightJustified(8, u'0')).toStdString());
    fill("display_name", "");
    fill("picture_url", "");
    fill("status", "open");
    fill("mode", "auto");
    fill("unread", 0);
    fill("last_message", "");
    fill("tags", Json::array());
    fill("version", 1);
    fill("resolution", "");
    // Has to be asked before the next line, which creates the entry.
    const bool isNew = !has(id);
    Entry &e = m_conversations[id];
    e.conversation = std::move(c);
    touch(e);
    if (isNew)
        registerRoutes(id);
    const QString uid = jsonString(member(e.conversation, "line_user_id"));
    // Several conversations may belong to one LINE user, so the contact route is registered once
    // per user, not per conversation.
    if (!m_contactRoutes.contains(uid)) {
        m_contactRoutes.insert(uid);
        const QString route = QStringLiteral("PUT /v1/contacts/") + uid;
        m_cloud.on(route, [this, uid, route](const RecordedRequest &r) { return answer(route, putContact(uid, r)); });
    }
    return id;
}

void FakeInboxStore::registerRoutes(qint64 id)
{
    const QString path = base(id);
    const auto route = [&](const char *method, const QString &p, auto handler) {
        const QString name = QString::fromLatin1(method) + u' ' + p;
        // The inner lambda holds copies of the name and handler, since it runs long after this
        // function has returned. The token is checked first, then intercept may answer in place of
        // the handler; a request with a refused token never reaches intercept.
        m_cloud.on(name, [this, name, handler](const RecordedRequest &r) {
            if (!m_cloud.tokenAccepted(r))
                return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
            if (intercept)
                if (auto reply = intercept(name, r))
                    return answer(name, *reply);
            return answer(name, handler(r));
        });
    };
    route("GET", path, [this, id](const RecordedRequest &) { return detail(id); });
    route("GET", path + QStringLiteral("/messages"), [this, id](const RecordedRequest &r) { return messagePage(id, r); });
    route("POST", path + QStringLiteral("/messages"), [this, id](const RecordedRequest &r) { return post(id, r, false); });
    route("POST", path + QStringLiteral("/notes"), [this, id](const RecordedRequest &r) { return post(id, r, true); });
    route("POST", path + QStringLiteral("/read"), [this, id](const RecordedRequest &) { return markRead(id); });
    route("PATCH", path, [this, id](const RecordedRequest &r) { return patch(id, r); });
}

// Does not call touch; receive and post do so once they have updated the conversation too. A
// message with an id already present replaces the stored one.
qint64 FakeInboxStore::addMessage(qint64 conversationId, Json m)
{
    Entry &e = m_conversations[conversationId];
    if (!m.is_object())
        m = Json::object();
    const qint64 given = intOf(member(m, "id"));
    const qint64 id = given > 0 ? given : m_lastMessageId + 1;
    m_lastMessageId = std::max(m_lastMessageId, id);
    m["id"] = id;
    if (!member(m, "created_at").is_number())
        m["created_at"] = m_cloud.nowSecs();
    e.messages[id] = std::move(m);
    return id;
}

qint64 FakeInboxStore::receive(qint64 conversationId, const QString &text, int windowSecs, Json extra)
{
    Json m = {{"direction", "in"}, {"sender", ""}, {"msg_type", "text"}, {"text", text.toStdString()},
              {"send_status", ""}, {"error", ""}, {"deleted", false}, {"delivery", ""}};
    // Merged last, so extra can override the defaults, for example "msg_type". The object test
    // sits in the condition because key() throws on other JSON types.
    for (auto it = extra.begin(); extra.is_object() && it != extra.end(); ++it)
        m[it.key()] = it.value();
    const qint64 id = addMessage(conversationId, m);
    Entry &e = m_conversations[conversationId];
    Json &c = e.conversation;
    c["unread"] = intOf(member(c, "unread")) + 1;
    // The preview comes from the text argument, even when extra replaces the message's "text".
    c["last_message"] = text.toStdString();
    c["last_message_at"] = m_cloud.nowSecs();
    // With a window of 0 or less an earlier expiry stays as it was.
    if (windowSecs > 0)
        c["reply_expires_at"] = m_cloud.nowSecs() + windowSecs;
    // An incoming message reopens a closed conversation; other states are kept.
    if (jsonString(member(c, "status")) == "closed")
        c["status"] = "open";
    touch(e);
    return id;
}

void FakeInboxStore::setContact(const QString &lineUserId, Json contact)
{
    // Shown by detail from now on. The conversation's own name, picture and tags stay as they are
    // until a PUT of the contact copies them over.
    m_contacts.insert(lineUserId, std::move(contact));
}

void FakeInboxStore::setBookings(qint64 conversationId, Json bookings)
{
    m_conversations[conversationId].bookings = std::move(bookings);
}

Json FakeInboxStore::bookings(qint64 conversationId) const
{
    const auto it = m_conversations.find(conversationId);
    return it == m_conversations.end() ? Json::array() : it->second.bookings;
}

Json FakeInboxStore::conversation(qint64 id) const
{
    auto it = m_conversations.find(id);
    return it == m_conversations.end() ? Json() : it->second.conversation;
}

Json FakeInboxStore::messages(qint64 conversationId) const
{
    Json out = Json::array();
    auto it = m_conversations.find(conversationId);
    if (it != m_conversations.end())
        for (const auto &[id, m] : it->second.messages)
            out.push_back(m);
    return out;
}

QList<qint64> FakeInboxStore::conversationIds() const
{
    QList<qint64> out;
    for (const auto &[id, e] : m_conversations)
        out.append(id);
    return out;
}

FakeReply FakeInboxStore::list(const RecordedRequest &r) const
{
    if (!m_cloud.tokenAccepted(r))
        return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
    const QString status = r.queryValue(QStringLiteral("status"));
    const bool unreadOnly = r.queryValue(QStringLiteral("unread")) == u"1";
    const QString q = r.queryValue(QStringLiteral("q")).trimmed();
    const QString tag = r.queryValue(QStringLiteral("tag"));
    bool delta = false;
    // The flag turns true only if "since" is a number; a missing or unreadable value gives the
    // full list.
    const qint64 since = r.queryValue(QStringLiteral("since")).toLongLong(&delta);

    // A full list is written once per change of the store and filter: the demo's inbox may hold
    // many thousands of conversations, and a console asks for the same list again and again.
    const QString filterKey = status + u'\x1f' + QString::number(unreadOnly) + u'\x1f' + q + u'\x1f' + tag;
    // An empty result is cached as "[]", so empty bytes mean that nothing has been cached yet.
    // Only the items are kept; time and cursor are written anew for each reply.
    if (!delta && m_listCache.seq == m_seq && m_listCache.filter == filterKey && !m_listCache.items.isEmpty())
        return listReply(m_listCache.items);

    QList<const Entry *> picked;
    for (const auto &[id, e] : m_conversations) {
        const Json &c = e.conversation;
        // A delta ignores the filters: a conversation that has just been closed still arrives,
        // although the request asks for open ones. With since=12, entries touched as 13 or later
        // are picked.
        if (delta) {
            if (e.seq > since)
                picked.append(&e);
            continue;
        }
        if (!status.isEmpty() && status != u"all" && jsonString(member(c, "status")) != status)
            continue;
        if (unreadOnly && intOf(member(c, "unread")) < 1)
            continue;
        if (!tag.isEmpty() && !hasTag(c, tag))
            continue;
        // Searches the name and the last message, ignoring case; older messages are not looked at.
        if (!q.isEmpty() && !jsonString(member(c, "display_name")).contains(q, Qt::CaseInsensitive)
            && !jsonString(member(c, "last_message")).contains(q, Qt::CaseInsensitive))
            continue;
        picked.append(&e);
    }
    // Newest first; the keys read once each (the demo's inbox may hold many thousands).
    std::vector<std::tuple<qint64, qint64, const Entry *>> order;
    order.reserve(size_t(picked.size()));
    for (const Entry *e : std::as_const(picked))
        order.emplace_back(intOf(member(e->conversation, "last_message_at")), intOf(member(e->conversation, "id")), e);
    // Equal times are ordered by the higher id, which keeps the order stable between requests. A
    // conversation without "last_message_at" counts as 0 and sorts to the end.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) > std::get<1>(b);
    });
    Json items = Json::array();
    // The JSON type has no reserve of its own, so the room is made in the array beneath it.
    items.get_ref<Json::array_t &>().reserve(order.size());
    for (const auto &entry : order)
        items.push_back(std::get<2>(entry)->conversation);
    const QByteArray written = dumpJson(items);
    // A delta must not land in the cache, as the filter key does not contain "since".
    if (!delta)
        m_listCache = {m_seq, filterKey, written};
    return listReply(written);
}

// Joins the text by hand so that cached items need not be built and written again. The cursor is
// the current counter: a console that got 12 sends since=12 and receives whatever was touched
// afterwards.
FakeReply FakeInboxStore::listReply(const QByteArray &items) const
{
    QByteArray body = R"({"ok":true,"items":)";
    body.reserve(items.size() + 96);
    body += items;
    body += R"(,"server_time":)" + dumpJson(now());
    if (!omitCursor)
        body += R"(,"cursor":)" + QByteArray::number(m_seq);
    body += '}';
    return FakeReply::raw(std::move(body), 200, "application/json");
}

FakeReply FakeInboxStore::detail(qint64 id) const
{
    // The lookup throws for an unknown id, but the route exists only once addConversation has
    // stored the entry.
    const Entry &e = m_conversations.at(id);
    Json contact = m_contacts.value(jsonString(member(e.conversation, "line_user_id")), Json::object());
    // A stored contact shows the LINE profile (the conversation's name and picture) where it has none.
    if (contact.is_object() && !contact.empty())
        for (const char *key : {"display_name", "picture_url"})
            if (!contact.contains(key))
                contact[key] = member(e.conversation, key);
    return FakeReply::ok(
        {{"conversation", e.conversation}, {"contact", contact}, {"bookings", e.bookings}, {"server_time", now()}});
}

FakeReply FakeInboxStore::messagePage(qint64 id, const RecordedRequest &r) const
{
    const Entry &e = m_conversations.at(id);
    bool hasAfter = false, hasBefore = false;
    const qint64 after = r.queryValue(QStringLiteral("after")).toLongLong(&hasAfter);
    const qint64 before = r.queryValue(QStringLiteral("before")).toLongLong(&hasBefore);
    QList<Json> page;
    // When both bounds are given, "after" wins. Both exclude the id itself: after=5 starts at 6,
    // before=10 ends at 9.
    if (hasAfter) {
        // Takes the oldest of the newer messages, so a console that repeats the request with the
        // last id received skips none.
        for (auto it = e.messages.upper_bound(after); it != e.messages.end() && page.size() < kPage; ++it)
            page.append(it->second);
    } else {
        // The newest page, or the newest before the given id.
        auto end = hasBefore ? e.messages.lower_bound(before) : e.messages.end();
        // Walks backwards from the end and prepends, which picks the newest messages yet returns
        // them in ascending id order. The step back comes before the read because the end lies one
        // past the page.
        for (auto it = end; it != e.messages.begin() && page.size() < kPage;)
            page.prepend((--it)->second);
    }
    Json items = Json::array();
    for (const Json &m : page)
        items.push_back(m);
    return FakeReply::ok({{"items", items}});
}

FakeReply FakeInboxStore::post(qint64 id, const RecordedRequest &r, bool note)
{
    Entry &e = m_conversations.at(id);
    const Json body = r.json.value_or(Json::object());
    const QString text = jsonString(member(body, "text"));
    const QString key = jsonString(member(body, "request_key"));
    if (text.trimmed().isEmpty())
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("訊息不可空白"));
    // A repeated request key finds the message stored the first time, so a retry adds nothing,
    // leaves the version alone and gets the same message back. Keys are kept per conversation, and
    // 0 means none was found.
    qint64 messageId = key.isEmpty() ? 0 : e.requestKeys.value(key, 0);
    if (!messageId) {
        Json &c = e.conversation;
        QString delivery;
        if (!note) {
            const qint64 expires = intOf(member(c, "reply_expires_at"));
            // Without a set sentDelivery the window decides: an expiry later than now gives
            // "reply"; one that is missing, past or exactly now gives "push".
            delivery = sentDelivery.value_or(expires > m_cloud.nowSecs() ? QStringLiteral("reply") : QStringLiteral("push"));
        }
        Json m = {{"direction", note ? "note" : "out"}, {"sender", "owner@shop.tw"}, {"msg_type", "text"},
                  {"text", text.toStdString()},       {"send_status", note ? "" : sentStatus.toStdString()},
                  {"error", sentStatus == u"failed" && !note ? "LINE 拒絕傳送" : ""},
                  {"deleted", false},                 {"delivery", delivery.toStdString()}};
        messageId = addMessage(id, m);
        if (!key.isEmpty())
            e.requestKeys.insert(key, messageId);
        // A note leaves these fields alone. A sent message clears the window, so the next one goes
        // as "push" until receive opens a new window.
        if (!note) {
            c["mode"] = "manual";
            c["status"] = "open";
            c["unread"] = 0;
            c["reply_expires_at"] = nullptr;
            c["last_message"] = text.toStdString();
            c["last_message_at"] = m_cloud.nowSecs();
            c["version"] = intOf(member(c, "version"), 1) + 1;
        }
        // Notes are touched as well, so a delta reports their conversation.
        touch(e);
    }
    Json reply = Json::object();
    if (!omitSentMessage)
        reply["message"] = e.messages.at(messageId);
    return FakeReply::ok(reply);
}

FakeReply FakeInboxStore::markRead(qint64 id)
{
    Entry &e = m_conversations.at(id);
    // Reading a conversation that is already read changes nothing, which keeps the cursor and the
    // cached list as they are.
    if (intOf(member(e.conversation, "unread")) != 0) {
        e.conversation["unread"] = 0;
        touch(e);
    }
    return FakeReply::ok();
}

FakeReply FakeInboxStore::patch(qint64 id, const RecordedRequest &r)
{
    Entry &e = m_conversations.at(id);
    const Json body = r.json.value_or(Json::object());
    Json &c = e.conversation;
    // The sender must name the version he last saw. With 3 stored, a body with 3 is applied and
    // stores 4; a second body with 3 gets 409. A body without a version counts as -1 and conflicts
    // with the usual versions from 1 up. Sending a message raises the version too, so an edit
    // begun before it is refused.
    if (intOf(member(body, "version"), -1) != intOf(member(c, "version"), 1))
        return FakeReply::error(409, QStringLiteral("version_conflict"), QStringLiteral("對話已被更新，請重新整理"));
    // The id and version of the body are skipped: the id is fixed and the version is counted here.
    for (auto it = body.begin(); body.is_object() && it != body.end(); ++it)
        if (it.key() != "id" && it.key() != "version")
            c[it.key()] = it.value();
    c["version"] = intOf(member(c, "version"), 1) + 1;
    touch(e);
    return FakeReply::ok({{"conversation", c}});
}

FakeReply FakeInboxStore::putContact(const QString &lineUserId, const RecordedRequest &r)
{
    // This route is not registered through registerRoutes, so it checks the token itself and
    // intercept does not see it.
    if (!m_cloud.tokenAccepted(r))
        return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
    const Json body = r.json.value_or(Json::object());
    Json contact = m_contacts.value(lineUserId, Json::object());
    if (!contact.is_object())
        contact = Json::object();
    contact["line_user_id"] = lineUserId.toStdString();
    // A partial update: keys the body does not name keep their stored values.
    for (auto it = body.begin(); body.is_object() && it != body.end(); ++it)
        contact[it.key()] = it.value();
    m_contacts.insert(lineUserId, contact);
    // The conversations of the user show the contact's name, picture and tags.
    for (auto &[id, e] : m_conversations) {
        if (jsonString(member(e.conversation, "line_user_id")) != lineUserId)
            continue;
        for (const char *key : {"display_name", "picture_url", "tags", "staff_member_id"})
            if (contact.contains(key))
                e.conversation[key] = contact[key];
        // Each conversation of the user gets its own number, so a delta reports them all.
        touch(e);
    }
    // The saved contact as the service answers it for a friend without a customer record: the
    // LINE profile (name, picture) is not part of it.
    Json saved = contact;
    // Only the copy for the reply loses them; the stored contact keeps both for detail.
    saved.erase("display_name");
    saved.erase("picture_url");
    return FakeReply::ok({{"contact", saved}});
}

} // namespace tovalia::test

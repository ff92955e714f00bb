/*
 * Serves canned replies and template rendering from a map of items keyed by id. The constructor
 * registers the list, create and render routes, while `add` registers the PUT and DELETE routes of
 * an id when it first stores it. A create request passes its checks and then goes through `add`
 * too, so replies seeded by a test and replies made over HTTP share one id counter and one set of
 * default members. Rendering hands the text to `fill`, which draws on the inbox, the `shop` values
 * and the service's clock.
 */
#include "fake_canned_replies.h"

#include "fake_inbox_store.h"

#include <QDateTime>
#include <QTimeZone>

namespace tovalia::test {

namespace {

const QString kPath = QStringLiteral("/v1/canned-replies");

FakeReply unauthorized() { return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效")); }

// A member that is not a string reads as empty text, so a wrong type is treated like an empty
// value by the checks that use this.
QString textOf(const Json &obj, const char *key)
{
    const Json &v = member(obj, key);
    return v.is_string() ? jsonString(v) : QString();
}

} // namespace

FakeCannedReplies *FakeCannedReplies::serve(FakeCloudService &cloud, FakeInboxStore *inbox)
{
    return new FakeCannedReplies(cloud, inbox);
}

// Being a child of the cloud ties this object's lifetime to the service whose handlers capture
// `this`.
FakeCannedReplies::FakeCannedReplies(FakeCloudService &cloud, FakeInboxStore *inbox)
    : QObject(&cloud), m_cloud(cloud), m_inbox(inbox)
{
    m_cloud.on(QStringLiteral("GET ") + kPath, [this](const RecordedRequest &r) {
        return m_cloud.tokenAccepted(r) ? list() : unauthorized();
    });
    m_cloud.on(QStringLiteral("POST ") + kPath, [this](const RecordedRequest &r) {
        return m_cloud.tokenAccepted(r) ? create(r) : unauthorized();
    });
    m_cloud.on(QStringLiteral("POST /v1/templates/render"), [this](const RecordedRequest &r) {
        return m_cloud.tokenAccepted(r) ? render(r) : unauthorized();
    });
}

qint64 FakeCannedReplies::add(Json reply)
{
    if (!reply.is_object())
        reply = Json::object();
    // An id of zero or less counts as not given. The counter follows the highest id seen: after 4,
    // a given 9 makes the next one 10, while a given 2 leaves the next one at 5.
    const qint64 given = jsonIntegerPart(member(reply, "id")).value_or(0);
    const qint64 id = given > 0 ? given : m_lastId + 1;
    m_lastId = std::max(m_lastId, id);
    Json stored = {{"id", id}, {"title", ""}, {"text", ""}, {"sort", 0}, {"shortcut", ""}, {"category", ""}};
    // Given members override the defaults and unknown ones are kept. "id" is skipped so that the
    // number settled above stays in place.
    for (auto it = reply.begin(); it != reply.end(); ++it)
        if (it.key() != "id")
            stored[it.key()] = it.value();
    stored["updated_at"] = m_cloud.nowSecs();
    // This test must come before the assignment below, which creates the entry and would leave a
    // new id without its routes.
    if (m_items.count(id) == 0)
        registerItem(id);
    m_items[id] = std::move(stored);
    return id;
}

Json FakeCannedReplies::items() const
{
    Json out = Json::array();
    for (const auto &[id, item] : m_items)
        out.push_back(item);
    return out;
}

Json FakeCannedReplies::item(qint64 id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? Json() : it->second;
}

void FakeCannedReplies::registerItem(qint64 id)
{
    // Routes are looked up by their full path, so each id needs its own pair. They stay registered
    // after a deletion, which is why `update` and `remove` check the map and answer 404
    // themselves.
    const QString path = kPath + u'/' + QString::number(id);
    m_cloud.on(QStringLiteral("PUT ") + path, [this, id](const RecordedRequest &r) {
        return m_cloud.tokenAccepted(r) ? update(id, r) : unauthorized();
    });
    m_cloud.on(QStringLiteral("DELETE ") + path, [this, id](const RecordedRequest &r) {
        return m_cloud.tokenAccepted(r) ? remove(id) : unauthorized();
    });
}

// Empty shortcuts never collide. Stored ids are positive, so passing 0 as `except` leaves no reply
// out, as a create needs.
qint64 FakeCannedReplies::shortcutOwner(const QString &shortcut, qint64 except) const
{
    if (shortcut.isEmpty())
        return 0;
    for (const auto &[id, item] : m_items)
        if (id != except && textOf(item, "shortcut") == shortcut)
            return id;
    return 0;
}

FakeReply FakeCannedReplies::list() const { return FakeReply::ok({{"items", items()}}); }

FakeReply FakeCannedReplies::create(const RecordedRequest &r)
{
    const Json body = r.json.value_or(Json::object());
    const QString key = textOf(body, "request_key");
    // A repeated key is answered before the other checks; otherwise the repeat would collide with
    // the shortcut its own first request stored and get a 409.
    if (!key.isEmpty() && m_requestKeys.contains(key))
        return FakeReply::ok({{"item", item(m_requestKeys.value(key))}});
    if (textOf(body, "title").trimmed().isEmpty() || textOf(body, "text").trimmed().isEmpty())
        return FakeReply::error(400, QStringLiteral("invalid"), QStringLiteral("標題與內容都需要填寫"));
    if (shortcutOwner(textOf(body, "shortcut"), 0))
        return FakeReply::error(409, QStringLiteral("shortcut_taken"), QStringLiteral("快捷指令已被使用"));
    // A new reply sorts after the existing ones: with stored sorts 0 and 5 it gets 6, and the
    // first reply gets 0.
    qint64 sort = 0;
    for (const auto &[id, item] : m_items)
        sort = std::max<qint64>(sort, jsonIntegerPart(member(item, "sort")).value_or(0) + 1);
    // Only these four texts are taken from the request, so a client cannot choose the id or the
    // sort position.
    Json reply = Json::object();
    for (const char *k : {"title", "text", "shortcut", "category"})
        reply[k] = textOf(body, k).toStdString();
    reply["sort"] = sort;
    const qint64 id = add(reply);
    // The key is remembered only once the reply is stored, so a refused create can be corrected
    // and sent again with the same key.
    if (!key.isEmpty())
        m_requestKeys.insert(key, id);
    return FakeReply::ok({{"item", item(id)}});
}

FakeReply FakeCannedReplies::update(qint64 id, const RecordedRequest &r)
{
    if (m_items.count(id) == 0)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
    const Json body = r.json.value_or(Json::object());
    // The reply's own id is excepted, so sending its unchanged shortcut back is no conflict.
    if (shortcutOwner(textOf(body, "shortcut"), id))
        return FakeReply::error(409, QStringLiteral("shortcut_taken"), QStringLiteral("快捷指令已被使用"));
    Json &stored = m_items[id];
    // Members absent from the body keep their stored value; one that is present but not a string
    // is stored as empty text.
    for (const char *k : {"title", "text", "shortcut", "category"})
        if (body.contains(k))
            stored[k] = textOf(body, k).toStdString();
    stored["updated_at"] = m_cloud.nowSecs();
    return FakeReply::ok({{"item", stored}});
}

FakeReply FakeCannedReplies::remove(qint64 id)
{
    if (m_items.erase(id) == 0)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
    return FakeReply::ok();
}

FakeReply FakeCannedReplies::render(const RecordedRequest &r) const
{
    const Json body = r.json.value_or(Json::object());
    return FakeReply::ok(fill(textOf(body, "text"), jsonIntegerPart(member(body, "conversation_id")).value_or(0)));
}

Json FakeCannedReplies::fill(QString text, qint64 conversationId) const
{
    QString customer;
    Json next;
    if (m_inbox && m_inbox->has(conversationId)) {
        const Json c = m_inbox->conversation(conversationId);
        // The contact's name wins over the conversation's. Both are trimmed, so a name of blanks
        // falls through to the next source.
        const Json contact = m_inbox->contact(textOf(c, "line_user_id"));
        customer = textOf(contact, "display_name").trimmed();
        if (customer.isEmpty())
            customer = textOf(c, "display_name").trimmed();
        // The first object in the list is taken as the next booking. No times are compared here,
        // so the order that `bookings` returns decides.
        for (const Json &b : m_inbox->bookings(conversationId))
            if (b.is_object()) {
                next = b;
                break;
            }
    }
    // The fixed offset of eight hours keeps dates independent of the time zone of the machine
    // running the tests: a "start_at" of 0 renders as "1/1 08:00".
    const QDateTime now = QDateTime::fromSecsSinceEpoch(m_cloud.nowSecs(), QTimeZone(8 * 3600));
    QString nextAt;
    if (const auto start = jsonIntegerPart(member(next, "start_at")))
        nextAt = QDateTime::fromSecsSinceEpoch(*start, QTimeZone(8 * 3600)).toString(QStringLiteral("M/d HH:mm"));
    QString staff = textOf(next, "resource_name");
    if (staff.isEmpty())
        staff = textOf(next, "staff_name");
    // The names include both braces, so replacing {下次預約} cannot damage {下次預約服務}, which continues
    // differently where the first one closes.
    const std::pair<const char *, QString> values[] = {
        {"{顧客名}", customer},
        {"{店名}", textOf(shop, "name")},
        {"{電話}", textOf(shop, "phone")},
        {"{地址}", textOf(shop, "address")},
        {"{地圖}", textOf(shop, "map")},
        {"{下次預約}", nextAt},
        {"{下次預約服務}", textOf(next, "service_name")},
        {"{下次預約人員}", staff},
        {"{預約代碼}", textOf(next, "code")},
        {"{今天}", now.toString(QStringLiteral("yyyy/M/d"))},
    };
    Json missing = Json::array();
    // Only variables that occur in the text can be reported missing, each once however often it
    // occurs. An empty value is reported and also removed from the text: with the default shop,
    // "{店名}{地圖}" gives "小島咖啡" and a missing list holding {地圖}.
    for (const auto &[name, value] : values) {
        const QString variable = QString::fromUtf8(name);
        if (!text.contains(variable))
            continue;
        if (value.isEmpty())
            missing.push_back(variable.toStdString());
        text.replace(variable, value);
    }
    return Json{{"text", text.toStdString()}, {"missing", missing}};
}

} // namespace tovalia::test

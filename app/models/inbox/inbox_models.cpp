/*
 * Converts the server's JSON into the inbox's value types and back, and gives those values the
 * texts shown to staff. The fromJson() functions pass fields through lenient readers that turn
 * unusable values into zero, empty or no value, so one odd field seldom costs the whole record; a
 * malformed bookings list is refused instead. Defaults are filled in while reading, so later code
 * can rely on them. The detail reader builds on the record readers, and has to read the
 * conversation before the contact, which may be derived from it.
 */
#include "models/inbox/inbox_models.h"

#include "core/workspace_models.h"

#include <QCoreApplication>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The range of dates the console accepts: 100,000,000 days either side of the epoch.
constexpr qint64 kMaxEpochSecs = 8'640'000'000'000;

// The context must be the one named in the QT_TRANSLATE_NOOP tables below, or their labels would
// not be found in the translations.
QString tr(const char *text) { return QCoreApplication::translate("InboxModels", text); }

Json textJson(const QString &s) { return toJson(s); }

// A missing value is written as an explicit null, so the key is still present in the object.
Json optIntJson(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }

Json textListJson(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(toJson(s));
    return out;
}

} // namespace

// ---- Lenient readers ----

qint64 lenientInt(const Json &v)
{
    // Booleans are settled before readInt() sees them, so true counts as 1 and false as 0.
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    // Text or structures that hold no integer become 0, which callers such as the version default
    // treat as absent.
    return readInt(v).value_or(0);
}

std::optional<qint64> lenientOptInt(const Json &v)
{
    // Only null means no value. Something unreadable still comes back as 0, so a caller for which
    // 0 makes no sense has to drop it itself, as the reply expiry does.
    if (v.is_null())
        return std::nullopt;
    return lenientInt(v);
}

std::optional<QDateTime> lenientTime(const Json &v)
{
    // Whole seconds after the epoch: a fraction is dropped first, so that 0.5 is no time, as the
    // 0 it would be written back as.
    std::optional<qint64> secs;
    if (v.is_number())
        secs = jsonIntegerPart(v, 0, kMaxEpochSecs);
    else if (v.is_string())
        secs = readInt(v);
    // The upper bound is tested again because the text branch gives readInt() no limit. A number
    // 1.9 becomes second 1, the text "86400" becomes one day after the epoch, and 0 or a negative
    // value is no time.
    if (!secs || *secs <= 0 || *secs > kMaxEpochSecs)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*secs);
}

QStringList lenientTextList(const Json &v)
{
    // A list may also arrive as text holding a JSON array: the text ["a","b"] gives two entries,
    // while plain text such as a,b gives none.
    if (v.is_string()) {
        const QString text = jsonString(v).trimmed();
        if (!text.startsWith(u'['))
            return {};
        const auto parsed = parseJson(text.toUtf8());
        // The call to itself goes one level deep at most, because it is made only with a real
        // array.
        return parsed && parsed->is_array() ? lenientTextList(*parsed) : QStringList();
    }
    QStringList out;
    if (!v.is_array())
        return out;
    for (const Json &item : v) {
        QString s = lenientText(item);
        // Empty entries are dropped; order and duplicates are kept.
        if (!s.isEmpty())
            out.append(std::move(s));
    }
    return out;
}

// ---- Conversation ----

QString Conversation::name() const
{
    // A name of nothing but spaces counts as missing. The substitute is for display only, since
    // toJson() writes displayName as it was received.
    const QString n = displayName.trimmed();
    return n.isEmpty() ? tr("LINE 使用者") : n;
}

// Returns a changed copy and leaves this object alone. A member that is not set means keep, which
// is why an unread count of 0 or an empty tag list can be passed as a real change.
Conversation Conversation::copyWith(const Changes &c) const
{
    Conversation out = *this;
    if (c.displayName)
        out.displayName = *c.displayName;
    if (c.pictureUrl)
        out.pictureUrl = *c.pictureUrl;
    if (c.status)
        out.status = *c.status;
    if (c.mode)
        out.mode = *c.mode;
    if (c.unread)
        out.unread = *c.unread;
    if (c.lastMessage)
        out.lastMessage = *c.lastMessage;
    if (c.lastMessageAt)
        out.lastMessageAt = *c.lastMessageAt;
    if (c.tags)
        out.tags = *c.tags;
    // Removal needs a flag of its own, because an unset member already stands for no change.
    if (c.clearReplyWindow)
        out.replyExpiresAt.reset();
    return out;
}

Conversation Conversation::withStaff(std::optional<qint64> staffId) const
{
    Conversation out = *this;
    out.staffMemberId = staffId;
    // Marks the answer as known even when staffId is empty: nobody assigned differs from not told.
    out.staffKnown = true;
    return out;
}

Conversation Conversation::keepStaffFrom(const Conversation &previous) const
{
    // Fills the gap when a record came without the staff field. If the previous copy knew member 7
    // and this one says nothing, the result has 7; if this one carries an explicit null, it is
    // known and the null stands.
    if (staffKnown || !previous.staffKnown)
        return *this;
    return withStaff(previous.staffMemberId);
}

Conversation Conversation::fromJson(const Json &obj)
{
    Conversation c;
    c.id = lenientInt(member(obj, "id"));
    c.lineUserId = lenientText(member(obj, "line_user_id"));
    c.displayName = lenientText(member(obj, "display_name"));
    c.pictureUrl = lenientText(member(obj, "picture_url"));
    c.status = lenientText(member(obj, "status"));
    // An empty status becomes open, and an empty mode below becomes auto, so neither is blank
    // after reading.
    if (c.status.isEmpty())
        c.status = u"open"_s;
    c.mode = lenientText(member(obj, "mode"));
    if (c.mode.isEmpty())
        c.mode = u"auto"_s;
    const QString assignee = lenientText(member(obj, "assignee"));
    // Left unset when the text is empty, so an empty name and a missing one look the same to
    // callers and are both written back as null.
    if (!assignee.isEmpty())
        c.assignee = assignee;
    c.unread = lenientInt(member(obj, "unread"));
    c.lastMessage = lenientText(member(obj, "last_message"));
    c.lastMessageAt = lenientTime(member(obj, "last_message_at"));
    c.tags = lenientTextList(member(obj, "tags"));
    c.version = lenientInt(member(obj, "version"));
    // Versions start at 1 here; a missing or unreadable one has come back as 0.
    if (c.version == 0)
        c.version = 1;
    c.updatedAt = lenientTime(member(obj, "updated_at"));
    c.replyExpiresAt = lenientOptInt(member(obj, "reply_expires_at"));
    // Also removes the 0 that lenientOptInt() gives for unreadable input, so a stored expiry is
    // always at least 1.
    if (c.replyExpiresAt && *c.replyExpiresAt < 1)
        c.replyExpiresAt.reset();
    c.customerId = lenientOptInt(member(obj, "customer_id"));
    c.resolution = lenientText(member(obj, "resolution"));
    c.staffMemberId = lenientOptInt(member(obj, "staff_member_id"));
    // Asks whether the key is there, since a missing key and a null both leave staffMemberId
    // empty. keepStaffFrom() depends on the difference.
    c.staffKnown = obj.is_object() && obj.contains("staff_member_id");
    return c;
}

Json Conversation::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["line_user_id"] = textJson(lineUserId);
    j["display_name"] = textJson(displayName);
    j["picture_url"] = textJson(pictureUrl);
    j["status"] = textJson(status);
    j["mode"] = textJson(mode);
    j["assignee"] = assignee ? textJson(*assignee) : Json(nullptr);
    j["unread"] = unread;
    j["last_message"] = textJson(lastMessage);
    j["last_message_at"] = epochSecondsJson(lastMessageAt);
    j["tags"] = textListJson(tags);
    j["version"] = version;
    j["updated_at"] = epochSecondsJson(updatedAt);
    j["reply_expires_at"] = optIntJson(replyExpiresAt);
    j["customer_id"] = optIntJson(customerId);
    j["resolution"] = textJson(resolution);
    // The key is left out when unknown. Writing null instead would read back as known to have
    // nobody.
    if (staffKnown)
        j["staff_member_id"] = optIntJson(staffMemberId);
    return j;
}

// ---- Message ----

QString Message::senderEmail() const
{
    const qsizetype open = sender.lastIndexOf(u'(');
    // Cuts a closing bracketed part: amy(Desk) gives amy, and a(b)(c) gives a(b) because the last
    // bracket is used. With the bracket at position 0 the whole text is kept, as the cut would
    // leave nothing.
    if (open > 0 && sender.endsWith(u')'))
        return sender.left(open);
    return sender;
}

QString Message::senderLabel() const
{
    // These fixed senders are matched whole and by exact case; any other text that is not empty is
    // taken for a person and shortened by senderEmail().
    if (sender == u"ai"_s)
        return u"AI"_s;
    if (sender == u"auto"_s)
        return tr("自動");
    if (sender == u"broadcast"_s)
        return tr("群發");
    if (sender == u"system"_s)
        return tr("系統");
    if (sender.isEmpty())
        return tr("客服");
    return senderEmail();
}

QString Message::typeLabel() const
{
    // The table holds source texts and is built once; translation happens at each call, so a
    // change of language takes effect.
    static const QList<QPair<QLatin1String, const char *>> labels = {
        {QLatin1String("image"), QT_TRANSLATE_NOOP("InboxModels", "圖片")},
        {QLatin1String("video"), QT_TRANSLATE_NOOP("InboxModels", "影片")},
        {QLatin1String("audio"), QT_TRANSLATE_NOOP("InboxModels", "語音訊息")},
        {QLatin1String("file"), QT_TRANSLATE_NOOP("InboxModels", "檔案")},
        {QLatin1String("location"), QT_TRANSLATE_NOOP("InboxModels", "位置資訊")},
        {QLatin1String("sticker"), QT_TRANSLATE_NOOP("InboxModels", "貼圖")},
        {QLatin1String("imagemap"), QT_TRANSLATE_NOOP("InboxModels", "圖文訊息")},
        {QLatin1String("template"), QT_TRANSLATE_NOOP("InboxModels", "範本訊息")},
        {QLatin1String("flex"), QT_TRANSLATE_NOOP("InboxModels", "Flex 訊息")},
    };
    for (const auto &[type, label] : labels)
        if (msgType == type)
            return tr(label);
    // Reached by plain text messages as well as by types the table does not list.
    return tr("訊息");
}

Message Message::fromJson(const Json &obj)
{
    Message m;
    m.id = lenientInt(member(obj, "id"));
    m.direction = lenientText(member(obj, "direction"));
    // A message without a direction is treated as incoming, and one without a type below as text.
    if (m.direction.isEmpty())
        m.direction = u"in"_s;
    m.sender = lenientText(member(obj, "sender"));
    m.msgType = lenientText(member(obj, "msg_type"));
    if (m.msgType.isEmpty())
        m.msgType = u"text"_s;
    m.text = lenientText(member(obj, "text"));
    m.sendStatus = lenientText(member(obj, "send_status"));
    m.error = lenientText(member(obj, "error"));
    m.createdAt = lenientTime(member(obj, "created_at"));
    m.deleted = lenientBool(member(obj, "deleted"));
    m.delivery = lenientText(member(obj, "delivery"));
    return m;
}

Json Message::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["direction"] = textJson(direction);
    j["sender"] = textJson(sender);
    j["msg_type"] = textJson(msgType);
    j["text"] = textJson(text);
    j["send_status"] = textJson(sendStatus);
    j["error"] = textJson(error);
    j["created_at"] = epochSecondsJson(createdAt);
    j["deleted"] = deleted;
    j["delivery"] = textJson(delivery);
    return j;
}

// ---- Contact ----

QString Contact::name() const
{
    const QString n = displayName.trimmed();
    return n.isEmpty() ? tr("LINE 使用者") : n;
}

Contact Contact::fromJson(const Json &obj)
{
    Contact c;
    c.lineUserId = lenientText(member(obj, "line_user_id"));
    c.displayName = lenientText(member(obj, "display_name"));
    c.pictureUrl = lenientText(member(obj, "picture_url"));
    c.phone = lenientText(member(obj, "phone"));
    c.tags = lenientTextList(member(obj, "tags"));
    c.note = lenientText(member(obj, "note"));
    // The second argument is the fallback: a contact counts as following unless the reply says
    // otherwise, in line with fromConversation().
    c.followed = lenientBool(member(obj, "followed"), true);
    c.staffMemberId = lenientOptInt(member(obj, "staff_member_id"));
    return c;
}

Contact Contact::fromConversation(const Conversation &conv)
{
    Contact c;
    c.lineUserId = conv.lineUserId;
    c.displayName = conv.displayName;
    c.pictureUrl = conv.pictureUrl;
    c.tags = conv.tags;
    c.followed = true;
    c.staffMemberId = conv.staffMemberId;
    return c;
}

Json Contact::toJson() const
{
    Json j = Json::object();
    j["line_user_id"] = textJson(lineUserId);
    j["display_name"] = textJson(displayName);
    j["picture_url"] = textJson(pictureUrl);
    j["phone"] = textJson(phone);
    j["tags"] = textListJson(tags);
    j["note"] = textJson(note);
    j["followed"] = followed;
    j["staff_member_id"] = optIntJson(staffMemberId);
    return j;
}

// ---- UpcomingBooking ----

QString UpcomingBooking::statusLabel() const
{
    static const QList<QPair<QLatin1String, const char *>> labels = {
        {QLatin1String("held"), QT_TRANSLATE_NOOP("InboxModels", "暫保留")},
        {QLatin1String("pending"), QT_TRANSLATE_NOOP("InboxModels", "待確認")},
        {QLatin1String("confirmed"), QT_TRANSLATE_NOOP("InboxModels", "已確認")},
        {QLatin1String("rejected"), QT_TRANSLATE_NOOP("InboxModels", "已婉拒")},
        {QLatin1String("cancelled"), QT_TRANSLATE_NOOP("InboxModels", "已取消")},
        {QLatin1String("expired"), QT_TRANSLATE_NOOP("InboxModels", "已逾期")},
        {QLatin1String("checked_in"), QT_TRANSLATE_NOOP("InboxModels", "已報到")},
        {QLatin1String("completed"), QT_TRANSLATE_NOOP("InboxModels", "已完成")},
        {QLatin1String("no_show"), QT_TRANSLATE_NOOP("InboxModels", "未到")},
    };
    for (const auto &[key, label] : labels)
        if (status == key)
            return tr(label);
    // A status that is not in the table is shown as its raw code, so it stays visible instead of
    // blank.
    return status;
}

UpcomingBooking UpcomingBooking::fromJson(const Json &obj)
{
    UpcomingBooking b;
    b.id = lenientInt(member(obj, "id"));
    b.code = lenientText(member(obj, "code"));
    b.serviceId = lenientInt(member(obj, "service_id"));
    b.serviceName = lenientText(member(obj, "service_name"));
    const Json &resource = member(obj, "resource_id");
    // Only a null resource_id gives way to staff_id. A value of 0 is not null and wins.
    b.resourceId = lenientOptInt(resource.is_null() ? member(obj, "staff_id") : resource);
    b.resourceName = lenientText(member(obj, "resource_name"));
    // The name falls back separately from the id, so each can come from a different pair of keys.
    if (b.resourceName.isEmpty())
        b.resourceName = lenientText(member(obj, "staff_name"));
    b.lineUserId = lenientText(member(obj, "line_user_id"));
    b.customerName = lenientText(member(obj, "customer_name"));
    b.phone = lenientText(member(obj, "phone"));
    b.startAt = lenientTime(member(obj, "start_at"));
    b.endAt = lenientTime(member(obj, "end_at"));
    b.status = lenientText(member(obj, "status"));
    b.note = lenientText(member(obj, "note"));
    b.reason = lenientText(member(obj, "reason"));
    b.source = lenientText(member(obj, "source"));
    b.createdAt = lenientTime(member(obj, "created_at"));
    b.updatedAt = lenientTime(member(obj, "updated_at"));
    b.version = lenientInt(member(obj, "version"));
    b.amount = lenientOptInt(member(obj, "amount"));
    b.customerConfirmedAt = lenientTime(member(obj, "customer_confirmed_at"));
    const Json &fieldList = member(obj, "field_list");
    if (fieldList.is_array()) {
        for (const Json &f : fieldList) {
            // Entries that are not objects or have no value text are skipped, so each stored field
            // has something to show.
            if (!f.is_object())
                continue;
            const QString value = lenientText(member(f, "value_text"));
            if (value.isEmpty())
                continue;
            QString label = lenientText(member(f, "label"));
            // The key stands in for a missing label.
            if (label.isEmpty())
                label = lenientText(member(f, "key"));
            b.fields.append({label, value});
        }
    }
    return b;
}

Json UpcomingBooking::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["code"] = textJson(code);
    j["service_id"] = serviceId;
    j["service_name"] = textJson(serviceName);
    // Written under the staff keys, which fromJson() accepts when the resource keys are absent, so
    // id and name survive a round trip.
    j["staff_id"] = optIntJson(resourceId);
    j["staff_name"] = textJson(resourceName);
    j["line_user_id"] = textJson(lineUserId);
    j["customer_name"] = textJson(customerName);
    j["phone"] = textJson(phone);
    j["start_at"] = epochSecondsJson(startAt);
    j["end_at"] = epochSecondsJson(endAt);
    j["status"] = textJson(status);
    j["note"] = textJson(note);
    j["reason"] = textJson(reason);
    j["source"] = textJson(source);
    j["created_at"] = epochSecondsJson(createdAt);
    j["updated_at"] = epochSecondsJson(updatedAt);
    j["version"] = version;
    j["amount"] = optIntJson(amount);
    return j;
}

// ---- ConversationDetail and the replies ----

ConversationDetail ConversationDetail::fromJson(const Json &obj)
{
    ConversationDetail d;
    // With no usable conversation object this gives one whose id is 0, which the list state's open
    // request takes as nothing to open.
    d.conversation = Conversation::fromJson(jsonObjectOrEmpty(member(obj, "conversation")));
    const Json contact = jsonObjectOrEmpty(member(obj, "contact"));
    // An empty contact is replaced by one made from the conversation, so the detail still has a
    // name, picture and tags.
    d.contact = contact.empty() ? Contact::fromConversation(d.conversation) : Contact::fromJson(contact);
    const Json &bookings = member(obj, "bookings");
    // Stricter than the other fields: null means no bookings, but any other type that is not an
    // array throws, and the caller must be ready for it.
    if (!bookings.is_null() && !bookings.is_array())
        throw RecordFormatError(u"bookings"_s);
    if (bookings.is_array())
        for (const Json &b : bookings)
            d.bookings.append(UpcomingBooking::fromJson(jsonObjectOrEmpty(b)));
    return d;
}

ConversationListReply readConversationList(const Json &reply)
{
    ConversationListReply out;
    for (const Json &item : replyItems(reply))
        out.items.append(Conversation::fromJson(item));
    const Json &cursor = member(reply, "cursor");
    // Left unset unless it is a number; the poll then keeps its old cursor.
    if (cursor.is_number())
        out.cursor = jsonIntegerPart(cursor);
    // Passed on as raw JSON; the list state hands it to its clock.
    out.serverTime = member(reply, "server_time");
    return out;
}

QList<Message> readMessages(const Json &reply)
{
    QList<Message> out;
    for (const Json &item : replyItems(reply))
        out.append(Message::fromJson(item));
    return out;
}

} // namespace tovalia

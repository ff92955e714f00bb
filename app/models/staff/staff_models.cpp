/*
 * Turns the service's staff records into StaffMember values and back, and derives request bodies,
 * recipient lists and texts from them. fromJson fills a member and toJson writes him out; jsonText
 * serialises that object, and both equality and the hash rest on it. updateBody compares a changed
 * member, such as copyWith makes, with the one before the change, so a request carries only the
 * differences. No state is kept between calls, and only sortStaff alters what it is given.
 */
#include "models/staff/staff_models.h"

#include "core/api_exception.h"
#include "core/record_readers.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace tovalia {

namespace {

// An integer as read, a number truncated, true 1 and false 0, a text holding a whole number;
// 0 for anything else.
qint64 readId(const Json &v)
{
    // A boolean is settled first, so readInt sees only the other kinds of value.
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    return readInt(v).value_or(0);
}

// Null keeps "no number" apart from 0 in the JSON text, and so in equality and the hash too.
Json jint(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }

QString tr(const char *text) { return QCoreApplication::translate("StaffMember", text); }

} // namespace

// The fallbacks repeat the member initializers of the struct. Change both together, or a member
// read without a key will differ from a default-built one.
StaffMember StaffMember::fromJson(const Json &obj)
{
    StaffMember m;
    m.id = readId(member(obj, "id"));
    m.lineUserId = lenientText(member(obj, "line_user_id"));
    m.lineName = lenientText(member(obj, "line_name"));
    m.name = lenientText(member(obj, "name"));
    m.pictureUrl = lenientText(member(obj, "picture_url"));
    m.note = lenientText(member(obj, "note"));
    m.active = lenientBool(member(obj, "active"), true);
    m.notifyBooking = lenientBool(member(obj, "notify_booking"), true);
    m.notifyAllBookings = lenientBool(member(obj, "notify_all_bookings"), false);
    m.notifyHandoff = lenientBool(member(obj, "notify_handoff"), false);
    // Read without readId's fallback: an unreadable id has to stay none, because a 0 would count
    // as a linked resource in StaffRecipients.
    m.resourceId = readInt(member(obj, "resource_id"));
    m.resourceName = lenientText(member(obj, "resource_name"));
    m.createdAt = readInt(member(obj, "created_at"));
    m.updatedAt = readInt(member(obj, "updated_at"));
    return m;
}

Json StaffMember::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    // The namespace has to be spelled out, since inside the class the member toJson hides the free
    // function of that name.
    o["line_user_id"] = tovalia::toJson(lineUserId);
    o["line_name"] = tovalia::toJson(lineName);
    o["name"] = tovalia::toJson(name);
    o["picture_url"] = tovalia::toJson(pictureUrl);
    o["note"] = tovalia::toJson(note);
    o["active"] = active;
    o["notify_booking"] = notifyBooking;
    o["notify_all_bookings"] = notifyAllBookings;
    o["notify_handoff"] = notifyHandoff;
    o["resource_id"] = jint(resourceId);
    o["resource_name"] = tovalia::toJson(resourceName);
    o["created_at"] = jint(createdAt);
    o["updated_at"] = jint(updatedAt);
    return o;
}

QByteArray StaffMember::jsonText() const { return dumpJson(toJson()); }

QString StaffMember::label() const
{
    // Blanks alone do not count as a name: "  " falls through to the LINE name, and the trimmed
    // text is what is returned.
    if (const QString n = name.trimmed(); !n.isEmpty())
        return n;
    if (const QString n = lineName.trimmed(); !n.isEmpty())
        return n;
    return tr("員工");
}

StaffMember StaffMember::copyWith(const Changes &c) const
{
    StaffMember m = *this;
    m.name = c.name.value_or(name);
    m.note = c.note.value_or(note);
    m.active = c.active.value_or(active);
    m.notifyBooking = c.notifyBooking.value_or(notifyBooking);
    m.notifyAllBookings = c.notifyAllBookings.value_or(notifyAllBookings);
    m.notifyHandoff = c.notifyHandoff.value_or(notifyHandoff);
    // The field is itself optional, and value_or would need a plain number as its fallback, so
    // none is kept by not assigning.
    if (c.resourceId)
        m.resourceId = c.resourceId;
    m.resourceName = c.resourceName.value_or(resourceName);
    return m;
}

Json StaffMember::createBody(const QString &lineUserId, const QString &name, const QString &note, bool notifyBooking,
                             bool notifyAllBookings, bool notifyHandoff)
{
    Json body = Json::object();
    body["line_user_id"] = tovalia::toJson(lineUserId);
    body["name"] = tovalia::toJson(name.trimmed());
    if (const QString n = note.trimmed(); !n.isEmpty())
        body["note"] = tovalia::toJson(n);
    body["notify_booking"] = notifyBooking;
    body["notify_all_bookings"] = notifyAllBookings;
    body["notify_handoff"] = notifyHandoff;
    return body;
}

// The new text is trimmed but the old one is compared as it stands. With "Amy" before, " Amy "
// sends nothing; with "Amy " before, even an untouched name is sent, as "Amy". A note that was
// cleared goes out as empty text, not as a missing key.
Json StaffMember::updateBody(const StaffMember &before) const
{
    Json body = Json::object();
    if (const QString n = name.trimmed(); n != before.name)
        body["name"] = tovalia::toJson(n);
    if (const QString n = note.trimmed(); n != before.note)
        body["note"] = tovalia::toJson(n);
    if (active != before.active)
        body["active"] = active;
    if (notifyBooking != before.notifyBooking)
        body["notify_booking"] = notifyBooking;
    if (notifyAllBookings != before.notifyAllBookings)
        body["notify_all_bookings"] = notifyAllBookings;
    if (notifyHandoff != before.notifyHandoff)
        body["notify_handoff"] = notifyHandoff;
    return body;
}

// Hashes the same text that operator== compares, so equal members get equal hashes. A field added
// to toJson enters both at once.
size_t qHash(const StaffMember &member, size_t seed) { return qHash(member.jsonText(), seed); }

QList<StaffMember> &sortStaff(QList<StaffMember> &members)
{
    std::sort(members.begin(), members.end(), [](const StaffMember &a, const StaffMember &b) {
        // Ids 1 (inactive), 5 and 3 (both active) come out as 3, 5, 1. Members alike in both
        // respects compare false either way, as std::sort requires.
        if (a.active != b.active)
            return a.active;
        return a.id < b.id;
    });
    return members;
}

StaffRecipients::StaffRecipients(const QList<StaffMember> &members)
{
    // The lists are not exclusive: one active member with all three switches on and a resource is
    // copied into each of them.
    for (const StaffMember &m : members) {
        if (!m.active)
            continue;
        if (m.notifyHandoff)
            handoff.append(m);
        if (m.notifyAllBookings)
            allBookings.append(m);
        if (m.notifyBooking && m.resourceId)
            booking.append(m);
    }
}

int StaffRecipients::bookingRecipientCount() const
{
    // Someone in both lists is one recipient: ids 2 and 5 in one with 5 and 7 in the other give 3.
    // The handoff list plays no part.
    QSet<qint64> ids;
    for (const StaffMember &m : allBookings)
        ids.insert(m.id);
    for (const StaffMember &m : booking)
        ids.insert(m.id);
    return int(ids.size());
}

std::optional<QString> validateStaffName(const std::optional<QString> &value)
{
    const QString name = value.value_or(QString()).trimmed();
    if (name.isEmpty())
        return tr("請輸入員工姓名");
    // Code points are counted, not UTF-16 units: 40 emoji of one code point each pass, although
    // QString::size would report 80.
    if (name.toUcs4().size() > kStaffNameMaxCodePoints)
        return tr("最多 40 個字");
    return std::nullopt;
}

QString shortLineUserId(const QString &lineUserId)
{
    const QList<uint> points = lineUserId.toUcs4();
    // Cutting by code points never splits a surrogate pair. Past 12 points the two ends cannot
    // overlap: 13 points keep 5 and 4, and the middle 4 give way to the ellipsis.
    if (points.size() <= 12)
        return lineUserId;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 5) + u'…' +
           QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + points.size() - 4), 4);
}

QString staffErrorText(const std::exception &failure)
{
    if (auto *api = dynamic_cast<const ApiException *>(&failure)) {
        // Tested ahead of the message, so this text wins even when the server sent its own.
        if (api->code == u"forbidden")
            return tr("你的帳號沒有這個權限");
        // The generic "發生錯誤" is treated like an empty message, which lets the more precise texts
        // by code below take its place.
        if (!api->message.isEmpty() && api->message != u"發生錯誤")
            return api->message;
        if (api->code == u"already_staff")
            return tr("這位已經是員工了。");
        if (api->code == u"contact_not_found")
            return tr("這個 LINE 帳號還沒有傳過訊息給官方帳號，請對方先傳任一訊息。");
        if (api->code == u"staff_linked")
            return tr("這位員工已經連結到其他人員，請先解除那邊的連結。");
        if (api->code == u"not_found")
            return tr("找不到這位員工，可能已被刪除。");
        // Reached with an unlisted code, when the message is either empty or the generic one.
        return api->message;
    }
    if (auto *net = dynamic_cast<const NetworkException *>(&failure))
        return net->message;
    return QString::fromUtf8(failure.what());
}

QString staffErrorText(std::exception_ptr failure)
{
    // An exception_ptr reveals its type only by being rethrown. A null pointer, or something
    // thrown that is not a std::exception, ends at the generic text below.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return staffErrorText(e);
    } catch (...) {
    }
    return tr("發生錯誤");
}

} // namespace tovalia

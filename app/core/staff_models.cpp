/*
 * Turns staff records from JSON into StaffMember and back, and names and orders them for display.
 * Reading also takes numbers sent as text and falls back to defaults, so one bad field does not
 * reject a record. Equality compares the output of toJson(), so a field left out there would not
 * count in comparisons.
 */
#include "core/staff_models.h"

#include "core/record_readers.h"

#include <QCoreApplication>
#include <algorithm>

namespace tovalia {

namespace {

// 0 stands for an id that cannot be read: the text " 42 " gives 42, "4x" gives 0.
qint64 readId(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_number())
        return jsonIntegerPart(v).value_or(0);
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = jsonString(v).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

// Unlike readId(), this gives none for unreadable values, and for booleans too, so a missing
// number stays distinct from a real 0.
std::optional<qint64> readOptionalInt(const Json &v)
{
    if (v.is_number())
        return jsonIntegerPart(v);
    if (v.is_string()) {
        const QString t = jsonString(v).trimmed();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (!t.isEmpty() && ok)
            return n;
    }
    return std::nullopt;
}

Json jtext(const QString &s) { return Json(s.toStdString()); }
// None becomes null, which readOptionalInt() reads back as none.
Json jint(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }

} // namespace

StaffMember StaffMember::fromJson(const Json &obj)
{
    StaffMember m;
    m.id = readId(member(obj, "id"));
    m.lineUserId = lenientText(member(obj, "line_user_id"));
    m.lineName = lenientText(member(obj, "line_name"));
    m.name = lenientText(member(obj, "name"));
    m.pictureUrl = lenientText(member(obj, "picture_url"));
    m.note = lenientText(member(obj, "note"));
    // These fallbacks match the struct's member initialisers; change both together.
    m.active = lenientBool(member(obj, "active"), true);
    m.notifyBooking = lenientBool(member(obj, "notify_booking"), true);
    m.notifyAllBookings = lenientBool(member(obj, "notify_all_bookings"), false);
    m.notifyHandoff = lenientBool(member(obj, "notify_handoff"), false);
    m.resourceId = readOptionalInt(member(obj, "resource_id"));
    m.resourceName = lenientText(member(obj, "resource_name"));
    m.createdAt = readOptionalInt(member(obj, "created_at"));
    m.updatedAt = readOptionalInt(member(obj, "updated_at"));
    return m;
}

Json StaffMember::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["line_user_id"] = jtext(lineUserId);
    o["line_name"] = jtext(lineName);
    o["name"] = jtext(name);
    o["picture_url"] = jtext(pictureUrl);
    o["note"] = jtext(note);
    o["active"] = active;
    o["notify_booking"] = notifyBooking;
    o["notify_all_bookings"] = notifyAllBookings;
    o["notify_handoff"] = notifyHandoff;
    o["resource_id"] = jint(resourceId);
    o["resource_name"] = jtext(resourceName);
    o["created_at"] = jint(createdAt);
    o["updated_at"] = jint(updatedAt);
    return o;
}

QString StaffMember::label() const
{
    if (const QString n = name.trimmed(); !n.isEmpty())
        return n;
    if (const QString n = lineName.trimmed(); !n.isEmpty())
        return n;
    return QCoreApplication::translate("StaffMember", "員工");
}

QList<StaffMember> &sortStaff(QList<StaffMember> &members)
{
    // Members 1 (inactive), 3 and 2 (both active) come out as 2, 3, 1. Equal ids with equal
    // activity have no fixed order, since std::sort is not stable.
    std::sort(members.begin(), members.end(), [](const StaffMember &a, const StaffMember &b) {
        if (a.active != b.active)
            return a.active;
        return a.id < b.id;
    });
    return members;
}

} // namespace tovalia

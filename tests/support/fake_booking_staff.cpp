// The staff routes of FakeBookingService and the link between a member and his booking resource.
#include "fake_booking_service.h"

#include "fake_customer_store.h"

#include "core/record_readers.h"

#include <QDateTime>
#include <map>

using namespace Qt::StringLiterals;

namespace tovalia::test {

namespace {

// A value without an integer part gives `fallback`. Callers pass -1 when comparing ids, so that an
// unlinked record (a null "resource_id") matches no real id.
qint64 intOf(const Json &v, qint64 fallback = 0) { return jsonIntegerPart(v).value_or(fallback); }

// The Taipei date of epoch seconds.
QString taipeiDay(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs + 8 * 3600, Qt::UTC).toString(u"yyyy-MM-dd"_s); }

// Taipei keeps UTC+8 without daylight saving, so shifting the seconds by 28800 and reading them as
// UTC gives the wall clock there: 57600 (16:00 UTC) reads as 00:00, and as the next day in
// taipeiDay.
QString taipeiTime(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs + 8 * 3600, Qt::UTC).toString(u"HH:mm"_s); }

// The list becomes one JSON string holding its own serialised text, so a reader finds text where
// an array is usual.
Json asText(const Json &list) { return Json(dumpJson(list).toStdString()); }

FakeReply forbidden() { return FakeReply::error(403, u"forbidden"_s, u"你的帳號沒有這個權限"_s); }

} // namespace

// The create route checks in a fixed order: the right to change staff, the body's shape, the
// contact, a duplicate, then the name. The first failure is the answer, so a blank name for a LINE
// id already listed gives "already_staff", not the name error.
void FakeBookingService::serveStaff()
{
    route("GET", u"/v1/staff-members"_s, [this](const RecordedRequest &) { return listOf(m_staff); });
    route("POST", u"/v1/staff-members"_s, [this](const RecordedRequest &r) {
        if (staffReadOnly)
            return forbidden();
        if (!r.json || !r.json->is_object())
            return FakeReply::error(400, u"bad_request"_s, u"格式錯誤"_s);
        const Json &body = *r.json;
        const QString lineUserId = jsonString(member(body, "line_user_id"));
        // Trimming serves the blank test only. The id is compared as sent, so " U1" does not match
        // "U1" in `knownContacts` or in the staff list.
        if (lineUserId.trimmed().isEmpty() || (!knownContacts.isEmpty() && !knownContacts.contains(lineUserId)))
            return FakeReply::error(404, u"contact_not_found"_s);
        for (const Json &m : m_staff)
            if (jsonString(member(m, "line_user_id")) == lineUserId)
                return FakeReply::error(409, u"already_staff"_s);
        const QString name = jsonString(member(body, "name")).trimmed();
        if (name.isEmpty())
            return FakeReply::error(400, u"bad_request"_s, u"請輸入員工姓名"_s);
        // The LINE profile as the register last saw it.
        Json profile = Json::object();
        // There is no break, so the last record with this LINE id wins. With no match the profile
        // stays an empty object and the member is still created.
        for (const Json &c : m_register->customers())
            if (jsonString(member(c, "line_user_id")) == lineUserId)
                profile = c;
        // A new member starts active and unlinked whatever the body says; the link is made in
        // linkStaff when a resource is saved. "notify_booking" is on unless the body turns it off,
        // and a "note" that is not text becomes "".
        Json m = {{"line_user_id", member(body, "line_user_id")},
                  {"line_name", toJson(lenientText(member(profile, "display_name")))},
                  {"name", toJson(name)},
                  {"picture_url", toJson(lenientText(member(profile, "picture_url")))},
                  {"note", member(body, "note").is_string() ? member(body, "note") : Json("")},
                  {"active", true},
                  {"notify_booking", lenientBool(member(body, "notify_booking"), true)},
                  {"notify_all_bookings", lenientBool(member(body, "notify_all_bookings"))},
                  {"notify_handoff", lenientBool(member(body, "notify_handoff"))},
                  {"resource_id", nullptr},
                  {"resource_name", ""},
                  {"created_at", m_cloud.nowSecs()},
                  {"updated_at", m_cloud.nowSecs()}};
        const qint64 id = addStaff(m);
        if (!staffItemInReply)
            return FakeReply::ok();
        // Read back from the list, so that the reply shows the record as stored, with the id it
        // was given.
        return FakeReply::ok({{"item", *find(m_staff, id)}});
    });
}

// The handlers capture the id and look the member up on each request, because a pointer into
// `m_staff` would not survive an insertion or removal. The routes stay registered after a DELETE
// and then answer "not_found".
void FakeBookingService::serveStaffMember(qint64 id)
{
    const QString path = u"/v1/staff-members/"_s + QString::number(id);
    route("GET", path + u"/performance"_s, [this, id](const RecordedRequest &r) { return performanceOf(id, r); });
    route("PUT", path, [this, id](const RecordedRequest &r) {
        if (staffReadOnly)
            return forbidden();
        Json *m = find(m_staff, id);
        if (!m)
            return FakeReply::error(404, u"not_found"_s);
        if (!r.json || !r.json->is_object())
            return FakeReply::error(400, u"bad_request"_s, u"格式錯誤"_s);
        // Other members of the body, such as "line_user_id" or "resource_id", are ignored, so a
        // PUT cannot move a link. A key left out keeps its stored value; one sent is copied
        // without a type check.
        static const char *const editable[] = {"name", "note", "active", "notify_booking", "notify_all_bookings",
                                               "notify_handoff"};
        for (const char *key : editable)
            if (r.json->contains(key))
                (*m)[key] = (*r.json)[key];
        (*m)["updated_at"] = m_cloud.nowSecs();
        // The linked resource carries the member's name.
        if (r.json->contains("name"))
            if (Json *resource = find(m_resources, intOf(member(*m, "resource_id"), -1))) {
                (*resource)["name"] = (*r.json)["name"];
                (*m)["resource_name"] = (*r.json)["name"];
            }
        return FakeReply::ok({{"item", *m}});
    });
    route("DELETE", path, [this, id](const RecordedRequest &) {
        if (staffReadOnly)
            return forbidden();
        for (auto it = m_staff.begin(); it != m_staff.end(); ++it)
            if (intOf(member(*it, "id")) == id) {
                // This invalidates `it`, so the handler has to return from inside the loop once
                // the resources are unlinked.
                m_staff.erase(it);
                // The resource stays, unlinked.
                for (Json &resource : m_resources)
                    if (intOf(member(resource, "staff_member_id"), -1) == id)
                        resource["staff_member_id"] = nullptr;
                return FakeReply::ok();
            }
        return FakeReply::error(404, u"not_found"_s);
    });
}

// Works in two passes: it first collects the bookings of the linked resource within the period and
// sorts them, then feeds each one to the totals, to the per-service figures if served, and to the
// listed rows while there is room.
FakeReply FakeBookingService::performanceOf(qint64 memberId, const RecordedRequest &r) const
{
    const Json *m = nullptr;
    for (const Json &s : m_staff)
        if (intOf(member(s, "id")) == memberId)
            m = &s;
    if (!m)
        return FakeReply::error(404, u"not_found"_s);
    const QString from = r.queryValue(u"from"_s);
    const QString to = r.queryValue(u"to"_s);
    // The days are compared as text, which follows the calendar only for the fixed-width
    // yyyy-MM-dd form: "2024-09-30" sorts before "2024-10-05". Both ends are included, so equal
    // days ask for a single day.
    if (from.isEmpty() || to.isEmpty() || to < from)
        return FakeReply::error(400, u"bad_request"_s, u"格式錯誤"_s);
    // Without a link this is empty and no booking is collected. The answer is still a success,
    // with zero totals and empty lists.
    const std::optional<long long> resourceId = jsonIntegerPart(member(*m, "resource_id"));
    Json totals = {{"bookings", 0}, {"served", 0}, {"upcoming", 0}, {"cancelled", 0}, {"no_show", 0},
                   {"minutes", 0}, {"revenue", 0}, {"expected", 0}};
    std::map<qint64, Json> byService; // in service id order
    Json items = Json::array();
    bool truncated = false;
    const auto bump = [&totals](const char *key, qint64 by) { totals[key] = totals[key].get<qint64>() + by; };
    const qint64 now = m_cloud.nowSecs();
    QList<const Json *> rows;
    for (const Json &b : m_bookings) {
        if (!resourceId)
            break;
        // Only the start decides the day: a booking from 23:30 to 00:30 belongs to the first day.
        const QString day = taipeiDay(intOf(member(b, "start_at")));
        if (day < from || day > to || intOf(member(b, "resource_id"), -1) != *resourceId)
            continue;
        rows.append(&b);
    }
    // Earliest first, so a row limit keeps the earliest bookings. Rows with the same start have no
    // guaranteed order between them.
    std::sort(rows.begin(), rows.end(), [](const Json *a, const Json *b) {
        return intOf(member(*a, "start_at")) < intOf(member(*b, "start_at"));
    });
    for (const Json *row : rows) {
        const Json &b = *row;
        const QString status = jsonString(member(b, "status"));
        const qint64 start = intOf(member(b, "start_at"));
        // Whole minutes, rounded down: 3599 seconds count as 59. A missing end, or one before the
        // start, gives 0.
        const qint64 minutes = std::max<qint64>(0, intOf(member(b, "end_at"), start) - start) / 60;
        const qint64 serviceId = intOf(member(b, "service_id"));
        // The catalogue price is only the fallback for a booking without its own "amount": price
        // 500 with quantity 2 gives 1000. A stored amount of 0 is used as it is, and a service no
        // longer in the catalogue gives 0.
        qint64 price = 0;
        for (const Json &s : m_services)
            if (intOf(member(s, "id")) == serviceId)
                price = intOf(member(s, "price")) * intOf(member(b, "quantity"), 1);
        const qint64 amount = intOf(member(b, "amount"), price);
        const bool served = status == u"checked_in" || status == u"completed";
        // The start must lie after now. A confirmed booking that has already begun is neither
        // served nor upcoming and adds to "bookings" alone, so the other counts need not add up to
        // that one.
        const bool upcoming = !served && start > now && (status == u"confirmed" || status == u"pending" || status == u"held");
        bump("bookings", 1);
        if (served) {
            bump("served", 1);
            bump("minutes", minutes);
            bump("revenue", amount);
            Json &stat = byService[serviceId];
            // The map has just created a null entry for the service's first served booking; that
            // booking also supplies the name shown.
            if (stat.is_null())
                stat = {{"service_id", serviceId}, {"name", member(b, "service_name")}, {"count", 0}, {"revenue", 0}};
            stat["count"] = stat["count"].get<qint64>() + 1;
            stat["revenue"] = stat["revenue"].get<qint64>() + amount;
        } else if (upcoming) {
            bump("upcoming", 1);
            bump("expected", amount);
        } else if (status == u"cancelled") {
            bump("cancelled", 1);
        } else if (status == u"no_show") {
            bump("no_show", 1);
        }
        // Checked after the totals, and with `continue` rather than `break`, so the limit shortens
        // only the list: 250 bookings with a limit of 200 give "bookings" 250, 200 rows and
        // "truncated".
        if (qsizetype(items.size()) >= performanceRowLimit) {
            truncated = true;
            continue;
        }
        const Json parts = member(b, "items").is_array() ? member(b, "items") : Json::array();
        // "counted" marks the rows whose amount went into "revenue" or "expected".
        items.push_back({{"id", intOf(member(b, "id"))},
                         {"code", member(b, "code").is_string() ? member(b, "code") : Json("")},
                         {"date", toJson(taipeiDay(start))},
                         {"time", toJson(taipeiTime(start))},
                         {"service_name", member(b, "service_name")},
                         {"items", performanceListsAsText ? asText(parts) : parts},
                         {"customer_name", member(b, "customer_name")},
                         {"status", toJson(status)},
                         {"duration_min", minutes},
                         {"amount", amount},
                         {"counted", served || upcoming},
                         {"quantity", intOf(member(b, "quantity"), 1)}});
    }
    Json services = Json::array();
    for (const auto &entry : byService)
        services.push_back(entry.second);
    FakeReply reply = FakeReply::ok({{"from", toJson(from)},
                                     {"to", toJson(to)},
                                     {"resource_id", resourceId ? Json(*resourceId) : Json()},
                                     {"totals", totals},
                                     {"by_service", performanceListsAsText ? asText(services) : services},
                                     {"items", items},
                                     {"truncated", truncated}});
    // The key is the "from" text exactly as queried. The reply is already built here, so a held
    // answer carries the figures of the moment it was asked for.
    if (const auto held = performanceHeldUntil.constFind(from); held != performanceHeldUntil.cend())
        return reply.heldUntil(*held);
    return reply;
}

// What happens depends on "staff_member_id": left out, the link stays and only a new name is
// passed on; null, the resource loses its member; an id, that member is linked. The refusal comes
// before any change made here, so it leaves the links as they were.
std::optional<FakeReply> FakeBookingService::linkStaff(const Json &resource, qint64 id)
{
    const Json *stored = find(m_resources, id);
    // The saved name wins, then the name already stored, so that linking without a "name" in the
    // body still gives the member the resource's name.
    const Json name = resource.contains("name") ? resource["name"] : stored ? member(*stored, "name") : Json("");
    if (!resource.contains("staff_member_id")) {
        if (resource.contains("name"))
            for (Json &m : m_staff)
                if (intOf(member(m, "resource_id"), -1) == id)
                    m["resource_name"] = name;
        return std::nullopt;
    }
    const std::optional<long long> staffId = jsonIntegerPart(resource["staff_member_id"]);
    // An id that is not on the staff list leaves this null and so acts like an unlink, without an
    // error.
    Json *linked = staffId ? find(m_staff, *staffId) : nullptr;
    if (linked) {
        const std::optional<long long> current = jsonIntegerPart(member(*linked, "resource_id"));
        // Saving the same link again is accepted, and so is a member whose old resource no longer
        // exists; only a link to another existing resource refuses.
        if (current && *current != id && find(m_resources, *current))
            return FakeReply::error(409, u"staff_linked"_s);
    }
    // Keeps a resource to one member: when resource 5 passes from member 2 to member 3, member 2
    // is cleared here before member 3 is set below. `linked` stays valid because the list does not
    // change size.
    for (Json &m : m_staff)
        if (intOf(member(m, "resource_id"), -1) == id && &m != linked) {
            m["resource_id"] = nullptr;
            m["resource_name"] = "";
        }
    if (linked) {
        (*linked)["resource_id"] = id;
        (*linked)["resource_name"] = name;
    }
    return std::nullopt;
}

} // namespace tovalia::test

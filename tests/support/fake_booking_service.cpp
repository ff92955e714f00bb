/*
 * Keeps a shop's catalogue, bookings, schedules, closures and waitlist as JSON in memory and
 * answers the cloud routes from them. The constructor puts up the fixed routes; the add functions
 * store an item under its id and put up the routes of that item's own path, so items must enter
 * through them to be reachable there. Item handlers keep the id and look the item up again at each
 * request, because a list that grows or shrinks moves its elements. Customers live in the customer
 * store, which asks back here for their bookings. Times are kept as epoch seconds, while dates and
 * clock times in requests are Taipei time, a fixed 8 hours ahead of UTC.
 */
#include "fake_booking_service.h"

#include "fake_customer_store.h"
#include "fake_settings_service.h"

#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovalia::test {

namespace {

// The fallback stands in for a missing or non-numeric value, so callers need no check of their
// own.
qint64 intOf(const Json &v, qint64 fallback = 0) { return jsonIntegerPart(v).value_or(fallback); }

Json text(const QString &s) { return Json(s.toStdString()); }

// The Taipei date of epoch seconds.
QString taipeiDay(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs + 8 * 3600, Qt::UTC).toString(u"yyyy-MM-dd"); }

FakeReply badRequest() { return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("格式錯誤")); }

} // namespace

FakeBookingService::FakeBookingService(FakeCloudService &cloud)
    : QObject(&cloud), settings(FakeSettingsService::serve(cloud)->document),
      settingsInReply(FakeSettingsService::serve(cloud)->settingsInReply), m_cloud(cloud),
      m_register(FakeCustomerStore::serve(cloud))
{
    // The customer store keeps the two callbacks below and may outlive this object. The guarded
    // pointer turns null then, and they find no bookings instead of reading freed memory.
    QPointer<FakeBookingService> self(this);
    m_register->moreBookings = [self](qint64 customerId) {
        Json out = Json::array();
        if (self)
            for (const Json &b : self->m_bookings)
                if (intOf(member(b, "customer_id")) == customerId)
                    out.push_back(b);
        return out;
    };
    m_register->dropMoreBookings = [self](qint64 customerId) {
        if (!self)
            return;
        // Builds a new list of the bookings that stay, as erasing inside the loop would upset the
        // iteration.
        Json kept = Json::array();
        for (const Json &b : self->m_bookings)
            if (intOf(member(b, "customer_id")) != customerId)
                kept.push_back(b);
        self->m_bookings = std::move(kept);
    };

    // The sections this back end reads, where the shop's document has none yet.
    const auto seed = [this](const char *name, Json value) {
        if (!settings.contains(name))
            settings[name] = std::move(value);
    };
    seed("booking", Json::object());
    seed("booking_form", {{"fields", Json::array()}});
    seed("review", Json::object());
    seed("shop", {{"name", "示範店"}});

    // The handler holds the address of the list, not its contents, so a reply shows what was added
    // after the route was put up.
    const auto listRoute = [this](const QString &path, const Json *list) {
        route("GET", path, [this, list](const RecordedRequest &) { return listOf(*list); });
    };
    listRoute(QStringLiteral("/v1/services"), &m_services);
    listRoute(QStringLiteral("/v1/resources"), &m_resources);
    listRoute(QStringLiteral("/v1/addons"), &m_addons);
    serveStaff();

    // The handlers keep `kind` as a bare pointer, so it must be a string literal or otherwise
    // outlive them.
    const auto createRoute = [this](const QString &path, Json *list, const char *kind) {
        route("POST", path, [this, list, path, kind](const RecordedRequest &r) {
            if (!r.json || !r.json->is_object())
                return badRequest();
            Json item = *r.json;
            // Dropping a sent id makes add() number the item, so a create request cannot overwrite
            // an existing one.
            item.erase("id");
            // The staff link is made for the id that add() is about to give, so nothing may take a
            // number between the two calls. A refusal returns before the resource is stored.
            if (list == &m_resources)
                if (auto refused = linkStaff(item, m_nextId))
                    return *refused;
            const qint64 id = add(*list, path, kind, item);
            // Looks the item up again because add() stores its own copy, which has the id.
            return FakeReply::ok({{kind, *find(*list, id)}});
        });
    };
    createRoute(QStringLiteral("/v1/services"), &m_services, "service");
    createRoute(QStringLiteral("/v1/resources"), &m_resources, "resource");
    createRoute(QStringLiteral("/v1/addons"), &m_addons, "addon");

    route("GET", QStringLiteral("/v1/bookings"), [this](const RecordedRequest &r) { return bookingsBetween(r); });
    route("POST", QStringLiteral("/v1/bookings"), [this](const RecordedRequest &r) { return createBooking(r); });
    route("GET", QStringLiteral("/v1/bookings/export.csv"),
          [this](const RecordedRequest &) { return FakeReply::raw(csv, 200, "text/csv; charset=utf-8"); });
    // Prices the service alone, without variants, add-ons or staff adjustments. An unknown service
    // is quoted as 60 minutes at 0 rather than refused.
    route("GET", QStringLiteral("/v1/bookings/quote"), [this](const RecordedRequest &r) {
        const Json *service = find(m_services, r.queryValue(QStringLiteral("service_id")).toLongLong());
        const qint64 minutes = service ? intOf(member(*service, "duration_min"), 60) : 60;
        const qint64 price = service ? intOf(member(*service, "price")) : 0;
        const qint64 quantity = std::max<qint64>(1, r.queryValue(QStringLiteral("quantity")).toLongLong());
        return FakeReply::ok({{"duration_min", minutes}, {"unit_price", price}, {"amount", price * quantity}, {"resources", Json::array()}});
    });
    route("GET", QStringLiteral("/v1/availability"), [this](const RecordedRequest &) { return FakeReply::ok({{"slots", freeSlots}}); });
    route("GET", QStringLiteral("/v1/availability/days"), [this](const RecordedRequest &r) {
        Json days = Json::array();
        const QDate from = QDate::fromString(r.queryValue(QStringLiteral("from")), Qt::ISODate);
        const QDate to = QDate::fromString(r.queryValue(QStringLiteral("to")), Qt::ISODate);
        // Both ends count, so from the 1st to the 3rd gives three days, each with the same number
        // of free slots. A missing or unreadable date gives an empty list.
        for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
            days.push_back({{"date", text(d.toString(Qt::ISODate))}, {"count", freeSlots.size()}});
        return FakeReply::ok({{"days", days}});
    });
    route("GET", QStringLiteral("/v1/open-slots"), [this](const RecordedRequest &) { return FakeReply::ok({{"services", openSlots}}); });
    route("GET", QStringLiteral("/v1/schedules"), [this](const RecordedRequest &r) {
        // Owner type and id joined by a colon, such as "resource:7", must be built alike here, in
        // the PUT handler, in setSchedule and in schedule, or a stored schedule is not found.
        const QString key = r.queryValue(QStringLiteral("owner_type")) + u':' + r.queryValue(QStringLiteral("owner_id"));
        const auto it = m_schedules.find(key);
        return FakeReply::ok({{"items", it == m_schedules.end() ? Json::array() : it->second}});
    });
    route("PUT", QStringLiteral("/v1/schedules"), [this](const RecordedRequest &r) {
        if (!r.json || !r.json->is_object())
            return badRequest();
        const QString key = jsonString(member(*r.json, "owner_type")) + u':' + QString::number(intOf(member(*r.json, "owner_id")));
        // The new list replaces the old one whole; a body without a list clears the schedule.
        m_schedules[key] = member(*r.json, "items").is_array() ? member(*r.json, "items") : Json::array();
        return FakeReply::ok({{"items", m_schedules[key]}});
    });
    route("GET", QStringLiteral("/v1/closures"), [this](const RecordedRequest &r) {
        const QString from = r.queryValue(QStringLiteral("from"));
        const QString to = r.queryValue(QStringLiteral("to"));
        Json items = Json::array();
        for (const Json &c : m_closures) {
            const QString date = jsonString(member(c, "date"));
            // Comparing as text works because year, month and day stand in that order with fixed
            // widths. An empty bound leaves that side open.
            if ((from.isEmpty() || date >= from) && (to.isEmpty() || date <= to))
                items.push_back(c);
        }
        return FakeReply::ok({{"items", items}});
    });
    route("POST", QStringLiteral("/v1/closures"), [this](const RecordedRequest &r) {
        if (!r.json || !r.json->is_object())
            return badRequest();
        const Json &body = *r.json;
        QDate day = QDate::fromString(jsonString(member(body, "date_from")), Qt::ISODate);
        QDate last = QDate::fromString(jsonString(member(body, "date_to")), Qt::ISODate);
        // Without a readable "date_from" the single "date" serves as both ends, and "date_to" is
        // ignored.
        if (!day.isValid())
            day = last = QDate::fromString(jsonString(member(body, "date")), Qt::ISODate);
        // A range with a valid start but no valid end is refused, not taken as one day.
        if (!day.isValid() || !last.isValid() || last < day)
            return badRequest();
        // Must come before the loop, which moves `day` past the last day.
        const qint64 affected = affectedBookings(day, last, body);
        Json items = Json::array();
        // A range is stored as one closure per day, each with its own id, so single days can be
        // deleted later.
        for (; day <= last; day = day.addDays(1)) {
            Json c = {{"date", text(day.toString(Qt::ISODate))}};
            for (const char *key : {"start", "end", "resource_id", "note"})
                if (body.contains(key))
                    c[key] = body[key];
            // The found item is copied into the reply at once, since the next addClosure may move
            // the list's elements.
            items.push_back(*find(m_closures, addClosure(c)));
        }
        return FakeReply::ok({{"items", items}, {"affected_bookings", affected}});
    });
    route("GET", QStringLiteral("/v1/waitlist"), [this](const RecordedRequest &r) {
        const QString status = r.queryValue(QStringLiteral("status"));
        Json items = Json::array();
        for (const Json &e : m_waitlist)
            if (status.isEmpty() || jsonString(member(e, "status")) == status)
                items.push_back(e);
        return FakeReply::ok({{"items", items}});
    });
}

// The method, one space and the path form the key under which the cloud service looks up a
// handler.
void FakeBookingService::route(const char *method, const QString &path, Handler handler)
{
    m_cloud.on(QString::fromLatin1(method) + u' ' + path, std::move(handler));
}

// The pointer holds until the list next gains or loses an item; null means the id is unknown.
Json *FakeBookingService::find(Json &list, qint64 id)
{
    for (Json &item : list)
        if (intOf(member(item, "id")) == id)
            return &item;
    return nullptr;
}

// Gives a copy that later requests do not change, or a null value for an unknown id.
Json FakeBookingService::booking(qint64 id) const
{
    for (const Json &b : m_bookings)
        if (intOf(member(b, "id")) == id)
            return b;
    return Json();
}

FakeReply FakeBookingService::listOf(const Json &list) const { return FakeReply::ok({{"items", list}}); }

// Stores `item` under its own positive id, or under the next number if it has none. An id already
// in the list has its item replaced whole, not merged.
qint64 FakeBookingService::add(Json &list, const QString &base, const char *kind, Json item)
{
    qint64 id = intOf(member(item, "id"));
    if (id <= 0)
        id = m_nextId;
    // The lists share this counter, which never goes back: at 3, an item with id 10 moves it to
    // 11, and a later one with id 4 leaves it there.
    m_nextId = std::max(m_nextId, id + 1);
    item["id"] = id;
    if (Json *existing = find(list, id))
        *existing = item;
    else
        list.push_back(item);
    // Bookings and staff pass an empty base because they put up routes of their own.
    if (!base.isEmpty())
        serveItem(&list, base, kind, id);
    return id;
}

void FakeBookingService::serveItem(Json *list, const QString &base, const char *kind, qint64 id)
{
    const QString path = base + u'/' + QString::number(id);
    const bool catalogue = base == u"/v1/services"_s || base == u"/v1/resources"_s;
    // Just services and resources are guarded by bookings, so the value for other lists is not
    // used.
    const char *owner = base == u"/v1/services"_s ? "service_id" : "resource_id";
    route("DELETE", path, [this, list, id, catalogue, owner](const RecordedRequest &) {
        if (catalogue && hasBookingsFromToday(owner, id))
            return FakeReply::error(409, QStringLiteral("in_use"), QStringLiteral("還有未完成的預約，無法刪除"));
        for (auto it = list->begin(); it != list->end(); ++it)
            if (intOf(member(*it, "id")) == id) {
                // Erasing makes the iterator invalid, so the handler must return without going on
                // with the loop.
                list->erase(it);
                return FakeReply::ok();
            }
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
    });
    // Closures and waitlist entries pass no `kind`: they can be deleted by path but not edited
    // with PUT.
    if (kind == nullptr)
        return;
    route("PUT", path, [this, list, id, kind](const RecordedRequest &r) {
        Json *item = find(*list, id);
        if (!item)
            return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
        if (!r.json || !r.json->is_object())
            return badRequest();
        // Runs before the merge, so a refused staff link leaves the resource's fields as they
        // were.
        if (list == &m_resources)
            if (auto refused = linkStaff(*r.json, id))
                return *refused;
        // Merges by top-level member: those not sent stay, a nested object is replaced whole, and
        // the id cannot change.
        for (auto it = r.json->begin(); it != r.json->end(); ++it)
            if (it.key() != "id")
                (*item)[it.key()] = it.value();
        return FakeReply::ok({{kind, *item}});
    });
}

bool FakeBookingService::hasBookingsFromToday(const char *owner, qint64 id) const
{
    // From the start of today in Taipei, as the cloud service counts a booking still to come.
    const qint64 now = m_cloud.nowSecs();
    // Shifts to Taipei time to find the seconds since midnight there. With now = 100000, (100000 +
    // 28800) % 86400 is 42400, so today began at 57600.
    const qint64 todayStart = now - (now + 8 * 3600) % 86400;
    for (const Json &b : m_bookings) {
        static const QStringList occupying{u"held"_s, u"pending"_s, u"confirmed"_s, u"checked_in"_s, u"completed"_s};
        // A booking that ended earlier today still blocks the deletion, even when completed. One
        // without an end time reads as 0 and does not.
        if (!occupying.contains(jsonString(member(b, "status"))) || intOf(member(b, "end_at")) < todayStart)
            continue;
        if (intOf(member(b, owner)) == id)
            return true;
        // A booking can hold further resources besides its main one, and each of them counts as in
        // use.
        if (std::string_view(owner) == "resource_id")
            for (const Json &r : member(b, "resource_ids").is_array() ? member(b, "resource_ids") : Json::array())
                if (intOf(r) == id)
                    return true;
    }
    return false;
}

qint64 FakeBookingService::addService(Json service)
{
    if (!service.contains("sort"))
        service["sort"] = 0;
    return add(m_services, QStringLiteral("/v1/services"), "service", std::move(service));
}

qint64 FakeBookingService::addResource(Json resource) { return add(m_resources, QStringLiteral("/v1/resources"), "resource", std::move(resource)); }
qint64 FakeBookingService::addAddon(Json addon) { return add(m_addons, QStringLiteral("/v1/addons"), "addon", std::move(addon)); }
// The empty base and missing kind keep add() from putting up item routes; serveStaffMember does
// that once the id is known.
qint64 FakeBookingService::addStaff(Json member)
{
    const qint64 id = add(m_staff, QString(), nullptr, std::move(member));
    serveStaffMember(id);
    return id;
}
qint64 FakeBookingService::addClosure(Json closure) { return add(m_closures, QStringLiteral("/v1/closures"), nullptr, std::move(closure)); }

qint64 FakeBookingService::addCustomer(Json customer) { return m_register->addCustomer(std::move(customer)); }

Json FakeBookingService::customers() const { return m_register->customers(); }

qint64 FakeBookingService::addWaitlist(Json entry)
{
    if (!entry.contains("status"))
        entry["status"] = "waiting";
    const qint64 id = add(m_waitlist, QStringLiteral("/v1/waitlist"), nullptr, std::move(entry));
    // The notify route is put up here because serveItem knows just deletion and editing.
    route("POST", QStringLiteral("/v1/waitlist/") + QString::number(id) + QStringLiteral("/notify"),
          [this, id](const RecordedRequest &) {
              Json *e = find(m_waitlist, id);
              // The entry may have been deleted since, while its route is still there.
              if (!e)
                  return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
              (*e)["status"] = "notified";
              (*e)["notified_at"] = m_cloud.nowSecs();
              // Lists the times free at the moment of the request, so a test can change
              // `freeSlots` between two notifications.
              Json times = Json::array();
              for (const Json &slot : freeSlots)
                  times.push_back(member(slot, "time"));
              return FakeReply::ok({{"sent", true}, {"slots", times}});
          });
    return id;
}

void FakeBookingService::setSchedule(const QString &ownerType, qint64 ownerId, Json items)
{
    m_schedules[ownerType + u':' + QString::number(ownerId)] = std::move(items);
}

// An owner without a schedule gives an empty list, the same as one whose schedule was cleared.
Json FakeBookingService::schedule(const QString &ownerType, qint64 ownerId) const
{
    const auto it = m_schedules.find(ownerType + u':' + QString::number(ownerId));
    return it == m_schedules.end() ? Json::array() : it->second;
}

// Fills in what the handlers rely on: a status for the filters, and a version for PATCH to count
// up from.
qint64 FakeBookingService::addBooking(Json booking)
{
    if (!booking.contains("status"))
        booking["status"] = "confirmed";
    if (!booking.contains("version"))
        booking["version"] = 1;
    const qint64 id = add(m_bookings, QString(), nullptr, std::move(booking));
    serveBooking(id);
    return id;
}

// Changes the booking behind the API's back: the version stays the same, and an unknown id is
// ignored.
void FakeBookingService::setBookingStatus(qint64 id, const QString &status)
{
    if (Json *b = find(m_bookings, id))
        (*b)["status"] = status.toStdString();
}

void FakeBookingService::serveBooking(qint64 id)
{
    const QString path = QStringLiteral("/v1/bookings/") + QString::number(id);
    route("GET", path, [this, id](const RecordedRequest &) { return FakeReply::ok({{"booking", *find(m_bookings, id)}}); });
    route("PATCH", path, [this, id](const RecordedRequest &r) {
        Json *b = find(m_bookings, id);
        if (!r.json || !r.json->is_object())
            return badRequest();
        // The merge comes before the version is raised, so a version in the body becomes the base:
        // 3 sent gives 4 stored, whatever was there before.
        for (auto it = r.json->begin(); it != r.json->end(); ++it)
            (*b)[it.key()] = it.value();
        (*b)["version"] = intOf(member(*b, "version")) + 1;
        return FakeReply::ok({{"booking", *b}});
    });
    route("POST", path + QStringLiteral("/reschedule"), [this, id](const RecordedRequest &r) {
        Json *b = find(m_bookings, id);
        if (!r.json || !r.json->is_object())
            return badRequest();
        // The clock time is read as if it were UTC, and the 8 hours are taken off when it is
        // stored: 10:00 in Taipei becomes 02:00 UTC.
        const QDateTime start = QDateTime::fromString(jsonString(member(*r.json, "date")) + u'T' +
                                                          jsonString(member(*r.json, "time")) + QStringLiteral(":00Z"),
                                                      Qt::ISODate);
        if (!start.isValid())
            return badRequest();
        // Taken before the times are overwritten, so that the booking keeps its length at the new
        // start.
        const qint64 length = intOf(member(*b, "end_at")) - intOf(member(*b, "start_at"));
        (*b)["start_at"] = start.toSecsSinceEpoch() - 8 * 3600;
        (*b)["end_at"] = start.toSecsSinceEpoch() - 8 * 3600 + length;
        // Without a resource in the request the booking stays with its present one. Neither
        // overlaps nor the version are looked at here.
        if (r.json->contains("resource_id"))
            (*b)["resource_id"] = (*r.json)["resource_id"];
        return FakeReply::ok({{"booking", *b}});
    });
}

// Counts the bookings a closure would hit, judged by the Taipei day on which they start; one that
// began the evening before and runs past midnight is not counted.
qint64 FakeBookingService::affectedBookings(const QDate &first, const QDate &last, const Json &closure) const
{
    const auto minutes = [](const Json &v) -> std::optional<qint64> {
        const QTime t = QTime::fromString(jsonString(v), u"HH:mm");
        return t.isValid() ? std::optional<qint64>(t.hour() * 60 + t.minute()) : std::nullopt;
    };
    // A range ending at 24:00 does not read as a time.
    const auto endOf = [&minutes](const Json &v) { return jsonString(v) == u"24:00" ? std::optional<qint64>(1440) : minutes(v); };
    // The hours narrow the closure only when both can be read; otherwise it covers whole days.
    const std::optional<qint64> from = minutes(member(closure, "start"));
    const std::optional<qint64> to = endOf(member(closure, "end"));
    const Json resource = member(closure, "resource_id");
    qint64 count = 0;
    for (const Json &b : m_bookings) {
        const QString status = jsonString(member(b, "status"));
        if (status == u"cancelled" || status == u"rejected" || status == u"expired")
            continue;
        // A closure without a resource concerns the whole shop. With one, a booking that has no
        // resource reads as -1 and so does not match an ordinary id.
        if (!resource.is_null() && intOf(member(b, "resource_id"), -1) != intOf(resource))
            continue;
        const qint64 startAt = intOf(member(b, "start_at"));
        // Adding 8 hours and reading the result as UTC gives the Taipei date and clock time
        // without a time zone database.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(startAt + 8 * 3600, Qt::UTC);
        if (start.date() < first || start.date() > last)
            continue;
        if (from && to) {
            const qint64 s = start.time().hour() * 60 + start.time().minute();
            const qint64 e = s + std::max<qint64>(0, intOf(member(b, "end_at"), startAt) - startAt) / 60;
            // Touching ends do not overlap: for a closure from 720 to 780, a booking from 690 to
            // 720 is left out and one from 750 counts. A booking without length is taken as one
            // minute, so one starting exactly at 720 counts too.
            if (!(s < *to && *from < std::max(e, s + 1)))
                continue;
        }
        ++count;
    }
    return count;
}

FakeReply FakeBookingService::bookingsBetween(const RecordedRequest &r) const
{
    const QString from = r.queryValue(QStringLiteral("from"));
    const QString to = r.queryValue(QStringLiteral("to"));
    const QString status = r.queryValue(QStringLiteral("status"));
    Json items = Json::array();
    for (const Json &b : m_bookings) {
        // Filters by the Taipei day of the start, so a booking at 01:00 there belongs to that day
        // although UTC is still on the day before. Both bounds are inclusive.
        const QString day = taipeiDay(intOf(member(b, "start_at")));
        if ((!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
            continue;
        if (!status.isEmpty() && jsonString(member(b, "status")) != status)
            continue;
        items.push_back(b);
    }
    return FakeReply::ok({{"items", items}});
}

FakeReply FakeBookingService::createBooking(const RecordedRequest &r)
{
    if (!r.json || !r.json->is_object())
        return badRequest();
    const Json &body = *r.json;
    const QString key = jsonString(member(body, "request_key"));
    // A repeated request gets the booking it made the first time, in its present state. This must
    // precede the overlap check, where the repeat would collide with its own booking.
    if (!key.isEmpty() && m_requestKeys.contains(key))
        return FakeReply::ok({{"booking", booking(m_requestKeys.value(key))}});
    const qint64 serviceId = intOf(member(body, "service_id"));
    const Json *service = find(m_services, serviceId);
    if (!service)
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到服務"));
    const QDateTime start = QDateTime::fromString(jsonString(member(body, "date")) + u'T' + jsonString(member(body, "time")) + QStringLiteral(":00Z"),
                                                  Qt::ISODate);
    if (!start.isValid())
        return badRequest();
    const qint64 startAt = start.toSecsSinceEpoch() - 8 * 3600;
    // The length comes from the service alone, in minutes turned into seconds: 60 minutes add
    // 3600.
    const qint64 endAt = startAt + intOf(member(*service, "duration_min"), 60) * 60;
    const Json resourceId = member(body, "resource_id");
    for (const Json &b : m_bookings) {
        const QString status = jsonString(member(b, "status"));
        if (status == u"cancelled" || status == u"rejected" || status == u"expired")
            continue;
        // Back-to-back bookings are allowed: with 10:00 to 11:00 taken, 11:00 is free and 10:30 is
        // refused. Without a resource nothing can collide, and the ids are compared as JSON
        // values, so the text "5" does not match the number 5.
        if (!resourceId.is_null() && member(b, "resource_id") == resourceId && intOf(member(b, "start_at")) < endAt &&
            startAt < intOf(member(b, "end_at")))
            return FakeReply::error(409, QStringLiteral("slot_taken"), QStringLiteral("這個時段已經被預約了"));
    }
    Json b = {{"service_id", serviceId},
              {"service_name", member(*service, "name")},
              {"resource_id", resourceId},
              {"quantity", intOf(member(body, "quantity"), 1)},
              {"customer_name", member(body, "customer_name")},
              {"phone", member(body, "phone")},
              {"start_at", startAt},
              {"end_at", endAt},
              {"status", "confirmed"},
              {"note", body.contains("note") ? body["note"] : Json("")},
              {"source", "admin"},
              {"created_at", m_cloud.nowSecs()},
              {"fields", body.contains("fields") ? body["fields"] : Json::object()}};
    // Set just when sent, so a booking without a customer has no such member rather than a null
    // one.
    if (body.contains("customer_id"))
        b["customer_id"] = body["customer_id"];
    const qint64 id = addBooking(b);
    // Remembered after the booking exists, so a refused request can be sent again with the same
    // key.
    if (!key.isEmpty())
        m_requestKeys.insert(key, id);
    // Reads the stored booking back because `b` lacks the id and version that were added on the
    // way in.
    return FakeReply::ok({{"booking", booking(id)}});
}

} // namespace tovalia::test

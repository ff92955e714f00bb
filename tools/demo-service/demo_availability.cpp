/*
 * Works out when the demo shop can be booked and answers the availability routes from that. Each
 * request reads the fake booking service into an AvailabilityShop snapshot, and freeSlots does the
 * main work: it narrows a day's opening hours by schedules, buffers and closures, lays out start
 * times and drops those that existing bookings fill. The counts per day and the list of open
 * services are built on top of it. Times of day are minutes from Taipei midnight and become epoch
 * seconds when compared with bookings or the current time. Ranges are half-open, so one may begin
 * where another ends.
 */
#include "demo_availability.h"
#include "models/booking/schedule_models.h"

#include "fake_booking_service.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <algorithm>

namespace tovalia::demo {

namespace {

using test::FakeReply;
using test::RecordedRequest;
using Ranges = QList<TimeRange>;

constexpr qint64 kTaipeiOffset = 8 * 3600;
constexpr qint64 kMostDays = 400;

// Shifts the instant and then reads it as UTC, so the machine's time zone has no part in it. 16:00
// UTC plus eight hours is midnight, already the next Taipei day.
QDate taipeiDate(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs + kTaipeiOffset, Qt::UTC).date(); }

// Epoch seconds of 00:00 of a Taipei day.
qint64 dayStartSecs(const QDate &day) { return QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - kTaipeiOffset; }

// Midnight UTC as a mere carrier of the date for resolve(); as an instant it is eight hours later
// than dayStartSecs of the same day.
QDateTime asDate(const QDate &day) { return QDateTime(day, QTime(0, 0), Qt::UTC); }

template <typename T>
const T *byId(const QList<T> &list, qint64 id)
{
    for (const T &item : list)
        if (item.id == id)
            return &item;
    return nullptr;
}

Ranges intersect(const Ranges &a, const Ranges &b)
{
    Ranges out;
    for (const TimeRange &x : a)
        for (const TimeRange &y : b) {
            // 540–720 with 600–1080 gives 600–720; ranges that only touch come out empty and are
            // dropped.
            const TimeRange r{std::max(x.start, y.start), std::min(x.end, y.end)};
            if (r.start < r.end)
                out.append(r);
        }
    std::sort(out.begin(), out.end(), [](const TimeRange &x, const TimeRange &y) { return x.start < y.start; });
    return out;
}

// Cutting 720–780 out of 540–1080 leaves 540–720 and 780–1080; a range wholly inside the cut
// leaves nothing.
Ranges subtract(const Ranges &ranges, const TimeRange &cut)
{
    Ranges out;
    for (const TimeRange &r : ranges) {
        if (cut.end <= r.start || r.end <= cut.start) {
            out.append(r);
            continue;
        }
        if (r.start < cut.start)
            out.append({r.start, cut.start});
        if (cut.end < r.end)
            out.append({cut.end, r.end});
    }
    return out;
}

// The whole stay must lie in one range. Neighbouring ranges are not joined: with 540–720 and
// 720–1080, a stay of 700–760 does not fit.
bool fits(const Ranges &ranges, qint64 start, qint64 end)
{
    return std::any_of(ranges.begin(), ranges.end(), [&](const TimeRange &r) { return r.start <= start && end <= r.end; });
}

// The opening ranges a schedule gives a day: none when it closes the day or has nothing for it.
std::optional<Ranges> openOn(const ScheduleDraft &schedule, const QDate &day)
{
    const auto [kind, ranges] = schedule.resolve(asDate(day));
    // Callers treat no value as closed all day, and shopRanges relies on a returned list having at
    // least one range.
    if (kind == DayScheduleKind::none || kind == DayScheduleKind::closed || ranges.isEmpty())
        return std::nullopt;
    return ranges;
}

// The closures of a day for the shop (`resourceId` none) or for one resource: none when one of
// them takes the whole day, else the ranges the closed hours leave.
std::optional<Ranges> lessClosures(Ranges ranges, const QList<Closure> &closures, const QDate &day,
                                   std::optional<qint64> resourceId)
{
    for (const Closure &c : closures) {
        const auto date = c.day();
        // Optional ids compare equal when both are empty, so a shop closure never matches a
        // resource's id, nor the reverse. A closure without a valid day is skipped.
        if (!date || date->date() != day || c.resourceId != resourceId)
            continue;
        const auto start = c.start ? parseHm(*c.start) : std::nullopt;
        const auto end = c.end ? parseHm(*c.end) : std::nullopt;
        // A missing or unreadable start or end makes the closure take the whole day.
        if (!start || !end)
            return std::nullopt;
        ranges = subtract(ranges, {*start, *end});
    }
    return ranges;
}

// The shop's bookable ranges of a day: its opening hours, the first start moved by the opening
// buffer and the last end by the closing buffer, less the shop's closures.
std::optional<Ranges> shopRanges(const AvailabilityShop &shop, const QDate &day)
{
    std::optional<Ranges> open = openOn(shop.shopHours, day);
    if (!open)
        return std::nullopt;
    Ranges ranges = *open;
    // Only the outer edges move. With 09:00–12:00 and 13:00–18:00, an opening buffer of 30 and a
    // closing one of 60 give 09:30–12:00 and 13:00–17:00, and the midday gap stays as it is. A
    // range that a buffer uses up is removed before the closures are cut.
    ranges.first().start += int(std::clamp<qint64>(shop.settings.openOffsetMin, 0, 1440));
    ranges.last().end -= int(std::clamp<qint64>(shop.settings.closeOffsetMin, 0, 1440));
    ranges.removeIf([](const TimeRange &r) { return r.start >= r.end; });
    return lessClosures(ranges, shop.closures, day, std::nullopt);
}

// Whether the booking takes a place at some moment of [from, to) (epoch seconds).
bool occupiesDuring(const Booking &b, qint64 from, qint64 to)
{
    return BookingStatus::isOccupying(b.status) && b.startAt.toSecsSinceEpoch() < to && from < b.endAt.toSecsSinceEpoch();
}

// Whether the service can be booked on that day at all.
bool bookableDay(const AvailabilityShop &shop, const Service &service, const QDate &day, qint64 nowSecs)
{
    const QDate today = taipeiDate(nowSecs);
    const qint64 daysAhead = service.maxDaysAhead.value_or(shop.settings.maxDaysAhead);
    // The last day counts: with maxDaysAhead 30, today + 30 can be booked and today + 31 cannot.
    // Today is the Taipei date.
    if (day < today || today.daysTo(day) > daysAhead)
        return false;
    const auto windowFrom = service.windowFrom ? parseYmd(*service.windowFrom) : std::nullopt;
    const auto windowTo = service.windowTo ? parseYmd(*service.windowTo) : std::nullopt;
    // Both window days are included; an end that is missing or cannot be read sets no limit.
    return !(windowFrom && day < windowFrom->date()) && !(windowTo && day > windowTo->date());
}

} // namespace

// Copies the back end's lists into one value, so a calculation works on an unchanging state. Hours
// of resources and services are stored only if they have some of their own; a missing entry means
// the shop's hours apply unaltered.
AvailabilityShop AvailabilityShop::of(const test::FakeBookingService &backEnd)
{
    AvailabilityShop shop;
    for (const Json &s : asJsonList(backEnd.services()))
        shop.services.append(Service::fromJson(s));
    for (const Json &r : asJsonList(backEnd.resources()))
        shop.resources.append(Resource::fromJson(r));
    for (const Json &a : asJsonList(backEnd.addons()))
        shop.addons.append(Addon::fromJson(a));
    shop.settings = BookingSettings::fromJson(member(backEnd.settings, "booking"));
    shop.shopHours = ScheduleDraft::fromItems(ScheduleItem::listFrom(backEnd.schedule(QStringLiteral("shop"), 0)));
    for (const Resource &r : shop.resources) {
        const ScheduleDraft own = ScheduleDraft::fromItems(ScheduleItem::listFrom(backEnd.schedule(QStringLiteral("resource"), r.id.value_or(0))));
        if (r.id && !own.isEmpty())
            shop.resourceHours.insert(*r.id, own);
    }
    for (const Service &s : shop.services) {
        const ScheduleDraft own = ScheduleDraft::fromItems(ScheduleItem::listFrom(backEnd.schedule(QStringLiteral("service"), s.id.value_or(0))));
        if (s.id && !own.isEmpty())
            shop.serviceHours.insert(*s.id, own);
    }
    for (const Json &c : asJsonList(backEnd.closures()))
        shop.closures.append(Closure::fromJson(c));
    for (const Json &b : asJsonList(backEnd.bookings()))
        shop.bookings.append(Booking::fromJson(b));
    // Bookings can refer to a service no longer in the list. Each such id gets one entry in
    // retired, with the name and length of the first booking found for it, so that serviceOf still
    // finds it: a booking of 14:00–15:30 gives 90 minutes.
    for (const Booking &b : shop.bookings) {
        if (byId(shop.services, b.serviceId) || byId(shop.retired, b.serviceId))
            continue;
        Service gone;
        gone.id = b.serviceId;
        gone.name = b.serviceName;
        gone.durationMin = std::clamp<qint64>(b.startAt.secsTo(b.endAt) / 60, 5, 1440);
        shop.retired.append(gone);
    }
    return shop;
}

const Service *serviceOf(const AvailabilityShop &shop, qint64 id)
{
    const Service *service = byId(shop.services, id);
    return service ? service : byId(shop.retired, id);
}

// Narrows the shop's ranges by the service's hours, lists possible starts, then goes one of two
// ways: a service without resources counts the places taken in the service itself, the others look
// for resources that are free. An unmet precondition gives an empty list, not an error, so the
// routes check for an unknown service themselves.
QList<AvailabilitySlot> freeSlots(const AvailabilityShop &shop, const AvailabilityAsk &ask, const QDate &day,
                                  qint64 nowSecs)
{
    const Service *service = serviceOf(shop, ask.serviceId);
    if (!service || !service->active || !day.isValid() || ask.quantity < 1
        || ask.quantity > std::max<qint64>(service->maxQuantity, 1) || !bookableDay(shop, *service, day, nowSecs))
        return {};
    std::optional<Ranges> open = shopRanges(shop, day);
    // A service's own hours can only narrow the shop's, never extend them; own hours with nothing
    // for this day close it.
    if (open && shop.serviceHours.contains(ask.serviceId)) {
        const std::optional<Ranges> own = openOn(shop.serviceHours[ask.serviceId], day);
        open = own ? std::optional<Ranges>(intersect(*open, *own)) : std::nullopt;
    }
    if (!open || open->isEmpty())
        return {};

    std::optional<ServiceVariant> variant;
    // Testing ask.variantId first keeps a variant without an id from matching an ask without one.
    // An unknown id leaves the length without a variant.
    for (const ServiceVariant &v : service->variants)
        if (ask.variantId && v.id == ask.variantId)
            variant = v;
    QList<Addon> addons;
    for (qint64 id : ask.addonIds)
        if (const Addon *addon = byId(shop.addons, id))
            addons.append(*addon);
    // The length depends on the resource through staffAdjust, so the same start may fit with one
    // resource and not with another.
    const auto minutesWith = [&](std::optional<qint64> resourceId) {
        std::optional<StaffAdjust> adjust;
        if (resourceId && service->staffAdjust.contains(*resourceId))
            adjust = service->staffAdjust.value(*resourceId);
        return estimateCombo(service->durationMin, service->price, adjust, variant, addons).minutes;
    };

    const qint64 dayStart = dayStartSecs(day);
    const qint64 earliest = nowSecs + std::max<qint64>(0, service->minNoticeMinutes.value_or(shop.settings.minNoticeMinutes)) * 60;
    const qint64 before = std::max<qint64>(0, service->bufferBefore) * 60;
    const qint64 after = std::max<qint64>(0, service->bufferAfter) * 60;
    // At least 5 minutes; a step of zero or less would keep the loop below from ending.
    const qint64 interval = std::max<qint64>(5, service->slotIntervalMin);
    QList<qint64> starts; // minutes of the day: every interval from each range's start
    for (const TimeRange &r : *open)
        for (qint64 t = r.start; t < r.end; t += interval)
            if (dayStart + t * 60 >= earliest && !starts.contains(t))
                starts.append(t);
    std::sort(starts.begin(), starts.end());

    QList<AvailabilitySlot> found;
    if (service->resourceMode == ResourceMode::none) {
        const qint64 minutes = minutesWith(std::nullopt);
        for (qint64 t : starts) {
            if (!fits(*open, t, t + minutes))
                continue;
            const qint64 from = dayStart + t * 60;
            qint64 taken = 0;
            // The service's buffers widen the time looked at: 60 minutes at 10:00 with 10 before
            // and 15 after checks 09:50–11:15. The quantities of all bookings in it add up, even
            // of those that do not overlap each other.
            for (const Booking &b : shop.bookings)
                if (b.serviceId == ask.serviceId && occupiesDuring(b, from - before, from + minutes * 60 + after))
                    taken += std::max<qint64>(b.quantity, 1);
            const qint64 left = std::max<qint64>(service->capacity, 1) - taken;
            if (left >= ask.quantity)
                found.append({hm(t), {}, left});
        }
        return found;
    }

    // Each resource that may serve the combination, with the ranges it is there and its length.
    struct Candidate {
        qint64 id;
        qint64 capacity;
        Ranges ranges;
        qint64 minutes;
    };
    QList<Candidate> candidates;
    for (qint64 id : service->resourceIds) {
        const Resource *resource = byId(shop.resources, id);
        if (!resource || !resource->active || (ask.resourceId && *ask.resourceId != id))
            continue;
        // An add-on without resources goes with all of them; otherwise each chosen add-on has to
        // list this id.
        if (std::any_of(addons.begin(), addons.end(),
                        [id](const Addon &a) { return !a.resourceIds.isEmpty() && !a.resourceIds.contains(id); }))
            continue;
        // The resource's own hours narrow the shared ranges first, then its own closures cut them;
        // the shop's closures are already taken out of open.
        std::optional<Ranges> ranges = *open;
        if (shop.resourceHours.contains(id)) {
            const std::optional<Ranges> own = openOn(shop.resourceHours[id], day);
            ranges = own ? std::optional<Ranges>(intersect(*ranges, *own)) : std::nullopt;
        }
        if (ranges)
            ranges = lessClosures(*ranges, shop.closures, day, id);
        if (ranges && !ranges->isEmpty())
            candidates.append({id, std::max<qint64>(resource->capacity, 1), *ranges, minutesWith(id)});
    }
    for (qint64 t : starts) {
        const qint64 from = dayStart + t * 60;
        QList<qint64> free;
        for (const Candidate &c : candidates) {
            if (!fits(c.ranges, t, t + c.minutes))
                continue;
            // Counts bookings of any service on this resource, since they all keep it busy, and
            // each as one, whatever its quantity. ask.quantity plays no part here either.
            const qint64 busy = std::count_if(shop.bookings.begin(), shop.bookings.end(), [&](const Booking &b) {
                return b.resourceId == c.id && occupiesDuring(b, from - before, from + c.minutes * 60 + after);
            });
            if (busy < c.capacity)
                free.append(c.id);
        }
        // Here the slot's number is how many resources are free, not the places left as in the
        // branch above.
        if (!free.isEmpty())
            found.append({hm(t), free, free.size()});
    }
    return found;
}

QMap<QString, qint64> freeDays(const AvailabilityShop &shop, const AvailabilityAsk &ask, const QDate &from,
                               const QDate &to, qint64 nowSecs)
{
    QMap<QString, qint64> days;
    if (!from.isValid() || !to.isValid())
        return days;
    // Dates without a free slot stay in with 0. The cap allows 400 dates including the first, and
    // a start later than the end gives an empty map.
    for (QDate d = from; d <= to && from.daysTo(d) < kMostDays; d = d.addDays(1))
        days.insert(d.toString(Qt::ISODate), freeSlots(shop, ask, d, nowSecs).size());
    return days;
}

// Lists what can be booked on one day, with the first variant standing for a service that has
// variants. It reads current services only, so retired ones never appear.
Json openSlotServices(const AvailabilityShop &shop, const QDate &day, std::optional<qint64> serviceId, qint64 nowSecs)
{
    Json services = Json::array();
    for (const Service &s : shop.services) {
        if (!s.id || !s.active || (serviceId && *serviceId != *s.id))
            continue;
        AvailabilityAsk ask;
        ask.serviceId = *s.id;
        const ServiceVariant *variant = s.variants.isEmpty() ? nullptr : &s.variants.first();
        if (variant)
            ask.variantId = variant->id;
        Json times = Json::array();
        for (const AvailabilitySlot &slot : freeSlots(shop, ask, day, nowSecs))
            times.push_back(slot.time.toStdString());
        if (times.empty())
            continue;
        // No staff adjustment here: length and price are the general ones, though freeSlots works
        // out the times with each resource's own length.
        const ComboEstimate combo =
            estimateCombo(s.durationMin, s.price, std::nullopt, variant ? std::optional<ServiceVariant>(*variant) : std::nullopt);
        Json item = {{"service_id", *s.id}, {"name", s.name.toStdString()}, {"duration_min", combo.minutes},
                     {"price", combo.price}, {"times", times}};
        if (variant)
            item["variant_name"] = variant->name.toStdString();
        services.push_back(item);
    }
    return services;
}

namespace {

FakeReply badRequest() { return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("格式錯誤")); }

// The bad flag is only ever set, not cleared, so one flag can gather the failures of several
// calls. An absent parameter is no failure; "12a" is.
std::optional<qint64> integerParam(const RecordedRequest &r, const char *name, bool *bad)
{
    const QString text = r.queryValue(QString::fromLatin1(name)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        *bad = true;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// The question of an availability request; none when it is malformed.
std::optional<AvailabilityAsk> askOf(const RecordedRequest &r)
{
    bool bad = false;
    AvailabilityAsk ask;
    ask.serviceId = integerParam(r, "service_id", &bad).value_or(0);
    ask.resourceId = integerParam(r, "resource_id", &bad);
    ask.quantity = integerParam(r, "quantity", &bad).value_or(1);
    ask.variantId = integerParam(r, "variant_id", &bad);
    // "3,,7" and "3, 7" both give 3 and 7, while "3,x" makes the whole request malformed.
    for (const QString &id : r.queryValue(QStringLiteral("addon_ids")).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        ask.addonIds.append(id.trimmed().toLongLong(&ok));
        bad = bad || !ok;
    }
    if (bad || ask.serviceId <= 0)
        return std::nullopt;
    return ask;
}

// Gives an invalid QDate for missing or malformed text, so each caller has to test isValid().
QDate dateParam(const RecordedRequest &r, const char *name)
{
    return QDate::fromString(r.queryValue(QString::fromLatin1(name)).trimmed(), Qt::ISODate);
}

} // namespace

// The booking service must already be a direct child of the cloud, or no route is registered. The
// handlers keep plain pointers to both, so the booking service has to live as long as they can be
// called.
void serveDemoAvailability(test::FakeCloudService &cloud)
{
    auto *backEnd = cloud.findChild<test::FakeBookingService *>(QString(), Qt::FindDirectChildrenOnly);
    if (!backEnd)
        return;
    test::FakeCloudService *service = &cloud;
    const auto notFound = [] { return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到服務")); };
    cloud.on(QStringLiteral("GET /v1/availability"), [backEnd, service, notFound](const RecordedRequest &r) {
        const std::optional<AvailabilityAsk> ask = askOf(r);
        const QDate day = dateParam(r, "date");
        if (!ask || !day.isValid())
            return badRequest();
        const AvailabilityShop shop = AvailabilityShop::of(*backEnd);
        // freeSlots would answer an unknown service with an empty list, so the 404 has to be
        // decided first.
        if (!serviceOf(shop, ask->serviceId))
            return notFound();
        Json list = Json::array();
        for (const AvailabilitySlot &slot : freeSlots(shop, *ask, day, service->nowSecs()))
            list.push_back(slot.toJson());
        return FakeReply::ok({{"slots", list}});
    });
    cloud.on(QStringLiteral("GET /v1/availability/days"), [backEnd, service, notFound](const RecordedRequest &r) {
        const std::optional<AvailabilityAsk> ask = askOf(r);
        const QDate from = dateParam(r, "from");
        const QDate to = dateParam(r, "to");
        if (!ask || !from.isValid() || !to.isValid())
            return badRequest();
        const AvailabilityShop shop = AvailabilityShop::of(*backEnd);
        if (!serviceOf(shop, ask->serviceId))
            return notFound();
        Json days = Json::array();
        const QMap<QString, qint64> counts = freeDays(shop, *ask, from, to, service->nowSecs());
        // ISO date keys sort as text in calendar order, so the days go out from first to last.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            days.push_back({{"date", it.key().toStdString()}, {"count", it.value()}});
        return FakeReply::ok({{"days", days}});
    });
    cloud.on(QStringLiteral("GET /v1/open-slots"), [backEnd, service](const RecordedRequest &r) {
        bool bad = false;
        // Without service_id the active services are all considered; an unknown id gives an empty
        // list here, not a 404.
        const std::optional<qint64> serviceId = integerParam(r, "service_id", &bad);
        const QDate day = dateParam(r, "date");
        if (bad || !day.isValid())
            return badRequest();
        return FakeReply::ok({{"services", openSlotServices(AvailabilityShop::of(*backEnd), day, serviceId, service->nowSecs())}});
    });
}

} // namespace tovalia::demo

/*
 * Keeps a shop's services, resources, add-ons, staff, settings and schedules in memory and sends
 * reads and changes of them, and of bookings, closures, customers and the waitlist, to the worker.
 * Loads replace the member lists and call notify; many writes also call markChanged, whose counter
 * tells open sections to fetch again. A coroutine that touches members after an await first checks
 * a QPointer to the store, which may have been destroyed meanwhile. Generation counters and
 * numbered schedule requests keep late replies from replacing newer state. BookingVisibleReload
 * holds reloads back while a section is hidden.
 */
#include "models/booking/booking_store.h"
#include "models/booking/schedule_models.h"
#include "models/booking/service_list.h"

#include "core/record_readers.h"
#include "core/task_util.h"
#include "core/versions.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/staff/staff_api.h"

#include <QTimer>
#include <algorithm>
#include <deque>
#include <type_traits>
#include <vector>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

Json jtext(const QString &s) { return Json(s.toStdString()); }

// Starting from Json::array() makes an empty list go out as [] and not as null.
Json intList(const QList<qint64> &ids)
{
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return list;
}

QString dec(qint64 id) { return QString::number(id); }

// The booking of a change reply, or none.
std::optional<Booking> bookingOf(const Json &reply)
{
    const Json &b = member(reply, "booking");
    if (b.is_object())
        return Booking::fromJson(b);
    return std::nullopt;
}

// The saved item of a reply: under `kind`, else under "item".
const Json *savedItem(const Json &reply, const char *kind)
{
    // The pointer returned leads into `reply`, so the reply must outlive it; callers keep theirs
    // in a local variable. A value under `kind` that is not an object does not end the search, and
    // "item" is still tried.
    for (const char *key : {kind, "item"}) {
        const Json &v = member(reply, key);
        if (v.is_object())
            return &v;
    }
    return nullptr;
}

// Gives the sorts below a plain number to compare: an item without an id counts as 0, so it comes
// before saved items with a positive id and the same `sort`.
qint64 idOrZero(const std::optional<qint64> &id) { return id.value_or(0); }

// Orders by the numeric value of the type first, so resources of one type stay together and `sort`
// only has to be right within a type. reorder relies on this when it numbers a single type group
// from 0 again. The id settles equal `sort` values, which keeps the order the same from load to
// load.
void sortResources(QList<Resource> &resources)
{
    std::stable_sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) {
        if (a.type != b.type)
            return static_cast<int>(a.type) < static_cast<int>(b.type);
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return idOrZero(a.id) < idOrZero(b.id);
    });
}

void sortAddons(QList<Addon> &addons)
{
    std::stable_sort(addons.begin(), addons.end(), [](const Addon &a, const Addon &b) {
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return idOrZero(a.id) < idOrZero(b.id);
    });
}

// The `sort` of a new item: after the last one, or 0 in an empty list.
template <typename Item>
qint64 nextSort(const QList<Item> &items)
{
    // The highest `sort` is searched for, not taken from the last item, so the list need not be in
    // order. The step of 10 matches the spacing reorder uses: sorts of 0, 25 and 10 give 35.
    if (items.isEmpty())
        return 0;
    qint64 highest = items.first().sort;
    for (const Item &item : items)
        highest = std::max(highest, item.sort);
    return highest + 10;
}

// This and the overload for Resource give the templates saveItem and reorder one call for both
// types, whose copyWith functions take different arguments.
Service withSort(const Service &s, qint64 sort) { return s.copyWith(std::nullopt, sort); }
Resource withSort(const Resource &r, qint64 sort)
{
    Resource::Changes c;
    c.sort = sort;
    return r.copyWith(c);
}

// Per type, the member a save reply uses for the item and the path its requests go to. The general
// template has no body, so saveItem or reorder used with a type that has no specialisation fails
// to compile.
template <typename Item>
struct CatalogueKind;
template <>
struct CatalogueKind<Service> {
    static constexpr const char *member = "service";
    static QString path() { return u"/v1/services"_s; }
};
template <>
struct CatalogueKind<Resource> {
    static constexpr const char *member = "resource";
    static QString path() { return u"/v1/resources"_s; }
};

// The reply's bookings in the order of their start, equal starts as listed. A busy shop's range
// holds thousands: they are read on a pool thread (WorkerApi::getReadAway), and this touches
// nothing but its argument.
QList<Booking> readBookingList(const Json &reply)
{
    QList<Booking> bookings;
    for (const Json &obj : asJsonList(member(reply, "items")))
        bookings.append(Booking::fromJson(obj));
    // The sort is stable, which is what keeps bookings with equal starts in the order of the
    // reply.
    std::stable_sort(bookings.begin(), bookings.end(),
                     [](const Booking &a, const Booking &b) { return a.startAt < b.startAt; });
    return bookings;
}

} // namespace

// ---- IntNotifier, BookingStateError ----------------------------------------------------------

void IntNotifier::setValue(int value)
{
    // An equal value is silent, so listeners hear real changes only. markChanged and cacheSchedule
    // add 1 each time and so get through this test.
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

// m_what is made from `message` because `text` has already been moved from. Members are
// initialised in the order of their declaration, so `message` must stay declared before m_what.
BookingStateError::BookingStateError(QString text) : message(std::move(text)), m_what(message.toUtf8()) {}

// ---- Construction and life -------------------------------------------------------------------

BookingStore::BookingStore(WorkspaceController *ws, WorkerApi *api, QObject *parent)
    : QObject(parent), m_ws(ws), m_api(api), m_pulse(new IntNotifier(this)),
      m_scheduleRevision(new IntNotifier(this))
{
    // Without a given api the store makes one and owns it through m_ownApi; a given api never
    // enters m_ownApi and is not deleted by it. A null `ws` is allowed here and passes a null
    // network manager on.
    if (!m_api) {
        m_ownApi = std::make_unique<WorkerApi>(ws, ws ? ws->nam() : nullptr);
        m_api = m_ownApi.get();
    }
}

BookingStore::~BookingStore() = default;

// Silences the store ahead of its destruction: the listeners of both counters are cut, and
// m_disposed stops notify, markChanged and cacheSchedule from signalling. Requests already sent
// are not cancelled; their coroutines go on when the reply comes, which is why loadAddons and
// fetchSchedulesFrom test the flag themselves.
void BookingStore::dispose()
{
    m_disposed = true;
    m_pulse->disconnect();
    m_scheduleRevision->disconnect();
}

WorkspaceController *BookingStore::ws() const
{
    return m_ws.data();
}

// Announces that the store's own members have changed, so followers can read them again. Data the
// store does not keep, such as bookings, is announced through markChanged instead.
void BookingStore::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// Raises the counter that BookingVisibleReload listens to. The number itself carries no meaning;
// each step tells sections that what they fetched may be out of date.
void BookingStore::markChanged()
{
    if (!m_disposed)
        m_pulse->setValue(m_pulse->value() + 1);
}

// ---- Loading ---------------------------------------------------------------------------------

QCoro::Task<void> BookingStore::loadMeta(bool silent)
{
    // Loads services, resources and settings as one unit: either all three replace the members or,
    // if one fails, the old values stay and only m_error changes. The failure is not thrown, so
    // callers that must know the outcome have to look at m_error. A `silent` load leaves an
    // earlier error standing until the new outcome is known.
    QPointer<BookingStore> self(this);
    // Taken before the first await and compared after the last. If this load is number 4 and
    // another load or a settings save raises the counter to 5 meanwhile, everything load 4 brings
    // is dropped, its failure included.
    const int generation = ++m_metaGeneration;
    if (!silent) {
        m_error = nullptr;
        notify();
    }
    WorkerApi *api = m_api;
    // All three go out before any reply is read; each is awaited so none is left unobserved.
    // Nothing of the store is touched between these awaits. A busy shop lists hundreds of
    // services: their reply is parsed, read and sorted on a pool thread.
    auto servicesTask = api->getReadAway(u"/v1/services"_s, std::nullopt, &readServiceList);
    auto resourcesTask = api->get(u"/v1/resources"_s);
    auto settingsTask = api->get(u"/v1/settings"_s);
    QList<Service> serviceList;
    Json resources, settings;
    std::exception_ptr failure;
    try {
        serviceList = co_await std::move(servicesTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        resources = co_await std::move(resourcesTask);
    } catch (...) {
        // The first failure is the one kept; later ones are observed and let go.
        if (!failure)
            failure = std::current_exception();
    }
    try {
        settings = co_await std::move(settingsTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // `self` has to be tested first, since m_metaGeneration may be read only while the store
    // lives.
    if (!self || m_metaGeneration != generation)
        co_return;
    if (failure) {
        m_error = failure;
    } else {
        // The lists are built and sorted in locals before the members are assigned, and no await
        // lies between the assignments, so nothing on this thread sees new services beside old
        // resources.
        QList<Resource> resourceList;
        for (const Json &obj : asJsonList(member(resources, "items")))
            resourceList.append(Resource::fromJson(obj));
        sortResources(resourceList);
        m_services = std::move(serviceList);
        m_resources = resourceList;
        applySettings(jsonObjectOrEmpty(member(settings, "settings")));
        m_error = nullptr;
        m_loaded = true;
        // Add-ons are asked for only from a worker of 0.9.0 or later. Their load runs on its own,
        // so loadMeta finishes before they arrive, and loadAddons calls notify a second time. Code
        // that needs fresh add-ons must await loadAddons itself, as saveAddon does.
        if (v9())
            startDetached(loadAddons(), "booking add-on load");
    }
    notify();
}

void BookingStore::applySettings(const Json &settings)
{
    // Handles each section by itself: one that is missing leaves its members as they are, so a
    // reply with only some sections is fine. A section that is present replaces its member whole;
    // the keys within it are not merged with the earlier values.
    if (!settings.is_object())
        return;
    if (settings.contains("booking")) {
        const Json section = jsonObjectOrEmpty(settings["booking"]);
        m_booking = BookingSettings::fromJson(section);
        const Json &web = member(section, "web_enabled");
        // Only true and the number 1 switch web booking on. A missing value, a text or another
        // number such as 2 switches it off, and it does not keep the earlier state.
        m_webEnabled = (web.is_boolean() && web.get<bool>()) || (web.is_number() && web.get<double>() == 1);
        const Json &notice = member(section, "web_notice");
        m_webNotice = notice.is_string() ? jsonString(notice) : QString();
    }
    if (settings.contains("booking_form")) {
        QList<BookingFormField> fields;
        for (const Json &obj : asJsonList(member(jsonObjectOrEmpty(settings["booking_form"]), "fields")))
            fields.append(BookingFormField::fromJson(obj));
        m_fields = fields;
    }
    if (settings.contains("review"))
        m_review = ReviewSettings::fromJson(jsonObjectOrEmpty(settings["review"]));
    const Json shop = jsonObjectOrEmpty(member(settings, "shop"));
    const Json &name = member(shop, "name");
    // Unlike the web notice above, a missing or non-text name leaves the earlier one in place.
    if (name.is_string())
        m_shopName = jsonString(name).trimmed();
}

QCoro::Task<void> BookingStore::refreshAll()
{
    QPointer<BookingStore> self(this);
    // The counter is raised before the load, so sections start fetching their own data at once and
    // do not wait for the lists. The load is silent, which keeps an earlier error visible until
    // the new result is in.
    markChanged();
    co_await loadMeta(true);
}

// Replaces the add-on list in one step once the reply is read and sorted. In contrast to loadMeta,
// a failed request is thrown to the caller and m_error stays untouched.
QCoro::Task<void> BookingStore::loadAddons()
{
    QPointer<BookingStore> self(this);
    const int generation = ++m_addonGeneration;
    const Json reply = co_await m_api->get(u"/v1/addons"_s);
    // Several add-on loads can overlap, as each successful loadMeta may start one. Only the one
    // started last may store its list, whatever order the replies come in.
    if (!self || m_disposed || m_addonGeneration != generation)
        co_return;
    QList<Addon> addons;
    for (const Json &obj : asJsonList(member(reply, "items")))
        addons.append(Addon::fromJson(obj));
    sortAddons(addons);
    m_addons = addons;
    m_addonsLoaded = true;
    notify();
}

QCoro::Task<QList<StaffMember>> BookingStore::loadStaff()
{
    // Returns the staff list as it stands after the attempt. A worker without staff support is not
    // asked at all. A failed request is not thrown: it is kept in m_staffError, and the earlier
    // list is returned, so an unchanged list alone does not prove success.
    QPointer<BookingStore> self(this);
    if (!v10()) {
        QList<StaffMember> current = m_staff; // co_return moves from what it names
        co_return current;
    }
    StaffApi staffApi(m_api);
    QList<StaffMember> members;
    std::exception_ptr failure;
    try {
        members = co_await staffApi.list();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the store gone there is no earlier list to give back, so the result is empty, even
    // after a good reply.
    if (!self)
        co_return {};
    if (failure) {
        m_staffError = failure;
    } else {
        m_staff = members;
        m_staffLoaded = true;
        m_staffError = nullptr;
    }
    notify();
    QList<StaffMember> current = m_staff;
    co_return current;
}

// ---- Gates -----------------------------------------------------------------------------------

QString BookingStore::workerVersion() const { return m_ws ? staffWorkerVersion(*m_ws) : QString(); }

bool BookingStore::v9() const
{
    // An empty version, which also stands for a store without a workspace, counts as too old.
    // 0.9.0 itself passes.
    const QString version = workerVersion();
    return !version.isEmpty() && compareVersions(version, u"0.9.0"_s) >= 0;
}

bool BookingStore::v10() const { return m_ws && staffSupported(*m_ws); }
// Without a workspace every permission is refused, which also makes canAll, canSettings and
// canCustomers false.
bool BookingStore::can(const QString &permission) const { return m_ws && m_ws->can(permission); }
bool BookingStore::canAll() const { return can(u"bookings.all"_s); }
bool BookingStore::canSettings() const { return can(u"settings"_s); }
bool BookingStore::canCustomers() const { return can(u"customers"_s); }

// ---- Bookings --------------------------------------------------------------------------------

QCoro::Task<QList<Booking>> BookingStore::fetchBookings(QDateTime firstDay, QDateTime lastDay, QString status)
{
    QueryPairs query;
    query.append({u"from"_s, ymd(firstDay)});
    query.append({u"to"_s, ymd(lastDay)});
    query.append({u"status"_s, status});
    // The task is made in a statement of its own: the compiler destroys the temporaries of a
    // co_await expression twice.
    auto read = m_api->getReadAway(u"/v1/bookings"_s, std::move(query), &readBookingList);
    co_return co_await std::move(read);
}

// Asks for the booking by its id and, if that fails or brings no booking, searches the list of
// `day`. The first failure is swallowed; a failure of the list request reaches the caller. The
// fallback finds the booking only if the list for `day` holds it, so a stale `day` can give none.
QCoro::Task<std::optional<Booking>> BookingStore::fetchBooking(qint64 id, QDateTime day)
{
    QPointer<BookingStore> self(this);
    std::optional<Booking> found;
    try {
        const Json reply = co_await m_api->get(u"/v1/bookings/"_s + dec(id));
        found = bookingOf(reply);
    } catch (...) {
        // Falls back to the day's list below.
    }
    if (!self)
        co_return std::nullopt;
    if (found)
        co_return found;
    const QList<Booking> list = co_await fetchBookings(day, day);
    for (const Booking &b : list)
        if (b.id == id)
            co_return b;
    co_return std::nullopt;
}

// Makes sure the services, resources and settings have been asked for before the booking is
// fetched. A failed loadMeta does not stop it, since that failure stays in m_error. There is no
// fallback list as in fetchBooking, so an error from the booking request is thrown to the caller.
QCoro::Task<std::optional<Booking>> BookingStore::bookingToOpen(qint64 id)
{
    QPointer<BookingStore> self(this);
    if (!m_loaded) {
        auto load = loadMeta(false);
        co_await load;
        if (!self)
            co_return std::nullopt;
    }
    auto get = m_api->get(u"/v1/bookings/"_s + dec(id));
    const Json reply = co_await get;
    if (!self)
        co_return std::nullopt;
    co_return bookingOf(reply);
}

QCoro::Task<QString> BookingStore::exportCsv(QDateTime firstDay, QDateTime lastDay)
{
    QueryPairs query;
    query.append({u"from"_s, ymd(firstDay)});
    query.append({u"to"_s, ymd(lastDay)});
    co_return co_await m_api->getText(u"/v1/bookings/export.csv"_s, query);
}

// The common path of the booking writes below. Verbs other than "POST" go out as PATCH. The
// counter is raised only after the reply, when the worker has taken the change, so sections that
// fetch again see it; a request that throws skips this. The result is none if the reply holds no
// booking, which does not mean the change failed.
QCoro::Task<std::optional<Booking>> BookingStore::changeBooking(QByteArray verb, QString path, Json body)
{
    QPointer<BookingStore> self(this);
    Json reply;
    if (verb == "POST")
        reply = co_await m_api->post(path, body);
    else
        reply = co_await m_api->patch(path, body);
    if (!self)
        co_return std::nullopt;
    markChanged();
    co_return bookingOf(reply);
}

QCoro::Task<std::optional<Booking>> BookingStore::createBooking(NewBooking b)
{
    Json body = Json::object();
    body["service_id"] = b.serviceId;
    // Optional parts are left out of the body when they are not set, never sent as null. The
    // answers go along only as an object with at least one entry.
    if (b.variantId)
        body["variant_id"] = *b.variantId;
    if (!b.addonIds.isEmpty())
        body["addon_ids"] = intList(b.addonIds);
    if (b.resourceId)
        body["resource_id"] = *b.resourceId;
    body["date"] = jtext(ymd(b.date));
    body["time"] = jtext(b.time);
    body["quantity"] = b.quantity;
    body["customer_name"] = jtext(b.customerName);
    body["phone"] = jtext(b.phone);
    if (!b.note.isEmpty())
        body["note"] = jtext(b.note);
    body["request_key"] = jtext(b.requestKey);
    if (b.answers.is_object() && !b.answers.empty())
        body["fields"] = b.answers;
    if (b.customerId)
        body["customer_id"] = *b.customerId;
    co_return co_await changeBooking("POST"_ba, u"/v1/bookings"_s, body);
}

QCoro::Task<std::optional<Booking>> BookingStore::setStatus(Booking booking, QString status, std::optional<QString> reason,
                                                           std::optional<qint64> amount)
{
    Json body = Json::object();
    body["status"] = jtext(status);
    // An empty reason is treated like a missing one, and a missing amount leaves the key out. To
    // clear an amount, setAmount is the call that sends null.
    if (reason && !reason->isEmpty())
        body["reason"] = jtext(*reason);
    if (amount)
        body["amount"] = *amount;
    co_return co_await changeBooking("PATCH"_ba, u"/v1/bookings/"_s + dec(booking.id), body);
}

QCoro::Task<std::optional<Booking>> BookingStore::reschedule(Booking booking, QDateTime date, QString time,
                                                            std::optional<qint64> resourceId)
{
    Json body = Json::object();
    body["date"] = jtext(ymd(date));
    body["time"] = jtext(time);
    // With no resource given the key is left out, so the request names only the new date and time.
    if (resourceId)
        body["resource_id"] = *resourceId;
    co_return co_await changeBooking("POST"_ba, u"/v1/bookings/"_s + dec(booking.id) + u"/reschedule"_s, body);
}

QCoro::Task<std::optional<Booking>> BookingStore::setNote(Booking booking, QString note)
{
    Json body = Json::object();
    // An empty note is sent too, which is how an existing note can be emptied; createBooking
    // leaves an empty note out.
    body["note"] = jtext(note);
    co_return co_await changeBooking("PATCH"_ba, u"/v1/bookings/"_s + dec(booking.id), body);
}

QCoro::Task<std::optional<Booking>> BookingStore::setAmount(Booking booking, std::optional<qint64> amount)
{
    Json body = Json::object();
    // No amount goes out as an explicit null, so the worker can tell "clear it" from a request
    // that does not mention the amount.
    body["amount"] = amount ? Json(*amount) : Json();
    co_return co_await changeBooking("PATCH"_ba, u"/v1/bookings/"_s + dec(booking.id), body);
}

QCoro::Task<std::optional<Booking>> BookingStore::updateBookingFields(Booking booking, Json answers)
{
    Json body = Json::object();
    body["fields"] = answers;
    co_return co_await changeBooking("PATCH"_ba, u"/v1/bookings/"_s + dec(booking.id), body);
}

// Builds the query part that availability, availabilityDays and quote share, so that all three ask
// about the same combination. Variant 5 with add-ons 3 and 8 gives variant_id=5 and addon_ids=3,8;
// with neither, no pair is added.
QueryPairs BookingStore::comboQuery(const std::optional<qint64> &variantId, const QList<qint64> &addonIds)
{
    QueryPairs pairs;
    if (variantId)
        pairs.append({QStringLiteral("variant_id"), dec(*variantId)});
    if (!addonIds.isEmpty()) {
        QStringList ids;
        for (qint64 id : addonIds)
            ids.append(dec(id));
        pairs.append({QStringLiteral("addon_ids"), ids.join(QLatin1Char(','))});
    }
    return pairs;
}

QCoro::Task<QList<AvailabilitySlot>> BookingStore::availability(SlotQuery q)
{
    QueryPairs query;
    query.append({u"service_id"_s, dec(q.serviceId)});
    query.append({u"date"_s, ymd(q.date)});
    // Without a resource the pair is still added, with an empty value. availabilityDays does the
    // same, while quote leaves the pair out.
    query.append({u"resource_id"_s, q.resourceId ? dec(*q.resourceId) : QString()});
    query.append({u"quantity"_s, dec(q.quantity)});
    query.append(comboQuery(q.variantId, q.addonIds));
    const Json reply = co_await m_api->get(u"/v1/availability"_s, query);
    QList<AvailabilitySlot> free;
    for (const Json &obj : asJsonList(member(reply, "slots")))
        free.append(AvailabilitySlot::fromJson(obj));
    // Compares the minutes of the slots and not their texts, so the order does not depend on how a
    // time is written, such as with or without a leading zero.
    std::stable_sort(free.begin(), free.end(),
                     [](const AvailabilitySlot &a, const AvailabilitySlot &b) { return a.minutes() < b.minutes(); });
    co_return free;
}

QCoro::Task<QMap<QString, qint64>> BookingStore::availabilityDays(SlotQuery q)
{
    QueryPairs query;
    query.append({u"service_id"_s, dec(q.serviceId)});
    // Here q.date is the first day of the range and q.lastDay the last; availability uses q.date
    // alone.
    query.append({u"from"_s, ymd(q.date)});
    query.append({u"to"_s, ymd(q.lastDay)});
    query.append({u"resource_id"_s, q.resourceId ? dec(*q.resourceId) : QString()});
    query.append({u"quantity"_s, dec(q.quantity)});
    query.append(comboQuery(q.variantId, q.addonIds));
    const Json reply = co_await m_api->get(u"/v1/availability/days"_s, query);
    QMap<QString, qint64> days;
    for (const Json &obj : asJsonList(member(reply, "days"))) {
        const AvailabilityDay day = AvailabilityDay::fromJson(obj);
        // The keys are day texts made by ymd, so a lookup must use the same function. If the reply
        // lists a day twice, the later count replaces the earlier one.
        days.insert(ymd(day.day), day.count);
    }
    co_return days;
}

QCoro::Task<BookingQuote> BookingStore::quote(SlotQuery q)
{
    QueryPairs query;
    query.append({u"service_id"_s, dec(q.serviceId)});
    query.append(comboQuery(q.variantId, q.addonIds));
    if (q.resourceId)
        query.append({u"resource_id"_s, dec(*q.resourceId)});
    query.append({u"quantity"_s, dec(q.quantity)});
    const Json reply = co_await m_api->get(u"/v1/bookings/quote"_s, query);
    co_return BookingQuote::fromJson(reply);
}

QCoro::Task<QList<OpenSlotService>> BookingStore::fetchOpenSlots(QDateTime date, std::optional<qint64> serviceId)
{
    QueryPairs query;
    query.append({u"date"_s, ymd(date)});
    if (serviceId)
        query.append({u"service_id"_s, dec(*serviceId)});
    const Json reply = co_await m_api->get(u"/v1/open-slots"_s, query);
    co_return OpenSlotService::listFrom(member(reply, "services"));
}

QCoro::Task<QList<CustomerLite>> BookingStore::searchCustomers(QString text)
{
    QueryPairs query;
    query.append({u"q"_s, text.trimmed()});
    // The request asks for 20 matches at most, and the order of the reply is kept, so a caller
    // that needs a customer further down has to narrow the text.
    query.append({u"limit"_s, u"20"_s});
    query.append({u"sort"_s, u"recent"_s});
    const Json reply = co_await m_api->get(u"/v1/customers"_s, query);
    QList<CustomerLite> customers;
    for (const Json &obj : asJsonList(member(reply, "items")))
        customers.append(CustomerLite::fromJson(obj));
    co_return customers;
}

QCoro::Task<std::optional<CustomerLite>> BookingStore::fetchCustomer(qint64 id)
{
    const Json reply = co_await m_api->get(u"/v1/customers/"_s + dec(id));
    const Json &customer = member(reply, "customer");
    // A reply without a customer object gives none, while a failed request throws; callers can
    // tell the two apart.
    if (customer.is_object())
        co_return CustomerLite::fromJson(customer);
    co_return std::nullopt;
}

// ---- Lookups ---------------------------------------------------------------------------------

std::optional<Service> BookingStore::serviceById(std::optional<qint64> id) const
{
    // The id is tested first because two empty optionals compare equal: without the test, asking
    // for no id would return the first service that has none. The same holds for the resource and
    // add-on lookups below. The result is a copy, so it stays valid when a load replaces the list.
    if (id)
        for (const Service &s : m_services)
            if (s.id == id)
                return s;
    return std::nullopt;
}

std::optional<Resource> BookingStore::resourceById(std::optional<qint64> id) const
{
    if (id)
        for (const Resource &r : m_resources)
            if (r.id == id)
                return r;
    return std::nullopt;
}

std::optional<Addon> BookingStore::addonById(std::optional<qint64> id) const
{
    if (id)
        for (const Addon &a : m_addons)
            if (a.id == id)
                return a;
    return std::nullopt;
}

std::optional<StaffMember> BookingStore::staffById(std::optional<qint64> id) const
{
    if (id)
        for (const StaffMember &m : m_staff)
            if (m.id == *id)
                return m;
    return std::nullopt;
}

QList<Resource> BookingStore::resourcesOf(const Service &service) const
{
    QList<Resource> out;
    // Follows the order of the service's own id list and not that of m_resources. Ids with no
    // loaded resource are passed over, so the result can be shorter than resourceIds.
    for (qint64 id : service.resourceIds)
        if (const auto r = resourceById(id))
            out.append(*r);
    return out;
}

QString BookingStore::resourceName(std::optional<qint64> id, const QString &fallback) const
{
    if (const auto r = resourceById(id))
        return r->name;
    // Tests for null, not for empty: a caller that passes an empty but non-null text gets it back
    // and sees no label, while a null one brings the translated default.
    return fallback.isNull() ? tr("不指定") : fallback;
}

bool BookingStore::isSelfAddon(const QString &serviceName, const QString &addonName)
{
    // Tells whether an add-on only repeats the service it would be added to: the same name, or
    // that name directly followed by an opening bracket, full-width or ASCII. For a service "Cut",
    // "Cut" and "Cut(long)" match, but "Cuts" and "Cut (long)" do not, the latter because of the
    // space. A blank name on either side never matches.
    const QString service = serviceName.trimmed();
    const QString addon = addonName.trimmed();
    if (service.isEmpty() || addon.isEmpty())
        return false;
    return addon == service || addon.startsWith(service + QStringLiteral("（")) ||
           addon.startsWith(service + QLatin1Char('('));
}

QList<Addon> BookingStore::addonsOf(const Service &service, bool activeOnly) const
{
    // Gives the add-ons in the order of m_addons, not in that of service.addonIds. Those without
    // an id cannot be linked and are skipped, as are those that repeat the service itself, even
    // when inactive ones are asked for.
    QList<Addon> out;
    for (const Addon &a : m_addons) {
        if (!a.id || !service.addonIds.contains(*a.id))
            continue;
        if ((activeOnly && !a.active) || isSelfAddon(service.name, a.name))
            continue;
        out.append(a);
    }
    return out;
}

QList<Service> BookingStore::servicesUsingAddon(qint64 addonId) const
{
    QList<Service> out;
    for (const Service &s : m_services)
        if (s.addonIds.contains(addonId))
            out.append(s);
    return out;
}

QString BookingStore::bookingPageUrl() const
{
    // Prefers the page address found in the cloud data, if it is a text that is not blank.
    // Otherwise it is built from the worker's address, with a single trailing slash removed so
    // that the path does not start with two. The result is empty when neither is known.
    if (!m_ws)
        return {};
    if (m_ws->cloud()) {
        const Json &url = member(m_ws->cloud()->raw, "booking_page_url");
        if (url.is_string() && !jsonString(url).trimmed().isEmpty())
            return jsonString(url).trimmed();
    }
    QString base = m_ws->workspace() ? m_ws->workspace()->workerUrl.value_or(QString()).trimmed() : QString();
    if (base.isEmpty())
        return {};
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/book");
}

// ---- Catalogue -------------------------------------------------------------------------------

template <typename Item>
QCoro::Task<Item> BookingStore::saveItem(Item item)
{
    // Saves a service or resource and returns it with its id. An item without an id is posted as
    // new, one with an id is put in place. Since replies differ in what they carry, the saved item
    // is looked for in the reply first and then in the reloaded lists; if no id can be found by
    // either way, BookingStateError is thrown.
    QPointer<BookingStore> self(this);
    using Kind = CatalogueKind<Item>;
    const bool isNew = !item.id.has_value();
    Json reply;
    if (isNew) {
        qint64 sort = 0;
        if constexpr (std::is_same_v<Item, Service>)
            sort = nextSort(m_services);
        else
            sort = nextSort(m_resources);
        // A new item goes to the end of its list whatever `sort` the caller set; an existing one
        // keeps its own. The number comes from the lists in memory, so they should be loaded
        // first.
        const Json body = withSort(item, sort).toJson();
        reply = co_await m_api->post(Kind::path(), body);
    } else {
        const Json body = item.toJson();
        reply = co_await m_api->put(Kind::path() + u"/"_s + dec(*item.id), body);
    }
    if (!self)
        co_return item;
    std::optional<Item> saved;
    std::optional<qint64> foundId;
    if (const Json *obj = savedItem(reply, Kind::member)) {
        saved = Item::fromJson(*obj);
        foundId = saved->id;
    }
    // The id may stand beside the item at the top of the reply, or be all the reply has. It is
    // kept in foundId even without an item, for the lookup after the reload.
    if (!foundId) {
        const Json &top = member(reply, "id");
        if (top.is_number())
            foundId = jsonIntegerPart(top);
        if (saved)
            saved->id = foundId;
    }
    // The reload comes before the lookups so that a new item can be found in the lists. loadMeta
    // does not throw when its requests fail, so a failed reload does not turn a finished save into
    // an error by itself.
    co_await loadMeta(true);
    if (!self)
        co_return item;
    if (!saved) {
        if constexpr (std::is_same_v<Item, Service>) {
            if (!isNew)
                saved = serviceById(item.id);
            else if (foundId)
                saved = serviceById(foundId);
        } else {
            if (!isNew)
                saved = resourceById(item.id);
            else if (foundId)
                saved = resourceById(foundId);
        }
        // With neither item nor id in the reply, the name is the only trace left. Of several items
        // with that name the highest id is taken as the newest: ids 4 and 9 give 9.
        if (isNew && !foundId) {
            const QList<Item> &list = [this]() -> const QList<Item> & {
                if constexpr (std::is_same_v<Item, Service>)
                    return m_services;
                else
                    return m_resources;
            }();
            for (const Item &candidate : list)
                if (candidate.id && candidate.name == item.name && (!saved || *candidate.id > *saved->id))
                    saved = candidate;
        }
    }
    // Comes before the id check, because the request has succeeded even if the reply gave no id,
    // and sections should fetch again in that case too.
    markChanged();
    if (saved && saved->id)
        co_return *saved;
    if constexpr (std::is_same_v<Item, Service>)
        throw BookingStateError(tr("雲端客服沒有回傳服務編號，請重新整理後再試"));
    else
        throw BookingStateError(tr("雲端客服沒有回傳資源編號，請重新整理後再試"));
}

QCoro::Task<Service> BookingStore::saveService(Service service) { return saveItem(std::move(service)); }
QCoro::Task<Resource> BookingStore::saveResource(Resource resource) { return saveItem(std::move(resource)); }

QCoro::Task<std::optional<Addon>> BookingStore::saveAddon(Addon addon)
{
    // Differs from saveItem when nothing identifies the result: it returns none and does not
    // throw. A new add-on whose reply holds no item therefore gives none although the request
    // succeeded.
    QPointer<BookingStore> self(this);
    Json reply;
    if (!addon.id) {
        const Json body = addon.copyWith(std::nullopt, nextSort(m_addons)).toJson();
        reply = co_await m_api->post(u"/v1/addons"_s, body);
    } else {
        const Json body = addon.toJson();
        reply = co_await m_api->put(u"/v1/addons/"_s + dec(*addon.id), body);
    }
    if (!self)
        co_return std::nullopt;
    std::optional<Addon> saved;
    if (const Json *obj = savedItem(reply, "addon"))
        saved = Addon::fromJson(*obj);
    // Awaited here because loadMeta only starts an add-on load and does not wait for it; without
    // this, the addonById call below would search the old list. An error from this load is thrown
    // to the caller, after the add-on has been saved.
    co_await loadAddons();
    if (!self)
        co_return std::nullopt;
    co_await loadMeta(true);
    if (!self)
        co_return std::nullopt;
    if (!saved && addon.id) {
        saved = addonById(addon.id);
        if (saved)
            saved->id = addon.id;
    }
    markChanged();
    co_return saved;
}

QCoro::Task<QList<Addon>> BookingStore::createAddons(QList<Addon> addons, std::function<void(int)> progress)
{
    // Posts the add-ons one after another, in the given order, and stops at the first failure.
    // Those created before it stay: the lists are still reloaded and the counter raised, and only
    // then is the failure thrown. The caller then gets no list of what was created and knows it
    // only from `progress`.
    QPointer<BookingStore> self(this);
    // Worked out once and raised by 10 per add-on, since m_addons is not reloaded between the
    // requests. With a highest `sort` of 20 the new ones get 30, 40 and 50.
    qint64 sort = nextSort(m_addons);
    QList<Addon> created;
    std::exception_ptr failure;
    for (const Addon &addon : addons) {
        Json body = Json::object();
        body["name"] = jtext(addon.name);
        body["description"] = jtext(addon.description);
        body["duration_min"] = addon.durationMin;
        body["price"] = addon.price;
        body["resource_ids"] = intList(addon.resourceIds);
        body["active"] = addon.active;
        body["sort"] = sort;
        sort += 10;
        Json reply;
        try {
            reply = co_await m_api->post(u"/v1/addons"_s, body);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return created;
        // The loop is left here and not in the handler, because the store has to be tested first,
        // and the reloads that follow cannot be awaited inside a catch block.
        if (failure)
            break;
        if (const Json *obj = savedItem(reply, "addon"))
            created.append(Addon::fromJson(*obj));
        // Reports the number of add-ons read back so far, so a reply without an item repeats the
        // earlier number.
        if (progress)
            progress(static_cast<int>(created.size()));
    }
    co_await loadAddons();
    if (!self)
        co_return created;
    co_await loadMeta(true);
    if (!self)
        co_return created;
    markChanged();
    if (failure)
        std::rethrow_exception(failure);
    co_return created;
}

QCoro::Task<void> BookingStore::deleteService(Service service)
{
    QPointer<BookingStore> self(this);
    const qint64 id = idOrZero(service.id);
    co_await m_api->deleteResource(u"/v1/services/"_s + dec(id));
    if (!self)
        co_return;
    // Drops the hours kept for the deleted service, so cachedSchedule and scheduleOn no longer
    // answer for it. This happens only after the worker has confirmed; a failed deletion throws
    // above and leaves the cache alone.
    m_scheduleCache.remove(scheduleKey(ScheduleOwner::service, id));
    co_await loadMeta(true);
    if (!self)
        co_return;
    markChanged();
}

QCoro::Task<void> BookingStore::deleteResource(Resource resource)
{
    QPointer<BookingStore> self(this);
    const qint64 id = idOrZero(resource.id);
    co_await m_api->deleteResource(u"/v1/resources/"_s + dec(id));
    if (!self)
        co_return;
    // The owner type is part of the key, so this leaves a service with the same id its cached
    // hours.
    m_scheduleCache.remove(scheduleKey(ScheduleOwner::resource, id));
    co_await loadMeta(true);
    if (!self)
        co_return;
    markChanged();
}

QCoro::Task<void> BookingStore::deleteAddon(Addon addon)
{
    QPointer<BookingStore> self(this);
    co_await m_api->deleteResource(u"/v1/addons/"_s + dec(idOrZero(addon.id)));
    if (!self)
        co_return;
    // Both loads are awaited for the same reason as in saveAddon: when the counter rises, the
    // add-on list and the services that refer to it have been asked for anew.
    co_await loadAddons();
    if (!self)
        co_return;
    co_await loadMeta(true);
    if (!self)
        co_return;
    markChanged();
}

template <typename Item>
QCoro::Task<void> BookingStore::reorder(QList<Item> ordered)
{
    // Shows the new order at once and sends it afterwards. Item i gets `sort` i * 10, the members
    // are replaced and notify runs before any request goes out. The reload at the end brings back
    // the worker's order, which also undoes the display if requests failed.
    QPointer<BookingStore> self(this);
    QList<Item> copies;
    for (qsizetype i = 0; i < ordered.size(); ++i)
        copies.append(withSort(ordered[i], i * 10));
    if constexpr (std::is_same_v<Item, Service>) {
        // The given services become the whole list, so the caller must pass all of them; one left
        // out disappears until the reload.
        m_services = copies;
    } else {
        // One type group is moved at a time: its copies take the places of the same resources,
        // and the resources of the other groups stay listed.
        QList<Item> merged = m_resources;
        for (const Item &copy : copies) {
            // `copy.id` is tested because two missing ids compare equal, and an unsaved copy would
            // otherwise overwrite an unrelated unsaved resource.
            const auto same = std::find_if(merged.begin(), merged.end(),
                                           [&copy](const Item &r) { return copy.id && r.id == copy.id; });
            if (same != merged.end())
                *same = copy;
            else
                merged.append(copy);
        }
        // The copies number their group from 0 again and may now clash with other groups; sorting
        // by type first keeps the groups apart.
        sortResources(merged);
        m_resources = merged;
    }
    notify();
    // Every changed position goes out at once; each reply is awaited.
    std::vector<QCoro::Task<Json>> puts;
    // Compares the old `sort` with the new one, so items already in place cost no request. Sorts
    // of 0, 20, 10 in the new order become 0, 10, 20: the first is skipped and two requests go
    // out.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        if (ordered[i].sort != i * 10 && ordered[i].id)
            puts.push_back(m_api->put(CatalogueKind<Item>::path() + u"/"_s + dec(*ordered[i].id), copies[i].toJson()));
    std::exception_ptr failure;
    for (auto &task : puts) {
        try {
            co_await std::move(task);
        } catch (...) {
            // A failed request does not end the loop, as the others are already on their way. The
            // first failure is kept and thrown after the reload, when the members match the worker
            // again if that reload succeeded.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    co_await loadMeta(true);
    if (failure && self)
        std::rethrow_exception(failure);
}

QCoro::Task<void> BookingStore::reorderServices(QList<Service> ordered) { return reorder(std::move(ordered)); }
QCoro::Task<void> BookingStore::reorderResources(QList<Resource> ordered) { return reorder(std::move(ordered)); }

// ---- Schedules -------------------------------------------------------------------------------

QString BookingStore::scheduleKey(ScheduleOwner owner, qint64 ownerId)
{
    // The type is part of the key because services and resources have separate ids: service 7 and
    // resource 7 need an entry each.
    return wireText(owner) + QLatin1Char(':') + dec(ownerId);
}

void BookingStore::cacheSchedule(const QString &key, const QList<ScheduleItem> &items)
{
    // Stores the hours and raises the revision even if they are equal to the old ones. A disposed
    // store still keeps them but stays silent.
    m_scheduleCache.insert(key, items);
    if (!m_disposed)
        m_scheduleRevision->setValue(m_scheduleRevision->value() + 1);
}

bool BookingStore::takeScheduleReply(const QString &key, quint64 number)
{
    // Decides whether a reply may enter the cache. Each key remembers the highest request number
    // answered so far, starting at 0. If read 3 and save 4 are both out and 4 is answered first, 3
    // is refused afterwards; answered in the order 3, 4, both are taken. Callers must ask once per
    // reply, right before storing it.
    quint64 &answered = m_scheduleAnswered[key];
    if (number < answered)
        return false;
    answered = number;
    return true;
}

QCoro::Task<QList<ScheduleItem>> BookingStore::fetchSchedule(ScheduleOwner owner, qint64 ownerId)
{
    QPointer<BookingStore> self(this);
    const QString key = scheduleKey(owner, ownerId);
    // Drawn before the request goes out, so that the numbers show the order of starting and not
    // that of the replies.
    const quint64 number = startScheduleRequest();
    QueryPairs query;
    query.append({u"owner_type"_s, wireText(owner)});
    query.append({u"owner_id"_s, dec(ownerId)});
    const Json reply = co_await m_api->get(u"/v1/schedules"_s, query);
    QList<ScheduleItem> items = ScheduleItem::listFrom(member(reply, "items"));
    // The items come from the reply alone, so the caller still gets them when the store is gone;
    // only the cache step is skipped.
    if (!self)
        co_return items;
    if (takeScheduleReply(key, number)) {
        cacheSchedule(key, items);
    } else if (const auto newer = m_scheduleCache.constFind(key); newer != m_scheduleCache.constEnd()) {
        // A save or read started after this one has been answered: what it left stands.
        items = *newer;
    }
    co_return items;
}

QCoro::Task<QList<ScheduleItem>> BookingStore::saveSchedule(ScheduleOwner owner, qint64 ownerId,
                                                           QList<ScheduleItem> items)
{
    // Puts the complete list of the owner's items. The request takes a number like a read does, so
    // a read that started before the save but answers after it cannot bring the old hours back
    // into the cache.
    QPointer<BookingStore> self(this);
    const QString key = scheduleKey(owner, ownerId);
    const quint64 number = startScheduleRequest();
    Json body = Json::object();
    body["owner_type"] = jtext(wireText(owner));
    body["owner_id"] = ownerId;
    Json list = Json::array();
    for (const ScheduleItem &item : items)
        list.push_back(item.toJson());
    body["items"] = list;
    const Json reply = co_await m_api->put(u"/v1/schedules"_s, body);
    // What was sent counts as saved unless the reply has an "items" member. If it has one, that
    // list wins, even when it is empty.
    QList<ScheduleItem> saved = items;
    if (reply.is_object() && reply.contains("items"))
        saved = ScheduleItem::listFrom(reply["items"]);
    if (!self)
        co_return saved;
    // A refused reply leaves the newer cache entry alone, but the caller still gets the result of
    // its own save, unlike in fetchSchedule, which hands out the newer entry.
    if (takeScheduleReply(key, number))
        cacheSchedule(key, saved);
    markChanged();
    co_return saved;
}

QCoro::Task<void> BookingStore::fetchScheduleQuietly(ScheduleOwner owner, qint64 ownerId)
{
    try {
        co_await fetchSchedule(owner, ownerId);
    } catch (...) {
        // One owner's failure leaves the others to load.
    }
}

QCoro::Task<void> BookingStore::fetchSchedulesFrom(std::shared_ptr<std::deque<ScheduleOwnerRef>> queue)
{
    // One of several readers that empty the same queue. The owner is popped before the await, so
    // no two readers fetch the same one, and a slow reply holds up only its own reader. The shared
    // pointer keeps the queue alive until the last reader ends. `self` is tested ahead of
    // m_disposed on every round because the store may vanish during a read.
    QPointer<BookingStore> self(this);
    while (self && !m_disposed && !queue->empty()) {
        const ScheduleOwnerRef next = queue->front();
        queue->pop_front();
        co_await fetchScheduleQuietly(next.first, next.second);
    }
}

QCoro::Task<void> BookingStore::loadAllSchedules(bool force)
{
    // Fills the schedule cache for the loaded resources and for those services that use no
    // resource. Without `force`, owners already cached are skipped. A call made while another is
    // running returns at once and does not wait for it, so its return does not mean the schedules
    // are there.
    QPointer<BookingStore> self(this);
    if (m_loadingSchedules)
        co_return;
    m_loadingSchedules = true;
    auto queue = std::make_shared<std::deque<ScheduleOwnerRef>>();
    for (const Resource &r : m_resources) {
        if (!r.id || (!force && m_scheduleCache.contains(scheduleKey(ScheduleOwner::resource, *r.id))))
            continue;
        queue->emplace_back(ScheduleOwner::resource, *r.id);
    }
    for (const Service &s : m_services) {
        // A service that works through resources is skipped here; only the schedules of its
        // resources are read.
        if (!s.id || s.resourceMode != ResourceMode::none ||
            (!force && m_scheduleCache.contains(scheduleKey(ScheduleOwner::service, *s.id))))
            continue;
        queue->emplace_back(ScheduleOwner::service, *s.id);
    }
    // A shop with many resources and services is read a few schedules at a time: the others wait
    // their turn instead of crowding the connection and the service at once.
    std::vector<QCoro::Task<void>> readers;
    // Fixed before the first reader starts: a QCoro task runs as soon as it is called and pops
    // from the queue, so a size read inside the loop would shrink as readers are added. With fewer
    // owners than the limit there is one reader per owner, and with none the loops do nothing.
    const std::size_t count = std::min<std::size_t>(kScheduleReadsInFlight, queue->size());
    for (std::size_t i = 0; i < count; ++i)
        readers.push_back(fetchSchedulesFrom(queue));
    // fetchScheduleQuietly catches the failures of the single reads, so one owner's error does not
    // end this loop early and leave m_loadingSchedules set.
    for (auto &reader : readers)
        co_await std::move(reader);
    if (self)
        m_loadingSchedules = false;
}

std::optional<QList<ScheduleItem>> BookingStore::cachedSchedule(ScheduleOwner owner, qint64 ownerId) const
{
    const auto it = m_scheduleCache.constFind(scheduleKey(owner, ownerId));
    // No value means the hours have not been read yet; an empty list means they were read and hold
    // no items. Callers should keep the two apart.
    if (it == m_scheduleCache.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<std::pair<DayScheduleKind, QList<TimeRange>>>
BookingStore::scheduleOn(ScheduleOwner owner, qint64 ownerId, const QDateTime &date) const
{
    // Answers from the cache alone and sends no request. Hours that were never fetched give no
    // value, and it is up to the caller to fetch them first.
    const auto items = cachedSchedule(owner, ownerId);
    if (!items)
        return std::nullopt;
    return ScheduleDraft::fromItems(*items).resolve(date);
}

// ---- Closures and waitlist -------------------------------------------------------------------

QCoro::Task<QList<Closure>> BookingStore::fetchClosures(QDateTime firstDay, QDateTime lastDay)
{
    QueryPairs query;
    query.append({u"from"_s, ymd(firstDay)});
    query.append({u"to"_s, ymd(lastDay)});
    const Json reply = co_await m_api->get(u"/v1/closures"_s, query);
    QList<Closure> closures;
    for (const Json &obj : asJsonList(member(reply, "items")))
        closures.append(Closure::fromJson(obj));
    std::stable_sort(closures.begin(), closures.end(),
                     [](const Closure &a, const Closure &b) { return a.date < b.date; });
    co_return closures;
}

QCoro::Task<ClosureAddResult> BookingStore::addClosures(NewClosures c)
{
    QPointer<BookingStore> self(this);
    Json body = Json::object();
    // A range is sent only if the last day is later than the first, comparing days without their
    // times. The same day, or a last day before the first, becomes a closure of the first day
    // alone.
    if (dateOnly(c.lastDay) > dateOnly(c.firstDay)) {
        body["date_from"] = jtext(ymd(c.firstDay));
        body["date_to"] = jtext(ymd(c.lastDay));
    } else {
        body["date"] = jtext(ymd(c.firstDay));
    }
    // The times go along only as a pair; with just one of them set, neither is sent.
    if (c.start && c.end) {
        body["start"] = jtext(*c.start);
        body["end"] = jtext(*c.end);
    }
    // Always present: null says outright that no resource was chosen.
    body["resource_id"] = c.resourceId ? Json(*c.resourceId) : Json();
    body["note"] = jtext(c.note);
    const Json reply = co_await m_api->post(u"/v1/closures"_s, body);
    // Only the counter needs the store. The result is built from the reply alone, so it is
    // returned even if the store is gone.
    if (self)
        markChanged();
    ClosureAddResult result;
    const Json &affected = member(reply, "affected_bookings");
    if (affected.is_number())
        result.affectedBookings = jsonIntegerPart(affected);
    const Json &items = member(reply, "items");
    // The reply may list the new closures or hold a single one, under "closure" or, if that is
    // null, under "item". An "items" list decides even when it is empty, and the single forms are
    // not looked at.
    if (items.is_array()) {
        for (const Json &obj : asJsonList(items))
            result.items.append(Closure::fromJson(obj));
    } else {
        const Json &closure = member(reply, "closure");
        const Json &one = closure.is_null() ? member(reply, "item") : closure;
        if (one.is_object())
            result.items.append(Closure::fromJson(one));
    }
    co_return result;
}

QCoro::Task<void> BookingStore::deleteClosure(Closure closure)
{
    QPointer<BookingStore> self(this);
    co_await m_api->deleteResource(u"/v1/closures/"_s + dec(idOrZero(closure.id)));
    if (self)
        markChanged();
}

QCoro::Task<QList<WaitlistEntry>> BookingStore::fetchWaitlist(QString status)
{
    QueryPairs query;
    query.append({u"status"_s, status});
    const Json reply = co_await m_api->get(u"/v1/waitlist"_s, query);
    QList<WaitlistEntry> entries;
    for (const Json &obj : asJsonList(member(reply, "items")))
        entries.append(WaitlistEntry::fromJson(obj));
    co_return entries;
}

QCoro::Task<std::pair<bool, QStringList>> BookingStore::notifyWaitlist(WaitlistEntry entry)
{
    QPointer<BookingStore> self(this);
    const Json reply = co_await m_api->post(u"/v1/waitlist/"_s + dec(entry.id) + u"/notify"_s);
    if (self)
        markChanged();
    const Json &sent = member(reply, "sent");
    QStringList times;
    const Json &offered = member(reply, "slots");
    if (offered.is_array()) {
        // A slot may be a plain text or an object with a "time"; a value of another type is taken
        // as its JSON text. Slots of "10:00", {"time": "11:30"} and 9 give 10:00, 11:30 and 9,
        // while an object without a time adds nothing.
        for (const Json &slot : offered) {
            QString time;
            if (slot.is_string())
                time = jsonString(slot);
            else if (slot.is_object()) {
                const Json &t = member(slot, "time");
                time = t.is_null() ? QString() : t.is_string() ? jsonString(t) : QString::fromStdString(t.dump());
            } else
                time = QString::fromStdString(slot.dump());
            if (!time.isEmpty())
                times.append(time);
        }
    }
    // Only a Boolean true counts as sent; a missing value or the number 1 is reported as not sent.
    co_return std::pair<bool, QStringList>(sent.is_boolean() && sent.get<bool>(), times);
}

QCoro::Task<void> BookingStore::cancelWaitlist(WaitlistEntry entry)
{
    QPointer<BookingStore> self(this);
    co_await m_api->deleteResource(u"/v1/waitlist/"_s + dec(entry.id));
    if (self)
        markChanged();
}

// ---- Settings --------------------------------------------------------------------------------

QCoro::Task<void> BookingStore::saveSettingsPatch(Json patch, std::function<void(BookingStore &)> localUpdate)
{
    // The common path of the settings saves below. `localUpdate` gets the store as an argument and
    // captures no pointer to it, and it runs only after `self` has been tested. A failed request
    // throws before any member changes, so the store keeps showing what was last saved.
    QPointer<BookingStore> self(this);
    const Json reply = co_await m_api->put(u"/v1/settings"_s, patch);
    if (!self)
        co_return;
    const Json settings = jsonObjectOrEmpty(member(reply, "settings"));
    // Makes a loadMeta that is still under way drop its replies, since its settings may have been
    // read before this save and would put the old values back.
    ++m_metaGeneration;
    // The worker's own settings are preferred, as they show what was really stored. The local
    // update fills in only when the reply brings none.
    if (!settings.empty())
        applySettings(settings);
    else if (localUpdate)
        localUpdate(*this);
    notify();
    markChanged();
}

QCoro::Task<void> BookingStore::saveBookingSettings(BookingSettings settings)
{
    Json section = settings.toJson();
    // These keys are taken out because the caller's copy may be older than the store. The offsets
    // are saved by saveBookingOffsets, and the reminder and completion values by saveReminders.
    for (const char *key : {"enabled", "open_offset_min", "close_offset_min", "reminder_hours", "reminder_message",
                            "auto_complete_hours"})
        section.erase(key);
    Json patch = Json::object();
    patch["booking"] = section;
    const std::function<void(BookingStore &)> update = [settings](BookingStore &d) {
        // The local counterpart of the erased keys: they keep the store's present values and the
        // rest comes from the caller. If the offsets were set to 30 while a form still held 0,
        // saving that form leaves 30. The values are read from `d` when the reply is in, not when
        // the save starts.
        BookingSettings::Changes keep;
        keep.enabled = d.m_booking.enabled;
        keep.openOffsetMin = d.m_booking.openOffsetMin;
        keep.closeOffsetMin = d.m_booking.closeOffsetMin;
        keep.reminderHours = d.m_booking.reminderHours;
        keep.reminderMessage = d.m_booking.reminderMessage;
        keep.autoCompleteHours = d.m_booking.autoCompleteHours;
        d.m_booking = settings.copyWith(keep);
    };
    co_await saveSettingsPatch(patch, update);
}

QCoro::Task<void> BookingStore::saveBookingOffsets(qint64 openOffsetMin, qint64 closeOffsetMin)
{
    // Sends the two offsets and nothing else of the section, so other booking settings that
    // changed meanwhile are not overwritten with old values.
    Json section = Json::object();
    section["open_offset_min"] = openOffsetMin;
    section["close_offset_min"] = closeOffsetMin;
    Json patch = Json::object();
    patch["booking"] = section;
    const std::function<void(BookingStore &)> update = [openOffsetMin, closeOffsetMin](BookingStore &d) {
        BookingSettings::Changes c;
        c.openOffsetMin = openOffsetMin;
        c.closeOffsetMin = closeOffsetMin;
        d.m_booking = d.m_booking.copyWith(c);
    };
    co_await saveSettingsPatch(patch, update);
}

QCoro::Task<void> BookingStore::saveReminders(BookingSettings settings, ReviewSettings review)
{
    const Json full = settings.toJson();
    Json section = Json::object();
    // Picks three keys out of the full settings, so whatever else the caller's copy holds is not
    // sent. The values come from toJson and thus have the same form as in a full save.
    for (const char *key : {"reminder_hours", "reminder_message", "auto_complete_hours"})
        section[key] = member(full, key);
    Json patch = Json::object();
    patch["booking"] = section;
    // Reminders and review settings travel in one request, so they are not saved by two calls of
    // which one could fail.
    patch["review"] = review.toJson();
    const std::function<void(BookingStore &)> update = [settings, review](BookingStore &d) {
        BookingSettings::Changes c;
        c.reminderHours = settings.reminderHours;
        c.reminderMessage = settings.reminderMessage;
        c.autoCompleteHours = settings.autoCompleteHours;
        d.m_booking = d.m_booking.copyWith(c);
        d.m_review = review;
    };
    co_await saveSettingsPatch(patch, update);
}

QCoro::Task<void> BookingStore::saveFormFields(QList<BookingFormField> fields)
{
    // The list replaces all fields of the form, and its order is the order sent; a field left out
    // is no longer part of what is saved.
    Json list = Json::array();
    for (const BookingFormField &f : fields)
        list.push_back(f.toJson());
    Json section = Json::object();
    section["fields"] = list;
    Json patch = Json::object();
    patch["booking_form"] = section;
    const std::function<void(BookingStore &)> update = [fields](BookingStore &d) { d.m_fields = fields; };
    co_await saveSettingsPatch(patch, update);
}

QCoro::Task<void> BookingStore::saveWebBooking(bool enabled, QString notice)
{
    // Both values belong to the "booking" section but live in members of their own, where
    // applySettings also puts them, so the local update does not touch m_booking.
    Json section = Json::object();
    section["web_enabled"] = enabled;
    section["web_notice"] = jtext(notice);
    Json patch = Json::object();
    patch["booking"] = section;
    const std::function<void(BookingStore &)> update = [enabled, notice](BookingStore &d) {
        d.m_webEnabled = enabled;
        d.m_webNotice = notice;
    };
    co_await saveSettingsPatch(patch, update);
}

// ---- Scope and visibility --------------------------------------------------------------------

BookingStore *BookingStoreScope::maybeOf(QObject *follower, std::function<void()> onChange) const
{
    // Every call with a follower and a callback adds another connection, so calling it twice for
    // one follower runs the callback twice per change. The connection ends with the follower or
    // the store. The returned store can be null and must be tested.
    if (m_data && follower && onChange)
        QObject::connect(m_data, &BookingStore::changed, follower, std::move(onChange));
    return m_data.data();
}

BookingVisibleReload::BookingVisibleReload(BookingStore *data, QObject *section, std::function<void()> reloadSilently)
    : QObject(section), m_reload(std::move(reloadSilently))
{
    // Without a store nothing is connected and no pulse arrives. As a child of `section` this
    // object is deleted along with it, which also ends the connection.
    if (data)
        connect(data->pulse(), &IntNotifier::valueChanged, this, &BookingVisibleReload::onPulseVisible);
}

void BookingVisibleReload::onPulseVisible()
{
    // A visible section reloads at once. A hidden one only notes that it is out of date, so three
    // pulses while hidden lead to a single reload when it is shown again.
    if (m_shown) {
        if (m_reload)
            m_reload();
    } else {
        m_stale = true;
    }
}

void BookingVisibleReload::setShown(bool shown)
{
    m_shown = shown;
    // Showing a section that missed nothing costs no reload, and hiding it keeps the note for the
    // next time.
    if (!shown || !m_stale)
        return;
    // Cleared before the reload is queued, so a second setShown(true) in the same turn does not
    // queue another.
    m_stale = false;
    // After the current turn, and only while the section (this object's parent) still lives.
    QTimer::singleShot(0, this, [this] {
        if (m_reload)
            m_reload();
    });
}

} // namespace tovalia

#include "moc_booking_store.cpp"

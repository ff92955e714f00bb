// The booking routes of a shop's cloud service in memory, on a FakeCloudService: the catalogue
// (services, resources, add-ons), staff, schedules, closures, bookings and the waitlist, and its
// sections of the shop's settings document.
// Its customers are those of the shop's one register (FakeCustomerStore), which also answers a
// customer with the bookings made for him here. One-shot failures, odd reply shapes, delays and silence are scripted on the cloud
// service (`cloud.script(route, reply)`); routes of single items are named with their id
// ("PUT /v1/services/3").
#pragma once

#include "fake_cloud_service.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <map>

namespace tovalia::test {

class FakeCustomerStore;

class FakeBookingService : public QObject {
    Q_OBJECT
public:
    // Registers the routes on `cloud`, which owns the service.
    explicit FakeBookingService(FakeCloudService &cloud);

    // Adds an item (the next id unless it has one) and returns its id.
    qint64 addService(Json service);
    qint64 addResource(Json resource);
    qint64 addAddon(Json addon);
    qint64 addStaff(Json member);
    qint64 addClosure(Json closure);
    // Adds the customer to the shop's register.
    qint64 addCustomer(Json customer);
    qint64 addWaitlist(Json entry);
    // A booking: "start_at"/"end_at" in epoch seconds; status "confirmed" unless given.
    qint64 addBooking(Json booking);
    // Sets a stored booking's "status" ("cancelled" …), as a change made elsewhere would.
    void setBookingStatus(qint64 id, const QString &status);
    void setSchedule(const QString &ownerType, qint64 ownerId, Json items);

    // The shop's one settings document (FakeSettingsService's), in which this back end keeps
    // "booking", "booking_form", "review" and a "shop" name unless the document has them already;
    // the customer side reads its "booking_form" questions and "booking"."blocked_mode".
    Json &settings;
    // Whether a settings write answers with the whole "settings" (FakeSettingsService's flag).
    bool &settingsInReply;
    // The answer of "/v1/availability" ("slots", from freeSlots) and "/v1/open-slots" ("services").
    Json freeSlots = Json::array();
    Json openSlots = Json::array();
    // The CSV of "/v1/bookings/export.csv".
    QByteArray csv = "id,date\n";

    // Staff: GET and POST "/v1/staff-members", PUT and DELETE "/v1/staff-members/<id>". A LINE id
    // already on the list is "already_staff"; when `knownContacts` is set, one outside it (and a
    // blank one always) is "contact_not_found". A resource saved with "staff_member_id" links the
    // member ("staff_linked" when he is linked to another one); deleting him unlinks it.
    QStringList knownContacts;
    // Whether a created member comes back as the reply's "item".
    bool staffItemInReply = true;
    // Staff changes are refused "forbidden", as for a member without the right.
    bool staffReadOnly = false;
    const Json &staff() const { return m_staff; }
    // GET "/v1/staff-members/<id>/performance" counts the bookings of the member's linked resource
    // from "from" to "to" (Taipei days): at most `performanceRowLimit` rows, "truncated" beyond;
    // "resource_id" null for an unlinked member. The answer for a "from" listed in
    // `performanceHeldUntil` waits for the cloud's release of that gate (a later load overtakes
    // it); `performanceListsAsText` sends "by_service" and each row's "items" as JSON text.
    int performanceRowLimit = 200;
    QHash<QString, QString> performanceHeldUntil;
    bool performanceListsAsText = false;

    const Json &services() const { return m_services; }
    const Json &resources() const { return m_resources; }
    const Json &addons() const { return m_addons; }
    const Json &bookings() const { return m_bookings; }
    const Json &closures() const { return m_closures; }
    // The shop register's records.
    Json customers() const;
    // The items of an owner's schedule ("shop" with id 0, "resource", "service"); empty without one.
    Json schedule(const QString &ownerType, qint64 ownerId) const;
    Json booking(qint64 id) const;

private:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;
    void route(const char *method, const QString &path, Handler handler);
    qint64 add(Json &list, const QString &base, const char *kind, Json item);
    void serveItem(Json *list, const QString &base, const char *kind, qint64 id);
    // An occupying booking that ends today or later takes up the service or resource `id`.
    bool hasBookingsFromToday(const char *owner, qint64 id) const;
    void serveBooking(qint64 id);
    FakeReply listOf(const Json &list) const;
    FakeReply createBooking(const RecordedRequest &r);
    FakeReply bookingsBetween(const RecordedRequest &r) const;
    // The bookings still to be served (not cancelled, rejected or expired) that new closures from
    // `first` to `last` cover: of the closure's resource (every resource for the whole shop), and
    // for a closure of some hours those overlapping them on their day.
    qint64 affectedBookings(const QDate &first, const QDate &last, const Json &closure) const;
    Json *find(Json &list, qint64 id);
    void serveStaff();
    void serveStaffMember(qint64 id);
    FakeReply performanceOf(qint64 memberId, const RecordedRequest &r) const;
    // Links the member named by a resource's "staff_member_id" to resource `id`; a refusal when
    // he is linked to another resource.
    std::optional<FakeReply> linkStaff(const Json &resource, qint64 id);

    FakeCloudService &m_cloud;
    Json m_services = Json::array();
    Json m_resources = Json::array();
    Json m_addons = Json::array();
    Json m_staff = Json::array();
    Json m_closures = Json::array();
    FakeCustomerStore *m_register;
    Json m_waitlist = Json::array();
    Json m_bookings = Json::array();
    std::map<QString, Json> m_schedules; // "resource:7" → items
    QHash<QString, qint64> m_requestKeys; // request_key → booking id
    qint64 m_nextId = 1;
};

} // namespace tovalia::test

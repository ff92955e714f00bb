// The booking store: the one road from every booking screen to the shop's cloud service. It holds
// what the booking screens share (catalogue, staff, settings, form fields, shop name), the loading
// and error state of that data and a cache of schedules, and it is the facade of every booking
// endpoint. Views learn of change through three channels: the store's `changed()` signal (data it
// holds), the change pulse (server lists it does not hold) and the schedule revision.
//
// End of life: the owner calls dispose() and then deletes the store. Every operation holds a
// QPointer and drops a reply that arrives after the store is gone; a disposed store notifies nobody.
#pragma once

#include "core/api_exception.h"
#include "core/form_encoding.h"
#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"
#include "models/staff/staff_models.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// An integer whose every change is announced.
class IntNotifier : public QObject {
    Q_OBJECT
public:
    explicit IntNotifier(QObject *parent = nullptr) : QObject(parent) {}
    int value() const { return m_value; }
    void setValue(int value);

Q_SIGNALS:
    void valueChanged(int value);

private:
    int m_value = 0;
};

// A failure of the store's own making (a saved item it cannot identify); `message` is shown as is.
class BookingStateError : public std::exception {
public:
    explicit BookingStateError(QString message);
    QString message;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

// The members of a new booking; the optional ones are left out of the body when unset or empty.
struct NewBooking {
    qint64 serviceId = 0;
    std::optional<qint64> variantId;
    QList<qint64> addonIds;
    std::optional<qint64> resourceId;
    QDateTime date;
    QString time; // HH:MM
    qint64 quantity = 1;
    QString customerName;
    QString phone;
    QString note;
    QString requestKey;
    Json answers = Json::object(); // field key → value
    std::optional<qint64> customerId;
};

// A combination asked about: service, day or days, resource, quantity, variant and add-ons.
struct SlotQuery {
    qint64 serviceId = 0;
    QDateTime date; // the first day for a range
    QDateTime lastDay; // the last day for a range
    std::optional<qint64> resourceId;
    qint64 quantity = 1;
    std::optional<qint64> variantId;
    QList<qint64> addonIds;
};

// The members of new closures.
struct NewClosures {
    QDateTime firstDay;
    QDateTime lastDay;
    std::optional<QString> start; // HH:MM; sent only with `end`
    std::optional<QString> end;
    std::optional<qint64> resourceId; // none: the whole shop
    QString note;
};

class BookingStore : public QObject {
    Q_OBJECT
public:
    // With no client the store makes one for `ws` over the controller's network manager.
    explicit BookingStore(WorkspaceController *ws, WorkerApi *api = nullptr, QObject *parent = nullptr);
    ~BookingStore() override;

    // Sets `disposed`: nothing is notified any more, later replies apply nothing that notifies.
    void dispose();

    WorkspaceController *ws() const;
    WorkerApi *api() const { return m_api; }
    const QList<Service> &services() const { return m_services; }
    const QList<Resource> &resources() const { return m_resources; }
    const BookingSettings &booking() const { return m_booking; }
    const QList<BookingFormField> &fields() const { return m_fields; }
    const ReviewSettings &review() const { return m_review; }
    const QString &shopName() const { return m_shopName; }
    const QList<Addon> &addons() const { return m_addons; }
    bool addonsLoaded() const { return m_addonsLoaded; }
    bool webEnabled() const { return m_webEnabled; }
    const QString &webNotice() const { return m_webNotice; }
    const QList<StaffMember> &staff() const { return m_staff; }
    bool staffLoaded() const { return m_staffLoaded; }
    std::exception_ptr staffError() const { return m_staffError; }
    bool loaded() const { return m_loaded; }
    std::exception_ptr error() const { return m_error; }
    IntNotifier *pulse() const { return m_pulse; }
    IntNotifier *scheduleRevision() const { return m_scheduleRevision; }
    bool disposed() const { return m_disposed; }
    int metaGeneration() const { return m_metaGeneration; }
    const QHash<QString, QList<ScheduleItem>> &scheduleCache() const { return m_scheduleCache; }
    bool loadingSchedules() const { return m_loadingSchedules; }
    int addonGeneration() const { return m_addonGeneration; }

    // ---- Loading --------------------------------------------------------------------------

    // Services, resources and settings, requested together; never fails (see error()).
    QCoro::Task<void> loadMeta(bool silent = false);
    // The pulse, then a silent loadMeta.
    QCoro::Task<void> refreshAll();
    // GET "/v1/addons"; fails with the client's error.
    QCoro::Task<void> loadAddons();
    // The staff list after the attempt; never fails (see staffError()).
    QCoro::Task<QList<StaffMember>> loadStaff();
    // The change pulse: +1 unless disposed.
    void markChanged();

    // ---- Gates ----------------------------------------------------------------------------

    QString workerVersion() const;
    bool v9() const;
    bool v10() const;
    bool can(const QString &permission) const;
    bool canAll() const;
    bool canSettings() const;
    bool canCustomers() const;

    // ---- Bookings -------------------------------------------------------------------------

    QCoro::Task<QList<Booking>> fetchBookings(QDateTime firstDay, QDateTime lastDay, QString status = {});
    // The booking, else the one with that id in the day's list.
    QCoro::Task<std::optional<Booking>> fetchBooking(qint64 id, QDateTime day);
    // The booking an open request names, with the catalogue loaded first when it is not yet;
    // nothing when the reply holds no booking. A failed request throws.
    QCoro::Task<std::optional<Booking>> bookingToOpen(qint64 id);
    QCoro::Task<QString> exportCsv(QDateTime firstDay, QDateTime lastDay);
    QCoro::Task<std::optional<Booking>> createBooking(NewBooking booking);
    QCoro::Task<std::optional<Booking>> setStatus(Booking booking, QString status,
                                                  std::optional<QString> reason = std::nullopt,
                                                  std::optional<qint64> amount = std::nullopt);
    QCoro::Task<std::optional<Booking>> reschedule(Booking booking, QDateTime date, QString time,
                                                   std::optional<qint64> resourceId = std::nullopt);
    QCoro::Task<std::optional<Booking>> setNote(Booking booking, QString note);
    // None clears the amount.
    QCoro::Task<std::optional<Booking>> setAmount(Booking booking, std::optional<qint64> amount);
    QCoro::Task<std::optional<Booking>> updateBookingFields(Booking booking, Json answers);
    QCoro::Task<QList<AvailabilitySlot>> availability(SlotQuery query);
    // "YYYY-MM-DD" → number of free start times.
    QCoro::Task<QMap<QString, qint64>> availabilityDays(SlotQuery query);
    QCoro::Task<BookingQuote> quote(SlotQuery query);
    // `variant_id` when given, `addon_ids` joined with "," when not empty.
    static QueryPairs comboQuery(const std::optional<qint64> &variantId, const QList<qint64> &addonIds);
    QCoro::Task<QList<OpenSlotService>> fetchOpenSlots(QDateTime date, std::optional<qint64> serviceId = std::nullopt);
    QCoro::Task<QList<CustomerLite>> searchCustomers(QString text);
    QCoro::Task<std::optional<CustomerLite>> fetchCustomer(qint64 id);

    // ---- Lookups --------------------------------------------------------------------------

    std::optional<Service> serviceById(std::optional<qint64> id) const;
    std::optional<Resource> resourceById(std::optional<qint64> id) const;
    std::optional<Addon> addonById(std::optional<qint64> id) const;
    std::optional<StaffMember> staffById(std::optional<qint64> id) const;
    // In the order of the service's resource_ids.
    QList<Resource> resourcesOf(const Service &service) const;
    QString resourceName(std::optional<qint64> id, const QString &fallback = QString()) const;
    QList<Addon> addonsOf(const Service &service, bool activeOnly = true) const;
    QList<Service> servicesUsingAddon(qint64 addonId) const;
    static bool isSelfAddon(const QString &serviceName, const QString &addonName);
    QString bookingPageUrl() const;

    // ---- Catalogue ------------------------------------------------------------------------

    QCoro::Task<Service> saveService(Service service);
    QCoro::Task<Resource> saveResource(Resource resource);
    QCoro::Task<std::optional<Addon>> saveAddon(Addon addon);
    // One POST after another; `progress` gets the number created so far.
    QCoro::Task<QList<Addon>> createAddons(QList<Addon> addons, std::function<void(int)> progress = {});
    QCoro::Task<void> deleteService(Service service);
    QCoro::Task<void> deleteResource(Resource resource);
    QCoro::Task<void> deleteAddon(Addon addon);
    QCoro::Task<void> reorderServices(QList<Service> ordered);
    QCoro::Task<void> reorderResources(QList<Resource> ordered);

    // ---- Schedules ------------------------------------------------------------------------

    // "resource:7", "service:3", "shop:0"
    static QString scheduleKey(ScheduleOwner owner, qint64 ownerId);
    QCoro::Task<QList<ScheduleItem>> fetchSchedule(ScheduleOwner owner, qint64 ownerId);
    QCoro::Task<QList<ScheduleItem>> saveSchedule(ScheduleOwner owner, qint64 ownerId, QList<ScheduleItem> items);
    // Reads the schedule of every resource and of every service without resources that is not
    // cached yet (all of them when forced), at most `kScheduleReadsInFlight` at a time.
    QCoro::Task<void> loadAllSchedules(bool force = false);
    static constexpr int kScheduleReadsInFlight = 4;
    std::optional<QList<ScheduleItem>> cachedSchedule(ScheduleOwner owner, qint64 ownerId) const;
    std::optional<std::pair<DayScheduleKind, QList<TimeRange>>> scheduleOn(ScheduleOwner owner, qint64 ownerId,
                                                                            const QDateTime &date) const;

    // ---- Closures and waitlist ------------------------------------------------------------

    QCoro::Task<QList<Closure>> fetchClosures(QDateTime firstDay, QDateTime lastDay);
    QCoro::Task<ClosureAddResult> addClosures(NewClosures closures);
    QCoro::Task<void> deleteClosure(Closure closure);
    QCoro::Task<QList<WaitlistEntry>> fetchWaitlist(QString status = {});
    // Whether the notice was sent, and the times offered.
    QCoro::Task<std::pair<bool, QStringList>> notifyWaitlist(WaitlistEntry entry);
    QCoro::Task<void> cancelWaitlist(WaitlistEntry entry);

    // ---- Settings -------------------------------------------------------------------------

    // PUT "/v1/settings" with `patch`; the reply's settings are applied, or else `localUpdate`.
    QCoro::Task<void> saveSettingsPatch(Json patch, std::function<void(BookingStore &)> localUpdate);
    QCoro::Task<void> saveBookingSettings(BookingSettings settings);
    QCoro::Task<void> saveBookingOffsets(qint64 openOffsetMin, qint64 closeOffsetMin);
    QCoro::Task<void> saveReminders(BookingSettings settings, ReviewSettings review);
    QCoro::Task<void> saveFormFields(QList<BookingFormField> fields);
    QCoro::Task<void> saveWebBooking(bool enabled, QString notice);
    // Replaces the booking settings held without notifying: for the local update of a settings
    // write whose reply carries no settings.
    void setBookingLocally(const BookingSettings &settings) { m_booking = settings; }

Q_SIGNALS:
    // The data the store holds has changed.
    void changed();

private:
    void notify();
    void applySettings(const Json &settings);
    QCoro::Task<std::optional<Booking>> changeBooking(QByteArray verb, QString path, Json body);
    template <typename Item>
    QCoro::Task<Item> saveItem(Item item);
    template <typename Item>
    QCoro::Task<void> reorder(QList<Item> ordered);
    void cacheSchedule(const QString &key, const QList<ScheduleItem> &items);
    // Reads and saves of one schedule overlap; each takes a number when it starts, and a reply is
    // cached only when nothing that started after it has been answered already.
    quint64 startScheduleRequest() { return ++m_scheduleSequence; }
    bool takeScheduleReply(const QString &key, quint64 number);
    QCoro::Task<void> fetchScheduleQuietly(ScheduleOwner owner, qint64 ownerId);
    using ScheduleOwnerRef = std::pair<ScheduleOwner, qint64>;
    QCoro::Task<void> fetchSchedulesFrom(std::shared_ptr<std::deque<ScheduleOwnerRef>> queue);

    QPointer<WorkspaceController> m_ws;
    std::unique_ptr<WorkerApi> m_ownApi;
    WorkerApi *m_api;
    QList<Service> m_services;
    QList<Resource> m_resources;
    BookingSettings m_booking;
    QList<BookingFormField> m_fields;
    ReviewSettings m_review;
    QString m_shopName;
    QList<Addon> m_addons;
    bool m_addonsLoaded = false;
    bool m_webEnabled = false;
    QString m_webNotice;
    QList<StaffMember> m_staff;
    bool m_staffLoaded = false;
    std::exception_ptr m_staffError;
    bool m_loaded = false;
    std::exception_ptr m_error;
    IntNotifier *m_pulse;
    IntNotifier *m_scheduleRevision;
    bool m_disposed = false;
    int m_metaGeneration = 0;
    QHash<QString, QList<ScheduleItem>> m_scheduleCache;
    quint64 m_scheduleSequence = 0;
    QHash<QString, quint64> m_scheduleAnswered; // the number of the latest reply cached per schedule
    bool m_loadingSchedules = false;
    int m_addonGeneration = 0;
};

// The store published to the views a page builds: the page hands its store down, and a view
// that asks follows the store's changed() signal.
class BookingStoreScope {
public:
    BookingStoreScope() = default;
    explicit BookingStoreScope(BookingStore *data) : m_data(data) {}

    // The published store, or none; `follower` (when given) is refreshed through `onChange` on
    // every change the store announces, as long as both live.
    BookingStore *maybeOf(QObject *follower = nullptr, std::function<void()> onChange = {}) const;

private:
    QPointer<BookingStore> m_data;
};

// What a section that reloads on the change pulse only while shown owns: it is fed the section's
// shown state and the store's pulse. Shown → reload at once; hidden → marked stale; shown again
// while stale → one reload on the next event-loop turn, while the section still lives.
class BookingVisibleReload : public QObject {
    Q_OBJECT
public:
    // `section` owns this object; `reloadSilently` reloads what it shows without a loading look.
    BookingVisibleReload(BookingStore *data, QObject *section, std::function<void()> reloadSilently);

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    bool stale() const { return m_stale; }
    // The pulse listener.
    void onPulseVisible();

private:
    std::function<void()> m_reload;
    bool m_shown = true;
    bool m_stale = false;
};

} // namespace tovalia

// The booking model library: the public JSON readers (the Taipei wall-clock date functions are in
// taipei_time.h, included here), and the
// core booking records (bookings, settings, form fields, catalogue, closures, availability,
// customers) read tolerantly from the cloud service's JSON. The records added with cloud service
// 0.9.0 live in booking_v9_models.
//
// Time: an instant is a UTC-flagged QDateTime. A Taipei wall-clock value is a UTC-flagged
// QDateTime whose fields read Taipei time (the instant plus 8 hours; Taipei has no daylight
// saving), so that it reads the same on every machine; a date is such a value at 00:00. Weeks
// start on Monday; schedule weekdays count 0 = Sunday; a time of day is minutes from midnight.
#pragma once

#include "core/json.h"
#include "models/booking/taipei_time.h"
#include "models/booking/schedule_models.h"
#include "models/booking/booking_extras_models.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QRegularExpression;

namespace tovalia {

class Clock;

// ---- Public readers --------------------------------------------------------------------------

// The objects of a list, in order; anything else an empty list.
QList<Json> asJsonList(const Json &value);

// ---- Settings and form fields ----------------------------------------------------------------

// The `booking` section of the settings document.
struct BookingSettings {
    bool enabled = true;
    bool autoConfirm = false;
    qint64 holdMinutes = 5;
    qint64 minNoticeMinutes = 60;
    qint64 maxDaysAhead = 30;
    qint64 pendingExpireHours = 24;
    QList<qint64> reminderHours{24};
    qint64 cancelDeadlineHours = 2;
    bool askPhone = true;
    bool allowCustomerReschedule = true;
    qint64 openOffsetMin = 0;
    qint64 closeOffsetMin = 0;
    QString reminderMessage = defaultReminderMessage();
    qint64 autoCompleteHours = 0;
    qint64 noShowLimit = 0;
    QString blockedMode = QStringLiteral("manual"); // "manual" or "deny"

    // The fields a copy replaces; unset ones are kept.
    struct Changes {
        std::optional<bool> enabled{};
        std::optional<bool> autoConfirm{};
        std::optional<qint64> holdMinutes{};
        std::optional<qint64> minNoticeMinutes{};
        std::optional<qint64> maxDaysAhead{};
        std::optional<qint64> pendingExpireHours{};
        std::optional<QList<qint64>> reminderHours{};
        std::optional<qint64> cancelDeadlineHours{};
        std::optional<bool> askPhone{};
        std::optional<bool> allowCustomerReschedule{};
        std::optional<qint64> openOffsetMin{};
        std::optional<qint64> closeOffsetMin{};
        std::optional<QString> reminderMessage{};
        std::optional<qint64> autoCompleteHours{};
        std::optional<qint64> noShowLimit{};
        std::optional<QString> blockedMode{};
    };

    static QString defaultReminderMessage();
    static BookingSettings fromJson(const Json &section);
    // All sixteen keys, in order.
    Json toJson() const;
    BookingSettings copyWith(const Changes &changes) const;

    friend bool operator==(const BookingSettings &, const BookingSettings &) = default;
};
size_t qHash(const BookingSettings &settings, size_t seed = 0);

// The `review` section: the review invitation sent after a completed booking.
struct ReviewSettings {
    bool enabled = false;
    QString url;
    qint64 delayHours = 2;
    QString message = defaultMessage();
    bool onlyFirstVisit = false;

    struct Changes {
        std::optional<bool> enabled{};
        std::optional<QString> url{};
        std::optional<qint64> delayHours{};
        std::optional<QString> message{};
        std::optional<bool> onlyFirstVisit{};
    };

    static QString defaultMessage();
    static ReviewSettings fromJson(const Json &section);
    Json toJson() const;
    ReviewSettings copyWith(const Changes &changes) const;

    friend bool operator==(const ReviewSettings &, const ReviewSettings &) = default;
};
size_t qHash(const ReviewSettings &settings, size_t seed = 0);

enum class FormFieldType { text, textarea, number, select, multiselect, date, email };
QString wireText(FormFieldType type);
QString labelOf(FormFieldType type);
// The type whose wire text equals the value's text form; `text` otherwise.
FormFieldType parseFormFieldType(const Json &value);

// Where an answer is also stored on the customer's record.
enum class SaveToCustomer { none, email, birthday, note, field };
// Empty for `none`, whose wire value is JSON null.
QString wireText(SaveToCustomer target);
QString labelOf(SaveToCustomer target);
// `none` unless the value's text form is one of the other wire texts.
SaveToCustomer parseSaveToCustomer(const Json &value);

// One custom question of the booking form.
struct BookingFormField {
    QString key; // valid when it matches keyPattern()
    QString label;
    FormFieldType type = FormFieldType::text;
    bool required = false;
    QStringList options;
    QString placeholder;
    QString help;
    SaveToCustomer saveToCustomer = SaveToCustomer::none;
    bool askInLine = true;

    // ^[a-z][a-z0-9_]{0,30}$, whole text.
    static const QRegularExpression &keyPattern();
    static BookingFormField fromJson(const Json &obj);
    Json toJson() const;
    // The problems of this question; empty when valid.
    QStringList problems() const;
};

// The messages that keep the form from being saved; empty when it can be saved.
QStringList validateBookingForm(const QList<BookingFormField> &fields);
// A key proposed for a question's label, not among `used`.
QString fieldKeyFromLabel(const QString &label, const QStringList &used);
// The template with sample values, as a customer would receive it.
QString renderSampleTemplate(const QString &tmpl, const QString &shopName);

// ---- Bookings --------------------------------------------------------------------------------

// One answered custom question.
struct BookingFieldAnswer {
    QString key;
    QString label;
    QString valueText;

    static BookingFieldAnswer fromJson(const Json &obj);
    Json toJson() const;
    friend bool operator==(const BookingFieldAnswer &, const BookingFieldAnswer &) = default;
};

// The status vocabulary.
struct BookingStatus {
    // "暫保中", "待確認", …; unknown texts unchanged.
    static QString label(const QString &status);
    // The longer description; empty for unknown texts.
    static QString describe(const QString &status);
    // "cancelled", "rejected", "expired".
    static bool isInactive(const QString &status);
    // "held", "pending", "confirmed", "checked_in", "completed": counted towards capacity.
    static bool isOccupying(const QString &status);
};

// "後台", "LINE", "網頁預約", "—" for an empty source; unknown texts unchanged.
QString bookingSourceLabel(const QString &source);
// The display text of one answer value: lists joined with "、", Booleans "是"/"否".
QString formValueText(const Json &value);

// The most people one booking can hold; a reply's quantity beyond it is unreadable. Far above any
// slot (a slot takes at most a few hundred), and small enough that no list of bookings can add
// its quantities up beyond 64 bits.
inline constexpr qint64 kMaxBookingQuantity = 1'000'000;

// One appointment as the cloud service returns it.
struct Booking {
    qint64 id = 0;
    QString code;
    qint64 serviceId = 0;
    QString serviceName;
    std::optional<qint64> resourceId;
    QString resourceName;
    qint64 quantity = 1; // 1 … kMaxBookingQuantity
    std::optional<QString> lineUserId;
    QString customerName;
    QString phone;
    QDateTime startAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC); // instant
    QDateTime endAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);   // instant
    QString status;
    QString note;
    QString reason;
    QString source = QStringLiteral("admin");
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    qint64 version = 1;
    Json fields = Json::object(); // field key → answer value
    QList<BookingFieldAnswer> fieldList;
    std::optional<QDateTime> customerConfirmedAt;
    std::optional<qint64> amount;
    std::optional<QDateTime> completedAt;
    std::optional<qint64> customerId;
    QList<BookingItem> items;
    std::optional<qint64> reportedDurationMin; // the `duration_min` key as the cloud service sends it
    std::optional<qint64> variantId;

    struct Changes {
        std::optional<QString> status{};
        std::optional<QString> note{};
        std::optional<QString> reason{};
        std::optional<qint64> amount{};
        bool clearAmount = false;
    };

    static Booking fromJson(const Json &obj);
    Json toJson() const;
    // Only status, note, reason and amount change.
    Booking copyWith(const Changes &changes) const;

    QDateTime start() const { return toTaipei(startAt); }
    QDateTime end() const { return toTaipei(endAt); }
    bool isInactive() const { return BookingStatus::isInactive(status); }
    // Whole minutes from start to end.
    qint64 durationMin() const;
    bool fromLine() const { return lineUserId && !lineUserId->isEmpty(); }
    // An item other than the service itself.
    bool hasExtras() const;
    // "剪髮・長髮＋護髮、洗髮"
    QString serviceLabel() const;
    // The answers to show, given the shop's current form fields.
    QList<BookingFieldAnswer> answers(const QList<BookingFormField> &formFields) const;

    friend bool operator==(const Booking &, const Booking &) = default;
};

// ---- Catalogue -------------------------------------------------------------------------------

enum class ResourceMode { none, autoAssign, choose };
QString wireText(ResourceMode mode);
QString labelOf(ResourceMode mode);
ResourceMode parseResourceMode(const Json &value);

enum class ApprovalMode { byDefault, autoConfirm, manual };
QString wireText(ApprovalMode mode);
QString labelOf(ApprovalMode mode);
ApprovalMode parseApprovalMode(const Json &value);

enum class ResourceType { staff, room, seat, equipment, other };
QString wireText(ResourceType type);
QString labelOf(ResourceType type);
// The measure word used after a count: "位", "間", "個", "台".
QString measureWord(ResourceType type);
ResourceType parseResourceType(const Json &value);

// A bookable service.
struct Service {
    std::optional<qint64> id; // none for a service not yet saved
    QString name;
    QString description;
    QString imageUrl;
    qint64 durationMin = 60;
    qint64 bufferBefore = 0;
    qint64 bufferAfter = 0;
    qint64 price = 0;
    QString priceNote;
    qint64 slotIntervalMin = 30;
    ResourceMode resourceMode = ResourceMode::none;
    QList<qint64> resourceIds;
    qint64 capacity = 1;
    qint64 maxQuantity = 1;
    std::optional<QString> windowFrom; // YYYY-MM-DD
    std::optional<QString> windowTo;
    std::optional<qint64> minNoticeMinutes; // none: the shop's setting applies
    std::optional<qint64> maxDaysAhead;
    ApprovalMode approval = ApprovalMode::byDefault;
    std::optional<bool> askPhone;
    bool askNote = false;
    bool active = true;
    qint64 sort = 0;
    std::optional<QStringList> formFieldKeys; // none: every form field is asked
    QList<ServiceVariant> variants;
    QList<qint64> addonIds;
    QMap<qint64, StaffAdjust> staffAdjust;
    // The cloud service sent variants, add-ons or staff adjustments, so it knows them.
    bool extrasPresent = false;

    static Service fromJson(const Json &obj);
    // Without id; the extras only when extrasPresent.
    Json toJson() const;
    // A copy through a JSON round trip with `active` and `sort` replaced when given.
    Service copyWith(std::optional<bool> active, std::optional<qint64> sort = std::nullopt) const;
    Service copyWithExtras(const QList<qint64> &addonIds, const QMap<qint64, StaffAdjust> &staffAdjust,
                           bool extrasPresent, const QList<ServiceVariant> &variants) const;

    bool hasVariants() const { return !variants.isEmpty(); }
    // (lowest, highest) variant price; (price, price) without variants.
    std::pair<qint64, qint64> priceRange() const;
    // (shortest, longest) variant duration; (durationMin, durationMin) without variants.
    std::pair<qint64, qint64> durationRange() const;
    // The form fields this service asks, in the order given.
    QList<BookingFormField> formFieldsOf(const QList<BookingFormField> &fields) const;

    friend bool operator==(const Service &, const Service &) = default;
};

// A resource that bookings take: staff, a room, a seat, equipment. Default-constructed it is
// the starting point of a new resource.
struct Resource {
    std::optional<qint64> id;
    QString name;
    ResourceType type = ResourceType::staff;
    QString description;
    qint64 capacity = 1;
    QString color; // "#RRGGBB" or empty
    bool active = true;
    qint64 sort = 0;
    QString lineUserIds; // LINE user ids to notify, one text with separators
    std::optional<qint64> staffMemberId;
    QString staffName;
    QString staffLineName;
    // The cloud service supports binding a staff member.
    bool staffFields = false;

    struct Changes {
        std::optional<QString> name{};
        std::optional<ResourceType> type{};
        std::optional<QString> description{};
        std::optional<qint64> capacity{};
        std::optional<QString> color{};
        std::optional<bool> active{};
        std::optional<qint64> sort{};
        std::optional<QString> lineUserIds{};
        std::optional<qint64> staffMemberId{};
        std::optional<QString> staffName{};
        std::optional<bool> staffFields{};
        bool clearStaff = false;
    };

    static Resource fromJson(const Json &obj);
    // Without id; staff_member_id only when staffFields.
    Json toJson() const;
    Resource copyWith(const Changes &changes) const;
    // The colour as 0xAARRGGBB with alpha 0xFF when `color` is exactly "#" and six hex digits
    // (either case); none for any other text.
    std::optional<quint32> colorValue() const;

    friend bool operator==(const Resource &, const Resource &) = default;
};

// ---- Closures, availability and customers ----------------------------------------------------

// A day off or blocked hours, for the shop or one resource.
struct Closure {
    std::optional<qint64> id;
    QString date; // YYYY-MM-DD
    std::optional<QString> start; // HH:MM
    std::optional<QString> end;
    std::optional<qint64> resourceId; // none: the whole shop
    QString note;

    static Closure fromJson(const Json &obj);
    Json toJson() const;
    // "10:00–12:00", or "整天" unless both times are set.
    QString timeLabel() const;
    std::optional<QDateTime> day() const { return parseYmd(date); }
};

// The reply to adding closures.
struct ClosureAddResult {
    std::optional<qint64> affectedBookings;
    QList<Closure> items;
};

// One free start time.
struct AvailabilitySlot {
    QString time; // HH:MM
    QList<qint64> resourceIds;
    qint64 remaining = 1;

    static AvailabilitySlot fromJson(const Json &obj);
    Json toJson() const;
    // Minutes of `time`, 0 when it is no time.
    int minutes() const;
};

// The number of free times on one day.
struct AvailabilityDay {
    QDateTime day = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    qint64 count = 0;

    static AvailabilityDay fromJson(const Json &obj);
};

// A customer as the booking screens need it.
struct CustomerLite {
    qint64 id = 0;
    QString name;
    QString displayName; // LINE display name
    QString phone;
    QString email;
    QString birthday;
    std::optional<QString> lineUserId;
    qint64 visitCount = 0;
    qint64 noShowCount = 0;
    bool blocked = false;
    Json fields = Json::object(); // custom field key → value

    static CustomerLite fromJson(const Json &obj);
    // The name, else the display name, else "顧客 #" and the id.
    QString label() const;
    bool hasLine() const { return lineUserId && !lineUserId->isEmpty(); }
    // Initial answers for the form fields that are saved to the customer (field key → value).
    Json prefillFor(const QList<BookingFormField> &formFields) const;
};

// ---- Ranges ----------------------------------------------------------------------------------

// The largest quantity of occupying bookings at any one time; a booking ending before its start
// occupies none.
qint64 peakConcurrentQuantity(const QList<Booking> &bookings);

} // namespace tovalia

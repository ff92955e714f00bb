// The booking records beyond the booking itself: line items, service variants, per-staff
// adjustments, add-ons, waitlist entries, quotes and open slots, and the local estimate of a
// combination. They read the cloud service's JSON with the booking records' tolerant readers, with
// two differences on purpose: an add-on without "active" is active, and lists may arrive as one
// text with separators.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace tovalia {

// A list of integers: a JSON text of a list is decoded first; numbers are truncated, texts that
// spell an integer are read, anything else is skipped. Not a list: empty.
QList<qint64> v9IntList(const Json &value);

// One priced line of a booking or a quote.
struct BookingItem {
    QString kind = QStringLiteral("service"); // "service", "variant" or "addon"
    std::optional<qint64> id;
    QString name;
    qint64 minutes = 0;
    qint64 price = 0; // price of one unit

    static BookingItem fromJson(const Json &obj);
    // Items of a list (or of the JSON text of one); elements that are no objects are skipped.
    static QList<BookingItem> listFrom(const Json &value);
    Json toJson() const;

    friend bool operator==(const BookingItem &, const BookingItem &) = default;
};
size_t qHash(const BookingItem &item, size_t seed = 0);

// "長髮 ＋護髮、洗髮": the variant name, then "＋" and the add-on names; empty without either.
QString itemsSummary(const QList<BookingItem> &items);
// Sums of the items' minutes and unit prices; they saturate instead of wrapping.
qint64 itemsMinutes(const QList<BookingItem> &items);
qint64 itemsUnitPrice(const QList<BookingItem> &items);

// A priced variant of a service (a length, a level).
struct ServiceVariant {
    std::optional<qint64> id; // none for a variant not yet saved
    QString name;
    qint64 durationMin = 60;
    qint64 price = 0;

    static ServiceVariant fromJson(const Json &obj);
    static QList<ServiceVariant> listFrom(const Json &value);
    // `id` only when set, then name, duration_min, price.
    Json toJson() const;
    // The first problem as a message, or none.
    std::optional<QString> validate() const;

    friend bool operator==(const ServiceVariant &, const ServiceVariant &) = default;
};
size_t qHash(const ServiceVariant &variant, size_t seed = 0);

// The change of price and duration when a given staff resource serves a service.
struct StaffAdjust {
    qint64 price = 0;   // may be negative
    qint64 minutes = 0; // may be negative

    bool isZero() const { return price == 0 && minutes == 0; }
    Json toJson() const;
    // The first problem, naming the staff resource `name`, or none.
    std::optional<QString> validate(const QString &name) const;

    // Resource id → adjustment; keys that spell no integer are skipped.
    static QMap<qint64, StaffAdjust> mapFrom(const Json &value);
    // Ids as decimal texts in ascending numeric order; all-zero entries left out.
    static Json mapToJson(const QMap<qint64, StaffAdjust> &map);

    friend bool operator==(const StaffAdjust &, const StaffAdjust &) = default;
};
size_t qHash(const StaffAdjust &adjust, size_t seed = 0);

// An add-on that can be chosen with a service.
struct Addon {
    std::optional<qint64> id;
    QString name;
    QString description;
    qint64 durationMin = 0; // minutes added to the booking
    qint64 price = 0;       // price added
    QList<qint64> resourceIds; // resources the add-on is limited to
    bool active = true;
    qint64 sort = 0;
    std::optional<QDateTime> updatedAt;

    static Addon fromJson(const Json &obj);
    // Without id and updated_at.
    Json toJson() const;
    Addon copyWith(std::optional<bool> active, std::optional<qint64> sort = std::nullopt) const;
};

// The waitlist status vocabulary.
struct WaitlistStatus {
    // "等待中", "已通知", …; unknown texts unchanged.
    static QString label(const QString &status);
    // "waiting" and "notified".
    static bool open(const QString &status);
};

// A customer waiting for a combination on a day.
struct WaitlistEntry {
    qint64 id = 0;
    qint64 serviceId = 0;
    QString serviceName;
    QString variantName;
    QStringList addonNames;
    QString resourceName;
    QString date; // YYYY-MM-DD
    QString status = QStringLiteral("waiting");
    std::optional<qint64> customerId;
    QString customerName;
    QString displayName; // LINE display name
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> notifiedAt;

    static WaitlistEntry fromJson(const Json &obj);
    // "剪髮・長髮＋護髮、洗髮"; "服務 #3" without a service name.
    QString combo() const;
    // "甲（乙）", "甲", "乙", "顧客 #12" or "顧客".
    QString who() const;
};

// The duration and price when a given resource serves the quoted combination.
struct QuoteResource {
    qint64 id = 0;
    qint64 durationMin = 0;
    qint64 unitPrice = 0;

    static QuoteResource fromJson(const Json &obj);
};

// The cloud service's price for a combination.
struct BookingQuote {
    qint64 durationMin = 0;
    qint64 unitPrice = 0;
    qint64 amount = 0; // total for the quantity asked
    QList<QuoteResource> resources;

    static BookingQuote fromJson(const Json &obj);
};

// One service with free start times on the day asked.
struct OpenSlotService {
    qint64 serviceId = 0;
    QString name;
    QString variantName;
    qint64 durationMin = 0;
    qint64 price = 0;
    QStringList times; // "HH:MM"

    static OpenSlotService fromJson(const Json &obj);
    static QList<OpenSlotService> listFrom(const Json &value);
};

// The local estimate of a combination (buffers not included).
struct ComboEstimate {
    qint64 minutes = 0;
    qint64 price = 0;       // one unit
    QStringList parts;      // variant, staff and add-on names; empty for a single estimate

    // "ComboEstimate(85, 1000, [護髮])", for diagnostics.
    QString toString() const;
};

// One combination: the variant's or the base duration and price, the staff adjustment added,
// floored at 5 minutes and 0, then every given add-on added in full (active or not).
ComboEstimate estimateCombo(qint64 baseMinutes, qint64 basePrice, const std::optional<StaffAdjust> &adjust,
                            const std::optional<ServiceVariant> &variant, const QList<Addon> &addons = {});

// The shortest (no add-ons) and the longest (all active add-ons) combinations of a service.
std::pair<ComboEstimate, ComboEstimate>
estimateComboRange(const QList<Addon> &offeredAddons, qint64 baseMinutes, qint64 basePrice,
                   const QList<qint64> &staffIds, const std::function<QString(qint64)> &staffName,
                   const QMap<qint64, StaffAdjust> &adjustments, const QList<ServiceVariant> &variants);

} // namespace tovalia

// The customer register's records as the customer endpoints send them, read through the customer
// model's own lenient readers: numbers as text, lists and objects as JSON text and missing keys
// all give well-typed values. Records are values; `copyWith` makes a changed copy.
#pragma once

#include "core/json.h"
#include "models/inbox/inbox_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

// The next booking as a customer record summarises it.
struct NextBooking {
    std::optional<QDateTime> startAt;
    QString serviceName;

    // None for an empty object, a missing value, a value of another kind or unreadable JSON text;
    // a next booking without "start_at" still exists, with no start.
    static std::optional<NextBooking> fromJson(const Json &value);
    bool operator==(const NextBooking &) const = default;
};

struct Customer {
    qint64 id = 0;
    QString lineUserId;
    QString name;
    QString displayName;
    QString pictureUrl;
    QString phone;
    QString email;
    // Year-month-day or month-day as entered; empty when not given.
    QString birthday;
    QString note;
    QStringList tags;
    // The answers to the shop's custom form fields by field key, in the service's order.
    Json fields = Json::object();
    // "line", "booking", "admin", "app", "import" or another word.
    QString source;
    bool blocked = false;
    qint64 visitCount = 0;
    qint64 noShowCount = 0;
    qint64 cancelCount = 0;
    qint64 totalSpent = 0;
    std::optional<QDateTime> firstVisitAt;
    std::optional<QDateTime> lastVisitAt;
    std::optional<NextBooking> nextBooking;
    bool followed = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static Customer fromJson(const Json &obj);
    // The trimmed name, else the trimmed display name, else the trimmed phone, else "未命名顧客".
    QString label() const;
    // How the record came into being, in words: "LINE", "預約", "後台建立", "匯入"; "—" for none;
    // any other source as it stands (the comparison is exact).
    QString sourceLabel() const;
    // A LINE account is bound to the record.
    bool hasLine() const { return !lineUserId.isEmpty(); }

    // A copy with the given members replaced and every other member (the id too) kept.
    struct Changes {
        std::optional<QString> phone{};
        std::optional<QString> note{};
        std::optional<QStringList> tags{};
        std::optional<bool> blocked{};
    };
    Customer copyWith(const Changes &changes) const;

    bool operator==(const Customer &) const = default;
};

// One customer with the bookings of his LINE account or record.
struct CustomerDetail {
    Customer customer;
    QList<UpcomingBooking> bookings;
    std::optional<qint64> conversationId;

    // Throws RecordFormatError when "bookings" is present but no list.
    static CustomerDetail fromJson(const Json &obj);

    // The bookings starting after `now` in a live state ("held", "pending", "confirmed",
    // "checked_in"), earliest first.
    QList<UpcomingBooking> upcoming(const QDateTime &now) const;
    // Every other booking, latest first; a booking without a start last.
    QList<UpcomingBooking> past(const QDateTime &now) const;
    // The same bookings and conversation with another customer record.
    CustomerDetail withCustomer(const Customer &customer) const;
};

// One tag of the shop's tag list with the number of customers carrying it.
struct CustomerTag {
    QString tag;
    qint64 count = 0;

    static CustomerTag fromJson(const Json &obj);
    bool operator==(const CustomerTag &) const = default;
};

// One page of the customer list: its customers and how many match the query over all pages.
struct CustomerPage {
    QList<Customer> items;
    qint64 total = 0;
};

// "—" without an instant; "今天", "N 天前" up to 364 whole days back; the short date otherwise (a
// day or more ahead included).
QString daysAgo(const std::optional<QDateTime> &at, const QDateTime &now);
// "yyyy/M/d" in local time, "—" without an instant.
QString fmtShortDate(const std::optional<QDateTime> &at);

} // namespace tovalia

// The inbox's records and the replies of the conversation endpoints, with the lenient readers
// they read every key through. All records are values: a change makes a new record. Wire times
// are epoch seconds; on the device they are date-times in the computer's own time zone.
#pragma once

#include "core/record_readers.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

// ---- Lenient readers: a missing key, a null or a value of another kind gives a default. ----
// The text, boolean and object readers are the shared ones of core/ (lenientText, lenientBool,
// jsonObjectOrEmpty).

// An integer itself, another number truncated, true/false 1/0, a text holding a whole integer;
// 0 for anything else and for numbers beyond ±2^53.
qint64 lenientInt(const Json &v);
// None for null (a missing key reads as null), else lenientInt.
std::optional<qint64> lenientOptInt(const Json &v);
// A number whose whole part is above 0, or a text holding an integer above 0, as that many whole
// seconds after the epoch in local time; none for anything else (0.5 included: written back it
// would be 0) and for times beyond the range of dates.
std::optional<QDateTime> lenientTime(const Json &v);
// A list's elements as texts, empty ones dropped; a text whose trimmed form begins with "[" parsed
// and read again (unparsable: empty); anything else empty.
QStringList lenientTextList(const Json &v);

// ---- Records ----

struct Conversation {
    qint64 id = 0;
    QString lineUserId;
    QString displayName;
    QString pictureUrl;
    QString status = QStringLiteral("open"); // "open", "pending", "closed"
    QString mode = QStringLiteral("auto");   // "auto", "manual"
    std::optional<QString> assignee;
    qint64 unread = 0;
    QString lastMessage;
    std::optional<QDateTime> lastMessageAt;
    QStringList tags;
    qint64 version = 1;
    std::optional<QDateTime> updatedAt;
    std::optional<qint64> replyExpiresAt; // epoch seconds at which the free reply window closes
    std::optional<qint64> customerId;
    QString resolution;
    std::optional<qint64> staffMemberId;
    bool staffKnown = false; // the reply held "staff_member_id", even as null

    // The trimmed display name, or "LINE 使用者".
    QString name() const;
    bool isPending() const { return status == QLatin1String("pending"); }
    bool isManual() const { return mode == QLatin1String("manual"); }
    bool isClosed() const { return status == QLatin1String("closed"); }

    // Members that copyWith replaces when given; only clearReplyWindow removes a value.
    struct Changes {
        std::optional<QString> displayName{};
        std::optional<QString> pictureUrl{};
        std::optional<QString> status{};
        std::optional<QString> mode{};
        std::optional<qint64> unread{};
        std::optional<QString> lastMessage{};
        std::optional<QDateTime> lastMessageAt{};
        std::optional<QStringList> tags{};
        bool clearReplyWindow = false;
    };
    Conversation copyWith(const Changes &changes) const;
    Conversation withStaff(std::optional<qint64> staffId) const;
    // This record when it knows its staff link or `previous` does not know its own; else this
    // record with `previous`'s link.
    Conversation keepStaffFrom(const Conversation &previous) const;

    static Conversation fromJson(const Json &obj);
    Json toJson() const;

    bool operator==(const Conversation &) const = default;
};

enum class LocalSendState { none, sending, failed };

struct Message {
    qint64 id = 0; // server ids are positive; local ones negative
    QString direction = QStringLiteral("in"); // "in", "out", "note", "system"
    QString sender;
    QString msgType = QStringLiteral("text");
    QString text;
    QString sendStatus;
    QString error;
    std::optional<QDateTime> createdAt;
    bool deleted = false;
    QString delivery; // "reply", "push" or "" (not known)
    // Only on the device, while the user sends it:
    LocalSendState localState = LocalSendState::none;
    std::optional<QString> requestKey;
    bool isNote = false;

    // "AI", "自動", "群發", "系統", "客服" for the known senders, else senderEmail.
    QString senderLabel() const;
    // The sender before its last "(" when that stands after the start and the sender ends with ")".
    QString senderEmail() const;
    // The label of a non-text LINE type ("圖片", "Flex 訊息", …; "訊息" for any other).
    QString typeLabel() const;
    bool isText() const { return msgType == QLatin1String("text"); }
    bool isFailed() const { return localState == LocalSendState::failed || sendStatus == QLatin1String("failed"); }

    static Message fromJson(const Json &obj);
    Json toJson() const;

    bool operator==(const Message &) const = default;
};

struct Contact {
    QString lineUserId;
    QString displayName;
    QString pictureUrl;
    QString phone;
    QStringList tags;
    QString note;
    bool followed = true;
    std::optional<qint64> staffMemberId;

    QString name() const;

    static Contact fromJson(const Json &obj);
    // The contact of a conversation whose detail reply carries none.
    static Contact fromConversation(const Conversation &c);
    Json toJson() const;

    bool operator==(const Contact &) const = default;
};

struct UpcomingBooking {
    qint64 id = 0;
    QString code;
    qint64 serviceId = 0;
    QString serviceName;
    std::optional<qint64> resourceId;
    QString resourceName;
    QString lineUserId;
    QString customerName;
    QString phone;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;
    QString status;
    QString note;
    QString reason;
    QString source;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    qint64 version = 0;
    std::optional<qint64> amount;
    std::optional<QDateTime> customerConfirmedAt;
    QList<QPair<QString, QString>> fields; // (label, value)

    QString statusLabel() const;

    static UpcomingBooking fromJson(const Json &obj);
    // Writes the resource under "staff_id"/"staff_name"; leaves out the confirmation and the fields.
    Json toJson() const;

    bool operator==(const UpcomingBooking &) const = default;
};

struct ConversationDetail {
    Conversation conversation;
    Contact contact;
    QList<UpcomingBooking> bookings;

    // Throws RecordFormatError when "bookings" is present but no list.
    static ConversationDetail fromJson(const Json &obj);
};

// ---- Replies ----

struct ConversationListReply {
    QList<Conversation> items;
    std::optional<qint64> cursor; // the delta cursor, truncated
    Json serverTime;              // as sent, for the server clock
};

// GET "/v1/conversations". Throws RecordFormatError when "items" is no list or holds a non-object.
ConversationListReply readConversationList(const Json &reply);
// GET ".../messages". Throws RecordFormatError as readConversationList.
QList<Message> readMessages(const Json &reply);

} // namespace tovalia

// The broadcast records: a broadcast as the cloud service keeps it, one of its messages with its
// wire form and its check, the shop's monthly LINE message quota and the estimate of a send; the
// status rules with their labels and tones; and the default title of an open-slots message.
// Every reader is tolerant: a missing or mistyped member falls back, nothing is thrown.
#pragma once

#include "core/json.h"
#include "models/customer/customer_segment.h"
#include "models/status_tone.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace tovalia {

// The placeholders the cloud service fills in per customer, in the order the editor offers them.
// A broadcast that uses any of them goes out customer by customer.
inline constexpr std::array<const char16_t *, 8> kBroadcastPersonalVariables = {
    u"{顧客名}", u"{下次預約}", u"{下次預約服務}", u"{下次預約人員}", u"{預約代碼}", u"{服務}", u"{時間}", u"{人員}"};


struct BroadcastMessage {
    static constexpr int kMaxOpenSlotTimes = 10;
    static constexpr int kMaxOpenSlotTitle = 40;
    static constexpr int kMaxOpenSlotText = 300;

    QString type = QStringLiteral("text"); // "text", "card" or "open_slots"
    QString text;
    QString title;
    QString imageUrl;
    QString buttonLabel;
    QString buttonUrl;
    QString date; // open slots: "yyyy-MM-dd"
    std::optional<qint64> serviceId;
    QStringList times; // open slots: "HH:MM"
    QString serviceName;
    QString meta; // open slots: the display line of the preview; never sent

    bool isCard() const { return type == u"card"; }
    bool isOpenSlots() const { return type == u"open_slots"; }
    // The text, title or button label holds a personal variable (the exact text, braces included).
    bool personal() const;

    // "card" and "open_slots" are kept; any other type reads as a text message. `meta` stays empty.
    static BroadcastMessage fromJson(const Json &obj);
    // The given fields replaced; the open-slots fields (date, service, times, name, meta) carried over.
    BroadcastMessage copyWith(std::optional<QString> type = std::nullopt, std::optional<QString> text = std::nullopt,
                              std::optional<QString> title = std::nullopt, std::optional<QString> imageUrl = std::nullopt,
                              std::optional<QString> buttonLabel = std::nullopt,
                              std::optional<QString> buttonUrl = std::nullopt) const;

    Json toJson() const;
    // The first problem, in the words shown to the user; none when the message may be sent.
    std::optional<QString> validate() const;

    bool operator==(const BroadcastMessage &) const = default;
};

struct Broadcast {
    qint64 id = 0;
    QString title; // as stored, untrimmed
    CustomerSegment segment;
    QList<BroadcastMessage> messages;
    QString status = QStringLiteral("draft");
    std::optional<QDateTime> scheduledAt;
    qint64 recipients = 0;
    qint64 sentCount = 0;
    qint64 failedCount = 0;
    QString error;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> sentAt;
    QString mode; // "push": delivered customer by customer
    QMap<QString, qint64> progressCounts; // recipients per delivery state

    // One broadcast object; lists and objects may come as their JSON text.
    static Broadcast fromJson(const Json &obj);

    // The trimmed title, or "未命名群發".
    QString displayTitle() const;
    bool editable() const;
    // Delivered one by one: mode "push" or a message with a personal variable.
    bool personal() const;
    // (done, total): from the delivery counts when there are any, else from the recipients; none
    // when the total is not above 0. A count below 0 counts as 0, and done is at most total.
    std::optional<std::pair<qint64, qint64>> progressNumbers() const;
    // done ÷ total, within 0 to 1.
    std::optional<double> progress() const;
    // The counts as shown (the stored ones stay as read): none below 0, the delivered and the
    // failed not above the recipients.
    qint64 shownRecipients() const;
    qint64 shownSent() const;
    qint64 shownFailed() const;
    // Sent, yet no customer was reached and none failed: the audience was empty when it went out.
    bool reachedNobody() const;
    // Its status as the screens word it: the status's label and tone, except that a broadcast that
    // reached nobody says so in the warning tone instead of looking delivered.
    QString statusLabel() const;
    StatusTone statusTone() const;
    // What the status card explains under the counts: the service's error, else for a broadcast
    // that reached nobody why; empty otherwise.
    QString outcomeNote() const;

    bool operator==(const Broadcast &) const = default;
};

// What a status allows, and its label: the vocabulary's six statuses; any other text is labelled
// with itself and allows nothing.
namespace BroadcastStatus {
QString label(const QString &status);
bool editable(const QString &status);
bool deletable(const QString &status);
bool cancellable(const QString &status);
} // namespace BroadcastStatus

StatusTone broadcastTone(const QString &status);

// The shop's LINE messages this month.
struct MessageQuota {
    QString type = QStringLiteral("limited"); // "none": the plan has no limit
    qint64 limit = 0;
    qint64 used = 0;
    qint64 remaining = 0; // as the service says, not derived
    QString month;

    // The reply's "quota" object, or the reply itself.
    static MessageQuota fromJson(const Json &reply);
    bool unlimited() const { return type == u"none"; }
    // The figures as shown (the stored ones stay as read): none below 0, and with a limit the
    // used and the remaining not above it.
    qint64 shownLimit() const;
    qint64 shownUsed() const;
    qint64 shownRemaining() const;

    bool operator==(const MessageQuota &) const = default;
};

struct BroadcastEstimate {
    qint64 recipients = 0;
    qint64 messagesNeeded = 0;
    std::optional<qint64> quotaRemaining;

    // An object, its JSON text, or anything else (all defaults).
    static BroadcastEstimate fromJson(const Json &value);
};

// Length in code points of the text without white space at either end.
int trimmedCodePoints(const QString &text);

// "今天還有空位" on today's calendar day; else "3/5（四）還有空位".
QString openSlotsDefaultTitle(const QDateTime &date, const QDateTime &today);

} // namespace tovalia

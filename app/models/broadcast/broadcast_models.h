// The broadcast records that the open-slots push passes around: one message of a broadcast with
// its wire form and its check, the broadcast as created, and the estimate of a send; with the
// builder of the open-slots card messages and their default title.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {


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

    Json toJson() const;
    // The first problem, in the words shown to the user; none when the message may be sent.
    std::optional<QString> validate() const;

    bool operator==(const BroadcastMessage &) const = default;
};

struct Broadcast {
    qint64 id = 0;

    static Broadcast fromJson(const Json &obj);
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

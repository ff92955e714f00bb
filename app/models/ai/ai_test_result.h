// What the AI test bench gets back for one message: the reply, where it came from, the knowledge
// documents it cited, the model with its time and estimated Neurons, the booking request the
// service recognised, and every model tried on the way. Also the plain texts the conversation
// shows for them: the error labels, the attempt chain, the booking request's entries and the
// note on a failed outside model.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tovalia {

// A knowledge document a reply drew on.
struct AiSourceRef {
    std::optional<qint64> docId;
    QString title;

    static AiSourceRef fromJson(const Json &obj);
    bool operator==(const AiSourceRef &) const = default;
};
size_t qHash(const AiSourceRef &ref, size_t seed = 0) noexcept;

// One try of one model of the chain.
struct AiAttempt {
    QString model;
    QString provider;
    bool ok = false;
    QString error;
    qint64 ms = 0;

    static AiAttempt fromJson(const Json &obj);
    // The object items of a list, those without a model dropped; anything else gives none.
    static QList<AiAttempt> listFromJson(const Json &value);
    Json toJson() const;

    // One line: "OpenAI gpt-4o-mini：成功 0.9 秒", "…：逾時", "…：未設定 API key（跳過）".
    static QString describe(const AiAttempt &attempt);
    // The chain: "① line → ② line", with "轉真人客服" last when nothing succeeded; "" for none.
    static QString describeAll(const QList<AiAttempt> &attempts);
    // The mark of attempt `n` (from 1): ① … ⑳, then "(21)".
    static QString mark(int n);
};

// The booking request the service found in a message.
struct BookingIntent {
    QString service;
    QString date;
    QString time;
    QString period;
    std::optional<qint64> quantity;
    QString resource;
    QString action;

    static BookingIntent fromJson(const Json &obj);

    // The (label, value) pairs of the booking card, in order; "未指定" for what was not given.
    QList<std::pair<QString, QString>> entries() const;
    // Whether the card is worth showing: a service, date, time, period or number of people.
    bool hasDetails() const;
    // "3/14（週五）" for an ISO date (a time part allowed); any other text unchanged.
    static QString dateLabel(const QString &date);
    static QString actionLabel(const QString &action);
};

// The reply of the test endpoint.
struct AiTestResult {
    QString reply;
    QString source = QStringLiteral("ai");
    QList<AiSourceRef> sources;
    QString model;
    qint64 ms = 0;
    double neuronsEst = 0;
    std::optional<BookingIntent> bookingIntent;
    bool fallbackUsed = false;
    std::optional<QString> error;
    QList<AiAttempt> attempts;

    // Throws RecordFormatError when "sources" is neither a list nor null.
    static AiTestResult fromJson(const Json &reply);
    // The badge text of a source ("AI", "預約流程", "轉人工", …; the key itself when unknown).
    static QString sourceLabel(const QString &source);
    // What a source means; empty for an unknown one.
    static QString sourceHelp(const QString &source);

    // Made by a model: the source is "ai" or Neurons were spent.
    bool generated() const;
    // A backup answered: there are attempts, and the fallback flag is set or the first one failed.
    bool fellBack() const;
    // The note on an outside model that failed without reporting its attempts; none otherwise.
    std::optional<QString> fallbackNote() const;
};

} // namespace tovalia

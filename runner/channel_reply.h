// What a host channel handler answers a call: a value, an error with a short code, or "not
// implemented". The library end reads the last two as a null answer.
#pragma once

#include <QString>
#include <QVariant>

namespace tovalia {

// What a channel call answered: a value, an error with a short code, or "not implemented".
struct ChannelReply {
    QVariant value;
    QString errorCode; // empty on success
    QString errorMessage;
    bool notImplemented = false;

    bool isError() const { return !errorCode.isEmpty(); }
    static ChannelReply ok(QVariant value = {}) { return ChannelReply{std::move(value), {}, {}, false}; }
    static ChannelReply error(QString code, QString message) { return ChannelReply{{}, std::move(code), std::move(message), false}; }
    static ChannelReply missing() { return ChannelReply{{}, {}, {}, true}; }
};

} // namespace tovalia

// One HTTP exchange with a total deadline. Both service clients send through here and map the
// outcome to their own failures; nothing else in the console builds requests.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>

class QNetworkAccessManager;
class QObject;

namespace tovalia {

struct HttpOutcome {
    enum class Failure {
        None,       // a reply with a status arrived (any status, 4xx and 5xx included)
        Timeout,    // our total deadline passed
        Connection, // refused, host not found, closed, aborted, proxy and other transport errors
        Tls,        // the TLS handshake failed
        TooLarge,   // the reply was longer than the call's byte limit; it was aborted
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// The longest reply body a call reads unless it says otherwise (file downloads pass their own).
inline constexpr qint64 kDefaultMaxReplyBytes = 32LL * 1024 * 1024;

struct HttpCall {
    QByteArray verb = "GET";
    QNetworkRequest request;
    QByteArray body;
    bool hasBody = false;
    std::chrono::milliseconds deadline{20000};
    // A reply announcing or delivering more bytes than this is aborted (Failure::TooLarge).
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    // When set, the request is aborted as soon as this object is destroyed.
    QPointer<QObject> owner;
};

// A bearer token may go only to https, or to http on a loopback host (tests and the demo).
bool mayCarryBearer(const QUrl &url);
bool isLoopbackHost(const QString &host);

QCoro::Task<HttpOutcome> sendHttp(QNetworkAccessManager *nam, HttpCall call);

} // namespace tovalia

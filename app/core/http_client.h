// One HTTP exchange with a total deadline. Both service clients send through here and map the
// outcome to their own failures; nothing else in the console builds requests.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace tovalia {

struct HttpOutcome {
    enum class Failure {
        None,       // a reply with a status arrived (any status, 4xx and 5xx included)
        Timeout,    // our total deadline passed
        Connection, // refused, host not found, closed, aborted, proxy and other transport errors
        Tls,        // the TLS handshake failed
        TooLarge,   // the reply was longer than the call's byte limit; it was aborted
        Refused,    // the call's sink refused a piece of the body; the reply was aborted
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // Body bytes taken from the network, also when the reply was refused as too large.
    qint64 bytesTaken = 0;
    // The body went to the call's sink (a success status); `body` is empty then.
    bool streamed = false;
};

// Where the body of a successful reply goes as it arrives, instead of being kept: each piece in
// order; false stops the reply (Failure::Refused).
using ReplySink = std::function<bool(QByteArrayView piece)>;
// Told the body bytes taken so far and the length the reply announced (-1 when it announced none).
using ReplyProgress = std::function<void(qint64 taken, qint64 announced)>;

// The longest reply body a call reads unless it says otherwise (file downloads pass their own).
inline constexpr qint64 kDefaultMaxReplyBytes = 32LL * 1024 * 1024;

// What one reply may hold unread before Qt stops taking bytes from the socket.
inline constexpr qint64 kReplyReadBuffer = 256 * 1024;
// The most taken from a reply at a time, between two checks of the running total.
inline constexpr qint64 kReplyReadPiece = 64 * 1024;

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
    // When set, the body of a reply with a 2xx status goes here as it arrives (the byte limit
    // still applies); the body of any other status is kept as usual.
    ReplySink sink{};
    ReplyProgress progress{};
};

// The body of one reply, taken from it in pieces while it arrives so that no more than the limit
// is ever held. Attaching bounds the reply's read buffer (kReplyReadBuffer), so Qt stops reading
// the socket while it is full; each readyRead takes the buffered bytes in pieces of at most
// kReplyReadPiece and checks the running total after each. A reply that announces a longer body or
// delivers more than `maxBytes` is aborted at once and its body dropped: at most maxBytes +
// kReplyReadPiece bytes are ever taken from a refused reply, and about kReplyReadBuffer more wait
// inside Qt when the abort comes. With a sink, the pieces of a reply with a 2xx status go there
// instead of being kept, under the same limit. Every reader of the network uses it (the two
// service clients through sendHttp, and the picture fetches).
class BoundedReplyBody {
public:
    static std::shared_ptr<BoundedReplyBody> attach(QNetworkReply *reply, qint64 maxBytes, ReplySink sink = {},
                                                    ReplyProgress progress = {});

    // Takes what is still buffered (what came with the end of the reply).
    void takeRest();
    bool tooLarge() const { return m_tooLarge; }
    // The sink refused a piece.
    bool refused() const { return m_refused; }
    // The body went to the sink.
    bool streamed() const { return m_streaming; }
    qint64 taken() const { return m_taken; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    BoundedReplyBody(QNetworkReply *reply, qint64 maxBytes) : m_reply(reply), m_maxBytes(maxBytes) {}
    void refuse();
    void decideWhereBytesGo();

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    qint64 m_taken = 0;
    qint64 m_announced = -1;
    bool m_tooLarge = false;
    ReplySink m_sink;
    ReplyProgress m_progress;
    bool m_decided = false;
    bool m_streaming = false;
    bool m_refused = false;
};

// A bearer token may go only to https, or to http on a loopback host (tests and the demo).
bool mayCarryBearer(const QUrl &url);
bool isLoopbackHost(const QString &host);
// An address a picture may be fetched from (without credentials): https with a host, or http to a
// loopback host; never one with user information.
bool pictureAddressAllowed(const QString &address);

QCoro::Task<HttpOutcome> sendHttp(QNetworkAccessManager *nam, HttpCall call);

} // namespace tovalia

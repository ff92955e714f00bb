// One GET of the updater (the feed or the update file): a total deadline, a limit on the time
// without bytes, a byte limit, no cookies or credentials, and every redirect hop checked by the
// update address rule before it is followed.
#pragma once

#include "core/http_client.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tovalia {

struct UpdateFetch {
    QUrl url;
    // The TLS set-up (tests trust their own certificate); the system's when none.
    std::optional<QSslConfiguration> tls;
    std::chrono::milliseconds deadline{0}; // total; none when zero
    std::chrono::milliseconds stall{0};    // the longest time without a byte; none when zero
    qint64 maxBytes = kDefaultMaxReplyBytes;
    ReplySink sink{};
    ReplyProgress progress{};
    // Told the reply once it exists, so that the caller can abort it.
    std::function<void(QNetworkReply *)> started{};
};

struct UpdateFetchOutcome {
    enum class Failure {
        None,       // a reply with a status arrived
        Timeout,    // the total deadline passed
        Stalled,    // no byte came for the stall time
        Connection, // refused, closed, aborted and other transport errors
        Tls,
        TooLarge,
        Refused,    // the sink refused a piece
        Redirect,   // a redirect to an address the rule refuses
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QUrl finalUrl;
    qint64 taken = 0;
};

QCoro::Task<UpdateFetchOutcome> fetchForUpdate(QNetworkAccessManager *nam, UpdateFetch fetch);

} // namespace tovalia

#include "core/http_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace tovalia {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress addr;
    if (!addr.setAddress(host))
        return false;
    return addr.isLoopback();
}

bool mayCarryBearer(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QCoro::Task<HttpOutcome> sendHttp(QNetworkAccessManager *nam, HttpCall call)
{
    QNetworkRequest request = call.request;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // Our own deadline decides; Qt's inactivity timer stays off.
    request.setTransferTimeout(0);

    QNetworkReply *reply = call.hasBody
        ? nam->sendCustomRequest(request, call.verb, call.body)
        : nam->sendCustomRequest(request, call.verb);
    // The reply is ours; it goes when this coroutine ends, whatever happens.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    auto timedOut = std::make_shared<bool>(false);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline.start(call.deadline);
    // A handshake that fails certificate checks reports sslErrors first; the reply error that
    // follows is not always SslHandshakeFailedError.
    auto tlsFailed = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [tlsFailed] { *tlsFailed = true; });
    // Nothing past the byte limit is kept: a reply that announces or delivers more is aborted
    // while it arrives, so memory stays bounded whatever the server sends.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = call.maxReplyBytes;
    const auto checkSize = [reply, tooLarge, maxBytes](qint64 received) {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (received > maxBytes || (announced.isValid() && announced.toLongLong() > maxBytes)) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [checkSize] { checkSize(0); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [checkSize](qint64 received, qint64) { checkSize(received); });
    QMetaObject::Connection ownerGone;
    if (call.owner)
        ownerGone = QObject::connect(call.owner.data(), &QObject::destroyed, reply,
                                     [reply] { reply->abort(); });

    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    deadline.stop();
    QObject::disconnect(ownerGone);

    HttpOutcome out;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut) {
        out.failure = HttpOutcome::Failure::Timeout;
        co_return out;
    }
    if (*tooLarge || reply->bytesAvailable() > call.maxReplyBytes) {
        out.failure = HttpOutcome::Failure::TooLarge;
        co_return out;
    }
    // Aborted by its owner (or the network) after the headers came: no reply to read.
    if (statusAttr.isValid() && reply->error() != QNetworkReply::OperationCanceledError) {
        out.status = statusAttr.toInt();
        out.body = reply->readAll();
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        co_return out;
    }
    out.failure = (*tlsFailed || reply->error() == QNetworkReply::SslHandshakeFailedError)
        ? HttpOutcome::Failure::Tls
        : HttpOutcome::Failure::Connection;
    co_return out;
}

} // namespace tovalia

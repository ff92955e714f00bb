#include "core/http_client.h"

#include "core/task_util.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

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

bool pictureAddressAllowed(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

std::shared_ptr<BoundedReplyBody> BoundedReplyBody::attach(QNetworkReply *reply, qint64 maxBytes, ReplySink sink,
                                                           ReplyProgress progress)
{
    std::shared_ptr<BoundedReplyBody> body(new BoundedReplyBody(reply, maxBytes));
    body->m_sink = std::move(sink);
    body->m_progress = std::move(progress);
    reply->setReadBufferSize(kReplyReadBuffer);
    // The connections hold the body as long as the reply lives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [body] {
        const QVariant announced = body->m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid())
            body->m_announced = announced.toLongLong();
        if (announced.isValid() && announced.toLongLong() > body->m_maxBytes)
            body->refuse();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [body] { body->takeRest(); });
    return body;
}

void BoundedReplyBody::decideWhereBytesGo()
{
    if (m_decided)
        return;
    m_decided = true;
    // Headers come before the body: the status is known by the first piece.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_streaming = m_sink && status >= 200 && status < 300;
}

void BoundedReplyBody::takeRest()
{
    const qint64 before = m_taken;
    while (!m_tooLarge && !m_refused && m_reply->bytesAvailable() > 0) {
        decideWhereBytesGo();
        const QByteArray piece = m_reply->read(kReplyReadPiece);
        if (piece.isEmpty())
            break;
        m_taken += piece.size();
        if (m_taken > m_maxBytes) {
            refuse();
            return;
        }
        if (!m_streaming) {
            m_body.append(piece);
        } else if (!m_sink(piece)) {
            m_refused = true;
            m_reply->abort();
            return;
        }
    }
    if (m_progress && m_taken != before)
        m_progress(m_taken, m_announced);
}

void BoundedReplyBody::refuse()
{
    if (m_tooLarge)
        return;
    m_tooLarge = true;
    m_body = QByteArray();
    m_reply->abort();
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
    // Nothing past the byte limit is kept, whatever the server sends.
    const std::shared_ptr<BoundedReplyBody> body =
        BoundedReplyBody::attach(reply, call.maxReplyBytes, std::move(call.sink), std::move(call.progress));
    QMetaObject::Connection ownerGone;
    if (call.owner)
        ownerGone = QObject::connect(call.owner.data(), &QObject::destroyed, reply,
                                     [reply] { reply->abort(); });

    const QPointer<QNetworkReply> alive(reply);
    if (!reply->isFinished())
        co_await signalOrDestroyed(reply, &QNetworkReply::finished);
    if (!alive) {
        // The manager was destroyed and took the reply along, finished or not (this runs inside
        // its destruction then): nothing is left to read or to delete.
        guard.release();
        deadline.stop();
        QObject::disconnect(ownerGone);
        HttpOutcome gone;
        gone.failure = HttpOutcome::Failure::Connection;
        gone.bytesTaken = body->taken();
        co_return gone;
    }
    deadline.stop();
    QObject::disconnect(ownerGone);

    HttpOutcome out;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut) {
        out.failure = HttpOutcome::Failure::Timeout;
        out.bytesTaken = body->taken();
        co_return out;
    }
    // Aborted by its owner (or the network) after the headers came: no reply to read.
    const bool answered = statusAttr.isValid() && reply->error() != QNetworkReply::OperationCanceledError;
    // What came with the end of the reply and was not announced by readyRead yet.
    if (answered)
        body->takeRest();
    out.bytesTaken = body->taken();
    if (body->tooLarge()) {
        out.failure = HttpOutcome::Failure::TooLarge;
        co_return out;
    }
    if (body->refused()) {
        out.failure = HttpOutcome::Failure::Refused;
        co_return out;
    }
    if (answered) {
        out.status = statusAttr.toInt();
        out.streamed = body->streamed();
        out.body = body->takeBody();
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        co_return out;
    }
    out.failure = (*tlsFailed || reply->error() == QNetworkReply::SslHandshakeFailedError)
        ? HttpOutcome::Failure::Tls
        : HttpOutcome::Failure::Connection;
    co_return out;
}

} // namespace tovalia

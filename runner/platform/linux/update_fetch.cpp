/*
 * Runs one GET as a coroutine and sorts the way it ended into an UpdateFetchOutcome. While the
 * coroutine waits for the reply to finish, signal handlers judge redirects, watch two timers and
 * note TLS errors, leaving their findings in a FetchFlags they share with it. After the wait the
 * outcome is settled in a fixed order: refused redirect, time limits, the body's limits, an HTTP
 * answer, and last TLS or connection trouble.
 */
#include "platform/linux/update_fetch.h"

#include "core/task_util.h"
#include "updater/update_rules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace tovalia {
namespace {

constexpr int kMaxRedirects = 5;

// An aborted reply reports the same cancel error whatever the cause, so a handler that aborts sets
// its flag first.
struct FetchFlags {
    bool timedOut = false;
    bool stalled = false;
    bool redirectRefused = false;
    bool tlsFailed = false;
};

} // namespace

QCoro::Task<UpdateFetchOutcome> fetchForUpdate(QNetworkAccessManager *nam, UpdateFetch fetch)
{
    UpdateFetchOutcome out;
    out.finalUrl = fetch.url;
    if (!updateAddressAllowed(fetch.url)) {
        out.failure = UpdateFetchOutcome::Failure::Redirect;
        co_return out;
    }
    QNetworkRequest request(fetch.url);
    // Under this policy Qt holds a redirect until redirectAllowed is emitted, so the handler below
    // can refuse a hop before it is requested.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(0);
    if (fetch.tls)
        request.setSslConfiguration(*fetch.tls);

    QNetworkReply *reply = nam->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(reply, [](QNetworkReply *r) { r->deleteLater(); });
    auto flags = std::make_shared<FetchFlags>();
    auto current = std::make_shared<QUrl>(fetch.url);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, flags, current](const QUrl &to) {
        // The target may be relative, so it is resolved against the last accepted hop, not the
        // first address.
        const QUrl next = current->resolved(to);
        if (!updateRedirectAllowed(*current, next)) {
            flags->redirectRefused = true;
            reply->abort();
            return;
        }
        *current = next;
        Q_EMIT reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [flags] { flags->tlsFailed = true; });

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, flags] {
        flags->timedOut = true;
        reply->abort();
    });
    if (fetch.deadline.count() > 0)
        deadline.start(fetch.deadline);
    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, reply, [reply, flags] {
        flags->stalled = true;
        reply->abort();
    });
    if (fetch.stall.count() > 0) {
        stall.start(fetch.stall);
        // A bare start() begins the same interval again: with a stall of 30 s, progress at 29 s
        // gives another full 30 s. The timer is also the connection's context, so the captured
        // reference is not used after the timer is gone.
        QObject::connect(reply, &QNetworkReply::downloadProgress, &stall, [&stall] { stall.start(); });
    }
    const std::shared_ptr<BoundedReplyBody> body =
        BoundedReplyBody::attach(reply, fetch.maxBytes, std::move(fetch.sink), std::move(fetch.progress));
    if (fetch.started)
        fetch.started(reply);

    const QPointer<QNetworkReply> alive(reply);
    // The started callback may already have aborted the reply; waiting then would miss a finished
    // signal that has passed.
    if (!reply->isFinished())
        co_await signalOrDestroyed(reply, &QNetworkReply::finished);
    deadline.stop();
    stall.stop();
    if (!alive) {
        // The reply was destroyed during the wait, so the guard must let go of the pointer instead
        // of calling deleteLater on it.
        guard.release();
        out.failure = UpdateFetchOutcome::Failure::Connection;
        co_return out;
    }
    out.finalUrl = *current;
    using Failure = UpdateFetchOutcome::Failure;
    if (flags->redirectRefused) {
        out.failure = Failure::Redirect;
        co_return out;
    }
    if (flags->timedOut || flags->stalled) {
        out.failure = flags->timedOut ? Failure::Timeout : Failure::Stalled;
        out.taken = body->taken();
        co_return out;
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error such as 404 still counts as answered: it returns with Failure::None and its
    // status. A cancelled reply does not, even if its headers had arrived.
    const bool answered = statusAttr.isValid() && reply->error() != QNetworkReply::OperationCanceledError;
    if (answered)
        body->takeRest();
    out.taken = body->taken();
    if (body->tooLarge()) {
        out.failure = Failure::TooLarge;
        co_return out;
    }
    if (body->refused()) {
        out.failure = Failure::Refused;
        co_return out;
    }
    if (answered) {
        // The address the reply came from passes the rule as every hop did.
        if (!updateAddressAllowed(reply->url())) {
            out.failure = Failure::Redirect;
            co_return out;
        }
        out.status = statusAttr.toInt();
        out.body = body->takeBody();
        co_return out;
    }
    // An abort by the caller through the started pointer also ends here, as Connection.
    out.failure = (flags->tlsFailed || reply->error() == QNetworkReply::SslHandshakeFailedError) ? Failure::Tls
                                                                                              : Failure::Connection;
    co_return out;
}

} // namespace tovalia

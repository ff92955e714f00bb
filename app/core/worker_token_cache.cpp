/*
 * Hands out worker credentials by workspace id and asks the account service only when it must. A
 * call tries the stored credential, then a remembered failure, then a fetch already running, and
 * only then starts its own. The call that starts a fetch records its outcome and wakes the
 * waiters, who read it from the shared job.
 */
#include "core/worker_token_cache.h"

#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/task_util.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

WorkerTokenCache::WorkerTokenCache(AuthController *auth, QNetworkAccessManager *nam, QObject *parent)
    : QObject(parent),
      m_auth(auth),
      m_clock(auth && auth->clock() ? auth->clock() : SystemClock::instance()),
      m_api(nam, auth ? auth->api().baseUrl() : QUrl(), this)
{
}

WorkerTokenCache::~WorkerTokenCache() = default;

QDateTime WorkerTokenCache::now() const { return m_clock->now(); }

// The code is judged before the status, so a 429 with code "forbidden" is kept for kRefusalSecs,
// not kRateLimitSecs. No value means the failure is not kept and the next call asks again.
std::optional<int> WorkerTokenCache::rememberSecs(const ApiException &e)
{
    if (e.code == u"rate"_s)
        return kRateLimitSecs;
    static const QStringList refusals{u"not_deployed"_s, u"worker_outdated"_s, u"forbidden"_s, u"no_workspace"_s};
    if (refusals.contains(e.code))
        return kRefusalSecs;
    if (e.status == 429)
        return kRateLimitSecs;
    return std::nullopt;
}

void WorkerTokenCache::invalidate(const QString &workspaceId) { m_credentials.remove(workspaceId); }

void WorkerTokenCache::remember(const QString &workspaceId, std::exception_ptr error)
{
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr; the same pointer is
        // stored, so later callers get the original failure.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (const auto secs = rememberSecs(e))
            m_failures.insert(workspaceId, Remembered{error, now().addSecs(*secs)});
    } catch (...) {
        // Connection and time-out failures are tried again on the next call.
    }
}

QCoro::Task<WorkerCredential> WorkerTokenCache::get(QString workspaceId)
{
    QPointer<WorkerTokenCache> self(this);
    const QDateTime t = now();
    // A credential with kMarginSecs or less left is passed over, so callers do not get one about
    // to expire.
    if (const auto it = m_credentials.constFind(workspaceId);
        it != m_credentials.constEnd() && it->expiresAt > t.addSecs(kMarginSecs))
        co_return *it;
    if (const auto it = m_failures.constFind(workspaceId); it != m_failures.constEnd()) {
        if (it->until > t)
            std::rethrow_exception(it->error);
        m_failures.erase(it);
    }

    if (const auto running = m_inFlight.value(workspaceId)) {
        // The fetch is held here, so it cannot end before it tells its outcome.
        co_await signalOrDestroyed(running.get(), &WorkerTokenFetch::finished);
        if (running->error)
            std::rethrow_exception(running->error);
        // A copy: QCoro moves from a non-const lvalue given to co_return, and the fetch is shared.
        const WorkerCredential shared = *running->credential;
        co_return shared;
    }

    auto job = std::make_shared<WorkerTokenFetch>();
    // Registered before the await, so a second call for this workspace joins this fetch instead of
    // sending another request.
    m_inFlight.insert(workspaceId, job);
    try {
        job->credential = co_await fetch(workspaceId);
    } catch (...) {
        // Held back until the tables are updated and the waiters woken; thrown again at the end.
        job->error = std::current_exception();
    }
    // The cache may have been destroyed during the await; the job and workspaceId live in the
    // coroutine and stay usable.
    if (self) {
        if (m_inFlight.value(workspaceId) == job)
            m_inFlight.remove(workspaceId);
        if (job->credential)
            m_credentials.insert(workspaceId, *job->credential);
        else
            remember(workspaceId, job->error);
    }
    // Sent after the tables are settled, and even when the cache has gone, so that waiters are not
    // left suspended.
    Q_EMIT job->finished();
    if (job->error)
        std::rethrow_exception(job->error);
    const WorkerCredential result = *job->credential; // the waiters still read the original
    co_return result;
}

QCoro::Task<WorkerCredential> WorkerTokenCache::fetch(QString workspaceId)
{
    QPointer<WorkerTokenCache> self(this);
    const std::optional<QString> session = m_auth ? m_auth->token() : std::nullopt;
    if (!session)
        throw ApiException(u"session"_s, QCoreApplication::translate("WorkerTokenCache", "登入已失效，請重新登入"), 401);
    const Json reply = co_await m_api.request(*session, u"worker_token"_s, std::nullopt, std::nullopt, workspaceId);
    // From here on the clock is needed, which belongs to the cache.
    if (!self)
        throw NetworkException(QCoreApplication::translate("WorkerTokenCache", "已取消"));
    const Json &token = member(reply, "token");
    const Json &url = member(reply, "worker_url");
    if (!token.is_string() || jsonString(token).isEmpty() || !url.is_string() || jsonString(url).isEmpty())
        throw ApiException(u"not_deployed"_s, QCoreApplication::translate("WorkerTokenCache", "尚未完成雲端部署"), 409);
    WorkerCredential credential;
    credential.token = jsonString(token);
    credential.workerUrl = jsonString(url);
    if (credential.workerUrl.endsWith(u'/'))
        credential.workerUrl.chop(1);
    const auto secs = jsonIntegerPart(member(reply, "expires_at"));
    // "expires_at" is read as seconds since the epoch; without a usable number the life is counted
    // from now.
    credential.expiresAt = secs ? QDateTime::fromSecsSinceEpoch(*secs) : now().addSecs(kDefaultLifeSecs);
    co_return credential;
}

} // namespace tovalia

#include "moc_worker_token_cache.cpp"

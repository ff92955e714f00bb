/*
 * Combines this shop's Neuron use with that of the owner's other deployed shops on the same
 * Cloudflare account. combine answers at once from the parts stored last and, through ensureFresh,
 * schedules a refresh when they are missing, too old or fetched for other siblings. refresh then
 * asks each sibling's service for its usage, stores the parts and emits `changed`, after which
 * combine can give the new figures. A sibling that cannot be read stays in the result as an
 * unknown part. SharedQuota itself only calculates and formats.
 */
#include "models/shared_quota.h"

#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/http_client.h"
#include "core/task_util.h"
#include "core/worker_token_cache.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// One fixed translation context for the texts of this file; translate returns the source text when
// no translation is found.
QString tr(const char *text) { return QCoreApplication::translate("SharedQuota", text); }

// One sibling's Neurons of today, none on any failure. Takes what it needs by value: the
// controller may end while it waits (`owner` then aborts the request).
QCoro::Task<std::optional<double>> fetchUsage(QPointer<WorkerTokenCache> tokens, QNetworkAccessManager *nam,
                                              QPointer<QObject> owner, QString workspaceId,
                                              std::chrono::milliseconds timeout)
{
    if (!tokens || !nam)
        co_return std::nullopt;
    std::optional<WorkerCredential> credential;
    try {
        WorkerCredential c = co_await tokens->get(workspaceId);
        credential = std::move(c);
    } catch (...) {
        // No credential (not deployed, no session, refused): the part stays unknown.
    }
    // The wait for the credential may have outlived the controller, so `owner` is tested again
    // before a request is made in its name.
    if (!credential || !owner)
        co_return std::nullopt;
    const QUrl url(credential->workerUrl + u"/v1/usage"_s);
    // Tested before the request is built, so the token is not sent to an address without a host or
    // one that mayCarryBearer refuses.
    if (!url.isValid() || url.host().isEmpty() || !mayCarryBearer(url))
        co_return std::nullopt;

    HttpCall call;
    call.request = QNetworkRequest(url);
    call.request.setRawHeader("Authorization", "Bearer " + credential->token.toUtf8());
    call.request.setRawHeader("Accept", "application/json");
    call.deadline = timeout;
    call.maxReplyBytes = SharedQuotaController::kMaxReplyBytes;
    call.owner = owner;
    HttpOutcome out;
    try {
        out = co_await sendHttp(nam, std::move(call));
    } catch (...) {
        // A thrown error is turned into an ordinary failure, so both kinds leave through the same
        // test below.
        out.failure = HttpOutcome::Failure::Connection;
    }
    if (out.failure != HttpOutcome::Failure::None)
        co_return std::nullopt;
    // A refused token is dropped from the cache. There is no second attempt here: the status test
    // below returns none and the part stays unknown until a later refresh.
    if (out.status == 401 && tokens)
        tokens->invalidate(workspaceId);
    if (out.status != 200)
        co_return std::nullopt;
    const std::optional<Json> body = parseJsonObject(out.body);
    if (!body)
        co_return std::nullopt;
    co_return SharedQuota::usedFrom(*body);
}

} // namespace

// ---- SharedQuota

SharedQuotaPart::SharedQuotaPart(QString id, const QString &name, std::optional<double> usedNeurons)
    : workspaceId(std::move(id)), shopName(name.isEmpty() ? tr("（未命名店家）") : name), used(usedNeurons)
{
}

SharedQuota::SharedQuota(double ownUsed, double limit, QList<SharedQuotaPart> parts)
    : m_ownUsed(ownUsed), m_limit(limit), m_parts(std::move(parts))
{
}

// An unknown part adds 0, so parts of 100, unknown and 50 give 150; partial() tells that a figure
// is missing.
double SharedQuota::othersUsed() const
{
    double sum = 0;
    for (const SharedQuotaPart &p : m_parts)
        sum += p.used.value_or(0);
    return sum;
}

double SharedQuota::remaining() const { return std::max(0.0, m_limit - total()); }

double SharedQuota::percent() const
{
    // Written as a negation so that a NaN limit is caught along with zero and negative ones,
    // before the division. Otherwise 2500 of 10000 gives 25, and 12000 of 10000 is held at 100.
    if (!(m_limit > 0))
        return 0;
    return std::clamp(total() / m_limit * 100.0, 0.0, 100.0);
}

bool SharedQuota::partial() const
{
    return std::any_of(m_parts.cbegin(), m_parts.cend(), [](const SharedQuotaPart &p) { return !p.used; });
}

QString SharedQuota::fmt(double value)
{
    if (!std::isfinite(value))
        return u"0"_s;
    const double r = std::round(value);
    // Converting a double outside the range of qlonglong is undefined, so very large values are
    // formatted as doubles. Smaller ones fit: 1234.5 is rounded to 1235 and shown as "1,235".
    if (std::fabs(r) >= 9e15)
        return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(r, 'f', 0);
    return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(static_cast<qlonglong>(r));
}

// The number of other accounts includes those whose use is unknown, although they add nothing to
// the total.
QString SharedQuota::summary() const
{
    return tr("此 Cloudflare 帳號今天共用 ") + fmt(total()) + u"／"_s + fmt(m_limit) + tr(" Neurons（本官方帳號 ") +
           fmt(m_ownUsed) + tr("、其他 ") + QString::number(m_parts.size()) + tr(" 個官方帳號 ") + fmt(othersUsed()) +
           u"）"_s;
}

QString SharedQuota::othersText() const
{
    QStringList items;
    for (const SharedQuotaPart &p : m_parts)
        items << (p.used ? p.shopName + u' ' + fmt(*p.used) : p.shopName + tr("（無法取得）"));
    return tr("其他官方帳號：") + items.join(u"、"_s);
}

QList<WorkspaceRef> SharedQuota::siblingsOf(const QList<WorkspaceRef> &workspaces,
                                            const std::optional<QString> &accountId,
                                            const std::optional<QString> &currentId)
{
    std::optional<QString> account = accountId;
    // Only a missing account id falls back to the current workspace's own; one that is given but
    // empty is not replaced and yields no siblings.
    if (!account && currentId)
        for (const WorkspaceRef &w : workspaces)
            if (w.id == *currentId) {
                account = w.cfAccountId;
                break;
            }
    QList<WorkspaceRef> out;
    // Without this return, workspaces with an empty account id would match each other as if they
    // shared an account.
    if (!account || account->isEmpty())
        return out;
    for (const WorkspaceRef &w : workspaces) {
        if (currentId && w.id == *currentId)
            continue;
        // The explicit flag wins when present, even if it is false and the status says "deployed".
        const bool deployed = w.deployed ? *w.deployed : w.status == u"deployed"_s;
        if (w.isOwner() && w.cfAccountId == account && deployed)
            out.append(w);
    }
    return out;
}

std::optional<double> SharedQuota::usedFrom(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const Json &ok = member(reply, "ok");
    // Only an explicit false rejects the reply; an `ok` that is absent or not a boolean does not.
    if (ok.is_boolean() && !ok.get<bool>())
        return std::nullopt;
    const Json &value = member(reply, "used_neurons_est");
    double used = 0;
    if (value.is_number()) {
        used = value.get<double>();
    } else if (value.is_string()) {
        bool parsed = false;
        // Numbers sent as text are accepted, so " 12.5 " gives 12.5, while an empty or other text
        // gives none.
        used = jsonString(value).trimmed().toDouble(&parsed);
        if (!parsed)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(used))
        return std::nullopt;
    return used;
}

// ---- SharedQuotaController

SharedQuotaController::SharedQuotaController(AuthController *auth, AccountIdFn cfAccountId, WorkerTokenCache *tokens,
                                             Clock *clock, QNetworkAccessManager *nam, QObject *parent)
    : QObject(parent), m_auth(auth), m_cfAccountId(std::move(cfAccountId)), m_tokens(tokens),
      m_clock(clock ? clock : SystemClock::instance()), m_nam(nam)
{
}

AuthController *SharedQuotaController::auth() const { return m_auth.data(); }
WorkerTokenCache *SharedQuotaController::tokens() const { return m_tokens.data(); }

QDateTime SharedQuotaController::now() const { return m_clock->now(); }

QList<WorkspaceRef> SharedQuotaController::siblings() const
{
    if (!m_auth)
        return {};
    const std::optional<WorkspaceRef> current = m_auth->currentWorkspace();
    return SharedQuota::siblingsOf(m_auth->workspaces(), cfAccountId(),
                                   current ? std::optional<QString>(current->id) : std::nullopt);
}

// The ids are joined in list order, so a changed order also counts as a changed set. No siblings
// give an empty key, which ensureFresh uses to skip the fetch.
QString SharedQuotaController::keyOf(const QList<WorkspaceRef> &siblings)
{
    QStringList ids;
    for (const WorkspaceRef &w : siblings)
        ids << w.id;
    return ids.join(u',');
}

std::optional<SharedQuota> SharedQuotaController::combine(double ownUsed, double limit)
{
    const QList<WorkspaceRef> current = siblings();
    if (current.isEmpty())
        return std::nullopt;
    // This only schedules work, so the first call still returns none below; stale parts are used
    // until the refresh replaces them.
    ensureFresh();
    if (!m_parts)
        return std::nullopt;
    QSet<QString> ids;
    for (const WorkspaceRef &w : current)
        ids.insert(w.id);
    // Stored parts may be older than the sibling list. With A and B stored and B and C current,
    // only B is kept: A disappears at once and C waits for the next refresh.
    QList<SharedQuotaPart> kept;
    for (const SharedQuotaPart &p : *m_parts)
        if (ids.contains(p.workspaceId))
            kept.append(p);
    if (kept.isEmpty())
        return std::nullopt;
    return SharedQuota(ownUsed, limit, std::move(kept));
}

void SharedQuotaController::ensureFresh()
{
    if (m_busy || m_disposed)
        return;
    const QString key = keyOf(siblings());
    if (m_fetchedAt && key == m_siblingKey) {
        const qint64 age = m_fetchedAt->msecsTo(now());
        // A negative age means the clock was set back; the parts then count as stale instead of
        // staying fresh until the clock catches up.
        if (age >= 0 && age <= std::chrono::milliseconds(kMaxAge).count())
            return;
    }
    // `m_scheduled` folds several calls made before the timer fires into one refresh.
    if (key.isEmpty() || m_scheduled)
        return;
    // Never inside the build that asked: after the current event.
    m_scheduled = true;
    QTimer::singleShot(0, this, &SharedQuotaController::onRefreshDue);
}

void SharedQuotaController::onRefreshDue()
{
    m_scheduled = false;
    startDetached(refresh(), "SharedQuotaController.refresh");
}

QCoro::Task<void> SharedQuotaController::refresh()
{
    if (m_busy || m_disposed)
        co_return;
    const QList<WorkspaceRef> current = siblings();
    if (current.isEmpty())
        co_return;
    // The controller can be destroyed during the waits below, after which no member may be
    // touched; `self` is how the coroutine finds out.
    QPointer<SharedQuotaController> self(this);
    m_busy = true;
    // Records which siblings this fetch is for. If the list changes while it runs, the keys differ
    // and the next ensureFresh schedules another.
    m_siblingKey = keyOf(current);
    // Every sibling at once; each fetch contains its own failures.
    std::vector<QCoro::Task<std::optional<double>>> fetches;
    fetches.reserve(size_t(current.size()));
    for (const WorkspaceRef &w : current)
        fetches.push_back(fetchUsage(m_tokens, m_nam, QPointer<QObject>(this), w.id, m_timeout));
    QList<SharedQuotaPart> parts;
    std::exception_ptr failure;
    try {
        // Awaited in list order, so result i belongs to sibling i whichever reply arrives first.
        for (size_t i = 0; i < fetches.size(); ++i) {
            const std::optional<double> used = co_await std::move(fetches[i]);
            parts.append(SharedQuotaPart(current.at(qsizetype(i)).id, current.at(qsizetype(i)).shopName, used));
        }
    } catch (...) {
        // Held back rather than thrown at once, because `m_busy` must be cleared first; left set,
        // it would block every later refresh.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failure) {
        if (!m_disposed)
            Q_EMIT changed();
        std::rethrow_exception(failure);
    }
    if (m_disposed)
        co_return;
    // Parts and time are stored before the signal, so a slot that calls combine already sees them.
    // Unknown parts count as fetched too, and ensureFresh does not retry them before the age limit
    // unless the siblings change.
    m_parts = std::move(parts);
    m_fetchedAt = now();
    Q_EMIT changed();
}

void SharedQuotaController::dispose()
{
    // A refresh already waiting is not stopped, but it sees the flag afterwards and drops its
    // result; new ones return at once. The disconnect removes all receivers of `changed`.
    m_disposed = true;
    disconnect(this, &SharedQuotaController::changed, nullptr, nullptr);
}

} // namespace tovalia

#include "moc_shared_quota.cpp"

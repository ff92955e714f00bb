#include "core/workspace_controller.h"

#include "core/account_models.h"
#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/worker_envelope.h"
#include "core/roles.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"WorkspaceController"};

const QString kIdle = u"idle"_s;
const QString kWaiting = u"waiting"_s;
const QString kAuthorized = u"authorized"_s;
const QString kFailed = u"failed"_s;
const QString kExpired = u"expired"_s;

// The claims of a worker token: its first dot-separated part as base64url JSON; an empty object
// when that part is anything else.
Json decodeClaims(const QString &token)
{
    QByteArray part = token.section(u'.', 0, 0).toLatin1();
    while (part.size() % 4 != 0)
        part.append('=');
    const auto decoded =
        QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Json::object();
    std::optional<Json> claims = parseJsonObject(*decoded);
    return claims ? std::move(*claims) : Json::object();
}

std::optional<Workspace> readWorkspace(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return Workspace::fromJson(value);
}

QString requiredText(const Json &reply, const char *key)
{
    const Json &v = member(reply, key);
    if (!v.is_string())
        throw RecordFormatError(QString::fromLatin1(key));
    return jsonString(v);
}

} // namespace

WorkspaceController::WorkspaceController(AuthController *auth, QNetworkAccessManager *nam, Clock *clock,
                                         QObject *parent)
    : QObject(parent),
      m_auth(auth),
      m_nam(nam),
      m_clock(clock),
      m_api(nam, auth->api().baseUrl(), this),
      m_workspaceId(auth->workspaceIdParam())
{
    m_cfTimer.setInterval(kCfPollInterval);
    connect(&m_cfTimer, &QTimer::timeout, this, &WorkspaceController::onCfTick);
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &WorkspaceController::onStepTimer);
}

WorkspaceController::~WorkspaceController()
{
    dispose();
}

void WorkspaceController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void WorkspaceController::dispose()
{
    stopCfPoll();
    m_disposed = true;
}

// ---- reading ----

std::optional<WorkspaceRef> WorkspaceController::workspaceRef() const
{
    if (!m_auth || !m_workspaceId)
        return std::nullopt;
    for (const WorkspaceRef &w : m_auth->workspaces())
        if (w.id == *m_workspaceId)
            return w;
    return std::nullopt;
}

QList<qint64> WorkspaceController::resourceIds() const
{
    return parseIntList(member(m_claims, "resource_ids"));
}

QString WorkspaceController::role() const
{
    if (m_replyRole)
        return *m_replyRole;
    if (m_workspace && m_workspace->role)
        return *m_workspace->role;
    if (auto ref = workspaceRef())
        return ref->role;
    if (m_auth && m_auth->role())
        return *m_auth->role();
    if (m_cloud && m_cloud->role)
        return *m_cloud->role;
    return normalizeRole(member(m_claims, "role"));
}

bool WorkspaceController::roleCan(const QString &role, const QString &permission)
{
    // The one role table, shared with the navigation's visibility rule.
    return tovalia::roleCan(role, permission);
}

bool WorkspaceController::can(const QString &permission) const { return roleCan(role(), permission); }

std::optional<QString> WorkspaceController::cfAccountId() const
{
    if (m_workspace && m_workspace->cfAccountId)
        return m_workspace->cfAccountId;
    if (auto ref = workspaceRef())
        return ref->cfAccountId;
    return std::nullopt;
}

std::optional<QString> WorkspaceController::shopDisplayName() const
{
    if (m_cloud && m_cloud->botName && !m_cloud->botName->isEmpty())
        return m_cloud->botName;
    if (m_workspace && !m_workspace->shopName.isEmpty())
        return m_workspace->shopName;
    return std::nullopt;
}

bool WorkspaceController::cfAccountBlocked(const CfAccount &account) const
{
    return tovalia::cfAccountBlocked(account, cfAccountId(), m_workspace ? &*m_workspace : nullptr);
}

// ---- account-server actions ----

QCoro::Task<Json> WorkspaceController::request(QString action, std::optional<Json> body, std::optional<QueryPairs> query)
{
    const std::optional<QString> token = m_auth ? m_auth->token() : std::nullopt;
    if (!token)
        throw ApiException(u"session"_s, uiText("登入已失效，請重新登入"), 401);
    // Always the workspace this controller was built for.
    co_return co_await m_api.request(*token, std::move(action), std::move(body), std::move(query), m_workspaceId);
}

void WorkspaceController::setWorkspace(std::optional<Workspace> ws)
{
    m_workspace = std::move(ws);
    if (m_workspace && m_workspace->lastRun && (!m_run || m_run->id == m_workspace->lastRun->id))
        m_run = m_workspace->lastRun;
}

QCoro::Task<void> WorkspaceController::load()
{
    QPointer<WorkspaceController> self(this);
    try {
        const Json reply = co_await request(u"workspace"_s);
        if (!self)
            co_return;
        std::optional<Workspace> ws = readWorkspace(member(reply, "workspace"));
        const Json &role = member(reply, "role");
        const Json &cfReady = member(reply, "cf_ready");
        setWorkspace(std::move(ws));
        m_replyRole = role.is_string() ? std::optional<QString>(normalizeRole(role)) : std::nullopt;
        m_cfReady = cfReady.is_boolean() && cfReady.get<bool>();
        const Json &lineAccounts = member(reply, "line_accounts");
        if (lineAccounts.is_object() && m_auth)
            m_auth->updateLineAccounts(lineAccounts);
        m_error.reset();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error = errorText(e);
    }
    if (!self)
        co_return;
    m_loaded = true;
    notify();
    if (m_workspace && m_workspace->deployed())
        startDetached(refreshCloud(), "cloud status refresh");
}

QCoro::Task<QString> WorkspaceController::workerToken()
{
    QPointer<WorkspaceController> self(this);
    if (m_token && m_tokenExpiry && *m_tokenExpiry > m_clock->now().addSecs(kTokenMarginSecs))
        co_return QString(*m_token); // a copy: the task moves what it returns
    const Json reply = co_await request(u"worker_token"_s);
    const QString token = requiredText(reply, "token");
    const std::optional<QDateTime> expiry = readTimestamp(member(reply, "expires_at"), "expires_at");
    if (!self)
        co_return token;
    m_token = token;
    m_tokenExpiry = expiry;
    Json claims = decodeClaims(token);
    const bool changedClaims = member(claims, "role") != member(m_claims, "role")
        || member(claims, "resource_ids") != member(m_claims, "resource_ids");
    m_claims = std::move(claims);
    if (changedClaims)
        notify();
    co_return token;
}

QCoro::Task<void> WorkspaceController::refreshCloud()
{
    QPointer<WorkspaceController> self(this);
    if (!m_workspace || !m_workspace->workerUrl || m_workspace->workerUrl->isEmpty())
        co_return;
    const QString base = *m_workspace->workerUrl;
    CloudStatus next;
    bool retired = false;
    bool read = false;
    try {
        const QUrl url(base + u"/v1/status"_s);
        // An address that may not carry the token fails before the token is fetched.
        requireWorkerBearerTarget(url);
        const QString token = co_await workerToken();
        if (!self)
            co_return;
        const WorkerReply reply = co_await getWorkerObjectOnce(m_nam, url, token, kStatusTimeout, this);
        if (!self)
            co_return;
        const Json &ok = member(reply.object, "ok");
        const Json &code = member(reply.object, "error");
        const Json &message = member(reply.object, "message");
        if (reply.status == 410 && code.is_string() && jsonString(code) == u"retired"_s) {
            next = CloudStatus::substitute(
                uiText("雲端客服已經搬到新的 Cloudflare 帳號，正在改用新的網址，請稍等幾秒再試一次。"));
            retired = true;
        } else if (reply.status != 200 || !(ok.is_boolean() && ok.get<bool>())) {
            next = CloudStatus::substitute(message.is_string() ? jsonString(message)
                                                               : u"HTTP "_s + QString::number(reply.status));
        } else {
            next = CloudStatus::fromJson(reply.object);
            read = true;
            retired = member(reply.object, "retired").is_object() && m_workspace && !m_workspace->switching
                && m_workspace->workerUrl == base;
        }
    } catch (const ApiException &e) {
        // A reply that is not a JSON object is a failed read, like a transport failure.
        next = CloudStatus::substitute(e.code == u"bad_response"_s ? uiText("無法連線到雲端客服：") + e.toString()
                                                                  : e.toString());
    } catch (const std::exception &e) {
        next = CloudStatus::substitute(uiText("無法連線到雲端客服：") + errorText(e));
    }
    if (!self)
        co_return;
    m_cloud = std::move(next);
    if (read)
        syncShopNameFromLine();
    if (retired)
        onWorkerRetired();
    notify();
}

void WorkspaceController::syncShopNameFromLine()
{
    if (!m_cloud || !m_cloud->botName || !m_workspace || role() != u"owner"_s)
        return;
    const QString name = *m_cloud->botName;
    if (m_workspace->shopName == name || m_syncedShopName == name)
        return;
    m_syncedShopName = name;
    startDetached(
        [](QPointer<WorkspaceController> self, QString shopName) -> QCoro::Task<void> {
            if (self)
                co_await self->saveShop(shopName);
        }(this, name),
        "shop name sync");
}

QCoro::Task<std::optional<QString>> WorkspaceController::saveShop(QString shopName)
{
    QPointer<WorkspaceController> self(this);
    try {
        Json body = Json::object();
        body["shop_name"] = shopName.toStdString();
        body["timezone"] = std::string("Asia/Taipei");
        const Json reply = co_await request(u"workspace_save"_s, std::move(body));
        if (!self)
            co_return std::nullopt;
        setWorkspace(readWorkspace(member(reply, "workspace")));
        notify();
        co_return std::nullopt;
    } catch (const std::exception &e) {
        co_return errorText(e);
    }
}

QCoro::Task<Json> WorkspaceController::siteRequest(QString action, std::optional<Json> body)
{
    co_return co_await request(std::move(action), std::move(body));
}

void WorkspaceController::onWorkerRetired()
{
    const QDateTime now = m_clock->now();
    if (m_lastRetiredReload && m_lastRetiredReload->msecsTo(now) < kRetiredReloadMs)
        return;
    m_lastRetiredReload = now;
    startDetached(load(), "workspace reload");
}

// ---- Cloudflare authorisation ----

void WorkspaceController::stopCfPoll()
{
    m_cfTimer.stop();
    ++m_cfGeneration;
}

QCoro::Task<std::optional<QString>> WorkspaceController::startCf()
{
    QPointer<WorkspaceController> self(this);
    try {
        const Json reply = co_await request(u"cf_start"_s, Json::object());
        if (!self)
            co_return std::nullopt;
        const QString authId = requiredText(reply, "auth_id");
        const QString url = requiredText(reply, "authorize_url");
        stopCfPoll();
        m_cfAuthId = authId;
        m_cfState = kWaiting;
        m_cfError.clear();
        m_cfAccounts.clear();
        m_cfTicks = 0;
        notify();
        if (!m_disposed)
            m_cfTimer.start();
        co_return url;
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        // The earlier poll, if any, has nothing left to wait for.
        stopCfPoll();
        m_cfState = kFailed;
        m_cfError = errorText(e);
        notify();
        co_return std::nullopt;
    }
}

void WorkspaceController::cancelCf(std::optional<QString> message)
{
    stopCfPoll();
    if (message) {
        m_cfState = kFailed;
        m_cfError = *message;
    } else {
        m_cfState = kIdle;
        m_cfError.clear();
    }
    notify();
}

void WorkspaceController::onCfTick()
{
    ++m_cfTicks;
    if (m_cfTicks > kCfMaxTicks) {
        cancelCf(uiText("授權逾時，請重新連接"));
        return;
    }
    // A check still running (a slow service) is not joined by another: this tick is skipped.
    if (m_cfChecking)
        return;
    startDetached(checkCf(), "Cloudflare authorisation check");
}

QCoro::Task<void> WorkspaceController::checkCf()
{
    QPointer<WorkspaceController> self(this);
    if (!m_cfAuthId || m_cfChecking)
        co_return;
    m_cfChecking = true;
    struct CheckDone {
        QPointer<WorkspaceController> owner;
        ~CheckDone()
        {
            if (owner)
                owner->m_cfChecking = false;
        }
    } done{self};
    const quint64 generation = m_cfGeneration;
    QString status;
    QList<CfAccount> accounts;
    QString failureText;
    try {
        // (Initializer lists are built outside co_await expressions: GCC 12 cannot keep them.)
        QueryPairs query;
        query.append({u"auth"_s, *m_cfAuthId});
        const Json reply = co_await request(u"cf_status"_s, std::nullopt, std::move(query));
        if (!self)
            co_return;
        const Json &statusValue = member(reply, "status");
        status = statusValue.is_null() ? u"pending"_s : requiredText(reply, "status");
        if (status == kAuthorized) {
            const Json &list = member(reply, "accounts");
            if (list.is_array())
                for (const Json &item : list) {
                    if (!item.is_object())
                        continue;
                    CfAccount account = CfAccount::fromJson(item);
                    if (!account.id.isEmpty())
                        accounts.append(std::move(account));
                }
        }
        const Json &error = member(reply, "error");
        failureText = error.is_string() && !jsonString(error).isEmpty() ? jsonString(error) : uiText("授權未完成");
    } catch (const std::exception &) {
        // A failing check changes nothing; the next tick asks again.
        co_return;
    }
    // A reply for an authorisation that was cancelled or replaced meanwhile is dropped.
    if (generation != m_cfGeneration || m_cfState != kWaiting)
        co_return;
    if (status == u"pending"_s)
        co_return;
    stopCfPoll();
    if (status == kAuthorized && !accounts.isEmpty()) {
        m_cfState = kAuthorized;
        m_cfAccounts = std::move(accounts);
        m_cfError.clear();
    } else if (status == kAuthorized) {
        m_cfState = kFailed;
        m_cfAccounts.clear();
        m_cfError = uiText("授權中沒有可用的 Cloudflare 帳號");
    } else {
        m_cfState = status == kExpired ? kExpired : kFailed;
        m_cfError = failureText;
    }
    notify();
}

// ---- deployment ----

QCoro::Task<void> WorkspaceController::deploy(QString accountId, bool switchAccount)
{
    if (m_busy || !m_cfAuthId)
        co_return;
    Json body = Json::object();
    body["auth_id"] = m_cfAuthId->toStdString();
    body["account_id"] = accountId.toStdString();
    if (switchAccount)
        body["switch_account"] = true;
    co_await runDeployment(u"deploy_start"_s, std::move(body));
}

QCoro::Task<void> WorkspaceController::resume()
{
    if (m_busy || !m_run)
        co_return;
    Json body = Json::object();
    body["run_id"] = m_run->id.toStdString();
    co_await runDeployment(u"deploy_resume"_s, std::move(body));
}

QCoro::Task<void> WorkspaceController::continueRun()
{
    if (m_busy || !m_run || !m_run->running())
        co_return;
    co_await runDeployment(std::nullopt, Json());
}

QCoro::Task<void> WorkspaceController::runDeployment(std::optional<QString> action, Json body)
{
    QPointer<WorkspaceController> self(this);
    m_busy = true;
    m_error.reset();
    notify();
    try {
        if (action) {
            const Json reply = co_await request(*action, std::move(body));
            if (!self)
                co_return;
            m_run = DeployRun::fromJson(member(reply, "run"));
            notify();
        }
        co_await drive();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error = errorText(e);
    }
    if (!self)
        co_return;
    m_busy = false;
    notify();
}

QCoro::Task<void> WorkspaceController::drive()
{
    QPointer<WorkspaceController> self(this);
    int networkFailures = 0;
    while (m_run && m_run->running()) {
        std::chrono::milliseconds wait = kStepInterval;
        try {
            Json body = Json::object();
            body["run_id"] = m_run->id.toStdString();
            const Json reply = co_await request(u"deploy_step"_s, std::move(body));
            if (!self)
                co_return;
            DeployRun run = DeployRun::fromJson(member(reply, "run"));
            std::optional<Workspace> ws = readWorkspace(member(reply, "workspace"));
            m_run = std::move(run);
            setWorkspace(std::move(ws));
            notify();
            wait = m_run->waitsOnVerification() ? kVerifyInterval : kStepInterval;
            networkFailures = 0;
        } catch (const NetworkException &) {
            if (!self)
                co_return;
            if (++networkFailures > kMaxNetworkFailures)
                throw;
            wait = kNetworkRetryInterval;
        }
        // A run that has just ended needs no pause before the loop lets go of it.
        if (networkFailures == 0 && !(m_run && m_run->running()))
            break;
        if (!co_await pause(wait))
            co_return;
    }
    if (m_run && m_run->succeeded()) {
        stopCfPoll();
        m_cfState = kIdle;
        m_cfAuthId.reset();
        co_await load();
    }
}

QCoro::Task<bool> WorkspaceController::pause(std::chrono::milliseconds interval)
{
    QPointer<WorkspaceController> self(this);
    // The step timer's handler, or the controller's end, wakes this timer of the coroutine's own.
    QTimer wake;
    wake.setSingleShot(true);
    connect(this, &WorkspaceController::stepDue, &wake, [&wake] { wake.start(0); });
    connect(this, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    wake.start(std::chrono::hours(24));
    m_stepTimer.start(interval);
    co_await wake;
    co_return !self.isNull();
}

void WorkspaceController::onStepTimer()
{
    m_stepTimer.stop();
    Q_EMIT stepDue();
}

QCoro::Task<void> WorkspaceController::finishSwitch(bool cancel)
{
    QPointer<WorkspaceController> self(this);
    try {
        const Json reply =
            co_await request(cancel ? u"deploy_switch_cancel"_s : u"deploy_switch_done"_s, Json::object());
        if (!self)
            co_return;
        setWorkspace(readWorkspace(member(reply, "workspace")));
        notify();
    } catch (const ApiException &e) {
        if (e.code != u"not_switching"_s)
            throw;
    }
    if (!self)
        co_return;
    co_await load();
}

} // namespace tovalia

#include "moc_workspace_controller.cpp"

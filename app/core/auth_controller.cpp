/*
 * Runs the account session: it reads the stored token, checks it with the account server and moves
 * between phases, notifying observers of changes. Start, sign-in, checks and sign-out are
 * coroutines over the same members, so state may change at each co_await. Two guards cover this: a
 * QPointer tells whether the controller still exists, and m_generation, copied before waiting,
 * tells whether the session is still the same. Fresh replies pass through prepareFresh and then
 * commitFresh; without a usable answer, applyOffline falls back to the last stored reply. start()
 * comes first, as it sets the version that requests carry.
 */
#include "core/auth_controller.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/platform_services.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/versions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcAuth, "tovalia.auth")

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"AuthController"};

QString checkFailedText() { return uiText("檢查帳號時發生錯誤，請稍後再試"); }

// Seconds from a reply member: a number's integer part, else the default.
qint64 secondsOr(const Json &v, qint64 fallback)
{
    if (auto n = jsonIntegerPart(v, 0, 365LL * 24 * 3600))
        return *n;
    return fallback;
}

} // namespace

AuthController::AuthController(QNetworkAccessManager *nam, QUrl accountServer, SecureKeyStore *secure,
                               QString appVersion, Clock *clock, QObject *parent)
    : QObject(parent),
      m_nam(nam),
      m_api(nam, std::move(accountServer), this),
      m_store(secure),
      m_clock(clock),
      m_rawAppVersion(std::move(appVersion))
{
    // Only the interval is set here; start() sets the timer going, so no recheck fires before the
    // stored token has been asked for.
    m_recheck.setInterval(std::chrono::seconds(kRecheckSecs));
    connect(&m_recheck, &QTimer::timeout, this, &AuthController::onRecheckTimer);
}

AuthController::~AuthController() = default;

QDateTime AuthController::now() const { return m_clock->now(); }

// A selected id counts only while it is in the list. With "b" selected and a list of just "a", the
// answer is "a"; with "a" and "c" it is none, and needsWorkspaceChoice becomes true.
std::optional<WorkspaceRef> AuthController::currentWorkspace() const
{
    if (m_workspaces.isEmpty())
        return std::nullopt;
    if (m_selectedWorkspaceId)
        for (const auto &w : m_workspaces)
            if (w.id == *m_selectedWorkspaceId)
                return w;
    if (m_workspaces.size() == 1)
        return m_workspaces.first();
    return std::nullopt;
}

// This can differ from m_selectedWorkspaceId: it also covers a sole workspace nobody picked, and
// it leaves out a remembered id that the list no longer holds.
std::optional<QString> AuthController::workspaceIdParam() const
{
    if (auto w = currentWorkspace())
        return w->id;
    return std::nullopt;
}

bool AuthController::needsWorkspaceChoice() const
{
    return m_workspaces.size() >= 2 && !currentWorkspace();
}

QList<WorkspaceRef> AuthController::ownedWorkspaces() const
{
    QList<WorkspaceRef> owned;
    for (const auto &w : m_workspaces)
        if (w.role == u"owner"_s)
            owned.append(w);
    // A workspace without a slot sorts as 99, after the low slots. The stable sort keeps the order
    // of the server's list among equals.
    std::stable_sort(owned.begin(), owned.end(),
                     [](const WorkspaceRef &a, const WorkspaceRef &b) { return a.slot.value_or(99) < b.slot.value_or(99); });
    return owned;
}

bool AuthController::updateAvailable() const
{
    return m_status && !m_status->latestVersion.isEmpty() && compareVersions(m_appVersion, m_status->latestVersion) < 0;
}

QString AuthController::deviceName(const QString &hostName)
{
#if defined(Q_OS_MACOS)
    const QString platform = u"Mac"_s;
#else
    const QString platform = u"Linux"_s;
#endif
    QString name = hostName;
    // The suffix is six characters long: "studio.local" becomes "studio", and the platform name is
    // then added in full-width brackets. A host called just ".local" ends up empty and yields the
    // platform name alone.
    if (name.endsWith(u".local"_s))
        name.chop(6);
    if (name.isEmpty())
        return platform;
    return name + u"（"_s + platform + u"）"_s;
}

void AuthController::set(AuthPhase phase)
{
    m_phase = phase;
    notify();
}

quint64 AuthController::newGeneration()
{
    // A check of the session that ends can no longer finish, so it no longer holds the flag.
    m_checking = false;
    // Coroutines holding the old number find the mismatch after their next wait and return without
    // touching the new session's state.
    return ++m_generation;
}

AuthPhase AuthController::decide(const AccountStatus &status) const
{
    // Only the minimum version blocks the app; a newer latestVersion merely makes updateAvailable
    // true. An empty minimum blocks nothing, while app 0.4.0 against minimum 0.5.0 gives
    // UpdateRequired.
    if (!status.minVersion.isEmpty() && compareVersions(m_appVersion, status.minVersion) < 0)
        return AuthPhase::UpdateRequired;
    return AuthPhase::Ready;
}

QCoro::Task<void> AuthController::start()
{
    // The coroutine can resume after the controller is destroyed. The pointer then reads null, so
    // it is tested after a wait before members are used again.
    QPointer<AuthController> self(this);
    if (!m_started) {
        // retryStart can come through here again after a failed store read; a second connect would
        // run onApplicationActive twice for each activation.
        m_started = true;
        m_appVersion = m_rawAppVersion.trimmed().isEmpty() ? u"0.0.0"_s : m_rawAppVersion.trimmed();
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                if (s == Qt::ApplicationActive)
                    onApplicationActive();
            });
        m_recheck.start();
    }
    m_startError.reset();
    m_storeReadFailed = false;
    const quint64 generation = m_generation;
    std::optional<QString> lastEmail;
    std::optional<QString> token;
    try {
        lastEmail = co_await m_store.lastEmail();
        if (!self || m_generation != generation)
            co_return;
        m_lastEmail = lastEmail.value_or(QString());
        token = co_await m_store.token();
        if (!self || m_generation != generation)
            co_return;
        m_token = token;
    } catch (const SecureStorageError &e) {
        if (!self || m_generation != generation)
            co_return;
        // Without the secure store nothing can be decided: say so and offer a retry.
        m_storeReadFailed = true;
        m_startError = e.message;
        notify();
        co_return;
    }
    std::optional<QString> workspaceId;
    try {
        // Unlike the token, this key may fail to read without stopping the start: the choice
        // counts as not made, and the server's list can settle it.
        workspaceId = co_await m_store.read(QString::fromLatin1(keys::kWorkspaceId));
    } catch (const SecureStorageError &) {
        workspaceId.reset();
    }
    if (!self || m_generation != generation)
        co_return;
    m_selectedWorkspaceId = workspaceId;
    // No stored token means signed out, which needs no call to the server.
    if (!m_token) {
        set(AuthPhase::LoggedOut);
        co_return;
    }
    co_await check(false);
}

QCoro::Task<void> AuthController::retryStart()
{
    // After a failed store read it is unknown whether a token exists, so the whole start runs
    // again. Otherwise the token is already in memory and a check is enough.
    if (m_storeReadFailed || !m_started)
        co_await start();
    else
        co_await check(false);
}

void AuthController::onRecheckTimer()
{
    if (m_token)
        checkInBackground(true);
}

void AuthController::onApplicationActive()
{
    if (!m_token)
        return;
    // Switching back and forth between windows would otherwise ask the server each time. Checks
    // that ended offline count too, since they also set m_lastCheckAt.
    if (m_lastCheckAt && m_lastCheckAt->secsTo(now()) <= kResumeSecs)
        return;
    checkInBackground(true);
}

void AuthController::checkInBackground(bool silent)
{
    startDetached(check(silent), "account check");
}

QCoro::Task<void> AuthController::check(bool silent)
{
    QPointer<AuthController> self(this);
    if (!m_token) {
        set(AuthPhase::LoggedOut);
        co_return;
    }
    // One check runs at a time. A second caller returns at once and does not wait for the result
    // of the first.
    if (m_checking)
        co_return;
    m_checking = true;
    // A sign-out, a dropped session or a new sign-in while this check waits makes its result
    // stale: it then stores nothing and tells no one.
    const quint64 generation = m_generation;
    // Silent drops just this first notification, the one that would show a check in progress; the
    // result is still announced.
    if (!silent)
        notify();

    // C++ does not allow co_await inside a catch handler, so the handlers only record what
    // happened and the waiting work is done after them.
    std::exception_ptr storeFailure;
    std::optional<QString> offlineText;
    std::optional<QString> dropText;
    try {
        Json reply = co_await m_api.me(*m_token, m_appVersion, m_selectedWorkspaceId);
        if (!self || m_generation != generation)
            co_return;
        const std::optional<AccountStatus> status = co_await prepareFresh(std::move(reply), generation);
        if (!self || !status || m_generation != generation)
            co_return;
        commitFresh(*status);
    } catch (const ApiException &e) {
        // Only an invalid session signs the user out. Other refusals, such as a 500 with a code,
        // are treated like a lost connection and keep the token.
        if (e.isSessionInvalid())
            dropText = e.message;
        else
            offlineText = e.message;
    } catch (const NetworkException &e) {
        offlineText = e.message;
    } catch (...) {
        offlineText = checkFailedText();
    }
    // m_checking is left alone here: newGeneration already cleared it, and by now it may belong to
    // a check of the new session.
    if (!self || m_generation != generation)
        co_return;
    if (dropText) {
        // Ending the session is this check's own result; it moves the generation on itself.
        co_await dropSession(*dropText);
        // The flag needs no reset on this path, because dropSession calls newGeneration, which
        // clears it.
        co_return;
    }
    try {
        if (offlineText)
            co_await applyOffline(*offlineText, generation);
    } catch (...) {
        // Held back until the flag is cleared and observers are told; thrown straight away, it
        // would leave m_checking set and block later checks.
        storeFailure = std::current_exception();
    }
    if (!self || m_generation != generation)
        co_return;
    m_checking = false;
    m_lastCheckAt = now();
    notify();
    if (storeFailure)
        std::rethrow_exception(storeFailure);
}

// Stores the reply and applies its workspaces, but hands the status back instead of showing it,
// because finishLogin must save the token in between. An empty result means the session changed
// during a wait and the caller should stop.
QCoro::Task<std::optional<AccountStatus>> AuthController::prepareFresh(Json reply, quint64 generation)
{
    QPointer<AuthController> self(this);
    // One reading of the clock serves both the record and the store, so a status restored later
    // shows the same check time.
    const QDateTime at = now();
    AccountStatus status = AccountStatus::fromJson(reply, at);
    co_await m_store.setLastStatus(reply, at);
    if (!self || m_generation != generation)
        co_return std::nullopt;
    co_await readWorkspaces(reply);
    if (!self || m_generation != generation)
        co_return std::nullopt;
    co_return status;
}

// The fields are written before set() notifies, so observers never see the new phase with the old
// status or message.
void AuthController::commitFresh(const AccountStatus &status)
{
    m_status = status;
    m_offline = false;
    m_message.reset();
    m_startError.reset();
    set(decide(status));
}

QCoro::Task<void> AuthController::applyOffline(QString text, quint64 generation)
{
    QPointer<AuthController> self(this);
    std::optional<StoredStatus> stored = co_await m_store.lastStatus();
    if (!self || m_generation != generation)
        co_return;
    if (stored) {
        // The stored check time is passed on, so the record shows its real age. decide() also runs
        // on the stored minimum version, so an app that is too old stays blocked offline.
        const AccountStatus status = AccountStatus::fromJson(stored->json, stored->checkedAt);
        co_await readWorkspaces(stored->json);
        if (!self || m_generation != generation)
            co_return;
        m_status = status;
        m_offline = true;
        m_message = text;
        m_startError.reset();
        set(decide(status));
        co_return;
    }
    // With nothing stored, the phase and any status already shown stay as they are. The caller,
    // check(), sends the notification when it finishes.
    m_offline = true;
    m_message = text;
    // Nothing to stand in for the account: a first start says so instead of waiting forever.
    if (m_phase == AuthPhase::Starting)
        m_startError = text;
}

QCoro::Task<void> AuthController::dropSession(QString text)
{
    QPointer<AuthController> self(this);
    const quint64 generation = newGeneration();
    // Cleared before the wait, so the recheck timer and a return to the app find no token and
    // start no check meanwhile.
    m_token.reset();
    co_await m_store.clearSession();
    // A sign-in or sign-out that took over during the delete owns the members now; clearing them
    // here would wipe its state.
    if (!self || m_generation != generation)
        co_return;
    m_status.reset();
    m_workspaces.clear();
    m_lineAccounts = LineAccounts{};
    m_pendingSetupWs.reset();
    m_offline = false;
    m_message = text;
    // Unlike logout, this leaves m_selectedWorkspaceId set, so the next sign-in asks for the same
    // workspace.
    m_startError.reset();
    set(AuthPhase::LoggedOut);
}

// The reply is taken by reference, so the caller must keep it alive until this finishes; the
// callers here await it with the reply in their own frame or parameter. No member is used after
// the wait at the end, so no generation test is needed inside.
QCoro::Task<void> AuthController::readWorkspaces(const Json &reply)
{
    QList<WorkspaceRef> list;
    const Json &items = member(reply, "workspaces");
    if (items.is_array())
        for (const Json &item : items) {
            if (!item.is_object())
                continue;
            WorkspaceRef w = WorkspaceRef::fromJson(item);
            // Selection works by id, so a record without one could not be picked and is dropped.
            if (!w.id.isEmpty())
                list.append(std::move(w));
        }
    setWorkspaces(std::move(list));
    m_lineAccounts = LineAccounts::fromJson(member(reply, "line_accounts"));
    // normalizeRole would read a missing role as owner, so it is called only for a text; otherwise
    // the role is cleared.
    const Json &role = member(reply, "role");
    if (role.is_string())
        m_role = normalizeRole(role);
    else
        m_role.reset();
    const Json &missing = member(reply, "workspace_missing");
    // The server no longer knows the requested workspace. Its replacement is taken over if the
    // reply names one, and the stored id is deleted so that the next start does not ask for the
    // lost one.
    if (missing.is_boolean() && missing.get<bool>()) {
        const Json &ws = member(reply, "workspace");
        std::optional<QString> id;
        if (ws.is_object())
            if (auto text = optionalText(member(ws, "id")))
                id = *text;
        m_selectedWorkspaceId = id;
        co_await removeQuietly(QString::fromLatin1(keys::kWorkspaceId));
    }
}

void AuthController::setWorkspaces(QList<WorkspaceRef> list)
{
    // Read before the list is replaced, because a sole workspace is current without having been
    // selected. When the list grows from "a" to "a" and "b", "a" becomes the explicit selection
    // below, and the user keeps working there instead of being asked to choose.
    const std::optional<QString> before = workspaceIdParam();
    m_workspaces = std::move(list);
    if (!m_selectedWorkspaceId && before)
        for (const auto &w : m_workspaces)
            if (w.id == *before) {
                m_selectedWorkspaceId = before;
                break;
            }
}

QCoro::Task<void> AuthController::removeQuietly(QString key)
{
    try {
        co_await m_store.remove(key);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "secure store delete failed:" << e.what();
    }
}

// The returned text is an error to show. An empty result covers a finished sign-in, a pending
// second step (m_twoFactor is then set) and an attempt made void by a session change.
QCoro::Task<std::optional<QString>> AuthController::login(QString emailText, QString password)
{
    QPointer<AuthController> self(this);
    const QString email = emailText.trimmed().toLower();
    // A sign-out while this waits makes the sign-in void.
    const quint64 generation = m_generation;
    try {
        const QString deviceId = co_await m_store.deviceId();
        if (!self || m_generation != generation)
            co_return std::nullopt;
        LoginReply reply = co_await m_api.login(m_appVersion, deviceId, deviceName(QHostInfo::localHostName()),
                                                email, password, m_selectedWorkspaceId);
        if (!self || m_generation != generation)
            co_return std::nullopt;
        if (!reply.token) {
            const Json &twoFactor = member(reply.json, "two_factor");
            if (twoFactor.is_boolean() && twoFactor.get<bool>()) {
                const QString sentTo = jsonString(member(reply.json, "email"));
                // The challenge ties the later verify and resend calls to this attempt. A
                // resend_after of 60 sets resendAt one minute from now; without a readable number
                // the default applies.
                m_twoFactor = TwoFactorPending{
                    jsonString(member(reply.json, "challenge")),
                    sentTo.isEmpty() ? email : sentTo,
                    now().addSecs(secondsOr(member(reply.json, "resend_after"), kDefaultResendSecs)),
                };
                co_await m_store.setLastEmail(email);
                if (!self || m_generation != generation)
                    co_return std::nullopt;
                m_lastEmail = email;
                notify();
                co_return std::nullopt;
            }
            // Neither a token nor a second step: the reply cannot be used, and nothing has been
            // stored from it but the device id's own read.
            co_return tr("登入回應不正確，請稍後再試");
        }
        co_await finishLogin(*reply.token, std::move(reply.json), email, generation);
        co_return std::nullopt;
    } catch (const ApiException &e) {
        co_return e.message;
    } catch (const NetworkException &e) {
        co_return e.message;
    } catch (const std::exception &e) {
        co_return tr("登入時發生錯誤：") + errorText(e);
    }
}

QCoro::Task<void> AuthController::finishLogin(QString token, Json reply, QString email, quint64 generation)
{
    QPointer<AuthController> self(this);
    // The reply is applied first and the token stored last, so that a failure leaves no token.
    const std::optional<AccountStatus> status = co_await prepareFresh(std::move(reply), generation);
    if (!self || !status || m_generation != generation)
        co_return;
    std::exception_ptr tokenFailure;
    try {
        // A failure is kept rather than thrown, because the generation must be tested first and
        // the cleanup below has to wait on the store.
        co_await m_store.setToken(token);
    } catch (...) {
        tokenFailure = std::current_exception();
    }
    // Signed out while the token was written: the sign-out's delete follows the write.
    if (!self || m_generation != generation)
        co_return;
    if (tokenFailure) {
        m_token.reset();
        // A write that reports failure may still have left something behind, so the key is deleted
        // before the error goes on to the sign-in method that shows it.
        co_await removeQuietly(QString::fromLatin1(keys::kToken));
        std::rethrow_exception(tokenFailure);
    }
    // A new session: whatever still waits for the old one is stale now.
    generation = newGeneration();
    // Set only after the generation has moved on, so a check begun from here on belongs to the new
    // session.
    m_token = token;
    if (!email.isEmpty()) {
        co_await m_store.setLastEmail(email);
        // generation now holds the new session's number; compared with the old one, this test
        // would stop a good sign-in.
        if (!self || m_generation != generation)
            co_return;
        m_lastEmail = email;
    }
    // Counts the sign-in as a check, so returning to the app shortly afterwards does not trigger
    // another.
    m_lastCheckAt = now();
    m_message.reset();
    commitFresh(*status);
}

QCoro::Task<std::optional<QString>> AuthController::verifyLoginCode(QString code)
{
    QPointer<AuthController> self(this);
    if (!m_twoFactor)
        co_return tr("請重新登入");
    const quint64 generation = m_generation;
    try {
        LoginReply reply = co_await m_api.verifyLogin(m_twoFactor->challenge, codeDigits(code));
        if (!self || m_generation != generation)
            co_return std::nullopt;
        // The code has been accepted, so the challenge is dropped before the reply is applied. If
        // storing then fails, the user signs in again from the start.
        m_twoFactor.reset();
        co_await finishLogin(*reply.token, std::move(reply.json), m_lastEmail, generation);
        co_return std::nullopt;
    } catch (const ApiException &e) {
        // An expired challenge ends the second step. Another refusal, such as a mistyped code,
        // keeps m_twoFactor so that a new code can be tried.
        if (self && m_generation == generation && (e.code == u"challenge_expired"_s || e.status == 410)) {
            m_twoFactor.reset();
            m_message = e.message;
            notify();
        }
        co_return e.message;
    } catch (const NetworkException &e) {
        co_return e.message;
    } catch (const std::exception &e) {
        co_return tr("驗證時發生錯誤：") + errorText(e);
    }
}

QCoro::Task<std::optional<QString>> AuthController::resendLoginCode()
{
    QPointer<AuthController> self(this);
    if (!m_twoFactor)
        co_return tr("請重新登入");
    try {
        Json reply = co_await m_api.resendLogin(m_twoFactor->challenge);
        // Tests m_twoFactor rather than the generation, because cancelTwoFactor clears it without
        // starting a new generation.
        if (!self || !m_twoFactor)
            co_return std::nullopt;
        // Only the resend time changes; the challenge and address carry over from the first reply.
        m_twoFactor = m_twoFactor->copyWith(
            now().addSecs(secondsOr(member(reply, "resend_after"), kDefaultResendSecs)));
        notify();
        co_return std::nullopt;
    } catch (const ApiException &e) {
        if (self && (e.code == u"challenge_expired"_s || e.status == 410)) {
            m_twoFactor.reset();
            notify();
        }
        co_return e.message;
    } catch (const NetworkException &e) {
        co_return e.message;
    }
}

void AuthController::cancelTwoFactor()
{
    m_twoFactor.reset();
    notify();
}

QCoro::Task<void> AuthController::logout()
{
    QPointer<AuthController> self(this);
    newGeneration();
    // The server call at the end still needs the token, so a copy is taken before the member is
    // cleared. Memory is emptied and the phase set before the first wait, so a slow key store or
    // network does not delay the signed-out screen.
    const std::optional<QString> token = m_token;
    m_token.reset();
    // The push service has no end on the desktop; nothing to stop here.
    m_status.reset();
    m_workspaces.clear();
    m_lineAccounts = LineAccounts{};
    m_pendingSetupWs.reset();
    m_role.reset();
    m_selectedWorkspaceId.reset();
    m_offline = false;
    m_message.reset();
    m_twoFactor.reset();
    m_startError.reset();
    set(AuthPhase::LoggedOut);
    // Each key on its own: one failing delete must not keep the others.
    for (const char *key : {keys::kToken, keys::kLastStatus, keys::kCheckedAt, keys::kWorkspaceId}) {
        co_await removeQuietly(QString::fromLatin1(key));
        if (!self)
            co_return;
    }
    // The server is told last and its failure is ignored, since the local session has already
    // ended.
    if (token) {
        try {
            co_await m_api.logout(*token);
        } catch (const std::exception &) {
            // A device without network still logs out at once.
        }
    }
}

QCoro::Task<void> AuthController::selectWorkspace(QString id)
{
    QPointer<AuthController> self(this);
    // Picking the current workspace again does nothing. An id that is selected but not in the list
    // goes on, so that the server is asked about it.
    if (m_selectedWorkspaceId == id) {
        const auto current = currentWorkspace();
        if (current && current->id == id)
            co_return;
    }
    m_selectedWorkspaceId = id;
    m_role.reset();
    // The role from the list serves until the check below brings the server's answer; for an id
    // not in the list it stays unset.
    for (const auto &w : m_workspaces)
        if (w.id == id) {
            m_role = w.role;
            break;
        }
    const quint64 generation = m_generation;
    notify();
    try {
        // A failed write is only logged: the choice still holds in memory for this run.
        co_await m_store.write(QString::fromLatin1(keys::kWorkspaceId), id);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "secure store write failed:" << e.what();
    }
    if (!self || m_generation != generation)
        co_return;
    // Silent, because observers were already notified of the new choice above.
    co_await check(true);
}

void AuthController::clearWorkspaceChoice()
{
    // With two or more workspaces this makes needsWorkspaceChoice true again; a sole workspace
    // stays current regardless.
    m_selectedWorkspaceId.reset();
    notify();
}

QCoro::Task<WorkspaceCreateResult> AuthController::createWorkspace(QString shopName)
{
    QPointer<AuthController> self(this);
    if (!m_token)
        co_return WorkspaceCreateResult{std::nullopt, tr("登入已失效，請重新登入")};
    WorkspaceCreateResult failure;
    std::optional<QString> dropText;
    const quint64 generation = m_generation;
    try {
        Json body = {{"shop_name", shopName.trimmed().toStdString()}, {"timezone", "Asia/Taipei"}};
        Json reply = co_await m_api.request(*m_token, u"workspace_create"_s, std::move(body));
        // The session ended during the wait, so the result carries neither an id nor an error.
        if (!self || m_generation != generation)
            co_return WorkspaceCreateResult{};
        // A copy, because fields may be added to it further down.
        Json ws = member(reply, "workspace").is_object() ? member(reply, "workspace") : Json::object();
        // The id may come under either key and as text or number; a numeric 42 becomes "42".
        const Json &rawId = member(ws, "id").is_null() ? member(ws, "workspace_id") : member(ws, "id");
        QString id = rawId.is_string() ? jsonString(rawId) : (rawId.is_null() ? QString() : QString::fromStdString(rawId.dump()));
        if (id.isEmpty())
            co_return WorkspaceCreateResult{std::nullopt, tr("建立失敗，請稍後再試")};

        QList<WorkspaceRef> list;
        const Json &items = member(reply, "workspaces");
        if (items.is_array()) {
            for (const Json &item : items) {
                if (!item.is_object())
                    continue;
                WorkspaceRef w = WorkspaceRef::fromJson(item);
                if (!w.id.isEmpty())
                    list.append(std::move(w));
            }
        } else {
            list = m_workspaces;
        }
        // The reply's list, or the old one kept in its absence, may lack the new workspace. It is
        // then appended with the id under "id" and is_owner set, so that fromJson reads it as
        // owned.
        const bool present = std::any_of(list.begin(), list.end(), [&](const WorkspaceRef &w) { return w.id == id; });
        if (!present) {
            ws["id"] = id.toStdString();
            ws["is_owner"] = true;
            list.append(WorkspaceRef::fromJson(ws));
        }
        // This keeps the current workspace selected rather than switching to the new one; if there
        // was none before, a new sole workspace becomes current by itself.
        setWorkspaces(std::move(list));
        // Here missing counts leave the known ones in place, whereas readWorkspaces resets them to
        // the defaults.
        if (member(reply, "line_accounts").is_object())
            m_lineAccounts = LineAccounts::fromJson(member(reply, "line_accounts"));
        m_pendingSetupWs = id;
        notify();
        co_return WorkspaceCreateResult{id, std::nullopt};
    } catch (const ApiException &e) {
        failure = WorkspaceCreateResult{std::nullopt, e.toString()};
        if (e.isSessionInvalid())
            dropText = e.message;
    } catch (const NetworkException &e) {
        failure = WorkspaceCreateResult{std::nullopt, e.message};
    } catch (const std::exception &e) {
        failure = WorkspaceCreateResult{std::nullopt, tr("建立時發生錯誤：") + errorText(e)};
    }
    // Done outside the handlers because it waits. The generation test keeps a late refusal of the
    // old token from ending a newer session.
    if (dropText && self && m_generation == generation)
        co_await dropSession(*dropText);
    co_return failure;
}

void AuthController::updateLineAccounts(const Json &value)
{
    if (!value.is_object())
        return;
    const LineAccounts counts = LineAccounts::fromJson(value);
    // Compared after clamping, so a change from 120 to 150 used, both read as 99, notifies nobody.
    if (counts == m_lineAccounts)
        return;
    m_lineAccounts = counts;
    notify();
}

} // namespace tovalia

#include "moc_auth_controller.cpp"

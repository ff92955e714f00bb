/*
 * Polls the status of the account's other workspaces and turns growth in their counts into badges,
 * pulses and desktop notices. A one-shot timer starts a pass, the pass asks its targets in
 * parallel, and a good reply goes through applyStatus into that workspace's OaActivity in
 * m_activities; the timer is armed again once the pass ends. The workspace named by currentId is
 * left out. In the other direction, a click on a notice is parsed back into workspace and kind,
 * kept as the pending route and followed by a workspace switch. After dispose, start does nothing
 * and late replies are dropped.
 */
#include "core/cross_oa_watcher.h"

#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/http_client.h"
#include "core/task_util.h"
#include "core/worker_envelope.h"
#include "core/workspace_models.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <stdexcept>
#include <vector>

Q_LOGGING_CATEGORY(lcCrossOa, "tovalia.notifications.accounts")

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A count that cannot be read is taken as 0 and does not fail the whole reply.
qint64 countOf(const Json &value) { return readInt(value).value_or(0); }

// Non-empty trimmed text of a "line_bot" member, else none.
std::optional<QString> lineBotText(const Json &reply, const char *key)
{
    const Json &value = member(member(reply, "line_bot"), key);
    if (!value.is_string())
        return std::nullopt;
    const QString text = jsonString(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Inactive counts as foreground, so polling goes on while the console is visible but another
// window has the focus.
bool isForeground(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

// ---- OaCounts, OaDiff, OaActivity ----

OaCounts OaCounts::fromStatus(const Json &reply)
{
    const Json &inbox = member(reply, "inbox");
    const Json &inboxUnread = member(inbox, "unread");
    OaCounts c;
    // The top-level count is used only when the inbox one is null: an inbox count of 0 beside a
    // top-level 5 gives 0.
    c.unread = countOf(inboxUnread.is_null() ? member(reply, "unread") : inboxUnread);
    c.manual = countOf(member(inbox, "manual_open"));
    c.pending = countOf(member(reply, "bookings_pending"));
    return c;
}

OaCounts OaCounts::fromCloud(const CloudStatus &status) { return fromStatus(status.raw); }

QString OaCounts::toString() const
{
    return u"OaCounts(unread: %1, manual: %2, pending: %3)"_s.arg(unread).arg(manual).arg(pending);
}

size_t qHash(const OaCounts &c, size_t seed) { return qHashMulti(seed, c.unread, c.manual, c.pending); }

// Clamped field by field, so a fall in one count cannot hide growth in another: (5, 1, 2) to (3,
// 1, 4) gives (0, 0, 2).
OaDiff OaDiff::between(const OaCounts &before, const OaCounts &after)
{
    return OaDiff{std::max<qint64>(0, after.unread - before.unread), std::max<qint64>(0, after.manual - before.manual),
                  std::max<qint64>(0, after.pending - before.pending)};
}

// Growth is measured against the latest counts, the has-new mark against the baseline, which can
// only sink. Pending 2, 5, 1, 2 in turn gives growth 0, 3, 0, 1 and baseline 2, 2, 1, 1, so the
// mark is off, on, off, on.
OaDiff OaActivity::apply(const OaCounts &counts)
{
    // Must be taken before `latest` is overwritten below.
    const OaDiff growth = latest ? OaDiff::between(*latest, counts) : OaDiff{};
    if (!baseline)
        baseline = counts;
    else
        baseline = OaCounts{std::min(baseline->unread, counts.unread), std::min(baseline->manual, counts.manual),
                            std::min(baseline->pending, counts.pending)};
    latest = counts;
    error = false;
    // One step for each reply that grew, however many counts grew in it.
    if (growth.any())
        ++pulse;
    return growth;
}

// Stays true over polls without growth, until every count is back at its baseline.
bool OaActivity::hasNew() const
{
    return baseline && latest
        && (latest->unread > baseline->unread || latest->manual > baseline->manual
            || latest->pending > baseline->pending);
}

int OaActivity::badge() const
{
    if (!hasNew())
        return 0;
    // The badge shows current totals, not the growth. Hand-overs are not in the sum, so when they
    // alone grew it may be 0, and the lower bound of 1 still gives a visible badge.
    const qint64 sum = latest->unread + latest->pending;
    return int(std::clamp<qint64>(sum, 1, std::numeric_limits<int>::max()));
}

// ---- CrossOaWatcher ----

CrossOaWatcher::CrossOaWatcher(AuthController *auth, NativeNotifications *native, QNetworkAccessManager *nam,
                               QObject *parent)
    : QObject(parent), m_auth(auth), m_native(native), m_nam(nam), m_tokens(new WorkerTokenCache(auth, nam, this))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CrossOaWatcher::onTimer);
    // The workspace already current is noted here, so that the first `changed` signal is not taken
    // for a switch to it.
    if (auth) {
        if (const auto current = auth->currentWorkspace())
            m_lastCurrent = current->id;
        m_authConnection = connect(auth, &AuthController::changed, this, &CrossOaWatcher::onAuthChanged);
    }
}

CrossOaWatcher::~CrossOaWatcher() = default;

void CrossOaWatcher::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// While the session names no current workspace, the last known one still counts as current. None
// is returned only when there has not been one yet.
std::optional<QString> CrossOaWatcher::currentId() const
{
    if (m_auth)
        if (const auto current = m_auth->currentWorkspace())
            return current->id;
    return m_lastCurrent;
}

void CrossOaWatcher::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    // qGuiApp is only a cast of the application object: under a plain QCoreApplication it is not
    // a QGuiApplication at all.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_foreground = isForeground(app->applicationState());
        m_stateConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
                                    &CrossOaWatcher::onApplicationState);
    } else {
        m_foreground = true; // no window system: the state is unknown
    }
    // Connected before sendReady, so a tap signalled from that call on finds its handler. The
    // guard keeps a start after a stop from connecting it twice.
    if (!m_tapConnection && m_native) {
        m_tapConnection = connect(m_native, &NativeNotifications::tapped, this, &CrossOaWatcher::onNativeTap);
        m_native->sendReady();
    }
    schedule(kFirstDelay);
}

// Ends the polling only: clicks on notices are still handled, and a pass already running finishes
// but does not arm the timer again.
void CrossOaWatcher::stop()
{
    m_started = false;
    m_timer.stop();
}

void CrossOaWatcher::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    stop();
    disconnect(m_authConnection);
    disconnect(m_stateConnection);
    disconnect(m_tapConnection);
}

// Replaces any delay still running. In the background nothing is armed; the return to the
// foreground does that in onApplicationState.
void CrossOaWatcher::schedule(std::optional<std::chrono::milliseconds> delay)
{
    m_timer.stop();
    if (!m_started || m_disposed || !m_foreground)
        return;
    m_timer.start(delay.value_or(kInterval));
}

void CrossOaWatcher::onTimer()
{
    m_timer.stop();
    startDetached(passThenSchedule(), "CrossOaWatcher.poll");
}

QCoro::Task<void> CrossOaWatcher::passThenSchedule()
{
    // The watcher may be destroyed while the pass is suspended, so `this` is touched afterwards
    // only if the pointer still holds.
    QPointer<CrossOaWatcher> self(this);
    co_await pollNow();
    if (self)
        schedule();
}

void CrossOaWatcher::onApplicationState(Qt::ApplicationState state)
{
    const bool foreground = isForeground(state);
    // A move between active and inactive is no change here and leaves the running interval alone.
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    if (!foreground)
        m_timer.stop();
    else if (m_started && !m_disposed)
        m_timer.start(kResumeDelay);
}

QList<WorkspaceRef> CrossOaWatcher::targets() const
{
    QList<WorkspaceRef> list;
    if (!m_auth)
        return list;
    const auto current = currentId();
    for (const auto &w : m_auth->workspaces()) {
        if (current && w.id == *current)
            continue;
        // An explicit flag wins over the status text: false with status "deployed" is skipped.
        // Without the flag, an empty status counts as deployed.
        const bool deployed = w.deployed ? *w.deployed : (w.status.isEmpty() || w.status == u"deployed"_s);
        if (deployed)
            list.append(w);
    }
    return list;
}

QCoro::Task<void> CrossOaWatcher::pollNow()
{
    // onTimer and outside callers can both get here; a second pass during a running one returns at
    // once.
    if (m_busy || m_disposed)
        co_return;
    const QList<WorkspaceRef> list = targets();
    if (list.isEmpty())
        co_return;
    QPointer<CrossOaWatcher> self(this);
    m_busy = true;
    // A QCoro task runs as soon as it is created, so filling the vector sends the requests side by
    // side, and the awaits below only collect them. pollOne catches standard exceptions itself, so
    // one failing workspace does not cut the loop short and leave m_busy set.
    std::vector<QCoro::Task<void>> running;
    running.reserve(list.size());
    for (const auto &w : list)
        running.push_back(pollOne(w.id));
    for (auto &task : running)
        co_await task;
    if (self)
        m_busy = false;
}

QCoro::Task<void> CrossOaWatcher::pollOne(QString workspaceId)
{
    QPointer<CrossOaWatcher> self(this);
    bool failed = false;
    bool sessionInvalid = false;
    try {
        const WorkerCredential credential = co_await m_tokens->get(workspaceId);
        if (!self)
            co_return;
        const QUrl url(credential.workerUrl + u"/v1/status"_s);
        // Runs before the token is put on the request, so a throw here means that nothing is sent
        // to that address.
        requireWorkerBearerTarget(url);
        HttpCall call;
        call.request = QNetworkRequest(url);
        call.request.setRawHeader("Authorization", "Bearer " + credential.token.toUtf8());
        call.request.setRawHeader("Accept", "application/json");
        call.deadline = kStatusTimeout;
        call.owner = this;
        const HttpOutcome out = co_await sendHttp(m_nam, std::move(call));
        if (!self)
            co_return;
        if (out.failure != HttpOutcome::Failure::None)
            throw NetworkException(tr("無法連線到雲端客服"));
        // Makes the next pass ask for a new credential. This pass does not retry: the status check
        // below still counts it as failed.
        if (out.status == 401)
            m_tokens->invalidate(workspaceId);
        const auto reply = parseJsonObject(out.body);
        const Json &ok = reply ? member(*reply, "ok") : Json();
        // `ok` has to be a real boolean true; a 200 reply with "ok": 1 fails too. Its type is
        // tested before get<bool>() reads it.
        if (out.status != 200 || !reply || !ok.is_boolean() || !ok.get<bool>())
            throw std::runtime_error("HTTP " + std::to_string(out.status));
        applyStatus(workspaceId, *reply);
    } catch (const ApiException &e) {
        // Caught ahead of std::exception, its base class, because only this type tells whether the
        // session itself was refused.
        failed = true;
        sessionInvalid = e.isSessionInvalid();
    } catch (const std::exception &e) {
        failed = true;
        qCDebug(lcCrossOa) << "status of another workspace failed:" << e.what();
    }
    if (!self || !failed)
        co_return;
    const auto it = m_activities.find(workspaceId);
    // A workspace without a successful reply yet has no entry and gets none here. Listeners hear
    // of the first failure in a row only, as the mark stays set until apply clears it.
    if (it != m_activities.end() && !it->error) {
        it->error = true;
        notify();
    }
    if (sessionInvalid)
        stop(); // the account server no longer accepts the session
}

bool CrossOaWatcher::applyStatus(const QString &workspaceId, const Json &reply)
{
    // The user may have switched to this workspace while its request was under way; the reply is
    // then dropped.
    if (m_disposed || currentId() == workspaceId)
        return false;
    OaActivity &activity = m_activities[workspaceId];
    // The look before the update is copied here, as `activity` refers to the stored entry and
    // changes in place.
    const int badge = activity.badge();
    const QString name = activity.name;
    const QString picture = activity.pictureUrl;
    const bool error = activity.error;

    // Set before the notices are raised, since their titles take the name from this entry. A reply
    // without a name keeps the old one.
    if (const auto botName = lineBotText(reply, "display_name"))
        activity.name = *botName;
    if (const auto pictureUrl = lineBotText(reply, "picture_url"))
        activity.pictureUrl = *pictureUrl;
    const OaCounts counts = OaCounts::fromStatus(reply);
    const OaDiff growth = activity.apply(counts);
    const bool changedLook = activity.badge() != badge || activity.name != name || activity.pictureUrl != picture
        || activity.error != error;

    // A first reply has no growth and so raises nothing. Growth in unread messages alone moves the
    // pulse but raises no desktop notice.
    if (growth.pending > 0)
        raise(workspaceId, u"booking"_s, growth.pending, counts.pending);
    if (growth.manual > 0)
        raise(workspaceId, u"handoff"_s, growth.manual, counts.manual);
    if (growth.any() || changedLook)
        notify();
    return growth.any();
}

AppNotification CrossOaWatcher::buildNotification(const QString &workspaceId, const QString &kind, qint64 n,
                                                  qint64 t)
{
    const Clock *clock = m_auth && m_auth->clock() ? m_auth->clock() : SystemClock::instance();
    const qint64 secs = clock->now().toSecsSinceEpoch();
    constexpr qint64 kSpan = 10'000'000;
    AppNotification notice;
    // Ids run from 900,000,000 to 999,999,999 and fit a 32-bit int. Second 1,700,000,123 with
    // sequence 4 gives 900,001,234. The last digit separates up to ten notices within one second,
    // and the double modulo keeps the middle part from going negative before 1970.
    notice.id = kNoticeIdBase + ((secs % kSpan + kSpan) % kSpan) * 10 + m_sequence % 10;
    ++m_sequence;
    // onNativeTap takes this text apart again, so both must keep the same form.
    notice.type = u"oa:"_s + workspaceId + u':' + kind;
    const QString name = nameOf(workspaceId);
    if (kind == u"booking"_s) {
        notice.title = tr("【%1】新預約").arg(name);
        notice.body = n == 1 ? tr("有新的預約等待確認（共 %1 筆待確認）").arg(t)
                             : tr("有 %1 筆新的預約等待確認（共 %2 筆待確認）").arg(n).arg(t);
    } else {
        notice.title = tr("【%1】顧客要找真人客服").arg(name);
        notice.body = n == 1 ? tr("有顧客等待人工回覆（共 %1 則待人工）").arg(t)
                             : tr("有 %1 位顧客等待人工回覆（共 %2 則待人工）").arg(n).arg(t);
    }
    return notice;
}

void CrossOaWatcher::raise(const QString &workspaceId, const QString &kind, qint64 n, qint64 t)
{
    const AppNotification notice = buildNotification(workspaceId, kind, n, t);
    if (m_native)
        m_native->showDetached(notice);
}

// The pointer leads into m_activities and holds only until that hash changes.
const OaActivity *CrossOaWatcher::activityOf(const QString &workspaceId) const
{
    if (currentId() == workspaceId)
        return nullptr;
    const auto it = m_activities.constFind(workspaceId);
    return it == m_activities.constEnd() ? nullptr : &*it;
}

int CrossOaWatcher::badgeOf(const QString &workspaceId) const
{
    const OaActivity *a = activityOf(workspaceId);
    return a ? a->badge() : 0;
}

int CrossOaWatcher::pulseOf(const QString &workspaceId) const
{
    const OaActivity *a = activityOf(workspaceId);
    return a ? a->pulse : 0;
}

int CrossOaWatcher::otherTotal() const
{
    const auto current = currentId();
    // Each count is clamped to INT_MAX already: add wide and saturate.
    qint64 total = 0;
    for (auto it = m_activities.cbegin(); it != m_activities.cend(); ++it)
        if (!current || it.key() != *current)
            total += it->badge();
    return int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

int CrossOaWatcher::pulseTotal() const
{
    const auto current = currentId();
    // Each count is clamped to INT_MAX already: add wide and saturate.
    qint64 total = 0;
    for (auto it = m_activities.cbegin(); it != m_activities.cend(); ++it)
        if (!current || it.key() != *current)
            total += it->pulse;
    return int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

// The bot's own name comes first, then the shop name from the account, then a placeholder.
QString CrossOaWatcher::nameOf(const QString &workspaceId) const
{
    const auto it = m_activities.constFind(workspaceId);
    if (it != m_activities.constEnd() && !it->name.isEmpty())
        return it->name;
    if (m_auth)
        for (const auto &w : m_auth->workspaces())
            if (w.id == workspaceId && !w.shopName.isEmpty())
                return w.shopName;
    return tr("（未命名店家）");
}

// Has an effect only once another workspace is current. The fresh activity takes these counts as
// both baseline and latest, so it starts without a badge, and the next poll reports just what came
// in since.
void CrossOaWatcher::seed(const QString &workspaceId, const std::optional<CloudStatus> &status)
{
    if (!status || !status->ok || currentId() == workspaceId)
        return;
    OaActivity activity;
    activity.apply(OaCounts::fromCloud(*status));
    activity.name = status->botName.value_or(QString());
    activity.pictureUrl = lineBotText(status->raw, "picture_url").value_or(QString());
    m_activities.insert(workspaceId, activity);
}

// Any kind other than "booking" leads to the inbox.
QString CrossOaWatcher::routeFor(const QString &kind)
{
    return kind == u"booking"_s ? u"bookings.list"_s : u"inbox.all"_s;
}

void CrossOaWatcher::openFromNotification(const QString &workspaceId, const QString &kind)
{
    if (!m_auth || m_disposed)
        return;
    const auto &list = m_auth->workspaces();
    // A notice can outlast the account's access to its workspace; a click on it is then ignored.
    if (std::none_of(list.begin(), list.end(), [&](const WorkspaceRef &w) { return w.id == workspaceId; }))
        return;
    // Stored before the switch begins, so it is already there when the new workspace asks for it.
    // A route not yet taken is replaced.
    m_pendingRoute = OaPendingRoute{workspaceId, routeFor(kind)};
    notify();
    if (currentId() != workspaceId)
        startDetached(m_auth->selectWorkspace(workspaceId), "CrossOaWatcher.selectWorkspace");
}

std::optional<QString> CrossOaWatcher::takePendingRoute(const QString &workspaceId)
{
    if (!m_pendingRoute || m_pendingRoute->workspaceId != workspaceId)
        return std::nullopt;
    // Read and cleared in one step, so a route is opened once.
    return std::exchange(m_pendingRoute, std::nullopt)->entry;
}

void CrossOaWatcher::onNativeTap(const QVariantMap &payload)
{
    if (m_disposed)
        return;
    const QString type = notificationText(payload.value(u"type"_s));
    if (!type.startsWith(u"oa:"_s))
        return;
    const QString rest = type.mid(3);
    // "oa:ws1:booking" leaves "ws1:booking", split into "ws1" and "booking". The last colon is
    // used so that an id may itself contain colons; the test below rejects a missing colon (-1)
    // and an empty id (0).
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon < 1)
        return;
    openFromNotification(rest.left(colon), rest.mid(colon + 1));
}

void CrossOaWatcher::onAuthChanged()
{
    if (m_disposed || !m_auth)
        return;
    const auto current = m_auth->currentWorkspace();
    // The signal also comes for other session changes; only a switch to a different workspace goes
    // on.
    if (!current || current->id == m_lastCurrent)
        return;
    m_lastCurrent = current->id;
    // What was known of the workspace now in use is dropped, so it starts afresh when left again.
    // Entries of workspaces no longer in the account go as well, or they would still count in
    // otherTotal.
    m_activities.remove(current->id);
    const auto &list = m_auth->workspaces();
    m_activities.removeIf([&](const auto &entry) {
        return std::none_of(list.begin(), list.end(), [&](const WorkspaceRef &w) { return w.id == entry.key(); });
    });
    notify();
}

} // namespace tovalia

#include "moc_cross_oa_watcher.cpp"

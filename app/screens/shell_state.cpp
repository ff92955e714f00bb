#include "screens/shell_state.h"

#include "models/workspace_scope.h"

#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/native_notifications.h"
#include "core/open_request.h"
#include "core/notification_watcher.h"
#include "core/push_service.h"
#include "core/task_util.h"
#include "core/ui_prefs.h"
#include "core/workspace_controller.h"
#include "pages/booking/bookings_page.h"
#include "pages/inbox/inbox_page.h"
#include "widgets/common/shared_quota.h"
#include "widgets/shell/shell_header_host.h"

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

const QString kHome = u"dashboard.home"_s;
const QString kInbox = u"inbox.all"_s;
const QString kCalendar = u"bookings.calendar"_s;
const QString kBookingList = u"bookings.list"_s;
const QString kAiSettings = u"ai.settings"_s;
const QString kMisses = u"ai.misses"_s;

// A payload member as text; the empty text when it is missing or not text.
QString payloadText(const QVariantMap &payload, const QString &key)
{
    const QVariant v = payload.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

int clampedCount(qint64 n) { return int(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max())); }

} // namespace

ShellServices ShellServices::forAuth(AuthController *auth)
{
    ShellServices s;
    s.nam = auth->api().networkManager();
    s.clock = auth->clock();
    s.native = NativeNotifications::instance();
    s.push = PushService::instance();
    s.prefs = &UiPrefs::instance();
    return s;
}

// ---- inner shell ----

InnerShellState::InnerShellState(AuthController *auth, CrossOaWatcher *cross, const ShellServices &services,
                                 QObject *parent)
    : QObject(parent), m_auth(auth), m_cross(cross), m_prefs(services.prefs), m_nam(services.nam)
{
    // 1. The navigation hook, and the workspace this shell serves.
    AppNav::setHook(this, [this](const QString &id) { go(id); });
    m_wsId = auth->workspaceIdParam();
    m_headerHost = new ShellHeaderCounter(this);

    // 2. The workspace controller, loaded at once and watched for a pending setup.
    m_ws = new WorkspaceController(auth, services.nam, services.clock, this);
    m_wsConnection = connect(m_ws, &WorkspaceController::changed, this, &InnerShellState::checkPendingSetup);
    connect(m_ws, &WorkspaceController::changed, this, &InnerShellState::viewChanged);
    startDetached(m_ws->load(), "InnerShellState.load");
    // The shop's client and stores, which its pages borrow.
    m_scope = new WorkspaceScope(m_ws, services.nam, this);

    // The shared AI quota of the sibling workspaces.
    QPointer<WorkspaceController> ws(m_ws);
    m_sharedQuota = new SharedQuotaController(
        auth, [ws]() -> std::optional<QString> { return ws ? ws->cfAccountId() : std::nullopt; },
        cross ? &cross->tokens() : nullptr, services.clock, services.nam, this);

    // 3. The reload, every minute from now, in front or not.
    m_reloadTimer.setInterval(kReloadInterval);
    connect(&m_reloadTimer, &QTimer::timeout, this, &InnerShellState::onReloadTimer);
    m_reloadTimer.start();

    // 4. Routes left by a click on another workspace's notification.
    if (cross) {
        m_crossConnection = connect(cross, &CrossOaWatcher::changed, this, &InnerShellState::checkPendingRoute);
        connect(cross, &CrossOaWatcher::changed, this, &InnerShellState::viewChanged);
    }
    QTimer::singleShot(0, this, &InnerShellState::checkPendingRoute);

    // 5. The workspace's notifications and their clicks.
    m_notifier = new NotificationWatcher(m_ws, services.native, this);
    m_tapConnection = connect(m_notifier, &NotificationWatcher::tapped, this, &InnerShellState::routeNotification);
    connect(m_notifier, &NotificationWatcher::changed, this, &InnerShellState::viewChanged);
    m_notifier->start();

    // 6. Push clicks (phone builds register; the desktop only passes clicks on).
    if (services.push) {
        if (auth->token())
            services.push->start(&auth->api(), auth->token());
        m_pushConnection = connect(services.push, &PushService::tapped, this, &InnerShellState::routePush);
    }

    if (m_prefs)
        connect(m_prefs, &UiPrefs::changed, this, &InnerShellState::viewChanged);
    // The banners and names follow the sign-in too.
    connect(auth, &AuthController::changed, this, &InnerShellState::viewChanged);
    connect(this, &InnerShellState::stateChanged, this, &InnerShellState::viewChanged);
}

InnerShellState::~InnerShellState() { end(); }

void InnerShellState::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // 1. The next inner shell's watcher takes over this workspace from its last status.
    if (m_wsId && m_cross)
        m_cross->seed(*m_wsId, m_ws->cloud());
    // 2.–4.
    disconnect(m_crossConnection);
    m_sharedQuota->dispose();
    disconnect(m_wsConnection);
    // 5. A newer shell may already hold the hook; it keeps it.
    AppNav::clearHook(this);
    // 6.
    m_reloadTimer.stop();
    disconnect(m_tapConnection);
    disconnect(m_pushConnection);
    // 7. The shop's overlays close; its writes already sent may finish.
    if (m_scope)
        m_scope->end();
    m_notifier->dispose();
    m_ws->dispose();
    m_headerHost->dispose();
    // The view goes with the shell: no more change notifications from here.
    disconnect(this, &InnerShellState::viewChanged, nullptr, nullptr);
    disconnect(this, &InnerShellState::stateChanged, nullptr, nullptr);
}

NavView InnerShellState::nav() const
{
    const WorkspaceController *ws = m_ws;
    return NavView::visibleFor([ws](const QString &permission) { return ws->can(permission); });
}

const NavEntry &InnerShellState::resolveCurrent()
{
    if (const NavEntry *e = nav().byId(m_current))
        return *e;
    m_current = kHome;
    return *AppNavRegistry::byId(kHome);
}

QHash<QString, int> InnerShellState::badges() const
{
    const std::optional<CloudStatus> &cloud = m_ws->cloud();
    const qint64 unread = cloud ? cloud->unread : 0;
    const int handoffs = m_current == kInbox ? 0 : m_notifier->unseenHandoffs();
    const int bookings = m_current.startsWith(u"bookings."_s) ? 0 : m_notifier->unseenBookings();
    const qint64 misses = cloud ? cloud->aiMissesOpen.value_or(0) : 0;
    return {
        {kInbox, clampedCount(unread + handoffs)},
        {kCalendar, bookings},
        {kMisses, clampedCount(misses)},
    };
}

void InnerShellState::go(const QString &entryId)
{
    if (m_ended)
        return;
    const NavView view = nav();
    const NavEntry *entry = view.byId(entryId);
    if (!entry)
        return;
    m_current = entry->id;
    lastInGroup().insert(entry->group, entry->id);
    m_tab = mobileTabOf(entry->id);
    Q_EMIT stateChanged();
    markSeenFor(entry->id);
}

void InnerShellState::markSeenFor(const QString &entryId)
{
    if (entryId == kCalendar || entryId == kBookingList)
        m_notifier->markSeenWhere([](const AppNotification &n) { return n.isBooking(); });
    else if (entryId == kInbox)
        m_notifier->markSeenWhere([](const AppNotification &n) { return n.isHandoff(); });
    else if (entryId == kAiSettings)
        m_notifier->markSeenWhere([](const AppNotification &n) { return n.isAiAlert(); });
}

void InnerShellState::goGroup(const QString &groupKey)
{
    const NavView view = nav();
    QString target = lastInGroup().value(groupKey);
    if (target.isEmpty() || !view.contains(target)) {
        const QList<const NavEntry *> entries = view.entriesOf(groupKey);
        target = entries.isEmpty() ? QString() : entries.first()->id;
    }
    if (!target.isEmpty())
        go(target);
}

void InnerShellState::onMobileTab(MobileTab tab)
{
    if (m_ended)
        return;
    m_tab = tab;
    Q_EMIT stateChanged();
    const QString entry = mobileTabInfo(tab).entry;
    if (nav().contains(entry))
        go(entry);
}

void InnerShellState::onReloadTimer()
{
    if (m_ended)
        return;
    // Failures stay in the controller; the timer keeps running.
    startDetached(m_ws->load(), "InnerShellState.reload");
}

void InnerShellState::routeNotification(const AppNotification &notification)
{
    if (m_ended)
        return;
    // The open request is set first, so that a page built by the navigation finds it.
    if (notification.isHandoff()) {
        OpenRequests::openConversation(notification.refId);
        go(kInbox);
    } else if (notification.isBooking()) {
        OpenRequests::openBooking(notification.refId);
        go(kCalendar);
    } else if (notification.isAiAlert()) {
        go(kAiSettings);
    }
}

void InnerShellState::routePush(const QVariantMap &payload)
{
    if (m_ended || !m_auth)
        return;
    const QString wsId = payloadText(payload, u"ws"_s);
    const QString type = payloadText(payload, u"type"_s);
    const std::optional<QString> currentId = m_auth->workspaceIdParam();
    if (!wsId.isEmpty() && wsId != currentId.value_or(QString())) {
        if (type == u"test"_s || !m_cross)
            return;
        m_cross->openFromNotification(wsId, type.startsWith(u"booking"_s) ? u"booking"_s : u"handoff"_s);
        return;
    }
    m_notifier->openFromPush(payload);
}

void InnerShellState::checkPendingRoute()
{
    if (m_ended || !m_cross || !m_auth)
        return;
    // The route of the workspace this shell serves. During a switch the sign-in already names the
    // next workspace while this shell still listens; asking for that one here would take the next
    // shell's route and drop it with this shell.
    const std::optional<QString> entry = m_cross->takePendingRoute(m_wsId.value_or(QString()));
    if (!entry)
        return;
    QTimer::singleShot(0, this, [this, id = *entry] { go(id); });
}

void InnerShellState::checkPendingSetup()
{
    if (m_ended || !m_auth)
        return;
    const std::optional<QString> pending = m_auth->pendingSetupWs();
    if (!pending || !m_ws->loaded() || !m_ws->workspace() || *pending != m_auth->workspaceIdParam())
        return;
    // From here the check never fires again for this workspace, whatever follows.
    m_auth->clearPendingSetupWs();
    if (m_ws->workspace()->deployed() || m_ws->role() != u"owner"_s)
        return;
    QTimer::singleShot(0, this, [this, shop = m_ws->workspace()->shopName] {
        if (!m_ended)
            Q_EMIT setupWizardRequested(shop);
    });
}

QHash<QString, QString> &InnerShellState::lastInGroup()
{
    static QHash<QString, QString> memory;
    return memory;
}

// ---- outer shell ----

OuterShellState::OuterShellState(AuthController *auth, const ShellServices &services, QObject *parent)
    : QObject(parent), m_auth(auth), m_services(services)
{
    m_cross = new CrossOaWatcher(auth, services.native, services.nam, this);
    m_cross->start();
    connect(auth, &AuthController::changed, this, &OuterShellState::refresh);
    refresh();
}

OuterShellState::~OuterShellState()
{
    // Signing out: the inner shell ends first, then the watcher.
    if (m_inner) {
        InnerShellState *inner = std::exchange(m_inner, nullptr);
        inner->end();
        delete inner;
    }
    m_cross->dispose();
}

bool OuterShellState::showsPicker() const { return m_auth && m_auth->needsWorkspaceChoice(); }

QString OuterShellState::keyFor(const AuthController &auth)
{
    return u"ws:"_s + auth.workspaceIdParam().value_or(QString());
}

void OuterShellState::refresh()
{
    if (!m_auth)
        return;
    if (showsPicker()) {
        if (InnerShellState *old = std::exchange(m_inner, nullptr)) {
            m_key.clear();
            Q_EMIT innerReplaced(nullptr, old);
            release(old);
        }
    } else {
        const QString key = keyFor(*m_auth);
        if (!m_inner || key != m_key) {
            if (!m_prefsLoadStarted && m_services.prefs) {
                m_prefsLoadStarted = true;
                startDetached(m_services.prefs->load(), "UiPrefs.load");
            }
            // The new shell starts before the old one ends, so it already holds the hook then.
            auto *next = new InnerShellState(m_auth, m_cross, m_services, this);
            InnerShellState *old = std::exchange(m_inner, next);
            m_key = key;
            Q_EMIT innerReplaced(next, old);
            if (old)
                release(old);
        }
    }
    Q_EMIT changed();
}

void OuterShellState::release(InnerShellState *inner)
{
    inner->end();
    // The change that ended it may have come from inside it (a click that switched workspace).
    inner->deleteLater();
}

AuthController *InnerShellState::auth() const { return m_auth.data(); }
CrossOaWatcher *InnerShellState::cross() const { return m_cross.data(); }
UiPrefs *InnerShellState::prefs() const { return m_prefs.data(); }
AuthController *OuterShellState::auth() const { return m_auth.data(); }

} // namespace tovalia

#include "moc_shell_state.cpp"

/*
 * Turns method calls from the library into desktop notifications over D-Bus and sends clicks back
 * as "onTap" host calls. show() sends Notify and remembers the returned id with its payload; the
 * signal handlers look that id up again through trustedEntry(). Clicks that arrive before the
 * library calls "ready" wait in a queue, which ready() empties. The D-Bus calls made for the
 * library are coroutines, and the bridge can be destroyed while one is suspended, so code after a
 * co_await must not touch members without checking first.
 */
#include "platform/linux/notification_bridge.h"

#include "main_window.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QCoro/QCoroSignal>

Q_LOGGING_CATEGORY(lcBridge, "tovalia.notifications")

namespace tovalia {
namespace {

using namespace Qt::StringLiterals;

const QString kDefaultTitle = QStringLiteral("Brisel 客服");
const QString kDefaultAction = QStringLiteral("default");

// The keys of a "show" call that a click hands back to the library.
const char *const kPayloadKeys[] = {"id", "type", "ref_id", "title", "body"};

// Both parameters are taken by value so that they live in the coroutine frame while it is
// suspended. The watcher lives there too, and its reply is read before the frame goes. An error
// reply is returned like any other message, so callers must check the type.
QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(NotificationBridge::kService),
                                          QString::fromLatin1(NotificationBridge::kPath),
                                          QString::fromLatin1(NotificationBridge::kInterface), method);
}

// These calls go to the bus daemon itself, which knows who owns a name, and not to the
// notification service.
QDBusMessage daemonCall(const QString &method)
{
    return QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                          u"org.freedesktop.DBus"_s, method);
}

// "brisel-" and the id's decimal digits; a fresh UUID when the call has no id.
QString requestIdFor(const QVariantMap &args)
{
    // The id decides whether a notification is replaced: two calls with id 7 both give "brisel-7",
    // so the second takes the place of the first. A UUID matches no earlier request and gives a
    // new notification.
    const QVariant id = args.value(u"id"_s);
    if (!id.isValid() || id.isNull())
        return u"brisel-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return u"brisel-"_s + id.toString();
}

// Only a real string is accepted; a number or a missing value gives the fallback. An empty string
// is kept as it is.
QString textOr(const QVariant &value, const QString &fallback)
{
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// The type must be exactly UInt, the Qt form of a D-Bus uint32, which is how the service sends
// ids. With anything else ok is false and the 0 means nothing.
uint firstUint(const QDBusMessage &message, bool *ok)
{
    const QList<QVariant> args = message.arguments();
    *ok = !args.isEmpty() && args.first().typeId() == QMetaType::UInt;
    return *ok ? args.first().toUInt() : 0;
}

} // namespace

NotificationBridge::NotificationBridge(std::function<void()> raiseWindow, QObject *parent)
    : NotificationBridge(QDBusConnection::sessionBus(), std::move(raiseWindow), parent)
{
}

NotificationBridge::NotificationBridge(QDBusConnection bus, std::function<void()> raiseWindow, QObject *parent)
    : MethodChannel(parent), m_bus(std::move(bus)), m_raiseWindow(std::move(raiseWindow))
{
    // Without a bus nothing is subscribed, and show() answers "add_fail" while the availability
    // check says false.
    if (!m_bus.isConnected())
        return;
    // The service's owner, asked once and then followed, so that a signal is checked against it
    // without a call to the bus for each one.
    const QString service = QString::fromLatin1(kService);
    // The watcher is set up before the question is sent, so a service that starts in between is
    // still noticed. When the service leaves the bus newOwner is empty, and no signal passes
    // trustedEntry() until a new owner appears.
    auto *owners = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { m_serviceOwner = newOwner; });
    QDBusMessage getOwner = daemonCall(u"GetNameOwner"_s);
    getOwner << service;
    auto *asked = new QDBusPendingCallWatcher(m_bus.asyncCall(getOwner), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QString> reply = *call;
        // An error means that nobody owns the name (yet); the watcher reports when someone does.
        if (!reply.isError())
            m_serviceOwner = reply.value();
        call->deleteLater();
    });
    // No sender in the match rule: every signal is checked against the service's owner here.
    const QString path = QString::fromLatin1(kPath);
    const QString iface = QString::fromLatin1(kInterface);
    // The slots take the whole QDBusMessage because the check needs the sender's name as well as
    // the arguments. SLOT() finds them by name at run time, so a renamed slot would still compile
    // but no longer be called.
    m_bus.connect(QString(), path, iface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(QString(), path, iface, u"NotificationClosed"_s, this, SLOT(onNotificationClosed(QDBusMessage)));
    m_bus.connect(QString(), path, iface, u"ActivationToken"_s, this, SLOT(onActivationToken(QDBusMessage)));
}

NotificationBridge::~NotificationBridge()
{
    if (!m_bus.isConnected())
        return;
    const QString path = QString::fromLatin1(kPath);
    const QString iface = QString::fromLatin1(kInterface);
    // Each disconnect must repeat the arguments of its connect in the constructor, or the
    // subscription is not found.
    m_bus.disconnect(QString(), path, iface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.disconnect(QString(), path, iface, u"NotificationClosed"_s, this,
                     SLOT(onNotificationClosed(QDBusMessage)));
    m_bus.disconnect(QString(), path, iface, u"ActivationToken"_s, this, SLOT(onActivationToken(QDBusMessage)));
}

QCoro::Task<QVariant> NotificationBridge::invoke(QString method, QVariantMap args)
{
    // The method name is copied, not moved, because the log line below still needs it. After this
    // co_await no member is used, so the bridge may already be gone.
    const ChannelReply reply = co_await handle(method, std::move(args));
    if (reply.isError())
        qCWarning(lcBridge).noquote() << "NativeNotifications." + method + u" 失敗："_s + reply.errorCode + ' '
                                             + reply.errorMessage;
    co_return reply.value;
}

QCoro::Task<ChannelReply> NotificationBridge::handle(QString method, QVariantMap args)
{
    if (method == u"show"_s)
        co_return co_await show(std::move(args));
    if (method == u"ready"_s) {
        ready();
        co_return ChannelReply::ok();
    }
    if (method == u"authorizationStatus"_s) {
        const bool available = co_await serviceAvailable();
        co_return ChannelReply::ok(available ? u"authorized"_s : u"unsupported"_s);
    }
    if (method == u"requestAuthorization"_s) {
        // The freedesktop service has no permission step: it shows what it is sent.
        const bool available = co_await serviceAvailable();
        co_return ChannelReply::ok(available);
    }
    if (method == u"openSettings"_s) {
        openSettings();
        co_return ChannelReply::ok();
    }
    co_return ChannelReply::missing();
}

// Builds the entry first, then asks for the markup capability, sends Notify and stores the entry
// only once the service has returned an id. A failed call therefore leaves the earlier entry for
// the same request untouched.
QCoro::Task<ChannelReply> NotificationBridge::show(QVariantMap args)
{
    QPointer<NotificationBridge> self(this);
    // The in-process channel always carries a map, so the "bad_args" refusal cannot arise here.
    Shown entry;
    entry.requestId = requestIdFor(args);
    // The payload keeps the values as they came in: the default title and the escaped body below
    // are for display only, so a click returns the library's own text.
    for (const char *key : kPayloadKeys) {
        const QVariant v = args.value(QString::fromLatin1(key));
        if (v.isValid() && !v.isNull())
            entry.payload.insert(QString::fromLatin1(key), v);
    }
    const QString title = textOr(args.value(u"title"_s), kDefaultTitle);
    QString body = textOr(args.value(u"body"_s), QString());

    if (!m_bus.isConnected())
        co_return ChannelReply::error(u"add_fail"_s, m_bus.lastError().message());
    if (co_await bodyMarkup())
        body = body.toHtmlEscaped(); // the service would read outside text as markup otherwise
    // The bridge may have been destroyed during the wait. self is tested before the first use of a
    // member after each co_await.
    if (!self)
        co_return ChannelReply::error(u"add_fail"_s, u"gone"_s);

    QVariantMap hints;
    // The notification specification defines urgency as a byte, so the value must be a uchar; a
    // plain int would go out with another D-Bus type. 1 is normal urgency.
    hints.insert(u"urgency"_s, QVariant::fromValue<uchar>(1));
    const QVariant thread = args.value(u"thread"_s);
    if (thread.typeId() == QMetaType::QString)
        hints.insert(u"x-brisel-thread"_s, thread.toString());

    // Looked up after the wait above, so it sees an id stored by another show() in the meantime. 0
    // asks the service for a new notification.
    const uint replaces = m_byRequest.value(entry.requestId, 0);
    QDBusMessage call = notificationsCall(u"Notify"_s);
    // The order and types follow the Notify signature: application name, id to replace, icon,
    // title, body, actions, hints, timeout. Actions come in pairs of key and label, and "default"
    // is the key for a click on the notification itself. A timeout of -1 leaves the duration to
    // the service.
    call << QCoreApplication::applicationName() << QVariant::fromValue<uint>(replaces) << QString() << title << body
         << QStringList{kDefaultAction, u"開啟"_s} << hints << QVariant::fromValue<int>(-1);
    const QDBusMessage reply = co_await callBus(m_bus, call);
    if (!self)
        co_return ChannelReply::error(u"add_fail"_s, u"gone"_s);
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return ChannelReply::error(u"add_fail"_s, reply.errorMessage());
    bool ok = false;
    const uint id = firstUint(reply, &ok);
    if (!ok)
        co_return ChannelReply::error(u"add_fail"_s, u"通知服務的回覆無法辨識"_s);
    // The sender of the reply is the unique bus name of the process that showed the notification.
    // trustedEntry() compares later signals with it.
    entry.owner = reply.service();
    // The service may answer with another id than the one to be replaced. If "brisel-7" was 12 and
    // the reply says 15, entry 12 is dropped here and the request then points to 15.
    if (replaces != 0 && replaces != id)
        forget(replaces);
    remember(id, std::move(entry));
    co_return ChannelReply::ok();
}

// Keeps m_shown, m_byRequest and m_order in step, together with forget(). Dropping the id first
// means that it stands in m_order only once and moves to the newest end when it is shown again.
void NotificationBridge::remember(uint id, Shown entry)
{
    forget(id);
    // The request id must be read before the next line moves the entry away.
    m_byRequest.insert(entry.requestId, id);
    m_shown.insert(id, std::move(entry));
    m_order.append(id);
    // With 256 kept, the 257th entry pushes out the first in the list. forget() shortens m_order
    // itself, which ends the loop.
    while (m_order.size() > kMaxKept)
        forget(m_order.first());
}

void NotificationBridge::forget(uint id)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    // The request may already point to a newer notification. If two overlapping calls for
    // "brisel-7" got ids 5 and 6, forgetting 5 must leave the link to 6 in place. This also has to
    // come before the erase, since it reads the entry.
    if (m_byRequest.value(it->requestId) == id)
        m_byRequest.remove(it->requestId);
    m_shown.erase(it);
    m_order.removeOne(id);
}

// Asks first whether the name has an owner now, then whether the bus could start the service. An
// error or an empty reply to the second question counts as not available.
QCoro::Task<bool> NotificationBridge::serviceAvailable()
{
    // The bridge may be gone after the first answer: the rest runs on this copy of the connection.
    const QDBusConnection bus = m_bus;
    if (!bus.isConnected())
        co_return false;
    const QString service = QString::fromLatin1(kService);
    QDBusMessage hasOwner = daemonCall(u"NameHasOwner"_s);
    hasOwner << service;
    const QDBusMessage owned = co_await callBus(bus, hasOwner);
    if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty()
        && owned.arguments().first().toBool())
        co_return true;
    // A service that the bus starts on demand counts as present too.
    const QDBusMessage activatable = co_await callBus(bus, daemonCall(u"ListActivatableNames"_s));
    co_return activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty()
        && activatable.arguments().first().toStringList().contains(service);
}

// Asks the service once and keeps the answer for the life of the bridge.
QCoro::Task<bool> NotificationBridge::bodyMarkup()
{
    if (m_bodyMarkup)
        co_return *m_bodyMarkup;
    QPointer<NotificationBridge> self(this);
    const QDBusMessage reply = co_await callBus(m_bus, notificationsCall(u"GetCapabilities"_s));
    // The value does not matter here: show() sees for itself that the bridge is gone and stops.
    if (!self)
        co_return true;
    // A failed query is not stored, so the next show() asks again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return true; // unknown: escape rather than risk outside text read as markup
    m_bodyMarkup = reply.arguments().first().toStringList().contains(u"body-markup"_s);
    co_return *m_bodyMarkup;
}

void NotificationBridge::ready()
{
    // Set before the queue is delivered, so that a click arriving during delivery goes straight
    // out and is not left in the queue. Nothing here sets it back to false.
    m_libraryReady = true;
    // The queue is emptied before the first emit, so a handler that calls "ready" again does not
    // get the same taps twice.
    const QList<QVariantMap> taps = std::exchange(m_pendingTaps, {});
    for (const QVariantMap &payload : taps)
        Q_EMIT hostCall(u"onTap"_s, payload);
}

std::optional<SettingsCommand> NotificationBridge::settingsCommand()
{
    // Fixed programs with fixed arguments; nothing from outside reaches the command line.
    static const std::pair<const char *, QStringList> known[] = {
        {"gnome-control-center", {u"notifications"_s}},
        {"systemsettings", {u"kcm_notifications"_s}},
        {"systemsettings5", {u"kcm_notifications"_s}},
        {"xfce4-notifyd-config", {}},
        {"cinnamon-settings", {u"notifications"_s}},
    };
    // The order of the table is the order of preference: with both gnome-control-center and
    // systemsettings in PATH, the first one is taken.
    for (const auto &[program, arguments] : known) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return SettingsCommand{path, arguments};
    }
    return std::nullopt;
}

void NotificationBridge::openSettings()
{
    const auto command = settingsCommand();
    if (!command)
        return;
    // The panel runs as a process of its own and stays open when the console quits.
    if (!QProcess::startDetached(command->program, command->arguments))
        qCWarning(lcBridge) << "could not start" << command->program;
}

// The returned pointer leads into m_shown and holds only until that table changes. The id is
// written in any case, so callers must test the pointer and not the id.
const NotificationBridge::Shown *NotificationBridge::trustedEntry(const QDBusMessage &message, uint *id) const
{
    bool ok = false;
    *id = firstUint(message, &ok);
    if (!ok)
        return nullptr;
    const auto it = m_shown.constFind(*id);
    // Both owners must match. After a restart the service has a new unique name and may count ids
    // from the start again, so a signal for id 3 from the new process must not hit an entry 3 that
    // the old one showed.
    if (it == m_shown.constEnd() || message.service().isEmpty() || message.service() != it->owner
        || message.service() != m_serviceOwner)
        return nullptr;
    return &*it;
}

void NotificationBridge::onActionInvoked(const QDBusMessage &message)
{
    uint id = 0;
    const Shown *entry = trustedEntry(message, &id);
    if (!entry)
        return;
    // The payload is copied because entry points into m_shown, which the next line and the window
    // callback may change.
    const QVariantMap payload = entry->payload;
    // The token is taken out before the action is examined, so it is used up even when the action
    // is not the default one and cannot serve a later click.
    const QString token = std::exchange(m_shown[id].activationToken, QString());
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args.at(1).toString() != kDefaultAction)
        return;
    if (m_raiseWindow) {
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        m_raiseWindow();
        if (!token.isEmpty())
            qunsetenv("XDG_ACTIVATION_TOKEN"); // a token is good for one activation
    }
    // The window has already come forward at this point; only the tap itself waits for the
    // library.
    if (m_libraryReady) {
        Q_EMIT hostCall(u"onTap"_s, payload);
        return;
    }
    m_pendingTaps.append(payload);
    while (m_pendingTaps.size() > kMaxPendingTaps)
        m_pendingTaps.removeFirst();
}

// Only stores the token. onActionInvoked() uses it when the click follows.
void NotificationBridge::onActivationToken(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args.at(1).typeId() != QMetaType::QString)
        return;
    uint id = 0;
    if (trustedEntry(message, &id))
        m_shown[id].activationToken = args.at(1).toString();
}

void NotificationBridge::onNotificationClosed(const QDBusMessage &message)
{
    uint id = 0;
    // Once forgotten, the id no longer matches later signals, and a new show() of the same request
    // sends 0 and starts a new notification.
    if (trustedEntry(message, &id))
        forget(id);
}

void raiseMainWindows()
{
    const auto widgets = QApplication::topLevelWidgets();
    // Dialogs and other top-level widgets fail the cast and are left as they are.
    for (QWidget *w : widgets) {
        auto *window = qobject_cast<MainWindow *>(w);
        if (!window)
            continue;
        // Restored to the state it had before it was minimised (a maximised window stays so).
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        // The window has to be visible before it can be raised or given the focus, so show() comes
        // first.
        window->show();
        window->raise();
        window->activateWindow();
    }
}

} // namespace tovalia

// The host end of the notification channel on Linux: desktop notifications through the
// freedesktop notification service (org.freedesktop.Notifications) on the session bus.
#pragma once

#include "channel_reply.h"
#include "core/platform_services.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class QDBusMessage;

namespace tovalia {

// A program and its fixed arguments that open the desktop's notification settings.
struct SettingsCommand {
    QString program; // full path
    QStringList arguments;
};

class NotificationBridge final : public MethodChannel {
    Q_OBJECT
public:
    static constexpr char kChannelName[] = "brisel/notifications";
    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kPath[] = "/org/freedesktop/Notifications";
    static constexpr char kInterface[] = "org.freedesktop.Notifications";
    // Notifications whose clicks we still recognise; the oldest are forgotten beyond this.
    static constexpr int kMaxKept = 256;
    // Clicks that wait for the library to be ready; the oldest are dropped beyond this.
    static constexpr int kMaxPendingTaps = 50;

    // `raiseWindow` brings the console's main window to the front when a notification is clicked.
    // When the service handed over an activation token for the click, XDG_ACTIVATION_TOKEN holds
    // it while `raiseWindow` runs (Wayland compositors let only a window with one take the focus).
    explicit NotificationBridge(std::function<void()> raiseWindow, QObject *parent = nullptr);
    // The same on a given bus (tests use a private one).
    NotificationBridge(QDBusConnection bus, std::function<void()> raiseWindow, QObject *parent = nullptr);
    ~NotificationBridge() override;

    QString name() const override { return QString::fromLatin1(kChannelName); }
    // Errors and methods we do not serve answer null; errors are logged with their code.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap args = {}) override;

    // The call with its full reply, error codes included.
    QCoro::Task<ChannelReply> handle(QString method, QVariantMap args);

    bool libraryReady() const { return m_libraryReady; }
    int pendingTaps() const { return int(m_pendingTaps.size()); }

    // The first installed notification settings panel among the desktops we know, else nothing.
    static std::optional<SettingsCommand> settingsCommand();

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage &message);
    void onActivationToken(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);

private:
    struct Shown {
        QString requestId;   // "brisel-" and the library's id, or a fresh UUID
        QString owner;       // the unique bus name of the service that showed it
        QVariantMap payload; // what a click hands to the library
        QString activationToken; // sent by the service just before a click, when it has one
    };

    QCoro::Task<ChannelReply> show(QVariantMap args);
    QCoro::Task<bool> serviceAvailable();
    QCoro::Task<bool> bodyMarkup();
    void ready();
    void openSettings();
    // The shown notification a signal refers to, when the signal comes from the service that
    // showed it and that service still owns the notification name.
    const Shown *trustedEntry(const QDBusMessage &message, uint *id) const;
    void forget(uint id);
    void remember(uint id, Shown entry);

    QDBusConnection m_bus;
    std::function<void()> m_raiseWindow;
    bool m_libraryReady = false;
    QList<QVariantMap> m_pendingTaps;
    QHash<uint, Shown> m_shown;          // D-Bus notification id → what we showed
    QHash<QString, uint> m_byRequest;    // our request id → D-Bus notification id
    QList<uint> m_order;                 // D-Bus ids, oldest first
    std::optional<bool> m_bodyMarkup;    // the service's "body-markup" capability, once asked
    QString m_serviceOwner;              // the unique bus name owning the service's name, if any
};

// Restores every main window of the console and brings it to the front. The default action of a
// notification click.
void raiseMainWindows();

} // namespace tovalia

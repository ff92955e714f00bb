// The desktop notifications of the console: the record they carry and the library end of the
// notification channel to the host ("brisel/notifications").
#pragma once

#include "core/json.h"
#include "core/platform_services.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

// One notification of the cloud service's feed, or a notice of another workspace (ids from
// 900,000,000 up, types beginning "oa:"). Equal when the ids are equal.
struct AppNotification {
    qint64 id = 0;
    QString type;
    qint64 refId = 0; // the booking or conversation it is about, 0 when none
    QString title;
    QString body;
    std::optional<QDateTime> createdAt;

    bool isBooking() const { return type.startsWith(QLatin1String("booking")); }
    bool isHandoff() const { return type == QLatin1String("handoff"); }
    bool isAiAlert() const { return type == QLatin1String("ai_alert"); }
    // The trimmed title, else a title by type.
    QString displayTitle() const;
    QString toString() const;

    static AppNotification fromJson(const Json &obj);
    Json toJson() const;
    // A notification rebuilt from a click payload ("id", "type", "ref_id", "title", "body").
    static AppNotification fromPayload(const QVariantMap &payload);

    friend bool operator==(const AppNotification &a, const AppNotification &b) { return a.id == b.id; }
};
size_t qHash(const AppNotification &n, size_t seed = 0);

// The integer rule of the notification records: a number (truncated) or whole-number text; 0
// for anything else.
qint64 notificationInt(const QVariant &value);
// The text rule of click payloads: the value when it is text, else empty.
QString notificationText(const QVariant &value);

// The library end of the notification channel. One per process; the watchers and the settings'
// notification block share it.
class NativeNotifications : public QObject {
    Q_OBJECT
public:
    explicit NativeNotifications(MethodChannel *channel, QObject *parent = nullptr);
    ~NativeNotifications() override;

    // The process-wide instance: the first one created that still lives; null before.
    static NativeNotifications *instance();

    // Tells the host, once per instance, that queued clicks may now be delivered. Connect to
    // `tapped` before calling it.
    void sendReady();
    bool readySent() const { return m_readySent; }

    // False when the host gives nothing.
    QCoro::Task<bool> requestAuthorization();
    // The host's text; "unsupported" when the host gives nothing.
    QCoro::Task<QString> authorizationStatus();
    QCoro::Task<void> show(AppNotification notification);
    QCoro::Task<void> openSystemSettings();

    // Shows without waiting for the host's answer; a failure is logged.
    void showDetached(const AppNotification &notification);

    // The "show" arguments of a notification.
    static QVariantMap showArguments(const AppNotification &notification);

Q_SIGNALS:
    // A click on one of our notifications: the payload stored when it was shown.
    void tapped(const QVariantMap &payload);

private:
    void onHostCall(const QString &method, const QVariantMap &args);

    QPointer<MethodChannel> m_channel;
    bool m_readySent = false;
};

} // namespace tovalia

// The library end of the push channel ("tovalia/push") of phone builds. The desktop has no push
// service: the host has no end for the channel, nothing is registered, and only clicks that
// might arrive on it are passed on.
#pragma once

#include "core/platform_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tovalia {

class LicenseApi;
class PushService : public QObject {
    Q_OBJECT
public:
    explicit PushService(MethodChannel *channel, QObject *parent = nullptr);
    ~PushService() override;

    // The process-wide instance: the first one created that still lives; null before.
    static PushService *instance();

    // Does nothing on the desktop: there is no push token to register.
    void start(LicenseApi *api, std::optional<QString> sessionToken);
    // Sign-out; nothing to forget on the desktop, where nothing was registered.
    void stop();

Q_SIGNALS:
    // A click on a push notification (keys as text).
    void tapped(const QVariantMap &payload);

private:
    void onHostCall(const QString &method, const QVariantMap &args);

    QPointer<MethodChannel> m_channel;
};

} // namespace tovalia

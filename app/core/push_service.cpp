#include "core/push_service.h"

#include "core/platform_services.h"

namespace tovalia {
namespace {
PushService *g_instance = nullptr;
}

PushService::PushService(MethodChannel *channel, QObject *parent) : QObject(parent), m_channel(channel)
{
    if (!g_instance)
        g_instance = this;
    if (channel)
        connect(channel, &MethodChannel::hostCall, this, &PushService::onHostCall);
}

PushService::~PushService()
{
    if (g_instance == this)
        g_instance = nullptr;
}

PushService *PushService::instance() { return g_instance; }

void PushService::start(LicenseApi *api, std::optional<QString> sessionToken)
{
    // A phone build would register its push token with the account server here.
    Q_UNUSED(api);
    Q_UNUSED(sessionToken);
}

void PushService::stop() {}

void PushService::onHostCall(const QString &method, const QVariantMap &args)
{
    // "onToken" needs a registration that the desktop does not make.
    if (method == QLatin1String("onTap"))
        Q_EMIT tapped(args);
}

} // namespace tovalia

#include "moc_push_service.cpp"

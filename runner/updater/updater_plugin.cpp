/*
 * Answers the update channel's method calls by passing them to an UpdateFramework. Calls enter
 * through invoke, which unwraps the reply of handle; a check first obtains the controller, started
 * on first need and then kept. The plug-in is also that controller's delegate, so the framework
 * calls back into feedUrlString for an override of the feed address.
 */
#include "updater/updater_plugin.h"

#include "updater/update_rules.h"

namespace tovalia {
namespace {

// The type is tested first because toString would also turn a number into text; a missing setting
// fails here too.
bool nonEmptyText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

} // namespace

// The framework must not be null, as it is used before the plug-in exists.
UpdaterPlugin *UpdaterPlugin::registerPlugin(std::unique_ptr<UpdateFramework> framework, Options options,
                                             QObject *parent)
{
    // A feed stored by an older build never steers a check: it is removed unread.
    framework->removeStoredFeedOverride();
    return new UpdaterPlugin(std::move(framework), std::move(options), parent);
}

UpdaterPlugin::UpdaterPlugin(std::unique_ptr<UpdateFramework> framework, Options options, QObject *parent)
    : MethodChannel(parent), m_framework(std::move(framework)), m_options(std::move(options))
{
    // feedUrlString calls this function without a test, and calling an empty std::function throws.
    if (!m_options.feedEnvironment)
        m_options.feedEnvironment = [] { return qEnvironmentVariable(kFeedEnvironment); };
}

UpdaterPlugin::~UpdaterPlugin()
{
    // The controller's updater asks this delegate; it goes first.
    m_controller.reset();
}

bool UpdaterPlugin::configured() const
{
    return nonEmptyText(m_framework->feedSetting()) && nonEmptyText(m_framework->publicKeySetting());
}

// Returns null while the settings are incomplete and tries again at the next call, so a check can
// succeed later without a restart.
UpdateController *UpdaterPlugin::controller()
{
    if (!m_controller && configured())
        m_controller = m_framework->startController(this);
    return m_controller.get();
}

ChannelReply UpdaterPlugin::handle(const QString &method)
{
    if (method == QLatin1String("isAvailable"))
        return ChannelReply::ok(configured());
    if (method == QLatin1String("checkForUpdates")) {
        UpdateController *c = controller();
        if (!c)
            return ChannelReply::ok(false);
        // Only the check the user asked for brings the application forward; the background check
        // leaves the focus alone.
        m_framework->activateApplication();
        c->checkForUpdates();
        return ChannelReply::ok(true);
    }
    if (method == QLatin1String("checkInBackground")) {
        UpdateController *c = controller();
        if (!c)
            return ChannelReply::ok(false);
        c->checkInBackground();
        return ChannelReply::ok(true);
    }
    return ChannelReply::missing();
}

// An unknown method and an error both become a null value, so callers who must tell them apart
// need handle. The arguments are ignored.
QCoro::Task<QVariant> UpdaterPlugin::invoke(QString method, QVariantMap)
{
    const ChannelReply reply = handle(method);
    co_return reply.notImplemented || reply.isError() ? QVariant() : reply.value;
}

// The environment is read anew at each call. An empty download location rules out any override.
std::optional<QString> UpdaterPlugin::feedUrlString() const
{
    return acceptedFeedOverride(m_options.feedEnvironment(), m_options.downloadLocation);
}

} // namespace tovalia

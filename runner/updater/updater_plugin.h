// The host end of the update channel "tovalia/updater": whether updates are set up in this build,
// an interactive check when the user asks for one, and a quiet check in the background.
#pragma once

#include "channel_reply.h"
#include "core/platform_services.h"
#include "updater/update_framework.h"

#include <functional>
#include <memory>

namespace tovalia {

class UpdaterPlugin final : public MethodChannel, public UpdaterDelegate {
    Q_OBJECT
public:
    static constexpr char kChannelName[] = "tovalia/updater";
    static constexpr char kFeedOverrideKey[] = "TovaliaUpdateFeedOverride";
    static constexpr char kFeedEnvironment[] = "TOVALIA_UPDATE_FEED";

    struct Options {
        // The vendor's download location: the only place "TOVALIA_UPDATE_FEED" may point into.
        QString downloadLocation;
        // Reads "TOVALIA_UPDATE_FEED" (the process environment unless a test says otherwise).
        std::function<QString()> feedEnvironment;
    };

    // Registration: removes the stored feed override, then creates the plug-in.
    static UpdaterPlugin *registerPlugin(std::unique_ptr<UpdateFramework> framework, Options options,
                                         QObject *parent = nullptr);
    ~UpdaterPlugin() override;

    QString name() const override { return QString::fromLatin1(kChannelName); }
    // A boolean for the three methods; null for any other name.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap args = {}) override;
    ChannelReply handle(const QString &method);

    // Both the feed address and the public key are non-empty texts; read again at every call.
    bool configured() const;
    bool hasController() const { return m_controller != nullptr; }

    std::optional<QString> feedUrlString() const override;

private:
    UpdaterPlugin(std::unique_ptr<UpdateFramework> framework, Options options, QObject *parent);
    UpdateController *controller();

    std::unique_ptr<UpdateFramework> m_framework;
    Options m_options;
    std::unique_ptr<UpdateController> m_controller;
};

} // namespace tovalia

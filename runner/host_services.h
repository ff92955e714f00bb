// The platform services the host hands the application library.
#pragma once

#include "core/platform_services.h"
#include "updater/update_rules.h"

#include <QObject>
#include <memory>

class QNetworkAccessManager;

namespace tovalia {

class DesktopUrlOpener final : public UrlOpener {
public:
    // Opens only http and https addresses.
    bool open(const QUrl &url) override;
};

struct HostOptions {
    QUrl accountServer;
    bool ephemeralSecrets = false;
    // The update feed and its public key for this run (the build's unless the options name a
    // loopback feed); updates are set up only when both are given.
    QString updateFeed;
    QString updatePublicKey;
};

// Owns the platform objects for the life of the process.
class HostServices {
public:
    // `network` is the process's one network manager; it outlives the host's objects.
    HostServices(const HostOptions &options, QNetworkAccessManager *network);
    ~HostServices();
    const PlatformServices &services() const { return m_services; }

private:
    std::unique_ptr<SecureKeyStore> m_secure;
    std::unique_ptr<UrlOpener> m_opener;
    std::unique_ptr<QObject> m_channels; // parent of the channel objects
    PlatformServices m_services;
};

// The account server address from the build setting or `--account-server`; it must be https,
// or http on a loopback host. Returns an empty URL and sets `error` otherwise.
QUrl checkedAccountServer(const QString &text, QString *error);

// The update settings built into this program.
UpdateSettings builtUpdateSettings();

} // namespace tovalia

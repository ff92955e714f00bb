// The platform services the host hands the application library.
#pragma once

#include "core/platform_services.h"

#include <QObject>
#include <memory>

namespace tovalia {

class DesktopUrlOpener final : public UrlOpener {
public:
    // Opens only http and https addresses.
    bool open(const QUrl &url) override;
};

struct HostOptions {
    QUrl accountServer;
    bool ephemeralSecrets = false;
};

// Owns the platform objects for the life of the process.
class HostServices {
public:
    explicit HostServices(const HostOptions &options);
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

} // namespace tovalia

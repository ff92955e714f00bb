#include "host_services.h"

#include "core/http_client.h"
#include "core/memory_key_store.h"
#include "platform/linux/keychain_store.h"
#if defined(__APPLE__)
#include "platform/mac/mac_update_framework.h"
#else
#include "platform/linux/appcast_updater.h"
#endif
#include "platform/linux/notification_bridge.h"
#include "updater/updater_plugin.h"

#include <QCoreApplication>
#include <QDesktopServices>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tovalia {

bool DesktopUrlOpener::open(const QUrl &url)
{
    // Web addresses, and the local files the library hands over after writing them itself.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && !url.isLocalFile())
        return false;
    return QDesktopServices::openUrl(url);
}

HostServices::HostServices(const HostOptions &options, QNetworkAccessManager *network)
    : m_opener(std::make_unique<DesktopUrlOpener>()), m_channels(std::make_unique<QObject>())
{
    if (options.ephemeralSecrets)
        m_secure = std::make_unique<MemoryKeyStore>();
    else
        m_secure = std::make_unique<KeychainStore>(QStringLiteral("Tovalia"));
    m_services.secureStorage = m_secure.get();
    m_services.urlOpener = m_opener.get();
    // A click on one of our notifications brings the main window forward before the library
    // hears of it.
    m_services.notifications = new NotificationBridge(raiseMainWindows, m_channels.get());
#if defined(__APPLE__)
    // The property list holds the feed and the key; the options are for the Linux updater.
    Q_UNUSED(network);
    std::unique_ptr<UpdateFramework> updateFramework = makeMacUpdateFramework();
#else
    AppcastUpdaterOptions updates;
    updates.network = network;
    updates.appVersion = QStringLiteral(TOVALIA_VERSION);
    updates.opener = m_opener.get();
    std::unique_ptr<UpdateFramework> updateFramework =
        std::make_unique<LinuxUpdateFramework>(UpdateSettings{options.updateFeed, options.updatePublicKey}, updates);
#endif
    m_services.updater = UpdaterPlugin::registerPlugin(
        std::move(updateFramework), UpdaterPlugin::Options{QStringLiteral(TOVALIA_UPDATE_DOWNLOAD_LOCATION), {}},
        m_channels.get());
    m_services.push = new AbsentChannel(QStringLiteral("tovalia/push"), m_channels.get());
    m_services.appInfo = AppInfo{QStringLiteral("Tovalia"), QStringLiteral(TOVALIA_VERSION), QStringLiteral("1")};
    m_services.accountServer = options.accountServer;
#ifdef __GLIBC__
    // The C library keeps what was freed in its heaps and per-thread arenas; a trim hands the
    // unused pages back (a page full of pictures or a list of thousands leaves tens of MB).
    m_services.releaseFreedMemory = [] { malloc_trim(0); };
#endif
}

HostServices::~HostServices() = default;

QUrl checkedAccountServer(const QString &text, QString *error)
{
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    if (!url.isValid() || url.host().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty()) {
        *error = QCoreApplication::translate("Host", "帳號伺服器位址無效：%1").arg(text);
        return {};
    }
    if (!mayCarryBearer(url)) {
        *error = QCoreApplication::translate("Host", "帳號伺服器位址必須使用 https（本機測試可用 http）：%1").arg(text);
        return {};
    }
    return url;
}

UpdateSettings builtUpdateSettings()
{
    return UpdateSettings{QStringLiteral(TOVALIA_UPDATE_FEED_URL), QStringLiteral(TOVALIA_UPDATE_PUBLIC_KEY)};
}

} // namespace tovalia

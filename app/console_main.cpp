#include "console_main.h"

#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/native_notifications.h"
#include "core/push_service.h"
#include "core/software_updater.h"
#include "core/ui_prefs.h"
#include "core/task_util.h"
#include "screens/root_view.h"
#include "theme/theme_manager.h"
#include "widgets/common/url_opening.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

namespace tovalia {
namespace {

void installLocale()
{
    // The console speaks Traditional Chinese; Qt's own dialogs follow it where translations exist.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace

void startConsole(QMainWindow *window, const PlatformServices &services, QNetworkAccessManager *nam)
{
    installLocale();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tovalia"));
    // Process-wide services the screens reach: the theme that follows the system appearance,
    // the browser opener, preferences, the host's updater and the notification and push channels.
    new ThemeManager(window);
    setUrlOpener(services.urlOpener);
    UiPrefs::setSharedStore(services.secureStorage);
    setSoftwareUpdater(new SoftwareUpdater(services.updater, window));
    new NativeNotifications(services.notifications, window);
    new PushService(services.push, window);
    auto *auth = new AuthController(nam, services.accountServer, services.secureStorage, services.appInfo.version,
                                    SystemClock::instance(), window);
    window->setCentralWidget(new RootView(auth, window));
    startDetached(auth->start(), "start");
}

} // namespace tovalia

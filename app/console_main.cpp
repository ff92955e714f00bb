#include "console_main.h"

#include "core/auth_controller.h"
#include "core/clock.h"
#include "core/memory_release.h"
#include "core/native_notifications.h"
#include "core/push_service.h"
#include "core/software_updater.h"
#include "core/ui_prefs.h"
#include "core/task_util.h"
#include "screens/root_view.h"
#include "theme/theme_manager.h"
#include "widgets/common/stock_dialog_locale.h"
#include "widgets/common/url_opening.h"
#include "widgets/common/wheel_guard.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTranslator>

namespace tovalia {
bool installConsoleLocale()
{
    // The console speaks Traditional Chinese; Qt's own dialogs follow it where translations exist.
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    QLocale::setDefault(taiwan);
    // Qt's files are named by language and country ("qtbase_zh_TW.qm"): asked by that name first,
    // as the script-qualified names the locale would try are not among them.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // What Qt's catalogue lacks (a folder's type in the file dialog) comes from the console's own;
    // installed once.
    static QPointer<StockDialogCatalogue> own;
    if (!own) {
        own = new StockDialogCatalogue(QCoreApplication::instance());
        QCoreApplication::installTranslator(own);
    }
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QStringLiteral("qtbase_zh_TW"), dir) || qt->load(taiwan, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        QCoreApplication::installTranslator(qt);
        return true;
    }
    delete qt;
    return false;
}

void startConsole(QMainWindow *window, const PlatformServices &services, QNetworkAccessManager *nam)
{
    installConsoleLocale();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tovalia"));
    WheelGuard::install(QCoreApplication::instance());
    // Process-wide services the screens reach: the theme that follows the system appearance,
    // the browser opener, preferences, the host's updater and the notification and push channels.
    new ThemeManager(window);
    setUrlOpener(services.urlOpener);
    setFreedMemoryRelease(services.releaseFreedMemory);
    UiPrefs::setSharedStore(services.secureStorage);
    setSoftwareUpdater(new SoftwareUpdater(services.updater, window));
    new NativeNotifications(services.notifications, window);
    new PushService(services.push, window);
    auto *auth = new AuthController(nam, services.accountServer, services.secureStorage, services.appInfo.version,
                                    SystemClock::instance(), window);
    // The stored session is read first: when it is at hand at once (no keychain to wait for), the
    // first screen built is the one the phase calls for, and no splash is built only to be dropped
    // before it is ever painted.
    startDetached(auth->start(), "start");
    window->setCentralWidget(new RootView(auth, window));
}

} // namespace tovalia

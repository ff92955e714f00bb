// Entry of the application library: the host calls it once its main window exists.
#pragma once

#include "core/platform_services.h"

class QMainWindow;
class QNetworkAccessManager;

namespace tovalia {

// Speaks Traditional Chinese (Taiwan): the default locale, and Qt's own translations for its
// dialogs (file picker, standard buttons) when installed. True when they were.
bool installConsoleLocale();

// Mounts the console in `window` and starts it. `services` and `nam` outlive the window.
void startConsole(QMainWindow *window, const PlatformServices &services, QNetworkAccessManager *nam);

} // namespace tovalia

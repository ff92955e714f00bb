// Opening web addresses in the user's browser through the host's URL opener. The library entry
// registers the opener once (`setUrlOpener`); widgets call `openUrl`.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace tovalia {

class UrlOpener;

// The process-wide opener (the host's), or none. The caller keeps it alive while it is set.
void setUrlOpener(UrlOpener *opener);
UrlOpener *urlOpener();

// An absolute http or https address with a host.
bool isWebAddress(const QUrl &url);

// Opens `address` outside the console. Only http and https addresses are opened; when nothing
// was opened and `context` is still on screen, its window shows the snack bar
// "無法開啟瀏覽器：" followed by the address. Returns whether the address was opened.
bool openUrl(QWidget *context, const QString &address);

// Opens a file that the console itself has just written (an export, a backup) with the system's
// default application, as its local file URL. Only an absolute path of an existing regular file is
// opened; never an address from outside data. Returns whether the file was opened.
bool openWrittenFile(const QString &path);

} // namespace tovalia

/*
 * Checks an address or file path first and then hands it as a QUrl to the one registered
 * UrlOpener. With no opener set, both open functions return false.
 */
#include "widgets/common/url_opening.h"

#include "core/platform_services.h"
#include "widgets/common/toast_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace tovalia {

namespace {
UrlOpener *g_opener = nullptr;
} // namespace

void setUrlOpener(UrlOpener *opener) { g_opener = opener; }

UrlOpener *urlOpener() { return g_opener; }

bool isWebAddress(const QUrl &url)
{
    // The host test also drops forms such as "https:page", which have a scheme but no host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openUrl(QWidget *context, const QString &address)
{
    // Held weakly, since the widget may be gone by the time the opener returns.
    QPointer<QWidget> view(context);
    const QUrl url = QUrl(address.trimmed(), QUrl::StrictMode);
    bool opened = false;
    if (isWebAddress(url) && g_opener)
        opened = g_opener->open(url);
    if (!opened && view && view->isVisible())
        ToastHost::showFor(view, QCoreApplication::translate("tovalia::openUrl", "無法開啟瀏覽器：") + address,
                           ToastHost::Tone::error);
    return opened;
}

bool openWrittenFile(const QString &path)
{
    const QFileInfo info(path);
    // A relative path would depend on the working directory, and a folder fails isFile().
    if (!g_opener || path.isEmpty() || !QDir::isAbsolutePath(path) || !info.isFile())
        return false;
    return g_opener->open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace tovalia

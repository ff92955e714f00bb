#include "widgets/common/desktop_compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#ifdef TOVALIA_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tovalia {

namespace {

std::function<bool()> &probeOverride()
{
    static std::function<bool()> probe;
    return probe;
}

#ifdef TOVALIA_HAVE_XCB
// Whether a compositing manager owns the selection "_NET_WM_CM_S<n>" of the X screen the console
// opened on (the screen of DISPLAY, 0 when it names none).
bool x11Composites()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // Only an atom that exists: a name no compositor ever took is no owner.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif

} // namespace

void setDesktopCompositesProbe(std::function<bool()> probe) { probeOverride() = std::move(probe); }

bool desktopComposites()
{
    if (probeOverride())
        return probeOverride()();
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa")
        || platform == QLatin1String("windows") || platform == QLatin1String("offscreen"))
        return true;
#ifdef TOVALIA_HAVE_XCB
    if (platform == QLatin1String("xcb"))
        return x11Composites();
#endif
    return false;
}

} // namespace tovalia

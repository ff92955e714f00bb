// Whether the desktop composites its windows. A see-through pixel of a top-level window (the
// rounded corners of a dialog, the scrim of an overlay) shows what lies beneath only where a
// compositor blends windows; without one (a bare X server, many X11 desktops) it shows black.
#pragma once

#include <functional>

namespace tovalia {

// Wayland, macOS and Windows always composite, and so does the offscreen platform (it draws each
// window into an image of its own). On X11 the desktop composites while a compositing manager owns
// the screen's "_NET_WM_CM_S<n>" selection; it is asked each time, since one can start or stop at
// any moment. Anything else is taken not to composite.
bool desktopComposites();

// Replaces the question (tests choose either answer); an empty function asks the desktop again.
void setDesktopCompositesProbe(std::function<bool()> probe);

} // namespace tovalia

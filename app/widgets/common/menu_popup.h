// Where the console's popup menus open: inside the window they belong to. A menu that would run
// past the window's right edge moves left; one that would run past its bottom opens above its
// anchor instead, or as low as it fits; one taller than the window starts at its top. Every menu
// the console pops goes through these, and so does one a button opens by itself (`setMenu`).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

namespace tovalia {

// The top-left corner for a menu of `size` that asks for `wanted`, kept within `bounds`: when it
// would run past the bottom it goes above `flipAboveY` (where that fits), else up to the bottom.
QPoint menuPositionWithin(QSize size, QPoint wanted, const QRect &bounds, int flipAboveY);

// The part of the screen `anchor`'s window covers, in screen coordinates.
QRect menuBoundsOf(const QWidget *anchor);

// Opens `menu` with its top-left corner at `at` (in `anchor`'s coordinates) inside `anchor`'s
// window; past the bottom, it opens above `anchor`'s top.
void popupInWindow(QMenu *menu, QWidget *anchor, QPoint at);
// Opens `menu` under `anchor`, `offset` from its bottom-left corner, inside the window; past the
// bottom its bottom stands `offset`'s height above `anchor`'s top (a negative one reaches below it).
void popupBelow(QMenu *menu, QWidget *anchor, QPoint offset = {});
// Keeps `menu` inside `anchor`'s window however it is opened (a button's own menu): each time it
// shows, it moves within the window as `popupInWindow` places it.
void keepMenuInWindow(QMenu *menu, QWidget *anchor);

} // namespace tovalia

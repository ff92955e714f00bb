// The kit's own line icons (rounded strokes on a 24-unit grid) and the tinting of any icon:
// the kit paints icons in one colour of the theme, so a caller's icon acts as a mask.
#pragma once

#include <QColor>
#include <QIcon>
#include <optional>

class QPainter;
class QRectF;

namespace tovalia {

enum class KitIcon {
    search,
    close,
    copy,
    help,
    arrowOutward,
    checkCircle,
    lock,
    chevronRight,
    info,
    warning,
    error,
    check,
    person,
    people,
    chat,
    calendar,
    barChart,
    settings,
    cloud,
    sparkle,
    store,
    inbox,
    refresh,
    add,
    menu,
    bell,
};

// An icon of the set. Without a colour it paints in the theme's onSurfaceVariant of the moment
// (onSurface at 0.38 when disabled).
QIcon kitIcon(KitIcon icon, std::optional<QColor> color = std::nullopt);
// The same in the theme's faint text colour of the moment (hints, helper icons).
QIcon kitIconFaint(KitIcon icon);

// Paints `icon` into `rect` in one colour (the icon's alpha is the mask).
void paintIcon(QPainter &painter, const QIcon &icon, const QRectF &rect, const QColor &color);

} // namespace tovalia

// The kit's own line icons (rounded strokes on a 24-unit grid) and the tinting of any icon:
// the kit paints icons in one colour of the theme, so a caller's icon acts as a mask.
#pragma once

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <initializer_list>
#include <optional>

class QPainter;
class QPainterPath;
class QPointF;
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

// The base of the console's painted icons: every pixmap is painted afresh, at the size asked for,
// on a transparent ground, so an icon follows the theme of the moment. Subclasses implement paint()
// and clone().
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
};

// Building blocks of line icons on the 24-unit grid.
void addIconCircle(QPainterPath &path, qreal cx, qreal cy, qreal r);
void addIconLine(QPainterPath &path, qreal x1, qreal y1, qreal x2, qreal y2);
// A polyline through `points`, closed when `close`.
void addIconPolyline(QPainterPath &path, std::initializer_list<QPointF> points, bool close = false);
// The outline of a wall calendar: its page, the line under the header and the two rings.
void addIconCalendar(QPainterPath &path);
// A closed four-pointed star (an astroid) of radius `r`, for filling.
void addIconSparkle(QPainterPath &path, qreal cx, qreal cy, qreal r);

// Draws a line icon whose painter already maps the 24-unit grid: `stroke` with the icon pen
// (2 units, round caps and joins), then `fill` filled, both in `color`.
void drawIconPaths(QPainter &painter, const QPainterPath &stroke, const QPainterPath &fill, const QColor &color);
// The same on the square grid centred in `rect`, antialiased, leaving the painter as it was.
void paintIconPaths(QPainter &painter, const QPainterPath &stroke, const QPainterPath &fill, const QRectF &rect,
                    const QColor &color);

} // namespace tovalia

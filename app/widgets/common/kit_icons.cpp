/*
 * Draws the kit's icons as vector paths on a 24-unit grid and tints icons from elsewhere to one
 * colour. A kit icon is a QIcon around an engine that holds the icon's name and colour choice; on
 * each paint it builds a stroke path and a fill path, picks the colour from the current theme
 * unless one was given, and scales the grid into the target rectangle. PaintedIconEngine turns
 * that paint call into pixmaps, while paintIcon takes the other way round and recolours a finished
 * pixmap through its alpha.
 */
#include "widgets/common/kit_icons.h"

#include "theme/theme_manager.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

namespace tovalia {

namespace {

// A head and open shoulders, 15 by 16 units times `scale`, hung from `top` and centred on `cx`.
// With cx 12, top 4 and scale 1 the head is centred at (12, 8) with radius 4, and the shoulders
// run from (4.5, 20) over (12, 13.5) to (19.5, 20).
void person(QPainterPath &s, qreal cx, qreal top, qreal scale)
{
    addIconCircle(s, cx, top + 4 * scale, 4 * scale);
    s.moveTo(cx - 7.5 * scale, top + 16 * scale);
    s.cubicTo(cx - 7.5 * scale, top + 11.5 * scale, cx - 4 * scale, top + 9.5 * scale, cx, top + 9.5 * scale);
    s.cubicTo(cx + 4 * scale, top + 9.5 * scale, cx + 7.5 * scale, top + 11.5 * scale, cx + 7.5 * scale,
              top + 16 * scale);
}

// Strokes (2 units, round) and fills of an icon on the 24-unit grid.
void shapes(KitIcon icon, QPainterPath &s, QPainterPath &f)
{
    // Each case appends to the two paths, so the caller passes them in empty. Outlines go to `s`;
    // dots and solid shapes go to `f`, which is painted without a pen and so keeps its exact size.
    switch (icon) {
    case KitIcon::search:
        addIconCircle(s, 10.5, 10.5, 6.5);
        addIconLine(s, 15.5, 15.5, 20, 20);
        break;
    case KitIcon::close:
        addIconLine(s, 6.5, 6.5, 17.5, 17.5);
        addIconLine(s, 17.5, 6.5, 6.5, 17.5);
        break;
    case KitIcon::copy:
        s.addRoundedRect(QRectF(8.5, 8.5, 11.5, 11.5), 2, 2);
        // The sheet behind shows just its left and top edges, left open at both ends so that no
        // line crosses the front sheet, which starts at 8.5.
        s.moveTo(4.5, 15.5);
        s.lineTo(4.5, 6.5);
        s.quadTo(4.5, 4.5, 6.5, 4.5);
        s.lineTo(15.5, 4.5);
        break;
    case KitIcon::help:
        addIconCircle(s, 12, 12, 9);
        s.moveTo(9.6, 9.6);
        s.cubicTo(9.6, 6.6, 14.4, 6.6, 14.4, 9.6);
        s.cubicTo(14.4, 11.6, 12, 11.6, 12, 13.8);
        addIconCircle(f, 12, 17, 1.15);
        break;
    case KitIcon::arrowOutward:
        addIconLine(s, 7, 17, 17, 7);
        addIconPolyline(s, {{9, 7}, {17, 7}, {17, 15}});
        break;
    case KitIcon::checkCircle:
        addIconCircle(s, 12, 12, 9);
        addIconPolyline(s, {{8, 12.3}, {11, 15.2}, {16.3, 9.4}});
        break;
    case KitIcon::lock:
        s.addRoundedRect(QRectF(5, 11, 14, 10), 2.5, 2.5);
        s.moveTo(8, 11);
        s.lineTo(8, 8);
        // Angles count counter-clockwise from three o'clock, so this starts at the left end (8,
        // 8), where the line before it stopped, and the negative sweep carries the shackle over
        // the top to (16, 8).
        s.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        s.lineTo(16, 11);
        addIconCircle(f, 12, 16, 1.4);
        break;
    case KitIcon::chevronRight: addIconPolyline(s, {{9.5, 6}, {15.5, 12}, {9.5, 18}}); break;
    case KitIcon::info:
        addIconCircle(s, 12, 12, 9);
        addIconLine(s, 12, 11, 12, 16.5);
        addIconCircle(f, 12, 7.8, 1.15);
        break;
    case KitIcon::warning:
        s.moveTo(12, 3.8);
        s.lineTo(21, 19.5);
        s.lineTo(3, 19.5);
        s.closeSubpath();
        addIconLine(s, 12, 9.5, 12, 13.5);
        addIconCircle(f, 12, 16.4, 1.1);
        break;
    case KitIcon::error:
        addIconCircle(s, 12, 12, 9);
        addIconLine(s, 12, 7.5, 12, 12.8);
        addIconCircle(f, 12, 16.2, 1.15);
        break;
    case KitIcon::check: addIconPolyline(s, {{5, 12.5}, {10, 17.5}, {19, 7}}); break;
    case KitIcon::person: person(s, 12, 4, 1.0); break;
    case KitIcon::people:
        // At scale 0.85 the shoulders end at 5 + 16 * 0.85 = 18.6, the same base line on which the
        // half-hidden second person ends below.
        person(s, 9, 5, 0.85);
        s.moveTo(15.5, 5.3);
        s.cubicTo(18.5, 5.6, 18.5, 10.4, 15.5, 10.7);
        s.moveTo(17.5, 13.6);
        s.cubicTo(19.6, 14.3, 21, 15.8, 21, 18.6);
        break;
    case KitIcon::chat:
        s.addRoundedRect(QRectF(3.5, 4.5, 17, 12.5), 3, 3);
        s.moveTo(8, 17);
        s.lineTo(8, 20.5);
        s.lineTo(12, 17);
        break;
    case KitIcon::calendar:
        addIconCalendar(s);
        break;
    case KitIcon::barChart:
        addIconLine(s, 6, 19, 6, 12);
        addIconLine(s, 12, 19, 12, 5.5);
        addIconLine(s, 18, 19, 18, 14);
        break;
    case KitIcon::settings: {
        addIconCircle(s, 12, 12, 3);
        addIconCircle(s, 12, 12, 7);
        for (int i = 0; i < 8; ++i) {
            // Eight teeth, 45 degrees apart, from the ring at radius 7 out to 9.3: the first runs
            // from (19, 12) to (21.3, 12).
            const qreal a = i * M_PI / 4;
            addIconLine(s, 12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.3 * std::cos(a), 12 + 9.3 * std::sin(a));
        }
        break;
    }
    case KitIcon::cloud:
        s.moveTo(7, 18.5);
        s.cubicTo(4.2, 18.5, 3, 16.3, 3.5, 14.5);
        s.cubicTo(4, 12.7, 5.8, 11.7, 7.5, 12);
        s.cubicTo(8, 8.6, 11, 6.6, 14, 7);
        s.cubicTo(17.4, 7.5, 19, 10.4, 18.6, 12.6);
        s.cubicTo(20.5, 13, 21.4, 14.8, 21, 16.4);
        s.cubicTo(20.6, 17.8, 19.5, 18.5, 18, 18.5);
        s.closeSubpath();
        break;
    case KitIcon::sparkle:
        addIconSparkle(f, 10.5, 13, 8);
        addIconSparkle(f, 18.5, 5.5, 3.2);
        break;
    case KitIcon::store:
        addIconPolyline(s, {{3.5, 10}, {5.5, 4.5}, {18.5, 4.5}, {20.5, 10}});
        s.addRoundedRect(QRectF(5, 10, 14, 10), 1.5, 1.5);
        addIconLine(s, 3.5, 10, 20.5, 10);
        addIconLine(s, 10, 20, 10, 15);
        addIconLine(s, 10, 15, 14, 15);
        addIconLine(s, 14, 15, 14, 20);
        break;
    case KitIcon::inbox:
        addIconPolyline(s, {{3.5, 13}, {7, 5}, {17, 5}, {20.5, 13}, {20.5, 19}, {3.5, 19}, {3.5, 13}});
        addIconPolyline(s, {{3.5, 13}, {8.5, 13}, {10, 15.5}, {14, 15.5}, {15.5, 13}, {20.5, 13}});
        break;
    case KitIcon::refresh:
        s.moveTo(19, 12);
        // The arc begins at (19, 12), where the path already stands, so no joining line appears.
        // It sweeps 300 degrees counter-clockwise over the top and ends near (15.5, 18.1), leaving
        // a gap at the lower right.
        s.arcTo(QRectF(5, 5, 14, 14), 0, 300);
        addIconPolyline(s, {{19, 6}, {19, 10.5}, {14.5, 10.5}});
        break;
    case KitIcon::add:
        addIconLine(s, 12, 5, 12, 19);
        addIconLine(s, 5, 12, 19, 12);
        break;
    case KitIcon::menu:
        addIconLine(s, 4, 7, 20, 7);
        addIconLine(s, 4, 12, 20, 12);
        addIconLine(s, 4, 17, 20, 17);
        break;
    case KitIcon::bell:
        s.moveTo(6, 16.5);
        s.lineTo(6, 11);
        s.cubicTo(6, 7.5, 8.5, 5, 12, 5);
        s.cubicTo(15.5, 5, 18, 7.5, 18, 11);
        s.lineTo(18, 16.5);
        s.lineTo(19.5, 18);
        s.lineTo(4.5, 18);
        s.closeSubpath();
        addIconLine(s, 10, 20.5, 14, 20.5);
        break;
    }
}

void paintShapes(QPainter &p, KitIcon icon, const QRectF &rect, const QColor &color)
{
    QPainterPath s;
    QPainterPath f;
    shapes(icon, s, f);
    paintIconPaths(p, s, f, rect, color);
}

class KitIconEngine final : public PaintedIconEngine {
public:
    KitIconEngine(KitIcon icon, std::optional<QColor> color, bool faint = false)
        : m_icon(icon), m_color(color), m_faint(faint)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &s = currentScheme();
        // The theme is looked up here rather than when the icon is made, so an icon without its
        // own colour follows a theme change at its next paint. The disabled colour below replaces
        // even an explicit one.
        QColor c = m_color.value_or(m_faint ? currentTokens().textFaint : s.onSurfaceVariant);
        if (mode == QIcon::Disabled)
            c = withAlpha(s.onSurface, 0.38);
        paintShapes(*painter, m_icon, QRectF(rect), c);
    }

    QIconEngine *clone() const override { return new KitIconEngine(m_icon, m_color, m_faint); }
    QString key() const override { return QStringLiteral("tovalia-kit"); }

private:
    KitIcon m_icon;
    std::optional<QColor> m_color;
    bool m_faint = false;
};

} // namespace

QIcon kitIcon(KitIcon icon, std::optional<QColor> color) { return QIcon(new KitIconEngine(icon, color)); }

QIcon kitIconFaint(KitIcon icon) { return QIcon(new KitIconEngine(icon, std::nullopt, true)); }

QPixmap PaintedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap PaintedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    QPixmap pm((QSizeF(size) * scale).toSize());
    // A new pixmap has undefined contents, and the icon covers just part of it.
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        // The painting happens before the device pixel ratio is set, while one painter unit is
        // still one pixel. A size of 24 at scale 2 gives 48 by 48 pixels, and the rectangle covers
        // all of them; with the ratio already set it would reach twice as far as the pixmap.
        paint(&p, QRect(QPoint(0, 0), pm.size()), mode, state);
    }
    pm.setDevicePixelRatio(scale);
    return pm;
}

// The shapes are vectors, so whatever size is asked for can be delivered exactly.
QSize PaintedIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State) { return size; }

void addIconCircle(QPainterPath &path, qreal cx, qreal cy, qreal r) { path.addEllipse(QPointF(cx, cy), r, r); }

void addIconLine(QPainterPath &path, qreal x1, qreal y1, qreal x2, qreal y2)
{
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

void addIconPolyline(QPainterPath &path, std::initializer_list<QPointF> points, bool close)
{
    auto it = points.begin();
    // The first point is read without a check: `points` must hold at least one.
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    if (close)
        path.closeSubpath();
}

void addIconCalendar(QPainterPath &path)
{
    path.addRoundedRect(QRectF(4, 5.5, 16, 14.5), 2.5, 2.5);
    addIconLine(path, 4, 10, 20, 10);
    addIconLine(path, 8.5, 3.5, 8.5, 7);
    addIconLine(path, 15.5, 3.5, 15.5, 7);
}

void addIconSparkle(QPainterPath &f, qreal cx, qreal cy, qreal r)
{
    // Points of x = r cos³a, y = r sin³a, with the cube taken of the absolute value and the sign
    // put back. 48 steps divide by four, so the tips fall exactly on points 0, 12, 24 and 36. At
    // 45 degrees the cube is about 0.35, so for r = 8 the edge lies 2.8 units from the centre on
    // each axis, which draws the sides inward.
    for (int i = 0; i <= 48; ++i) {
        const qreal a = i * 2 * M_PI / 48;
        const qreal c = std::cos(a), s = std::sin(a);
        const QPointF pt(cx + r * std::copysign(std::pow(std::fabs(c), 3), c),
                         cy + r * std::copysign(std::pow(std::fabs(s), 3), s));
        if (i == 0)
            f.moveTo(pt);
        else
            f.lineTo(pt);
    }
    f.closeSubpath();
}

void drawIconPaths(QPainter &painter, const QPainterPath &stroke, const QPainterPath &fill, const QColor &color)
{
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this a brush left on the painter would flood the outlines; likewise the pen is
    // dropped before the fill, or it would grow by a unit all round.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(fill);
}

void paintIconPaths(QPainter &painter, const QPainterPath &stroke, const QPainterPath &fill, const QRectF &rect,
                    const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(rect.width(), rect.height());
    // Moves to the corner of the centred square first, in the caller's units, then scales. A 40 by
    // 24 rectangle at the origin gives side 24, an offset of (8, 0) and scale 1. The pen scales
    // too: at side 48 the strokes are 4 units wide.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    drawIconPaths(painter, stroke, fill, color);
    painter.restore();
}

void paintIcon(QPainter &painter, const QIcon &icon, const QRectF &rect, const QColor &color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize px = (rect.size() * dpr).toSize();
    // The size is already in device pixels (a 20-unit rectangle at ratio 2 asks for 40), so the
    // ratio passed is 1.0; passing `dpr` would count it twice.
    QPixmap pm = icon.pixmap(px, 1.0);
    if (pm.isNull())
        return;
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&img);
        // SourceIn keeps the fill in proportion to the alpha already there: a half-transparent
        // edge pixel becomes half-transparent `color`, and the icon's own colours are lost. The
        // image needs an alpha channel for this, hence the conversion.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(img.rect(), color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched over the whole of `rect`, smoothly when the icon came back in another size.
    painter.drawImage(rect, img);
    painter.restore();
}

} // namespace tovalia

/*
 * Turns a CannedIcon value into a QIcon that draws itself from lines and curves. Both cannedIcon
 * overloads wrap the icon and a colour function in a CannedIconEngine and hand that to QIcon. Each
 * paint settles the colour, has shapes() build the path and passes both to the kit's
 * paintIconPaths. The engine keeps neither path nor colour between paints, so each paint uses the
 * theme of that moment.
 */
#include "widgets/inbox_canned_icons.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tovalia {

namespace {

// Appends the outline of one icon to s, with y growing downwards. There is no default case: an
// enum value without a case of its own leaves s empty, so a new icon needs one here.
void shapes(CannedIcon icon, QPainterPath &s)
{
    switch (icon) {
    case CannedIcon::quickReply: // a speech bubble with a bolt
        s.moveTo(7, 19);
        s.lineTo(4, 21);
        s.lineTo(4, 7);
        // arcTo counts degrees counter-clockwise from three o'clock and first draws a line from
        // the current point to the arc's start. Here 180 is (4, 6.5) and the sweep of -90 runs
        // clockwise to (6.5, 4), which rounds the corner.
        s.arcTo(QRectF(4, 4, 5, 5), 180, -90);
        s.lineTo(17.5, 4);
        s.arcTo(QRectF(15, 4, 5, 5), 90, -90);
        s.lineTo(20, 16.5);
        s.arcTo(QRectF(15, 14, 5, 5), 0, -90);
        s.lineTo(7, 19);
        addIconPolyline(s, {{13, 7.5}, {10, 12}, {14, 12}, {11, 15.5}});
        break;
    case CannedIcon::editNote: // lines of a note and a pencil
        addIconLine(s, 4, 7, 14, 7);
        addIconLine(s, 4, 11, 12, 11);
        addIconLine(s, 4, 15, 9, 15);
        addIconPolyline(s, {{12, 20}, {12, 17.5}, {18, 11.5}, {20.5, 14}, {14.5, 20}}, true);
        break;
    case CannedIcon::addComment:
        s.moveTo(7, 19);
        s.lineTo(4, 21);
        s.lineTo(4, 7);
        s.arcTo(QRectF(4, 4, 5, 5), 180, -90);
        s.lineTo(17.5, 4);
        s.arcTo(QRectF(15, 4, 5, 5), 90, -90);
        s.lineTo(20, 16.5);
        s.arcTo(QRectF(15, 14, 5, 5), 0, -90);
        s.lineTo(7, 19);
        addIconLine(s, 12, 8, 12, 15);
        addIconLine(s, 8.5, 11.5, 15.5, 11.5);
        break;
    case CannedIcon::pencil:
        addIconPolyline(s, {{4, 20}, {4.5, 16}, {15.5, 5}, {19, 8.5}, {8, 19.5}}, true);
        addIconLine(s, 13, 7.5, 16.5, 11);
        break;
    case CannedIcon::trash:
        addIconLine(s, 4, 7, 20, 7);
        addIconPolyline(s, {{9.5, 7}, {9.5, 4.5}, {14.5, 4.5}, {14.5, 7}});
        addIconPolyline(s, {{6, 7}, {7, 20}, {17, 20}, {18, 7}});
        addIconLine(s, 10, 11, 10, 16);
        addIconLine(s, 14, 11, 14, 16);
        break;
    case CannedIcon::searchOff:
        addIconCircle(s, 10, 10, 6);
        addIconLine(s, 14.5, 14.5, 20, 20);
        addIconLine(s, 7.5, 7.5, 12.5, 12.5);
        addIconLine(s, 12.5, 7.5, 7.5, 12.5);
        break;
    case CannedIcon::lightBulb:
        s.moveTo(9, 16);
        s.cubicTo(9, 13.5, 6, 12.5, 6, 9);
        // Starts where the curve ended, at (6, 9), and runs clockwise over the top to (18, 9),
        // where the mirrored curve takes over.
        s.arcTo(QRectF(6, 3, 12, 12), 180, -180);
        s.cubicTo(18, 12.5, 15, 13.5, 15, 16);
        s.lineTo(9, 16);
        addIconLine(s, 9.5, 19, 14.5, 19);
        addIconLine(s, 10.5, 21.5, 13.5, 21.5);
        break;
    case CannedIcon::brokenLink:
        addIconPolyline(s, {{10, 7}, {12, 5}, {15.5, 4.5}, {19.5, 8.5}, {19, 12}, {17, 14}});
        addIconPolyline(s, {{14, 17}, {12, 19}, {8.5, 19.5}, {4.5, 15.5}, {5, 12}, {7, 10}});
        addIconLine(s, 3.5, 3.5, 6, 6);
        addIconLine(s, 18, 18, 20.5, 20.5);
        break;
    case CannedIcon::block:
        addIconCircle(s, 12, 12, 8.5);
        // (6, 6) lies about 8.49 units from (12, 12), so the slash ends on the ring of 8.5.
        addIconLine(s, 6, 6, 18, 18);
        break;
    case CannedIcon::noteAdd:
        addIconPolyline(s, {{13.5, 3.5}, {6, 3.5}, {6, 20.5}, {18, 20.5}, {18, 8}, {13.5, 3.5}});
        // The fold joins the same two points as the slanted edge above, (13.5, 3.5) and (18, 8),
        // by way of the inner corner.
        addIconPolyline(s, {{13.5, 3.5}, {13.5, 8}, {18, 8}});
        addIconLine(s, 12, 11, 12, 17.5);
        addIconLine(s, 8.75, 14.25, 15.25, 14.25);
        break;
    case CannedIcon::reply:
        addIconPolyline(s, {{10, 5}, {4, 11}, {10, 17}});
        // A new subpath, so that the shaft starts at the tip of the arrow and not where the head
        // ended.
        s.moveTo(4, 11);
        s.lineTo(13, 11);
        s.cubicTo(17.5, 11, 20, 14, 20, 19);
        break;
    }
}

class CannedIconEngine final : public PaintedIconEngine {
public:
    CannedIconEngine(CannedIcon icon, std::function<QColor()> color) : m_icon(icon), m_color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &s = currentScheme();
        // An empty function means that no colour was asked for. Calling it would throw, hence the
        // test.
        QColor c = m_color ? m_color() : s.onSurfaceVariant;
        // The disabled look wins over a colour the caller chose.
        if (mode == QIcon::Disabled)
            c = withAlpha(s.onSurface, 0.38);
        QPainterPath stroke;
        // Stays empty, as these icons consist of strokes alone.
        QPainterPath fill;
        shapes(m_icon, stroke);
        paintIconPaths(*painter, stroke, fill, QRectF(rect), c);
    }

    // The copy shares the caller's function object by value, so anything a lambda captured by
    // reference must outlive each copy of the icon.
    QIconEngine *clone() const override { return new CannedIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tovalia-canned"); }

private:
    CannedIcon m_icon;
    std::function<QColor()> m_color;
};

} // namespace

QIcon cannedIcon(CannedIcon icon, std::optional<QColor> color)
{
    std::function<QColor()> fn;
    // Without a colour fn stays empty, which paint() reads as the theme's own colour.
    if (color)
        fn = [c = *color] { return c; };
    // QIcon takes ownership of the engine.
    return QIcon(new CannedIconEngine(icon, std::move(fn)));
}

QIcon cannedIcon(CannedIcon icon, std::function<QColor()> color)
{
    return QIcon(new CannedIconEngine(icon, std::move(color)));
}

} // namespace tovalia

/*
 * Draws the booking icons from vector paths at the moment they are painted, instead of keeping
 * finished pictures. bookingIcon puts an icon value and an optional colour into an engine owned by
 * the QIcon. On each paint the engine starts two empty paths, has shapes add lines to be stroked
 * to one and solid areas to the other, and passes both to paintIconPaths. The theme is read during
 * that paint, so an icon without a colour of its own takes the new scheme the next time it is
 * drawn.
 */
#include "widgets/booking_icons.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tovalia {

namespace {

// The curves run from the left end of the base over the top to its right end at (17.3, 18.5);
// closing the subpath then draws the flat base back to (7, 18.5).
void cloud(QPainterPath &s)
{
    s.moveTo(7, 18.5);
    s.cubicTo(4.5, 18.5, 3, 16.7, 3, 14.6);
    s.cubicTo(3, 12.6, 4.5, 11, 6.5, 10.8);
    s.cubicTo(7.2, 7.8, 9.4, 6, 12.2, 6);
    s.cubicTo(15.3, 6, 17.6, 8.2, 18, 11.1);
    s.cubicTo(19.8, 11.4, 21, 12.9, 21, 14.8);
    s.cubicTo(21, 16.9, 19.4, 18.5, 17.3, 18.5);
    s.closeSubpath();
}

// Lines to be stroked go into s and solid areas into f. Both must come in empty, since most cases
// add to what is there, while checkCircleFilled replaces f.
void shapes(BookingIcon icon, QPainterPath &s, QPainterPath &f)
{
    switch (icon) {
    case BookingIcon::cloudOff:
        cloud(s);
        addIconLine(s, 4, 4, 20, 20);
        break;
    case BookingIcon::syncProblem:
        // arcTo first draws a line from the current point to the start of the arc, so each move
        // must land close to that start. Here 40 degrees on the circle of radius 7.5 around (12,
        // 12) is about (17.7, 7.2).
        s.moveTo(17.5, 7.5);
        s.arcTo(QRectF(4.5, 4.5, 15, 15), 40, 120);
        addIconPolyline(s, {{4.5, 5.5}, {5.3, 9.6}, {9.4, 8.8}});
        s.moveTo(6.5, 16.5);
        s.arcTo(QRectF(4.5, 4.5, 15, 15), 220, 120);
        addIconPolyline(s, {{19.5, 18.5}, {18.7, 14.4}, {14.6, 15.2}});
        addIconLine(s, 12, 9, 12, 12.5);
        addIconCircle(f, 12, 15.3, 1.1);
        break;
    case BookingIcon::eventBusy:
        addIconCalendar(s);
        addIconLine(s, 9.5, 12.5, 14.5, 17.5);
        addIconLine(s, 14.5, 12.5, 9.5, 17.5);
        break;
    case BookingIcon::verified: {
        // A rosette of twelve points around a check.
        const int points = 12;
        // Steps of 15 degrees switch between the outer radius 9.5 and the inner 7.8, starting at
        // the top: i = 0 gives (12, 2.5), i = 1 about (14, 4.5). The last step, i = 24, lands on
        // the first point again.
        for (int i = 0; i <= 2 * points; ++i) {
            const qreal a = i * M_PI / points - M_PI / 2;
            const qreal r = i % 2 == 0 ? 9.5 : 7.8;
            const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
            if (i == 0)
                s.moveTo(pt);
            else
                s.lineTo(pt);
        }
        s.closeSubpath();
        addIconPolyline(s, {{8.5, 12.2}, {11, 14.6}, {15.5, 9.8}});
        break;
    }
    case BookingIcon::lightbulb:
        s.moveTo(9, 16);
        s.cubicTo(9, 14, 6, 12.8, 6, 9.5);
        s.cubicTo(6, 6.2, 8.7, 3.5, 12, 3.5);
        s.cubicTo(15.3, 3.5, 18, 6.2, 18, 9.5);
        s.cubicTo(18, 12.8, 15, 14, 15, 16);
        s.closeSubpath();
        addIconLine(s, 9.5, 19, 14.5, 19);
        addIconLine(s, 10.5, 21.5, 13.5, 21.5);
        break;
    case BookingIcon::badge:
        s.addRoundedRect(QRectF(3.5, 7, 17, 13.5), 2.5, 2.5);
        s.addRoundedRect(QRectF(9.5, 3.5, 5, 5), 1.5, 1.5);
        addIconCircle(s, 9, 13, 2);
        addIconLine(s, 6, 17.5, 12, 17.5);
        addIconLine(s, 14.5, 12, 17.5, 12);
        addIconLine(s, 14.5, 15.5, 17.5, 15.5);
        break;
    case BookingIcon::meetingRoom:
        addIconPolyline(s, {{3, 20.5}, {21, 20.5}});
        addIconPolyline(s, {{5.5, 20.5}, {5.5, 3.5}, {13.5, 3.5}, {13.5, 20.5}});
        addIconPolyline(s, {{13.5, 6}, {18.5, 6}, {18.5, 20.5}});
        addIconCircle(f, 11, 12.5, 1);
        break;
    case BookingIcon::eventSeat:
        s.addRoundedRect(QRectF(6.5, 3.5, 11, 8.5), 2, 2);
        s.addRoundedRect(QRectF(4, 12, 16, 4), 1.5, 1.5);
        addIconLine(s, 6.5, 16, 6.5, 20.5);
        addIconLine(s, 17.5, 16, 17.5, 20.5);
        break;
    case BookingIcon::handyman:
        // A spanner and a screwdriver crossed.
        addIconLine(s, 5, 19, 13, 11);
        // The spanner's head is three pieces meeting end to end: a curve to (17.5, 4.8), the notch
        // to (19.2, 6.5) and a curve back to (13, 11). A shared point has to be moved in both
        // pieces.
        s.moveTo(13, 11);
        s.cubicTo(12, 8, 14, 4.5, 17.5, 4.8);
        addIconPolyline(s, {{17.5, 4.8}, {15.5, 7}, {17, 8.5}, {19.2, 6.5}});
        s.moveTo(19.2, 6.5);
        s.cubicTo(19.5, 10, 16, 12, 13, 11);
        addIconLine(s, 6.5, 5, 12, 10.5);
        addIconLine(s, 14, 13.5, 19, 18.5);
        addIconPolyline(s, {{4.5, 6.5}, {6.5, 4.5}, {8.5, 6.5}, {6.5, 8.5}}, true);
        break;
    case BookingIcon::category:
        addIconPolyline(s, {{12, 3.5}, {16.5, 10.5}, {7.5, 10.5}}, true);
        addIconCircle(s, 17, 17, 3.5);
        s.addRect(QRectF(4, 13.5, 7, 7));
        break;
    case BookingIcon::checkCircleFilled: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath tick;
        QPainterPath line;
        addIconPolyline(line, {{7.8, 12.3}, {10.6, 15}, {16.2, 9.2}});
        // The check is cut out of the disc, so the background shows through it. The stroker first
        // turns the line into an area 2.2 wide; subtracting the bare line would treat it as a
        // closed triangle.
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        tick = stroker.createStroke(line);
        f = disc.subtracted(tick);
        break;
    }
    case BookingIcon::minus:
        addIconLine(s, 5.5, 12, 18.5, 12);
        break;
    case BookingIcon::plus:
        addIconLine(s, 5.5, 12, 18.5, 12);
        addIconLine(s, 12, 5.5, 12, 18.5);
        break;
    }
}

class BookingIconEngine final : public PaintedIconEngine {
public:
    BookingIconEngine(BookingIcon icon, std::optional<QColor> color) : m_icon(icon), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &s = currentScheme();
        QColor c = m_color.value_or(s.onSurfaceVariant);
        // The disabled look wins over a colour given by the caller; the other modes and the on/off
        // state make no difference.
        if (mode == QIcon::Disabled)
            c = withAlpha(s.onSurface, 0.38);
        QPainterPath stroke;
        QPainterPath fill;
        shapes(m_icon, stroke, fill);
        paintIconPaths(*painter, stroke, fill, QRectF(rect), c);
    }
    QIconEngine *clone() const override { return new BookingIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tovalia-booking"); }

private:
    BookingIcon m_icon;
    std::optional<QColor> m_color;
};

} // namespace

// The QIcon takes ownership of the engine and deletes it.
QIcon bookingIcon(BookingIcon icon, std::optional<QColor> color) { return QIcon(new BookingIconEngine(icon, color)); }

} // namespace tovalia

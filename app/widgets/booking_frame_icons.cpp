/*
 * Draws the booking icons as vector paths, so they are painted afresh for whatever rectangle is
 * asked for. The factory wraps an icon engine in a QIcon; on each paint the engine picks a colour,
 * has the outline for its icon built and passes both to the shared icon painter.
 */
#include "widgets/booking_frame_icons.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tovalia {

namespace {

// Appends to the given path without clearing it, so the caller passes an empty one.
void shapes(BookingFrameIcon icon, QPainterPath &s)
{
    switch (icon) {
    case BookingFrameIcon::eventAvailable:
        addIconCalendar(s);
        addIconPolyline(s, {{8.5, 15}, {11, 17.5}, {15.5, 12.5}});
        break;
    case BookingFrameIcon::eventOff:
        addIconCalendar(s);
        addIconLine(s, 3, 3, 21, 21);
        break;
    case BookingFrameIcon::globe:
        addIconCircle(s, 12, 12, 9);
        addIconLine(s, 3, 12, 21, 12);
        // The meridian spans y 3 to 21, the same as the circle of radius 9 around 12, so they
        // touch at the poles.
        s.addEllipse(QRectF(8, 3, 8, 18));
        break;
    case BookingFrameIcon::systemUpdate:
        s.addRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
        addIconLine(s, 12, 7, 12, 15);
        addIconPolyline(s, {{9, 12}, {12, 15}, {15, 12}});
        break;
    case BookingFrameIcon::openInNew:
        // The frame is left open at its top right corner, where the arrow goes.
        addIconPolyline(s, {{11, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 13}});
        addIconPolyline(s, {{14, 4.5}, {19.5, 4.5}, {19.5, 10}});
        addIconLine(s, 19.5, 4.5, 11, 13);
        break;
    case BookingFrameIcon::save:
        addIconPolyline(s, {{4.5, 4.5}, {16, 4.5}, {19.5, 8}, {19.5, 19.5}, {4.5, 19.5}}, true);
        s.addRect(QRectF(8, 4.5, 7, 4.5));
        addIconCircle(s, 12, 14.5, 2.2);
        break;
    case BookingFrameIcon::editNote:
        addIconLine(s, 4, 6, 15, 6);
        addIconLine(s, 4, 10, 15, 10);
        // Stops at x 10 to leave room for the pencil, which starts at 13.
        addIconLine(s, 4, 14, 10, 14);
        addIconPolyline(s, {{13, 20}, {13, 17.5}, {18.5, 12}, {21, 14.5}, {15.5, 20}}, true);
        break;
    }
}

class BookingFrameIconEngine final : public PaintedIconEngine {
public:
    BookingFrameIconEngine(BookingFrameIcon icon, std::optional<QColor> color) : m_icon(icon), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &s = currentScheme();
        // Looked up on each paint, so an icon without its own colour follows the current theme.
        QColor c = m_color.value_or(s.onSurfaceVariant);
        // Disabled wins even over a colour given by the caller.
        if (mode == QIcon::Disabled)
            c = withAlpha(s.onSurface, 0.38);
        QPainterPath stroke;
        shapes(m_icon, stroke);
        paintIconPaths(*painter, stroke, QPainterPath(), QRectF(rect), c);
    }
    QIconEngine *clone() const override { return new BookingFrameIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tovalia-booking-frame"); }

private:
    BookingFrameIcon m_icon;
    std::optional<QColor> m_color;
};

} // namespace

QIcon bookingFrameIcon(BookingFrameIcon icon, std::optional<QColor> color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new BookingFrameIconEngine(icon, color));
}

} // namespace tovalia

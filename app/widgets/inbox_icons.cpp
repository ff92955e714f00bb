/*
 * Draws the inbox's icons from paths, either as a QIcon or straight onto a painter. A QIcon from
 * inboxIcon holds an InboxIconEngine, which settles the colour at each paint and then calls
 * paintInboxIcon, the same function other widgets can call with a colour of their own. There
 * shapes() sorts the geometry into a stroke path and a fill path, and the kit's paintIconPaths
 * draws the two in one colour.
 */
#include "widgets/inbox_icons.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tovalia {

namespace {

// Appends to s what is drawn as a line and to f what is drawn solid. Most icons leave f empty.
// Angles follow Qt: zero at three o'clock, positive sweeps counter-clockwise, and arcTo joins the
// current point to the arc's start with a line.
void shapes(InboxIcon icon, QPainterPath &s, QPainterPath &f)
{
    switch (icon) {
    case InboxIcon::image:
        s.addRoundedRect(QRectF(4, 5, 16, 14), 2.5, 2.5);
        addIconPolyline(s, {{4.5, 17}, {9.5, 12}, {13, 15.5}, {15.5, 13}, {19.5, 17}});
        // The dot goes into the fill path, so it shows as a solid disc and not as a tiny ring.
        addIconCircle(f, 15, 9.5, 1.6);
        break;
    case InboxIcon::videoCamera:
        s.addRoundedRect(QRectF(3.5, 7, 12, 10), 2, 2);
        addIconPolyline(s, {{15.5, 11}, {20.5, 8}, {20.5, 16}, {15.5, 13}});
        break;
    case InboxIcon::microphone:
        s.addRoundedRect(QRectF(9, 3.5, 6, 11), 3, 3);
        s.moveTo(6, 11.5);
        // From (6, 11.5) counter-clockwise through the bottom at (12, 17.5) to (18, 11.5). The
        // stem below starts at that lowest point, so moving the arc means moving the stem.
        s.arcTo(QRectF(6, 5.5, 12, 12), 180, 180);
        addIconLine(s, 12, 17.5, 12, 20.5);
        break;
    case InboxIcon::paperClip:
        s.moveTo(15.5, 7.5);
        s.lineTo(9, 14);
        // 225 plus 180 ends at 45 degrees, so this half turn goes round the bottom, from lower
        // left to upper right. The two arcs below use the same 180 sweep from other starting
        // angles, and the lines between them join up through arcTo.
        s.arcTo(QRectF(8, 12, 4, 4), 225, 180);
        s.lineTo(17.5, 9.5);
        s.arcTo(QRectF(13, 3.5, 8, 8), 315, 180);
        s.lineTo(7, 12);
        s.arcTo(QRectF(3.5, 11, 10, 10), 135, 180);
        s.lineTo(17, 13.5);
        break;
    case InboxIcon::placePin:
        s.moveTo(12, 21);
        s.cubicTo(7, 15.5, 5.5, 12.5, 5.5, 10);
        // Clockwise over the top from (5.5, 10) to (18.5, 10). The curves on both sides meet at
        // (12, 21), the point of the pin.
        s.arcTo(QRectF(5.5, 3.5, 13, 13), 180, -180);
        s.cubicTo(18.5, 12.5, 17, 15.5, 12, 21);
        addIconCircle(s, 12, 10, 2.3);
        break;
    case InboxIcon::smile:
        addIconCircle(s, 12, 12, 8.5);
        s.moveTo(8.5, 14);
        // The control point is not on the curve: the mouth's lowest point is halfway between 14
        // and 17.5, at y 15.75.
        s.quadTo(12, 17.5, 15.5, 14);
        addIconCircle(f, 9.3, 10, 1.2);
        addIconCircle(f, 14.7, 10, 1.2);
        break;
    case InboxIcon::speechBubble:
        s.moveTo(6.5, 18.5);
        s.lineTo(4.5, 21);
        s.lineTo(4.5, 7);
        s.arcTo(QRectF(4.5, 4, 5, 5), 180, -90);
        s.lineTo(17.5, 4);
        s.arcTo(QRectF(15, 4, 5, 5), 90, -90);
        s.lineTo(20, 16);
        s.arcTo(QRectF(15, 13.5, 5, 5), 0, -90);
        s.closeSubpath();
        break;
    case InboxIcon::undo:
        addIconPolyline(s, {{8.5, 5}, {4.5, 9}, {8.5, 13}});
        s.moveTo(4.5, 9);
        s.lineTo(14, 9);
        // A half turn clockwise on the right, from (14.5, 9) to (14.5, 19). The line after it runs
        // back left along the bottom.
        s.arcTo(QRectF(9.5, 9, 10, 10), 90, -180);
        s.lineTo(8, 19);
        break;
    case InboxIcon::bolt:
        addIconPolyline(s, {{13, 3}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21}, {18, 10.5}, {12, 10.5}}, true);
        break;
    case InboxIcon::outbox:
        addIconPolyline(s, {{4, 13}, {4, 19.5}, {20, 19.5}, {20, 13}});
        addIconLine(s, 12, 15, 12, 4);
        addIconPolyline(s, {{8, 8}, {12, 4}, {16, 8}});
        break;
    case InboxIcon::megaphone:
        addIconPolyline(s, {{4, 10}, {4, 14}, {8, 14}, {17, 19}, {17, 5}, {8, 10}}, true);
        addIconLine(s, 8, 10, 8, 14);
        addIconLine(s, 7.5, 14, 9, 19.5);
        addIconLine(s, 20, 10.5, 20, 13.5);
        break;
    case InboxIcon::agent:
        addIconCircle(s, 12, 10, 4);
        s.moveTo(5, 20.5);
        s.cubicTo(5.5, 16.5, 8.5, 15, 12, 15);
        s.cubicTo(15.5, 15, 18.5, 16.5, 19, 20.5);
        // Lifts the pen after the shoulders, so that the headband is not joined to them.
        s.moveTo(5, 11);
        s.arcTo(QRectF(5, 3, 14, 14), 180, -180);
        s.addRoundedRect(QRectF(3.5, 9.5, 2.5, 4), 1, 1);
        s.addRoundedRect(QRectF(18, 9.5, 2.5, 4), 1, 1);
        break;
    case InboxIcon::backArrow:
        addIconLine(s, 19, 12, 5, 12);
        addIconPolyline(s, {{11, 6}, {5, 12}, {11, 18}});
        break;
    case InboxIcon::sidePanel:
        s.addRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
        // Runs from the frame's top edge at 4.5 to its bottom edge at 4.5 + 15 = 19.5.
        addIconLine(s, 14.5, 4.5, 14.5, 19.5);
        break;
    case InboxIcon::cloudOff:
        s.moveTo(8, 18.5);
        s.lineTo(6.5, 18.5);
        s.arcTo(QRectF(2.5, 11, 8, 7.5), 270, -180);
        s.arcTo(QRectF(6, 5, 11, 11), 160, -130);
        // The cloud is two separate runs, left with top and then right. The bottom edge stays open
        // between x 8 and x 12.
        s.moveTo(18.5, 10.5);
        s.arcTo(QRectF(15.5, 10.5, 6, 8), 90, -180);
        s.lineTo(12, 18.5);
        addIconLine(s, 4, 4, 20, 20);
        break;
    case InboxIcon::downArrow:
        addIconLine(s, 12, 5, 12, 19);
        addIconPolyline(s, {{6, 13}, {12, 19}, {18, 13}});
        break;
    case InboxIcon::taskDone:
        s.addRoundedRect(QRectF(5, 4.5, 14, 16), 2.5, 2.5);
        addIconLine(s, 9, 3.5, 15, 3.5);
        addIconPolyline(s, {{8.5, 13}, {11, 15.5}, {15.5, 10.5}});
        break;
    case InboxIcon::hand:
        s.moveTo(7, 13);
        s.lineTo(7, 7);
        s.moveTo(10, 12);
        s.lineTo(10, 4.5);
        s.moveTo(13, 12);
        s.lineTo(13, 5);
        s.moveTo(16, 12.5);
        s.lineTo(16, 7);
        s.moveTo(7, 13);
        s.cubicTo(7, 19, 9, 21, 12.5, 21);
        s.cubicTo(16, 21, 18.5, 18, 18.5, 14);
        s.lineTo(18.5, 10.5);
        break;
    case InboxIcon::reopen:
        s.moveTo(5, 12);
        // 300 of 360 degrees, counter-clockwise by way of the bottom, which leaves a gap of 60
        // degrees at the upper left. The arrow head has its corner at the arc's start, (5, 12).
        s.arcTo(QRectF(5, 5, 14, 14), 180, 300);
        addIconPolyline(s, {{5, 6}, {5, 12}, {11, 12}});
        break;
    case InboxIcon::send:
        addIconPolyline(s, {{4, 4.5}, {20.5, 12}, {4, 19.5}, {7, 12}}, true);
        addIconLine(s, 7, 12, 13, 12);
        break;
    }
}

class InboxIconEngine final : public PaintedIconEngine {
public:
    InboxIconEngine(InboxIcon icon, std::optional<QColor> color) : m_icon(icon), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &s = currentScheme();
        // Without a fixed colour the scheme is read here, at each paint, and not when the icon was
        // made.
        QColor c = m_color.value_or(s.onSurfaceVariant);
        if (mode == QIcon::Disabled)
            c = withAlpha(s.onSurface, 0.38);
        paintInboxIcon(*painter, m_icon, QRectF(rect), c);
    }

    // QIcon may copy the engine when it detaches; an unset colour stays unset in the copy, so that
    // still follows the theme.
    QIconEngine *clone() const override { return new InboxIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tovalia-inbox"); }

private:
    InboxIcon m_icon;
    std::optional<QColor> m_color;
};

} // namespace

QIcon inboxIcon(InboxIcon icon, std::optional<QColor> color) { return QIcon(new InboxIconEngine(icon, color)); }

// Knows nothing of icon modes: the colour is used as given, and fading a disabled icon is up to
// the caller, as InboxIconEngine does.
void paintInboxIcon(QPainter &painter, InboxIcon icon, const QRectF &rect, const QColor &color)
{
    QPainterPath s;
    QPainterPath f;
    shapes(icon, s, f);
    paintIconPaths(painter, s, f, rect, color);
}

} // namespace tovalia

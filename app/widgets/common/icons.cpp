/*
 * Draws line icons as vector paths on a grid of 24 by 24 units. shapes() turns an Icon into two
 * paths, one to stroke and one to fill, using small helpers for parts that several icons share.
 * From there LineIconEngine keeps the paths inside a QIcon and picks the colour at each paint,
 * while paintLineIcon() builds them anew and draws straight into a painter. Both end in
 * paintPaths(), which scales the grid to the target. paintIcon() instead takes a finished QIcon of
 * whatever kind and recolours it through a pixmap.
 */
#include "widgets/common/icons.h"

#include "theme/theme_manager.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <cmath>
#include <initializer_list>

namespace tovalia {

namespace {

// The one line weight: 2 units of the 24-unit grid, round caps and joins.
constexpr qreal kLineWidth = 2.0;
// The soft fill under the outline of a filled navigation variant, as a share of the icon colour.
constexpr qreal kSoftFillAlpha = 0.35;

void circle(QPainterPath &p, qreal cx, qreal cy, qreal r) { p.addEllipse(QPointF(cx, cy), r, r); }

// Starts with a move, so the segment is a subpath of its own and is not joined to what the path
// already held. The current point is left at the second end, from where a caller may continue, as
// phoneForum does.
void line(QPainterPath &p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

// Needs at least one point, because the first is read without a check. With `close` the last point
// is joined back to the first as a proper corner; without it the two ends are left open and get
// round caps. An open polyline leaves the current point at its last point, and the bell icons
// carry on with a curve from there.
void polyline(QPainterPath &p, std::initializer_list<QPointF> points, bool close = false)
{
    auto it = points.begin();
    p.moveTo(*it);
    for (++it; it != points.end(); ++it)
        p.lineTo(*it);
    if (close)
        p.closeSubpath();
}

void rrect(QPainterPath &p, qreal x, qreal y, qreal w, qreal h, qreal r) { p.addRoundedRect(QRectF(x, y, w, h), r, r); }

// The outline of a wall calendar: its page, the line under the header and the two rings.
void calendar(QPainterPath &p)
{
    // The page spans x 4 to 20 and y 5.5 to 20 with its header line at y 10, so a mark that a
    // caller adds has to fit between y 10 and 20. The rings run from y 3.5 to 7 and thus cross the
    // top edge.
    rrect(p, 4, 5.5, 16, 14.5, 2.5);
    line(p, 4, 10, 20, 10);
    line(p, 8.5, 3.5, 8.5, 7);
    line(p, 15.5, 3.5, 15.5, 7);
}

// A closed four-pointed star (an astroid) of radius `r`, for filling.
void sparkle(QPainterPath &f, qreal cx, qreal cy, qreal r)
{
    // Cubing the cosine and the sine pulls the points between the tips towards the centre. At 45
    // degrees both cubes are about 0.354, so with a radius of 8 the point lies 2.83 units off on
    // each axis, while a tip lies the full 8 away. Step 48 comes round to the starting point.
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

// Draws a head and open shoulders whose size follows `k`: the head has radius 4k, and the
// shoulders are 15k wide and end 16k below `top`. With cx 12, top 4 and k 1, the head is centred
// at (12, 8) and the shoulders run from x 4.5 to 19.5 at y 20.
void person(QPainterPath &s, qreal cx, qreal top, qreal k)
{
    circle(s, cx, top + 4 * k, 4 * k);
    s.moveTo(cx - 7.5 * k, top + 16 * k);
    s.cubicTo(cx - 7.5 * k, top + 11.5 * k, cx - 4 * k, top + 9.5 * k, cx, top + 9.5 * k);
    s.cubicTo(cx + 4 * k, top + 9.5 * k, cx + 7.5 * k, top + 11.5 * k, cx + 7.5 * k, top + 16 * k);
}

// The outline is closed and its flat base lies at y 18.5. The callers put their ticks and arrows
// inside it, between about y 11.8 and 17.5, so a change of this curve affects those icons as well.
void cloud(QPainterPath &s)
{
    s.moveTo(7, 18.5);
    s.cubicTo(4.2, 18.5, 3, 16.3, 3.5, 14.5);
    s.cubicTo(4, 12.7, 5.8, 11.7, 7.5, 12);
    s.cubicTo(8, 8.6, 11, 6.6, 14, 7);
    s.cubicTo(17.4, 7.5, 19, 10.4, 18.6, 12.6);
    s.cubicTo(20.5, 13, 21.4, 14.8, 21, 16.4);
    s.cubicTo(20.6, 17.8, 19.5, 18.5, 18, 18.5);
    s.closeSubpath();
}

// Two curves above and two below meet in the corners at (2.5, 12) and (21.5, 12). The iris goes
// into the same stroked path and therefore appears as a ring, not as a disc.
void eye(QPainterPath &s)
{
    s.moveTo(2.5, 12);
    s.cubicTo(5, 7.2, 8.4, 5.5, 12, 5.5);
    s.cubicTo(15.6, 5.5, 19, 7.2, 21.5, 12);
    s.cubicTo(19, 16.8, 15.6, 18.5, 12, 18.5);
    s.cubicTo(8.4, 18.5, 5, 16.8, 2.5, 12);
    s.closeSubpath();
    s.addEllipse(QPointF(12, 12), 3, 3);
}

void bubble(QPainterPath &s, qreal x, qreal y, qreal w, qreal h)
{
    rrect(s, x, y, w, h, 3);
    // The tail is left open where it meets the box, whose own bottom edge already runs there. For
    // chatLines it goes from (6.5, 16.5) down to (5.5, 20) and back up to (10.5, 16.5).
    polyline(s, {{x + 3, y + h}, {x + 2, y + h + 3.5}, {x + 7, y + h}});
}

void doubleChevron(QPainterPath &s, bool right)
{
    // The sign of `d` mirrors both chevrons about their own centres, so the pair keeps its place:
    // the first spans x 6 to 12 and the second 12 to 18 in either direction.
    const qreal d = right ? 3 : -3;
    for (const qreal cx : {9.0, 15.0})
        polyline(s, {{cx - d, 6}, {cx + d, 12}, {cx - d, 18}});
}

// The filled calendar page of the selected phone tabs, less `cutOut`, with its two rings stroked.
void filledCalendar(QPainterPath &s, QPainterPath &f, const QPainterPath &cutOut)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 4.5, 18, 16.5), 3, 3);
    // Assigns `f` instead of adding to it, so whatever the caller had put there before is lost.
    // The marks are cut out of the page, not painted over it, which lets the background show
    // through and keeps the icon to a single colour.
    f = body.subtracted(cutOut);
    line(s, 8.5, 2.8, 8.5, 6);
    line(s, 15.5, 2.8, 15.5, 6);
}

// The rear bubble of the phone's forum tab, on from its top edge at `top`.
void rearBubble(QPainterPath &s, qreal top, qreal radius)
{
    // Continues from the current point, which the caller must have set on the line y = `top`, left
    // of x 21; otherwise the corner comes out skewed. It ends at (11, 17.5), where phoneForum goes
    // on to round the last corner.
    s.quadTo(21, top, 21, top + radius);
    s.lineTo(21, 20);
    s.lineTo(18, 17.5);
    s.lineTo(11, 17.5);
}

// Strokes and fills of an icon on the 24-unit grid.
// A speech bubble with its tail at the bottom left, the frame of the reply icons.
void tailedBubble(QPainterPath &s)
{
    // Qt measures arc angles counter-clockwise from three o'clock, so the sweeps of -90 turn
    // clockwise through the corners. arcTo also draws a straight line from the current point to
    // the start of the arc, here from (4, 7) to (4, 6.5), which keeps the outline in one piece.
    s.moveTo(7, 19);
    s.lineTo(4, 21);
    s.lineTo(4, 7);
    s.arcTo(QRectF(4, 4, 5, 5), 180, -90);
    s.lineTo(17.5, 4);
    s.arcTo(QRectF(15, 4, 5, 5), 90, -90);
    s.lineTo(20, 16.5);
    s.arcTo(QRectF(15, 14, 5, 5), 0, -90);
    s.lineTo(7, 19);
}

// Adds the drawing of `icon` to `s`, which is later stroked with the 2-unit pen, and to `f`, which
// is filled without an outline. Both are expected to be empty on entry, because some cases assign
// `f` as a whole. There is no default case, so a value without a case here leaves both paths empty
// and draws nothing.
void shapes(Icon icon, QPainterPath &s, QPainterPath &f)
{
    switch (icon) {
    case Icon::documentFile:
        polyline(s, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
        polyline(s, {{14, 3}, {14, 8}, {19, 8}});
        break;
    case Icon::documentText:
        line(s, 5, 6, 19, 6);
        line(s, 5, 11, 19, 11);
        line(s, 5, 16, 19, 16);
        line(s, 5, 21, 13, 21);
        break;
    case Icon::tag:
    case Icon::tagFilled: {
        // The same outline serves both variants. The filled one is stroked as well as filled, so
        // it keeps the rounded corners and the outer size of the plain one, and it leaves out the
        // small hole.
        QPainterPath tag;
        polyline(tag, {{3, 3}, {11, 3}, {21, 13}, {13, 21}, {3, 11}}, true);
        s.addPath(tag);
        if (icon == Icon::tagFilled)
            f.addPath(tag);
        else
            circle(s, 7.5, 7.5, 1.2);
        break;
    }
    case Icon::filterOff:
        polyline(s, {{4, 5}, {20, 5}, {14, 12}, {14, 19}, {10, 21}, {10, 12}}, true);
        // Slashes like this one go over the finished drawing in the same stroke, so they share its
        // colour and weight and show up where they cross open space.
        line(s, 3, 3, 21, 21);
        break;
    case Icon::questionBubble:
        s.addRoundedRect(QRectF(3.5, 3.5, 17, 13.5), 3, 3);
        s.moveTo(8, 17);
        s.lineTo(8, 20.5);
        s.lineTo(12, 17);
        s.moveTo(9.8, 8.4);
        s.cubicTo(10.2, 6.4, 13.9, 6.4, 14.2, 8.5);
        s.cubicTo(14.4, 10.2, 12, 10.4, 12, 12.2);
        // Small dots belong in the fill. Stroked with the 2-unit pen, a circle of radius 0.9 would
        // grow to a blob of radius 1.9.
        circle(f, 12, 14.6, 0.9);
        break;
    case Icon::quickReply:
        tailedBubble(s);
        polyline(s, {{13, 7.5}, {10, 12}, {14, 12}, {11, 15.5}});
        break;
    case Icon::addComment:
        tailedBubble(s);
        line(s, 12, 8, 12, 15);
        line(s, 8.5, 11.5, 15.5, 11.5);
        break;
    case Icon::pencil:
        polyline(s, {{4, 20}, {4.5, 16}, {15.5, 5}, {19, 8.5}, {8, 19.5}}, true);
        line(s, 13, 7.5, 16.5, 11);
        break;
    case Icon::trash:
        line(s, 4, 7, 20, 7);
        polyline(s, {{9.5, 7}, {9.5, 4.5}, {14.5, 4.5}, {14.5, 7}});
        polyline(s, {{6, 7}, {7, 20}, {17, 20}, {18, 7}});
        line(s, 10, 11, 10, 16);
        line(s, 14, 11, 14, 16);
        break;
    case Icon::brokenLink:
        polyline(s, {{10, 7}, {12, 5}, {15.5, 4.5}, {19.5, 8.5}, {19, 12}, {17, 14}});
        polyline(s, {{14, 17}, {12, 19}, {8.5, 19.5}, {4.5, 15.5}, {5, 12}, {7, 10}});
        line(s, 3.5, 3.5, 6, 6);
        line(s, 18, 18, 20.5, 20.5);
        break;
    case Icon::noteAdd:
        polyline(s, {{13.5, 3.5}, {6, 3.5}, {6, 20.5}, {18, 20.5}, {18, 8}, {13.5, 3.5}});
        polyline(s, {{13.5, 3.5}, {13.5, 8}, {18, 8}});
        line(s, 12, 11, 12, 17.5);
        line(s, 8.75, 14.25, 15.25, 14.25);
        break;
    case Icon::reply:
        polyline(s, {{10, 5}, {4, 11}, {10, 17}});
        s.moveTo(4, 11);
        s.lineTo(13, 11);
        s.cubicTo(17.5, 11, 20, 14, 20, 19);
        break;    case Icon::eventAvailable:
        calendar(s);
        polyline(s, {{8.5, 15}, {11, 17.5}, {15.5, 12.5}});
        break;
    case Icon::eventOff:
        calendar(s);
        line(s, 3, 3, 21, 21);
        break;
    case Icon::globe:
        circle(s, 12, 12, 9);
        line(s, 3, 12, 21, 12);
        s.addEllipse(QRectF(8, 3, 8, 18));
        break;
    case Icon::openInNew:
        polyline(s, {{11, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 13}});
        polyline(s, {{14, 4.5}, {19.5, 4.5}, {19.5, 10}});
        line(s, 19.5, 4.5, 11, 13);
        break;
    case Icon::save:
        polyline(s, {{4.5, 4.5}, {16, 4.5}, {19.5, 8}, {19.5, 19.5}, {4.5, 19.5}}, true);
        s.addRect(QRectF(8, 4.5, 7, 4.5));
        circle(s, 12, 14.5, 2.2);
        break;
    case Icon::play: polyline(s, {{8, 5}, {19, 12}, {8, 19}}, true); break;
    case Icon::tune:
        line(s, 4, 7, 11, 7);
        line(s, 15, 7, 20, 7);
        line(s, 13, 4.5, 13, 9.5);
        line(s, 4, 12, 7, 12);
        line(s, 11, 12, 20, 12);
        line(s, 9, 9.5, 9, 14.5);
        line(s, 4, 17, 13, 17);
        line(s, 17, 17, 20, 17);
        line(s, 15, 14.5, 15, 19.5);
        break;
    case Icon::viewWeek:
        rrect(s, 3.5, 5, 17, 14, 2);
        line(s, 9.2, 5, 9.2, 19);
        line(s, 14.8, 5, 14.8, 19);
        break;
    case Icon::arrowDropDown:
        f.moveTo(7, 10);
        f.lineTo(17, 10);
        f.lineTo(12, 15);
        f.closeSubpath();
        break;
    case Icon::viewColumn:
        rrect(s, 3.5, 5, 17, 14, 2);
        line(s, 3.5, 9.5, 20.5, 9.5);
        line(s, 12, 9.5, 12, 19);
        break;
    case Icon::add:
        line(s, 12, 5, 12, 19);
        line(s, 5, 12, 19, 12);
        break;
    case Icon::remove: line(s, 5, 12, 19, 12); break;
    case Icon::check: polyline(s, {{5, 12.5}, {10, 17.5}, {19, 7}}); break;
    case Icon::checkCircle:
        circle(s, 12, 12, 9);
        polyline(s, {{8, 12.3}, {11, 15.2}, {16.3, 9.4}});
        break;
    case Icon::checkCircleFilled: {
        // The tick is turned into an outline 2.2 units wide and subtracted from the disc, so it is
        // a real hole. A tick in a second colour would need another painting step and would be
        // lost when paintIcon() recolours the icon from its alpha.
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath tick;
        polyline(tick, {{7.8, 12.3}, {10.6, 15}, {16.2, 9.2}});
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        f = disc.subtracted(stroker.createStroke(tick));
        break;
    }
    case Icon::close:
        line(s, 6.5, 6.5, 17.5, 17.5);
        line(s, 17.5, 6.5, 6.5, 17.5);
        break;
    case Icon::copy:
        rrect(s, 8.5, 8.5, 11.5, 11.5, 2);
        // A stroke hides nothing beneath it, so the rear sheet is drawn only where it would show:
        // up the left side, round one corner and along the top. A full second rectangle would
        // shine through the front one.
        s.moveTo(4.5, 15.5);
        s.lineTo(4.5, 6.5);
        s.quadTo(4.5, 4.5, 6.5, 4.5);
        s.lineTo(15.5, 4.5);
        break;
    case Icon::search:
        circle(s, 10.5, 10.5, 6.5);
        line(s, 15.5, 15.5, 20, 20);
        break;
    case Icon::searchOff:
        circle(s, 10.5, 10.5, 6.5);
        line(s, 15.5, 15.5, 20, 20);
        line(s, 8, 8, 13, 13);
        line(s, 13, 8, 8, 13);
        break;
    case Icon::refresh:
        // The move to (19, 12) is exactly where the arc begins, at angle 0, so arcTo adds no stray
        // line before it. The arc runs 300 degrees counter-clockwise and stops near (15.5, 18.1),
        // leaving its gap at the lower right.
        s.moveTo(19, 12);
        s.arcTo(QRectF(5, 5, 14, 14), 0, 300);
        polyline(s, {{19, 6}, {19, 10.5}, {14.5, 10.5}});
        break;
    case Icon::reopen:
        // Begins at nine o'clock and also turns 300 degrees counter-clockwise, ending near (8.5,
        // 5.9). The gap therefore falls at the upper left, where the arrowhead sits.
        s.moveTo(5, 12);
        s.arcTo(QRectF(5, 5, 14, 14), 180, 300);
        polyline(s, {{5, 6}, {5, 12}, {11, 12}});
        break;
    case Icon::undo:
        polyline(s, {{8.5, 5}, {4.5, 9}, {8.5, 13}});
        s.moveTo(4.5, 9);
        s.lineTo(14, 9);
        // From the top of the circle the negative sweep passes the right side to the bottom at
        // (14.5, 19), which gives the U-turn between the two straight pieces.
        s.arcTo(QRectF(9.5, 9, 10, 10), 90, -180);
        s.lineTo(8, 19);
        break;
    case Icon::send:
        polyline(s, {{4, 4.5}, {20.5, 12}, {4, 19.5}, {7, 12}}, true);
        line(s, 7, 12, 13, 12);
        break;
    case Icon::swap:
        line(s, 4.5, 8.5, 19, 8.5);
        polyline(s, {{15.5, 5}, {19, 8.5}, {15.5, 12}});
        line(s, 19.5, 15.5, 5, 15.5);
        polyline(s, {{8.5, 12}, {5, 15.5}, {8.5, 19}});
        break;
    case Icon::logout:
        polyline(s, {{13, 4.5}, {6, 4.5}, {6, 19.5}, {13, 19.5}});
        line(s, 10.5, 12, 20, 12);
        polyline(s, {{16.5, 8.5}, {20, 12}, {16.5, 15.5}});
        break;
    case Icon::lock:
        rrect(s, 5, 11, 14, 10, 2.5);
        s.moveTo(8, 11);
        s.lineTo(8, 8);
        // The negative sweep from nine o'clock goes over the top to (16, 8), forming the shackle.
        // Its two legs end at y 11, the top edge of the body.
        s.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        s.lineTo(16, 11);
        circle(f, 12, 16, 1.4);
        break;
    case Icon::eye: eye(s); break;
    case Icon::eyeOff:
        eye(s);
        line(s, 4, 4, 20, 20);
        break;
    case Icon::menu:
        line(s, 4, 7, 20, 7);
        line(s, 4, 12, 20, 12);
        line(s, 4, 17, 20, 17);
        break;
    case Icon::moreVert:
        circle(f, 12, 5.5, 1.8);
        circle(f, 12, 12, 1.8);
        circle(f, 12, 18.5, 1.8);
        break;
    case Icon::star:
        // Ten points take turns between an outer radius of 9.5 and an inner one of 4.2 around (12,
        // 12.6). The centre lies a little below the middle of the grid because a five-pointed star
        // reaches higher above its centre than below it.
        polyline(f, {{12.00, 3.10}, {14.47, 9.20}, {21.04, 9.66}, {15.99, 13.90}, {17.58, 20.29}, {12.00, 16.80}, {6.42, 20.29}, {8.01, 13.90}, {2.96, 9.66}, {9.53, 9.20}}, true);
        break;
    case Icon::dragHandle:
        for (const qreal y : {6.0, 12.0, 18.0}) {
            circle(f, 9, y, 1.6);
            circle(f, 15, y, 1.6);
        }
        break;
    case Icon::unfold:
        polyline(s, {{8, 9.5}, {12, 5.5}, {16, 9.5}});
        polyline(s, {{8, 14.5}, {12, 18.5}, {16, 14.5}});
        break;
    case Icon::sidePanel:
        rrect(s, 3.5, 4.5, 17, 15, 2.5);
        line(s, 14.5, 4.5, 14.5, 19.5);
        break;
    case Icon::tab:
        rrect(s, 3.5, 5, 17, 14, 2);
        polyline(s, {{3.5, 9.5}, {11, 9.5}, {11, 5}});
        break;
    case Icon::keyboardReturn:
        polyline(s, {{19, 5.5}, {19, 14}, {5.5, 14}});
        polyline(s, {{9.5, 10}, {5.5, 14}, {9.5, 18}});
        break;
    case Icon::pauseCircle:
        circle(s, 12, 12, 9);
        line(s, 10, 9, 10, 15);
        line(s, 14, 9, 14, 15);
        break;
    case Icon::arrowForward:
        line(s, 4.5, 12, 19, 12);
        polyline(s, {{13, 6}, {19, 12}, {13, 18}});
        break;
    case Icon::arrowBack:
        line(s, 19, 12, 5, 12);
        polyline(s, {{11, 6}, {5, 12}, {11, 18}});
        break;
    case Icon::arrowDown:
        line(s, 12, 5, 12, 19);
        polyline(s, {{6, 13}, {12, 19}, {18, 13}});
        break;
    case Icon::arrowOutward:
        line(s, 7, 17, 17, 7);
        polyline(s, {{9, 7}, {17, 7}, {17, 15}});
        break;
    case Icon::chevronLeft: polyline(s, {{14.5, 6}, {8.5, 12}, {14.5, 18}}); break;
    case Icon::chevronRight: polyline(s, {{9.5, 6}, {15.5, 12}, {9.5, 18}}); break;
    case Icon::doubleChevronLeft: doubleChevron(s, false); break;
    case Icon::doubleChevronRight: doubleChevron(s, true); break;
    case Icon::info:
        circle(s, 12, 12, 9);
        line(s, 12, 11, 12, 16.5);
        circle(f, 12, 7.8, 1.15);
        break;
    case Icon::help:
        circle(s, 12, 12, 9);
        s.moveTo(9.6, 9.6);
        s.cubicTo(9.6, 6.6, 14.4, 6.6, 14.4, 9.6);
        s.cubicTo(14.4, 11.6, 12, 11.6, 12, 13.8);
        circle(f, 12, 17, 1.15);
        break;
    case Icon::warning:
        polyline(s, {{12, 3.8}, {21, 19.5}, {3, 19.5}}, true);
        line(s, 12, 9.5, 12, 13.5);
        circle(f, 12, 16.4, 1.1);
        break;
    case Icon::error:
        circle(s, 12, 12, 9);
        line(s, 12, 7.5, 12, 12.8);
        circle(f, 12, 16.2, 1.15);
        break;
    case Icon::syncProblem:
        // The second arc with its arrowhead, further down, is the first one turned by half a
        // circle about (12, 12): each coordinate is 24 minus its counterpart, such as (17.5, 7.5)
        // and (6.5, 16.5). Change both together to keep the pair balanced.
        s.moveTo(17.5, 7.5);
        s.arcTo(QRectF(4.5, 4.5, 15, 15), 40, 120);
        polyline(s, {{4.5, 5.5}, {5.3, 9.6}, {9.4, 8.8}});
        s.moveTo(6.5, 16.5);
        s.arcTo(QRectF(4.5, 4.5, 15, 15), 220, 120);
        polyline(s, {{19.5, 18.5}, {18.7, 14.4}, {14.6, 15.2}});
        line(s, 12, 9, 12, 12.5);
        circle(f, 12, 15.3, 1.1);
        break;
    case Icon::verified: {
        // A rosette of twelve points around a check.
        const int points = 12;
        // Goes through 25 positions, 15 degrees apart, with radii of 9.5 and 7.8 in turn. Taking
        // off a quarter turn puts the first point at the top, (12, 2.5), and the last step returns
        // there before the path is closed.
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
        polyline(s, {{8.5, 12.2}, {11, 14.6}, {15.5, 9.8}});
        break;
    }
    case Icon::taskDone:
        rrect(s, 5, 4.5, 14, 16, 2.5);
        line(s, 9, 3.5, 15, 3.5);
        polyline(s, {{8.5, 13}, {11, 15.5}, {15.5, 10.5}});
        break;
    case Icon::hand:
        line(s, 7, 13, 7, 7);
        line(s, 10, 12, 10, 4.5);
        line(s, 13, 12, 13, 5);
        line(s, 16, 12.5, 16, 7);
        s.moveTo(7, 13);
        s.cubicTo(7, 19, 9, 21, 12.5, 21);
        s.cubicTo(16, 21, 18.5, 18, 18.5, 14);
        s.lineTo(18.5, 10.5);
        break;
    case Icon::person: person(s, 12, 4, 1.0); break;
    case Icon::personAdd:
        circle(s, 9.5, 8, 3.6);
        s.moveTo(3, 19.5);
        s.cubicTo(3, 15.5, 6, 13.5, 9.5, 13.5);
        s.cubicTo(13, 13.5, 16, 15.5, 16, 19.5);
        line(s, 19, 7.5, 19, 13.5);
        line(s, 16, 10.5, 22, 10.5);
        break;
    case Icon::people:
        // The front figure's shoulders end at y 5 + 16 * 0.85 = 18.6. The curve of the second
        // figure ends at the same height, so the two stand on one base; a new scale here needs a
        // new end there.
        person(s, 9, 5, 0.85);
        s.moveTo(15.5, 5.3);
        s.cubicTo(18.5, 5.6, 18.5, 10.4, 15.5, 10.7);
        s.moveTo(17.5, 13.6);
        s.cubicTo(19.6, 14.3, 21, 15.8, 21, 18.6);
        break;
    case Icon::manageAccounts:
        person(s, 10, 4, 0.9);
        circle(s, 18, 17, 2.4);
        break;
    case Icon::agent:
        circle(s, 12, 10, 4);
        s.moveTo(5, 20.5);
        s.cubicTo(5.5, 16.5, 8.5, 15, 12, 15);
        s.cubicTo(15.5, 15, 18.5, 16.5, 19, 20.5);
        // Starts one unit below the left end of the headband, so arcTo first draws a short upright
        // piece to (5, 10). The arc then passes over the head to (19, 10), and the ear pieces lie
        // across both ends.
        s.moveTo(5, 11);
        s.arcTo(QRectF(5, 3, 14, 14), 180, -180);
        rrect(s, 3.5, 9.5, 2.5, 4, 1);
        rrect(s, 18, 9.5, 2.5, 4, 1);
        break;
    case Icon::chat:
        rrect(s, 3.5, 4.5, 17, 12.5, 3);
        polyline(s, {{8, 17}, {8, 20.5}, {12, 17}});
        break;
    case Icon::chatLines:
        bubble(s, 3.5, 4.5, 17, 12);
        line(s, 7.5, 9, 16.5, 9);
        line(s, 7.5, 12.5, 13, 12.5);
        break;
    case Icon::speechBubble:
        s.moveTo(6.5, 18.5);
        s.lineTo(4.5, 21);
        s.lineTo(4.5, 7);
        s.arcTo(QRectF(4.5, 4, 5, 5), 180, -90);
        s.lineTo(17.5, 4);
        s.arcTo(QRectF(15, 4, 5, 5), 90, -90);
        s.lineTo(20, 16);
        s.arcTo(QRectF(15, 13.5, 5, 5), 0, -90);
        // Closing draws the bottom edge from the last corner, at (17.5, 18.5), back to the start
        // at (6.5, 18.5), and from there the outline already ran into the tail.
        s.closeSubpath();
        break;
    case Icon::forum:
        bubble(s, 3.5, 4, 12, 8.5);
        // Only the visible part of the rear bubble is drawn, starting at x 18 to leave a gap
        // beside the front bubble, whose right edge is at 15.5.
        polyline(s, {{18, 8}, {20.5, 8}, {20.5, 19.5}, {17.5, 17}, {9, 17}, {9, 15}});
        break;
    case Icon::mail:
        rrect(s, 3.5, 5.5, 17, 13, 2.5);
        polyline(s, {{4.5, 7.5}, {12, 13}, {19.5, 7.5}});
        break;
    case Icon::mailOpen:
        polyline(s, {{3.5, 10}, {12, 4}, {20.5, 10}, {20.5, 19.5}, {3.5, 19.5}, {3.5, 10}});
        polyline(s, {{4, 10.5}, {12, 15.5}, {20, 10.5}});
        break;
    case Icon::inbox:
        polyline(s, {{3.5, 13}, {7, 5}, {17, 5}, {20.5, 13}, {20.5, 19}, {3.5, 19}, {3.5, 13}});
        polyline(s, {{3.5, 13}, {8.5, 13}, {10, 15.5}, {14, 15.5}, {15.5, 13}, {20.5, 13}});
        break;
    case Icon::outbox:
        polyline(s, {{4, 13}, {4, 19.5}, {20, 19.5}, {20, 13}});
        line(s, 12, 15, 12, 4);
        polyline(s, {{8, 8}, {12, 4}, {16, 8}});
        break;
    case Icon::bell:
        // The polyline stays open on purpose: its last point, (6, 11), is where the following
        // curves take over, so the bell becomes one outline that can be closed at the rim. bellOff
        // repeats this outline and adds a slash, so keep the two alike.
        polyline(s, {{6, 16.5}, {6, 11}});
        s.cubicTo(6, 7.5, 8.5, 5, 12, 5);
        s.cubicTo(15.5, 5, 18, 7.5, 18, 11);
        s.lineTo(18, 16.5);
        s.lineTo(19.5, 18);
        s.lineTo(4.5, 18);
        s.closeSubpath();
        line(s, 10, 20.5, 14, 20.5);
        break;
    case Icon::bellOff:
        polyline(s, {{6, 16.5}, {6, 11}});
        s.cubicTo(6, 7.5, 8.5, 5, 12, 5);
        s.cubicTo(15.5, 5, 18, 7.5, 18, 11);
        s.lineTo(18, 16.5);
        s.lineTo(19.5, 18);
        s.lineTo(4.5, 18);
        s.closeSubpath();
        line(s, 10, 20.5, 14, 20.5);
        line(s, 4, 4, 20, 20);
        break;
    case Icon::megaphone:
        polyline(s, {{4, 10}, {4, 14}, {8, 14}, {17, 19}, {17, 5}, {8, 10}}, true);
        line(s, 8, 10, 8, 14);
        line(s, 7.5, 14, 9, 19.5);
        line(s, 20, 10.5, 20, 13.5);
        break;
    case Icon::calendar: calendar(s); break;
    case Icon::calendarCheck:
        calendar(s);
        polyline(s, {{8.8, 14.8}, {11, 17}, {15.4, 12.8}});
        break;
    case Icon::calendarMonth:
        calendar(s);
        // Sets six dots below the header line, at x 8, 12 and 16 and at y 13.5 and 17.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                circle(f, 8 + 4 * c, 13.5 + 3.5 * r, 1);
        break;
    case Icon::eventNote:
        calendar(s);
        line(s, 7.5, 13.5, 16.5, 13.5);
        line(s, 7.5, 16.5, 13, 16.5);
        break;
    case Icon::eventBusy:
        calendar(s);
        line(s, 9.5, 12.5, 14.5, 17.5);
        line(s, 14.5, 12.5, 9.5, 17.5);
        break;
    case Icon::eventSeat:
        rrect(s, 6.5, 3.5, 11, 8.5, 2);
        rrect(s, 4, 12, 16, 4, 1.5);
        line(s, 6.5, 16, 6.5, 20.5);
        line(s, 17.5, 16, 17.5, 20.5);
        break;
    case Icon::schedule:
        circle(s, 12, 12, 8.5);
        polyline(s, {{12, 7}, {12, 12}, {15.5, 14}});
        break;
    case Icon::hourglass:
        line(s, 6, 3.5, 18, 3.5);
        line(s, 6, 20.5, 18, 20.5);
        polyline(s, {{7.5, 3.5}, {7.5, 7}, {12, 12}, {16.5, 7}, {16.5, 3.5}});
        polyline(s, {{7.5, 20.5}, {7.5, 17}, {12, 12}, {16.5, 17}, {16.5, 20.5}});
        break;
    case Icon::barChart:
        line(s, 6, 19, 6, 12);
        line(s, 12, 19, 12, 5.5);
        line(s, 18, 19, 18, 14);
        break;
    case Icon::dashboard:
        rrect(s, 4, 4, 7, 9, 1.5);
        rrect(s, 13, 4, 7, 5, 1.5);
        rrect(s, 13, 11, 7, 9, 1.5);
        rrect(s, 4, 15, 7, 5, 1.5);
        break;
    case Icon::gridView:
        rrect(s, 4, 4, 7, 7, 1.5);
        rrect(s, 13, 4, 7, 7, 1.5);
        rrect(s, 4, 13, 7, 7, 1.5);
        rrect(s, 13, 13, 7, 7, 1.5);
        break;
    case Icon::viewList:
        // Rows lie five units apart, at y 7, 12 and 17, with the dot and its line sharing the same
        // height.
        for (int i = 0; i < 3; ++i) {
            circle(f, 5.5, 7 + 5 * i, 1.2);
            line(s, 9, 7 + 5 * i, 19.5, 7 + 5 * i);
        }
        break;
    case Icon::settings:
        circle(s, 12, 12, 3);
        circle(s, 12, 12, 7);
        // Eight teeth, 45 degrees apart, start on the outer ring at radius 7 and reach 9.3. The
        // first one runs from (19, 12) to (21.3, 12).
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            line(s, 12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.3 * std::cos(a), 12 + 9.3 * std::sin(a));
        }
        break;
    case Icon::cloud: cloud(s); break;
    case Icon::cloudOff:
        // Unlike cloud(), this outline is drawn in two open pieces. They leave gaps in the base
        // between x 8 and 12 and at the right shoulder, where the second piece starts anew at
        // (18.5, 10.5).
        s.moveTo(8, 18.5);
        s.lineTo(6.5, 18.5);
        s.arcTo(QRectF(2.5, 11, 8, 7.5), 270, -180);
        s.arcTo(QRectF(6, 5, 11, 11), 160, -130);
        s.moveTo(18.5, 10.5);
        s.arcTo(QRectF(15.5, 10.5, 6, 8), 90, -180);
        s.lineTo(12, 18.5);
        line(s, 4, 4, 20, 20);
        break;
    case Icon::cloudDone:
        cloud(s);
        polyline(s, {{9.6, 14.2}, {11.4, 16}, {14.8, 12.6}});
        break;
    case Icon::cloudSync:
        cloud(s);
        line(s, 10.2, 17, 10.2, 12.2);
        polyline(s, {{8.8, 13.6}, {10.2, 12.2}, {11.6, 13.6}});
        line(s, 13.8, 12.2, 13.8, 17);
        polyline(s, {{12.4, 15.6}, {13.8, 17}, {15.2, 15.6}});
        break;
    case Icon::backup:
        cloud(s);
        line(s, 12, 17.5, 12, 12);
        polyline(s, {{9.8, 14}, {12, 11.8}, {14.2, 14}});
        break;
    case Icon::sparkle:
        // Both stars are filled shapes without a stroke, so their points stay sharp instead of
        // getting the pen's round joins.
        sparkle(f, 10.5, 13, 8);
        sparkle(f, 18.5, 5.5, 3.2);
        break;
    case Icon::bolt:
        polyline(s, {{13.5, 3}, {6, 13.5}, {11.5, 13.5}, {10.5, 21}, {18, 10.5}, {12.5, 10.5}}, true);
        break;
    case Icon::lightbulb:
        s.moveTo(9, 16);
        s.cubicTo(9, 14, 6, 12.8, 6, 9.5);
        s.cubicTo(6, 6.2, 8.7, 3.5, 12, 3.5);
        s.cubicTo(15.3, 3.5, 18, 6.2, 18, 9.5);
        s.cubicTo(18, 12.8, 15, 14, 15, 16);
        s.closeSubpath();
        line(s, 9.5, 19, 14.5, 19);
        line(s, 10.5, 21.5, 13.5, 21.5);
        break;
    case Icon::rocket:
        // The body with its nose up and right, a window, two fins and the flame.
        s.moveTo(19.5, 4.5);
        s.cubicTo(15, 4.5, 11, 7.5, 8.5, 12.5);
        s.lineTo(11.5, 15.5);
        s.cubicTo(16.5, 13, 19.5, 9, 19.5, 4.5);
        s.closeSubpath();
        circle(s, 15, 9, 1.6);
        polyline(s, {{9.5, 11}, {5.5, 11}, {3.5, 13.5}, {7.5, 14}});
        polyline(s, {{13, 14.5}, {13, 18.5}, {10.5, 20.5}, {10, 16.5}});
        polyline(s, {{7, 16.5}, {4.5, 19.5}, {7.5, 17}});
        break;
    case Icon::store:
        polyline(s, {{3.5, 10}, {5.5, 4.5}, {18.5, 4.5}, {20.5, 10}});
        rrect(s, 5, 10, 14, 10, 1.5);
        line(s, 3.5, 10, 20.5, 10);
        polyline(s, {{10, 20}, {10, 15}, {14, 15}, {14, 20}});
        break;
    case Icon::addBusiness:
        polyline(s, {{3.5, 9}, {5, 4.5}, {16, 4.5}, {17.5, 9}});
        line(s, 3.5, 9, 17.5, 9);
        polyline(s, {{4.5, 9}, {4.5, 19.5}, {12.5, 19.5}});
        line(s, 16.5, 9, 16.5, 12);
        line(s, 18.5, 14, 18.5, 21);
        line(s, 15, 17.5, 22, 17.5);
        break;
    case Icon::badge:
        rrect(s, 3.5, 7, 17, 13, 2);
        rrect(s, 9.5, 3.5, 5, 5, 1);
        circle(s, 9, 13, 1.8);
        line(s, 13.5, 12, 17, 12);
        line(s, 13.5, 15.5, 16, 15.5);
        break;
    case Icon::contactCard:
        rrect(s, 3.5, 5, 17, 14, 2);
        circle(s, 9, 10.5, 2);
        s.moveTo(5.8, 16);
        s.cubicTo(6.5, 13.5, 11.5, 13.5, 12.2, 16);
        line(s, 14.5, 10, 17.5, 10);
        line(s, 14.5, 13.5, 17.5, 13.5);
        break;
    case Icon::meetingRoom:
        line(s, 3, 20.5, 21, 20.5);
        polyline(s, {{5.5, 20.5}, {5.5, 3.5}, {13.5, 3.5}, {13.5, 20.5}});
        polyline(s, {{13.5, 6}, {18.5, 6}, {18.5, 20.5}});
        circle(f, 11, 12.5, 1);
        break;
    case Icon::handyman:
        // A spanner and a screwdriver crossed.
        line(s, 5, 19, 13, 11);
        s.moveTo(13, 11);
        s.cubicTo(12, 8, 14, 4.5, 17.5, 4.8);
        polyline(s, {{17.5, 4.8}, {15.5, 7}, {17, 8.5}, {19.2, 6.5}});
        s.moveTo(19.2, 6.5);
        s.cubicTo(19.5, 10, 16, 12, 13, 11);
        line(s, 6.5, 5, 12, 10.5);
        line(s, 14, 13.5, 19, 18.5);
        polyline(s, {{4.5, 6.5}, {6.5, 4.5}, {8.5, 6.5}, {6.5, 8.5}}, true);
        break;
    case Icon::category:
        polyline(s, {{12, 3.5}, {16.5, 10.5}, {7.5, 10.5}}, true);
        circle(s, 17, 17, 3.5);
        s.addRect(QRectF(4, 13.5, 7, 7));
        break;
    case Icon::route:
        circle(s, 6, 18, 2.2);
        circle(s, 18, 6, 2.2);
        s.moveTo(8.2, 18);
        s.lineTo(15, 18);
        s.cubicTo(18.5, 18, 18.5, 12, 15, 12);
        s.lineTo(9, 12);
        s.cubicTo(5.5, 12, 5.5, 6, 9, 6);
        s.lineTo(15.8, 6);
        break;
    case Icon::layers:
        polyline(s, {{12, 4}, {20.5, 8.5}, {12, 13}, {3.5, 8.5}}, true);
        polyline(s, {{3.5, 12.5}, {12, 17}, {20.5, 12.5}});
        polyline(s, {{3.5, 16}, {12, 20.5}, {20.5, 16}});
        break;
    case Icon::update:
        // arcMoveTo places the current point on the circle at 60 degrees, near (16.3, 4.6),
        // without drawing. The arc then covers 300 degrees and ends at (20.5, 12), and the
        // arrowhead sits at the start of the gap.
        s.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 60);
        s.arcTo(QRectF(3.5, 3.5, 17, 17), 60, 300);
        polyline(s, {{16.5, 3.2}, {16.3, 5.1}, {18.2, 5.5}});
        line(s, 12, 8, 12, 15.5);
        polyline(s, {{8.8, 12.5}, {12, 15.7}, {15.2, 12.5}});
        break;
    case Icon::systemUpdate:
        rrect(s, 6.5, 2.5, 11, 19, 2);
        line(s, 12, 7, 12, 14.5);
        polyline(s, {{9, 11.8}, {12, 14.8}, {15, 11.8}});
        break;
    case Icon::desktop:
        rrect(s, 3, 4, 18, 12.5, 2);
        line(s, 12, 16.5, 12, 20);
        line(s, 8, 20, 16, 20);
        break;
    case Icon::image:
        rrect(s, 4, 5, 16, 14, 2.5);
        polyline(s, {{4.5, 17}, {9.5, 12}, {13, 15.5}, {15.5, 13}, {19.5, 17}});
        circle(f, 15, 9.5, 1.6);
        break;
    case Icon::brokenImage:
        // The picture's frame split by a crack.
        polyline(s, {{11.5, 5}, {4, 5}, {4, 19}, {10.5, 19}});
        polyline(s, {{14.5, 5}, {20, 5}, {20, 19}, {13.5, 19}});
        polyline(s, {{13, 4}, {11, 9.5}, {14, 13}, {12, 20}});
        circle(f, 16.5, 9, 1.5);
        break;
    case Icon::videoCamera:
        rrect(s, 3.5, 7, 12, 10, 2);
        polyline(s, {{15.5, 11}, {20.5, 8}, {20.5, 16}, {15.5, 13}});
        break;
    case Icon::microphone:
        rrect(s, 9, 3.5, 6, 11, 3);
        s.moveTo(6, 11.5);
        // The positive sweep goes from nine o'clock underneath to three o'clock, so the holder
        // cups the microphone from below. Its lowest point, (12, 17.5), is where the stand begins.
        s.arcTo(QRectF(6, 5.5, 12, 12), 180, 180);
        line(s, 12, 17.5, 12, 20.5);
        break;
    case Icon::paperClip:
        // One unbroken stroke with three half turns. Each arcTo first draws a straight line from
        // the current point to the start of its arc, so the lineTo targets need not lie on the
        // arcs; the first arc, for example, begins near (8.6, 15.4) although the line before it
        // ends at (9, 14).
        s.moveTo(15.5, 7.5);
        s.lineTo(9, 14);
        s.arcTo(QRectF(8, 12, 4, 4), 225, 180);
        s.lineTo(17.5, 9.5);
        s.arcTo(QRectF(13, 3.5, 8, 8), 315, 180);
        s.lineTo(7, 12);
        s.arcTo(QRectF(3.5, 11, 10, 10), 135, 180);
        s.lineTo(17, 13.5);
        break;
    case Icon::placePin:
        s.moveTo(12, 21);
        s.cubicTo(7, 15.5, 5.5, 12.5, 5.5, 10);
        // The curve up from the tip ends at (5.5, 10), the left end of this half circle, and the
        // next curve leaves from its right end at (18.5, 10), so the head joins the sides without
        // a step.
        s.arcTo(QRectF(5.5, 3.5, 13, 13), 180, -180);
        s.cubicTo(18.5, 12.5, 17, 15.5, 12, 21);
        circle(s, 12, 10, 2.3);
        break;
    case Icon::smile:
        circle(s, 12, 12, 8.5);
        s.moveTo(8.5, 14);
        s.quadTo(12, 17.5, 15.5, 14);
        circle(f, 9.3, 10, 1.2);
        circle(f, 14.7, 10, 1.2);
        break;
    case Icon::priceTag:
        polyline(s, {{4, 4}, {11.5, 4}, {20, 12.5}, {12.5, 20}, {4, 11.5}}, true);
        circle(f, 8, 8, 1.4);
        break;
    case Icon::addBox:
        rrect(s, 4, 4, 16, 16, 2.5);
        line(s, 12, 8, 12, 16);
        line(s, 8, 12, 16, 12);
        break;
    case Icon::rule:
        polyline(s, {{4, 8}, {6, 10}, {9.5, 6}});
        line(s, 12, 8, 20, 8);
        polyline(s, {{4, 15}, {6, 17}, {9.5, 13}});
        line(s, 12, 15, 20, 15);
        break;
    case Icon::assignment:
        rrect(s, 5, 5, 14, 16, 2);
        rrect(s, 9, 3, 6, 4, 1);
        line(s, 8.5, 11, 15.5, 11);
        line(s, 8.5, 14.5, 15.5, 14.5);
        line(s, 8.5, 18, 12.5, 18);
        break;
    case Icon::menuBook:
        line(s, 12, 7, 12, 20);
        polyline(s, {{12, 7}, {8, 5}, {3.5, 5}, {3.5, 18}, {8, 18}, {12, 20}});
        polyline(s, {{12, 7}, {16, 5}, {20.5, 5}, {20.5, 18}, {16, 18}, {12, 20}});
        break;
    case Icon::editNote:
        line(s, 4, 7, 14, 7);
        line(s, 4, 11, 11, 11);
        line(s, 4, 15, 8, 15);
        polyline(s, {{11, 20}, {11, 17.5}, {17.5, 11}, {20, 13.5}, {13.5, 20}}, true);
        break;
    case Icon::science:
        polyline(s, {{9.5, 3.5}, {9.5, 9.5}, {4.5, 19}, {4.8, 20.2}, {19.2, 20.2}, {19.5, 19}, {14.5, 9.5}, {14.5, 3.5}});
        line(s, 8, 3.5, 16, 3.5);
        line(s, 7, 15, 17, 15);
        break;
    case Icon::link:
        // A radius of half the height makes each link a capsule. The two overlap between x 11 and
        // 13, which makes them look chained.
        rrect(s, 2.5, 8.5, 10.5, 7, 3.5);
        rrect(s, 11, 8.5, 10.5, 7, 3.5);
        break;
    case Icon::block:
        circle(s, 12, 12, 8.5);
        line(s, 6, 6, 18, 18);
        break;
    case Icon::webhook:
        circle(s, 12, 6.5, 2.5);
        circle(s, 6, 17, 2.5);
        circle(s, 18, 17, 2.5);
        line(s, 10.8, 8.7, 7.3, 14.8);
        line(s, 13.2, 8.7, 16.7, 14.8);
        line(s, 8.5, 17, 15.5, 17);
        break;
    case Icon::phoneToday:
        calendar(s);
        rrect(f, 13, 13, 4, 4, 1);
        break;
    case Icon::phoneTodayFilled: {
        // The hole is one unit larger each way than the solid day mark of phoneToday and has the
        // same centre, (15, 15), so the mark keeps its place when the tab becomes selected.
        QPainterPath hole;
        rrect(hole, 12.5, 12.5, 5, 5, 1);
        filledCalendar(s, f, hole);
        break;
    }
    case Icon::phoneForum:
        rrect(s, 3, 4, 13, 10, 2.5);
        polyline(s, {{6.5, 14}, {6.5, 17}, {9.5, 14}});
        // This line does more than draw the top edge: it leaves the current point at (19, 8), from
        // which rearBubble() rounds the corner to (21, 10). Another shape placed between the two
        // calls would move that starting point.
        line(s, 16, 8, 19, 8);
        rearBubble(s, 8, 2);
        s.quadTo(9.5, 17.5, 9.5, 16);
        break;
    case Icon::phoneForumFilled:
        rrect(f, 2, 3, 15, 12, 3);
        polyline(f, {{5.5, 14}, {5.5, 18.5}, {10, 14}}, true);
        // Sets the starting point that rearBubble() expects, on its top edge at y 8.5 and one
        // radius left of x 21.
        s.moveTo(18.5, 8.5);
        rearBubble(s, 8.5, 2.5);
        break;
    case Icon::phoneEventNote:
        calendar(s);
        line(s, 8, 13.5, 16, 13.5);
        line(s, 8, 16.5, 13, 16.5);
        break;
    case Icon::phoneEventNoteFilled: {
        // Everything gathered here is cut out of the page: two lines of text and a strip one unit
        // high across the full width. The strip takes the place of the stroked header line, which
        // would not be visible on a page of the same colour.
        QPainterPath lines;
        rrect(lines, 7, 12, 10, 2, 1);
        rrect(lines, 7, 15.5, 6, 2, 1);
        lines.addRect(QRectF(3, 9, 18, 1));
        filledCalendar(s, f, lines);
        break;
    }
    case Icon::phonePerson:
        // Gives the same outline as person() with cx 12, top 4 and scale 1, written out in full,
        // so a change to the helper does not reach this tab icon.
        circle(s, 12, 8, 4);
        s.moveTo(4.5, 20);
        s.cubicTo(4.5, 15.5, 8, 13.5, 12, 13.5);
        s.cubicTo(16, 13.5, 19.5, 15.5, 19.5, 20);
        break;
    case Icon::phonePersonFilled:
        // The head and the body are larger than in the outlined variant because fills get no pen
        // around them. The stroked head of radius 4 reaches 5 units from its centre, and this one
        // 4.8.
        circle(f, 12, 8, 4.8);
        f.moveTo(3.5, 21);
        f.cubicTo(3.5, 15.5, 7.5, 13, 12, 13);
        f.cubicTo(16.5, 13, 20.5, 15.5, 20.5, 21);
        f.closeSubpath();
        break;
    case Icon::key:
        circle(s, 7.5, 12, 4);
        line(s, 11.5, 12, 21, 12);
        line(s, 17.5, 12, 17.5, 15.5);
        line(s, 20.5, 12, 20.5, 14.5);
        break;
    case Icon::linkOff:
        polyline(s, {{9, 8.5}, {6, 8.5}, {2.5, 12}, {6, 15.5}, {9, 15.5}});
        polyline(s, {{15, 8.5}, {18, 8.5}, {21.5, 12}, {18, 15.5}, {15, 15.5}});
        line(s, 4, 4, 20, 20);
        break;
    case Icon::networkCheck:
        s.moveTo(3, 9.5);
        s.cubicTo(8, 4.5, 16, 4.5, 21, 9.5);
        s.moveTo(6.5, 13);
        s.cubicTo(9.5, 10.2, 14.5, 10.2, 17.5, 13);
        polyline(s, {{9, 17}, {11.5, 19.5}, {16, 15}});
        break;
    case Icon::personOff:
        person(s, 11, 4, 0.9);
        line(s, 3.5, 3.5, 20.5, 20.5);
        break;
    case Icon::groupAdd:
        person(s, 9, 5, 0.85);
        s.moveTo(15.5, 5.3);
        s.cubicTo(18.5, 5.6, 18.5, 10.4, 15.5, 10.7);
        line(s, 19, 14, 19, 20);
        line(s, 16, 17, 22, 17);
        break;
    }
}

// The drawing of a navigation entry, and whether its outline sits over a soft fill.
struct NavDrawing {
    Icon icon;
    // Set for variants that reuse the outline of their plain icon; a variant with a filled drawing
    // of its own, such as TodayFilled, leaves it off.
    bool soft = false;
};

// Maps each navigation entry to a drawing from shapes(). Several entries share one drawing, such
// as People with Groups, Chat with Quickreply and Settings with Tune, so changing that drawing
// changes all of its entries.
NavDrawing navDrawing(NavIcon icon)
{
    switch (icon) {
    case NavIcon::Dashboard: return {Icon::dashboard};
    case NavIcon::DashboardFilled: return {Icon::dashboard, true};
    case NavIcon::Forum: return {Icon::forum};
    case NavIcon::ForumFilled: return {Icon::forum, true};
    case NavIcon::People:
    case NavIcon::Groups: return {Icon::people};
    case NavIcon::PeopleFilled: return {Icon::people, true};
    case NavIcon::EventNote: return {Icon::eventNote};
    case NavIcon::EventNoteFilled: return {Icon::eventNote, true};
    case NavIcon::Badge: return {Icon::badge};
    case NavIcon::BadgeFilled: return {Icon::badge, true};
    case NavIcon::Stars: return {Icon::sparkle};
    case NavIcon::StarsFilled: return {Icon::sparkle, true};
    case NavIcon::Chat:
    case NavIcon::Quickreply: return {Icon::chatLines};
    case NavIcon::ChatFilled: return {Icon::chatLines, true};
    case NavIcon::Settings:
    case NavIcon::Tune: return {Icon::settings};
    case NavIcon::SettingsFilled: return {Icon::settings, true};
    case NavIcon::BarChart: return {Icon::barChart};
    case NavIcon::Bolt: return {Icon::bolt};
    case NavIcon::ContactCard: return {Icon::contactCard};
    case NavIcon::Campaign: return {Icon::megaphone};
    case NavIcon::CalendarMonth: return {Icon::calendarMonth};
    case NavIcon::ViewList: return {Icon::viewList};
    case NavIcon::Hourglass: return {Icon::hourglass};
    case NavIcon::PriceTag: return {Icon::priceTag};
    case NavIcon::AddBox: return {Icon::addBox};
    case NavIcon::Schedule: return {Icon::schedule};
    case NavIcon::Rule: return {Icon::rule};
    case NavIcon::Assignment: return {Icon::assignment};
    case NavIcon::NotificationsActive:
    case NavIcon::Notifications: return {Icon::bell};
    case NavIcon::MenuBook: return {Icon::menuBook};
    case NavIcon::HelpQuestion: return {Icon::help};
    case NavIcon::EditNote: return {Icon::editNote};
    case NavIcon::Science: return {Icon::science};
    case NavIcon::GridView: return {Icon::gridView};
    case NavIcon::Link: return {Icon::link};
    case NavIcon::Storefront: return {Icon::store};
    case NavIcon::Block: return {Icon::block};
    case NavIcon::ManageAccounts: return {Icon::manageAccounts};
    case NavIcon::Webhook: return {Icon::webhook};
    case NavIcon::Backup: return {Icon::backup};
    case NavIcon::Cloud: return {Icon::cloud};
    case NavIcon::Today: return {Icon::phoneToday};
    case NavIcon::TodayFilled: return {Icon::phoneTodayFilled};
    case NavIcon::Person: return {Icon::person};
    case NavIcon::PersonFilled: return {Icon::person, true};
    }
    // Reached only by a value that has no case above; it gets the dashboard drawing so that the
    // entry does not go without an icon.
    return {Icon::dashboard};
}

// The one painter: the soft fill (if any), the strokes, then the filled marks, on the square grid
// centred in `rect`.
void paintPaths(QPainter &painter, const QPainterPath &stroke, const QPainterPath &fill, const QPainterPath &soft,
                const QRectF &rect, const QColor &color)
{
    // Saved here and restored at the end, so the caller's pen, brush, transform and render hints
    // come back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, and the drawing is centred along the longer one. In a
    // rectangle of 32 by 20 at the origin the side is 20, the offset is (6, 0) and the scale 0.83,
    // so the 2-unit pen comes out 1.67 pixels wide.
    const qreal side = std::min(rect.width(), rect.height());
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // Painted before the strokes so that the outline lies over it in full colour. It reuses the
    // icon's colour at reduced alpha, which keeps the icon to one hue.
    if (!soft.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlphaFactor(color, kSoftFillAlpha));
        painter.drawPath(soft);
    }
    // The width is in grid units and grows with the painter's scale, so line weight and shape stay
    // in proportion at all sizes.
    painter.setPen(QPen(color, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    // The pen is switched off again, as the filled marks would otherwise become one unit larger on
    // each side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(fill);
    painter.restore();
}

// The engine behind the icons that lineIcon() and navIcon() return. It holds shapes and a rule for
// the colour, but no finished colour and no pixmap, so the same QIcon suits different sizes and
// follows the theme.
class LineIconEngine final : public PaintedIconEngine {
public:
    // The shapes never change, so their paths are built once here rather than at every paint.
    LineIconEngine(Icon icon, bool soft, std::optional<QColor> color, std::function<QColor()> colorFn = {})
        : m_color(color), m_colorFn(std::move(colorFn))
    {
        shapes(icon, m_stroke, m_fill);
        if (soft) {
            // The soft fill is the stroked outline itself, filled. Open outlines such as the
            // shoulders of a person are closed with a straight line when they are filled.
            m_soft = m_stroke;
            // A path fills by the odd-even rule unless told otherwise, and that leaves holes where
            // two parts overlap. On the badge the clip covers the card between y 7 and 8.5, and
            // with the winding rule that strip is filled too.
            m_soft.setFillRule(Qt::WindingFill);
        }
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The scheme is asked for at each paint, so an icon without a colour of its own takes on a
        // new theme the next time it is drawn.
        const ColorScheme &scheme = currentScheme();
        // The function wins over the fixed colour, and the theme's colour is used when neither was
        // given.
        QColor c = m_colorFn ? m_colorFn() : m_color.value_or(scheme.onSurfaceVariant);
        // Applies even to an icon with an explicit colour, so disabled icons look alike. Other
        // modes, and the on or off state, do not change the drawing.
        if (mode == QIcon::Disabled)
            c = withAlpha(scheme.onSurface, 0.38);
        paintPaths(*painter, m_stroke, m_fill, m_soft, QRectF(rect), c);
    }

    // QIcon calls this when it needs a copy of its own. The paths are copied, which is cheap
    // because QPainterPath shares its data, and are not built again.
    QIconEngine *clone() const override { return new LineIconEngine(*this); }
    // Names the kind of engine and is the same for all drawings and colours, so it can't tell two
    // icons apart.
    QString key() const override { return QStringLiteral("tovalia-line"); }

private:
    // Private because copies are meant to be made through clone(), which is what QIcon uses.
    LineIconEngine(const LineIconEngine &) = default;

    QPainterPath m_stroke;
    QPainterPath m_fill;
    QPainterPath m_soft;
    std::optional<QColor> m_color;
    // Called during painting, and kept by each copy of the icon, so whatever it refers to has to
    // live as long as the last copy.
    std::function<QColor()> m_colorFn;
};

} // namespace

// The QIcon takes ownership of the engine. Without a colour the icon follows the theme; with one,
// it keeps that colour until it is disabled.
QIcon lineIcon(Icon icon, std::optional<QColor> color) { return QIcon(new LineIconEngine(icon, false, color)); }

// For a colour that can change while the icon exists: the function is asked again at each paint.
// An empty function is allowed and leads to the theme's colour.
QIcon lineIcon(Icon icon, std::function<QColor()> color)
{
    return QIcon(new LineIconEngine(icon, false, std::nullopt, std::move(color)));
}

// Resolves the entry to a drawing first, then builds the same engine as lineIcon(), and is the one
// place here that can turn the soft fill on.
QIcon navIcon(NavIcon icon, std::optional<QColor> color)
{
    const NavDrawing d = navDrawing(icon);
    return QIcon(new LineIconEngine(d.icon, d.soft, color));
}

// Translates the tab's navigation icon into the phone's own drawing. The result differs from
// navIcon() for the same entry: EventNoteFilled is a solid page with its lines cut out here, but
// an outline over a soft fill there.
Icon phoneTabIcon(MobileTab tab, bool selected)
{
    const MobileTabInfo info = mobileTabInfo(tab);
    switch (selected ? info.selectedIcon : info.icon) {
    case NavIcon::Today: return Icon::phoneToday;
    case NavIcon::TodayFilled: return Icon::phoneTodayFilled;
    case NavIcon::Forum: return Icon::phoneForum;
    case NavIcon::ForumFilled: return Icon::phoneForumFilled;
    case NavIcon::EventNote: return Icon::phoneEventNote;
    case NavIcon::EventNoteFilled: return Icon::phoneEventNoteFilled;
    case NavIcon::Person: return Icon::phonePerson;
    case NavIcon::PersonFilled: return Icon::phonePersonFilled;
    // A tab whose icon has no phone drawing falls back to the calendar, still in the variant that
    // matches `selected`.
    default: return selected ? Icon::phoneTodayFilled : Icon::phoneToday;
    }
}

// Draws without a QIcon, for code that already has a painter and a colour. The paths are built at
// each call, and neither the theme nor a disabled state is taken into account: `color` is used as
// given.
void paintLineIcon(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color)
{
    // An empty rectangle has no area to draw in and would give a scale of zero or less.
    if (rect.isEmpty())
        return;
    QPainterPath s;
    QPainterPath f;
    shapes(icon, s, f);
    paintPaths(painter, s, f, QPainterPath(), rect, color);
}

// Works for a QIcon from whatever source by treating it as a stencil: the icon is rendered to an
// image, its colours are replaced by `color`, and the image is drawn into `rect`. Only the alpha
// survives, so an icon of several colours becomes one flat shape, and an opaque picture a plain
// block.
void paintIcon(QPainter &painter, const QIcon &icon, const QRectF &rect, const QColor &color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    // Rendering at the device's resolution keeps the icon sharp on dense screens. A side of 17.28
    // at a ratio of 2 becomes 34.56 and is rounded to 35 pixels.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize px = (rect.size() * dpr).toSize();
    // The size is already in device pixels, so the ratio passed along is 1; giving the screen's
    // ratio here would count it twice.
    QPixmap pm = icon.pixmap(px, 1.0);
    if (pm.isNull())
        return;
    // The tinting needs an alpha channel and a format that QPainter can draw on, and a pixmap need
    // not have the first.
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends this painter before the image is drawn, since an image should not be read
        // while a painter is still active on it.
        QPainter tint(&img);
        // With SourceIn the new colour is weighted by the alpha already in the image: clear pixels
        // stay clear and smooth edges stay smooth.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(img.rect(), color);
    }
    painter.save();
    // The image seldom matches the target exactly, because its size was rounded and an icon may
    // supply a smaller pixmap than requested, so it is scaled smoothly to fill `rect`.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, img);
    painter.restore();
}

// The plain request is the scaled one at a ratio of 1, so both kinds of pixmap come from the same
// code.
QPixmap PaintedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

// Renders through the paint() of the derived engine, so a subclass has to supply the drawing only
// once. Nothing is cached here, and each call paints with the colours in force at that moment.
QPixmap PaintedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // `size` is multiplied by `scale` to get real pixels: 24 by 24 at 1.5 gives 36 by 36.
    QPixmap pm((QSizeF(size) * scale).toSize());
    // A new pixmap has undefined contents, so without this the area around the drawing could show
    // garbage.
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), pm.size()), mode, state);
    }
    // Set only after painting. Until then one painter unit is one pixel and the rectangle above
    // covers the whole pixmap; with the ratio set earlier the drawing would run past the edge.
    // Afterwards the 36-pixel example counts as 24 units wide again.
    pm.setDevicePixelRatio(scale);
    return pm;
}

// Vector drawings can be made at whatever size is requested, so the requested size is returned as
// it is.
QSize PaintedIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State) { return size; }

} // namespace tovalia

/*
 * Builds the shell and navigation icons from vector shapes. shellShapes and navShapes pick a
 * function for an enum value, and that function adds lines to a stroke path and solid parts to a
 * fill path, in units of a 24 by 24 grid with y growing downward. ShapeIconEngine runs it once,
 * keeps the paths, and at each paint scales them to the target and picks the colour. One icon
 * therefore fits different sizes, and follows the theme when it has no fixed colour. The functions
 * at the end wrap such an engine in a QIcon.
 */
#include "widgets/sidebar_icons.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace tovalia {

namespace {

using Shapes = std::function<void(QPainterPath &stroke, QPainterPath &fill)>;

void rrect(QPainterPath &p, qreal x, qreal y, qreal w, qreal h, qreal r) { p.addRoundedRect(QRectF(x, y, w, h), r, r); }

// Adds a head and an open shoulder curve, 16 * k high and 14 * k wide, with top as the upper edge
// of the head. With cx 12, top 4 and k 1 the head is centred at (12, 8) with radius 4, and the
// shoulders run from (5, 20) over (12, 13.5) to (19, 20).
void person(QPainterPath &s, qreal cx, qreal top, qreal k)
{
    addIconCircle(s, cx, top + 4 * k, 4 * k);
    s.moveTo(cx - 7 * k, top + 16 * k);
    s.cubicTo(cx - 7 * k, top + 11.5 * k, cx - 4 * k, top + 9.5 * k, cx, top + 9.5 * k);
    s.cubicTo(cx + 4 * k, top + 9.5 * k, cx + 7 * k, top + 11.5 * k, cx + 7 * k, top + 16 * k);
}

// The walls stand one unit inside the awning's ends. The door is 6 high from 13.5, so it ends on
// the floor line at 19.5.
void storefront(QPainterPath &s)
{
    addIconPolyline(s, {{4, 9}, {5.5, 4.5}, {18.5, 4.5}, {20, 9}});
    addIconLine(s, 4, 9, 20, 9);
    s.moveTo(5, 9);
    s.lineTo(5, 19.5);
    s.lineTo(19, 19.5);
    s.lineTo(19, 9);
    rrect(s, 9.5, 13.5, 5, 6, 0.5);
}

void gear(QPainterPath &s)
{
    addIconCircle(s, 12, 12, 3);
    addIconCircle(s, 12, 12, 7);
    for (int i = 0; i < 8; ++i) {
        // Eight teeth at steps of 45 degrees, each from the rim at radius 7 out to 9.3. The first
        // runs from (19, 12) to (21.3, 12), which still fits the grid.
        const qreal a = i * M_PI / 4;
        addIconLine(s, 12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.3 * std::cos(a), 12 + 9.3 * std::sin(a));
    }
}

// The tail hangs 3.5 below the given height, so callers must leave room for it. A bubble at (3.5,
// 4) sized 12 by 8.5 has its tail tip at (5.5, 16).
void bubble(QPainterPath &s, qreal x, qreal y, qreal w, qreal h)
{
    rrect(s, x, y, w, h, 3);
    addIconPolyline(s, {{x + 3, y + h}, {x + 2, y + h + 3.5}, {x + 7, y + h}});
}

void chevron(QPainterPath &s, qreal cx, bool right)
{
    // The sign of d mirrors the shape. Around cx 12 a right chevron goes (9, 6), (15, 12), (9,
    // 18), and a left one swaps 9 and 15.
    const qreal d = right ? 3 : -3;
    addIconPolyline(s, {{cx - d, 6}, {cx + d, 12}, {cx - d, 18}});
}

// Returns the drawing function for an icon, or an empty one for a value that matches no case. The
// function only appends to the two paths, so another icon can reuse it. With no default label, a
// compiler that checks enum switches can point out an icon that has no shape.
Shapes shellShapes(ShellIcon icon)
{
    switch (icon) {
    case ShellIcon::search:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCircle(s, 10.5, 10.5, 6.5);
            // The handle starts about 7.1 units from the lens centre, just outside the radius of
            // 6.5.
            addIconLine(s, 15.5, 15.5, 20, 20);
        };
    case ShellIcon::searchOff:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCircle(s, 10.5, 10.5, 6.5);
            addIconLine(s, 15.5, 15.5, 20, 20);
            // The cross runs from 8 to 13 both ways, which centres it on the lens at 10.5.
            addIconLine(s, 8, 8, 13, 13);
            addIconLine(s, 13, 8, 8, 13);
        };
    case ShellIcon::doubleChevronLeft:
        return [](QPainterPath &s, QPainterPath &) {
            // Each chevron is 6 wide, so centres 9 and 15 make them span 6 to 12 and 12 to 18
            // without overlapping.
            chevron(s, 9, false);
            chevron(s, 15, false);
        };
    case ShellIcon::doubleChevronRight:
        return [](QPainterPath &s, QPainterPath &) {
            chevron(s, 9, true);
            chevron(s, 15, true);
        };
    case ShellIcon::unfold:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{8, 9.5}, {12, 5.5}, {16, 9.5}});
            addIconPolyline(s, {{8, 14.5}, {12, 18.5}, {16, 14.5}});
        };
    case ShellIcon::chevronLeft:
        return [](QPainterPath &s, QPainterPath &) { chevron(s, 12, false); };
    case ShellIcon::chevronRight:
        return [](QPainterPath &s, QPainterPath &) { chevron(s, 12, true); };
    case ShellIcon::person:
        return [](QPainterPath &s, QPainterPath &) { person(s, 12, 4, 1.0); };
    case ShellIcon::refresh:
        return [](QPainterPath &s, QPainterPath &) {
            // arcMoveTo goes to the start of the arc first; otherwise arcTo would draw a line to
            // it from the current point. Qt counts angles anticlockwise from three o'clock, so 300
            // degrees from 60 ends at three o'clock and leaves a gap of 60 degrees. The arrow head
            // sits at the 60 degree end, near (15.5, 5.9).
            s.arcMoveTo(QRectF(5, 5, 14, 14), 60);
            s.arcTo(QRectF(5, 5, 14, 14), 60, 300);
            addIconPolyline(s, {{15, 3.5}, {15.6, 6.4}, {12.6, 7.3}});
        };
    case ShellIcon::logout:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{13, 4.5}, {6, 4.5}, {6, 19.5}, {13, 19.5}});
            addIconLine(s, 10.5, 12, 20, 12);
            addIconPolyline(s, {{16.5, 8.5}, {20, 12}, {16.5, 15.5}});
        };
    case ShellIcon::storefront:
        return [](QPainterPath &s, QPainterPath &) { storefront(s); };
    case ShellIcon::group:
        return [](QPainterPath &s, QPainterPath &) {
            // A factor of 0.85 gives a head radius of 3.4 and shoulders ending at 18.6. The partly
            // hidden second person below uses the same radius and the same base.
            person(s, 9, 5, 0.85);
            s.moveTo(15, 5.3);
            // arcTo first joins (15, 5.3) to the arc's top at (16.4, 5.3). The negative sweep then
            // runs clockwise down the right side to (16.4, 12.1), so only the outer half of the
            // second head is drawn.
            s.arcTo(QRectF(13, 5.3, 6.8, 6.8), 90, -180);
            s.moveTo(17, 14);
            s.cubicTo(19.5, 14.5, 21, 16, 21, 18.6);
        };
    case ShellIcon::add:
        return [](QPainterPath &s, QPainterPath &) {
            addIconLine(s, 12, 5, 12, 19);
            addIconLine(s, 5, 12, 19, 12);
        };
    case ShellIcon::check:
        return [](QPainterPath &s, QPainterPath &) { addIconPolyline(s, {{5, 12.5}, {10, 17.5}, {19, 7}}); };
    case ShellIcon::addBusiness:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{3.5, 9}, {5, 4.5}, {16, 4.5}, {17.5, 9}});
            addIconLine(s, 3.5, 9, 17.5, 9);
            // The floor stops at 12.5 and the right wall at 12, which leaves the lower right
            // corner free for the plus centred at (18.5, 17.5).
            addIconPolyline(s, {{4.5, 9}, {4.5, 19.5}, {12.5, 19.5}});
            addIconLine(s, 16.5, 9, 16.5, 12);
            addIconLine(s, 18.5, 14, 18.5, 21);
            addIconLine(s, 15, 17.5, 22, 17.5);
        };
    case ShellIcon::route:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCircle(s, 6, 18, 2.2);
            addIconCircle(s, 18, 6, 2.2);
            // The path starts and ends on the rims of the two circles: 6 + 2.2 is 8.2, and 18 -
            // 2.2 is 15.8.
            s.moveTo(8.2, 18);
            s.lineTo(15, 18);
            s.cubicTo(18.5, 18, 18.5, 12, 15, 12);
            s.lineTo(9, 12);
            s.cubicTo(5.5, 12, 5.5, 6, 9, 6);
            s.lineTo(15.8, 6);
        };
    case ShellIcon::layers:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{12, 4}, {20.5, 8.5}, {12, 13}, {3.5, 8.5}}, true);
            // Only the front edges of the two lower sheets are drawn, since the sheet above covers
            // the rest.
            addIconPolyline(s, {{3.5, 12.5}, {12, 17}, {20.5, 12.5}});
            addIconPolyline(s, {{3.5, 16}, {12, 20.5}, {20.5, 16}});
        };
    case ShellIcon::cloud:
        return [](QPainterPath &s, QPainterPath &) {
            s.moveTo(7, 18.5);
            s.cubicTo(3.5, 18.5, 3, 13.5, 6.5, 12.8);
            s.cubicTo(6.8, 8.5, 12.5, 7, 14.6, 10.3);
            s.cubicTo(18, 9.5, 20.8, 12.5, 19.8, 15.5);
            s.cubicTo(19.3, 17.5, 18, 18.5, 16.5, 18.5);
            // The curves run from (7, 18.5) round to (16.5, 18.5), and closing the subpath draws
            // the flat base between them.
            s.closeSubpath();
        };
    case ShellIcon::tab:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 3.5, 5, 17, 14, 2);
            addIconPolyline(s, {{3.5, 9.5}, {11, 9.5}, {11, 5}});
        };
    case ShellIcon::info:
        return [](QPainterPath &s, QPainterPath &f) {
            addIconCircle(s, 12, 12, 9);
            addIconLine(s, 12, 11, 12, 16.5);
            // The dot goes into the fill path so that it is solid; in the stroke path it would be
            // a small ring.
            addIconCircle(f, 12, 7.8, 1.15);
        };
    case ShellIcon::keyboardReturn:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{19, 5.5}, {19, 14}, {5.5, 14}});
            addIconPolyline(s, {{9.5, 10}, {5.5, 14}, {9.5, 18}});
        };
    case ShellIcon::swap:
        return [](QPainterPath &s, QPainterPath &) {
            addIconLine(s, 4.5, 8.5, 19, 8.5);
            addIconPolyline(s, {{15.5, 5}, {19, 8.5}, {15.5, 12}});
            // The lower arrow is the upper one turned half round about (12, 12), so a change to
            // one needs the matching change to the other.
            addIconLine(s, 19.5, 15.5, 5, 15.5);
            addIconPolyline(s, {{8.5, 12}, {5, 15.5}, {8.5, 19}});
        };
    case ShellIcon::systemUpdate:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 6.5, 2.5, 11, 19, 2);
            addIconLine(s, 12, 7, 12, 14.5);
            addIconPolyline(s, {{9, 11.8}, {12, 14.8}, {15, 11.8}});
        };
    case ShellIcon::arrowForward:
        return [](QPainterPath &s, QPainterPath &) {
            addIconLine(s, 4.5, 12, 19, 12);
            addIconPolyline(s, {{13, 6}, {19, 12}, {13, 18}});
        };
    }
    // The engine's constructor tests for this empty function, and such an icon draws nothing.
    return {};
}

// Works like shellShapes. A filled variant shares its case with the plain icon because both have
// the same paths; isFilledVariant decides separately whether the outline also gets a fill.
Shapes navShapes(NavIcon icon)
{
    switch (icon) {
    case NavIcon::Dashboard:
    case NavIcon::DashboardFilled:
        return [](QPainterPath &s, QPainterPath &) {
            // Two columns, 4 to 11 and 13 to 20, each split differently but with the same gap of
            // 2. The left one has heights 9 and 5, the right one 5 and 9.
            rrect(s, 4, 4, 7, 9, 1.5);
            rrect(s, 13, 4, 7, 5, 1.5);
            rrect(s, 13, 11, 7, 9, 1.5);
            rrect(s, 4, 15, 7, 5, 1.5);
        };
    case NavIcon::Forum:
    case NavIcon::ForumFilled:
        return [](QPainterPath &s, QPainterPath &) {
            bubble(s, 3.5, 4, 12, 8.5);
            // The rear bubble is an open line. It starts right of the front bubble, whose edge is
            // at 15.5, and stops at (9, 15) below its body, so the two outlines do not cross.
            s.moveTo(18, 8);
            s.lineTo(20.5, 8);
            s.lineTo(20.5, 19.5);
            s.lineTo(17.5, 17);
            s.lineTo(9, 17);
            s.lineTo(9, 15);
        };
    case NavIcon::People:
    case NavIcon::PeopleFilled:
    case NavIcon::Groups:
        return shellShapes(ShellIcon::group);
    case NavIcon::EventNote:
    case NavIcon::EventNoteFilled:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCalendar(s);
            addIconLine(s, 7.5, 13.5, 16.5, 13.5);
            addIconLine(s, 7.5, 16.5, 13, 16.5);
        };
    case NavIcon::Badge:
    case NavIcon::BadgeFilled:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 3.5, 7, 17, 13, 2);
            rrect(s, 9.5, 3.5, 5, 5, 1);
            addIconCircle(s, 9, 13, 1.8);
            addIconLine(s, 13.5, 12, 17, 12);
            addIconLine(s, 13.5, 15.5, 16, 15.5);
        };
    case NavIcon::Stars:
    case NavIcon::StarsFilled:
        return [](QPainterPath &, QPainterPath &f) {
            // Both sparkles are solid and the stroke path stays empty, so the soft fill of the
            // filled variant has no outline to work on.
            addIconSparkle(f, 10.5, 13, 8);
            addIconSparkle(f, 18.5, 5.5, 3.2);
        };
    case NavIcon::Chat:
    case NavIcon::ChatFilled:
    case NavIcon::Quickreply:
        return [](QPainterPath &s, QPainterPath &) {
            bubble(s, 3.5, 4.5, 17, 12);
            addIconLine(s, 7.5, 9, 16.5, 9);
            addIconLine(s, 7.5, 12.5, 13, 12.5);
        };
    case NavIcon::Settings:
    case NavIcon::SettingsFilled:
    case NavIcon::Tune:
        return [](QPainterPath &s, QPainterPath &) { gear(s); };
    case NavIcon::BarChart:
        return [](QPainterPath &s, QPainterPath &) {
            // The bars share the base at y 19 and grow upward, so a smaller end value means a
            // taller bar: heights 7, 14 and 10.
            addIconLine(s, 6, 19, 6, 12);
            addIconLine(s, 12, 19, 12, 5);
            addIconLine(s, 18, 19, 18, 9);
        };
    case NavIcon::Bolt:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{13.5, 3}, {6, 13.5}, {11.5, 13.5}, {10.5, 21}, {18, 10.5}, {12.5, 10.5}}, true);
        };
    case NavIcon::ContactCard:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 3.5, 5, 17, 14, 2);
            addIconCircle(s, 9, 10.5, 2);
            s.moveTo(5.8, 16);
            s.cubicTo(6.5, 13.5, 11.5, 13.5, 12.2, 16);
            addIconLine(s, 14.5, 10, 17.5, 10);
            addIconLine(s, 14.5, 13.5, 17.5, 13.5);
        };
    case NavIcon::Campaign:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{4, 9.5}, {9, 9.5}, {16, 5}, {16, 19}, {9, 14.5}, {4, 14.5}}, true);
            addIconLine(s, 19, 10, 19, 14);
            addIconLine(s, 7, 14.5, 8.5, 19.5);
        };
    case NavIcon::CalendarMonth:
        return [](QPainterPath &s, QPainterPath &f) {
            addIconCalendar(s);
            // Six day dots, with x at 8, 12 and 16 and y at 13.5 and 17.
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    addIconCircle(f, 8 + 4 * c, 13.5 + 3.5 * r, 1);
        };
    case NavIcon::ViewList:
        return [](QPainterPath &s, QPainterPath &f) {
            // Three rows at y 7, 12 and 17, each a solid dot with a line beside it.
            for (int i = 0; i < 3; ++i) {
                addIconCircle(f, 5.5, 7 + 5 * i, 1.2);
                addIconLine(s, 9, 7 + 5 * i, 19.5, 7 + 5 * i);
            }
        };
    case NavIcon::Hourglass:
        return [](QPainterPath &s, QPainterPath &) {
            addIconLine(s, 6, 3.5, 18, 3.5);
            addIconLine(s, 6, 20.5, 18, 20.5);
            // Both glass halves meet at (12, 12), so the neck stays closed only if that point is
            // the same in both lines.
            addIconPolyline(s, {{7.5, 3.5}, {7.5, 7}, {12, 12}, {16.5, 7}, {16.5, 3.5}});
            addIconPolyline(s, {{7.5, 20.5}, {7.5, 17}, {12, 12}, {16.5, 17}, {16.5, 20.5}});
        };
    case NavIcon::PriceTag:
        return [](QPainterPath &s, QPainterPath &f) {
            addIconPolyline(s, {{4, 4}, {11.5, 4}, {20, 12.5}, {12.5, 20}, {4, 11.5}}, true);
            addIconCircle(f, 8, 8, 1.4);
        };
    case NavIcon::AddBox:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 4, 4, 16, 16, 2.5);
            addIconLine(s, 12, 8, 12, 16);
            addIconLine(s, 8, 12, 16, 12);
        };
    case NavIcon::Schedule:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCircle(s, 12, 12, 8.5);
            addIconPolyline(s, {{12, 7}, {12, 12}, {15.5, 14}});
        };
    case NavIcon::Rule:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{4, 8}, {6, 10}, {9.5, 6}});
            addIconLine(s, 12, 8, 20, 8);
            addIconPolyline(s, {{4, 15}, {6, 17}, {9.5, 13}});
            addIconLine(s, 12, 15, 20, 15);
        };
    case NavIcon::Assignment:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 5, 5, 14, 16, 2);
            rrect(s, 9, 3, 6, 4, 1);
            addIconLine(s, 8.5, 11, 15.5, 11);
            addIconLine(s, 8.5, 14.5, 15.5, 14.5);
            addIconLine(s, 8.5, 18, 12.5, 18);
        };
    case NavIcon::NotificationsActive:
    case NavIcon::Notifications:
        return [](QPainterPath &s, QPainterPath &) {
            s.moveTo(6, 17);
            s.lineTo(6, 11);
            s.cubicTo(6, 7.5, 8.7, 5, 12, 5);
            s.cubicTo(15.3, 5, 18, 7.5, 18, 11);
            s.lineTo(18, 17);
            addIconLine(s, 4.5, 17, 19.5, 17);
            addIconLine(s, 10.5, 20, 13.5, 20);
        };
    case NavIcon::MenuBook:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(s, {{12, 7}, {12, 20}});
            addIconPolyline(s, {{12, 7}, {8, 5}, {3.5, 5}, {3.5, 18}, {8, 18}, {12, 20}});
            addIconPolyline(s, {{12, 7}, {16, 5}, {20.5, 5}, {20.5, 18}, {16, 18}, {12, 20}});
        };
    case NavIcon::HelpQuestion:
        return [](QPainterPath &s, QPainterPath &f) {
            addIconCircle(s, 12, 12, 9);
            s.moveTo(9.6, 9.6);
            // The first curve forms the arch of the question mark, the second bends back to the
            // middle and ends at 13.8, above the solid dot at 17.
            s.cubicTo(9.6, 6.6, 14.4, 6.6, 14.4, 9.6);
            s.cubicTo(14.4, 11.6, 12, 11.6, 12, 13.8);
            addIconCircle(f, 12, 17, 1.15);
        };
    case NavIcon::EditNote:
        return [](QPainterPath &s, QPainterPath &) {
            addIconLine(s, 4, 7, 14, 7);
            addIconLine(s, 4, 11, 11, 11);
            addIconLine(s, 4, 15, 8, 15);
            addIconPolyline(s, {{11, 20}, {11, 17.5}, {17.5, 11}, {20, 13.5}, {13.5, 20}}, true);
        };
    case NavIcon::Science:
        return [](QPainterPath &s, QPainterPath &) {
            addIconPolyline(
                s, {{9.5, 3.5}, {9.5, 9.5}, {4.5, 19}, {4.8, 20.2}, {19.2, 20.2}, {19.5, 19}, {14.5, 9.5}, {14.5, 3.5}});
            addIconLine(s, 8, 3.5, 16, 3.5);
            addIconLine(s, 7, 15, 17, 15);
        };
    case NavIcon::GridView:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 4, 4, 7, 7, 1.5);
            rrect(s, 13, 4, 7, 7, 1.5);
            rrect(s, 4, 13, 7, 7, 1.5);
            rrect(s, 13, 13, 7, 7, 1.5);
        };
    case NavIcon::Link:
        return [](QPainterPath &s, QPainterPath &) {
            // A radius of 3.5 is half the height of 7, which makes the ends round. The links
            // overlap between x 11 and 13 and so look joined.
            rrect(s, 2.5, 8.5, 10.5, 7, 3.5);
            rrect(s, 11, 8.5, 10.5, 7, 3.5);
        };
    case NavIcon::Storefront:
        return [](QPainterPath &s, QPainterPath &) { storefront(s); };
    case NavIcon::Block:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCircle(s, 12, 12, 8.5);
            // The ends lie about 8.5 units from the centre, so the bar meets the ring without
            // sticking out.
            addIconLine(s, 6, 6, 18, 18);
        };
    case NavIcon::ManageAccounts:
        return [](QPainterPath &s, QPainterPath &) {
            person(s, 10, 4, 0.9);
            addIconCircle(s, 18, 17, 2.4);
        };
    case NavIcon::Webhook:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCircle(s, 12, 6.5, 2.5);
            addIconCircle(s, 6, 17, 2.5);
            addIconCircle(s, 18, 17, 2.5);
            // The three lines stop close to the circles' rims instead of running to their centres,
            // which keeps the rings empty.
            addIconLine(s, 10.8, 8.7, 7.3, 14.8);
            addIconLine(s, 13.2, 8.7, 16.7, 14.8);
            addIconLine(s, 8.5, 17, 15.5, 17);
        };
    case NavIcon::Backup:
        return [](QPainterPath &s, QPainterPath &) {
            // The cloud is drawn into scratch paths and only its outline is taken over. Its
            // function puts nothing into the fill path, so dropping f loses nothing.
            s.addPath([] {
                QPainterPath c, f;
                shellShapes(ShellIcon::cloud)(c, f);
                return c;
            }());
            addIconLine(s, 12, 17.5, 12, 12);
            addIconPolyline(s, {{9.8, 14}, {12, 11.8}, {14.2, 14}});
        };
    case NavIcon::Cloud:
        return shellShapes(ShellIcon::cloud);
    case NavIcon::Today:
    case NavIcon::TodayFilled:
        return [](QPainterPath &s, QPainterPath &) {
            addIconCalendar(s);
            rrect(s, 7.5, 13, 4, 4, 1);
        };
    case NavIcon::Person:
    case NavIcon::PersonFilled:
        return shellShapes(ShellIcon::person);
    }
    return {};
}

// The filled variants of the group and tab icons draw their outline with a fill.
bool isFilledVariant(NavIcon icon)
{
    // A new filled icon must be listed here as well as in navShapes. If it is missing here it
    // falls to the default and looks like the plain one.
    switch (icon) {
    case NavIcon::DashboardFilled:
    case NavIcon::ForumFilled:
    case NavIcon::PeopleFilled:
    case NavIcon::EventNoteFilled:
    case NavIcon::BadgeFilled:
    case NavIcon::StarsFilled:
    case NavIcon::ChatFilled:
    case NavIcon::SettingsFilled:
    case NavIcon::TodayFilled:
    case NavIcon::PersonFilled:
        return true;
    default:
        return false;
    }
}

// Icon engine that holds an icon's finished paths and paints them at the requested size. The paths
// stay fixed after construction, while the colour is worked out at each paint. QIcon copies it
// through clone().
class ShapeIconEngine final : public PaintedIconEngine {
public:
    // The shapes never change, so their paths are built once here rather than at every paint.
    ShapeIconEngine(const Shapes &shapes, bool filled, std::optional<QColor> color, std::function<QColor()> colorFn = {})
        : m_filled(filled), m_color(color), m_colorFn(std::move(colorFn))
    {
        // Calling an empty std::function would throw, so an icon without shapes just keeps empty
        // paths.
        if (shapes)
            shapes(m_stroke, m_fill);
        if (m_filled) {
            m_filledOutline = m_stroke;
            // The default odd-even rule leaves holes where parts of the outline nest, such as the
            // hub circle inside the gear's ring. The winding rule fills nested parts that run in
            // the same direction. It is set on a copy, so m_stroke keeps its own rule.
            m_filledOutline.setFillRule(Qt::WindingFill);
        }
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &scheme = currentScheme();
        // A colour function wins over a fixed colour, and the theme's colour is the last choice.
        // Asking here rather than in the constructor lets a repaint pick up a new theme.
        QColor c = m_colorFn ? m_colorFn() : m_color.value_or(scheme.onSurfaceVariant);
        // The disabled look replaces whichever colour was chosen, including one the caller gave.
        if (mode == QIcon::Disabled)
            c = withAlpha(scheme.onSurface, 0.38);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The shorter edge sets the size, so a wide or tall rect gets a centred, undistorted icon.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2);
        // Maps the 24 unit grid to the square: at a side of 48 the factor is 2, and a point at 12
        // lands 24 px in.
        painter->scale(side / 24.0, side / 24.0);
        if (m_filled) {
            QColor soft = c;
            // Multiplying keeps a translucent colour in proportion: alpha 0.5 becomes 0.175. The
            // fill is drawn first so that the full-strength lines lie on top of it.
            soft.setAlphaF(c.alphaF() * 0.35);
            painter->setPen(Qt::NoPen);
            painter->setBrush(soft);
            painter->drawPath(m_filledOutline);
        }
        drawIconPaths(*painter, m_stroke, m_fill, c);
        painter->restore();
    }

    // QIcon owns the engine it gets from clone(). The copy takes over the built paths and the
    // colour source, so the shape functions do not run again.
    QIconEngine *clone() const override { return new ShapeIconEngine(*this); }
    QString key() const override { return QStringLiteral("tovalia-shell"); }

private:
    // Private because only clone() needs to copy an engine.
    ShapeIconEngine(const ShapeIconEngine &) = default;

    QPainterPath m_stroke;
    QPainterPath m_fill;
    // Stays empty unless m_filled is set, and is painted only then.
    QPainterPath m_filledOutline;
    bool m_filled;
    std::optional<QColor> m_color;
    std::function<QColor()> m_colorFn;
};

} // namespace

QIcon shellIcon(ShellIcon icon, std::optional<QColor> color)
{
    // The QIcon takes ownership of the engine. Without a colour the icon uses the theme's at each
    // paint.
    return QIcon(new ShapeIconEngine(shellShapes(icon), false, color));
}

// The function is called at each paint for as long as the icon or a copy of it lives, so whatever
// it refers to must live that long too. An empty function falls back to the theme's colour.
QIcon shellIcon(ShellIcon icon, std::function<QColor()> color)
{
    return QIcon(new ShapeIconEngine(shellShapes(icon), false, std::nullopt, std::move(color)));
}

QIcon navIcon(NavIcon icon, std::optional<QColor> color)
{
    return QIcon(new ShapeIconEngine(navShapes(icon), isFilledVariant(icon), color));
}

} // namespace tovalia

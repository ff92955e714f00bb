/*
 * Draws the phone tab icons and the desktop icon as vector paths, and maps navigation icons and
 * tabs to them. `paintMobileIcon` lets `shapes` fill two empty paths, one to be stroked and one to
 * be filled, and passes both to the kit's painter with the target rectangle and colour. As an icon
 * has a single colour, details inside a filled calendar are holes cut from it rather than shapes
 * laid on top.
 */
#include "widgets/common/mobile_icons.h"

#include "widgets/common/kit_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tovalia {

namespace {

// The filled calendar page of the selected tab icons, less `cutOut`, with its two rings stroked.
void filledCalendar(QPainterPath &s, QPainterPath &f, const QPainterPath &cutOut)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 4.5, 18, 16.5), 3, 3);
    // Replaces whatever `f` held, so other fills must be added after this call. The rings go to
    // `s` and run from 2.8 to 6, across the page's top edge at 4.5.
    f = body.subtracted(cutOut);
    addIconLine(s, 8.5, 2.8, 8.5, 6);
    addIconLine(s, 15.5, 2.8, 15.5, 6);
}

// The rear bubble of the forum icons, on from its top edge at `top`: the rounded corner of
// `radius`, the right side, the tail and the bottom edge.
void rearBubble(QPainterPath &s, qreal top, qreal radius)
{
    // Needs the current point of `s` to be on the top edge where the corner starts, at x 21 less
    // `radius`. It leaves the point at (11, 17.5), from where the caller can draw on.
    s.quadTo(21, top, 21, top + radius);
    s.lineTo(21, 20);
    s.lineTo(18, 17.5);
    s.lineTo(11, 17.5);
}

// Strokes (2 units, round) and fills of an icon on the 24-unit grid.
void shapes(MobileIcon icon, QPainterPath &s, QPainterPath &f)
{
    // There is no default case, so a compiler can warn about an icon added to the enum but not
    // drawn here; such an icon would leave both paths empty.
    switch (icon) {
    case MobileIcon::today:
        addIconCalendar(s);
        f.addRoundedRect(QRectF(13, 13, 4, 4), 1, 1);
        break;
    case MobileIcon::todayFilled: {
        QPainterPath hole;
        // Centred on (15, 15) like the 4-unit square of the outlined icon, but 5 wide.
        hole.addRoundedRect(QRectF(12.5, 12.5, 5, 5), 1, 1);
        filledCalendar(s, f, hole);
        break;
    }
    case MobileIcon::forum:
        s.addRoundedRect(QRectF(3, 4, 13, 10), 2.5, 2.5);
        addIconPolyline(s, {{6.5, 14}, {6.5, 17}, {9.5, 14}});
        // Stops at 19, two units short of the right side at 21, which is the room the corner of
        // radius 2 needs.
        addIconLine(s, 16, 8, 19, 8);
        rearBubble(s, 8, 2);
        s.quadTo(9.5, 17.5, 9.5, 16);
        break;
    case MobileIcon::forumFilled: {
        f.addRoundedRect(QRectF(2, 3, 15, 12), 3, 3);
        f.moveTo(5.5, 14);
        f.lineTo(5.5, 18.5);
        f.lineTo(10, 14);
        f.closeSubpath();
        // Starts right at the corner, 21 less 2.5. The filled front bubble reaches x 17, so the
        // rear one needs no top edge of its own.
        s.moveTo(18.5, 8.5);
        rearBubble(s, 8.5, 2.5);
        break;
    }
    case MobileIcon::eventNote:
        addIconCalendar(s);
        addIconLine(s, 8, 13.5, 16, 13.5);
        addIconLine(s, 8, 16.5, 13, 16.5);
        break;
    case MobileIcon::eventNoteFilled: {
        QPainterPath lines;
        lines.addRoundedRect(QRectF(7, 12, 10, 2), 1, 1);
        lines.addRoundedRect(QRectF(7, 15.5, 6, 2), 1, 1);
        // Spans the full page width from 3 to 21, so it separates a header strip from the rest of
        // the page.
        lines.addRect(QRectF(3, 9, 18, 1));
        filledCalendar(s, f, lines);
        break;
    }
    case MobileIcon::person:
        s.addEllipse(QPointF(12, 8), 4, 4);
        s.moveTo(4.5, 20);
        s.cubicTo(4.5, 15.5, 8, 13.5, 12, 13.5);
        s.cubicTo(16, 13.5, 19.5, 15.5, 19.5, 20);
        break;
    case MobileIcon::personFilled:
        // The head ends at y 12.8 and the shoulders begin at 13, which keeps the two fills from
        // overlapping.
        f.addEllipse(QPointF(12, 8), 4.8, 4.8);
        f.moveTo(3.5, 21);
        f.cubicTo(3.5, 15.5, 7.5, 13, 12, 13);
        f.cubicTo(16.5, 13, 20.5, 15.5, 20.5, 21);
        f.closeSubpath();
        break;
    case MobileIcon::desktop:
        s.addRoundedRect(QRectF(3, 4, 18, 12.5), 2, 2);
        // Begins at the lower edge of the screen, 4 plus 12.5, and meets the foot at 20.
        addIconLine(s, 12, 16.5, 12, 20);
        addIconLine(s, 8, 20, 16, 20);
        break;
    }
}

} // namespace

std::optional<MobileIcon> mobileIconOf(NavIcon icon)
{
    switch (icon) {
    case NavIcon::Today: return MobileIcon::today;
    case NavIcon::TodayFilled: return MobileIcon::todayFilled;
    case NavIcon::Forum: return MobileIcon::forum;
    case NavIcon::ForumFilled: return MobileIcon::forumFilled;
    case NavIcon::EventNote: return MobileIcon::eventNote;
    case NavIcon::EventNoteFilled: return MobileIcon::eventNoteFilled;
    case NavIcon::Person: return MobileIcon::person;
    case NavIcon::PersonFilled: return MobileIcon::personFilled;
    // Other navigation icons have no phone drawing. `MobileIcon::desktop` is not reachable from
    // here; it has to be asked for directly.
    default: return std::nullopt;
    }
}

MobileIcon mobileTabIcon(MobileTab tab, bool selected)
{
    const MobileTabInfo info = mobileTabInfo(tab);
    if (auto icon = mobileIconOf(selected ? info.selectedIcon : info.icon))
        return *icon;
    // Falls back to the today icon, so a tab whose icon is not mapped above still shows something.
    return selected ? MobileIcon::todayFilled : MobileIcon::today;
}

void paintMobileIcon(QPainter &p, MobileIcon icon, const QRectF &rect, const QColor &color)
{
    if (rect.isEmpty())
        return;
    QPainterPath s;
    QPainterPath f;
    shapes(icon, s, f);
    paintIconPaths(p, s, f, rect, color);
}

} // namespace tovalia

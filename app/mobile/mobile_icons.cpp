/*
 * Draws the phone layout's icons from vector paths, so one set of shapes serves different sizes
 * and colours. A NavIcon is mapped by mobileIconOf, or a tab asks mobileTabIcon, and the result
 * goes to paintMobileIcon. That has shapes() fill two paths, one to be stroked and one to be
 * filled, and draws both in the caller's colour. Nothing is kept between calls; the paths are
 * rebuilt at each paint.
 */
#include "mobile/mobile_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tovalia {

namespace {

// Strokes (2 units, round) and fills of an icon on the 24-unit grid.
void shapes(MobileIcon icon, QPainterPath &s, QPainterPath &f)
{
    // Both paths arrive empty and there is no default branch, so a value without a case here
    // paints nothing.
    switch (icon) {
    case MobileIcon::today:
        s.addRoundedRect(QRectF(4, 5.5, 16, 14.5), 2.5, 2.5);
        s.moveTo(4, 10);
        s.lineTo(20, 10);
        s.moveTo(8.5, 3.5);
        s.lineTo(8.5, 7);
        s.moveTo(15.5, 3.5);
        s.lineTo(15.5, 7);
        f.addRoundedRect(QRectF(13, 13, 4, 4), 1, 1);
        break;
    case MobileIcon::todayFilled: {
        QPainterPath body;
        body.addRoundedRect(QRectF(3, 4.5, 18, 16.5), 3, 3);
        QPainterPath hole;
        hole.addRoundedRect(QRectF(12.5, 12.5, 5, 5), 1, 1);
        // An icon has a single colour, so the inner square is cut out of the body to let the
        // background show; painted on top it would vanish. The assignment replaces whatever f
        // held.
        f = body.subtracted(hole);
        s.moveTo(8.5, 2.8);
        s.lineTo(8.5, 6);
        s.moveTo(15.5, 2.8);
        s.lineTo(15.5, 6);
        break;
    }
    case MobileIcon::forum:
        s.addRoundedRect(QRectF(3, 4, 13, 10), 2.5, 2.5);
        s.moveTo(6.5, 14);
        s.lineTo(6.5, 17);
        s.lineTo(9.5, 14);
        // The second bubble is an open line: it starts on the first one's right edge (x = 16) and
        // stops below its bottom edge, so no stroke crosses the front bubble.
        s.moveTo(16, 8);
        s.lineTo(19, 8);
        s.quadTo(21, 8, 21, 10);
        s.lineTo(21, 20);
        s.lineTo(18, 17.5);
        s.lineTo(11, 17.5);
        s.quadTo(9.5, 17.5, 9.5, 16);
        break;
    case MobileIcon::forumFilled: {
        f.addRoundedRect(QRectF(2, 3, 15, 12), 3, 3);
        f.moveTo(5.5, 14);
        f.lineTo(5.5, 18.5);
        f.lineTo(10, 14);
        f.closeSubpath();
        s.moveTo(18.5, 8.5);
        s.quadTo(21, 8.5, 21, 11);
        s.lineTo(21, 20);
        s.lineTo(18, 17.5);
        s.lineTo(11, 17.5);
        break;
    }
    case MobileIcon::eventNote:
        s.addRoundedRect(QRectF(4, 5.5, 16, 14.5), 2.5, 2.5);
        s.moveTo(4, 10);
        s.lineTo(20, 10);
        s.moveTo(8.5, 3.5);
        s.lineTo(8.5, 7);
        s.moveTo(15.5, 3.5);
        s.lineTo(15.5, 7);
        s.moveTo(8, 13.5);
        s.lineTo(16, 13.5);
        s.moveTo(8, 16.5);
        s.lineTo(13, 16.5);
        break;
    case MobileIcon::eventNoteFilled: {
        QPainterPath body;
        body.addRoundedRect(QRectF(3, 4.5, 18, 16.5), 3, 3);
        QPainterPath lines;
        lines.addRoundedRect(QRectF(7, 12, 10, 2), 1, 1);
        lines.addRoundedRect(QRectF(7, 15.5, 6, 2), 1, 1);
        lines.addRect(QRectF(3, 9, 18, 1));
        f = body.subtracted(lines);
        s.moveTo(8.5, 2.8);
        s.lineTo(8.5, 6);
        s.moveTo(15.5, 2.8);
        s.lineTo(15.5, 6);
        break;
    }
    case MobileIcon::person:
        s.addEllipse(QPointF(12, 8), 4, 4);
        s.moveTo(4.5, 20);
        s.cubicTo(4.5, 15.5, 8, 13.5, 12, 13.5);
        s.cubicTo(16, 13.5, 19.5, 15.5, 19.5, 20);
        break;
    case MobileIcon::personFilled:
        f.addEllipse(QPointF(12, 8), 4.8, 4.8);
        f.moveTo(3.5, 21);
        f.cubicTo(3.5, 15.5, 7.5, 13, 12, 13);
        f.cubicTo(16.5, 13, 20.5, 15.5, 20.5, 21);
        f.closeSubpath();
        break;
    case MobileIcon::desktop:
        s.addRoundedRect(QRectF(3, 4, 18, 12.5), 2, 2);
        s.moveTo(12, 16.5);
        s.lineTo(12, 20);
        s.moveTo(8, 20);
        s.lineTo(16, 20);
        break;
    }
}

} // namespace

// Gives nullopt for an icon that has no phone drawing, so the caller picks the fallback.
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
    default: return std::nullopt;
    }
}

MobileIcon mobileTabIcon(MobileTab tab, bool selected)
{
    const MobileTabInfo info = mobileTabInfo(tab);
    if (auto icon = mobileIconOf(selected ? info.selectedIcon : info.icon))
        return *icon;
    // A tab without a drawing of its own still changes between outline and filled when it is
    // selected.
    return selected ? MobileIcon::todayFilled : MobileIcon::today;
}

void paintMobileIcon(QPainter &p, MobileIcon icon, const QRectF &rect, const QColor &color)
{
    if (rect.isEmpty())
        return;
    QPainterPath s;
    QPainterPath f;
    shapes(icon, s, f);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The icon keeps its square shape and sits in the middle: a 48 × 24 rect at the origin gives
    // side 24 and a left edge at 24 - 12 = 12.
    const qreal side = std::min(rect.width(), rect.height());
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    // The pen width is in grid units and grows with the scale: at side 36 the scale is 1.5 and the
    // stroke 3 wide.
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
    // The two passes stay apart: a brush during the first would fill the outlines, and a pen
    // during this one would fatten the solid shapes by half a stroke.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(f);
    p.restore();
}

} // namespace tovalia

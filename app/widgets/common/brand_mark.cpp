/*
 * Draws the mark from proportions of its box, so one routine serves every size, and wraps it in a
 * fixed-size widget. Each setter stores its value and calls updateRoom(), which derives the
 * margins the shadow needs and then fixes the widget's size from them. paintEvent() lays the
 * shadow first and paints the mark over it, both placed by markRect().
 */
#include "widgets/common/brand_mark.h"

#include "theme/fixed_colors.h"
#include "theme/shadow_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace tovalia {

void paintBrandMark(QPainter &painter, const QRectF &box)
{
    const qreal s = box.width();
    // Maps a design grid running from 100 to 924 onto the box: in a box 40 wide, x 196 lands 96 /
    // 824 * 40, about 4.7, from the left edge.
    auto px = [&](qreal ux, qreal uy) { return QPointF(box.left() + (ux - 100) / 824 * s, box.top() + (uy - 100) / 824 * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(box, 0.235 * s, 0.235 * s);
    painter.setClipPath(square);
    // The gradient runs from (-0.36, -1) to (0.36, 1) in the square's alignment units.
    QLinearGradient g(QPointF(box.center().x() - 0.36 * s / 2, box.top()),
                      QPointF(box.center().x() + 0.36 * s / 2, box.bottom()));
    g.setColorAt(0, QColor::fromRgba(fixed::kMarkGradientTop));
    g.setColorAt(1, QColor::fromRgba(fixed::kMarkGradientBottom));
    painter.fillRect(box, g);
    painter.setPen(Qt::NoPen);
    const qreal radius = 0.16990291 * s;
    auto bubble = [&](QPointF a, QPointF b, std::array<QPointF, 3> tail, const QColor &color) {
        QPainterPath path;
        path.addRoundedRect(QRectF(a, b), radius, radius);
        QPainterPath tri;
        tri.moveTo(tail[0]);
        tri.lineTo(tail[1]);
        tri.lineTo(tail[2]);
        tri.closeSubpath();
        // The tail overlaps the body. Under the path's default odd-even fill, merely adding the
        // triangle would leave that overlap as a hole, so the two are united.
        path = path.united(tri);
        painter.setBrush(color);
        painter.drawPath(path);
    };
    bubble(px(196, 236), px(626, 556), {px(270, 520), px(236, 640), px(392, 552)}, QColor::fromRgba(fixed::kMarkBackBubble));
    bubble(px(398, 452), px(828, 772), {px(754, 736), px(788, 856), px(632, 768)}, Qt::white);
    // On the design grid this is about (613, 612), the centre of the white bubble.
    const QPointF c(box.left() + 0.62257282 * s, box.top() + 0.62135922 * s);
    const qreal r = 0.11650485 * s;
    QPainterPath star;
    for (int i = 0; i <= 120; ++i) {
        const qreal th = i * 2 * M_PI / 120;
        const qreal cs = std::cos(th), sn = std::sin(th);
        // Cubing cosine and sine pulls the circle inwards between its four tips: at 45 degrees
        // each offset is only about 0.35 r. The power is taken of the absolute value, so copysign
        // puts the quadrant back.
        const QPointF pt(c.x() + r * std::copysign(std::pow(std::fabs(cs), 3), cs),
                         c.y() + r * std::copysign(std::pow(std::fabs(sn), 3), sn));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    painter.setBrush(QColor::fromRgba(fixed::kBrandGreen));
    painter.drawPath(star);
    painter.restore();
}

BrandMark::BrandMark(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    updateRoom();
    setAccessibleName(QStringLiteral("Tovalia"));
}

void BrandMark::setMarkSize(int size)
{
    m_size = size;
    updateRoom();
}

void BrandMark::setCastsShadow(bool casts)
{
    m_castsShadow = casts;
    updateRoom();
}

void BrandMark::updateRoom()
{
    m_room = {};
    if (m_castsShadow && m_size >= 40) {
        // Offset and blur must match those in paintEvent(), or the room no longer fits the painted
        // shadow. At size 40 they are 4 and 14.
        const BoxShadow shadow{QColor::fromRgba(fixed::kMarkShadow), QPointF(0, 0.1 * m_size), 0.35 * m_size};
        const int reach = int(std::ceil(shadowReach({shadow})));
        m_room = QMargins(reach, reach, reach, reach);
    }
    // Must follow the change to m_room, which sizeHint() reads.
    setFixedSize(sizeHint());
    update();
}

QRect BrandMark::markRect() const { return QRect(m_room.left(), m_room.top(), m_size, m_size); }

QSize BrandMark::sizeHint() const
{
    return {m_size + m_room.left() + m_room.right(), m_size + m_room.top() + m_room.bottom()};
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box = QRectF(markRect());
    if (m_castsShadow && m_size >= 40) {
        QColor c = QColor::fromRgba(fixed::kBrandGreen);
        c.setAlphaF(0.30f);
        paintBoxShadow(p, box, 0.235 * m_size, BoxShadow{c, QPointF(0, 0.1 * m_size), 0.35 * m_size});
    }
    paintBrandMark(p, box);
}

} // namespace tovalia

#include "moc_brand_mark.cpp"

/*
 * Draws the decorations of the editor with a QPainter supplied by the caller, into a box whose top
 * left corner is the origin. Page areas are in page pixels and get scaled to the box or, in the
 * crop overlay, to the frame. Each paint method saves the painter's state and restores it, so
 * pens, brushes and fonts do not leak into later drawing. Sizes that serve as divisors without
 * being constants are checked first.
 */
#include "widgets/richmenu/richmenu_painters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tovalia {

namespace {

// Two lists are one list object when they share their data.
bool sameListObject(const QList<RichMenuArea> &a, const QList<RichMenuArea> &b)
{
    // QList copies share their data until one of them is changed, so comparing the pointers takes
    // the same time for any length. Lists built separately with equal content count as different
    // and lead to a repaint; two default-constructed empty ones count as the same.
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

// ---- StagePainter

QColor StagePainter::dotColor(bool dark) { return dark ? QColor::fromRgba(0x1FFFFFFF) : QColor::fromRgba(0x14000000); }

void StagePainter::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_dot);
    // Starting at half the spacing centres each dot in its 18 px cell. A box of 40 by 20 gets two
    // dots, at x 9 and 27.
    for (double y = 9; y < size.height(); y += 18)
        for (double x = 9; x < size.width(); x += 18)
            p.drawEllipse(QPointF(x, y), 0.9, 0.9);
    p.restore();
}

// ---- DashedRectPainter

void DashedRectPainter::paint(QPainter &p, QSizeF size) const
{
    // Besides having nothing to outline, an empty box would have edges of length 0, by which the
    // unit vector below is divided.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_line, 1, Qt::SolidLine, Qt::FlatCap));
    const double w = size.width();
    const double h = size.height();
    // The first corner is repeated at the end so that the fourth edge finds its end point at e +
    // 1.
    const QPointF corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    for (int e = 0; e < 4; ++e) {
        const QPointF from = corners[e];
        const QPointF to = corners[e + 1];
        const double length = QLineF(from, to).length();
        const QPointF unit = (to - from) / length;
        // The pattern restarts at each corner and the last dash is cut at the edge's end: an edge
        // of 20 gets 0–5, 9–14 and 18–20.
        for (double d = 0; d < length; d += 9)
            p.drawLine(from + unit * d, from + unit * std::min(d + 5, length));
    }
    p.restore();
}

// ---- GridPainter

void GridPainter::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_line, 1, Qt::SolidLine, Qt::FlatCap));
    // The width sets the scale for both directions, so the cells stay square; the box is expected
    // to have the page's proportions. A page height of 843 gives lines at 250, 500 and 750, and
    // none on the border.
    const double f = size.width() / kRichMenuWidth;
    for (int x = 250; x < kRichMenuWidth; x += 250)
        p.drawLine(QPointF(x * f, 0), QPointF(x * f, size.height()));
    for (int y = 250; y < m_height; y += 250)
        p.drawLine(QPointF(0, y * f), QPointF(size.width(), y * f));
    p.restore();
}

// ---- ThumbPainter

void ThumbPainter::paint(QPainter &p, QSizeF size) const
{
    if (m_height <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double fx = size.width() / kRichMenuWidth;
    const double fy = size.height() / m_height;
    for (const RichMenuArea &a : m_areas) {
        // The inset of 1 px on each side keeps areas that touch on the page visibly apart in the
        // thumbnail.
        const QRectF r = QRectF(a.x * fx, a.y * fy, a.w * fx, a.h * fy).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(r, 1.5, 1.5);
        p.fillPath(path, m_fill);
        p.strokePath(path, QPen(m_outline, 1));
    }
    p.restore();
}

bool ThumbPainter::shouldRepaint(const ThumbPainter &previous) const
{
    return !sameListObject(previous.m_areas, m_areas) || previous.m_fill != m_fill || previous.m_outline != m_outline;
}

// ---- OverlayPainter

void OverlayPainter::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shade;
    // With the odd-even rule the frame, covered by both rectangles, stays clear, and only the part
    // outside it is darkened.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(QRectF(QPointF(0, 0), size));
    shade.addRect(m_frame);
    p.fillPath(shade, QColor::fromRgba(0x99000000));

    // Without a target size the areas cannot be scaled; the shade and the frame are still drawn.
    if (m_targetWidth > 0 && m_targetHeight > 0) {
        const double fw = m_frame.width() / m_targetWidth;
        const double fh = m_frame.height() / m_targetHeight;
        p.setFont(m_labelFont);
        const QFontMetricsF metrics(m_labelFont);
        for (int i = 0; i < m_areas.size(); ++i) {
            const RichMenuArea &a = m_areas.at(i);
            const QRectF r = QRectF(m_frame.left() + a.x * fw, m_frame.top() + a.y * fh, a.w * fw, a.h * fh)
                                 .adjusted(0.6, 0.6, -0.6, -0.6);
            p.setBrush(Qt::NoBrush);
            // A wide dark line under a thin light one keeps the outline visible on bright and dark
            // pictures alike.
            p.setPen(QPen(QColor::fromRgba(0x55000000), 3));
            p.drawRect(r);
            p.setPen(QPen(QColor::fromRgba(0xE6FFFFFF), 1.2));
            p.drawRect(r);
            const QString number = QString::number(i + 1);
            const double textWidth = metrics.horizontalAdvance(number);
            // At least as wide as it is high, so a short number sits in a circle; a text 12 wide
            // stretches the pill to 20.
            const QRectF pill(r.left() + 5, r.top() + 5, std::max(18.0, textWidth + 8), 18);
            QPainterPath pillPath;
            pillPath.addRoundedRect(pill, 9, 9);
            p.fillPath(pillPath, QColor::fromRgba(0x99000000));
            p.setPen(m_labelColor);
            p.drawText(pill, Qt::AlignCenter, number);
        }
    }
    // Set again because the loop may not have run, and the caller's brush would then fill the
    // frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(m_frame);
    p.restore();
}

bool OverlayPainter::shouldRepaint(const OverlayPainter &previous) const
{
    return previous.m_frame != m_frame || !sameListObject(previous.m_areas, m_areas)
        || previous.m_targetHeight != m_targetHeight;
}

} // namespace tovalia

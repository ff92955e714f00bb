/*
 * Holds the crop frame of a picture, in picture pixels, while the user zooms and drags it. Changes
 * to m_rect go through clamp(), which limits the width, derives the height from it and keeps the
 * frame over the picture. Gestures arrive in view units and are scaled by the frame's width in
 * picture pixels over its width on screen.
 */
#include "models/richmenu/image_crop.h"

#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

// Keeps a frame of `length` over a picture of `extent`: inside it when it fits, else around it.
double holdWithin(double start, double length, double extent)
{
    if (length <= extent)
        return std::clamp(start, 0.0, extent - length);
    // The frame is longer than the picture here, so it must cover it: for 140 over 100 the start
    // lies between -40 and 0.
    return std::clamp(start, extent - length, 0.0);
}

} // namespace

RmCropState::RmCropState(int sw, int sh, const QString &size, const std::optional<RmRect> &initial)
    : m_sw(sw), m_sh(sh), m_th(richMenuHeight(size)), m_cover(rmDefaultRect(sw, sh, m_th, RmFit::Cover)),
      m_contain(rmDefaultRect(sw, sh, m_th, RmFit::Contain))
{
    m_rect = clamp(initial.value_or(m_cover));
}

RmRect RmCropState::clamp(const RmRect &given) const
{
    // A frame that is no number anywhere (a gesture gone wrong) starts again from the cover frame.
    const bool finite = std::isfinite(given.x) && std::isfinite(given.y) && std::isfinite(given.w) && std::isfinite(given.h);
    const RmRect &r = finite ? given : m_cover;
    const double low = m_cover.w / 4;
    // std::clamp needs its lower limit to be no greater than the upper one.
    const double high = std::max(low, m_contain.w);
    const double w = std::clamp(r.w, low, high);
    const double h = w * m_th / kRichMenuWidth;
    // A changed width keeps the frame's centre: x 100 with width 200 cut to 100 gives x 150,
    // before the edges are applied.
    const double x = holdWithin(r.x + r.w / 2 - w / 2, w, m_sw);
    const double y = holdWithin(r.y + r.h / 2 - h / 2, h, m_sh);
    return RmRect{x, y, w, h};
}

bool RmCropState::letterboxed() const
{
    const RmRect &r = m_rect;
    // Half a pixel of tolerance keeps rounding remainders from counting as empty margin.
    return r.x < -0.5 || r.y < -0.5 || r.x + r.w > m_sw + 0.5 || r.y + r.h > m_sh + 0.5;
}

double RmCropState::outputScale() const { return kRichMenuWidth / m_rect.w; }

void RmCropState::zoomTo(double factor, const QRectF &frame, std::optional<QPointF> focal)
{
    if (!std::isfinite(factor) || factor <= 0)
        return;
    const QPointF at = focal.value_or(frame.center());
    const double fw = frame.width() > 0 ? frame.width() : 1;
    const double k = m_rect.w / fw;
    // The picture point under the focal point, taken at the old scale; the new origin puts it back
    // there at the new scale, unless clamp() has to move the frame. `factor` is relative to the
    // cover frame, not to the current zoom.
    const double px = m_rect.x + (at.x() - frame.left()) * k;
    const double py = m_rect.y + (at.y() - frame.top()) * k;
    const double w = m_cover.w / std::clamp(factor, zMin(), kZMax);
    const double k2 = w / fw;
    m_rect = clamp(RmRect{px - (at.x() - frame.left()) * k2, py - (at.y() - frame.top()) * k2, w,
                          w * m_th / kRichMenuWidth});
}

void RmCropState::pan(QPointF delta, const QRectF &frame)
{
    if (frame.width() <= 0)
        return;
    const double k = m_rect.w / frame.width();
    // Subtracting makes the picture follow the drag: moving right shifts the frame left over it.
    m_rect = clamp(RmRect{m_rect.x - delta.x() * k, m_rect.y - delta.y() * k, m_rect.w, m_rect.h});
}

void RmCropState::center()
{
    m_rect = clamp(RmRect{(m_sw - m_rect.w) / 2, (m_sh - m_rect.h) / 2, m_rect.w, m_rect.h});
}

QRectF RmCropState::frameIn(QSizeF view, int th)
{
    const double aspect = double(kRichMenuWidth) / th;
    // Leaves at least 28 units on each side while the view is large enough. With an aspect of 2, a
    // 456 by 156 view gives min(400, 200) = 200, so a 200 by 100 frame at (128, 28).
    const double b = std::max(0.0, std::min(view.width() - 56, (view.height() - 56) * aspect));
    return QRectF((view.width() - b) / 2, (view.height() - b / aspect) / 2, b, b / aspect);
}

// The exponential makes steps add up: two of -100 zoom in as much as one of -200.
double rmWheelZoomFactor(double dy) { return std::exp(dy / -400); }

double rmWheelDy(QPoint pixelDelta, QPoint angleDelta)
{
    if (!pixelDelta.isNull())
        return -pixelDelta.y();
    // One wheel notch is 120 units and counts as 50, so a notch up gives -50 and a factor of about
    // 1.13.
    return -angleDelta.y() / 120.0 * 50;
}

} // namespace tovalia

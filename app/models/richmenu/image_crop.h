// The rectangle logic of the crop dialog, without widgets: the page-shaped frame over a decoded
// picture, its two default positions and the clamp that keeps every zoom and pan within limits.
// The dialog's view drives it; the values stay doubles (a frame may stick out of the picture).
#pragma once

#include "models/richmenu/image_prep.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <optional>

namespace tovalia {

class RmCropState {
public:
    // A source of sw × sh pixels (both at least 1) for a page of `size` ("large" or "small"); the
    // frame starts at `initial` clamped, or at the cover rectangle.
    RmCropState(int sw, int sh, const QString &size, const std::optional<RmRect> &initial = std::nullopt);

    int sw() const { return m_sw; }
    int sh() const { return m_sh; }
    // The page's height: 1686 or 843.
    int th() const { return m_th; }
    // The largest centred page-shaped frame inside the picture.
    const RmRect &cover() const { return m_cover; }
    // The smallest centred page-shaped frame around the whole picture.
    const RmRect &contain() const { return m_contain; }

    // `r` with its width held between a quarter of the cover width and the contain width (so the
    // zoom, cover width ÷ width, stays within min(1, cover ÷ contain) and 4), the page's aspect,
    // the same centre, and pushed back so that the frame stays inside the picture, or, when it is
    // wider (higher) than the picture, the picture inside the frame. A rectangle with a value that
    // is not finite is taken as the cover rectangle.
    RmRect clamp(const RmRect &r) const;

    const RmRect &rect() const { return m_rect; }
    void setRect(const RmRect &r) { m_rect = clamp(r); }

    // Cover width ÷ frame width: 1 when the picture just fills the frame, more when magnified.
    double zoom() const { return m_cover.w / m_rect.w; }
    // The zoom at which the whole picture fits in the frame: min(1, cover ÷ contain).
    double zMin() const { return std::min(1.0, m_cover.w / m_contain.w); }
    static constexpr double kZMax = 4;
    // The frame reaches beyond the picture by more than half a pixel on some side.
    bool letterboxed() const;
    // The output's scale against the frame: 2500 ÷ frame width (above 1 magnifies).
    double outputScale() const;

    // Zooms to `factor` (held within zMin … 4) about `focal` (view coordinates; the centre of
    // `frame` without one): the picture's point under it stays put unless clamping moves the frame.
    // `frame` is where the frame sits in the view; one without width counts as 1 pixel wide.
    void zoomTo(double factor, const QRectF &frame, std::optional<QPointF> focal = std::nullopt);
    // Moves the picture by `delta` view pixels (the frame by minus that, in source pixels); nothing
    // while the frame has no width.
    void pan(QPointF delta, const QRectF &frame);
    // The frame centred on the picture at its present size.
    void center();

    // Where the page-shaped frame sits in a view of `view`: the largest that leaves 28 pixels all
    // round, centred.
    static QRectF frameIn(QSizeF view, int th);

private:
    int m_sw;
    int m_sh;
    int m_th;
    RmRect m_cover;
    RmRect m_contain;
    RmRect m_rect;
};

// One wheel or trackpad scroll of `dy` pixels (positive: towards the user, down) multiplies the
// zoom by e^(dy ÷ −400): scrolling down zooms out.
double rmWheelZoomFactor(double dy);
// A wheel event's vertical movement as `dy` above: the pixel delta when the platform gives one,
// else the angle delta (120 to a notch) at 50 pixels a notch. Qt's deltas are positive away from
// the user, hence the sign.
double rmWheelDy(QPoint pixelDelta, QPoint angleDelta);

} // namespace tovalia

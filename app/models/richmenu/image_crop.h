// The rectangle logic of the crop dialog, without widgets: the page-shaped frame over a decoded
// picture, its two default positions and the clamp that keeps every zoom and pan within limits.
// The dialog's view drives it; the values stay doubles (a frame may stick out of the picture).
#pragma once

#include "models/richmenu/image_prep.h"

#include <QString>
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

private:
    int m_sw;
    int m_sh;
    int m_th;
    RmRect m_cover;
    RmRect m_contain;
    RmRect m_rect;
};

} // namespace tovalia

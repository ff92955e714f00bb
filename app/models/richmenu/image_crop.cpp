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
    const double high = std::max(low, m_contain.w);
    const double w = std::clamp(r.w, low, high);
    const double h = w * m_th / kRichMenuWidth;
    const double x = holdWithin(r.x + r.w / 2 - w / 2, w, m_sw);
    const double y = holdWithin(r.y + r.h / 2 - h / 2, h, m_sh);
    return RmRect{x, y, w, h};
}

} // namespace tovalia

// The rich-menu resampler behind rmRenderBytes (image_prep.h): an integer box pre-shrink for large
// reductions, then a separable Keys cubic (a = −0.5) with a cache of horizontally filtered rows.
//
// The work may be split over threads by bands of output rows. Every output pixel sums its taps in
// the same order whatever the split, so the bytes are identical to a single-threaded render.
#pragma once

#include "models/richmenu/image_prep.h"

#include <QRect>
#include <optional>

namespace tovalia {

// rmRenderBytes with an explicit thread count: 1 renders on the calling thread alone, 0 lets the
// renderer choose (up to 8, never more than the machine's cores).
QByteArray rmRenderBytesThreaded(const RmSource &source, int targetW, int targetH, const RmRect &rect, quint32 bg,
                                 int channels, int threads);

// The source pixels that a render of `rect` onto targetW × targetH reads, with a few to spare (a
// rectangle that may reach beyond the picture); none when the render would first box-reduce the
// source, whose blocks start at its corner, or for a rectangle the render refuses.
std::optional<QRect> rmRenderReach(int targetW, int targetH, const RmRect &rect);

} // namespace tovalia

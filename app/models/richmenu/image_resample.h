// The rich-menu resampler behind rmRenderBytes (image_prep.h): an integer box pre-shrink for large
// reductions, then a separable Keys cubic (a = −0.5) with a cache of horizontally filtered rows.
//
// The work may be split over threads by bands of output rows. Every output pixel sums its taps in
// the same order whatever the split, so the bytes are identical to a single-threaded render.
#pragma once

#include "models/richmenu/image_prep.h"

namespace tovalia {

// rmRenderBytes with an explicit thread count: 1 renders on the calling thread alone, 0 lets the
// renderer choose (up to 8, never more than the machine's cores).
QByteArray rmRenderBytesThreaded(const RmSource &source, int targetW, int targetH, const RmRect &rect, quint32 bg,
                                 int channels, int threads);

} // namespace tovalia

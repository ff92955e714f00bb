// The rich-menu resampler behind rmRenderBytes (image_prep.h): an integer box pre-shrink for large
// reductions, then a separable Keys cubic (a = −0.5) with a cache of horizontally filtered rows.
//
// The work may be split over threads by bands of output rows. Every output pixel sums its taps in
// the same order whatever the split, so the bytes are identical to a single-threaded render.
#pragma once

#include "models/richmenu/image_prep.h"

#include <functional>
#include <optional>

namespace tovalia {

// rmRenderBytes with an explicit thread count: 1 renders on the calling thread alone, 0 lets the
// renderer choose (up to 8, never more than the machine's cores).
QByteArray rmRenderBytesThreaded(const RmSource &source, int targetW, int targetH, const RmRect &rect, quint32 bg,
                                 int channels, int threads);

// rmRenderBytes of a source whose rows arrive one by one, top to bottom: nextRow writes the next
// source row (sourceW × 4 bytes of straight RGBA; opaque when hasAlpha is false) where it is told and
// says whether it could. Only a window of rows is held, a few hundred at most; rows after the last
// one the render reads are not asked for. The bytes are those rmRenderBytes gives for the same
// pixels. None when a row could not be had, or when the render would first box-reduce the source
// (a reduction by 4 or more), which needs it whole. Argument errors as rmRenderBytes ("source" for a
// size below 1).
std::optional<QByteArray> rmRenderRows(int sourceW, int sourceH, bool hasAlpha, int targetW, int targetH,
                                       const RmRect &rect, quint32 bg, int channels,
                                       const std::function<bool(uchar *row)> &nextRow);

} // namespace tovalia

// The decoders behind decodeRichMenuSource (image_prep.h). JPEG goes through libjpeg-turbo straight
// into the RGBA the resampler reads, optionally reduced by its DCT scaling. A PNG to be reduced is
// read row by row through libpng and box-reduced as it arrives; any other PNG is read by the image
// codec into the very buffer the source keeps and swizzled in place. Other formats take the codec's
// general path. EXIF orientation is applied in every case.
#pragma once

#include "models/richmenu/image_prep.h"
#include "models/richmenu/image_source.h"

#include <functional>
#include <optional>

namespace tovalia {

// A decoded source, possibly reduced by a whole factor while decoding: pixel (x, y) stands for the
// block of full-size pixels from (factor·x, factor·y), cut at the right and bottom edges, so a
// rectangle in full-size pixels maps onto it divided by the factor (as the resampler's box
// pre-shrink does).
struct RmScaledSource {
    RmSource source;
    int factor = 1;
    int fullWidth = 0;  // the upright picture's size before any reduction
    int fullHeight = 0;
};

// Given the upright full size, the reduction wanted: 1, 2, 4 or 8. JPEG and PNG honour it; other
// formats always decode at full size.
using RmScaleChooser = std::function<int(int fullWidth, int fullHeight)>;

// decodeRichMenuSource with an optional reduction. Same checks, same texts, same failures.
RmScaledSource decodeRichMenuSourceScaled(const QByteArray &bytes, const RmScaleChooser &chooseFactor);

// How a picture of a given full size is to be rendered while its rows arrive: reduced by `factor`
// (1, 2, 4 or 8) as the row-by-row PNG path does, then `rect` (in reduced pixels) mapped onto
// targetW × targetH on `background` (0xRRGGBB), 3 channels.
struct RmStreamPlan {
    int factor = 1;
    RmRect rect;
    int targetW = 0;
    int targetH = 0;
    quint32 background = 0xFFFFFF;
};
// Given the full size, the plan, or none to leave the picture to the general path.
using RmStreamPlanner = std::function<std::optional<RmStreamPlan>(int fullWidth, int fullHeight)>;

struct RmStreamedRender {
    QByteArray rgb; // targetW × targetH × 3
    int factor = 1;
    int fullWidth = 0;
    int fullHeight = 0;
};

// Renders an opaque, non-interlaced PNG without EXIF straight from its rows, never holding the whole
// picture: the same bytes as rmRenderBytes of the decoded (and, with a factor, reduced) picture. None
// for any other file, one whose header or size the general path must judge (above the pixel limit,
// say), a plan that declines, a render that needs the whole picture, and a file not read cleanly to
// its end: the general path then decides, with its own checks and texts.
std::optional<RmStreamedRender> renderPngRows(const QByteArray &bytes, const RmStreamPlanner &plan);

// The EXIF orientation of a JPEG file: the first value other than 1 found in an Exif segment before
// the first scan, else 1.
int jpegExifOrientation(const QByteArray &bytes);

} // namespace tovalia

// The decoders behind decodeRichMenuSource (image_prep.h). JPEG goes through libjpeg-turbo straight
// into the RGBA the resampler reads, optionally reduced by its DCT scaling and limited to the part
// wanted, and turned upright as its rows arrive. A PNG to be reduced is read row by row through
// libpng and box-reduced as it arrives; any other PNG is read by the image codec into the very buffer
// the source keeps and swizzled in place. An opaque PNG that preparation renders on a plain colour
// is handed out row by row (RmPngRows), read on threads of its own and never held whole. Other
// formats take the codec's general path. EXIF orientation is applied in every case. Each decoder
// reads its file through an RmInput (image_input.h): a file on disk is read as the decoding gets to
// it, never held whole.
#pragma once

#include "models/richmenu/image_input.h"
#include "models/richmenu/image_source.h"

#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovalia {

// A decoded source, possibly reduced by a whole factor while decoding and possibly only a part of
// the picture: pixel (x, y) stands for the block of full-size pixels from (factor·(left + x),
// factor·(top + y)), cut at the right and bottom edges, so a rectangle in full-size pixels maps onto
// it divided by the factor (as the resampler's box pre-shrink does), less (left, top).
struct RmScaledSource {
    RmSource source;
    int factor = 1;
    int fullWidth = 0;  // the upright picture's size before any reduction
    int fullHeight = 0;
    int left = 0;       // where the source lies in the reduced upright picture
    int top = 0;
};

// Given the upright full size, the reduction wanted: 1, 2, 4 or 8. JPEG and PNG honour it; other
// formats always decode at full size.
using RmScaleChooser = std::function<int(int fullWidth, int fullHeight)>;

// Given the upright full size and the reduction, the part of the reduced upright picture that is
// wanted, or none for all of it. A JPEG decoder then leaves out the rows and (block-aligned) columns
// wholly outside it; other formats give the whole picture.
using RmRegionChooser = std::function<std::optional<QRect>(int fullWidth, int fullHeight, int factor)>;

// decodeRichMenuSource with an optional reduction and region. Same checks, same texts, same failures.
RmScaledSource decodeRichMenuSourceScaled(const RmInput &input, const RmScaleChooser &chooseFactor,
                                          const RmRegionChooser &chooseRegion = {});

// What the row readers below share: the picture's size, the reduction (1, 2, 4 or 8, chosen
// before the first row) and the size of the rows handed out.
class RmRows {
public:
    int fullWidth() const { return m_fullWidth; }
    int fullHeight() const { return m_fullHeight; }
    int factor() const { return m_factor; }
    // The size of the rows handed out.
    int width() const { return m_width; }
    int height() const { return m_height; }

protected:
    RmRows() = default;
    ~RmRows() = default;
    void setFullSize(int width, int height);
    // Takes `factor` when it is 1, 2, 4 or 8 (the rows' size follows); false otherwise.
    bool takeFactor(int factor);

    int m_fullWidth = 0;
    int m_fullHeight = 0;
    int m_width = 0;
    int m_height = 0;
    int m_factor = 1;
    int m_read = 0; // rows taken
};

// An opaque, non-interlaced PNG without EXIF, read row by row so that a render can take its rows
// as they arrive and the whole picture is never held: the pixels the general path decodes (and,
// with a factor, reduces) for the same file.
class RmPngRows : public RmRows {
public:
    // None for any other file, and for one whose header or size the general path must judge (above
    // the pixel limit, say): that path then decides, with its own checks and texts. The reader reads
    // the input where it is, on threads of its own once rows are asked for.
    static std::unique_ptr<RmPngRows> open(const RmInput &input);
    ~RmPngRows();

    // Before the first row: reduce by 1, 2, 4 or 8 as decodeRichMenuSourceScaled does. False for
    // another factor or once rows were read.
    bool setFactor(int factor);
    // Writes the next row (width() × 4 bytes, RGBA, A = 255); false when the file cannot give it.
    bool next(uchar *row);
    // Reads the rest of the file; false when it is not read cleanly to its end (the general path
    // then refuses or repairs the picture, as it always has).
    bool finish();

private:
    RmPngRows();
    struct State;
    std::unique_ptr<State> m_state;
    // m_read counts full-size rows here.
    std::vector<uchar> m_row; // a row read on the caller's thread, when no reading thread could be had
};

// A JPEG that needs no turning (EXIF orientation 1), decoded row by row on a thread of its own so
// that a render can take its rows as they arrive and the whole picture is never held: the pixels
// decodeRichMenuSourceScaled gives for the same file and factor.
class RmJpegRows : public RmRows {
public:
    // None for any other file, and for one the general path must judge (CMYK, above the pixel limit,
    // unreadable): that path then decides, with its own checks and texts.
    static std::unique_ptr<RmJpegRows> open(const RmInput &input);
    ~RmJpegRows();

    // Before the first row: reduce by 1, 2, 4 or 8 through the DCT scaling. False for another
    // factor or once rows were read.
    bool setFactor(int factor);
    // Writes the next row (width() × 4 bytes, RGBA, A = 255); false when the file cannot give it.
    bool next(uchar *row);
    // Decodes the rest of the file; false when it cannot (the general path then decides).
    bool finish();

private:
    RmJpegRows();
    struct State;
    std::unique_ptr<State> m_state;
};

// The EXIF orientation of a JPEG file: the first value other than 1 found in an Exif segment before
// the first scan, else 1.
int jpegExifOrientation(const RmInput &input);

} // namespace tovalia

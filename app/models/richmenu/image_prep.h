// Turns any picture the user picks into a rich-menu background that LINE accepts: 2500 pixels wide,
// the page's height, PNG or JPEG, at most 1 MiB. Decoding, the dialogs' previews, default crops,
// the background colour, resampling (image_resample.h), encoding (jpeg_encoder.h for JPEG) and the
// short notes that describe what was done. The decoders themselves are in image_decode.h, the
// decoded picture and the limits in image_source.h.
//
// Everything here is a plain function without state. The CPU-heavy steps have asynchronous forms
// that run on the QtConcurrent pool and give a QFuture (co_await it with <QCoro/QCoroFuture>); the
// UI thread never decodes, resamples or encodes.
#pragma once

#include "models/richmenu/image_input.h"
#include "models/richmenu/image_source.h"
#include "models/richmenu/richmenu_models.h"

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tovalia {

// An opaque RGBA preview of at most 1600 pixels on its longer side.
struct RmPreview {
    int width = 0;
    int height = 0;
    QByteArray rgba; // width × height × 4
};

// A decoded picture with its preview.
struct RmDecoded {
    RmSource source;
    int previewWidth = 0;
    int previewHeight = 0;
    QByteArray previewRgba;
};

// A crop rectangle in source pixels. It may reach beyond the picture; the uncovered part of the
// output is background colour.
struct RmRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    // "RmRect(0.0, 162.8, 1000.0×674.4)"
    QString toString() const;
    friend bool operator==(const RmRect &, const RmRect &) = default;
};
size_t qHash(const RmRect &r, size_t seed = 0) noexcept;

// How a default crop fits the picture to the frame.
enum class RmFit {
    Cover,   // the frame lies inside the picture; nothing of the frame stays empty
    Contain, // the whole picture lies inside the frame
};

// The colour behind uncovered and transparent parts.
enum class RmBg {
    White,
    Black,
    Auto, // the average colour of the picture's edges
};

// What preparation did.
struct RmPrepInfo {
    qint64 srcBytes = 0; // the input file's size, or the source's RGBA size without a file
    int width = 0;
    int height = 0;
    qint64 outBytes = 0;
    QString mime;
    bool passthrough = false; // the input file is used unchanged
    bool reframed = false;    // cropped, scaled or both
    bool filled = false;      // part of the output is background colour
    bool flattened = false;   // transparent pixels were laid on the background colour
    std::optional<int> quality; // JPEG quality; none for PNG and pass-through

    // The short texts the dialogs show, in order; none for a pass-through.
    QStringList notes() const;
    // The notes joined with "、"; empty when there are none.
    QString note() const;
};

// A prepared upload.
struct RmPrepResult {
    QByteArray bytes;
    QString mime;
    RmPrepInfo info;

    ImageHeader header() const { return ImageHeader{mime, info.width, info.height}; }
};

// The two encoders preparation calls; tests inject their own. An image handed to them is
// Format_RGB888 (rendered) or Format_RGBA8888 (an untouched opaque source).
struct RmEncoder {
    // The PNG file; when it cannot fit the encoding budget, the encoder may stop early (or not start)
    // and give any bytes longer than the budget instead.
    std::function<QByteArray(const QImage &)> png;
    // quality 1…100; chroma444: 4:4:4 chroma when true, 4:2:0 when false.
    std::function<QByteArray(const QImage &, int quality, bool chroma444)> jpeg;
    // Optional: an estimate of the size of that JPEG file, or none. Ladder rungs whose estimate is
    // surely over the budget are not encoded (see prepareRichMenuSource).
    std::function<std::optional<qint64>(const QImage &, int quality, bool chroma444)> jpegEstimate;
};
// PNG with Qt's default settings (skipped when a quick estimate of its size is far over the budget,
// abandoned as soon as its output passes the budget), JPEG through libjpeg-turbo, estimated by
// estimateJpegSize.
const RmEncoder &rmDefaultEncoder();

// An estimate of the size of encodeJpeg's file: the file of a sample of blocks from every row band
// of the picture, scaled up to its width; none for pictures smaller than 640 × 512 or of a format
// other than 3 or 4 bytes a pixel.
std::optional<qint64> estimateJpegSize(const QImage &image, int quality, bool chroma444);

// The PNG file with Qt's default settings, or none once its output passes `budget` bytes.
std::optional<QByteArray> encodePngWithin(const QImage &image, qint64 budget);
// A quick estimate of the size of that PNG file (deflate of a sample of filtered rows), or none when
// the image is too small or of a format the estimate does not read (RGB888 and RGBA8888 it does).
std::optional<qint64> estimatePngSize(const QImage &image);

// ---- Sources --------------------------------------------------------------------------------

// Decodes a PNG, JPEG, WebP or GIF file (first frame, EXIF orientation applied). Fails with an
// RmImageException on empty, unknown, oversized (checked from the header) or corrupt data.
RmSource decodeRichMenuSource(const RmInput &input);


// ---- Previews, crops and colours ------------------------------------------------------------

RmPreview rmPreview(const RmSource &source);

// Decodes and makes the preview on the worker.
QFuture<RmDecoded> decodeRichMenuSourceAsync(RmInput input);
// The preview of a source decoded elsewhere, on the worker.
QFuture<RmDecoded> rmPreviewAsync(RmSource source);

// The centred default crop of a w × h source for an output 2500 × outputHeight. Sizes below 1
// are an argument error ("source size", "target size").
RmRect rmDefaultRect(int width, int height, int outputHeight, RmFit fit);

// The background colour as 0xRRGGBB. With a target size, Auto samples the sides that a contained
// picture leaves bare; without one, all four edges.
quint32 rmBackgroundColor(const RmSource &source, RmBg bg, std::optional<int> targetW = std::nullopt,
                          std::optional<int> targetH = std::nullopt);

// ---- Rendering and preparation --------------------------------------------------------------

// Maps `rect` of the source onto the whole target (cubic resampling, transparency laid on `bg`),
// giving targetW × targetH × channels bytes (channels 3 or 4; with 4 the A byte is 255).
// Argument errors (std::invalid_argument): "target size" for a dimension below 1 or a target above
// 60,000,000 pixels; "rect" for a rectangle without positive finite size or with coordinates that
// are not finite or beyond ±1e9; "channels"; "source" for a null source.
QByteArray rmRenderBytes(const RmSource &source, int targetW, int targetH, const RmRect &rect, quint32 bg,
                         int channels = 3);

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

// The source pixels that a render of `rect` onto targetW × targetH reads, with a few to spare (a
// rectangle that may reach beyond the picture); none when the render would first box-reduce the
// source, whose blocks start at its corner, or for a rectangle the render refuses.
std::optional<QRect> rmRenderReach(int targetW, int targetH, const RmRect &rect);

// 2500 × outputHeight, 3 channels, as a Format_RGB888 image.
QImage rmRender(const RmSource &source, int outputHeight, const RmRect &rect, quint32 bg);

// True when `bytes` may be uploaded unchanged for a page of this height: a PNG or JPEG of
// 2500 × outputHeight, at most 1 MiB, and not a JPEG whose EXIF orientation turns it (its upright
// form would differ from what LINE shows).
bool rmPassesThrough(const QByteArray &bytes, int outputHeight);

// Crops, resamples and encodes the source for a page of this height; passes `input` through when it
// already fits. Fails with an RmImageException when even the lowest JPEG quality is too large.
// A JPEG quality whose estimated file is surely over the budget (by a wide margin) is not tried:
// the ladder goes on as its file would have made it, so the chosen file is the same.
RmPrepResult prepareRichMenuSource(const RmSource &source, int outputHeight, RmBg bg,
                                   const std::optional<RmRect> &cropRect, const std::optional<QByteArray> &input,
                                   const RmEncoder &encoder = rmDefaultEncoder());

// prepareRichMenuSource on the worker.
QFuture<RmPrepResult> prepareRichMenuSourceAsync(RmSource source, int outputHeight, std::optional<QByteArray> input,
                                                 RmBg bg = RmBg::White, std::optional<RmRect> cropRect = std::nullopt);

// Decodes and prepares a file in one go (the rectangle in the upright picture's pixels, the default
// cover crop without one); passes it through when it already fits. A JPEG whose crop is at least twice
// the frame both ways is read at 1/2, 1/4 or 1/8 of its size by the decoder itself, which saves most
// of the decoding time and memory; the resampler then works from there. On a plain colour, a JPEG
// is decoded only where the render reads it. A file on disk (RmInput::openFile) is read as it is
// decoded, never held whole, unless it is small enough to go out unchanged.
RmPrepResult prepareRichMenuFile(const RmInput &file, int outputHeight, RmBg bg = RmBg::White,
                                 const std::optional<RmRect> &cropRect = std::nullopt,
                                 const RmEncoder &encoder = rmDefaultEncoder());

// prepareRichMenuFile on the worker.
QFuture<RmPrepResult> prepareRichMenuFileAsync(RmInput file, int outputHeight, RmBg bg = RmBg::White,
                                               std::optional<RmRect> cropRect = std::nullopt);

// The reduction prepareRichMenuFile asks a JPEG decoder for: the largest of 8, 4 and 2 by which the
// rectangle still covers at least the frame both ways, else 1.
int rmDecodeFactor(const RmRect &rect, int outputHeight);

// On the caller's thread: passes the file through when it fits, else decodes and prepares it on
// white with the default crop. Meant for files that rmPassesThrough accepts.
RmPrepResult prepareRichMenuImage(const QByteArray &bytes, int outputHeight);

} // namespace tovalia

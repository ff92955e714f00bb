#include "models/richmenu/image_prep.h"

#include "models/richmenu/image_decode.h"
#include "core/jpeg_encoder.h"
#include "core/ui_text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"RichMenuImage"};

RmPrepResult passthroughResult(const QByteArray &bytes, const ImageHeader &header)
{
    RmPrepInfo info;
    info.srcBytes = bytes.size();
    info.width = header.width;
    info.height = header.height;
    info.outBytes = bytes.size();
    info.mime = header.mime;
    info.passthrough = true;
    return RmPrepResult{bytes, header.mime, info};
}

// Two rectangles are equal within 0.01 on each number.
bool near(const RmRect &a, const RmRect &b)
{
    return std::abs(a.x - b.x) <= 0.01 && std::abs(a.y - b.y) <= 0.01 && std::abs(a.w - b.w) <= 0.01
        && std::abs(a.h - b.h) <= 0.01;
}

// A read-only Format_RGB888 view of rendered bytes (which must outlive it).
QImage rgbImage(const QByteArray &rgb, int outputHeight)
{
    return QImage(reinterpret_cast<const uchar *>(rgb.constData()), kRmOutputWidth, outputHeight,
                  qsizetype(kRmOutputWidth) * 3, QImage::Format_RGB888);
}

RmDecoded withPreview(RmSource source)
{
    RmPreview p = rmPreview(source);
    return RmDecoded{std::move(source), p.width, p.height, std::move(p.rgba)};
}

// JPEG qualities tried in order; 4:4:4 chroma from 85 up, 4:2:0 below.
constexpr int kLadder[] = {92, 85, 78, 71, 64, 57, 50, 45, 40, 35};
constexpr int kLastRung = int(std::size(kLadder)) - 1;

QString tooDetailedText(qint64 lastBytes)
{
    return uiText("這張圖細節太多，壓縮到最低畫質（JPEG 品質 %1）仍有 %2，超過 LINE 的 %3 上限。請先簡化圖片（減少雜訊或細紋）後再試。")
        .arg(kLadder[kLastRung])
        .arg(fmtBytes(lastBytes), fmtBytes(kRmByteLimit));
}

// A PNG whose estimated size is this many times the budget is not even tried. The estimate compresses
// faster (and so a little worse) than the writer, and a sample may be busier than the whole: the
// margin keeps every picture that could fit.
constexpr qint64 kPngSkipFactor = 2;

// A write-only device that keeps what it is given until the total would pass `limit`, and from then
// on refuses every write, which makes the PNG writer give up at once.
class CappedBuffer : public QIODevice {
public:
    explicit CappedBuffer(qint64 limit) : m_limit(limit) {}

    QByteArray data;
    bool overflowed = false;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *bytes, qint64 size) override
    {
        if (overflowed || data.size() + size > m_limit) {
            overflowed = true;
            return -1;
        }
        data.append(bytes, qsizetype(size));
        return size;
    }

private:
    qint64 m_limit;
};

// PNG's Paeth predictor.
inline int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Appends a row as the PNG writer would: the filter type byte, then the row filtered by whichever of
// the five filters gives the smallest sum of absolute (signed) differences.
void appendFilteredRow(QByteArray &out, const uchar *row, const uchar *prev, int bytes, int bpp)
{
    auto predict = [&](int f, int i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = prev ? prev[i] : 0;
        const int c = prev && i >= bpp ? prev[i - bpp] : 0;
        switch (f) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: return paeth(a, b, c);
        default: return 0;
        }
    };
    qint64 sums[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < bytes; ++i) {
        for (int f = 0; f < 5; ++f)
            sums[f] += std::abs(int(qint8(uchar(row[i] - predict(f, i)))));
    }
    const int best = int(std::min_element(std::begin(sums), std::end(sums)) - std::begin(sums));
    const qsizetype at = out.size();
    out.resize(at + 1 + bytes);
    uchar *o = reinterpret_cast<uchar *>(out.data()) + at;
    o[0] = uchar(best);
    for (int i = 0; i < bytes; ++i)
        o[1 + i] = uchar(row[i] - predict(best, i));
}

} // namespace

// ---- Records --------------------------------------------------------------------------------

QString RmRect::toString() const
{
    return u"RmRect("_s + QString::number(x, 'f', 1) + u", "_s + QString::number(y, 'f', 1) + u", "_s
        + QString::number(w, 'f', 1) + u"×"_s + QString::number(h, 'f', 1) + u')';
}

size_t qHash(const RmRect &r, size_t seed) noexcept { return qHashMulti(seed, r.x, r.y, r.w, r.h); }

QStringList RmPrepInfo::notes() const
{
    QStringList out;
    if (passthrough)
        return out;
    if (reframed) {
        out.append(filled ? uiText("已縮放成 %1×%2，空白處填入底色").arg(width).arg(height)
                          : uiText("已裁切成 %1×%2").arg(width).arg(height));
    }
    if (flattened)
        out.append(uiText("透明背景已填入底色"));
    const int q = quality.value_or(0);
    if (mime == u"image/jpeg"_s) {
        if (srcBytes > kRmByteLimit && outBytes < srcBytes)
            out.append(uiText("已自動壓縮：%1 → %2（JPEG 品質 %3）").arg(fmtBytes(srcBytes), fmtBytes(outBytes)).arg(q));
        else
            out.append(uiText("已轉成 JPEG（品質 %1，%2）").arg(q).arg(fmtBytes(outBytes)));
    } else if (srcBytes > kRmByteLimit && outBytes < srcBytes) {
        out.append(uiText("已重新壓縮：%1 → %2（PNG）").arg(fmtBytes(srcBytes), fmtBytes(outBytes)));
    }
    return out;
}

QString RmPrepInfo::note() const { return notes().join(u"、"_s); }

const RmEncoder &rmDefaultEncoder()
{
    static const RmEncoder encoder{
        [](const QImage &image) {
            // Anything longer than the budget tells the caller that PNG does not fit.
            const QByteArray overBudget(qsizetype(kRmEncodeBudget + 1), '\0');
            const std::optional<qint64> estimate = estimatePngSize(image);
            if (estimate && *estimate > kPngSkipFactor * kRmEncodeBudget)
                return overBudget;
            return encodePngWithin(image, kRmEncodeBudget).value_or(overBudget);
        },
        [](const QImage &image, int quality, bool chroma444) {
            return encodeJpeg(image, quality, chroma444 ? JpegChroma::Full444 : JpegChroma::Half420);
        },
        estimateJpegSize,
    };
    return encoder;
}

std::optional<qint64> estimateJpegSize(const QImage &image, int quality, bool chroma444)
{
    // The sample keeps every row of the picture and, of each 16-row block row (4:2:0's unit, two of
    // 4:4:4's), two runs of whole 16 × 16 blocks half the width apart, from a place that a fixed
    // scramble moves from block row to block row; a run that passes the right edge goes on at the
    // left. Every block column is as likely to be taken as any other, stripes across or down the
    // picture are taken in proportion, and every block is coded as in the whole picture.
    constexpr int kBlock = 16;
    constexpr int kRunBlocks = 10;
    constexpr int kRuns = 2;
    constexpr int kSampleBlocks = kRuns * kRunBlocks;
    const int w = image.width();
    const int h = image.height();
    const int bpp = image.depth() / 8;
    if (image.isNull() || h < 512 || w < 2 * kSampleBlocks * kBlock || (bpp != 3 && bpp != 4))
        return std::nullopt;
    QImage sample(kSampleBlocks * kBlock, h, image.format());
    if (sample.isNull())
        return std::nullopt;
    const int blocksAcross = w / kBlock; // whole blocks; a narrower last column is left out
    const size_t blockBytes = size_t(kBlock) * size_t(bpp);
    for (int by = 0; by * kBlock < h; ++by) {
        const quint32 scramble = (quint32(by) * 2654435761u) ^ 0x9E3779B9u;
        const int phase = int(((scramble * 2246822519u) >> 8) % quint32(blocksAcross));
        for (int i = 0; i < kSampleBlocks; ++i) {
            const int run = i / kRunBlocks;
            const int bx = (phase + run * (blocksAcross / kRuns) + i % kRunBlocks) % blocksAcross;
            for (int y = by * kBlock; y < std::min(h, (by + 1) * kBlock); ++y)
                std::memcpy(sample.scanLine(y) + size_t(i) * blockBytes, image.constScanLine(y) + size_t(bx) * blockBytes,
                            blockBytes);
        }
    }
    const QByteArray jpeg = encodeJpeg(sample, quality, chroma444 ? JpegChroma::Full444 : JpegChroma::Half420);
    // Headers and tables once, the coded data in proportion to the blocks across (a narrower last
    // column is coded as a whole block).
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (scan < 0)
        return std::nullopt;
    const double coded = double(jpeg.size() - scan);
    return qint64(double(scan) + coded * double((w + kBlock - 1) / kBlock) / double(kSampleBlocks));
}

std::optional<QByteArray> encodePngWithin(const QImage &image, qint64 budget)
{
    CappedBuffer device(budget);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "png");
    if (writer.write(image))
        return std::move(device.data);
    if (device.overflowed)
        return std::nullopt;
    throw std::runtime_error("PNG encoding failed: " + writer.errorString().toStdString());
}

std::optional<qint64> estimatePngSize(const QImage &image)
{
    int bpp = 0;
    if (image.format() == QImage::Format_RGB888)
        bpp = 3;
    else if (image.format() == QImage::Format_RGBA8888)
        bpp = 4;
    // Strips of consecutive rows spread over the picture keep the row-to-row filters meaningful.
    constexpr int kStrips = 8;
    constexpr int kStripRows = 4;
    const int h = image.height();
    if (bpp == 0 || h < kStrips * kStripRows * 2)
        return std::nullopt;
    const int bytes = image.width() * bpp;
    QByteArray sample;
    sample.reserve(qsizetype(kStrips) * kStripRows * (bytes + 1));
    for (int s = 0; s < kStrips; ++s) {
        const int first = int(qint64(h - kStripRows) * s / (kStrips - 1));
        for (int y = first; y < first + kStripRows; ++y)
            appendFilteredRow(sample, image.constScanLine(y), y > 0 ? image.constScanLine(y - 1) : nullptr, bytes, bpp);
    }
    const qint64 compressed = qCompress(sample, 1).size();
    return compressed * h / (kStrips * kStripRows);
}

// ---- Sources --------------------------------------------------------------------------------

RmSource decodeRichMenuSource(const RmInput &input)
{
    return decodeRichMenuSourceScaled(input, {}).source;
}

// ---- Previews, crops and colours ------------------------------------------------------------

RmPreview rmPreview(const RmSource &source)
{
    if (source.isNull())
        throw std::invalid_argument("source");
    const int w = source.width();
    const int h = source.height();
    const double s = std::min(1.0, double(kRmPreviewMaxSide) / std::max(w, h));
    const int pw = std::max(1, int(std::lround(w * s)));
    const int ph = std::max(1, int(std::lround(h * s)));
    if (pw == w && ph == h && !source.hasAlpha())
        return RmPreview{w, h, source.rgba()};
    return RmPreview{pw, ph, rmRenderBytes(source, pw, ph, RmRect{0, 0, double(w), double(h)}, 0xFFFFFF, 4)};
}

QFuture<RmDecoded> decodeRichMenuSourceAsync(RmInput input)
{
    return QtConcurrent::run([](const RmInput &in) { return withPreview(decodeRichMenuSource(in)); },
                             std::move(input));
}

QFuture<RmDecoded> rmPreviewAsync(RmSource source)
{
    return QtConcurrent::run([](RmSource s) { return withPreview(std::move(s)); }, std::move(source));
}

RmRect rmDefaultRect(int width, int height, int outputHeight, RmFit fit)
{
    if (width < 1 || height < 1)
        throw std::invalid_argument("source size");
    if (outputHeight < 1)
        throw std::invalid_argument("target size");
    const double a = double(kRmOutputWidth) / width;
    const double b = double(outputHeight) / height;
    const double s = fit == RmFit::Cover ? std::max(a, b) : std::min(a, b);
    const double rw = kRmOutputWidth / s;
    const double rh = outputHeight / s;
    return RmRect{(width - rw) / 2, (height - rh) / 2, rw, rh};
}

quint32 rmBackgroundColor(const RmSource &source, RmBg bg, std::optional<int> targetW, std::optional<int> targetH)
{
    if (bg == RmBg::White)
        return 0xFFFFFF;
    if (bg == RmBg::Black)
        return 0x000000;
    const int w = source.width();
    const int h = source.height();
    if (source.isNull())
        return 0xFFFFFF;

    bool rows = true;
    bool columns = true;
    if (targetW && targetH) {
        // A picture narrower than the frame leaves bars left and right.
        columns = qint64(w) * *targetH < qint64(h) * *targetW;
        rows = !columns;
    }
    const auto *d = reinterpret_cast<const uchar *>(source.rgba().constData());
    double sum[3] = {0, 0, 0};
    qint64 count = 0;
    auto sample = [&](int x, int y) {
        const uchar *p = d + (qsizetype(y) * w + x) * 4;
        const double a = p[3] / 255.0;
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c] * a + 255 * (1 - a); // laid over white
        ++count;
    };
    if (rows) {
        const int step = std::max(1, w / 400);
        for (int x = 0; x < w; x += step) {
            sample(x, 0);
            sample(x, h - 1);
        }
    }
    if (columns) {
        const int step = std::max(1, h / 400);
        for (int y = 0; y < h; y += step) {
            sample(0, y);
            sample(w - 1, y);
        }
    }
    quint32 rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const double mean = std::clamp(std::round(sum[c] / double(count)), 0.0, 255.0);
        rgb = (rgb << 8) | quint32(mean);
    }
    return rgb;
}

// ---- Preparation ----------------------------------------------------------------------------

bool rmPassesThrough(const QByteArray &bytes, int outputHeight)
{
    if (bytes.size() > kRmByteLimit)
        return false;
    const std::optional<ImageHeader> header = parseImageHeader(bytes);
    if (!header || header->width != kRmOutputWidth || header->height != outputHeight)
        return false;
    // An EXIF orientation other than 1 makes the upright picture differ from the stored one.
    return header->mime != u"image/jpeg"_s || jpegExifOrientation(bytes) == 1;
}

namespace {

RmPrepInfo describe(qint64 srcBytes, int outputHeight, bool untouched, const RmRect &rect, int w, int h, bool hasAlpha)
{
    RmPrepInfo info;
    info.srcBytes = srcBytes;
    info.width = kRmOutputWidth;
    info.height = outputHeight;
    info.reframed = !untouched;
    info.filled = !untouched
        && (rect.x < -0.5 || rect.y < -0.5 || rect.x + rect.w > w + 0.5 || rect.y + rect.h > h + 0.5);
    info.flattened = hasAlpha;
    return info;
}

// A JPEG attempt is left out only when its estimate is this many times beyond the bound it must be
// beyond (the budget, or 1.6 × the budget for a skip) and, for an attempt that would not skip, this
// many times below 1.6 × the budget. The estimate samples every block row and, evenly, every block
// column of the picture; on photographs, flat and transparent-edged pictures, noise and striped
// patterns it is within 2.5 % of the file, so that the margin keeps every choice the one the full
// ladder makes, while a photograph whose quality 92 is 7 % over the budget starts at 85.
constexpr double kEstimateMargin = 1.06;

// The encoding the upload gets: PNG first when asked, then the JPEG ladder.
RmPrepResult encodeUpload(const QImage &image, RmPrepInfo info, bool tryPng, const RmEncoder &encoder)
{
    auto result = [&](QByteArray bytes, const QString &mime, std::optional<int> quality) {
        info.outBytes = bytes.size();
        info.mime = mime;
        info.quality = quality;
        return RmPrepResult{std::move(bytes), mime, info};
    };

    if (tryPng) {
        QByteArray png = encoder.png(image);
        if (png.size() <= kRmEncodeBudget)
            return result(std::move(png), u"image/png"_s, std::nullopt);
    }

    const double budget = double(kRmEncodeBudget);
    const double skipAbove = 1.6 * budget;
    // Rungs whose estimate is surely over the budget are not encoded: the walk goes on exactly as it
    // would after their file, skipping the next rung after one surely far over. The first rung that
    // has to be tried ends the estimates (the files are near the budget from there on); the last rung
    // is always tried, its size being part of the refusal.
    bool estimating = bool(encoder.jpegEstimate);
    qint64 lastSize = 0;
    for (int i = 0;;) {
        const int quality = kLadder[i];
        if (estimating && i != kLastRung) {
            if (const std::optional<qint64> e = encoder.jpegEstimate(image, quality, quality >= 85)) {
                const double estimate = double(*e);
                if (estimate > kEstimateMargin * skipAbove) {
                    i += i + 2 <= kLastRung ? 2 : 1;
                    continue;
                }
                if (estimate > kEstimateMargin * budget && estimate * kEstimateMargin <= skipAbove) {
                    ++i;
                    continue;
                }
            }
            estimating = false;
        }
        QByteArray jpeg = encoder.jpeg(image, quality, quality >= 85);
        if (jpeg.size() <= kRmEncodeBudget)
            return result(std::move(jpeg), u"image/jpeg"_s, quality);
        lastSize = jpeg.size();
        if (i == kLastRung)
            break;
        // Far over the budget: the next quality would not do, so one is skipped.
        i += (double(jpeg.size()) > skipAbove && i + 2 <= kLastRung) ? 2 : 1;
    }
    throw RmImageException(tooDetailedText(lastSize));
}

// Preparation of a source that may have been reduced while decoding: rectangles, the default crop and
// `filled` are reckoned in the full picture's pixels, the render reads the reduced one.
// `input` is the file's bytes when they may go out unchanged; `srcBytes` the file's size.
RmPrepResult prepareScaled(RmScaledSource scaled, int outputHeight, RmBg bg, const std::optional<RmRect> &cropRect,
                           const std::optional<QByteArray> &input, qint64 srcBytes, const RmEncoder &encoder)
{
    RmSource &source = scaled.source;
    if (source.isNull())
        throw std::invalid_argument("source");
    if (outputHeight < 1)
        throw std::invalid_argument("target size");
    const int w = scaled.fullWidth;
    const int h = scaled.fullHeight;
    const double k = scaled.factor;
    const RmRect whole{0, 0, double(w), double(h)};
    const bool full = w == kRmOutputWidth && h == outputHeight;
    const RmRect rect = cropRect ? *cropRect : full ? whole : rmDefaultRect(w, h, outputHeight, RmFit::Cover);
    const bool untouched = full && near(rect, whole);

    if (untouched && input && rmPassesThrough(*input, outputHeight))
        return passthroughResult(*input, *parseImageHeader(*input));

    const quint32 colour = rmBackgroundColor(source, bg, kRmOutputWidth, outputHeight);
    const bool rendered = !untouched || source.hasAlpha();
    const bool hasAlpha = source.hasAlpha();
    const bool pngSource = source.format() == u"png"_s;
    const QImage image = rendered
        ? rmRender(source, outputHeight,
                   RmRect{rect.x / k - scaled.left, rect.y / k - scaled.top, rect.w / k, rect.h / k}, colour)
        : QImage(reinterpret_cast<const uchar *>(source.rgba().constData()), source.width(), source.height(),
                 qsizetype(source.width()) * 4, QImage::Format_RGBA8888);
    // The encoders only read the render: the decoded pixels go now (when nobody else holds them), before
    // the encoders' own buffers are allocated.
    if (rendered)
        source = RmSource();
    return encodeUpload(image, describe(srcBytes, outputHeight, untouched, rect, w, h, hasAlpha), pngSource && !untouched,
                        encoder);
}

// prepareRichMenuFile of a picture on a plain colour, rendered as its rows arrive from `rows`
// (RmPngRows or RmJpegRows); none when the file or the render is left to the general path. A picture
// of the frame's own size, which may go out untouched, is left to it as well.
template <typename Rows>
std::optional<RmPrepResult> renderFromRows(std::unique_ptr<Rows> rows, qint64 srcBytes, int outputHeight, RmBg bg,
                                           const std::optional<RmRect> &cropRect, const RmEncoder &encoder)
{
    const int w = rows->fullWidth();
    const int h = rows->fullHeight();
    if (w == kRmOutputWidth && h == outputHeight)
        return std::nullopt;
    const RmRect rect = cropRect ? *cropRect : rmDefaultRect(w, h, outputHeight, RmFit::Cover);
    const int k = rmDecodeFactor(rect, outputHeight);
    if (!rows->setFactor(k))
        return std::nullopt;
    std::optional<QByteArray> rgb;
    try {
        rgb = rmRenderRows(rows->width(), rows->height(), false, kRmOutputWidth, outputHeight,
                           RmRect{rect.x / k, rect.y / k, rect.w / k, rect.h / k}, bg == RmBg::White ? 0xFFFFFF : 0x000000,
                           3, [&rows](uchar *row) { return rows->next(row); });
    } catch (const std::invalid_argument &) {
        // Refused before any row was read: the general path meets the same arguments after decoding,
        // so that a damaged file still fails as damaged.
        return std::nullopt;
    }
    if (!rgb || !rows->finish())
        return std::nullopt;
    rows.reset(); // its buffers go before the encoders' come
    const QImage image = rgbImage(*rgb, outputHeight);
    return encodeUpload(image, describe(srcBytes, outputHeight, false, rect, w, h, false),
                        std::is_same_v<Rows, RmPngRows>, encoder);
}

// An opaque PNG, or a JPEG that needs no turning, rendered as its rows arrive.
std::optional<RmPrepResult> prepareFromRows(const RmInput &input, int outputHeight, RmBg bg,
                                            const std::optional<RmRect> &cropRect, const RmEncoder &encoder)
{
    if (std::unique_ptr<RmPngRows> png = RmPngRows::open(input))
        return renderFromRows(std::move(png), input.size(), outputHeight, bg, cropRect, encoder);
    if (std::unique_ptr<RmJpegRows> jpeg = RmJpegRows::open(input))
        return renderFromRows(std::move(jpeg), input.size(), outputHeight, bg, cropRect, encoder);
    return std::nullopt;
}

} // namespace

RmPrepResult prepareRichMenuSource(const RmSource &source, int outputHeight, RmBg bg,
                                   const std::optional<RmRect> &cropRect, const std::optional<QByteArray> &input,
                                   const RmEncoder &encoder)
{
    return prepareScaled(RmScaledSource{source, 1, source.width(), source.height()}, outputHeight, bg, cropRect, input,
                         input ? input->size() : source.rgba().size(), encoder);
}

int rmDecodeFactor(const RmRect &rect, int outputHeight)
{
    for (int f : {8, 4, 2}) {
        if (rect.w >= double(f) * kRmOutputWidth && rect.h >= double(f) * outputHeight)
            return f;
    }
    return 1;
}

RmPrepResult prepareRichMenuFile(const RmInput &file, int outputHeight, RmBg bg,
                                 const std::optional<RmRect> &cropRect, const RmEncoder &encoder)
{
    if (outputHeight < 1)
        throw std::invalid_argument("target size");
    // A file small enough to go out unchanged is read whole; a larger one is read as it is decoded.
    RmInput input = file;
    if (!file.inMemory() && file.size() <= kRmByteLimit) {
        input = RmInput(file.readAll());
        if (input.size() != file.size())
            throw RmImageException(rmUnreadableText());
    }
    const std::optional<QByteArray> bytes = input.inMemory() ? std::optional(input.bytes()) : std::nullopt;
    if (!cropRect && bytes && rmPassesThrough(*bytes, outputHeight))
        return passthroughResult(*bytes, *parseImageHeader(*bytes));
    // An opaque PNG or an upright JPEG to be reframed on a plain colour is rendered as its rows
    // arrive: the decoded picture is never held whole. (The automatic colour needs the picture's edges first, and a
    // picture of the frame's own size may go out untouched: both take the general path.)
    if (bg != RmBg::Auto) {
        std::optional<RmPrepResult> r = prepareFromRows(input, outputHeight, bg, cropRect, encoder);
        if (input.readFailed())
            throw RmImageException(rmUnreadableText());
        if (r)
            return std::move(*r);
    }
    auto rectOf = [&](int w, int h) { return cropRect ? *cropRect : rmDefaultRect(w, h, outputHeight, RmFit::Cover); };
    // On a plain colour only the part of the picture that the render reads is decoded (a JPEG's rows
    // and block columns outside it are left out); the automatic colour needs the picture's edges.
    RmRegionChooser region;
    if (bg != RmBg::Auto) {
        region = [&](int w, int h, int k) {
            const RmRect rect = rectOf(w, h);
            return rmRenderReach(kRmOutputWidth, outputHeight, RmRect{rect.x / k, rect.y / k, rect.w / k, rect.h / k});
        };
    }
    RmScaledSource scaled = decodeRichMenuSourceScaled(
        input, [&](int w, int h) { return rmDecodeFactor(rectOf(w, h), outputHeight); }, region);
    return prepareScaled(std::move(scaled), outputHeight, bg, cropRect, bytes, input.size(), encoder);
}

QFuture<RmPrepResult> prepareRichMenuFileAsync(RmInput file, int outputHeight, RmBg bg, std::optional<RmRect> cropRect)
{
    return QtConcurrent::run(
        [](const RmInput &input, int height, RmBg colour, const std::optional<RmRect> &rect) {
            return prepareRichMenuFile(input, height, colour, rect);
        },
        std::move(file), outputHeight, bg, std::move(cropRect));
}

QFuture<RmPrepResult> prepareRichMenuSourceAsync(RmSource source, int outputHeight, std::optional<QByteArray> input,
                                                 RmBg bg, std::optional<RmRect> cropRect)
{
    return QtConcurrent::run(
        [](const RmSource &s, int height, const std::optional<QByteArray> &bytes, RmBg colour,
           const std::optional<RmRect> &rect) { return prepareRichMenuSource(s, height, colour, rect, bytes); },
        std::move(source), outputHeight, std::move(input), bg, std::move(cropRect));
}

RmPrepResult prepareRichMenuImage(const QByteArray &bytes, int outputHeight)
{
    return prepareRichMenuFile(bytes, outputHeight, RmBg::White, std::nullopt);
}

} // namespace tovalia

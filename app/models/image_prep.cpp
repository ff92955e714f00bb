/*
 * Turns the bytes of an image file into upright RGBA pixels, and those pixels into a picture of
 * the fixed output width that fits a byte budget. Decoding checks the format and the pixel count
 * before it reads any pixels, then packs them into an RmSource. Preparation hands the original
 * file back when it already fits; otherwise it renders the chosen rectangle and tries encodings
 * until one is small enough. The asynchronous functions run the same steps on a worker thread.
 * Unusable pictures raise RmImageException with a text for the user, while wrong arguments raise
 * std::invalid_argument.
 */
#include "models/image_prep.h"

#include "core/jpeg_encoder.h"
#include "core/ui_text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"RichMenuImage"};

QString corruptText() { return uiText("圖片檔案已損毀或格式不支援，無法讀取"); }

// Qt refuses to allocate decoded images above its own limit (128 MB in Qt 6.4), well below a
// 60-megapixel picture; raise it once, at load time, so that our pixel limit decides. 512 MB
// covers 60,000,000 pixels even at 16 bits per channel.
const bool kReaderLimitRaised = [] {
    constexpr int neededMb = 512;
    const int current = QImageReader::allocationLimit();
    // A limit of 0 means unlimited in Qt, so it is left alone. At 8 bytes a pixel, 60,000,000
    // pixels take 480,000,000 bytes, about 458 MB.
    if (current != 0 && current < neededMb)
        QImageReader::setAllocationLimit(neededMb);
    return true;
}();

// The format tag of a decoder that we accept, or none.
std::optional<QString> acceptedFormat(const QByteArray &readerFormat)
{
    const QByteArray f = readerFormat.toLower();
    if (f == "png")
        return u"png"_s;
    if (f == "jpeg" || f == "jpg")
        return u"jpeg"_s;
    if (f == "webp")
        return u"webp"_s;
    if (f == "gif")
        return u"gif"_s;
    return std::nullopt;
}

// ---- EXIF orientation of a JPEG file ----

quint16 rd16(const uchar *p, bool bigEndian) { return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]); }
// Each byte is widened before the shift, because a byte of 128 or more shifted by 24 would not fit
// a signed int.
quint32 rd32(const uchar *p, bool bigEndian)
{
    return bigEndian ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                     : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}

// The orientation tag (274) of the first image directory of a TIFF block, or 1.
int tiffOrientation(const uchar *t, qsizetype n)
{
    // A TIFF block opens with 8 bytes: two for the byte order, two holding 42 and four for the
    // offset of the first directory, counted from the block's start.
    if (n < 8)
        return 1;
    bool big;
    if (t[0] == 'M' && t[1] == 'M')
        big = true;
    else if (t[0] == 'I' && t[1] == 'I')
        big = false;
    else
        return 1;
    if (rd16(t + 2, big) != 42)
        return 1;
    const quint32 ifd = rd32(t + 4, big);
    // The sums are done in 64 bits so that an offset near the 32-bit maximum cannot wrap round and
    // pass the check. The two extra bytes are the entry count read next.
    if (ifd > quint64(n) || quint64(ifd) + 2 > quint64(n))
        return 1;
    const int entries = rd16(t + ifd, big);
    for (int i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 0 starts
        // at 10 and entry 1 at 22.
        const quint64 e = quint64(ifd) + 2 + quint64(i) * 12;
        if (e + 12 > quint64(n))
            return 1;
        const uchar *p = t + e;
        // Type 3 is a 16-bit number, stored in the entry itself at byte 8. It is returned as
        // found, without a check that it lies between 1 and 8.
        if (rd16(p, big) == 274 && rd16(p + 2, big) == 3 && rd32(p + 4, big) >= 1)
            return rd16(p + 8, big);
    }
    return 1;
}

// The EXIF orientation of a JPEG file: the first value other than 1 found in an Exif segment
// before the first scan, else 1.
int jpegExifOrientation(const QByteArray &bytes)
{
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return 1;
    qsizetype pos = 2;
    // Walks the segments from just after the FF D8 start marker. The inner loop skips repeated FF
    // bytes, which may pad the space before a marker.
    while (pos < n && d[pos] == 0xFF) {
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            break;
        const uchar marker = d[pos];
        // These markers stand alone, with no length field, so only the marker byte is stepped
        // over.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            ++pos;
            continue;
        }
        // Stops at the end of the image or at the start of a scan, after which compressed data
        // follows instead of plain segments. The last test ensures that both length bytes can be
        // read.
        if (marker == 0xD9 || marker == 0xDA || pos + 2 >= n)
            break;
        // The length counts its own two bytes but not the marker, so a value below 2 is malformed.
        const int len = (d[pos + 1] << 8) | d[pos + 2];
        if (len < 2)
            break;
        const qsizetype body = pos + 3;
        // A truncated file may announce more than it holds, so the body is cut to the bytes
        // present.
        const qsizetype bodyLen = std::min<qsizetype>(len - 2, n - body);
        // APP1 segments also carry other data such as XMP, hence the signature test. Offsets in
        // the TIFF block count from after these 6 bytes.
        if (marker == 0xE1 && bodyLen >= 6 && std::memcmp(d + body, "Exif\0\0", 6) == 0) {
            const int o = tiffOrientation(d + body + 6, bodyLen - 6);
            if (o != 1)
                return o;
        }
        // With the marker at 3 and a length of 16, the next segment's FF is expected at 3 + 1 + 16
        // = 20.
        pos = pos + 1 + len;
    }
    return 1;
}

RmPrepResult passthroughResult(const QByteArray &bytes, const ImageHeader &header)
{
    // The quality stays unset, since nothing was encoded, and both byte counts are those of the
    // file.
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
    // The tolerance lets a crop rectangle that went through floating-point arithmetic still count
    // as the whole picture.
    return std::abs(a.x - b.x) <= 0.01 && std::abs(a.y - b.y) <= 0.01 && std::abs(a.w - b.w) <= 0.01
        && std::abs(a.h - b.h) <= 0.01;
}

RmDecoded withPreview(RmSource source)
{
    // The preview must be made first, because the next line moves the source away.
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

} // namespace

// ---- Records --------------------------------------------------------------------------------

RmImageException::RmImageException(QString message)
    : message(std::move(message)), m_what(this->message.toUtf8())
{
}

// The pointer refers to UTF-8 bytes kept in the exception, so it stays valid as long as the
// exception does.
const char *RmImageException::what() const noexcept { return m_what.constData(); }

QString RmRect::toString() const
{
    return u"RmRect("_s + QString::number(x, 'f', 1) + u", "_s + QString::number(y, 'f', 1) + u", "_s
        + QString::number(w, 'f', 1) + u"×"_s + QString::number(h, 'f', 1) + u')';
}

// Hashes the exact numbers, without the 0.01 tolerance of near.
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
    // PNG results carry no quality; the 0 stands in for it and is shown only if a JPEG result
    // lacks one.
    const int q = quality.value_or(0);
    if (mime == u"image/jpeg"_s) {
        // The text speaks of compression only when the source was over the limit and the result is
        // smaller; other JPEG results are reported as a conversion.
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
    // Built on the first call and shared afterwards. Initialisation of a local static is
    // thread-safe, which matters as preparation can run on several worker threads.
    static const RmEncoder encoder{
        [](const QImage &image) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(image))
                throw std::runtime_error("PNG encoding failed: " + writer.errorString().toStdString());
            return out;
        },
        [](const QImage &image, int quality, bool chroma444) {
            return encodeJpeg(image, quality, chroma444 ? JpegChroma::Full444 : JpegChroma::Half420);
        },
    };
    return encoder;
}

// ---- Sources --------------------------------------------------------------------------------

RmSource decodeRichMenuSource(const QByteArray &bytes)
{
    Q_UNUSED(kReaderLimitRaised);
    if (bytes.isEmpty())
        throw RmImageException(uiText("檔案是空的"));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const std::optional<QString> format = acceptedFormat(reader.format());
    if (!format) {
        throw RmImageException(uiText("無法讀取這個圖片格式。請使用 PNG 或 JPEG（也支援 WebP）；iPhone 的 HEIC "
                                  "照片請先用「預覽程式」→「檔案」→「輸出…」存成 JPEG。"));
    }

    // The size is asked for before decoding, so an oversized picture is refused before its pixels
    // are allocated. The product is 64-bit because two large sides can overflow an int. A codec
    // that cannot tell the size skips this check.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * qint64(size.height()) > kRmMaxPixels) {
        throw RmImageException(
            uiText("圖片太大（%1×%2），請先縮小到 6000 萬像素以下再上傳").arg(size.width()).arg(size.height()));
    }

    reader.setAutoTransform(true); // EXIF orientation: the picture comes out upright
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() == 0 || image.height() == 0)
        throw RmImageException(corruptText());
    return rmSourceFromImage(image, *format);
}

RmSource rmSourceFromImage(const QImage &image, const QString &format)
{
    if (image.isNull())
        throw RmImageException(corruptText());
    const int w = image.width();
    const int h = image.height();
    // The result has no padding between rows, while a QImage may have some, so rows are copied one
    // at a time.
    const qsizetype line = qsizetype(w) * 4;
    QByteArray bytes(line * h, Qt::Uninitialized);
    char *out = bytes.data();
    if (image.format() == QImage::Format_RGBA8888) {
        for (int y = 0; y < h; ++y)
            std::memcpy(out + y * line, image.constScanLine(y), size_t(line));
    } else {
        // Converted a band of rows at a time, so that a large picture never exists twice in
        // full besides its result.
        constexpr int kBand = 64;
        // With 150 rows the bands start at 0, 64 and 128 and hold 64, 64 and 22 rows.
        for (int y0 = 0; y0 < h; y0 += kBand) {
            const int rows = std::min(kBand, h - y0);
            // The view borrows the image's memory, so it needs the same row stride and must not
            // outlive the image.
            QImage view(image.constScanLine(y0), w, rows, image.bytesPerLine(), image.format());
            // A view built on raw memory starts without a colour table, and indexed pixels would
            // lose their colours without it.
            view.setColorTable(image.colorTable());
            const QImage band = view.convertToFormat(QImage::Format_RGBA8888);
            if (band.isNull())
                throw std::bad_alloc();
            for (int y = 0; y < rows; ++y)
                std::memcpy(out + (y0 + y) * line, band.constScanLine(y), size_t(line));
        }
    }
    return rmSourceFromRgba(w, h, std::move(bytes), format);
}

RmSource rmSourceFromRgba(int width, int height, QByteArray rgba, const QString &format)
{
    // Later code indexes the buffer by width and height without further checks, so the size has to
    // match exactly. The 64-bit product avoids overflow.
    if (width < 1 || height < 1 || qint64(rgba.size()) != qint64(width) * qint64(height) * 4)
        throw RmImageException(corruptText());
    const auto *d = reinterpret_cast<const uchar *>(rgba.constData());
    const qsizetype n = rgba.size();
    bool hasAlpha = false;
    // Every fourth byte is an alpha value, starting at 3. One value below 255 settles the answer,
    // so only opaque pictures are scanned to the end.
    for (qsizetype i = 3; i < n; i += 4) {
        if (d[i] != 255) {
            hasAlpha = true;
            break;
        }
    }
    return RmSource(width, height, std::move(rgba), hasAlpha, format);
}

// ---- Previews, crops and colours ------------------------------------------------------------

RmPreview rmPreview(const RmSource &source)
{
    if (source.isNull())
        throw std::invalid_argument("source");
    const int w = source.width();
    const int h = source.height();
    // Capped at 1, so a small picture is not enlarged. The lower bound of 1 on each side below
    // matters for thin pictures, whose short side could round to 0.
    const double s = std::min(1.0, double(kRmPreviewMaxSide) / std::max(w, h));
    const int pw = std::max(1, int(std::lround(w * s)));
    const int ph = std::max(1, int(std::lround(h * s)));
    // An opaque picture that needs no scaling serves as its own preview, without rendering.
    if (pw == w && ph == h && !source.hasAlpha())
        return RmPreview{w, h, source.rgba()};
    return RmPreview{pw, ph, rmRenderBytes(source, pw, ph, RmRect{0, 0, double(w), double(h)}, 0xFFFFFF, 4)};
}

QFuture<RmDecoded> decodeRichMenuSourceAsync(QByteArray bytes)
{
    // An exception from decoding is kept in the future and thrown again where the result is
    // fetched.
    return QtConcurrent::run([](const QByteArray &data) { return withPreview(decodeRichMenuSource(data)); },
                             std::move(bytes));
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
    // The scales that would make the width and the height fit. As an example, take a 1000×1000
    // source and a 2000×1000 output, giving 2 and 1. Cover takes 2 and yields a rectangle of
    // 1000×500 at (0, 250), inside the picture. The other fit takes 1 and yields 2000×1000 at
    // (-500, 0), which reaches past both sides and leaves areas to fill.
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

    // Without a target size it is unknown where the bars will lie, so all four edges are sampled.
    bool rows = true;
    bool columns = true;
    if (targetW && targetH) {
        // A picture narrower than the frame leaves bars left and right.
        columns = qint64(w) * *targetH < qint64(h) * *targetW;
        // A 100×200 picture in a 200×100 frame compares 10,000 with 40,000 and samples its left
        // and right columns. Equal proportions fall to the rows.
        rows = !columns;
    }
    const auto *d = reinterpret_cast<const uchar *>(source.rgba().constData());
    double sum[3] = {0, 0, 0};
    qint64 count = 0;
    auto sample = [&](int x, int y) {
        // The mean is taken of the colours as seen over white: a black pixel with alpha 128 adds
        // 127 to each channel, and a fully transparent one adds 255.
        const uchar *p = d + (qsizetype(y) * w + x) * 4;
        const double a = p[3] / 255.0;
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c] * a + 255 * (1 - a); // laid over white
        ++count;
    };
    if (rows) {
        // Limits the work on large pictures: a width of 2500 gives a step of 6, so 417 positions
        // on each edge, while widths below 800 use every pixel.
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
        // The count is not zero here, since at least one of rows and columns is true and a valid
        // source has sides of 1 or more.
        const double mean = std::clamp(std::round(sum[c] / double(count)), 0.0, 255.0);
        // Red is shifted in first and ends in the high byte: means of 255, 128 and 0 give
        // 0xFF8000.
        rgb = (rgb << 8) | quint32(mean);
    }
    return rgb;
}

// ---- Preparation ----------------------------------------------------------------------------

bool rmPassesThrough(const QByteArray &bytes, int outputHeight)
{
    // The cheapest test comes first, and a file of exactly the limit is accepted. Nothing here
    // decodes pixels; only the headers are read.
    if (bytes.size() > kRmByteLimit)
        return false;
    const std::optional<ImageHeader> header = parseImageHeader(bytes);
    if (!header || header->width != kRmOutputWidth || header->height != outputHeight)
        return false;
    // An EXIF orientation other than 1 makes the upright picture differ from the stored one.
    return header->mime != u"image/jpeg"_s || jpegExifOrientation(bytes) == 1;
}

RmPrepResult prepareRichMenuSource(const RmSource &source, int outputHeight, RmBg bg,
                                   const std::optional<RmRect> &cropRect, const std::optional<QByteArray> &input,
                                   const RmEncoder &encoder)
{
    if (source.isNull())
        throw std::invalid_argument("source");
    if (outputHeight < 1)
        throw std::invalid_argument("target size");
    const int w = source.width();
    const int h = source.height();
    const RmRect whole{0, 0, double(w), double(h)};
    const bool full = w == kRmOutputWidth && h == outputHeight;
    // The rectangle is in source pixels and may reach outside the picture. Without one, a picture
    // of the right size is used whole and others are cropped to cover the output.
    const RmRect rect = cropRect ? *cropRect : full ? whole : rmDefaultRect(w, h, outputHeight, RmFit::Cover);
    const bool untouched = full && near(rect, whole);
    // Without the file, the size of the raw pixels is reported instead: 1000×500 counts as
    // 2,000,000 bytes.
    const qint64 srcBytes = input ? input->size() : source.rgba().size();

    // The input has to be the file this source was decoded from: its bytes are returned without
    // being compared with the pixels. The header can be dereferenced because rmPassesThrough has
    // already parsed it.
    if (untouched && input && rmPassesThrough(*input, outputHeight))
        return passthroughResult(*input, *parseImageHeader(*input));

    const quint32 colour = rmBackgroundColor(source, bg, kRmOutputWidth, outputHeight);
    // An untouched opaque picture is wrapped without a copy, so the image depends on the source's
    // buffer staying alive until encoding ends.
    const QImage image = (!untouched || source.hasAlpha())
        ? rmRender(source, outputHeight, rect, colour)
        : QImage(reinterpret_cast<const uchar *>(source.rgba().constData()), w, h, qsizetype(w) * 4,
                 QImage::Format_RGBA8888);
    // Half a pixel of overhang is put down to rounding: an x of -0.3 does not count as filled, an
    // x of -500 does.
    const bool filled = !untouched
        && (rect.x < -0.5 || rect.y < -0.5 || rect.x + rect.w > w + 0.5 || rect.y + rect.h > h + 0.5);

    RmPrepInfo info;
    info.srcBytes = srcBytes;
    info.width = kRmOutputWidth;
    info.height = outputHeight;
    info.reframed = !untouched;
    info.filled = filled;
    info.flattened = source.hasAlpha();
    // Completes the shared info with the values known only after encoding, so the fields above
    // must be set before it is called.
    auto result = [&](QByteArray bytes, const QString &mime, std::optional<int> quality) {
        info.outBytes = bytes.size();
        info.mime = mime;
        info.quality = quality;
        return RmPrepResult{std::move(bytes), mime, info};
    };

    // PNG is tried only for a reframed PNG source. An untouched one that did not pass through
    // above goes straight to JPEG.
    if (source.format() == u"png"_s && !untouched) {
        QByteArray png = encoder.png(image);
        if (png.size() <= kRmEncodeBudget)
            return result(std::move(png), u"image/png"_s, std::nullopt);
    }

    const double skipAbove = 1.6 * double(kRmEncodeBudget);
    qint64 lastSize = 0;
    // Walks down the qualities until one fits. If 92 gives more than 1.6 times the budget, 85 is
    // skipped and 78 comes next; a smaller excess moves one step. The bound on the double step
    // means that 35 is tried before the picture is refused.
    for (int i = 0;;) {
        const int quality = kLadder[i];
        QByteArray jpeg = encoder.jpeg(image, quality, quality >= 85);
        if (jpeg.size() <= kRmEncodeBudget)
            return result(std::move(jpeg), u"image/jpeg"_s, quality);
        lastSize = jpeg.size();
        if (i == kLastRung)
            break;
        // Far over the budget: the next quality would not do, so one is skipped.
        i += (double(jpeg.size()) > skipAbove && i + 2 <= kLastRung) ? 2 : 1;
    }
    // The loop ends here only after the last rung, so the size in the message is the one reached
    // at quality 35.
    throw RmImageException(tooDetailedText(lastSize));
}

QFuture<RmPrepResult> prepareRichMenuSourceAsync(RmSource source, int outputHeight, std::optional<QByteArray> input,
                                                 RmBg bg, std::optional<RmRect> cropRect)
{
    // The arguments are moved into the task, so it does not depend on the caller's variables. No
    // encoder is passed, which leaves the choice to the default argument.
    return QtConcurrent::run(
        [](const RmSource &s, int height, const std::optional<QByteArray> &bytes, RmBg colour,
           const std::optional<RmRect> &rect) { return prepareRichMenuSource(s, height, colour, rect, bytes); },
        std::move(source), outputHeight, std::move(input), bg, std::move(cropRect));
}

RmPrepResult prepareRichMenuImage(const QByteArray &bytes, int outputHeight)
{
    // Tested before decoding, so a file that already fits costs no pixel work.
    if (rmPassesThrough(bytes, outputHeight))
        return passthroughResult(bytes, *parseImageHeader(bytes));
    // The file is passed along so that the notes compare against its real size, not that of the
    // raw pixels.
    return prepareRichMenuSource(decodeRichMenuSource(bytes), outputHeight, RmBg::White, std::nullopt, bytes);
}

} // namespace tovalia

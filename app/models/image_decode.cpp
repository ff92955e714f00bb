#include "models/image_decode.h"

#include "core/ui_text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <memory>
#include <turbojpeg.h>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"RichMenuImage"};

QString corruptText() { return uiText("圖片檔案已損毀或格式不支援，無法讀取"); }

RmImageException tooLarge(int w, int h)
{
    return RmImageException(uiText("圖片太大（%1×%2），請先縮小到 6000 萬像素以下再上傳").arg(w).arg(h));
}

// Qt refuses to allocate decoded images above its own limit (128 MB in Qt 6.4), well below a
// 60-megapixel picture; raise it once, at load time, so that our pixel limit decides. 512 MB
// covers 60,000,000 pixels even at 16 bits per channel.
const bool kReaderLimitRaised = [] {
    constexpr int neededMb = 512;
    const int current = QImageReader::allocationLimit();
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

// ---- EXIF orientation ----

quint16 rd16(const uchar *p, bool bigEndian) { return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]); }
quint32 rd32(const uchar *p, bool bigEndian)
{
    return bigEndian ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                     : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}

// The orientation tag (274) of the first image directory of a TIFF block, or 1.
int tiffOrientation(const uchar *t, qsizetype n)
{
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
    if (ifd > quint64(n) || quint64(ifd) + 2 > quint64(n))
        return 1;
    const int entries = rd16(t + ifd, big);
    for (int i = 0; i < entries; ++i) {
        const quint64 e = quint64(ifd) + 2 + quint64(i) * 12;
        if (e + 12 > quint64(n))
            return 1;
        const uchar *p = t + e;
        if (rd16(p, big) == 274 && rd16(p + 2, big) == 3 && rd32(p + 4, big) >= 1)
            return rd16(p + 8, big);
    }
    return 1;
}

// Turns stored RGBA pixels upright for an EXIF orientation 2…8 (a new buffer; the stored one is
// released first when nothing else holds it). Orientations 5 to 8 swap width and height.
void applyOrientation(QByteArray &rgba, int &width, int &height, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return;
    const int sw = width;
    const int sh = height;
    const bool swap = orientation >= 5;
    const int uw = swap ? sh : sw;
    const int uh = swap ? sw : sh;
    QByteArray out(qsizetype(uw) * uh * 4, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const quint32 *>(rgba.constData());
    auto *dst = reinterpret_cast<quint32 *>(out.data());
    // The stored pixel that lands on upright (x, y).
    auto at = [&](int x, int y) -> quint32 {
        int sx = 0, sy = 0;
        switch (orientation) {
        case 2: sx = sw - 1 - x; sy = y; break;
        case 3: sx = sw - 1 - x; sy = sh - 1 - y; break;
        case 4: sx = x; sy = sh - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = sh - 1 - x; break;
        case 7: sx = sw - 1 - y; sy = sh - 1 - x; break;
        default: sx = sw - 1 - y; sy = x; break; // 8
        }
        return src[qsizetype(sy) * sw + sx];
    };
    // Tiles keep both buffers' accesses within the cache for the transposing orientations.
    constexpr int kTile = 64;
    for (int ty = 0; ty < uh; ty += kTile) {
        for (int tx = 0; tx < uw; tx += kTile) {
            const int yEnd = std::min(uh, ty + kTile);
            const int xEnd = std::min(uw, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                quint32 *row = dst + qsizetype(y) * uw;
                for (int x = tx; x < xEnd; ++x)
                    row[x] = at(x, y);
            }
        }
    }
    rgba = QByteArray();
    rgba = std::move(out);
    width = uw;
    height = uh;
}

// ---- JPEG through libjpeg-turbo ----

struct Decompressor {
    tjhandle handle = tjInitDecompress();
    ~Decompressor()
    {
        if (handle)
            tjDestroy(handle);
    }
};

// Decodes a JPEG straight into RGBA, reduced by the chosen factor. None when libjpeg-turbo cannot
// give RGB for it (CMYK and YCCK files) or cannot read it: the codec's general path takes those.
std::optional<RmScaledSource> decodeJpeg(const QByteArray &bytes, const RmScaleChooser &chooseFactor)
{
    Decompressor d;
    if (!d.handle)
        return std::nullopt;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(d.handle, data, size, &w, &h, &subsampling, &colourspace) != 0 || w < 1 || h < 1)
        return std::nullopt;
    if (qint64(w) * qint64(h) > kRmMaxPixels)
        throw tooLarge(w, h);
    if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK)
        return std::nullopt;

    const int orientation = jpegExifOrientation(bytes);
    const bool swap = orientation >= 5 && orientation <= 8;
    RmScaledSource out;
    out.fullWidth = swap ? h : w;
    out.fullHeight = swap ? w : h;
    int factor = chooseFactor ? chooseFactor(out.fullWidth, out.fullHeight) : 1;
    if (factor != 2 && factor != 4 && factor != 8)
        factor = 1;
    const tjscalingfactor scale{1, factor};
    int sw = TJSCALED(w, scale);
    int sh = TJSCALED(h, scale);
    QByteArray rgba(qsizetype(sw) * sh * 4, Qt::Uninitialized);
    if (tjDecompress2(d.handle, data, size, reinterpret_cast<unsigned char *>(rgba.data()), sw, sw * 4, sh, TJPF_RGBA, 0)
            != 0
        && tjGetErrorCode(d.handle) != TJERR_WARNING) {
        // A warning (a truncated file, say) still leaves a picture, as with the codec. Anything worse
        // is left to the codec, which decides between a picture and a refusal as it always has.
        return std::nullopt;
    }
    applyOrientation(rgba, sw, sh, orientation);
    out.source = rmOpaqueSource(sw, sh, std::move(rgba), u"jpeg"_s);
    out.factor = factor;
    return out;
}

// ---- The codec's path ----

// Swaps B and R of 0xAARRGGBB words in place, giving R, G, B, A bytes; with `opaque` every A
// becomes 255. Returns whether some A is not 255.
bool bgraToRgba(QByteArray &pixels, bool opaque)
{
    auto *p = reinterpret_cast<quint32 *>(pixels.data());
    const qsizetype n = pixels.size() / 4;
    quint32 alphaAnd = 0xFF000000u;
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 v = p[i]; // A R G B from the high byte down
        const quint32 a = opaque ? 0xFF000000u : (v & 0xFF000000u);
        alphaAnd &= a;
        const quint32 rgbaWord = a | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu); // R first in memory on little-endian machines
        p[i] = rgbaWord;
    }
    return alphaAnd != 0xFF000000u;
}

RmSource readWithCodec(QImageReader &reader, const QString &format)
{
    reader.setAutoTransform(true); // EXIF orientation: the picture comes out upright
    const QSize size = reader.size();
    const QImage::Format f = reader.imageFormat();
    // PNG in 32-bit native words: read into the buffer the source keeps, then swizzled in place.
    // (Only PNG: a GIF decoder, say, would take the buffer's contents for an earlier frame.)
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && format == u"png"_s && (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        && size.isValid() && !size.isEmpty()) {
        QByteArray pixels(qsizetype(size.width()) * size.height() * 4, Qt::Uninitialized);
        QImage image(reinterpret_cast<uchar *>(pixels.data()), size.width(), size.height(), qsizetype(size.width()) * 4, f);
        if (!reader.read(&image) || image.isNull() || image.width() == 0 || image.height() == 0)
            throw RmImageException(corruptText());
        if (image.constBits() == reinterpret_cast<const uchar *>(pixels.constData()) && image.format() == f
            && image.size() == size) {
            image = QImage();
            const bool alpha = bgraToRgba(pixels, f == QImage::Format_RGB32);
            return alpha ? rmSourceFromRgba(size.width(), size.height(), std::move(pixels), format)
                         : rmOpaqueSource(size.width(), size.height(), std::move(pixels), format);
        }
        pixels = QByteArray();
        return rmSourceFromImage(image, format); // the codec chose a buffer of its own
    }
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() == 0 || image.height() == 0)
        throw RmImageException(corruptText());
    return rmSourceFromImage(image, format);
}

} // namespace

int jpegExifOrientation(const QByteArray &bytes)
{
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return 1;
    qsizetype pos = 2;
    while (pos < n && d[pos] == 0xFF) {
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            break;
        const uchar marker = d[pos];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            ++pos;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || pos + 2 >= n)
            break;
        const int len = (d[pos + 1] << 8) | d[pos + 2];
        if (len < 2)
            break;
        const qsizetype body = pos + 3;
        const qsizetype bodyLen = std::min<qsizetype>(len - 2, n - body);
        if (marker == 0xE1 && bodyLen >= 6 && std::memcmp(d + body, "Exif\0\0", 6) == 0) {
            const int o = tiffOrientation(d + body + 6, bodyLen - 6);
            if (o != 1)
                return o;
        }
        pos = pos + 1 + len;
    }
    return 1;
}

RmScaledSource decodeRichMenuSourceScaled(const QByteArray &bytes, const RmScaleChooser &chooseFactor)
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
    if (*format == u"jpeg"_s) {
        if (std::optional<RmScaledSource> jpeg = decodeJpeg(bytes, chooseFactor))
            return std::move(*jpeg);
    }

    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * qint64(size.height()) > kRmMaxPixels)
        throw tooLarge(size.width(), size.height());
    RmScaledSource out;
    out.source = readWithCodec(reader, *format);
    out.fullWidth = out.source.width();
    out.fullHeight = out.source.height();
    return out;
}

} // namespace tovalia

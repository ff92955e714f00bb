#include "core/jpeg_encoder.h"

#include <QImage>
#include <stdexcept>
#include <string>
#include <turbojpeg.h>

namespace tovalia {
namespace {

struct Compressor {
    tjhandle handle = tjInitCompress();
    unsigned char *buffer = nullptr;
    ~Compressor()
    {
        if (buffer)
            tjFree(buffer);
        if (handle)
            tjDestroy(handle);
    }
};

int pixelFormatOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB888:
        return TJPF_RGB;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
        return TJPF_RGBX;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
    default:
        return -1;
    }
}

} // namespace

QByteArray encodeJpeg(const QImage &image, int quality, JpegChroma chroma)
{
    if (image.isNull())
        throw std::invalid_argument("image");
    if (quality < 1 || quality > 100)
        throw std::invalid_argument("quality");
    QImage converted;
    const QImage *src = &image;
    int pixelFormat = pixelFormatOf(image.format());
    if (pixelFormat < 0) {
        converted = image.convertToFormat(QImage::Format_RGB888);
        if (converted.isNull())
            throw std::bad_alloc();
        src = &converted;
        pixelFormat = TJPF_RGB;
    }
    Compressor c;
    if (!c.handle)
        throw std::runtime_error("JPEG encoder unavailable");
    unsigned long size = 0;
    const int subsampling = chroma == JpegChroma::Full444 ? TJSAMP_444 : TJSAMP_420;
    const int rc = tjCompress2(c.handle, src->constBits(), src->width(), int(src->bytesPerLine()), src->height(),
                               pixelFormat, &c.buffer, &size, subsampling, quality, 0);
    if (rc != 0)
        throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(c.handle));
    return QByteArray(reinterpret_cast<const char *>(c.buffer), qsizetype(size));
}

} // namespace tovalia

#include "core/jpeg_encoder.h"

#include <QImage>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace tovalia {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// encoder with the message kept.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {}

bool colourSpaceOf(QImage::Format format, J_COLOR_SPACE *space, int *components)
{
    switch (format) {
    case QImage::Format_RGB888:
        *space = JCS_RGB;
        *components = 3;
        return true;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
        *space = JCS_EXT_RGBX;
        *components = 4;
        return true;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
        *space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        *components = 4;
        return true;
    default:
        return false;
    }
}

struct Input {
    const uchar *bits;
    qsizetype stride;
    int width;
    int height;
    J_COLOR_SPACE space;
    int components;
};

// Baseline JPEG with Huffman tables optimised for the picture (a second pass over the coefficients
// that saves several per cent for the same quality). Only plain data lives in this frame, so that
// leaving it by longjmp skips no destructor. Returns false with `message` filled on failure.
bool compress(const Input &in, int quality, bool chroma444, unsigned char **out, unsigned long *size,
              char *message)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = JDIMENSION(in.width);
    cinfo.image_height = JDIMENSION(in.height);
    cinfo.input_components = in.components;
    cinfo.in_color_space = in.space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = TRUE;
    cinfo.comp_info[0].h_samp_factor = chroma444 ? 1 : 2;
    cinfo.comp_info[0].v_samp_factor = chroma444 ? 1 : 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(in.bits + qsizetype(cinfo.next_scanline) * in.stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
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
    J_COLOR_SPACE space;
    int components;
    if (!colourSpaceOf(image.format(), &space, &components)) {
        converted = image.convertToFormat(QImage::Format_RGB888);
        if (converted.isNull())
            throw std::bad_alloc();
        src = &converted;
        space = JCS_RGB;
        components = 3;
    }
    const Input in{src->constBits(), src->bytesPerLine(), src->width(), src->height(), space, components};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(in, quality, chroma == JpegChroma::Full444, &buffer, &size, message);
    QByteArray out;
    if (ok && buffer)
        out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    if (!ok)
        throw std::runtime_error(std::string("JPEG encoding failed: ") + message);
    return out;
}

} // namespace tovalia

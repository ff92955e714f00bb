// JPEG encoding through libjpeg-turbo: baseline JPEG with Huffman tables optimised for each picture,
// the quality and chroma subsampling set exactly (Qt's JPEG writer cannot choose the subsampling).
#pragma once

#include <QByteArray>

class QImage;

namespace tovalia {

enum class JpegChroma {
    Full444, // every component sampled 1 × 1
    Half420, // chroma halved both ways
};

// Encodes an image of any format (RGB888, RGBA8888, RGBX8888 and RGB32 directly, others converted;
// alpha is dropped, not composited). Throws std::runtime_error when the encoder fails, and
// std::invalid_argument for a null image or a quality outside 1…100.
QByteArray encodeJpeg(const QImage &image, int quality, JpegChroma chroma);

} // namespace tovalia

// Pictures written in tests: the bytes of a small PNG file.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace tovalia::test {

// A red `width` × `height` picture as a PNG file.
inline QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace tovalia::test

// Pictures written in tests and by the demo service: small PNG files, and generated pictures of the
// kinds a shop picks as a rich-menu background (a photo, a large JPEG, a PNG with transparent
// edges, a WebP). Everything is drawn from fixed numbers, so every run gives the same bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cstdlib>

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

// `image` encoded as `format` ("PNG", "JPEG", "WEBP"); quality -1 for the writer's default.
inline QByteArray encodedImage(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A photo-like opaque picture: a sky-to-ground gradient, a sun, hills and, with `grain` above 0,
// a fine grain of up to ± grain levels per channel (what makes a JPEG large).
inline QImage photoLikeImage(int width, int height, int grain = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0x3B, 0x6E, 0xA8));
    sky.setColorAt(0.55, QColor(0xF2, 0xC4, 0x8D));
    sky.setColorAt(1, QColor(0x4A, 0x3B, 0x2A));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(width * 0.7, height * 0.35, height * 0.18);
    sun.setColorAt(0, QColor(0xFF, 0xF6, 0xD5));
    sun.setColorAt(1, QColor(0xFF, 0xD0, 0x80, 0));
    p.fillRect(image.rect(), sun);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0x2E + i * 18, 0x5A - i * 8, 0x3A));
        p.drawEllipse(QPointF(width * (0.15 + 0.35 * i), height * (0.95 + 0.05 * i)), width * 0.45, height * 0.35);
    }
    p.end();
    if (grain > 0) {
        quint32 state = 0x12345678u;
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int d = int((state >> 24) % quint32(2 * grain + 1)) - grain;
                const QRgb c = row[x];
                row[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
            }
        }
    }
    return image;
}

// A `side` × `side` PNG whose outer eighth all round is fully transparent, with a coloured disc
// inside.
inline QByteArray transparentEdgesPng(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x6C, 0x3C));
    const double inset = side / 8.0;
    p.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    p.end();
    return encodedImage(image, "PNG");
}

// A file that starts as a PNG of `width` × `height` (its signature and header are right) and is
// padded to `size` bytes with data no decoder can read: only what reads the header alone takes it.
inline QByteArray pngHeaderOnly(int width, int height, int size)
{
    QByteArray bytes = pngBytes(width, height).left(33);
    bytes.append(QByteArray(qMax(0, size - int(bytes.size())), '\x5a'));
    return bytes;
}

// The largest difference of any channel, alpha included, between two pictures of one size.
inline int largestChannelDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

} // namespace tovalia::test

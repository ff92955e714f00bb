#include "models/richmenu/richmenu_models.h"

#include <cmath>
#include <cstring>

namespace tovalia {

using namespace Qt::StringLiterals;

// ---- Picture files --------------------------------------------------------------------------

namespace {

quint32 be32(const uchar *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
int be16(const uchar *p) { return (int(p[0]) << 8) | p[1]; }

bool isStartOfFrame(uchar m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<ImageHeader> pngHeader(const uchar *d, qsizetype n)
{
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const quint32 w = be32(d + 16);
    const quint32 h = be32(d + 20);
    // Sizes above 2^31 - 1 are not valid PNG and do not fit an int.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return std::nullopt;
    return ImageHeader{u"image/png"_s, int(w), int(h)};
}

std::optional<ImageHeader> jpegHeader(const uchar *d, qsizetype n)
{
    qsizetype pos = 2;
    while (true) {
        if (pos >= n || d[pos] != 0xFF)
            return std::nullopt;
        while (pos < n && d[pos] == 0xFF)
            ++pos; // fill bytes
        if (pos >= n)
            return std::nullopt;
        const qsizetype m = pos;
        const uchar marker = d[m];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos = m + 1;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // the size must come before the scan
        if (m + 2 >= n)
            return std::nullopt;
        const int len = be16(d + m + 1);
        if (len < 2)
            return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (m + 7 >= n)
                return std::nullopt;
            const int h = be16(d + m + 4);
            const int w = be16(d + m + 6);
            if (w == 0 || h == 0)
                return std::nullopt;
            return ImageHeader{u"image/jpeg"_s, w, h};
        }
        pos = m + 1 + len;
    }
}

} // namespace

QString ImageHeader::toString() const
{
    return mime + u' ' + QString::number(width) + u'x' + QString::number(height);
}

std::optional<ImageHeader> parseImageHeader(const QByteArray &bytes)
{
    static constexpr uchar kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 8 && std::memcmp(d, kPngSignature, 8) == 0)
        return pngHeader(d, n); // never tried as JPEG
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return jpegHeader(d, n);
    return std::nullopt;
}

QString fmtBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 2) + u" MB"_s;
    return QString::number(std::llround(double(bytes) / 1024.0)) + u" KB"_s;
}

} // namespace tovalia

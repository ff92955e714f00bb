/*
 * Builds an RmSource from raw RGBA bytes or from a QImage, and defines the exception that reports
 * unusable input. rmSourceFromImage packs the rows without padding and hands them to
 * rmSourceFromRgba, which checks the byte count and then looks for transparency. rmOpaqueSource
 * makes the same check but relies on the caller for opacity.
 */
#include "models/richmenu/image_source.h"

#include "core/ui_text.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <new>

namespace tovalia {

namespace {
constexpr UiText uiText{"RichMenuImage"};
} // namespace

QString rmCorruptText() { return uiText("圖片檔案已損毀或格式不支援，無法讀取"); }

// m_what is built from this->message because the parameter has already been moved from. That needs
// message to stay declared before m_what, since members are initialised in declaration order.
RmImageException::RmImageException(QString message)
    : message(std::move(message)), m_what(this->message.toUtf8())
{
}

const char *RmImageException::what() const noexcept { return m_what.constData(); }

RmSource rmSourceFromRgba(int width, int height, QByteArray rgba, const QString &format)
{
    // The product is taken in 64 bits, as a large width × height × 4 would overflow an int.
    if (width < 1 || height < 1 || qint64(rgba.size()) != qint64(width) * qint64(height) * 4)
        throw RmImageException(rmCorruptText());
    const auto *d = reinterpret_cast<const uchar *>(rgba.constData());
    const qsizetype n = rgba.size();
    bool hasAlpha = false;
    // Starts at byte 3, the first A byte, and stops at the first one that is not 255.
    for (qsizetype i = 3; i < n; i += 4) {
        if (d[i] != 255) {
            hasAlpha = true;
            break;
        }
    }
    return RmSource(width, height, std::move(rgba), hasAlpha, format);
}

RmSource rmOpaqueSource(int width, int height, QByteArray rgba, const QString &format)
{
    if (width < 1 || height < 1 || qint64(rgba.size()) != qint64(width) * qint64(height) * 4)
        throw RmImageException(rmCorruptText());
    return RmSource(width, height, std::move(rgba), false, format);
}

RmSource rmSourceFromImage(const QImage &image, const QString &format)
{
    if (image.isNull())
        throw RmImageException(rmCorruptText());
    const int w = image.width();
    const int h = image.height();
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
        for (int y0 = 0; y0 < h; y0 += kBand) {
            // The last band may be shorter: a height of 150 gives bands of 64, 64 and 22 rows.
            const int rows = std::min(kBand, h - y0);
            QImage view(image.constScanLine(y0), w, rows, image.bytesPerLine(), image.format());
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

} // namespace tovalia

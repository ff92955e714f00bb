/*
 * Turns the bytes of a picture into a premultiplied ARGB image, either on the calling thread or
 * through QtConcurrent. The reader first reports format, size and orientation, the limits and the
 * target size are settled from these, and only then are pixels read.
 */
#include "models/richmenu/richmenu_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace tovalia {

QImage decodeRichMenuPicture(const QByteArray &bytes, int maxWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // No decoder allocates more than the largest picture taken needs, whatever its header says.
    reader.setAllocationLimit(int(kRichMenuPictureMaxPixels * 4 / (1024 * 1024)) + 1);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp" && format != "gif")
        return {};
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kRichMenuPictureMaxPixels)
        return {};
    // A quarter turn swaps the sides the view sees.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (maxWidth > 0 && size.width() > maxWidth) {
        // Height follows the width's ratio: 2500 × 1686 at `maxWidth` 1000 gives 674. The lower
        // bound of 1 keeps a very flat picture from getting height 0.
        const int height = std::max(1, int(std::lround(double(size.height()) * maxWidth / size.width())));
        QSize scaled(maxWidth, height);
        // The reader scales before it rotates, so the target size goes back to the stored
        // orientation.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QFuture<QImage> decodeRichMenuPictureAway(const QByteArray &bytes, int maxWidth)
{
    // The lambda holds its own QByteArray, so the caller's may go away before the worker runs.
    return QtConcurrent::run([bytes, maxWidth] { return decodeRichMenuPicture(bytes, maxWidth); });
}

} // namespace tovalia

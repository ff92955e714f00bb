/*
 * Judges a rendered picture by counting its exact pixel colours, and supplies the folder and the
 * PNG writing for the pictures a test keeps.
 */
#include "screenshot_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <algorithm>

namespace tovalia::test {

bool looksBlank(const QImage &image, int minColours, int maxShare)
{
    QHash<QRgb, qint64> counts;
    // One 32-bit format lets each scan line be read as QRgb values, whatever format the picture
    // came in.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            ++counts[line[x]];
    }
    qint64 top = 0;
    qint64 total = 0;
    for (qint64 n : std::as_const(counts)) {
        top = std::max(top, n);
        total += n;
    }
    // Compares in thousandths without division: of 1000 pixels at a `maxShare` of 995, 996 of one
    // colour count as blank and 995 do not. An empty picture has no colours and is blank for any
    // positive `minColours`.
    return counts.size() < minColours || top * 1000 > total * maxShare;
}

QString screenshotDir(const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    return QDir().mkpath(dir) ? dir : QString();
}

bool saveScreenshot(const QImage &image, const QString &file)
{
    // Qt's PNG writer maps quality 100 to no zlib compression and lower values to more.
    return image.save(file, "PNG", 90);
}

} // namespace tovalia::test

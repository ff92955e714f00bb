/*
 * Fills a folder with generated sample pictures and returns the names of those that are there
 * afterwards. An existing file is kept and counted without being read, so a second start with a
 * full folder encodes nothing. A picture that cannot be made or written is left out of the result
 * while the rest go on.
 */
#include "demo_sample_pictures.h"

#include "test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace tovalia::demo {

QStringList writeSamplePictures(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return {};
    struct Sample {
        QString name;
        // A function rather than the bytes themselves, so that a large picture is drawn and
        // encoded only when its file is missing.
        std::function<QByteArray()> bytes;
    };
    const QList<Sample> samples = {
        {QStringLiteral("photo-3000x2000.png"), [] { return test::encodedImage(test::photoLikeImage(3000, 2000), "PNG"); }},
        {QStringLiteral("fits-2500x1686.png"), [] { return test::encodedImage(test::photoLikeImage(2500, 1686), "PNG"); }},
        {QStringLiteral("large-2500x1686.jpg"),
         [] { return test::encodedImage(test::photoLikeImage(2500, 1686, 32), "JPEG", 95); }},
        {QStringLiteral("transparent-edges-1000x1000.png"), [] { return test::transparentEdgesPng(1000); }},
        {QStringLiteral("photo-1200x800.webp"), [] { return test::encodedImage(test::photoLikeImage(1200, 800), "WEBP", 90); }},
    };
    QStringList names;
    const QDir dir(folder);
    for (const Sample &sample : samples) {
        const QString path = dir.filePath(sample.name);
        if (!QFileInfo::exists(path)) {
            const QByteArray bytes = sample.bytes();
            QFile file(path);
            // The checks run left to right: an empty encoding stops before the file is created,
            // and NewOnly refuses to overwrite a file that appeared since the check above.
            if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size())
                continue;
        }
        names << sample.name;
    }
    return names;
}

} // namespace tovalia::demo

// The sample pictures the demo writes for the rich-menu background dialog: each of the kind its
// name promises, so that trying them shows the dialog's paths (taken as it is, compressed, cropped).
#include "demo_sample_pictures.h"
#include "models/richmenu/richmenu_models.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

class TestDemoSamplePictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesEachKindOnceAndKeepsWhatIsThere()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"samples"_s);
        const QStringList names = demo::writeSamplePictures(folder);
        QCOMPARE(names.size(), 5);

        const auto bytesOf = [&](const QString &name) {
            QFile f(folder + u"/"_s + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray photo = bytesOf(u"photo-3000x2000.png"_s);
        QCOMPARE(parseImageHeader(photo)->width, 3000);
        const QByteArray fits = bytesOf(u"fits-2500x1686.png"_s);
        QCOMPARE(parseImageHeader(fits)->height, 1686);
        QVERIFY2(fits.size() <= 1048576, qPrintable(QString::number(fits.size())));
        const QByteArray large = bytesOf(u"large-2500x1686.jpg"_s);
        QCOMPARE(parseImageHeader(large)->mime, u"image/jpeg"_s);
        QVERIFY2(large.size() > 2 * 1048576, qPrintable(QString::number(large.size())));
        QImage edges = QImage::fromData(bytesOf(u"transparent-edges-1000x1000.png"_s));
        QCOMPARE(edges.size(), QSize(1000, 1000));
        QCOMPARE(qAlpha(edges.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(edges.pixel(500, 500)), 255);
        QCOMPARE(QImage::fromData(bytesOf(u"photo-1200x800.webp"_s), "WEBP").size(), QSize(1200, 800));

        // A second start keeps the files as they are.
        QFile marker(folder + u"/photo-1200x800.webp"_s);
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write("kept");
        marker.close();
        QCOMPARE(demo::writeSamplePictures(folder), names);
        QCOMPARE(bytesOf(u"photo-1200x800.webp"_s), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestDemoSamplePictures)
#include "tst_demo_sample_pictures.moc"

// The fast paths of rich-menu picture preparation: decoding straight to RGBA (reduced for JPEG when
// the crop allows), files read from disk as they are decoded, the PNG trial that gives up early, and
// the JPEG encoder's output.
#include "models/richmenu/image_decode.h"
#include "models/richmenu/image_prep.h"
#include "models/richmenu/image_resample.h"
#include "core/jpeg_encoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>

using namespace tovalia;

namespace {

// Compared word for word with the message of the exception, so a change of wording in the decoder
// has to be made here as well.
const QString kCorrupt = QStringLiteral("圖片檔案已損毀或格式不支援，無法讀取");

// Writes with Qt's own codec at its default settings. The result serves both as input for the
// decoders and as the reference that the PNG encoder has to match byte for byte. A failure ends
// the whole run, since no test could go on with an empty file.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write %s", format);
    return out;
}

// A scrambled value that depends on the coordinates alone, so the pictures are the same on each
// run. The arithmetic is unsigned on purpose: it wraps around, where signed overflow would be
// undefined.
quint32 hash(int x, int y)
{
    quint32 n = quint32(x) * 374761393u + quint32(y) * 668265263u;
    n = (n ^ (n >> 13)) * 1274126177u;
    return n ^ (n >> 16);
}

// Smooth light with a disc, stripes and a fine grain: detail that shows any shift of the crop.
QImage scene(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The light and the disc are laid out in fractions of the size and grow with the
            // picture, while the waves, the squares and the grain keep their size in pixels.
            const double fx = double(x) / w, fy = double(y) / h;
            const double dx = fx - 0.4, dy = fy - 0.5;
            const bool disc = dx * dx + dy * dy < 0.05;
            // The remainder 0 to 8 less 4 gives a grain from -4 to 4. It is what makes the larger
            // scenes too big for PNG.
            const int grain = int(hash(x, y) % 9) - 4;
            row[x * 3 + 0] = uchar(std::clamp(int(60 + 150 * fx) + (disc ? 60 : 0) + grain, 0, 255));
            // Near the top, where the sine is close to -1, the sum can come to -4. Without the
            // clamp it would wrap to 252 and leave bright specks.
            row[x * 3 + 1] = uchar(std::clamp(int(40 + 120 * fy + 40 * std::sin(x / 9.0)) + grain, 0, 255));
            row[x * 3 + 2] = uchar(std::clamp(((x / 40 + y / 40) % 2) ? 200 : 50, 0, 255));
        }
    }
    return image;
}

// Here x counts bytes, not pixels, so the three channels are unrelated and neither PNG nor JPEG
// finds anything to save. Rows are fetched one at a time because QImage may pad them.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = uchar(hash(x, y));
    }
    return image;
}

// Puts an EXIF segment straight after the two bytes of the start marker. The JPEG data itself
// stays as it is, so the same stored picture can be tried in each orientation.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // Little-endian TIFF whose first directory starts at byte 8. The lengths are passed explicitly
    // here and below because the data contains zero bytes, at which a plain string would end.
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff += QByteArray("\x01\x00", 2);                                   // one entry
    tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8);            // 274, SHORT, 1
    tiff += char(orientation) + QByteArray(3, 0);                        // the value
    tiff += QByteArray(4, 0);                                            // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker: 26 bytes of TIFF and 6 of "Exif"
    // make 32, so 34 is written. It goes out high byte first, unlike the numbers inside the TIFF
    // part.
    const int len = int(body.size()) + 2;
    QByteArray out = jpeg;
    out.insert(2, QByteArray("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + body);
    return out;
}

// What the image codec itself makes of a file: upright, straight RGBA.
QImage codecDecode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // QImageReader ignores the orientation unless told otherwise, and the decoder under test gives
    // upright pictures.
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGBA8888);
}

// Wraps the pixels without copying them, so the source must outlive the image. Take a copy() where
// the source is about to go away.
QImage view(const RmSource &s)
{
    return QImage(reinterpret_cast<const uchar *>(s.rgba().constData()), s.width(), s.height(), qsizetype(s.width()) * 4,
                  QImage::Format_RGBA8888);
}

// Alpha counts like a colour channel, so a wrong transparency shows up even where the colours
// agree.
int maxDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

double psnr(const QImage &a, const QImage &b)
{
    // Both pictures are brought to RGB first, which leaves alpha out. The loops run over the size
    // of the first one, so the second must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar *p = x.constScanLine(r);
        const uchar *q = y.constScanLine(r);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += double(p[i] - q[i]) * (p[i] - q[i]);
    }
    const double mse = sum / (double(x.width()) * x.height() * 3);
    // Equal pictures have no error to divide by and get 99 instead. A mean squared error of 1
    // gives 48.1 dB, one of 10 about 38 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The frame marker of a JPEG file (C0 for baseline), or 0.
int frameMarker(const QByteArray &jpeg)
{
    const auto *d = reinterpret_cast<const uchar *>(jpeg.constData());
    // Starts behind the two bytes of the start marker, where the first segment begins.
    qsizetype pos = 2;
    while (pos + 4 < jpeg.size() && d[pos] == 0xFF) {
        const uchar marker = d[pos + 1];
        // C4, C8 and CC lie in the same range but do not start a frame: C4 holds Huffman tables,
        // C8 is reserved and CC sets up arithmetic coding.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        // A segment's length includes its own two bytes but not the marker, hence the 2 added to
        // reach the next one.
        pos += 2 + ((d[pos + 2] << 8) | d[pos + 3]);
    }
    return 0;
}

// The reduction a large PNG gets while decoding: each pixel the alpha-weighted mean of the
// factor × factor block it covers (cut at the edges), alpha the plain mean, each rounded half up.
QImage boxReduced(const QImage &full, int k)
{
    // Rounded up, so that a cut block at the edge still gets a pixel: 91 by 2 gives 46.
    const int w = (full.width() + k - 1) / k;
    const int h = (full.height() + k - 1) / k;
    QImage out(w, h, QImage::Format_RGBA8888);
    for (int oy = 0; oy < h; ++oy) {
        for (int ox = 0; ox < w; ++ox) {
            // n counts the pixels that were really there, which is less than k × k in a block cut
            // at the edge.
            quint64 c[3] = {0, 0, 0}, a = 0, n = 0;
            for (int y = oy * k; y < std::min(full.height(), oy * k + k); ++y) {
                for (int x = ox * k; x < std::min(full.width(), ox * k + k); ++x) {
                    const QRgb p = full.pixel(x, y);
                    // Weighting by alpha keeps the hidden colour of clear pixels from tinting the
                    // mean.
                    c[0] += quint64(qRed(p)) * qAlpha(p);
                    c[1] += quint64(qGreen(p)) * qAlpha(p);
                    c[2] += quint64(qBlue(p)) * qAlpha(p);
                    a += quint64(qAlpha(p));
                    ++n;
                }
            }
            // Rounds half up without floating point: 5 over 2 gives (10 + 2) / 4 = 3. A block
            // without any alpha has no weight to divide by, and its colour becomes 0.
            auto mean = [](quint64 num, quint64 den) { return den == 0 ? 0 : int((2 * num + den) / (2 * den)); };
            out.setPixel(ox, oy, qRgba(mean(c[0], a), mean(c[1], a), mean(c[2], a), mean(a, n)));
        }
    }
    return out;
}

// The length in front is high byte first and counts the data alone. With its zero CRC this suits
// chunks that a reader may ignore; those it depends on need pngChunkWithCrc.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out;
    const quint32 n = quint32(data.size());
    out += char(n >> 24);
    out += char(n >> 16);
    out += char(n >> 8);
    out += char(n);
    out += type + data;
    out += QByteArray(4, 0); // the CRC of an ancillary chunk is only warned about
    return out;
}

// The CRC-32 that PNG uses, one bit at a time. It is taken over the type and the data of a chunk,
// not over the length.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= uchar(ch);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 n)
{
    QByteArray out;
    for (int shift : {24, 16, 8, 0})
        out += char(n >> shift);
    return out;
}

// A whole chunk: length, type, data and the right CRC.
QByteArray pngChunkWithCrc(const QByteArray &type, const QByteArray &data)
{
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32Of(type + data));
}

// An 8-bit RGB PNG whose rows take the five filters in turn (a writer picks them by content; here
// each is sure to occur, at the start and inside the picture), its data over two IDAT chunks.
QByteArray pngWithEveryFilter(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int n = rgb.width() * 3;
    QByteArray filtered;
    for (int y = 0; y < rgb.height(); ++y) {
        // Cycles through none, sub, up, average and Paeth, so row 0 has no filter and row 4 is the
        // first with Paeth.
        const int type = y % 5;
        const uchar *row = rgb.constScanLine(y);
        // The row above the first one counts as zeros, as the format demands of a reader too.
        const uchar *prev = y > 0 ? rgb.constScanLine(y - 1) : nullptr;
        filtered += char(type);
        for (int i = 0; i < n; ++i) {
            // The neighbours are taken byte by byte from the unfiltered picture: a is the same
            // channel one pixel to the left, b the one above, c the one above left.
            const int a = i >= 3 ? row[i - 3] : 0, b = prev ? prev[i] : 0, c = prev && i >= 3 ? prev[i - 3] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // The last entry is the Paeth choice: the neighbour nearest to a + b - c. The order of
            // the tests matters, because ties go to a, then to b, and a reader decides the same
            // way.
            const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // The difference is kept modulo 256: a value of 10 with 250 predicted is stored as 16,
            // and a reader gets back 250 + 16 = 266, which is 10 again.
            filtered += char(uchar(row[i] - predicted[type]));
        }
    }
    const QByteArray zlib = qCompress(filtered, 6).mid(4); // without Qt's length in front
    QByteArray header = bigEndian32(quint32(rgb.width())) + bigEndian32(quint32(rgb.height()));
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filters, no interlace
    // The compressed stream is cut at a third of its length, at no meaningful place, so a reader
    // must treat the two IDAT chunks as one stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunkWithCrc("IHDR", header)
        + pngChunkWithCrc("IDAT", zlib.left(zlib.size() / 3)) + pngChunkWithCrc("IDAT", zlib.mid(zlib.size() / 3))
        + pngChunkWithCrc("IEND", {});
}

// The same PNG with a chunk inserted right after its header (IHDR is 8 + 25 bytes in).
QByteArray withChunk(const QByteArray &png, const QByteArray &chunk)
{
    QByteArray out = png;
    out.insert(33, chunk);
    return out;
}

// Preparation with the real encoders, keeping the image handed to the first of them.
struct Capture {
    QImage image;
    // The functions hold a pointer to this Capture, so it has to stay where it is for as long as
    // the encoder is in use.
    RmEncoder encoder()
    {
        return RmEncoder{
            [this](const QImage &i) {
                // Preparation may encode the same picture several times over, as PNG and at
                // falling JPEG qualities. The first image is kept and later calls leave it alone.
                // The copy has its own pixels and does not depend on the buffers of the
                // preparation.
                if (image.isNull())
                    image = i.copy();
                // The call goes on to the real encoder, so the size of the file, and with it the
                // choice of format and quality, is the same as without the capture.
                return rmDefaultEncoder().png(i);
            },
            [this](const QImage &i, int q, bool full) {
                if (image.isNull())
                    image = i.copy();
                return rmDefaultEncoder().jpeg(i, q, full);
            },
            rmDefaultEncoder().jpegEstimate,
        };
    }
};

// The file is closed when f goes out of scope, so the bytes are on disk before a caller opens the
// path. A short write ends the run rather than passing for a cut file, which some tests make on
// purpose.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What preparation gave: an upload, or the text of its refusal.
struct Outcome {
    // Holds good only while failure is empty. After a refusal it is a default result with no
    // bytes.
    RmPrepResult result;
    QString failure;
};
Outcome outcomeOf(const std::function<RmPrepResult()> &prepare)
{
    // Catches refusals of a picture and nothing else. Any other exception goes through and shows
    // up as an error of the test.
    try {
        return {prepare(), QString()};
    } catch (const RmImageException &e) {
        return {RmPrepResult(), e.message};
    }
}

// An empty string means that the call went through without a refusal.
QString imageFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RmImageException &e) {
        return e.message;
    }
    return QString();
}

} // namespace


// Expected pictures are worked out while the tests run: by Qt's codec, by the slow reference
// functions above, or by the general path of the preparation. A fast path is right when it agrees
// with them, exactly where the data is lossless and within a small tolerance elsewhere.
class TestImageDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesTheCodec_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("alpha");

        // Neither 90 nor 60 is a multiple of 8, so the JPEG rows also cover blocks that stick out
        // over the edge.
        const QImage picture = scene(90, 60);
        QImage transparent = picture.convertToFormat(QImage::Format_ARGB32);
        // A fully clear pixel and a half clear one. The comparison covers their colours too, so a
        // decoder that returned premultiplied values would be caught.
        transparent.setPixel(3, 4, qRgba(10, 20, 30, 0));
        transparent.setPixel(50, 40, qRgba(200, 100, 50, 128));
        QTest::newRow("png, rgb") << encode(picture.convertToFormat(QImage::Format_RGB32), "png") << 0 << false;
        QTest::newRow("png, rgba") << encode(transparent, "png") << 0 << true;
        QTest::newRow("png, grey") << encode(picture.convertToFormat(QImage::Format_Grayscale8), "png") << 0 << false;
        QTest::newRow("png, palette") << encode(picture.convertToFormat(QImage::Format_Indexed8), "png") << 0 << false;
        // JPEG decoders may round differently when they transform blocks and convert colours,
        // hence the tolerance of 2. The PNG rows must match exactly.
        QTest::newRow("jpeg, 4:4:4") << encodeJpeg(picture, 90, JpegChroma::Full444) << 2 << false;
        QTest::newRow("jpeg, 4:2:0") << encodeJpeg(picture, 90, JpegChroma::Half420) << 2 << false;
        QTest::newRow("jpeg, grey") << encode(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg") << 2 << false;
    }
    void matchesTheCodec()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tolerance);
        QFETCH(bool, alpha);
        const RmSource s = decodeRichMenuSource(bytes);
        const QImage expected = codecDecode(bytes);
        // Comes before the loop, which reads both pictures at the coordinates of the expected one.
        QCOMPARE(QSize(s.width(), s.height()), expected.size());
        QCOMPARE(s.hasAlpha(), alpha);
        const QImage actual = view(s);
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x)
                worst = std::max(worst, maxDifference(actual.pixel(x, y), expected.pixel(x, y)));
        }
        // Reports the largest difference in the picture, which tells a rounding matter from a real
        // fault better than the first pixel that differs.
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    void reducedPng_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("alpha");

        const QImage picture = scene(91, 61); // odd sides: the last blocks are cut
        QImage transparent = picture.convertToFormat(QImage::Format_ARGB32);
        // Alpha and colour change from pixel to pixel along this row, so a plain mean of the
        // colours would differ visibly from the weighted one.
        for (int x = 0; x < 91; ++x)
            transparent.setPixel(x, 7, qRgba(x, 255 - x, 9, (x * 7) % 256));
        for (int x = 0; x < 8; ++x)
            transparent.setPixel(x, 20, qRgba(200, 10, 10, 0)); // a block of nothing but clear pixels
        QImage palette = picture.convertToFormat(QImage::Format_Indexed8);
        // Each pixel that uses entry 0 turns clear at once, wherever it lies. The patch below
        // makes sure that there are some.
        palette.setColor(0, qRgba(12, 34, 56, 0));
        // Rows 30 to 37 and columns 0 to 7 line up with the halving, so this makes 4 × 4 blocks
        // with no alpha at all, whose colour must come out as 0.
        for (int y = 30; y < 38; ++y) {
            for (int x = 0; x < 8; ++x)
                palette.setPixel(x, y, 0);
        }
        const QByteArray rgb = encode(picture.convertToFormat(QImage::Format_RGB32), "png");
        QTest::newRow("rgb, halves") << rgb << 2 << 0 << false;
        QTest::newRow("rgb, quarters") << rgb << 4 << 0 << false;
        QTest::newRow("rgb, eighths") << rgb << 8 << 0 << false;
        QTest::newRow("rgba") << encode(transparent, "png") << 2 << 0 << true;
        QTest::newRow("grey") << encode(picture.convertToFormat(QImage::Format_Grayscale8), "png") << 4 << 0 << false;
        QTest::newRow("palette with a clear entry") << encode(palette, "png") << 2 << 0 << true;
        // 16 bits a channel: scaled to 8 bits before the mean, where the codec may round apart by one.
        QTest::newRow("16-bit rgba") << encode(transparent.convertToFormat(QImage::Format_RGBA64), "png") << 2 << 1 << true;
    }
    void reducedPng()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, factor);
        QFETCH(int, tolerance);
        QFETCH(bool, alpha);
        // The chooser is told the full size and answers with the reduction. For any other size
        // than 91 × 61 it answers 1, which the check of the factor below then catches.
        const RmScaledSource s = decodeRichMenuSourceScaled(bytes, [&](int w, int h) {
            return w == 91 && h == 61 ? factor : 1;
        });
        QCOMPARE(s.factor, factor);
        // The full size must survive the reduction, because a crop is given in pixels of the full
        // picture.
        QCOMPARE(QSize(s.fullWidth, s.fullHeight), QSize(91, 61));
        QCOMPARE(s.source.format(), QStringLiteral("png"));
        QCOMPARE(s.source.hasAlpha(), alpha);
        // The reference takes the long way: the codec decodes the whole picture and the blocks are
        // averaged afterwards. By 8, the last block is 3 pixels wide and 5 high.
        const QImage expected = boxReduced(codecDecode(bytes), factor);
        QCOMPARE(QSize(s.source.width(), s.source.height()), expected.size());
        const QImage actual = view(s.source);
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x)
                worst = std::max(worst, maxDifference(actual.pixel(x, y), expected.pixel(x, y)));
        }
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    // Files the row-by-row path leaves to the codec come out as they always did: at full size, or
    // refused with the same text.
    void pngLeftToTheCodec_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = encode(scene(64, 48).convertToFormat(QImage::Format_RGB32), "png");
        // The same single orientation entry as for JPEG, here with the value 6 and high byte
        // first. An eXIf chunk starts with the TIFF header, without the "Exif" in front.
        QByteArray exif("MM\x00\x2A\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00",
                        26);
        QTest::newRow("with EXIF") << withChunk(png, pngChunk("eXIf", exif));
        QTest::newRow("cut inside its data") << png.left(png.size() * 2 / 3);
        // The closing IEND chunk has no data and takes 12 bytes: length, type and CRC. Exactly
        // that is removed, and the picture data stays complete.
        QTest::newRow("no end") << png.left(png.size() - 12);
        QByteArray corrupt = png;
        // XOR with a value other than zero is sure to change the byte, whatever it was.
        corrupt[png.size() / 2] = char(corrupt[png.size() / 2] ^ 0x5A);
        QTest::newRow("damaged data") << corrupt;
    }
    void pngLeftToTheCodec()
    {
        QFETCH(QByteArray, bytes);
        auto outcome = [&](const RmScaleChooser &choose) -> std::pair<QString, QImage> {
            try {
                const RmScaledSource s = decodeRichMenuSourceScaled(bytes, choose);
                // A factor other than 1 gives the text "reduced", which cannot equal the result at
                // full size. So the comparison below fails if one of these files is reduced after
                // all.
                if (s.factor != 1)
                    return {QStringLiteral("reduced"), {}};
                // The view borrows the pixels of s, which ends here, so the image handed out needs
                // its own copy.
                return {QString(), view(s.source).copy()};
            } catch (const RmImageException &e) {
                return {e.message, {}};
            }
        };
        const auto reduced = outcome([](int, int) { return 2; });
        // An empty chooser asks for full size, which is what the request for halves has to fall
        // back to.
        const auto full = outcome({});
        QCOMPARE(reduced.first, full.first);
        QCOMPARE(reduced.second, full.second);
    }

    void jpegFailures()
    {
        const QByteArray jpeg = encodeJpeg(scene(64, 64), 90, JpegChroma::Full444);
        // A file cut short still gives the whole picture, its missing part filled in, as the codec does.
        const RmSource cut = decodeRichMenuSource(jpeg.left(jpeg.size() * 2 / 3));
        QCOMPARE(QSize(cut.width(), cut.height()), QSize(64, 64));
        // Nothing after the start marker but garbage is refused.
        QByteArray garbage("\xFF\xD8\xFF\xE0", 4);
        // The two bytes after the marker read as a length of 0x7878 = 30840, far more than the 200
        // that follow, so no frame is ever reached.
        garbage += QByteArray(200, 'x');
        QString failure;
        try {
            decodeRichMenuSource(garbage);
        } catch (const RmImageException &e) {
            failure = e.message;
        }
        // If nothing was thrown, failure is still empty and the comparison fails.
        QCOMPARE(failure, kCorrupt);
    }

    void orientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("factor");
        for (int o = 1; o <= 8; ++o) {
            for (int f : {1, 2, 8})
                QTest::addRow("orientation %d, 1/%d", o, f) << o << f;
        }
    }
    void orientation()
    {
        QFETCH(int, orientation);
        QFETCH(int, factor);
        // Four quadrants of different colours, 8 × 8 blocks of them so that every reduction keeps them.
        QImage stored(160, 96, QImage::Format_RGB888);
        const QRgb colours[4] = {qRgb(230, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 230), qRgb(240, 230, 20)};
        for (int y = 0; y < stored.height(); ++y) {
            // The quadrants are 80 × 48 pixels, that is 10 × 6 whole blocks, so their borders fall
            // on block borders and even eighths leave the colours unmixed.
            for (int x = 0; x < stored.width(); ++x)
                stored.setPixel(x, y, colours[(x >= 80 ? 1 : 0) + (y >= 48 ? 2 : 0)]);
        }
        const QByteArray bytes = withExifOrientation(encodeJpeg(stored, 95, JpegChroma::Full444), orientation);
        const QImage expected = codecDecode(bytes);
        QSize asked;
        const RmScaledSource s = decodeRichMenuSourceScaled(bytes, [&](int w, int h) {
            asked = QSize(w, h);
            return factor;
        });
        // The chooser has to see the size after turning: for orientations 5 to 8 the stored 160 ×
        // 96 becomes 96 × 160.
        QCOMPARE(asked, expected.size());
        QCOMPARE(QSize(s.fullWidth, s.fullHeight), expected.size());
        QCOMPARE(s.factor, factor);
        QCOMPARE(QSize(s.source.width(), s.source.height()),
                 QSize((expected.width() + factor - 1) / factor, (expected.height() + factor - 1) / factor));
        const QImage actual = view(s.source);
        // The middle of each quadrant of the upright picture.
        for (double fx : {0.25, 0.75}) {
            for (double fy : {0.25, 0.75}) {
                const int x = int(fx * expected.width()), y = int(fy * expected.height());
                // Compared at the centre of each quadrant, away from the borders where reducing
                // mixes colours. A wrong turn or mirroring puts another colour there, far more
                // than 8 away.
                QVERIFY(maxDifference(actual.pixel(x / factor, y / factor), expected.pixel(x, y)) <= 8);
            }
        }
    }

    // A JPEG decoded for a render, only the part the render reads, renders as the whole picture does:
    // the part lies where the decoder says in the upright picture, whatever the orientation.
    void jpegRegion_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<std::optional<RmRect>>("rect");
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("part"); // less than the whole picture is decoded
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d, default crop", o) << o << QSize(3000, 1200) << std::optional<RmRect>() << 1 << true;
        for (int o : {3, 6}) {
            // A crop off the centre shows a turned or mirrored offset, which the default crop
            // could hide because it lies in the middle.
            QTest::addRow("orientation %d, off-centre crop", o)
                << o << QSize(3000, 1200) << std::optional<RmRect>(RmRect{403.7, 150.2, 2400, 809.3}) << 1 << true;
            QTest::addRow("orientation %d, halves", o)
                << o << QSize(5200, 1800) << std::optional<RmRect>() << 2 << true;
        }
        // The crop starts at 4000 in a picture 3000 wide and so touches none of it. There is no
        // part to choose, and the whole picture is decoded.
        QTest::newRow("a crop beyond the picture") << 6 << QSize(3000, 1200)
                                                   << std::optional<RmRect>(RmRect{4000, 0, 2500, 843}) << 1 << false;
        // The minus sign is a flag for a progressive file; the test takes the orientation from the
        // absolute value.
        QTest::newRow("progressive, orientation 8") << -8 << QSize(3000, 1200) << std::optional<RmRect>() << 1 << true;
    }
    void jpegRegion()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, upright);
        QFETCH(std::optional<RmRect>, rect);
        QFETCH(int, factor);
        QFETCH(bool, part);
        const bool progressive = orientation < 0; // written by the codec, progressive
        orientation = std::abs(orientation);
        // Orientations 5 to 8 swap the sides, so a picture meant to be 3000 × 1200 when upright is
        // stored as 1200 × 3000.
        const QSize stored = orientation >= 5 ? upright.transposed() : upright;
        const QImage picture = scene(stored.width(), stored.height());
        QByteArray file;
        if (progressive) {
            QBuffer buffer(&file);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(picture));
        } else {
            file = encodeJpeg(picture, 90, JpegChroma::Half420);
        }
        const QByteArray bytes = withExifOrientation(file, orientation);
        const RmRect r = rect.value_or(rmDefaultRect(upright.width(), upright.height(), 843, RmFit::Cover));
        // Checks that the crop really calls for the factor of its row: 5200 / 2500 = 2.08 gives
        // halves.
        QCOMPARE(rmDecodeFactor(r, 843), factor);
        // The crop is given in pixels of the full picture, while rendering works on the reduced
        // one, so position and size are divided alike.
        const RmRect reduced{r.x / factor, r.y / factor, r.w / factor, r.h / factor};
        // Without the third argument the whole picture is decoded. That is the reference for the
        // partial one.
        const RmScaledSource whole = decodeRichMenuSourceScaled(bytes, [&](int, int) { return factor; });
        const RmScaledSource decoded = decodeRichMenuSourceScaled(bytes, [&](int, int) { return factor; },
                                                                  [&](int w, int h, int k) {
                                                                      // QCOMPARE leaves its function with a plain return,
                                                                      // which would not compile in a lambda that has to
                                                                      // return a region. The inner lambda returns nothing
                                                                      // and takes the macro.
                                                                      [&] { QCOMPARE(QSize(w, h), upright); }();
                                                                      // The part needed is worked out in reduced pixels,
                                                                      // with the factor that the decoder reports as k.
                                                                      return rmRenderReach(2500, 843, RmRect{r.x / k, r.y / k, r.w / k, r.h / k});
                                                                  });
        QCOMPARE(QSize(decoded.fullWidth, decoded.fullHeight), upright);
        QCOMPARE(decoded.factor, factor);
        const qint64 pixels = qint64(decoded.source.width()) * decoded.source.height();
        // Without this check a decoder that ignored the region would pass, since its picture would
        // be right as well.
        QCOMPARE(pixels < qint64(whole.source.width()) * whole.source.height(), part);
        QVERIFY(decoded.left >= 0 && decoded.top >= 0);
        QVERIFY(decoded.left + decoded.source.width() <= whole.source.width());
        QVERIFY(decoded.top + decoded.source.height() <= whole.source.height());

        const QImage expected = rmRender(whole.source, 843, reduced, 0xFFFFFF);
        // The pixels of the part start at its own corner, so the crop is moved back by left and
        // top to lie over the same spot.
        const QImage actual = rmRender(decoded.source, 843,
                                       RmRect{reduced.x - decoded.left, reduced.y - decoded.top, reduced.w, reduced.h}, 0xFFFFFF);
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            const uchar *a = actual.constScanLine(y);
            const uchar *e = expected.constScanLine(y);
            for (int i = 0; i < expected.width() * 3; ++i)
                worst = std::max(worst, std::abs(a[i] - e[i]));
        }
        // Moving the crop changes the fractions a little in floating point, so a channel may round
        // the other way by one, but no more.
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    void decodeFactor_data()
    {
        QTest::addColumn<RmRect>("rect");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("factor");
        QTest::newRow("the frame itself") << RmRect{0, 0, 2500, 1686} << 1686 << 1;
        // 4999 / 2500 is just below 2. Halves would leave fewer than 2500 pixels for the width of
        // the page, so the picture stays whole.
        QTest::newRow("just under twice") << RmRect{0, 0, 4999, 3372} << 1686 << 1;
        QTest::newRow("twice") << RmRect{0, 0, 5000, 3372} << 1686 << 2;
        // The smaller ratio decides: the width would allow 8, but 3000 / 1686 = 1.78 does not even
        // allow 2.
        QTest::newRow("wide but not tall") << RmRect{0, 0, 20000, 3000} << 1686 << 1;
        // Where the crop lies makes no difference; its size is 4 times the page both ways.
        QTest::newRow("four times") << RmRect{-5, 3, 10000, 6744} << 1686 << 4;
        QTest::newRow("eight times, small page") << RmRect{0, 0, 20000, 6744} << 843 << 8;
        // Both ratios are near 24, and the factor stops at 8.
        QTest::newRow("far beyond eight") << RmRect{0, 0, 60000, 40000} << 1686 << 8;
    }
    void decodeFactor()
    {
        QFETCH(RmRect, rect);
        QFETCH(int, height);
        QFETCH(int, factor);
        QCOMPARE(rmDecodeFactor(rect, height), factor);
    }

    void reducedDecodeKeepsTheCrop_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<std::optional<RmRect>>("rect");
        QTest::addColumn<int>("factor");
        // A 5000 × 1686 picture (stored turned for orientation 6) for a small page.
        QTest::newRow("default crop") << 1 << std::optional<RmRect>() << 2;
        QTest::newRow("default crop, turned") << 6 << std::optional<RmRect>() << 2;
        // 5003 / 2500 and 1687 / 843 are both just over 2, so this crop is still decoded at half
        // size although it reaches beyond the picture.
        QTest::newRow("off-centre crop, filled") << 1 << std::optional<RmRect>(RmRect{37.3, -21.7, 5003, 1687}) << 2;
        // 2600 / 2500 = 1.04, and half the pixels would be too few.
        QTest::newRow("small crop, full decode") << 1 << std::optional<RmRect>(RmRect{1200.5, 300.25, 2600, 877}) << 1;
    }
    void reducedDecodeKeepsTheCrop()
    {
        QFETCH(int, orientation);
        QFETCH(std::optional<RmRect>, rect);
        QFETCH(int, factor);
        const QImage upright = scene(5000, 1686);
        // Orientation 6 asks for a quarter turn clockwise, so the stored picture is turned the
        // other way first.
        const QImage stored = orientation == 6 ? upright.transformed(QTransform().rotate(-90)) : upright;
        const QByteArray bytes = withExifOrientation(encodeJpeg(stored, 95, JpegChroma::Full444), orientation);
        // Finds the factor from the size that the decoder reports, so that the comparison below is
        // known to set a reduced decode against a full one.
        const RmScaledSource probe = decodeRichMenuSourceScaled(bytes, [&](int w, int h) {
            return rmDecodeFactor(rect.value_or(rmDefaultRect(w, h, 843, RmFit::Cover)), 843);
        });
        QCOMPARE(probe.factor, factor);

        Capture reduced;
        const RmPrepResult r = prepareRichMenuFile(bytes, 843, RmBg::White, rect, reduced.encoder());
        Capture full;
        // Decodes at full size and goes through the general path, with the same crop and the same
        // bytes.
        const RmPrepResult f = prepareRichMenuSource(decodeRichMenuSource(bytes), 843, RmBg::White, rect, bytes, full.encoder());
        QCOMPARE(reduced.image.size(), QSize(2500, 843));
        QCOMPARE(full.image.size(), QSize(2500, 843));
        // Pixels differ slightly between the two ways, so the files cannot be compared byte by
        // byte. The first note, the type and the quality must agree all the same.
        QCOMPARE(r.info.notes().first(), f.info.notes().first());
        QCOMPARE(r.mime, f.mime);
        QCOMPARE(r.info.quality, f.info.quality);
        QVERIFY(r.bytes.size() <= kRmEncodeBudget);
        const double db = psnr(reduced.image, full.image);
        // 38 dB stand for a mean error of about 3 levels in 255. A crop moved by a pixel would
        // cost much more in the grain and at the edges of the squares.
        QVERIFY2(db > 38, qPrintable(QString::number(db)));
    }

    void pngTrial_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("skipped"); // by the estimate, without trying
        QImage flat(2500, 1686, QImage::Format_RGB888);
        flat.fill(qRgb(20, 120, 200));
        QImage ramp(2500, 1686, QImage::Format_RGB888);
        // Smooth ramps and hard bars have no grain, so PNG still does well on them and the trial
        // has to be run.
        for (int y = 0; y < ramp.height(); ++y) {
            for (int x = 0; x < ramp.width(); ++x)
                ramp.setPixel(x, y, qRgb(x * 255 / 2500, y * 255 / 1686, (x / 50) % 2 ? 200 : 40));
        }
        QTest::newRow("flat") << flat << false;
        QTest::newRow("ramps and bars") << ramp << false;
        QTest::newRow("scene") << scene(2500, 1686) << true;
        QTest::newRow("scene, rgba") << scene(2500, 1686).convertToFormat(QImage::Format_RGBA8888) << true;
        QTest::newRow("noise") << noise(2500, 1686) << true;
    }
    void pngTrial()
    {
        QFETCH(QImage, image);
        QFETCH(bool, skipped);
        const QByteArray whole = encode(image, "png");
        // Within the budget: the very file the codec writes; beyond it: nothing. (Pictures the
        // estimate skips never get here; trying them twice more would only cost time.)
        if (!skipped) {
            QCOMPARE(encodePngWithin(image, whole.size()), std::optional<QByteArray>(whole));
            // The limit is inclusive: a file of exactly that size is handed over, and with one
            // byte less allowed there is none.
            QCOMPARE(encodePngWithin(image, whole.size() - 1), std::optional<QByteArray>());
        }
        // The estimate skips only files far over the budget, and is close to the size of large ones.
        const std::optional<qint64> estimate = estimatePngSize(image);
        QVERIFY(estimate);
        // Twice the budget is where the encoder stops trying. As the estimate is at most 1.6 times
        // the real size, a skipped file is still over 2 / 1.6 = 1.25 times the budget, so none
        // that fits is lost.
        QCOMPARE(*estimate > 2 * kRmEncodeBudget, skipped);
        if (skipped)
            QVERIFY(whole.size() > kRmEncodeBudget);
        // Small files are left out here, since for them the estimate may be far off without any
        // effect on the choice.
        if (whole.size() > kRmEncodeBudget) {
            const double ratio = double(*estimate) / double(whole.size());
            QVERIFY2(ratio > 0.5 && ratio < 1.6, qPrintable(QString::number(ratio)));
        }
        // The default encoder gives the file when it fits, and something over the budget otherwise.
        const QByteArray viaDefault = rmDefaultEncoder().png(image);
        // The caller tells failure by size alone: what comes back for a picture too large need not
        // be a usable file, but it must be over the budget.
        if (whole.size() <= kRmEncodeBudget)
            QCOMPARE(viaDefault, whole);
        else
            QVERIFY(viaDefault.size() > kRmEncodeBudget);
    }

    // The JPEG estimate is close to the file on pictures of every kind, so that its margin holds.
    void jpegEstimate_data()
    {
        QTest::addColumn<QImage>("image");
        QImage flat(2500, 1686, QImage::Format_RGB888);
        flat.fill(qRgb(20, 120, 200));
        QImage half = scene(2500, 1686);
        // An estimate taken from the upper rows alone would come out far too high here.
        for (int y = 900; y < 1686; ++y)
            std::memset(half.scanLine(y), 90, size_t(half.bytesPerLine())); // busy above, flat below
        QImage stripe = scene(2500, 1686);
        for (int y = 0; y < 1686; ++y) {
            // 20 rows out of 200 are busy, so a sparse sample can easily miss them or count them
            // too often.
            if (y % 200 >= 20) // busy only in thin bands between flat ones
                std::memset(stripe.scanLine(y), 200, size_t(stripe.bytesPerLine()));
        }
        QTest::newRow("flat") << flat;
        QTest::newRow("scene") << scene(2500, 1686);
        QTest::newRow("scene, small page") << scene(2500, 843);
        QTest::newRow("scene, rgba") << scene(2500, 1686).convertToFormat(QImage::Format_RGBA8888);
        QTest::newRow("noise") << noise(2500, 1686);
        QImage ruled = scene(2500, 1686);
        for (int y = 0; y < 1686; ++y) {
            // The period is 7 × 16 rows. A sample that took every seventh block row would see
            // nothing but busy rows or nothing but flat ones.
            if (y % 112 >= 16) // busy in one block row out of every seven
                std::memset(ruled.scanLine(y), 200, size_t(ruled.bytesPerLine()));
        }
        QImage columns = scene(2500, 1686);
        for (int y = 0; y < 1686; ++y) {
            uchar *row = columns.scanLine(y);
            for (int x = 0; x < 2500; ++x) {
                // The same trap across the picture, for a sample that steps over block columns.
                if (x % 112 >= 16) // busy in one block column out of every seven
                    std::memset(row + x * 3, 200, 3);
            }
        }
        QTest::newRow("busy top half") << half;
        QTest::newRow("busy bands") << stripe;
        QTest::newRow("busy every seventh block row") << ruled;
        QTest::newRow("busy every seventh block column") << columns;
    }
    void jpegEstimate()
    {
        QFETCH(QImage, image);
        // From 85 upwards the colour is kept at full resolution, below that it is halved both
        // ways, so both kinds of file are covered.
        for (int q : {92, 85, 78, 71, 64, 57, 50, 45, 40}) {
            const qint64 real = rmDefaultEncoder().jpeg(image, q, q >= 85).size();
            const std::optional<qint64> estimate = estimateJpegSize(image, q, q >= 85);
            QVERIFY(estimate);
            // Well inside the margin (6 %) by which a rung must be over before it is left out.
            const double ratio = double(*estimate) / double(real);
            // Being wrong by 3 % at most leaves half of the margin, so a quality that would fit is
            // not left out by mistake.
            QVERIFY2(ratio > 0.97 && ratio < 1.03, qPrintable(QStringLiteral("q%1: %2").arg(q).arg(ratio)));
        }
        // 511 rows are too few for an estimate. The answer is then none at all, and a caller has
        // to encode to learn the size.
        QCOMPARE(estimateJpegSize(image.copy(0, 0, 2500, 511), 85, true), std::optional<qint64>());
    }

    // The ladder with estimates chooses the very file the ladder without them chooses (or refuses
    // with the same text), trying fewer qualities where the picture is far over the budget.
    void ladderWithEstimates_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("fewerTries");
        // Blends the scene with noise. The more noise, the further the file is over the budget at
        // high quality, and the more rungs the estimate can pass over.
        auto mix = [](double amount) {
            QImage out = scene(2500, 1686);
            const QImage n = noise(2500, 1686);
            for (int y = 0; y < out.height(); ++y) {
                uchar *o = out.scanLine(y);
                const uchar *p = n.constScanLine(y);
                for (int i = 0; i < out.width() * 3; ++i)
                    o[i] = uchar(std::lround(o[i] * (1 - amount) + p[i] * amount));
            }
            return out;
        };
        QTest::newRow("scene") << scene(2500, 1686) << 0;
        QTest::newRow("a little noise") << mix(0.15) << 1;
        QTest::newRow("some noise") << mix(0.3) << 2;
        QTest::newRow("much noise") << mix(0.5) << 4;
        QTest::newRow("noise, refused") << noise(2500, 1686) << 3;
    }
    void ladderWithEstimates()
    {
        QFETCH(QImage, image);
        QFETCH(int, fewerTries);
        const RmSource source = rmSourceFromImage(image, QStringLiteral("other")); // untouched, opaque
        auto run = [&](bool estimates, QList<int> &tried) -> std::pair<QString, RmPrepResult> {
            RmEncoder encoder = rmDefaultEncoder();
            // Notes each quality that is really encoded. The estimate function stays as it is, so
            // rungs left out because of it do not show up in the list.
            encoder.jpeg = [&tried](const QImage &i, int q, bool full) {
                tried.append(q);
                return rmDefaultEncoder().jpeg(i, q, full);
            };
            // Without an estimate function the ladder has to encode at each quality it considers,
            // which gives the reference.
            if (!estimates)
                encoder.jpegEstimate = {};
            try {
                return {QString(), prepareRichMenuSource(source, 1686, RmBg::White, std::nullopt, std::nullopt, encoder)};
            } catch (const RmImageException &e) {
                return {e.message, RmPrepResult()};
            }
        };
        QList<int> all, fewer;
        const auto [plainFailure, plain] = run(false, all);
        const auto [estimatedFailure, estimated] = run(true, fewer);
        QCOMPARE(estimatedFailure, plainFailure);
        QCOMPARE(estimated.info.quality, plain.info.quality);
        QCOMPARE(estimated.mime, plain.mime);
        // The same bytes, not just the same quality: the estimate may save work but must not
        // change the upload.
        QVERIFY(estimated.bytes == plain.bytes);
        QCOMPARE(all.size() - fewer.size(), fewerTries);
        // The deciding quality is encoded for real in both runs, even when the picture is refused.
        // last() also relies on at least one try, which these pictures need because they do not
        // fit as PNG.
        QCOMPARE(fewer.last(), all.last());
    }

    // An opaque PNG to be reframed on a plain colour is rendered from its rows: the very render of
    // the decoded picture (reduced as the general path reduces it), and the same description.
    void pngRenderedFromRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<RmRect>>("rect");
        QTest::addColumn<RmBg>("bg");
        QTest::addColumn<int>("factor");
        const QImage wide = scene(2600, 1000);
        const QByteArray rgb = encode(wide.convertToFormat(QImage::Format_RGB32), "png");
        QTest::newRow("default crop") << rgb << std::optional<RmRect>() << RmBg::White << 1;
        // The crop runs from -300.5 to 2799.5 across and from -40.25 to 1005.15 down, so black
        // shows on all four sides of the 2600 × 1000 picture.
        QTest::newRow("reaching out, on black")
            << rgb << std::optional<RmRect>(RmRect{-300.5, -40.25, 3100, 1045.4}) << RmBg::Black << 1;
        // No row of the picture is needed for this crop, and the result is plain background.
        QTest::newRow("beyond the picture") << rgb << std::optional<RmRect>(RmRect{5000, 0, 2500, 843}) << RmBg::White << 1;
        QTest::newRow("grey") << encode(wide.convertToFormat(QImage::Format_Grayscale8), "png")
                              << std::optional<RmRect>() << RmBg::White << 1;
        QTest::newRow("palette") << encode(wide.convertToFormat(QImage::Format_Indexed8), "png")
                                 << std::optional<RmRect>() << RmBg::White << 1;
        // 5003 is odd, so the last column of the halved picture, the 2502nd, is the mean of single
        // columns.
        QTest::newRow("reduced by two")
            << encode(scene(5003, 1700).convertToFormat(QImage::Format_RGB32), "png") << std::optional<RmRect>()
            << RmBg::White << 2;
        QTest::newRow("every filter") << pngWithEveryFilter(wide) << std::optional<RmRect>() << RmBg::White << 1;
    }
    void pngRenderedFromRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<RmRect>, rect);
        QFETCH(RmBg, bg);
        QFETCH(int, factor);
        const std::unique_ptr<RmPngRows> rows = RmPngRows::open(bytes);
        QVERIFY(rows);
        // The factor is set before the first row is asked for. From then on width() and height()
        // give the reduced size, and rows come at that width.
        QVERIFY(rows->setFactor(factor));
        const RmScaledSource decoded = decodeRichMenuSourceScaled(bytes, [&](int, int) { return factor; });
        QCOMPARE(QSize(rows->fullWidth(), rows->fullHeight()), QSize(decoded.fullWidth, decoded.fullHeight));
        QCOMPARE(QSize(rows->width(), rows->height()), QSize(decoded.source.width(), decoded.source.height()));
        const RmRect r = rect.value_or(rmDefaultRect(decoded.fullWidth, decoded.fullHeight, 843, RmFit::Cover));
        const RmRect reduced{r.x / factor, r.y / factor, r.w / factor, r.h / factor};
        const quint32 colour = rmBackgroundColor(decoded.source, bg);
        const QImage expected = rmRender(decoded.source, 843, reduced, colour);
        // The renderer asks for the picture's rows one after the other through the callback, so
        // the decoded picture never has to be held as a whole by the test.
        const std::optional<QByteArray> streamed = rmRenderRows(rows->width(), rows->height(), false, 2500, 843, reduced,
                                                                colour, 3, [&](uchar *row) { return rows->next(row); });
        QVERIFY(streamed);
        // Called after the last row, it tells whether the rest of the file was in order too. A
        // render counts only once this has succeeded.
        QVERIFY(rows->finish());
        // 2500 × 3 = 7500 bytes divide by 4, so QImage adds no padding and its memory can be
        // compared in one go.
        QVERIFY(*streamed == QByteArray(reinterpret_cast<const char *>(expected.constBits()), expected.sizeInBytes()));

        // A reader let go after its first row, while it is still reading ahead, stops there.
        {
            const std::unique_ptr<RmPngRows> early = RmPngRows::open(bytes);
            QVERIFY(early && early->setFactor(factor));
            // A row always takes four bytes a pixel, even when the file is grey or has a palette.
            QByteArray first(qsizetype(early->width()) * 4, 0);
            QVERIFY(early->next(reinterpret_cast<uchar *>(first.data())));
            QVERIFY(first == decoded.source.rgba().left(first.size()));
        }

        // The whole preparation takes that path and describes it as the general one does.
        Capture fromRows;
        const RmPrepResult viaRows = prepareRichMenuFile(bytes, 843, bg, rect, fromRows.encoder());
        // The encoder may be handed another pixel format, so the captured image is converted
        // before it is compared.
        QVERIFY(fromRows.image.convertToFormat(QImage::Format_RGB888) == expected);
        // The comparison needs a source at full size on the general side, which renders from other
        // pixels than a reduced one does. So it makes sense at factor 1 alone.
        if (factor == 1) {
            Capture general;
            const RmPrepResult viaSource
                = prepareRichMenuSource(decodeRichMenuSource(bytes), 843, bg, rect, bytes, general.encoder());
            QVERIFY(viaRows.bytes == viaSource.bytes);
            QCOMPARE(viaRows.info.notes(), viaSource.info.notes());
            QCOMPARE(viaRows.info.filled, viaSource.info.filled);
            QCOMPARE(viaRows.info.srcBytes, qint64(bytes.size()));
        }
    }

    // A JPEG that needs no turning, reframed on a plain colour, is rendered from its rows as well: the
    // very render of the decoded picture, and the same file as the general path gives.
    void jpegRenderedFromRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<RmRect>>("rect");
        QTest::addColumn<RmBg>("bg");
        QTest::addColumn<int>("factor");
        const QByteArray jpeg = encodeJpeg(scene(3000, 1200), 90, JpegChroma::Half420);
        QTest::newRow("default crop") << jpeg << std::optional<RmRect>() << RmBg::White << 1;
        // Reaches out to the left, above and to the right, where it ends at 3099.5, but stays
        // within the 1200 rows below.
        QTest::newRow("reaching out, on black")
            << jpeg << std::optional<RmRect>(RmRect{-200.5, -30.25, 3300, 1110.4}) << RmBg::Black << 1;
        // A JPEG cut short is no failure: the rows of the missing part are filled in, and they
        // must be the same rows that the whole decode gives.
        QTest::newRow("cut short") << jpeg.left(jpeg.size() * 2 / 3) << std::optional<RmRect>() << RmBg::White << 1;
        QTest::newRow("reduced by two") << encodeJpeg(scene(5200, 1800), 90, JpegChroma::Full444) << std::optional<RmRect>()
                                        << RmBg::White << 2;
    }
    void jpegRenderedFromRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<RmRect>, rect);
        QFETCH(RmBg, bg);
        QFETCH(int, factor);
        const std::unique_ptr<RmJpegRows> rows = RmJpegRows::open(bytes);
        QVERIFY(rows);
        QVERIFY(rows->setFactor(factor));
        const RmScaledSource decoded = decodeRichMenuSourceScaled(bytes, [&](int, int) { return factor; });
        QCOMPARE(QSize(rows->fullWidth(), rows->fullHeight()), QSize(decoded.fullWidth, decoded.fullHeight));
        QCOMPARE(QSize(rows->width(), rows->height()), QSize(decoded.source.width(), decoded.source.height()));
        const RmRect r = rect.value_or(rmDefaultRect(decoded.fullWidth, decoded.fullHeight, 843, RmFit::Cover));
        const RmRect reduced{r.x / factor, r.y / factor, r.w / factor, r.h / factor};
        // The cases here use white and black, whose colours are known without looking at the
        // picture.
        const quint32 colour = bg == RmBg::White ? 0xFFFFFF : 0x000000;
        const QImage expected = rmRender(decoded.source, 843, reduced, colour);
        const std::optional<QByteArray> streamed = rmRenderRows(rows->width(), rows->height(), false, 2500, 843, reduced,
                                                                colour, 3, [&](uchar *row) { return rows->next(row); });
        QVERIFY(streamed);
        // Holds for the cut file as well, unlike a PNG that ends too early.
        QVERIFY(rows->finish());
        QVERIFY(*streamed == QByteArray(reinterpret_cast<const char *>(expected.constBits()), expected.sizeInBytes()));

        Capture fromRows;
        const RmPrepResult viaRows = prepareRichMenuFile(bytes, 843, bg, rect, fromRows.encoder());
        QVERIFY(fromRows.image.convertToFormat(QImage::Format_RGB888) == expected);
        if (factor == 1) {
            const RmPrepResult viaSource = prepareRichMenuSource(decodeRichMenuSource(bytes), 843, bg, rect, bytes);
            // The rows and the decoded picture lead to the same image, so the encoded files are
            // equal to the last byte.
            QVERIFY(viaRows.bytes == viaSource.bytes);
            QCOMPARE(viaRows.info.notes(), viaSource.info.notes());
        }
        // A picture to be turned upright takes the general path.
        QVERIFY(!RmJpegRows::open(withExifOrientation(bytes, 6)));
    }

    // Files the row path does not take, or cannot read to their end, come out of preparation exactly as
    // from the general path: the same file, or the same refusal.
    void pngRowPathDeclines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        const QImage wide = scene(2600, 1000);
        const QByteArray png = encode(wide.convertToFormat(QImage::Format_RGB32), "png");
        QImage clear = wide.convertToFormat(QImage::Format_ARGB32);
        // One clear pixel in 2.6 million is enough to keep the file off the row path.
        clear.setPixel(10, 10, qRgba(0, 0, 0, 0));
        QTest::newRow("with alpha") << encode(clear, "png") << false;
        // The last 200 bytes include the closing chunk of 12, so the compressed data is cut as
        // well. Most rows can still be read before this shows.
        QTest::newRow("cut near its end") << png.left(png.size() - 200) << false;
        QByteArray damaged = png;
        damaged[png.size() - 300] = char(damaged[png.size() - 300] ^ 0x5A);
        QTest::newRow("damaged near its end") << damaged << false;
        QTest::newRow("cut early") << png.left(png.size() / 5) << false;
        // libpng only warns about a damaged ancillary chunk after the data; the rows path leaves such a
        // file to the general path.
        QByteArray trailer = png;
        // Goes in just before the closing chunk of 12 bytes, behind the picture data, so all the
        // rows are read before the bad CRC turns up.
        trailer.insert(png.size() - 12, pngChunk("tEXt", "Comment\0damaged"));
        QTest::newRow("a damaged chunk after the data") << trailer << false;
        // Width and height start at byte 16, after the signature, the chunk length and the type.
        // They become 10000 and 6001, that is 60010000 pixels, just above 60 million.
        QTest::newRow("above the pixel limit") << QByteArray(png).replace(16, 8, QByteArray("\x00\x00\x27\x10\x00\x00\x17\x71", 8)) << false;
        QTest::newRow("whole and clean") << png << true;
    }
    void pngRowPathDeclines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        const std::unique_ptr<RmPngRows> rows = RmPngRows::open(bytes);
        bool whole = false;
        if (rows) {
            std::vector<uchar> row(size_t(rows->width()) * 4);
            int read = 0;
            // Stops at the first row that cannot be read, so a count below the height marks a
            // damaged or cut file.
            while (read < rows->height() && rows->next(row.data()))
                ++read;
            // A file counts as taken when it opens, gives each of its rows and also ends well. The
            // rows alone would let a bad ending through.
            whole = read == rows->height() && rows->finish();
        }
        QCOMPARE(whole, taken);
        auto outcome = [](const std::function<RmPrepResult()> &f) -> std::pair<QString, QByteArray> {
            try {
                return {QString(), f().bytes};
            } catch (const RmImageException &e) {
                return {e.message, {}};
            }
        };
        const auto viaFile = outcome([&] { return prepareRichMenuFile(bytes, 843); });
        const auto viaSource = outcome([&] {
            return prepareRichMenuSource(decodeRichMenuSource(bytes), 843, RmBg::White, std::nullopt, bytes);
        });
        // Whatever the row path made of the file before it gave up must leave no trace: the same
        // text, or below the same bytes.
        QCOMPARE(viaFile.first, viaSource.first);
        QVERIFY(viaFile.second == viaSource.second);
    }

    // A file on disk is read as it is decoded, a piece at a time: preparation gives what the file's
    // bytes give, the same upload or the same refusal, on every path (rows, reduced rows, the codec,
    // a turned JPEG), and a damaged file fails as damaged, never as half a picture.
    void fileReadsAsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<RmBg>("bg");
        QTest::addColumn<QString>("failure"); // none: an upload
        const QImage wide = scene(2600, 1000);
        const QByteArray png = encode(wide.convertToFormat(QImage::Format_RGB32), "png");
        QImage clear = wide.convertToFormat(QImage::Format_ARGB32);
        clear.setPixel(10, 10, qRgba(0, 0, 0, 0));
        // Files above the pass-through limit are read as they are decoded; the smaller ones whole.
        const QByteArray jpeg = encodeJpeg(noise(2800, 1100), 92, JpegChroma::Full444);
        QByteArray damaged = png;
        damaged[png.size() / 2] = char(damaged[png.size() / 2] ^ 0x5A);
        // The header is in order and claims 70 million pixels, but there is no picture behind it.
        // The refusal has to come from the size alone, before any decoding.
        const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8)
            + pngChunkWithCrc("IHDR", bigEndian32(10000) + bigEndian32(7000) + QByteArray("\x08\x02\x00\x00\x00", 5))
            + pngChunkWithCrc("IDAT", QByteArray("\x78\x9c", 2)) + pngChunkWithCrc("IEND", {});
        QTest::newRow("png") << png << RmBg::White << QString();
        QTest::newRow("png, every filter") << pngWithEveryFilter(wide) << RmBg::Black << QString();
        QTest::newRow("png, grey") << encode(wide.convertToFormat(QImage::Format_Grayscale8), "png") << RmBg::White
                                   << QString();
        QTest::newRow("png, reduced, automatic colour")
            << encode(scene(5003, 1700).convertToFormat(QImage::Format_RGB32), "png") << RmBg::Auto << QString();
        QTest::newRow("png with alpha") << encode(clear, "png") << RmBg::White << QString();
        QTest::newRow("jpeg") << jpeg << RmBg::White << QString();
        QTest::newRow("jpeg, turned") << withExifOrientation(jpeg, 6) << RmBg::White << QString();
        // Segments that the decoder skips, longer together than a piece of the file it reads at once.
        QByteArray segments;
        for (int i = 0; i < 6; ++i)
            segments += QByteArray("\xFF\xE2\xFF\xFF", 4) + QByteArray(0xFFFF - 2, char('a' + i));
        QTest::newRow("jpeg, turned, behind long segments")
            << QByteArray(withExifOrientation(jpeg, 8)).insert(2, segments) << RmBg::White << QString();
        QTest::newRow("jpeg behind long segments") << QByteArray(jpeg).insert(2, segments) << RmBg::Black << QString();
        QTest::newRow("jpeg, automatic colour") << jpeg << RmBg::Auto << QString();
        // Gives an upload, while the cut PNG below is refused: the JPEG decoder fills in what is
        // missing.
        QTest::newRow("jpeg, cut short") << jpeg.left(jpeg.size() * 2 / 3) << RmBg::White << QString();
        QTest::newRow("png, cut short") << png.left(png.size() / 2) << RmBg::White << kCorrupt;
        QTest::newRow("png, cut short, automatic colour") << png.left(png.size() / 2) << RmBg::Auto << kCorrupt;
        QTest::newRow("png, damaged") << damaged << RmBg::White << kCorrupt;
        const QString tooLarge = QStringLiteral("圖片太大（10000×7000），請先縮小到 6000 萬像素以下再上傳");
        // The text names the claimed size, 10000 × 7000, and not a complaint about damaged data.
        QTest::newRow("png claiming a huge size") << huge << RmBg::White << tooLarge;
        QTest::newRow("png claiming a huge size, a large file")
            << withChunk(huge, pngChunkWithCrc("tEXt", "Comment\0" + QByteArray(1200000, 'x'))) << RmBg::White << tooLarge;
        QTest::newRow("small jpeg") << encodeJpeg(scene(3000, 1200), 90, JpegChroma::Half420) << RmBg::White << QString();
        QTest::newRow("empty") << QByteArray() << RmBg::White << QStringLiteral("檔案是空的");
        // Qt could read this one. It is refused for its format, with a text that names the formats
        // to use instead.
        QTest::newRow("bmp") << encode(wide, "bmp") << RmBg::White
                             << QStringLiteral("無法讀取這個圖片格式。請使用 PNG 或 JPEG（也支援 WebP）；iPhone 的 HEIC "
                                               "照片請先用「預覽程式」→「檔案」→「輸出…」存成 JPEG。");
    }
    void fileReadsAsItsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(RmBg, bg);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture"));
        writeFile(path, bytes);
        // Opening the file happens inside the lambda, so a refusal at that point is caught like
        // one during decoding.
        const Outcome fromFile = outcomeOf([&] { return prepareRichMenuFile(RmInput::openFile(path), 843, bg); });
        const Outcome fromBytes = outcomeOf([&] { return prepareRichMenuFile(bytes, 843, bg); });
        // Both ways are checked against the expected text, not just against each other, so the
        // same wrong answer twice does not pass.
        QCOMPARE(fromFile.failure, failure);
        QCOMPARE(fromBytes.failure, failure);
        QVERIFY(fromFile.result.bytes == fromBytes.result.bytes);
        QCOMPARE(fromFile.result.mime, fromBytes.result.mime);
        QCOMPARE(fromFile.result.info.notes(), fromBytes.result.info.notes());
        // A refused picture leaves a default result, which has 0 here.
        QCOMPARE(fromFile.result.info.srcBytes, failure.isEmpty() ? qint64(bytes.size()) : 0);
    }

    // A file that becomes shorter while it is read cannot be read, whichever path reads it: it is
    // refused as such, not taken as the part that was read (nor as a damaged picture).
    void fileCutWhileRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<RmBg>("bg");
        const QByteArray jpeg = encodeJpeg(noise(1800, 1000), 95, JpegChroma::Full444);
        QTest::newRow("png") << encode(scene(2600, 1000).convertToFormat(QImage::Format_RGB32), "png") << RmBg::White;
        QTest::newRow("png, automatic colour")
            << encode(scene(5003, 1700).convertToFormat(QImage::Format_RGB32), "png") << RmBg::Auto;
        QTest::newRow("jpeg") << jpeg << RmBg::White;
        QTest::newRow("jpeg, turned") << withExifOrientation(jpeg, 6) << RmBg::White;
    }
    void fileCutWhileRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(RmBg, bg);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture"));
        writeFile(path, bytes);
        // Guards the test itself: a file under the limit might be read in one go, and cutting it
        // would then prove nothing.
        QVERIFY(bytes.size() > kRmByteLimit); // read as it is decoded, not whole
        const RmInput input = RmInput::openFile(path);
        // The file is cut after it was opened, so the size that the input has seen is no longer
        // true. The first half still reads well, and the trouble starts in the middle of decoding.
        QVERIFY(QFile::resize(path, bytes.size() / 2));
        const Outcome cut = outcomeOf([&] { return prepareRichMenuFile(input, 843, bg); });
        // The text says that the file cannot be read. kCorrupt would be wrong here, because the
        // picture itself was never at fault.
        QCOMPARE(cut.failure, QStringLiteral("無法讀取檔案"));
    }

    // The input itself: a file that cannot be opened, and a file read back in pieces of any size.
    void input()
    {
        QTemporaryDir dir;
        QCOMPARE(imageFailure([&] { RmInput::openFile(dir.filePath(QStringLiteral("missing"))); }),
                 QStringLiteral("無法讀取檔案"));
        // A directory exists but cannot be read as a file, and gets the same refusal as a missing
        // path.
        QCOMPARE(imageFailure([&] { RmInput::openFile(dir.path()); }), QStringLiteral("無法讀取檔案"));

        // 716803 bytes, an odd number, so that the end does not fall on the border of a buffer.
        // The content hardly repeats, which makes pieces in the wrong order visible.
        QByteArray bytes(700 * 1024 + 3, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(hash(int(i), 7));
        const QString path = dir.filePath(QStringLiteral("bytes"));
        writeFile(path, bytes);
        // The same checks run on a file and on bytes in memory, because callers are not to notice
        // any difference.
        for (const RmInput &in : {RmInput::openFile(path), RmInput(bytes)}) {
            QCOMPARE(in.size(), qint64(bytes.size()));
            // A slice that reaches past the end is cut short, here from 10 bytes to 5, and is not
            // an error.
            QVERIFY(in.slice(bytes.size() - 5, 10) == bytes.right(5));
            QVERIFY(in.slice(bytes.size(), 10).isEmpty());
            RmInputCursor cursor(in);
            QByteArray back;
            // Asks for 1, 4, 13, 40 bytes and so on, so the pieces cross the borders of any inner
            // buffer at uneven places, and later requests are larger than the rest of the input.
            for (qint64 most = 1;; most = most * 3 + 1) {
                qint64 count = 0;
                const uchar *p = cursor.next(most, &count);
                // A null pointer together with a count of 0 marks the end.
                if (!p) {
                    QCOMPARE(count, 0);
                    break;
                }
                // A piece may be shorter than asked for but never empty, so a caller has to go by
                // the count, and a loop like this one always moves on.
                QVERIFY(count >= 1 && count <= most);
                back.append(reinterpret_cast<const char *>(p), qsizetype(count));
            }
            QVERIFY(back == bytes);
            cursor.seek(bytes.size() - 2);
            char last[3];
            // Two bytes are left and three are wanted. A partial read counts as a failure.
            QVERIFY(!cursor.readExact(last, 3));
            cursor.seek(100);
            // Seeking back works even after the end was reached and a read has failed. Skipping
            // exactly to the end is allowed; one byte further is not.
            QVERIFY(cursor.skip(bytes.size() - 100) && !cursor.skip(1));
        }
    }

    void jpegIsBaseline_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("4:4:4") << true;
        QTest::newRow("4:2:0") << false;
    }
    void jpegIsBaseline()
    {
        QFETCH(bool, full);
        const QImage picture = scene(640, 400);
        const QByteArray jpeg = rmDefaultEncoder().jpeg(picture, 85, full);
        // C0 is the marker of a baseline frame; a progressive file would have C2 here.
        QCOMPARE(frameMarker(jpeg), 0xC0);
        // A low bar that both kinds of colour sampling can pass: 30 dB is a mean squared error of
        // 65. It catches swapped channels or shifted blocks, not small losses.
        QVERIFY(psnr(codecDecode(jpeg), picture) > 30);
    }
};

QTEST_GUILESS_MAIN(TestImageDecode)
#include "tst_image_decode.moc"

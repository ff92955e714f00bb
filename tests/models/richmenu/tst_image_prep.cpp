/*
 * Tests how a picture becomes an upload for a rich menu page: reading a file into straight RGBA,
 * choosing a crop and a background colour, rendering the crop to 2500 pixels wide, and choosing
 * between the untouched file, PNG and a falling series of JPEG qualities. Fixtures are built in
 * memory: pixels come from functions of x and y, and PNG chunks, Exif segments and GIF codes are
 * put together byte by byte so that sizes and headers can be exact. Where the choice of format is
 * at stake, a fake encoder returns filler of a set length and records each request. The tests
 * share no state and can run in any order; the last one drives the QFuture forms through
 * coroutines.
 */
#include "models/richmenu/image_prep.h"
#include "models/richmenu/image_resample.h"
#include "core/jpeg_encoder.h"
#include "test_util.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace tovalia;

namespace {

// Target heights of the two page sizes. The width is not passed in by these tests: the results
// come out 2500 wide for both, so the page shapes are 2500 × 1686 and 2500 × 843.
constexpr int kLarge = 1686;
constexpr int kSmall = 843;

// Expected whenever the bytes claim a known format or a size but cannot be turned into pixels. An
// unrecognised format and an empty file have texts of their own.
const QString kCorrupt = QStringLiteral("圖片檔案已損毀或格式不支援，無法讀取");

// ---- Building pictures and files ----

using PixelFn = std::function<QRgb(int x, int y)>; // qRgba values, straight alpha

// Builds a source in the layout rmSourceFromRgba expects: four bytes per pixel, rows packed
// without padding. The function gets x and y and may return any alpha; the format string is what
// later decides whether a PNG is tried.
RmSource makeSource(int w, int h, const PixelFn &fn, const QString &format = QStringLiteral("other"))
{
    // Widening w before the multiplication keeps the product out of 32-bit arithmetic. The bytes
    // can start uninitialised because the loops below write all w * h * 4 of them.
    QByteArray bytes(qsizetype(w) * h * 4, Qt::Uninitialized);
    uchar *d = reinterpret_cast<uchar *>(bytes.data());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = fn(x, y);
            uchar *p = d + (qsizetype(y) * w + x) * 4;
            // Writing the channels one at a time fixes the order R, G, B, A in memory. Copying the
            // QRgb word instead would give B, G, R, A on a little-endian machine.
            p[0] = uchar(qRed(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(qBlue(c));
            p[3] = uchar(qAlpha(c));
        }
    }
    return rmSourceFromRgba(w, h, bytes, format);
}

RmSource solid(int w, int h, QRgb c, const QString &format = QStringLiteral("other"))
{
    return makeSource(w, h, [c](int, int) { return c; }, format);
}

// A deterministic, photo-like pattern: smooth gradients plus a fine texture.
QRgb photo(int x, int y)
{
    // A hash of the position, so the same pixel has the same noise in each run. The arithmetic
    // must stay unsigned: these products wrap, which is defined for quint32 but not for int.
    quint32 n = quint32(x) * 374761393u + quint32(y) * 668265263u;
    n = (n ^ (n >> 13)) * 1274126177u;
    // The top byte is 0 to 255, so the noise lies between -24 and 23. A gradient value of 250 with
    // noise 20 is clamped to 255 instead of wrapping round to a dark pixel.
    const int noise = int(n >> 24) % 48 - 24;
    auto ch = [noise](int v) { return std::clamp(v + noise, 0, 255); };
    return qRgb(ch((x * 7) % 256), ch((y * 5) % 256), ch(((x + y) * 3) % 256));
}

// A QImage built on foreign memory neither copies nor owns it. The final copy() gives the result
// its own pixels, so it can outlive the source, which in several calls is a temporary.
QImage toImage(const RmSource &s)
{
    return QImage(reinterpret_cast<const uchar *>(s.rgba().constData()), s.width(), s.height(), qsizetype(s.width()) * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

// A quality of -1 leaves the choice to the image plugin. A failed write aborts the whole run,
// since a test fed with a broken fixture would report nothing of use.
QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return out;
}

// Most significant byte first, the order PNG uses for its numbers: 13 becomes 00 00 00 0D.
QByteArray be32(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// The CRC that PNG chunks carry, worked out bit by bit without a table, which is fast enough for
// small fixtures.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= uchar(ch);
        // The term 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is mixed in just for a set bit without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length field counts the data alone, while the checksum covers type and data but not the
// length. A wrong checksum would make a reader stop there, before the condition under test is
// reached.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// The PNG with a text chunk before IEND, so that the file is exactly `size` bytes long.
QByteArray padPng(const QByteArray &png, qint64 size)
{
    // The explicit length 8 keeps the zero byte that separates the keyword from the text; built
    // from the literal alone, the array would end before it.
    const QByteArray keyword("Comment\0", 8);
    // A chunk costs 12 bytes beyond its data: length, type and checksum, 4 each. Growing 1000
    // bytes to 1100 gives a fill of 1100 - 1000 - 12 - 8 = 80, and the chunk is then 12 + 8 + 80 =
    // 100 bytes.
    const qint64 fill = size - png.size() - 12 - keyword.size();
    // The target must exceed the PNG by at least the 20 bytes that an empty comment takes up.
    Q_ASSERT(fill >= 0);
    const QByteArray chunk = pngChunk("tEXt", keyword + QByteArray(qsizetype(fill), 'x'));
    QByteArray out = png;
    // IEND has no data and so fills exactly the last 12 bytes. Inserting there puts the comment
    // before the end chunk; after it, the bytes would lie outside the picture.
    out.insert(png.size() - 12, chunk);
    return out;
}

// A PNG whose header claims w × h; its pixel data is a stub.
QByteArray pngWithHeaderOnly(quint32 w, quint32 h)
{
    // The header data must be 13 bytes: width, height and five one-byte fields. The length is
    // given because three of those five are zero and would otherwise end the string.
    const QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // The checksums are valid, so a reader gets as far as the claimed size. That lets huge sizes
    // be tested with a file of well under a hundred bytes.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", QByteArray("\x78\x9c", 2))
        + pngChunk("IEND", {});
}

// The JPEG with an Exif segment holding only the orientation tag, right after its start marker.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // The TIFF header: MM for big-endian numbers, the fixed 42, and 8 as the offset of the first
    // directory, which follows directly. The explicit lengths here and below keep the zero bytes.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                                            // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);                     // 274, SHORT, 1
    // A SHORT takes two bytes and sits at the left of the four-byte value field. Orientation 6 is
    // therefore 00 06 00 00; put at the right end it would be read as 0.
    tiff += QByteArray(1, 0) + char(orientation) + QByteArray(2, 0);              // the value
    tiff += QByteArray(4, 0);                                                     // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length includes its own two bytes but not the marker. The body is 6 + 26 =
    // 32 bytes, so the field holds 34, written as 00 22.
    const int len = int(body.size()) + 2;
    const QByteArray app1 = QByteArray("\xFF\xE1", 2) + char(len >> 8) + char(len & 0xFF) + body;
    QByteArray out = jpeg;
    out.insert(2, app1);
    return out;
}

// The (h, v) sampling factors of each component in the JPEG's frame header.
QList<QPair<int, int>> jpegSampling(const QByteArray &jpeg)
{
    const auto *d = reinterpret_cast<const uchar *>(jpeg.constData());
    // Starts behind the two-byte start marker and hops from segment to segment. The frame header
    // comes before the compressed scan, so the walk need not cross entropy-coded data.
    qsizetype pos = 2;
    while (pos + 4 < jpeg.size() && d[pos] == 0xFF) {
        const uchar marker = d[pos + 1];
        const int len = (d[pos + 2] << 8) | d[pos + 3];
        // The baseline, extended and progressive frame headers, which share one layout. If none
        // turns up, the walk ends and the empty list makes the caller's comparison fail.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            QList<QPair<int, int>> out;
            // The component count follows marker (2), length (2), precision (1), height (2) and
            // width (2), hence offset 9.
            const int comps = d[pos + 9];
            for (int c = 0; c < comps; ++c) {
                // Each component takes three bytes: id, factors, table number. The entries start
                // at offset 10, so the factors of the first are at 11. The high half is
                // horizontal: 0x22 gives (2, 2), 0x11 gives (1, 1).
                const uchar f = d[pos + 11 + c * 3];
                out.append({f >> 4, f & 0x0F});
            }
            return out;
        }
        pos += 2 + len;
    }
    return {};
}

// A one-colour GIF. Its LZW data clears the table every two pixels, so every code is 3 bits wide.
QByteArray gif(int w, int h, QRgb colour)
{
    // GIF numbers have the low byte first: 30 becomes 1E 00. One operand has to be a QByteArray,
    // because adding two chars would give an integer sum instead of two bytes.
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    QByteArray out("GIF89a");
    out += le16(w) + le16(h) + QByteArray("\x81\x00\x00", 3);
    // The palette has four entries of three bytes: the wanted colour at index 0, then nine zero
    // bytes for the other three.
    out += char(qRed(colour)) + QByteArray(1, char(qGreen(colour))) + char(qBlue(colour)) + QByteArray(9, 0);
    out += QByteArray(1, 0x2C) + le16(0) + le16(0) + le16(w) + le16(h) + QByteArray(1, 0);
    // With a minimum code size of 2, code 4 clears the table and 5 ends the data, while 0 is the
    // palette index of the colour. Clearing after each pair keeps the decoder's table from growing
    // to where it would expect 4-bit codes.
    QList<int> codes;
    for (int i = 0; i < w * h; ++i) {
        if (i % 2 == 0)
            codes.append(4); // clear
        codes.append(0);
    }
    codes.append(5); // end
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    for (int c : codes) {
        // Codes are packed from the lowest bit up. Two pixels give the codes 4, 0, 0, 5: twelve
        // bits that come out as the bytes 04 and 0A, the second flushed after the loop with its
        // upper bits zero.
        bits |= quint32(c) << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        data += char(bits & 0xFF);
    out += char(2); // minimum code size
    // GIF stores the data in blocks of at most 255 bytes, each after its length. A 30 × 20 picture
    // has 300 clears, 600 pixels and one end code, 2703 bits or 338 bytes, so it takes blocks of
    // 255 and 83.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out += char(block.size()) + block;
    }
    // The zero-length block closes the picture data; the byte after it closes the file.
    out += QByteArray(1, 0) + QByteArray(1, 0x3B);
    return out;
}

// ---- Looking at pixels ----

QRgb pixelAt(const QByteArray &bytes, int w, int channels, int x, int y)
{
    // Assumes packed rows, as both the sources and the rendered bytes have them. A QImage with
    // padded rows could not be read this way.
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + (qsizetype(y) * w + x) * channels;
    // Three-channel pixels are reported as opaque, so they can be compared with plain qRgb values.
    return qRgba(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
}

QRgb pixelAt(const RmSource &s, int x, int y) { return pixelAt(s.rgba(), s.width(), 4, x, y); }

// Compares channel by channel, alpha included. The default tolerance of 1 leaves room for rounding
// in blends and lossy codecs, but not for a wrong blend.
bool near(QRgb a, QRgb b, int tolerance = 1)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Padding to eight digits keeps the alpha byte visible in a failure message even when it is zero.
QString hex(QRgb c) { return QString::number(c, 16).rightJustified(8, u'0'); }

// A macro, because QVERIFY2 leaves the function it stands in; inside a helper function it would
// let the test carry on. Both arguments are evaluated more than once, so they must have no side
// effects.
#define VERIFY_PIXEL(actual, expected)                                                                                 \
    QVERIFY2(near((actual), (expected)), qPrintable(hex(actual) + QStringLiteral(" != ") + hex(expected)))

// ---- An encoder that records what it was asked ----

struct FakeEncoder {
    // Length of the PNG the fake returns. The default of 1000 bytes fits the budget; pngFirst sets
    // it to the budget and one byte over.
    qint64 pngSize = 1000;
    // Length of the JPEG returned for a quality, which lets a test decide where the search for a
    // fitting size stops.
    std::function<qint64(int quality)> jpegSize = [](int) { return qint64(1000); };
    // Optional hook that sees the real pixels of each JPEG request; jpegChromaSubsampling uses it
    // to run the real encoder on the side.
    std::function<void(const QImage &, int, bool)> onJpeg;
    int pngCalls = 0;
    // Qualities in the order they were asked for. chroma444 grows in step with this list, so the
    // same index in both belongs to the same request.
    QList<int> qualities;
    QList<bool> chroma444;
    QSize imageSize; // of the last image asked for
    QImage::Format imageFormat = QImage::Format_Invalid;
    bool keepImage = false; // copy the first image asked for into firstImage
    QImage firstImage;

    // The returned functions hold a pointer to this object. The FakeEncoder must therefore outlive
    // the encoder and stay where it is while the encoder is in use.
    RmEncoder encoder()
    {
        return RmEncoder{
            [this](const QImage &image) {
                ++pngCalls;
                imageSize = image.size();
                imageFormat = image.format();
                // The null check keeps the picture from the first request, even when the same fake
                // serves several preparations. The deep copy does not depend on the pixels the
                // encoder was handed.
                if (keepImage && firstImage.isNull())
                    firstImage = image.copy();
                // Filler, not a PNG. Tests with the fake must look at lengths and recorded calls
                // and cannot decode the result.
                return QByteArray(qsizetype(pngSize), 'p');
            },
            [this](const QImage &image, int quality, bool full) {
                qualities.append(quality);
                chroma444.append(full);
                imageSize = image.size();
                imageFormat = image.format();
                if (keepImage && firstImage.isNull())
                    firstImage = image.copy();
                if (onJpeg)
                    onJpeg(image, quality, full);
                // The size is asked for after the hook has run, so a hook may still influence what
                // is returned for this very request.
                return QByteArray(qsizetype(jpegSize(quality)), 'j');
            },
            {}, // no estimates: every rung asked for is tried
        };
    }
};

// Turns a QFuture into a coroutine task, the form in which test::await takes its work. The future
// is a parameter by value, so the coroutine frame keeps it alive while suspended.
template <typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

// Runs f and returns the message shown to the user for a bad picture. Other exceptions pass
// through and fail the test, and the fixed text for a normal return makes a missing failure
// readable in QCOMPARE's output.
template <typename F>
QString imageFailure(F &&f)
{
    try {
        f();
    } catch (const RmImageException &e) {
        return e.message;
    }
    return QStringLiteral("(no failure)");
}

// The counterpart for mistakes of the caller, which are reported as std::invalid_argument and name
// the offending argument. Keeping the two helpers apart also checks that each fault arrives as the
// right exception type.
template <typename F>
QString argumentFailure(F &&f)
{
    try {
        f();
    } catch (const std::invalid_argument &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

} // namespace


// QtTest calls each private slot as a test. A slot named like another with _data appended fills
// the table first, and its partner then runs once per row, fetching columns by name.
class TestImagePrep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Sources ----

    void sourceFromRgba()
    {
        const RmSource opaque = solid(3, 2, qRgb(1, 2, 3));
        QCOMPARE(opaque.width(), 3);
        QCOMPARE(opaque.height(), 2);
        QVERIFY(!opaque.hasAlpha());
        QCOMPARE(opaque.format(), QStringLiteral("other"));

        const QByteArray bytes(16, char(255));
        // A buffer of the right size is taken over without copying: for a 60-megapixel picture a
        // copy would cost another 240 MB.
        QVERIFY(rmSourceFromRgba(2, 2, bytes, QStringLiteral("png")).rgba().isSharedWith(bytes));
        QByteArray oneTranslucent = bytes;
        // Byte 15 is the alpha of the last of four pixels, one step below opaque. The alpha check
        // has to reach the final pixel and count anything under 255 as translucent.
        oneTranslucent[15] = char(254);
        QVERIFY(rmSourceFromRgba(2, 2, oneTranslucent).hasAlpha());

        // A buffer whose size does not match is corrupt: it is never read past nor cut.
        QCOMPARE(imageFailure([&] { rmSourceFromRgba(2, 2, bytes.left(15)); }), kCorrupt);
        QCOMPARE(imageFailure([&] { rmSourceFromRgba(2, 2, bytes + "x"); }), kCorrupt);
        QCOMPARE(imageFailure([&] { rmSourceFromRgba(0, 4, bytes); }), kCorrupt);
        // Each side is negative but the product is 4, which matches the 16 bytes. A check of the
        // product alone would accept this.
        QCOMPARE(imageFailure([&] { rmSourceFromRgba(-2, -2, bytes); }), kCorrupt);
        // 65536 × 65536 is 2^32, which is 0 in 32-bit arithmetic. The size must be computed in a
        // wider type to be refused for the right reason.
        QCOMPARE(imageFailure([&] { rmSourceFromRgba(65536, 65536, bytes); }), kCorrupt);
        QVERIFY(RmSource().isNull());
    }

    void sourceFromImage()
    {
        // No alpha channel: A = 255 everywhere.
        QImage rgb(4, 3, QImage::Format_RGB32);
        rgb.fill(qRgb(10, 20, 30));
        const RmSource a = rmSourceFromImage(rgb, QStringLiteral("jpeg"));
        QVERIFY(!a.hasAlpha());
        QCOMPARE(a.format(), QStringLiteral("jpeg"));
        QCOMPARE(pixelAt(a, 3, 2), qRgba(10, 20, 30, 255));

        // Premultiplied pixels come out straight.
        QImage premul(2, 2, QImage::Format_ARGB32_Premultiplied);
        // fill() stores the given word as it is, so 100, 50, 0 are already multiplied by alpha
        // 128. Going back gives 100 × 255 / 128 = 199 and 50 × 255 / 128 = 100, the values
        // expected below.
        premul.fill(qRgba(100, 50, 0, 128));
        const RmSource b = rmSourceFromImage(premul, QStringLiteral("png"));
        QVERIFY(b.hasAlpha());
        VERIFY_PIXEL(pixelAt(b, 1, 1), qRgba(199, 100, 0, 128));

        // A palette image is expanded.
        QImage indexed(2, 1, QImage::Format_Indexed8);
        // Index 1 is clear blue, which shows that transparency held in the colour table survives
        // the expansion as well.
        indexed.setColorTable({qRgb(255, 0, 0), qRgba(0, 0, 255, 0)});
        indexed.setPixel(0, 0, 0);
        indexed.setPixel(1, 0, 1);
        const RmSource c = rmSourceFromImage(indexed, QStringLiteral("gif"));
        QCOMPARE(pixelAt(c, 0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(qAlpha(pixelAt(c, 1, 0)), 0);

        // Rows are copied by the image's own stride, padding left out.
        std::vector<uchar> padded(size_t(3) * 20, 0xEE);
        // Each row is 20 bytes: 16 for four pixels and 4 of padding that keep the value 0xEE.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(&padded[size_t(y) * 20 + size_t(x) * 4], "\x01\x02\x03\xFF", 4);
        // Marks one pixel of the second row: with a stride taken as 16 instead of 20, the mark
        // would land elsewhere.
        padded[20 + 4] = 9; // (1, 1) red
        // The image only refers to the vector's memory, so the vector has to stay alive until the
        // conversion is done.
        const QImage strided(padded.data(), 4, 3, 20, QImage::Format_RGBA8888);
        const RmSource d = rmSourceFromImage(strided, QStringLiteral("png"));
        QCOMPARE(d.rgba().size(), 4 * 3 * 4);
        // A padding byte read as pixel data would bring in alpha 0xEE, below 255, and make the
        // source look translucent.
        QVERIFY(!d.hasAlpha());
        QCOMPARE(pixelAt(d, 1, 1), qRgba(9, 2, 3, 255));
        QCOMPARE(pixelAt(d, 0, 2), qRgba(1, 2, 3, 255));

        QCOMPARE(imageFailure([] { rmSourceFromImage(QImage(), QStringLiteral("png")); }), kCorrupt);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format"); // empty: a failure is expected
        QTest::addColumn<QString>("failure");

        // One clear corner pixel is enough to make the PNG a source with alpha. The opaque copy
        // serves the formats that are expected to come back without it.
        QImage picture(30, 20, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 40, 40, 255));
        picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
        const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
        QTest::newRow("png") << encode(picture, "png") << "png" << "";
        QTest::newRow("jpeg") << encodeJpeg(opaque, 100, JpegChroma::Full444) << "jpeg" << "";
        QTest::newRow("gif") << gif(30, 20, qRgb(200, 40, 40)) << "gif" << "";
        // WebP support is a separate Qt plugin, so the row exists just where that plugin can write
        // the fixture.
        if (QImageWriter::supportedImageFormats().contains("webp"))
            QTest::newRow("webp") << encode(opaque, "webp", 100) << "webp" << "";

        const QString unknown = QStringLiteral(
            "無法讀取這個圖片格式。請使用 PNG 或 JPEG（也支援 WebP）；iPhone 的 HEIC 照片請先用「預覽程式」→「檔案」→「輸出…」存成 JPEG。");
        QTest::newRow("empty") << QByteArray() << "" << "檔案是空的";
        QTest::newRow("text") << QByteArray("hello, not a picture") << "" << unknown;
        // Qt itself can read BMP, so this row checks that the accepted formats are limited on
        // purpose and not by what Qt happens to decode.
        QTest::newRow("bmp is refused") << encode(opaque, "bmp") << "" << unknown;
        // The signature is enough to recognise a PNG, so the message changes from an unknown
        // format to a damaged file.
        QTest::newRow("png signature, then garbage")
            << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'z') << "" << kCorrupt;
        // Signature and header chunk take 8 + 25 = 33 bytes. At 40 the size can still be read, but
        // no pixel data is left.
        QTest::newRow("png cut after its header") << encode(picture, "png").left(40) << "" << kCorrupt;
        QTest::newRow("png of zero width") << pngWithHeaderOnly(0, 5) << "" << kCorrupt;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QFETCH(QString, failure);
        // Rows without a format expect a failure and must return here, since there is no picture
        // for the checks below.
        if (format.isEmpty()) {
            QCOMPARE(imageFailure([&] { decodeRichMenuSource(bytes); }), failure);
            return;
        }
        const RmSource s = decodeRichMenuSource(bytes);
        QCOMPARE(s.format(), format);
        QCOMPARE(s.width(), 30);
        QCOMPARE(s.height(), 20);
        QCOMPARE(s.rgba().size(), 30 * 20 * 4);
        QCOMPARE(s.hasAlpha(), format == u"png");
        // (10, 10) is away from the clear corner. A tolerance of 1 is enough for the lossy formats
        // because they were written at quality 100.
        VERIFY_PIXEL(pixelAt(s, 10, 10), qRgba(200, 40, 40, 255));
    }

    void decodeAppliesExifOrientation()
    {
        // Stored 4000 × 3000 with a red left half; orientation 6 turns it a quarter clockwise.
        QImage stored(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < 3000; ++y) {
            auto *row = reinterpret_cast<QRgb *>(stored.scanLine(y));
            std::fill(row, row + 2000, qRgb(255, 0, 0));
            std::fill(row + 2000, row + 4000, qRgb(0, 0, 255));
        }
        const QByteArray jpeg = encodeJpeg(stored, 90, JpegChroma::Full444);
        // Frees the 48 MB of the stored picture before the decoder allocates its own.
        stored = QImage();
        const RmSource upright = decodeRichMenuSource(withExifOrientation(jpeg, 6));
        // The sides are swapped: the reported size is that of the upright picture, not the one in
        // the JPEG's frame header.
        QCOMPARE(upright.width(), 3000);
        QCOMPARE(upright.height(), 4000);
        // Thresholds instead of exact values, because quality 90 does not bring back pure red and
        // blue. Both points lie far from the colour boundary at row 2000.
        QVERIFY(qRed(pixelAt(upright, 1500, 100)) > 200);   // the left half is now on top
        QVERIFY(qBlue(pixelAt(upright, 1500, 3900)) > 200);

    }

    void pixelLimit()
    {
        // 151 × 397351 = 60,000,001: refused from the header alone (the pixel data is a stub).
        QCOMPARE(imageFailure([] { decodeRichMenuSource(pngWithHeaderOnly(151, 397351)); }),
                 QStringLiteral("圖片太大（151×397351），請先縮小到 6000 萬像素以下再上傳"));
        // Products beyond 32 bits are computed without overflow.
        QCOMPARE(imageFailure([] { decodeRichMenuSource(pngWithHeaderOnly(65536, 65537)); }),
                 QStringLiteral("圖片太大（65536×65537），請先縮小到 6000 萬像素以下再上傳"));

        // Exactly 60,000,000 pixels decode (kept grey so that the fixture stays small).
        QImage big(10000, 6000, QImage::Format_Grayscale8);
        big.fill(77);
        QByteArray png = encode(big, "png", 90);
        // Released first, so that the grey original and the 240 MB of decoded RGBA do not exist
        // together.
        big = QImage();
        const RmSource s = decodeRichMenuSource(png);
        QCOMPARE(s.width(), 10000);
        QCOMPARE(s.height(), 6000);
        // The last pixel of the last row, expanded from a single grey channel; a decode cut short
        // would not have it right.
        QCOMPARE(pixelAt(s, 9999, 5999), qRgba(77, 77, 77, 255));
        // Qt's own limit no longer decides: a colour picture of that size needs 240 MB (480 MB at
        // 16 bits per channel) once decoded.
        QVERIFY(QImageReader::allocationLimit() >= 480);
    }

    // ---- Previews, crops and colours ----

    void preview()
    {
        // The preview's longer side is brought down to 1600: a factor of 0.4, which turns 3000
        // into 1200.
        const RmSource large = solid(4000, 3000, qRgb(9, 99, 199));
        const RmPreview p = rmPreview(large);
        QCOMPARE(p.width, 1600);
        QCOMPARE(p.height, 1200);
        QCOMPARE(p.rgba.size(), 1600 * 1200 * 4);
        VERIFY_PIXEL(pixelAt(p.rgba, 1600, 4, 800, 600), qRgb(9, 99, 199));

        const RmSource small = makeSource(800, 600, photo);
        const RmPreview same = rmPreview(small);
        QCOMPARE(same.width, 800);
        QCOMPARE(same.height, 600);
        // A picture that is small enough and opaque needs no work, so the preview shares the
        // source's bytes.
        QVERIFY(same.rgba.isSharedWith(small.rgba()));

        // Transparency shows as white; the preview is always opaque.
        const RmSource clear = solid(800, 600, qRgba(0, 0, 0, 0));
        const RmPreview white = rmPreview(clear);
        // The same size as before, but the clear pixels have to be laid on white, so the bytes
        // must be new and the source stays as it was.
        QVERIFY(!white.rgba.isSharedWith(clear.rgba()));
        QCOMPARE(pixelAt(white.rgba, 800, 4, 400, 300), qRgba(255, 255, 255, 255));

        // Halving the width would leave a height of 0.5. It must come out as 1, since an image
        // with no rows cannot be shown.
        const RmPreview thin = rmPreview(solid(3200, 1, qRgb(1, 1, 1)));
        QCOMPARE(thin.width, 1600);
        QCOMPARE(thin.height, 1);
    }

    void defaultRect_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("outH");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QString>("rect");
        // Cover takes the largest centred part with the page's shape: 1000 × 1686 / 2500 = 674.4
        // high, leaving (1000 - 674.4) / 2 = 162.8 above. Contain, in the next row, widens to 1000
        // × 2500 / 1686 = 1482.8 and so starts at -241.4.
        QTest::newRow("square, cover") << 1000 << 1000 << kLarge << true << "RmRect(0.0, 162.8, 1000.0×674.4)";
        QTest::newRow("square, contain") << 1000 << 1000 << kLarge << false << "RmRect(-241.4, 0.0, 1482.8×1000.0)";
        // The height limits here: 843 × 2500 / 1686 = 1250 wide, with (2500 - 1250) / 2 = 625 cut
        // off at each side.
        QTest::newRow("small page on large, cover") << 2500 << 843 << kLarge << true << "RmRect(625.0, 0.0, 1250.0×843.0)";
        // Negative origins are valid: the rectangle is 1686 high around a picture of 843, so 421.5
        // source rows of blank lie above and below.
        QTest::newRow("small page on large, contain") << 2500 << 843 << kLarge << false << "RmRect(0.0, -421.5, 2500.0×1686.0)";
        QTest::newRow("exact fit") << 2500 << 843 << kSmall << true << "RmRect(0.0, 0.0, 2500.0×843.0)";
    }
    void defaultRect()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, outH);
        QFETCH(bool, cover);
        QFETCH(QString, rect);
        QCOMPARE(rmDefaultRect(w, h, outH, cover ? RmFit::Cover : RmFit::Contain).toString(), rect);
    }

    void rectRecord()
    {
        const RmRect a{0, 162.8, 1000, 674.4};
        QCOMPARE(a, (RmRect{0, 162.8, 1000, 674.4}));
        QVERIFY(a != (RmRect{0, 162.8, 1000, 674.5}));
        // Equal rectangles must hash alike, or a lookup in a hash container would miss an entry
        // that compares equal.
        QCOMPARE(qHash(a), qHash(RmRect{0, 162.8, 1000, 674.4}));
        QCOMPARE(argumentFailure([] { rmDefaultRect(0, 10, kLarge, RmFit::Cover); }), QStringLiteral("source size"));
        QCOMPARE(argumentFailure([] { rmDefaultRect(10, 10, 0, RmFit::Cover); }), QStringLiteral("target size"));
    }

    void background_data()
    {
        QTest::addColumn<RmSource>("source");
        QTest::addColumn<int>("bg"); // RmBg
        // A target is optional: with 0 the test calls the form without one, which looks at all
        // four edges. With a target, the colour comes from the edges that will touch blank space.
        QTest::addColumn<int>("targetW"); // 0: none
        QTest::addColumn<int>("targetH");
        QTest::addColumn<uint>("colour");

        const RmSource photoLike = makeSource(50, 50, photo);
        QTest::newRow("white") << photoLike << int(RmBg::White) << 0 << 0 << 0xFFFFFFu;
        QTest::newRow("black") << photoLike << int(RmBg::Black) << 0 << 0 << 0x000000u;

        // The edge pixels are black but fully clear. The expected white shows that alpha counts
        // and the hidden colour does not.
        const RmSource clearEdge = makeSource(60, 40, [](int x, int y) {
            return (x == 0 || y == 0 || x == 59 || y == 39) ? qRgba(0, 0, 0, 0) : qRgb(255, 0, 0);
        });
        QTest::newRow("transparent edge") << clearEdge << int(RmBg::Auto) << 0 << 0 << 0xFFFFFFu;
        const RmSource blackBorder = makeSource(60, 40, [](int x, int y) {
            return (x < 2 || y < 2 || x > 57 || y > 37) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        });
        QTest::newRow("black border") << blackBorder << int(RmBg::Auto) << 2500 << kLarge << 0x000000u;
        // Laid on white, black at alpha 128 leaves 255 × 127 / 255 = 127, which is 7F.
        QTest::newRow("half-transparent black on white")
            << solid(10, 10, qRgba(0, 0, 0, 128)) << int(RmBg::Auto) << 0 << 0 << 0x7F7F7Fu;

        // Red top and bottom rows, green side columns (corners too), blue inside.
        const RmSource framed = makeSource(100, 100, [](int x, int y) {
            // The columns are tested first, so the four corners are green. The exact averages
            // expected below depend on this.
            if (x == 0 || x == 99)
                return qRgb(0, 255, 0);
            return (y == 0 || y == 99) ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        });
        // The picture is square and the page wider, so fitting it whole leaves blank at the left
        // and right, and the side columns alone give the colour. The 100 × 1000 target reverses
        // this and uses the rows.
        QTest::newRow("narrow picture: sides") << framed << int(RmBg::Auto) << 2500 << kLarge << 0x00FF00u;
        // Rows: 98 red and 2 green samples each: 249.9 → 250 and 5.1 → 5.
        QTest::newRow("wide picture: rows") << framed << int(RmBg::Auto) << 100 << 1000 << 0xFA0500u;
        // All four edges: 196 red of 400 (124.95 → 125), 204 green (130.05 → 130).
        QTest::newRow("no target: all edges") << framed << int(RmBg::Auto) << 0 << 0 << 0x7D8200u;

        // Every second pixel of an 800-wide edge is sampled: the odd (white) ones are skipped.
        const RmSource striped = makeSource(800, 10, [](int x, int) { return x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
        // The tall target makes the top and bottom rows count. Taking in the white columns as well
        // would give a mid grey instead of black.
        QTest::newRow("sampling step") << striped << int(RmBg::Auto) << 100 << 1000 << 0x000000u;
    }
    void background()
    {
        QFETCH(RmSource, source);
        QFETCH(int, bg);
        QFETCH(int, targetW);
        QFETCH(int, targetH);
        QFETCH(uint, colour);
        const quint32 got = targetW ? rmBackgroundColor(source, RmBg(bg), targetW, targetH)
                                    : rmBackgroundColor(source, RmBg(bg));
        // Compared as hexadecimal text so that a mismatch prints as a colour.
        QCOMPARE(QString::number(got, 16), QString::number(colour, 16));
    }

    // ---- Rendering ----

    void renderArguments_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<RmRect>("rect");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("error");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero width") << 0 << 10 << RmRect{0, 0, 10, 10} << 3 << "target size";
        QTest::newRow("negative height") << 10 << -1 << RmRect{0, 0, 10, 10} << 3 << "target size";
        // 70,000 pixels in all is far below the area limit, so the length of a side must be
        // limited on its own.
        QTest::newRow("side too long") << 70000 << 1 << RmRect{0, 0, 10, 10} << 3 << "target size";
        // 60,010,000 pixels, just above the 60 million that decoding allows.
        QTest::newRow("too many pixels") << 10000 << 6001 << RmRect{0, 0, 10, 10} << 3 << "target size";
        QTest::newRow("rect zero width") << 10 << 10 << RmRect{0, 0, 0, 10} << 3 << "rect";
        QTest::newRow("rect negative height") << 10 << 10 << RmRect{0, 0, 10, -5} << 3 << "rect";
        QTest::newRow("rect NaN") << 10 << 10 << RmRect{nan, 0, 10, 10} << 3 << "rect";
        // Ordered comparisons with NaN are false, so a test of the form w <= 0 would let this
        // through. It needs a check of its own or one written the other way round.
        QTest::newRow("rect NaN width") << 10 << 10 << RmRect{0, 0, nan, 10} << 3 << "rect";
        QTest::newRow("rect infinite") << 10 << 10 << RmRect{0, 0, 10, inf} << 3 << "rect";
        QTest::newRow("rect far away") << 10 << 10 << RmRect{-1e12, 0, 10, 10} << 3 << "rect";
        // All values are finite, but the single output row would have to average 100,000,000
        // source rows.
        QTest::newRow("rect shape absurd") << 1000 << 1 << RmRect{0, 0, 10, 1e8} << 3 << "rect";
        QTest::newRow("channels") << 10 << 10 << RmRect{0, 0, 10, 10} << 2 << "channels";
    }
    void renderArguments()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(RmRect, rect);
        QFETCH(int, channels);
        QFETCH(QString, error);
        const RmSource s = solid(10, 10, qRgb(1, 2, 3));
        QCOMPARE(argumentFailure([&] { rmRenderBytes(s, w, h, rect, 0, channels); }), error);
        // The remaining arguments are valid here, so the error can come from the null source
        // alone.
        QCOMPARE(argumentFailure([&] { rmRenderBytes(RmSource(), 5, 5, RmRect{0, 0, 1, 1}, 0); }), QStringLiteral("source"));
    }

    void renderIdentity()
    {
        const RmSource s = makeSource(37, 23, photo);
        // The odd background colour would show if an edge pixel took in anything from outside the
        // picture.
        const QByteArray out = rmRenderBytes(s, 37, 23, RmRect{0, 0, 37, 23}, 0x123456, 4);
        QCOMPARE(out, s.rgba()); // at scale 1 the cubic's taps fall on 1 and 0
    }

    void renderFillsOutsideWithBackground()
    {
        // A red square contained in a frame twice as wide: blue bars left and right.
        const RmSource s = solid(100, 100, qRgb(255, 0, 0));
        // Scale 1 with the frame starting 50 to the left, so the picture covers output columns 50
        // to 149. The checks take the pixels on either side of both borders, where the colours
        // must change without a blend.
        const QByteArray out = rmRenderBytes(s, 200, 100, RmRect{-50, 0, 200, 100}, 0x0000FF, 3);
        QCOMPARE(pixelAt(out, 200, 3, 0, 50), qRgb(0, 0, 255));
        QCOMPARE(pixelAt(out, 200, 3, 49, 0), qRgb(0, 0, 255));
        QCOMPARE(pixelAt(out, 200, 3, 50, 99), qRgb(255, 0, 0));
        QCOMPARE(pixelAt(out, 200, 3, 149, 50), qRgb(255, 0, 0));
        QCOMPARE(pixelAt(out, 200, 3, 150, 50), qRgb(0, 0, 255));

        // A rectangle wholly beside the picture gives only background, with A = 255.
        const QByteArray none = rmRenderBytes(s, 4, 4, RmRect{500, 0, 100, 100}, 0x102030, 4);
        // The four-channel form must write 255 into the fourth byte even where no source pixel was
        // read.
        QCOMPARE(none, QByteArray("\x10\x20\x30\xFF", 4).repeated(16));
    }

    void renderComposites_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<uint>("bg");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("clear on white") << qRgba(0, 255, 0, 0) << 0xFFFFFFu << qRgb(255, 255, 255);
        QTest::newRow("half red on black") << qRgba(255, 0, 0, 128) << 0x000000u << qRgb(128, 0, 0);
        // Over white, the white share is 255 × 127 / 255 = 127 in each channel. Red gets 128 + 127
        // = 255, green and blue keep 127.
        QTest::newRow("half red on white") << qRgba(255, 0, 0, 128) << 0xFFFFFFu << qRgb(255, 127, 127);
        QTest::newRow("opaque stays") << qRgba(10, 20, 30, 255) << 0xFFFFFFu << qRgb(10, 20, 30);
    }
    void renderComposites()
    {
        QFETCH(QRgb, pixel);
        QFETCH(uint, bg);
        QFETCH(QRgb, expected);
        // The clear first column gives the source alpha even when the tested pixel is opaque, so
        // that row also goes through compositing.
        const RmSource s = makeSource(20, 20, [pixel](int x, int) { return x == 0 ? qRgba(0, 0, 0, 0) : pixel; });
        QVERIFY(s.hasAlpha());
        // Scaled up, so the cubic runs; the middle is away from the transparent column.
        const QByteArray out = rmRenderBytes(s, 40, 40, RmRect{0, 0, 20, 20}, bg, 4);
        VERIFY_PIXEL(pixelAt(out, 40, 4, 30, 20), expected);
    }

    void renderPreShrinkWeighsAlpha()
    {
        // Opaque red and clear black alternate; a plain mean would darken the red.
        const RmSource s = makeSource(400, 400, [](int x, int y) { return (x + y) % 2 ? qRgba(0, 0, 0, 0) : qRgb(255, 0, 0); });
        // Each output pixel stands for a 4 × 4 box with eight red and eight clear pixels. Weighted
        // by alpha, that is full red at half cover, 128 over black; averaging colour and alpha
        // separately would give about 64.
        const QByteArray out = rmRenderBytes(s, 100, 100, RmRect{0, 0, 400, 400}, 0x000000, 3);
        VERIFY_PIXEL(pixelAt(out, 100, 3, 50, 50), qRgb(128, 0, 0));

        // A black and white checker reduced by 4 becomes even grey.
        const RmSource checker = makeSource(400, 400, [](int x, int y) { return (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
        const QByteArray grey = rmRenderBytes(checker, 100, 100, RmRect{0, 0, 400, 400}, 0xFF0000, 3);
        // Half of 255 is 127.5, hence 128 with one step of tolerance. Corner and border pixels are
        // taken because the red background would show there first.
        VERIFY_PIXEL(pixelAt(grey, 100, 3, 0, 0), qRgb(128, 128, 128));
        VERIFY_PIXEL(pixelAt(grey, 100, 3, 99, 57), qRgb(128, 128, 128));
    }

    void renderThreadsGiveTheSameBytes_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<RmRect>("rect");
        // The rows cover the ways of scaling: up by 1.5, down by about 1.6, and down by 4.8, which
        // is past the factor of 4 where the box pre-shrink comes in.
        QTest::newRow("enlarge, partly outside") << 900 << 700 << RmRect{-40, 30, 600, 500};
        QTest::newRow("reduce") << 700 << 450 << RmRect{10, 5, 1150, 760};
        QTest::newRow("pre-shrink") << 250 << 170 << RmRect{0, 0, 1200, 816};
    }
    void renderThreadsGiveTheSameBytes()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(RmRect, rect);
        // Alpha varies from pixel to pixel, so weighting by alpha is at work at the seams between
        // bands too.
        const RmSource s = makeSource(1200, 900, [](int x, int y) {
            const QRgb c = photo(x, y);
            return qRgba(qRed(c), qGreen(c), qBlue(c), (x * y) % 256);
        });
        // The single-threaded result is the reference. Seven threads and the form without a thread
        // count must match it byte for byte, so the output cannot depend on how rows are shared
        // out.
        const QByteArray one = rmRenderBytesThreaded(s, w, h, rect, 0x336699, 3, 1);
        QCOMPARE(rmRenderBytesThreaded(s, w, h, rect, 0x336699, 3, 7), one);
        QCOMPARE(rmRenderBytes(s, w, h, rect, 0x336699, 3), one);
    }

    // A render from rows arriving one by one gives the bytes of the render of the whole source, asks
    // for no row after the last one it reads, and gives up when a row cannot be had.
    void renderFromRows_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<RmRect>("rect");
        QTest::addColumn<int>("rowsAsked"); // -1: the source's height
        // The rectangle ends at 1003.25, below the last row, so all 1000 rows are needed.
        QTest::newRow("reduced, several bands") << false << QSize(500, 700) << RmRect{10.5, 3.25, 770, 1000} << -1;
        QTest::newRow("reduced, alpha") << true << QSize(500, 700) << RmRect{10.5, 3.25, 770, 1000} << -1;
        // The rectangle ends at row 600. 602 fits a cubic that reads two rows past that edge: rows
        // 0 to 601.
        QTest::newRow("enlarged") << false << QSize(900, 1300) << RmRect{100, 200, 300, 400} << 602;
        QTest::newRow("reaching out") << false << QSize(300, 400) << RmRect{-200, -300, 1100, 1500} << -1;
        // A reduction by 3 widens the filter as well. The last output row is centred on 298.5; a
        // reach of 2 × 3 = 6 ends at 304.5, where row 304 has no weight, so rows 0 to 303 count.
        QTest::newRow("top rows only") << false << QSize(300, 100) << RmRect{0, 0, 900, 300} << 304;
        // The rectangle starts below the picture, so the result is plain background and no row
        // should be asked for.
        QTest::newRow("beyond the picture") << false << QSize(300, 100) << RmRect{0, 2000, 900, 300} << 0;
    }
    void renderFromRows()
    {
        QFETCH(bool, alpha);
        QFETCH(QSize, target);
        QFETCH(RmRect, rect);
        QFETCH(int, rowsAsked);
        const RmSource s = makeSource(900, 1000, [alpha](int x, int y) {
            const QRgb c = photo(x, y);
            return alpha ? qRgba(qRed(c), qGreen(c), qBlue(c), (x * 3 + y) % 256) : c;
        });
        const QByteArray whole = rmRenderBytes(s, target.width(), target.height(), rect, 0x336699, 3);
        int asked = 0;
        const std::optional<QByteArray> rows
            = rmRenderRows(900, 1000, alpha, target.width(), target.height(), rect, 0x336699, 3, [&](uchar *out) {
                  // The callback is not told which row is wanted. Rows come strictly from the top
                  // down, so the count of calls so far is the row number, and rows above the
                  // rectangle are delivered too.
                  std::memcpy(out, s.rgba().constData() + qsizetype(asked) * 900 * 4, 900 * 4);
                  ++asked;
                  return true;
              });
        QVERIFY(rows);
        QVERIFY(*rows == whole);
        QCOMPARE(asked, rowsAsked < 0 ? 1000 : rowsAsked);

        if (asked > 0) {
            int given = 0;
            // Answers true for all but the last row needed: with 304 rows, call 304 is refused.
            // Even then there must be no partly filled result.
            const std::optional<QByteArray> failed = rmRenderRows(900, 1000, alpha, target.width(), target.height(), rect,
                                                                  0x336699, 3, [&](uchar *) { return ++given < asked; });
            QVERIFY(!failed);
        }
        // A reduction by 4 or more needs the whole source for its box pre-shrink.
        QVERIFY(!rmRenderRows(900, 1000, alpha, 100, 100, RmRect{0, 0, 900, 1000}, 0, 3, [](uchar *) { return true; }));
    }

    void renderImage()
    {
        // The square rectangle does not have the page's shape, so the picture is stretched, which
        // a single colour does not show.
        const QImage image = rmRender(solid(10, 10, qRgb(0, 200, 0)), kSmall, RmRect{0, 0, 10, 10}, 0);
        QCOMPARE(image.size(), QSize(2500, kSmall));
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(image.pixel(1250, 400), qRgb(0, 200, 0));
    }

    // ---- Preparing an upload ----

    void framing_data()
    {
        QTest::addColumn<RmRect>("rect"); // zero width: the default crop
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("note");
        const QString cropped = QStringLiteral("已裁切成 2500×1686、已轉成 JPEG（品質 92，1000 B）");
        const QString scaled = QStringLiteral("已縮放成 2500×1686，空白處填入底色、已轉成 JPEG（品質 92，1000 B）");
        QTest::newRow("default cover") << RmRect{} << false << cropped;
        QTest::newRow("contain") << RmRect{-241.4, 0, 1482.8, 1000} << true << scaled;
        // Up to half a source pixel outside the picture counts as rounding and not as blank space,
        // so the note speaks of a crop. Past that, the result is marked as filled and the note
        // names the background.
        QTest::newRow("out by 0.5 on the left") << RmRect{-0.5, 162.8, 1000, 674.4} << false << cropped;
        QTest::newRow("out by 0.51 on the left") << RmRect{-0.51, 162.8, 1000, 674.4} << true << scaled;
        // The bottom edge is 326.1 + 674.4 = 1000.5, half a pixel out; the next row's 1000.51 is
        // beyond the tolerance.
        QTest::newRow("out by 0.5 at the bottom") << RmRect{0, 326.1, 1000, 674.4} << false << cropped;
        QTest::newRow("out by 0.51 at the bottom") << RmRect{0, 326.11, 1000, 674.4} << true << scaled;
    }
    void framing()
    {
        QFETCH(RmRect, rect);
        QFETCH(bool, filled);
        QFETCH(QString, note);
        FakeEncoder fake;
        const RmSource s = makeSource(1000, 1000, photo);
        const std::optional<RmRect> crop = rect.w > 0 ? std::optional<RmRect>(rect) : std::nullopt;
        // Not a picture, so it cannot pass through untouched; what shows in the result is its
        // length, as srcBytes.
        const QByteArray file(5000, 'f'); // stands for the picked file
        const RmPrepResult r = prepareRichMenuSource(s, kLarge, RmBg::White, crop, file, fake.encoder());
        QCOMPARE(r.mime, QStringLiteral("image/jpeg"));
        QCOMPARE(r.info.srcBytes, qint64(5000));
        QVERIFY(r.info.reframed);
        QCOMPARE(r.info.filled, filled);
        QVERIFY(!r.info.flattened);
        QVERIFY(!r.info.passthrough);
        // The fake answers with 1000 bytes, which fits at once, so the first quality is kept.
        QCOMPARE(r.info.quality, std::optional<int>(92));
        QCOMPARE(r.header().toString(), QStringLiteral("image/jpeg 2500x1686"));
        QCOMPARE(r.info.note(), note);
        QCOMPARE(fake.imageSize, QSize(2500, kLarge));
        QCOMPARE(fake.pngCalls, 0); // not a PNG source
    }

    void ladder_data()
    {
        QTest::addColumn<QList<qint64>>("sizes"); // by rung, 92 first; the last one repeats
        QTest::addColumn<QList<int>>("tried");
        QTest::addColumn<QString>("failure"); // empty: the last tried fits
        const QString tooMuch = QStringLiteral(
            "這張圖細節太多，壓縮到最低畫質（JPEG 品質 35）仍有 %1，超過 LINE 的 1.00 MB 上限。請先簡化圖片（減少雜訊或細紋）後再試。");
        // Far above the limit, every second quality is left out. From 40 there is nothing two
        // steps further, so the lowest one, 35, is still tried. The message gives the last size:
        // 1,700,000 / 1,048,576 = 1.62.
        QTest::newRow("always 1.7 MB skips")
            << QList<qint64>{1700000} << QList<int>{92, 78, 64, 50, 40, 35} << tooMuch.arg(u"1.62 MB");
        QTest::newRow("always 1.1 MB tries all")
            << QList<qint64>{1100000} << QList<int>{92, 85, 78, 71, 64, 57, 50, 45, 40, 35} << tooMuch.arg(u"1.05 MB");
        // The budget is 1,027,604 bytes and 1.6 times that is 1,644,166.4. A result of 1,644,167
        // is above it and skips 85; 1,644,166 is not and goes on to 85. The second size equals the
        // budget and counts as fitting.
        QTest::newRow("just above 1.6 × budget skips") << QList<qint64>{1644167, 1027604} << QList<int>{92, 78} << "";
        QTest::newRow("at 1.6 × budget does not") << QList<qint64>{1644166, 1027604} << QList<int>{92, 85} << "";
        // The eighth size belongs to quality 45 and is large enough to leave out 40. Quality 35
        // lies past the end of the list and so gets its last entry, 1000.
        QTest::newRow("45 skips to 35")
            << QList<qint64>{1100000, 1100000, 1100000, 1100000, 1100000, 1100000, 1100000, 1700000, 1000}
            << QList<int>{92, 85, 78, 71, 64, 57, 50, 45, 35} << "";
        QTest::newRow("fits at once") << QList<qint64>{5000} << QList<int>{92} << "";
    }
    void ladder()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<int>, tried);
        QFETCH(QString, failure);
        // Must hold the same qualities in the same order as the code under test, since the
        // position here picks the size from the row.
        static constexpr int kRungs[] = {92, 85, 78, 71, 64, 57, 50, 45, 40, 35};
        FakeEncoder fake;
        fake.jpegSize = [&](int quality) {
            const int rung = int(std::find(std::begin(kRungs), std::end(kRungs), quality) - std::begin(kRungs));
            // Positions past the end of the list repeat the last size, so a one-element list means
            // the same size at each quality.
            return sizes.value(rung, sizes.last());
        };
        // An opaque 2500 × 843 source for a small page is encoded as it is.
        const RmSource s = solid(2500, kSmall, qRgb(1, 2, 3));
        QString error;
        std::optional<RmPrepResult> result;
        try {
            result = prepareRichMenuSource(s, kSmall, RmBg::White, std::nullopt, std::nullopt, fake.encoder());
        } catch (const RmImageException &e) {
            error = e.message;
        }
        QCOMPARE(fake.qualities, tried);
        // Full colour resolution is asked for from 85 up. Below that, halved colour saves bytes.
        for (qsizetype i = 0; i < fake.qualities.size(); ++i)
            QCOMPARE(fake.chroma444[i], fake.qualities[i] >= 85);
        QCOMPARE(error, failure);
        if (failure.isEmpty()) {
            QCOMPARE(result->info.quality, std::optional<int>(tried.last()));
            QCOMPARE(result->info.outBytes, fake.jpegSize(tried.last()));
            QVERIFY(!result->info.reframed);
            QCOMPARE(fake.imageFormat, QImage::Format_RGBA8888); // the source's own pixels
        }
    }

    void jpegChromaSubsampling()
    {
        // The real encoder, driven through every rung.
        FakeEncoder fake;
        QMap<int, QList<QPair<int, int>>> sampling;
        // The real JPEG is used for its sampling factors and then dropped. The sizes that steer
        // the search still come from jpegSize.
        fake.onJpeg = [&](const QImage &image, int quality, bool full) {
            sampling[quality] = jpegSampling(rmDefaultEncoder().jpeg(image, quality, full));
        };
        // Over the budget but under 1.6 times it, so no quality fits and none is skipped. All ten
        // reach the real encoder, which the count below confirms.
        fake.jpegSize = [](int) { return qint64(1100000); };
        const RmSource s = makeSource(2500, kSmall, photo);
        QVERIFY(!imageFailure([&] { prepareRichMenuSource(s, kSmall, RmBg::White, std::nullopt, std::nullopt, fake.encoder()); })
                     .isEmpty());
        QCOMPARE(sampling.size(), 10);
        const QList<QPair<int, int>> full{{1, 1}, {1, 1}, {1, 1}};
        // Twice the luma samples in both directions, so each colour sample covers a 2 × 2 block.
        const QList<QPair<int, int>> half{{2, 2}, {1, 1}, {1, 1}};
        for (auto it = sampling.cbegin(); it != sampling.cend(); ++it)
            QCOMPARE(it.value(), it.key() >= 85 ? full : half);
    }

    void pngFirst_data()
    {
        QTest::addColumn<qint64>("pngSize");
        QTest::addColumn<QString>("mime");
        // The budget of 1,027,604 bytes is itself allowed. It lies below the 1,048,576 bytes up to
        // which an untouched file is accepted.
        QTest::newRow("at the budget") << qint64(1027604) << "image/png";
        QTest::newRow("one byte over") << qint64(1027605) << "image/jpeg";
    }
    void pngFirst()
    {
        QFETCH(qint64, pngSize);
        QFETCH(QString, mime);
        FakeEncoder fake;
        fake.pngSize = pngSize;
        // The format string is what makes PNG the first attempt; framing has the same pixels
        // without it and sees no PNG request.
        const RmSource s = makeSource(1000, 1000, photo, QStringLiteral("png"));
        const RmPrepResult r = prepareRichMenuSource(s, kLarge, RmBg::White, std::nullopt, std::nullopt, fake.encoder());
        QCOMPARE(fake.pngCalls, 1);
        QCOMPARE(r.mime, mime);
        QCOMPARE(r.info.mime, mime);
        if (mime == u"image/png") {
            // Quality is a JPEG matter and stays unset for a PNG. The sizes in the note are
            // 4,000,000 / 1,048,576 = 3.81 MB and 1,027,604 / 1024 = 1004 KB, rounded.
            QVERIFY(!r.info.quality);
            QCOMPARE(r.info.outBytes, pngSize);
            QCOMPARE(fake.qualities, QList<int>{});
            // Without a file, the source's RGBA size (4,000,000 bytes) stands for the input.
            QCOMPARE(r.info.notes(), (QStringList{QStringLiteral("已裁切成 2500×1686"),
                                                  QStringLiteral("已重新壓縮：3.81 MB → 1004 KB（PNG）")}));
        } else {
            QCOMPARE(fake.qualities, QList<int>{92});
        }
    }

    void passThrough()
    {
        // A 2500 × 1686 PNG with a transparent corner, padded to exactly LINE's limit.
        const RmSource picture = makeSource(2500, kLarge, [](int x, int y) {
            return x < 100 && y < 100 ? qRgba(0, 0, 0, 0) : qRgb(x % 256, y % 256, 90);
        });
        const QByteArray png = encode(toImage(picture), "png");
        // Guards the fixture: the padding chunk needs at least 20 bytes of room below the limit.
        QVERIFY(png.size() < 1048576 - 100);
        const QByteArray atLimit = padPng(png, 1048576);
        QCOMPARE(atLimit.size(), 1048576);

        const RmSource decoded = decodeRichMenuSource(atLimit);
        QVERIFY(decoded.hasAlpha());
        FakeEncoder fake;
        // The picture has the page's size and the file is within the limit, so the file's own
        // bytes are kept, clear corner included, although a background colour is given.
        const RmPrepResult kept = prepareRichMenuSource(decoded, kLarge, RmBg::White, std::nullopt, atLimit, fake.encoder());
        QCOMPARE(kept.bytes, atLimit);
        QCOMPARE(kept.mime, QStringLiteral("image/png"));
        QVERIFY(kept.info.passthrough);
        QVERIFY(!kept.info.reframed && !kept.info.filled && !kept.info.flattened);
        QVERIFY(!kept.info.quality);
        QCOMPARE(kept.info.srcBytes, qint64(1048576));
        QCOMPARE(kept.info.outBytes, qint64(1048576));
        QCOMPARE(kept.info.notes(), QStringList{});
        QCOMPARE(kept.info.note(), QString());
        // The encoder must not be touched: even a lossless rewrite would change bytes that were
        // fine.
        QCOMPARE(fake.qualities, QList<int>{});
        // The same file through the one-call form, without decoding.
        QVERIFY(prepareRichMenuImage(atLimit, kLarge).info.passthrough);
        // A whole-source crop counts as untouched within 0.01.
        QVERIFY(prepareRichMenuSource(decoded, kLarge, RmBg::Black, RmRect{0.01, -0.01, 2500, 1686}, atLimit).info.passthrough);

        // One byte more: re-encoded without a PNG attempt, the transparency laid on white.
        const QByteArray over = padPng(png, 1048577);
        // 500,000 / 1024 = 488, the size in the note expected below.
        fake.jpegSize = [](int) { return qint64(500000); };
        fake.keepImage = true;
        const RmPrepResult redone = prepareRichMenuSource(decoded, kLarge, RmBg::White, std::nullopt, over, fake.encoder());
        QVERIFY(!redone.info.passthrough);
        QCOMPARE(fake.pngCalls, 0);
        QCOMPARE(fake.qualities, QList<int>{92});
        QVERIFY(!redone.info.reframed);
        QVERIFY(redone.info.flattened);
        QCOMPARE(redone.info.srcBytes, qint64(1048577));
        QCOMPARE(redone.info.notes(),
                 (QStringList{QStringLiteral("透明背景已填入底色"), QStringLiteral("已自動壓縮：1.00 MB → 488 KB（JPEG 品質 92）")}));
        // RGB888 marks a rendered picture with the background laid in. An opaque source that needs
        // no rendering reaches the encoder as RGBA8888, as ladder shows.
        QCOMPARE(fake.firstImage.format(), QImage::Format_RGB888);
        VERIFY_PIXEL(fake.firstImage.pixel(50, 50), qRgb(255, 255, 255));
        // Outside the corner the colours must come through unchanged: 300 % 256 = 44 for red.
        VERIFY_PIXEL(fake.firstImage.pixel(300, 200), qRgb(300 % 256, 200, 90));

        // Without the file, the source's own size stands in for it.
        const RmPrepResult noFile = prepareRichMenuSource(decoded, kLarge, RmBg::White, std::nullopt, std::nullopt, fake.encoder());
        // 2500 × 1686 × 4 = 16,860,000, the size of the pixels in memory. The cast makes the
        // product 64 bits wide before it is compared.
        QCOMPARE(noFile.info.srcBytes, qint64(2500) * kLarge * 4);
    }

    void exifTurnedJpegIsNotPassedThrough()
    {
        const RmSource stripes = makeSource(2500, kLarge, [](int x, int) { return x < 1250 ? qRgb(250, 0, 0) : qRgb(0, 0, 250); });
        const QByteArray jpeg = encodeJpeg(toImage(stripes), 80, JpegChroma::Full444);
        QVERIFY(jpeg.size() < 1048576);
        // The answer depends on the page height as well as on the file: the same JPEG is refused
        // for the small page below.
        QVERIFY(rmPassesThrough(jpeg, kLarge));
        // Orientation 1 means upright already, so having an Exif tag is no reason to re-encode.
        QVERIFY(rmPassesThrough(withExifOrientation(jpeg, 1), kLarge));
        QVERIFY(!rmPassesThrough(jpeg, kSmall));

        // Mirrored: same size, but the upright picture differs from the stored one.
        const QByteArray mirrored = withExifOrientation(jpeg, 2);
        QVERIFY(!rmPassesThrough(mirrored, kLarge));
        // Passing the stored bytes on would leave it to the viewer to obey the tag. Re-encoding
        // puts the pixels upright, while the size stays the same and so nothing is reframed.
        const RmPrepResult m = prepareRichMenuImage(mirrored, kLarge);
        QVERIFY(!m.info.passthrough);
        QVERIFY(!m.info.reframed);
        QCOMPARE(m.mime, QStringLiteral("image/jpeg"));
        // The output is decoded again, so the check is on real pixels and not on the flags. Column
        // 100 was red in the stored picture.
        const RmSource out = decodeRichMenuSource(m.bytes);
        QVERIFY(qBlue(pixelAt(out, 100, 800)) > 200); // blue is now on the left

        // Turned a quarter: the upright picture is 1686 × 2500 and gets cropped.
        const RmPrepResult t = prepareRichMenuImage(withExifOrientation(jpeg, 6), kLarge);
        QVERIFY(!t.info.passthrough);
        QVERIFY(t.info.reframed);
        QCOMPARE(t.info.notes().first(), QStringLiteral("已裁切成 2500×1686"));
    }

    void prepareImageCropsASmallPageForALargeOne()
    {
        const QByteArray jpeg = encodeJpeg(toImage(makeSource(2500, kSmall, photo)), 85, JpegChroma::Full444);
        const RmPrepResult r = prepareRichMenuImage(jpeg, kLarge);
        QCOMPARE(r.header().toString(), QStringLiteral("image/jpeg 2500x1686"));
        // Reads the size from the encoded bytes themselves, so the header reported by the result
        // is checked against what was really written.
        QCOMPARE(parseImageHeader(r.bytes)->toString(), QStringLiteral("image/jpeg 2500x1686"));
        QCOMPARE(r.info.srcBytes, qint64(jpeg.size()));
        QCOMPARE(r.info.outBytes, qint64(r.bytes.size()));
        // The real encoder is held to the same budget as the fake one in pngFirst, on noisy pixels
        // that compress badly.
        QVERIFY(r.bytes.size() <= 1027604);
        QVERIFY(r.info.reframed && !r.info.filled);
        QCOMPARE(r.info.notes().first(), QStringLiteral("已裁切成 2500×1686"));
        QVERIFY(r.info.notes().last().contains(QStringLiteral("JPEG")));

        QCOMPARE(imageFailure([] { prepareRichMenuImage(QByteArray(), kLarge); }), QStringLiteral("檔案是空的"));
    }

    void preparationArguments()
    {
        const RmSource s = solid(10, 10, qRgb(1, 1, 1));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A crop given by the caller is checked before use: NaN must end as an argument error and
        // not as a damaged picture.
        QCOMPARE(argumentFailure([&] { prepareRichMenuSource(s, kLarge, RmBg::White, RmRect{nan, 0, 5, 5}, std::nullopt); }),
                 QStringLiteral("rect"));
        QCOMPARE(argumentFailure([&] { prepareRichMenuSource(s, 0, RmBg::White, std::nullopt, std::nullopt); }),
                 QStringLiteral("target size"));
        QCOMPARE(argumentFailure([&] { prepareRichMenuSource(RmSource(), kLarge, RmBg::White, std::nullopt, std::nullopt); }),
                 QStringLiteral("source"));
    }

    void notes_data()
    {
        QTest::addColumn<RmPrepInfo>("info");
        QTest::addColumn<QStringList>("notes");
        // Builds a record for a 2500 × 843 page without running a preparation, so each row states
        // directly the flags and sizes its notes follow from.
        auto info = [](QString mime, qint64 src, qint64 out, bool reframed, bool filled, bool flattened, std::optional<int> q) {
            RmPrepInfo i;
            i.srcBytes = src;
            i.width = 2500;
            i.height = kSmall;
            i.outBytes = out;
            i.mime = mime;
            i.reframed = reframed;
            i.filled = filled;
            i.flattened = flattened;
            i.quality = q;
            return i;
        };
        const QString jpeg = QStringLiteral("image/jpeg");
        const QString png = QStringLiteral("image/png");
        // All three change flags are set on purpose. The pass-through flag set below must outweigh
        // them and leave the list empty.
        RmPrepInfo passthrough = info(png, 900, 900, true, true, true, std::nullopt);
        passthrough.passthrough = true;
        QTest::newRow("pass-through has none") << passthrough << QStringList{};
        // The input is exactly at the limit, so the note speaks of conversion. Compression is
        // named for an input above the limit whose output became smaller, as in the next row.
        QTest::newRow("everything, jpeg at the limit")
            << info(jpeg, 1048576, 700000, true, true, true, 78)
            << QStringList{"已縮放成 2500×843，空白處填入底色", "透明背景已填入底色", "已轉成 JPEG（品質 78，684 KB）"};
        QTest::newRow("jpeg from a large file")
            << info(jpeg, 3145728, 1000000, false, false, false, 64) << QStringList{"已自動壓縮：3.00 MB → 977 KB（JPEG 品質 64）"};
        // One byte over the limit, but the output has the same size. There is no saving to report,
        // so the wording falls back to conversion.
        QTest::newRow("jpeg from a large file, not smaller")
            << info(jpeg, 1048577, 1048577, false, false, false, 92) << QStringList{"已轉成 JPEG（品質 92，1.00 MB）"};
        QTest::newRow("png from a large file")
            << info(png, 2097152, 800000, true, false, false, std::nullopt)
            << QStringList{"已裁切成 2500×843", "已重新壓縮：2.00 MB → 781 KB（PNG）"};
        // The output is larger than the input, yet both are small, so the size is not mentioned.
        QTest::newRow("png from a small file") << info(png, 1000, 2000, true, false, false, std::nullopt)
                                               << QStringList{"已裁切成 2500×843"};
    }
    void notes()
    {
        QFETCH(RmPrepInfo, info);
        QFETCH(QStringList, notes);
        QCOMPARE(info.notes(), notes);
        // The single note is the list joined with the Chinese enumeration comma; an empty list
        // gives an empty text.
        QCOMPARE(info.note(), notes.join(u"、"));
    }

    // ---- The asynchronous forms ----

    void asyncForms()
    {
        const QByteArray png = encode(toImage(makeSource(2000, 1000, photo)), "png");
        // Decoding delivers the preview with the source, so a second pass is not needed: 2000 ×
        // 1000 comes down to 1600 × 800.
        const RmDecoded d = test::await(awaitFuture(decodeRichMenuSourceAsync(png)));
        QCOMPARE(d.source.width(), 2000);
        QCOMPARE(d.source.format(), QStringLiteral("png"));
        QCOMPARE(d.previewWidth, 1600);
        QCOMPARE(d.previewHeight, 800);
        QCOMPARE(d.previewRgba.size(), 1600 * 800 * 4);

        // Making the preview again from the decoded source must give the same bytes as the one
        // that came with the decode.
        const RmDecoded p = test::await(awaitFuture(rmPreviewAsync(d.source)));
        QCOMPARE(p.previewRgba, d.previewRgba);

        const RmPrepResult r = test::await(awaitFuture(prepareRichMenuSourceAsync(d.source, kSmall, png)));
        // Whether PNG or JPEG wins depends on how well the noise compresses, so just the part
        // after the space, the size, is compared.
        QCOMPARE(r.header().toString().section(u' ', 1), QStringLiteral("2500x843"));
        QVERIFY(r.info.reframed);

        // An RmImageException reaches the awaiting caller as itself.
        QString message;
        // The work may run on another thread, so the exception has to travel through the future
        // with its type kept; otherwise this catch would miss it and the message would stay empty.
        try {
            test::await(awaitFuture(decodeRichMenuSourceAsync(QByteArray("nope"))));
        } catch (const RmImageException &e) {
            message = e.message;
        }
        QVERIFY(message.startsWith(QStringLiteral("無法讀取這個圖片格式")));
    }
};

// A main with an event loop, which the asynchronous test needs, but without a GUI application.
// QImage works without one, so the tests run with no display.
QTEST_GUILESS_MAIN(TestImagePrep)
#include "tst_image_prep.moc"

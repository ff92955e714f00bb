/*
 * Builds small PNG and JPEG byte strings by hand and checks what parseImageHeader reads from them,
 * then checks the size texts of fmtBytes. The helpers stack up: be16 and be32 write numbers,
 * segment wraps a body with its marker and length, and sof and pngHead place the image size where
 * a reader looks for it. Rows join these pieces, often cutting them short, and expect either one
 * line with type and size or an empty text for no header.
 */
#include "models/richmenu/richmenu_models.h"

#include <QtTest>

using namespace tovalia;

namespace {

// Writes the most significant byte first, as PNG stores its numbers: 2500 is 0x9C4 and becomes 00
// 00 09 C4.
QByteArray be32(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray be16(int v)
{
    const char b[2] = {char(v >> 8), char(v)};
    return QByteArray(b, 2);
}

// The PNG signature, an IHDR chunk with this size, and a zeroed CRC (the header reader ignores it).
QByteArray pngHead(quint32 w, quint32 h, const QByteArray &chunkType = "IHDR")
{
    // The explicit lengths matter wherever a literal holds zero bytes, since a plain C string
    // would end at the first one. Width starts at offset 16 and height at offset 20.
    QByteArray d("\x89PNG\r\n\x1a\n", 8);
    d += be32(13) + chunkType + be32(w) + be32(h) + QByteArray("\x08\x06\x00\x00\x00", 5) + be32(0);
    return d;
}

// A marker segment: FF, the marker, the length (counting itself) and the body.
QByteArray segment(uchar marker, const QByteArray &body)
{
    return QByteArray(1, char(0xFF)) + char(marker) + be16(int(body.size()) + 2) + body;
}

QByteArray sof(uchar marker, int w, int h)
{
    // JPEG stores the height before the width. With the precision byte and the ten component bytes
    // the body is 15 bytes long, so the length field reads 17.
    return segment(marker, QByteArray(1, 8) + be16(h) + be16(w) + QByteArray("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10));
}

const QByteArray kSoi("\xFF\xD8", 2);
const QByteArray kScan = segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6)) + QByteArray("\x12\x34", 2);

} // namespace

class TestRichMenuModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // empty: none

        const QByteArray png = pngHead(2500, 1686);
        QTest::newRow("png") << png << "image/png 2500x1686";
        // Signature 8, chunk length 4, chunk type 4, width 4 and height 4 make 24 bytes. One byte
        // less cuts the height, which the next row expects to fail.
        QTest::newRow("png 24 bytes is enough") << png.left(24) << "image/png 2500x1686";
        QTest::newRow("png 23 bytes") << png.left(23) << "";
        QTest::newRow("png without IHDR") << pngHead(2500, 1686, "IHDX") << "";
        QTest::newRow("png zero width") << pngHead(0, 1686) << "";
        QTest::newRow("png zero height") << pngHead(2500, 0) << "";
        // 0x80000000 is one more than the largest 32-bit int, so a plain cast would turn it
        // negative.
        QTest::newRow("png width beyond int") << pngHead(0x80000000u, 10) << "";
        // A valid JPEG start and frame follow the PNG signature, so a reader that fell back to
        // JPEG after the failed PNG check would report 10x10.
        QTest::newRow("png signature never read as jpeg")
            << QByteArray("\x89PNG\r\n\x1a\n", 8) + kSoi + sof(0xC0, 10, 10) << "";

        QTest::newRow("jpeg baseline") << kSoi + sof(0xC0, 2500, 843) + kScan << "image/jpeg 2500x843";
        QTest::newRow("jpeg progressive") << kSoi + sof(0xC2, 640, 480) << "image/jpeg 640x480";
        // Reaching the frame means jumping by each segment's length, 48 for the first one (46
        // bytes of body plus 2).
        QTest::newRow("app1 before sof")
            << kSoi + segment(0xE1, QByteArray("Exif\0\0", 6) + QByteArray(40, 'x')) + segment(0xDB, QByteArray(65, 1))
                   + sof(0xC0, 1234, 567) + kScan
            << "image/jpeg 1234x567";
        // Extra FF bytes may pad a marker, and D0 has no length field. Reading a length after it
        // would swallow the frame that follows.
        QTest::newRow("fill bytes and restart markers")
            << kSoi + QByteArray("\xFF\xFF\xFF\xD0", 4) + sof(0xC1, 7, 9) << "image/jpeg 7x9";
        // C4 lies among the frame markers by number but holds Huffman tables, so a plain range
        // test from C0 to CF would take a size from its zeros.
        QTest::newRow("dht is no frame") << kSoi + segment(0xC4, QByteArray(20, 0)) + sof(0xC0, 5, 6) << "image/jpeg 5x6";
        QTest::newRow("sos before sof") << kSoi + kScan + sof(0xC0, 100, 100) << "";
        QTest::newRow("end of image before sof") << kSoi + QByteArray("\xFF\xD9", 2) + sof(0xC0, 100, 100) << "";
        QTest::newRow("no marker byte") << kSoi + QByteArray("\x00\xC0", 2) << "";
        QTest::newRow("only fill bytes") << kSoi + QByteArray("\xFF\xFF", 2) << "";
        QTest::newRow("length cut off") << kSoi + QByteArray("\xFF\xE0\x00", 3) << "";
        // The length counts its own two bytes, so 1 is impossible and must end the search instead
        // of moving backwards.
        QTest::newRow("length below 2") << kSoi + QByteArray("\xFF\xE0\x00\x01", 4) + sof(0xC0, 5, 5) << "";
        // The eight bytes end after the first byte of the width, so the height is complete but the
        // width is not.
        QTest::newRow("sof cut short") << kSoi + sof(0xC0, 300, 200).left(8) << "";
        QTest::newRow("sof zero width") << kSoi + sof(0xC0, 0, 200) << "";
        QTest::newRow("segment runs past the end") << kSoi + segment(0xE0, QByteArray(10, 0)).left(8) << "";
        QTest::newRow("three bytes") << QByteArray("\xFF\xD8\xFF", 3) << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("gif") << QByteArray("GIF89a\x10\x00\x10\x00", 10) << "";
    }
    void header()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const std::optional<ImageHeader> h = parseImageHeader(bytes);
        if (expected.isEmpty())
            QVERIFY2(!h, qPrintable(h ? h->toString() : QString()));
        else
            QCOMPARE(h ? h->toString() : QStringLiteral("none"), expected);
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1535 rounds down") << qint64(1535) << "1 KB";
        QTest::newRow("1536 rounds half up") << qint64(1536) << "2 KB";
        // The unit is picked from the byte count before rounding: 1048575 is still below 1 MB, and
        // 1023.999 KB rounds to 1024 KB.
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
        QTest::newRow("1700000") << qint64(1700000) << "1.62 MB";
        QTest::newRow("3145728") << qint64(3145728) << "3.00 MB";
    }
    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fmtBytes(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestRichMenuModels)
#include "tst_richmenu_models.moc"

#include "models/richmenu/image_decode.h"

#include "core/ui_text.h"

#include <QCoreApplication>
#include <QImageReader>
#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <climits>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <zlib.h>
#include <system_error>
#include <thread>
#include <vector>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"RichMenuImage"};

QString corruptText() { return rmCorruptText(); }

RmImageException tooLarge(int w, int h)
{
    return RmImageException(uiText("圖片太大（%1×%2），請先縮小到 6000 萬像素以下再上傳").arg(w).arg(h));
}

// Qt refuses to allocate decoded images above its own limit (128 MB in Qt 6.4), well below a
// 60-megapixel picture; raise it once, at load time, so that our pixel limit decides. 512 MB
// covers 60,000,000 pixels even at 16 bits per channel.
const bool kReaderLimitRaised = [] {
    constexpr int neededMb = 512;
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < neededMb)
        QImageReader::setAllocationLimit(neededMb);
    return true;
}();

// The format tag of a decoder that we accept, or none.
std::optional<QString> acceptedFormat(const QByteArray &readerFormat)
{
    const QByteArray f = readerFormat.toLower();
    if (f == "png")
        return u"png"_s;
    if (f == "jpeg" || f == "jpg")
        return u"jpeg"_s;
    if (f == "webp")
        return u"webp"_s;
    if (f == "gif")
        return u"gif"_s;
    return std::nullopt;
}

// ---- EXIF orientation ----

quint16 rd16(const uchar *p, bool bigEndian) { return bigEndian ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]); }
quint32 rd32(const uchar *p, bool bigEndian)
{
    return bigEndian ? (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]
                     : (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}

// The orientation tag (274) of the first image directory of a TIFF block, or 1.
int tiffOrientation(const uchar *t, qsizetype n)
{
    if (n < 8)
        return 1;
    bool big;
    if (t[0] == 'M' && t[1] == 'M')
        big = true;
    else if (t[0] == 'I' && t[1] == 'I')
        big = false;
    else
        return 1;
    if (rd16(t + 2, big) != 42)
        return 1;
    const quint32 ifd = rd32(t + 4, big);
    if (ifd > quint64(n) || quint64(ifd) + 2 > quint64(n))
        return 1;
    const int entries = rd16(t + ifd, big);
    for (int i = 0; i < entries; ++i) {
        const quint64 e = quint64(ifd) + 2 + quint64(i) * 12;
        if (e + 12 > quint64(n))
            return 1;
        const uchar *p = t + e;
        if (rd16(p, big) == 274 && rd16(p + 2, big) == 3 && rd32(p + 4, big) >= 1)
            return rd16(p + 8, big);
    }
    return 1;
}

// Where the stored rows [y0, y0 + count) of a sw × sh picture (RGBA, `stride` bytes from one to the
// next) land in its upright form `dst` for an EXIF orientation 2…8 (orientations 5 to 8 swap width
// and height). A band of rows at a time keeps both sides' accesses within the cache for the
// orientations that turn rows into columns: each stored column writes a short run of one upright row.
void placeUpright(const uchar *rows, qsizetype stride, int y0, int count, int sw, int sh, int orientation, uchar *dst)
{
    const bool swap = orientation >= 5;
    const qsizetype uw = swap ? sh : sw;
    auto *out = reinterpret_cast<quint32 *>(dst);
    if (!swap) {
        for (int i = 0; i < count; ++i) {
            const auto *src = reinterpret_cast<const quint32 *>(rows + stride * i);
            const int sy = y0 + i;
            quint32 *row = out + uw * (orientation == 2 ? sy : sh - 1 - sy);
            if (orientation == 4)
                std::memcpy(row, src, size_t(sw) * 4);
            else
                std::reverse_copy(src, src + sw, row); // 2 and 3 mirror each row
        }
        return;
    }
    // Upright (x, y) of stored (sx, sy): x runs with the stored row, y with the stored column.
    const bool xFromEnd = orientation == 6 || orientation == 7; // x = sh − 1 − sy, else x = sy
    const bool yFromEnd = orientation == 7 || orientation == 8; // y = sw − 1 − sx, else y = sx
    for (int sx = 0; sx < sw; ++sx) {
        quint32 *row = out + uw * (yFromEnd ? sw - 1 - sx : sx);
        for (int i = 0; i < count; ++i) {
            const int sy = y0 + i;
            row[xFromEnd ? sh - 1 - sy : sy] = reinterpret_cast<const quint32 *>(rows + stride * i)[sx];
        }
    }
}

// ---- JPEG through libjpeg-turbo ----

// libjpeg's fatal errors jump back to the decoder; its warnings (a file cut short, say) are let
// pass silently, as the codec lets them.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1); }
void jpegMessage(j_common_ptr) {}

// libjpeg's source for a file, read a piece at a time. At the end of the file the source gives an end
// marker, after a warning, as libjpeg's own sources do for a file cut short; a read that fails does
// the same and is remembered, so that the decoder does not take the picture.
struct JpegFileSource {
    jpeg_source_mgr pub{};
    std::optional<RmInputCursor> cursor;
    bool failed = false;

    static constexpr qint64 kPiece = 256 * 1024;
    static constexpr JOCTET kEnd[2] = {0xFF, JPEG_EOI};

    static JpegFileSource *of(j_decompress_ptr c) { return reinterpret_cast<JpegFileSource *>(c->src); }
    static void init(j_decompress_ptr) {}
    static void term(j_decompress_ptr) {}
    static boolean fill(j_decompress_ptr c)
    {
        JpegFileSource *s = of(c);
        qint64 count = 0;
        if (const uchar *p = s->cursor->next(kPiece, &count)) {
            s->pub.next_input_byte = p;
            s->pub.bytes_in_buffer = size_t(count);
            return TRUE;
        }
        s->failed = s->failed || count < 0;
        WARNMS(c, JWRN_JPEG_EOF);
        s->pub.next_input_byte = kEnd;
        s->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    static void skip(j_decompress_ptr c, long n)
    {
        JpegFileSource *s = of(c);
        if (n <= 0)
            return;
        if (size_t(n) <= s->pub.bytes_in_buffer) {
            s->pub.next_input_byte += n;
            s->pub.bytes_in_buffer -= size_t(n);
            return;
        }
        const qint64 beyond = qint64(n) - qint64(s->pub.bytes_in_buffer);
        s->pub.bytes_in_buffer = 0;
        if (!s->cursor->skip(beyond))
            s->cursor->seek(LLONG_MAX); // past the end: the next fill ends the file
    }
};

struct JpegReader {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    JpegFileSource file;
    JpegReader()
    {
        cinfo.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = jpegErrorExit;
        error.pub.output_message = jpegMessage;
        jpeg_create_decompress(&cinfo);
    }
    ~JpegReader() { jpeg_destroy_decompress(&cinfo); }

    // Reads from `input` (which must outlive the reader): an input in memory where it lies, a file
    // through JpegFileSource.
    void setInput(const RmInput &input)
    {
        if (input.inMemory()) {
            jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(input.bytes().constData()),
                         static_cast<unsigned long>(input.bytes().size()));
            return;
        }
        file.cursor.emplace(input);
        file.pub.init_source = JpegFileSource::init;
        file.pub.fill_input_buffer = JpegFileSource::fill;
        file.pub.skip_input_data = JpegFileSource::skip;
        file.pub.resync_to_restart = jpeg_resync_to_restart;
        file.pub.term_source = JpegFileSource::term;
        cinfo.src = &file.pub;
    }
    // A read of the file failed somewhere: what was decoded is not the picture.
    bool readFailed() const { return file.failed; }
};

// The functions that call into libjpeg hold plain values only, so a jump out of it skips no
// destructor.
bool readJpegHeader(JpegReader &r, const RmInput &input)
{
    if (setjmp(r.error.jump))
        return false;
    r.setInput(input);
    return jpeg_read_header(&r.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool startJpeg(JpegReader &r, int factor)
{
    if (setjmp(r.error.jump))
        return false;
    r.cinfo.scale_num = 1;
    r.cinfo.scale_denom = unsigned(factor);
    r.cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&r.cinfo);
    return r.cinfo.output_components == 4;
}

// Narrows the decoded columns to [*x, *x + *width) of the stored picture, widened by libjpeg to its
// block boundaries.
bool cropJpegColumns(JpegReader &r, JDIMENSION *x, JDIMENSION *width)
{
    if (setjmp(r.error.jump))
        return false;
    jpeg_crop_scanline(&r.cinfo, x, width);
    return true;
}

// Reads the stored rows [firstRow, endRow) into `upright` (the rows before and after are skipped, the
// file still read to its end): straight in for orientation 1, else a band of `bandRows` rows at a time
// through `band`, placed where the orientation puts them in the part of the upright picture they make.
bool readJpegRows(JpegReader &r, int orientation, int firstRow, int endRow, uchar *upright, uchar *band, int bandRows)
{
    if (setjmp(r.error.jump))
        return false;
    jpeg_decompress_struct &c = r.cinfo;
    const int sw = int(c.output_width);
    const int rows = endRow - firstRow;
    const qsizetype stride = qsizetype(sw) * 4;
    JSAMPROW pointers[64];
    if (firstRow > 0 && int(jpeg_skip_scanlines(&c, JDIMENSION(firstRow))) != firstRow)
        return false;
    while (int(c.output_scanline) < endRow) {
        const int y0 = int(c.output_scanline) - firstRow;
        const int count = std::min(orientation == 1 ? 64 : std::min(64, bandRows), rows - y0);
        uchar *base = orientation == 1 ? upright + stride * y0 : band;
        for (int i = 0; i < count; ++i)
            pointers[i] = base + stride * i;
        int got = 0;
        while (got < count) {
            const int n = int(jpeg_read_scanlines(&c, pointers + got, JDIMENSION(count - got)));
            if (n == 0)
                return false; // a suspending source, which memory never is
            got += n;
        }
        if (orientation != 1)
            placeUpright(band, stride, y0, count, sw, rows, orientation, upright);
    }
    if (c.output_scanline < c.output_height)
        jpeg_skip_scanlines(&c, c.output_height - c.output_scanline);
    jpeg_finish_decompress(&c);
    return true;
}

// Decodes a JPEG straight into upright RGBA, reduced by the chosen factor through its DCT scaling.
// The turn of an EXIF orientation is made as the rows arrive, so the stored picture is never held
// whole beside the upright one. None when libjpeg-turbo cannot give RGB for it (CMYK and YCCK files)
// or cannot read it: the codec's general path takes those.
std::optional<RmScaledSource> decodeJpeg(const RmInput &input, const RmScaleChooser &chooseFactor,
                                         const RmRegionChooser &chooseRegion)
{
    JpegReader r;
    if (!readJpegHeader(r, input))
        return std::nullopt;
    const int w = int(std::min<JDIMENSION>(r.cinfo.image_width, INT_MAX));
    const int h = int(std::min<JDIMENSION>(r.cinfo.image_height, INT_MAX));
    if (w < 1 || h < 1)
        return std::nullopt;
    if (qint64(w) * qint64(h) > kRmMaxPixels)
        throw tooLarge(w, h);
    if (r.cinfo.jpeg_color_space == JCS_CMYK || r.cinfo.jpeg_color_space == JCS_YCCK)
        return std::nullopt;

    const int orientation = jpegExifOrientation(input);
    const bool swap = orientation >= 5 && orientation <= 8;
    RmScaledSource out;
    out.fullWidth = swap ? h : w;
    out.fullHeight = swap ? w : h;
    int factor = chooseFactor ? chooseFactor(out.fullWidth, out.fullHeight) : 1;
    if (factor != 2 && factor != 4 && factor != 8)
        factor = 1;
    if (!startJpeg(r, factor))
        return std::nullopt;
    const int turn = orientation >= 2 && orientation <= 8 ? orientation : 1;
    const int storedW = int(r.cinfo.output_width); // reduced
    const int storedH = int(r.cinfo.output_height);
    // The stored columns and rows to decode: the wanted part of the upright picture, turned back.
    int colFirst = 0, rowFirst = 0, rowEnd = storedH;
    const int uprightW = swap ? storedH : storedW;
    const int uprightH = swap ? storedW : storedH;
    const std::optional<QRect> wanted = chooseRegion ? chooseRegion(out.fullWidth, out.fullHeight, factor) : std::nullopt;
    const QRect part = wanted ? wanted->intersected(QRect(0, 0, uprightW, uprightH)) : QRect();
    if (!part.isEmpty()) { // (a region outside the picture wants nothing of it: all of it is decoded)
        // Upright x runs along the stored rows' pixels, or down the stored columns' when turned by a
        // quarter, mirrored for some orientations; upright y likewise.
        const bool mirrorX = turn == 2 || turn == 3 || turn == 6 || turn == 7;
        const bool mirrorY = turn == 3 || turn == 4 || turn == 7 || turn == 8;
        const int ax0 = mirrorX ? uprightW - (part.right() + 1) : part.left();
        const int ax1 = mirrorX ? uprightW - part.left() : part.right() + 1;
        const int ay0 = mirrorY ? uprightH - (part.bottom() + 1) : part.top();
        const int ay1 = mirrorY ? uprightH - part.top() : part.bottom() + 1;
        colFirst = swap ? ay0 : ax0;
        int colEnd = swap ? ay1 : ax1;
        rowFirst = swap ? ax0 : ay0;
        rowEnd = swap ? ax1 : ay1;
        if (colFirst > 0 || colEnd < storedW) {
            JDIMENSION x = JDIMENSION(colFirst), width = JDIMENSION(colEnd - colFirst);
            if (!cropJpegColumns(r, &x, &width))
                return std::nullopt;
            colFirst = int(x);
            colEnd = int(x + width);
        }
        // Where the decoded part lies in the reduced upright picture.
        const int bx0 = swap ? rowFirst : colFirst, bx1 = swap ? rowEnd : colEnd;
        const int by0 = swap ? colFirst : rowFirst, by1 = swap ? colEnd : rowEnd;
        out.left = mirrorX ? uprightW - bx1 : bx0;
        out.top = mirrorY ? uprightH - by1 : by0;
    }
    const int sw = int(r.cinfo.output_width); // the decoded part, stored
    const int sh = rowEnd - rowFirst;
    QByteArray rgba(qsizetype(sw) * sh * 4, Qt::Uninitialized);
    constexpr int kBandRows = 16;
    std::vector<uchar> band(turn != 1 ? size_t(sw) * 4 * kBandRows : 0);
    // A warning (a truncated file, say) still leaves a picture, as with the codec. Anything worse is
    // left to the codec, which decides between a picture and a refusal as it always has.
    if (!readJpegRows(r, turn, rowFirst, rowEnd, reinterpret_cast<uchar *>(rgba.data()), band.data(), kBandRows)
        || r.readFailed())
        return std::nullopt;
    out.source = rmOpaqueSource(swap ? sh : sw, swap ? sw : sh, std::move(rgba), u"jpeg"_s);
    out.factor = factor;
    return out;
}

// ---- Large PNG, row by row ----
//
// A PNG reduced while decoding never holds its full-size pixels: each group of `factor` rows is
// summed into one row of the reduced picture as it arrives, with the same alpha-weighted box means
// and rounding as the resampler's pre-shrink, so the reduced picture is the one the resampler would
// have made from the full one.

// Rounds a non-negative num ÷ den to the nearest integer, halves up.
inline quint64 roundedRatio(quint64 num, quint64 den) { return (2 * num + den) / (2 * den); }

class BoxRows {
public:
    // With `whole`, the reduced rows are kept in one picture (take()); without, each is handed out by
    // emitRow as soon as addRow says it is complete. Rows of an opaque picture may come as RGB
    // (`bytesPerPixel` 3), their A taken as 255.
    BoxRows(int width, int height, int factor, bool alpha, bool whole = true, int bytesPerPixel = 4)
        : m_width(width), m_height(height), m_k(factor), m_alpha(alpha), m_bpp(alpha ? 4 : bytesPerPixel),
          m_outW(int((qint64(width) + factor - 1) / factor)), m_outH(int((qint64(height) + factor - 1) / factor)),
          m_out(whole ? QByteArray(qsizetype(m_outW) * m_outH * 4, Qt::Uninitialized) : QByteArray()),
          m_sums(size_t(m_outW) * 4, 0)
    {
    }

    // Adds the next full-size row of pixels; true when it completes a reduced row, which the
    // whole picture then holds, or which emitRow must now be asked for.
    bool addRow(const uchar *row)
    {
        for (int ox = 0; ox < m_outW; ++ox) {
            const int first = ox * m_k;
            const int last = std::min(m_width, first + m_k);
            quint64 r = 0, g = 0, b = 0, a = 0;
            for (int x = first; x < last; ++x) {
                const uchar *p = row + qsizetype(x) * m_bpp;
                if (m_alpha) {
                    r += quint64(p[0]) * p[3];
                    g += quint64(p[1]) * p[3];
                    b += quint64(p[2]) * p[3];
                } else {
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
                a += m_bpp == 4 ? p[3] : 255;
            }
            quint64 *s = &m_sums[size_t(ox) * 4];
            s[0] += r;
            s[1] += g;
            s[2] += b;
            s[3] += a;
        }
        ++m_rowsInBlock;
        ++m_rowsSeen;
        if (m_rowsInBlock != m_k && m_rowsSeen != m_height)
            return false;
        if (!m_out.isEmpty())
            emitRow(reinterpret_cast<uchar *>(m_out.data()) + qsizetype(m_outY) * m_outW * 4);
        return true;
    }

    // Writes the completed reduced row (width() × 4 bytes) and starts the next.
    void emitRow(uchar *o)
    {
        for (int ox = 0; ox < m_outW; ++ox) {
            const quint64 *s = &m_sums[size_t(ox) * 4];
            const int cols = std::min(m_width, (ox + 1) * m_k) - ox * m_k;
            const quint64 count = quint64(cols) * quint64(m_rowsInBlock);
            const quint64 colourDen = m_alpha ? s[3] : count;
            for (int c = 0; c < 3; ++c)
                o[ox * 4 + c] = colourDen == 0 ? 0 : uchar(std::min<quint64>(255, roundedRatio(s[c], colourDen)));
            o[ox * 4 + 3] = uchar(std::min<quint64>(255, roundedRatio(s[3], count)));
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        m_rowsInBlock = 0;
        ++m_outY;
    }

    int width() const { return m_outW; }
    int height() const { return m_outH; }
    QByteArray take() { return std::move(m_out); }

private:
    int m_width;
    int m_height;
    int m_k;
    bool m_alpha;
    int m_bpp;
    int m_outW;
    int m_outH;
    QByteArray m_out;
    std::vector<quint64> m_sums;
    int m_rowsInBlock = 0;
    int m_rowsSeen = 0;
    int m_outY = 0;
};

// libpng reads through a cursor of the input.
void pngReadFn(png_structp png, png_bytep out, size_t n)
{
    auto *in = static_cast<RmInputCursor *>(png_get_io_ptr(png));
    if (!in->readExact(out, qint64(n)))
        png_error(png, "truncated");
}

quint32 be32(const uchar *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

[[noreturn]] void pngErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarningFn(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorFn, pngWarningFn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Whether an eXIf chunk stands before the first IDAT: such a picture may need turning upright,
// which the codec's path does.
bool pngHasExifBeforeData(const RmInput &input)
{
    const qint64 n = input.size();
    qint64 pos = 8;
    uchar head[8];
    while (pos + 8 <= n && input.read(pos, head, 8) == 8) {
        const quint64 len = be32(head);
        const uchar *type = head + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            return false;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return true;
        if (len > quint64(n))
            return false;
        pos += qint64(len) + 12;
    }
    return false;
}

// Reads the header and sets the transformations to 8-bit RGBA (with `opaqueAsRgb`, RGB for an opaque
// picture). The only locals are plain values, so a longjmp out of libpng skips no destructor.
bool readPngHeader(PngReader &r, RmInputCursor &input, png_uint_32 &width, png_uint_32 &height, bool &alpha, bool &interlaced,
                   bool opaqueAsRgb = false)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &input, pngReadFn);
    png_read_info(r.png, r.info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    interlaced = interlace != PNG_INTERLACE_NONE;
    alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    const bool rgb = opaqueAsRgb && !alpha;
    if (!alpha && !rgb)
        png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info) == size_t(width) * (rgb ? 3 : 4);
}

bool readPngRows(PngReader &r, BoxRows &box, uchar *row, int height)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    for (int y = 0; y < height; ++y) {
        png_read_row(r.png, row, nullptr);
        box.addRow(row);
    }
    png_read_end(r.png, nullptr);
    return true;
}

bool readPngRow(PngReader &r, uchar *row)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_row(r.png, row, nullptr);
    return true;
}

bool readPngEnd(PngReader &r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_end(r.png, nullptr);
    return true;
}

// Decodes a large PNG reduced by the chosen factor, row by row. None when no reduction is wanted or
// the file is one the codec's path handles (interlaced, carrying EXIF, or not read cleanly here):
// the codec then decides between a picture and a refusal as it always has.
std::optional<RmScaledSource> decodePngReduced(const RmInput &file, const RmScaleChooser &chooseFactor)
{
    if (!chooseFactor || pngHasExifBeforeData(file))
        return std::nullopt;
    PngReader r;
    if (!r.png || !r.info)
        return std::nullopt;
    RmInputCursor input(file);
    png_uint_32 width = 0, height = 0;
    bool alpha = false, interlaced = false;
    if (!readPngHeader(r, input, width, height, alpha, interlaced) || interlaced || width < 1 || height < 1)
        return std::nullopt;
    if (quint64(width) * quint64(height) > quint64(kRmMaxPixels))
        throw tooLarge(int(std::min<png_uint_32>(width, INT_MAX)), int(std::min<png_uint_32>(height, INT_MAX)));
    const int w = int(width);
    const int h = int(height);
    const int factor = chooseFactor(w, h);
    if (factor != 2 && factor != 4 && factor != 8)
        return std::nullopt;

    BoxRows box(w, h, factor, alpha);
    std::vector<uchar> row(size_t(w) * 4);
    if (!readPngRows(r, box, row.data(), h))
        return std::nullopt;
    RmScaledSource out;
    const int ow = box.width();
    const int oh = box.height();
    out.source = alpha ? rmSourceFromRgba(ow, oh, box.take(), u"png"_s) : rmOpaqueSource(ow, oh, box.take(), u"png"_s);
    out.factor = factor;
    out.fullWidth = w;
    out.fullHeight = h;
    return out;
}

} // namespace

// ---- A PNG read row by row for a render ----

namespace {
bool isPng(const RmInput &input) { return input.slice(0, 8) == "\x89PNG\r\n\x1a\n"; }
} // namespace

// The file's rows are read on threads of their own, a few blocks ahead of the caller, who reduces and
// renders them meanwhile: reading is the larger part of the work. An 8-bit RGB picture (the usual
// large one) is read in two steps, each on its thread: the compressed data is inflated into rows
// still filtered, checked as libpng checks them, and the filters are undone; any other picture is
// read by libpng on one thread. The rows come out in order and unchanged, so nothing depends on the
// timing.
struct RmPngRows::State {
    explicit State(RmInput in) : file(std::move(in)) {}

    PngReader reader;
    RmInput file;
    RmInputCursor input{file}; // libpng's
    std::optional<BoxRows> box;
    int width = 0;  // full-size
    int height = 0;
    bool raw = false;   // 8-bit RGB, inflated and unfiltered here
    size_t idatAt = 0;  // with `raw`: where the first IDAT chunk starts (its length)

    // Rows travel in blocks of kBlockRows; at most kBlocksAhead are read and not yet taken.
    static constexpr int kBlockRows = 16;
    static constexpr size_t kBlocksAhead = 16;
    struct Block {
        std::vector<uchar> rows;
        int count = 0;
    };
    std::thread thread;     // reads (libpng) or inflates (raw)
    std::thread unfilterer; // with `raw`: undoes the filters
    bool threadTried = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> inflated;      // with `raw`: rows still filtered, in order
    std::deque<Block> ready;         // rows to be taken, in order
    std::vector<Block> spare;        // taken, to be filled again
    bool stop = false;               // the caller no longer wants rows
    bool readerDone = false;         // the reading (or inflating) thread has ended
    bool readerClean = false;        // every row and the file's end were read cleanly
    bool unfilterDone = false;       // with `raw`: the unfiltering thread has ended
    bool unfilterClean = false;
    Block current;                   // the block the caller takes rows from
    int currentAt = 0;

    size_t rowBytes() const { return size_t(width) * 3; } // RGB: the caller adds the A
    // A row in a block: a raw row keeps its filter byte first.
    size_t stride() const { return rowBytes() + (raw ? 1 : 0); }
    size_t offset() const { return raw ? 1 : 0; }
    // No more rows will come to `ready`.
    bool allDone() const { return raw ? unfilterDone : readerDone; }

    // Waits for room in `queue`, then gives an empty block; none once the caller has stopped.
    std::optional<Block> emptyBlock(const std::deque<Block> &queue, size_t room)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || queue.size() < room; });
        if (stop)
            return std::nullopt;
        Block block;
        if (!spare.empty()) {
            block = std::move(spare.back());
            spare.pop_back();
        }
        lock.unlock();
        block.rows.resize(stride() * kBlockRows);
        block.count = 0;
        return block;
    }

    void push(std::deque<Block> &queue, Block &&block)
    {
        std::lock_guard lock(mutex);
        if (block.count > 0)
            queue.push_back(std::move(block));
        changed.notify_all();
    }

    // The reading thread (libpng): every row, then the file's end.
    void readAll()
    {
        bool clean = true;
        try {
            for (int y = 0; y < height && clean;) {
                std::optional<Block> block = emptyBlock(ready, kBlocksAhead);
                if (!block) {
                    clean = false;
                    break;
                }
                for (; block->count < kBlockRows && y < height; ++block->count, ++y) {
                    if (!readPngRow(reader, block->rows.data() + stride() * size_t(block->count))) {
                        clean = false;
                        break;
                    }
                }
                push(ready, std::move(*block));
            }
            clean = clean && readPngEnd(reader);
        } catch (...) {
            clean = false;
        }
        std::lock_guard lock(mutex);
        readerDone = true;
        readerClean = clean;
        changed.notify_all();
    }

    // The chunks of the file from one on, their data read a piece at a time and each checked against
    // its CRC once read to its end.
    struct Chunks {
        RmInputCursor cursor;
        qint64 size;       // the file's
        uchar type[4] = {};
        quint32 left = 0;  // the current chunk's data not yet read
        uLong crc = 0;

        // The next chunk's length and type; false when it does not lie within the file.
        bool open()
        {
            uchar head[8];
            if (!cursor.readExact(head, 8))
                return false;
            const quint32 len = be32(head);
            if (qint64(len) > size - cursor.pos() - 4)
                return false;
            std::memcpy(type, head + 4, 4);
            crc = crc32(0, type, 4);
            left = len;
            return true;
        }
        bool is(const char *name) const { return std::memcmp(type, name, 4) == 0; }
        // The next piece of the current chunk's data: at least one byte, or null at its end or when
        // the file cannot be read.
        const uchar *data(qint64 *count)
        {
            if (left == 0)
                return nullptr;
            const uchar *p = cursor.next(qint64(left), count);
            if (!p)
                return nullptr;
            crc = crc32(crc, p, uInt(*count));
            left -= quint32(*count);
            return p;
        }
        // Reads the rest of the current chunk's data and its CRC: whether the CRC is right.
        bool close()
        {
            qint64 count = 0;
            while (left > 0) {
                if (!data(&count))
                    return false;
            }
            uchar stored[4];
            return cursor.readExact(stored, 4) && be32(stored) == quint32(crc);
        }
    };

    // The inflating thread: the IDAT chunks' data, inflated into rows, then the rest of the file read
    // to its end. Stricter than libpng where libpng would only warn (data past the rows, a chunk
    // whose CRC is wrong): such a file is left to the general path.
    bool inflateAll()
    {
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return false;
        struct End {
            z_stream &z;
            ~End() { inflateEnd(&z); }
        } end{z};
        Chunks chunks{RmInputCursor(file, qint64(idatAt)), file.size()};
        bool inData = false; // within an IDAT chunk
        // The next piece of compressed data, from this IDAT chunk or the next one.
        auto nextData = [&] {
            for (;;) {
                qint64 count = 0;
                if (inData) {
                    if (const uchar *p = chunks.data(&count)) {
                        z.next_in = const_cast<uchar *>(p);
                        z.avail_in = uInt(count);
                        return true;
                    }
                    if (!chunks.close())
                        return false;
                }
                inData = chunks.open() && chunks.is("IDAT");
                if (!inData)
                    return false;
            }
        };
        bool ended = false;
        for (int y = 0; y < height;) {
            std::optional<Block> block = emptyBlock(inflated, kBlocksAhead / 2);
            if (!block)
                return false;
            block->count = std::min(kBlockRows, height - y);
            z.next_out = block->rows.data();
            z.avail_out = uInt(stride() * size_t(block->count));
            while (z.avail_out > 0) {
                if (ended || (z.avail_in == 0 && !nextData()))
                    return false; // too little data
                const int r = inflate(&z, Z_NO_FLUSH);
                if (r == Z_STREAM_END)
                    ended = true;
                else if (r != Z_OK && !(r == Z_BUF_ERROR && z.avail_in == 0))
                    return false;
            }
            y += block->count;
            push(inflated, std::move(*block));
        }
        uchar extra = 0;
        while (!ended) {
            if (z.avail_in == 0 && !nextData())
                return false;
            z.next_out = &extra;
            z.avail_out = 1;
            const int r = inflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0 || (r != Z_OK && r != Z_STREAM_END && !(r == Z_BUF_ERROR && z.avail_in == 0)))
                return false; // more data than rows, or damaged
            ended = r == Z_STREAM_END;
        }
        // The stream ends with its chunk.
        if (z.avail_in != 0 || chunks.left != 0 || !chunks.close())
            return false;
        // Ancillary chunks may follow; the file ends with IEND.
        for (;;) {
            if (!chunks.open())
                return false;
            const bool last = chunks.is("IEND");
            if (!last && (chunks.type[0] & 0x20) == 0) // critical: IDAT again, or one not known here
                return false;
            if (!chunks.close())
                return false;
            if (last)
                return true;
        }
    }

    void inflateThread()
    {
        bool clean = false;
        try {
            clean = inflateAll();
        } catch (...) {
        }
        std::lock_guard lock(mutex);
        readerDone = true;
        readerClean = clean;
        changed.notify_all();
    }

    // Undoes a row's filter (PNG's five) in place, three bytes a pixel; `prev` is the row above,
    // unfiltered, or zeros.
    static bool unfilter(uchar *row, const uchar *prev, size_t n)
    {
        const int type = row[-1];
        switch (type) {
        case 0:
            return true;
        case 1:
            for (size_t i = 3; i < n; ++i)
                row[i] = uchar(row[i] + row[i - 3]);
            return true;
        case 2:
            for (size_t i = 0; i < n; ++i)
                row[i] = uchar(row[i] + prev[i]);
            return true;
        case 3:
            for (size_t i = 0; i < n; ++i)
                row[i] = uchar(row[i] + ((i >= 3 ? row[i - 3] : 0) + prev[i]) / 2);
            return true;
        case 4:
            for (size_t i = 0; i < 3 && i < n; ++i)
                row[i] = uchar(row[i] + prev[i]); // Paeth with nothing on the left is the row above
            for (size_t i = 3; i < n; ++i) {
                const int a = row[i - 3], b = prev[i], c = prev[i - 3];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                row[i] = uchar(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            return true;
        default:
            return false;
        }
    }

    // The unfiltering thread: takes inflated blocks in order and hands them on unfiltered.
    void unfilterThread()
    {
        bool clean = true;
        try {
            std::vector<uchar> above(rowBytes(), 0); // the last row of the previous block
            for (;;) {
                Block block;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || !inflated.empty() || readerDone; });
                    if (stop || inflated.empty()) {
                        clean = !stop && readerClean;
                        break;
                    }
                    block = std::move(inflated.front());
                    inflated.pop_front();
                    changed.notify_all();
                }
                const uchar *prev = above.data();
                for (int i = 0; i < block.count && clean; ++i) {
                    uchar *row = block.rows.data() + stride() * size_t(i) + 1;
                    clean = unfilter(row, prev, rowBytes());
                    prev = row;
                }
                if (!clean)
                    break;
                std::memcpy(above.data(), prev, rowBytes());
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || ready.size() < kBlocksAhead; });
                ready.push_back(std::move(block));
                changed.notify_all();
            }
        } catch (...) {
            clean = false;
        }
        std::lock_guard lock(mutex);
        unfilterDone = true;
        unfilterClean = clean;
        stop = stop || !clean; // an inflater waiting for room gives up
        changed.notify_all();
    }

    // Starts the reading threads once; false when none could be had (the caller then reads itself,
    // through libpng).
    bool startReading()
    {
        if (!threadTried) {
            threadTried = true;
            try {
                if (raw) {
                    thread = std::thread([this] { inflateThread(); });
                    try {
                        unfilterer = std::thread([this] { unfilterThread(); });
                    } catch (const std::system_error &) {
                        stopThreads();
                        raw = false;
                        return false; // libpng has not been asked for a row yet: it can still read them all
                    }
                } else {
                    thread = std::thread([this] { readAll(); });
                }
            } catch (const std::system_error &) {
            }
        }
        return thread.joinable();
    }

    // The next full-size row (RGB), or null when the file cannot give it.
    const uchar *nextRow(std::vector<uchar> &fallback)
    {
        if (!startReading()) {
            fallback.resize(rowBytes());
            return readPngRow(reader, fallback.data()) ? fallback.data() : nullptr;
        }
        if (currentAt >= current.count) {
            std::unique_lock lock(mutex);
            if (!current.rows.empty())
                spare.push_back(std::move(current));
            current = Block();
            currentAt = 0;
            changed.notify_all();
            changed.wait(lock, [&] { return !ready.empty() || allDone(); });
            if (ready.empty())
                return nullptr;
            current = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        return current.rows.data() + stride() * size_t(currentAt++) + offset();
    }

    // Whether the rest of the file, to its end, reads cleanly.
    bool readRest(std::vector<uchar> &fallback, int rowsLeft)
    {
        if (!startReading()) {
            fallback.resize(rowBytes());
            for (; rowsLeft > 0; --rowsLeft) {
                if (!readPngRow(reader, fallback.data()))
                    return false;
            }
            return readPngEnd(reader);
        }
        // The rows nobody takes go back to the reader as they come, until it has read the end.
        std::unique_lock lock(mutex);
        for (;;) {
            for (Block &block : ready)
                spare.push_back(std::move(block));
            ready.clear();
            changed.notify_all();
            if (readerDone && allDone())
                return readerClean && (!raw || unfilterClean);
            changed.wait(lock);
        }
    }

    void stopThreads()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (std::thread *t : {&unfilterer, &thread}) {
            if (t->joinable())
                t->join();
        }
    }

    ~State() { stopThreads(); }
};

RmPngRows::RmPngRows() = default;
RmPngRows::~RmPngRows() = default;

void RmRows::setFullSize(int width, int height)
{
    m_fullWidth = m_width = width;
    m_fullHeight = m_height = height;
}

bool RmRows::takeFactor(int factor)
{
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8)
        return false;
    m_factor = factor;
    m_width = int((qint64(m_fullWidth) + factor - 1) / factor);
    m_height = int((qint64(m_fullHeight) + factor - 1) / factor);
    return true;
}

std::unique_ptr<RmPngRows> RmPngRows::open(const RmInput &input)
{
    if (!isPng(input) || pngHasExifBeforeData(input))
        return nullptr;
    std::unique_ptr<RmPngRows> rows(new RmPngRows);
    rows->m_state = std::make_unique<State>(input);
    State &st = *rows->m_state;
    if (!st.reader.png || !st.reader.info)
        return nullptr;
    png_uint_32 width = 0, height = 0;
    bool alpha = false, interlaced = false;
    if (!readPngHeader(st.reader, st.input, width, height, alpha, interlaced, true) || interlaced || alpha || width < 1
        || height < 1 || quint64(width) * quint64(height) > quint64(kRmMaxPixels))
        return nullptr;
    rows->setFullSize(int(width), int(height));
    st.width = rows->m_fullWidth;
    st.height = rows->m_fullHeight;
    // The header chunk comes first: its depth and colour type as stored (libpng's info now holds the
    // transformed ones). libpng stops reading at the first IDAT chunk, past its length and type.
    const qint64 dataAt = st.input.pos();
    const QByteArray header = input.slice(0, 26);
    st.raw = header.size() == 26 && header[24] == 8 && uchar(header[25]) == PNG_COLOR_TYPE_RGB && dataAt >= 16
        && input.slice(dataAt - 4, 4) == "IDAT";
    st.idatAt = size_t(dataAt - 8);
    return rows;
}

bool RmPngRows::setFactor(int factor)
{
    if (m_read > 0 || !takeFactor(factor))
        return false;
    m_state->box.reset();
    if (factor > 1)
        m_state->box.emplace(m_fullWidth, m_fullHeight, factor, false, false, 3);
    return true;
}

bool RmPngRows::next(uchar *out)
{
    State &st = *m_state;
    while (m_read < m_fullHeight) {
        ++m_read;
        const uchar *row = st.nextRow(m_row);
        if (!row)
            return false;
        if (!st.box) {
            for (int x = 0; x < m_fullWidth; ++x) {
                out[x * 4 + 0] = row[x * 3 + 0];
                out[x * 4 + 1] = row[x * 3 + 1];
                out[x * 4 + 2] = row[x * 3 + 2];
                out[x * 4 + 3] = 255;
            }
            return true;
        }
        if (st.box->addRow(row)) {
            st.box->emitRow(out);
            return true;
        }
    }
    return false;
}

bool RmPngRows::finish()
{
    const int left = m_fullHeight - m_read;
    m_read = m_fullHeight;
    return m_state->readRest(m_row, left);
}

// ---- A JPEG decoded row by row for a render ----

namespace {

// Decodes the next `count` rows into consecutive rows of `out`, `stride` bytes apart.
bool readJpegBlock(JpegReader &r, uchar *out, qsizetype stride, int count)
{
    if (setjmp(r.error.jump))
        return false;
    JSAMPROW pointers[64];
    for (int done = 0; done < count;) {
        const int n = std::min(64, count - done);
        for (int i = 0; i < n; ++i)
            pointers[i] = out + stride * (done + i);
        const int got = int(jpeg_read_scanlines(&r.cinfo, pointers, JDIMENSION(n)));
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

bool finishJpeg(JpegReader &r)
{
    if (setjmp(r.error.jump))
        return false;
    if (r.cinfo.output_scanline < r.cinfo.output_height)
        jpeg_skip_scanlines(&r.cinfo, r.cinfo.output_height - r.cinfo.output_scanline);
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

} // namespace

// The rows are decoded a few blocks ahead of the caller, who renders them meanwhile, on a thread of
// their own; they come out in order and unchanged, so nothing depends on the timing.
struct RmJpegRows::State {
    JpegReader reader;
    RmInput input; // kept alive while the thread reads
    int width = 0;    // the rows handed out
    int height = 0;
    bool started = false;
    bool failed = false;

    static constexpr int kBlockRows = 16;
    static constexpr size_t kBlocksAhead = 8;
    struct Block {
        std::vector<uchar> rows;
        int count = 0;
    };
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> ready;
    std::vector<Block> spare;
    bool stop = false;
    bool done = false;  // the thread has ended
    bool clean = false; // and decoded every row and the file's end
    Block current;
    int currentAt = 0;

    qsizetype rowBytes() const { return qsizetype(width) * 4; }

    void readAll()
    {
        bool ok = true;
        try {
            for (int y = 0; y < height && ok;) {
                Block block;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || ready.size() < kBlocksAhead; });
                    if (stop) {
                        ok = false;
                        break;
                    }
                    if (!spare.empty()) {
                        block = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                block.count = std::min(kBlockRows, height - y);
                block.rows.resize(size_t(rowBytes()) * kBlockRows);
                ok = readJpegBlock(reader, block.rows.data(), rowBytes(), block.count);
                y += block.count;
                std::lock_guard lock(mutex);
                if (ok)
                    ready.push_back(std::move(block));
                changed.notify_all();
            }
            ok = ok && finishJpeg(reader) && !reader.readFailed();
        } catch (...) {
            ok = false;
        }
        std::lock_guard lock(mutex);
        done = true;
        clean = ok;
        changed.notify_all();
    }

    // Starts decoding at the chosen factor, on a thread when one can be had; false when the file
    // cannot be decoded so.
    bool start(int factor)
    {
        if (started)
            return !failed;
        started = true;
        failed = !startJpeg(reader, factor) || int(reader.cinfo.output_width) != width
            || int(reader.cinfo.output_height) != height;
        if (failed)
            return false;
        try {
            thread = std::thread([this] { readAll(); });
        } catch (const std::system_error &) {
        }
        return true;
    }

    bool nextRow(uchar *out)
    {
        if (!thread.joinable())
            return readJpegBlock(reader, out, rowBytes(), 1);
        if (currentAt >= current.count) {
            std::unique_lock lock(mutex);
            if (!current.rows.empty())
                spare.push_back(std::move(current));
            current = Block();
            currentAt = 0;
            changed.notify_all();
            changed.wait(lock, [&] { return !ready.empty() || done; });
            if (ready.empty())
                return false;
            current = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        std::memcpy(out, current.rows.data() + rowBytes() * currentAt++, size_t(rowBytes()));
        return true;
    }

    bool readRest()
    {
        if (!thread.joinable())
            return finishJpeg(reader) && !reader.readFailed();
        std::unique_lock lock(mutex);
        for (;;) {
            for (Block &block : ready)
                spare.push_back(std::move(block));
            ready.clear();
            changed.notify_all();
            if (done)
                return clean;
            changed.wait(lock);
        }
    }

    ~State()
    {
        if (thread.joinable()) {
            {
                std::lock_guard lock(mutex);
                stop = true;
                changed.notify_all();
            }
            thread.join();
        }
    }
};

RmJpegRows::RmJpegRows() = default;
RmJpegRows::~RmJpegRows() = default;

std::unique_ptr<RmJpegRows> RmJpegRows::open(const RmInput &input)
{
    if (input.slice(0, 2) != "\xFF\xD8" || jpegExifOrientation(input) != 1)
        return nullptr;
    std::unique_ptr<RmJpegRows> rows(new RmJpegRows);
    rows->m_state = std::make_unique<State>();
    State &st = *rows->m_state;
    st.input = input;
    if (!readJpegHeader(st.reader, st.input))
        return nullptr;
    const JDIMENSION w = st.reader.cinfo.image_width;
    const JDIMENSION h = st.reader.cinfo.image_height;
    if (w < 1 || h < 1 || quint64(w) * quint64(h) > quint64(kRmMaxPixels) || st.reader.cinfo.jpeg_color_space == JCS_CMYK
        || st.reader.cinfo.jpeg_color_space == JCS_YCCK)
        return nullptr;
    rows->setFullSize(int(w), int(h));
    rows->setFactor(1);
    return rows;
}

bool RmJpegRows::setFactor(int factor)
{
    if (m_state->started || !takeFactor(factor))
        return false;
    m_state->width = m_width;
    m_state->height = m_height;
    return true;
}

bool RmJpegRows::next(uchar *row)
{
    if (m_read >= m_height || !m_state->start(m_factor))
        return false;
    ++m_read;
    return m_state->nextRow(row);
}

bool RmJpegRows::finish()
{
    if (!m_state->start(m_factor))
        return false;
    m_read = m_height;
    return m_state->readRest();
}

namespace {

// ---- The codec's path ----

// Swaps B and R of 0xAARRGGBB words in place, giving R, G, B, A bytes; with `opaque` every A
// becomes 255. Returns whether some A is not 255.
bool bgraToRgba(QByteArray &pixels, bool opaque)
{
    auto *p = reinterpret_cast<quint32 *>(pixels.data());
    const qsizetype n = pixels.size() / 4;
    quint32 alphaAnd = 0xFF000000u;
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 v = p[i]; // A R G B from the high byte down
        const quint32 a = opaque ? 0xFF000000u : (v & 0xFF000000u);
        alphaAnd &= a;
        const quint32 rgbaWord = a | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu); // R first in memory on little-endian machines
        p[i] = rgbaWord;
    }
    return alphaAnd != 0xFF000000u;
}

RmSource readWithCodec(QImageReader &reader, const QString &format)
{
    reader.setAutoTransform(true); // EXIF orientation: the picture comes out upright
    const QSize size = reader.size();
    const QImage::Format f = reader.imageFormat();
    // PNG in 32-bit native words: read into the buffer the source keeps, then swizzled in place.
    // (Only PNG: a GIF decoder, say, would take the buffer's contents for an earlier frame.)
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && format == u"png"_s && (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        && size.isValid() && !size.isEmpty()) {
        QByteArray pixels(qsizetype(size.width()) * size.height() * 4, Qt::Uninitialized);
        QImage image(reinterpret_cast<uchar *>(pixels.data()), size.width(), size.height(), qsizetype(size.width()) * 4, f);
        if (!reader.read(&image) || image.isNull() || image.width() == 0 || image.height() == 0)
            throw RmImageException(corruptText());
        if (image.constBits() == reinterpret_cast<const uchar *>(pixels.constData()) && image.format() == f
            && image.size() == size) {
            image = QImage();
            const bool alpha = bgraToRgba(pixels, f == QImage::Format_RGB32);
            return alpha ? rmSourceFromRgba(size.width(), size.height(), std::move(pixels), format)
                         : rmOpaqueSource(size.width(), size.height(), std::move(pixels), format);
        }
        pixels = QByteArray();
        return rmSourceFromImage(image, format); // the codec chose a buffer of its own
    }
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.width() == 0 || image.height() == 0)
        throw RmImageException(corruptText());
    return rmSourceFromImage(image, format);
}

} // namespace

int jpegExifOrientation(const RmInput &input)
{
    uchar start[2];
    if (input.size() < 4 || input.read(0, start, 2) != 2 || start[0] != 0xFF || start[1] != 0xD8)
        return 1;
    RmInputCursor cursor(input, 2);
    auto nextByte = [&cursor]() -> int {
        uchar v = 0;
        return cursor.readExact(&v, 1) ? v : -1;
    };
    int v = nextByte();
    while (v == 0xFF) {
        while (v == 0xFF)
            v = nextByte();
        if (v < 0)
            break;
        const int marker = v;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            v = nextByte();
            continue;
        }
        uchar length[2];
        if (marker == 0xD9 || marker == 0xDA || !cursor.readExact(length, 2))
            break;
        const int len = (length[0] << 8) | length[1];
        if (len < 2)
            break;
        const qint64 body = cursor.pos();
        if (marker == 0xE1 && len - 2 >= 6) {
            const QByteArray segment = input.slice(body, len - 2);
            if (segment.startsWith(QByteArrayView("Exif\0\0", 6))) {
                const int o = tiffOrientation(reinterpret_cast<const uchar *>(segment.constData()) + 6, segment.size() - 6);
                if (o != 1)
                    return o;
            }
        }
        cursor.seek(body + len - 2);
        v = nextByte();
    }
    return 1;
}

namespace {

RmScaledSource decodeScaled(const RmInput &input, const RmScaleChooser &chooseFactor, const RmRegionChooser &chooseRegion)
{
    Q_UNUSED(kReaderLimitRaised);
    if (input.isEmpty())
        throw RmImageException(uiText("檔案是空的"));

    RmInputDevice device(input);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const std::optional<QString> format = acceptedFormat(reader.format());
    if (!format) {
        throw RmImageException(uiText("無法讀取這個圖片格式。請使用 PNG 或 JPEG（也支援 WebP）；iPhone 的 HEIC "
                                  "照片請先用「預覽程式」→「檔案」→「輸出…」存成 JPEG。"));
    }
    if (*format == u"jpeg"_s) {
        if (std::optional<RmScaledSource> jpeg = decodeJpeg(input, chooseFactor, chooseRegion))
            return std::move(*jpeg);
    }

    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * qint64(size.height()) > kRmMaxPixels)
        throw tooLarge(size.width(), size.height());
    if (*format == u"png"_s) {
        if (std::optional<RmScaledSource> png = decodePngReduced(input, chooseFactor))
            return std::move(*png);
    }
    RmScaledSource out;
    out.source = readWithCodec(reader, *format);
    out.fullWidth = out.source.width();
    out.fullHeight = out.source.height();
    return out;
}

} // namespace

RmScaledSource decodeRichMenuSourceScaled(const RmInput &input, const RmScaleChooser &chooseFactor,
                                          const RmRegionChooser &chooseRegion)
{
    // A file that fails while it is read says so, whatever the decoders made of what they could read.
    std::optional<RmScaledSource> out;
    try {
        out = decodeScaled(input, chooseFactor, chooseRegion);
    } catch (const RmImageException &) {
        if (!input.readFailed())
            throw;
    }
    if (input.readFailed())
        throw RmImageException(rmUnreadableText());
    return std::move(*out);
}

} // namespace tovalia

// Times the rich-menu picture preparation, phase by phase, on picture files or on generated
// photo-like pictures, for a large page (2500 × 1686). Prints each phase's time (median of the runs)
// and the peak memory (resident set) it reached.
//
//   bench_image_prep [--quick] [--runs N] [FILE…]
//       Without files: generated 12- and 48-megapixel photo-like JPEG and PNG pictures, a
//       48-megapixel PNG of fine noise and 12- and 48-megapixel JPEGs stored turned, with an EXIF
//       orientation (6) that turns them upright (--quick: the 12-megapixel ones only).
//   bench_image_prep --write-samples DIR
//       Writes those generated pictures to DIR (photo-12mp.jpg, photo-48mp.png, noise-48mp.png,
//       turned-48mp.jpg, …).
//   bench_image_prep --once FILE OUT [--quality Q] [--full-decode]
//       One whole preparation as the console does it (decode, crop, resample, encode, the file read
//       as it is decoded), the result written to OUT; prints "mime quality bytes wall_ms peak_mib". --quality Q encodes
//       the render at that JPEG quality instead of running the ladder; --full-decode decodes at full
//       size even when the decoder could reduce (the way a picture was read before reduced decoding).
#include "models/richmenu/image_decode.h"
#include "models/richmenu/image_prep.h"
#include "models/richmenu/image_resample.h"
#include "core/jpeg_encoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace tovalia;

namespace {

constexpr int kHeight = 1686;

quint32 hash(quint32 x, quint32 y)
{
    quint32 n = x * 374761393u + y * 668265263u;
    n = (n ^ (n >> 13)) * 1274126177u;
    return n ^ (n >> 16);
}

// Smooth value noise on a lattice of `cell` pixels, -1…1.
double valueNoise(int x, int y, int cell, quint32 seed)
{
    const int cx = x / cell, cy = y / cell;
    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
    auto v = [&](int i, int j) { return double(hash(quint32(i) ^ seed, quint32(j) + seed * 7919u) & 0xFFFF) / 32767.5 - 1; };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * sx;
    const double bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Something a camera might give: light falling across the frame, texture at every scale (octaves of
// noise from 256 pixels down to 2, stronger for the coarse ones), a few hard-edged shapes and a
// little sensor grain. With `noise`, every pixel is random instead (a picture no PNG can shrink).
QImage generated(int w, int h, bool noise)
{
    QImage image(w, h, QImage::Format_RGB888);
    const double scale = w / 4000.0; // the same scene at any size
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        const double fy = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const quint32 n = hash(quint32(x), quint32(y));
            if (noise) {
                row[x * 3 + 0] = uchar(n);
                row[x * 3 + 1] = uchar(n >> 8);
                row[x * 3 + 2] = uchar(n >> 16);
                continue;
            }
            const double fx = double(x) / w;
            double texture = 0;
            double amplitude = 34;
            for (int cell = 256; cell >= 2; cell /= 2, amplitude *= 0.8)
                texture += amplitude * valueNoise(int(x / scale), int(y / scale), cell, quint32(cell));
            const double tint = 25 * valueNoise(int(x / scale), int(y / scale), 384, 99u);
            const int grain = int((n >> 24) % 11) - 5;
            double r = 255 * (0.40 + 0.35 * fx * fy) + texture + tint;
            double g = 255 * (0.35 + 0.4 * (1 - fy)) + texture * 0.9;
            double b = 255 * (0.25 + 0.5 * fx * (1 - fx) * 4 * fy) + texture * 0.7 - tint;
            const double dx = fx - 0.35, dy = fy - 0.55;
            if (dx * dx + dy * dy < 0.04) { // a disc
                r *= 0.55;
                g *= 0.8;
            }
            if (fx > 0.62 && fx < 0.8 && fy > 0.2 && fy < 0.7) // a slab with stripes
                b = 60 + 50 * std::sin(fy * 180) + texture;
            row[x * 3 + 0] = uchar(std::clamp(int(r) + grain, 0, 255));
            row[x * 3 + 1] = uchar(std::clamp(int(g) + grain, 0, 255));
            row[x * 3 + 2] = uchar(std::clamp(int(b) + grain, 0, 255));
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    if (qstrcmp(format, "jpeg") == 0)
        return encodeJpeg(image, 92, JpegChroma::Half420);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return out;
}

// A JPEG file with an Exif segment right after its start that gives this orientation.
QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8,             // big-endian, first directory at 8
                         0, 1,                                    // one entry:
                         0x01, 0x12, 0, 3, 0, 0, 0, 1,            // orientation, SHORT, one value
                         0, char(orientation), 0, 0, 0, 0, 0, 0}; // the value; no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    const qsizetype length = body.size() + 2;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

struct Sample {
    const char *name;
    int w;
    int h;
    bool noise;
    const char *format;
    int orientation = 1; // EXIF, for a JPEG: 6 stores a portrait picture turned a quarter to the left
};
const Sample kSamples[] = {
    {"photo-12mp.jpg", 4000, 3024, false, "jpeg"}, {"photo-12mp.png", 4000, 3024, false, "png"},
    {"photo-48mp.jpg", 8000, 6048, false, "jpeg"}, {"photo-48mp.png", 8000, 6048, false, "png"},
    {"noise-48mp.png", 8000, 6048, true, "png"},   {"turned-12mp.jpg", 4000, 3024, false, "jpeg", 6},
    {"turned-48mp.jpg", 8000, 6048, false, "jpeg", 6},
};

QByteArray sampleBytes(const Sample &s)
{
    const QByteArray bytes = encoded(generated(s.w, s.h, s.noise), s.format);
    return s.orientation == 1 ? bytes : withOrientation(bytes, s.orientation);
}

// ---- Memory ----

// The peak resident set since the last reset, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Resets the peak to the current resident set (Linux's clear_refs).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// An encoder that records every trial.
struct Trial {
    QString name;
    double ms;
    qint64 bytes;
};
RmEncoder timingEncoder(std::vector<Trial> &trials)
{
    return RmEncoder{
        [&trials](const QImage &image) {
            QElapsedTimer t;
            t.start();
            QByteArray out = rmDefaultEncoder().png(image);
            trials.push_back({QStringLiteral("PNG"), msSince(t), out.size()});
            return out;
        },
        [&trials](const QImage &image, int quality, bool full) {
            QElapsedTimer t;
            t.start();
            QByteArray out = rmDefaultEncoder().jpeg(image, quality, full);
            trials.push_back({QStringLiteral("JPEG q%1 %2").arg(quality).arg(full ? u"4:4:4" : u"4:2:0"), msSince(t),
                              out.size()});
            return out;
        },
        [&trials](const QImage &image, int quality, bool full) {
            QElapsedTimer t;
            t.start();
            const std::optional<qint64> estimate = rmDefaultEncoder().jpegEstimate(image, quality, full);
            trials.push_back({QStringLiteral("estimate q%1").arg(quality), msSince(t), estimate.value_or(0)});
            return estimate;
        },
    };
}

// The picture as preparation decodes it for the default crop on white, or (fullDecode) whole and at
// full size.
RmScaledSource decodeFor(const RmInput &bytes, bool fullDecode)
{
    if (fullDecode)
        return decodeRichMenuSourceScaled(bytes, {});
    return decodeRichMenuSourceScaled(
        bytes, [](int w, int h) { return rmDecodeFactor(rmDefaultRect(w, h, kHeight, RmFit::Cover), kHeight); },
        [](int w, int h, int k) {
            const RmRect r = rmDefaultRect(w, h, kHeight, RmFit::Cover);
            return rmRenderReach(kRmOutputWidth, kHeight, RmRect{r.x / k, r.y / k, r.w / k, r.h / k});
        });
}

QImage renderOf(const RmScaledSource &s)
{
    const RmRect r = rmDefaultRect(s.fullWidth, s.fullHeight, kHeight, RmFit::Cover);
    const double k = s.factor;
    return rmRender(s.source, kHeight, RmRect{r.x / k - s.left, r.y / k - s.top, r.w / k, r.h / k}, 0xFFFFFF);
}

double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i)
            sum += double(p[i] - q[i]) * (p[i] - q[i]);
    }
    const double mse = sum / (double(a.width()) * a.height() * 3);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

void line(const char *phase, double ms, double peak)
{
    std::printf("  %-36s %9.1f ms   peak %7.0f MiB\n", phase, ms, peak);
    std::fflush(stdout);
}

void benchBytes(const QString &name, const QByteArray &bytes, int runs)
{
    const std::optional<ImageHeader> header = parseImageHeader(bytes);
    std::printf("%s: %s, %s\n", qPrintable(name), header ? qPrintable(header->toString()) : "?",
                qPrintable(fmtBytes(bytes.size())));

    std::vector<double> decodeMs, renderMs, wholeMs;
    double decodePeak = 0, renderPeak = 0, wholePeak = 0;
    RmScaledSource decoded;
    QImage render;
    std::vector<Trial> trials;
    RmPrepResult result;
    QString failure;
    for (int i = 0; i < runs; ++i) {
        decoded = RmScaledSource();
        render = QImage();
        resetPeak();
        QElapsedTimer t;
        t.start();
        decoded = decodeFor(bytes, false);
        decodeMs.push_back(msSince(t));
        decodePeak = std::max(decodePeak, peakMiB());

        resetPeak();
        t.restart();
        render = renderOf(decoded);
        renderMs.push_back(msSince(t));
        renderPeak = std::max(renderPeak, peakMiB());
    }
    std::printf("  decoded %d x %d at (%d, %d) (1/%d of %d x %d), %s\n", decoded.source.width(), decoded.source.height(),
                decoded.left, decoded.top, decoded.factor, decoded.fullWidth, decoded.fullHeight,
                decoded.source.hasAlpha() ? "alpha" : "opaque");
    line("decode (straight to RGBA)", median(decodeMs), decodePeak);
    line("resample", median(renderMs), renderPeak);
    if (decoded.source.format() == u"png") {
        std::vector<double> estimateMs;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            (void)estimatePngSize(render);
            estimateMs.push_back(msSince(t));
        }
        line("PNG size estimate (within the trial)", median(estimateMs), -1);
    }
    for (int q : {92, 85, 78}) {
        const qint64 file = encodeJpeg(render, q, q >= 85 ? JpegChroma::Full444 : JpegChroma::Half420).size();
        const std::optional<qint64> estimate = estimateJpegSize(render, q, q >= 85);
        std::printf("  JPEG q%d: %lld bytes, estimated %lld (%+.2f %%)\n", q, qint64(file), qint64(estimate.value_or(0)),
                    estimate ? 100.0 * (double(*estimate) / double(file) - 1) : 0.0);
    }
    if (decoded.factor > 1 || decoded.left != 0 || decoded.top != 0) {
        const QImage full = renderOf(decodeFor(bytes, true));
        std::printf("  render from the reduced decode vs the full one: PSNR %.2f dB\n", psnr(render, full));
    }
    decoded = RmScaledSource();
    render = QImage();

    for (int i = 0; i < runs; ++i) {
        trials.clear();
        result = RmPrepResult();
        resetPeak();
        QElapsedTimer t;
        t.start();
        try {
            result = prepareRichMenuFile(bytes, kHeight, RmBg::White, std::nullopt, timingEncoder(trials));
        } catch (const RmImageException &e) {
            failure = e.message;
        }
        wholeMs.push_back(msSince(t));
        wholePeak = std::max(wholePeak, peakMiB());
    }
    double trialTotal = 0;
    for (const Trial &trial : trials) {
        std::printf("  trial %-30s %9.1f ms   %s\n", qPrintable(trial.name), trial.ms,
                    trial.bytes > kRmEncodeBudget ? "over the budget" : qPrintable(fmtBytes(trial.bytes)));
        trialTotal += trial.ms;
    }
    line("trial encodes together", trialTotal, -1);
    line("whole preparation", median(wholeMs), wholePeak);
    if (failure.isEmpty()) {
        std::printf("  result: %s, %s, %s\n\n", qPrintable(result.header().toString()),
                    qPrintable(fmtBytes(result.bytes.size())), qPrintable(result.info.note()));
    } else {
        std::printf("  refused: %s\n\n", qPrintable(failure));
    }
}

int once(const QString &file, const QString &outPath, int quality, bool fullDecode)
{
    QElapsedTimer t;
    t.start();
    // The file is read as it is decoded, as the console reads it (fails with "無法讀取檔案").
    const RmInput input = RmInput::openFile(file);
    QByteArray out;
    QString mime = QStringLiteral("image/jpeg");
    int q = quality;
    if (quality > 0) {
        const QImage render = renderOf(decodeFor(input, fullDecode));
        out = encodeJpeg(render, quality, quality >= 85 ? JpegChroma::Full444 : JpegChroma::Half420);
    } else if (fullDecode) {
        const QByteArray bytes = input.readAll();
        const RmPrepResult r = prepareRichMenuSource(decodeRichMenuSource(bytes), kHeight, RmBg::White, std::nullopt, bytes);
        out = r.bytes;
        mime = r.mime;
        q = r.info.quality.value_or(0);
    } else {
        const RmPrepResult r = prepareRichMenuFile(input, kHeight);
        out = r.bytes;
        mime = r.mime;
        q = r.info.quality.value_or(0);
    }
    QFile o(outPath);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate) || o.write(out) != out.size())
        return 1;
    o.close();
    std::printf("%s %d %lld %.1f %.0f\n", qPrintable(mime), q, qint64(out.size()), msSince(t), peakMiB());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == u"--once") {
            const int qi = int(args.indexOf(QStringLiteral("--quality")));
            return once(args.value(1), args.value(2), qi >= 0 ? args.value(qi + 1).toInt() : 0,
                        args.contains(QStringLiteral("--full-decode")));
        }
        if (args.value(0) == u"--write-samples") {
            const QDir dir(args.value(1));
            for (const Sample &s : kSamples) {
                const QByteArray bytes = sampleBytes(s);
                QFile f(dir.filePath(QString::fromLatin1(s.name)));
                if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                    return 1;
                std::printf("%s %s\n", qPrintable(f.fileName()), qPrintable(fmtBytes(bytes.size())));
            }
            return 0;
        }
        const bool quick = args.removeAll(QStringLiteral("--quick")) > 0;
        int runs = 3;
        if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0) {
            runs = std::max(1, args.value(i + 1).toInt());
            args.remove(i, 2);
        }
        std::printf("cores: %u, runs: %d (medians)\n\n", std::thread::hardware_concurrency(), runs);
        if (!args.isEmpty()) {
            for (const QString &file : args) {
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                    return 1;
                }
                benchBytes(QFileInfo(file).fileName(), f.readAll(), runs);
            }
            return 0;
        }
        for (const Sample &s : kSamples) {
            if (quick && s.w > 4000)
                continue;
            benchBytes(QStringLiteral("%1 (generated)").arg(QString::fromLatin1(s.name)),
                       sampleBytes(s), runs);
        }
    } catch (const RmImageException &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message));
        return 2;
    }
    return 0;
}

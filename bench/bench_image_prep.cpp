// Times the rich-menu picture preparation on generated photo-like pictures: a 12-megapixel one
// (4000 × 3000) and a 60-megapixel one (10000 × 6000), each decoded, previewed and prepared for a
// large page (2500 × 1686), plus the resampler alone on one thread and on several. Prints the time
// of each step and the peak memory (resident set) it reached.
//
//   bench_image_prep [--quick]     --quick skips the 60-megapixel picture
#include "models/image_prep.h"
#include "models/image_resample.h"
#include "core/jpeg_encoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace tovalia;

namespace {

// Smooth gradients plus a fine deterministic texture, so that JPEG has detail to keep.
QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            quint32 n = quint32(x) * 374761393u + quint32(y) * 668265263u;
            n = (n ^ (n >> 13)) * 1274126177u;
            const int grain = int((n >> 24) & 31) - 16;
            const double fx = double(x) / w;
            const double fy = double(y) / h;
            const int r = int(255 * (0.5 + 0.5 * fx * fy)) + grain;
            const int g = int(255 * (0.3 + 0.6 * (1 - fy))) + grain;
            const int b = int(255 * (0.2 + 0.7 * fx * (1 - fx) * 4 * fy)) + grain / 2;
            row[x * 3 + 0] = uchar(std::clamp(r, 0, 255));
            row[x * 3 + 1] = uchar(std::clamp(g, 0, 255));
            row[x * 3 + 2] = uchar(std::clamp(b, 0, 255));
        }
    }
    return image;
}

// The peak resident set since the last reset, in MiB; resetting needs Linux's clear_refs.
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

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Runs `step` `runs` times and prints the fastest time and the peak memory.
void measure(const char *name, int runs, const std::function<void()> &step)
{
    resetPeak();
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        best = std::min(best, timer.nsecsElapsed());
    }
    std::printf("  %-44s %9.1f ms   peak %7.0f MiB\n", name, double(best) / 1e6, peakMiB());
    std::fflush(stdout);
}

void benchPicture(int w, int h, int runs)
{
    std::printf("%d x %d (%.0f megapixels) -> 2500 x 1686\n", w, h, double(w) * h / 1e6);
    QByteArray jpeg;
    {
        const QImage image = photoLike(w, h);
        jpeg = encodeJpeg(image, 90, JpegChroma::Half420);
    }
    std::printf("  source file: JPEG, %s\n", qPrintable(fmtBytes(jpeg.size())));

    RmSource source;
    measure("decode", runs, [&] { source = decodeRichMenuSource(jpeg); });
    measure("preview", runs, [&] { (void)rmPreview(source); });
    const RmRect rect = rmDefaultRect(source.width(), source.height(), 1686, RmFit::Cover);
    QByteArray single;
    measure("render, 1 thread", runs, [&] { single = rmRenderBytesThreaded(source, 2500, 1686, rect, 0xFFFFFF, 3, 1); });
    QByteArray multi;
    measure("render, automatic threads", runs, [&] { multi = rmRenderBytes(source, 2500, 1686, rect, 0xFFFFFF, 3); });
    std::printf("  renders identical: %s\n", single == multi ? "yes" : "NO");
    RmPrepResult result;
    measure("prepare (render + JPEG ladder)", runs, [&] {
        result = prepareRichMenuSource(source, 1686, RmBg::White, std::nullopt, jpeg);
    });
    std::printf("  result: %s, %s, %s\n", qPrintable(result.header().toString()), qPrintable(fmtBytes(result.bytes.size())),
                qPrintable(result.info.note()));
    source = RmSource();
    measure("decode + prepare, whole upload", 1, [&] {
        const RmSource s = decodeRichMenuSource(jpeg);
        (void)prepareRichMenuSource(s, 1686, RmBg::White, std::nullopt, jpeg);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    benchPicture(4000, 3000, 3);
    if (!quick)
        benchPicture(10000, 6000, 1);
    return 0;
}

#include "models/richmenu/image_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace tovalia {
namespace {

// Limits that keep absurd arguments from turning into absurd allocations.
constexpr double kMaxRectMagnitude = 1e9;
constexpr int kMaxTargetSide = 65535;
// At most this many entries in one axis's weight table (output count × taps) and pixels in the
// row cache (vertical taps × output width).
constexpr qint64 kMaxTableEntries = qint64(1) << 24;
constexpr int kMaxThreads = 8;

// A read-only view of straight RGBA pixels.
struct Pixels {
    int width = 0;
    int height = 0;
    const uchar *rgba = nullptr; // the row `firstRow`; rows before it are not held
    bool hasAlpha = false;
    int firstRow = 0;

    const uchar *row(qint64 y) const { return rgba + (y - firstRow) * qint64(width) * 4; }
};

// Rounds a non-negative num ÷ den to the nearest integer, halves up.
inline quint64 roundedRatio(quint64 num, quint64 den) { return (2 * num + den) / (2 * den); }

// Runs body(first, last) over [begin, end) split into `parts` contiguous bands, the last band on the
// calling thread; rethrows the first failure after every band has ended.
template <typename Body>
void forBands(int begin, int end, int parts, const Body &body)
{
    const int count = end - begin;
    parts = std::clamp(parts, 1, std::max(1, count));
    if (parts == 1) {
        body(begin, end);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    threads.reserve(size_t(parts - 1));
    auto bandStart = [&](int b) { return begin + int(qint64(count) * b / parts); };
    auto runBand = [&](int b) {
        try {
            body(bandStart(b), bandStart(b + 1));
        } catch (...) {
            errors[size_t(b)] = std::current_exception();
        }
    };
    int started = 0;
    try {
        for (; started < parts - 1; ++started)
            threads.emplace_back(runBand, started);
    } catch (const std::system_error &) {
        // No more threads to be had: the calling thread takes the remaining bands.
    }
    for (int b = started; b < parts; ++b)
        runBand(b);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors) {
        if (e)
            std::rethrow_exception(e);
    }
}

int chooseThreads(int requested, qint64 rows)
{
    if (requested > 0)
        return requested;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // Bands of fewer than 32 rows are not worth a thread.
    return int(std::clamp<qint64>(rows / 32, 1, std::min(cores, kMaxThreads)));
}

// Integer box reduction by k: each new pixel sums the k × k block it covers (cut at the right and
// bottom edges); colours are alpha-weighted means, A the plain mean, each rounded.
QByteArray preShrink(const Pixels &src, int k, int threads, int *outW, int *outH)
{
    const int w = int((qint64(src.width) + k - 1) / k);
    const int h = int((qint64(src.height) + k - 1) / k);
    QByteArray out(qsizetype(w) * h * 4, Qt::Uninitialized);
    uchar *dst = reinterpret_cast<uchar *>(out.data());
    forBands(0, h, chooseThreads(threads, h), [&](int y0, int y1) {
        std::vector<quint64> sums(static_cast<size_t>(w) * 4);
        std::vector<quint64> counts(static_cast<size_t>(w));
        for (int oy = y0; oy < y1; ++oy) {
            std::fill(sums.begin(), sums.end(), 0);
            std::fill(counts.begin(), counts.end(), 0);
            const qint64 rowFirst = qint64(oy) * k;
            const qint64 rowLast = std::min<qint64>(src.height, rowFirst + k);
            for (qint64 sy = rowFirst; sy < rowLast; ++sy) {
                const uchar *row = src.rgba + sy * src.width * 4;
                for (int ox = 0; ox < w; ++ox) {
                    const int sxFirst = int(qint64(ox) * k);
                    const int sxLast = int(std::min<qint64>(src.width, qint64(sxFirst) + k));
                    quint64 *s = &sums[size_t(ox) * 4];
                    quint64 r = 0, g = 0, b = 0, a = 0;
                    for (int sx = sxFirst; sx < sxLast; ++sx) {
                        const uchar *p = row + qsizetype(sx) * 4;
                        if (src.hasAlpha) {
                            r += quint64(p[0]) * p[3];
                            g += quint64(p[1]) * p[3];
                            b += quint64(p[2]) * p[3];
                        } else {
                            // Every A is 255: the alpha-weighted mean is the plain mean.
                            r += p[0];
                            g += p[1];
                            b += p[2];
                        }
                        a += p[3];
                    }
                    s[0] += r;
                    s[1] += g;
                    s[2] += b;
                    s[3] += a;
                    counts[size_t(ox)] += quint64(sxLast - sxFirst);
                }
            }
            uchar *o = dst + qsizetype(oy) * w * 4;
            for (int ox = 0; ox < w; ++ox) {
                const quint64 *s = &sums[size_t(ox) * 4];
                const quint64 colourDen = src.hasAlpha ? s[3] : counts[size_t(ox)];
                for (int c = 0; c < 3; ++c)
                    o[ox * 4 + c] = colourDen == 0 ? 0 : uchar(std::min<quint64>(255, roundedRatio(s[c], colourDen)));
                o[ox * 4 + 3] = uchar(std::min<quint64>(255, roundedRatio(s[3], counts[size_t(ox)])));
            }
        }
    });
    *outW = w;
    *outH = h;
    return out;
}

// The resampling weights of one axis.
struct Axis {
    int taps = 0;
    std::vector<qint32> index; // output count × taps: the source pixel of each tap
    std::vector<float> weight; // same shape
    int start = 0;             // output pixels [start, end) have weights
    int end = 0;
};

// Keys cubic convolution, a = −0.5.
double keys(double t)
{
    if (t < 1)
        return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2)
        return -0.5 * (((t - 5) * t + 8) * t - 4);
    return 0;
}

// The tap count of an axis whose extent e covers n outputs; 64-bit so that it cannot overflow.
qint64 tapsFor(double extent, int count)
{
    const double s = std::max(extent / count, 1.0);
    return qint64(std::ceil(4 * s)) + 1;
}

// Weights for an axis with source length `length`, `count` outputs, offset o and extent e.
Axis makeAxis(int length, int count, double o, double e)
{
    Axis a;
    const double q = e / count;
    const double s = std::max(q, 1.0);
    const double support = 2 * s;
    const int n = int(tapsFor(e, count));
    a.taps = n;
    a.index.assign(size_t(count) * size_t(n), 0);
    a.weight.assign(size_t(count) * size_t(n), 0.0f);
    a.start = count;
    a.end = count;
    for (int i = 0; i < count; ++i) {
        const double m = o + q * (i + 0.5);
        if (!(m >= 0 && m < length))
            continue; // outside the picture: background
        const qint64 first = qint64(std::floor(m - support - 0.5));
        qint32 *idx = &a.index[size_t(i) * size_t(n)];
        float *wt = &a.weight[size_t(i) * size_t(n)];
        float sum = 0;
        for (int j = 0; j < n; ++j) {
            const qint64 p = first + j;
            const double t = std::abs(double(p) + 0.5 - m) / s;
            const float w = float(keys(t));
            wt[j] = w;
            idx[j] = qint32(std::clamp<qint64>(p, 0, length - 1));
            sum += w;
        }
        if (sum != 0) {
            for (int j = 0; j < n; ++j)
                wt[j] /= sum;
        }
        if (a.start == count)
            a.start = i;
        a.end = i + 1;
    }
    return a;
}

// Filters one source row horizontally into (end − start) × 4 floats: premultiplied R, G, B on a
// 0…255 scale, then alpha (255 for an opaque source).
void filterRow(const Pixels &src, const Axis &ax, int sy, float *out)
{
    const uchar *row = src.row(sy);
    const int n = ax.taps;
    for (int x = ax.start; x < ax.end; ++x) {
        const qint32 *idx = &ax.index[size_t(x) * size_t(n)];
        const float *wt = &ax.weight[size_t(x) * size_t(n)];
        float r = 0, g = 0, b = 0, alpha = 0;
        if (src.hasAlpha) {
            for (int j = 0; j < n; ++j) {
                const float w = wt[j];
                if (w == 0)
                    continue;
                const uchar *p = row + qsizetype(idx[j]) * 4;
                const int a = p[3];
                alpha += float(a) * w;
                r += float(p[0] * a) * w;
                g += float(p[1] * a) * w;
                b += float(p[2] * a) * w;
            }
            r /= 255;
            g /= 255;
            b /= 255;
        } else {
            for (int j = 0; j < n; ++j) {
                const float w = wt[j];
                if (w == 0)
                    continue;
                const uchar *p = row + qsizetype(idx[j]) * 4;
                alpha += 255.0f * w;
                r += float(p[0]) * w;
                g += float(p[1]) * w;
                b += float(p[2]) * w;
            }
        }
        float *o = out + size_t(x - ax.start) * 4;
        o[0] = r;
        o[1] = g;
        o[2] = b;
        o[3] = alpha;
    }
}

// round(premultiplied + background × (1 − a)), halves away from zero, clamped to 0…255. Clamping
// first gives the same byte; a non-negative float plus 0.5 is exact in double, so truncation rounds.
uchar composite(float premultiplied, float background, float a)
{
    const float v = std::clamp(premultiplied + background * (1 - a), 0.0f, 255.0f);
    return uchar(double(v) + 0.5);
}

void fillRows(uchar *out, qsizetype first, qsizetype last, int targetW, int channels, const uchar bg[4])
{
    for (qsizetype i = first * targetW * channels, end = last * targetW * channels; i < end; i += channels) {
        for (int c = 0; c < channels; ++c)
            out[i + c] = bg[c];
    }
}

// The vertical pass for output rows [y0, y1), with its own cache of filtered source rows. It holds the
// hot loops of every render: aligned to a cache line, so that its speed does not shift with the size
// of the code linked before it (a shift of 32 bytes cost a tenth of a render).
__attribute__((aligned(64))) void renderBand(const Pixels &src, const Axis &ax, const Axis &ay, int y0, int y1, const uchar bgBytes[4], int channels,
                int targetW, uchar *out)
{
    fillRows(out, y0, y1, targetW, channels, bgBytes);
    const float bg[3] = {float(bgBytes[0]), float(bgBytes[1]), float(bgBytes[2])};
    const size_t rowFloats = size_t(ax.end - ax.start) * 4;
    std::map<int, std::vector<float>> cache; // source row → filtered row
    std::vector<std::vector<float>> spare;   // dropped rows, reused
    std::vector<float> acc(rowFloats);
    const int n = ay.taps;
    for (int y = y0; y < y1; ++y) {
        const qint32 *idx = &ay.index[size_t(y) * size_t(n)];
        const float *wt = &ay.weight[size_t(y) * size_t(n)];
        int lowest = std::numeric_limits<int>::max();
        for (int j = 0; j < n; ++j) {
            if (wt[j] != 0)
                lowest = std::min(lowest, int(idx[j]));
        }
        while (!cache.empty() && cache.begin()->first < lowest) {
            spare.push_back(std::move(cache.begin()->second));
            cache.erase(cache.begin());
        }
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int j = 0; j < n; ++j) {
            const float w = wt[j];
            if (w == 0)
                continue;
            auto it = cache.find(idx[j]);
            if (it == cache.end()) {
                std::vector<float> row;
                if (spare.empty()) {
                    row.resize(rowFloats);
                } else {
                    row = std::move(spare.back());
                    spare.pop_back();
                }
                filterRow(src, ax, idx[j], row.data());
                it = cache.emplace(idx[j], std::move(row)).first;
            }
            const float *r = it->second.data();
            float *a = acc.data();
            for (size_t c = 0; c < rowFloats; ++c)
                a[c] += w * r[c];
        }
        uchar *o = out + (qsizetype(y) * targetW + ax.start) * channels;
        for (int x = 0; x < ax.end - ax.start; ++x) {
            const float *p = &acc[size_t(x) * 4];
            const float a = std::clamp(p[3] / 255.0f, 0.0f, 1.0f);
            o[0] = composite(p[0], bg[0], a);
            o[1] = composite(p[1], bg[1], a);
            o[2] = composite(p[2], bg[2], a);
            o += channels; // a fourth byte keeps its 255
        }
    }
}

bool finite(double v) { return std::isfinite(v) && std::abs(v) <= kMaxRectMagnitude; }

void checkArguments(int targetW, int targetH, const RmRect &rect, int channels)
{
    if (targetW < 1 || targetH < 1 || targetW > kMaxTargetSide || targetH > kMaxTargetSide
        || qint64(targetW) * targetH > kRmMaxPixels)
        throw std::invalid_argument("target size");
    if (!finite(rect.x) || !finite(rect.y) || !finite(rect.w) || !finite(rect.h) || !(rect.w > 0) || !(rect.h > 0))
        throw std::invalid_argument("rect");
    if (channels != 3 && channels != 4)
        throw std::invalid_argument("channels");
}

// The box pre-shrink factor of a render (below 2: none).
int preShrinkFactor(const RmRect &rect, int targetW) { return int(std::floor(rect.w / targetW / 2)); }

void checkTables(const RmRect &r, int targetW, int targetH)
{
    // A rectangle whose shape is far from the target's would need huge weight tables.
    const qint64 tapsX = tapsFor(r.w, targetW);
    const qint64 tapsY = tapsFor(r.h, targetH);
    if (tapsX * targetW > kMaxTableEntries || tapsY * targetH > kMaxTableEntries || tapsY * targetW > kMaxTableEntries)
        throw std::invalid_argument("rect");
}

// Output rows per band of a streamed render: the window of source rows it holds is about this many
// rows times the reduction, a few megabytes for the pictures preparation meets. Short bands keep the
// rows' reader, a few blocks ahead, busy while a band renders.
constexpr int kStreamBand = 64;

} // namespace

std::optional<QByteArray> rmRenderRows(int sourceW, int sourceH, bool hasAlpha, int targetW, int targetH,
                                       const RmRect &rect, quint32 bg, int channels,
                                       const std::function<bool(uchar *row)> &nextRow)
{
    checkArguments(targetW, targetH, rect, channels);
    if (sourceW < 1 || sourceH < 1)
        throw std::invalid_argument("source");
    if (preShrinkFactor(rect, targetW) >= 2)
        return std::nullopt;
    checkTables(rect, targetW, targetH);

    QByteArray out(qsizetype(targetW) * targetH * channels, Qt::Uninitialized);
    uchar *o = reinterpret_cast<uchar *>(out.data());
    const uchar bgBytes[4] = {uchar(bg >> 16), uchar(bg >> 8), uchar(bg), 255};
    const Axis ax = makeAxis(sourceW, targetW, rect.x, rect.w);
    const Axis ay = makeAxis(sourceH, targetH, rect.y, rect.h);
    if (ax.start >= ax.end || ay.start >= ay.end) {
        fillRows(o, 0, targetH, targetW, channels, bgBytes);
        return out;
    }
    fillRows(o, 0, ay.start, targetW, channels, bgBytes);
    fillRows(o, ay.end, targetH, targetW, channels, bgBytes);

    // The lowest and highest source row each output row reads (taps of weight 0 are never read), and
    // from each output row on, the lowest row any later one reads: rows below it can go.
    const int rows = ay.end - ay.start;
    std::vector<int> low(static_cast<size_t>(rows)), high(static_cast<size_t>(rows));
    std::vector<int> keepFrom(static_cast<size_t>(rows) + 1, sourceH);
    for (int y = ay.start; y < ay.end; ++y) {
        int lo = sourceH, hi = -1;
        for (int j = 0; j < ay.taps; ++j) {
            const size_t i = size_t(y) * size_t(ay.taps) + size_t(j);
            if (ay.weight[i] != 0) {
                lo = std::min(lo, int(ay.index[i]));
                hi = std::max(hi, int(ay.index[i]));
            }
        }
        low[size_t(y - ay.start)] = lo;
        high[size_t(y - ay.start)] = hi;
    }
    for (int i = rows - 1; i >= 0; --i)
        keepFrom[size_t(i)] = std::min(keepFrom[size_t(i) + 1], low[size_t(i)]);

    // The window holds source rows [first, next); its capacity is the most any band needs.
    int capacity = 1;
    for (int b = 0, hi = -1; b < rows; b += kStreamBand) {
        const int e = std::min(rows, b + kStreamBand);
        for (int i = b; i < e; ++i)
            hi = std::max(hi, high[size_t(i)]); // rows read for an earlier band stay until dropped
        capacity = std::max(capacity, hi - keepFrom[size_t(b)] + 1);
    }
    const qsizetype rowBytes = qsizetype(sourceW) * 4;
    std::vector<uchar> window(size_t(capacity) * size_t(rowBytes));
    std::vector<uchar> skipped; // rows no output reads
    int first = 0;
    int next = 0;
    for (int b = 0; b < rows; b += kStreamBand) {
        const int e = std::min(rows, b + kStreamBand);
        int hi = -1;
        for (int i = b; i < e; ++i)
            hi = std::max(hi, high[size_t(i)]);
        const int keep = keepFrom[size_t(b)];
        if (keep > first) {
            const int drop = std::min(keep, next) - first;
            std::memmove(window.data(), window.data() + qsizetype(drop) * rowBytes,
                         size_t(next - first - drop) * size_t(rowBytes));
            first += drop;
        }
        while (next <= hi) {
            if (next < keep) {
                skipped.resize(size_t(rowBytes));
                if (!nextRow(skipped.data()))
                    return std::nullopt;
                first = next + 1;
            } else if (!nextRow(window.data() + qsizetype(next - first) * rowBytes)) {
                return std::nullopt;
            }
            ++next;
        }
        const Pixels src{sourceW, sourceH, window.data(), hasAlpha, first};
        forBands(ay.start + b, ay.start + e, chooseThreads(0, e - b), [&](int y0, int y1) {
            renderBand(src, ax, ay, y0, y1, bgBytes, channels, targetW, o);
        });
    }
    return out;
}

std::optional<QRect> rmRenderReach(int targetW, int targetH, const RmRect &rect)
{
    if (targetW < 1 || targetH < 1 || !finite(rect.x) || !finite(rect.y) || !finite(rect.w) || !finite(rect.h)
        || !(rect.w > 0) || !(rect.h > 0) || preShrinkFactor(rect, targetW) >= 2)
        return std::nullopt;
    // A tap lies within twice the scale (at least 1) of its output pixel's centre, rounded out by
    // one; four more pixels keep the decoder's own edge handling out of reach.
    const double mx = std::ceil(2 * std::max(rect.w / targetW, 1.0)) + 5;
    const double my = std::ceil(2 * std::max(rect.h / targetH, 1.0)) + 5;
    const double x0 = std::floor(rect.x) - mx, x1 = std::ceil(rect.x + rect.w) + mx;
    const double y0 = std::floor(rect.y) - my, y1 = std::ceil(rect.y + rect.h) + my;
    constexpr double kLimit = std::numeric_limits<int>::max() / 2;
    if (std::abs(x0) > kLimit || std::abs(x1) > kLimit || std::abs(y0) > kLimit || std::abs(y1) > kLimit)
        return std::nullopt;
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

QByteArray rmRenderBytesThreaded(const RmSource &source, int targetW, int targetH, const RmRect &rect, quint32 bg,
                                 int channels, int threads)
{
    checkArguments(targetW, targetH, rect, channels);
    if (source.isNull())
        throw std::invalid_argument("source");

    Pixels src{source.width(), source.height(), reinterpret_cast<const uchar *>(source.rgba().constData()),
               source.hasAlpha()};
    RmRect r = rect;

    // Reductions by 4 or more first go through the integer box filter by the whole factor k.
    QByteArray shrunk;
    const int k = preShrinkFactor(r, targetW);
    if (k >= 2) {
        int w = 0, h = 0;
        shrunk = preShrink(src, k, threads, &w, &h);
        src = Pixels{w, h, reinterpret_cast<const uchar *>(shrunk.constData()), src.hasAlpha};
        r = RmRect{r.x / k, r.y / k, r.w / k, r.h / k};
    }

    checkTables(r, targetW, targetH);

    QByteArray out(qsizetype(targetW) * targetH * channels, Qt::Uninitialized);
    uchar *o = reinterpret_cast<uchar *>(out.data());
    const uchar bgBytes[4] = {uchar(bg >> 16), uchar(bg >> 8), uchar(bg), 255};

    // Every output byte starts as background; the rows that have weights are filled by their band.
    const Axis ax = makeAxis(src.width, targetW, r.x, r.w);
    const Axis ay = makeAxis(src.height, targetH, r.y, r.h);
    if (ax.start >= ax.end || ay.start >= ay.end) {
        fillRows(o, 0, targetH, targetW, channels, bgBytes);
        return out;
    }
    fillRows(o, 0, ay.start, targetW, channels, bgBytes);
    fillRows(o, ay.end, targetH, targetW, channels, bgBytes);
    forBands(ay.start, ay.end, chooseThreads(threads, ay.end - ay.start), [&](int y0, int y1) {
        renderBand(src, ax, ay, y0, y1, bgBytes, channels, targetW, o);
    });
    return out;
}

QByteArray rmRenderBytes(const RmSource &source, int targetW, int targetH, const RmRect &rect, quint32 bg,
                         int channels)
{
    return rmRenderBytesThreaded(source, targetW, targetH, rect, bg, channels, 0);
}

QImage rmRender(const RmSource &source, int outputHeight, const RmRect &rect, quint32 bg)
{
    // The image takes over the rendered buffer instead of copying it.
    auto bytes = std::make_unique<QByteArray>(rmRenderBytes(source, kRmOutputWidth, outputHeight, rect, bg, 3));
    QImage image(reinterpret_cast<uchar *>(bytes->data()), kRmOutputWidth, outputHeight, qsizetype(kRmOutputWidth) * 3,
                 QImage::Format_RGB888, [](void *info) { delete static_cast<QByteArray *>(info); }, bytes.get());
    if (image.isNull())
        throw std::bad_alloc();
    bytes.release(); // now owned by the image
    return image;
}

} // namespace tovalia

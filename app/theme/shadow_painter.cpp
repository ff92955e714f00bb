/*
 * Paints soft box shadows by stretching a small, pre-blurred image. paintBoxShadow() works out the
 * box and asks sliceFor() for an image that depends on radius, blur and colour but not on the
 * box's size, so boxes of many sizes share one. That image is drawn as nine slices. shadowReach()
 * uses the same blur formula to tell how far the shadows extend.
 */
#include "theme/shadow_painter.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

namespace tovalia {

namespace {

// A blur of 18 gives 18 * 0.57735 + 0.5, about 10.9. Zero or less means a hard edge.
qreal sigmaOf(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// One pass of a box blur of radius `r` over the rows (horizontal) or columns of an alpha image.
void boxBlur(QImage &img, int r, bool horizontal)
{
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    // The line is copied first because the results overwrite the image while later sums still need
    // the old values.
    std::vector<int> src(static_cast<size_t>(len));
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < len; ++i)
            src[size_t(i)] = horizontal ? img.scanLine(line)[i] : img.scanLine(i)[line];
        // Starts with the window around pixel 0. Pixels outside the image count as 0.
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < len) ? src[size_t(i)] : 0;
        // Adding half the divisor rounds to nearest: with `r` 2 the divisor is 5, and a sum of 13
        // gives 15 / 5 = 3.
        const int div = 2 * r + 1;
        for (int i = 0; i < len; ++i) {
            const int v = (sum + div / 2) / div;
            if (horizontal)
                img.scanLine(line)[i] = uchar(v);
            else
                img.scanLine(i)[line] = uchar(v);
            // Slides the window by one instead of summing it anew: at `i` 5 with `r` 2, pixel 3
            // leaves and pixel 8 enters.
            const int out = i - r;
            const int in = i + r + 1;
            sum -= (out >= 0 && out < len) ? src[size_t(out)] : 0;
            sum += (in >= 0 && in < len) ? src[size_t(in)] : 0;
        }
    }
}

struct SliceImage {
    QImage image; // coloured, premultiplied
    int corner = 0; // logical size of each corner slice
};

// The shadow of a (2 corner + 2) square with corner radius `radius`, blurred, coloured.
const SliceImage *sliceFor(int radius, qreal sigma, QRgb color)
{
    // The cache owns the images and may drop old ones on an insert, so a returned pointer is good
    // only until the next call.
    static QCache<QString, SliceImage> cache(64);
    const int reach = int(std::ceil(sigma * 3));
    const QString key = QStringLiteral("%1/%2/%3").arg(radius).arg(qRound(sigma * 100)).arg(color, 8, 16);
    if (auto *hit = cache.object(key))
        return hit;
    // Radius 12 with a reach of 33 gives a corner of 45 and a side of 92, the extra 2 px being the
    // strip that gets stretched.
    const int corner = radius + reach;
    const int side = 2 * corner + 2;
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before boxBlur() writes to the pixels.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(reach, reach, 2 * radius + 2, 2 * radius + 2), radius, radius);
    }
    if (sigma > 0) {
        // Three box passes approximate a Gaussian. A blur of 18 gives `r` 10, so they spread 30
        // px, within the reach of 33.
        const int r = std::max(1, int(std::lround(sigma - 0.5)));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(mask, r, true);
            boxBlur(mask, r, false);
        }
    }
    auto *slice = new SliceImage;
    slice->corner = corner;
    slice->image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    slice->image.fill(Qt::transparent);
    {
        QPainter p(&slice->image);
        p.drawImage(0, 0, mask);
        // Keeps the mask's coverage as alpha and replaces its black with the shadow colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(slice->image.rect(), QColor::fromRgba(color));
    }
    cache.insert(key, slice, 1);
    // Looked up again because the cache deletes an object it cannot take; the caller checks for
    // null.
    return cache.object(key);
}

} // namespace

qreal shadowReach(const QList<BoxShadow> &shadows)
{
    // The largest single reach counts, not the sum: the medium set gives max(9 + 1, 33 + 8) = 41.
    // An empty list gives 0.
    qreal reach = 0;
    for (const auto &s : shadows)
        reach = std::max(reach, std::ceil(sigmaOf(s.blur) * 3) + s.spread + std::max(std::fabs(s.offset.x()),
                                                                                      std::fabs(s.offset.y())));
    return reach;
}

void paintBoxShadow(QPainter &painter, const QRectF &rect, qreal radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0 || rect.isEmpty())
        return;
    const QRectF box = rect.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread)
                           .translated(shadow.offset);
    // The radius is held to half the shorter side, so a 40 by 20 box with radius 16 uses 10.
    const int r = int(std::ceil(std::min(radius, std::min(box.width(), box.height()) / 2)));
    const qreal sigma = sigmaOf(shadow.blur);
    const SliceImage *slice = sliceFor(r, sigma, shadow.color.rgba());
    if (!slice)
        return;
    const int c = slice->corner;
    const int reach = c - r;
    const QRectF outer = box.adjusted(-reach, -reach, reach, reach);
    const QImage &img = slice->image;
    const int side = img.width();
    // Nine slices: the corners as they are, the edges and the middle stretched from a 2 px strip.
    const qreal xs[4] = {outer.left(), outer.left() + c, outer.right() - c, outer.right()};
    const qreal ys[4] = {outer.top(), outer.top() + c, outer.bottom() - c, outer.bottom()};
    // With a corner of 45 the source cuts are 0, 45, 47 and 92; a box 100 wide with radius 12 and
    // reach 33 has its target cuts at 0, 45, 121 and 166.
    const int sx[4] = {0, c, c + 2, side};
    const int sy[4] = {0, c, c + 2, side};
    if (xs[2] < xs[1] || ys[2] < ys[1])
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRectF target(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            const QRectF source(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
            // A middle slice has no width when the corners meet exactly.
            if (target.width() > 0 && target.height() > 0)
                painter.drawImage(target, img, source);
        }
    painter.restore();
}

void paintBoxShadows(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows)
{
    // Painted in list order, so later shadows lie over earlier ones.
    for (const auto &s : shadows)
        paintBoxShadow(painter, rect, radius, s);
}

} // namespace tovalia

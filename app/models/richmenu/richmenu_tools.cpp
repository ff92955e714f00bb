/*
 * Works out where the areas of a rich menu go when they are dragged, resized, arranged, split or
 * generated as a grid, with no state held between calls. A drag gathers candidate lines from the
 * image and the other areas, pulls the nearest edge onto one, then rounds and limits the result,
 * and last drops guides that no longer fit it. Moving, aligning and distributing read from the
 * incoming list while writing to a copy, so handling one index cannot disturb the next. The grid
 * generator settles the bounds and the staying areas, resolves rows and then columns into sizes,
 * and lays out the cells; a failure ends it with a message and no result.
 */
#include "models/richmenu/richmenu_tools.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Shared by `snapResize` and `splitArea` only; generated grids take their minimum from
// `kRichMenuMinTrack`, so a change to one does not reach the other.
constexpr int kMinAreaSize = 50;
constexpr int kBoxStart = 1 << 30;
// Beyond any edge: a bound that never binds.
constexpr qint64 kFarOut = -(qint64(1) << 40);

// `v` limited to lo..hi; the lower bound wins when the bounds cross (a box larger than the image).
// 64 bits: coordinates are bounded so that an edge plus a size fits an int, and a bound such as
// 2500 − (x + w) − w needs one more term.
qint64 limit(qint64 v, qint64 lo, qint64 hi)
{
    if (v < lo)
        return lo;
    return v > hi ? hi : v;
}

// A real rounded (halves away from zero) and limited to lo..hi as `limit` does; a value that is no
// number counts as lo.
qint64 limitRounded(double v, qint64 lo, qint64 hi)
{
    const double r = std::round(v);
    // Written as a negated `>=` because every comparison with a NaN is false: this form catches
    // NaN here, while `r < lo` would let it through to the integer conversion below, which is
    // undefined for it.
    if (!(r >= double(lo)))
        return lo;
    // Compared as reals before converting, so infinity or a value such as 1e300 gives `hi` and is
    // never cast to an integer type that cannot hold it.
    return r > double(hi) ? hi : qint64(r);
}

// An offset or coordinate worked out in 64 bits, as an int (those beyond its range at its ends).
int toInt(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

bool inRange(const QList<RichMenuArea> &areas, qsizetype i) { return i >= 0 && i < areas.size(); }

// Keeps the given order and any repeats. The order matters to `alignAreas`, which takes the first
// valid index as its anchor; callers that cannot bear repeats remove them themselves.
QList<int> validIndices(const QList<RichMenuArea> &areas, const QList<int> &indices)
{
    QList<int> valid;
    for (int i : indices) {
        if (inRange(areas, i))
            valid.append(i);
    }
    return valid;
}

// Values in their first order without repeats, the repeats found by a hash (a page read from a
// reply may hold thousands of areas, and the candidates are made again on every drag step).
class OrderedSet {
public:
    explicit OrderedSet(qsizetype expected) { m_seen.reserve(expected); }
    void add(int v)
    {
        if (!m_seen.contains(v)) {
            m_seen.insert(v);
            m_values.append(v);
        }
    }
    // Moves the list out while the hash keeps its entries, so a value added again afterwards would
    // count as a repeat and be lost. Call it once, after the last `add`.
    QList<int> take() { return std::move(m_values); }

private:
    QSet<int> m_seen;
    QList<int> m_values;
};

// With `snap`, the nearest candidate to `v` (recorded as a guide) or else the grid; without, `v`
// rounded. Limits come afterwards.
double snapEdge(double v, bool snap, const QList<int> &candidates, double threshold, QList<int> &guides)
{
    if (!snap)
        return std::round(v);
    // The guide is recorded before any limit applies, so it is provisional: `snapResize` may still
    // push the edge off this line and then has to drop the guide.
    if (const auto n = nearestSnap({v}, candidates, threshold)) {
        guides.append(n->candidate);
        return n->candidate;
    }
    return snap10(v);
}

// The guides that lie within 1 of the box's start, centre or end on one axis.
QList<int> guidesTouching(const QList<int> &guides, qint64 start, qint64 size)
{
    QList<int> kept;
    for (int c : guides) {
        // The centre is taken with a real half, and the tolerance of 1 absorbs rounding. A box 301
        // wide whose centre snaps to 1250 starts at 1099.5, rounded to 1100; its centre is then
        // 1250.5, and the guide at 1250 is still kept.
        if (std::abs(c - start) <= 1 || std::abs(c - (start + size / 2.0)) <= 1 || std::abs(c - (start + size)) <= 1)
            kept.append(c);
    }
    return kept;
}

} // namespace

// ---- Boxes and moves ------------------------------------------------------------------------

RmBox RmBox::of(const RichMenuArea &a) { return RmBox{a.x, a.y, a.x + a.w, a.y + a.h}; }

RmBox RmBox::unionOf(const QList<RichMenuArea> &areas)
{
    RmBox box{kBoxStart, kBoxStart, -kBoxStart, -kBoxStart};
    for (const RichMenuArea &a : areas) {
        box.left = std::min(box.left, a.x);
        box.top = std::min(box.top, a.y);
        box.right = std::max(box.right, a.x + a.w);
        box.bottom = std::max(box.bottom, a.y + a.h);
    }
    return box;
}

QList<int> areasInBox(const QList<RichMenuArea> &areas, const RmBox &box)
{
    QList<int> hit;
    for (int i = 0; i < int(areas.size()); ++i) {
        const RichMenuArea &a = areas.at(i);
        // Strict comparisons on half-open spans: an area covering 0 to 100 misses a box that
        // starts at 100, because 100 < 100 fails.
        if (a.x < box.right && box.left < a.x + a.w && a.y < box.bottom && box.top < a.y + a.h)
            hit.append(i);
    }
    return hit;
}

QList<RichMenuArea> moveAreasBy(const QList<RichMenuArea> &areas, const QList<int> &indices, int dx, int dy,
                                int height)
{
    const QList<int> kept = validIndices(areas, indices);
    if (kept.isEmpty())
        return areas;
    QList<RichMenuArea> moved;
    for (int i : kept)
        moved.append(areas.at(i));
    const RmBox box = RmBox::unionOf(moved);
    // The offset is limited for the whole group rather than for each area, which is what keeps
    // their spacing. For a union from 100 to 400, a dx of −150 becomes −100, and a dx of 2200
    // becomes 2500 − 400 = 2100.
    const qint64 ox = dx < -box.left ? -box.left : std::min<qint64>(dx, kRichMenuWidth - box.right);
    const qint64 oy = dy < -box.top ? -box.top : std::min<qint64>(dy, height - box.bottom);
    if (ox == 0 && oy == 0)
        return areas;
    QList<RichMenuArea> result = areas;
    // Positions come from `areas`, not from `result`, so an index given twice still moves its area
    // only once.
    for (int i : kept) {
        const RichMenuArea &a = areas.at(i);
        result[i] = a.copyWith({.x = toInt(a.x + ox), .y = toInt(a.y + oy)});
    }
    return result;
}

// ---- Snapping -------------------------------------------------------------------------------

SnapCandidates snapCandidates(const QList<RichMenuArea> &others, int height)
{
    OrderedSet xs(3 * others.size() + 3);
    OrderedSet ys(3 * others.size() + 3);
    // The image's own lines go in first, and since `nearestSnap` keeps the earlier candidate on a
    // tie, they win over an equally distant line of another area.
    for (int v : {0, kRichMenuWidth, kRichMenuWidth / 2})
        xs.add(v);
    for (int v : {0, height, height / 2})
        ys.add(v);
    // `others` must leave out the areas being dragged or resized; otherwise their own starting
    // edges would be candidates and hold them in place.
    for (const RichMenuArea &a : others) {
        xs.add(a.x);
        xs.add(a.x + a.w);
        xs.add(a.x + a.w / 2);
        ys.add(a.y);
        ys.add(a.y + a.h);
        ys.add(a.y + a.h / 2);
    }
    return SnapCandidates{xs.take(), ys.take()};
}

std::optional<NearestSnap> nearestSnap(const QList<double> &edges, const QList<int> &candidates, double threshold)
{
    std::optional<NearestSnap> best;
    for (double e : edges) {
        for (int c : candidates) {
            const double d = c - e;
            // The strict `<` is what lets the first find stand on a tie: for an edge at 105 and
            // candidates 100 and 110, both 5 away, 100 is kept. A NaN edge fails the threshold
            // test and never snaps.
            if (std::abs(d) <= threshold && (!best || std::abs(d) < std::abs(best->offset)))
                best = NearestSnap{d, c};
        }
    }
    return best;
}

SnapResult snapMove(const RmBox &box, int height, const QList<RichMenuArea> &others, bool snap, double dx,
                    double dy, double threshold)
{
    const qint64 w = box.width();
    const qint64 h = box.height();
    double nx = box.left + dx;
    double ny = box.top + dy;
    QList<int> guideXs;
    QList<int> guideYs;
    if (snap) {
        const SnapCandidates c = snapCandidates(others, height);
        // One match is chosen among the three edges and its offset shifts the whole box, so the
        // size never changes. With left 1047, width 200 and only the image's lines near, the right
        // edge at 1247 is 3 short of 1250, and the left becomes 1050.
        if (const auto n = nearestSnap({nx, nx + w / 2.0, nx + w}, c.xs, threshold)) {
            guideXs.append(n->candidate);
            nx += n->offset;
        } else {
            nx = snap10(nx);
        }
        if (const auto n = nearestSnap({ny, ny + h / 2.0, ny + h}, c.ys, threshold)) {
            guideYs.append(n->candidate);
            ny += n->offset;
        } else {
            ny = snap10(ny);
        }
    }
    // Limiting comes after snapping so that a candidate or grid line cannot carry the box over a
    // border. A box 200 wide may start anywhere from 0 to 2300.
    const qint64 x = limitRounded(nx, 0, kRichMenuWidth - w);
    const qint64 y = limitRounded(ny, 0, height - h);
    // The offsets count from `box` as it was passed in, so they must be applied to the areas that
    // box was taken from. Guides are tested against the final position, after rounding and
    // limiting.
    return SnapResult{toInt(x - box.left), toInt(y - box.top), guidesTouching(guideXs, x, w),
                      guidesTouching(guideYs, y, h)};
}

ResizeResult snapResize(const RichMenuArea &area, RmEdges edges, int height, const QList<RichMenuArea> &others,
                        double dx, double dy, double threshold, bool snap)
{
    // Without `snap` the candidates stay empty and `snapEdge` records nothing, so both guide lists
    // come back empty.
    const SnapCandidates c = snap ? snapCandidates(others, height) : SnapCandidates{};
    QList<int> guideXs;
    QList<int> guideYs;
    qint64 left = area.x;
    qint64 right = qint64(area.x) + area.w;
    qint64 top = area.y;
    qint64 bottom = qint64(area.y) + area.h;
    // The minimum size first, the picture's bounds after it: where both cannot hold (a small area
    // against a border), the area stays inside the picture.
    if (edges.left)
        left = limit(limitRounded(snapEdge(left + dx, snap, c.xs, threshold, guideXs), kFarOut, right - kMinAreaSize),
                     0, kRichMenuWidth);
    // Measured against `left` as the step above leaves it, so the two steps must keep their order
    // when both edges are set. With left 100, right 300, no snapping and dx −180, the edge would
    // land on 120 and is raised to 150.
    if (edges.right)
        right = limit(limitRounded(snapEdge(right + dx, snap, c.xs, threshold, guideXs), left + kMinAreaSize, -kFarOut),
                      0, kRichMenuWidth);
    if (edges.top)
        top = limit(limitRounded(snapEdge(top + dy, snap, c.ys, threshold, guideYs), kFarOut, bottom - kMinAreaSize), 0,
                    height);
    if (edges.bottom)
        bottom = limit(limitRounded(snapEdge(bottom + dy, snap, c.ys, threshold, guideYs), top + kMinAreaSize, -kFarOut),
                       0, height);

    ResizeResult result{
        area.copyWith({.x = toInt(left), .y = toInt(top), .w = toInt(right - left), .h = toInt(bottom - top)}), {}, {}};
    // A left edge that snapped to 270 with the right edge at 300 was limited to 250, so its guide
    // at 270 is dropped here. Exact equality is enough, unlike in `guidesTouching`: only edges
    // snap in a resize, not centres, so no half pixels arise.
    for (int g : guideXs) {
        if (g == left || g == right)
            result.guideXs.append(g);
    }
    for (int g : guideYs) {
        if (g == top || g == bottom)
            result.guideYs.append(g);
    }
    return result;
}

// ---- Layout commands ------------------------------------------------------------------------

QList<RichMenuArea> deleteAreas(const QList<RichMenuArea> &areas, const QList<int> &indices)
{
    const QList<int> valid = validIndices(areas, indices);
    if (valid.isEmpty())
        return areas;
    // The set collapses repeated indices, which makes its size the true number of removed areas
    // and the subtraction in `reserve` exact.
    const QSet<int> gone(valid.cbegin(), valid.cend());
    QList<RichMenuArea> kept;
    kept.reserve(areas.size() - gone.size());
    for (int i = 0; i < int(areas.size()); ++i) {
        if (!gone.contains(i))
            kept.append(areas.at(i));
    }
    return kept;
}

AreaChange duplicateAreas(const QList<RichMenuArea> &areas, const QList<int> &indices, int height)
{
    AreaChange edit{areas, {}};
    for (int i : indices) {
        // The cap is checked against the growing list, not the original one. With 18 areas, a
        // limit of 20 and three valid indices, the first two are copied to positions 18 and 19 and
        // the third is skipped.
        if (!inRange(areas, i) || edit.areas.size() >= kRichMenuMaxAreas)
            continue;
        const RichMenuArea &a = areas.at(i);
        // At a border the shift shrinks, down to nothing: an area at x 2300 with width 200 would
        // go to 2340 but is held at 2300, so its copy differs only in y, if at all.
        edit.areas.append(a.copyWith({.x = int(limit(a.x + 40, 0, kRichMenuWidth - a.w)),
                                      .y = int(limit(a.y + 40, 0, height - a.h))}));
        edit.newIndices.append(int(edit.areas.size()) - 1);
    }
    return edit;
}

QList<RichMenuArea> alignAreas(const QList<RichMenuArea> &areas, const QList<int> &indices, RmAlign align,
                               int height, bool toCanvas)
{
    const QList<int> valid = validIndices(areas, indices);
    if (valid.isEmpty())
        return areas;
    // A single area has nothing else to align to, so it uses the image even when `toCanvas` is
    // false.
    const bool toImage = toCanvas || valid.size() == 1;
    const int anchor = toImage ? -1 : valid.first(); // -1: no anchor
    const RmBox ref = toImage ? RmBox{0, 0, kRichMenuWidth, height} : RmBox::of(areas.at(valid.first()));

    QList<RichMenuArea> result = areas;
    for (int i : valid) {
        // The anchor is skipped rather than aligned to itself because the limits below would move
        // it if it reached outside the image. Valid indices are never negative, so −1 matches
        // none.
        if (i == anchor)
            continue;
        const RichMenuArea &a = areas.at(i);
        // 64 bits: the anchor's edge less a negative size read from a reply need not fit an int.
        qint64 x = a.x;
        qint64 y = a.y;
        // Each case sets one axis only, but both pass through the limits afterwards, so aligning
        // to the left can also pull in an area that sticks out at the bottom.
        switch (align) {
        case RmAlign::Left: x = ref.left; break;
        // An odd difference is rounded away from zero: an area 301 wide in a reference 1000 wide
        // is offset by 699 ÷ 2 = 349.5, which becomes 350.
        case RmAlign::HCenter: x = ref.left + std::llround(double(ref.width() - a.w) / 2.0); break;
        case RmAlign::Right: x = qint64(ref.right) - a.w; break;
        case RmAlign::Top: y = ref.top; break;
        case RmAlign::VMiddle: y = ref.top + std::llround(double(ref.height() - a.h) / 2.0); break;
        case RmAlign::Bottom: y = qint64(ref.bottom) - a.h; break;
        }
        // Both fit: at least 0, at most the image less a size of at least −2^30.
        result[i] = a.copyWith({.x = int(limit(x, 0, qint64(kRichMenuWidth) - a.w)), .y = int(limit(y, 0, qint64(height) - a.h))});
    }
    return result;
}

QList<RichMenuArea> distributeAreas(const QList<RichMenuArea> &areas, const QList<int> &indices, bool horizontal)
{
    const QList<int> valid = validIndices(areas, indices);
    // A repeated index would add its size twice and claim a gap of its own, which would spoil the
    // spacing; it must also not count towards the minimum of three.
    OrderedSet distinct(valid.size());
    for (int i : valid)
        distinct.add(i);
    QList<int> order = distinct.take();
    if (order.size() < 3)
        return areas;
    const auto start = [&areas, horizontal](int i) { return horizontal ? areas.at(i).x : areas.at(i).y; };
    const auto size = [&areas, horizontal](int i) { return horizontal ? areas.at(i).w : areas.at(i).h; };
    std::sort(order.begin(), order.end(), [&start](int a, int b) { return start(a) != start(b) ? start(a) < start(b) : a < b; });

    // 64-bit sums: the free space of many large areas need not fit an int on the way.
    qint64 sizes = 0;
    for (int i : order)
        sizes += size(i);
    // The span from the first start to the last area's end, less all sizes. Areas at 0 (100 wide),
    // 300 (200 wide) and 900 (100 wide) leave 1000 − 400 = 600, so two gaps of 300 and starts of
    // 0, 400 and 900. It is negative when the areas overlap too much to fit, which is why the
    // signed split is used.
    const qint64 free = qint64(start(order.last())) + size(order.last()) - start(order.first()) - sizes;
    const QList<int> gaps = splitEvenSigned(int(std::clamp<qint64>(free, INT_MIN, INT_MAX)), int(order.size()) - 1);

    QList<RichMenuArea> result = areas;
    qint64 pos = start(order.first());
    for (qsizetype k = 0; k < order.size(); ++k) {
        const int i = order.at(k);
        const RichMenuArea &a = areas.at(i);
        result[i] = horizontal ? a.copyWith({.x = int(pos)}) : a.copyWith({.y = int(pos)});
        // There is one gap fewer than areas, so the last area has none after it and the lookup
        // must be guarded.
        pos += size(i) + (k < gaps.size() ? gaps.at(k) : 0);
    }
    return result;
}

std::optional<QList<RichMenuArea>> splitArea(const RichMenuArea &area, int count, bool sideBySide, int firstNumber)
{
    // Handled before the division below, which a count of 0 would break. The area is returned even
    // when it is itself under the minimum size.
    if (count < 2)
        return QList<RichMenuArea>{area};
    // An extent of 900 cut into 18 gives exactly 50 each and passes; cut into 20 it gives 45 and
    // there is no result.
    const int total = sideBySide ? area.w : area.h;
    // The smallest tile is total ÷ count: too small means none, before any list is made.
    if (total / count < kMinAreaSize)
        return std::nullopt;
    const QList<int> sizes = splitEven(total, count);
    QList<RichMenuArea> tiles;
    tiles.reserve(count);
    int pos = sideBySide ? area.x : area.y;
    for (int k = 0; k < count; ++k) {
        // Starts from a full copy, so the position and size across the cut, and the first tile's
        // action, carry over untouched.
        RichMenuArea tile = area;
        if (sideBySide) {
            tile.x = pos;
            tile.w = sizes.at(k);
        } else {
            tile.y = pos;
            tile.h = sizes.at(k);
        }
        if (k > 0)
            tile.action = defaultActionFor(firstNumber + k - 1);
        tiles.append(tile);
        // Advancing by each tile's own size, not by an average, makes the tiles meet without gap
        // or overlap when their sizes differ by a pixel.
        pos += sizes.at(k);
    }
    return tiles;
}

std::optional<AreaChange> splitAreaAt(const QList<RichMenuArea> &areas, int index, int count, bool horizontal)
{
    // One area is replaced by `count` tiles, a net gain of count − 1: with a limit of 20, a page
    // of 18 can split one area into 3 but not into 4. The sum is in 64 bits so that a huge count
    // cannot overflow past the check.
    if (!inRange(areas, index) || qint64(areas.size()) + count - 1 > kRichMenuMaxAreas)
        return std::nullopt;
    const auto parts = splitArea(areas.at(index), count, horizontal, int(areas.size()) + 1);
    if (!parts)
        return std::nullopt;
    AreaChange edit{areas.mid(0, index) + *parts + areas.mid(index + 1), {}};
    // Uses the number of tiles actually returned, not `count`, since a count below 2 still gives
    // one tile. Areas after `index` move up, so indices held from before the split no longer fit
    // them.
    for (int k = 0; k < int(parts->size()); ++k)
        edit.newIndices.append(index + k);
    return edit;
}

// ---- Grid generator -------------------------------------------------------------------------

namespace {

// Qt returns the source text itself when it has no translation, so each text passed in must be
// readable as the message and keep its numbered placeholders.
QString gridText(const char *text) { return QCoreApplication::translate("RichMenuGrid", text); }

// "第 n 列" / "第 n 欄" (the 1-based track number) for the start of a track's message.
QString trackName(int index, const QString &unit) { return gridText("第 %1 %2").arg(index + 1).arg(unit); }

// The sizes, or the message for the first track under the minimum.
TrackResult checkMin(QList<int> sizes, const QString &unit)
{
    // Typed pixel sizes from 1 to 49 pass the parsing in `resolvePixels` and are refused only
    // here, as are ratios whose share comes out too small.
    for (int i = 0; i < int(sizes.size()); ++i) {
        if (sizes.at(i) < kRichMenuMinTrack)
            return TrackResult::ofError(trackName(i, unit)
                                        + gridText("只有 %1px，至少要 %2 px").arg(sizes.at(i)).arg(kRichMenuMinTrack));
    }
    return TrackResult::ofSizes(std::move(sizes));
}

// Sums of six 64-bit entries may pass the 64-bit range: they are kept in 128 bits and written out
// by hand.
__extension__ typedef __int128 WideSum;

QString wideText(WideSum v)
{
    if (v == 0)
        return u"0"_s;
    const bool negative = v < 0;
    QString digits;
    while (v != 0) {
        // The remainder takes the sign of the dividend, so for −37 the digits arrive as −7 and −3
        // and are negated one by one. The value itself is never negated, which would overflow for
        // the lowest one.
        const int d = int(v % 10);
        digits.prepend(QChar(u'0' + (negative ? -d : d)));
        v /= 10;
    }
    return negative ? u'-' + digits : digits;
}

TrackResult resolvePixels(const QStringList &inputs, int extent, const QString &unit)
{
    QList<std::optional<qint64>> given;
    WideSum sum = 0;
    int automatic = 0;
    for (int i = 0; i < int(inputs.size()); ++i) {
        // Trimmed again after the unit is cut off, so " 120 PX " is read as 120. A text of just
        // "px" ends up empty and counts as automatic.
        QString text = inputs.at(i).trimmed();
        if (text.endsWith(u"px"_s, Qt::CaseInsensitive))
            text = text.chopped(2).trimmed();
        if (text.isEmpty()) {
            given.append(std::nullopt);
            ++automatic;
            continue;
        }
        bool ok = false;
        const qint64 v = text.toLongLong(&ok, 10);
        // Text that is no whole number, such as 12.5, and numbers beyond 64 bits both clear `ok`;
        // zero and negative numbers parse and are caught by the second test.
        if (!ok || v < 1)
            return TrackResult::ofError(trackName(i, unit) + gridText("請輸入正整數像素"));
        given.append(v);
        sum += v;
    }
    if (automatic == 0) {
        if (sum != extent)
            return TrackResult::ofError(
                gridText("像素總和是 %1，需要剛好等於 %2（或留一格空白自動補齊）").arg(wideText(sum)).arg(extent));
        QList<int> sizes;
        for (const auto &v : std::as_const(given))
            sizes.append(int(*v)); // each at most the extent, which the sum equals
        return checkMin(sizes, unit);
    }
    // May be negative when the typed sizes exceed the extent; the test below refuses that too. For
    // an extent of 1000 with 400 typed and two blanks, 600 is left and each blank gets 300; with
    // 950 typed, 50 is less than the 100 needed.
    const WideSum left = WideSum(extent) - sum;
    if (left < WideSum(automatic) * kRichMenuMinTrack)
        return TrackResult::ofError(gridText("像素總和 %1 太大，剩下的空間不夠分給 %2 個自動%3（總寬高 %4）")
                                        .arg(wideText(sum))
                                        .arg(automatic)
                                        .arg(unit)
                                        .arg(extent));
    const QList<int> shares = splitEven(int(left), automatic); // left lies within 0..extent
    QList<int> sizes;
    int next = 0;
    // The shares go to the blank tracks in order; `next` advances only on a blank, so typed sizes
    // keep their places.
    for (const auto &v : std::as_const(given))
        sizes.append(v ? int(*v) : shares.at(next++));
    return checkMin(sizes, unit);
}

TrackResult resolveRatios(const QStringList &inputs, int extent, const QString &unit)
{
    QList<double> ratios;
    double sum = 0;
    for (int i = 0; i < int(inputs.size()); ++i) {
        const QString text = inputs.at(i).trimmed();
        double r = 1;
        if (!text.isEmpty()) {
            bool ok = false;
            r = text.toDouble(&ok);
            if (!ok || !std::isfinite(r) || !(r > 0))
                return TrackResult::ofError(trackName(i, unit) + gridText("的比例請輸入正數"));
        }
        // A ratio so large that the sum or the track's share is no longer a number is refused
        // like any other unusable ratio.
        sum += r;
        if (!std::isfinite(sum) || !std::isfinite(double(extent) * r))
            return TrackResult::ofError(trackName(i, unit) + gridText("的比例請輸入正數"));
        ratios.append(r);
    }
    // Valid ratios can still fail the minimum: 1 and 30 over 1000 pixels give 32 and 968, and the
    // first track is refused.
    return checkMin(distributeByRatio(extent, ratios), unit);
}

} // namespace

TrackResult resolveTrackSizes(const QStringList &inputs, int extent, bool pixels, const QString &unit)
{
    return pixels ? resolvePixels(inputs, extent, unit) : resolveRatios(inputs, extent, unit);
}

QList<int> distributeByRatio(int extent, const QList<double> &ratios)
{
    const int n = int(ratios.size());
    double sum = 0;
    for (double r : ratios)
        sum += r;
    // Past this point the sum is a usable divisor and `n` is at least 1, which the `% n` in the
    // loops below depends on.
    if (n == 0 || !std::isfinite(sum) || !(sum > 0))
        return splitEven(extent, n);

    QList<int> sizes(n, 0);
    QList<double> fractions(n, 0);
    qint64 used = 0;
    for (int i = 0; i < n; ++i) {
        // For an extent of 100 and ratios 1, 2 and 3 the exact shares are 16.67, 33.33 and 50. The
        // whole parts add up to 99, and the missing pixel goes to the largest fraction, giving 17,
        // 33 and 50.
        const double exact = double(extent) * ratios.at(i) / sum;
        // A share outside the extent (a ratio that is no number, or below 0) counts as nothing.
        const double whole = std::isfinite(exact) ? std::clamp(std::floor(exact), -double(std::abs(qint64(extent))),
                                                               double(std::abs(qint64(extent))))
                                                  : 0.0;
        sizes[i] = int(whole);
        fractions[i] = std::isfinite(exact) ? exact - whole : 0.0;
        used += sizes.at(i);
    }
    QList<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // The sort must be stable: with equal ratios the fractions tie, and track order then decides
    // that the earlier tracks get the extra pixels.
    std::stable_sort(order.begin(), order.end(), [&fractions](int a, int b) { return fractions.at(a) > fractions.at(b); });

    // Exact shares leave fewer pixels than tracks; rounding in the floating point may leave one
    // more or one less, so the loop goes round the order as often as it takes.
    qint64 left = qint64(extent) - used;
    for (int k = 0; left > 0; k = (k + 1) % n, --left)
        ++sizes[order.at(k)];
    // Surplus pixels are taken back from the smallest fraction upwards, the reverse of the loop
    // above. Adding n − 1 instead of subtracting 1 keeps the index from going negative.
    for (int k = n - 1; left < 0; k = (k + n - 1) % n, ++left)
        --sizes[order.at(k)];
    return sizes;
}

QList<RichMenuArea> gridAreas(const RmBox &bounds, const QList<int> &columnWidths, const QList<RichMenuAction> &carried,
                              const QList<int> &rowHeights, int nextNumber)
{
    QList<RichMenuArea> cells;
    cells.reserve(rowHeights.size() * columnWidths.size());
    int y = bounds.top;
    for (int h : rowHeights) {
        int x = bounds.left;
        for (int w : columnWidths) {
            // The number of cells made so far doubles as the running cell number across rows. With
            // one carried action and `nextNumber` 4, cell 0 takes the carried action and cells 1
            // and 2 get numbers 4 and 5; carried actions beyond the last cell are dropped.
            const int c = int(cells.size());
            const RichMenuAction action =
                c < carried.size() ? carried.at(c) : defaultActionFor(nextNumber + c - int(carried.size()));
            cells.append(RichMenuArea{x, y, w, h, action});
            x += w;
        }
        y += h;
    }
    return cells;
}

QList<RichMenuAction> actionsInReadingOrder(const QList<RichMenuArea> &areas)
{
    QList<RichMenuArea> sorted = areas;
    // Rows are told apart by exact y, with no tolerance: an area at y 1 comes after every area at
    // y 0, even when it lies further left.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RichMenuArea &a, const RichMenuArea &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    QList<RichMenuAction> actions;
    actions.reserve(sorted.size());
    for (const RichMenuArea &a : std::as_const(sorted))
        actions.append(a.action);
    return actions;
}

bool richMenuGridHasSelected(const QList<RichMenuArea> &areas, std::optional<int> selected)
{
    return selected && inRange(areas, *selected);
}

RmGridSetup richMenuGridStart(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected)
{
    RmGridSetup setup;
    setup.rows = size == u"small"_s ? 1 : 2;
    setup.columns = 3;
    setup.scope = richMenuGridHasSelected(areas, selected) ? RmGridScope::insideSelected : RmGridScope::replaceAll;
    return setup;
}

RmBox richMenuGridBounds(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected,
                         RmGridScope scope)
{
    if (scope == RmGridScope::insideSelected && richMenuGridHasSelected(areas, selected))
        return RmBox::of(areas.at(*selected));
    return RmBox{0, 0, kRichMenuWidth, richMenuHeight(size)};
}

RmGridOutcome computeRichMenuGrid(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected,
                                  const RmGridSetup &setup)
{
    RmGridOutcome out;
    out.bounds = richMenuGridBounds(size, areas, selected, setup.scope);
    QList<RichMenuAction> carried;
    switch (setup.scope) {
    case RmGridScope::replaceAll:
        if (setup.keepActions)
            carried = actionsInReadingOrder(areas);
        break;
    // `carried` stays empty here, so `keepActions` has no effect and every cell gets a default
    // action.
    case RmGridScope::add:
        out.staying = areas;
        break;
    case RmGridScope::insideSelected:
        // The selected area drops out and its cells are appended after the others, not at its old
        // index. With no valid `selected` every area stays and the bounds fall back to the page,
        // which gives the same outcome as `add`.
        for (int i = 0; i < int(areas.size()); ++i) {
            if (!selected || i != *selected)
                out.staying.append(areas.at(i));
        }
        if (setup.keepActions && richMenuGridHasSelected(areas, selected))
            carried = {areas.at(*selected).action};
        break;
    }

    // The texts of a direction while its box is ticked, else blanks resolved as equal ratios.
    const auto inputs = [](int count, bool custom, const QStringList &texts) {
        QStringList list;
        // `value` gives an empty string past the end of the list, so fewer texts than tracks is
        // fine: the rest count as blank.
        for (int i = 0; i < count; ++i)
            list.append(custom ? texts.value(i) : QString());
        return list;
    };
    // A count of 0 or less becomes one track, so the resolvers never get an empty list. The upper
    // bound also backs the six-entry sums in `resolvePixels`.
    const int rows = std::clamp(setup.rows, 1, RmGridSetup::kMaxTracks);
    const int columns = std::clamp(setup.columns, 1, RmGridSetup::kMaxTracks);
    // The bounds are the page or one area's box: their sizes are an area's own and fit an int.
    const TrackResult heights = resolveTrackSizes(inputs(rows, setup.customRows, setup.rowInputs), int(out.bounds.height()),
                                                  setup.pixels && setup.customRows, gridText("列"));
    if (!heights.ok()) {
        out.error = *heights.error;
        return out;
    }
    const TrackResult widths =
        resolveTrackSizes(inputs(columns, setup.customColumns, setup.columnInputs), int(out.bounds.width()),
                          setup.pixels && setup.customColumns, gridText("欄"));
    if (!widths.ok()) {
        out.error = *widths.error;
        return out;
    }

    const int kept = int(out.staying.size());
    const QList<RichMenuArea> cells = gridAreas(out.bounds, widths.sizes, carried, heights.sizes, kept + 1);
    const int total = kept + int(cells.size());
    // Two directions of six tracks could ask for 36 cells, so the limit has to be checked on the
    // total: 12 staying areas and a 3 × 3 grid make 21, which a limit of 20 refuses. `result` then
    // stays unset.
    if (total > kRichMenuMaxAreas) {
        out.error = gridText("會有 %1 個區塊，超過 LINE 上限 %2 個，請減少列數或欄數").arg(total).arg(kRichMenuMaxAreas);
        return out;
    }
    RichMenuGridResult result{out.staying + cells, {}};
    for (int i = kept; i < total; ++i)
        result.newIndices.append(i);
    out.result = std::move(result);
    return out;
}

} // namespace tovalia

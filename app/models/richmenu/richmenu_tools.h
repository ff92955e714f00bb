// The geometry of the rich-menu area editor: the integer box around areas, snapping while areas are
// dragged or resized, and the layout commands (delete, duplicate, align, distribute, split).
//
// Every function is pure: it takes the page's areas and returns new values, never changes its
// inputs and never fails. Positions are integer pixels of the page image, 2500 wide and `height`
// high; reals come only from the pointer. "Rounded" is to the nearest integer, halves away from
// zero. A function that has nothing to do returns the very list it was given (it stays shared with
// the input), which the page's commit takes as "no change".
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QList>
#include <optional>

namespace tovalia {

// An integer box; `right` and `bottom` are exclusive (x + w and y + h of the outermost areas).
struct RmBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }

    // (x, y, x + w, y + h).
    static RmBox of(const RichMenuArea &area);
    // The smallest box holding all the areas. Its running values start at 2^30 and −2^30, so no
    // area at all gives exactly that inverted box; callers pass at least one.
    static RmBox unionOf(const QList<RichMenuArea> &areas);

    friend bool operator==(const RmBox &, const RmBox &) = default;
};

// Where a dragged group of areas ends up: the offset to apply and the guide lines to draw (at most
// one each way).
struct SnapResult {
    int dx = 0;
    int dy = 0;
    QList<int> guideXs;
    QList<int> guideYs;

    friend bool operator==(const SnapResult &, const SnapResult &) = default;
};

// A resized area and the guide lines to draw.
struct ResizeResult {
    RichMenuArea area;
    QList<int> guideXs;
    QList<int> guideYs;

    friend bool operator==(const ResizeResult &, const ResizeResult &) = default;
};

// The edges a resize handle moves; a corner moves two.
struct RmEdges {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
};

// The lines an edge may snap to, without repeats, first occurrence first.
struct SnapCandidates {
    QList<int> xs;
    QList<int> ys;

    friend bool operator==(const SnapCandidates &, const SnapCandidates &) = default;
};

// The candidate nearest to one of the edges, and the offset that moves that edge onto it.
struct NearestSnap {
    double offset = 0;
    int candidate = 0;

    friend bool operator==(const NearestSnap &, const NearestSnap &) = default;
};

// ---- Boxes and moves ------------------------------------------------------------------------

// Indices, ascending, of the areas that overlap the box by more than a line on both axes; an area
// that only touches an edge is not hit (rubber-band selection).
QList<int> areasInBox(const QList<RichMenuArea> &areas, const RmBox &box);

// The page's areas with the indexed ones (out-of-range indices ignored) moved together by one
// offset, cut down so that their union stays inside the image; their layout among themselves never
// changes. The very same list when no index is valid or the offset comes to (0, 0).
QList<RichMenuArea> moveAreasBy(const QList<RichMenuArea> &areas, const QList<int> &indices, int dx, int dy,
                                int height);

// ---- Snapping -------------------------------------------------------------------------------

// x: 0, 2500, 1250, then x, x + w and x + w ÷ 2 of every other area; y: 0, height, height ÷ 2,
// then y, y + h and y + h ÷ 2 (÷ truncating).
SnapCandidates snapCandidates(const QList<RichMenuArea> &others, int height);

// The candidate closest to any edge within `threshold` (a distance equal to it still counts); on a
// tie the earlier edge, then the earlier candidate wins. None when nothing is that close.
std::optional<NearestSnap> nearestSnap(const QList<double> &edges, const QList<int> &candidates, double threshold);

// A group whose union is `box`, dragged by (dx, dy) among `others`: with `snap`, its left, centre
// or right edge (top, middle, bottom) is pulled onto the nearest candidate, or onto the 10-pixel
// grid when none is near; it then stays inside the image, and a guide the border moved away from
// is dropped. Without `snap`, the rounded offset within the image and no guides.
SnapResult snapMove(const RmBox &box, int height, const QList<RichMenuArea> &others, bool snap, double dx,
                    double dy, double threshold);

// `area` with the chosen edges dragged by (dx, dy), handled left, right, top, bottom: each pulled
// onto a candidate or the grid with `snap`, rounded without; the area keeps at least 50 × 50 and
// stays inside the image. Guides are kept only where they equal a final edge.
ResizeResult snapResize(const RichMenuArea &area, RmEdges edges, int height, const QList<RichMenuArea> &others,
                        double dx, double dy, double threshold, bool snap);

// ---- Layout commands ------------------------------------------------------------------------

// Areas in a new order or number, and the indices to select afterwards.
struct AreaChange {
    QList<RichMenuArea> areas;
    QList<int> newIndices;

    friend bool operator==(const AreaChange &, const AreaChange &) = default;
};

// The kinds of alignment; the first three act on x, the others on y.
enum class RmAlign { Left, HCenter, Right, Top, VMiddle, Bottom };

// The areas not indexed, in their order (the list itself when no index is valid).
QList<RichMenuArea> deleteAreas(const QList<RichMenuArea> &areas, const QList<int> &indices);

// Appends, in the order of `indices`, a copy of each indexed area 40 right and 40 down (kept
// inside the image) while the page holds fewer than 20 areas; an index given twice is copied twice.
AreaChange duplicateAreas(const QList<RichMenuArea> &areas, const QList<int> &indices, int height);

// Aligns the indexed areas to the whole image (with `toCanvas`, or when one index is given) or
// else to the first one, the anchor, which stays where it is. Results stay inside the image.
QList<RichMenuArea> alignAreas(const QList<RichMenuArea> &areas, const QList<int> &indices, RmAlign align,
                               int height, bool toCanvas);

// Spaces three or more distinct areas evenly along one axis (`horizontal`: x): ordered by their
// start (ties by index), the first keeps its place, the last its start, and the gaps between
// differ by at most one pixel, the earlier ones larger. Fewer than three: the list itself.
QList<RichMenuArea> distributeAreas(const QList<RichMenuArea> &areas, const QList<int> &indices, bool horizontal);

// `area` cut into `count` equal tiles from its left edge (`sideBySide`) or its top edge (sizes from
// `splitEven`); none when a tile would be under 50 pixels. The first tile keeps the area's action;
// tile k ≥ 1 gets `defaultActionFor`(firstNumber + k − 1). A count below 2 gives the area alone.
std::optional<QList<RichMenuArea>> splitArea(const RichMenuArea &area, int count, bool sideBySide, int firstNumber);

// The area at `index` replaced in place by its `splitArea` tiles, numbered on from the page's
// areas, and the tiles' indices; none when the index is out of range, the page would hold more
// than 20 areas, or a tile would be too small.
std::optional<AreaChange> splitAreaAt(const QList<RichMenuArea> &areas, int index, int count, bool horizontal);

} // namespace tovalia

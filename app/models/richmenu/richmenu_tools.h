// The geometry of the rich-menu area editor: the integer box around areas, snapping while areas are
// dragged or resized, the layout commands (delete, duplicate, align, distribute, split) and the
// grid generator's arithmetic (track sizes, cells, the generator's whole result).
//
// Every function is pure: it takes the page's areas and returns new values, never changes its
// inputs and never fails. Positions are integer pixels of the page image, 2500 wide and `height`
// high; reals come only from the pointer. "Rounded" is to the nearest integer, halves away from
// zero. A function that has nothing to do returns the very list it was given (it stays shared with
// the input), which the page's commit takes as "no change".
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace tovalia {

// An integer box; `right` and `bottom` are exclusive (x + w and y + h of the outermost areas).
struct RmBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // 64 bits: an edge is a coordinate plus a size, and their difference needs a third term.
    qint64 width() const { return qint64(right) - left; }
    qint64 height() const { return qint64(bottom) - top; }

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

// ---- Grid generator -------------------------------------------------------------------------

// The smallest row or column of a generated grid, in pixels.
inline constexpr int kRichMenuMinTrack = 50;

// One direction of a grid resolved: a size per track, in track order, summing exactly to the
// extent; or the message that says why the inputs cannot give one.
struct TrackResult {
    QList<int> sizes;
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }

    static TrackResult ofSizes(QList<int> sizes) { return TrackResult{std::move(sizes), std::nullopt}; }
    static TrackResult ofError(QString message) { return TrackResult{{}, std::move(message)}; }

    friend bool operator==(const TrackResult &, const TrackResult &) = default;
};

// What the grid generator hands back: the page's complete new list of areas (those that stay, in
// their order, then the generated cells) and the ascending indices of the generated cells.
struct RichMenuGridResult {
    QList<RichMenuArea> areas;
    QList<int> newIndices;

    friend bool operator==(const RichMenuGridResult &, const RichMenuGridResult &) = default;
};

// The sizes of `inputs.size()` tracks filling `extent`; `unit` ("列" or "欄") names a track in
// messages. Pixel mode: each text, trimmed and without a trailing "px" (any case), is blank
// (automatic: the pixels left are split evenly over the automatic tracks, at least 50 each) or a
// base-10 integer of at least 1; the given sizes must then sum to the extent exactly when no track
// is automatic. Ratio mode: each text is blank (1) or a finite number above 0, and the extent is
// shared by `distributeByRatio`. Every track ends at least 50 pixels; the first track that breaks a
// rule names the message.
TrackResult resolveTrackSizes(const QStringList &inputs, int extent, bool pixels, const QString &unit);

// `extent` shared in proportion to `ratios` by the largest remainder: each track takes the whole
// part of extent × ratio ÷ sum, and the pixels left go one each to the tracks with the largest
// fractional parts (track order among equals). Always sums to `extent`. Ratios that sum to no
// positive finite number share it evenly.
QList<int> distributeByRatio(int extent, const QList<double> &ratios);

// The cells of a grid over `bounds`, row by row from the top and from the left within a row: cell c
// takes `carried[c]` while there is one, else `defaultActionFor`(nextNumber + c − carried count).
QList<RichMenuArea> gridAreas(const RmBox &bounds, const QList<int> &columnWidths, const QList<RichMenuAction> &carried,
                              const QList<int> &rowHeights, int nextNumber);

// The areas' actions top to bottom, then left to right (equal positions in list order).
QList<RichMenuAction> actionsInReadingOrder(const QList<RichMenuArea> &areas);

// What a generated grid replaces.
enum class RmGridScope {
    replaceAll,     // the whole page, every area replaced
    add,            // the whole page, after the areas there are
    insideSelected, // the selected area's box, in its place
};

// The generator's choices; the texts of tracks beyond the counts are ignored.
struct RmGridSetup {
    static constexpr int kMaxTracks = 6;

    int rows = 2;
    int columns = 3;
    bool pixels = false;
    bool customRows = false;
    bool customColumns = false;
    bool keepActions = true;
    QStringList rowInputs;
    QStringList columnInputs;
    RmGridScope scope = RmGridScope::replaceAll;
};

// The generator's outcome for one set of choices.
struct RmGridOutcome {
    RmBox bounds;
    // The result, or none with `error`.
    std::optional<RichMenuGridResult> result;
    QString error;
    // The areas that stay, ahead of the cells (known also with an error).
    QList<RichMenuArea> staying;

    int cellCount() const { return result ? int(result->newIndices.size()) : 0; }
};

// Whether `selected` names an area of the page: the generator offers its inside only then.
bool richMenuGridHasSelected(const QList<RichMenuArea> &areas, std::optional<int> selected);

// The generator's starting choices for a page: 2 rows (1 on a small page), 3 columns, ratios, the
// selected area's inside when one is named, else the whole page replaced.
RmGridSetup richMenuGridStart(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected);

// The box the grid fills: the selected area's for `insideSelected` with a valid index, else the page.
RmBox richMenuGridBounds(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected,
                         RmGridScope scope);

// The areas that stay and the actions carried by the scope; rows, then columns, resolved within the
// bounds (the first message ends it); the cells numbered on from the areas that stay; at most 20
// areas in all.
RmGridOutcome computeRichMenuGrid(const QString &size, const QList<RichMenuArea> &areas, std::optional<int> selected,
                                  const RmGridSetup &setup);

} // namespace tovalia

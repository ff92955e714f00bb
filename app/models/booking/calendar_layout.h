// The calendar time grid's pure half: the columns it is given, how overlapping bookings share a
// column in lanes, and the geometry of hours, blocks, shaded hours and the automatic scroll.
// Nothing here draws; the grid (widgets/booking_calendar_grid) paints what these compute.
//
// Minutes are minutes of the Taipei day (0 … 1440). A y position is measured from the top of the
// grid's scrolled body: y(m) = 12 + (m − startMinute) / 60 × hour pixels. Geometry stays in real
// numbers until it is painted, so that a scale such as 81.17 px per hour does not drift.
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace tovalia {

namespace calendar {
inline constexpr qreal kGutter = 60;         // hour gutter width
inline constexpr qreal kTopInset = 12;       // above the first hour line
inline constexpr qreal kBottomInset = 14;    // below the last hour line
inline constexpr qreal kNarrowBelow = 84;    // a column narrower than this uses the narrow header
inline constexpr qreal kBlockInset = 4;      // block inset from each column edge
inline constexpr qreal kLaneGap = 3;         // between lanes, only when a group has several
inline constexpr qreal kMinBlockWidth = 4;
inline constexpr qreal kBlockTopOffset = 1.5;
inline constexpr qreal kBlockGapBelow = 3;
inline constexpr qreal kMinBlockHeight = 20;
inline constexpr int kMinBlockMinutes = 10;
inline constexpr qreal kHatchSpacing = 9;
inline constexpr qreal kCompactBlockBelow = 72; // a block narrower than this is a compact tile
inline constexpr qreal kCompactLineHeight = 15;
inline constexpr qreal kLabelHideDistance = 12; // hour labels this close to the now marker are left out
inline constexpr int kNowRefreshMs = 30'000;
} // namespace calendar

// A closed stretch inside a day: the shop's closed hours or a resource's leave.
struct CalendarBlock {
    int start = 0; // minutes of the day
    int end = 0;
    QString label; // "店休", "休假", possibly followed by "・" and a note

    // "店休（12:00–13:00）": the block's own times, before any cut at the grid's edges.
    QString tooltip() const;
};

// How busy a column is at its busiest moment.
struct CalendarCapacity {
    qint64 peak = 0;
    qint64 capacity = 0;

    // peak / capacity within 0..1; 0 without capacity.
    qreal fill() const;
    bool full() const { return peak >= capacity; }
    // Drawn in the warning colour: not full, at 80 % or more.
    bool warning() const { return !full() && fill() >= 0.8; }
};

// One column of the grid: a day of the week, or a resource, service or group of one day.
struct CalendarColumn {
    QDateTime date;                        // Taipei date: today or in the past
    QString title;                         // weekday label, or resource / service / group name
    std::optional<QString> dayNumber;      // set in week view only; selects the week header
    std::optional<QString> countLabel;     // second header line when not closed
    QList<Booking> bookings;
    std::optional<QString> closedLabel;    // closed for the whole day; shown in place of countLabel
    QList<TimeRange> openRanges;           // empty: no opening hours given, nothing shaded
    QList<CalendarBlock> blocks;
    std::function<void()> onHeaderTap;     // empty: the header takes no taps
    std::optional<QString> tooltip;        // of the header
    std::optional<QColor> color;           // resource colour: an avatar in the day-view header
    std::optional<CalendarCapacity> capacity;
    std::optional<QString> capacityTooltip;
};

// A booking of a column with its lane and the lane count of its overlap group. `index` is the
// booking's position in the list given to layoutLanes (the bookings themselves are not copied).
struct PlacedBooking {
    qsizetype index = 0;
    int lane = 0;
    int laneCount = 1;

    friend bool operator==(const PlacedBooking &, const PlacedBooking &) = default;
};

// Overlapping bookings side by side: sorted by start (a longer booking first among equal starts),
// each takes the first lane free at its start; a group closes when a booking starts at or after
// the end of everything in it. Bookings that only touch are in different groups.
QList<PlacedBooking> layoutLanes(const QList<Booking> &bookings);

// A block too narrow for a name line (bookings side by side in a busy hour) is a compact tile:
// the service on its first line, the start time and the resource below, each cut to the width,
// the whole summary on hover.
bool isCompactBlock(qreal blockWidth);
// How many of a compact tile's lines its height holds: 1 to 3.
int compactTileLines(qreal blockHeight);

// The vertical scale of a grid.
struct CalendarScale {
    int startMinute = 540;
    int endMinute = 1260;
    qreal hourPx = 56;

    // Whole hours shown, at least 1.
    int hours() const;
    qreal y(qreal minute) const { return calendar::kTopInset + (minute - startMinute) / 60.0 * hourPx; }
    // The scrolled body: the hours with the insets above and below.
    qreal bodyHeight() const { return hours() * hourPx + calendar::kTopInset + calendar::kBottomInset; }

    // Hours stretch to fill `availableHeight` and never shrink below `hourHeight`.
    static CalendarScale fit(int startMinute, int endMinute, qreal hourHeight, qreal availableHeight);
};

// The horizontal layout of `columns` columns in `available` px.
struct CalendarWidths {
    qreal width = 0;       // of the whole grid: the available width, or more when it scrolls
    bool scrolls = false;  // laid out at the needed width inside a horizontal scroller
    bool narrow = false;   // columns below 84 px: the narrow week header

    static CalendarWidths fit(int columns, qreal minColumnWidth, qreal available);
};

// Where a booking's block goes in a column `columnWidth` wide, relative to the column's left edge
// and the body's top.
QRectF placeBooking(const Booking &booking, const PlacedBooking &placed, qreal columnWidth, const CalendarScale &scale);

// The stretches outside the open ranges, within the shown minutes; none without open ranges.
QList<TimeRange> shadedStretches(QList<TimeRange> openRanges, int startMinute, int endMinute);

// The part of a closed stretch inside the shown minutes; none when nothing of it is shown.
std::optional<TimeRange> visibleSpan(const CalendarBlock &block, int startMinute, int endMinute);

// The minute the grid scrolls to when it shows something new: an hour before now when the now
// marker is shown (`nowMinute` given), else half an hour before the earliest booking start;
// none when no column has a booking.
std::optional<int> autoScrollTarget(const QList<CalendarColumn> &columns, std::optional<int> nowMinute);

} // namespace tovalia

/*
 * Computes the geometry of the calendar grid: side-by-side lanes for overlapping bookings, pixel
 * scale, column widths, shaded closed hours and the first scroll position. layoutLanes assigns
 * each booking a lane and lane count, and placeBooking combines that with a CalendarScale to get a
 * rectangle. The functions keep no state between calls, and vertical positions start out as
 * minutes of the day.
 */
#include "models/booking/calendar_layout.h"
#include "models/booking/schedule_models.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tovalia {

QString CalendarBlock::tooltip() const
{
    return label + QCoreApplication::translate("CalendarLayout", "（") + hm(start) + u'–' + hm(end)
        + QCoreApplication::translate("CalendarLayout", "）");
}

qreal CalendarCapacity::fill() const
{
    if (capacity <= 0)
        return 0;
    // Clamped so an overbooked peak, such as 3 of 2, reads as full.
    return std::clamp(qreal(peak) / qreal(capacity), qreal(0), qreal(1));
}

// Bookings linked by overlaps form a group sharing one lane count. For 10–12, 10–11 and 11–12, the
// first takes lane 0, the second lane 1, and the third reuses lane 1, so all three get two lanes.
QList<PlacedBooking> layoutLanes(const QList<Booking> &bookings)
{
    struct Span {
        qint64 start;
        qint64 end;
        qsizetype index;
    };
    std::vector<Span> spans;
    spans.reserve(size_t(bookings.size()));
    for (qsizetype i = 0; i < bookings.size(); ++i)
        spans.push_back({bookings[i].startAt.toMSecsSinceEpoch(), bookings[i].endAt.toMSecsSinceEpoch(), i});
    // Of bookings with equal starts the longer goes first and takes the lower lane. Results follow
    // this order, so the stored index is the way back to the input.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });

    QList<PlacedBooking> result;
    result.reserve(bookings.size());
    std::vector<qint64> laneEnds;
    qsizetype groupFirst = 0; // the current group is result[groupFirst ..]
    std::optional<qint64> groupEnd;
    // The lane count is known only once a group ends, so the provisional 1 given on append is
    // overwritten here.
    const auto closeGroup = [&] {
        const int lanes = std::max(1, int(laneEnds.size()));
        for (qsizetype i = groupFirst; i < result.size(); ++i)
            result[i].laneCount = lanes;
        groupFirst = result.size();
        laneEnds.clear();
        groupEnd.reset();
    };
    for (const Span &s : spans) {
        // A booking starting exactly when the group ends opens a new group and does not share its
        // width.
        if (groupEnd && s.start >= *groupEnd)
            closeGroup();
        int lane = -1;
        for (size_t l = 0; l < laneEnds.size(); ++l) {
            if (laneEnds[l] <= s.start) {
                lane = int(l);
                laneEnds[l] = s.end;
                break;
            }
        }
        if (lane < 0) {
            lane = int(laneEnds.size());
            laneEnds.push_back(s.end);
        }
        result.append({s.index, lane, 1});
        // An earlier, longer booking may outlast this one, so the latest end is kept.
        groupEnd = groupEnd ? std::max(*groupEnd, s.end) : s.end;
    }
    closeGroup();
    return result;
}

// At least 1, because fit divides by it.
int CalendarScale::hours() const { return std::max(1, (endMinute - startMinute) / 60); }

CalendarScale CalendarScale::fit(int startMinute, int endMinute, qreal hourHeight, qreal availableHeight)
{
    CalendarScale scale{startMinute, endMinute, hourHeight};
    // Hours stretch to fill spare height but never drop below hourHeight: 600 usable px over 10
    // hours gives 60 px each.
    const qreal stretched = (availableHeight - calendar::kTopInset - calendar::kBottomInset) / scale.hours();
    scale.hourPx = std::max(hourHeight, stretched);
    return scale;
}

CalendarWidths CalendarWidths::fit(int columns, qreal minColumnWidth, qreal available)
{
    const qreal needed = columns * minColumnWidth + calendar::kGutter;
    CalendarWidths w;
    // Judged by the width columns really get, after any widening to the minimum.
    w.narrow = (std::max(needed, available) - calendar::kGutter) / std::max(columns, 1) < calendar::kNarrowBelow;
    w.scrolls = minColumnWidth > 0 && available < needed;
    w.width = w.scrolls ? needed : available;
    return w;
}

bool isCompactBlock(qreal blockWidth) { return blockWidth < calendar::kCompactBlockBelow; }

int compactTileLines(qreal blockHeight)
{
    // 4 px above the lines and 2 px below them.
    const int lines = int((blockHeight - 6) / calendar::kCompactLineHeight);
    return std::clamp(lines, 1, 3);
}

QRectF placeBooking(const Booking &booking, const PlacedBooking &placed, qreal columnWidth, const CalendarScale &scale)
{
    const QDateTime start = booking.start();
    const QDateTime end = booking.end();
    const int s = std::max(minuteOfDay(start), scale.startMinute);
    int e = sameDay(start, end) ? minuteOfDay(end) : 1440;
    // The minimum length is applied before the grid's end, so a short late booking is not extended
    // past the last minute.
    e = std::max(e, s + calendar::kMinBlockMinutes);
    e = std::min(e, scale.endMinute);
    const qreal top = scale.y(s);
    const qreal height = std::max(calendar::kMinBlockHeight, scale.y(e) - top - calendar::kBlockGapBelow);

    const int lanes = std::max(1, placed.laneCount);
    const qreal laneWidth = (columnWidth - 2 * calendar::kBlockInset) / lanes;
    const qreal left = placed.lane * laneWidth + calendar::kBlockInset;
    // The gap is taken off only when lanes sit side by side.
    const qreal width = std::max(calendar::kMinBlockWidth, lanes > 1 ? laneWidth - calendar::kLaneGap : laneWidth);
    return {left, top + calendar::kBlockTopOffset, width, height};
}

QList<TimeRange> shadedStretches(QList<TimeRange> openRanges, int startMinute, int endMinute)
{
    // Empty also stands for unknown hours, so nothing is shaded.
    QList<TimeRange> out;
    if (openRanges.isEmpty())
        return out;
    std::stable_sort(openRanges.begin(), openRanges.end(),
                     [](const TimeRange &a, const TimeRange &b) { return a.start < b.start; });
    // Marks where shading may begin. Open 600–720 and 780–1080 in a 540–1140 grid shades 540–600,
    // 720–780 and 1080–1140.
    int cursor = startMinute;
    for (const TimeRange &r : std::as_const(openRanges)) {
        if (r.start > cursor)
            out.append({cursor, r.start});
        cursor = std::max(cursor, r.end);
    }
    if (cursor < endMinute)
        out.append({cursor, endMinute});
    // A range that starts after the last shown minute shades up to it, not beyond.
    for (TimeRange &r : out)
        r.end = std::min(r.end, endMinute);
    out.removeIf([](const TimeRange &r) { return r.start >= r.end; });
    return out;
}

std::optional<TimeRange> visibleSpan(const CalendarBlock &block, int startMinute, int endMinute)
{
    const int top = std::max(block.start, startMinute);
    const int bottom = std::min(block.end, endMinute);
    // A block that merely touches the grid's edge is not visible.
    if (top >= bottom)
        return std::nullopt;
    return TimeRange{top, bottom};
}

std::optional<int> autoScrollTarget(const QList<CalendarColumn> &columns, std::optional<int> nowMinute)
{
    // The current time wins over bookings, with an hour of lead. The result is not clamped: minute
    // 20 gives -40.
    if (nowMinute)
        return *nowMinute - 60;
    std::optional<int> earliest;
    for (const CalendarColumn &column : columns) {
        for (const Booking &b : column.bookings) {
            const int m = minuteOfDay(b.start());
            earliest = earliest ? std::min(*earliest, m) : m;
        }
    }
    if (!earliest)
        return std::nullopt;
    return *earliest - 30;
}

} // namespace tovalia

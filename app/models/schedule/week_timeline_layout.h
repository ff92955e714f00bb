// The week timeline's pure half: the seven days from today as the shop's draft resolves them, the
// whole-shop closures on each, the hour axis and its labels, the column widths and the texts of
// each row's status column. Nothing here draws; widgets/booking/schedule_week_timeline paints it.
//
// Minutes are minutes of the Taipei day (0 … 1440). A minute lies on a track at
// x(t) = clamp((t − axis start) ÷ span × track width, 0, track width), in real numbers.
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

class Clock;

namespace weektimeline {
inline constexpr qreal kLabelColumn = 152;
inline constexpr qreal kStatusColumn = 156;
inline constexpr qreal kMaxStatusColumn = 300; // the most a long status line widens its column to
inline constexpr qreal kNarrowLabelColumn = 92;
inline constexpr qreal kNarrowStatusColumn = 72;
inline constexpr qreal kNarrowBelow = 520;     // available width below which the columns shrink
inline constexpr qreal kMinTrack = 80;
inline constexpr qreal kMaxTrack = 4000;
inline constexpr qreal kTodayPillFrom = 120;   // the "今天" pill needs a label column this wide
inline constexpr qreal kMinTickSpacing = 44;   // pixels between two axis labels
inline constexpr int kFallbackStart = 540;     // hours used for the axis when there are none
inline constexpr int kFallbackEnd = 1260;
} // namespace weektimeline

// Which colour a status line is drawn in.
enum class WeekTimelineTone { normal, muted, error };

// The hour axis: whole hours.
struct WeekTimelineAxis {
    int start = 480;
    int end = 1320;

    int span() const { return end - start; }
    // The track position of a minute, clamped to the track.
    qreal x(qreal minute, qreal trackWidth) const;
    // The minutes of the labels: start, start + step, … while ≤ end.
    QList<int> ticks(int step) const;

    friend bool operator==(const WeekTimelineAxis &, const WeekTimelineAxis &) = default;
};

// The axis over the smallest start and largest end of the ranges: an hour of room on either side,
// floored and ceiled to whole hours within 0 … 1440; 09:00–21:00 when there is no range.
WeekTimelineAxis weekTimelineAxis(const QList<QList<TimeRange>> &dayRanges);
// 180 above 840 minutes of span, 120 above 480, else 60.
int weekTimelineInitialStep(int span);
// The initial step, widened to the first of 60, 120, 180, 240, 360, 720 (none below the initial
// step) whose labels lie at least 44 pixels apart; 720 when none does.
int weekTimelineTickStep(int span, qreal trackWidth);

// The widths of the three columns at an available width.
struct WeekTimelineColumns {
    qreal label = weektimeline::kLabelColumn;
    qreal status = weektimeline::kStatusColumn;
    qreal track = weektimeline::kMinTrack; // clamped to 80 … 4000

    bool showsTodayPill() const { return label >= weektimeline::kTodayPillFrom; }
};
// `statusNeeded` is the width the rows' status lines take whole (with their gap and padding): the
// status column widens to it, up to kMaxStatusColumn and never below the least track.
WeekTimelineColumns weekTimelineColumns(qreal availableWidth, qreal statusNeeded = 0);

// A closure of part of a day.
struct WeekTimelinePartial {
    TimeRange range; // as the closure reads, unchecked
    QString note;

    // "店休 14:00–15:00", then "・" and the note when there is one.
    QString tooltip() const;
};

// One day's row.
struct WeekTimelineDay {
    QDateTime date; // Taipei date
    bool today = false;
    DayScheduleKind kind = DayScheduleKind::none;
    QList<TimeRange> ranges;              // none when the draft is empty
    std::optional<Closure> dayClosure;    // a whole-day closure of the whole shop
    QList<WeekTimelinePartial> partials;
    int total = 0;                        // minutes of the ranges

    // The status column's first line and its tone.
    QString status;
    WeekTimelineTone statusTone = WeekTimelineTone::normal;
    // The second line ("共 8 小時", "共 8 小時・部分店休"), or none.
    std::optional<QString> totalLine;
    WeekTimelineTone totalTone = WeekTimelineTone::muted;

    // Hours are drawn: there is no whole-day closure.
    bool drawsRanges() const { return !dayClosure; }
};

struct WeekTimelineLayout {
    bool unlimited = false; // the draft holds no weekly range and no special day
    QList<WeekTimelineDay> days;
    WeekTimelineAxis axis;

    int initialStep() const { return weekTimelineInitialStep(axis.span()); }
};

// The seven days from `today` (a Taipei date), the shop's closures in `closures` (those of a
// resource are left out).
WeekTimelineLayout weekTimelineLayout(const ScheduleDraft &draft, const QList<Closure> &closures,
                                      const QDateTime &today);
WeekTimelineLayout weekTimelineLayout(const ScheduleDraft &draft, const QList<Closure> &closures,
                                      const Clock &clock);

} // namespace tovalia

/*
 * Works out the week timeline's rows, hour axis and column widths without drawing.
 * weekTimelineLayout resolves each of seven days through the draft, attaches the shop's closures,
 * derives the status texts from both, and then builds one axis from the hours of all seven days so
 * that the rows share a scale. The tick and column functions are independent of it: they take a
 * span or a width and can be called again at each resize.
 */
#include "models/schedule/week_timeline_layout.h"

#include "models/booking/booking_format.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WeekTimeline", text);
}

int clampDay(int minute)
{
    return std::clamp(minute, 0, 1440);
}

} // namespace

qreal WeekTimelineAxis::x(qreal minute, qreal trackWidth) const
{
    // A span of at least 1 keeps the division defined when start equals end.
    const int s = std::max(span(), 1);
    // std::clamp needs its upper bound not below the lower one, hence the inner max for a negative
    // width. On an axis of 480 to 1320 and a track of 420, minute 900 lies at 210.
    return std::clamp((minute - start) / qreal(s) * trackWidth, qreal(0), std::max(trackWidth, qreal(0)));
}

QList<int> WeekTimelineAxis::ticks(int step) const
{
    QList<int> out;
    // A step of zero or less would keep the loop below from reaching the end.
    if (step <= 0)
        return out;
    for (int t = start; t <= end; t += step)
        out.append(t);
    return out;
}

WeekTimelineAxis weekTimelineAxis(const QList<QList<TimeRange>> &dayRanges)
{
    // The extremes start inverted, so having no range at all leaves lo above hi and selects the
    // fallback hours.
    int lo = std::numeric_limits<int>::max();
    int hi = std::numeric_limits<int>::min();
    for (const auto &ranges : dayRanges)
        for (const TimeRange &r : ranges) {
            lo = std::min(lo, r.start);
            hi = std::max(hi, r.end);
        }
    if (lo >= hi) {
        lo = weektimeline::kFallbackStart;
        hi = weektimeline::kFallbackEnd;
    }
    WeekTimelineAxis axis;
    // Clamping comes before the rounding so that the result stays within the day. Hours of
    // 11:30–20:15 (690, 1215) become 630 and 1275, then 600 and 1320. The fallback hours get the
    // same room: 540 and 1260 become 480 and 1320.
    axis.start = clampDay(lo - 60) / 60 * 60;
    axis.end = (clampDay(hi + 60) + 59) / 60 * 60;
    return axis;
}

int weekTimelineInitialStep(int span)
{
    if (span > 840)
        return 180;
    if (span > 480)
        return 120;
    return 60;
}

int weekTimelineTickStep(int span, qreal trackWidth)
{
    const int initial = weekTimelineInitialStep(span);
    if (span <= 0)
        return initial;
    static constexpr std::array<int, 6> kCandidates{60, 120, 180, 240, 360, 720};
    for (int candidate : kCandidates) {
        if (candidate < initial)
            continue;
        // A span of 840 starts at step 120. On a track of 200 that gives 28.6 pixels and 180 gives
        // 42.9, both under 44, so 240 with 57.1 is taken.
        if (candidate * trackWidth / span >= weektimeline::kMinTickSpacing)
            return candidate;
    }
    return 720;
}

WeekTimelineColumns weekTimelineColumns(qreal availableWidth, qreal statusNeeded)
{
    WeekTimelineColumns c;
    if (availableWidth < weektimeline::kNarrowBelow) {
        c.label = weektimeline::kNarrowLabelColumn;
        c.status = weektimeline::kNarrowStatusColumn;
    }
    // What the status column can take while the track keeps its minimum. It can be negative at
    // small widths; the max below then leaves the status column at its base width.
    const qreal room = availableWidth - c.label - weektimeline::kMinTrack;
    // At width 600 and 400 needed, room is 368 and the cap of 300 wins, leaving a track of 148. At
    // width 400 and 250 needed, the narrow label leaves room for 228 and the track gets exactly
    // 80.
    c.status = std::max(c.status, std::min({statusNeeded, weektimeline::kMaxStatusColumn, room}));
    c.track = std::clamp(availableWidth - c.label - c.status, weektimeline::kMinTrack, weektimeline::kMaxTrack);
    return c;
}

QString WeekTimelinePartial::tooltip() const
{
    QString text = tr("店休 ") + hm(range.start) + u"–"_s + hm(range.end);
    if (!note.isEmpty())
        text += u"・"_s + note;
    return text;
}

WeekTimelineLayout weekTimelineLayout(const ScheduleDraft &draft, const QList<Closure> &closures,
                                      const QDateTime &today)
{
    WeekTimelineLayout layout;
    layout.unlimited = draft.isEmpty();
    QList<QList<TimeRange>> resolvedRanges;
    for (int i = 0; i < 7; ++i) {
        WeekTimelineDay day;
        day.date = addDays(today, i);
        day.today = sameDay(day.date, today);
        const auto [kind, ranges] = draft.resolve(day.date);
        day.kind = kind;
        // Collected for the axis before closures are looked at, so a whole-day closure does not
        // change the scale.
        resolvedRanges.append(ranges);
        if (!layout.unlimited)
            day.ranges = ranges;
        const QString key = ymd(day.date);
        for (const Closure &c : closures) {
            if (c.date != key || c.resourceId)
                continue;
            // A closure lacking either time counts as the whole day. The first one in the list
            // supplies the note and later ones are ignored.
            if (!c.start || !c.end) {
                if (!day.dayClosure)
                    day.dayClosure = c;
                continue;
            }
            const auto from = parseHm(*c.start);
            const auto to = parseHm(*c.end);
            if (from && to)
                day.partials.append({TimeRange{*from, *to}, c.note});
        }
        // Partial closures are not subtracted: 11:00–20:00 with a closure of 14:00–15:00 still
        // totals 540 minutes.
        for (const TimeRange &r : day.ranges)
            day.total += r.end - r.start;

        // The order of the cases is their precedence: a whole-day closure outranks an unlimited
        // draft, which outranks a day without hours.
        if (day.dayClosure) {
            day.status = day.dayClosure->note.isEmpty() ? tr("店休") : tr("店休・") + day.dayClosure->note;
            day.statusTone = WeekTimelineTone::error;
        } else if (layout.unlimited) {
            day.status = tr("不限制");
            day.statusTone = WeekTimelineTone::muted;
        } else if (day.ranges.isEmpty()) {
            day.status = kind == DayScheduleKind::closed ? tr("特別日公休") : tr("不開放");
            day.statusTone = WeekTimelineTone::muted;
        } else {
            QStringList labels;
            for (const TimeRange &r : day.ranges)
                labels.append(r.label());
            day.status = labels.join(u"、"_s);
            day.statusTone = WeekTimelineTone::normal;
        }
        if (day.total > 0 && !day.dayClosure) {
            QString line = tr("共 ") + fmtMinutes(day.total);
            if (!day.partials.isEmpty()) {
                line += tr("・部分店休");
                day.totalTone = WeekTimelineTone::error;
            } else {
                day.totalTone = WeekTimelineTone::muted;
            }
            day.totalLine = line;
        }
        layout.days.append(day);
    }
    layout.axis = weekTimelineAxis(resolvedRanges);
    return layout;
}

WeekTimelineLayout weekTimelineLayout(const ScheduleDraft &draft, const QList<Closure> &closures,
                                      const Clock &clock)
{
    return weekTimelineLayout(draft, closures, taipeiToday(clock));
}

} // namespace tovalia

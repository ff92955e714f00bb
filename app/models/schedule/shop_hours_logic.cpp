/*
 * Picks a sample opening range from a schedule and shows how offsets after opening and before
 * closing move the bookable start times. offsetExampleHours supplies the weekday and range,
 * offsetExample computes the limits, and verdict() puts them into words.
 */
#include "models/schedule/shop_hours_logic.h"

#include "models/booking/taipei_time.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace tovalia {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ShopHours", text);
}

OffsetExampleHours fallbackHours()
{
    return {dowLabel(2), TimeRange{660, 1200}};
}

} // namespace

OffsetExampleHours offsetExampleHours(const ScheduleDraft *draft)
{
    if (!draft)
        return fallbackHours();
    static constexpr std::array<int, 7> kMondayFirst{1, 2, 3, 4, 5, 6, 0};
    for (const ScheduleRuleSet &set : draft->ruleSets) {
        for (int dow : kMondayFirst) {
            // A copy, because the sort below must not reorder the draft.
            QList<TimeRange> ranges = set.days[size_t(dow)];
            if (ranges.isEmpty())
                continue;
            std::stable_sort(ranges.begin(), ranges.end(),
                             [](const TimeRange &a, const TimeRange &b) { return a.start < b.start; });
            // Only the earliest range is tried; if it is invalid, the search moves on to the next
            // day.
            if (ranges.first().isValid())
                return {dowLabel(dow), ranges.first()};
        }
    }
    return fallbackHours();
}

OffsetExample offsetExample(const TimeRange &range, int openOffset, int closeOffset)
{
    OffsetExample e;
    e.range = range;
    e.openOffset = openOffset;
    e.closeOffset = closeOffset;
    e.firstStart = range.start + openOffset;
    // Without a closing offset the service must just end by closing time, so lastStart stays
    // unset. Otherwise 660–1200 with offsets 30 and 60 gives starts from 690 to 1140; equal limits
    // still leave one start.
    if (closeOffset <= 0) {
        e.tooShort = range.end - shophours::kExampleService < e.firstStart;
    } else {
        e.lastStart = range.end - closeOffset;
        e.tooShort = *e.lastStart < e.firstStart;
    }
    return e;
}

QString OffsetExample::verdict() const
{
    if (tooShort)
        return closeOffset <= 0 ? tr("緩衝太長，60 分鐘的服務在這段營業時間內約不到")
                                : tr("緩衝太長，這段營業時間內不會有可預約時段");
    if (closeOffset <= 0)
        return hm(firstStart) + tr(" 起可預約；最晚開始時間依服務長度而定，例如 60 分鐘的服務最晚 ")
               + hm(range.end - shophours::kExampleService) + tr(" 開始");
    // closeOffset is positive here, so offsetExample has set lastStart.
    return tr("可預約開始時間 ") + hm(firstStart) + QStringLiteral("～") + hm(*lastStart) + tr("（服務仍須在 ")
           + hm(range.end) + tr(" 前做完）");
}

} // namespace tovalia

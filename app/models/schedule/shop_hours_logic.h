// The shop hours tab's pure half: the range its live example of the offsets uses, the example's
// figures and the verdict it reads out.
#pragma once

#include "models/booking/schedule_models.h"

#include <QString>
#include <optional>

namespace tovalia {

namespace shophours {
inline constexpr int kMaxOffset = 480;       // both offsets are 0 … 480 minutes
inline constexpr int kExampleService = 60;   // minutes of the example service
} // namespace shophours

// The weekday and range the live example shows.
struct OffsetExampleHours {
    QString label; // "週二"
    TimeRange range;

    friend bool operator==(const OffsetExampleHours &, const OffsetExampleHours &) = default;
};

// The first weekday, Monday to Sunday in each weekly rule set in order, whose earliest range is
// valid; 週二 11:00–20:00 when the shop schedule is not loaded or no day qualifies. Validity periods
// and special days do not count.
OffsetExampleHours offsetExampleHours(const ScheduleDraft *draft);

// Where bookings may start in the example range under the offsets.
struct OffsetExample {
    TimeRange range;
    int openOffset = 0;
    int closeOffset = 0;
    int firstStart = 0;
    std::optional<int> lastStart; // none when the close offset is 0: it depends on the service
    bool tooShort = false;

    // The last start the example service may take: the last start, or the range's end − 60.
    int effectiveLastStart() const { return lastStart ? *lastStart : range.end - shophours::kExampleService; }
    // The sentence under the example bar.
    QString verdict() const;
};

OffsetExample offsetExample(const TimeRange &range, int openOffset, int closeOffset);

} // namespace tovalia

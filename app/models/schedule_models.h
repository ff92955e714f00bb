// The weekly schedule model of services, resources and the shop: opening ranges as minutes of a
// Taipei day.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tovalia {

// An opening range of one day: minutes from midnight, `end` being the first minute after it.
struct TimeRange {
    int start = 0;
    int end = 0;

    // 0 ≤ start < end ≤ 1440: an end of 24:00 is allowed, a start of 24:00 is not.
    bool isValid() const { return 0 <= start && start < end && end <= 1440; }
    // "09:00–12:00"
    QString label() const;

    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};
size_t qHash(const TimeRange &range, size_t seed = 0);

} // namespace tovalia

// The audience filter of the customer register. The broadcast requests and the customer list send
// it as JSON; only the conditions that are set are written.
#pragma once

#include "core/json.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace tovalia {

struct CustomerSegment {
    // The birthday month "current": the month the cloud service is in when it applies the filter.
    static constexpr int kCurrentMonth = 0;

    QStringList tagsAny;
    QStringList tagsAll;
    QStringList excludeTags;
    std::optional<qint64> lastVisitBeforeDays;
    std::optional<qint64> lastVisitWithinDays;
    bool neverVisited = false;
    // kCurrentMonth, or a month number 1 to 12.
    std::optional<int> birthdayMonth;
    QList<qint64> serviceIds;
    std::optional<qint64> bookedWithinDays;
    std::optional<qint64> minVisits;
    QList<qint64> customerIds;
    bool includeBlocked = false;
    bool blockedOnly = false;

    // The set conditions only, in a fixed order; "include_blocked" also for blocked-only.
    Json toJson() const;
    bool isEmpty() const { return toJson().empty(); }

    bool operator==(const CustomerSegment &) const = default;
};

} // namespace tovalia

// The audience filter of the customer register. The broadcast requests and the customer list send
// it as JSON; only the conditions that are set are written.
#pragma once

#include "core/json.h"

#include <QList>
#include <QStringList>
#include <limits>
#include <optional>

namespace tovalia {

struct CustomerSegment {
    // The birthday month "current": the month the cloud service is in when it applies the filter.
    // No number read from a reply can take this value.
    static constexpr qint64 kCurrentMonth = std::numeric_limits<qint64>::min();

    QStringList tagsAny;
    QStringList tagsAll;
    QStringList excludeTags;
    std::optional<qint64> lastVisitBeforeDays;
    std::optional<qint64> lastVisitWithinDays;
    bool neverVisited = false;
    // kCurrentMonth, or a month number (1 to 12 when the console sets it; read back as stored).
    std::optional<qint64> birthdayMonth;
    QList<qint64> serviceIds;
    std::optional<qint64> bookedWithinDays;
    std::optional<qint64> minVisits;
    QList<qint64> customerIds;
    bool includeBlocked = false;
    bool blockedOnly = false;

    // The set conditions only, in a fixed order; "include_blocked" also for blocked-only.
    Json toJson() const;
    // A segment from an object or the JSON text of one (anything else: the empty segment), read
    // leniently; empty lists, false flags and ids below 1 are lost on the way.
    static CustomerSegment fromJson(const Json &value);
    bool isEmpty() const { return toJson().empty(); }

    bool operator==(const CustomerSegment &) const = default;
};

} // namespace tovalia

/*
 * Converts an audience segment to JSON and back. Writing leaves out conditions that are not in
 * use, while reading accepts loosely typed values through the customer readers. Both directions
 * use the same keys and the word "current" for the running month, so a change to one needs the
 * same change in the other.
 */
#include "models/customer/customer_segment.h"

#include "models/customer/customer_readers.h"
#include "models/inbox/inbox_models.h"

namespace tovalia {

namespace {

Json textList(const QStringList &list)
{
    // Starts as an array so that an empty list gives [] and not null.
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(toJson(s));
    return out;
}

Json idList(const QList<qint64> &list)
{
    Json out = Json::array();
    for (qint64 id : list)
        out.push_back(id);
    return out;
}

} // namespace

Json CustomerSegment::toJson() const
{
    Json out = Json::object();
    if (!tagsAny.isEmpty())
        out["tags_any"] = textList(tagsAny);
    if (!tagsAll.isEmpty())
        out["tags_all"] = textList(tagsAll);
    if (!excludeTags.isEmpty())
        out["exclude_tags"] = textList(excludeTags);
    // The numeric limits are tested for being set, not for being above zero, so a limit of 0 is
    // written too.
    if (lastVisitBeforeDays)
        out["last_visit_before_days"] = *lastVisitBeforeDays;
    if (lastVisitWithinDays)
        out["last_visit_within_days"] = *lastVisitWithinDays;
    if (neverVisited)
        out["never_visited"] = true;
    if (birthdayMonth) {
        if (*birthdayMonth == kCurrentMonth)
            out["birthday_month"] = "current";
        else
            out["birthday_month"] = *birthdayMonth;
    }
    if (!serviceIds.isEmpty())
        out["service_ids"] = idList(serviceIds);
    if (bookedWithinDays)
        out["booked_within_days"] = *bookedWithinDays;
    if (minVisits)
        out["min_visits"] = *minVisits;
    if (!customerIds.isEmpty())
        out["customer_ids"] = idList(customerIds);
    // Blocked-only implies including the blocked, so both keys are sent; reading them back sets
    // both flags.
    if (includeBlocked || blockedOnly)
        out["include_blocked"] = true;
    if (blockedOnly)
        out["blocked_only"] = true;
    return out;
}

CustomerSegment CustomerSegment::fromJson(const Json &value)
{
    using namespace customer_readers;
    // Takes an object or its JSON text; for anything else the readers work on an empty object.
    const Json obj = readMap(value);
    CustomerSegment s;
    s.tagsAny = lenientTextList(member(obj, "tags_any"));
    s.tagsAll = lenientTextList(member(obj, "tags_all"));
    s.excludeTags = lenientTextList(member(obj, "exclude_tags"));
    // Text "30" gives 30 and 7.9 gives 7; null or empty text leaves the limit unset, but
    // unreadable text gives 0, a limit that is set.
    s.lastVisitBeforeDays = customerOptInt(member(obj, "last_visit_before_days"));
    s.lastVisitWithinDays = customerOptInt(member(obj, "last_visit_within_days"));
    s.neverVisited = lenientBool(member(obj, "never_visited"));
    const Json &month = member(obj, "birthday_month");
    // Must come before the number reader, which would turn the word into 0.
    if (month.is_string() && jsonString(month) == QLatin1String("current"))
        s.birthdayMonth = kCurrentMonth;
    else
        s.birthdayMonth = customerOptInt(month);
    // Ids below 1 are dropped: [3, 0, -2] gives [3].
    s.serviceIds = intList(member(obj, "service_ids"));
    s.bookedWithinDays = customerOptInt(member(obj, "booked_within_days"));
    s.minVisits = customerOptInt(member(obj, "min_visits"));
    s.customerIds = intList(member(obj, "customer_ids"));
    s.includeBlocked = lenientBool(member(obj, "include_blocked"));
    s.blockedOnly = lenientBool(member(obj, "blocked_only"));
    return s;
}

} // namespace tovalia

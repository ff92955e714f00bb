#include "demo_broadcasts.h"

#include <QHash>
#include <algorithm>

namespace tovalia::demo {

namespace {

// Friends of the demo shop's LINE account that have a customer record.
constexpr qint64 kFriends = 240;
// This month's LINE messages still free: below kFriends.
constexpr qint64 kQuotaLeft = 150;

// Customers per tag, as the demo tag list counts them.
qint64 taggedCount(const QString &tag)
{
    static const QHash<QString, qint64> counts = {{QStringLiteral("VIP"), 12},    {QStringLiteral("常客"), 30},
                                                  {QStringLiteral("新客"), 18},   {QStringLiteral("企業訂購"), 3},
                                                  {QStringLiteral("拉花課"), 6},  {QStringLiteral("員工"), 2},
                                                  {QStringLiteral("回頭客"), 24}};
    return counts.value(tag, 1);
}

qint64 tagSum(const Json &tags)
{
    qint64 sum = 0;
    if (tags.is_array())
        for (const Json &t : tags)
            sum += taggedCount(jsonString(t));
    return sum;
}

qint64 roughCount(const Json &segment)
{
    qint64 n = kFriends;
    if (const Json &any = member(segment, "tags_any"); any.is_array())
        n = std::min(n, tagSum(any));
    if (const Json &days = member(segment, "last_visit_within_days"); days.is_number_integer())
        n = std::min(n, std::max<qint64>(1, days.get<qint64>() * 2 / 3));
    if (const Json &ids = member(segment, "service_ids"); ids.is_array())
        n = std::min(n, qint64(ids.size()) * 25);
    n -= tagSum(member(segment, "exclude_tags"));
    return std::max<qint64>(0, n);
}

} // namespace

test::FakeBroadcasts *serveDemoBroadcasts(test::FakeCloudService &cloud)
{
    test::FakeBroadcasts *broadcasts = test::FakeBroadcasts::serve(cloud);
    broadcasts->countOf = roughCount;
    broadcasts->quotaRemaining = kQuotaLeft;
    broadcasts->sample = Json::array({Json{{"id", 51}, {"name", "李小姐"}, {"display_name", "李小姐"}},
                                      Json{{"id", 53}, {"display_name", "周小姐"}}});
    return broadcasts;
}

} // namespace tovalia::demo

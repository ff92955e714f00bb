#include "demo_broadcasts.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

namespace tovalia::demo {

namespace {

// Friends of the demo shop's LINE account that have a customer record.
constexpr qint64 kFriends = 240;
// This month's LINE messages: most of the plan's limit used, what is left below kFriends, so that
// a push to every friend meets the quota question.
constexpr qint64 kQuotaLimit = 500;
constexpr qint64 kQuotaUsed = 460;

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
    broadcasts->quotaRemaining = kQuotaLimit - kQuotaUsed;
    broadcasts->quota = Json{{"type", "limited"},
                             {"limit", kQuotaLimit},
                             {"used", kQuotaUsed},
                             {"remaining", kQuotaLimit - kQuotaUsed},
                             {"month", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM")).toStdString()}};
    broadcasts->sample = Json::array({Json{{"id", 51}, {"name", "李小姐"}, {"display_name", "李小姐"}},
                                      Json{{"id", 53}, {"display_name", "周小姐"}}});
    // A sending broadcast moves on by a tenth each time it is read.
    broadcasts->deliveredPerRead = 12;

    const qint64 now = cloud.nowSecs();
    constexpr qint64 day = 24 * 3600;
    const auto text = [](const char *t) { return Json{{"type", "text"}, {"text", t}}; };
    broadcasts->add({{"title", "秋季新品上市"},
                     {"segment", Json::object()},
                     {"messages", {text("秋季限定「桂花烏龍拿鐵」開賣囉！即日起到月底，第二杯半價 ☕"),
                                   Json{{"type", "card"},
                                        {"title", "桂花烏龍拿鐵"},
                                        {"text", "微甜桂花香，配上烏龍茶底與鮮奶。"},
                                        {"button_label", "看菜單"},
                                        {"button_url", "https://example.com/menu"}}}},
                     {"status", "sent"},
                     {"recipients", 236},
                     {"sent", 231},
                     {"failed", 5},
                     {"mode", "broadcast"},
                     {"sent_at", now - 12 * day},
                     {"updated_at", now - 12 * day}});
    broadcasts->add({{"title", "今日空位"},
                     {"segment", {{"last_visit_within_days", 60}}},
                     {"messages", {Json{{"type", "open_slots"},
                                        {"title", ""},
                                        {"text", "今天下午還有座位，歡迎來坐坐。"},
                                        {"date", QDateTime::fromSecsSinceEpoch(now - 9 * day).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                                        {"times", {"14:00", "15:30"}}}}},
                     {"status", "sent"},
                     {"recipients", 40},
                     {"sent", 40},
                     {"mode", "push"},
                     {"sent_at", now - 9 * day},
                     {"updated_at", now - 9 * day}});
    broadcasts->add({{"title", "會員日提醒"},
                     {"segment", {{"tags_any", {"VIP", "常客"}}}},
                     {"messages", {text("{顧客名} 您好，本週六是會員日，全品項九折，期待見到您！")}},
                     {"status", "failed"},
                     {"recipients", 42},
                     {"sent", 0},
                     {"failed", 42},
                     {"error", "LINE 訊息額度不足，未能送出"},
                     {"mode", "push"},
                     {"updated_at", now - 6 * day}});
    broadcasts->add({{"title", "聖誕節營業時間"},
                     {"segment", Json::object()},
                     {"messages", {text("12/24–12/25 營業時間調整為 10:00–22:00，歡迎來店慶祝！")}},
                     {"status", "cancelled"},
                     {"recipients", 240},
                     {"updated_at", now - 4 * day}});
    broadcasts->add({{"title", ""},
                     {"segment", {{"tags_any", {"新客"}}}},
                     {"messages", {text("歡迎加入小島咖啡！首次來店出示此訊息，手沖咖啡折 30 元。")}},
                     {"status", "draft"},
                     {"updated_at", now - 2 * day}});
    broadcasts->add({{"title", "週末拉花課招生"},
                     {"segment", {{"tags_any", {"拉花課", "回頭客"}}}},
                     {"messages", {text("本週末拉花課還有 4 個名額，回覆「報名」即可保留位置。")}},
                     {"status", "scheduled"},
                     {"recipients", 30},
                     {"scheduled_at", now + 3 * day},
                     {"updated_at", now - day}});
    broadcasts->add({{"title", "回頭客感謝券"},
                     {"segment", {{"tags_any", {"回頭客"}}}},
                     {"messages", {text("{顧客名}，謝謝您常來小島咖啡！下次來店出示此訊息，任一飲品折 20 元。")}},
                     {"status", "sending"},
                     {"recipients", 120},
                     {"mode", "push"},
                     {"progress", {{"sent", 36}, {"failed", 2}, {"pending", 82}}},
                     {"updated_at", now - 300}});
    return broadcasts;
}

test::FakeBroadcasts *serveDemoBranchBroadcasts(test::FakeCloudService &cloud)
{
    test::FakeBroadcasts *broadcasts = test::FakeBroadcasts::serve(cloud);
    broadcasts->lineConfigured = false;
    return broadcasts;
}

} // namespace tovalia::demo

/*
 * Computes report figures for a period from the calendar alone, so the same dates give the same
 * numbers on each request. One pass over the days builds the daily counts, the revenue and the
 * heatmap and sums the totals; statuses, services, customers, AI and inbox figures are then shares
 * of those totals. The figures are plugged into the fake report route, or that route is answered
 * with a 404 for a shop without reports.
 */
#include "demo_reports.h"

#include "fake_reports.h"

#include <QDateTime>
#include <algorithm>
#include <array>

namespace tovalia::demo {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<const char *, 12> kCoffeeServices = {
    "手沖咖啡體驗", "拿鐵拉花課", "司康下午茶", "包場兩小時", "咖啡豆挑選", "冷萃品飲", "", "季節甜點套餐",
    "烘豆入門", "外帶禮盒預訂", "親子手作", "杯測體驗"};
// Percentages that add up to 100, matched by position with the service names of either shop.
constexpr std::array<int, 12> kServiceWeights = {22, 18, 14, 10, 8, 7, 5, 5, 4, 3, 2, 2};

constexpr std::array<const char *, 12> kYogaServices = {
    "晨間流動瑜珈", "哈達瑜珈", "陰瑜珈", "空中瑜珈體驗", "一對一私人課", "孕婦瑜珈", "伸展放鬆", "核心訓練",
    "親子瑜珈", "冥想課", "", "週末工作坊"};

// Bookings on a day: more at the weekend, a wave over the month, none after today.
qint64 dayCount(QDate d, QDate today, bool yoga)
{
    if (d > today)
        return 0;
    static constexpr std::array<int, 8> byWeekday = {0, 3, 2, 3, 4, 6, 9, 8}; // Monday = 1
    // The wave runs from 0 to 3. On Saturday 15 March 2025 it is (105 + 9) % 4 = 2, so the coffee
    // shop has 9 + 2 = 11 bookings and the yoga studio 13.
    const int wave = (d.day() * 7 + d.month() * 3) % 4;
    return byWeekday[d.dayOfWeek()] + wave + (yoga ? 2 : 0);
}

// The hours of a day's bookings: busy evenings, a lunch peak, a few mornings.
constexpr std::array<int, 10> kHours = {18, 19, 12, 17, 20, 14, 19, 10, 15, 18};

} // namespace

Json demoReportFigures(QDate from, QDate to, QDate today, bool yoga)
{
    Json daily = Json::array();
    Json revenueDaily = Json::array();
    Json heatmap = Json::array();
    for (int r = 0; r < 7; ++r)
        heatmap.push_back(Json(std::vector<qint64>(24, 0)));
    qint64 total = 0;
    qint64 revenue = 0;
    // Runs on across days instead of restarting, so that short days do not all use the first hours
    // of kHours.
    int slot = 0;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const qint64 count = dayCount(d, today, yoga);
        const std::string key = d.toString(u"yyyy-MM-dd"_s).toStdString();
        daily.push_back({{"date", key}, {"count", count}});
        // Revenue counts finished days only: today has bookings but still an amount of 0. With 11
        // bookings on the 15th the coffee shop takes 11 * 640 + 0 * 150 = 7040.
        const qint64 amount = d < today ? count * (yoga ? 520 : 640) + (d.day() % 5) * 150 : 0;
        revenueDaily.push_back({{"date", key}, {"amount", amount}});
        revenue += amount;
        // Qt numbers Sunday 7, which the remainder turns into row 0; Monday is row 1 and Saturday
        // row 6.
        Json &row = heatmap[d.dayOfWeek() % 7];
        for (qint64 k = 0; k < count; ++k) {
            // The yoga studio's hours are the same list shifted and folded into 7 to 20: 18
            // becomes 15, then 1, then 8, and 12 becomes 9, then 9, then 16.
            const int hour = yoga ? (kHours[slot % kHours.size()] + 21) % 24 % 14 + 7 : kHours[slot % kHours.size()];
            row[hour] = row[hour].get<qint64>() + 1;
            ++slot;
        }
        total += count;
    }

    const qint64 completed = total * 68 / 100;
    const qint64 cancelled = total * 8 / 100;
    const qint64 noShow = total * 3 / 100;
    const qint64 confirmed = total * 12 / 100;
    // Pending takes what rounding down leaves, so that the five statuses add up to the total. For
    // 50 bookings they are 34, 4, 1 and 6, which leaves 5.
    const qint64 pending = total - completed - cancelled - noShow - confirmed;
    Json services = Json::array();
    const auto &names = yoga ? kYogaServices : kCoffeeServices;
    qint64 left = total;
    for (size_t k = 0; k < names.size(); ++k) {
        // The last service takes the remainder for the same reason. For 50 bookings the first
        // eleven add up to 47 after rounding down, and the last one gets 3.
        const qint64 count = k + 1 == names.size() ? left : std::min(left, total * kServiceWeights[k] / 100);
        left -= count;
        services.push_back({{"name", names[k]}, {"count", count}, {"amount", count * (yoga ? 520 : 640)}});
    }
    const qint64 fresh = completed * 35 / 100;
    Json top = Json::array();
    const std::array<const char *, 8> customers = {"林小姐", "", "王先生", "陳太太", "", "張同學", "李小姐", "黃先生"};
    for (size_t k = 0; k < customers.size() && total > 0; ++k) {
        // Visits fall with the rank: 6, 6, 5, 4, 4, 3, 2, 2. A period without bookings skips the
        // loop and lists no customers.
        const qint64 visits = std::max<qint64>(1, 6 - qint64(k) * 2 / 3);
        top.push_back({{"id", 101 + k * 7}, {"name", customers[k]}, {"visits", visits}, {"spent", visits * 690 - k * 40}});
    }
    const qint64 questions = total * 3;
    // True when the period overlaps the days from the first of this month to today. On 15 March,
    // 20 February to 5 March counts, but the whole of February does not.
    const bool thisMonth = to >= QDate(today.year(), today.month(), 1) && from <= today;
    // The two rates computed from `total` fall back to 0.0 when it is 0, since the division would
    // have no meaning then.
    return {
        {"bookings",
         {{"total", total},
          {"by_status",
           {{"pending", pending}, {"confirmed", confirmed}, {"completed", completed}, {"no_show", noShow},
            {"cancelled", cancelled}}},
          {"by_source", {{"line", total * 64 / 100}, {"admin", total - total * 64 / 100}}},
          {"daily", daily},
          {"heatmap", heatmap},
          {"no_show_rate", total ? double(noShow) / double(total) : 0.0},
          {"cancel_rate", total ? double(cancelled) / double(total) : 0.0},
          {"confirm_rate", 0.74},
          {"by_service", services},
          {"by_resource",
           yoga ? Json::array({{{"name", "陳老師"}, {"count", total * 6 / 10}}, {{"name", "Amy 老師"}, {"count", total * 4 / 10}}})
                : Json::array({{{"name", "阿哲"}, {"count", total * 45 / 100}},
                               {{"name", "小雯"}, {"count", total * 35 / 100}},
                               {{"name", "吧台座位"}, {"count", total * 15 / 100}},
                               {{"name", ""}, {"count", total * 5 / 100}}})}}},
        {"revenue", {{"total", revenue}, {"daily", revenueDaily}}},
        {"customers", {{"new", fresh}, {"returning", completed - fresh}, {"top", top}}},
        {"ai",
         {{"questions", questions},
          {"answer_rate", 0.86},
          {"answered", questions * 70 / 100},
          {"booking", questions * 12 / 100},
          {"handoff", questions * 9 / 100},
          {"fallback", questions * 5 / 100}}},
        {"inbox",
         {{"conversations", total * 2},
          {"messages_in", total * 9},
          {"closed", total * 2 - 3 > 0 ? total * 2 - 3 : 0},
          {"messages_out_ai", total * 6},
          {"messages_out_staff", total * 2},
          {"avg_first_response_sec", 540}}},
        {"broadcasts", {{"count", thisMonth ? 2 : 0}, {"recipients", thisMonth ? 412 : 0}}},
    };
}

void serveDemoReports(test::FakeCloudService &cloud, bool yoga)
{
    test::FakeReports *reports = test::FakeReports::serve(cloud);
    test::FakeCloudService *service = &cloud;
    reports->figures = [service, yoga](QDate from, QDate to) {
        // Read at each request, so the figures follow the service's clock. The lambda holds a
        // plain pointer, so `cloud` has to outlive it.
        const QDate today = QDateTime::fromSecsSinceEpoch(service->nowSecs()).date();
        return demoReportFigures(from, to, today, yoga);
    };
}

void serveDemoReportsMissing(test::FakeCloudService &cloud)
{
    cloud.on(QString::fromLatin1(test::FakeReports::kRoute), [](const test::RecordedRequest &) {
        return test::FakeReply::error(404, u"not_found"_s, u"找不到"_s);
    });
}

} // namespace tovalia::demo

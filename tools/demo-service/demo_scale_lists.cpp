// The main shop's customers, broadcasts and services at the size of a busy shop.
#include "demo_scale.h"

#include "demo_bookings.h"
#include "demo_data.h"
#include "fake_broadcasts.h"
#include "fake_customer_store.h"

#include <QRandomGenerator>
#include <QString>
#include <array>

namespace tovalia::demo {
namespace {

constexpr std::array kSurnames{"陳", "林", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊", "許", "鄭", "謝", "郭", "洪"};
constexpr std::array kGivenNames{"怡君", "志明", "雅婷", "家豪", "淑芬", "俊傑", "佳穎", "冠宇", "美玲", "建宏"};
constexpr std::array kTags{"VIP", "回頭客", "新客", "拉花課學員", "常客", "生日禮", "外帶", "團購"};
// Above every record the demo seeds by hand.
constexpr qint64 kFirstCustomer = 1'000'000;
// Broadcast ids run from this base plus 1 up to plus the count; customers and services start at
// their base itself.
constexpr qint64 kFirstBroadcast = 100'000;
constexpr qint64 kFirstService = 10'000;
constexpr qint64 kDay = 86400;

// Builds each customer from one generator with a fixed seed. The number of draws differs from
// customer to customer, since some are made only under a condition, so changing one condition
// shifts all the customers after it.
void seedCustomers(test::FakeCustomerStore &store, qint64 now, int count)
{
    QRandomGenerator rng(20261220);
    for (int i = 0; i < count; ++i) {
        const qint64 id = kFirstCustomer + i;
        const std::string name = std::string(kSurnames[rng.bounded(int(kSurnames.size()))]) +
            kGivenNames[rng.bounded(int(kGivenNames.size()))];
        // About three in four come from LINE. This one flag sets the user id, the source and the
        // followed field alike, so the three cannot disagree.
        const bool line = rng.bounded(4) != 0;
        const int visits = rng.bounded(12);
        Json tags = Json::array();
        // Gives 0 to 4 tags. Steps of 3 through the 8 tags do not repeat within four picks: i = 2
        // takes the indexes 2, 5, 0 and 3. A list length divisible by 3 could bring duplicates.
        for (int t = 0, n = rng.bounded(5); t < n; ++t)
            tags.push_back(kTags[(i + t * 3) % kTags.size()]);
        // The visit count drives the spending and the last visit. No visits means nothing spent
        // and a null last visit; 5 visits at a drawn 460 each make 2300. The amount per visit is
        // one of 280, 370, 460, 550 and 640.
        Json c = {{"id", id},
                  {"line_user_id", line ? "Uscalecust" + std::to_string(id) : ""},
                  {"name", name},
                  {"display_name", line && rng.bounded(3) == 0 ? "LINE " + name : name},
                  {"phone", QStringLiteral("09%1-%2-%3")
                                .arg(rng.bounded(100), 2, 10, QLatin1Char('0'))
                                .arg(rng.bounded(1000), 3, 10, QLatin1Char('0'))
                                .arg(rng.bounded(1000), 3, 10, QLatin1Char('0'))
                                .toStdString()},
                  {"tags", tags},
                  {"source", line ? "line" : "booking"},
                  {"blocked", rng.bounded(50) == 0},
                  {"visit_count", visits},
                  {"no_show_count", rng.bounded(10) == 0 ? 1 : 0},
                  {"total_spent", visits * (280 + rng.bounded(5) * 90)},
                  {"last_visit_at", visits ? Json(now - (1 + rng.bounded(300)) * kDay) : Json()},
                  {"followed", line},
                  {"created_at", now - (30 + rng.bounded(700)) * kDay},
                  {"updated_at", now - rng.bounded(60) * kDay}};
        // About one in eight has a booking 1 to 14 days ahead; for the rest the key is absent
        // rather than null.
        if (rng.bounded(8) == 0)
            c["next_booking"] = {{"start_at", now + (1 + rng.bounded(14)) * kDay}, {"service_name", "手沖咖啡體驗"}};
        store.addCustomer(std::move(c));
    }
}

// Builds the broadcasts from newest to oldest, six hours apart, and fills in only the delivery
// fields that fit each status.
void seedBroadcasts(test::FakeBroadcasts &broadcasts, qint64 now, int count)
{
    QRandomGenerator rng(20261221);
    constexpr std::array kTitles{"新品上市", "會員日提醒", "好久不見", "本月壽星", "週末空位", "節慶優惠"};
    constexpr std::array kLines{"秋季限定新品開賣囉！第二杯半價。", "本週六會員日，全品項九折。",
                                "好久不見，回來喝一杯吧！", "今天下午還有座位，歡迎來坐坐。"};
    for (int i = 0; i < count; ++i) {
        // Older the further down, as the service lists them (newest first).
        const qint64 at = now - (i + 1) * 6 * 3600;
        // Of twenty draws 14 are sent, two are drafts, two scheduled, one failed and one
        // cancelled.
        const int kind = rng.bounded(20);
        const char *status = kind < 14 ? "sent" : kind < 16 ? "draft" : kind < 18 ? "scheduled" : kind < 19 ? "failed" : "cancelled";
        // Drawn for every status but stored only for sent, failed and scheduled broadcasts. The
        // minimum of 20 keeps the sent count below from going negative.
        const qint64 recipients = 20 + rng.bounded(2000);
        // Ids fall as the times go back, so the highest id is the newest: with a count of 3 they
        // are 100003, 100002 and 100001. The title ends in the same number.
        Json b = {{"id", kFirstBroadcast + count - i},
                  {"title", std::string(kTitles[rng.bounded(int(kTitles.size()))]) + " " + std::to_string(count - i)},
                  {"segment", Json::object()},
                  {"messages", {{{"type", "text"}, {"text", kLines[rng.bounded(int(kLines.size()))]}}}},
                  {"status", status},
                  {"mode", rng.bounded(3) ? "broadcast" : "push"},
                  {"updated_at", at}};
        // The string_view compares the text; comparing the bare pointers would compare addresses.
        if (std::string_view(status) == "sent" || std::string_view(status) == "failed") {
            // A failed broadcast reached nobody, so all its recipients count as failed and sent is
            // 0. A sent one loses at most 4: 500 recipients with 3 failures leave 497 sent.
            const qint64 failed = std::string_view(status) == "failed" ? recipients : rng.bounded(5);
            b["recipients"] = recipients;
            b["sent"] = recipients - failed;
            b["failed"] = failed;
            b["sent_at"] = at;
        } else if (std::string_view(status) == "scheduled") {
            // The planned time is 1 to 30 days ahead. Drafts and cancelled broadcasts get neither
            // recipients nor a time.
            b["recipients"] = recipients;
            b["scheduled_at"] = now + (1 + rng.bounded(30)) * kDay;
        }
        broadcasts.add(b);
    }
}

// Adds bookable services with drawn lengths, prices and staffing rules. They get ids of their own
// and are not the services the added bookings refer to.
void seedServices(test::FakeBookingService &bookings, int count)
{
    QRandomGenerator rng(20261222);
    constexpr std::array kNames{"手沖體驗", "拉花課程", "烘豆入門", "包場聚會", "咖啡品飲", "甜點課", "杯測會", "器具保養"};
    constexpr std::array kModes{"none", "auto", "choose"};
    const Json staff = {demo_ids::kStaffA, demo_ids::kStaffB};
    for (int i = 0; i < count; ++i) {
        const char *mode = kModes[rng.bounded(int(kModes.size()))];
        // Half-hour steps from 30 to 180 minutes.
        const int minutes = 30 * (1 + rng.bounded(6));
        // About one in six is free; the others cost 300 to 3200 in steps of 100.
        const int price = rng.bounded(6) == 0 ? 0 : 100 * (3 + rng.bounded(30));
        // Mode "none" has no resources. With the other modes about one in eight also gets an empty
        // list and the rest get both staff members, so lists can show each combination.
        Json s = {{"id", kFirstService + i},
                  {"name", std::string(kNames[rng.bounded(int(kNames.size()))]) + " " + std::to_string(i + 1)},
                  {"description", rng.bounded(3) ? "小班制，一次學會在家也能做到的技巧。" : ""},
                  {"duration_min", minutes},
                  {"price", price},
                  {"resource_mode", mode},
                  {"resource_ids", std::string_view(mode) == "none" ? Json::array()
                                   : rng.bounded(8) == 0               ? Json::array()
                                                                       : staff},
                  {"capacity", 1 + rng.bounded(10)},
                  {"max_quantity", 1 + rng.bounded(4)},
                  {"approval", rng.bounded(2) ? "auto" : "manual"},
                  {"buffer_before", rng.bounded(3) ? 0 : 10},
                  {"buffer_after", rng.bounded(2) ? 0 : 15},
                  {"active", rng.bounded(6) != 0},
                  {"sort", 100 + i * 10}};
        // About a third offer two variants. The second takes 30 minutes longer at twice the price:
        // 60 minutes at 800 becomes 90 minutes at 1600, and a free service stays free.
        if (rng.bounded(3) == 0)
            s["variants"] = {{{"name", "1 位"}, {"duration_min", minutes}, {"price", price}},
                             {{"name", "2 位"}, {"duration_min", minutes + 30}, {"price", price * 2}}};
        if (rng.bounded(5) == 0)
            s["window_from"] = "2026-01-01";
        bookings.addService(std::move(s));
    }
}

} // namespace

// Looks up the main shop and fills its three stores one after another, each on its own condition,
// so a missing broadcast or booking store does not hold up the others.
void seedScaleLists(DemoService &service, const DemoScale &scale)
{
    DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
    if (!shop)
        return;
    const qint64 now = shop->cloud.nowSecs();
    // The customer store is asked for only when customers are wanted, so a count of zero leaves it
    // alone.
    if (scale.customers > 0)
        seedCustomers(*test::FakeCustomerStore::serve(shop->cloud), now, scale.customers);
    // Found by type among the cloud service's direct children; null when there is none, and then
    // no broadcasts are added.
    auto *broadcasts = shop->cloud.findChild<test::FakeBroadcasts *>(QString(), Qt::FindDirectChildrenOnly);
    if (broadcasts && scale.broadcasts > 0)
        seedBroadcasts(*broadcasts, now, scale.broadcasts);
    if (auto *bookings = demoBookingsOf(shop->cloud); bookings && scale.services > 0)
        seedServices(*bookings, scale.services);
}

} // namespace tovalia::demo

#include "demo_customers.h"

namespace tovalia::demo {

const char *const kLeeNote = "喜歡淺焙，對堅果過敏。週末下午常帶小朋友來，請先留靠窗的位子；發票要打統編。";

Json leeTags() { return Json::array({"VIP", "常客", "對堅果過敏", "拉花課學員", "生日：3 月"}); }

test::FakeCustomerStore *serveDemoCustomers(test::FakeCloudService &cloud)
{
    test::FakeCustomerStore *store = test::FakeCustomerStore::serve(cloud);
    const qint64 now = cloud.nowSecs();
    const qint64 day = 86400;

    const auto booking = [](qint64 id, qint64 start, const char *status, const char *service, const char *resource) {
        return Json{{"id", id},
                    {"code", "KD-" + std::to_string(id)},
                    {"service_name", service},
                    {"resource_name", resource},
                    {"start_at", start},
                    {"end_at", start + 3600},
                    {"status", status},
                    {"source", "line"},
                    {"version", 1}};
    };

    // 李小姐: a regular with everything on record — seven past visits, one no-show, a booking
    // tomorrow, several tags and a note of a few lines.
    const qint64 lee = store->addCustomer({{"id", 51},
                                           {"line_user_id", "Udemo201"},
                                           {"name", "李小姐"},
                                           {"display_name", "李小姐"},
                                           {"phone", "0912-345-678"},
                                           {"note", kLeeNote},
                                           {"tags", leeTags()},
                                           {"visit_count", 7},
                                           {"no_show_count", 1},
                                           {"total_spent", 6300},
                                           {"first_visit_at", now - 200 * day},
                                           {"last_visit_at", now - 6 * day},
                                           {"followed", true}});
    Json leeBookings = Json::array({booking(1201, now + day, "confirmed", "手沖咖啡體驗（2 位）", "吧台 A")});
    const char *const services[] = {"手沖咖啡體驗（1 位）", "拉花課", "咖啡豆選購諮詢"};
    for (int i = 0; i < 7; ++i)
        leeBookings.push_back(booking(1190 - i, now - (6 + i * 21) * day, i == 3 ? "no_show" : "completed",
                                      services[i % 3], "吧台 A"));
    store->setBookings(lee, std::move(leeBookings));

    // 阿明 works at the shop; his own record carries the staff tag.
    store->addCustomer({{"line_user_id", "Udemo202"},
                        {"name", "阿明"},
                        {"display_name", "阿明"},
                        {"tags", Json::array({"員工"})},
                        {"followed", true}});

    // The closed conversations' customers.
    store->addCustomer({{"line_user_id", "Udemo203"}, {"display_name", "周小姐"}, {"visit_count", 2},
                        {"total_spent", 540}, {"last_visit_at", now - 30 * day}, {"followed", true}});
    const qint64 hsu = store->addCustomer({{"line_user_id", "Udemo204"}, {"name", "許先生"}, {"display_name", "許先生"},
                                           {"phone", "0933-111-222"}, {"tags", Json::array({"拉花課"})},
                                           {"visit_count", 1}, {"total_spent", 1200}, {"followed", true}});
    store->setBookings(hsu, Json::array({booking(1301, now + 4 * day, "pending", "拉花課", "吧台 B")}));
    store->addCustomer({{"line_user_id", "Udemo205"}, {"display_name", "郭太太"}, {"followed", true}});
    // The sender of the prize spam: blocked in the register and no longer a friend.
    store->addCustomer({{"line_user_id", "Udemo206"}, {"display_name", "免費贈品"}, {"blocked", true},
                        {"note", "廣告訊息，已封鎖"}, {"followed", false}});
    store->addCustomer({{"line_user_id", "Udemo207"}, {"display_name", "蔡小姐"}, {"tags", Json::array({"新客"})},
                        {"followed", true}});
    store->addCustomer({{"line_user_id", "Udemo208"}, {"name", "鄭先生"}, {"display_name", "鄭先生"},
                        {"phone", "02-2700-1234"}, {"note", "公司訂購，週一到週五上午十點送達"},
                        {"tags", Json::array({"企業訂購"})}, {"total_spent", 4500}, {"visit_count", 1},
                        {"followed", true}});
    store->addCustomer({{"line_user_id", "Udemo209"}, {"display_name", "林小姐"}, {"followed", true}});
    // Udemo210 (新朋友) has no record yet: the panel works on the LINE contact.

    store->setTags(Json::array({Json{{"tag", "VIP"}, {"count", 12}}, Json{{"tag", "常客"}, {"count", 30}},
                                Json{{"tag", "對堅果過敏"}, {"count", 2}}, Json{{"tag", "拉花課學員"}, {"count", 9}},
                                Json{{"tag", "生日：3 月"}, {"count", 4}},
                                Json{{"tag", "新客"}, {"count", 18}}, Json{{"tag", "企業訂購"}, {"count", 3}},
                                Json{{"tag", "拉花課"}, {"count", 6}}, Json{{"tag", "員工"}, {"count", 2}}}));
    return store;
}

} // namespace tovalia::demo

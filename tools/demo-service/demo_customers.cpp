/*
 * Fills one customer store from two sources: hand-written records for the people of the inbox
 * conversations, and a generated register whose values all follow from a running number, so that
 * each run yields the same people. Times are counted back or forward from the cloud's now.
 * Conversations are linked last, by LINE user id, which needs the records to be in the store and
 * the inbox to be served on the same cloud already; without an inbox the records simply stay
 * unlinked.
 */
#include "demo_customers.h"

#include "demo_inbox.h"
#include "fake_inbox_store.h"

#include <QDateTime>

namespace tovalia::demo {

const char *const kLeeNote = "喜歡淺焙，對堅果過敏。週末下午常帶小朋友來，請先留靠窗的位子；發票要打統編。";

Json leeTags() { return Json::array({"VIP", "常客", "對堅果過敏", "拉花課學員", "生日：3 月"}); }

namespace {

// The lengths of these four tables, 24, 8, 3 and 4, are written as plain numbers in the moduli of
// seedRegister. An entry added or removed here needs the matching modulus changed, or it is left
// unused or read past the end.
const char *const kSurnames[] = {"陳", "林", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊", "許", "鄭",
                                 "謝", "洪", "郭", "邱", "曾", "廖", "賴", "徐", "周", "葉", "蘇", "莊"};
const char *const kGiven[] = {"先生", "小姐", "太太", "同學", "大哥", "姐", "老師", "阿姨"};
const char *const kRoasts[] = {"淺焙", "中焙", "深焙"};
const char *const kServices[] = {"手沖咖啡體驗（1 位）", "拉花課程", "烘豆入門課", "咖啡豆選購諮詢"};

// The rest of the register: regulars and newcomers, friends of the Official Account and walk-ins,
// a few blocked, some with bookings behind and ahead of them, custom answers and birthdays.
void seedRegister(test::FakeCustomerStore &store, qint64 now)
{
    const qint64 day = 86400;
    constexpr int kCount = 91; // with the inbox's and the bookings' customers, about 120 in all
    for (int n = 0; n < kCount; ++n) {
        // The ids run from 121 to 211, clear of the hand-written records 51 to 60.
        const qint64 id = 121 + n;
        // Adding n / 24 shifts the second part on each round of surnames. Without it the names
        // would repeat every 24 customers, as 24 is a multiple of 8: n = 0 gives 陳先生, n = 24 gives
        // 陳小姐 and n = 48 gives 陳太太.
        const std::string name = std::string(kSurnames[n % 24]) + kGiven[(n / 24 + n) % 8];
        const bool line = n % 3 != 2;
        // Gives 0 to 11 visits in a scattered order, with a remainder of 12 turned into a second
        // zero so that there are more newcomers: n = 1 has 7 visits, while n = 0 and n = 11 have
        // none.
        const qint64 visits = (n * 7) % 13 == 12 ? 0 : (n * 7) % 13;
        Json tags = Json::array();
        if (n % 5 == 0)
            tags.push_back("VIP");
        // A single visit earns neither this tag nor the newcomer's tag below.
        if (visits >= 2)
            tags.push_back("回頭客");
        if (visits == 0)
            tags.push_back("新客");
        if (n % 11 == 3)
            tags.push_back("拉花課學員");
        Json fields = Json::object();
        // The roast moves on with each third customer: n = 0, 3 and 6 get the three kinds in turn,
        // and n = 9 starts again.
        if (n % 3 == 0)
            fields["favorite_roast"] = kRoasts[n % 3 == 0 ? (n / 3) % 3 : 0];
        if (n % 4 == 1)
            fields["cups_per_week"] = (n % 9) + 1;
        if (n % 17 == 5)
            fields["座位偏好"] = "靠窗";
        // Records age from 400 days for n = 0 down to 130 for n = 90. The first visit, two days
        // after creation, then stays older than the last visit, which is at most 150 days back.
        // From n = 93 on that order would break, so a larger kCount needs other numbers here.
        const qint64 created = now - (400 - n * 3) * day;
        // Fields are left empty or null by remainder, so that gaps occur in many combinations. A
        // LINE user may have only a display name (n = 6), and a birthday may be a full date (n =
        // 2: 1972-03-03) or just month and day (n = 4: 05-13); days stop at 28 so that each month
        // has them. Without visits both visit times are null. Spending is visits times the amount
        // used for the bookings below: n = 1 has 7 visits at 370, so 2590.
        Json c = {{"id", id},
                  {"line_user_id", line ? QStringLiteral("Ucust%1").arg(id, 6, 10, QLatin1Char('0')).toStdString() : ""},
                  {"name", n % 7 == 6 && line ? "" : name},
                  {"display_name", line ? name : ""},
                  {"phone", QStringLiteral("09%1-%2-%3").arg(10 + n % 89, 2, 10, QLatin1Char('0'))
                                .arg((n * 37) % 1000, 3, 10, QLatin1Char('0'))
                                .arg((n * 53 + 101) % 1000, 3, 10, QLatin1Char('0'))
                                .toStdString()},
                  {"email", n % 4 == 0 ? QStringLiteral("member%1@example.com").arg(id).toStdString() : ""},
                  {"birthday", n % 5 == 2 ? QStringLiteral("19%1-%2-%3").arg(70 + n % 30).arg(1 + n % 12, 2, 10, QLatin1Char('0'))
                                                 .arg(1 + n % 28, 2, 10, QLatin1Char('0')).toStdString()
                               : n % 5 == 4 ? QStringLiteral("%1-%2").arg(1 + n % 12, 2, 10, QLatin1Char('0'))
                                                  .arg(1 + (n * 3) % 28, 2, 10, QLatin1Char('0')).toStdString()
                                            : ""},
                  {"note", n % 13 == 0 ? "喜歡安靜的位子，常點燕麥奶拿鐵。" : ""},
                  {"tags", tags},
                  {"fields", fields},
                  {"source", line ? "line" : n % 2 ? "booking" : (n % 4 ? "admin" : "import")},
                  {"blocked", n % 29 == 7},
                  {"visit_count", visits},
                  {"no_show_count", n % 10 == 3 ? 1 : 0},
                  {"cancel_count", n % 8 == 5 ? 1 : 0},
                  {"total_spent", visits * (280 + (n % 5) * 90)},
                  {"first_visit_at", visits ? Json(created + 2 * day) : Json()},
                  {"last_visit_at", visits ? Json(now - ((n * 11) % 150 + 1) * day) : Json()},
                  {"followed", line && n % 10 != 9},
                  {"created_at", created},
                  {"updated_at", now - (n % 30) * day}};
        Json bookings = Json::array();
        // At most three past bookings are listed, newest first and 30 days apart, even when the
        // visit count is higher. Customer 121 would use ids from 6210; the last digit is k here
        // and 9 for the booking ahead, so ids stay distinct within and between customers.
        for (qint64 k = 0; k < std::min<qint64>(visits, 3); ++k)
            bookings.push_back({{"id", 5000 + id * 10 + k},
                                {"code", "KD-" + std::to_string(5000 + id * 10 + k)},
                                {"service_name", kServices[(n + k) % 4]},
                                {"resource_name", "吧台 A"},
                                {"start_at", now - ((n * 11) % 150 + 1 + k * 30) * day},
                                {"status", k == 2 && n % 10 == 3 ? "no_show" : "completed"},
                                {"amount", 280 + (n % 5) * 90}});
        // One customer in six has a booking one to ten days ahead, alternately pending and
        // confirmed: n = 1 is pending in 2 days, n = 7 confirmed in 8. It comes on top of the
        // visits, so a newcomer such as n = 13 can have one too.
        if (n % 6 == 1) {
            const qint64 start = now + (n % 10 + 1) * day;
            const char *service = kServices[n % 4];
            bookings.push_back({{"id", 5000 + id * 10 + 9},
                                {"code", "KD-" + std::to_string(5000 + id * 10 + 9)},
                                {"service_name", service},
                                {"resource_name", "吧台 B"},
                                {"start_at", start},
                                {"status", n % 12 == 1 ? "pending" : "confirmed"},
                                {"amount", 450}});
            // The record carries its own summary of the booking ahead. It repeats the start and
            // service of the entry just added and has to be set before the record goes to the
            // store.
            c["next_booking"] = {{"start_at", start}, {"service_name", service}};
        }
        store.addCustomer(c);
        if (!bookings.empty())
            store.setBookings(id, bookings);
    }
}

} // namespace

test::FakeCustomerStore *serveDemoCustomers(test::FakeCloudService &cloud)
{
    test::FakeCustomerStore *store = test::FakeCustomerStore::serve(cloud);
    const qint64 now = cloud.nowSecs();
    const qint64 day = 86400;

    // Every booking made here lasts one hour, and its code is derived from its id, so 1201 becomes
    // KD-1201.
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
    // The past entries go back from 6 days in steps of 21, to 132 days for i = 6, with ids falling
    // from 1190 to 1184. The one at i = 3, 69 days ago, is the no-show.
    for (int i = 0; i < 7; ++i)
        leeBookings.push_back(booking(1190 - i, now - (6 + i * 21) * day, i == 3 ? "no_show" : "completed",
                                      services[i % 3], "吧台 A"));
    store->setBookings(lee, std::move(leeBookings));

    // 阿明 works at the shop; his own record carries the staff tag.
    store->addCustomer({{"id", 52},
                        {"line_user_id", "Udemo202"},
                        {"name", "阿明"},
                        {"display_name", "阿明"},
                        {"tags", Json::array({"員工"})},
                        {"followed", true}});

    // The closed conversations' customers.
    store->addCustomer({{"id", 53}, {"line_user_id", "Udemo203"}, {"display_name", "周小姐"}, {"phone", "0922-555-010"},
                        {"source", "line"}, {"visit_count", 2}, {"total_spent", 540}, {"last_visit_at", now - 30 * day},
                        {"followed", true}});
    // 周小姐 once booked by telephone before she found the Official Account: the same person stands
    // a second time, with her full name, her birthday and that booking, waiting to be merged.
    const qint64 chou = store->addCustomer({{"id", 60}, {"name", "周怡君"}, {"phone", "0922-555-010"},
                                            {"birthday", "1992-08-14"}, {"source", "booking"},
                                            {"note", "電話預約，喜歡淺焙"}, {"tags", Json::array({"回頭客"})},
                                            {"visit_count", 1}, {"total_spent", 450},
                                            {"first_visit_at", now - 90 * day}, {"last_visit_at", now - 90 * day},
                                            {"created_at", now - 95 * day}, {"updated_at", now - 90 * day}});
    store->setBookings(chou, Json::array({booking(1401, now - 90 * day, "completed", "手沖咖啡體驗（1 位）", "吧台 A")}));
    const qint64 hsu = store->addCustomer({{"id", 54}, {"line_user_id", "Udemo204"}, {"name", "許先生"}, {"display_name", "許先生"},
                                           {"phone", "0933-111-222"}, {"tags", Json::array({"拉花課"})},
                                           {"visit_count", 1}, {"total_spent", 1200}, {"followed", true}});
    store->setBookings(hsu, Json::array({booking(1301, now + 4 * day, "pending", "拉花課", "吧台 B")}));
    store->addCustomer({{"id", 55}, {"line_user_id", "Udemo205"}, {"display_name", "郭太太"}, {"followed", true}});
    // The sender of the prize spam: blocked in the register and no longer a friend.
    store->addCustomer({{"id", 56}, {"line_user_id", "Udemo206"}, {"display_name", "免費贈品"}, {"blocked", true},
                        {"note", "廣告訊息，已封鎖"}, {"followed", false}});
    store->addCustomer({{"id", 57}, {"line_user_id", "Udemo207"}, {"display_name", "蔡小姐"}, {"tags", Json::array({"新客"})},
                        {"followed", true}});
    store->addCustomer({{"id", 58}, {"line_user_id", "Udemo208"}, {"name", "鄭先生"}, {"display_name", "鄭先生"},
                        {"phone", "02-2700-1234"}, {"note", "公司訂購，週一到週五上午十點送達"},
                        {"tags", Json::array({"企業訂購"})}, {"total_spent", 4500}, {"visit_count", 1},
                        {"followed", true}});
    store->addCustomer({{"id", 59}, {"line_user_id", "Udemo209"}, {"display_name", "林小姐"}, {"followed", true}});
    // Udemo210 (新朋友) has no record yet: the panel works on the LINE contact.

    seedRegister(*store, now);
    // The inbox's conversations lead to their customers' records and back.
    if (DemoInbox *inbox = DemoInbox::of(cloud))
        for (qint64 conversation : inbox->store()->conversationIds()) {
            // This runs after the last record is added, since a customer can be found by LINE user
            // id only once the record is there.
            const QString lineUserId = jsonString(member(inbox->store()->conversation(conversation), "line_user_id"));
            // A conversation whose LINE user has no record, such as that of Udemo210, is passed
            // over.
            if (const auto customer = store->customerOfLineUser(lineUserId))
                store->setConversation(*customer, conversation);
        }
    return store;
}

} // namespace tovalia::demo

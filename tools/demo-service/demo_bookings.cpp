/*
 * Fills a booking back end with the data of one demo shop, laid out around the current Taipei date
 * so that the demo looks alive on whatever day it starts. Seeders write the catalogue, settings,
 * schedules, customers, bookings and waitlist in turn. Bookings are first described by short
 * DemoBooking records, which bookingJson expands to full JSON using the tables at the top. Those
 * tables repeat figures of the seeded catalogue, so the two must be changed together. Later,
 * announced bookings are added through the same expansion.
 */
#include "demo_bookings.h"

#include "demo_calendar.h"

#include <QDateTime>
#include <QStringList>
#include <iterator>
#include <string>

namespace tovalia::demo {
namespace {

using namespace demo_ids;
using test::FakeBookingService;

// Taipei keeps UTC+8 all year, so a fixed offset is enough. Times are shifted by it and then read
// as if they were UTC, which makes the result independent of the computer's own time zone.
constexpr qint64 kTaipeiOffset = 8 * 3600;

Json text(const QString &s) { return Json(s.toStdString()); }

// Without the shift the date would change at 08:00 Taipei time. For example 57600 (16:00 UTC) plus
// 28800 is 86400, which is 1970-01-02, the day that has just begun in Taipei.
QDate taipeiDate(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs + kTaipeiOffset, Qt::UTC).date(); }

// Epoch seconds of a Taipei wall-clock time.
qint64 taipeiAt(const QDate &day, int hour, int minute)
{
    // The reverse of the shift in taipeiDate: 10:00 on the wall is read as 10:00 UTC, then moved
    // back eight hours to 02:00 UTC.
    return QDateTime(day, QTime(hour, minute), Qt::UTC).toSecsSinceEpoch() - kTaipeiOffset;
}

// A customer is referred to by position: DemoBooking holds the index, and the id is kFirstCustomer
// plus that index. Inserting a row in the middle would hand existing bookings to other people, so
// new rows belong at the end. Unknown values are empty strings and not null, because the code
// reads their first character.
struct DemoCustomer {
    const char *name;
    const char *phone;
    const char *displayName; // LINE display name; empty without LINE
    const char *birthday;
};

// The customers from kFirstCustomer on; the notification feed names some of them.
const DemoCustomer kCustomers[] = {
    {"王先生", "0912-345-678", "Wang", "1985-03-02"},
    {"陳小姐", "0922-111-222", "小陳", "1992-07-19"},
    {"林先生", "0933-222-333", "", ""},
    {"張太太", "0955-333-444", "張媽媽", "1978-11-30"},
    {"黃同學", "0966-444-555", "阿黃", "2003-05-12"},
    {"吳小姐", "0977-555-666", "Amy Wu", ""},
    {"李小姐", "0988-666-777", "小李", "1990-05-12"},
    {"周先生", "0910-777-888", "", ""},
    {"鄭小姐", "0920-888-999", "Cheng", "1995-01-08"},
    {"許先生", "0930-999-000", "許大哥", ""},
    {"蔡小姐", "0952-101-202", "", "1988-09-09"},
    {"謝先生", "0963-202-303", "Hsieh", ""},
    {"郭小姐", "0975-303-404", "郭郭", "1999-12-24"},
    {"洪先生", "0987-404-505", "", ""},
    {"曾小姐", "0915-505-606", "Tseng", "1983-04-04"},
    {"邱先生", "0926-606-707", "", ""},
    {"廖小姐", "0938-707-808", "小廖", ""},
    {"賴先生", "0958-808-909", "Lai", "1975-06-15"},
    {"徐小姐", "0968-909-010", "", ""},
    {"游先生", "0978-010-121", "阿游", ""},
};
constexpr int kCustomerCount = int(std::size(kCustomers));

// Pads the number to 32 hex digits after the U: customer 5 gets 24 zeros followed by deca0005.
// Customers and bookings build the id from the same index, which makes them match.
QString lineIdOf(int customer) { return QStringLiteral("U%1").arg(0xdeca0000 + customer, 32, 16, QLatin1Char('0')); }

// The figures a booking starts from when it has no variant.
struct DemoOffer {
    qint64 id;
    const char *name;
    qint64 minutes;
    qint64 price;
    std::optional<qint64> resourceId; // the resource its bookings take
};

// Names, lengths and prices repeat those given in seedCatalogue. If only one side is changed,
// seeded bookings no longer fit the service they name.
const DemoOffer kServices[] = {
    {kPourOver, "手沖咖啡體驗", 60, 600, kStaffA},
    {kLatteArt, "拉花課程", 90, 1200, kStaffB},
    {kRoastingClass, "烘豆入門課", 120, 1500, std::nullopt},
    {kPrivateRoom, "包場聚會", 180, 3000, kRoom},
};

// An unknown id falls back to the first entry, and bookingJson then writes that entry's id and
// name into the booking.
const DemoOffer &serviceOf(qint64 id)
{
    for (const DemoOffer &s : kServices)
        if (s.id == id)
            return s;
    return kServices[0];
}

QString resourceName(qint64 id)
{
    switch (id) {
    case kStaffA:
        return QStringLiteral("阿哲");
    case kStaffB:
        return QStringLiteral("小雯");
    case kRoom:
        return QStringLiteral("二樓包廂");
    default:
        return QString();
    }
}

// Add-ons.
constexpr qint64 kDessert = 21;
constexpr qint64 kBeans = 22;
constexpr qint64 kExtraPractice = 23;
constexpr qint64 kFoamExtra = 24; // paused

// The figures are for one booking unit; bookingJson multiplies by the quantity only in the final
// amount.
Json item(const char *kind, qint64 id, const char *name, qint64 minutes, qint64 price)
{
    return {{"kind", kind}, {"id", id}, {"name", name}, {"minutes", minutes}, {"price", price}};
}


} // namespace

// Starts from the service's length and price; a variant replaces both, and add-ons are added on
// top. The end time, duration and amount all follow from these sums. For example two people with
// dessert and beans at 10:00 take 90 + 0 + 0 minutes and end at 11:30, and the price is 1100 + 120
// + 250 = 1470.
Json bookingJson(const DemoBooking &d)
{
    const DemoOffer &service = serviceOf(d.serviceId);
    qint64 minutes = service.minutes;
    qint64 price = service.price;
    Json items = Json::array();
    // Only the two variants of 手沖咖啡體驗 are known here. Any id other than kTwoPeople is written as
    // one person with 60 minutes and 600, so variants of other services must not be passed in.
    if (d.variantId) {
        const bool two = *d.variantId == kTwoPeople;
        minutes = two ? 90 : 60;
        price = two ? 1100 : 600;
        items.push_back(item("variant", *d.variantId, two ? "2 位" : "1 位", minutes, price));
    }
    for (qint64 addon : d.addonIds) {
        // Any id other than dessert or beans is written as the extra practice, with its 30 minutes
        // and 300.
        const Json a = addon == kDessert  ? item("addon", kDessert, "手工甜點", 0, 120)
                       : addon == kBeans ? item("addon", kBeans, "咖啡豆 100g 帶回", 0, 250)
                                         : item("addon", kExtraPractice, "延長練習 30 分鐘", 30, 300);
        minutes += a["minutes"].get<qint64>();
        price += a["price"].get<qint64>();
        items.push_back(a);
    }
    // The index is not checked, so it must lie between 0 and kCustomerCount - 1.
    const DemoCustomer &c = kCustomers[d.customer];
    // A resource named by the booking wins over the service's usual one. With neither, as for
    // 烘豆入門課, the id is null and the name empty.
    const std::optional<qint64> resourceId = d.resourceId ? d.resourceId : service.resourceId;
    const qint64 start = taipeiAt(d.day, d.hour, d.minute);
    const qint64 end = start + minutes * 60;
    // The LINE id is written only for bookings made through LINE, while the customer id is written
    // for all of them.
    Json b = {{"id", d.id},
              {"code", text(QStringLiteral("KD%1").arg(d.id))},
              {"service_id", service.id},
              {"service_name", service.name},
              {"resource_id", resourceId ? Json(*resourceId) : Json()},
              {"resource_name", text(resourceId ? resourceName(*resourceId) : QString())},
              {"quantity", d.quantity},
              {"line_user_id", d.source == QLatin1String("line") ? text(lineIdOf(d.customer)) : Json()},
              {"customer_name", c.name},
              {"phone", c.phone},
              {"start_at", start},
              {"end_at", end},
              {"status", text(d.status)},
              {"note", text(d.note)},
              {"reason", text(d.reason)},
              {"source", text(d.source)},
              {"created_at", d.createdAt},
              {"updated_at", d.createdAt},
              {"version", 1},
              {"fields", d.fields},
              {"customer_id", kFirstCustomer + d.customer},
              {"items", items},
              {"duration_min", minutes},
              {"variant_id", d.variantId ? Json(*d.variantId) : Json()}};
    if (d.customerConfirmed)
        b["customer_confirmed_at"] = d.createdAt + 3600;
    // Only a completed booking carries an amount: 包場聚會 for 6 people gives 3000 × 6 = 18000. It
    // counts as completed ten minutes after its end.
    if (d.status == u"completed") {
        b["amount"] = price * d.quantity;
        b["completed_at"] = end + 600;
    }
    return b;
}

namespace {

// Here dow is 0 for Sunday, whereas QDate::dayOfWeek gives 7; Monday to Saturday are 1 to 6 in
// both.
Json weekly(int dow, const char *start, const char *end)
{
    return {{"kind", "weekly"}, {"dow", dow}, {"start", start}, {"end", end}};
}

Json weeklyIn(int dow, const char *start, const char *end, const QString &from, const QString &to)
{
    Json w = weekly(dow, start, end);
    w["valid_from"] = text(from);
    w["valid_to"] = text(to);
    return w;
}

// Fixed ids tie the entries together, and some links are written on both sides: staff member 41
// names kStaffA, and that resource names 41 as its staff member. Services in turn list resource
// and add-on ids. A changed id has to be changed at every place that mentions it.
void seedCatalogue(FakeBookingService &b)
{
    b.addStaff({{"id", 41}, {"line_user_id", "U0000000000000000000000000000a041"}, {"line_name", "Jer"},
                {"name", "阿哲"}, {"active", true}, {"notify_booking", true}, {"resource_id", kStaffA},
                {"resource_name", "阿哲"}});
    b.addStaff({{"id", 42}, {"line_user_id", "U0000000000000000000000000000a042"}, {"line_name", "Wen"},
                {"name", "小雯"}, {"active", true}, {"notify_booking", true}, {"notify_handoff", true},
                {"resource_id", kStaffB}, {"resource_name", "小雯"}});
    // One who left and one not yet on the schedule: the resource editor lists both, unlinked.
    b.addStaff({{"id", 43}, {"line_user_id", "U0000000000000000000000000000a043"}, {"line_name", "Kai"},
                {"name", "阿凱"}, {"active", false}, {"notify_booking", false}});
    b.addStaff({{"id", 44}, {"line_user_id", "U0000000000000000000000000000a044"}, {"line_name", "小芸 Yun"},
                {"name", "小芸"}, {"note", "週末兼職，下個月開始排班"}, {"active", true}, {"notify_booking", true}});

    b.addResource({{"id", kStaffA}, {"name", "阿哲"}, {"type", "staff"}, {"description", "咖啡師，十年手沖經驗"},
                   {"capacity", 1}, {"color", "#C0783C"}, {"active", true}, {"sort", 0}, {"staff_member_id", 41}});
    b.addResource({{"id", kStaffB}, {"name", "小雯"}, {"type", "staff"}, {"description", "拉花冠軍，下午班"},
                   {"capacity", 1}, {"color", "#5B8DEF"}, {"active", true}, {"sort", 10}, {"staff_member_id", 42}});
    b.addResource({{"id", kRoom}, {"name", "二樓包廂"}, {"type", "room"}, {"description", "可容納 8 位"},
                   {"capacity", 1}, {"color", "#6DBE8C"}, {"active", true}, {"sort", 0}});
    b.addResource({{"id", 14}, {"name", "舊磨豆機"}, {"type", "equipment"}, {"description", "已停用"},
                   {"capacity", 1}, {"color", ""}, {"active", false}, {"sort", 10}});

    b.addAddon({{"id", kDessert}, {"name", "手工甜點"}, {"description", "當日現烤"}, {"duration_min", 0}, {"price", 120},
                {"resource_ids", Json::array()}, {"active", true}, {"sort", 0}});
    b.addAddon({{"id", kBeans}, {"name", "咖啡豆 100g 帶回"}, {"description", "本週烘焙的豆子"}, {"duration_min", 0},
                {"price", 250}, {"resource_ids", Json::array()}, {"active", true}, {"sort", 10}});
    b.addAddon({{"id", kExtraPractice}, {"name", "延長練習 30 分鐘"}, {"description", ""}, {"duration_min", 30},
                {"price", 300}, {"resource_ids", {kStaffA, kStaffB}}, {"active", true}, {"sort", 20}});
    b.addAddon({{"id", kFoamExtra}, {"name", "奶泡加量"}, {"description", "冬季暫停"}, {"duration_min", 0}, {"price", 40},
                {"resource_ids", Json::array()}, {"active", false}, {"sort", 30}});

    const Json staff = {kStaffA, kStaffB};
    // The staff_adjust object is keyed by the resource id as text, since JSON keys are strings.
    // For one person 阿哲 makes the price 600 + 100 = 700, and 小雯 makes the length 60 + 15 = 75
    // minutes. Seeded bookings use the plain variant figures without these adjustments.
    b.addService({{"id", kPourOver},
                  {"name", "手沖咖啡體驗"},
                  {"description", "從磨豆到注水，一次學會在家沖出好咖啡。"},
                  {"duration_min", 60},
                  {"price", 600},
                  {"slot_interval_min", 30},
                  {"resource_mode", "choose"},
                  {"resource_ids", staff},
                  {"capacity", 1},
                  {"max_quantity", 2},
                  {"approval", "manual"},
                  {"active", true},
                  {"sort", 0},
                  {"form_field_keys", {"birthday", "allergy", "referral"}},
                  {"variants",
                   {{{"id", kOnePerson}, {"name", "1 位"}, {"duration_min", 60}, {"price", 600}},
                    {{"id", kTwoPeople}, {"name", "2 位"}, {"duration_min", 90}, {"price", 1100}}}},
                  {"addon_ids", {kDessert, kBeans}},
                  // 阿哲 charges more; 小雯 explains at length and takes a quarter of an hour longer.
                  {"staff_adjust",
                   {{std::to_string(kStaffA), {{"price", 100}, {"minutes", 0}}},
                    {std::to_string(kStaffB), {{"price", 0}, {"minutes", 15}}}}}});
    // Seeded bookings of this course have no variant, so they take 90 minutes and 1200 from
    // kServices, the same figures as the first variant here.
    b.addService({{"id", kLatteArt},
                  {"name", "拉花課程"},
                  {"description", "愛心、鬱金香到天鵝，一對一教學。"},
                  {"duration_min", 90},
                  {"price", 1200},
                  {"resource_mode", "auto"},
                  {"resource_ids", staff},
                  {"active", true},
                  {"sort", 10},
                  {"form_field_keys", {"allergy"}},
                  // The first variant is the service's own length and price.
                  {"variants",
                   {{{"id", kHeart}, {"name", "愛心"}, {"duration_min", 90}, {"price", 1200}},
                    {{"id", kTulip}, {"name", "鬱金香"}, {"duration_min", 120}, {"price", 1500}},
                    {{"id", kSwan}, {"name", "天鵝"}, {"duration_min", 150}, {"price", 1800}}}},
                  {"addon_ids", {kExtraPractice}}});
    // No resource is taken; bookings share the 8 seats instead, so several can stand at the same
    // time.
    b.addService({{"id", kRoastingClass},
                  {"name", "烘豆入門課"},
                  {"description", "小班制，認識生豆與烘焙曲線。"},
                  {"duration_min", 120},
                  {"price", 1500},
                  {"slot_interval_min", 60},
                  {"resource_mode", "none"},
                  {"capacity", 8},
                  {"max_quantity", 4},
                  {"active", true},
                  {"sort", 20},
                  {"form_field_keys", {"allergy", "referral"}}});
    // The only active service that takes the room, though seedBookings also places some coffee
    // bookings there by naming the room explicitly.
    b.addService({{"id", kPrivateRoom},
                  {"name", "包場聚會"},
                  {"description", "二樓包廂三小時，含每人一杯飲品。"},
                  {"duration_min", 180},
                  {"price", 3000},
                  {"resource_mode", "choose"},
                  {"resource_ids", {kRoom}},
                  {"capacity", 1},
                  {"max_quantity", 8},
                  {"approval", "manual"},
                  {"active", true},
                  {"sort", 30},
                  {"form_field_keys", Json::array()}});
    b.addService({{"id", 5},
                  {"name", "聖誕品飲會"},
                  {"description", "季節限定，暫停開放。"},
                  {"duration_min", 60},
                  {"price", 800},
                  {"resource_mode", "none"},
                  {"capacity", 12},
                  {"active", false},
                  {"sort", 40}});
    // Sold on its own as well as an add-on: the add-on import marks it as taken.
    b.addService({{"id", 6},
                  {"name", "手工甜點"},
                  {"description", "當日現烤，可外帶。"},
                  {"duration_min", 15},
                  {"price", 120},
                  {"resource_mode", "none"},
                  {"capacity", 6},
                  {"active", true},
                  {"sort", 50}});
}

// Each section is assigned whole, so whatever it held before is lost. Code that changes single
// keys, such as seedDemoBookingSettings, has to run after this to have an effect.
void seedSettings(FakeBookingService &b)
{
    b.settings["booking"] = {{"enabled", true},
                             {"auto_confirm", false},
                             {"hold_minutes", 5},
                             {"min_notice_minutes", 60},
                             {"max_days_ahead", 30},
                             {"pending_expire_hours", 24},
                             {"reminder_hours", {24, 2}},
                             {"reminder_message", "{顧客名}您好，提醒您{時間}在{店名}的預約，期待見到您！"},
                             {"cancel_deadline_hours", 12},
                             {"ask_phone", true},
                             {"allow_customer_reschedule", true},
                             {"open_offset_min", 15},
                             {"close_offset_min", 30},
                             {"auto_complete_hours", 6},
                             {"no_show_limit", 3},
                             {"blocked_mode", "deny"},
                             {"web_enabled", true},
                             {"web_notice", "包場請於三天前預約。"}};
    // Sets what most questions share: optional, no placeholder, asked in LINE. Single keys are
    // then overwritten on the returned object where a question differs. A null saveTo is for
    // answers that are not kept with the customer.
    const auto question = [](const char *key, const char *label, const char *type, Json options, const char *help,
                             Json saveTo) {
        return Json{{"key", key},        {"label", label}, {"type", type},
                    {"required", false}, {"options", std::move(options)}, {"placeholder", ""},
                    {"help", help},      {"save_to_customer", std::move(saveTo)}, {"ask_in_line", true}};
    };
    Json allergy = question("allergy", "過敏或注意事項", "textarea", Json::array(), "例如：對堅果過敏、不喝含咖啡因飲品", Json());
    allergy["placeholder"] = "沒有可以留空";
    Json referral = question("referral", "從哪裡得知本店", "select",
                             {"Instagram", "Facebook", "Google 地圖", "朋友介紹", "路過", "部落格文章", "LINE 官方帳號", "其他"},
                             "", Json());
    referral["required"] = true;
    // Two answers are kept with the customer as custom fields.
    Json roast = question("favorite_roast", "喜歡的烘焙度", "select", {"淺焙", "中焙", "深焙"}, "", "field");
    Json cups = question("cups_per_week", "每週喝幾杯咖啡", "number", Json::array(), "大約就好", "field");
    cups["placeholder"] = "例如：3";
    // Filled in by the staff only: LINE never asks it.
    Json seating = question("seating_note", "座位安排", "text", Json::array(), "店內人員填寫", Json());
    seating["placeholder"] = "例如：靠窗雙人桌";
    seating["ask_in_line"] = false;
    // The keys of these questions are used elsewhere as plain strings: in the services'
    // form_field_keys, in the answers of seeded bookings and in the customers' own fields.
    // Renaming one here means renaming it there too.
    b.settings["booking_form"] = {{"fields", {question("birthday", "生日", "date", Json::array(), "生日當月享飲品招待", "birthday"),
                                              allergy, referral, roast, cups, seating}}};
    b.settings["review"] = {{"enabled", true},
                            {"url", "https://maps.example.com/kojima-cafe"},
                            {"delay_hours", 2},
                            {"message", "{顧客名}您好，謝謝您今天來到{店名}！喜歡今天的咖啡嗎？歡迎留下評價 🙏"},
                            {"only_first_visit", true}};
    b.settings["shop"] = {{"name", "小島咖啡"}, {"map_url", "https://maps.example.com/?q=小島咖啡"}};
}

void seedSchedules(FakeBookingService &b, const QDate &today)
{
    // Two rows a day leave the hour from 12:00 to 13:00 closed. Sunday gets no row here, so
    // outside December the shop has no Sunday hours.
    Json shop = Json::array();
    for (int dow = 1; dow <= 6; ++dow) {
        shop.push_back(weekly(dow, "10:00", "12:00"));
        shop.push_back(weekly(dow, "13:00", "20:00"));
    }
    // December: open on Sundays and late on Fridays.
    const QString from = QDate(today.year(), 12, 1).toString(Qt::ISODate);
    const QString to = QDate(today.year(), 12, 31).toString(Qt::ISODate);
    // These rows add to the ones above instead of replacing them: a Friday in December has 13:00
    // to 20:00 and also 20:00 to 22:00.
    shop.push_back(weeklyIn(0, "10:00", "17:00", from, to));
    shop.push_back(weeklyIn(5, "20:00", "22:00", from, to));
    // Closes the fifth day from today; twoWeeks leaves out the same offset, so the two must stay
    // equal.
    shop.push_back({{"kind", "date"}, {"date", text(today.addDays(5).toString(Qt::ISODate))}, {"closed", true}});
    b.setSchedule(QStringLiteral("shop"), 0, shop);

    // 小雯 has afternoons only. The bookings twoWeeks gives her fit: 13:30 ends at 15:30 at the
    // latest, with the extra practice, and 18:00 ends at 19:30.
    Json staffB = Json::array();
    for (int dow = 1; dow <= 6; ++dow)
        staffB.push_back(weekly(dow, "13:00", "20:00"));
    b.setSchedule(QStringLiteral("resource"), kStaffB, staffB);

    // The class lasts 120 minutes and each window is two hours long, so it fits a window exactly
    // once. The 15:00 start is the one twoWeeks books.
    Json roasting = Json::array();
    for (int dow = 1; dow <= 6; ++dow)
        roasting.push_back(weekly(dow, "15:00", "17:00"));
    roasting.push_back(weekly(6, "10:00", "12:00"));
    b.setSchedule(QStringLiteral("service"), kRoastingClass, roasting);

    const auto day = [&today](int n) { return text(today.addDays(n).toString(Qt::ISODate)); };
    // Null start and end close the whole day, and a null resource closes the whole shop. Nine days
    // ahead lies beyond the seven that twoWeeks fills, so no seeded booking of that run falls on
    // it.
    b.addClosure({{"id", 601}, {"date", day(9)}, {"start", Json()}, {"end", Json()}, {"resource_id", Json()}, {"note", "員工旅遊"}});
    // The two closures of a single resource avoid the run of twoWeeks as well: 阿哲 is booked at
    // 10:00 for at most 90 minutes, and the room at 17:00.
    b.addClosure({{"id", 602}, {"date", day(2)}, {"start", "14:00"}, {"end", "16:00"}, {"resource_id", kStaffA}, {"note", "外訓"}});
    b.addClosure({{"id", 603}, {"date", day(-3)}, {"start", "10:00"}, {"end", "12:00"}, {"resource_id", kRoom}, {"note", "包廂整修"}});
    // A run of three whole-shop days a few weeks ahead: one row in the closures card.
    for (int n = 0; n < 3; ++n)
        b.addClosure({{"id", 604 + n}, {"date", day(24 + n)}, {"start", Json()}, {"end", Json()}, {"resource_id", Json()}, {"note", "冬季盤點"}});
}

void seedCustomers(FakeBookingService &b)
{
    // Every figure is worked out from the index, so each start gives the same customers. Customer
    // 13 is the troublesome one: 13 × 7 = 91 leaves 3 visits after division by 11, so 3 × 420 =
    // 1260 spent, and 3 no-shows, which equals the no_show_limit in seedSettings, and the blocked
    // flag.
    for (int i = 0; i < kCustomerCount; ++i) {
        const DemoCustomer &c = kCustomers[i];
        // An empty display name marks someone without LINE, who then gets a null LINE id and
        // "booking" as the source.
        const bool line = *c.displayName != '\0';
        b.addCustomer({{"id", kFirstCustomer + i},
                       {"name", c.name},
                       {"display_name", c.displayName},
                       {"phone", c.phone},
                       {"email", i % 4 == 0 ? text(QStringLiteral("guest%1@example.com").arg(i + 1)) : Json("")},
                       {"birthday", c.birthday},
                       {"line_user_id", line ? text(lineIdOf(i)) : Json()},
                       {"visit_count", (i * 7) % 11},
                       {"no_show_count", i == 13 ? 3 : i % 9 == 4 ? 1 : 0},
                       {"total_spent", ((i * 7) % 11) * 420},
                       {"tags", (i * 7) % 11 >= 2 ? Json::array({"回頭客"}) : Json::array({"新客"})},
                       {"source", line ? "line" : "booking"},
                       {"blocked", i == 13},
                       {"fields", i % 3 == 0 ? Json{{"favorite_roast", i % 2 ? "深焙" : "淺焙"}, {"cups_per_week", i % 5 + 1}}
                                             : Json::object()}});
    }
}

// Three or four bookings a day over the week before and after today (Sundays, the closed days and
// left out), every status among them.
QList<DemoBooking> twoWeeks(const QDate &today, qint64 nowSecs)
{
    // Indexed by remainders or by slot further down, so the order of the entries decides which
    // booking gets which status.
    static const char *const past[] = {"completed", "completed", "no_show", "cancelled", "completed", "expired"};
    static const char *const now[] = {"completed", "checked_in", "held", "no_show"};
    static const char *const ahead[] = {"confirmed", "pending", "confirmed", "cancelled", "rejected", "confirmed"};
    static const char *const sources[] = {"line", "admin", "web"};
    static const char *const allergies[] = {"對堅果過敏", "不喝含咖啡因飲品", "乳糖不耐，請改燕麥奶"};
    static const char *const referrals[] = {"Instagram", "Google 地圖", "朋友介紹", "路過"};
    QList<DemoBooking> out;
    qint64 id = 1001;
    // Runs on across the days and picks customer, source, status and extras by remainder, so the
    // result depends only on the date and time passed in. A slot dropped at the end of the loop
    // still uses up its number and its id.
    int n = 0;
    for (int offset = -7; offset <= 7; ++offset) {
        const QDate day = today.addDays(offset);
        // Sunday is 7 in Qt. Offset 5 is the day seedSchedules closes; the other two days off come
        // from the demo calendar.
        if (day.dayOfWeek() == 7 || offset == 5 || day == annualLeaveDay(today) || day == shopDayOffSoon(today))
            continue;
        // Even offsets get the fourth slot at 18:00; odd ones, negative included, get three.
        const int perDay = offset % 2 == 0 ? 4 : 3;
        for (int slot = 0; slot < perDay; ++slot, ++n) {
            DemoBooking d;
            d.id = id++;
            d.day = day;
            // 7 and 20 have no common factor, so twenty bookings in a row belong to twenty
            // different customers: n = 0, 1, 2 gives 3, 10, 17.
            d.customer = (n * 7 + 3) % kCustomerCount;
            d.source = QString::fromLatin1(sources[n % 3]);
            // Takes the earlier of now and 09:00 on the booking's day, then goes back one to five
            // days. Future bookings are therefore never made in the future, and past ones never
            // after their own start.
            d.createdAt = std::min(nowSecs, taipeiAt(day, 9, 0)) - (n % 5 + 1) * 86400;
            if (slot == 0) {
                d.serviceId = kPourOver;
                d.variantId = n % 2 ? kTwoPeople : kOnePerson;
                // The remainder 1 implies an odd n, so the add-ons go with the two-person variant.
                if (n % 4 == 1)
                    d.addonIds = {kDessert, kBeans};
                d.hour = 10;
            } else if (slot == 1) {
                d.serviceId = kLatteArt;
                // With the extra practice the course runs 90 + 30 = 120 minutes, from 13:30 to
                // 15:30.
                if (n % 5 == 2)
                    d.addonIds = {kExtraPractice};
                d.hour = 13;
                d.minute = 30;
            } else if (slot == 3) {
                // Tested before the odd and even branches, which leaves those to slot 2 alone.
                d.serviceId = kLatteArt;
                d.hour = 18;
            } else if (n % 2) {
                d.serviceId = kRoastingClass;
                // n is odd here, so the quantity is 2 or 4, within the service's max_quantity of
                // 4.
                d.quantity = 1 + n % 4;
                d.hour = 15;
            } else {
                d.serviceId = kPrivateRoom;
                // Gives 6, 7 or 8 people; 8 is the service's max_quantity.
                d.quantity = 6 + n % 3;
                d.hour = 17;
            }
            const int k = n;
            // Today's statuses follow the slot, so the 10:00 booking is completed and the 13:30
            // one checked in at whatever hour the demo starts. Past and coming days go by the
            // running number.
            d.status = QString::fromLatin1(offset < 0 ? past[k % 6] : offset == 0 ? now[slot % 4] : ahead[k % 6]);
            if (d.status == u"cancelled")
                d.reason = QStringLiteral("顧客臨時有事");
            else if (d.status == u"rejected")
                d.reason = QStringLiteral("當天人手不足，抱歉");
            // bookingJson turns this into a confirmation time one hour after the booking was made.
            d.customerConfirmed = d.source == QLatin1String("line") && (d.status == u"confirmed" || d.status == u"checked_in");
            // The answers keep to what each service asks in its form_field_keys: 拉花課程 has only the
            // allergy question and 包場聚會 has none. Odd numbers stay without answers.
            if (d.serviceId != kPrivateRoom && n % 2 == 0) {
                d.fields["allergy"] = allergies[n % 3];
                if (d.serviceId != kLatteArt)
                    d.fields["referral"] = referrals[n % 4];
                // A customer without a known birthday leaves the answer out instead of storing an
                // empty one.
                if (d.serviceId == kPourOver && kCustomers[d.customer].birthday[0] != '\0')
                    d.fields["birthday"] = kCustomers[d.customer].birthday;
            }
            if (n % 6 == 3)
                d.note = QStringLiteral("想坐靠窗的位子");
            // The shop's afternoon closure keeps its hours free (half an hour more for a variant
            // or an add-on).
            if (inShopAfternoonOff(day, d.hour, d.minute, int(serviceOf(d.serviceId).minutes) + 30, today))
                continue;
            out.append(d);
        }
    }
    return out;
}

void seedBookings(FakeBookingService &b, const QDate &today, qint64 nowSecs)
{
    for (const DemoBooking &d : twoWeeks(today, nowSecs))
        b.addBooking(bookingJson(d));

    // The booking the notification feed announced before the console first looked.
    DemoBooking earlier;
    earlier.id = kAnnouncedEarlier;
    earlier.variantId = kOnePerson;
    earlier.customer = 0;
    earlier.day = today.addDays(2);
    earlier.hour = 11;
    earlier.status = QStringLiteral("pending");
    earlier.source = QStringLiteral("line");
    earlier.createdAt = nowSecs - 3 * 3600;
    earlier.fields = {{"birthday", "1985-03-02"}, {"allergy", "不加糖"}, {"referral", "朋友介紹"}};
    b.addBooking(bookingJson(earlier));

    // A booking of a service the shop has since deleted: it keeps its own name and can still be
    // worked and rescheduled.
    DemoBooking orphan;
    orphan.id = kServiceGoneBooking;
    orphan.customer = 5;
    // Avoids Sunday, when the shop is closed: from a Saturday it goes two days on to Monday, and
    // from any other day to the next one.
    orphan.day = today.addDays(today.dayOfWeek() == 6 ? 2 : 1);
    orphan.hour = 16;
    orphan.createdAt = nowSecs - 86400;
    // Built like an ordinary booking, then everything that came from the catalogue is overwritten.
    // Service 99 is not among the seeded services, so only the booking itself still tells its name
    // and length.
    Json gone = bookingJson(orphan);
    gone["service_id"] = 99;
    gone["service_name"] = "冷萃咖啡品飲（已下架）";
    gone["resource_id"] = Json();
    gone["resource_name"] = "";
    gone["items"] = Json::array();
    gone["duration_min"] = 45;
    // bookingJson worked out the end from another service's length, so it is set again: 16:00 plus
    // 45 minutes is 16:45.
    gone["end_at"] = gone["start_at"].get<qint64>() + 45 * 60;
    b.addBooking(gone);

    // The day as the phone's "今天" page shows it, whatever day the demo starts on: one booking
    // cancelled, one under way, one done, and bookings waiting for confirmation later today and
    // tomorrow (the calendar's data has them next week).
    const QDateTime taipeiNow = QDateTime::fromSecsSinceEpoch(nowSecs + kTaipeiOffset, Qt::UTC);
    // QTime wraps around at midnight, so 00:10 less half an hour is 23:40. The checked-in booking
    // below therefore uses 00:00 during the first hour of the day.
    const QTime sooner = taipeiNow.time().addSecs(-30 * 60);
    const QTime later = taipeiNow.time().addSecs(2 * 3600);
    // From 22:00 on, two hours more would wrap into the early morning of the same date. The
    // pending booking is put at 23:00 from 21:00 on instead.
    const bool lateInTheDay = taipeiNow.time().hour() >= 21;
    const auto dayBooking = [&](qint64 id, int customer, const QDate &day, QTime at, const char *status) {
        DemoBooking d;
        d.id = id;
        // In the private room, which the week's own bookings take only in the evening.
        d.serviceId = kPourOver;
        d.variantId = kOnePerson;
        // Named explicitly, since the service's usual resource is 阿哲, who has bookings of his own
        // in these days.
        d.resourceId = kRoom;
        d.customer = customer;
        d.day = day;
        d.hour = at.hour();
        // Rounds down to the quarter hour: 14:37 becomes 14:30.
        d.minute = at.minute() / 15 * 15;
        d.status = QString::fromLatin1(status);
        d.source = QStringLiteral("line");
        d.createdAt = nowSecs - 2 * 86400;
        if (d.status == u"cancelled")
            d.reason = QStringLiteral("顧客臨時有事");
        return d;
    };
    // The five bookings take consecutive ids from kFirstTodayBooking and customers 8 to 12 of the
    // table.
    b.addBooking(bookingJson(dayBooking(kFirstTodayBooking, 8, today, QTime(9, 0), "cancelled")));
    b.addBooking(bookingJson(dayBooking(kFirstTodayBooking + 1, 9, today, taipeiNow.time().hour() == 0 ? QTime(0, 0) : sooner,
                                        "checked_in")));
    b.addBooking(bookingJson(dayBooking(kFirstTodayBooking + 2, 10, today, QTime(8, 0), "completed")));
    b.addBooking(bookingJson(dayBooking(kFirstTodayBooking + 3, 11, today, lateInTheDay ? QTime(23, 0) : later, "pending")));
    b.addBooking(bookingJson(dayBooking(kFirstTodayBooking + 4, 12, today.addDays(1), QTime(10, 30), "pending")));

    const auto day = [&today](int n) { return text(today.addDays(n).toString(Qt::ISODate)); };
    // Waitlist entries are written out by hand with names beside the ids, as bookingJson does not
    // build them. Between them they show the statuses waiting, notified, expired, booked and
    // cancelled. The dates move with today, and the expired entry is the one whose day has passed.
    b.addWaitlist({{"id", 501}, {"service_id", kPrivateRoom}, {"service_name", "包場聚會"}, {"resource_name", "二樓包廂"},
                   {"date", day(3)}, {"status", "waiting"}, {"customer_id", kFirstCustomer + 6},
                   {"customer_name", "李小姐"}, {"display_name", "小李"}, {"created_at", nowSecs - 5 * 3600}});
    b.addWaitlist({{"id", 502}, {"service_id", kPourOver}, {"service_name", "手沖咖啡體驗"}, {"variant_name", "2 位"},
                   {"addon_names", {"手工甜點"}}, {"resource_name", "阿哲"}, {"date", day(1)}, {"status", "notified"},
                   {"customer_id", kFirstCustomer + 8}, {"customer_name", "鄭小姐"}, {"display_name", "Cheng"},
                   {"created_at", nowSecs - 2 * 86400}, {"notified_at", nowSecs - 1800}});
    b.addWaitlist({{"id", 503}, {"service_id", kLatteArt}, {"service_name", "拉花課程"}, {"date", day(6)},
                   {"status", "waiting"}, {"customer_id", kFirstCustomer + 19}, {"customer_name", ""},
                   {"display_name", "阿游"}, {"created_at", nowSecs - 86400}});
    b.addWaitlist({{"id", 504}, {"service_id", kRoastingClass}, {"service_name", "烘豆入門課"}, {"date", day(-2)},
                   {"status", "expired"}, {"customer_id", kFirstCustomer + 4}, {"customer_name", "黃同學"},
                   {"display_name", "阿黃"}, {"created_at", nowSecs - 6 * 86400}});
    b.addWaitlist({{"id", 505}, {"service_id", kLatteArt}, {"service_name", "拉花課程"}, {"resource_name", "小雯"},
                   {"date", day(2)}, {"status", "booked"}, {"customer_id", kFirstCustomer + 2},
                   {"customer_name", "吳先生"}, {"display_name", "吳先生"}, {"created_at", nowSecs - 3 * 86400},
                   {"notified_at", nowSecs - 86400}});
    b.addWaitlist({{"id", 506}, {"service_id", kPourOver}, {"service_name", "手沖咖啡體驗"}, {"variant_name", "1 位"},
                   {"date", day(1)}, {"status", "cancelled"}, {"customer_id", kFirstCustomer + 11},
                   {"customer_name", "蔡小姐"}, {"display_name", ""}, {"created_at", nowSecs - 4 * 86400}});
    b.addWaitlist({{"id", 507}, {"service_id", kPourOver}, {"service_name", "手沖咖啡體驗"}, {"variant_name", "2 位"},
                   {"addon_names", {"延長練習 30 分鐘"}}, {"date", day(0)}, {"status", "waiting"},
                   {"customer_id", kFirstCustomer + 13}, {"customer_name", "周同學"}, {"display_name", "Zhou"},
                   {"created_at", nowSecs - 2 * 3600}});
}

void seedSlots(FakeBookingService &b)
{
    // The times the waitlist's notify reply lists; the pickers' free times are computed.
    b.freeSlots = Json::array();
    // Each entry repeats the same two staff ids; only the time differs.
    for (const char *time : {"10:00", "10:30", "11:00", "13:00", "14:00", "16:30", "18:00"})
        b.freeSlots.push_back({{"time", time}, {"resource_ids", {kStaffA, kStaffB}}, {"remaining", 1}});
}

// The export of the bookings whose Taipei date lies in from … to ("YYYY-MM-DD"; an empty bound is open).
QByteArray csvOf(const Json &bookings, const QString &from = {}, const QString &to = {})
{
    QByteArray csv = "id,date,time,service,customer,phone,status\n";
    for (const Json &b : bookings) {
        // A booking without a readable start is treated as time 0 and appears as 1970-01-01 08:00.
        const QDateTime start =
            QDateTime::fromSecsSinceEpoch(jsonIntegerPart(member(b, "start_at")).value_or(0) + kTaipeiOffset, Qt::UTC);
        const QString day = start.toString(u"yyyy-MM-dd");
        // Dates written as yyyy-MM-dd sort as text in calendar order, so plain string comparison
        // works. Both bounds are included.
        if ((!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
            continue;
        // The texts are passed in one arg call, which fills their places together. In a chain of
        // calls, a name containing something like %5 would be taken for a place still to be
        // filled.
        csv += QStringLiteral("%1,%2,%3,%4,%5,%6,%7\n")
                   .arg(jsonIntegerPart(member(b, "id")).value_or(0))
                   .arg(start.toString(u"yyyy-MM-dd"), start.toString(u"HH:mm"), jsonString(member(b, "service_name")),
                        jsonString(member(b, "customer_name")), jsonString(member(b, "phone")),
                        jsonString(member(b, "status")))
                   .toUtf8();
    }
    return csv;
}

} // namespace

// The date is worked out once, so all seeders agree on today even if midnight passes meanwhile,
// and a demo left running keeps its data around the day it started.
FakeBookingService *serveDemoBookings(test::FakeCloudService &cloud, qint64 nowSecs)
{
    auto *b = new FakeBookingService(cloud);
    const QDate today = taipeiDate(nowSecs);
    seedCatalogue(*b);
    seedSettings(*b);
    seedSchedules(*b, today);
    seedCustomers(*b);
    seedBookings(*b, today, nowSecs);
    seedStaffHistory(*b, today, nowSecs);
    seedSlots(*b);
    // Taken after the seeders, since a text made earlier would lack the bookings added later. It
    // is a snapshot of that moment.
    b->csv = csvOf(b->bookings());
    // Built anew at each request, so bookings added or changed since seeding are in the download.
    // The handler keeps the bare pointer, so the back end must live as long as this route is
    // served.
    cloud.on(QStringLiteral("GET /v1/bookings/export.csv"), [b](const test::RecordedRequest &r) {
        return test::FakeReply::raw(csvOf(b->bookings(), r.queryValue(QStringLiteral("from")), r.queryValue(QStringLiteral("to"))),
                                    200, "text/csv; charset=utf-8");
    });
    return b;
}

// Null until a booking back end is a direct child of the cloud service.
FakeBookingService *demoBookingsOf(test::FakeCloudService &cloud)
{
    return cloud.findChild<FakeBookingService *>(QString(), Qt::FindDirectChildrenOnly);
}

// Turns an announcement into a booking, so that opening it finds something that matches: pending,
// through LINE, tomorrow at 14:00 Taipei time. Does nothing without a booking back end.
void addAnnouncedBooking(test::FakeCloudService &cloud, qint64 id, const QString &customer, const QString &what)
{
    FakeBookingService *b = demoBookingsOf(cloud);
    if (!b)
        return;
    // Uses the cloud service's clock at the moment of the call, so tomorrow is counted from then
    // and not from the day the data was seeded.
    const qint64 now = cloud.nowSecs();
    DemoBooking d;
    d.id = id;
    d.day = taipeiDate(now).addDays(1);
    d.hour = 14;
    d.status = QStringLiteral("pending");
    d.source = QStringLiteral("line");
    d.createdAt = now;
    // The names in the table differ from one another, so at most one row matches. An unknown name
    // leaves the record's default customer.
    for (int i = 0; i < kCustomerCount; ++i)
        if (customer == QString::fromUtf8(kCustomers[i].name))
            d.customer = i;
    // The service is recognised by how the text begins, and any other text counts as 手沖咖啡體驗. A
    // text with "2 位" then gives the 90-minute variant, from 14:00 to 15:30.
    if (what.startsWith(QStringLiteral("拉花"))) {
        d.serviceId = kLatteArt;
    } else if (what.startsWith(QStringLiteral("包場"))) {
        d.serviceId = kPrivateRoom;
        d.quantity = 8;
    } else {
        d.serviceId = kPourOver;
        d.variantId = what.contains(QStringLiteral("2 位")) ? kTwoPeople : kOnePerson;
    }
    b->addBooking(bookingJson(d));
}

} // namespace tovalia::demo

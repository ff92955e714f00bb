/*
 * Adds the requested extra records to the main demo shop through the stores its fake cloud service
 * holds. seedScale finds the shop and its inbox, writes the conversations and the long thread
 * itself, and hands the rest to the AI, list and booking seeders. A missing shop, a missing store
 * or a count of zero skips just that part. Each seeder starts its own generator from a fixed seed,
 * so changing one count leaves the other kinds as they were. Call it once per started service,
 * because the ids begin at the same base each time.
 */
#include "demo_scale.h"

#include "demo_data.h"
#include "demo_bookings.h"
#include "demo_inbox.h"
#include "demo_scale_bookings.h"

#include <QRandomGenerator>
#include <array>

namespace tovalia::demo {
namespace {

constexpr std::array kSurnames{"陳", "林", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊", "許", "鄭", "謝", "郭", "洪"};
constexpr std::array kTitles{"小姐", "先生", "太太", "同學"};
constexpr std::array kLines{
    "請問這週末還有位子嗎？", "想預約兩位的手沖體驗", "謝謝，收到了！", "請問有賣耳掛包嗎？",
    "可以改到下午三點嗎", "停車方便嗎？",          "好的，那就麻煩了",   "請問可以刷卡嗎",
};
// The first id of the added conversations: above every conversation the demo seeds by hand.
constexpr qint64 kFirstId = 100000;

void seedConversations(test::FakeInboxStore &store, qint64 now, int count)
{
    // The same records on every start.
    QRandomGenerator rng(20261217);
    // All values of a record come from the one generator, so adding or removing a draw changes
    // every record after it.
    for (int i = 0; i < count; ++i) {
        const qint64 id = kFirstId + i;
        const char *line = kLines[rng.bounded(int(kLines.size()))];
        // Spread over the past 90 days, newest first by id.
        const qint64 at = now - 600 - qint64(i) * (90 * 86400 / std::max(count, 1)) - rng.bounded(300);
        // One draw decides several fields together: 0 to 2 is pending, 3 to 59 closed and 60 to 99
        // open. Values below 8 also get 1 to 3 unread messages, so each pending conversation has
        // some, and multiples of 7 get the tag. A draw of 7 gives a closed, unread, tagged
        // conversation.
        const int kind = rng.bounded(100);
        const char *status = kind < 3 ? "pending" : kind < 60 ? "closed" : "open";
        std::string name = std::string(kSurnames[rng.bounded(int(kSurnames.size()))]) +
            kTitles[rng.bounded(int(kTitles.size()))];
        Json c = {{"id", id},
                  {"display_name", name},
                  {"line_user_id", "Uscale" + std::to_string(id)},
                  {"status", status},
                  {"unread", kind < 8 ? 1 + rng.bounded(3) : 0},
                  {"last_message", line},
                  {"last_message_at", at}};
        if (kind % 7 == 0)
            c["tags"] = Json::array({"常客"});
        // The conversation goes in before its message, which refers to it by id and repeats the
        // same text and time as the list preview.
        store.addConversation(std::move(c));
        store.addMessage(id, {{"direction", "in"}, {"sender", ""}, {"msg_type", "text"}, {"text", line},
                              {"send_status", ""}, {"error", ""}, {"deleted", false}, {"delivery", ""},
                              {"created_at", at}});
    }
}

// One regular customer's thread of `count` messages over the past year: questions, the AI's and
// the staff's answers, some of several lines, an internal note now and then.
void seedLongThread(test::FakeInboxStore &store, qint64 now, int count)
{
    QRandomGenerator rng(20261218);
    constexpr std::array kAnswers{
        "您好，這週六下午兩點和四點都還有位子，需要幫您保留嗎？",
        "收到，已經幫您改到下午三點。\n當天請提早五分鐘到店，謝謝！",
        "有的，耳掛包一盒十入，門市和線上都買得到。",
        "附近有兩個收費停車場，步行約三分鐘。\n詳細位置：出門右轉第二個路口。",
        "可以刷卡，也可以用行動支付。",
    };
    const qint64 span = 365LL * 86400;
    for (int i = 0; i < count; ++i) {
        // Messages run oldest first and end 60 seconds before now. With a count of 4 they lie
        // three quarters, a half and a quarter of a year back, then at the end. Multiplying before
        // dividing keeps the spacing even.
        const qint64 at = now - 60 - (span * qint64(count - 1 - i)) / std::max(count, 1);
        // 0 to 4 is the customer, 5 to 7 the AI, 8 the owner's reply and 9 the owner's internal
        // note. A note keeps the empty send status and delivery set below, since it is not sent.
        const int kind = rng.bounded(10);
        Json m = {{"msg_type", "text"}, {"send_status", ""}, {"error", ""}, {"deleted", false},
                  {"delivery", ""}, {"created_at", at}};
        if (kind < 5) {
            m["direction"] = "in";
            m["sender"] = "";
            m["text"] = kLines[rng.bounded(int(kLines.size()))];
        } else {
            m["direction"] = kind == 9 ? "note" : "out";
            m["sender"] = kind < 8 ? "ai" : "owner@kojima.tw (店主)";
            m["text"] = kAnswers[rng.bounded(int(kAnswers.size()))];
            if (kind < 9) {
                m["send_status"] = "sent";
                m["delivery"] = "reply";
            }
        }
        store.addMessage(kLongThreadId, std::move(m));
    }
}

} // namespace

void seedScale(DemoService &service, const DemoScale &scale)
{
    DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
    DemoInbox *inbox = shop ? DemoInbox::of(shop->cloud) : nullptr;
    if (inbox && scale.conversations > 0)
        seedConversations(*inbox->store(), shop->cloud.nowSecs(), scale.conversations);
    if (inbox && scale.threadMessages > 0) {
        const qint64 now = shop->cloud.nowSecs();
        // The thread's conversation must exist before its messages are added. Its time, 30 seconds
        // ago, is later than that of the conversations added above, which start 600 seconds back,
        // and its id lies just below theirs.
        inbox->store()->addConversation({{"id", kLongThreadId},
                                         {"display_name", "老主顧 周小姐"},
                                         {"line_user_id", "Ulongthread"},
                                         {"status", "open"},
                                         {"last_message", kLines[0]},
                                         {"last_message_at", now - 30}});
        seedLongThread(*inbox->store(), now, scale.threadMessages);
    }
    // These two look the shop up again themselves, so they need no check here.
    seedScaleAi(service, scale);
    seedScaleLists(service, scale);
    if (auto *bookings = shop ? demoBookingsOf(shop->cloud) : nullptr; bookings && scale.bookings > 0)
        seedScaleBookings(*bookings, shop->cloud.nowSecs(), scale.bookings);
}

} // namespace tovalia::demo

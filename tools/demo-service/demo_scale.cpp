#include "demo_scale.h"

#include "demo_data.h"
#include "demo_inbox.h"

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
    for (int i = 0; i < count; ++i) {
        const qint64 id = kFirstId + i;
        const char *line = kLines[rng.bounded(int(kLines.size()))];
        // Spread over the past 90 days, newest first by id.
        const qint64 at = now - 600 - qint64(i) * (90 * 86400 / std::max(count, 1)) - rng.bounded(300);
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
        store.addConversation(std::move(c));
        store.addMessage(id, {{"direction", "in"}, {"sender", ""}, {"msg_type", "text"}, {"text", line},
                              {"send_status", ""}, {"error", ""}, {"deleted", false}, {"delivery", ""},
                              {"created_at", at}});
    }
}

} // namespace

void seedScale(DemoService &service, const DemoScale &scale)
{
    DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
    DemoInbox *inbox = shop ? DemoInbox::of(shop->cloud) : nullptr;
    if (inbox && scale.conversations > 0)
        seedConversations(*inbox->store(), shop->cloud.nowSecs(), scale.conversations);
}

} // namespace tovalia::demo

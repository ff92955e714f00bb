/*
 * Adds knowledge documents and unanswered questions to the main shop's fake AI service, up to the
 * counts in the scale. Both are built as JSON from short word lists and a generator with a fixed
 * seed, and all their times are reckoned back from the shop's own clock. A shop without an AI
 * service gets nothing.
 */
#include "demo_scale.h"

#include "demo_data.h"
#include "fake_ai_service.h"

#include <QRandomGenerator>
#include <array>

namespace tovalia::demo {
namespace {

constexpr qint64 kDay = 24 * 3600;

constexpr std::array kDocTopics{"營業時間", "菜單與價格", "訂位規定", "停車資訊", "付款方式", "外帶與外送",
                                "手沖課程", "包場說明", "寵物規定", "會員點數"};
constexpr std::array kDocLines{
    "週二至週日 09:00–18:00 營業，週一公休。", "美式 NT$ 90，拿鐵 NT$ 120，手沖單品 NT$ 160 起。",
    "訂位保留 10 分鐘，逾時將釋出座位。",      "附近有兩個收費停車場，步行約三分鐘。",
    "可使用現金、LINE Pay 與信用卡。",         "外帶飲料折 NT$ 10，外送請用外送平台。",
};
constexpr std::array kFiles{"pdf", "docx", "txt", "md", "csv", "html"};
constexpr std::array kQuestions{
    "可以帶狗狗進店裡嗎？", "請問有素食的甜點嗎？", "包場最少要幾個人？", "停車場在哪裡？",
    "可以用街口支付嗎？",   "有賣咖啡豆嗎？",       "週末需要訂位嗎？",   "有兒童座椅嗎？",
};
constexpr std::array kReasons{"handoff", "fallback", "timeout", "error", "quota"};

void seedDocuments(test::FakeAiService &ai, qint64 now, int count)
{
    // The same records on every start.
    QRandomGenerator rng(20261219);
    for (int i = 0; i < count; ++i) {
        // The topics repeat in turn and the running number keeps the titles distinct: i = 12 takes
        // the topic at index 2 and the number 13.
        const std::string topic = std::string(kDocTopics[i % kDocTopics.size()]) + "（" + std::to_string(i + 1) + "）";
        std::string content;
        // The line count, 1 to 4, is drawn once before the loop rather than on each pass.
        for (int line = 0, lines = 1 + rng.bounded(4); line < lines; ++line)
            content += std::string(kDocLines[rng.bounded(int(kDocLines.size()))]) + "\n";
        // Spreads the documents over about 180 days, newest first. With a count of 100 the step is
        // 155520 seconds, or 1.8 days, and up to an hour of jitter is taken off each.
        const qint64 created = now - 5 * 60 - qint64(i) * (180 * kDay / std::max(count, 1)) - rng.bounded(3600);
        // The update falls within a day after creation but is capped at a minute ago, so that a
        // recent document is not updated in the future: one created 10 minutes ago with 2 hours
        // drawn gets now - 60.
        Json doc = {{"title", topic},
                    {"content", content},
                    {"status", rng.bounded(5) == 0 ? "disabled" : "active"},
                    {"created_at", created},
                    {"updated_at", std::min(now - 60, created + rng.bounded(int(kDay)))}};
        // About a third become files; the others carry no source or file name at all.
        if (rng.bounded(3) == 0) {
            const char *ext = kFiles[rng.bounded(int(kFiles.size()))];
            doc["source"] = "file";
            doc["file_name"] = topic + "." + ext;
        }
        ai.addDoc(std::move(doc));
    }
}

void seedMisses(test::FakeAiService &ai, qint64 now, int count)
{
    QRandomGenerator rng(20261220);
    for (int i = 0; i < count; ++i) {
        const int kind = rng.bounded(10);
        // Of ten draws seven are open, two resolved and one ignored. Only resolved questions get
        // an answer text below.
        const char *status = kind < 7 ? "open" : kind < 9 ? "resolved" : "ignored";
        const qint64 first = now - 30 * 60 - rng.bounded(int(30 * kDay));
        // The first time is at least 30 minutes back, so even the capped last time cannot come
        // before it.
        const qint64 last = std::min(now - 60, first + rng.bounded(int(10 * kDay)));
        const std::string question = std::string(kQuestions[rng.bounded(int(kQuestions.size()))]) + "（"
            + std::to_string(i + 1) + "）";
        Json miss = {{"question", question},
                     {"reply", rng.bounded(4) == 0 ? "已為您轉接真人客服，請稍候。" : ""},
                     {"reason", kReasons[rng.bounded(int(kReasons.size()))]},
                     {"status", status},
                     {"count", 1 + rng.bounded(9)},
                     {"answer", std::string_view(status) == "resolved" ? "已補充在知識庫。" : ""},
                     {"created_at", first},
                     {"last_at", last},
                     {"updated_at", last}};
        ai.addMiss(std::move(miss));
    }
}

} // namespace

void seedScaleAi(DemoService &service, const DemoScale &scale)
{
    DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
    if (!shop || !shop->ai)
        return;
    if (scale.kbDocuments > 0)
        seedDocuments(*shop->ai, shop->cloud.nowSecs(), scale.kbDocuments);
    if (scale.misses > 0)
        seedMisses(*shop->ai, shop->cloud.nowSecs(), scale.misses);
}

} // namespace tovalia::demo

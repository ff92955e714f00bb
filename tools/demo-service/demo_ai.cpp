/*
 * Builds the AI side of the main demo shop: it puts a fake AI service, an upload service and the
 * test route on one cloud, then fills in documents, unanswered questions, provider keys and usage.
 * Times are offsets from a single reading of the cloud's clock, so the data keeps its age whenever
 * the demo starts. The display step comes last, because it overwrites some figures set here and
 * adds a further document.
 */
#include "demo_ai.h"

#include "demo_ai_display.h"

#include "demo_ai_tester.h"
#include "fake_kb_upload.h"

namespace tovalia::demo {

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

// One row of the unanswered-question list. In the table below, rows with count 1 have equal
// firstAgo and lastAgo, and no row has lastAgo greater than firstAgo, which would place the last
// asking before the first.
struct Miss {
    const char *question;
    const char *reply;
    const char *reason;
    const char *status;
    int count;
    qint64 firstAgo; // seconds before now
    qint64 lastAgo;
    // Filled only in the rows whose status is resolved; open and ignored rows keep it empty.
    const char *answer;
};

const Miss kMisses[] = {
    {"可以帶狗狗進店裡嗎？", "", "fallback", "open", 5, 9 * kDay, 2 * kHour, ""},
    {"請問有素食或純素的甜點嗎？", "", "fallback", "open", 4, 6 * kDay, 5 * kHour, ""},
    {"我要找真人客服，訂單有問題", "已為您轉接真人客服，請稍候。", "handoff", "open", 3, 3 * kDay, 40 * 60, ""},
    {"包場最少要幾個人？可以自己帶蛋糕嗎？", "", "timeout", "open", 2, 2 * kDay, 26 * kHour, ""},
    {"停車場在哪裡？", "", "error", "open", 2, 4 * kDay, 3 * kDay, ""},
    {"可以用街口支付嗎？", "", "fallback", "open", 1, 20 * 60, 20 * 60, ""},
    {"有賣咖啡豆嗎？可以幫忙磨嗎？", "", "quota", "open", 1, 8 * kDay, 8 * kDay, ""},
    {"週一有開嗎？", "", "fallback", "resolved", 5, 12 * kDay, 6 * kDay, "週一公休，週二至週日 09:00–18:00 營業。"},
    {"手沖體驗可以一個人報名嗎？", "", "handoff", "resolved", 2, 10 * kDay, 5 * kDay, "可以，一位也能報名，費用 NT$ 650。"},
    {"有插座和 Wi-Fi 嗎？", "", "timeout", "resolved", 3, 11 * kDay, 4 * kDay, "每桌都有插座，Wi-Fi 密碼在櫃台。"},
    {"哈囉", "", "fallback", "ignored", 1, 7 * kDay, 7 * kDay, ""},
    {"你是機器人嗎", "", "", "ignored", 1, 5 * kDay, 5 * kDay, ""},
};

// Neurons and replies of the thirteen days before today, oldest first.
const std::pair<double, qint64> kPastDays[] = {
    {2310.5, 61}, {1980.0, 52}, {2650.2, 70}, {3120.8, 83}, {2875.0, 76}, {1420.4, 37}, {980.0, 25},
    {2204.6, 58}, {2466.1, 65}, {3380.9, 90}, {2990.3, 79}, {1755.7, 46}, {1210.0, 31},
};

} // namespace

test::FakeAiService *serveDemoAi(test::FakeCloudService &cloud)
{
    auto *ai = new test::FakeAiService(cloud);
    new test::FakeKbUpload(cloud, *ai);
    serveDemoTester(cloud, ai);
    // Read once, so that the ages below stay exact relative to each other even if the cloud's
    // clock moves on meanwhile.
    const qint64 now = cloud.nowSecs();

    ai->addDoc({{"title", "營業時間與公休"},
                {"content", "週二至週日 09:00–18:00 營業，週一公休。\n國定假日照常營業，如有調整會在 LINE 官方帳號公告。\n"
                            "最後點餐時間為 17:30。"},
                {"created_at", now - 40 * kDay},
                {"updated_at", now - 6 * kDay}});
    ai->addDoc({{"title", "菜單與價格"},
                {"source", "file"},
                {"file_name", "小島咖啡菜單2025.pdf"},
                {"mime", "application/pdf"},
                {"content", "【咖啡】美式 NT$ 90／拿鐵 NT$ 120／手沖單品 NT$ 160 起\n"
                            "【茶飲】伯爵紅茶 NT$ 100／蜂蜜檸檬 NT$ 110\n"
                            "【甜點】巴斯克乳酪蛋糕 NT$ 130／肉桂捲 NT$ 85\n外帶飲料折 NT$ 10。"},
                {"created_at", now - 35 * kDay}});
    ai->addDoc({{"title", "手沖咖啡體驗課程"},
                {"source", "file"},
                {"file_name", "手沖體驗課程.docx"},
                {"mime", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
                {"content", "課程約 90 分鐘，每人 NT$ 650，含兩款豆子品飲與一包 100g 咖啡豆。\n"
                            "一位即可報名，最多 6 位；請於三天前透過 LINE 預約。"},
                {"created_at", now - 20 * kDay}});
    ai->addDoc({{"title", "外帶、外送與付款"},
                {"content", "可外帶，外送請使用 Uber Eats 或 foodpanda。\n付款方式：現金、LINE Pay、信用卡。"},
                {"created_at", now - 15 * kDay}});
    // The one document added as disabled. Its prices, 80 and 110, contradict the 90 and 120 of the
    // current menu above, so enabling it would give the knowledge base two answers for the same
    // drink.
    ai->addDoc({{"title", "舊版菜單"},
                {"source", "file"},
                {"file_name", "舊菜單.csv"},
                {"mime", "text/csv"},
                {"status", "disabled"},
                {"content", "品項,價格\n美式,80\n拿鐵,110"},
                {"created_at", now - 90 * kDay}});
    // Holds the three resolved questions of kMisses with the same answers word for word, so the
    // two have to be changed together. Its creation 6 days ago and update 4 days ago agree with
    // the lastAgo of the first and last of those rows.
    ai->addDoc({{"title", "常見問題補充"},
                {"content", "問：週一有開嗎？\n答：週一公休，週二至週日 09:00–18:00 營業。\n\n"
                            "問：手沖體驗可以一個人報名嗎？\n答：可以，一位也能報名，費用 NT$ 650。\n\n"
                            "問：有插座和 Wi-Fi 嗎？\n答：每桌都有插座，Wi-Fi 密碼在櫃台。"},
                {"created_at", now - 6 * kDay},
                {"updated_at", now - 4 * kDay}});

    int conversation = 201;
    for (const Miss &m : kMisses) {
        // Elements of a braced list are evaluated from left to right, so line_user_id reads the
        // number before conversation_id raises it: the first row gets Udemo201 with 201 and the
        // twelfth Udemo212 with 212. Swapping the two entries would pair each user with the wrong
        // conversation.
        Json miss = {{"question", m.question},
                     {"reply", m.reply},
                     {"reason", m.reason},
                     {"status", m.status},
                     {"count", m.count},
                     {"line_user_id", "Udemo" + std::to_string(conversation)},
                     {"conversation_id", conversation++},
                     {"answer", m.answer},
                     {"created_at", now - m.firstAgo},
                     {"last_at", now - m.lastAgo},
                     {"updated_at", now - m.lastAgo}};
        ai->addMiss(std::move(miss));
    }

    test::FakeAiService::Provider &openai = ai->providers[QStringLiteral("openai")];
    openai.configured = true;
    openai.last4 = QStringLiteral("x7Qa");
    openai.updatedAt = now - 12 * kDay;
    openai.models = Json::array({{{"id", "gpt-4.1-mini"}, {"label", "GPT-4.1 mini"}},
                                 {{"id", "gpt-4.1-nano"}, {"label", "GPT-4.1 nano"}},
                                 {{"id", "gpt-4.1"}, {"label", "GPT-4.1"}},
                                 {{"id", "gpt-4o"}, {"label", "GPT-4o"}},
                                 {{"id", "o4-mini"}, {"label", "o4-mini"}}});
    ai->providers[QStringLiteral("gemini")].models =
        Json::array({{{"id", "gemini-2.5-flash"}, {"label", "Gemini 2.5 Flash"}},
                     {{"id", "gemini-2.5-pro"}, {"label", "Gemini 2.5 Pro"}}});

    ai->usedNeurons = 1840;
    ai->neuronLimit = 10000;
    ai->callsToday = 48;
    for (const auto &day : kPastDays)
        ai->pastDays.append(day);
    // Replaces usedNeurons and callsToday from above but keeps neuronLimit, against which its
    // usage reply works out the percentage.
    serveDemoAiDisplay(cloud, *ai);
    return ai;
}

} // namespace tovalia::demo

/*
 * Serves a fixed list of canned replies together with the shop's details and, when the same cloud
 * serves an inbox, adds a conversation with a customer who no longer follows the account. The
 * inbox has to be served on the cloud beforehand, because its store is looked up once here and
 * handed to the canned replies.
 */
#include "demo_canned.h"

#include "demo_inbox.h"

namespace tovalia::demo {

test::FakeCannedReplies *serveDemoCanned(test::FakeCloudService &cloud)
{
    DemoInbox *inbox = DemoInbox::of(cloud);
    test::FakeInboxStore *store = inbox ? inbox->store() : nullptr;
    auto *canned = test::FakeCannedReplies::serve(cloud, store);
    // The texts below refer to the name and the phone as {店名} and {電話}; none of them refers to the
    // address or the map.
    canned->shop = Json{{"name", "小島咖啡"}, {"phone", "02-2345-6789"}, {"address", ""}, {"map", ""}};

    const struct {
        const char *title;
        const char *text;
        const char *shortcut;
        const char *category;
    } replies[] = {
        {"營業時間", "{顧客名} 您好，{店名} 營業時間為每天 10:00–19:00，週二公休。", "/hours", "營業"},
        {"公休日", "我們每週二公休，國定假日照常營業，歡迎其他時間光臨！", "/closed", "營業"},
        {"預約提醒", "{顧客名} 您好，提醒您的預約時間是 {下次預約}，期待您的光臨！", "/remind", "營業"},
        {"今日現況", "今天（{今天}）座位還有空位，現場候位約 10 分鐘。", "", "營業"},
        {"停車", "停車場在 B1，消費滿 300 元可折抵 1 小時停車費。", "/parking", "交通"},
        {"交通方式", "搭捷運到市政府站 2 號出口，步行約 5 分鐘即可抵達。", "/mrt", "交通"},
        {"聯絡電話", "有任何問題歡迎來電 {電話}，{店名} 很樂意為您服務。", "/tel", "交通"},
        {"謝謝光臨", "謝謝您的光臨，期待很快再見到您！", "/thanks", ""},
    };
    int sort = 0;
    // The order of the table becomes the sort value: 營業時間 gets 0 and 謝謝光臨 gets 7.
    for (const auto &r : replies)
        canned->add({{"title", r.title}, {"text", r.text}, {"shortcut", r.shortcut}, {"category", r.category},
                     {"sort", sort++}});

    // A customer who blocked the Official Account after asking a question.
    if (store) {
        const qint64 now = cloud.nowSecs();
        // The last message and its time repeat the one message added below, so change them
        // together.
        store->addConversation({{"id", kBlockedConversation},
                                {"display_name", "許先生"},
                                {"line_user_id", "Udemo211"},
                                {"last_message", "請問有無咖啡因的選擇嗎？"},
                                {"last_message_at", now - 7200}});
        store->addMessage(kBlockedConversation, {{"direction", "in"},
                                                 {"sender", ""},
                                                 {"text", "請問有無咖啡因的選擇嗎？"},
                                                 {"created_at", now - 7200}});
        // The LINE user id ties this contact to the conversation above, and `followed` false marks
        // the block.
        store->setContact(QStringLiteral("Udemo211"), {{"line_user_id", "Udemo211"},
                                                       {"display_name", "許先生"},
                                                       {"picture_url", ""},
                                                       {"phone", ""},
                                                       {"tags", Json::array()},
                                                       {"note", ""},
                                                       {"followed", false}});
    }
    return canned;
}

} // namespace tovalia::demo

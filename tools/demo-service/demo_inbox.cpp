/*
 * Fills a fake cloud service's conversation store with fixed LINE conversations and keeps one of
 * them alive with a timer. The constructor seeds the store, has the pictures served and then
 * starts the timer; each timeout stores one more customer line and arms the next one. Hand-overs
 * come from outside: a free function finds the inbox among the cloud object's children and lets it
 * write the question and the change of status. All of this goes through the same store, the one
 * the constructor gets for the cloud service.
 */
#include "demo_inbox.h"

#include "demo_customers.h"
#include "demo_inbox_pictures.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tovalia::demo {
namespace {

// Written in this order, then from the start again. The list must not be empty, since the index is
// taken modulo its size.
const QStringList kCustomerLines = {
    QStringLiteral("請問明天下午還有位子嗎？"),
    QStringLiteral("我想訂兩位的手沖體驗"),
    QStringLiteral("可以帶小朋友嗎？"),
    QStringLiteral("停車方便嗎？附近有停車場嗎"),
    QStringLiteral("好的，謝謝！"),
    QStringLiteral("請問有賣咖啡豆嗎？想買來送人"),
};

} // namespace

// The caller need not delete the result: the constructor makes the cloud service its QObject
// parent, which deletes it. Each call creates another inbox with its own timer, so one call per
// service is enough.
DemoInbox *DemoInbox::serve(test::FakeCloudService &cloud)
{
    return new DemoInbox(cloud);
}

// Searches direct children by type, which is where the constructor's parent argument puts the
// inbox. Null when the service has none.
DemoInbox *DemoInbox::of(test::FakeCloudService &cloud)
{
    return cloud.findChild<DemoInbox *>(QString(), Qt::FindDirectChildrenOnly);
}

DemoInbox::DemoInbox(test::FakeCloudService &cloud)
    : QObject(&cloud), m_cloud(cloud), m_store(test::FakeInboxStore::serve(cloud))
{
    // Single shot, because each timeout draws a new random gap and starts the timer again.
    m_customer.setSingleShot(true);
    connect(&m_customer, &QTimer::timeout, this, &DemoInbox::customerWrites);
    seed();
    serveDemoInboxPictures(cloud, *m_store, {kCustomerConversation, 207, 208, 301, 303, kNewFriendConversation});
    scheduleCustomer();
}

void DemoInbox::scheduleCustomer()
{
    // The upper bound of bounded() is exclusive; the + 1 lets kMaxGapSecs itself be drawn.
    const int gap = QRandomGenerator::global()->bounded(kMinGapSecs, kMaxGapSecs + 1);
    m_customer.start(gap * 1000);
}

void DemoInbox::customerWrites()
{
    // With six lines, a count of 6 gives 6 % 6 = 0, the first line again.
    const QString line = kCustomerLines.at(m_written++ % kCustomerLines.size());
    m_store->receive(kCustomerConversation, line, kReplyWindowSecs);
    scheduleCustomer();
}

void DemoInbox::handOver(qint64 id, const QString &question)
{
    // A seeded conversation keeps its name and tags, so 301 stays 林先生; only an unknown id gets the
    // general name.
    if (!m_store->has(id))
        m_store->addConversation({{"id", id}, {"display_name", "LINE 顧客"}});
    m_store->receive(id, question, kReplyWindowSecs);
    // Read after receive(), so that putting the whole object back below does not undo what
    // receive() changed in it.
    Json c = m_store->conversation(id);
    c["status"] = "pending";
    m_store->addConversation(c);
    m_store->addMessage(id, {{"direction", "system"}, {"sender", "system"}, {"text", "顧客要求真人客服，已通知店家"}});
}

void handOverConversation(test::FakeCloudService &cloud, qint64 id, const QString &question)
{
    // Without an inbox on this service the question is dropped silently.
    if (DemoInbox *inbox = DemoInbox::of(cloud))
        inbox->handOver(id, question);
}

std::string demoLineUserId(qint64 conversation)
{
    // "U" and 32 lower-case hexadecimal digits, the same for a conversation on every run.
    const QByteArray seed = "kojima-cafe-" + QByteArray::number(conversation);
    // MD5 yields 16 bytes and toHex() two digits for each, hence 32. Changing the seed text
    // changes every id made here.
    return "U" + QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex().toStdString();
}

void DemoInbox::seed()
{
    // Read once, so that the distances between all seeded times stay exact.
    const qint64 now = m_cloud.nowSecs();
    test::FakeInboxStore &s = *m_store;

    const auto conversation = [&](qint64 id, const char *name, Json members) {
        members["id"] = id;
        members["display_name"] = name;
        // Conversation 201 gets "Udemo201", the key its contact is stored under below.
        if (!members.contains("line_user_id"))
            members["line_user_id"] = "Udemo" + std::to_string(id);
        s.addConversation(std::move(members));
    };
    // A message `ago` seconds back; `extra` adds or replaces members.
    const auto say = [&](qint64 id, const char *direction, const char *text, qint64 ago, Json extra = Json::object()) {
        Json m = {{"direction", direction}, {"sender", ""},   {"msg_type", "text"}, {"text", text},
                  {"send_status", ""},      {"error", ""},   {"deleted", false},   {"delivery", ""},
                  {"created_at", now - ago}};
        // Set before `extra` is merged, so a message can still replace "sent" with "failed" or
        // "unknown". Incoming messages keep an empty send_status.
        if (QLatin1String(direction) == QLatin1String("out"))
            m["send_status"] = "sent";
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m[it.key()] = it.value();
        s.addMessage(id, std::move(m));
    };
    // The conversation's preview from its newest message.
    const auto finish = [&](qint64 id) {
        // Takes the last entry as the newest, so call this after the messages have been added,
        // oldest first.
        const Json messages = s.messages(id);
        Json c = s.conversation(id);
        if (!messages.empty()) {
            const Json &last = messages.back();
            // A last message of type "image" without text would show as "[image]"; a file shows
            // its text, here the file name.
            c["last_message"] = member(last, "text").is_string() && !jsonString(member(last, "text")).isEmpty()
                ? member(last, "text")
                : Json("[" + jsonString(member(last, "msg_type")).toStdString() + "]");
            c["last_message_at"] = member(last, "created_at");
        }
        s.addConversation(std::move(c));
    };

    // 李小姐 asked for a person two hours ago (the hand-over the feed already knows); the simulated
    // customer keeps writing here.
    conversation(201, "李小姐", {{"status", "pending"}, {"unread", 1}, {"tags", leeTags()},
                                 {"picture_url", ""}, {"customer_id", 51}});
    say(201, "in", "嗨，想問一下", 2 * 3600 + 120);
    say(201, "out", "您好！我是小島咖啡的 AI 小幫手，請問有什麼可以幫您？", 2 * 3600 + 110,
        {{"sender", "ai"}, {"delivery", "reply"}});
    say(201, "in", "請問今天有營業嗎？", 2 * 3600);
    say(201, "system", "顧客要求真人客服，已通知店家", 2 * 3600 - 5, {{"sender", "system"}});
    // Contacts are keyed by LINE user id and bookings by conversation id, so this id must equal
    // the one the conversation got.
    s.setContact(QStringLiteral("Udemo201"), {{"line_user_id", "Udemo201"}, {"display_name", "李小姐"},
                                               {"picture_url", ""}, {"phone", "0912-345-678"},
                                               {"tags", leeTags()},
                                               {"note", kLeeNote}, {"followed", true},
                                               {"staff_member_id", nullptr}});
    // Starts one day after seeding and lasts 5400 s, 90 minutes.
    s.setBookings(201, Json::array({Json{{"id", 1201}, {"code", "KD-1201"}, {"service_id", 1},
                                         {"service_name", "手沖咖啡體驗（2 位）"}, {"resource_id", 2},
                                         {"resource_name", "吧台 A"}, {"customer_name", "李小姐"},
                                         {"phone", "0912-345-678"}, {"start_at", now + 86400},
                                         {"end_at", now + 86400 + 5400}, {"status", "confirmed"},
                                         {"source", "line"}, {"version", 2}, {"amount", 900},
                                         {"field_list", Json::array({Json{{"key", "people"}, {"label", "人數"},
                                                                          {"value_text", "2"}}})}}}));
    finish(201);

    // A member of the shop's staff writing from LINE.
    conversation(202, "阿明", {{"mode", "manual"}, {"staff_member_id", 1}});
    say(202, "in", "老闆，明天我晚一小時到", 5 * 3600);
    say(202, "out", "好，收到", 5 * 3600 - 60, {{"sender", "owner@kojima.tw (店主)"}, {"delivery", "reply"}});
    finish(202);

    // Closed, once with each resolution.
    const struct {
        qint64 id;
        const char *name;
        const char *resolution;
        const char *question;
    } closed[] = {{203, "周小姐", "resolved", "請問拿鐵可以換燕麥奶嗎？"},
                  {204, "許先生", "booked", "我想預約週六的拉花課"},
                  {205, "郭太太", "no_action", "路過看看，謝謝"},
                  {206, "免費贈品", "spam", "恭喜中獎！點此領取 http://example.invalid"}};
    for (const auto &c : closed) {
        conversation(c.id, c.name, {{"status", "closed"}, {"resolution", c.resolution}});
        say(c.id, "in", c.question, 3 * 86400);
        // Spam gets no answer, so its preview is the customer's own text; the other three show the
        // shop's reply.
        if (QLatin1String(c.resolution) != QLatin1String("spam"))
            say(c.id, "out", "好的，已經幫您處理了", 3 * 86400 - 300,
                {{"sender", "owner@kojima.tw (店主)"}, {"delivery", "reply"}});
        finish(c.id);
    }

    // Every kind of LINE message, unread.
    conversation(207, "蔡小姐", {{"unread", 10}, {"tags", Json::array({"新客"})}});
    // Ten entries, matching the unread count of 10 above; change both together.
    const std::pair<const char *, const char *> kinds[] = {
        {"image", ""}, {"video", ""}, {"audio", ""}, {"file", "菜單.pdf"},
        {"location", "台北市大安區復興南路一段 100 號"}, {"sticker", ""}, {"imagemap", ""},
        {"template", "請選擇取貨方式"}, {"flex", "訂單明細"}, {"text", "以上是我想問的"}};
    qint64 ago = 1800;
    // The step is taken before use: the first message is 1740 s old, the tenth 1200 s. More than
    // 30 entries would run into the future.
    for (const auto &[type, text] : kinds)
        say(207, "in", text, ago -= 60, {{"msg_type", type}});
    finish(207);

    // A person took over: notes, both deliveries, an unconfirmed and a failed send, a deleted message.
    conversation(208, "鄭先生", {{"mode", "manual"}, {"tags", Json::array({"企業訂購"})}});
    say(208, "in", "想訂 30 杯咖啡到公司", 7200);
    say(208, "out", "我們已收到您的訊息，稍後由專人回覆", 7195, {{"sender", "auto"}, {"delivery", "reply"}});
    say(208, "note", "大量訂單，要先問老闆能不能接", 7000, {{"sender", "amy@kojima.tw (店長)"}});
    say(208, "out", "可以的，請問需要幾點送達？", 6000, {{"sender", "amy@kojima.tw (店長)"}, {"delivery", "push"}});
    say(208, "out", "也可以先參考我們的企業方案", 5900,
        {{"sender", "amy@kojima.tw (店長)"}, {"send_status", "unknown"}, {"delivery", "reply"}});
    say(208, "in", "上午十點", 5000);
    say(208, "in", "（已收回的訊息）", 4900, {{"deleted", true}});
    say(208, "out", "好的，報價單稍後傳給您", 4000,
        {{"sender", "amy@kojima.tw (店長)"}, {"send_status", "failed"}, {"error", "LINE 訊息額度已用完"},
         {"delivery", "push"}});
    say(208, "note", "報價單傳送失敗，明天早上再補", 3900, {{"sender", "amy@kojima.tw (店長)"}});
    // The preview ignores direction, so here it shows the staff note.
    finish(208);

    // A broadcast reached this follower; nothing else happened.
    conversation(209, "林小姐", {});
    say(209, "out", "本週新品：季節限定桂花烏龍拿鐵，買一送一！", 86400,
        {{"sender", "broadcast"}, {"delivery", "push"}});
    finish(209);

    // A new follower who has not written yet.
    conversation(kNewFriendConversation, "新朋友", {});

    // The customers the hand-over script names (301, 302, …): chatting with the AI so far.
    const char *const names[] = {"林先生", "張太太", "黃同學", "吳小姐", "陳小姐"};
    // The bound must match the number of names.
    for (int n = 0; n < 5; ++n) {
        const qint64 id = 301 + n;
        // Ids of LINE's own form, so that a rich-menu test can go to one of them.
        conversation(id, names[n], {{"line_user_id", demoLineUserId(id)}});
        // Each further customer wrote a minute earlier: 301 wrote 3600 s ago, 305 3840 s ago. The
        // AI answers 5 s later.
        say(id, "in", "你好", 3600 + n * 60);
        say(id, "out", "您好！請問想詢問什麼呢？", 3600 + n * 60 - 5, {{"sender", "ai"}, {"delivery", "reply"}});
        finish(id);
    }
    // A follower whose LINE profile gives no name: the rich-menu test offers "（未命名顧客）".
    conversation(kNamelessConversation, "", {{"line_user_id", demoLineUserId(kNamelessConversation)}});
    say(kNamelessConversation, "in", "請問有停車位嗎？", 7200);
    say(kNamelessConversation, "out", "附近有收費停車場，步行約 3 分鐘。", 7195, {{"sender", "ai"}, {"delivery", "reply"}});
    finish(kNamelessConversation);
}

} // namespace tovalia::demo

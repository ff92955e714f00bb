/*
 * Fills the fake broadcast back end for two demo shops. The main shop gets a nearly spent message
 * quota, the register its estimates count from, service names and sample broadcasts in several
 * statuses; the branch is only marked as having no LINE set up. Sample times are offsets from the
 * cloud service's clock, so their ages stay the same whenever the demo starts. Most samples are
 * added during the call, but the card with a picture waits for the event loop, because its address
 * contains the port the service listens on.
 */
#include "demo_broadcasts.h"

#include "demo_bookings.h"
#include "fake_customer_store.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace tovalia::demo {

namespace {

// This month's LINE messages: most of the plan's limit used, what is left below the register's
// LINE friends, so that a push to every friend meets the quota question.
constexpr qint64 kQuotaLimit = 500;
// Leaves 500 - 460 = 40 messages. The samples below fit that figure: the failed push went to 42
// recipients, the scheduled one has 30.
constexpr qint64 kQuotaUsed = 460;

// The picture of the sent card broadcast: a warm gradient with a cup, served on loopback.
QByteArray cardPicture()
{
    // The pixels start uninitialised; the gradient fill covers the whole rectangle, so none of
    // that shows.
    QImage image(800, 520, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 800, 520);
    fill.setColorAt(0, QColor(0xFFE8C39E));
    fill.setColorAt(1, QColor(0xFF8B5E3C));
    p.fillRect(image.rect(), fill);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The cup and its handle share one colour and overlap between x 470 and 500, so without an
    // outline they read as one shape.
    p.setBrush(QColor(0xFFFFF8F0));
    p.drawRoundedRect(QRectF(300, 170, 200, 190), 30, 30);
    p.drawEllipse(QRectF(470, 210, 90, 90));
    // The coffee lies inside the cup, so it has to be painted after it.
    p.setBrush(QColor(0xFF6B4226));
    p.drawEllipse(QRectF(320, 180, 160, 50));
    // Ends painting before the image is encoded; otherwise the painter would stay active on it
    // until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to agree with the image/png type the route answers with.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Seven broadcasts are there when this returns and an eighth follows from the event loop, so a
// caller that reads the list at once does not see that one yet.
test::FakeBroadcasts *serveDemoBroadcasts(test::FakeCloudService &cloud)
{
    test::FakeBroadcasts *broadcasts = test::FakeBroadcasts::serve(cloud);
    // The estimate counts the demo register's LINE friends that meet the conditions.
    broadcasts->countRegister(test::FakeCustomerStore::serve(cloud));
    // The names repeat those of the demo catalogue under the same ids; a service renamed there has
    // to be renamed here too.
    broadcasts->serviceNames = {{demo_ids::kPourOver, QStringLiteral("手沖咖啡體驗")},
                                {demo_ids::kLatteArt, QStringLiteral("拉花課程")},
                                {demo_ids::kRoastingClass, QStringLiteral("烘豆入門課")},
                                {demo_ids::kPrivateRoom, QStringLiteral("包場聚會")}};
    // Painted once and captured by value, so the route can still answer after this function has
    // returned.
    const QByteArray picture = cardPicture();
    cloud.on(QStringLiteral("GET /demo/broadcast-card.png"),
             [picture](const test::RecordedRequest &) { return test::FakeReply::raw(picture, 200, "image/png"); });
    // The same remainder also goes into the quota answer below; both come from the two constants
    // and so cannot drift apart.
    broadcasts->quotaRemaining = kQuotaLimit - kQuotaUsed;
    broadcasts->quota = Json{{"type", "limited"},
                             {"limit", kQuotaLimit},
                             {"used", kQuotaUsed},
                             {"remaining", kQuotaLimit - kQuotaUsed},
                             {"month", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM")).toStdString()}};
    // A sending broadcast moves on by a tenth each time it is read.
    broadcasts->deliveredPerRead = 12;

    // Read once, so that all samples are dated from the same moment.
    const qint64 now = cloud.nowSecs();
    constexpr qint64 day = 24 * 3600;
    const auto text = [](const char *t) { return Json{{"type", "text"}, {"text", t}}; };
    // The counts add up: 231 sent and 5 failed make 236 recipients. With no segment conditions its
    // mode is "broadcast", while the sent samples with a segment are "push".
    broadcasts->add({{"title", "秋季新品上市"},
                     {"segment", Json::object()},
                     {"messages", {text("秋季限定「桂花烏龍拿鐵」開賣囉！即日起到月底，第二杯半價 ☕"),
                                   Json{{"type", "card"},
                                        {"title", "桂花烏龍拿鐵"},
                                        {"text", "微甜桂花香，配上烏龍茶底與鮮奶。"},
                                        {"button_label", "看菜單"},
                                        {"button_url", "https://example.com/menu"}}}},
                     {"status", "sent"},
                     {"recipients", 236},
                     {"sent", 231},
                     {"failed", 5},
                     {"mode", "broadcast"},
                     {"sent_at", now - 12 * day},
                     {"updated_at", now - 12 * day}});
    // The date of the open slots is the day of sending, nine days back, so the text's "today"
    // matches it.
    broadcasts->add({{"title", "今日空位"},
                     {"segment", {{"last_visit_within_days", 60}}},
                     {"messages", {Json{{"type", "open_slots"},
                                        {"title", ""},
                                        {"text", "今天下午還有座位，歡迎來坐坐。"},
                                        {"date", QDateTime::fromSecsSinceEpoch(now - 9 * day).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                                        {"times", {"14:00", "15:30"}}}}},
                     {"status", "sent"},
                     {"recipients", 40},
                     {"sent", 40},
                     {"mode", "push"},
                     {"sent_at", now - 9 * day},
                     {"updated_at", now - 9 * day}});
    // Nothing went out, so all 42 recipients count as failed and there is no sending time.
    broadcasts->add({{"title", "會員日提醒"},
                     {"segment", {{"tags_any", {"VIP", "常客"}}}},
                     {"messages", {text("{顧客名} 您好，本週六是會員日，全品項九折，期待見到您！")}},
                     {"status", "failed"},
                     {"recipients", 42},
                     {"sent", 0},
                     {"failed", 42},
                     {"error", "LINE 訊息額度不足，未能送出"},
                     {"mode", "push"},
                     {"updated_at", now - 6 * day}});
    broadcasts->add({{"title", "聖誕節營業時間"},
                     {"segment", Json::object()},
                     {"messages", {text("12/24–12/25 營業時間調整為 10:00–22:00，歡迎來店慶祝！")}},
                     {"status", "cancelled"},
                     {"recipients", 240},
                     {"updated_at", now - 4 * day}});
    // A draft with neither title nor recipient count, the sparsest entry of the list.
    broadcasts->add({{"title", ""},
                     {"segment", {{"tags_any", {"新客"}}}},
                     {"messages", {text("歡迎加入小島咖啡！首次來店出示此訊息，手沖咖啡折 30 元。")}},
                     {"status", "draft"},
                     {"updated_at", now - 2 * day}});
    broadcasts->add({{"title", "週末拉花課招生"},
                     {"segment", {{"tags_any", {"拉花課", "回頭客"}}}},
                     {"messages", {text("本週末拉花課還有 4 個名額，回覆「報名」即可保留位置。")}},
                     {"status", "scheduled"},
                     {"recipients", 30},
                     {"scheduled_at", now + 3 * day},
                     {"updated_at", now - day}});
    // Caught midway: 36 sent, 2 failed and 82 pending make the 120 recipients. The step of 12 per
    // read set above is a tenth of this total, so change them together.
    broadcasts->add({{"title", "回頭客感謝券"},
                     {"segment", {{"tags_any", {"回頭客"}}}},
                     {"messages", {text("{顧客名}，謝謝您常來小島咖啡！下次來店出示此訊息，任一飲品折 20 元。")}},
                     {"status", "sending"},
                     {"recipients", 120},
                     {"mode", "push"},
                     {"progress", {{"sent", 36}, {"failed", 2}, {"pending", 82}}},
                     {"updated_at", now - 300}});
    // A sent card whose picture the demo serves: its address is known once the service listens,
    // right after the start, in the event loop.
    QTimer::singleShot(0, broadcasts, [&cloud, broadcasts, now] {
        // Port 0 means nothing is listening, so there is no address to give the picture. The timer
        // fires only once, so the card is then left out for good. The timer is tied to the
        // broadcasts object, but the cloud service is held by reference and must still exist when
        // it fires.
        if (cloud.port() == 0)
            return;
        // The path has to match the route registered above.
        const std::string picture = (cloud.baseUrl().toString() + QStringLiteral("/demo/broadcast-card.png")).toStdString();
        broadcasts->add({{"title", "冬季甜點上市"},
                         {"segment", {{"tags_any", {"VIP"}}}},
                         {"messages", {Json{{"type", "card"},
                                            {"image_url", picture},
                                            {"title", "{顧客名}，冬季甜點上市囉"},
                                            {"text", "焦糖布丁與栗子蒙布朗，本週起每天限量。"},
                                            {"button_label", "看甜點"},
                                            {"button_url", "https://example.com/desserts"}}}},
                         {"status", "sent"},
                         {"recipients", 18},
                         {"sent", 18},
                         {"mode", "push"},
                         {"sent_at", now - 3 * 24 * 3600},
                         {"updated_at", now - 3 * 24 * 3600}});
    });
    return broadcasts;
}

// For a shop without LINE: it gets no quota, register or sample broadcasts here, just the flag
// that LINE is not configured.
test::FakeBroadcasts *serveDemoBranchBroadcasts(test::FakeCloudService &cloud)
{
    test::FakeBroadcasts *broadcasts = test::FakeBroadcasts::serve(cloud);
    broadcasts->lineConfigured = false;
    return broadcasts;
}

} // namespace tovalia::demo

/*
 * Gives the demo's AI page usage figures and a knowledge base large enough to fill its display
 * pieces. It changes the AI service passed in, adds one long generated document and registers the
 * usage route. That route builds its reply at each request: past days come from a fixed table,
 * today's numbers and the limit from the service as it then stands, and dates from the cloud's
 * clock in UTC.
 */
#include "demo_ai_display.h"

#include <QDateTime>
#include <QPointer>

namespace tovalia::demo {

namespace {

constexpr qint64 kDay = 24 * 3600;

// Neurons and replies of the thirteen days before today, oldest first; a negative figure is a day
// the service has no record of (nothing ran).
const std::pair<double, qint64> kFortnight[] = {
    {2310.5, 61}, {-1, 0}, {2650.2, 70}, {3120.8, 83}, {2875.0, 76}, {-1, 0}, {-1, 0},
    {2204.6, 58}, {6466.1, 165}, {8380.9, 210}, {5990.3, 149}, {1755.7, 46}, {4210.0, 104},
};

} // namespace

void serveDemoAiDisplay(test::FakeCloudService &cloud, test::FakeAiService &ai)
{
    const qint64 now = cloud.nowSecs();
    // With the limit of 10000 set by serveDemoAi this is 77.254 %, which leaves 274.6 neurons
    // before the alert.
    ai.usedNeurons = 7725.4; // the alert is at 80 %
    ai.callsToday = 188;

    // A long guide: together with the others the active documents exceed the 6,000 characters
    // that one answer takes.
    QString guide = QStringLiteral("【門市活動總覽】\n");
    const QString season[] = {QStringLiteral("春季"), QStringLiteral("夏季"), QStringLiteral("秋季"),
                              QStringLiteral("冬季")};
    // Two lines a week make 104 lines of just over 80 characters, so the guide alone passes 6,000.
    // Thirteen weeks share a season: week 13 gives index 0, week 14 index 1 and week 52 index 3,
    // the last in the array, so a week 53 would read past its end.
    for (int week = 1; week <= 52; ++week)
        for (const QString &day : {QStringLiteral("週六"), QStringLiteral("週日")})
            guide += QStringLiteral("第 %1 週%2（%3）：手沖體驗課 14:00 開始，每人 NT$ 650；當週限定甜點與豆單依公告，"
                                    "會員消費滿 NT$ 500 贈送濾掛一包，數量有限送完為止。\n")
                         .arg(week)
                         .arg(day, season[(week - 1) / 13]);
    ai.addDoc({{"title", "門市活動與會員優惠（全年）"},
               {"source", "file"},
               {"file_name", "2025門市活動.docx"},
               {"mime", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
               {"content", guide.toStdString()},
               {"created_at", now - 3 * kDay}});

    // If the AI service is gone when a request arrives, the guarded pointer is null and the reply
    // falls back to zero usage and a limit of 10000.
    QPointer<test::FakeAiService> source(&ai);
    cloud.on(QStringLiteral("GET /v1/usage"), [source, &cloud](const test::RecordedRequest &) {
        const QDate today = QDateTime::fromSecsSinceEpoch(cloud.nowSecs(), Qt::UTC).date();
        const double used = source ? source->usedNeurons : 0;
        const double limit = source ? source->neuronLimit : 10000;
        Json history = Json::array();
        // Oldest first: 13 days back reads index 0 and yesterday index 12. A negative entry yields
        // no row rather than a zero, so the table's three gaps leave ten past days.
        for (int back = 13; back >= 1; --back) {
            const auto [neurons, calls] = kFortnight[13 - back];
            if (neurons < 0)
                continue;
            history.push_back({{"date", today.addDays(-back).toString(Qt::ISODate).toStdString()},
                               {"neurons", neurons},
                               {"calls", calls}});
        }
        history.push_back({{"date", today.toString(Qt::ISODate).toStdString()},
                           {"neurons", used},
                           {"calls", source ? source->callsToday : 0}});
        // The cost agrees with prices of 0.4 and 1.6 for a million tokens in and out: 0.05928 +
        // 0.03512 = 0.0944.
        const Json external = {{"provider", "openai"},
                               {"model", "gpt-4.1-mini"},
                               {"limit_tokens", 300000},
                               {"degraded", false},
                               {"today",
                                {{"calls", 57},
                                 {"in_tokens", 148200},
                                 {"out_tokens", 21950},
                                 {"errors", 2},
                                 {"fallbacks", 1},
                                 {"cost_usd", 0.0944}}}};
        // The limit is tested before dividing, so a limit of zero gives 0 percent; reset_at is the
        // next UTC midnight.
        return test::FakeReply::ok(
            {{"date_utc", today.toString(Qt::ISODate).toStdString()},
             {"used_neurons_est", used},
             {"limit", limit},
             {"percent", limit > 0 ? used / limit * 100 : 0.0},
             {"degraded", false},
             {"reset_at", QDateTime(today.addDays(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()},
             {"history", history},
             {"external", external}});
    });
}

} // namespace tovalia::demo

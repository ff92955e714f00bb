/*
 * Picks a canned or document-based reply by looking for words in the message. The checks run in a
 * fixed order and the first that applies answers: blank message, request for a person, booking,
 * matching documents, then the fallback. The registered route only passes its request on to
 * aiTestReply(), which keeps no state and can be called by itself.
 */
#include "fake_ai_tester.h"

#include <QPointer>
#include <QSet>

namespace tovalia::test {

namespace {

// The two-character runs of a text, without blanks and punctuation.
QSet<QString> bigrams(const QString &text)
{
    // Blanks and punctuation go first, so runs reach across them: "營業 時間" gives 營業, 業時 and 時間.
    // Case is kept, and a text of one character gives no runs.
    QString t;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            t += c;
    QSet<QString> out;
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        out.insert(t.mid(i, 2));
    return out;
}

} // namespace

void serveAiTest(FakeCloudService &cloud, FakeAiService *ai)
{
    // The route can outlive the service. The guarded pointer then becomes null, and the reply is
    // made as if there were no documents.
    QPointer<FakeAiService> docs(ai);
    cloud.on(QStringLiteral("POST /v1/ai/test"),
             [docs](const RecordedRequest &r) { return aiTestReply(r, docs.data()); });
}

FakeReply aiTestReply(const RecordedRequest &r, const FakeAiService *docs)
{
    {
        const Json body = r.json && r.json->is_object() ? *r.json : Json::object();
        const QString message = jsonString(member(body, "message")).trimmed();
        if (message.isEmpty())
            return FakeReply::error(400, QStringLiteral("invalid"), QStringLiteral("訊息不可空白"));
        const std::string model = "@cf/meta/llama-3.1-8b-instruct-fast";
        // Checked before the booking words, so a message with both is handed over.
        if (message.contains(QStringLiteral("真人")))
            return FakeReply::ok({{"reply", "好的，已經幫你轉接真人客服，請稍候。"},
                                  {"source", "handoff"}, {"ms", 35}, {"neurons_est", 0}});
        if (message.contains(QStringLiteral("預約")))
            return FakeReply::ok({{"reply", "收到你的預約需求，請在下方的預約卡片確認時間。"},
                                  {"source", "booking"},
                                  {"model", model},
                                  {"ms", 820},
                                  {"neurons_est", 4.2},
                                  {"booking_intent",
                                   {{"action", "book"}, {"date", "明天"}, {"time", "15:00"}, {"period", "afternoon"},
                                    {"quantity", 2}}}});
        const QSet<QString> asked = bigrams(message);
        Json sources = Json::array();
        QString reply;
        if (docs) {
            for (const Json &d : docs->docs()) {
                if (jsonString(member(d, "status")) == QLatin1String("disabled"))
                    continue;
                const QString content = jsonString(member(d, "content"));
                const QSet<QString> known = bigrams(jsonString(member(d, "title")) + content);
                // One shared run is enough for a match. intersect() changes the set it is called
                // on, so it works on a copy and `asked` stays whole for the next document.
                if (QSet<QString>(asked).intersect(known).isEmpty())
                    continue;
                sources.push_back({{"doc_id", member(d, "id")}, {"title", member(d, "title")}});
                // All matching documents become sources, but the text comes from the first with a
                // non-empty opening. It is at most two lines, which for the FAQ document is its
                // first question and answer.
                if (reply.isEmpty())
                    reply = content.section(QLatin1Char('\n'), 0, 1);
            }
        }
        if (!reply.isEmpty())
            return FakeReply::ok({{"reply", reply.toStdString()},
                                  {"source", "ai"},
                                  {"sources", sources},
                                  {"model", model},
                                  {"ms", 1200},
                                  {"neurons_est", 6.5}});
        // Also reached when the matching documents had no text; their sources are then dropped.
        // The total time is the sum of both attempts: 2000 + 600 = 2600.
        return FakeReply::ok(
            {{"reply", "不好意思，這個問題我需要請同事確認，已經幫你轉給真人客服。"},
             {"source", "fallback"},
             {"model", model},
             {"ms", 2600},
             {"neurons_est", 3.1},
             {"fallback_used", true},
             {"error", "timeout"},
             {"attempts", Json::array({Json{{"model", "openai:gpt-4o-mini"}, {"provider", "openai"}, {"ok", false},
                                            {"error", "timeout"}, {"ms", 2000}},
                                       Json{{"model", model}, {"provider", "workers_ai"}, {"ok", true}, {"error", ""},
                                            {"ms", 600}}})}});
    }
}

} // namespace tovalia::test

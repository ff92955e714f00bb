/*
 * Answers the demo's AI test route. Each request passes two checks, the shop's AI switch and then
 * the skip keywords, and what neither stops goes on to the general fake tester with the shop's AI
 * service. Settings are looked up at request time, so a switch changed during the demo takes
 * effect with the next message.
 */
#include "demo_ai_tester.h"

#include "fake_ai_tester.h"
#include "fake_settings_service.h"

#include <QPointer>

namespace tovalia::demo {

const QStringList &demoSkipKeywords()
{
    static const QStringList words{QStringLiteral("謝謝"), QStringLiteral("收到"), QStringLiteral("好的"),
                                   QStringLiteral("OK"), QStringLiteral("👍")};
    return words;
}

namespace {

// The shop's settings document, empty where the shop keeps none.
Json settingsOf(const test::FakeCloudService *cloud)
{
    if (!cloud)
        return Json();
    // Direct children only, so a settings object nested deeper is not mistaken for this shop's.
    if (auto *settings = cloud->findChild<test::FakeSettingsService *>(QString(), Qt::FindDirectChildrenOnly))
        return settings->document;
    return Json();
}

} // namespace

void serveDemoTester(test::FakeCloudService &cloud, test::FakeAiService *ai)
{
    // The handler holds guarded pointers, so a service already destroyed shows as null instead of
    // dangling.
    QPointer<test::FakeCloudService> service(&cloud);
    QPointer<test::FakeAiService> docs(ai);
    cloud.on(QStringLiteral("POST /v1/ai/test"), [service, docs](const test::RecordedRequest &r) {
        const Json body = r.json && r.json->is_object() ? *r.json : Json::object();
        const QString message = jsonString(member(body, "message")).trimmed();
        const Json enabled = member(member(settingsOf(service.data()), "ai"), "enabled");
        // Only an explicit false counts as off. An empty message gets neither this reply nor the
        // next and is left to aiTestReply.
        if (!message.isEmpty() && enabled.is_boolean() && !enabled.get<bool>())
            return test::FakeReply::ok({{"reply", "AI 自動回覆目前關閉，這則訊息會留在收件匣等店員回覆。"},
                                        {"source", "disabled"},
                                        {"ms", 4},
                                        {"neurons_est", 0}});
        // Compares the whole trimmed message: "ok" matches OK, while "OK thanks" goes on to the
        // tester.
        if (demoSkipKeywords().contains(message, Qt::CaseInsensitive))
            return test::FakeReply::ok({{"reply", "這則訊息符合不回覆關鍵字，AI 不會回覆。"},
                                        {"source", "skip_keyword"},
                                        {"ms", 2},
                                        {"neurons_est", 0}});
        return test::aiTestReply(r, docs.data());
    });
}

} // namespace tovalia::demo

#include "demo_webhook_forwards.h"

#include "fake_webhook_forwards.h"

namespace tovalia::demo {

void serveDemoWebhookForwards(test::FakeCloudService &cloud)
{
    auto *forwards = test::FakeWebhookForwards::serve(cloud);
    const qint64 now = cloud.nowSecs();
    // The targets of the main shop's settings document (demo_store_settings.cpp).
    forwards->items = Json::array(
        {test::FakeWebhookForwards::record(QStringLiteral("https://points.example.com/line/webhook"), now - 180, 200, 120),
         test::FakeWebhookForwards::record(QStringLiteral("https://bot.example.net/callback"), now - 3 * 3600, 502, 10000,
                                           QStringLiteral("HTTP 502"))});
    // A test reaches only the addresses of the demo's own example domains.
    forwards->nextTest = [](const QString &url) {
        if (url.contains(QLatin1String(".example.")))
            return Json{{"status", 200}, {"ms", 96}, {"error", ""}};
        return Json{{"status", 0}, {"ms", 10000}, {"error", "連線逾時"}};
    };
}

} // namespace tovalia::demo

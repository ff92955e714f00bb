/*
 * Sets up the fake LINE channel of a demo shop: which secrets it refuses, how its tests turn out,
 * and whether it starts connected. An empty bot name selects the unconnected start.
 */
#include "demo_line.h"

#include <memory>

namespace tovalia::demo {

using namespace Qt::StringLiterals;

test::FakeLine *serveDemoLine(test::FakeCloudService &cloud, const QString &webhookUrl, const QString &botName,
                              const QString &basicId)
{
    test::FakeLine *line = test::FakeLine::serve(cloud);
    line->webhookUrl = webhookUrl;
    line->refusedSecretPrefix = u"bad"_s;
    line->refusalMessage = u"Authentication failed. Confirm that the access token in the authorization header is valid."_s;
    line->activeAfterConnect = true;
    line->connectTest = [] { return test::FakeLine::successfulTest(); };
    // The counter lives on the heap because the lambda outlives this call, and copies of the
    // lambda share it. Counting from 0, the first test passes, the second times out and the third
    // passes again.
    auto tests = std::make_shared<int>(0);
    line->nextTest = [tests] {
        if ((*tests)++ % 2 == 0)
            return test::FakeLine::successfulTest();
        return test::FakeLine::failedTest(u"timeout"_s, 504, u"LINE 平台等候雲端客服回應逾時"_s);
    };
    if (!botName.isEmpty()) {
        line->bot = Json{{"display_name", botName.toStdString()}, {"basic_id", basicId.toStdString()}, {"picture_url", ""}};
        line->hasWebhook = true;
        line->webhookActive = true;
        line->endpoint = webhookUrl;
        line->setConfigured(true);
    } else {
        line->bot = Json{{"display_name", "小島咖啡 二店"}, {"basic_id", "@xiaodao-2"}, {"picture_url", ""}};
    }
    return line;
}

} // namespace tovalia::demo

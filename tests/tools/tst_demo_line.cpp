// The demo shops' LINE connection over HTTP: 小島咖啡 connected with its webhook on, 小島咖啡 二店
// not connected (its status says so too), a refused secret, and a re-test that alternates.
#include "demo_data.h"
#include "models/settings/line_connection.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A status of 0 means that no HTTP status arrived, for example after a timeout; the body is a null
// value when the reply was not a JSON object.
struct Answer {
    int status = 0;
    Json body;
};

// Blocks for up to 10 seconds while events are handled, which the demo service needs too, as it
// answers in this same process. A timeout is not reported by itself; it shows as status 0 and a
// null body.
Answer send(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &verb = "GET", const QByteArray &body = {})
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer demo");
    QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    // Status and body are copied out before the reply is handed to deleteLater.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  parseJsonObject(reply->readAll()).value_or(Json())};
    reply->deleteLater();
    return answer;
}

} // namespace

class TestDemoLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One long test because the steps build on each other: the branch must be seen unconnected
    // before the POST that connects it.
    void mainShopIsConnectedAndTheBranchIsNot()
    {
        demo::DemoService service;
        QVERIFY(service.start(0));
        QNetworkAccessManager nam;
        const QString main = service.shop(u"ws-demo-1"_s)->cloud.baseUrl().toString();
        const QString branch = service.shop(u"ws-demo-3"_s)->cloud.baseUrl().toString();

        const LineStatus connected = LineStatus::fromJson(send(nam, QUrl(main + u"/v1/line"_s)).body);
        QVERIFY(connected.configured);
        QCOMPARE(connected.bot->displayName, u"小島咖啡"_s);
        QCOMPARE(connected.bot->basicId, u"@xiaodao"_s);
        QVERIFY(connected.webhook && connected.webhook->active);
        // The address LINE calls must be the one this shop gives out, or its events would go
        // elsewhere.
        QCOMPARE(connected.webhook->endpoint, connected.webhookUrl);
        // The connection is told in two places, and both must agree for each shop, before and
        // after a change.
        QVERIFY(member(send(nam, QUrl(main + u"/v1/status"_s)).body, "line_configured").get<bool>());

        QVERIFY(!LineStatus::fromJson(send(nam, QUrl(branch + u"/v1/line"_s)).body).configured);
        QVERIFY(!member(send(nam, QUrl(branch + u"/v1/status"_s)).body, "line_configured").get<bool>());

        // A secret beginning with "bad" is refused; another connects and passes its test.
        const Answer refused = send(nam, QUrl(branch + u"/v1/line"_s), "POST",
                                    R"({"channel_secret":"bad-secret","channel_access_token":"t"})");
        QCOMPARE(refused.status, 422);
        // The secret is 32 times the letter a, so it does not fall under the refused prefix.
        const Answer connect = send(nam, QUrl(branch + u"/v1/line"_s), "POST",
                                    "{\"channel_secret\":\"" + QByteArray(32, 'a') + "\",\"channel_access_token\":\"t\"}");
        QCOMPARE(connect.status, 200);
        const LineStatus joined = LineStatus::fromJson(connect.body);
        QVERIFY(joined.configured && joined.test && joined.test->success);
        // Asked again after connecting, to show that the status follows the new connection and is
        // not fixed per shop.
        QVERIFY(member(send(nam, QUrl(branch + u"/v1/status"_s)).body, "line_configured").get<bool>());

        // "重新測試" passes, then fails with a reason and a status code, then passes again.
        QList<bool> outcomes;
        // The runs alternate, so their order counts: i = 0 passes, i = 1 fails, i = 2 passes. The
        // test the branch made on connecting does not shift the main shop's turn, and an
        // additional test request on the main shop before this loop would turn the expected list
        // around.
        for (int i = 0; i < 3; ++i) {
            const Json test = member(send(nam, QUrl(main + u"/v1/line/test"_s), "POST", "{}").body, "test");
            const WebhookTestResult result = WebhookTestResult::fromJson(test);
            outcomes << result.success;
            // Only a failed run has to explain itself, so reason and code are checked just for
            // that one.
            if (!result.success) {
                QVERIFY(!result.reason.isEmpty());
                QVERIFY(result.statusCode > 0);
            }
        }
        // The parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(outcomes, (QList<bool>{true, false, true}));
    }
};

QTEST_GUILESS_MAIN(TestDemoLine)
#include "tst_demo_line.moc"

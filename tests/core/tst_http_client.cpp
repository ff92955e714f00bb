#include "core/http_client.h"
#include "fake_cloud_service.h"
#include "streaming_http_server.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <optional>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Sends `call` and keeps the outcome where the test reads it.
QCoro::Task<void> sendInto(QNetworkAccessManager *nam, HttpCall call, std::optional<HttpOutcome> *outcome)
{
    *outcome = co_await sendHttp(nam, std::move(call));
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;

    HttpOutcome fetch(const QUrl &url, qint64 maxReplyBytes)
    {
        HttpCall call;
        call.request = QNetworkRequest(url);
        call.maxReplyBytes = maxReplyBytes;
        return await(sendHttp(&nam, std::move(call)));
    }

private Q_SLOTS:
    void replyBodyAgainstTheLimit_data()
    {
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<qint64>("maxReplyBytes");
        QTest::addColumn<bool>("refused");
        // The server wraps the body in {"ok":true,"pad":"…"}: 20 bytes around it.
        QTest::newRow("many pieces, under the limit") << qint64(3 << 20) << kDefaultMaxReplyBytes << false;
        QTest::newRow("exactly the limit") << qint64(1000 - 20) << qint64(1000) << false;
        QTest::newRow("one byte over") << qint64(1000 - 19) << qint64(1000) << true;
        QTest::newRow("far beyond, no length announced") << qint64(400LL << 20) << kDefaultMaxReplyBytes << true;
    }

    void replyBodyAgainstTheLimit()
    {
        QFETCH(qint64, bodyBytes);
        QFETCH(qint64, maxReplyBytes);
        QFETCH(bool, refused);
        StreamingHttpServer streaming(bodyBytes);
        QVERIFY(streaming.start());
        QSignalSpy hungUp(&streaming, &StreamingHttpServer::clientHungUp);

        const HttpOutcome out = fetch(streaming.baseUrl(), maxReplyBytes);
        if (!refused) {
            QCOMPARE(out.failure, HttpOutcome::Failure::None);
            QCOMPARE(out.status, 200);
            QCOMPARE(out.body.size(), bodyBytes + 20);
            QVERIFY(out.body.startsWith("{\"ok\":true,\"pad\":\"xxx"));
            QVERIFY(out.body.endsWith("xx\"}"));
            QCOMPARE(out.bytesTaken, bodyBytes + 20);
            return;
        }
        QCOMPARE(out.failure, HttpOutcome::Failure::TooLarge);
        QVERIFY(out.body.isEmpty());
        // The bound the client guarantees: reading stops at the first piece past the limit.
        QVERIFY2(out.bytesTaken > maxReplyBytes && out.bytesTaken <= maxReplyBytes + kReplyReadPiece,
                 qPrintable(QString::number(out.bytesTaken)));
        // And it hangs up: a long stream is stopped long before its end.
        if (bodyBytes > 100 * maxReplyBytes / 10) {
            QVERIFY(hungUp.count() == 1 || hungUp.wait());
            QVERIFY(streaming.sent() < bodyBytes);
        }
    }

    void managerDestroyedWithARequestInFlight_data()
    {
        QTest::addColumn<bool>("ownerEndsFirst");
        QTest::newRow("unanswered") << false;
        // The owner's end aborts the reply, which tells it finished; the manager goes before the
        // event loop runs again.
        QTest::newRow("aborted, not yet taken") << true;
    }

    void managerDestroyedWithARequestInFlight()
    {
        QFETCH(bool, ownerEndsFirst);
        FakeCloudService cloud;
        QVERIFY(cloud.start());
        cloud.script(QStringLiteral("GET /v1/slow"), FakeReply::hang());
        auto manager = std::make_unique<QNetworkAccessManager>();
        auto owner = std::make_unique<QObject>();
        HttpCall call;
        call.request = QNetworkRequest(cloud.baseUrl().resolved(QUrl(QStringLiteral("/v1/slow"))));
        call.owner = owner.get();
        std::optional<HttpOutcome> outcome;
        auto task = sendInto(manager.get(), std::move(call), &outcome);
        QVERIFY(waitUntil([&] { return cloud.count(QStringLiteral("GET /v1/slow")) == 1; }));
        QVERIFY(!outcome);
        if (ownerEndsFirst) {
            owner.reset();
            QVERIFY(!outcome);
        }

        // The manager takes its replies along; the request ends at once as a connection failure.
        manager.reset();
        QVERIFY(outcome.has_value());
        QCOMPARE(outcome->failure, HttpOutcome::Failure::Connection);
        QCOMPARE(outcome->status, 0);
        QVERIFY(outcome->body.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"

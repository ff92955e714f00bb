// The LINE connection records, rules and texts, and the four requests against the LINE routes
// over HTTP on 127.0.0.1.
#include "core/api_exception.h"
#include "fake_line.h"
#include "models/settings/line_connection.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Aborts with the offending text when a literal does not parse, since an empty result must not be
// dereferenced.
Json parsed(const QByteArray &text)
{
    const auto v = parseJson(text);
    if (!v)
        qFatal("bad test JSON: %s", text.constData());
    return *v;
}

} // namespace

// The fixture provides the fake cloud and the api object. QObject has to stay the first base, as
// moc requires. The reader and text tests use no server; the request tests call openShop() first.
class TestLineConnection : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeLine *line = nullptr;

    // The owner signed in to a shop whose cloud service serves the LINE routes, unconnected.
    bool openShop()
    {
        // Failure is returned and not checked here with QVERIFY, which would leave only this
        // helper and let the test go on. Callers wrap the call in QVERIFY themselves.
        if (!startCloud())
            return false;
        line = FakeLine::serve(*cloud);
        line->webhookUrl = u"https://w.example/hook"_s;
        signInTo(shopWorkspace());
        return true;
    }

private Q_SLOTS:
    // ---- Readers

    void configuredReads_data()
    {
        // Numbers count as true unless they are zero. Text counts only as "1" or as "true" in
        // either case of its letters, and it is not trimmed, so " true" is false. Null and lists
        // are false.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("configured");
        QTest::newRow("true") << "true"_ba << true;
        QTest::newRow("1") << "1"_ba << true;
        QTest::newRow("0") << "0"_ba << false;
        QTest::newRow("2.5") << "2.5"_ba << true;
        QTest::newRow("text 1") << "\"1\""_ba << true;
        QTest::newRow("text TrUe") << "\"TrUe\""_ba << true;
        QTest::newRow("text yes") << "\"yes\""_ba << false;
        QTest::newRow("text true with blanks") << "\" true\""_ba << false;
        QTest::newRow("null") << "null"_ba << false;
        QTest::newRow("list") << "[true]"_ba << false;
    }
    void configuredReads()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, configured);
        // The value is spliced in as raw JSON, which is why the text rows carry their own quotes.
        QCOMPARE(LineStatus::fromJson(parsed("{\"configured\":" + value + "}")).configured, configured);
    }

    void statusCodeReads_data()
    {
        // Numbers lose their fraction without rounding: 502.9 gives 502. Text counts if it is a
        // whole integer. What cannot be read gives 0, and so does a number too large for an int,
        // which is neither clamped nor wrapped.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("code");
        QTest::newRow("number") << "502"_ba << 502;
        QTest::newRow("fraction toward zero") << "502.9"_ba << 502;
        QTest::newRow("negative") << "-1"_ba << -1;
        QTest::newRow("digits") << "\"404\""_ba << 404;
        QTest::newRow("no integer") << "\"4x\""_ba << 0;
        QTest::newRow("null") << "null"_ba << 0;
        QTest::newRow("list") << "[1]"_ba << 0;
        QTest::newRow("beyond an int") << "1e12"_ba << 0;
    }
    void statusCodeReads()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, code);
        QCOMPARE(WebhookTestResult::fromJson(parsed("{\"status_code\":" + value + "}")).statusCode, code);
    }

    void nestedRecordsOnlyFromObjects()
    {
        // A bot of the wrong type is treated as absent, and the rest of the record is still read.
        // The value is passed as the message, so a failure names the case.
        for (const char *bot : {"\"x\"", "[]", "null", "3"}) {
            const LineStatus s = LineStatus::fromJson(parsed("{\"configured\":true,\"bot\":" + QByteArray(bot) + "}"));
            QVERIFY2(!s.bot, bot);
        }
        const LineStatus bare = LineStatus::fromJson(parsed("{\"configured\":true}"));
        QVERIFY(!bare.webhook);
        QVERIFY(!bare.test);
        QCOMPARE(bare.webhookUrl, QString());

        // Mixes JSON types on purpose. The number 7 becomes the text "7", null an empty text,
        // "TRUE" and 1 become true, "200" becomes 200, and a literal false in a text field becomes
        // "false".
        const LineStatus full = LineStatus::fromJson(parsed(
            "{\"ok\":true,\"configured\":true,\"bot\":{\"display_name\":\" 小樹 \",\"basic_id\":7,\"picture_url\":null},"
            "\"webhook\":{\"endpoint\":\"https://w.example/hook\",\"active\":\"TRUE\"},\"webhook_url\":\"https://w.example/hook\","
            "\"test\":{\"success\":1,\"status_code\":\"200\",\"reason\":\"\",\"detail\":false}}"));
        QVERIFY(full.bot);
        // Texts are taken as sent, a number or literal as written.
        QCOMPARE(full.bot->displayName, u" 小樹 "_s);
        QCOMPARE(full.bot->basicId, u"7"_s);
        QCOMPARE(full.bot->pictureUrl, QString());
        QVERIFY(full.webhook && full.webhook->active);
        QVERIFY(full.test && full.test->success);
        QCOMPARE(full.test->statusCode, 200);
        QCOMPARE(full.test->detail, u"false"_s);
    }

    void recordsWriteTheirKeysInOrder()
    {
        // Compared as bytes, so the order of the keys, the missing blanks and the unescaped UTF-8
        // are part of the check.
        QCOMPARE(dumpJson(LineBot{u"小樹"_s, u"@tree"_s, u"https://p.example/a.png"_s}.toJson()),
                 "{\"display_name\":\"小樹\",\"basic_id\":\"@tree\",\"picture_url\":\"https://p.example/a.png\"}"_ba);
        QCOMPARE(dumpJson(LineWebhook{u"https://w.example"_s, true}.toJson()), "{\"endpoint\":\"https://w.example\",\"active\":true}"_ba);
        QCOMPARE(dumpJson(WebhookTestResult{false, 502, u"timeout"_s, u"no route"_s}.toJson()),
                 R"({"success":false,"status_code":502,"reason":"timeout","detail":"no route"})"_ba);
    }

    void endpointMatches_data()
    {
        // Blanks around the address and slashes at its end are ignored on both sides, but letter
        // case counts. If either side is empty there is nothing to compare, and the result is a
        // match, so no mismatch is reported on missing data.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("webhookUrl");
        QTest::addColumn<bool>("matches");
        QTest::newRow("blanks and slashes") << u" https://w.example/hook// "_s << u"https://w.example/hook"_s << true;
        QTest::newRow("slash on the other side") << u"https://w.example/hook"_s << u"https://w.example/hook/"_s << true;
        QTest::newRow("case of a letter") << u"https://w.example/Hook"_s << u"https://w.example/hook"_s << false;
        QTest::newRow("another path") << u"https://w.example/other"_s << u"https://w.example/hook"_s << false;
        QTest::newRow("empty endpoint") << QString() << u"https://w.example/hook"_s << true;
        QTest::newRow("empty webhook_url") << u"https://x.example"_s << QString() << true;
    }
    void endpointMatches()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, webhookUrl);
        QFETCH(bool, matches);
        LineStatus s;
        s.configured = true;
        s.webhook = LineWebhook{endpoint, true};
        s.webhookUrl = webhookUrl;
        QCOMPARE(s.endpointMatches(), matches);
    }

    void withoutAWebhookRecordTheEndpointMatches()
    {
        // The same rule without a record: webhook is unset, although an address to compare with
        // exists.
        LineStatus s;
        s.webhookUrl = u"https://w.example/hook"_s;
        QVERIFY(s.endpointMatches());
    }

    // ---- Credential rules

    void secretAdvice_data()
    {
        // The advice depends on the trimmed length: the second row is 35 characters long but 32
        // after trimming. An empty or blank secret gets none, as that case belongs to the check
        // for missing credentials.
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("advice");
        QTest::newRow("32") << QString(32, u'a') << false;
        QTest::newRow("32 with blanks") << u"  "_s + QString(32, u'a') + u"\n"_s << false;
        QTest::newRow("31") << QString(31, u'a') << true;
        QTest::newRow("33") << QString(33, u'a') << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << u"   "_s << false;
    }
    void secretAdvice()
    {
        QFETCH(QString, secret);
        QFETCH(bool, advice);
        QCOMPARE(lineSecretNeedsAdvice(secret), advice);
    }

    void credentialsCompleteOnlyWithBothTrimmedInputs()
    {
        // One character each is enough. The length of the secret is only a matter of advice and
        // does not block the connect.
        QVERIFY(lineCredentialsComplete(u"s"_s, u"t"_s));
        QVERIFY(!lineCredentialsComplete(u"   "_s, u"t"_s));
        QVERIFY(!lineCredentialsComplete(u"s"_s, u"\t"_s));
        QCOMPARE(lineCredentialsMissingText(), u"請貼上 Channel secret 與 Channel access token"_s);
        QCOMPARE(lineSecretLengthAdvice(), u"Channel secret 通常是 32 個字元，請確認是否完整複製"_s);
    }

    // ---- Failure texts

    void connectErrors()
    {
        // The code line_rejected alone decides on the prefix and the flag; the HTTP status is not
        // what is asked for here.
        const LineConnectError rejected = lineConnectError(ApiException(u"line_rejected"_s, u"Invalid token"_s, 422));
        QCOMPARE(rejected.text, u"LINE 驗證失敗：Invalid token"_s);
        QVERIFY(rejected.rejected);
        // An empty message leaves the prefix standing with nothing behind it, and the failure
        // still counts as rejected.
        const LineConnectError empty = lineConnectError(ApiException(u"line_rejected"_s, QString(), 422));
        QCOMPARE(empty.text, u"LINE 驗證失敗："_s);
        QVERIFY(empty.rejected);
        // Other failures show their own message without the LINE prefix, so a bad request or a
        // lost connection does not look like wrong credentials.
        const LineConnectError other = lineConnectError(ApiException(u"bad_request"_s, u"缺少憑證"_s, 400));
        QCOMPARE(other.text, u"缺少憑證"_s);
        QVERIFY(!other.rejected);
        const LineConnectError network = lineConnectError(NetworkException(u"無法連線"_s));
        QCOMPARE(network.text, u"無法連線"_s);
        QVERIFY(!network.rejected);
        QCOMPARE(lineDisconnectErrorText(NetworkException(u"逾時"_s)), u"中斷連接失敗：逾時"_s);
        QCOMPARE(lineTestErrorText(NetworkException(u"逾時"_s)), u"測試失敗：逾時"_s);
        const ApiException refused(u"forbidden"_s, u"不行"_s, 403);
        // The load failure adds no prefix of its own, unlike the disconnect and the test above.
        QCOMPARE(lineLoadErrorText(refused), refused.toString());
    }

    void testFailureText_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        // The opening and closing sentences are the same in every row; the rows differ in what
        // stands between them. The closing one brings its own line break.
        const QString first = u"LINE 無法把訊息送到你的雲端客服。"_s;
        const QString last = u"\n可以稍等幾秒後按「重新測試」；若持續失敗，請確認雲端客服已部署完成，或聯絡客服協助。"_s;
        QTest::newRow("everything") << u"timeout"_s << 502 << u"no route"_s
                                    << first + u"\n原因：timeout（HTTP 502）\nno route"_s + last;
        // Without a reason the code follows the first sentence directly, with no new line and no
        // "原因" label.
        QTest::newRow("code without reason") << QString() << 404 << QString() << first + u"（HTTP 404）"_s + last;
        QTest::newRow("nothing") << QString() << 0 << QString() << first + last;
        // The detail gets its own line. A code of -1 is left out just as 0 is, since neither is an
        // HTTP status.
        QTest::newRow("detail alone") << QString() << -1 << u"x"_s << first + u"\nx"_s + last;
    }
    void testFailureText()
    {
        QFETCH(QString, reason);
        QFETCH(int, code);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QCOMPARE(webhookTestFailureText(WebhookTestResult{false, code, reason, detail}), text);
    }

    // ---- Requests over the fake

    void cleanup()
    {
        // Runs after every test, including those that never started the cloud, where there is
        // nothing to end.
        if (cloud)
            endWorkspace();
    }

    void connectSendsTheTrimmedCredentialsInOrder()
    {
        QVERIFY(openShop());
        // Read first, to establish that the shop starts unconnected and that the webhook address
        // is known even then.
        const LineStatus before = await(fetchLineStatus(api.get()));
        QVERIFY(!before.configured);
        QCOMPARE(before.webhookUrl, u"https://w.example/hook"_s);
        // The default is the opposite of what is expected, so a missing key fails the check too.
        // The same holds for the check after the connect.
        QVERIFY(!cloud->status.value("line_configured", true));

        // The secret is passed with three blank characters around its 32, the token with two.
        const LineStatus after = await(connectLine(api.get(), u"  "_s + QString(32, u's') + u"\n"_s, u" tok "_s));
        const auto posts = cloud->requestsFor(u"POST /v1/line"_s);
        QCOMPARE(posts.size(), 1);
        // The whole body is compared, so the order of the two keys is fixed and an additional key
        // would fail.
        QCOMPARE(posts[0].body, "{\"channel_secret\":\"" + QByteArray(32, 's') + "\",\"channel_access_token\":\"tok\"}");
        QVERIFY(after.configured);
        QCOMPARE(after.bot->displayName, u"小樹美髮"_s);
        QCOMPARE(after.webhook->endpoint, u"https://w.example/hook"_s);
        QVERIFY(after.test && after.test->success);
        QVERIFY(cloud->status.value("line_configured", false));
    }

    void connectRefusedByLineIsA422()
    {
        QVERIFY(openShop());
        // The fake refuses secrets that begin with this text.
        line->refusedSecretPrefix = u"bad"_s;
        // The call has to fail. The exception is handed over as a value, so that its type, status
        // and text can be checked afterwards.
        const auto failure = awaitFailure(connectLine(api.get(), u"bad-secret"_s, u"tok"_s));
        QVERIFY(failureIs<ApiException>(failure, [](const ApiException &e) {
            QCOMPARE(e.status, 422);
            QCOMPARE(lineConnectError(e).text, u"LINE 驗證失敗：Invalid token"_s);
        }));
        // The refused attempt must not leave the shop connected on the server side.
        QVERIFY(!line->configured());
    }

    void testAndDisconnect()
    {
        QVERIFY(openShop());
        line->setConfigured(true);
        // A failed webhook test is an ordinary answer and not an exception: the request succeeds,
        // and the record in it says that LINE got no further.
        line->nextTest = [] { return FakeLine::failedTest(u"timeout"_s, 502, u"no route"_s); };
        const auto failed = await(testLineWebhook(api.get()));
        QVERIFY(failed && !failed->success);
        QCOMPARE(failed->statusCode, 502);
        const auto posts = cloud->requestsFor(u"POST /v1/line/test"_s);
        QCOMPARE(posts.size(), 1);
        // The request has nothing to say but still sends an empty JSON object, not an empty body.
        QCOMPARE(posts[0].body, "{}"_ba);

        // A default Json is null and not an object, so the caller gets no result instead of one
        // filled with defaults.
        line->nextTest = [] { return Json(); };
        QVERIFY(!await(testLineWebhook(api.get())));

        await(disconnectLine(api.get()));
        QCOMPARE(cloud->count(u"DELETE /v1/line"_s), 1);
        // Asked again from the server, since the disconnect itself returns no status.
        QVERIFY(!await(fetchLineStatus(api.get())).configured);
    }

    void failuresReachTheCaller()
    {
        QVERIFY(openShop());
        // The server answers with an error, so the caller receives an ApiException and the text is
        // the prefix followed by that exception's own wording.
        cloud->script(u"DELETE /v1/line"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        const auto failure = awaitFailure(disconnectLine(api.get()));
        QVERIFY(failureIs<ApiException>(failure, [](const ApiException &e) {
            QCOMPARE(lineDisconnectErrorText(e), u"中斷連接失敗："_s + e.toString());
        }));
        // Here no answer arrives, which surfaces as a NetworkException. Callers have to be ready
        // for both types.
        cloud->script(u"GET /v1/line"_s, FakeReply::answerLost());
        QVERIFY(failureIs<NetworkException>(awaitFailure(fetchLineStatus(api.get()))));
    }
};

// The HTTP requests need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLineConnection)
#include "tst_line_connection.moc"

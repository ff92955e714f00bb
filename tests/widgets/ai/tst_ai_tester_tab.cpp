/*
 * Checks how AI test replies are parsed and how the tester tab holds a conversation, against a
 * fake cloud service on a real signed-in workspace. The record tests pass JSON literals straight
 * to AiTestResult and TesterFigures. The tab tests send through the input or send(), wait for
 * isSending() to fall, then compare the tab's entries with the body the fake service recorded.
 * init() rebuilds the whole chain from service to window before each test, and cleanup() takes it
 * down in reverse. The last tests resize the window and measure where the conversation and side
 * columns land.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_ai_tester.h"
#include "fake_cloud_service.h"
#include "layout_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_tester_bubbles.h"
#include "widgets/ai/ai_tester_tab.h"
#include "widgets/common/toast_host.h"
#include "workspace_json.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const QString kRoute = QStringLiteral("POST /v1/ai/test");

// Dereferences the parse result unchecked, so every literal passed in must be valid JSON.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

// Builds a conversation entry of the AI's side: not the user's, no error, no text of its own, only
// the parsed result.
ChatEntry replyOf(const char *json) { return ChatEntry{false, std::nullopt, {}, AiTestResult::fromJson(parse(json))}; }

// Flattens each turn to "role:text", so one list comparison covers speaker, wording and order.
QStringList turnTexts(const Json &history)
{
    QStringList out;
    for (const Json &t : history)
        out << jsonString(member(t, "role")) + ":" + jsonString(member(t, "text"));
    return out;
}

} // namespace

// QObject has to stay the first base for moc. Qt Test runs init() and cleanup() around every test
// function, and around every data row of one.
class TestAiTesterTab : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it dangles once cleanup() resets the window
    // and must not be deleted here.
    AiTesterTab *tab = nullptr;

    // Needs at least one recorded request on the route, since last() may not be called on an empty
    // list. A request without a JSON body gives a null value.
    Json lastBody() const { return cloud->requestsFor(kRoute).last().json.value_or(Json()); }

private Q_SLOTS:
    // Order matters: the service must be listening before its address goes into the workspace
    // record, and the workspace must be loaded before the API and the tab are built on it.
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        serveAiTest(*cloud, nullptr);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        // The tab fills a window of the user's size, as the AI page holds it.
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        tab = new AiTesterTab(api.get(), {}, {}, window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        window->show();
        // Forgets requests made during setup, so counts and lastBody() speak only of what the test
        // itself sent.
        cloud->clearRequests();
    }

    void cleanup()
    {
        // Users go before what they use: the tab points at the API, the API at the workspace
        // controller, which in turn talks to the service.
        window.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    // ---- records

    void sourcesAreDeduplicated()
    {
        // The string "3" and the number 3 name the same document, so the first two merge. A bare
        // string becomes a source without an id, and an empty string or empty title is dropped,
        // leaving two of five.
        const AiTestResult r = AiTestResult::fromJson(
            parse(R"({"sources":[{"doc_id":"3","title":"營業時間"},{"doc_id":3,"title":"營業時間"},"","停車",{"title":""}]})"));
        QCOMPARE(r.sources, (QList<AiSourceRef>{{3, "營業時間"}, {std::nullopt, "停車"}}));
        QCOMPARE(r.source, "ai");
        // A list of the wrong shape is an error, while null counts as no sources.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, AiTestResult::fromJson(parse(R"({"sources":{"a":1}})")));
        QVERIFY(AiTestResult::fromJson(parse(R"({"sources":null})")).sources.isEmpty());

        // Many sources, each given twice: each kept once, in the order first given.
        Json many = Json::array();
        QList<AiSourceRef> expected;
        for (int i = 0; i < 40'000; ++i) {
            const std::string title = "文件 " + std::to_string(i / 2);
            // Even indexes give an id and a title, odd ones the same title alone: 0 gives {0, "文件
            // 0"} and 1 gives just "文件 0". These differ, so all 40,000 must survive; comparing
            // each entry with every kept one would take over a billion steps for the doubled list.
            many.push_back(i % 2 ? Json(title) : Json{{"doc_id", i}, {"title", title}});
            expected.append({i % 2 ? std::nullopt : std::optional<qint64>(i), QString::fromStdString(title)});
        }
        // A copy, because appending to the array being iterated would invalidate its iterators.
        const Json again = many;
        for (const Json &source : again)
            many.push_back(source);
        QCOMPARE(AiTestResult::fromJson(Json{{"sources", many}}).sources, expected);
    }

    void attemptsAndFlags()
    {
        // The middle attempt names no model and is dropped, so two of three remain. The provider
        // comes from the model's prefix, which is why "gemini" wins over the given "x".
        const AiTestResult r = AiTestResult::fromJson(parse(
            R"({"attempts":[{"model":"gemini:gemini-2.5-flash","provider":"x","ok":0},{"provider":"openai"},{"model":"openai:gpt-4o","ok":true,"ms":"12"}],
                "error":"","fallback_used":1,"ms":1234.6,"neurons_est":"2.5"})"));
        QCOMPARE(r.attempts.size(), 2);
        QCOMPARE(r.attempts[0].provider, "gemini");
        QVERIFY(!r.attempts[0].ok);
        QCOMPARE(r.attempts[1].provider, "openai");
        QVERIFY(r.attempts[1].ok);
        QCOMPARE(r.attempts[1].ms, 12);
        // Loose values are normalised: an empty error counts as none, 1 as true, 1234.6 ms rounds
        // to 1235, and a numeric string is read as a number.
        QVERIFY(!r.error);
        QVERIFY(r.fallbackUsed);
        QCOMPARE(r.ms, 1235);
        QCOMPARE(r.neuronsEst, 2.5);
        // Writing back gives the normalised values, with an empty error and 0 ms filled in for the
        // keys the input lacked.
        QCOMPARE(dumpJson(r.attempts[0].toJson()),
                 dumpJson(parse(R"({"model":"gemini:gemini-2.5-flash","provider":"gemini","ok":false,"error":"","ms":0})")));
    }

    void bookingIntent_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("service");
        QTest::addColumn<std::optional<qint64>>("quantity");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("resource");
        // A service given as an object yields its title, a resource its name before its title.
        // "intent" stands in for the absent "action", and the string "2" becomes 2.
        QTest::newRow("objects and fallbacks")
            << R"({"service":{"title":"剪髮"},"quantity":"2","intent":"book","resource":{"name":"小美","title":"x"}})"
            << "剪髮" << std::optional<qint64>(2) << "book" << "小美";
        // "service_name" beats "service" and "action" beats "intent"; 2.9 is cut to 2, not rounded
        // to 3.
        QTest::newRow("first keys win") << R"({"service_name":"洗髮","service":"剪髮","action":"cancel","intent":"book","quantity":2.9})"
                                        << "洗髮" << std::optional<qint64>(2) << "cancel" << "";
        // A null under the preferred key falls through to the next one. A quantity that is no
        // number stays unset instead of becoming 0.
        QTest::newRow("null first key") << R"({"service_name":null,"service":"染髮","quantity":"兩位"})" << "染髮"
                                        << std::optional<qint64>() << "" << "";
    }
    void bookingIntent()
    {
        QFETCH(QString, json);
        QFETCH(QString, service);
        QFETCH(std::optional<qint64>, quantity);
        QFETCH(QString, action);
        QFETCH(QString, resource);
        const Json reply = Json{{"booking_intent", *parseJson(json.toUtf8())}};
        const AiTestResult r = AiTestResult::fromJson(reply);
        QVERIFY(r.bookingIntent);
        QCOMPARE(r.bookingIntent->service, service);
        QCOMPARE(r.bookingIntent->quantity, quantity);
        QCOMPARE(r.bookingIntent->action, action);
        QCOMPARE(r.bookingIntent->resource, resource);
    }

    void figures()
    {
        // Only entries with a result count as replies, so the user's message and the failure are
        // left out. The average is (1200 + 2600) / 2 = 1900 ms, and the usage is 1.5 from the
        // single reply that carries an estimate.
        const QList<ChatEntry> entries{ChatEntry{true, std::nullopt, "你好", std::nullopt},
                                       replyOf(R"({"reply":"a","ms":1200,"source":"handoff"})"),
                                       ChatEntry{false, QString("失敗"), "x", std::nullopt},
                                       replyOf(R"({"reply":"b","ms":2600,"neurons_est":1.5})")};
        const TesterFigures f = TesterFigures::of(entries);
        QCOMPARE(f.replies, 2);
        QCOMPARE(f.handoffs, 1);
        QCOMPARE(f.averageTime, "1.9 秒");
        QCOMPARE(f.usage, "1.5");
        QCOMPARE(TesterFigures::of({}).averageTime, "—");
        // A reply without an estimate shows a dash, which keeps "unknown" apart from a usage of
        // zero.
        QCOMPARE(TesterFigures::of({replyOf(R"({"reply":"a"})")}).usage, "—");
    }

    // ---- the tab

    void firstMessageHasNoHistory()
    {
        tab->input()->setPlainText("  你們幾點開門？ ");
        QTest::keyClick(tab->input(), Qt::Key_Return);
        // The key press starts the send at once, so these three checks see the request in flight,
        // before the event loop can deliver the reply.
        QVERIFY(tab->isSending());
        QVERIFY(tab->input()->toPlainText().isEmpty());
        QVERIFY(!tab->resetButton()->isEnabled());
        QTRY_VERIFY(!tab->isSending());
        // The whole body is compared, so even an empty "history" key would fail; the blanks around
        // the message are trimmed.
        QCOMPARE(dumpJson(lastBody()), dumpJson(parse(R"({"message":"你們幾點開門？"})")));
        QCOMPARE(tab->entries().size(), 2);
        QVERIFY(tab->resetButton()->isEnabled());
        tab->reset();
        QVERIFY(tab->entries().isEmpty());
    }

    // Before question 8 there are seven finished exchanges, 14 turns. Twelve are kept, so question
    // 1 and its answer fall out, and question 8 itself travels as the message, not in the history.
    void historyKeepsTheLastTwelveTurns()
    {
        for (int i = 1; i <= 8; ++i) {
            tab->send(QString("問題 %1").arg(i));
            QTRY_VERIFY(!tab->isSending());
        }
        QStringList expected;
        for (int i = 2; i <= 7; ++i)
            expected << QString("user:問題 %1").arg(i) << "assistant:不好意思，這個問題我需要請同事確認，已經幫你轉給真人客服。";
        QCOMPARE(turnTexts(member(lastBody(), "history")), expected);
        QCOMPARE(jsonString(member(lastBody(), "message")), "問題 8");
    }

    void retryResendsWithoutADuplicate()
    {
        tab->send(QString("第一句"));
        QTRY_VERIFY(!tab->isSending());
        tab->input()->setPlainText("留著");
        // The scripted error answers one request only; the retry below gets the ordinary reply
        // again.
        cloud->script(kRoute, FakeReply::error(500, "server_error", "壞了"));
        tab->send(QString("第二句"));
        QTRY_VERIFY(!tab->isSending());
        QCOMPARE(tab->input()->toPlainText(), "留著"); // a given text leaves the input alone
        QVERIFY(tab->entries().last().isFailure());
        // The failure entry carries the question's text, while the question also stays as the
        // user's own entry before it.
        QCOMPARE(tab->entries().last().text, "第二句");
        QCOMPARE(tab->entries().size(), 4);

        tab->send(QString("第二句"), true);
        QTRY_VERIFY(!tab->isSending());
        QCOMPARE(tab->entries().size(), 4); // the failure went, the reply came; no second message
        QVERIFY(tab->entries()[2].isUser);
        QVERIFY(tab->entries()[3].result);
        // The history ends before the retried question: neither its earlier copy nor the failure
        // is sent as a turn.
        QCOMPARE(turnTexts(member(lastBody(), "history")),
                 (QStringList{"user:第一句", "assistant:不好意思，這個問題我需要請同事確認，已經幫你轉給真人客服。"}));
    }

    void refusalsAndUnreadableReplies()
    {
        // One character over the limit is refused with a toast and no request; exactly 1000 goes
        // through.
        tab->send(QString(1001, QChar(u'字')));
        QCOMPARE(ToastHost::find(window.get())->message(), "測試訊息最多 1000 字");
        QCOMPARE(cloud->count(kRoute), 0);
        tab->send(QString(1000, QChar(u'字')));
        QTRY_VERIFY(!tab->isSending());
        QCOMPARE(cloud->count(kRoute), 1);

        // The service answers with success, but "sources" is a string where a list is needed, so
        // the parse error has to surface as a failure entry.
        cloud->script(kRoute, FakeReply::ok({{"reply", "x"}, {"sources", "營業時間"}}));
        tab->send(QString("壞的回覆"));
        QTRY_VERIFY(!tab->isSending());
        QVERIFY(tab->entries().last().isFailure());
        QVERIFY(tab->entries().last().error->startsWith("發生錯誤："));
    }

    // The conversation is a centred column of 820 px, or the whole width of a narrower window's
    // chat; the customer's bubble keeps to its right edge, the AI's reply to its left.
    void conversationColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1600") << 1600;
        QTest::newRow("900") << 900;
    }
    void conversationColumn()
    {
        QFETCH(int, width);
        window->resize(width, 800);
        tab->input()->setPlainText("你們幾點開門？");
        QTest::mouseClick(tab->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(!tab->isSending());
        QCOMPARE(tab->entries().size(), 2);
        QVERIFY(checkLayout(window.get(), QString("ai-tester-%1").arg(width)));

        auto *column = tab->findChild<QWidget *>("testerColumn");
        QVERIFY(column);
        // Two steps up, past the scroll area's content widget, lies the viewport; the next line
        // confirms it by its scroll area parent.
        auto *viewport = column->parentWidget()->parentWidget();
        QVERIFY(qobject_cast<QScrollArea *>(viewport->parentWidget()));
        // With a viewport of 1000 px the room is 968 and the column keeps 820; with 700 px it
        // shrinks to 668, leaving 16 px on each side.
        const int room = viewport->width() - 32;
        QCOMPARE(column->width(), std::min(AiTesterTab::kColumnWidth, room));
        const int left = column->mapTo(viewport, QPoint()).x();
        const int right = viewport->width() - left - column->width();
        // An odd number of leftover pixels cannot be split evenly, hence the tolerance of one.
        QVERIFY2(std::abs(left - right) <= 1, qPrintable(QString("%1 left, %2 right").arg(left).arg(right)));

        auto *user = column->findChild<UserBubble *>();
        auto *reply = column->findChild<ReplyBubble *>();
        QVERIFY(user && reply);
        auto *userBox = user->findChild<AiBubbleBox *>();
        QCOMPARE(userBox->mapTo(column, QPoint(userBox->width(), 0)).x(), column->width());
        // The right edge alone would also match a box as wide as the column, so the left edge must
        // lie past the middle too.
        QVERIFY(userBox->mapTo(column, QPoint()).x() > column->width() / 2);
        auto *avatar = reply->findChild<AiAvatar *>();
        QCOMPARE(avatar->mapTo(column, QPoint()).x(), 0);
    }

    // The rows sit on both sides of each breakpoint: 320 px from 1240 up, 290 from 1000 to 1239,
    // and no side column below that.
    void sideColumnByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::newRow("1240") << 1240 << 320;
        QTest::newRow("1239") << 1239 << 290;
        QTest::newRow("1000") << 1000 << 290;
        QTest::newRow("999") << 999 << 0;
    }
    void sideColumnByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, side);
        window->resize(width, 800);
        // The new size reaches the tab through the layout, perhaps only after events run. The two
        // widths can match only because init() set the layout's margins to zero.
        QTRY_COMPARE(tab->width(), width);
        QCOMPARE(tab->sideColumnWidth(), side);
    }
};

// A Q_OBJECT class defined in a source file needs its moc output included after it, or the link
// fails.
QTEST_MAIN(TestAiTesterTab)
#include "tst_ai_tester_tab.moc"

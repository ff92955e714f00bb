/*
 * Drives the canned replies controller against a fake cloud service over its request routes and
 * checks both the list it holds and the requests it sent. Each test starts with a signed-in
 * workspace, a new controller and an empty request record, so the counts cover just its own calls.
 * Replies come from the fake store unless a test scripts one, which is how failures, odd data and
 * delays are produced. The tests cover loading, searching, filling in placeholders, and the
 * changes that do or do not cause a reload.
 */
#include "core/api_exception.h"
#include "fake_canned_replies.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "test_util.h"
#include "models/inbox/inbox_canned_replies.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const QString kList = QStringLiteral("GET /v1/canned-replies");
const QString kCreate = QStringLiteral("POST /v1/canned-replies");
const QString kRender = QStringLiteral("POST /v1/templates/render");

// The result is dereferenced unchecked, so the text has to be valid JSON.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

// Keeps the id beside the sort value, so a comparison also shows how equal sort values are
// ordered.
QList<QPair<qint64, qint64>> sortAndIds(const QList<CannedReply> &items)
{
    QList<QPair<qint64, qint64>> out;
    for (const CannedReply &r : items)
        out.append({r.sort, r.id});
    return out;
}

QStringList titles(const QList<CannedReply> &items)
{
    QStringList out;
    for (const CannedReply &r : items)
        out << r.title;
    return out;
}

// Sorted, so a test can pin the exact set of members sent without depending on their order.
QStringList keysOf(const Json &obj)
{
    QStringList out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out << QString::fromStdString(it.key());
    out.sort();
    return out;
}

} // namespace

class TestInboxCannedReplies : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCannedReplies *canned = nullptr;
    // Both fakes are set anew by init() and are not deleted by this class.
    FakeInboxStore *inbox = nullptr;
    // Built on the fixture's API client, so it has to go before the workspace does; cleanup()
    // keeps that order.
    std::unique_ptr<CannedRepliesController> ctl;

    // Needs at least one recorded request for the route, since last() on an empty list is not
    // allowed. A body that is not JSON comes back as null.
    Json lastBody(const QString &route) const { return cloud->requestsFor(route).last().json.value_or(Json()); }

    void seedThree()
    {
        // The word "hours" sits in the shortcut of the first reply, the title of the second and
        // the text of the third, so one query reaches all three fields.
        canned->add({{"id", 1}, {"title", "營業時間"}, {"text", "每天 10 點開"}, {"shortcut", "/hours"}, {"sort", 0}});
        canned->add({{"id", 2}, {"title", "Hours 說明"}, {"text", "週二公休"}, {"sort", 1}});
        canned->add({{"id", 3}, {"title", "停車"}, {"text", "open hours 以外也能停"}, {"sort", 2}});
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        // The inbox store comes first because the canned replies fake is given it, to fill in
        // names from conversations. Both are in place before the controller exists.
        inbox = FakeInboxStore::serve(*cloud);
        canned = FakeCannedReplies::serve(*cloud, inbox);
        signInTo(shopWorkspace());
        ctl = std::make_unique<CannedRepliesController>(api.get());
        // Signing in sends requests of its own; clearing them here lets the tests compare with
        // exact counts.
        cloud->clearRequests();
    }

    void cleanup()
    {
        ctl.reset();
        endWorkspace();
    }

    void loadSortsAndReadsLeniently()
    {
        // The list arrives out of order and with wrong types: a number as title, a null text, a
        // number as time and an entry with no members at all. None of these may spoil the load.
        cloud->script(kList, FakeReply::ok(parse("{\"items\":[{\"id\":2,\"sort\":3,\"title\":\"B\"},{\"id\":8,\"sort\":0},{\"id\":1,\"sort\":3,\"title\":7,\"text\":null,\"shortcut\":\"/x\",\"category\":\"付款\",\"updated_at\":5},{}]}")));
        QSignalSpy changed(ctl.get(), &CannedRepliesController::changed);
        await(ctl->load());
        // Ordered by sort and then by id, so 1 comes before 2 at sort 3. The empty entry reads as
        // sort 0 and id 0 and goes to the front.
        QCOMPARE(sortAndIds(ctl->items()), (QList<QPair<qint64, qint64>>{{0, 0}, {0, 8}, {3, 1}, {3, 2}}));
        QCOMPARE(ctl->items()[0], CannedReply());
        const CannedReply &one = ctl->items()[2];
        // A number is taken over as its text, while null becomes an empty string.
        QCOMPARE(one.title, QStringLiteral("7"));
        QCOMPARE(one.text, QString());
        QCOMPARE(one.category, QStringLiteral("付款"));
        QVERIFY(ctl->loaded());
        QVERIFY(!ctl->loading());
        QCOMPARE(changed.size(), 2); // started, finished

        // Loaded: a plain load asks nothing; a forced one reloads.
        await(ctl->load());
        QCOMPARE(cloud->count(kList), 1);
        await(ctl->load(true));
        QCOMPARE(cloud->count(kList), 2);
    }

    void loadWhileLoadingSendsNothing()
    {
        // The delay keeps the first load running while the second is tried.
        cloud->script(kList, FakeReply::ok({{"items", Json::array()}}).after(150));
        // The load starts with the call and not with the await, which is why loading() is already
        // true on the next line.
        auto first = ctl->load();
        QVERIFY(ctl->loading());
        await(ctl->load(true));
        QVERIFY(ctl->loading()); // the forced one returned at once, the first still runs
        await(std::move(first));
        QCOMPARE(cloud->count(kList), 1);
        QVERIFY(ctl->loaded());
    }

    void failedLoads()
    {
        // A first load that fails leaves loaded() false, so a failure is not mistaken for an empty
        // list.
        cloud->script(kList, FakeReply::error(500, QStringLiteral("boom"), QStringLiteral("壞了")));
        await(ctl->load());
        QVERIFY(ctl->error().has_value());
        QVERIFY(!ctl->loaded());

        // The scripted failure is used up by now, so the next load reaches the fake store and
        // clears the error.
        seedThree();
        await(ctl->load(true));
        QVERIFY(!ctl->error());
        QCOMPARE(ctl->items().size(), 3);

        // A failed later load keeps the list and says why.
        cloud->script(kList, FakeReply::error(503, QStringLiteral("busy"), QStringLiteral("忙碌中")));
        await(ctl->load(true));
        QVERIFY(ctl->error().has_value());
        QVERIFY(ctl->loaded());
        QCOMPARE(ctl->items().size(), 3);
    }

    void match_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Outer spaces, the leading slash and the case are dropped, which leaves "ho". It is found
        // in "/hours", "Hours" and "open hours".
        QTest::newRow("slash, upper case, spaces") << "  /HO " << QStringList{"營業時間", "Hours 說明", "停車"};
        // Nothing is left after the slash, so the whole list matches.
        QTest::newRow("slash only") << "/" << QStringList{"營業時間", "Hours 說明", "停車"};
        QTest::newRow("title before text") << "說明" << QStringList{"Hours 說明"};
        // The results come in the order shortcut, title, text, which here is also the order of the
        // list.
        QTest::newRow("shortcut hit listed once") << "hours" << QStringList{"營業時間", "Hours 說明", "停車"};
        QTest::newRow("text only") << "OPEN" << QStringList{"停車"};
        // Removing the slash leaves a space before "ho". Only "open hours" has that sequence; a
        // second trim would bring back all three.
        QTest::newRow("no second trim") << "/ ho" << QStringList{"停車"};
        QTest::newRow("nothing") << "zz" << QStringList{};
    }

    void match()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        seedThree();
        await(ctl->load());
        QCOMPARE(titles(ctl->match(query)), expected);
    }

    void emptyQueryReturnsTheListItself()
    {
        seedThree();
        await(ctl->load());
        // Equal data pointers prove that the list is shared and not copied, which comparing the
        // elements could not show.
        QCOMPARE(ctl->match(QString()).constData(), ctl->items().constData());
        QCOMPARE(ctl->match(QStringLiteral("  ")).constData(), ctl->items().constData());
    }

    void categories()
    {
        int id = 0;
        // Trimming makes the first and third the same category, and the blank ones disappear. Five
        // replies thus leave two names, sorted.
        for (const char *c : {" 付款", "交通", "付款", "", "  "})
            canned->add({{"id", ++id}, {"title", "t"}, {"text", "x"}, {"category", c}});
        await(ctl->load());
        QCOMPARE(ctl->categories(), (QStringList{"交通", "付款"}));
    }

    void render_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("reply"); // empty: no request expected
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QStringList>("expectedMissing");
        QTest::newRow("no brace") << "你好" << QByteArray() << "你好" << QStringList{};
        // The empty entry among the missing names is dropped, so the caller gets only names it can
        // show.
        QTest::newRow("filled") << "{顧客名} 您好" << QByteArray("{\"text\":\"王小明 您好\",\"missing\":[\"\",\"{下次預約}\"]}")
                                << "王小明 您好" << QStringList{"{下次預約}"};
        // When the reply holds no usable text, the original stays, placeholder included, and
        // nothing is lost.
        QTest::newRow("text not a text") << "{顧客名} 您好" << QByteArray("{\"text\":5}") << "{顧客名} 您好"
                                         << QStringList{};
        // A single brace is enough to ask the service; just a text without one is answered
        // locally.
        QTest::newRow("lone brace") << "{" << QByteArray("{\"text\":\"{\",\"missing\":null}") << "{" << QStringList{};
    }

    void render()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expectedText);
        QFETCH(QStringList, expectedMissing);
        // Only rows that expect a request script a reply. The count below then shows that a text
        // without a brace sent nothing.
        if (!reply.isEmpty())
            cloud->script(kRender, FakeReply::ok(*parseJson(reply)));
        const RenderedText out = await(ctl->render(text, 42));
        QCOMPARE(out.text, expectedText);
        QCOMPARE(out.missing, expectedMissing);
        QCOMPARE(cloud->count(kRender), reply.isEmpty() ? 0 : 1);
        if (!reply.isEmpty()) {
            Json expectedBody = Json::object();
            expectedBody["text"] = text.toStdString();
            expectedBody["conversation_id"] = 42;
            QCOMPARE(dumpJson(lastBody(kRender)), dumpJson(expectedBody));
        }
    }

    void renderFailureReachesTheCaller()
    {
        // The body is not JSON, so there is no message to take from it, and the text shown is
        // built from the status code 500.
        cloud->script(kRender, FakeReply::raw("<html>oops</html>", 500));
        const std::exception_ptr e = awaitFailure(ctl->render(QStringLiteral("{店名}"), 1));
        QVERIFY(e);
        QString text;
        try {
            // An exception_ptr cannot be read directly; throwing it again gives access to the
            // exception it holds.
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            text = errorText(x);
        }
        QCOMPARE(text, QStringLiteral("雲端客服暫時無法使用（500）"));
    }

    void fakeFillsFromTheConversation()
    {
        // The conversation and the contact carry different names, and the result shows that the
        // contact's name wins.
        inbox->addConversation({{"id", 42}, {"line_user_id", "U42"}, {"display_name", "小明"}});
        inbox->setContact(QStringLiteral("U42"), {{"line_user_id", "U42"}, {"display_name", "王小明"}});
        const RenderedText out = await(ctl->render(QStringLiteral("{顧客名} 您好，{店名}見 {下次預約}"), 42));
        // A placeholder with no value becomes empty, so the space before it stays at the end of
        // the text. The name is reported as missing instead.
        QCOMPARE(out.text, QStringLiteral("王小明 您好，小島咖啡見 "));
        QCOMPARE(out.missing, QStringList{QStringLiteral("{下次預約}")});
    }

    void createSendsFourMembersAndAKeyThenReloads()
    {
        CannedReply r;
        // The id and the sort value are set just to show that they are not sent; the body below
        // holds neither.
        r.id = 99;
        r.sort = 5;
        r.title = QStringLiteral("停車");
        r.text = QStringLiteral("停車場在 B1");
        r.shortcut = QStringLiteral("/parking");
        r.category = QStringLiteral("交通");
        await(ctl->create(r));
        const Json body = lastBody(kCreate);
        QCOMPARE(keysOf(body), (QStringList{"category", "request_key", "shortcut", "text", "title"}));
        QVERIFY(jsonString(member(body, "request_key")).startsWith(QStringLiteral("rk_")));
        QCOMPARE(cloud->count(kList), 1);
        QCOMPARE(titles(ctl->items()), QStringList{"停車"});

        // The same key again is stored once; a taken shortcut is refused with 409.
        cloud->clearRequests();
        const auto again = awaitFailure(ctl->create(r));
        // The refusal reaches the caller as an exception with its status, and the list is not
        // asked for again.
        QVERIFY(failureIs<ApiException>(again, [](const ApiException &e) { QCOMPARE(e.status, 409); }));
        QCOMPARE(cloud->count(kList), 0);
    }

    void changeDuringALoadReloadsAfterIt()
    {
        // The running load will answer with an empty list from before the change. If that answer
        // were the last word, the new reply would be missing from the list.
        cloud->script(kList, FakeReply::ok({{"items", Json::array()}}).after(150));
        auto running = ctl->load();
        CannedReply r;
        r.title = QStringLiteral("停車");
        r.text = QStringLiteral("停車場在 B1");
        await(ctl->create(r));
        QCOMPARE(titles(ctl->items()), QStringList{"停車"});
        // One request for the delayed load and one for the reload after the create.
        QCOMPARE(cloud->count(kList), 2);
        // The first task is awaited too, so that nothing is still running when the controller is
        // destroyed.
        await(std::move(running));
    }

    void updatePutsToTheIdThenReloads()
    {
        canned->add({{"id", 7}, {"title", "舊"}, {"text", "舊內容"}});
        CannedReply r;
        r.title = QStringLiteral("新");
        r.text = QStringLiteral("新內容");
        // The id comes from the argument; the one in the reply is still unset.
        await(ctl->update(7, r));
        const Json body = lastBody(QStringLiteral("PUT /v1/canned-replies/7"));
        // Unlike a create, an update sends no request key.
        QCOMPARE(keysOf(body), (QStringList{"category", "shortcut", "text", "title"}));
        QCOMPARE(cloud->count(kList), 1);
        QCOMPARE(titles(ctl->items()), QStringList{"新"});
    }

    void removeDropsLocallyWithoutReload()
    {
        seedThree();
        await(ctl->load());
        cloud->clearRequests();
        // Kept for comparison only. The list may release this memory when it is replaced, so the
        // pointer must not be read afterwards.
        const CannedReply *before = ctl->items().constData();
        await(ctl->remove(2));
        QCOMPARE(titles(ctl->items()), (QStringList{"營業時間", "停車"}));
        QVERIFY(ctl->items().constData() != before); // replaced whole
        QCOMPARE(cloud->count(QStringLiteral("DELETE /v1/canned-replies/2")), 1);
        QCOMPARE(cloud->count(kList), 0);

        cloud->script(QStringLiteral("DELETE /v1/canned-replies/3"), FakeReply::error(500, QStringLiteral("x"), QStringLiteral("壞了")));
        // A refused delete leaves the entry in place, so the list drops a reply only once the
        // service has agreed.
        QVERIFY(awaitFailure(ctl->remove(3)));
        QCOMPARE(titles(ctl->items()), (QStringList{"營業時間", "停車"}));
    }

    void shortcutRule_data()
    {
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("valid");
        // Empty is valid because a reply may go without a shortcut.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("plain") << "/park-ing_2" << true;
        // The slash does not count towards the length: 20 characters may follow it, and 21 are too
        // many.
        QTest::newRow("twenty") << "/" + QString(20, u'a') << true;
        QTest::newRow("twenty-one") << "/" + QString(21, u'a') << false;
        QTest::newRow("upper") << "/Park" << false;
        QTest::newRow("no slash") << "park" << false;
        // In a regular expression "$" also matches before a final newline, so the rule has to test
        // for the true end of the text.
        QTest::newRow("final newline") << "/park\n" << false;
        QTest::newRow("slash only") << "/" << false;
    }

    void shortcutRule()
    {
        QFETCH(QString, shortcut);
        QFETCH(bool, valid);
        QCOMPARE(CannedReply::shortcutValid(shortcut), valid);
    }

    void variables()
    {
        QCOMPARE(CannedReply::variables().first(), QStringLiteral("{顧客名}"));
        QCOMPARE(CannedReply::variables().last(), QStringLiteral("{今天}"));
        QCOMPARE(CannedReply::variableHint(QStringLiteral("{預約代碼}")), QStringLiteral("下一筆預約的代碼"));
        // An unknown placeholder has an empty hint and is not an error.
        QCOMPARE(CannedReply::variableHint(QStringLiteral("{其他}")), QString());
    }

    void destroyedWhileLoading()
    {
        cloud->script(kList, FakeReply::ok({{"items", Json::array()}}).after(100));
        auto task = ctl->load();
        // The reply is still 100 ms away, so the controller goes while its load is waiting. The
        // reset in cleanup() then finds an empty pointer, which is harmless.
        ctl.reset();
        await(std::move(task)); // ends without touching the gone store
    }
};

QTEST_MAIN(TestInboxCannedReplies)
#include "tst_inbox_canned_replies.moc"

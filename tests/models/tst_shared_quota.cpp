// The AI quota that the workspaces of one Cloudflare account share: the figures and texts, which
// workspaces count as siblings, how a usage reply is read, and the controller that fetches the
// siblings' usage from their own cloud services (real HTTP on 127.0.0.1).
#include "core/worker_token_cache.h"
#include "models/shared_quota.h"
#include "sibling_fixture.h"
#include "test_json.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Reads the row's JSON through WorkspaceRef::fromJson, so the sibling rows also test how role,
// is_owner, status and deployed are understood together.
WorkspaceRef ref(const char *json) { return WorkspaceRef::fromJson(parse(json)); }

// Keeps the list's order, so a comparison against the result checks the order of the siblings as
// well as which ones they are.
QStringList idsOf(const QList<WorkspaceRef> &list)
{
    QStringList ids;
    for (const WorkspaceRef &w : list)
        ids << w.id;
    return ids;
}

// Writes each part as "id=figure", with "?" for a figure that is unknown, so 0 and unknown stay
// apart. An absent quota gives an empty list, the same as a quota without parts. QString::number
// keeps six significant digits, enough for 4500.5 but not for longer figures.
QStringList partsOf(const std::optional<SharedQuota> &quota)
{
    QStringList out;
    if (quota)
        for (const SharedQuotaPart &p : quota->parts())
            out << p.workspaceId + u'=' + (p.used ? QString::number(*p.used) : u"?"_s);
    return out;
}

} // namespace

// The value tests need no server. The controller tests share an order: startSiblings, then a
// sign-in, then combine() to schedule a fetch, awaitFetch() to let it end, and combine() again to
// see the parts. QObject has to stay the first base class, as moc requires.
class TestSharedQuota : public QObject, SiblingFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and every data row. The value tests start no servers, hence the check
    // before stopping them.
    void cleanup()
    {
        if (server)
            stopSiblings();
    }

    // ---- The value -----------------------------------------------------------------------------

    void figures_data()
    {
        QTest::addColumn<double>("own");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QList<SharedQuotaPart>>("parts");
        QTest::addColumn<double>("others");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("partial");
        // The unknown sibling adds nothing to the sum but marks the result partial: 3000 + 4500 =
        // 7500 used, 2500 left, 75 %.
        QTest::newRow("one sibling unknown")
            << 3000.0 << 10000.0
            << QList<SharedQuotaPart>{{"ws-2", "二店", 4500.0}, {"ws-3", "三店", std::nullopt}} << 4500.0 << 2500.0
            << 75.0 << true;
        // 9000 + 2000 = 11000 is past the limit of 10000, so the remainder stops at 0 instead of
        // -1000 and the percentage at 100 instead of 110.
        QTest::newRow("over the limit") << 9000.0 << 10000.0 << QList<SharedQuotaPart>{{"ws-2", "二店", 2000.0}}
                                        << 2000.0 << 0.0 << 100.0 << false;
        // With a limit of 0 there is nothing to divide by: the percentage is 0, and the remainder
        // is 0 rather than -15.
        QTest::newRow("no limit") << 10.0 << 0.0 << QList<SharedQuotaPart>{{"ws-2", "二店", 5.0}} << 5.0 << 0.0 << 0.0
                                  << false;
    }

    void figures()
    {
        QFETCH(double, own);
        QFETCH(double, limit);
        QFETCH(QList<SharedQuotaPart>, parts);
        QFETCH(double, others);
        QFETCH(double, remaining);
        QFETCH(double, percent);
        QFETCH(bool, partial);
        const SharedQuota q(own, limit, parts);
        // QCOMPARE allows doubles a small relative difference, but against an expected 0 only an
        // exact 0 passes, so the clamped rows are checked strictly.
        QCOMPARE(q.othersUsed(), others);
        QCOMPARE(q.total(), own + others);
        QCOMPARE(q.remaining(), remaining);
        QCOMPARE(q.percent(), percent);
        QCOMPARE(q.partial(), partial);
    }

    void texts()
    {
        // Fractions on purpose: 2999.5 is shown as 3,000, 4500.4 as 4,500 and their sum 7499.9 as
        // 7,500. The sibling without a figure still counts among the 2 others, and its empty name
        // and missing figure each get a placeholder text.
        const SharedQuota q(2999.5, 10000, {{"ws-2", "二店", 4500.4}, {"ws-3", "", std::nullopt}});
        QCOMPARE(q.summary(), "此 Cloudflare 帳號今天共用 7,500／10,000 Neurons（本官方帳號 3,000、其他 2 個官方帳號 4,500）");
        QCOMPARE(q.othersText(), "其他官方帳號：二店 4,500、（未命名店家）（無法取得）");
        // Halves round away from zero. Rounding to even would give 1,234 here, and adding 0.5 and
        // rounding down would give 0 for the -0.5 below.
        QCOMPARE(SharedQuota::fmt(1234.5), u"1,235"_s);
        QCOMPARE(SharedQuota::fmt(-0.5), u"-1"_s);
    }

    // Siblings: the owned, deployed workspaces of the current one's Cloudflare account.
    void siblingWorkspaces_data()
    {
        QTest::addColumn<QList<WorkspaceRef>>("list");
        QTest::addColumn<std::optional<QString>>("account");
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QStringList>("siblings");
        // A, B, E and H qualify on account X. C is on another account, D is only managed, F has
        // deployed false, which outweighs its status, and G has no sign of being deployed. H shows
        // the reverse: is_owner outweighs the role "staff", and deployed true outweighs the status
        // "draft".
        const QList<WorkspaceRef> shops{
            ref(R"({"id":"A","role":"owner","cf_account_id":"X","status":"deployed"})"),
            ref(R"({"id":"B","role":"owner","cf_account_id":"X","deployed":true})"),
            ref(R"({"id":"C","role":"owner","cf_account_id":"Y","deployed":true})"),
            ref(R"({"id":"D","role":"manager","cf_account_id":"X","deployed":true})"),
            ref(R"({"id":"E","role":"owner","cf_account_id":"X","status":"deployed"})"),
            ref(R"({"id":"F","role":"owner","cf_account_id":"X","deployed":false,"status":"deployed"})"),
            ref(R"({"id":"G","role":"owner","cf_account_id":"X","status":""})"),
            ref(R"({"id":"H","is_owner":true,"role":"staff","cf_account_id":"X","status":"draft","deployed":true})"),
        };
        const std::optional<QString> none;
        // The current workspace is left out of its own siblings, so A is missing although it
        // qualifies.
        QTest::newRow("by the account given") << shops << std::optional(u"X"_s) << std::optional(u"A"_s)
                                              << QStringList{u"B"_s, u"E"_s, u"H"_s};
        // C's own account Y is used when none is given, and no other workspace is on it.
        QTest::newRow("the current one's account") << shops << none << std::optional(u"C"_s) << QStringList();
        QTest::newRow("the account looked up") << shops << none << std::optional(u"B"_s)
                                               << QStringList{u"A"_s, u"E"_s, u"H"_s};
        // An account that is given but empty is not replaced by A's account X; falling back would
        // have answered B, E and H.
        QTest::newRow("an empty account") << shops << std::optional(QString()) << std::optional(u"A"_s)
                                          << QStringList();
        // Z is not in the list, so there is no workspace to take an account from.
        QTest::newRow("no account at all") << shops << none << std::optional(u"Z"_s) << QStringList();
        QTest::newRow("a single workspace") << QList<WorkspaceRef>{shops.first()} << std::optional(u"X"_s)
                                            << std::optional(u"A"_s) << QStringList();
        // With no current workspace nothing is left out, so A appears as well.
        QTest::newRow("no current workspace") << shops << std::optional(u"X"_s) << none
                                              << QStringList{u"A"_s, u"B"_s, u"E"_s, u"H"_s};
    }
    void siblingWorkspaces()
    {
        QFETCH(QList<WorkspaceRef>, list);
        QFETCH(std::optional<QString>, account);
        QFETCH(std::optional<QString>, current);
        QFETCH(QStringList, siblings);
        QCOMPARE(idsOf(SharedQuota::siblingsOf(list, account, current)), siblings);
    }

    void usageReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<double>>("used");
        const std::optional<double> none;
        QTest::newRow("a number") << QByteArray(R"({"ok":true,"used_neurons_est":800})") << std::optional(800.0);
        QTest::newRow("no ok member") << QByteArray(R"({"used_neurons_est":800.5})") << std::optional(800.5);
        // An explicit false discards the figure even though it is a readable number; a missing
        // "ok", as in the row above, does not.
        QTest::newRow("ok false") << QByteArray(R"({"ok":false,"used_neurons_est":5})") << none;
        QTest::newRow("a number as text") << QByteArray(R"({"used_neurons_est":" 1234.5 "})") << std::optional(1234.5);
        // Empty text must be unknown, not 0, or the shared total would look complete.
        QTest::newRow("an empty text") << QByteArray(R"({"used_neurons_est":""})") << none;
        // Number parsers commonly accept the words for NaN and infinity. One such figure would
        // spoil every sum it enters, so only finite values count.
        QTest::newRow("NaN") << QByteArray(R"({"used_neurons_est":"NaN"})") << none;
        QTest::newRow("Infinity") << QByteArray(R"({"used_neurons_est":"Infinity"})") << none;
        QTest::newRow("inf") << QByteArray(R"({"used_neurons_est":"-inf"})") << none;
        // 1e400 is beyond the largest double, about 1.8e308, so it has no finite value whether it
        // comes as a number or as text.
        QTest::newRow("out of range") << QByteArray(R"({"used_neurons_est":1e400})") << none;
        QTest::newRow("out of range as text") << QByteArray(R"({"used_neurons_est":"1e400"})") << none;
        QTest::newRow("a word") << QByteArray(R"({"used_neurons_est":"很多"})") << none;
        // A boolean must not be converted to 1.
        QTest::newRow("a boolean") << QByteArray(R"({"used_neurons_est":true})") << none;
        QTest::newRow("missing") << QByteArray(R"({"ok":true})") << none;
        QTest::newRow("not an object") << QByteArray(R"([800])") << none;
    }
    void usageReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<double>, used);
        const std::optional<Json> body = parseJson(reply);
        // A reply that does not parse is handed on as a null value, so usedFrom has to cope with
        // that as well as with an array.
        QCOMPARE(SharedQuota::usedFrom(body.value_or(Json())), used);
    }

    // ---- The controller ------------------------------------------------------------------------

    // Without siblings nothing is combined and nothing sent.
    void noSiblingsNoRequest()
    {
        QVERIFY(startSiblings({}));
        // Only a workspace on another Cloudflare account, and one on this account the owner only manages.
        Json elsewhere = siblingWorkspace(u"ws-9"_s, u"別家"_s, home->baseUrl().toString());
        // Owned like the current shop, so the account id alone rules this one out; the next one
        // has the right account but the wrong role.
        elsewhere["cf_account_id"] = "cf-2";
        Json managed = deployedWorkspace(u"ws-8"_s, u"受邀"_s, u"manager"_s, home->baseUrl().toString());
        managed["cf_account_id"] = kAccountId;
        signInWithSiblings({elsewhere, managed});
        QVERIFY(quota->siblings().isEmpty());
        QVERIFY(!quota->combine(100, 10000));
        // A fetch is scheduled to run after the call, so the event loop gets a turn before the
        // check that none has begun.
        QCoreApplication::processEvents();
        QVERIFY(!quota->busy());
        QCOMPARE(tokenRequests(), 0);
        // Asking for a fetch directly makes no difference: without siblings no token is requested
        // and the parts stay unset.
        await(quota->refresh());
        QCOMPARE(tokenRequests(), 0);
        QVERIFY(!quota->parts());

        // An empty account id counts as none.
        SharedQuotaController blank(auth.get(), [] { return std::optional<QString>(QString()); }, tokens.get(), &clock, &nam);
        // The callback does return a value, but an empty one, and no siblings follow from it.
        QVERIFY(!blank.combine(1, 2));
    }

    // The first build gets nothing and schedules one fetch, run after the build; the next gets the
    // siblings' parts in their order.
    void combineFetchesOnceThenCombines()
    {
        QVERIFY(startSiblings({2000, 4500.5}));
        signInWithSiblings();
        QCOMPARE(idsOf(quota->siblings()), (QStringList{u"ws-2"_s, u"ws-3"_s}));
        QVERIFY(!quota->combine(3000, 10000));
        QVERIFY(!quota->combine(3000, 10000)); // asked twice in one build: still one fetch
        QVERIFY(!quota->busy());               // not run inside the call
        QVERIFY(awaitFetch());
        // The key is the sibling ids joined in order. It tells which set of siblings the stored
        // figures were fetched for.
        QCOMPARE(quota->siblingKey(), u"ws-2,ws-3"_s);
        QCOMPARE(quota->fetchedAt(), clock.now());
        const auto shared = quota->combine(3000, 10000);
        QCOMPARE(partsOf(shared), (QStringList{u"ws-2=2000"_s, u"ws-3=4500.5"_s}));
        QCOMPARE(shared->parts().at(0).shopName, u"二店"_s);
        // 3000 of its own plus 2000 and 4500.5.
        QCOMPARE(shared->total(), 9500.5);
        // Three calls to combine() so far, yet one request per sibling: the first two shared a
        // fetch and the third used its result.
        QCOMPARE(usageRequests(0), 1);
        QCOMPARE(usageRequests(1), 1);
        // Each sibling is asked with its own worker token, and with nothing more than it needs.
        const RecordedRequest r = siblings[0].cloud->requestsFor(u"GET /v1/usage"_s).first();
        QVERIFY(r.header("Authorization").startsWith("Bearer "));
        QCOMPARE(r.header("Accept"), "application/json");
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(r.header("Authorization") != siblings[1].cloud->requestsFor(u"GET /v1/usage"_s).first().header("Authorization"));
    }

    // Figures younger than a minute for the same siblings are kept; older ones, or another set of
    // siblings, are fetched again at the next build.
    void freshness()
    {
        QVERIFY(startSiblings({100, 200}));
        signInWithSiblings();
        quota->combine(0, 10000);
        QVERIFY(awaitFetch());
        // Exactly 60 s still counts as fresh; the step of 61 s further down is what makes the
        // figures stale.
        clock.advanceSecs(60);
        QVERIFY(quota->combine(0, 10000));
        QCoreApplication::processEvents();
        QVERIFY(!quota->busy());
        QCOMPARE(usageRequests(0), 1);

        // A new sibling within the minute: fetched at the next build, and shown only after.
        FakeCloudService third;
        QVERIFY(third.start());
        new FakeAiService(third);
        server->account(kShopOwnerEmail)->workspaces.push_back(siblingWorkspace(u"ws-4"_s, u"四店"_s, third.baseUrl().toString()));
        // Reloads the workspace list from the account server; until then the controller does not
        // see the new sibling.
        await(auth->check(true));
        QCOMPARE(quota->siblings().size(), 3);
        // The old figures stay in use while the new set is fetched, and ws-4 is absent rather than
        // shown as unknown.
        QCOMPARE(partsOf(quota->combine(0, 10000)), (QStringList{u"ws-2=100"_s, u"ws-3=200"_s}));
        QVERIFY(awaitFetch());
        QCOMPARE(partsOf(quota->combine(0, 10000)), (QStringList{u"ws-2=100"_s, u"ws-3=200"_s, u"ws-4=0"_s}));
        // A changed set is fetched whole, so ws-2 is asked again although its own figure was still
        // fresh.
        QCOMPARE(usageRequests(0), 2);
        QCOMPARE(third.count(u"GET /v1/usage"_s), 1);

        // The same siblings 61 s later.
        clock.advanceSecs(61);
        siblings[0].ai->usedNeurons = 150;
        // The result is ignored here: the call is only needed to notice the stale figures and
        // schedule the fetch.
        quota->combine(0, 10000);
        QVERIFY(awaitFetch());
        QCOMPARE(partsOf(quota->combine(0, 10000)).first(), u"ws-2=150"_s);
        QCOMPARE(usageRequests(0), 3);

        // A workspace that is no longer a sibling loses its part; with none left there is nothing.
        server->account(kShopOwnerEmail)->workspaces.erase(2);
        // Index 0 is the current shop, so index 2 was ws-3. Its part disappears at the next
        // combine(), before any new fetch.
        await(auth->check(true));
        QCOMPARE(partsOf(quota->combine(0, 10000)), (QStringList{u"ws-2=150"_s, u"ws-4=0"_s}));
        QVERIFY(awaitFetch()); // another set of siblings: fetched again
        server->account(kShopOwnerEmail)->workspaces = Json::array({workspaceList().first()});
        await(auth->check(true));
        QVERIFY(!quota->combine(0, 10000));
    }

    // A 401 drops the sibling's cached credential: the next fetch asks the account server again,
    // for that sibling only.
    void unauthorisedSiblingAsksForANewToken()
    {
        QVERIFY(startSiblings({100, 200}));
        signInWithSiblings();
        // The scripted error answers one request; the later fetch gets the service's normal figure
        // of 200 again.
        siblings[1].cloud->script(u"GET /v1/usage"_s, FakeReply::error(401, u"unauthorized"_s, u"憑證無效"_s));
        quota->combine(0, 10000);
        QVERIFY(awaitFetch());
        QCOMPARE(partsOf(quota->combine(0, 10000)), (QStringList{u"ws-2=100"_s, u"ws-3=?"_s}));
        // One token request per sibling. The 401 is not retried within the same fetch, or there
        // would be a third.
        QCOMPARE(tokenRequests(), 2);
        QVERIFY(tokens->hasCredential(u"ws-2"_s));
        QVERIFY(!tokens->hasCredential(u"ws-3"_s));
        clock.advanceSecs(61);
        quota->combine(0, 10000);
        QVERIFY(awaitFetch());
        // Two from the first fetch plus one for ws-3; ws-2 goes on with its cached credential.
        QCOMPARE(tokenRequests(), 3);
        QCOMPARE(partsOf(quota->combine(0, 10000)), (QStringList{u"ws-2=100"_s, u"ws-3=200"_s}));
    }

    // Whatever goes wrong with one sibling leaves its figure unknown and the others' in place.
    void failuresStayInTheirPart_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << u"500"_s;
        QTest::newRow("ok false") << u"ok false"_s;
        QTest::newRow("not JSON") << u"html"_s;
        QTest::newRow("unreadable figure") << u"figure"_s;
        QTest::newRow("never answers") << u"hang"_s;
        QTest::newRow("token refused") << u"token"_s;
        QTest::newRow("plain http to a remote host") << u"http"_s;
        QTest::newRow("another scheme") << u"ftp"_s;
    }
    void failuresStayInTheirPart()
    {
        QFETCH(QString, failure);
        // The siblings are ws-2, ws-3 and ws-4. The middle one fails, so the checks cover a
        // neighbour on either side of it.
        QVERIFY(startSiblings({100, 200, 300}));
        FakeCloudService &failing = *siblings[1].cloud;
        const QString route = u"GET /v1/usage"_s;
        QList<Json> list = workspaceList();
        if (failure == u"500"_s)
            failing.script(route, FakeReply::error(500, u"x"_s, u"壞了"_s));
        else if (failure == u"ok false"_s)
            failing.script(route, FakeReply::json(parse(R"({"ok":false,"used_neurons_est":5})")));
        else if (failure == u"html"_s)
            failing.script(route, FakeReply::raw("<html>", 200, "text/html"));
        else if (failure == u"figure"_s)
            failing.script(route, FakeReply::ok({{"used_neurons_est", "NaN"}}));
        else if (failure == u"hang"_s)
            failing.script(route, FakeReply::hang());
        if (failure == u"http"_s)
            list[2]["worker_url"] = "http://usage.example.com";
        // The host is local this time, so only the scheme can be the reason for the failure.
        if (failure == u"ftp"_s)
            list[2]["worker_url"] = "ftp://127.0.0.1:1";
        rememberSignIn(shopOwner(u"老闆"_s, list), u"ws-1"_s);
        startAuthController();
        // Removed at the server after the sign-in was remembered: the app still lists ws-3 and
        // fails only when it asks for its token.
        if (failure == u"token"_s) // the account server no longer knows the sibling
            server->account(kShopOwnerEmail)->workspaces.erase(2);
        tokens = std::make_unique<WorkerTokenCache>(auth.get(), &nam);
        quota = std::make_unique<SharedQuotaController>(
            auth.get(), [] { return std::optional<QString>(u"cf-1"_s); }, tokens.get(), &clock, &nam);
        // Keeps the row that never answers short, as the fetch ends only when each sibling has
        // answered or timed out.
        quota->setSiblingTimeout(std::chrono::milliseconds(300));
        quota->combine(0, 10000);
        QVERIFY(awaitFetch());
        const auto shared = quota->combine(1000, 10000);
        QCOMPARE(partsOf(shared), (QStringList{u"ws-2=100"_s, u"ws-3=?"_s, u"ws-4=300"_s}));
        QVERIFY(shared->partial());
        QCOMPARE(shared->othersUsed(), 400.0);
        // These three fail before any usage request is sent, so ws-3's server must not have been
        // contacted.
        if (failure == u"http"_s || failure == u"ftp"_s || failure == u"token"_s)
            QCOMPARE(usageRequests(1), 0);
    }

    // Once disposed, a fetch still running stores nothing and tells no one; a controller that
    // ends during a fetch takes its requests with it.
    void disposeDuringAFetch()
    {
        QVERIFY(startSiblings({100}));
        signInWithSiblings({}, std::chrono::milliseconds(300));
        siblings[0].cloud->script(u"GET /v1/usage"_s, FakeReply::hang());
        quota->combine(0, 10000);
        // Waits until the request has reached the server, so that dispose() falls in the middle of
        // the fetch and not before it.
        QVERIFY(waitUntil([this] { return usageRequests(0) == 1; }));
        QVERIFY(quota->busy());
        quota->dispose();
        QSignalSpy changed(quota.get(), &SharedQuotaController::changed);
        // The hanging request ends by the 300 ms timeout set above; the 30 s are only an upper
        // bound for a slow machine.
        QVERIFY(waitUntil([this] { return !quota->busy(); }, 30000));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!quota->parts());
        QVERIFY(!quota->fetchedAt());
        QVERIFY(!quota->combine(0, 10000));
        QCoreApplication::processEvents();
        QVERIFY(!quota->busy()); // nothing more is fetched

        // A plain pointer, because the test itself deletes the controller while its request is
        // open.
        auto *second = new SharedQuotaController(auth.get(), [] { return std::optional<QString>(u"cf-1"_s); },
                                                 tokens.get(), &clock, &nam);
        siblings[0].cloud->script(u"GET /v1/usage"_s, FakeReply::hang());
        second->combine(0, 10000);
        // The count includes the first controller's request, hence 2.
        QVERIFY(waitUntil([this] { return usageRequests(0) == 2; }));
        delete second;
        // Gives leftover callbacks of the ended request a chance to run; one that still used the
        // deleted controller could show up here.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// Supplies main() with an application object, which the event loop in these tests depends on. The
// include after it is needed because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSharedQuota)
#include "tst_shared_quota.moc"

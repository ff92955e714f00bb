/*
 * Drives a RichMenuState through its public methods while a local fake cloud answers its requests
 * and scripted prompts answer its questions. A test usually fills the fake menus first, then signs
 * in, then creates and starts the state, because the first load reads whatever the service holds
 * at that moment. Results are read in three places: the state's own values, the prompts and
 * notices recorded by ScriptedPrompts, and the requests counted by the cloud. Since the work is
 * asynchronous, a test either awaits the state's task or polls with waitUntil. Replies held under
 * a name such as "slow" keep a request open until the test releases it, which fixes the order of
 * overlapping work.
 */
#include "core/task_util.h"
#include "core/worker_api.h"
#include "fake_rich_menus.h"
#include "fake_settings_service.h"
#include "models/richmenu/rich_menu_state.h"
#include "scripted_rich_menu_prompts.h"
#include "test_json.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>
#include <deque>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Area i starts at x = 100 * i with width 100, so two areas lie side by side at 0 and 100 without
// overlapping. With no areas the key is still there as an empty array. The page carries no id;
// tests that need one ask pageIds() after addGroup().
Json page(const QString &name, const QString &size = QStringLiteral("large"), int areas = 0)
{
    Json list = Json::array();
    for (int i = 0; i < areas; ++i)
        list.push_back({{"x", 100 * i}, {"y", 0}, {"w", 100}, {"h", 100},
                        {"action", {{"type", "message"}, {"label", "按鈕"}, {"text", "嗨"}}}});
    return {{"page_name", name.toStdString()}, {"size", size.toStdString()}, {"areas", list}};
}

// Every page gets two areas, so an area index of 0 or 1 is valid on each of them, which the
// selection tests count on. A missing updatedAt is written as JSON null instead of leaving the key
// out. Page names count from 1: index 2 is 第 3 頁.
Json groupOf(const QString &name, const QString &status, std::optional<qint64> updatedAt, int pages = 1)
{
    Json g = {{"name", name.toStdString()}, {"status", status.toStdString()}};
    g["updated_at"] = updatedAt ? Json(*updatedAt) : Json();
    Json list = Json::array();
    for (int i = 0; i < pages; ++i)
        list.push_back(page(QStringLiteral("第 %1 頁").arg(i + 1), QStringLiteral("large"), 2));
    g["pages"] = list;
    return g;
}

// A group without an id shows up as 0 instead of being skipped, so an unexpected unsaved group
// makes a comparison of the order fail.
QList<qint64> idsOf(const QList<RichMenuGroup> &groups)
{
    QList<qint64> ids;
    for (const RichMenuGroup &g : groups)
        ids.append(g.id.value_or(0));
    return ids;
}

// Turns a cloud call's Json task into the Task<void> that the runner takes. The reply is dropped,
// but an error still leaves through co_await. The task is taken by value, so it lives in this
// coroutine's frame until the reply is there.
QCoro::Task<void> settled(QCoro::Task<Json> reply) { co_await std::move(reply); }
QCoro::Task<void> nothing() { co_return; }
// The unreachable co_return is what makes this a coroutine. Without it the exception would leave
// the plain call before any task existed; with it the exception is kept in the task and appears
// when the runner awaits it.
QCoro::Task<void> failing()
{
    throw std::runtime_error("壞掉");
    co_return;
}

// The answer a test queues for newGroup(). Neither the group nor its single page is given an id,
// so the group opened from it counts as unsaved.
RichMenuGroupStart blankStart(const QString &name)
{
    return RichMenuGroupStart{name, {RichMenu(QStringLiteral("主選單"), QStringLiteral("large"))}};
}

} // namespace

// The rich-menu page's state against the shop's cloud service on 127.0.0.1.
class TestRichMenuState : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeRichMenus *menus = nullptr;
    FakeSettingsService *settings = nullptr;
    // Declared before the state, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the state goes first even without cleanup().
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RichMenuState> state;

    // Creates the state without starting it, for tests that use only the runner or notices, or
    // that start before the workspace is deployed. The pointers are taken as they are now, so
    // signInTo() is called before this.
    void makeState()
    {
        state = std::make_unique<RichMenuState>(ws.get(), api.get(), prompts.get());
    }
    // A state whose first load has ended.
    void startLoaded()
    {
        makeState();
        state->start();
        // The end of loading alone is not enough for the tests. The next wait also requires that a
        // list request reached the cloud and that a group is open exactly when the list has one;
        // with an empty shop both sides are true and the wait ends with no group.
        QVERIFY(waitUntil([this] { return state->started() && !state->loading(); }));
        QVERIFY(waitUntil([this] { return cloud->count("GET /v1/rich-menu-groups") >= 1 && !state->group() == state->groups().isEmpty(); }));
    }
    // Gives -1 both when no group is open and when the open one has no id yet. Tests that must
    // tell these apart look at state->group() itself.
    qint64 groupId() const { return state->group() ? state->group()->id.value_or(-1) : -1; }

private Q_SLOTS:
    void init()
    {
        // The cloud has to run before the two fakes, which are attached to it. No state is made
        // here, because each test first decides what the service holds and which workspace is
        // signed in.
        QVERIFY(startCloud());
        menus = FakeRichMenus::serve(*cloud);
        settings = FakeSettingsService::serve(*cloud);
        // The spaces around map_url matter: startsOnceTheWorkspaceIsDeployed expects mapUrl() to
        // return the address without them.
        settings->document["shop"] = {{"name", "小島咖啡"}, {"map_url", "  https://maps.example.com/?q=小島咖啡  "}};
        prompts = std::make_unique<ScriptedPrompts>();
    }

    // Qt Test runs this after each test, also after a failed one. The state goes first because it
    // was given pointers to the prompts, the workspace and the API client; ending the workspace
    // earlier would leave it with dangling pointers.
    void cleanup()
    {
        state.reset();
        prompts.reset();
        endWorkspace();
    }

    // ---- Start and load ----------------------------------------------------------------------

    void startsOnceTheWorkspaceIsDeployed()
    {
        menus->addGroup(groupOf("春季選單", "draft", 10));
        Json record = shopWorkspace();
        record["status"] = "deploying";
        signInTo(record);
        makeState();
        state->start();
        // While the workspace is still deploying, start() only waits: it reports loading, so the
        // page can show progress, but not started.
        QVERIFY(!state->started());
        QVERIFY(state->loading());

        // Only the server's record changes here. The state hears of it through ws->load() and
        // starts by itself, with no second call of start().
        server->workspaceOf(kShopOwnerEmail, "ws-1")->operator[]("status") = "deployed";
        await(ws->load());
        QVERIFY(state->started());
        QVERIFY(waitUntil([this] { return !state->loading(); }));
        // Further workspace loads report the same deployed status again. The count of 1 below
        // shows that they do not start a second list load.
        await(ws->load());
        await(ws->load());
        QCOMPARE(cloud->count("GET /v1/rich-menu-groups"), 1);
        QCOMPARE(state->mapUrl(), QStringLiteral("https://maps.example.com/?q=小島咖啡"));
        QVERIFY(state->settingsLoaded());
        QCOMPARE(state->group()->name, QStringLiteral("春季選單"));
    }

    // The state is destroyed while it still waits for deployment. The workspace outlives it, so a
    // listener left behind would react to the load below, send the list request and touch a
    // destroyed object.
    void theEndStopsListening()
    {
        Json record = shopWorkspace();
        record["status"] = "deploying";
        signInTo(record);
        makeState();
        state->start();
        state.reset();
        server->workspaceOf(kShopOwnerEmail, "ws-1")->operator[]("status") = "deployed";
        await(ws->load());
        // Lets events that are already queued run before the count is read, so that a late
        // reaction would have its chance to show.
        QTest::qWait(0);
        QCOMPARE(cloud->count("GET /v1/rich-menu-groups"), 0);
    }

    void ordersLiveThenInUseThenArchived()
    {
        const qint64 live = menus->addGroup(groupOf("舊版（使用中）", "archived", 10));
        const qint64 draft = menus->addGroup(groupOf("草稿", "draft", 50));
        const qint64 noTime = menus->addGroup(groupOf("測試中", "testing", std::nullopt));
        const qint64 oldArchive = menus->addGroup(groupOf("封存一", "archived", 100));
        const qint64 newArchive = menus->addGroup(groupOf("封存二", "archived", 200));
        const qint64 published = menus->addGroup(groupOf("已發布", "published", 30));
        menus->setDefaultGroup(live);
        signInTo(shopWorkspace());
        startLoaded();
        // The live group leads although it is archived and has the oldest time, 10. The groups in
        // use follow by time, 50 then 30, and the one with no time comes after them. Archived
        // groups close the list, again newest first: 200 before 100. Their times are higher than
        // those of the drafts, so sorting by time alone would fail here.
        QCOMPARE(idsOf(state->groups()), QList<qint64>({live, draft, published, noTime, newArchive, oldArchive}));
        QCOMPARE(state->defaultId(), live);
        QCOMPARE(groupId(), live);
        QVERIFY(state->isDefault());
        QVERIFY(state->locked());
    }

    void reopenRules()
    {
        // Six pages make index 5 a valid choice further down, and the time 300 puts this group
        // ahead of B, so it is the one that opens.
        const qint64 a = menus->addGroup(groupOf("A", "draft", 300, 6));
        const qint64 b = menus->addGroup(groupOf("B", "draft", 200));
        signInTo(shopWorkspace());
        startLoaded();
        QCOMPARE(groupId(), a);

        // A selected id that is not listed: the open group stays.
        await(state->load(999));
        QCOMPARE(groupId(), a);

        // Page 5 of a group that now has 3 pages: page 2.
        state->selectPage(5);
        QCOMPARE(state->pageIndex(), 5);
        // The copied JSON still holds the group's id, so after removing and adding it the service
        // lists the same group, now with pages 0 to 2 only. The state keeps showing six pages
        // until it reloads; then index 5 has to come down to the last one, 3 - 1 = 2, or cur()
        // would point past the list.
        Json shorter = menus->group(a);
        shorter["pages"].erase(shorter["pages"].begin() + 3, shorter["pages"].end());
        menus->removeGroup(a);
        menus->addGroup(shorter);
        await(state->load(std::nullopt, true));
        QCOMPARE(groupId(), a);
        QCOMPARE(state->group()->pages.size(), 3);
        QCOMPARE(state->pageIndex(), 2);

        // Deleted elsewhere: the first listed group opens.
        menus->removeGroup(a);
        await(state->load());
        QCOMPARE(groupId(), b);

        // An unsaved new group stays open through a reload.
        prompts->starts.push_back(blankStart("新選單 12/17"));
        await(state->newGroup());
        // Without an id the group cannot be found in any list the service sends. A reload that
        // only looked for the open id would treat it as deleted and lose the user's work.
        QVERIFY(!state->group()->id);
        await(state->load(std::nullopt, true));
        QVERIFY(!state->group()->id);
        QCOMPARE(state->group()->name, QStringLiteral("新選單 12/17"));
    }

    // Of two overlapping loads only the one started last applies, its failure included.
    void theLaterLoadWins()
    {
        menus->addGroup(groupOf("A", "draft", 300));
        signInTo(shopWorkspace());
        startLoaded();

        // The held reply lists a single group, while the service itself has two by the time it is
        // released. If the outdated reply were applied, the size checked below would be 1 instead
        // of 2.
        cloud->script("GET /v1/rich-menu-groups",
                      FakeReply::ok({{"items", Json::array({groupOf("舊清單", "draft", 1)})}}).heldUntil("slow"));
        bool firstDone = false;
        // The lambda captures nothing and gets its pointers as parameters. Parameters are copied
        // into the coroutine's frame, while captures would belong to the temporary lambda, which
        // is gone before the coroutine resumes.
        startDetached([](RichMenuState *s, bool *done) -> QCoro::Task<void> {
            co_await s->load();
            *done = true;
        }(state.get(), &firstDone), "first load");
        // Request 1 came from startLoaded and request 2 is the held one. Waiting for it makes sure
        // that the scripted reply goes to the first load and not to the one started next.
        QVERIFY(waitUntil([this] { return cloud->count("GET /v1/rich-menu-groups") == 2; }));
        menus->addGroup(groupOf("B", "draft", 400));
        await(state->load());
        QCOMPARE(state->groups().size(), 2);
        cloud->release("slow");
        QVERIFY(waitUntil([&] { return firstDone; }));
        QCOMPARE(state->groups().size(), 2);
        QCOMPARE(state->groups().first().name, QStringLiteral("B"));

        cloud->script("GET /v1/rich-menu-groups", FakeReply::error(500, "down", "壞了").heldUntil("fail"));
        firstDone = false;
        startDetached([](RichMenuState *s, bool *done) -> QCoro::Task<void> {
            co_await s->load();
            *done = true;
        }(state.get(), &firstDone), "failing load");
        // The fourth request is the one that will fail, after the initial load, the held load and
        // the load that overtook it. Once it has arrived, the next load is certainly the later
        // one.
        QVERIFY(waitUntil([this] { return cloud->count("GET /v1/rich-menu-groups") == 4; }));
        await(state->load());
        cloud->release("fail");
        QVERIFY(waitUntil([&] { return firstDone; }));
        // The 500 arrives after a newer load has succeeded, so it must not put an error over a
        // list that is up to date.
        QCOMPARE(state->error(), std::nullopt);
    }

    void aFailedLoadKeepsTheList()
    {
        menus->addGroup(groupOf("A", "draft", 300));
        // A number where text is expected makes the settings unreadable. The list must load all
        // the same: startLoaded() would not finish otherwise, and mapUrl() just stays empty.
        settings->document["shop"] = {{"map_url", 5}};
        signInTo(shopWorkspace());
        startLoaded();
        QVERIFY(!state->settingsLoaded());
        QCOMPARE(state->mapUrl(), QString());
        cloud->script("GET /v1/rich-menu-groups", FakeReply::error(400, "bad_request", "清單讀取失敗"));
        await(state->load());
        QCOMPARE(state->error().value_or(QString()), QStringLiteral("清單讀取失敗"));
        QCOMPARE(state->groups().size(), 1);
        QVERIFY(!state->loading());
        // The settings are asked again at the next load.
        settings->document["shop"] = Json::object();
        await(state->load());
        QVERIFY(state->settingsLoaded());
        // Three loads but two settings requests: one from the first load, whose answer was
        // unreadable, and one from the last. The load whose list failed in between sent none.
        QCOMPARE(cloud->count("GET /v1/settings"), 2);
    }

    // ---- Dirty, locked and open ---------------------------------------------------------------

    void dirtyAndLocked()
    {
        const qint64 draft = menus->addGroup(groupOf("草稿", "draft", 300, 2));
        const qint64 published = menus->addGroup(groupOf("已發布", "published", 200));
        signInTo(shopWorkspace());
        startLoaded();
        QCOMPARE(groupId(), draft);
        QVERIFY(!state->dirty() && !state->locked());

        // Swapping the two pages makes the group dirty, and swapping them again makes it clean. So
        // dirty() has to come from comparing with the stored version; a flag set at every edit
        // would stay on after the second swap.
        state->updateGroup([](const RichMenuGroup &g) {
            QList<RichMenu> pages = g.pages;
            pages.swapItemsAt(0, 1);
            return g.copyWith({.pages = pages});
        });
        QVERIFY(state->dirty());
        state->updateGroup([](const RichMenuGroup &g) {
            QList<RichMenu> pages = g.pages;
            pages.swapItemsAt(0, 1);
            return g.copyWith({.pages = pages});
        });
        QVERIFY(!state->dirty());

        // A pending picture counts until it is uploaded; opening a group drops it and the history.
        RmPendingImages pending{{state->group()->pages.first().localKey, {"png", "image/png"}}};
        // The group's content equals the stored one here, so only the pending picture can make the
        // state dirty.
        state->open(*state->group(), false, pending);
        QVERIFY(state->dirty());
        state->history().record(state->group()->pages.first().localKey, {}, state->group()->pages.first().areas, "新增");
        QVERIFY(state->history().canUndo());
        const RichMenuGroup other = state->groups().at(1);
        QCOMPARE(other.id, published);
        state->open(other);
        QVERIFY(state->pending().isEmpty());
        QVERIFY(!state->history().canUndo());

        QVERIFY(state->locked());
        // On a locked group updateGroup() must drop the edit without a trace. If the new name got
        // in, the state would be dirty with a change that the service refuses to save.
        const RichMenuGroup before = *state->group();
        state->updateGroup([](const RichMenuGroup &g) { return g.copyWith({.name = QStringLiteral("改")}); });
        QCOMPARE(*state->group(), before);
        QVERIFY(!state->dirty());
    }

    void selectAsksBeforeDiscarding()
    {
        menus->addGroup(groupOf("A", "draft", 300));
        menus->addGroup(groupOf("B", "draft", 200));
        signInTo(shopWorkspace());
        startLoaded();
        // The open group again: nothing asked.
        await(state->select(state->groups().first()));
        QVERIFY(prompts->asked.isEmpty());

        // From here the open group differs from the stored one, so leaving it needs an answer.
        // Each confirm is queued before the call that uses it: the first, false, keeps A2 open
        // with its edit, the second lets B open and the edit go.
        state->updateGroup([](const RichMenuGroup &g) { return g.copyWith({.name = QStringLiteral("A2")}); });
        prompts->confirms.push_back(false);
        await(state->select(state->groups().at(1)));
        QCOMPARE(state->group()->name, QStringLiteral("A2"));
        QCOMPARE(prompts->asked.constLast().title, QStringLiteral("放棄未儲存的變更？"));
        QCOMPARE(prompts->asked.constLast().message, QStringLiteral("「A2」有尚未儲存的修改，切換後這些修改會消失。"));
        QVERIFY(prompts->asked.constLast().destructive);
        prompts->confirms.push_back(true);
        await(state->select(state->groups().at(1)));
        QCOMPARE(state->group()->name, QStringLiteral("B"));
        // The texts of the two name fields must follow the newly opened group; left over from A2,
        // they would show a name the group does not have.
        QCOMPARE(state->nameText(), QStringLiteral("B"));
        QCOMPARE(state->pageNameText(), QStringLiteral("第 1 頁"));
    }

    // ---- The runner ----------------------------------------------------------------------------

    void runnerOneAtATime()
    {
        menus->addGroup(groupOf("A", "draft", 300));
        signInTo(shopWorkspace());
        startLoaded();
        // Holding this reply keeps the first run in progress for as long as the test needs, so the
        // second one really meets a busy runner.
        cloud->script("PUT /v1/x", FakeReply::ok().heldUntil("slow"));
        WorkerApi *client = api.get();
        bool firstResult = false;
        bool firstDone = false;
        startDetached([](RichMenuState *s, WorkerApi *c, bool *result, bool *done) -> QCoro::Task<void> {
            // The action is an ordinary lambda that returns the task of settled(). Only the
            // coroutine settled() waits for the reply, and it owns that reply, so nothing reaches
            // back into the lambda's capture later.
            std::function<QCoro::Task<void>()> action = [c] { return settled(c->put("/v1/x", Json::object())); };
            *result = co_await s->run("儲存中…", std::move(action), QStringLiteral("已儲存"));
            *done = true;
        }(state.get(), client, &firstResult, &firstDone), "first run");
        // Checked without any wait: run() sets the busy text before it first suspends, so a second
        // click right after the first already finds it.
        QCOMPARE(state->busy(), QStringLiteral("儲存中…"));

        bool called = false;
        std::function<QCoro::Task<void>()> second = [&called] {
            called = true;
            return nothing();
        };
        // The refused run ends at once with false and does not queue up behind the first. Its
        // action is not called, and the busy text still names the work in progress.
        QCOMPARE(await(state->run("刪除中…", second)), false);
        QVERIFY(!called);
        QCOMPARE(state->busy(), QStringLiteral("儲存中…"));
        cloud->release("slow");
        QVERIFY(waitUntil([&] { return firstDone; }));
        QVERIFY(firstResult);
        QCOMPARE(state->busy(), std::nullopt);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已儲存"));
        QCOMPARE(cloud->count("PUT /v1/x"), 1);
    }

    void runnerFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        // For the two known codes the service's message "x" must not appear; the state shows its
        // own explanation. An unknown code passes the service's message through, and a reply
        // without a readable error falls back to a text with the status number.
        QTest::newRow("published") << 409 << "menu_locked" << "x"
                                   << "這個選單已發布過，內容不能修改。請「複製成新草稿」後再編輯。";
        QTest::newRow("live") << 409 << "menu_in_use" << "x" << "這是目前顧客看到的選單，不能刪除。請先發布或還原其他選單。";
        QTest::newRow("other cloud error") << 400 << "bad_request" << "名稱太長" << "名稱太長";
        QTest::newRow("unreadable 5xx") << 503 << QString() << QString() << "雲端客服暫時無法使用（503）";
    }

    void runnerFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        signInTo(shopWorkspace());
        makeState();
        // An empty code in the row selects a raw HTML body, as a proxy might send it, in place of
        // the service's JSON error.
        cloud->script("POST /v1/op", code.isEmpty() ? FakeReply::raw("<html>down</html>", status)
                                                    : FakeReply::error(status, code, message));
        WorkerApi *client = api.get();
        std::function<QCoro::Task<void>()> action = [client] { return settled(client->post("/v1/op")); };
        QCOMPARE(await(state->run("處理中…", action, QStringLiteral("好了"))), false);
        QCOMPARE(prompts->lastNotice(), notice);
        QVERIFY(prompts->notices.constLast().error);
        QCOMPARE(prompts->notices.constLast().durationMs, RmNotice::kErrorDurationMs);
        QCOMPARE(state->busy(), std::nullopt);
        QVERIFY(prompts->lineErrors.isEmpty());

        // An exception that is no cloud error is caught by the runner too and shown as 發生錯誤： plus
        // its text. This second run also depends on the first having cleared the busy text, since
        // otherwise it would be refused before its action ran.
        std::function<QCoro::Task<void>()> throwing = [] { return failing(); };
        QCOMPARE(await(state->run("處理中…", throwing)), false);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("發生錯誤：壞掉"));
    }

    // LINE's refusal opens the dialog (the common reasons even without a message); the runner
    // stays busy while it is open.
    void lineRefusal()
    {
        signInTo(shopWorkspace());
        makeState();
        // Keeps the dialog open until lineErrorClosed is emitted, which gives the test time to
        // look at the busy text in between.
        prompts->holdLineError = true;
        cloud->script("POST /v1/op", FakeReply::json({{"ok", false}, {"error", "line_error"}, {"message", ""}}, 422));
        WorkerApi *client = api.get();
        std::function<QCoro::Task<void>()> action = [client] { return settled(client->post("/v1/op")); };
        bool done = false;
        startDetached([](RichMenuState *s, std::function<QCoro::Task<void>()> a, bool *d) -> QCoro::Task<void> {
            co_await s->run("發布中…", std::move(a));
            *d = true;
        }(state.get(), action, &done), "refused run");
        QVERIFY(waitUntil([this] { return prompts->lineErrorOpen; }));
        QCOMPARE(prompts->lineErrors, QStringList({QString()}));
        QCOMPARE(state->busy(), QStringLiteral("發布中…"));
        Q_EMIT prompts->lineErrorClosed();
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(state->busy(), std::nullopt);
        // The dialog is the only report of the refusal; a notice as well would tell the user the
        // same thing twice.
        QVERIFY(prompts->notices.isEmpty());
    }

    // ---- Pictures ------------------------------------------------------------------------------

    void pictures()
    {
        // Page 2 says it has a picture and the service has none (404); page 3's download fails.
        Json g = groupOf("A", "draft", 300, 3);
        // The flags are set by hand and no picture is stored for these two pages, so the service's
        // claim and its content disagree. Only page 0 gets a real picture below, and it arrives
        // without a call of loadImage() because its page is the one shown.
        g["pages"][1]["has_image"] = true;
        g["pages"][2]["has_image"] = true;
        const qint64 id = menus->addGroup(g);
        const QList<qint64> pages = menus->pageIds(id);
        menus->setImage(pages.at(0), "PNG-0");
        signInTo(shopWorkspace());
        startLoaded();
        QVERIFY(waitUntil([&] { return state->images().contains(pages.at(0)); }));
        QCOMPARE(state->images().value(pages.at(0)), QByteArray("PNG-0"));
        QCOMPARE(*state->imageOf(state->group()->pages.at(0)), QByteArray("PNG-0"));

        // Two requests for one page at once: one GET.
        state->loadImage(pages.at(1));
        state->loadImage(pages.at(1));
        QVERIFY(state->loadingImages().contains(pages.at(1)));
        QVERIFY(waitUntil([&] { return state->noImage().contains(pages.at(1)); }));
        const QString route1 = QStringLiteral("GET /v1/rich-menus/%1/image").arg(pages.at(1));
        QCOMPARE(cloud->count(route1), 1);
        // A 404 is remembered in noImage(), so asking again sends nothing.
        state->loadImage(pages.at(1));
        QCOMPARE(cloud->count(route1), 1);

        const QString route2 = QStringLiteral("GET /v1/rich-menus/%1/image").arg(pages.at(2));
        // Unlike the 404, a 500 says nothing about whether a picture exists. The page must stay
        // out of noImage(), or the retry below would be skipped; the count of 2 is the failed
        // request and the successful one.
        cloud->script(route2, FakeReply::error(500, "down", "圖片服務暫停"));
        state->loadImage(pages.at(2));
        QVERIFY(waitUntil([&] { return !state->loadingImages().contains(pages.at(2)); }));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("背景圖載入失敗：圖片服務暫停"));
        QVERIFY(prompts->notices.constLast().error);
        QVERIFY(!state->noImage().contains(pages.at(2)));
        menus->setImage(pages.at(2), "PNG-2");
        state->loadImage(pages.at(2));
        QVERIFY(waitUntil([&] { return state->images().contains(pages.at(2)); }));
        QCOMPARE(cloud->count(route2), 2);
    }

    // The pictures of groups browsed are bounded by bytes, least recently shown first; the open
    // group's stay beyond the bound, and a picture that went comes back when its page is shown.
    void picturesAreBounded()
    {
        QList<qint64> groups;
        QList<qint64> firstPages;
        // Times 100 to 103 make group 3 the newest, so it opens first; it alone has three pages.
        // Each picture is 1000 bytes of one letter, 'a' + 4 * g + i: 'a', 'e' and 'i' for the
        // first three groups and 'm', 'n', 'o' for group 3. A picture stored under the wrong page
        // is therefore noticed.
        for (int g = 0; g < 4; ++g) {
            Json group = groupOf(QStringLiteral("選單 %1").arg(g), "draft", 100 + g, g == 3 ? 3 : 1);
            for (Json &page : group["pages"])
                page["has_image"] = true;
            groups.append(menus->addGroup(group));
            const QList<qint64> pages = menus->pageIds(groups.last());
            for (qsizetype i = 0; i < pages.size(); ++i)
                menus->setImage(pages.at(i), QByteArray(1000, char('a' + 4 * g + i)));
            firstPages.append(pages.first());
        }
        signInTo(shopWorkspace());
        startLoaded();
        const QList<qint64> big = menus->pageIds(groups.at(3));
        QCOMPARE(groupId(), groups.at(3)); // the newest
        QVERIFY(waitUntil([&] { return state->images().contains(big.at(0)); }));
        state->setPictureBudget(1500); // a picture of other groups and a half
        // Opens a group and waits for the picture of its first page. The download ends after
        // load() does, so the order in which pictures were shown is only certain with this wait.
        const auto show = [this](qint64 id, qint64 page) {
            await(state->load(id));
            QVERIFY(waitUntil([&] { return state->images().contains(page); }));
        };
        for (int g = 0; g < 3; ++g)
            show(groups.at(g), firstPages.at(g));
        // Group 0 was shown longest ago (after the first open group): gone once group 2 opened.
        QVERIFY(!state->images().contains(firstPages.at(0)));
        QVERIFY(state->images().contains(firstPages.at(1)));
        // With group 2 open, the pictures of groups 0 and 1 would take 2000 bytes, more than 1500,
        // so the older one had to go. What stays is 1000 from group 1 and 1000 from the open
        // group, within the 2500 allowed here.
        QVERIFY(state->images().bytes() <= 1500 + 1000);

        // The open group's three pictures stay, beyond the bound.
        show(groups.at(3), big.at(0));
        // Pages that are not shown have not been downloaded yet, so each is selected in turn to
        // fetch its picture.
        for (int i = 1; i < 3; ++i) {
            state->selectPage(i);
            QVERIFY(waitUntil([&] { return state->images().contains(big.at(i)); }));
        }
        // Group 3 has the offset 4 * 3 = 12, so its pages must still hold 'm', 'n' and 'o' after
        // the other groups came and went.
        for (qint64 page : big)
            QCOMPARE(state->images().value(page), QByteArray(1000, char('a' + 12 + int(big.indexOf(page)))));
        QCOMPARE(*state->imageOf(state->group()->pages.at(2)), QByteArray(1000, char('a' + 14)));
        QVERIFY(state->images().bytes() <= 1500 + 3000);

        // Back to group 0: its picture is downloaded again.
        const QString route = QStringLiteral("GET /v1/rich-menus/%1/image").arg(firstPages.at(0));
        // Dropping a picture sends nothing, so the count is still 1 from the first visit. Only
        // showing the page again adds the second request.
        QCOMPARE(cloud->count(route), 1);
        show(groups.at(0), firstPages.at(0));
        QCOMPARE(cloud->count(route), 2);
        QCOMPARE(*state->imageOf(state->group()->pages.at(0)), QByteArray(1000, 'a'));
    }

    void aPictureOverTenMegabytesIsRefused()
    {
        const qint64 id = menus->addGroup(groupOf("A", "draft", 300));
        const qint64 pageId = menus->pageIds(id).first();
        // One byte over the limit is the smallest size that must be refused.
        menus->setImage(pageId, QByteArray(RichMenuState::kMaxPictureBytes + 1, 'x'));
        signInTo(shopWorkspace());
        startLoaded();
        QVERIFY(waitUntil([&] { return !prompts->notices.isEmpty(); }));
        QVERIFY(prompts->lastNotice().startsWith(QStringLiteral("背景圖載入失敗：")));
        QVERIFY(state->images().isEmpty());
        // The refused download must also leave loadingImages(), or the page would look as if it
        // were still loading.
        QVERIFY(state->loadingImages().isEmpty());
    }

    // ---- Group operations ---------------------------------------------------------------------

    void renameGroup()
    {
        const qint64 draft = menus->addGroup(groupOf("草稿", "draft", 300));
        const qint64 live = menus->addGroup(groupOf("使用中", "testing", 200));
        menus->setDefaultGroup(live);
        signInTo(shopWorkspace());
        startLoaded();
        // The live group comes first in the list despite its older time, so the draft is at index
        // 1.
        state->open(state->groups().at(1));
        QCOMPARE(groupId(), draft);

        // Confirming the same name must change nothing: no notice and no dirty state.
        prompts->names.push_back(QStringLiteral("草稿"));
        await(state->renameGroup());
        QCOMPARE(prompts->renames.constLast().title, QStringLiteral("重新命名選單"));
        QCOMPARE(prompts->renames.constLast().label, QStringLiteral("選單名稱"));
        QCOMPARE(prompts->renames.constLast().initial, QStringLiteral("草稿"));
        QCOMPARE(prompts->renames.constLast().maxLength, 300);
        QVERIFY(prompts->notices.isEmpty());
        QVERIFY(!state->dirty());

        prompts->names.push_back(QStringLiteral("夏季選單"));
        await(state->renameGroup());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("按「儲存草稿」後生效"));
        QVERIFY(state->dirty());
        QCOMPARE(state->nameText(), QStringLiteral("夏季選單"));
        // On a draft the new name is an ordinary unsaved edit, so nothing is sent until the user
        // saves.
        QCOMPARE(cloud->count(QStringLiteral("PUT /v1/rich-menu-groups/%1").arg(draft)), 0);

        // The live group is locked: its name goes to the cloud at once.
        prompts->confirms.push_back(true);
        // The draft's new name is still unsaved, so leaving it asks first; the confirm queued
        // above answers that.
        await(state->select(state->groups().first()));
        QCOMPARE(groupId(), live);
        prompts->names.push_back(QStringLiteral("正式選單"));
        await(state->renameGroup());
        const QList<RecordedRequest> puts = cloud->requestsFor(QStringLiteral("PUT /v1/rich-menu-groups/%1").arg(live));
        QCOMPARE(puts.size(), 1);
        // The body holds the name alone. The pages of a locked group must not be sent along,
        // because its content cannot be changed.
        QCOMPARE(*puts.first().json, Json({{"name", "正式選單"}}));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已重新命名"));
        QCOMPARE(state->group()->name, QStringLiteral("正式選單"));
        QCOMPARE(groupId(), live);

        // A new group's name changes silently.
        prompts->confirms.push_back(true);
        prompts->starts.push_back(blankStart("新選單"));
        await(state->newGroup());
        const qsizetype notices = prompts->notices.size();
        prompts->names.push_back(QStringLiteral("新選單二"));
        await(state->renameGroup());
        QCOMPARE(state->group()->name, QStringLiteral("新選單二"));
        QCOMPARE(prompts->notices.size(), notices);
    }

    void deleteGroup()
    {
        const qint64 first = menus->addGroup(groupOf("三頁", "draft", 300, 3));
        const qint64 live = menus->addGroup(groupOf("使用中", "published", 200));
        menus->setDefaultGroup(live);
        signInTo(shopWorkspace());
        startLoaded();
        state->open(state->groups().at(1));
        QCOMPARE(groupId(), first);

        prompts->confirms.push_back(false);
        await(state->deleteGroup());
        QCOMPARE(prompts->asked.constLast().title, QStringLiteral("刪除「三頁」？"));
        // The 3 in the text is the group's number of pages, which is why this group was made with
        // three.
        QCOMPARE(prompts->asked.constLast().message, QStringLiteral("刪除後無法復原，3 個分頁的背景圖與按鈕設定都會一起移除。"));
        QCOMPARE(prompts->asked.constLast().confirmLabel, QStringLiteral("刪除"));
        QVERIFY(prompts->asked.constLast().destructive);
        QCOMPARE(cloud->count(QStringLiteral("DELETE /v1/rich-menu-groups/%1").arg(first)), 0);

        prompts->confirms.push_back(true);
        await(state->deleteGroup());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已刪除"));
        QCOMPARE(idsOf(state->groups()), QList<qint64>({live}));
        QCOMPARE(groupId(), live);

        // The live group: the service refuses and the group stays open.
        prompts->confirms.push_back(true);
        await(state->deleteGroup());
        // The refusal reaches the user through the same texts as the "live" row of runnerFailures.
        QCOMPARE(prompts->lastNotice(), QStringLiteral("這是目前顧客看到的選單，不能刪除。請先發布或還原其他選單。"));
        QCOMPARE(groupId(), live);
    }

    void deleteAnUnsavedGroup()
    {
        signInTo(shopWorkspace());
        startLoaded();
        // With an empty shop nothing opens by itself, so the group deleted below is certainly the
        // new one.
        QVERIFY(!state->group());
        prompts->starts.push_back(blankStart("新選單"));
        await(state->newGroup());
        QVERIFY(state->group() && state->dirty());
        prompts->confirms.push_back(true);
        await(state->deleteGroup());
        QVERIFY(!state->group());
        QVERIFY(!state->dirty());
        // Neither creating nor deleting an unsaved group may write to the service; deleting it
        // just closes it.
        for (const RecordedRequest &r : cloud->requests())
            QVERIFY(r.method == "GET");
    }

    void duplicateAnUnsavedGroup()
    {
        signInTo(shopWorkspace());
        startLoaded();
        prompts->starts.push_back(blankStart("新選單"));
        await(state->newGroup());
        const QString key = state->group()->pages.first().localKey;
        // Opens the same group again with a picture waiting for upload, filed under the page's
        // localKey.
        state->open(*state->group(), false, {{key, {"JPEG", "image/jpeg"}}});
        await(state->duplicate());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已建立複本，修改後按「儲存草稿」"));
        await(state->duplicate());
        QCOMPARE(state->group()->name, QStringLiteral("新選單（複本）（複本）"));
        const RichMenu copy = state->group()->pages.first();
        // The copied page needs a key of its own, and the waiting picture has to move to it. A
        // size of 1 after two copies shows that the entries under the earlier keys were dropped.
        QVERIFY(copy.localKey != key);
        QCOMPARE(state->pending().value(copy.localKey).bytes, QByteArray("JPEG"));
        QCOMPARE(state->pending().size(), 1);
    }

    void duplicateAStoredGroup()
    {
        const qint64 source = menus->addGroup(groupOf("春季", "draft", 300));
        menus->addGroup(groupOf("舊草稿", "draft", 100));
        signInTo(shopWorkspace());
        startLoaded();
        QCOMPARE(groupId(), source);

        // Unsaved edits: asked first; declining sends nothing.
        state->updateGroup([](const RichMenuGroup &g) { return g.copyWith({.name = QStringLiteral("春季 2")}); });
        prompts->confirms.push_back(false);
        await(state->duplicate());
        QCOMPARE(prompts->asked.constLast().title, QStringLiteral("複製雲端上的版本？"));
        QVERIFY(!prompts->asked.constLast().destructive);
        const QString route = QStringLiteral("POST /v1/rich-menu-groups/%1/duplicate").arg(source);
        QCOMPARE(cloud->count(route), 0);

        prompts->confirms.push_back(true);
        await(state->duplicate());
        QCOMPARE(cloud->count(route), 1);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已複製成新草稿，可以開始修改"));
        // The service copies what it has stored, so the copy is named after 春季 and the unsaved
        // name 春季 2 is lost. This is why the question came first.
        QCOMPARE(state->group()->name, QStringLiteral("春季（複本）"));
        QCOMPARE(state->group()->status, QStringLiteral("draft"));

        // A reply without the group: the draft with the highest id opens.
        const qint64 firstCopy = groupId();
        state->open(state->groups().last());
        menus->duplicateWithoutGroup = true;
        await(state->duplicate());
        // With no group in the reply the state has to find the copy in the reloaded list. Ending
        // on firstCopy would mean it had opened the earlier copy.
        QVERIFY(groupId() > firstCopy);
        QCOMPARE(state->group()->status, QStringLiteral("draft"));
    }

    // ---- Undo and redo on the page ------------------------------------------------------------

    void undoSwitchesToTheStepsPage()
    {
        menus->addGroup(groupOf("三頁", "draft", 300, 3));
        signInTo(shopWorkspace());
        startLoaded();
        // A copy of the page as it was before the edit; the undo is compared with it later.
        const RichMenu third = state->group()->pages.at(2);
        QList<RichMenuArea> moved = third.areas;
        moved[0].x += 40;
        state->updateGroup([&](const RichMenuGroup &g) {
            QList<RichMenu> pages = g.pages;
            pages[2] = pages[2].copyWith({.areas = moved});
            return g.copyWith({.pages = pages});
        });
        // Changing the group and recording the step are two separate calls. The history keeps the
        // areas before and after under the page's localKey, so a step can be applied while another
        // page is shown.
        state->history().record(third.localKey, third.areas, moved, "移動區塊");
        state->setSelection({0, 1});
        QCOMPARE(state->pageIndex(), 0);
        state->undo();
        QCOMPARE(state->pageIndex(), 2);
        // Indexes 0 and 1 were chosen on page 0. Kept after the jump, they would select areas of
        // page 2 that the user never picked.
        QVERIFY(state->selection().isEmpty());
        QCOMPARE(state->group()->pages.at(2).areas, third.areas);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已復原「移動區塊」（第 3 頁）"));
        QVERIFY(!state->dirty());

        // A step of the page shown: no notice, the selection that still exists stays.
        const qsizetype notices = prompts->notices.size();
        // The page has two areas, so index 1 is valid and 5 is not; the redo keeps the first and
        // drops the second.
        state->setSelection({1, 5});
        state->redo();
        QCOMPARE(state->group()->pages.at(2).areas, moved);
        QCOMPARE(state->selection(), QList<int>({1}));
        QCOMPARE(prompts->notices.size(), notices);
    }

    void undoDoesNothingOnALockedGroup()
    {
        const qint64 id = menus->addGroup(groupOf("已發布", "published", 300));
        signInTo(shopWorkspace());
        startLoaded();
        QCOMPARE(groupId(), id);
        const RichMenu shown = *state->cur();
        // The step is recorded directly, even though the group is locked. If undo() applied it,
        // the page would lose its areas; if it merely used it up, canUndo() would turn false or
        // canRedo() true. All three are checked.
        state->history().record(shown.localKey, {}, shown.areas, "新增區塊");
        state->undo();
        QVERIFY(state->history().canUndo());
        QVERIFY(!state->history().canRedo());
        QCOMPARE(state->group()->pages.first().areas, shown.areas);
    }

    void noticeDurations()
    {
        signInTo(shopWorkspace());
        makeState();
        state->snack("好");
        // The second argument marks an error, which stays 6000 ms instead of 4000. The third asks
        // for an undo action, and that notice carries the duration 0.
        state->snack("壞", true);
        state->snack("已刪除區塊", false, true);
        QCOMPARE(prompts->notices.at(0).durationMs, 4000);
        QCOMPARE(prompts->notices.at(1).durationMs, 6000);
        QCOMPARE(prompts->notices.at(2).durationMs, 0);
        QVERIFY(prompts->notices.at(2).undo);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRichMenuState)
#include "tst_rich_menu_state.moc"

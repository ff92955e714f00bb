/*
 * Tests what the rich-menu editor sends to the service when it saves, publishes, sends a test or
 * uploads a picture, and what it holds afterwards. A test stocks the fake service, calls
 * startLoaded(), edits through setPages() or the state's own operations, and compares writes()
 * with the requests it expects, in order. startLoaded() empties the request log, so counts begin
 * after the first load. The fake hands out the ids, so expected paths are built from them.
 * Scripted replies, held replies and failAtWrite() bring about failures and edits in the middle of
 * a save; a second save then shows what was still left to send.
 */
#include "core/task_util.h"
#include "core/worker_api.h"
#include "fake_rich_menus.h"
#include "fake_settings_service.h"
#include "models/richmenu/rich_menu_state.h"
#include "scripted_rich_menu_prompts.h"
#include "test_images.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;


namespace {

// The area covers the left half of a large page, which is 2500 by 1686. With has_image true the
// page counts as ready for publishing, so tests about readiness have to switch it off.
Json pageJson(const QString &name, bool image = true)
{
    Json areas = Json::array();
    areas.push_back({{"x", 0}, {"y", 0}, {"w", 1250}, {"h", 1686},
                     {"action", {{"type", "message"}, {"label", "預約"}, {"text", "我要預約"}}}});
    return {{"page_name", name.toStdString()}, {"size", "large"}, {"areas", areas}, {"has_image", image}};
}

// The state lists groups newest first by updatedAt, which matters once a test stores more than
// one. The images flag applies to all pages alike.
Json groupJson(const QString &name, const QStringList &pages, qint64 updatedAt = 100, bool images = true)
{
    Json list = Json::array();
    for (const QString &page : pages)
        list.push_back(pageJson(page, images));
    return {{"name", name.toStdString()}, {"status", "draft"}, {"updated_at", updatedAt}, {"pages", list}};
}

// "METHOD path" of every request but the reads.
QStringList writesOf(const QList<RecordedRequest> &requests)
{
    // Reads are left out because tests count reloads separately, with cloud->count(). The writes
    // keep the order in which they arrived.
    QStringList writes;
    for (const RecordedRequest &r : requests)
        if (r.method != "GET")
            writes.append(QString::fromLatin1(r.method) + u' ' + r.path);
    return writes;
}

// The page has no id, which is how a save knows that it must be created. Its single area fills the
// whole page.
RichMenu newPage(const QString &name)
{
    RichMenu page(name, QStringLiteral("large"));
    page.areas = {RichMenuArea{0, 0, 2500, 1686, defaultActionFor(1)}};
    return page;
}

// Type and size come from this handmade header, so the bytes can be any text that is easy to tell
// apart, such as "PNG-1".
PickedRichMenuImage picture(const QByteArray &bytes, const QString &mime, const QString &note = QString())
{
    return PickedRichMenuImage{bytes, ImageHeader{mime, 2500, 1686}, note};
}

} // namespace

// Saving, publishing, test sending and pictures of the rich-menu page's state, against the shop's
// cloud service on 127.0.0.1.
class TestRichMenuSave : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeRichMenus *menus = nullptr;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Holds plain pointers to the prompts and the workspace, so it is declared after the prompts
    // and reset before them.
    std::unique_ptr<RichMenuState> state;

    // Call this after the service has been stocked with at least one group. The wait includes
    // state->group(), because the helpers below read it without a check.
    void startLoaded(std::optional<qint64> open = std::nullopt)
    {
        signInTo(shopWorkspace());
        state = std::make_unique<RichMenuState>(ws.get(), api.get(), prompts.get());
        state->start();
        QVERIFY(waitUntil([this] { return state->started() && !state->loading() && state->group(); }));
        // Needed when several groups are stored and the test wants a certain one; otherwise the
        // editor keeps the group it opened itself.
        if (open)
            await(state->load(open));
        // Forgets the requests of the loads, so that a later count of one list read means the
        // reload after a save.
        cloud->clearRequests();
    }
    // Returns a copy; changes to it reach the state only through setPages().
    QList<RichMenu> pages() const { return state->group()->pages; }
    void setPages(const QList<RichMenu> &list)
    {
        // Tests insert, remove and swap pages freely, so the indices are set again by position.
        // The caller's list stays as it is, because the copy detaches on its first write.
        state->updateGroup([&list](const RichMenuGroup &g) {
            QList<RichMenu> renumbered = list;
            for (qsizetype i = 0; i < renumbered.size(); ++i)
                renumbered[i].pageIndex = int(i);
            return g.copyWith({.pages = renumbered});
        });
    }
    QStringList writes() const { return writesOf(cloud->requests()); }
    QList<qint64> pageIdsShown() const
    {
        // A page without an id shows as -1, so a comparison with the service's ids fails if a page
        // was left uncreated.
        QList<qint64> ids;
        for (const RichMenu &page : state->group()->pages)
            ids.append(page.id.value_or(-1));
        return ids;
    }
    // The busy label while the first request of `route` arrived.
    void watchBusy(const QString &route, QString *seen)
    {
        // The label is read while the request is being recorded, since it is gone once the
        // operation has ended. The string belongs to the caller and has to outlive the last
        // request to this route.
        connect(cloud.get(), &FakeHttpServer::requestRecorded, this, [this, route, seen](const QString &r) {
            if (r == route && seen->isEmpty())
                *seen = state->busy().value_or(QString());
        });
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        menus = FakeRichMenus::serve(*cloud);
        auto *settings = FakeSettingsService::serve(*cloud);
        settings->document["shop"] = {{"name", "小島咖啡"}};
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // The state goes before the prompts and the workspace that it points to.
        state.reset();
        prompts.reset();
        endWorkspace();
    }

    // ---- Stored groups ------------------------------------------------------------------------

    void aCleanGroupSendsNoChange()
    {
        menus->addGroup(groupJson("主選單", {"A", "B"}));
        startLoaded();
        // A save with nothing to send still counts as a success.
        QVERIFY(await(state->save()));
        QCOMPARE(writes(), QStringList());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已儲存草稿"));
        // Even without a write, the list is read again once.
        QCOMPARE(cloud->count("GET /v1/rich-menu-groups"), 1);
        QCOMPARE(state->busy(), std::nullopt);
    }

    void sendsTheDifferenceInOrder()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"A", "B", "C"}));
        const QList<qint64> stored = menus->pageIds(id);
        startLoaded();
        state->selectPage(2);
        QList<RichMenu> list = pages();
        // The order of these edits matters: index 1 is still B here and index 2 is still C on the
        // next line. Then the new page goes in at 1, which gives A, new, B.
        list[1] = list[1].copyWith({.chatBarText = QStringLiteral("看看")});
        list.removeAt(2);
        list.insert(1, newPage(QStringLiteral("新頁")));
        setPages(list);
        state->updateGroup([](const RichMenuGroup &g) { return g.copyWith({.name = QStringLiteral("春季選單")}); });
        QString busyOfCreation;
        watchBusy(QStringLiteral("POST /v1/rich-menu-groups/%1/pages").arg(id), &busyOfCreation);

        QVERIFY(await(state->save()));
        qint64 created = 0;
        // The fake chose the id of the new page, so it is found as the one that was not stored
        // before.
        for (qint64 pageId : menus->pageIds(id))
            if (!stored.contains(pageId))
                created = pageId;
        // The service adds the new page at the end: A, B, C, new. Without C this is A, B, new, but
        // A, new, B is wanted, so a reorder must follow. It comes after the creation because it
        // has to name the new page's id.
        QCOMPARE(writes(), QStringList({QStringLiteral("PUT /v1/rich-menu-groups/%1").arg(id),
                                        QStringLiteral("POST /v1/rich-menu-groups/%1/pages").arg(id),
                                        QStringLiteral("PUT /v1/rich-menus/%1").arg(stored[1]),
                                        QStringLiteral("DELETE /v1/rich-menus/%1").arg(stored[2]),
                                        QStringLiteral("POST /v1/rich-menu-groups/%1/reorder").arg(id)}));
        QCOMPARE(busyOfCreation, QStringLiteral("新增分頁「新頁」…"));
        const RecordedRequest reorder = cloud->requestsFor(QStringLiteral("POST /v1/rich-menu-groups/%1/reorder").arg(id)).first();
        QCOMPARE(dumpJson(member(*reorder.json, "page_ids")), dumpJson(Json::array({stored[0], created, stored[1]})));
        // The stored group reopened on the page that was shown (clamped to the pages).
        QCOMPARE(state->group()->name, QStringLiteral("春季選單"));
        QCOMPARE(pageIdsShown(), QList<qint64>({stored[0], created, stored[1]}));
        // Three pages are left, so index 2 stays valid, although it now shows B where C was
        // before.
        QCOMPARE(state->pageIndex(), 2);
        QVERIFY(!state->dirty());
    }

    void reorderOnlyWhenTheOrderDiffers_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("expected"); // with %1 the group, %2 and %3 the stored pages
        // Swapping two pages changes neither of them, so no page is sent.
        QTest::newRow("moved") << "move" << QStringList{"POST /v1/rich-menu-groups/%1/reorder"};
        // The new page is added behind B. Once B is deleted, the service already has A, new, which
        // is the wanted order.
        QTest::newRow("last replaced") << "replaceLast"
                                       << QStringList{"POST /v1/rich-menu-groups/%1/pages", "DELETE /v1/rich-menus/%3"};
        // A save compares with the stored group and not with a record of edits, so a name changed
        // and put back is no difference.
        QTest::newRow("renamed and back") << "renameBack" << QStringList{};
    }
    void reorderOnlyWhenTheOrderDiffers()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, expected);
        const qint64 id = menus->addGroup(groupJson("主選單", {"A", "B"}));
        const QList<qint64> stored = menus->pageIds(id);
        startLoaded();
        QList<RichMenu> list = pages();
        if (edit == "move") {
            list.swapItemsAt(0, 1);
        } else if (edit == "replaceLast") {
            list.removeLast();
            list.append(newPage(QStringLiteral("新頁")));
        } else {
            // Only a passing edit: setPages(list) below puts the original pages back.
            setPages({list[0].copyWith({.pageName = QStringLiteral("別名")}), list[1]});
        }
        setPages(list);
        QVERIFY(await(state->save()));
        QStringList want;
        // replace() works in place, hence the copy of the string. Unlike arg(), it lets a template
        // leave out some of the markers.
        for (const QString &w : expected)
            want.append(QString(w)
                            .replace(QStringLiteral("%1"), QString::number(id))
                            .replace(QStringLiteral("%2"), QString::number(stored[0]))
                            .replace(QStringLiteral("%3"), QString::number(stored[1])));
        QCOMPARE(writes(), want);
        if (edit == "move") {
            const RecordedRequest r = cloud->requestsFor(want.first()).first();
            // Both orders are compared as text, so the ids must be the same and in the same order,
            // B before A.
            QCOMPARE(dumpJson(member(*r.json, "page_ids")), dumpJson(Json::array({stored[1], stored[0]})));
        }
    }

    // A creation reply without the page: the page of the group that was not there before.
    void aNewPageIsFoundInTheGroupList()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        menus->pageReply = FakeRichMenus::CreationReply::none;
        startLoaded();
        setPages({pages()[0], newPage(QStringLiteral("新頁"))});
        QVERIFY(await(state->save()));
        QCOMPARE(pageIdsShown(), menus->pageIds(id));
        // The service added the page at the end, where the editor has it too, so no reorder is
        // due.
        QCOMPARE(cloud->count(QStringLiteral("POST /v1/rich-menu-groups/%1/reorder").arg(id)), 0);

        // Nothing new in the list either: the save fails with the reason and reloads nothing.
        cloud->script(QStringLiteral("POST /v1/rich-menu-groups/%1/pages").arg(id), FakeReply::ok());
        // The plain reply scripted above takes the place of the fake's work, so no page is created
        // and the search in the list finds nothing.
        setPages({pages()[0], pages()[1], newPage(QStringLiteral("再一頁"))});
        QVERIFY(!await(state->save()));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("新增分頁後找不到新頁面，請重新整理"));
        QVERIFY(prompts->notices.last().error);
        // The page stays in the editor without an id, so it still counts as not stored.
        QVERIFY(!state->group()->pages.last().id);
    }

    // A creation reply whose group cannot be read: the id the reply states, else the group list.
    // Either way the page is recorded, and the next save creates nothing.
    void aCreationReplyWithAnUnreadableGroup_data()
    {
        QTest::addColumn<bool>("statesId");
        QTest::newRow("its own id") << true;
        QTest::newRow("no id: the list") << false;
    }
    void aCreationReplyWithAnUnreadableGroup()
    {
        QFETCH(bool, statesId);
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        startLoaded();
        // Worked out before the save, so that the reply can state it; the check of pageIds() below
        // confirms that the fake really gave this id.
        const qint64 created = menus->pageIds(id).last() + 1; // the fake's next page id
        Json page = Json::object();
        page["id"] = 5;
        // A number where the list of areas belongs makes the page unreadable, and with it the
        // group in the reply.
        page["areas"] = 7;
        Json reply = Json::object();
        reply["group"] = {{"id", 1}, {"pages", Json::array({page})}};
        if (statesId)
            reply["id"] = created;
        // With afterWorkDone() the fake really creates the page and only its answer is replaced.
        cloud->script(QStringLiteral("POST /v1/rich-menu-groups/%1/pages").arg(id), FakeReply::ok(reply).afterWorkDone());
        setPages({pages()[0], newPage(QStringLiteral("新頁"))});

        QVERIFY(await(state->save()));
        QCOMPARE(menus->pageIds(id).last(), created);
        QCOMPARE(pageIdsShown(), menus->pageIds(id));
        QVERIFY(!state->dirty());
        // One read is the reload after the save. Without a stated id, a second one is needed to
        // find the new page.
        QCOMPARE(cloud->count(QStringLiteral("GET /v1/rich-menu-groups")), statesId ? 1 : 2);

        cloud->clearRequests();
        QVERIFY(await(state->save()));
        QCOMPARE(writes(), QStringList());
        // If the first save had not recorded the page, the second would have created it again and
        // there would be three.
        QCOMPARE(menus->pageIds(id).size(), 2);
    }

    // Edits made while the save's reply is held back are not in what it stored: they stay on top
    // of the stored group, which reads as unsaved, and the next save sends them.
    void editsDuringASaveStay_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("an area drawn") << QStringLiteral("area");
        QTest::newRow("a button label typed") << QStringLiteral("label");
        QTest::newRow("a page name typed") << QStringLiteral("page name");
    }
    void editsDuringASaveStay()
    {
        QFETCH(QString, edit);
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        const qint64 pageId = menus->pageIds(id).first();
        startLoaded();
        // Gives the save two things to do: create the new page and update A.
        setPages({pages()[0].copyWith({.chatBarText = QStringLiteral("改過")}), newPage(QStringLiteral("新頁"))});
        const QString put = QStringLiteral("PUT /v1/rich-menus/%1").arg(pageId);
        // The service stores A first and then holds back its reply, so the edits below come too
        // late to be part of this save.
        cloud->script(put, FakeReply::ok().heldUntil(QStringLiteral("saved")).afterWorkDone());

        // Not awaited here: the save runs up to the held reply while the test goes on with its
        // edits.
        QCoro::Task<bool> saving = state->save();
        // The edit has to wait until the request has gone out, or it would be sent along with it.
        QVERIFY(waitUntil([&] { return cloud->count(put) == 1; }));
        QCOMPARE(state->busy(), std::make_optional(QStringLiteral("儲存分頁「A」…")));
        // The area edits below apply to the shown page, so A has to be the one shown.
        state->selectPage(0);
        // Keeps the areas as they were sent. The edited list gets the change of the current row on
        // top, so the page name row expects the areas unchanged.
        const QList<RichMenuArea> before = pages()[0].areas;
        QList<RichMenuArea> after = before;
        if (edit == u"area") {
            state->addArea(RichMenuArea{1300, 100, 600, 500, defaultActionFor(2)});
            after.append(RichMenuArea{1300, 100, 600, 500, defaultActionFor(2)});
        } else if (edit == u"label") {
            after[0] = after[0].copyWith({.action = after[0].action.copyWith({.label = QStringLiteral("訂位")})});
            state->commitAreas(after, QStringLiteral("按鈕名稱"));
        } else {
            state->updatePage([](const RichMenu &p) { return p.copyWith({.pageName = QStringLiteral("首頁")}); });
        }
        cloud->release(QStringLiteral("saved"));
        // The task is moved because it cannot be copied.
        QVERIFY(await(std::move(saving)));

        QCOMPARE(prompts->lastNotice(), QStringLiteral("已儲存草稿"));
        QVERIFY(state->dirty());
        QCOMPARE(pageIdsShown(), menus->pageIds(id)); // the new page has its id
        QCOMPARE(pages()[0].chatBarText, QStringLiteral("改過"));
        QCOMPARE(pages()[0].areas, after);
        QCOMPARE(pages()[0].pageName, edit == u"page name" ? QStringLiteral("首頁") : QStringLiteral("A"));
        // The base is the stored group and already has both pages; what is left over against it is
        // the late edit.
        QCOMPARE(state->base()->pages.size(), 2);

        cloud->clearRequests();
        QVERIFY(await(state->save()));
        // Only A is sent, since the new page was stored by the first save.
        QCOMPARE(writes(), QStringList({put}));
        QVERIFY(!state->dirty());
        const RecordedRequest sent = cloud->requestsFor(put).first();
        // The request carries the whole page as it is now shown and not just the edited field.
        QCOMPARE(dumpJson(*sent.json), dumpJson(pages()[0].toWriteJson()));
    }

    // ---- Recovery -------------------------------------------------------------------------------

    void aFailureKeepsWhatWasStored()
    {
        const qint64 older = menus->addGroup(groupJson("舊選單", {"X"}, 50));
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}, 300));
        startLoaded(id);
        QCOMPARE(state->groups().first().id, id); // newest first
        setPages({pages()[0].copyWith({.chatBarText = QStringLiteral("改過")}), newPage(QStringLiteral("一")),
                  newPage(QStringLiteral("二"))});
        // Creations go out before updates, so the writes are two POSTs and then the PUT of A,
        // which is the one that fails.
        menus->failAtWrite(3, FakeReply::error(500, QStringLiteral("server_error"), QStringLiteral("暫時壞了")));

        QVERIFY(!await(state->save()));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("暫時壞了"));
        const QList<qint64> stored = menus->pageIds(id);
        QCOMPARE(stored.size(), 3);
        // The two created pages keep their ids although the save failed; without them the next
        // save would create the pages a second time.
        QCOMPARE(pageIdsShown(), stored);
        QCOMPARE(state->group()->pages[0].chatBarText, QStringLiteral("改過"));
        QVERIFY(state->dirty());
        // All three pages are stored, so the base has them too, and only A's text is left as a
        // difference.
        QCOMPARE(state->base()->pages.size(), 3);
        // The list as the service answered it, until the next load.
        QCOMPARE(state->groups().first().id, older);

        cloud->clearRequests();
        QVERIFY(await(state->save()));
        // Picks up where the failed save stopped: no creation, just the update that was refused.
        QCOMPARE(writes(), QStringList({QStringLiteral("PUT /v1/rich-menus/%1").arg(stored[0])}));
        QCOMPARE(state->groups().first().id, id);
    }

    void aStoredCopyPublishedMeanwhileLocksTheEditor()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        startLoaded();
        // The status changes in the service alone. The editor still holds a draft and therefore
        // takes the new page.
        Json published = menus->group(id);
        published["status"] = "published";
        menus->addGroup(published);
        setPages({pages()[0], newPage(QStringLiteral("新頁"))});
        // The first write is the creation of the new page, and the service refuses it because the
        // group is locked.
        menus->failAtWrite(1, FakeRichMenus::locked());
        QVERIFY(!await(state->save()));
        QVERIFY(state->locked());
        // The lock does not throw away the page that could not be stored.
        QCOMPARE(state->group()->pages.size(), 2);
    }

    // Pictures go up in the order they were picked, each with its type; a failure at the second
    // of three leaves that one and the third pending.
    void picturesInPickOrder()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        startLoaded();
        setPages({pages()[0], newPage(QStringLiteral("一")), newPage(QStringLiteral("二")), newPage(QStringLiteral("三"))});
        const QByteArray png = pngBytes(4, 3);
        // The picks run 3, 1, 2, unlike the page order, so the uploads show which of the two
        // orders they follow. The digit added to the bytes tells the pictures apart.
        for (int shown : {3, 1, 2}) {
            state->selectPage(shown);
            prompts->pictures.push_back(picture(png + QByteArray::number(shown), shown == 1 ? "image/jpeg" : "image/png"));
            await(state->pickImage());
        }
        QCOMPARE(prompts->lastNotice(), QStringLiteral("背景圖會在「儲存草稿」時一起上傳"));
        // Nothing goes out while picking, because these pages have no id to upload to yet.
        QCOMPARE(writes(), QStringList());
        // The three creations are writes one to three. Write four is the picture of page 3, and
        // write five, the picture of page 1, fails.
        menus->failAtWrite(5, FakeReply::error(500, QStringLiteral("server_error"), QStringLiteral("上傳失敗")));

        QVERIFY(!await(state->save()));
        const QList<qint64> stored = menus->pageIds(id);
        QCOMPARE(writes().mid(3), QStringList({QStringLiteral("PUT /v1/rich-menus/%1/image").arg(stored[3]),
                                               QStringLiteral("PUT /v1/rich-menus/%1/image").arg(stored[1])}));
        QCOMPARE(menus->image(stored[3])->second, QByteArray("image/png"));
        QCOMPARE(menus->image(stored[3])->first, png + "3");
        // An uploaded picture leaves the pending ones at once. Those of pages 1 and 2 stay, still
        // in the order they were picked.
        QCOMPARE(state->pending().keys(), QStringList({pages()[1].localKey, pages()[2].localKey}));
        QVERIFY(pages()[3].hasImage);

        cloud->clearRequests();
        QVERIFY(await(state->save()));
        // Page 3 is not uploaded a second time.
        QCOMPARE(writes(), QStringList({QStringLiteral("PUT /v1/rich-menus/%1/image").arg(stored[1]),
                                        QStringLiteral("PUT /v1/rich-menus/%1/image").arg(stored[2])}));
        QCOMPARE(menus->image(stored[1])->second, QByteArray("image/jpeg"));
        QVERIFY(state->pending().isEmpty());
    }

    // ---- New groups ---------------------------------------------------------------------------

    void aNewGroupIsCreatedThenGetsItsPictures_data()
    {
        QTest::addColumn<FakeRichMenus::CreationReply>("reply");
        QTest::newRow("group in the reply") << FakeRichMenus::CreationReply::group;
        QTest::newRow("item in the reply") << FakeRichMenus::CreationReply::item;
        QTest::newRow("found by name") << FakeRichMenus::CreationReply::none;
        QTest::newRow("bare id, found by name") << FakeRichMenus::CreationReply::bareId;
    }
    void aNewGroupIsCreatedThenGetsItsPictures()
    {
        QFETCH(FakeRichMenus::CreationReply, reply);
        // An older group of the same name, so a search by name must choose the newer of the two.
        menus->addGroup(groupJson("新選單 12/17", {"舊"}, 10));
        menus->groupReply = reply;
        startLoaded();
        prompts->starts.push_back(RichMenuGroupStart{QStringLiteral("新選單 12/17"),
                                                     {newPage(QStringLiteral("主選單")), newPage(QStringLiteral("更多"))}});
        await(state->newGroup());
        // Copied before the save replaces it with the stored group; the creation request is
        // compared with this copy.
        const RichMenuGroup unsaved = *state->group();
        // The pictures are taken in turn: the first for page 0, shown after newGroup(), the second
        // for page 1, selected in between.
        prompts->pictures.push_back(picture("PNG-1", "image/png"));
        prompts->pictures.push_back(picture("JPEG-2", "image/jpeg", QStringLiteral("已壓縮")));
        await(state->pickImage());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("背景圖會在「儲存草稿」時一起上傳"));
        state->selectPage(1);
        await(state->pickImage());
        // A note that comes with the picture is added to the notice on a line of its own.
        QCOMPARE(prompts->lastNotice(), QStringLiteral("背景圖會在「儲存草稿」時一起上傳\n已壓縮"));

        QVERIFY(await(state->save()));
        const RecordedRequest create = cloud->requestsFor(QStringLiteral("POST /v1/rich-menu-groups")).first();
        QCOMPARE(dumpJson(*create.json), dumpJson(unsaved.toCreateJson()));
        const qint64 id = *state->group()->id;
        QVERIFY(id > 1); // the newer of the two groups of that name
        const QList<qint64> stored = menus->pageIds(id);
        // The bytes are checked together with their type, so pictures swapped between the two
        // pages would be noticed.
        QCOMPARE(menus->image(stored[0]), std::make_optional(std::make_pair(QByteArray("PNG-1"), QByteArray("image/png"))));
        QCOMPARE(menus->image(stored[1]), std::make_optional(std::make_pair(QByteArray("JPEG-2"), QByteArray("image/jpeg"))));
        QCOMPARE(state->pageIndex(), 1);
        QVERIFY(!state->dirty());
    }

    // The service took the creation but nothing says which group it is: no success, no pictures,
    // the unsaved group stays.
    void anUnidentifiedNewGroupIsAFailedSave()
    {
        menus->addGroup(groupJson("別的選單", {"A"}));
        startLoaded();
        prompts->starts.push_back(RichMenuGroupStart{QStringLiteral("新選單"), {newPage(QStringLiteral("主選單"))}});
        await(state->newGroup());
        prompts->pictures.push_back(picture("PNG", "image/png"));
        await(state->pickImage());
        // A plain ok() does none of the fake's work. The list holds just a group of another name,
        // so the search finds nothing.
        cloud->script(QStringLiteral("POST /v1/rich-menu-groups"), FakeReply::ok());

        QVERIFY(!await(state->save()));
        QVERIFY(prompts->notices.last().error);
        QVERIFY(prompts->lastNotice() != QStringLiteral("已儲存草稿"));
        // No upload follows, as there is no page id to send the picture to.
        QCOMPARE(writes(), QStringList({QStringLiteral("POST /v1/rich-menu-groups")}));
        QVERIFY(!state->group()->id);
        // The picture stays pending together with the unsaved group.
        QCOMPARE(state->pending().size(), 1);
    }

    // ---- Readiness, publishing, test sending --------------------------------------------------------

    void missingPicturesAreNamed()
    {
        Json g = groupJson("主選單", {"A", "B", "C", "D"});
        // Indices count from 0 and the notice counts from 1, so pages 1 and 3 are named there as 2
        // and 4.
        g["pages"][1]["has_image"] = false;
        g["pages"][3]["has_image"] = false;
        menus->addGroup(g);
        startLoaded();
        await(state->publish());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("第 2 頁「B」、第 4 頁「D」 還沒有背景圖，LINE 需要每一頁都有背景圖"));
        // The editor turns to the first page without a picture, index 1.
        QCOMPARE(state->pageIndex(), 1);
        QVERIFY(prompts->publishAsked.isEmpty());
        await(state->sendTest());
        // Sending a test needs the pictures as well, and this is checked before the account is
        // asked for.
        QCOMPARE(prompts->testUserAsked, 0);
        QCOMPARE(writes(), QStringList());
    }

    void publishesACleanGroupWithoutSaving()
    {
        const qint64 live = menus->addGroup(groupJson("舊選單", {"X"}, 10));
        menus->setDefaultGroup(live);
        const qint64 id = menus->addGroup(groupJson("主選單", {"A", "B"}, 300));
        startLoaded(id);
        QString busy;
        watchBusy(QStringLiteral("POST /v1/rich-menu-groups/%1/publish").arg(id), &busy);
        prompts->publishAnswers.push_back(true);
        await(state->publish());
        // The group is clean, so no write comes before the publish request.
        QCOMPARE(writes(), QStringList({QStringLiteral("POST /v1/rich-menu-groups/%1/publish").arg(id)}));
        QCOMPARE(cloud->requestsFor(QStringLiteral("POST /v1/rich-menu-groups/%1/publish").arg(id)).first().body, QByteArray("{}"));
        QCOMPARE(busy, QStringLiteral("正在發布到 LINE（2 頁）…"));
        // True here, where another group is the default, and false in
        // aPendingPictureIsReadyAfterTheSave(), where there is none.
        QVERIFY(prompts->publishAsked.first().second);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已發布！顧客重新打開聊天室就會看到新選單"));
        QCOMPARE(state->defaultId(), id);
        QVERIFY(state->locked());
        // Publishing also archives the group that was live before.
        QCOMPARE(jsonString(member(menus->group(live), "status")), QStringLiteral("archived"));
    }

    // A page whose only picture is pending counts as having one: the save uploads it first.
    void aPendingPictureIsReadyAfterTheSave()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        startLoaded();
        setPages({pages()[0], newPage(QStringLiteral("新頁"))});
        state->selectPage(1);
        prompts->pictures.push_back(picture("PNG", "image/png"));
        await(state->pickImage());
        // The question comes after the save, so a no leaves the group saved with its picture but
        // not published.
        prompts->publishAnswers.push_back(false);
        await(state->publish());
        const qint64 created = menus->pageIds(id).last();
        QCOMPARE(writes(), QStringList({QStringLiteral("POST /v1/rich-menu-groups/%1/pages").arg(id),
                                        QStringLiteral("PUT /v1/rich-menus/%1/image").arg(created)}));
        QCOMPARE(prompts->publishAsked.size(), 1);
        QVERIFY(!prompts->publishAsked.first().second);
        QCOMPARE(menus->defaultGroup(), std::nullopt);
    }

    void sendsATest()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"A"}));
        startLoaded();
        const QString user = QStringLiteral("U0123456789abcdef0123456789abcdef");
        prompts->testUsers.push_back(user);
        await(state->sendTest());
        QCOMPARE(writes(), QStringList({QStringLiteral("POST /v1/rich-menu-groups/%1/test").arg(id)}));
        QCOMPARE(jsonString(member(*cloud->requestsFor(QStringLiteral("POST /v1/rich-menu-groups/%1/test").arg(id)).first().json,
                                   "line_user_id")),
                 user);
        QCOMPARE(menus->testUser, user);
        // The service sets this status, so seeing it in the state means that the group was read
        // again after the test was sent.
        QCOMPARE(state->group()->status, QStringLiteral("testing"));
        QCOMPARE(prompts->testSentShown, 1);

        // Closed without an id: nothing sent. Refused: no reload, no note.
        await(state->sendTest());
        QCOMPARE(prompts->testUserAsked, 2);
        // Applies to the next request only; the closed dialog above sent none.
        cloud->script(QStringLiteral("POST /v1/rich-menu-groups/%1/test").arg(id), FakeRichMenus::lineRefused("不是好友"));
        prompts->testUsers.push_back(user);
        // Counted after the reload of the successful test, so that a further reload would show as
        // a difference.
        const int reads = cloud->count("GET /v1/rich-menu-groups");
        await(state->sendTest());
        // A refusal by LINE is passed to the prompts as a line error, with the text of the
        // refusal.
        QCOMPARE(prompts->lineErrors, QStringList({QStringLiteral("不是好友")}));
        QCOMPARE(cloud->count("GET /v1/rich-menu-groups"), reads);
        QCOMPARE(prompts->testSentShown, 1);
    }

    // ---- Pictures of stored pages -----------------------------------------------------------------

    void aStoredPageGetsItsPictureAtOnce()
    {
        const qint64 id = menus->addGroup(groupJson("主選單", {"封面"}, 100, false));
        const qint64 pageId = menus->pageIds(id).first();
        startLoaded();
        // Used up by the first upload; the second one reaches the fake and is stored.
        cloud->script(QStringLiteral("PUT /v1/rich-menus/%1/image").arg(pageId),
                      FakeReply::error(500, QStringLiteral("server_error"), QStringLiteral("上傳失敗")));
        prompts->pictures.push_back(picture("JPEG", "image/jpeg"));
        // The page has an id already, so its picture goes up right away and does not wait for a
        // save.
        await(state->pickImage());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("上傳失敗"));
        // After a failed upload neither the page nor the picture store may claim that there is a
        // picture.
        QVERIFY(!state->group()->pages.first().hasImage);
        QVERIFY(!state->images().contains(pageId));

        prompts->pictures.push_back(picture("JPEG", "image/jpeg", QStringLiteral("已裁切")));
        await(state->pickImage());
        QCOMPARE(menus->image(pageId), std::make_optional(std::make_pair(QByteArray("JPEG"), QByteArray("image/jpeg"))));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("「封面」的背景圖已上傳\n已裁切"));
        QVERIFY(state->group()->pages.first().hasImage);
        // The flag is set in the base as well as in the shown group, so the upload alone does not
        // make the group dirty. The entry in the list has to agree with them.
        QVERIFY(state->base()->pages.first().hasImage);
        QVERIFY(state->groups().first().pages.first().hasImage);
        // The picked bytes are now held under the page id, ready to be shown.
        QCOMPARE(state->images().value(pageId), QByteArray("JPEG"));
        QVERIFY(!state->dirty());
        // The picker is told the size of the page that the picture is meant for.
        QCOMPARE(prompts->pictureAsked.last().second, QStringLiteral("large"));
    }
};

// A QCoreApplication is enough here: it supplies the event loop for the requests, and no window is
// opened.
QTEST_GUILESS_MAIN(TestRichMenuSave)
#include "tst_rich_menu_save.moc"

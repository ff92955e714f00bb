/*
 * Tests the page operations of the rich-menu editor at two levels: free functions that turn one
 * page list into another, run through a data table, and the state object, driven against a fake
 * cloud service with scripted dialog answers. init() starts the service, signs in and creates the
 * prompts. A test then builds the state itself, with openPages() for an unsaved group or with
 * startLoaded() once the service is stocked. Answers have to be queued in the prompts before the
 * operation that asks for them. A link stores the index of its target page, so adding, removing or
 * moving pages must also rewrite links.
 */
#include "core/task_util.h"
#include "fake_rich_menus.h"
#include "fake_settings_service.h"
#include "models/richmenu/rich_menu_state.h"
#include "rich_menu_samples.h"
#include "scripted_rich_menu_prompts.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// An area that switches to `target` (none: a link without a page).
RichMenuArea linkTo(std::optional<qint64> target)
{
    RichMenuArea a = messageAreaAt(0, 0, 100, 100, u"切換"_s);
    // Starts from an empty action, so that nothing of the message action made by messageAreaAt()
    // is left in the link.
    a.action = RichMenuAction{};
    a.action.type = u"page"_s;
    a.action.label = u"切換"_s;
    a.action.page = target;
    return a;
}

// A page named `name` whose areas link to `targets`, plus one message area.
RichMenu pageLinking(const QString &name, const QList<std::optional<qint64>> &targets, int index = 0)
{
    RichMenu page(name, u"large"_s);
    page.pageIndex = index;
    for (const std::optional<qint64> &t : targets)
        page.areas.append(linkTo(t));
    // Comes last, so a page has one area more than it has targets: with {2, 1} it has three. Tests
    // use areas.constLast() as the area without a link.
    page.areas.append(messageAreaAt(200, 200, 100, 100));
    return page;
}

// The link targets of each page, in order ("-" for a link without a page).
QStringList linksOf(const QList<RichMenu> &pages)
{
    QStringList out;
    for (const RichMenu &page : pages) {
        QStringList targets;
        // Areas of other types are skipped, so a page without links gives its name and a colon,
        // such as "N:". A target of -1 prints as "-1" and stays distinct from "-".
        for (const RichMenuArea &area : page.areas)
            if (area.action.type == u"page")
                targets << (area.action.page ? QString::number(*area.action.page) : u"-"_s);
        out << page.pageName + u':' + targets.join(u',');
    }
    return out;
}

// Gives the stored pageIndex values in list order, to be compared with the real positions.
QList<int> indicesOf(const QList<RichMenu> &pages)
{
    QList<int> out;
    for (const RichMenu &page : pages)
        out << page.pageIndex;
    return out;
}

// The indices are passed here because the free functions get these pages directly, without the
// renumbering of openPages().
QList<RichMenu> abc()
{
    return {pageLinking(u"A"_s, {2, 1, -1, std::nullopt}, 0), pageLinking(u"B"_s, {2}, 1),
            pageLinking(u"C"_s, {0}, 2)};
}

// An operation that lasts until the prompts' gate signal.
QCoro::Task<void> untilReleased(ScriptedPrompts *gate) { co_await qCoro(gate, &ScriptedPrompts::lineErrorClosed); }

// Drops the bool result, so that the run can be handed to startDetached() as a task without a
// value. The task is moved into this coroutine and lives there until it ends.
QCoro::Task<void> ran(QCoro::Task<bool> run) { co_await std::move(run); }

// Gives real JPEG data, in contrast to the "not a picture" bytes used in the duplication test.
QByteArray jpegBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into the byte array, which must outlive it; as the later local,
    // the buffer is destroyed first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The areas default to an empty array and not to null, so the field is a list even for a page
// without areas.
Json storedPage(const char *name, Json areas = Json::array())
{
    return {{"page_name", name}, {"size", "large"}, {"areas", std::move(areas)}};
}

} // namespace

// Adding, renaming, duplicating, deleting and moving the pages of the open group, and the two
// service operations of the page header.
class TestRichMenuPageOps : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeRichMenus *menus = nullptr;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Holds plain pointers to the workspace, the API and the prompts. It is declared after the
    // prompts so that it is destroyed before them, the same order that cleanup() follows.
    std::unique_ptr<RichMenuState> state;

    // A state on the given pages of an unsaved group.
    void openPages(const QList<RichMenu> &pages)
    {
        state = std::make_unique<RichMenuState>(ws.get(), api.get(), prompts.get());
        RichMenuGroup g;
        g.name = u"分頁選單"_s;
        g.pages = pages;
        // Numbers the pages by position, so callers can leave out the index argument of
        // pageLinking().
        for (int i = 0; i < g.pages.size(); ++i)
            g.pages[i].pageIndex = i;
        state->open(g);
    }
    QStringList names() const
    {
        QStringList out;
        for (const RichMenu &page : state->group()->pages)
            out << page.pageName;
        return out;
    }
    // A state whose first load has ended.
    void startLoaded()
    {
        state = std::make_unique<RichMenuState>(ws.get(), api.get(), prompts.get());
        state->start();
        // start() returns before the load has ended, hence the wait. The service has to be stocked
        // before this point, as the state shows what this load read.
        QVERIFY(waitUntil([this] { return state->started() && !state->loading(); }));
    }

private Q_SLOTS:
    void init()
    {
        // Comes first because the fakes below register on the running server. If it fails, Qt Test
        // skips the test function.
        QVERIFY(startCloud());
        menus = FakeRichMenus::serve(*cloud);
        FakeSettingsService::serve(*cloud);
        signInTo(shopWorkspace());
        prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // The state goes first, since it points to the prompts and to the workspace that the next
        // two lines take down.
        state.reset();
        prompts.reset();
        endWorkspace();
    }

    // ---- Links follow their pages ------------------------------------------------------------

    void linksFollowTheirPages_data()
    {
        // An operation is a verb and its indices in one word: "insert9" puts a new page N at index
        // 9, "move0to2" moves page 0 to index 2, and "dup1" inserts a copy of page 1 right behind
        // it.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // A links to C, B, nothing (-1) and a link without a page; B to C; C to A.
        QTest::newRow("insert copy of B after B")
            << u"dup1"_s << QStringList{u"A:3,1,-1,-"_s, u"B:3"_s, u"B′:3"_s, u"C:0"_s};
        // Old indices 0, 1, 2 become 1, 2, 3, so A's links 2,1 turn into 3,2 and C's 0 into 1. The
        // -1 is not an index and must not be shifted.
        QTest::newRow("insert at the front") << u"insert0"_s << QStringList{u"N:"_s, u"A:3,2,-1,-"_s, u"B:3"_s, u"C:1"_s};
        QTest::newRow("insert beyond the end is clamped")
            << u"insert9"_s << QStringList{u"A:2,1,-1,-"_s, u"B:2"_s, u"C:0"_s, u"N:"_s};
        // A link to the removed page becomes -1 and does not slide on to another page.
        QTest::newRow("remove C") << u"remove2"_s << QStringList{u"A:-1,1,-1,-"_s, u"B:-1"_s};
        // Shows both effects at once: B's link drops from 2 to 1 because C moved up, and C's link
        // to A becomes -1.
        QTest::newRow("remove A") << u"remove0"_s << QStringList{u"B:1"_s, u"C:-1"_s};
        // The new order B, C, A maps 0 to 2, 1 to 0 and 2 to 1. So A's links 2,1 become 1,0, B's 2
        // becomes 1 and C's 0 becomes 2.
        QTest::newRow("move A to the end") << u"move0to2"_s << QStringList{u"B:1"_s, u"C:2"_s, u"A:1,0,-1,-"_s};
        // The opposite rotation: 0 goes to 1, 1 to 2 and 2 to 0, so A's links 2,1 become 0,2.
        QTest::newRow("move C to the front") << u"move2to0"_s << QStringList{u"C:1"_s, u"A:0,2,-1,-"_s, u"B:0"_s};
        // Index 7 is cut to the last place, 2, so the result equals that of "move0to2".
        QTest::newRow("move to a place beyond the end")
            << u"move0to7"_s << QStringList{u"B:1"_s, u"C:2"_s, u"A:1,0,-1,-"_s};
        // A source outside the list moves nothing: order and links stay, and the result must still
        // be numbered by position.
        QTest::newRow("move from nowhere renumbers only")
            << u"move5to0"_s << QStringList{u"A:2,1,-1,-"_s, u"B:2"_s, u"C:0"_s};
    }

    void linksFollowTheirPages()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        const QList<RichMenu> pages = abc();
        // Shares its data with the first list until one of them is written to, so it would keep
        // the old values if the operation changed its input.
        const QList<RichMenu> before = pages;
        QList<RichMenu> result;
        if (operation == u"dup1") {
            // The copy goes in with its link still counted in the old order. insertPage() has to
            // shift it with the others: its 2, meaning C, becomes 3.
            RichMenu copy = pages.at(1).cloneAsNew(u"B′"_s);
            result = insertPage(pages, copy, 2);
        } else if (operation.startsWith(u"insert")) {
            // "insert" and "remove" both have six letters, so mid(6) leaves the index. N has no
            // areas and shows up as "N:".
            result = insertPage(pages, RichMenu(u"N"_s, u"small"_s), operation.mid(6).toInt());
        } else if (operation.startsWith(u"remove")) {
            result = removePage(pages, operation.mid(6).toInt());
        } else {
            // Without its four-letter verb "move0to7" is "0to7", which splits into 0 and 7.
            const QStringList fromTo = operation.mid(4).split(u"to"_s);
            result = reorderPages(pages, fromTo.at(0).toInt(), fromTo.at(1).toInt());
        }
        QCOMPARE(linksOf(result), expected);
        QList<int> positions;
        for (int i = 0; i < result.size(); ++i)
            positions << i;
        // The stored indices must run 0, 1, 2 and so on, because links are read as positions in
        // the list.
        QCOMPARE(indicesOf(result), positions);
        QCOMPARE(pages, before); // the input is never changed
    }

    void remapKeepsWhatDoesNotChange()
    {
        const QList<RichMenu> pages = abc();
        // Mapping each target to itself must give equal pages, also for the -1 target and for the
        // link without a page.
        const QList<RichMenu> same = remapPageTargets(pages, [](qint64 t) { return t; });
        QCOMPARE(same, pages);
        // A table without the target: no target any more.
        const QList<RichMenu> lost = remapPageTargets(pages, QHash<qint64, qint64>{{0, 0}, {1, 1}});
        // The table has no entry for 2, so links to C become -1. It has none for -1 either, which
        // stays -1, while C's link to 0 finds its entry.
        QCOMPARE(linksOf(lost), (QStringList{u"A:-1,1,-1,-"_s, u"B:-1"_s, u"C:0"_s}));
        QCOMPARE(lost.at(2).areas, pages.at(2).areas);
        // Everything else of a page stays, its key included.
        QCOMPARE(lost.at(0).localKey, pages.at(0).localKey);
        // This is the message area, which has no target to remap.
        QCOMPARE(lost.at(0).areas.constLast(), pages.at(0).areas.constLast());
    }

    void clipNameCountsCodePoints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString thirty = QString(30, u'字');
        QTest::newRow("30 stays") << thirty << thirty;
        QTest::newRow("31 is cut") << thirty + u'尾' << thirty;
        QString emoji;
        for (int i = 0; i < 31; ++i)
            emoji += u"😀"_s;
        // An emoji takes two UTF-16 units, so 31 of them are 62 units and the thirty that remain
        // are left(60). A cut at 30 units would leave just fifteen.
        QTest::newRow("pairs stay whole") << emoji << emoji.left(60);
        // 28 characters and the four of the suffix make 32, so the cut falls inside the suffix and
        // drops its last two.
        QTest::newRow("copy of 28") << QString(28, u'名') + u"（複本）"_s << QString(28, u'名') + u"（複"_s;
    }

    void clipNameCountsCodePoints()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(RichMenuState::clipName(name), expected);
        // Counts code points as well; size() would give 60 for the emoji row.
        QVERIFY(charCount(RichMenuState::clipName(name)) <= 30);
    }

    // ---- Page operations ---------------------------------------------------------------------

    void addAppendsTheDialogsPage()
    {
        openPages({pageLinking(u"A"_s, {1}), pageLinking(u"B"_s, {})});
        state->selectPage(0);
        // Selects an area on the old page, so that the test can see the selection being cleared
        // when the new page is shown.
        state->setSelection({0});
        RichMenu added(u"新頁"_s, u"small"_s);
        // One answer for two calls: the second addPage() finds the queue empty, which stands for a
        // cancelled dialog.
        prompts->newPages.push_back(added);
        await(state->addPage());
        QCOMPARE(names(), (QStringList{u"A"_s, u"B"_s, u"新頁"_s}));
        QCOMPARE(state->pageIndex(), 2);
        QVERIFY(state->selection().isEmpty());
        QCOMPARE(state->pageNameText(), u"新頁"_s);
        QCOMPARE(prompts->lastNotice(), u"已新增「新頁」，記得在其他頁加上「切換分頁」按鈕"_s);
        // The dialog was told the state before the addition: A as the current page and a count of
        // 2.
        const auto &[current, mapUrl, count] = prompts->addPageAsked.constLast();
        QCOMPARE(current->pageName, u"A"_s);
        QCOMPARE(count, 2);
        Q_UNUSED(mapUrl);

        // Cancelled: nothing changes.
        await(state->addPage());
        QCOMPARE(names().size(), 3);
    }

    void tenPagesAreTheLimit()
    {
        QList<RichMenu> pages;
        for (int i = 0; i < 10; ++i)
            pages << RichMenu(u"第 %1 頁"_s.arg(i + 1), u"large"_s);
        openPages(pages);
        // Queued on purpose: if the dialog were asked in spite of the limit, an eleventh page
        // would come in.
        prompts->newPages.push_back(RichMenu(u"多的"_s, u"large"_s));
        await(state->addPage());
        QCOMPARE(names().size(), 10);
        QVERIFY(prompts->addPageAsked.isEmpty());
        QCOMPARE(prompts->lastNotice(), u"每組最多 10 頁"_s);
        QVERIFY(prompts->notices.constLast().error);
        // A copy is a new page too, so the same limit applies.
        state->duplicatePage(3);
        QCOMPARE(names().size(), 10);
    }

    void renameKeepsThePage()
    {
        openPages({pageLinking(u"A"_s, {1}), pageLinking(u"B"_s, {0})});
        // A copy of the page, as the rename changes the one in the state.
        const RichMenu before = state->group()->pages.at(1);
        prompts->names.push_back(u"菜單"_s);
        await(state->renamePage(1));
        // Read this reference before the next rename, because a further request may move the
        // storage of the list.
        const RmRenameRequest &asked = prompts->renames.constLast();
        QCOMPARE(asked.title, u"重新命名分頁"_s);
        QCOMPARE(asked.maxLength, 30);
        QCOMPARE(asked.initial, u"B"_s);
        QCOMPARE(asked.helper, std::optional(u"只改分頁名稱；分頁標籤按鈕上的文字請在區塊設定修改"_s));
        const RichMenu after = state->group()->pages.at(1);
        QCOMPARE(after.pageName, u"菜單"_s);
        // The key has to survive a rename, since pending pictures and undo steps refer to a page
        // by it.
        QCOMPARE(after.localKey, before.localKey);
        QCOMPARE(after.areas, before.areas);
        QVERIFY(prompts->notices.isEmpty());
    }

    void duplicateCarriesLinksAndPicture()
    {
        QList<RichMenu> pages = {pageLinking(u"A"_s, {}), pageLinking(u"B"_s, {2}), pageLinking(u"C"_s, {})};
        openPages(pages);
        // B has a pending JPEG, C bytes of no known kind; A has none.
        const QByteArray jpeg = jpegBytes();
        const QByteArray unknown = QByteArrayLiteral("not a picture");
        // Pending pictures are filed under the localKey of their page. The keys are read from the
        // open group, and that same group is opened again with them, so they match.
        RmPendingImages pending{{state->group()->pages.at(1).localKey, RmPendingImage{jpeg, u"image/jpeg"_s}},
                                {state->group()->pages.at(2).localKey, RmPendingImage{unknown, u"image/png"_s}}};
        RichMenuGroup g = *state->group();
        state->open(g, false, pending);

        state->duplicatePage(1);
        QCOMPARE(names(), (QStringList{u"A"_s, u"B"_s, u"B（複本）"_s, u"C"_s}));
        // The copy pushes C from index 2 to 3, and both B and its copy must follow it.
        QCOMPARE(linksOf(state->group()->pages).mid(1, 2), (QStringList{u"B:3"_s, u"B（複本）:3"_s}));
        const RichMenu copy = state->group()->pages.at(2);
        QVERIFY(!copy.id);
        // With a shared key the copy and B would also share one entry among the pending pictures.
        QVERIFY(copy.localKey != state->group()->pages.at(1).localKey);
        QCOMPARE(state->pageIndex(), 2);
        QCOMPARE(state->pending().value(copy.localKey), (RmPendingImage{jpeg, u"image/jpeg"_s}));
        QCOMPARE(prompts->lastNotice(), u"已複製「B」"_s);

        // Bytes of no known kind go up as PNG; a page without a picture gives its copy none.
        state->duplicatePage(3);
        // The pages are now A, B, copy and C, so index 3 was C and its copy stands at 4.
        QCOMPARE(state->pending().value(state->group()->pages.at(4).localKey).mime, u"image/png"_s);
        state->duplicatePage(0);
        QVERIFY(!state->pending().contains(state->group()->pages.at(1).localKey));
    }

    // A copy of a stored page whose picture was not downloaded yet gets it once it arrives.
    void duplicateWaitsForTheStoredPicture()
    {
        const qint64 id = menus->addGroup({{"name", "草稿"}, {"status", "draft"},
                                           {"pages", Json::array({storedPage("一"), storedPage("二")})}});
        const qint64 second = menus->pageIds(id).at(1);
        const QByteArray jpeg = jpegBytes();
        // Set before the load, so that the page arrives marked as having a picture.
        menus->setImage(second, jpeg, "image/jpeg");
        startLoaded();
        QVERIFY(state->group()->pages.at(1).hasImage);
        // Makes sure that the bytes are not there yet; otherwise the copy could get them at once
        // and nothing would be waited for.
        QVERIFY(!state->images().contains(second));
        state->duplicatePage(1);
        // The key names the copy from here on, and its picture is filed under it on arrival.
        const QString copyKey = state->group()->pages.at(2).localKey;
        QVERIFY(waitUntil([&] { return state->pending().contains(copyKey); }));
        QCOMPARE(state->pending().value(copyKey), (RmPendingImage{jpeg, u"image/jpeg"_s}));
    }

    void deleteAsksThenRemoves()
    {
        // A links to C and B; deleting C.
        openPages({pageLinking(u"A"_s, {2, 1}), pageLinking(u"B"_s, {}), pageLinking(u"C"_s, {})});
        state->selectPage(2);
        prompts->confirms.push_back(false);
        await(state->deletePage(2));
        QCOMPARE(names().size(), 3);
        const RmConfirmRequest &asked = prompts->asked.constLast();
        QCOMPARE(asked.title, u"刪除分頁「C」？"_s);
        QCOMPARE(asked.confirmLabel, u"刪除分頁"_s);
        QVERIFY(asked.destructive);
        // C has just its message area, which gives the first 1. Of A's two links one leads to C,
        // which gives the second.
        QCOMPARE(asked.message, u"這一頁的 1 個按鈕都會移除。\n\n其他頁有 1 個按鈕會切換到這一頁，刪除後需要重新選擇目標。"
                                u"\n\n按「儲存草稿」後才會真的從雲端刪除。"_s);

        prompts->confirms.push_back(true);
        await(state->deletePage(2));
        QCOMPARE(names(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(linksOf(state->group()->pages).at(0), u"A:-1,1"_s);
        QCOMPARE(state->pageIndex(), 1); // the page before the deleted current one
        QCOMPARE(prompts->lastNotice(), u"有 1 個「切換分頁」按鈕需要重新選擇目標"_s);
        QVERIFY(prompts->notices.constLast().error);

        // The last page stays.
        await(state->deletePage(0));
        // Index 0 is A here. Once it is gone, B is at index 0 and is the last page, which the
        // final call aims at.
        prompts->confirms.push_back(true);
        await(state->deletePage(0));
        QCOMPARE(names(), QStringList{u"B"_s});
        await(state->deletePage(0));
        QCOMPARE(names(), QStringList{u"B"_s});
    }

    void deleteForgetsThePagesHistory()
    {
        openPages({pageLinking(u"A"_s, {}), pageLinking(u"B"_s, {}), pageLinking(u"C"_s, {})});
        const QString keyA = state->group()->pages.at(0).localKey;
        state->selectPage(0);
        state->addArea();
        state->selectPage(1);
        state->addArea();
        state->selectPage(2);
        state->addArea();
        QCOMPARE(state->history().undoStack().size(), 3);
        state->undo(); // C's step to redo
        prompts->confirms.push_back(true);
        await(state->deletePage(1));
        // Of the steps for A and B just A's is left to undo, while C's undone step stays available
        // to redo.
        QCOMPARE(state->history().undoStack().size(), 1);
        QCOMPARE(state->history().undoStack().constFirst().localKey, keyA);
        QCOMPARE(state->history().redoStack().size(), 1);
        state->redo();
        // C stood at index 2 when its step was recorded and is at 1 now, so the step must find its
        // page by key and not by position.
        QCOMPARE(state->group()->pages.at(1).areas.size(), 2); // C got its area back
        // Two calls: the first takes C's area away again, the second reaches A's step, with
        // nothing of B in between.
        state->undo();
        state->undo();
        QCOMPARE(state->group()->pages.at(0).areas.size(), 1); // A's area went
    }

    void reorderKeepsTheShownPage()
    {
        openPages({pageLinking(u"A"_s, {}), pageLinking(u"B"_s, {}), pageLinking(u"C"_s, {})});
        state->selectPage(1);
        state->setSelection({0});
        state->reorderPage(0, 2);
        QCOMPARE(names(), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
        // Moving A from 0 to 2 lets B slide from 1 to 0, and the shown index has to go along.
        QCOMPARE(state->pageIndex(), 0); // B, still shown
        QCOMPARE(state->selection(), QList<int>{0});
        // The state ignores a target outside the list, whereas the free function reorderPages()
        // cuts it to the last place.
        state->reorderPage(0, 3); // beyond the end: nothing
        state->reorderPage(0, -1);
        QCOMPARE(names(), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    }

    void lockedGroupsTakeNoPageOperation()
    {
        menus->setDefaultGroup(menus->addGroup({{"name", "使用中"},
                                                {"status", "published"},
                                                {"pages", Json::array({storedPage("一"), storedPage("二")})}}));
        startLoaded();
        QVERIFY(state->locked());
        const RichMenuGroup before = *state->group();
        // Each dialog has a willing answer queued, so an operation that got past the lock would
        // change the group.
        prompts->newPages.push_back(RichMenu(u"新"_s, u"large"_s));
        prompts->names.push_back(u"改"_s);
        prompts->confirms.push_back(true);
        await(state->addPage());
        await(state->renamePage(0));
        state->duplicatePage(0);
        await(state->deletePage(0));
        state->reorderPage(0, 1);
        QCOMPARE(*state->group(), before);
        // The refusal has to come before the question, so no dialog may have been opened.
        QVERIFY(prompts->addPageAsked.isEmpty());
        QVERIFY(prompts->renames.isEmpty());
        QVERIFY(prompts->asked.isEmpty());
    }

    // ---- Roll-back and unlinking a test account --------------------------------------------

    void rollbackRepublishesThePreviousGroup()
    {
        // The three groups were published at 300, 200 and 100. Rolling back from 300 must lead to
        // 200, not to the oldest.
        const qint64 live = menus->addGroup({{"name", "現行"}, {"status", "published"}, {"published_at", 300},
                                             {"pages", Json::array({storedPage("一")})}});
        const qint64 older = menus->addGroup({{"name", "上一版"}, {"status", "archived"}, {"published_at", 200},
                                              {"pages", Json::array({storedPage("一")})}});
        menus->addGroup({{"name", "更早"}, {"status", "archived"}, {"published_at", 100},
                         {"pages", Json::array({storedPage("一")})}});
        menus->setDefaultGroup(live);
        startLoaded();

        prompts->confirms.push_back(false);
        await(state->rollback());
        QCOMPARE(cloud->count("POST /v1/rich-menu-groups/rollback"), 0);
        QCOMPARE(prompts->asked.constLast().title, u"還原上一版？"_s);
        QCOMPARE(prompts->asked.constLast().confirmLabel, u"還原"_s);
        QVERIFY(!prompts->asked.constLast().destructive);

        prompts->confirms.push_back(true);
        await(state->rollback());
        const QList<RecordedRequest> sent = cloud->requestsFor(u"POST /v1/rich-menu-groups/rollback"_s);
        QCOMPARE(sent.size(), 1);
        // The request names no group; the service itself chooses which one to restore.
        QCOMPARE(*sent.constFirst().json, Json::object());
        QCOMPARE(prompts->lastNotice(), u"已還原上一版選單"_s);
        QCOMPARE(state->defaultId(), std::optional(older));
        QCOMPARE(state->group()->id, std::optional(older));
    }

    void rollbackKeepsUnsavedChanges()
    {
        const qint64 live = menus->addGroup({{"name", "現行"}, {"status", "published"}, {"published_at", 300},
                                             {"pages", Json::array({storedPage("一")})}});
        const qint64 draft = menus->addGroup({{"name", "草稿"}, {"status", "draft"}, {"updated_at", 900},
                                              {"pages", Json::array({storedPage("一")})}});
        menus->addGroup({{"name", "上一版"}, {"status", "archived"}, {"published_at", 200},
                         {"pages", Json::array({storedPage("一")})}});
        menus->setDefaultGroup(live);
        startLoaded();
        // The draft was stored before the load, so find_if has a match to dereference. The ids are
        // optional, and one without a value never equals the number.
        await(state->select(*std::find_if(state->groups().cbegin(), state->groups().cend(),
                                          [draft](const RichMenuGroup &g) { return g.id == draft; })));
        QCOMPARE(state->group()->id, std::optional(draft));
        state->addArea();
        QVERIFY(state->dirty());
        prompts->confirms.push_back(true);
        await(state->rollback());
        QCOMPARE(cloud->count("POST /v1/rich-menu-groups/rollback"), 1);
        // The default group has changed, but the editor stays on the draft; moving to the restored
        // group would lose the added area.
        QCOMPARE(state->group()->id, std::optional(draft));
        QVERIFY(state->dirty());

        // With nothing left to restore the service refuses, and nothing reloads.
        menus->setDefaultGroup(std::nullopt);
        const int lists = cloud->count("GET /v1/rich-menu-groups");
        prompts->confirms.push_back(true);
        // This reply is used for the next such request in place of the fake's own answer.
        cloud->script(u"POST /v1/rich-menu-groups/rollback"_s,
                      FakeReply::error(409, u"no_previous"_s, u"沒有可以還原的上一版"_s));
        await(state->rollback());
        QCOMPARE(cloud->count("GET /v1/rich-menu-groups"), lists);
        QVERIFY(prompts->lastNotice().contains(u"沒有可以還原的上一版"_s));
        // The busy mark must also end after a refusal, or the following operations would be turned
        // away.
        QVERIFY(!state->busy());
    }

    void unlinkRemovesTheTestMenu()
    {
        menus->addGroup({{"name", "草稿"}, {"status", "draft"}, {"pages", Json::array({storedPage("一")})}});
        startLoaded();
        const QString user = u"U0123456789abcdef0123456789abcdef"_s;
        menus->addTestLink(user);

        await(state->unlinkTest()); // the dialog closed without an id
        QCOMPARE(prompts->testUserAsked, 1);
        const RmTestUserRequest &asked = prompts->testUserRequests.constLast();
        QCOMPARE(asked.title, u"解除測試帳號的選單"_s);
        QCOMPARE(asked.confirmLabel, u"解除"_s);
        QCOMPARE(asked.description, std::optional(u"移除這個帳號的個人選單，恢復顯示目前的預設選單。"_s));

        const int lists = cloud->count("GET /v1/rich-menu-groups");
        // The blanks have to be trimmed, because the path checked below contains the bare id.
        prompts->testUsers.push_back(u" "_s + user + u" "_s);
        await(state->unlinkTest());
        QCOMPARE(cloud->count(u"DELETE /v1/rich-menus/test-link/"_s + user), 1);
        QVERIFY(!menus->hasTestLink(user));
        QCOMPARE(prompts->lastNotice(), u"已解除，該帳號會看到預設選單"_s);
        // Unlinking changes no group, so the list is not read again.
        QCOMPARE(cloud->count("GET /v1/rich-menu-groups"), lists);

        // Only a well-formed id reaches the path.
        prompts->testUsers.push_back(u"../rich-menu-groups/1"_s);
        // Counts requests of all routes, since an id with slashes could end up under a path other
        // than the unlink one.
        const int before = int(cloud->requests().size());
        await(state->unlinkTest());
        QCOMPARE(int(cloud->requests().size()), before);
    }

    void busyRefusesTheServiceOperations()
    {
        menus->addGroup({{"name", "草稿"}, {"status", "draft"}, {"pages", Json::array({storedPage("一")})}});
        startLoaded();
        // An operation that waits until released.
        ScriptedPrompts *gate = prompts.get();
        // The state is busy before run() first suspends, so the next line can check it directly.
        // The lambda is no coroutine: it passes the pointer to a function that keeps its own copy,
        // so nothing depends on the lambda living on.
        startDetached(ran(state->run(u"忙碌中"_s, [gate] { return untilReleased(gate); })), "test busy");
        QVERIFY(state->busy());
        // With this answer waiting, a rollback that was not refused would reach the service.
        prompts->confirms.push_back(true);
        prompts->testUsers.push_back(u"U0123456789abcdef0123456789abcdef"_s);
        await(state->rollback());
        await(state->unlinkTest());
        QCOMPARE(cloud->count("POST /v1/rich-menu-groups/rollback"), 0);
        // The signal serves just as a gate here. The run has to end before cleanup() destroys the
        // state it works on.
        Q_EMIT prompts->lineErrorClosed();
        QVERIFY(waitUntil([this] { return !state->busy(); }));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(TestRichMenuPageOps)
#include "tst_rich_menu_page_ops.moc"

/*
 * Drives a rich-menu page state object through its editing commands with no window and checks what
 * each leaves behind: the areas, the selection, the undo steps and the notices. Helpers build
 * groups whose areas sit on a regular grid. Around each test, `init` builds the workspace, the
 * scripted prompts and the state, and `cleanup` takes them down in reverse. A test opens a group
 * first, since the commands and the small accessors work on the current page, then reads results
 * from the state or from the recorded prompts.
 */
#include "core/task_util.h"
#include "models/richmenu/rich_menu_state.h"
#include "rich_menu_samples.h"
#include "scripted_rich_menu_prompts.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// `n` areas 100 × 100 in rows of ten.
QList<RichMenuArea> areasOf(int n)
{
    QList<RichMenuArea> list;
    for (int i = 0; i < n; ++i)
        list.append(messageAreaAt(100 + (i % 10) * 200, 100 + (i / 10) * 200, 100, 100, QStringLiteral("按鈕 %1").arg(i + 1)));
    return list;
}

// Every page gets the same `areas`, so tests that need pages to differ must edit the result.
// Passing `id` also gives the pages ids, counted from 100; without it both the group and its pages
// have none.
RichMenuGroup groupWith(QList<RichMenuArea> areas, const QString &status = QStringLiteral("draft"),
                        std::optional<qint64> id = std::nullopt, int pages = 1)
{
    RichMenuGroup g;
    g.id = id;
    g.name = QStringLiteral("春季選單");
    g.status = status;
    for (int i = 0; i < pages; ++i) {
        RichMenu page(QStringLiteral("第 %1 頁").arg(i + 1), QStringLiteral("large"), id ? std::optional<qint64>(100 + i)
                                                                                         : std::nullopt);
        page.pageIndex = i;
        page.areas = areas;
        g.pages.append(page);
    }
    return g;
}

// An operation that presses ⌘S while it runs.
QCoro::Task<void> pressSaveInside(RichMenuState *state, bool *inside, bool *consumed)
{
    *inside = true;
    *consumed = state->handlePageKey(Qt::Key_S, Qt::ControlModifier, false);
    co_return;
}

// Drops the bool result so that `run` can be handed to `startDetached` as a void task. The task is
// taken by value, which keeps it alive in this coroutine's frame while it is awaited.
QCoro::Task<void> ran(QCoro::Task<bool> run) { co_await std::move(run); }

} // namespace

// The area edits, shortcuts and the validation gate of the rich-menu page state.
class TestRichMenuAreaOps : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;
    // Holds raw pointers to the prompts and the workspace objects. Declared after `prompts`, so it
    // is also destroyed first if `cleanup` has not reset it.
    std::unique_ptr<RichMenuState> state;

    // Returns a copy of the current page's areas, so a list taken before a command still shows the
    // old values afterwards. A group must be open, because `cur()` is dereferenced unchecked.
    QList<RichMenuArea> areas() const { return state->cur()->areas; }
    // Empty when there is nothing to undo.
    QString lastStep() const { return state->history().undoLabel().value_or(QString()); }
    int steps() const { return int(state->history().undoStack().size()); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        signInTo(shopWorkspace());
        prompts = std::make_unique<ScriptedPrompts>();
        state = std::make_unique<RichMenuState>(ws.get(), api.get(), prompts.get());
    }

    void cleanup()
    {
        // The order matters: the state was given pointers to the prompts and to the workspace's
        // objects, so it goes before both.
        state.reset();
        prompts.reset();
        endWorkspace();
    }

    void lockedGroupsTakeNoCommand()
    {
        state->open(groupWith(areasOf(3), QStringLiteral("published"), 7));
        const QList<RichMenuArea> before = areas();
        state->setSelection({0, 1, 2});
        state->addArea();
        state->deleteSelected();
        state->duplicateSelected();
        state->align(RmAlign::Left);
        state->distribute(true);
        state->split(2, true);
        state->commitAreas({}, QStringLiteral("清空"));
        // The undo key is still consumed on a locked group, although it changes nothing.
        QVERIFY(state->handlePageKey(Qt::Key_Z, Qt::ControlModifier, false));
        QCOMPARE(areas(), before);
        QCOMPARE(steps(), 0);
        QVERIFY(prompts->notices.isEmpty());
    }

    void addAndDraw()
    {
        state->open(groupWith(areasOf(19)));
        state->setDrawMode(true);
        const RichMenuArea drawn = messageAreaAt(0, 1000, 300, 300, QStringLiteral("畫的"));
        state->addArea(drawn);
        QCOMPARE(areas().size(), 20);
        QCOMPARE(areas().constLast(), drawn);
        // The new area is appended to the 19 existing ones, so its index is 19. Adding it selects
        // it and leaves draw mode.
        QCOMPARE(state->selection(), QList<int>({19}));
        QVERIFY(!state->drawMode());
        QCOMPARE(lastStep(), QStringLiteral("繪製區塊"));

        // The 21st: refused, nothing recorded.
        state->addArea();
        QCOMPARE(areas().size(), 20);
        QCOMPARE(steps(), 1);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("每頁最多 20 個按鈕區塊"));
        QVERIFY(prompts->notices.constLast().error);
    }

    void deleteNamesTheStep()
    {
        QList<RichMenuArea> list = areasOf(5);
        // A label of blanks counts as no label, so the step and the notice fall back to 未命名.
        list[1].action.label = QStringLiteral("   ");
        state->open(groupWith(list));
        state->setSelection({1});
        state->deleteSelected();
        QCOMPARE(lastStep(), QStringLiteral("刪除「未命名」"));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已刪除「未命名」"));
        QVERIFY(prompts->notices.constLast().undo);
        QCOMPARE(prompts->notices.constLast().durationMs, 0);
        QVERIFY(state->selection().isEmpty());
        QCOMPARE(areas().size(), 4);

        // The indices are passed explicitly because the previous delete emptied the selection.
        // Three of the four remaining areas go, leaving one.
        state->deleteSelected(QList<int>{0, 1, 2});
        QCOMPARE(lastStep(), QStringLiteral("刪除 3 個區塊"));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已刪除 3 個區塊"));
        QCOMPARE(areas().size(), 1);

        // Its undo brings them back.
        state->undo();
        QCOMPARE(areas().size(), 4);
    }

    void duplicateUpToTheLimit()
    {
        state->open(groupWith(areasOf(18)));
        state->setSelection({0, 1, 2});
        state->duplicateSelected();
        QCOMPARE(areas().size(), 20);
        // Only two of the three copies fit, as 18 + 2 = 20. The selection moves to the copies, and
        // the step names the number really made, not the number asked for.
        QCOMPARE(state->selection(), QList<int>({18, 19}));
        QCOMPARE(lastStep(), QStringLiteral("複製 2 個區域"));
        QCOMPARE(prompts->lastNotice(), QStringLiteral("已達 20 個上限，只複製了 2 個"));

        // A full page copies nothing.
        state->duplicateSelected();
        QCOMPARE(areas().size(), 20);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("每頁最多 20 個按鈕區塊"));
    }

    void splitAndDistributeRefusals_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("notice");
        QTest::newRow("two selected") << 5 << QList<int>{0, 1} << 100 << u"一次分割一個區塊，請只選取一個"_s;
        // Halving a width of 80 gives 40, below the minimum of 50.
        QTest::newRow("too small") << 5 << QList<int>{0} << 80 << u"區塊太小，每塊至少要 50 px"_s;
        // A split replaces one area by two, so a page of 20 would end up with 21.
        QTest::newRow("page full") << 20 << QList<int>{0} << 100 << u"分割後會超過 20 個區塊"_s;
    }

    void splitAndDistributeRefusals()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, selection);
        QFETCH(int, width);
        QFETCH(QString, notice);
        QList<RichMenuArea> list = areasOf(count);
        list[0].w = width;
        state->open(groupWith(list));
        state->setSelection(selection);
        state->split(2, true);
        QCOMPARE(prompts->lastNotice(), notice);
        QCOMPARE(areas(), list);
        QCOMPARE(steps(), 0);

        // Two areas are one short of the three that distributing needs, so this is refused for
        // every row and the undo stack stays empty.
        state->setSelection({0, 1});
        state->distribute(true);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("平均分配需要選取至少 3 個區塊（Shift 點選或框選）"));
        QCOMPARE(steps(), 0);
    }

    void splitAlignDistribute()
    {
        QList<RichMenuArea> list = areasOf(4);
        list[2] = messageAreaAt(600, 600, 900, 300);
        state->open(groupWith(list));
        state->setSelection({2});
        state->split(3, true);
        QCOMPARE(lastStep(), QStringLiteral("左右分割成 3 等分"));
        QCOMPARE(state->selection(), QList<int>({2, 3, 4}));
        QCOMPARE(areas().size(), 6);
        // The 900 wide area at x 600 becomes three of 300, at x 600, 900 and 1200. They take
        // indices 2 to 4 in place of the original, which pushes the old area 3 to index 5.
        QCOMPARE(areas().at(3).x, 900);

        // The three pieces are still selected, so a second split is refused.
        state->split(2, false);
        QCOMPARE(prompts->lastNotice(), QStringLiteral("一次分割一個區塊，請只選取一個"));

        // Aligned to the first selected area, which stays; the selection stays too.
        state->setSelection({0, 4});
        state->align(RmAlign::Top);
        QCOMPARE(lastStep(), QStringLiteral("靠上對齊"));
        QCOMPARE(areas().at(4).y, areas().at(0).y);
        QCOMPARE(state->selection(), QList<int>({0, 4}));
        state->setAlignToCanvas(true);
        state->align(RmAlign::Bottom);
        // With canvas alignment on, the reference is the page edge instead of the first selected
        // area. The large page is 1686 high, so an area 100 high ends up at y 1586.
        QCOMPARE(areas().at(0).y + areas().at(0).h, 1686);

        state->setSelection({0, 1, 5});
        state->distribute(false);
        QCOMPARE(lastStep(), QStringLiteral("垂直平均分配"));
        QCOMPARE(state->selection(), QList<int>({0, 1, 5}));
    }

    void selectionSealsOnlyOnAChange()
    {
        state->open(groupWith(areasOf(2)));
        state->setSelection({0});
        QList<RichMenuArea> moved = areas();
        moved[0].x += 10;
        state->commitAreas(moved, QStringLiteral("移動區塊"), QStringLiteral("nudge"));
        // Selecting what is already selected must not end the merging: the commits to x 110 and x
        // 120 share the key `nudge` and stay one undo step, even with the clock moved on by 500 in
        // between.
        state->setSelection({0});
        moved[0].x += 10;
        clock.advance(500);
        state->commitAreas(moved, QStringLiteral("移動區塊"), QStringLiteral("nudge"));
        QCOMPARE(steps(), 1);

        // A real change of selection ends the merging.
        state->setSelection({1});
        state->setSelection({0});
        moved[0].x += 10;
        state->commitAreas(moved, QStringLiteral("移動區塊"), QStringLiteral("nudge"));
        QCOMPARE(steps(), 2);

        // A commit keeps the indices that still exist.
        state->setSelection({0, 1});
        state->commitAreas(moved.mid(0, 1), QStringLiteral("刪除"));
        // Only one area is left after the commit, so index 1 is dropped from the selection and
        // index 0 stays.
        QCOMPARE(state->selection(), QList<int>({0}));
    }

    void selectPageOnlyToAnotherValidPage()
    {
        state->open(groupWith(areasOf(2), QStringLiteral("draft"), std::nullopt, 3));
        state->setSelection({1});
        // Below the range, past the last of three pages, and the page already shown: each is
        // ignored, and the selection survives.
        for (int index : {-1, 3, 0}) {
            state->selectPage(index);
            QCOMPARE(state->pageIndex(), 0);
            QCOMPARE(state->selection(), QList<int>({1}));
        }
        state->selectPage(2);
        QCOMPARE(state->pageIndex(), 2);
        QVERIFY(state->selection().isEmpty());
    }

    void shortcuts()
    {
        state->open(groupWith(areasOf(2), QStringLiteral("draft"), 9));
        QSignalSpy saves(state.get(), &RichMenuState::saveRequested);
        // Clean: consumed, nothing saved.
        QVERIFY(state->handlePageKey(Qt::Key_S, Qt::ControlModifier, false));
        QCOMPARE(saves.size(), 0);

        QList<RichMenuArea> moved = areas();
        moved[0].x += 40;
        state->commitAreas(moved, QStringLiteral("移動區塊"));
        QVERIFY(state->dirty());
        // The Meta modifier works as the command key just as Control does.
        QVERIFY(state->handlePageKey(Qt::Key_S, Qt::MetaModifier, false));
        QCOMPARE(saves.size(), 1);

        // Z inside a text field is the field's; elsewhere it undoes, with Shift it redoes.
        QVERIFY(!state->handlePageKey(Qt::Key_Z, Qt::ControlModifier, true));
        QCOMPARE(areas(), moved);
        QVERIFY(state->handlePageKey(Qt::Key_Z, Qt::ControlModifier, false));
        QCOMPARE(areas().at(0).x, moved.at(0).x - 40);
        QVERIFY(state->handlePageKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false));
        QCOMPARE(areas(), moved);
        // No command key, or another letter: passed on.
        QVERIFY(!state->handlePageKey(Qt::Key_Z, Qt::NoModifier, false));
        QVERIFY(!state->handlePageKey(Qt::Key_A, Qt::ControlModifier, false));
    }

    void saveKeyWhileBusyDoesNothing()
    {
        state->open(groupWith(areasOf(2)));
        QSignalSpy saves(state.get(), &RichMenuState::saveRequested);
        bool inside = false;
        bool consumed = false;
        RichMenuState *s = state.get();
        // The lambda is no coroutine itself; it passes its captures on as arguments, which
        // `pressSaveInside` keeps in its own frame.
        startDetached(ran(state->run(u"儲存中…"_s, [s, &inside, &consumed] { return pressSaveInside(s, &inside, &consumed); })),
                      "test run");
        // `pressSaveInside` does not suspend between setting its two flags, so once `inside` is
        // seen, `consumed` holds the key's result.
        QVERIFY(waitUntil([&] { return inside; }));
        QVERIFY(consumed);
        QCOMPARE(saves.size(), 0);
    }

    void validateGate()
    {
        // Warnings only: true and nothing shown.
        QList<RichMenuArea> list = areasOf(2);
        // Area 0 spans x 100 to 200 in the same row, so the two overlap by 50. That is a warning,
        // which does not close the gate.
        list[1].x = 150; // overlaps area 1
        state->open(groupWith(list, QStringLiteral("draft"), std::nullopt, 2));
        QVERIFY(state->validate());
        QVERIFY(!state->showIssues());
        QVERIFY(prompts->notices.isEmpty());

        // Six errors: the first with a page wins, its page and area are shown.
        RichMenuGroup g = groupWith(areasOf(2), QStringLiteral("draft"), std::nullopt, 2);
        g.name = QStringLiteral("  ");
        g.pages[1].areas[0].action.label.clear();
        g.pages[1].areas[1].action.label.clear();
        g.pages[1].areas[1].action.text.clear();
        g.pages[1].chatBarText.clear();
        g.pages[0].pageName.clear();
        state->open(g);
        state->selectPage(1);
        state->setSelection({1});
        const RichMenuIssueList errors = state->issues().errors();
        // One for the group name, one for the name of page 0, and four on page 1: the chat bar
        // text, the label of area 0, and the label and text of area 1.
        QCOMPARE(errors.size(), 6);
        QVERIFY(!state->validate());
        QVERIFY(state->showIssues());
        // The group name error comes first but belongs to no page, so the gate moves from page 1
        // to page 0, whose name is missing. That error has no area, hence the empty selection.
        QCOMPARE(state->pageIndex(), 0);
        QVERIFY(state->selection().isEmpty());
        QCOMPARE(prompts->lastNotice(), QStringLiteral("有 6 個地方需要修正"));
        QVERIFY(prompts->notices.constLast().error);

        // An issue's text names its page; going to it shows the page and selects the area.
        const RichMenuIssue label = errors.at(3);
        // Page and area numbers in the text count from one, while the indices count from zero. An
        // issue without a page, like the group name, gets no prefix.
        QCOMPARE(state->issueText(label), QStringLiteral("第 2 頁「第 2 頁」・區塊 1：請填寫按鈕名稱"));
        QCOMPARE(state->issueText(errors.at(0)), QStringLiteral("請填寫選單名稱"));
        state->gotoIssue(label);
        QCOMPARE(state->pageIndex(), 1);
        QCOMPARE(state->selection(), QList<int>({0}));
    }
};

// Runs on a core application without a GUI. The `.moc` include is needed because the `Q_OBJECT`
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestRichMenuAreaOps)
#include "tst_rich_menu_area_ops.moc"

// The open group's editor over the page state: the canvas driven by the mouse, the issue banner,
// the multi-selection panel and the shortcuts.
#include "models/richmenu/rich_menu_state.h"
#include "rich_menu_samples.h"
#include "scripted_rich_menu_prompts.h"
#include "test_util.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_editor_panels.h"
#include "widgets/richmenu/richmenu_editor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Each page has the same three areas, with free space around them: 800 × 800 at (0, 0) and at
// (1000, 0), and 800 × 700 at (0, 900). The mouse positions in the tests rely on this, and
// everything right of x = 1800 is empty for drawing.
RichMenuGroup draftOf(int pages, const QString &status = u"draft"_s)
{
    RichMenuGroup g;
    g.name = u"春季選單"_s;
    g.status = status;
    if (status != u"draft")
        g.id = 5; // stored, so no picture is asked for without a page id
    for (int i = 0; i < pages; ++i) {
        RichMenu page(u"第 %1 頁"_s.arg(i + 1), u"large"_s);
        page.pageIndex = i;
        page.areas = {messageAreaAt(0, 0, 800, 800, u"預約"_s), messageAreaAt(1000, 0, 800, 800, u"地址"_s),
                      messageAreaAt(0, 900, 800, 700, u"營業時間"_s)};
        g.pages.append(page);
    }
    return g;
}

// The event is built by hand to keep fractional positions and to set buttons and modifiers
// exactly. In a move, Qt reports no causing button, and the held one appears only in `buttons`.
// sendEvent() delivers at once, so the state can be checked on the next line.
void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, mods);
    QCoreApplication::sendEvent(w, &event);
}

// Two moves, one halfway and one at the end, so that a drag made of several moves can be shown to
// leave a single undo step.
void drag(QWidget *w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

class TestRichMenuEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;
    // The view is given a plain pointer to the state, and the state one to the prompts, so each of
    // these has to outlive the one after it.
    std::unique_ptr<RichMenuState> state;
    std::unique_ptr<RichMenuEditor> view;

    // The group is opened before the view is built, so the editor starts with a current page. A
    // failed QVERIFY here leaves only this helper, not the test.
    void show(const RichMenuGroup &group)
    {
        state->open(group);
        view = std::make_unique<RichMenuEditor>(state.get());
        view->resize(1000, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    RichMenuCanvas *canvas() const { return view->canvas(); }
    // The view position of a page position on the canvas.
    QPointF at(double x, double y) const
    {
        return canvas()->widgetPoint(QPointF(x, y));
    }
    // Returns the list by value, so a result kept in a variable is a snapshot that later edits do
    // not change.
    QList<RichMenuArea> areas() const { return state->cur()->areas; }

private Q_SLOTS:
    void init()
    {
        prompts = std::make_unique<ScriptedPrompts>();
        // The two null arguments leave the state without the services it would otherwise get:
        // these tests work on the group in memory, and its questions and notices go to the
        // scripted prompts.
        state = std::make_unique<RichMenuState>(nullptr, nullptr, prompts.get());
    }

    void cleanup()
    {
        // Destroyed in the reverse order of creation, so that neither the view nor the state is
        // left with a dangling pointer.
        view.reset();
        state.reset();
        prompts.reset();
    }

    void selectMoveResizeDraw()
    {
        show(draftOf(1));
        QVERIFY(canvas()->state().scale() > 0);
        // 28 of the width and of the height is margin. That leaves 2528 - 28 = 2500, the full page
        // width, so the scale is 1 and the page is 1686 high.
        QCOMPARE(canvas()->heightForWidth(2528), 1686 + 28);

        // A click selects, Shift-click adds.
        mouse(canvas(), QEvent::MouseButtonPress, at(400, 400), Qt::LeftButton);
        mouse(canvas(), QEvent::MouseButtonRelease, at(400, 400), Qt::NoButton);
        QCOMPARE(state->selection(), QList<int>({0}));
        mouse(canvas(), QEvent::MouseButtonPress, at(1400, 400), Qt::LeftButton, Qt::ShiftModifier);
        mouse(canvas(), QEvent::MouseButtonRelease, at(1400, 400), Qt::NoButton, Qt::ShiftModifier);
        QCOMPARE(state->selection(), QList<int>({0, 1}));
        QVERIFY(view->multiPanel());

        // A drag of both: one step.
        state->setSnap(false);
        // Snapping is off, so the areas land exactly where the mouse takes them: 100 to the right
        // turns x 0 and 1000 into 100 and 1100. The clicks before it left no undo step, hence a
        // stack of one.
        drag(canvas(), at(400, 400), at(500, 450));
        QCOMPARE(areas().at(0).x, 100);
        QCOMPARE(areas().at(1).x, 1100);
        QCOMPARE(state->history().undoStack().size(), 1);
        QCOMPARE(state->history().undoLabel(), u"移動 2 個區塊"_s);

        // Select one and pull its right edge.
        mouse(canvas(), QEvent::MouseButtonPress, at(400, 1200), Qt::LeftButton);
        mouse(canvas(), QEvent::MouseButtonRelease, at(400, 1200), Qt::NoButton);
        QCOMPARE(state->selection(), QList<int>({2}));
        QVERIFY(!view->multiPanel());
        // The drag starts on the right edge, x = 800, at half height, 900 + 700 / 2 = 1250. Only
        // the width may change, from 800 to 900.
        drag(canvas(), at(800, 1250), at(900, 1250));
        QCOMPARE(areas().at(2), messageAreaAt(0, 900, 900, 700, u"營業時間"_s));

        // Draw mode: a dragged box becomes an area, selected, and draw mode ends.
        QTest::mouseClick(view->drawButton(), Qt::LeftButton);
        QVERIFY(state->drawMode());
        drag(canvas(), at(1900, 900), at(2400, 1600));
        QCOMPARE(areas().size(), 4);
        QCOMPARE(areas().at(3).x, 1900);
        QCOMPARE(state->selection(), QList<int>({3}));
        QVERIFY(!state->drawMode());
        QVERIFY(!view->drawButton()->isChecked());

        // Delete on the canvas, ⌘Z on the editor brings it back.
        canvas()->setFocus();
        QTest::keyClick(canvas(), Qt::Key_Delete);
        QCOMPARE(areas().size(), 3);
        QCOMPARE(prompts->lastNotice(), u"已刪除「按鈕 4」"_s);
        // Qt maps ControlModifier to ⌘ on macOS. The key goes to the canvas, which has the focus,
        // and still has to reach the editor's undo.
        QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(areas().size(), 4);
    }

    void textFieldsKeepTheirUndo()
    {
        show(draftOf(1));
        auto *field = new QLineEdit(view.get());
        field->show();
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        // richMenuInTextField() takes no argument and follows the focus. A field that can be
        // edited counts, but the same field turned read-only does not, although it keeps the
        // focus: it has no typing to undo.
        QVERIFY(richMenuInTextField());
        field->setReadOnly(true);
        QVERIFY(!richMenuInTextField());
        canvas()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return canvas()->hasFocus(); }));
        QVERIFY(!richMenuInTextField());
    }

    void readOnlyGroupShowsNoCommands()
    {
        show(draftOf(1, u"published"_s));
        QVERIFY(!view->addAreaButton()->isVisible());
        state->setSelection({0, 1});
        RmMultiPanel *panel = view->multiPanel();
        QVERIFY(panel);
        QVERIFY(panel->alignButtons().isEmpty());
        QVERIFY(!panel->copyButton());
        QCOMPARE(panel->areaRows().size(), 2);
        // The range is the box around both areas: from x 0 to 1000 + 800 = 1800, and 800 high.
        // Selecting still works in a published group; only the commands are missing.
        QVERIFY(panel->rangeText()->text().startsWith(u"範圍 X 0  Y 0  ·  1800 × 800"_s));
        const QList<RichMenuArea> before = areas();
        drag(canvas(), at(400, 400), at(600, 600));
        QCOMPARE(areas(), before);
    }

    void multiPanelCommands()
    {
        show(draftOf(1));
        state->setSelection({0, 1});
        RmMultiPanel *panel = view->multiPanel();
        QVERIFY(panel);
        QStringList tips;
        for (QToolButton *b : panel->alignButtons())
            tips << b->accessibleName();
        QCOMPARE(tips, QStringList({u"靠左對齊"_s, u"水平置中"_s, u"靠右對齊"_s, u"靠上對齊"_s, u"垂直置中"_s, u"靠下對齊"_s}));
        // With two selected there is nothing to distribute between, so the buttons are disabled
        // and their accessible name gives the reason instead of the command.
        for (QToolButton *b : panel->distributeButtons()) {
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->accessibleName(), u"至少選 3 個"_s);
        }
        QCOMPARE(panel->deleteButton()->text(), u"刪除 2 個"_s);
        QCOMPARE(panel->referenceSwitch()->text(), u"改成畫布"_s);

        QTest::mouseClick(panel->referenceSwitch(), Qt::LeftButton);
        QVERIFY(state->alignToCanvas());
        // Switching the reference replaces the panel a little later. The old pointer is only
        // compared here, not used, and the panel is fetched again after each change.
        QVERIFY(QTest::qWaitFor([&] { return view->multiPanel() && view->multiPanel() != panel; }));
        QCOMPARE(view->multiPanel()->referenceSwitch()->text(), u"改成第一個"_s);

        state->setSelection({0, 1, 2});
        panel = view->multiPanel();
        QVERIFY(panel->distributeButtons().constFirst()->isEnabled());
        QCOMPARE(panel->distributeButtons().constFirst()->accessibleName(), u"水平平均分配"_s);
        QTest::mouseClick(panel->copyButton(), Qt::LeftButton);
        QCOMPARE(areas().size(), 6);
        // The three copies are added at the end and become the selection, so the delete button
        // that follows removes them and leaves the originals.
        QCOMPARE(state->selection(), QList<int>({3, 4, 5}));
        QTest::mouseClick(view->multiPanel()->deleteButton(), Qt::LeftButton);
        QCOMPARE(areas().size(), 3);
        QVERIFY(QTest::qWaitFor([&] { return !view->multiPanel(); }));
    }

    void issueBanner()
    {
        RichMenuGroup g = draftOf(2);
        g.name = u" "_s;
        // Six problems in all: the blank group name, the missing name of page 1, the missing
        // chat-bar text of page 2 and its three empty button labels. The banner lists four and
        // counts the other two.
        for (int i = 0; i < 3; ++i)
            g.pages[1].areas[i].action.label.clear();
        g.pages[1].chatBarText.clear();
        g.pages[0].pageName.clear();
        show(g);
        QVERIFY(!view->issueSummary());
        QVERIFY(!state->validate());
        RmIssueSummary *banner = view->issueSummary();
        QVERIFY(banner);
        QCOMPARE(banner->title()->text(), u"請先修正 6 個問題"_s);
        QCOMPARE(banner->entries().size(), 4);
        QCOMPARE(banner->entries().at(3)->text(), u"・第 2 頁「第 2 頁」・區塊 1：請填寫按鈕名稱"_s);
        QCOMPARE(banner->moreLine()->text(), u"…還有 2 個"_s);

        // An entry opens its page and area.
        QTest::mouseClick(banner->entries().at(3), Qt::LeftButton);
        // Page indexes start at 0, so the entry for page 2 leads to index 1, and its "區塊 1" is
        // area 0.
        QCOMPARE(state->pageIndex(), 1);
        QCOMPARE(state->selection(), QList<int>({0}));

        // Fixing shrinks the banner until it goes.
        QList<RichMenuArea> fixed = areas();
        // The entry has made page 2 current, so areas() now returns its three unnamed buttons.
        // Naming them takes the count from six to three, few enough to need no "more" line.
        for (RichMenuArea &a : fixed)
            a.action.label = u"好"_s;
        state->commitAreas(fixed, u"名稱"_s);
        QVERIFY(QTest::qWaitFor([&] { return view->issueSummary() && view->issueSummary()->entries().size() == 3; }));
        QVERIFY(!view->issueSummary()->moreLine());
        state->updateGroup([](const RichMenuGroup &group) {
            QList<RichMenu> pages = group.pages;
            // copyWith() replaces just the fields named in the braces, so the areas named above
            // are kept while the last three problems are mended.
            pages[0] = pages[0].copyWith({.pageName = u"主選單"_s});
            pages[1] = pages[1].copyWith({.chatBarText = u"選單"_s});
            return group.copyWith({.name = u"春季"_s, .pages = pages});
        });
        QVERIFY(QTest::qWaitFor([&] { return !view->issueSummary(); }));

        // "隱藏" hides it until the next failed check.
        state->updateGroup([](const RichMenuGroup &group) { return group.copyWith({.name = u""_s}); });
        QVERIFY(!state->validate());
        QVERIFY(view->issueSummary());
        // Closing only switches off showIssues(): the group name is still empty, so the banner
        // goes without the problem being solved.
        QTest::mouseClick(view->issueSummary()->closeButton(), Qt::LeftButton);
        QVERIFY(!state->showIssues());
        QVERIFY(QTest::qWaitFor([&] { return !view->issueSummary(); }));
    }
};

QTEST_MAIN(TestRichMenuEditor)
#include "tst_richmenu_editor.moc"

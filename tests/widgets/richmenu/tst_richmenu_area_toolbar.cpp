// The toolbar over the rich-menu canvas, alone with recorded callbacks and inside the editor: which
// tools are enabled, what their tooltips say, what each one calls, its three menus, the align
// menu's reference entries, sideways scrolling, and the editor's wiring.
#include "layout_check.h"
#include "models/key_caps.h"
#include "models/richmenu/rich_menu_state.h"
#include "rich_menu_samples.h"
#include "scripted_rich_menu_prompts.h"
#include "shown_text.h"
#include "theme/theme_manager.h"
#include "widget_probe.h"
#include "widgets/richmenu/richmenu_area_toolbar.h"
#include "widgets/common/scroll_edge_hints.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Checks first that a user could click the widget, so a failure points at the widget's state and
// not at a missing call. As in any helper, a failed check returns from here and not from the test.
void click(QWidget *w)
{
    QVERIFY(w && w->isVisible() && w->isEnabled());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Goes through shownToolTip(), the same conversion the tests use on QToolTip::text(), so both
// compare in one form.
QString tipOf(const QWidget *w) { return shownToolTip(w->toolTip()); }

} // namespace

// One theme serves the whole run, while showBar() makes a new window and toolbar and cleanup()
// removes them after each test. The callbacks write to `calls`, which is emptied at the same
// point, so a test sees just its own entries.
class TestRichMenuAreaToolbar : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Owns the toolbar through its layout. `bar` is valid from showBar() until this is reset or
    // replaced.
    std::unique_ptr<QWidget> window;
    RichMenuAreaToolbar *bar = nullptr;
    QStringList calls;

    // An input whose callbacks record what they are called with.
    RichMenuAreaToolbarInput recording(int selected, int areas, bool undo = true)
    {
        // Fields not set here keep their defaults; snapping is on by default, which the snap
        // checks in actions() rely on. The callbacks capture the test object and not the input, so
        // the input may be copied freely.
        RichMenuAreaToolbarInput in;
        in.selectedCount = selected;
        in.areaCount = areas;
        // The bool is formatted as 1 or 0, so "mode 1" asks for drawing and "mode 0" for
        // selecting.
        in.onMode = [this](bool draw) { calls << u"mode %1"_s.arg(draw); };
        in.onSnap = [this](bool on) { calls << u"snap %1"_s.arg(on); };
        in.onAlignReference = [this](bool toCanvas) { calls << u"reference %1"_s.arg(toCanvas); };
        in.onAdd = [this] { calls << u"add"_s; };
        in.onGrid = [this] { calls << u"grid"_s; };
        in.onSplit = [this](int n, bool sideBySide) { calls << u"split %1 %2"_s.arg(n).arg(sideBySide); };
        in.onDuplicate = [this] { calls << u"duplicate"_s; };
        in.onDelete = [this] { calls << u"delete"_s; };
        in.onAlign = [this](RmAlign a) { calls << u"align %1"_s.arg(int(a)); };
        in.onDistribute = [this](bool horizontal) { calls << u"distribute %1"_s.arg(horizontal); };
        // Without these the input has no undo or redo callback and no label, and the undo button
        // is disabled; tooltips() uses that state.
        if (undo) {
            in.onUndo = [this] { calls << u"undo"_s; };
            in.onRedo = [this] { calls << u"redo"_s; };
            in.undoLabel = u"移動區塊"_s;
        }
        return in;
    }

    // Replacing `window` deletes the former window with its toolbar, so a test may call this
    // again. The given width is that of the window, which is how narrowRowScrolls() leaves too
    // little room for the tools.
    void showBar(const RichMenuAreaToolbarInput &in, int width = 900)
    {
        window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        bar = new RichMenuAreaToolbar(in);
        // The alignment keeps the layout from stretching the bar over the window, so its own size
        // is what gets tested.
        row->addWidget(bar, 0, Qt::AlignHCenter | Qt::AlignTop);
        window->resize(width, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        options.installStyle = false;
        theme = std::make_unique<ThemeManager>(options);
    }

    void cleanup()
    {
        // Destroys the toolbar, and with it the callbacks that point to this object, before the
        // next test starts.
        window.reset();
        calls.clear();
    }

    // Enablement by the selection and the area count.
    void enablement_data()
    {
        // `enabled` is a row of 1 and 0 in the order given below, the same order in which
        // enablement() walks the buttons. A new button has to go into both at the same position.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("areas");
        // add, split, duplicate, delete, align, distribute
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("addTip");
        QTest::newRow("nothing selected") << 0 << 3 << "100000" << "新增區塊";
        // One area is enough to align, because it can be lined up with the canvas, but
        // distributing stays off until three are selected.
        QTest::newRow("one") << 1 << 3 << "111110" << "新增區塊";
        QTest::newRow("two") << 2 << 3 << "111110" << "新增區塊";
        QTest::newRow("three") << 3 << 3 << "111111" << "新增區塊";
        // At the limit of 20, adding and duplicating are off and the tooltip says why. Splitting
        // stays on, as do deleting and aligning.
        QTest::newRow("at 20") << 1 << 20 << "010110" << "最多 20 個區塊";
    }
    void enablement()
    {
        QFETCH(int, selected);
        QFETCH(int, areas);
        QFETCH(QString, enabled);
        QFETCH(QString, addTip);
        showBar(recording(selected, areas));
        QString shown;
        for (QWidget *w : std::initializer_list<QWidget *>{bar->addButton(), bar->splitButton(), bar->duplicateButton(),
                                                           bar->deleteButton(), bar->alignButton(), bar->distributeButton()})
            shown += w->isEnabled() ? u'1' : u'0';
        QCOMPARE(shown, enabled);
        QCOMPARE(tipOf(bar->addButton()), addTip);
        // The grid and snap buttons depend on neither count, so they are checked outside the
        // string and must be on in every row, the one with 20 areas included.
        QVERIFY(bar->gridButton()->isEnabled());
        QVERIFY(bar->snapButton()->isEnabled());
    }

    // The tooltips, with the key caps of this system; a disabled control still shows its own.
    void tooltips()
    {
        // 20 areas disable the add button, and the missing undo callbacks give the short undo and
        // redo texts without a step name.
        RichMenuAreaToolbarInput in = recording(0, 20, false);
        showBar(in);
        QCOMPARE(tipOf(bar->selectButton()), u"選取與移動（V）\nShift 點選加選・空白處拖曳框選"_s);
        QCOMPARE(tipOf(bar->drawButton()), u"繪製區域（R）\n在畫布上拖曳框出新區塊"_s);
        QCOMPARE(tipOf(bar->gridButton()), u"格線產生器…\n一次產生 列 × 欄 的區塊"_s);
        QCOMPARE(tipOf(bar->duplicateButton()), u"複製區域（%1）"_s.arg(shortcutComboText(u"D"_s)));
        QCOMPARE(tipOf(bar->undoButton()), u"復原（%1）"_s.arg(shortcutComboText(u"Z"_s)));
        QCOMPARE(tipOf(bar->redoButton()), usesMacKeyCaps() ? u"重做（⇧⌘Z）"_s : u"重做（Ctrl+Shift+Z）"_s);
        QVERIFY(!bar->undoButton()->isEnabled());

        QWidget *add = bar->addButton();
        QVERIFY(!add->isEnabled());
        const QPoint at = add->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, add->mapToGlobal(at));
        // The help event is sent straight to the disabled button, so the test doesn't wait for a
        // real hover. The tooltip must appear even though the button takes no clicks.
        QCoreApplication::sendEvent(add, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(shownToolTip(QToolTip::text()), u"最多 20 個區塊"_s);
        QToolTip::hideText();

        // A step to undo and none to redo with a label: the label reads empty.
        in = recording(1, 3);
        in.redoLabel.reset();
        bar->setInput(in);
        QCOMPARE(tipOf(bar->undoButton()), u"復原「移動區塊」（%1）"_s.arg(shortcutComboText(u"Z"_s)));
        // Cut at the full-width bracket, so the key caps that follow, which differ between
        // systems, are not compared.
        QCOMPARE(shownToolTip(bar->redoButton()->toolTip()).section(u'（', 0, 0), u"重做「」"_s);
    }

    // Each control calls its callback with its value.
    void actions()
    {
        // Three of five areas selected and an undo step present: every button clicked below is
        // enabled.
        showBar(recording(3, 5));
        click(bar->drawButton());
        QVERIFY(!bar->drawButton()->isChecked()); // shows the input, which still says selecting
        click(bar->selectButton());
        click(bar->addButton());
        click(bar->gridButton());
        click(bar->duplicateButton());
        click(bar->deleteButton());
        click(bar->undoButton());
        click(bar->redoButton());
        click(bar->snapButton());
        // Snapping is on in the input, so its click asks for the opposite and records "snap 0".
        QCOMPARE(calls, QStringList({u"mode 1"_s, u"mode 0"_s, u"add"_s, u"grid"_s, u"duplicate"_s, u"delete"_s,
                                     u"undo"_s, u"redo"_s, u"snap 0"_s}));

        // The chip follows the input.
        QCOMPARE(bar->snapButton()->text(), u"吸附 10px"_s);
        // Still ticked after the click above, because the recording callback never changes the
        // input. The chip turns off only once setInput() brings `snap` as false.
        QVERIFY(bar->snapButton()->isChecked());
        RichMenuAreaToolbarInput off = recording(3, 5);
        off.snap = false;
        bar->setInput(off);
        QCOMPARE(bar->snapButton()->text(), u"吸附關"_s);
        QVERIFY(!bar->snapButton()->isChecked());
        QCOMPARE(tipOf(bar->snapButton()), u"吸附已關閉：以 1px 自由移動"_s);
    }

    // The three menus: their entries, what an entry calls, and the button that toggles them.
    void menus()
    {
        showBar(recording(3, 5));
        click(bar->splitButton());
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), QStringList({u"左右分割成 2 等分"_s, u"左右分割成 3 等分"_s, u"左右分割成 4 等分"_s,
                                               u"左右分割成 5 等分"_s, u"左右分割成 6 等分"_s, u"上下分割成 2 等分"_s,
                                               u"上下分割成 3 等分"_s, u"上下分割成 4 等分"_s, u"上下分割成 5 等分"_s,
                                               u"上下分割成 6 等分"_s}));
        clickMenuItem(menu, u"上下分割成 3 等分"_s);
        // Waits for the menu to close before the next button is clicked, so that shownMenu()
        // cannot find the old one.
        QTRY_VERIFY(!menu->isVisible());

        click(bar->distributeButton());
        menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), QStringList({u"水平平均分配"_s, u"垂直平均分配"_s}));
        clickMenuItem(menu, u"垂直平均分配"_s);

        // The button closes its open menu.
        click(bar->alignButton());
        QVERIFY(bar->alignButton()->isMenuOpen());
        // A click on the button of an open menu must close it and not open it again at once.
        click(bar->alignButton());
        QVERIFY(!bar->alignButton()->isMenuOpen());
        click(bar->alignButton());
        menu = shownMenu();
        QVERIFY(menu);
        clickMenuItem(menu, u"垂直置中"_s);
        // Splitting top to bottom has sideBySide false, hence "split 3 0". Opening and closing the
        // align menu without choosing leaves no entry.
        QCOMPARE(calls, QStringList({u"split 3 0"_s, u"distribute 0"_s, u"align %1"_s.arg(int(RmAlign::VMiddle))}));
    }

    // The align menu's reference: one selected always reads "the canvas"; with two the ticks follow
    // the input, and either entry leaves the menu open.
    void alignReference()
    {
        RichMenuAreaToolbarInput in = recording(1, 5);
        // Set to the first area on purpose: with one area selected there is no other to align to,
        // so the canvas is ticked regardless and the other entry is disabled.
        in.alignToCanvas = false;
        showBar(in);
        QVERIFY(bar->canvasReference()->isChecked());
        QVERIFY(!bar->firstReference()->isChecked());
        QVERIFY(!bar->firstReference()->isEnabled());

        in = recording(2, 5);
        in.alignToCanvas = false;
        // Feeds the choice back into the toolbar as a page would, so the ticks can be seen to
        // move. `in` is captured by reference and has to live as long as the clicks below.
        in.onAlignReference = [this, &in](bool toCanvas) {
            calls << u"reference %1"_s.arg(toCanvas);
            in.alignToCanvas = toCanvas;
            bar->setInput(in);
        };
        bar->setInput(in);
        QVERIFY(!bar->canvasReference()->isChecked());
        QVERIFY(bar->firstReference()->isChecked());
        click(bar->alignButton());
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        click(bar->canvasReference());
        QVERIFY(menu->isVisible());
        QVERIFY(bar->canvasReference()->isChecked());
        QVERIFY(!bar->firstReference()->isChecked());
        click(bar->firstReference());
        QVERIFY(menu->isVisible());
        QVERIFY(bar->firstReference()->isChecked());
        // Clicking the ticked entry again keeps it ticked.
        click(bar->firstReference());
        QVERIFY(bar->firstReference()->isChecked());
        // The third entry is the click on the reference already ticked: it is reported again, and
        // the input that comes back keeps the tick.
        QCOMPARE(calls, QStringList({u"reference 1"_s, u"reference 0"_s, u"reference 0"_s}));
        menu->hide();
    }

    // Narrower than its tools, the row scrolls sideways and stays whole: no scroll bar takes room
    // from the buttons, the end with more shows a hint, pressing it scrolls that way, and a tool
    // reached by Tab scrolls into view.
    void narrowRowScrolls()
    {
        showBar(recording(1, 3), 320);
        QVERIFY(bar->width() <= 320);
        QScrollBar *sideways = bar->scroller()->horizontalScrollBar();
        // The range is known once the layout has run, so the test waits for it. It is above 0 only
        // if the tools really need more than the room at hand.
        QTRY_VERIFY(sideways->maximum() > 0);
        QVERIFY(!sideways->isVisible());
        const QRect select(bar->selectButton()->mapTo(bar, QPoint(0, 0)), bar->selectButton()->size());
        // A scroll bar taking space below the row would push the buttons above the middle of the
        // bar, so equal centres show that none does.
        QCOMPARE(select.center().y(), bar->rect().center().y());
        QVERIFY(bar->edgeHints()->trailing()->isVisible());
        QVERIFY(!bar->edgeHints()->leading()->isVisible());
        QVERIFY(checkLayout(window.get(), u"toolbar-narrow"_s));
        QTest::mouseClick(bar->edgeHints()->trailing(), Qt::LeftButton);
        QVERIFY(sideways->value() > 0);
        QVERIFY(bar->edgeHints()->leading()->isVisible());
        // Back to the start, so that any later movement can come only from the focus change.
        sideways->setValue(0);
        bar->redoButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar->redoButton(), Qt::Key_Tab);
        // focusWidget() also answers when the window is not the active one, where hasFocus() would
        // be false.
        QCOMPARE(bar->snapButton()->focusWidget(), bar->snapButton());
        QTRY_COMPARE(sideways->value(), sideways->maximum());
        // With room for all the tools nothing is left to scroll, and the hint has to go without a
        // new toolbar being built.
        window->resize(1100, 200);
        QTRY_COMPARE(sideways->maximum(), 0);
        QVERIFY(!bar->edgeHints()->trailing()->isVisible());
        QVERIFY(checkLayout(window.get(), u"toolbar-wide"_s));
    }

    // In the editor: the toolbar shows the page's state and drives its operations; the undo tooltip
    // names the last step; a published group has none.
    void inTheEditor()
    {
        // Prompts, state and editor are declared in the order they depend on each other, so they
        // are destroyed in reverse and none is used after it is gone.
        ScriptedPrompts prompts;
        RichMenuState state(nullptr, nullptr, &prompts);
        RichMenuGroup g;
        g.name = u"春季選單"_s;
        RichMenu page(u"主選單"_s, u"large"_s);
        page.areas = {messageAreaAt(0, 0, 800, 800, u"預約"_s), messageAreaAt(1000, 0, 800, 800, u"地址"_s),
                      messageAreaAt(1000, 900, 600, 600, u"營業時間"_s)};
        g.pages = {page};
        state.open(g);
        RichMenuEditor editor(&state);
        editor.resize(1100, 800);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        RichMenuAreaToolbar *tools = editor.toolbar();
        QVERIFY(tools->isVisible());
        QVERIFY(!tools->alignButton()->isEnabled());

        state.setSelection({2});
        editor.canvas()->setFocus();
        QTest::keyClick(editor.canvas(), Qt::Key_Right);
        QTest::keyClick(editor.canvas(), Qt::Key_Right);
        QCOMPARE(tipOf(tools->undoButton()), u"復原「微調位置」（%1）"_s.arg(shortcutComboText(u"Z"_s)));

        // Two presses of the right arrow move the area from 1000 to 1020, 10 for each press with
        // snapping on.
        QCOMPARE(state.cur()->areas.at(2).x, 1020);

        // Align to the first selected area: the reference entry, then "靠左對齊".
        state.setAlignToCanvas(true);
        // Area 1 is the first one selected and so the reference. It stays at 1000, and area 2
        // moves from 1020 to 1000.
        state.setSelection({1, 2});
        click(tools->alignButton());
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        QVERIFY(tools->canvasReference()->isChecked());
        click(tools->firstReference());
        QVERIFY(!state.alignToCanvas());
        QVERIFY(menu->isVisible());
        QVERIFY(tools->firstReference()->isChecked());
        clickMenuItem(menu, u"靠左對齊"_s);
        QCOMPARE(state.cur()->areas.at(2).x, 1000);
        QCOMPARE(state.cur()->areas.at(1).x, 1000);
        QCOMPARE(state.history().undoLabel(), u"靠左對齊"_s);

        // Split through the menu: the parts are selected.
        state.setSelection({1});
        click(tools->splitButton());
        menu = shownMenu();
        QVERIFY(menu);
        clickMenuItem(menu, u"左右分割成 2 等分"_s);
        // The first part keeps index 1 and the second follows at 2, so both halves are selected
        // for the next operation.
        QCOMPARE(state.selection(), QList<int>({1, 2}));
        QCOMPARE(state.history().undoLabel(), u"左右分割成 2 等分"_s);

        click(tools->snapButton());
        QVERIFY(!state.snap());
        QCOMPARE(tools->snapButton()->text(), u"吸附關"_s);

        RichMenuGroup published = g;
        published.status = u"published"_s;
        // The same editor is kept and just the state opens another group, so the toolbar has to
        // follow the state and hide itself.
        state.open(published);
        QVERIFY(!editor.toolbar()->isVisible());
    }
};

QTEST_MAIN(TestRichMenuAreaToolbar)
#include "tst_richmenu_area_toolbar.moc"

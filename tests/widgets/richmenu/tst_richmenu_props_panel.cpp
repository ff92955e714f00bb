// The editor's work area and properties panel over the page state: the arrangement by width, the
// panel's identity, the page settings (fields, counters, warnings, picture, area list) and the
// rows of the areas.
#include "models/richmenu/rich_menu_state.h"
#include "rich_menu_samples.h"
#include "scripted_rich_menu_prompts.h"
#include "test_images.h"
#include "test_util.h"
#include "models/key_caps.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_area_editor.h"
#include "widgets/richmenu/richmenu_area_toolbar.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_editor.h"
#include "widgets/richmenu/richmenu_grid_dialog.h"
#include "widgets/richmenu/richmenu_props_panel.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// An unsaved group of `pages` pages with `areas` areas each (side by side, 100 wide).
RichMenuGroup groupOf(int pages, int areas)
{
    RichMenuGroup g;
    g.name = u"春季選單"_s;
    for (int i = 0; i < pages; ++i) {
        RichMenu page(u"第 %1 頁"_s.arg(i + 1), u"large"_s);
        page.pageIndex = i;
        for (int k = 0; k < areas; ++k)
            page.areas.append(messageAreaAt(k * 120, 0, 100, 100, u"按鈕 %1"_s.arg(k + 1)));
        g.pages.append(page);
    }
    return g;
}

RichMenuAction switchTo(int page)
{
    RichMenuAction a;
    a.type = u"page"_s;
    a.label = u"切換"_s;
    a.page = page;
    return a;
}

// Types `text` as an input method commits it (the way Chinese and emoji arrive).
void typeText(QWidget *w, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(w, &event);
}

QPushButton *shownButtonIn(QWidget *root, const QString &text)
{
    const QList<QPushButton *> buttons = root->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

void click(QWidget *w, Qt::KeyboardModifiers mods = {})
{
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, mods, w->rect().center());
}

} // namespace

class TestRichMenuPropsPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RichMenuState> state;
    std::unique_ptr<RichMenuEditor> view;
    std::unique_ptr<ThemeManager> theme;

    void show(const RichMenuGroup &group, int width = 1100)
    {
        state->open(group);
        view = std::make_unique<RichMenuEditor>(state.get());
        view->resize(width, 900);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    RmWorkArea *work() const { return view->workArea(); }
    RmPagePanel *pagePanel() const { return work()->propsPanel()->pagePanel(); }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        options.installStyle = false;
        theme = std::make_unique<ThemeManager>(options);
    }

    void init()
    {
        prompts = std::make_unique<ScriptedPrompts>();
        state = std::make_unique<RichMenuState>(nullptr, nullptr, prompts.get());
    }

    void cleanup()
    {
        view.reset();
        state.reset();
        prompts.reset();
    }

    // One scrolling column below 720; beside the canvas a panel 300 wide, 340 from 1000.
    void arrangementByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("panel");
        QTest::newRow("719") << 719 << false << 0;
        QTest::newRow("720") << 720 << true << 300;
        QTest::newRow("999") << 999 << true << 300;
        QTest::newRow("1000") << 1000 << true << 340;
    }
    void arrangementByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(int, panel);
        show(groupOf(1, 2), width);
        QCOMPARE(work()->width(), width);
        QCOMPARE(work()->isSideBySide(), sideBySide);
        QCOMPARE(work()->panelWidth(), panel);
        QVERIFY(work()->panelScroll()->isVisible());
        QVERIFY(work()->panelScroll()->isAncestorOf(work()->propsPanel()));
        QCOMPARE(work()->panelScroll()->isAncestorOf(view->canvas()), !sideBySide);
        QVERIFY(view->canvas()->isVisible());
    }

    // The panel starts afresh (scrolled to the top) for another page or selection, and is kept
    // when both identities end in "-0".
    void panelIdentity_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another area") << QList<int>{0} << QList<int>{1} << 0 << false;
        QTest::newRow("two after one") << QList<int>{0} << QList<int>{0, 1} << 0 << false;
        QTest::newRow("another page") << QList<int>{} << QList<int>{} << 1 << false;
        QTest::newRow("area 0 after none") << QList<int>{} << QList<int>{0} << 0 << true;
    }
    void panelIdentity()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(int, page);
        QFETCH(bool, kept);
        show(groupOf(2, 3), 1000);
        state->setSelection(before);
        QPointer<QScrollArea> scroll = work()->panelScroll();
        const QString identity = work()->panelIdentity();
        state->selectPage(page);
        state->setSelection(after);
        QCOMPARE(work()->panelIdentity() == identity, kept);
        QCOMPARE(work()->panelScroll() == scroll.data(), kept);
        QCOMPARE(work()->panelScroll()->verticalScrollBar()->value(), 0);
    }

    // Compact icon buttons below 800; the actions under the title below 560.
    void headerArrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("below");
        QTest::newRow("559") << 559 << true << true;
        QTest::newRow("560") << 560 << true << false;
        QTest::newRow("799") << 799 << true << false;
        QTest::newRow("800") << 800 << false << false;
    }
    void headerArrangement()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(bool, below);
        state->open(groupOf(1, 1));
        RmEditorHeader header(state.get());
        header.resize(width, 120);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        QCOMPARE(header.isCompact(), compact);
        QCOMPARE(header.actionsBelow(), below);
        QCOMPARE(header.publishButton()->text(), compact ? QString() : u"發布"_s);
        QCOMPARE(header.publishButton()->toolTip(), compact ? plainToolTip(u"發布為預設"_s) : plainToolTip(QString()));
        QCOMPARE(header.saveButton()->accessibleName(), u"儲存草稿"_s);
        QCOMPARE(header.saveButton()->toolTip(), plainToolTip(u"儲存草稿（%1）"_s.arg(shortcutComboText(u"S"_s))));
        QCOMPARE(header.pictureButton()->toolTip(), plainToolTip(u"上傳第 1 頁「第 1 頁」的背景圖"_s));
        // A button shown as its icon alone is still named: by its accessible name and its tooltip.
        const QList<std::pair<QPushButton *, QString>> named = {{header.duplicateButton(), u"複製成新草稿"_s},
                                                                {header.pictureButton(), u"背景圖"_s},
                                                                {header.testButton(), u"傳給測試帳號"_s},
                                                                {header.saveButton(), u"儲存草稿"_s},
                                                                {header.publishButton(), u"發布"_s}};
        for (const auto &[button, name] : named) {
            QCOMPARE(button->text(), compact ? QString() : name);
            QCOMPARE(button->accessibleName(), name);
            if (compact)
                QVERIFY2(button->toolTip().contains(name), qPrintable(name));
        }
        if (compact)
            QCOMPARE(header.testButton()->toolTip(),
                     plainToolTip(u"傳給測試帳號\n只讓指定的 LINE 帳號看到這組選單（含所有分頁）"_s));
        const QRect title = header.title()->geometry();
        const QRect actions = header.publishButton()->parentWidget()->geometry();
        QCOMPARE(actions.top() > title.bottom(), below);
    }

    // Keys a focused field does not take reach the editor's shortcuts: Ctrl+S in the page-name
    // field asks for a save, Ctrl+Z there stays the field's own.
    void shortcutsPassTheFields()
    {
        show(groupOf(1, 2));
        QSignalSpy save(state.get(), &RichMenuState::saveRequested);
        QLineEdit *field = pagePanel()->pageNameField()->field();
        field->setFocus();
        QVERIFY(QTest::qWaitFor([field] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(save.size(), 1);
        state->commitAreas({}, u"清除"_s);
        field = pagePanel()->pageNameField()->field();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(state->cur()->areas.isEmpty());
    }

    // The hint line: locked, draw mode, selecting.
    void hintLine()
    {
        show(groupOf(1, 2));
        RmCanvasSection *section = view->workArea()->canvasSection();
        QCOMPARE(section->hint()->text(),
                 u"Shift 點選加選・空白處拖曳框選・拉把手縮放・方向鍵微調・%1 複製・Delete 刪除"_s.arg(shortcutComboText(u"D"_s)));
        click(view->drawButton());
        QCOMPARE(section->hint()->text(), u"繪製模式：在畫布上拖曳框出新區塊（Esc 或 V 回到選取）"_s);
        RichMenuGroup locked = groupOf(1, 2);
        locked.status = u"published"_s;
        state->open(locked);
        QCOMPARE(section->hint()->text(), u"點選區塊可查看按鈕設定"_s);
    }

    // The empty page's prompt: the grid generator starts with 1 row on a small page, 2 on a
    // large one, and 3 columns; "取消" changes nothing, "套用" lays the grid as one step.
    void gridFromThePrompt_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("rows");
        QTest::newRow("small") << u"small"_s << 1;
        QTest::newRow("large") << u"large"_s << 2;
    }
    void gridFromThePrompt()
    {
        QFETCH(QString, size);
        QFETCH(int, rows);
        RichMenuGroup g = groupOf(1, 0);
        g.pages[0] = RichMenu(u"主選單"_s, size);
        show(g);
        QWidget *prompt = view->workArea()->canvasSection()->emptyPrompt();
        QVERIFY(prompt->isVisible());
        auto *grid = prompt->findChild<QPushButton *>(u"rmPromptGrid"_s);
        click(grid);
        auto *dialog = view->findChild<RichMenuGridDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->rowsStepper()->value(), rows);
        QCOMPARE(dialog->columnsStepper()->value(), 3);
        click(shownButtonIn(dialog, u"套用"_s));
        QCOMPARE(state->cur()->areas.size(), rows * 3);
        QCOMPARE(state->cur()->areas.last().y + state->cur()->areas.last().h, richMenuHeight(size));
        QCOMPARE(state->history().undoStack().size(), 1);
        QVERIFY(prompt->isHidden());
    }

    // The header's title and the choice of panel by the valid selection.
    void panelChoice()
    {
        show(groupOf(1, 3));
        state->setSelection({7});
        QVERIFY(pagePanel());
        QCOMPARE(work()->panelHeader()->title()->text(), u"第 1 頁設定"_s);
        QVERIFY(!work()->panelHeader()->backButton()->isVisible());

        state->setSelection({1});
        QCOMPARE(work()->panelHeader()->title()->text(), u"區塊 2"_s);
        QVERIFY(work()->panelHeader()->deleteButton()->isVisible());
        RichMenuAreaEditor *editor = work()->propsPanel()->areaEditor();
        QVERIFY(editor);
        QCOMPARE(work()->propsPanel()->areaEditorIdentity(), u"area-"_s + state->cur()->localKey + u"-1"_s);
        QCOMPARE(editor->input().areaIndex, 1);
        QCOMPARE(editor->input().pageHeight, 1686);
        // An edit elsewhere reaches the same editor with its new input.
        QList<RichMenuArea> areas = state->cur()->areas;
        areas[1].action.label = u"預約"_s;
        state->commitAreas(areas, u"名稱"_s);
        QCOMPARE(work()->propsPanel()->areaEditor(), editor);
        QCOMPARE(editor->input().area.action.label, u"預約"_s);

        state->setSelection({0, 2});
        QCOMPARE(work()->panelHeader()->title()->text(), u"已選取 2 個區塊"_s);
        QVERIFY(!work()->panelHeader()->deleteButton()->isVisible());
        QVERIFY(view->multiPanel());
        click(work()->panelHeader()->backButton());
        QVERIFY(state->selection().isEmpty());
    }

    // "新增" is enabled below 20 areas; the counter and the section caption follow the count.
    void addButtonByCount_data()
    {
        QTest::addColumn<int>("areas");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("19") << 19 << true;
        QTest::newRow("20") << 20 << false;
    }
    void addButtonByCount()
    {
        QFETCH(int, areas);
        QFETCH(bool, enabled);
        show(groupOf(1, areas));
        QCOMPARE(pagePanel()->addButton()->isEnabled(), enabled);
        QCOMPARE(pagePanel()->areasLabel()->caption(), u"按鈕區塊\u3000%1／20"_s.arg(areas));
        QCOMPARE(pagePanel()->areaList()->rows().size(), areas);
        QCOMPARE(view->workArea()->canvasSection()->counter()->text(), u"%1／20 個區塊"_s.arg(areas));
        if (enabled) {
            click(pagePanel()->addButton());
            QCOMPARE(state->cur()->areas.size(), areas + 1);
        }
    }

    // The counter of the canvas section while areas are selected.
    void selectionCounter()
    {
        show(groupOf(1, 7));
        state->setSelection({2, 5});
        QCOMPARE(view->workArea()->canvasSection()->counter()->text(), u"已選 2／7 個區塊"_s);
    }

    // The warning about a page no other page switches to: never on the first page nor in a
    // one-page group.
    void unreachableWarning_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("warns");
        QTest::newRow("one page") << 1 << 0 << false << false;
        QTest::newRow("first page") << 2 << 0 << false << false;
        QTest::newRow("second, unlinked") << 2 << 1 << false << true;
        QTest::newRow("second, linked") << 2 << 1 << true << false;
    }
    void unreachableWarning()
    {
        QFETCH(int, pages);
        QFETCH(int, shown);
        QFETCH(bool, linked);
        QFETCH(bool, warns);
        RichMenuGroup g = groupOf(pages, 1);
        if (linked)
            g.pages[0].areas[0].action = switchTo(1);
        show(g);
        state->selectPage(shown);
        QCOMPARE(!pagePanel()->unreachableWarning()->isHidden(), warns);
    }

    // Typing goes into the working copy with the cursor kept; the counter counts code points and
    // the validation's message shows under the field; nothing is cut.
    void fieldsCountersAndErrors()
    {
        show(groupOf(1, 1));
        QLineEdit *name = pagePanel()->pageNameField()->field();
        QCOMPARE(name->text(), u"第 1 頁"_s);
        name->setFocus();
        name->selectAll();
        QString longName;
        for (int i = 0; i < 31; ++i)
            longName += QString::fromUcs4(U"😀", 1);
        typeText(name, longName);
        QCOMPARE(state->cur()->pageName, longName);
        QCOMPARE(name->cursorPosition(), longName.size());
        QCOMPARE(pagePanel()->pageNameField()->counterText(), u"31 / 30"_s);
        QCOMPARE(pagePanel()->pageNameField()->errorText(), u"分頁名稱最多 30 字"_s);
        QCOMPARE(pagePanel()->chatBarField()->counterText(), u"2 / 14"_s);

        QLineEdit *group = pagePanel()->nameField()->field();
        group->selectAll();
        typeText(group, u"夏季"_s);
        QCOMPARE(state->group()->name, u"夏季"_s);
        QCOMPARE(pagePanel()->sizeLine()->text(), u"大版 2500×1686・建立後不能更改"_s);
    }

    // A locked group: read-only fields, the rename button, no "新增" and no picture button.
    void lockedPagePanel()
    {
        RichMenuGroup g = groupOf(1, 1);
        g.status = u"archived"_s;
        show(g);
        QVERIFY(pagePanel()->nameField()->field()->isReadOnly());
        QVERIFY(pagePanel()->pageNameField()->field()->isReadOnly());
        QVERIFY(pagePanel()->renameButton() && pagePanel()->renameButton()->isVisible());
        QVERIFY(!pagePanel()->addButton());
        QVERIFY(!pagePanel()->imageRow()->button());
        QVERIFY(!view->toolbar()->isVisible());
        QVERIFY(!view->workArea()->canvasSection()->emptyPrompt()->isVisible());
        QCOMPARE(view->lockText()->text(), u"這個選單已發布過（已封存），內容不可修改。需要調整請複製成新草稿。"_s);
    }

    // A page never stored: "尚未上傳" with "上傳"; after a pick "已選擇，儲存時上傳" with "更換".
    void imageRowOfANewPage()
    {
        show(groupOf(1, 0));
        RmImageRow *row = pagePanel()->imageRow();
        QCOMPARE(row->statusText(), u"尚未上傳"_s);
        QCOMPARE(row->button()->text(), u"上傳"_s);
        QVERIFY(!row->showsPresent());
        QVERIFY(pagePanel()->emptyHint()->isVisible());
        QVERIFY(view->workArea()->canvasSection()->emptyPrompt()->isVisible());
        PickedRichMenuImage picked;
        picked.bytes = pngBytes(25, 17);
        picked.header = {u"image/png"_s, 2500, 1686};
        prompts->pictures.push_back(picked);
        click(row->button());
        QVERIFY(waitUntil([this] { return state->pending().contains(state->cur()->localKey); }));
        row = pagePanel()->imageRow();
        QCOMPARE(row->statusText(), u"已選擇，儲存時上傳"_s);
        QCOMPARE(row->button()->text(), u"更換"_s);
        QVERIFY(row->showsPresent());
    }

    // One warning and no error: the warning colour and icon; with an error as well only the
    // error's.
    void areaRowMarks()
    {
        RichMenuGroup g = groupOf(1, 0);
        // Areas 1 and 2 overlap (a warning each); area 1 also has no label (an error).
        g.pages[0].areas = {messageAreaAt(0, 0, 600, 600, {}), messageAreaAt(300, 300, 600, 600, u"地址"_s), messageAreaAt(1500, 0, 500, 500)};
        for (bool dark : {false, true}) {
            theme->setDark(dark, false);
            show(g);
            const QList<RmAreaRow *> rows = pagePanel()->areaList()->rows();
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows.at(0)->mark(), RmAreaMark::error);
            QCOMPARE(rows.at(0)->badge()->color(), currentScheme().error);
            QVERIFY(rows.at(0)->findChild<QLabel *>(u"rmAreaError"_s));
            QVERIFY(!rows.at(0)->findChild<QLabel *>(u"rmAreaWarning"_s));
            QCOMPARE(rows.at(0)->title(), u"未命名"_s);
            QCOMPARE(rows.at(1)->mark(), RmAreaMark::warning);
            QCOMPARE(rows.at(1)->badge()->color(), currentTokens().warning);
            QVERIFY(rows.at(1)->findChild<QLabel *>(u"rmAreaWarning"_s));
            QVERIFY(!rows.at(1)->findChild<QLabel *>(u"rmAreaError"_s));
            QCOMPARE(rows.at(2)->mark(), RmAreaMark::none);
            QCOMPARE(rows.at(2)->badge()->color(), currentTokens().groupColor(u"line"_s).solid);
        }
        theme->setDark(false, false);
    }

    // The current page's tab does nothing: its row says so.
    void noopSummary()
    {
        RichMenuGroup g = groupOf(1, 2);
        RichMenuAction noop;
        noop.label = u"本頁"_s;
        noop.data = u"action=noop"_s;
        g.pages[0].areas[0].action = noop;
        show(g);
        QCOMPARE(pagePanel()->areaList()->rows().at(0)->summary(), u"目前分頁標籤（不動作）"_s);
        QCOMPARE(pagePanel()->areaList()->rows().at(1)->summary(),
                 g.pages[0].areas[1].action.summaryWith(state->group()->pageNames()));
    }

    // Shift-click on a selected row takes it out; a plain click on a row of a multi-selection
    // selects it alone; Shift-click on another adds it.
    void rowClicks()
    {
        state->open(groupOf(1, 3));
        state->setSelection({0, 1});
        RmAreaList list(state.get(), {0, 1, 2}, {});
        list.resize(320, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.rows().at(0)->hoverRow()->isSelected());
        QVERIFY(!list.rows().at(2)->hoverRow()->isSelected());
        click(list.rows().at(0)->hoverRow(), Qt::ShiftModifier);
        QCOMPARE(state->selection(), QList<int>({1}));
        click(list.rows().at(2)->hoverRow(), Qt::ShiftModifier);
        QCOMPARE(state->selection(), QList<int>({1, 2}));
        click(list.rows().at(1)->hoverRow());
        QCOMPARE(state->selection(), QList<int>({1}));
    }
};

QTEST_MAIN(TestRichMenuPropsPanel)
#include "tst_richmenu_props_panel.moc"

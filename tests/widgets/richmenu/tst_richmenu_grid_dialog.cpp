// The grid generator as the page opens it: its start by page size and selection, the counts, the
// ratio and pixel sizes with their problems, the scopes, and what "套用" does to the page.
#include "layout_check.h"
#include "models/key_caps.h"
#include "models/richmenu/rich_menu_state.h"
#include "rich_menu_samples.h"
#include "scripted_rich_menu_prompts.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/richmenu/richmenu_grid_dialog.h"
#include "widget_probe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

using Areas = QList<RichMenuArea>;

// `count` areas side by side, 400 × 600 each, 500 apart, labelled 舊 1, 舊 2, …
Areas areasOf(int count)
{
    // Area i starts at i × 500, so index 3 covers 1500 to 1900. Equal calls give equal lists,
    // which lets the tests build the expected areas afresh.
    Areas areas;
    for (int i = 0; i < count; ++i)
        areas.append(messageAreaAt(i * 500, 0, 400, 600, u"舊 %1"_s.arg(i + 1)));
    return areas;
}

RichMenuGroup groupWith(const Areas &areas, const QString &status = u"draft"_s)
{
    RichMenuGroup g;
    g.name = u"春季選單"_s;
    g.status = status;
    RichMenu page(u"主選單"_s, u"large"_s);
    page.areas = areas;
    g.pages = {page};
    return g;
}

// Scrolls the dialog's body to `w` when needed and clicks it where the user can reach it.
void click(QWidget *w)
{
    // A failed QVERIFY leaves this helper, not the test that called it, so the caller's next
    // comparison still runs, on a dialog that was not clicked.
    QVERIFY(w && w->isVisible() && w->isEnabled());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(w);
            break;
        }
    }
    const QPoint at = w->rect().center();
    // QTest::mouseClick hands the event straight to the widget, even when something covers it.
    // Asking the window for the child at that point first proves that a real pointer would land on
    // the widget or on one of its children.
    QWidget *hit = w->window()->childAt(w->mapTo(w->window(), at));
    QVERIFY(hit == w || w->isAncestorOf(hit));
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

// "(w×h)" of each new cell.
QString cellSizes(const RmGridOutcome &out)
{
    // The sizes follow newIndices and leave out the untouched areas. Without a result the text is
    // empty, so a comparison with expected sizes also catches an outcome that failed.
    QStringList parts;
    if (out.result)
        for (int i : out.result->newIndices)
            parts << u"%1×%2"_s.arg(out.result->areas.at(i).w).arg(out.result->areas.at(i).h);
    return parts.join(u' ');
}

} // namespace

// The cases up to answers() open the dialog alone and read its widgets, its outcome and its
// signal; the last two go through openRichMenuGrid() with a real RichMenuState and look at the
// page instead.
class TestRichMenuGridDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    std::unique_ptr<QWidget> window;

    // Gives null when the dialog is not exposed in time. QVERIFY expands to a bare return and
    // cannot stand in a function with a result, so the callers check the pointer themselves.
    RichMenuGridDialog *open(const QString &size, const Areas &areas, std::optional<int> selected)
    {
        RichMenuGridDialog *dialog = showRichMenuGridDialog(window.get(), size, areas, selected);
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        return dialog;
    }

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
        window = std::make_unique<QWidget>();
        window->resize(1100, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    // The start by page size and selection: the counts, the scope offered and chosen, the
    // keep-actions caption, the status line and the cells.
    void start_data()
    {
        // The expected cells show how a length that does not divide evenly is shared out: a width
        // of 2500 over 3 columns gives 834, 833 and 833, the spare pixel going to the first
        // column. The large height of 1686 halves to 843.
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("areas");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inside");  // the inside option is offered and chosen
        QTest::addColumn<QString>("keep"); // the caption, empty while hidden
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("cells");

        const QString replaceKeep = u"沿用原本按鈕的動作（依由上而下、由左而右的順序）"_s;
        QTest::newRow("small, empty") << "small" << 0 << -1 << 1 << false << "" << "將產生 3 個區塊（每格間距 0）"
                                      << "834×843 833×843 833×843";
        QTest::newRow("large, nothing selected")
            << "large" << 2 << -1 << 2 << false << replaceKeep << "將產生 6 個區塊（每格間距 0）"
            << "834×843 833×843 833×843 834×843 833×843 833×843";
        // Index 1 is the area at x 500, 400 × 600, so the grid fills that box: 400 over 3 columns
        // is 134, 133 and 133, and 600 over 2 rows is 300. The selected area gives way to 6 cells
        // beside the 1 other area, hence 7 in all.
        QTest::newRow("one selected") << "large" << 2 << 1 << 2 << true << "第一格沿用原本區塊的動作"
                                      << "將產生 6 個區塊（每格間距 0），完成後共 7 個"
                                      << "134×300 133×300 133×300 134×300 133×300 133×300";
        // Two areas have the indices 0 and 1, so 2 points at nothing and the dialog starts as if
        // no area were selected.
        QTest::newRow("a selected index past the areas")
            << "large" << 2 << 2 << 2 << false << replaceKeep << "將產生 6 個區塊（每格間距 0）"
            << "834×843 833×843 833×843 834×843 833×843 833×843";
    }
    void start()
    {
        QFETCH(QString, size);
        QFETCH(int, areas);
        QFETCH(int, selected);
        QFETCH(int, rows);
        QFETCH(bool, inside);
        QFETCH(QString, keep);
        QFETCH(QString, status);
        QFETCH(QString, cells);
        RichMenuGridDialog *dialog =
            open(size, areasOf(areas), selected < 0 ? std::nullopt : std::optional<int>(selected));
        QVERIFY(dialog);
        QCOMPARE(dialog->rowsStepper()->value(), rows);
        QCOMPARE(dialog->columnsStepper()->value(), 3);
        QCOMPARE(dialog->modeSwitch()->currentIndex(), 0);
        // insideOption() is null when the scope is not offered, so the next line may only touch it
        // in the rows that expect it.
        QCOMPARE(dialog->insideOption() != nullptr, inside);
        QCOMPARE((inside ? dialog->insideOption() : dialog->replaceOption())->isChecked(), true);
        QCOMPARE(dialog->keepActionsBox()->isVisible(), !keep.isEmpty());
        if (!keep.isEmpty()) {
            QCOMPARE(dialog->keepActionsBox()->text(), keep);
            QVERIFY(dialog->keepActionsBox()->isChecked());
        }
        QCOMPARE(dialog->status()->text(), status);
        QCOMPARE(cellSizes(dialog->outcome()), cells);
        QVERIFY(!dialog->rowSection().fieldsBox->isVisible());
        QVERIFY(dialog->applyButton()->isEnabled());
        QVERIFY(checkLayout(dialog, u"grid-"_s + QString::fromLatin1(QTest::currentDataTag())));
    }

    // The steppers stop at 1 and 6; the count shows in the status line.
    void steppers()
    {
        RichMenuGridDialog *dialog = open(u"large"_s, {}, std::nullopt);
        QVERIFY(dialog);
        // A large page starts at 3 columns, so three clicks reach 6, and with the 2 starting rows
        // that makes 12 cells. click() demands an enabled button, which also proves that plus
        // works up to the limit.
        RmGridStepper *columns = dialog->columnsStepper();
        for (int i = 0; i < 3; ++i)
            click(columns->plusButton());
        QCOMPARE(columns->value(), 6);
        QVERIFY(!columns->plusButton()->isEnabled());
        QCOMPARE(dialog->status()->text(), u"將產生 12 個區塊（每格間距 0）"_s);
        RmGridStepper *rows = dialog->rowsStepper();
        click(rows->minusButton());
        QCOMPARE(rows->value(), 1);
        QVERIFY(!rows->minusButton()->isEnabled());
        QCOMPARE(dialog->outcome().cellCount(), 6);
    }

    // Custom row heights: ratios, then pixels with automatic rows, a sum too large (the error
    // disables "套用"), and texts that are kept while their fields are away.
    void customRows()
    {
        RichMenuGridDialog *dialog = open(u"large"_s, {}, std::nullopt);
        QVERIFY(dialog);
        const RichMenuGridDialog::TrackSection &rows = dialog->rowSection();
        QCOMPARE(rows.hint->text(), u"（比例，空白＝1）"_s);
        click(rows.box);
        QVERIFY(rows.fieldsBox->isVisible());
        QVERIFY(rows.cells[1]->isVisible());
        QVERIFY(!rows.cells[2]->isVisible());
        QCOMPARE(rows.fields[0]->placeholderText(), u"1"_s);
        QVERIFY(!rows.suffixes[0]->isVisible());
        QCOMPARE(rows.fields[0]->width(), 84);

        QTest::keyClicks(rows.fields[0], u"2"_s);
        // The blank second row counts as 1, so the ratio is 2 to 1 and the first row gets 1686 × 2
        // / 3 = 1124.
        QCOMPARE(cellSizes(dialog->outcome()).section(u' ', 0, 0), u"834×1124"_s);
        QTest::keyClicks(rows.fields[1], u"x"_s);
        QCOMPARE(dialog->status()->text(), u"第 2 列的比例請輸入正數"_s);
        QVERIFY(!dialog->applyButton()->isEnabled());
        QTest::keyClick(rows.fields[1], Qt::Key_Backspace);

        click(dialog->modeSwitch()->segment(1));
        QCOMPARE(rows.hint->text(), u"（總共 1686 px，空白＝自動）"_s);
        QCOMPARE(rows.fields[2]->placeholderText(), u"自動"_s);
        QVERIFY(rows.suffixes[0]->isVisible());
        click(dialog->rowsStepper()->plusButton());
        rows.fields[0]->selectAll();
        QTest::keyClicks(rows.fields[0], u"300px"_s);
        // The px behind the number is accepted. The fixed row takes 300 of 1686, and the other
        // 1386 are split between the two automatic rows, 693 each.
        QCOMPARE(cellSizes(dialog->outcome()).split(u' ').mid(0, 9).join(u' '),
                 u"834×300 833×300 833×300 834×693 833×693 833×693 834×693 833×693 833×693"_s);

        rows.fields[0]->selectAll();
        QTest::keyClicks(rows.fields[0], u"1650"_s);
        // 1686 - 1650 leaves 36 px, too little for two automatic rows and, as the last message in
        // this test shows, for a single one too.
        QCOMPARE(dialog->status()->text(), u"像素總和 1650 太大，剩下的空間不夠分給 2 個自動列（總寬高 1686）"_s);
        QVERIFY(!dialog->applyButton()->isEnabled());
        QVERIFY(dialog->preview()->isVisible());

        // Unticked, the texts no longer count; ticked again, they are back.
        click(rows.box);
        QVERIFY(dialog->applyButton()->isEnabled());
        // Back to 2 rows while the box is off, so the message that returns with the tick has to
        // count 1 automatic row instead of 2.
        click(dialog->rowsStepper()->minusButton());
        click(rows.box);
        QCOMPARE(rows.fields[0]->text(), u"1650"_s);
        QCOMPARE(dialog->status()->text(), u"像素總和 1650 太大，剩下的空間不夠分給 1 個自動列（總寬高 1686）"_s);
        QVERIFY(checkLayout(dialog, u"grid-error"_s));
    }

    // The scope by radio: adding after the areas hides the keep box and counts the total; 22
    // areas are refused.
    void scopes()
    {
        // With index 3 selected the dialog starts on the inside scope with 2 × 3 cells. Added
        // after the 18 areas, these make 24.
        RichMenuGridDialog *dialog = open(u"large"_s, areasOf(18), 3);
        QVERIFY(dialog);
        click(dialog->addOption());
        QVERIFY(!dialog->keepActionsBox()->isVisible());
        QCOMPARE(dialog->status()->text(), u"會有 24 個區塊，超過 LINE 上限 20 個，請減少列數或欄數"_s);
        click(dialog->rowsStepper()->minusButton());
        click(dialog->columnsStepper()->minusButton());
        // 1 row of 2 columns adds 2 to 18: exactly 20 is still allowed.
        QCOMPARE(dialog->status()->text(), u"將產生 2 個區塊（每格間距 0），完成後共 20 個"_s);
        QVERIFY(dialog->applyButton()->isEnabled());
        click(dialog->insideOption());
        // Inside, the selected area itself goes away: 18 - 1 + 2 = 19.
        QCOMPARE(dialog->status()->text(), u"將產生 2 個區塊（每格間距 0），完成後共 19 個"_s);
        // The box holds edges, not a size: left 1500, top 0, right 1900 and bottom 600 for an area
        // at x 1500 that is 400 wide.
        QCOMPARE(dialog->outcome().bounds, (RmBox{1500, 0, 1900, 600}));
    }

    // "套用" answers the page's new areas; "取消" answers none.
    void answers()
    {
        RichMenuGridDialog *dialog = open(u"small"_s, areasOf(1), std::nullopt);
        QVERIFY(dialog);
        QSignalSpy spy(dialog, &RichMenuGridDialog::answered);
        click(dialog->applyButton());
        QCOMPARE(spy.size(), 1);
        const auto result = spy.at(0).at(0).value<std::optional<RichMenuGridResult>>();
        QVERIFY(result);
        // The page's one area is replaced by 1 × 3 cells, so all the indices are new, and the
        // first cell has taken over the old action.
        QCOMPARE(result->newIndices, QList<int>({0, 1, 2}));
        QCOMPARE(result->areas.at(0).action.label, u"舊 1"_s);

        dialog = open(u"small"_s, areasOf(1), std::nullopt);
        QVERIFY(dialog);
        QSignalSpy cancelled(dialog, &RichMenuGridDialog::answered);
        click(shownButton(dialog, u"取消"_s));
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(!cancelled.at(0).at(0).value<std::optional<RichMenuGridResult>>());
    }

    // Through the page: the selected area's inside, one undo step that selects the cells, the
    // notice; an undo brings the old areas back.
    void appliedToThePage()
    {
        // Declared before the state, which is given a pointer to it, so that it is destroyed after
        // the state.
        ScriptedPrompts prompts;
        RichMenuState state(nullptr, nullptr, &prompts);
        state.open(groupWith(areasOf(3)));
        state.setSelection({1});
        RichMenuGridDialog *dialog = openRichMenuGrid(window.get(), &state);
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->insideOption()->isChecked());
        click(dialog->applyButton());
        const Areas after = state.cur()->areas;
        // 3 areas minus the selected one plus 6 cells. The two left over keep their order at the
        // front and the cells follow from index 2, the first of them with the old action.
        QCOMPARE(after.size(), 8);
        QCOMPARE(after.mid(0, 2), (Areas{areasOf(3).at(0), areasOf(3).at(2)}));
        QCOMPARE(after.at(2).action.label, u"舊 2"_s);
        QCOMPARE(after.at(3).action.label, u"按鈕 3"_s);
        QCOMPARE(state.selection(), QList<int>({2, 3, 4, 5, 6, 7}));
        QCOMPARE(state.history().undoStack().size(), 1);
        QCOMPARE(state.history().undoLabel(), u"格線產生器"_s);
        QCOMPARE(prompts.notices.last().message, u"已產生 6 個區塊，可按 %1 復原"_s.arg(shortcutComboText(u"Z"_s)));
        QVERIFY(!prompts.notices.last().error && !prompts.notices.last().undo);
        state.undo();
        QCOMPARE(state.cur()->areas, areasOf(3));

        // Two selected: the whole page.
        state.setSelection({0, 1});
        dialog = openRichMenuGrid(window.get(), &state);
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        QVERIFY(!dialog->insideOption());
        QVERIFY(dialog->replaceOption()->isChecked());
        click(shownButton(dialog, u"取消"_s));
        QCOMPARE(state.cur()->areas, areasOf(3));

        // A locked group opens nothing.
        state.open(groupWith(areasOf(3), u"published"_s));
        QVERIFY(!openRichMenuGrid(window.get(), &state));
    }

    // The page's view is gone before "套用": nothing changes.
    void viewGoneBeforeTheAnswer()
    {
        ScriptedPrompts prompts;
        RichMenuState state(nullptr, nullptr, &prompts);
        state.open(groupWith(areasOf(2)));
        // Plays the page's view: a child of the window, but not the window itself, so it can go
        // while the window and the dialog stay.
        auto *pageView = new QWidget(window.get());
        pageView->show();
        RichMenuGridDialog *dialog = openRichMenuGrid(pageView, &state);
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        // The dialog outlives the view it was opened from, so its button can still be clicked. The
        // answer must then leave the state, which is still alive, untouched and send no notice.
        delete pageView;
        click(dialog->applyButton());
        QCOMPARE(state.cur()->areas, areasOf(2));
        QVERIFY(!state.history().canUndo());
        QVERIFY(prompts.notices.isEmpty());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestRichMenuGridDialog)
#include "tst_richmenu_grid_dialog.moc"

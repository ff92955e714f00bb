// The dialogs of the rich-menu editor as a member meets them: the new-menu layout picker, the
// add-page dialog, the rename dialog and the test-user dialog (over the shop's inbox on 127.0.0.1).
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "models/richmenu/richmenu_templates.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/layout_check.h"
#include "widgets/richmenu/richmenu_areas_preview.h"
#include "widgets/richmenu/richmenu_dialogs.h"
#include "widgets/richmenu/richmenu_test_user_dialog.h"
#include "widgets/widget_probe.h"
#include "workspace_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A fixed date, not today's, goes to the layout picker, so the names it proposes can be compared
// exactly: March 7 becomes "3/7", with no leading zeros.
const QDate kMarch7(2026, 3, 7);
const QString kMap = u"https://maps.example.com/kojima"_s;

// Each emoji is one code point but two UTF-16 units, so emoji(30) has a QString size of 60. A
// limit that counted QString::size() would refuse it, and the 30 and 31 rows would no longer mark
// the border.
QString emoji(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QString::fromUcs4(U"😀", 1);
    return out;
}

// A template because the picker and the add-page dialog are separate types that both offer
// cards(). The titles keep the order of the cards, so comparing the list also checks the order.
template <typename Dialog>
QStringList cardTitles(Dialog *dialog)
{
    QStringList out;
    for (RichMenuTemplateCard *card : dialog->cards())
        out << card->title();
    return out;
}

// Returns null when no card has the title. addPageBlank() uses that to prove a card is not
// offered; elsewhere the result is used directly, so a wrong title there would be a null
// dereference unless it goes through tap().
template <typename Dialog>
RichMenuTemplateCard *cardTitled(Dialog *dialog, const QString &title)
{
    for (RichMenuTemplateCard *card : dialog->cards())
        if (card->title() == title)
            return card;
    return nullptr;
}

// Clicks a card the member can see.
void tap(QWidget *card)
{
    // A failed QVERIFY returns from this helper only, not from the test that called it. The
    // failure is recorded and the test goes on without the click.
    QVERIFY(card && card->isVisible());
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
}

// The page a member adds a page beside: small, stored, with a picture and its own chat-bar text.
RichMenu storedSmallPage()
{
    // The stored id 42, the picture flag and the chat-bar text are all set on purpose: a page made
    // from this one shows by them what was carried over and what was dropped.
    RichMenu page(u"主選單"_s, u"small"_s, 42);
    page.hasImage = true;
    page.chatBarText = u"看菜單"_s;
    RichMenuAction toPage;
    toPage.type = u"page"_s;
    toPage.label = u"更多"_s;
    toPage.page = 1;
    // Two halves side by side: 1250 + 1250 = 2500 wide, 843 high. The second one leads to page
    // index 1, so comparing the areas of a copy also covers a link between pages.
    page.areas = {RichMenuArea{0, 0, 1250, 843, StandardAction::byKey(u"book"_s)->toAction(QString())},
                  RichMenuArea{1250, 0, 1250, 843, toPage}};
    return page;
}

// A text the member sees in `root`.
bool shownText(QWidget *root, const QString &text)
{
    // findChildren() searches all descendants, not only direct children. isVisibleTo(root) leaves
    // the state of root's own window out of account, and the text has to match in full.
    for (KitText *label : root->findChildren<KitText *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return false;
}

// Counts the pixels that differ from the ground colour at all, so a faint antialiased edge counts
// too. QRect::bottom() and right() are the last row and column inside the rectangle, hence the <=:
// QRect(8, 8, 234, 70) covers x 8 to 241 and y 8 to 77.
int inkPixels(const QImage &image, const QRect &part, const QColor &ground)
{
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (image.pixelColor(x, y) != ground)
                ++n;
    return n;
}

} // namespace

// QObject has to stay the first base, as moc requires. The fixture is a private base; the
// test-user tests take cloud, api and the sign-in helpers from it.
class TestRichMenuDialogs : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

private Q_SLOTS:
    // Runs before each test function and again before each data row, so no row sees the window of
    // another. Waiting for exposure gives the dialogs a parent that is really on screen, which
    // focus and layout checks depend on.
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(1100, 820);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Runs after a failed test as well. The window goes first, so the widgets it owns are
    // destroyed before the workspace ends.
    void cleanup()
    {
        window.reset();
        endWorkspace();
    }

    // ---- The layout picker

    // Single pages first; "分頁選單" offers the tab-bar menus with their page count and the first
    // page drawn with its own tab current; a tap closes with that menu.
    void pickerModesAndTabChoice()
    {
        RichMenuGroupTemplateDialog *dialog = showRichMenuGroupTemplatePicker(window.get(), QString(), kMarch7);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(cardTitles(dialog), (QStringList{u"大版・6 格"_s, u"大版・4 格"_s, u"大版・1 + 2"_s, u"小版・3 格"_s,
                                                  u"小版・2 格"_s, u"空白"_s}));
        QCOMPARE(dialog->explanation(),
                 u"選一個版型開始，按鈕已預先放好「立即預約、我的預約、營業時間…」，之後都能再調整，也能再加分頁。"_s);
        QCOMPARE(dialog->cards().first()->subtitle(), u"2 列 × 3 欄，六個常用按鈕"_s);
        QCOMPARE(dialog->cards().last()->subtitle(), u"從頭自己畫區塊（可用格線產生器）"_s);
        // Single-page cards carry none of the tab-bar marks: no page count, no current page in the
        // preview. None is selected either, because a tap here answers at once instead of
        // choosing.
        for (RichMenuTemplateCard *card : dialog->cards()) {
            QVERIFY(!card->badge());
            QVERIFY(!card->isSelected());
            QVERIFY(!card->preview()->currentPage());
        }
        QCOMPARE(dialog->cards().at(3)->preview()->pageSize(), u"small"_s);
        QVERIFY(dialog->cards().last()->preview()->areas().isEmpty());
        // Three cards a row in its 700-wide column; two below 600.
        QVERIFY(dialog->grid()->width() >= 600);
        // The limit is exact: 599 gives two columns and 600 gives three. With gaps of 12, three
        // cards at 600 get (600 - 24) / 3 = 192 each, and two at 599 get 587 / 2 = 293 in integer
        // division.
        QCOMPARE(dialog->grid()->columns(), 3);
        QCOMPARE(dialog->grid()->columnsFor(599), 2);
        QCOMPARE(dialog->grid()->columnsFor(600), 3);
        QCOMPARE(dialog->grid()->cardWidthFor(600), (600 - 2 * 12) / 3);
        QCOMPARE(dialog->grid()->cardWidthFor(599), (599 - 12) / 2);
        QVERIFY(checkLayout(dialog, u"rich-menu-template-picker"_s));

        QTest::mouseClick(dialog->modeSwitch()->segment(1), Qt::LeftButton);
        QVERIFY(dialog->isTabMode());
        QCOMPARE(dialog->explanation(),
                 u"上方是分頁列，顧客點分頁標籤就會切換到另一頁選單（最多 10 頁）。每頁需要各自的背景圖。"_s);
        QCOMPARE(cardTitles(dialog), (QStringList{u"大版・2 分頁"_s, u"大版・3 分頁"_s, u"小版・2 分頁"_s,
                                                  u"小版・3 分頁"_s, u"空白"_s}));
        // A card without a badge is written as "-", so one list comparison covers both the page
        // counts and the blank card that has none.
        QStringList badges;
        for (RichMenuTemplateCard *card : dialog->cards())
            badges << card->badge().value_or(u"-"_s);
        QCOMPARE(badges, (QStringList{u"2 頁"_s, u"3 頁"_s, u"2 頁"_s, u"3 頁"_s, u"-"_s}));
        // The second card is the three-tab layout, so areas 0 to 2 are its tabs and area 3 is the
        // first ordinary button. With page 0 current, only area 0 may have the currentTab role.
        RichMenuAreasPreview *first = dialog->cards().at(1)->preview();
        QCOMPARE(first->currentPage(), std::optional<int>(0));
        QCOMPARE(first->roleOf(0), RichMenuAreasPreview::Role::currentTab);
        QCOMPARE(first->roleOf(1), RichMenuAreasPreview::Role::otherTab);
        QCOMPARE(first->roleOf(2), RichMenuAreasPreview::Role::otherTab);
        QCOMPARE(first->roleOf(3), RichMenuAreasPreview::Role::other);
        QVERIFY(checkLayout(dialog, u"rich-menu-template-picker-tabs"_s));

        tap(cardTitled(dialog, u"大版・2 分頁"_s));
        QVERIFY(dialog->isAnswered());
        const std::optional<RichMenuGroupStart> start = dialog->answer();
        QVERIFY(start);
        QCOMPARE(start->name, u"大版分頁選單 3/7"_s);
        QCOMPARE(start->pages.size(), 2);
        QCOMPARE(start->pages.at(1).pageName, u"店家資訊"_s);
        QCOMPARE(start->pages.at(0).areas.size(), 6);
    }

    void pickerBlankLargeAndCancel()
    {
        // The map address gets a leading blank here. The uri expected from the six-cell layout
        // below is the bare kMap, so the picker has to trim the address before it builds the
        // actions.
        RichMenuGroupTemplateDialog *dialog = showRichMenuGroupTemplatePicker(window.get(), u" "_s + kMap, kMarch7);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        tap(cardTitled(dialog, u"空白"_s));
        std::optional<RichMenuGroupStart> start = dialog->answer();
        QVERIFY(start);
        QCOMPARE(start->name, u"自訂選單 3/7"_s);
        QCOMPARE(start->pages.size(), 1);
        QCOMPARE(start->pages.first().pageName, u"主選單"_s);
        QCOMPARE(start->pages.first().size, u"large"_s);
        QVERIFY(start->pages.first().areas.isEmpty());

        // Each call shows a new dialog, and the variable is simply pointed at it; the answer of
        // the earlier one was already copied into start.
        dialog = showRichMenuGroupTemplatePicker(window.get(), u" "_s + kMap, kMarch7);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        tap(cardTitled(dialog, u"大版・6 格"_s));
        start = dialog->answer();
        QVERIFY(start);
        QCOMPARE(start->name, u"大版選單 3/7"_s);
        QCOMPARE(start->pages.first().areas.at(3).action.uri, kMap);

        dialog = showRichMenuGroupTemplatePicker(window.get(), QString(), kMarch7);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QPointer<RichMenuGroupTemplateDialog> guard(dialog);
        QTest::mouseClick(shownButton(dialog, u"取消"_s), Qt::LeftButton);
        // isAnswered() tells a closed dialog from an open one, and an empty answer() then means
        // cancelled. The guard allows for a dialog that is deleted on closing, in which case there
        // is nothing left to ask.
        QVERIFY(!guard || (guard->isAnswered() && !guard->answer()));
    }

    // ---- The miniature

    // A small page sits in the lower part of the picture; an empty one shows only the drawing icon
    // there; the first area takes the primary container colour.
    void previewOfSmallAndEmptyPages()
    {
        const ColorScheme &s = currentScheme();
        RichMenuAreasPreview small(u"small"_s, RichMenuTemplate::byKey(u"small3"_s)->buildAreas(QString()));
        small.resize(250, small.heightForWidth(250));
        // The picture always has the proportions of a large page, 2500 × 1686. At 250 wide the
        // scale is 0.1, so 168.6 rounds up to 169. A small page is 843 high, which gives 84.3, and
        // starts 84.3 down.
        QCOMPARE(small.height(), 169);
        QCOMPARE(small.pageRect(), QRectF(0, 84.3, 250, 84.3));
        // Every side of an area is drawn 1.5 inside its cell. The first third is 83.3 wide, so it
        // starts at 0 + 1.5 and 84.3 + 1.5 = 85.8 and loses 3 in both width and height.
        QCOMPARE(small.areaRect(0), QRectF(1.5, 85.8, 83.3 - 3, 84.3 - 3));
        const QImage picture = small.grab().toImage();
        // The colour is read four pixels in from the corner, clear of the edge: (1.5, 85.8) rounds
        // to (2, 86), so the sample is at (6, 90).
        QCOMPARE(picture.pixelColor(small.areaRect(0).topLeft().toPoint() + QPoint(4, 4)), s.primaryContainer);
        QCOMPARE(picture.pixelColor(small.areaRect(1).topLeft().toPoint() + QPoint(4, 4)), s.secondaryContainer);
        // This rectangle ends at y = 77, above the page's top at 84.3. No ink there means the
        // upper half stays plain ground.
        QCOMPARE(inkPixels(picture, QRect(8, 8, 234, 70), s.surfaceContainer), 0);

        RichMenuAreasPreview large(u"large"_s, RichMenuTemplate::byKey(u"large1p2"_s)->buildAreas(QString()));
        large.resize(250, large.heightForWidth(250));
        QCOMPARE(large.pageRect().top(), 0.0);
        // The first area of this layout spans the full width: 250 - 3 = 247, and one row of 84.3
        // less the same 3.
        QCOMPARE(large.areaRect(0), QRectF(1.5, 1.5, 247, 84.3 - 3));

        RichMenuAreasPreview empty(u"small"_s, {});
        empty.resize(250, empty.heightForWidth(250));
        const QImage bare = empty.grab().toImage();
        QCOMPARE(inkPixels(bare, QRect(8, 8, 234, 70), s.surfaceContainer), 0);
        // Rows 90 to 159 lie inside the small page. The low threshold of 20 pixels asks only that
        // something is drawn, so the test does not depend on the icon's exact shape.
        QVERIFY(inkPixels(bare, QRect(8, 90, 234, 70), s.surfaceContainer) > 20);
    }

    // ---- Add page

    void addPageNames_data()
    {
        // An empty error marks a row whose name is accepted, and then the name column is what the
        // answer must hold. In refused rows the name is not looked at.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("name");
        QTest::newRow("30 emoji") << emoji(30) << u"30 / 30"_s << QString() << emoji(30);
        QTest::newRow("31 emoji") << emoji(31) << u"31 / 30"_s << u"分頁名稱最多 30 字"_s << QString();
        QTest::newRow("spaces only") << u"   "_s << u"3 / 30"_s << u"請填寫分頁名稱"_s << QString();
        // Two blanks, two characters and two blanks count as 6 while typing, yet the page is named
        // with the two characters only.
        QTest::newRow("trimmed") << u"  預約  "_s << u"6 / 30"_s << QString() << u"預約"_s;
    }
    // The name starts as the next page's number; the counter counts code points of what is typed,
    // the check the trimmed name; a refusal stays until the next keystroke.
    void addPageNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, counter);
        QFETCH(QString, error);
        QFETCH(QString, name);
        // The last argument is the number of pages already there, so 3 suggests page 4. That
        // suggestion is five code points long, its two blanks included, hence "5 / 30".
        RichMenuAddPageDialog *dialog = showRichMenuAddPageDialog(window.get(), storedSmallPage(), kMap, 3);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->nameField()->text(), u"第 4 頁"_s);
        QCOMPARE(dialog->counterText(), u"5 / 30"_s);
        // Focus arrives through the event loop, some time after the window is exposed, so it has
        // to be waited for and not just checked.
        QVERIFY(waitUntil([dialog] { return dialog->nameField()->hasFocus(); }));
        dialog->nameField()->selectAll();
        // The text arrives as an input method would commit it, in one piece. That replaces the
        // selected suggestion and can carry emoji, which single key presses cannot do well. The
        // field must not cut off text that is too long, as the next comparison shows.
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(dialog->nameField(), &commit);
        QCOMPARE(dialog->nameField()->text(), typed);
        QCOMPARE(dialog->counterText(), counter);
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        if (!error.isEmpty()) {
            QCOMPARE(dialog->errorText(), error);
            QVERIFY(dialog->isVisible() && !dialog->isAnswered());
            // One Backspace clears the message even where the text is still wrong: three blanks
            // become two, which would be refused again. The message depends on the edit, not on a
            // new check.
            QTest::keyClick(dialog->nameField(), Qt::Key_Backspace);
            QCOMPARE(dialog->errorText(), QString());
            dialog->reject();
            QVERIFY(!dialog->answer());
            return;
        }
        QVERIFY(dialog->isAnswered());
        QCOMPARE(dialog->answer()->pageName, name);
    }

    // A layout of one size, then the other size: back to "空白" with that size's layouts; the chosen
    // layout's page is what the dialog answers.
    void addPageSizeAndLayout()
    {
        RichMenu current(u"主選單"_s, u"large"_s, 7);
        RichMenuAddPageDialog *dialog = showRichMenuAddPageDialog(window.get(), current, kMap, 1);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->sizeControl()->currentIndex(), 0);
        QCOMPARE(cardTitles(dialog), (QStringList{u"空白"_s, u"複製目前這頁"_s, u"大版・6 格"_s, u"大版・4 格"_s,
                                                  u"大版・1 + 2"_s}));
        QCOMPARE(cardTitled(dialog, u"複製目前這頁"_s)->subtitle(), u"「主選單」的區塊與設定（不含背景圖）"_s);
        // Here the gap is 10 and the border is 520: below it two columns, and at 520 three cards
        // of (520 - 20) / 3 = 166 each.
        QCOMPARE(dialog->grid()->columns(), 3);
        QCOMPARE(dialog->grid()->columnsFor(519), 2);
        QCOMPARE(dialog->grid()->cardWidthFor(520), (520 - 20) / 3);
        QVERIFY(cardTitled(dialog, u"空白"_s)->isSelected());
        QVERIFY(checkLayout(dialog, u"rich-menu-add-page"_s));

        // Unlike in the layout picker, a tap only selects here and the dialog stays open. mode()
        // then holds the key of the chosen template.
        tap(cardTitled(dialog, u"大版・4 格"_s));
        QCOMPARE(dialog->mode(), u"large4"_s);
        QVERIFY(cardTitled(dialog, u"大版・4 格"_s)->isSelected());
        QVERIFY(!cardTitled(dialog, u"空白"_s)->isSelected());

        // The cards are looked up again after the switch, since the new size brings its own list.
        // The large layout chosen before is not in it, so the choice returns to "blank".
        QTest::mouseClick(dialog->sizeControl()->segment(1), Qt::LeftButton);
        QCOMPARE(dialog->pageSize(), u"small"_s);
        QCOMPARE(dialog->mode(), u"blank"_s);
        QCOMPARE(cardTitles(dialog), (QStringList{u"空白"_s, u"複製目前這頁"_s, u"小版・3 格"_s, u"小版・2 格"_s}));
        QVERIFY(cardTitled(dialog, u"空白"_s)->isSelected());
        QCOMPARE(cardTitled(dialog, u"空白"_s)->preview()->pageSize(), u"small"_s);

        tap(cardTitled(dialog, u"小版・3 格"_s));
        QTest::mouseClick(shownButton(dialog, u"新增"_s), Qt::LeftButton);
        const std::optional<RichMenu> page = dialog->answer();
        QVERIFY(page);
        QCOMPARE(page->pageName, u"第 2 頁"_s);
        QCOMPARE(page->size, u"small"_s);
        QCOMPARE(page->chatBarText, u"選單"_s);
        // The areas must equal what the template builds with the same map address, which proves
        // that the dialog passes kMap on. The missing id marks a page that is not stored yet.
        QCOMPARE(page->areas, RichMenuTemplate::byKey(u"small3"_s)->buildAreas(kMap));
        QVERIFY(!page->id);
    }

    // A copy keeps the current page's size (the size cannot change meanwhile), areas, actions and
    // chat-bar text, and is a new page without the picture.
    void addPageCopy()
    {
        const RichMenu current = storedSmallPage();
        RichMenuAddPageDialog *dialog = showRichMenuAddPageDialog(window.get(), current, kMap, 2);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->sizeControl()->currentIndex(), 1);
        tap(cardTitled(dialog, u"複製目前這頁"_s));
        QCOMPARE(dialog->mode(), u"copy"_s);
        // The control is locked but still shows the small size, because the copied areas only fit
        // a page of the size they were drawn for.
        QVERIFY(!dialog->sizeControl()->isEnabled());
        QCOMPARE(dialog->sizeControl()->currentIndex(), 1);
        QTest::mouseClick(shownButton(dialog, u"新增"_s), Qt::LeftButton);
        const std::optional<RichMenu> page = dialog->answer();
        QVERIFY(page);
        QCOMPARE(page->pageName, u"第 3 頁"_s);
        QCOMPARE(page->size, u"small"_s);
        QCOMPARE(page->areas, current.areas);
        QCOMPARE(page->chatBarText, u"看菜單"_s);
        QVERIFY(!page->id && !page->hasImage);
        // The copy needs a localKey of its own: its areas equal those of the current page, so the
        // contents cannot tell the two apart.
        QVERIFY(page->localKey != current.localKey);
    }

    void addPageBlank_data()
    {
        QTest::addColumn<bool>("withCurrent");
        QTest::addColumn<QString>("chatBar");
        QTest::addColumn<QString>("size");
        QTest::newRow("beside a page") << true << u"看菜單"_s << u"small"_s;
        // With no page to take them from, the dialog falls back to the standard chat-bar text and
        // the large size.
        QTest::newRow("first page") << false << u"選單"_s << u"large"_s;
    }
    // A blank page takes the current page's chat-bar text and size.
    void addPageBlank()
    {
        QFETCH(bool, withCurrent);
        QFETCH(QString, chatBar);
        QFETCH(QString, size);
        // One branch is spelled as an optional because a plain RichMenu and std::nullopt have no
        // common type for the conditional operator.
        const std::optional<RichMenu> current = withCurrent ? std::optional<RichMenu>(storedSmallPage()) : std::nullopt;
        RichMenuAddPageDialog *dialog = showRichMenuAddPageDialog(window.get(), current, QString(), 0);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The copy card exists only when there is a page to copy; cardTitled() returns null for
        // the missing one.
        QCOMPARE(cardTitled(dialog, u"複製目前這頁"_s) != nullptr, withCurrent);
        QCOMPARE(dialog->nameField()->text(), u"第 1 頁"_s);
        QTest::mouseClick(shownButton(dialog, u"新增"_s), Qt::LeftButton);
        const std::optional<RichMenu> page = dialog->answer();
        QVERIFY(page);
        QCOMPARE(page->chatBarText, chatBar);
        QCOMPARE(page->size, size);
        QVERIFY(page->areas.isEmpty());
    }

    // ---- Rename

    void rename_data()
    {
        // The two rows differ in their limit, 30 or 300, and in whether a helper text is shown. An
        // empty helper is turned into "none" before the dialog is opened.
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("helper");
        QTest::newRow("page") << 30 << u"重新命名分頁"_s << u"分頁名稱"_s
                              << u"只改分頁名稱；分頁標籤按鈕上的文字請在區塊設定修改"_s;
        QTest::newRow("group") << 300 << u"重新命名選單"_s << u"選單名稱"_s << QString();
    }
    // The old name is selected and may be kept; one code point over the maximum is refused, the
    // maximum itself accepted.
    void rename()
    {
        QFETCH(int, maximum);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, helper);
        const std::optional<QString> help = helper.isEmpty() ? std::nullopt : std::optional<QString>(helper);
        RichMenuRenameDialog *dialog = showRichMenuRenameDialog(window.get(), u"主選單"_s, label, title, help, maximum);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The old name is selected once the field has focus, so typing at once replaces it, while
        // Return alone keeps it and still counts as an answer.
        QVERIFY(waitUntil([dialog] { return dialog->field()->hasFocus(); }));
        QCOMPARE(dialog->field()->selectedText(), u"主選單"_s);
        QCOMPARE(dialog->counterText(), u"3 / %1"_s.arg(maximum));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(dialog->answer(), std::optional<QString>(u"主選單"_s));

        dialog = showRichMenuRenameDialog(window.get(), u"主選單"_s, label, title, help, maximum);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // setText() leaves the cursor at the end, so the Backspace further down removes one whole
        // emoji, both of its UTF-16 units. That leaves exactly the maximum, which the confirm
        // button then accepts.
        dialog->field()->setText(emoji(maximum + 1));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(dialog->errorText(), u"最多 %1 字"_s.arg(maximum));
        QVERIFY(!dialog->isAnswered());
        QTest::keyClick(dialog->field(), Qt::Key_Backspace);
        QCOMPARE(dialog->errorText(), QString());
        QTest::mouseClick(shownButton(dialog, u"確定"_s), Qt::LeftButton);
        QCOMPARE(dialog->answer(), std::optional<QString>(emoji(maximum)));
    }

    // ---- Test user

    // The recent customers follow the id field; a chosen one fills it; the accepted id is trimmed,
    // remembered, and starts the next question.
    void testUserRecentCustomers()
    {
        // The order matters: the cloud has to run before the inbox can be served on it, and the
        // conversations are there before the sign-in and the dialog that loads them.
        QVERIFY(startCloud());
        FakeInboxStore *inbox = FakeInboxStore::serve(*cloud);
        const QString lee = u"U0123456789abcdef0123456789abcdef"_s;
        const QString nameless = u"Ufedcba9876543210fedcba9876543210"_s;
        // Four conversations leave two entries. The one without a LINE id cannot be messaged and
        // is left out, the blank name gets a placeholder, and the older conversation of the same
        // id is dropped in favour of the newer name, which is trimmed.
        inbox->addConversation({{"line_user_id", lee.toStdString()}, {"display_name", " 李小姐 "}, {"last_message_at", 50}});
        inbox->addConversation({{"line_user_id", ""}, {"display_name", "沒有帳號"}, {"last_message_at", 40}});
        inbox->addConversation({{"line_user_id", nameless.toStdString()}, {"display_name", "  "}, {"last_message_at", 30}});
        inbox->addConversation({{"line_user_id", lee.toStdString()}, {"display_name", "李小姐的舊對話"}, {"last_message_at", 20}});
        signInTo(shopWorkspace());

        RichMenuTestUserDialog *dialog =
            showRichMenuTestUserDialog(window.get(), api.get(), u"解除測試帳號的選單"_s, u"解除"_s,
                                       u"移除這個帳號的個人選單，恢復顯示目前的預設選單。"_s);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(shownButton(dialog, u"解除"_s));
        // recent() has no value until the load has succeeded, so this waits for the reply and
        // tells "not loaded yet" from "loaded, but empty".
        QVERIFY(waitUntil([dialog] { return dialog->recent().has_value(); }));
        QVERIFY(dialog->progress()->isHidden());
        QComboBox *box = dialog->recentBox();
        QVERIFY(!box->isHidden());
        QVERIFY(shownText(dialog, u"從最近的顧客選擇"_s));
        QCOMPARE(box->count(), 2);
        // An entry shows the first nine characters of the id, U and eight more, after an
        // ideographic space. That keeps customers with equal names apart without showing all 33
        // characters.
        QCOMPARE(box->itemText(0), u"李小姐\u3000U01234567…"_s);
        QCOMPARE(box->itemText(1), u"（未命名顧客）\u3000Ufedcba98…"_s);
        QVERIFY(checkLayout(dialog, u"rich-menu-test-user-recent"_s));

        dialog->field()->clear();
        QCOMPARE(box->currentIndex(), -1);
        QTest::keyClicks(dialog->field(), u"U123"_s);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(dialog->errorText(), u"LINE User ID 是 U 開頭、共 33 碼的英數字"_s);
        // With nothing chosen, Down moves from index -1 to the first entry. Choosing it fills the
        // field, and that change also clears the refusal of "U123".
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(dialog->field()->text(), lee);
        QCOMPARE(dialog->errorText(), QString());
        QCOMPARE(box->currentIndex(), 0);
        // Away from a recent id: nothing chosen; back on another one (with blanks): that one.
        dialog->field()->setFocus();
        // Removing the last character leaves 32, which matches no customer, so the box must let go
        // of its choice rather than show one the field no longer holds.
        QTest::keyClick(dialog->field(), Qt::Key_Backspace);
        QCOMPARE(box->currentIndex(), -1);
        dialog->field()->setText(u" "_s + nameless + u" "_s);
        QCOMPARE(box->currentIndex(), 1);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(dialog->answer(), std::optional<QString>(nameless));

        dialog = showRichMenuTestUserDialog(window.get(), api.get());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->field()->text(), nameless);
        QVERIFY(shownButton(dialog, u"傳送"_s));
        QVERIFY(waitUntil([dialog] { return dialog->recent().has_value(); }));
        // The field is filled as soon as the dialog opens, but the customers arrive later. The
        // matching entry therefore has to be chosen when the load ends, not only when the text
        // changes.
        QCOMPARE(dialog->recentBox()->currentIndex(), 1);
        dialog->reject();
        QVERIFY(dialog->isAnswered() && !dialog->answer());
    }

    // A failed load says why and leaves the field to type in; a load that ends after the dialog
    // has gone changes nothing.
    void testUserLoadFailure()
    {
        QVERIFY(startCloud());
        cloud->script(u"GET /v1/conversations"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s));
        signInTo(shopWorkspace());
        RichMenuTestUserDialog *dialog = showRichMenuTestUserDialog(window.get(), api.get());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // A failed load is waited for by its message, which puts the server's own text after a
        // fixed beginning.
        QVERIFY(waitUntil([dialog] { return !dialog->recentErrorText().isEmpty(); }));
        QCOMPARE(dialog->recentErrorText(), u"無法載入最近的顧客：伺服器忙碌"_s);
        QVERIFY(dialog->recentBox()->isHidden());
        QVERIFY(dialog->progress()->isHidden());
        QVERIFY(dialog->field()->isEnabled());
        QVERIFY(checkLayout(dialog, u"rich-menu-test-user-failed"_s));
        dialog->reject();

        cloud->script(u"GET /v1/conversations"_s, FakeReply::ok({{"items", Json::array()}}).heldUntil(u"late"_s));
        dialog = showRichMenuTestUserDialog(window.get(), api.get());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The count covers both dialogs, so 2 means the second one's request has reached the
        // server. Only then does deleting the dialog leave a reply outstanding.
        QVERIFY(waitUntil([this] { return cloud->requestsFor(u"GET /v1/conversations"_s).size() == 2; }));
        QPointer<RichMenuTestUserDialog> gone(dialog);
        delete dialog;
        QVERIFY(!gone);
        cloud->release(u"late"_s);
        // The late reply went out before the next question asks.
        cloud->script(u"GET /v1/conversations"_s, FakeReply::ok({{"items", Json::array()}}));
        dialog = showRichMenuTestUserDialog(window.get(), api.get());
        // This wait runs the event loop, which gives the late reply its chance to arrive too; if
        // it still reached for the deleted dialog, that would show here. An empty list is a
        // successful load, yet the box stays hidden.
        QVERIFY(waitUntil([dialog] { return dialog->recent().has_value(); }));
        QVERIFY(dialog->recentBox()->isHidden());
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include must
// follow, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRichMenuDialogs)
#include "tst_richmenu_dialogs.moc"

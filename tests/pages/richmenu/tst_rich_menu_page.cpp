/*
 * Drives the rich-menu page with real clicks and key presses in a shown window while fakes on the
 * local cloud service answer its requests. Before each test init() starts the service and stores a
 * live group of two pages and a draft of three; openPage() then signs in and shows the page. The
 * page loads in the background, so the tests wait on its state before they compare widgets, the
 * working copy and what the fakes received. A scripted reply has to be in place before the action
 * that asks for it. cleanup() takes the window down before the workspace that the page was built
 * on.
 */
#include "core/worker_api.h"
#include "fake_rich_menus.h"
#include "fake_settings_service.h"
#include "pages/richmenu/rich_menu_page.h"
#include "test_images.h"
#include "test_util.h"
#include "widget_probe.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "theme/theme_manager.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_areas_preview.h"
#include "widgets/richmenu/richmenu_dialogs.h"
#include "widgets/richmenu/richmenu_group_picker.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_area_toolbar.h"
#include "widgets/richmenu/richmenu_editor.h"
#include "widgets/richmenu/richmenu_list_pane.h"
#include "widgets/richmenu/richmenu_props_panel.h"
#include "widgets/richmenu/richmenu_more_menu.h"
#include "widgets/richmenu/richmenu_page_tabs.h"
#include "widgets/richmenu/richmenu_image_dialog.h"
#include "widgets/richmenu/richmenu_publish_dialog.h"
#include "widgets/richmenu/richmenu_test_user_dialog.h"
#include "layout_check.h"
#include "widgets/common/file_panels.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;


namespace {

// Types `text` as an input method commits it (the way Chinese and emoji arrive).
void typeText(QWidget *w, const QString &text)
{
    // sendEvent() delivers at once and leaves ownership with the caller, so the event can live on
    // the stack and the widget has handled the text by the time this returns.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(w, &event);
}

// A shown label under `root` reads `text`.
bool showsText(QWidget *root, const QString &text)
{
    // The search goes through all descendants. isVisible() is false as soon as one ancestor is
    // hidden, so a label on a covered page of a stack does not count, and the text has to match in
    // full.
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->isVisible() && l->text() == text; });
}

// Decoding, cropping and compressing a full-size picture takes well under a second here and many
// seconds on a small shared machine running other tests beside it.
constexpr int kPictureWorkMs = 60000;

// A page of the large size, 2500 × 1686, with its areas side by side. Area i starts at x = 1250 *
// i, so the default two lie at 0 and 1250 and fill the width exactly; a third would start at 2500,
// past the right edge.
Json pageJson(const QString &name, int areas = 2)
{
    // Begins as an explicit array so that a page with no areas, as listPaneTiles() asks for, still
    // carries an empty list in "areas".
    Json list = Json::array();
    for (int i = 0; i < areas; ++i)
        list.push_back({{"x", 1250 * i}, {"y", 0}, {"w", 1250}, {"h", 1686},
                        {"action", {{"type", "postback"}, {"label", "預約"}, {"data", "action=book"}}}});
    return {{"page_name", name.toStdString()}, {"size", "large"}, {"areas", list}};
}

// A group as the service stores it, with pages named 第 1 頁, 第 2 頁 and so on. Only the relative
// size of `updatedAt` matters to the tests: listPaneTiles() expects the live group first although
// it has 100, then the draft with 300, then a group with 20.
Json group(const QString &name, const QString &status, qint64 updatedAt, int pages = 1)
{
    Json list = Json::array();
    for (int i = 0; i < pages; ++i)
        list.push_back(pageJson(QStringLiteral("第 %1 頁").arg(i + 1)));
    return {{"name", name.toStdString()}, {"status", status.toStdString()}, {"updated_at", updatedAt}, {"pages", list}};
}

} // namespace

// The rich-menu page over a window, against the shop's cloud service on 127.0.0.1.
class TestRichMenuPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeRichMenus *menus = nullptr;
    // Both fakes are handed out by serve() on the cloud service of the running test, so init()
    // fetches them anew each time.
    FakeSettingsService *settings = nullptr;
    std::unique_ptr<QWidget> window;
    // Owned by `window`, which becomes its parent when the layout takes it in. The pointer dangles
    // once the window goes, so whoever destroys either one sets it to null.
    RichMenuPage *page = nullptr;
    // The ids the fake service gave to the two groups of init(). They are used to build request
    // paths and to tell which group the page has open.
    qint64 live = 0;
    qint64 draft = 0;

    // Returns when the window is on screen, which is earlier than the groups' arrival; callers
    // wait for the state next. Groups added and replies scripted for the first load must be there
    // before this call.
    void openPage()
    {
        signInScoped(shopWorkspace());
        window = std::make_unique<QWidget>();
        // A test that needs a certain layout sets its own width afterwards: twoPanesByBodyWidth()
        // steps around the limit and listPaneTiles() widens the window to 1400 to get the list.
        window->resize(1200, 800);
        auto *layout = new QVBoxLayout(window.get());
        page = new RichMenuPage(ws.get());
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Looks the host up from the page, so it can be used only while the page lives.
    // undoSnackOutlivesThePage() therefore gets the host from the window.
    ToastHost *toasts() const { return ToastHost::of(page); }
    // Opens the editor header's "更多動作" and clicks the entry `name` (it must be enabled).
    void clickMoreAction(const char *name)
    {
        // The menu is fetched after the click, since the button holds one only while it is open.
        // An action is no widget and cannot be clicked itself: the click goes to the middle of its
        // rectangle in the menu, which is laid out once the menu is on screen.
        RmMenuButton *more = page->editor()->header()->moreButton();
        QTest::mouseClick(more, Qt::LeftButton);
        QMenu *menu = more->menu();
        QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
        auto *action = menu->findChild<QAction *>(name);
        QVERIFY(action && action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // Clicks the group picker and returns its menu once that is on screen, or null when there is
    // no menu or it does not appear in time. Callers check the result before they look for
    // entries.
    QMenu *openPicker()
    {
        QTest::mouseClick(page->picker(), Qt::LeftButton);
        QMenu *menu = page->picker()->menu();
        if (menu && !QTest::qWaitForWindowExposed(menu))
            return nullptr;
        return menu;
    }

private Q_SLOTS:
    // Runs before each test, and before each data row of statusLook(), so no test sees groups or
    // scripted replies left by another. The cloud service has to run before the fakes can be
    // attached to it.
    void init()
    {
        QVERIFY(startCloud());
        menus = FakeRichMenus::serve(*cloud);
        settings = FakeSettingsService::serve(*cloud);
        settings->document["shop"] = {{"name", "小島咖啡"}, {"map_url", "https://maps.example.com/?q=1"}};
        // The live group is given the older time on purpose: when it still comes first in the
        // lists and opens by itself, that is due to its being live and not to its date.
        live = menus->addGroup(group("主選單", "published", 100, 2));
        draft = menus->addGroup(group("夏日選單", "draft", 300, 3));
        // Which group is live is set apart from its status. Tests without a live group clear this
        // with nullopt, and the group's own status stays "published".
        menus->setDefaultGroup(live);
        // Only the first page of the live group gets a picture; 250 × 169 is a tenth of the page
        // size, rounded. The pages of the draft have none, so tests that publish or send it add
        // them first.
        menus->setImage(menus->pageIds(live).first(), pngBytes(250, 169));
        // A fixed time, because newGroupFromTheTemplate() expects the day 12/17 in the name of the
        // group it creates.
        clock.set(QDateTime(QDate(2026, 12, 17), QTime(3, 0), Qt::UTC));
    }

    // The order matters: the page holds a plain pointer to the workspace, so the window and the
    // page in it are destroyed while the workspace still exists. The window's destruction leaves
    // `page` dangling, hence the reset.
    void cleanup()
    {
        window.reset();
        page = nullptr;
        endWorkspace();
    }

    // Without the shop's scope the page makes no client of its own: it asks the service nothing.
    void nothingWithoutTheShopsScope()
    {
        // signInTo() where openPage() uses signInScoped(): the user is signed in but the shop's
        // scope is not set up. Requests made by the sign-in are cleared next, so the count at the
        // end covers the page alone.
        signInTo(shopWorkspace());
        cloud->clearRequests();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        page = new RichMenuPage(ws.get());
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Gives work that the page may have queued while being shown a chance to run, so that a
        // late request would still be counted.
        QCoreApplication::processEvents();
        QCOMPARE(cloud->requests().size(), 0);
    }

    // No group is chosen here: the page has to pick the live one by itself, although the draft was
    // changed more recently.
    void showsTheLiveGroupWithItsPicture()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        QCOMPARE(page->state()->group()->name, QStringLiteral("主選單"));
        QCOMPARE(page->editorPaneCurrent(), page->editor());
        // The picture comes with a request of its own, after the group's data, and so needs a
        // second wait.
        QVERIFY(waitUntil([this] { return !page->editor()->canvas()->picture().isNull(); }));
        QVERIFY(page->picker()->accessibleName() == QStringLiteral("主選單"));
        QVERIFY(!page->refreshButton()->isHidden());
        QVERIFY(!page->newButton()->isHidden());
        QCOMPARE(page->editor()->pageTabs()->tabs().size(), 2);
        QVERIFY(page->editor()->pageTabs()->tabs().first()->isCurrent());
    }

    // The picture of the shown page: "載入中…" while it downloads, "已上傳" once it is at hand.
    void pictureStateOfTheShownPage()
    {
        const qint64 first = menus->pageIds(live).first();
        // Scripted before the page opens, since the page asks for the picture as part of its first
        // load. The reply is held until release("picture"), which keeps the "載入中…" state in place
        // for as long as the checks need it.
        cloud->script(QStringLiteral("GET /v1/rich-menus/%1/image").arg(first), FakeReply::ok().heldUntil("picture"));
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        RmImageRow *row = page->editor()->workArea()->propsPanel()->pagePanel()->imageRow();
        QVERIFY(waitUntil([row] { return row->statusText() == QStringLiteral("載入中…"); }));
        QVERIFY(!row->button()); // the live group is locked
        cloud->release("picture");
        QVERIFY(waitUntil([this] { return page->state()->loadingImages().isEmpty(); }));
    }

    // The list beside the editor from a body 1180 wide, else the group picker in the header; a
    // row of the list opens its group.
    void twoPanesByBodyWidth()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        // One pixel on either side of the limit, and each twice, so that the change is tested in
        // both directions and not just from the starting width.
        for (int body : {1179, 1180, 1179, 1180}) {
            // What the window needs beyond the body, measured anew on each pass. If the body were
            // 1160 wide in a window of 1200, this would be 40, and a body of 1179 would need a
            // window of 1219.
            const int extra = window->width() - page->body()->width();
            window->resize(body + extra, 800);
            QVERIFY(waitUntil([&] { return page->body()->width() == body; }));
            const bool wide = body >= RichMenuPage::kTwoPanes;
            QCOMPARE(page->isNarrow(), !wide);
            QCOMPARE(page->listPane()->isVisible(), wide);
            QCOMPARE(page->picker()->isVisible(), !wide);
            // The title shows only beside the list; in the narrow layout the picker, which carries
            // the group's name, is there instead.
            QCOMPARE(page->editor()->header()->title()->isVisible(), wide);
        }
        QCOMPARE(page->listPane()->rows().size(), 2);
        QVERIFY(page->listPane()->rows().at(0)->isSelected());
        QTest::mouseClick(page->listPane()->rows().at(1), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->state()->group()->id == draft; }));
        // The rows are fetched again on each poll, so the check does not depend on a row object
        // surviving the change of group.
        QVERIFY(waitUntil([this] { return page->listPane()->rows().size() == 2 && page->listPane()->rows().at(1)->isSelected(); }));
        QVERIFY(checkLayout(window.get(), QStringLiteral("rich-menu-two-panes")));
    }

    // The live group: only "複製成新草稿" and "更多動作" with rename and the disabled delete, the lock
    // notice, no toolbar. A draft: its actions, "儲存草稿" only with something to save and never
    // while an operation runs.
    void headerByGroup()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        RmEditorHeader *header = page->editor()->header();
        QVERIFY(header->duplicateButton()->isVisible());
        // These four belong to drafts. After load(draft) below, the same header object is expected
        // to show the publish button, so it is looked up only once.
        for (QPushButton *b : {header->pictureButton(), header->testButton(), header->saveButton(), header->publishButton()})
            QVERIFY(!b->isVisible());
        QCOMPARE(header->statusBadge()->label(), QStringLiteral("使用中"));
        QVERIFY(!header->unsavedPill()->isVisible());
        QCOMPARE(page->editor()->lockText()->text(),
                 QStringLiteral("這是目前所有顧客看到的選單，內容不可修改（可改名）。要調整請複製成新草稿，測試後再發布。"));
        QVERIFY(!page->editor()->toolbar()->isVisible());
        QVERIFY(!page->editor()->workArea()->canvasSection()->emptyPrompt()->isVisible());
        QCOMPARE(page->editor()->workArea()->canvasSection()->hint()->text(), QStringLiteral("點選區塊可查看按鈕設定"));
        QTest::mouseClick(header->moreButton(), Qt::LeftButton);
        QMenu *menu = header->moreButton()->menu();
        QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
        // The whole list is compared, so an extra entry, such as the duplicate action that a draft
        // has in this menu, would fail the test too.
        QCOMPARE(menuTexts(menu), QStringList({QStringLiteral("重新命名選單…"), QStringLiteral("刪除（使用中的選單不可刪）")}));
        QVERIFY(!menuItem(menu, QStringLiteral("刪除（使用中的選單不可刪）"))->isEnabled());
        menu->close();

        // Opens the draft through the state and waits for the load to finish, without going
        // through the picker. Many tests below start this way because the group that opens by
        // itself is locked.
        await(page->state()->load(draft));
        QVERIFY(!page->editor()->lockNotice()->isVisible());
        QVERIFY(page->editor()->toolbar()->isVisible());
        QVERIFY(header->publishButton()->isVisible());
        QVERIFY(!header->saveButton()->isEnabled());
        QCOMPARE(header->subtitle()->text(), QStringLiteral("3 頁・大版 2500×1686"));
        RmPagePanel *panel = page->editor()->workArea()->propsPanel()->pagePanel();
        QVERIFY(panel);
        QLineEdit *name = panel->nameField()->field();
        name->setFocus();
        // Moves the cursor to the end and selects nothing. The committed "２" is therefore appended
        // and gives 夏日選單２; with a selection it would replace the old name.
        name->end(false);
        typeText(name, QStringLiteral("２"));
        // The name reaches the working copy as it is typed, with no step to confirm it. That makes
        // the group differ from the stored one, which enables saving and adds the note to the
        // subtitle.
        QCOMPARE(page->state()->group()->name, QStringLiteral("夏日選單２"));
        QVERIFY(header->saveButton()->isEnabled());
        QCOMPARE(header->subtitle()->text(), QStringLiteral("3 頁・大版 2500×1686・有未儲存的修改"));
        QCOMPARE(header->subtitle()->currentColor(), currentTokens().warning);

        // Holding back the answer to the save keeps the operation running while the disabled
        // buttons and the busy bar are checked. The last wait sees it end after the release, so
        // that cleanup() does not meet a save under way.
        cloud->script(QStringLiteral("PUT /v1/rich-menu-groups/%1").arg(draft), FakeReply::ok().heldUntil("save"));
        QTest::mouseClick(header->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->state()->busy().has_value(); }));
        QVERIFY(!header->saveButton()->isEnabled());
        QVERIFY(!header->moreButton()->isEnabled());
        QVERIFY(!page->refreshButton()->isEnabled());
        QVERIFY(!page->editor()->busyBar()->isHidden());
        cloud->release("save");
        QVERIFY(waitUntil([this] { return !page->state()->busy(); }));
    }

    // The scripted 500 is meant for the first request for the list alone. The retry then gets the
    // fake's ordinary answer, so the error view has to make way for the group.
    void theFirstLoadFailsThenRetries()
    {
        cloud->script("GET /v1/rich-menu-groups", FakeReply::error(500, "down", "服務暫停"));
        openPage();
        QVERIFY(waitUntil([this] { return page->currentBody() == page->errorView(); }));
        QCOMPARE(page->errorView()->message(), QStringLiteral("服務暫停"));
        QAbstractButton *retry = shownButton(page->errorView(), QStringLiteral("重試"));
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        QVERIFY(page->currentBody() != page->errorView());
    }

    // With both groups removed the default is cleared as well, or it would name a group that is
    // gone. An empty list is no error: the normal panes stay, and the empty view takes the
    // editor's place inside them.
    void noGroupsShowsTheEmptyState()
    {
        menus->removeGroup(live);
        menus->removeGroup(draft);
        menus->setDefaultGroup(std::nullopt);
        openPage();
        // There will be no group to wait for in this test, so the end of loading is the signal.
        QVERIFY(waitUntil([this] { return !page->state()->loading(); }));
        QCOMPARE(page->currentBody(), page->panesView());
        QCOMPARE(page->editorPaneCurrent(), page->emptyView());
        QVERIFY(showsText(page->emptyView(), QStringLiteral("建立第一個圖文選單")));
        QVERIFY(!page->picker()->isVisible());
    }

    // The menu: every group with its badge, the open one first-listed and checked; choosing a
    // clean group switches without a question; while an operation runs the items are disabled.
    void pickerMenu()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        QMenu *menu = openPicker();
        QVERIFY(menu);
        // This row stands for a new group that was never saved, and none exists yet;
        // newGroupFromTheTemplate() checks the opposite case.
        QVERIFY(!menu->findChild<QWidget *>("rmUnsaved"));
        QWidget *first = menu->findChild<QWidget *>("rmGroup0");
        QWidget *second = menu->findChild<QWidget *>("rmGroup1");
        QVERIFY(first && second);
        QCOMPARE(first->accessibleName(), QStringLiteral("主選單"));
        QCOMPARE(first->findChild<RichMenuStatusBadge *>()->label(), QStringLiteral("使用中"));
        QCOMPARE(second->findChild<RichMenuStatusBadge *>()->label(), QStringLiteral("草稿"));
        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->state()->group()->id == draft; }));
        // The picker drops its menu some time after the choice. Waiting for that makes sure that
        // the next openPicker() gets a new menu and not the one being closed.
        QVERIFY(waitUntil([this] { return !page->picker()->menu(); }));

        // By keyboard: ↓ reaches the first group, Enter opens it.
        menu = openPicker();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QVERIFY(menu->activeAction());
        // The row is a widget within the menu, yet its action carries the group's name too, and
        // that is what the keyboard selection is checked by.
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("主選單"));
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(waitUntil([this] { return page->state()->group()->id == live; }));
        QVERIFY(waitUntil([this] { return !page->picker()->menu(); }));
        // Back to the draft, because the duplicate entry clicked next is in the "more" menu of a
        // draft; for the live group that menu holds just rename and delete.
        await(page->state()->load(draft));

        // While an operation runs: disabled.
        cloud->script(QStringLiteral("POST /v1/rich-menu-groups/%1/duplicate").arg(draft), FakeReply::ok().heldUntil("dup"));
        clickMoreAction("rmDuplicateGroup");
        QVERIFY(waitUntil([this] { return page->state()->busy().has_value(); }));
        QVERIFY(!page->busyLabel()->isHidden());
        QCOMPARE(page->busyLabel()->text(), QStringLiteral("複製中（含背景圖）…"));
        menu = openPicker();
        QVERIFY(menu);
        // The menu still opens during an operation; it is the entries in it that are disabled,
        // both for switching groups and for starting a new one.
        QVERIFY(!menu->findChild<QWidget *>("rmGroup0")->isEnabled());
        QVERIFY(!menu->findChild<QWidget *>("rmNewGroup")->isEnabled());
        menu->close();
        cloud->release("dup");
        QVERIFY(waitUntil([this] { return !page->state()->busy(); }));
    }

    // "新增選單" → the template → a new unsaved group, listed first in the menu as "尚未儲存".
    void newGroupFromTheTemplate()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        QTest::mouseClick(page->newButton(), Qt::LeftButton);
        auto *dialog = openedDialog<RichMenuGroupTemplateDialog>();
        QVERIFY(dialog);
        RichMenuTemplateCard *card = dialog->cards().last(); // "空白"
        QVERIFY(card && card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton);
        // A group without an id exists in the working copy only, as the service assigns the id.
        // The checks for the pill, the discard entry and the picker's extra row all follow from
        // this.
        QVERIFY(waitUntil([this] { return page->state()->group() && !page->state()->group()->id; }));
        QCOMPARE(page->state()->group()->name, QStringLiteral("自訂選單 12/17"));
        QCOMPARE(page->state()->group()->pages.size(), 1);
        QCOMPARE(page->state()->group()->pages.first().size, QStringLiteral("large"));
        QVERIFY(page->state()->group()->pages.first().areas.isEmpty());
        QVERIFY(!page->editor()->header()->unsavedPill()->isHidden());
        // A new group is unsaved as a whole and says so with its pill. The note on unsaved changes
        // is for groups that have a stored version to differ from.
        QVERIFY(!page->editor()->header()->subtitle()->text().contains(QStringLiteral("・有未儲存的修改")));
        QTest::mouseClick(page->editor()->header()->moreButton(), Qt::LeftButton);
        QMenu *more = page->editor()->header()->moreButton()->menu();
        QVERIFY(more && QTest::qWaitForWindowExposed(more));
        QVERIFY(menuItem(more, QStringLiteral("捨棄這個新選單")));
        more->close();
        // The first menu has to be gone before the picker is clicked; an open popup would take
        // that click for itself.
        QVERIFY(waitUntil([this] { return !page->editor()->header()->moreButton()->menu(); }));
        QMenu *menu = openPicker();
        QVERIFY(menu);
        QWidget *unsaved = menu->findChild<QWidget *>("rmUnsaved");
        QVERIFY(unsaved);
        QCOMPARE(unsaved->findChild<StatusPill *>()->label(), QStringLiteral("尚未儲存"));
        menu->close();
    }

    // Covers the limits of a group name: blanks alone count as empty, 300 characters are the most,
    // and blanks around an accepted name are removed. A refused name leaves the dialog open with a
    // message, and the next edit clears the message.
    void renameDialogRefusesEmptyAndLongNames()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        clickMoreAction("rmRenameGroup");
        auto *dialog = openedDialog<RichMenuRenameDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("夏日選單"));
        QCOMPARE(dialog->counterText(), QStringLiteral("4 / 300"));
        dialog->field()->setText(QStringLiteral("   "));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(dialog->errorText(), QStringLiteral("不能空白"));
        QVERIFY(dialog->isVisible());
        // 301 code points, of which 301 are outside the basic plane (602 UTF-16 units).
        QString longName;
        // Each turn adds one character that takes two UTF-16 units, so the string's size() is 602
        // while the counter must read 301. One more than the limit is enough to be refused.
        for (int i = 0; i < 301; ++i)
            longName += QString::fromUcs4(U"😀", 1);
        dialog->field()->setText(longName);
        QCOMPARE(dialog->counterText(), QStringLiteral("301 / 300"));
        QTest::mouseClick(shownButton(dialog, QStringLiteral("確定")), Qt::LeftButton);
        QCOMPARE(dialog->errorText(), QStringLiteral("最多 300 字"));
        dialog->field()->setText(QStringLiteral("  夏日冰咖啡  "));
        QCOMPARE(dialog->errorText(), QString());
        QTest::mouseClick(shownButton(dialog, QStringLiteral("確定")), Qt::LeftButton);
        // Confirming changes the working copy only, without the blanks at both ends. The message
        // that follows tells the user that the draft still has to be saved.
        QVERIFY(waitUntil([this] { return page->state()->group()->name == QStringLiteral("夏日冰咖啡"); }));
        QCOMPARE(toasts()->message(), QStringLiteral("按「儲存草稿」後生效"));
        QVERIFY(page->editor()->header()->subtitle()->text().endsWith(QStringLiteral("・有未儲存的修改")));

        // Refresh while dirty keeps the working copy.
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        // The third request for the list is the one from the refresh. Without the count the wait
        // could pass at once, on the idle state before the refresh has begun.
        QVERIFY(waitUntil([this] { return cloud->count("GET /v1/rich-menu-groups") == 3 && !page->state()->loading(); }));
        // One more turn of the event loop, so that a late overwrite of the working copy would show
        // up in the comparison below.
        QTest::qWait(0);
        QCOMPARE(page->state()->group()->name, QStringLiteral("夏日冰咖啡"));
    }

    // The question names the number of pages that go with the group, three for the draft. After
    // the deletion the page must not stay on a group that is gone: it opens the live one.
    void deleteAsksThenDeletes()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        clickMoreAction("rmDeleteGroup");
        auto *dialog = openedDialog<RmConfirmDialog>();
        QVERIFY(dialog);
        const QList<KitText *> texts = dialog->findChildren<KitText *>();
        // The text is searched among all the dialog's text widgets and compared in full, so the
        // page count in it is checked as well.
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](KitText *t) {
            return t->text() == QStringLiteral("刪除後無法復原，3 個分頁的背景圖與按鈕設定都會一起移除。");
        }));
        QTest::mouseClick(dialog->findChild<QPushButton *>("rmConfirm"), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->state()->groups().size() == 1 && !page->state()->busy(); }));
        QCOMPARE(toasts()->message(), QStringLiteral("已刪除"));
        QVERIFY(toasts()->showsIcon());
        QCOMPARE(page->state()->group()->id, live);
    }

    // The tab strip's add button and tab menu reach the add-page dialog and the delete question.
    void pagesThroughTheTabs()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        RichMenuPageTabs *tabs = page->editor()->pageTabs();
        QCOMPARE(tabs->addButton()->text(), QStringLiteral("新增分頁 3/10"));
        QTest::mouseClick(tabs->addButton(), Qt::LeftButton);
        auto *add = openedDialog<RichMenuAddPageDialog>();
        QVERIFY(add);
        // The suggested name follows the number of pages: three exist, so the new one is the
        // fourth.
        QCOMPARE(add->nameField()->text(), QStringLiteral("第 4 頁"));
        add->submit();
        QVERIFY(waitUntil([tabs] { return tabs->tabs().size() == 4; }));
        QVERIFY(tabs->tabs().at(3)->isCurrent());
        QCOMPARE(toasts()->message(), QStringLiteral("已新增「第 4 頁」，記得在其他頁加上「切換分頁」按鈕"));

        // Fetched after the new page was added, so that it comes from the current tabs. Index 1 is
        // 第 2 頁, the name missing from the list at the end.
        RmPageTab *second = tabs->tabs().at(1);
        QTest::mouseClick(second->menuButton(), Qt::LeftButton);
        QMenu *menu = second->menuButton()->menu();
        QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
        auto *remove = menu->findChild<QAction *>("rmTabDelete");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        auto *ask = openedDialog<RmConfirmDialog>();
        QVERIFY(ask);
        QTest::mouseClick(ask->findChild<QPushButton *>("rmConfirm"), Qt::LeftButton);
        QVERIFY(waitUntil([tabs] { return tabs->tabs().size() == 3; }));
        // The remaining pages keep their names and order; nothing is renumbered, so the gap after
        // 第 1 頁 stays. The changes are in the working copy only, which is why the state is dirty.
        QCOMPARE(page->state()->group()->pageNames(),
                 (QStringList{QStringLiteral("第 1 頁"), QStringLiteral("第 3 頁"), QStringLiteral("第 4 頁")}));
        QVERIFY(page->state()->dirty());
    }

    // The header's "更多": "還原上一版" after its question, "解除測試帳號的選單…" with an id.
    void headerMoreMenu()
    {
        // Added before the page opens so that the first load includes it. It is the only archived
        // group, and so the one the rollback is expected to bring back.
        const qint64 older = menus->addGroup(group("舊選單", "archived", 50, 1));
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        auto *more = page->findChild<RmMenuButton *>("rmPageMore");
        // Does for the page's own menu what clickMoreAction() does for the editor's. The button is
        // captured by value, and the menu is fetched on each call because every opening brings its
        // own.
        auto choose = [more](const char *name) {
            QTest::mouseClick(more, Qt::LeftButton);
            QMenu *menu = more->menu();
            QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
            auto *action = menu->findChild<QAction *>(name);
            QVERIFY(action && action->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        };
        choose("rmRollback");
        auto *ask = openedDialog<RmConfirmDialog>();
        QVERIFY(ask);
        QTest::mouseClick(ask->findChild<QPushButton *>("rmConfirm"), Qt::LeftButton);
        QVERIFY(waitUntil([this, older] { return page->state()->group()->id == older; }));
        // One click must send exactly one rollback, and the page must take over the new default as
        // well as open the group.
        QCOMPARE(cloud->count("POST /v1/rich-menu-groups/rollback"), 1);
        QCOMPARE(page->state()->defaultId(), std::optional(older));

        // An id in the form that the dialog accepts: a U followed by 32 letters and digits, 33
        // characters in all.
        const QString user = QStringLiteral("Uabcdef0123456789abcdef0123456789");
        menus->addTestLink(user);
        choose("rmUnlinkTest");
        auto *dialog = openedDialog<RichMenuTestUserDialog>();
        QVERIFY(dialog);
        dialog->field()->setText(user);
        QTest::mouseClick(shownButton(dialog, QStringLiteral("解除")), Qt::LeftButton);
        QVERIFY(waitUntil([this, user] { return !menus->hasTestLink(user) && !page->state()->busy(); }));
        QCOMPARE(toasts()->message(), QStringLiteral("已解除，該帳號會看到預設選單"));
    }

    // The group list: the count, the live star, the subtitle, the dot of unsaved changes on the
    // open group only, and an unsaved new group first.
    void listPaneTiles()
    {
        // One large and one small page in the same group bring out the subtitle for mixed sizes.
        // The group's empty name brings out the placeholder, and its time of 20 puts it last.
        Json small = pageJson(QStringLiteral("小"), 0);
        small["size"] = "small";
        menus->addGroup({{"name", ""}, {"status", "draft"}, {"updated_at", 20},
                         {"pages", Json::array({pageJson(QStringLiteral("大"), 1), small})}});
        openPage();
        window->resize(1400, 800);
        QVERIFY(waitUntil([this] { return page->state()->group().has_value() && page->listPane()->isVisible(); }));
        RichMenuListPane *list = page->listPane();
        QCOMPARE(list->countText(), QStringLiteral("3"));
        QCOMPARE(list->rows().size(), 3);
        // Gives an empty string when the row has no such text, so that a missing widget fails the
        // comparison and does not crash the test.
        auto textOf = [](RmHoverRow *row, const char *name) {
            auto *text = row->findChild<KitText *>(name);
            return text ? text->text() : QString();
        };
        QVERIFY(list->rows().at(0)->findChild<QWidget *>("rmTileLive"));
        QVERIFY(!list->rows().at(1)->findChild<QWidget *>("rmTileLive"));
        QCOMPARE(textOf(list->rows().at(1), "rmTileName"), QStringLiteral("夏日選單"));
        QVERIFY(textOf(list->rows().at(1), "rmTileSubtitle").startsWith(QStringLiteral("3 頁・大版・")));
        QCOMPARE(textOf(list->rows().at(2), "rmTileName"), QStringLiteral("（未命名）"));
        QVERIFY(textOf(list->rows().at(2), "rmTileSubtitle").startsWith(QStringLiteral("2 頁・大小版混合・")));

        await(page->state()->load(draft));
        QVERIFY(!list->rows().at(1)->findChild<QWidget *>("rmTileDirty"));
        // Any change to the working copy will do; an added area makes the draft dirty, and the dot
        // has to appear on its row and on no other.
        page->state()->addArea();
        QVERIFY(waitUntil([list] { return list->rows().size() == 3 && list->rows().at(1)->findChild<QWidget *>("rmTileDirty"); }));
        QVERIFY(!list->rows().at(0)->findChild<QWidget *>("rmTileDirty"));
        QVERIFY(!list->rows().at(2)->findChild<QWidget *>("rmTileDirty"));

        // A new group: its tile first, selected, unsaved, without date or dot.
        page->state()->open(RichMenuGroup{std::nullopt, QStringLiteral("新選單"), QStringLiteral("draft"), std::nullopt,
                                          std::nullopt, {RichMenu(QStringLiteral("主選單"), QStringLiteral("large"))}});
        // Two stored groups, the unnamed one and the new one make four: the count in the list's
        // header includes a group that was never saved.
        QVERIFY(waitUntil([list] { return list->rows().size() == 4; }));
        QCOMPARE(list->countText(), QStringLiteral("4"));
        RmHoverRow *fresh = list->rows().at(0);
        QVERIFY(fresh->isSelected());
        QVERIFY(fresh->findChild<QWidget *>("rmTileUnsaved"));
        QVERIFY(!fresh->findChild<QWidget *>("rmTileDirty"));
        // Compared in full, where the stored groups are checked by their beginning: the text ends
        // after the size, as there is no date of change to show.
        QCOMPARE(textOf(fresh, "rmTileSubtitle"), QStringLiteral("1 頁・大版"));
    }

    // LINE's refusal: the dialog with the selectable message and the reasons; busy until closed.
    void lineRefusalDialog()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        // Makes the service answer this one deletion with a refusal from LINE. The tags in the
        // message are there to show that it is displayed as it came.
        cloud->script(QStringLiteral("DELETE /v1/rich-menu-groups/%1").arg(draft),
                      FakeRichMenus::lineRefused(QStringLiteral("<b>size</b> must be 2500x1686")));
        clickMoreAction("rmDeleteGroup");
        auto *confirm = openedDialog<RmConfirmDialog>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->findChild<QPushButton *>("rmConfirm"), Qt::LeftButton);
        RmConfirmDialog *refusal = nullptr;
        // The refusal uses the same dialog class as the question before it and opens only once the
        // answer is in, so the lookup is repeated until it finds one.
        QVERIFY(waitUntil([&] { return (refusal = openedDialog<RmConfirmDialog>()) != nullptr; }));
        auto *message = refusal->findChild<KitText *>("lineMessage");
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("<b>size</b> must be 2500x1686"));
        // As plain text the tags appear as characters; read as rich text, <b> would vanish from
        // the message and turn "size" bold.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(message->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(refusal->findChild<KitText *>("lineReasons")->text().contains(QStringLiteral("超過 1 MB")));
        // The deletion has been answered by now, but the operation counts as running until the
        // user has closed the dialog. The click on "知道了" is what ends it.
        QCOMPARE(page->state()->busy(), QStringLiteral("刪除中…"));
        QTest::mouseClick(shownButton(refusal, QStringLiteral("知道了")), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !page->state()->busy(); }));
        QCOMPARE(page->state()->group()->id, draft);
    }

    // The undo snack's action runs on the state; once the page has gone it does nothing.
    void undoSnackOutlivesThePage()
    {
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        page->state()->snack(QStringLiteral("已刪除 1 個區塊"), false, true);
        // Taken from the window, where the host lives on after the page has been deleted.
        ToastHost *host = ToastHost::of(window.get());
        QCOMPARE(host->actionLabel(), QStringLiteral("復原"));
        QCOMPARE(host->durationMs(), ToastHost::kUntilDismissed);
        // Deleting a child takes it out of its parent, so the window will not delete it again. The
        // state goes with it, and the snack's action is left with nothing to act on; triggering it
        // must still close the snack.
        delete page;
        page = nullptr;
        host->triggerAction();
        QVERIFY(!host->isShowing());
    }

    // ---- Saving, publishing, test sending and pictures through the page -------------------------

    // "發布" on a group with every picture: the dialog lists the pages and says the live group is
    // archived; confirming publishes and the group becomes the locked live one.
    void publishThroughTheDialog()
    {
        // Every page of the draft needs a picture before the group can go out, and init() gives it
        // none. The tiny size is enough here, as these pictures are put straight into the fake.
        for (qint64 pageId : menus->pageIds(draft))
            menus->setImage(pageId, pngBytes(25, 17));
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        QVERIFY(page->editor()->publishButton()->isVisible());
        QVERIFY(!page->editor()->saveButton()->isEnabled());
        QTest::mouseClick(page->editor()->publishButton(), Qt::LeftButton);
        auto *dialog = openedDialog<RmConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QWidget *>("rmPublishPage2"));
        auto *note = dialog->findChild<KitText *>("rmPublishNote");
        QVERIFY(note);
        QVERIFY(note->text().startsWith(QStringLiteral("目前使用中的選單會被封存。發布後此選單內容不能再修改")));
        QVERIFY(checkLayout(dialog, QStringLiteral("rich-menu-publish")));
        QAbstractButton *confirm = shownButton(dialog, QStringLiteral("發布 3 頁"));
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        // Checks both sides: the service has the draft as its default, and the page knows that its
        // open group is the live one. The lock and the missing publish button follow from that.
        QVERIFY(waitUntil([this] { return menus->defaultGroup() == draft && page->state()->isDefault(); }));
        QVERIFY(page->state()->locked());
        QVERIFY(!page->editor()->publishButton()->isVisible());
    }

    // Without a live group nothing is archived: the last sentence starts the note; "取消" answers no.
    void publishDialogWithoutALiveGroup()
    {
        menus->setDefaultGroup(std::nullopt);
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        RichMenuGroup group = *page->state()->group();
        // Opens the dialog directly and not through the button, since the group on show is the
        // published one. The last argument says that no group is live, which drops the sentence
        // about archiving from the note.
        RmConfirmDialog *dialog = showRichMenuPublishDialog(page, group, false);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *note = dialog->findChild<KitText *>("rmPublishNote");
        QVERIFY(note && note->text().startsWith(QStringLiteral("發布後此選單內容不能再修改")));
        QVERIFY(shownButton(dialog, QStringLiteral("發布 %1 頁").arg(group.pages.size())));
        // The dialog may delete itself once it is closed. The guarded pointer turns null in that
        // case, so the check accepts either a dialog that is gone or one that has been answered
        // with no.
        QPointer<RmConfirmDialog> watched(dialog);
        QTest::mouseClick(shownButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
        QVERIFY(!watched || (watched->isAnswered() && !watched->answer()));
    }

    // "傳給測試帳號": the recent customers fail to load (a number where an id belongs) and the id is
    // typed; a short id is refused; a valid one is sent and "已傳給測試帳號" follows.
    void testSendThroughTheDialog()
    {
        for (qint64 pageId : menus->pageIds(draft))
            menus->setImage(pageId, pngBytes(25, 17));
        Json items = Json::array();
        // The id is a number where a string is expected. The request itself succeeds, so this
        // covers the failure to read an answer and not the failure to get one.
        items.push_back({{"line_user_id", 12345}, {"display_name", "李小姐"}});
        cloud->script("GET /v1/conversations", FakeReply::ok({{"items", items}}));
        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        QTest::mouseClick(page->editor()->testButton(), Qt::LeftButton);
        auto *dialog = openedDialog<RichMenuTestUserDialog>();
        QVERIFY(dialog);
        QVERIFY(waitUntil([dialog] { return !dialog->recentErrorText().isEmpty(); }));
        QVERIFY(dialog->recentErrorText().startsWith(QStringLiteral("無法載入最近的顧客：")));
        QCOMPARE(cloud->requestsFor("GET /v1/conversations").first().queryValue("status"), QStringLiteral("all"));
        QVERIFY(dialog->recentBox()->isHidden());
        QVERIFY(checkLayout(dialog, QStringLiteral("rich-menu-test-user")));
        // The field gets the focus some time after the dialog opens; typing starts once that has
        // settled.
        QVERIFY(waitUntil([dialog] { return dialog->field()->hasFocus(); }));
        QTest::keyClicks(dialog->field(), QStringLiteral("U123"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QCOMPARE(dialog->errorText(), QStringLiteral("LINE User ID 是 U 開頭、共 33 碼的英數字"));
        const QString id = QStringLiteral("Uabcdef0123456789abcdef0123456789");
        // The blanks imitate a sloppy paste. The service must receive the id without them, which
        // the comparison with `id` below confirms.
        dialog->field()->setText(QStringLiteral("  ") + id + QStringLiteral(" "));
        QTest::mouseClick(shownButton(dialog, QStringLiteral("傳送")), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !menus->testUser.isEmpty(); }));
        QCOMPARE(menus->testUser, id);
        auto *sent = openedDialog<RmConfirmDialog>();
        QVERIFY(sent);
        QAbstractButton *ok = shownButton(sent, QStringLiteral("好"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The send is over only when its closing message has been answered; the second question is
        // not opened before that.
        QVERIFY(waitUntil([sent] { return sent->isAnswered(); }));

        // The next question offers the recent customers and remembers the id.
        Json recent = Json::array();
        recent.push_back({{"line_user_id", "U0000000000000000000000000000beef"}, {"display_name", "李小姐"}});
        cloud->script("GET /v1/conversations", FakeReply::ok({{"items", recent}}));
        QTest::mouseClick(page->editor()->testButton(), Qt::LeftButton);
        dialog = openedDialog<RichMenuTestUserDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), id);
        QVERIFY(waitUntil([dialog] { return dialog->recent().has_value(); }));
        QVERIFY(!dialog->recentBox()->isHidden());
        // The entry shows the name, a full-width space and the first nine characters of the id, U
        // and eight digits, followed by an ellipsis.
        QCOMPARE(dialog->recentBox()->itemText(0), QStringLiteral("李小姐\u3000U00000000…"));
        dialog->recentBox()->setFocus();
        // In a closed combo box the Down key changes the entry without opening the list. Choosing
        // a customer replaces the remembered id in the field.
        QTest::keyClick(dialog->recentBox(), Qt::Key_Down);
        QCOMPARE(dialog->field()->text(), QStringLiteral("U0000000000000000000000000000beef"));
        dialog->reject();
    }

    // "背景圖" on a stored page: a file above 80 MiB is refused unread, a picture of the page's size
    // goes up unchanged, any other is prepared to the page's size first.
    void pictureThroughTheDialog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString huge = dir.filePath(QStringLiteral("huge.png"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize() sets the length without writing the content, so a file one byte above the
            // limit costs next to nothing to make.
            QVERIFY(f.resize(kRmImageFileCap + 1));
        }
        const QString exact = dir.filePath(QStringLiteral("exact.png"));
        {
            QImage image(2500, 1686, QImage::Format_RGB32);
            image.fill(Qt::white);
            QVERIFY(image.save(exact, "PNG"));
        }
        const QString small = dir.filePath(QStringLiteral("small.png"));
        QVERIFY(QImage(300, 300, QImage::Format_RGB32).save(small, "PNG"));
        QStringList next;
        // Stands in for the system's file panel, which a test cannot operate. Each request takes
        // the next path from `next`, so the list must hold one path per click on the browse
        // button. The callback refers to a local variable and is therefore removed at the end of
        // the test.
        setFilePanel([&next](QWidget *, const FilePanelRequest &request, FilePanelCallback done) {
            QCOMPARE(request.acceptLabel, QStringLiteral("選擇"));
            done(QStringList{next.takeFirst()});
        });
        const qint64 pageId = menus->pageIds(draft).first();

        openPage();
        QVERIFY(waitUntil([this] { return page->state()->group().has_value(); }));
        await(page->state()->load(draft));
        QTest::mouseClick(page->editor()->pictureButton(), Qt::LeftButton);
        auto *dialog = openedDialog<RichMenuImageDialog>();
        QVERIFY(dialog);
        QVERIFY(checkLayout(dialog, QStringLiteral("rich-menu-image")));
        // The oversized file first, then the fitting one: the same dialog has to recover from the
        // refusal and take the second file.
        next = {huge, exact};
        QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([dialog] { return !dialog->errorText().isEmpty(); }, kPictureWorkMs));
        QCOMPARE(dialog->errorText(), QStringLiteral("檔案太大（%1），請使用 80 MB 以下的圖片").arg(fmtBytes(kRmImageFileCap + 1)));
        QVERIFY(!dialog->picked());
        QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
        QVERIFY(waitUntil([dialog] { return dialog->picked().has_value(); }, kPictureWorkMs));
        QFile file(exact);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equal bytes prove that a picture which already fits is passed on as it is, without being
        // decoded and compressed again.
        QCOMPARE(dialog->picked()->bytes, file.readAll());
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("使用這張圖"));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this, pageId] { return menus->image(pageId).has_value(); }, kPictureWorkMs));
        QCOMPARE(menus->image(pageId)->second, QByteArray("image/png"));
        // The service has the picture before the page has dealt with the answer, so a second wait
        // covers the page's own record and the end of the operation.
        QVERIFY(waitUntil([this] { return page->state()->group()->pages.first().hasImage && !page->state()->busy(); },
                          kPictureWorkMs));

        // Another size: cropped and compressed to 2500 × 1686.
        QTest::mouseClick(page->editor()->pictureButton(), Qt::LeftButton);
        dialog = openedDialog<RichMenuImageDialog>();
        QVERIFY(dialog);
        next = {small};
        QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
        // A square of 300 × 300 does not have the proportions of 2500 × 1686, so the user is asked
        // for a crop before the picture is enlarged.
        QVERIFY(waitUntil([dialog] { return dialog->cropDialog() != nullptr; }, kPictureWorkMs));
        QTest::mouseClick(dialog->cropDialog()->applyButton(), Qt::LeftButton);
        QVERIFY(waitUntil([dialog] { return dialog->picked().has_value(); }, kPictureWorkMs));
        QCOMPARE(dialog->picked()->header.width, 2500);
        QCOMPARE(dialog->picked()->header.height, 1686);
        QVERIFY(!dialog->picked()->note.isEmpty());
        dialog->reject();
        // The rejected answer reaches the waiting pick on the next turn of the event loop: let it
        // end before the page goes.
        QCoreApplication::processEvents();
        setFilePanel({});
    }

    // Each row gives a status, whether the group is live, and the expected look. Being live wins
    // over the status, so a live "draft" reads 使用中. A status the badge does not know is shown as
    // it is, in the info tone.
    void statusLook_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("label");
        QTest::addColumn<StatusTone>("tone");
        QTest::newRow("live draft") << "draft" << true << "使用中" << StatusTone::success;
        QTest::newRow("draft") << "draft" << false << "草稿" << StatusTone::info;
        QTest::newRow("testing") << "testing" << false << "測試中" << StatusTone::warning;
        QTest::newRow("published") << "published" << false << "使用中" << StatusTone::success;
        QTest::newRow("archived") << "archived" << false << "已封存" << StatusTone::neutral;
        QTest::newRow("other") << "queued" << false << "queued" << StatusTone::info;
    }

    // Builds the badge on its own, without the page. `live` is here the flag fetched from the data
    // row and hides the member of the same name, which holds a group id.
    void statusLook()
    {
        QFETCH(QString, status);
        QFETCH(bool, live);
        QFETCH(QString, label);
        QFETCH(StatusTone, tone);
        RichMenuStatusBadge badge(status, live);
        QCOMPARE(badge.label(), label);
        QCOMPARE(badge.tone(), tone);
        QVERIFY(badge.showsDot());
    }
};

// Supplies main() with an application object and runs the private slots as tests. The include
// after it brings in the meta-object code, which is needed there because the class is declared in
// this source file and not in a header.
QTEST_MAIN(TestRichMenuPage)
#include "tst_rich_menu_page.moc"

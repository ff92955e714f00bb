/*
 * Drives the page tab strip through the input it is given and checks what it shows and reports.
 * inputOf() hands the strip a list of pages, the shown index, the lock and callbacks that only
 * write into two logs, reorders and calls, so an action is judged by the callback it sets off.
 * Menus are filled into plain QMenu objects and their entries triggered without popping up. Drops
 * are tested twice, as a rule on slot numbers and as a drag with mouse events on a handle.
 */
#include "rich_menu_samples.h"
#include "test_util.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/richmenu/richmenu_more_menu.h"
#include "widgets/richmenu/richmenu_page_tabs.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

using Moves = QList<std::pair<int, int>>;

QList<RichMenu> pagesOf(int n, int areas = 0)
{
    QList<RichMenu> pages;
    for (int i = 0; i < n; ++i) {
        RichMenu page(u"第 %1 頁"_s.arg(i + 1), u"large"_s);
        page.pageIndex = i;
        for (int a = 0; a < areas; ++a)
            page.areas.append(messageAreaAt(a * 100, 0, 100, 100));
        pages.append(page);
    }
    return pages;
}

QAction *entry(QMenu *menu, const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); }

// Maps a global point to the widget, so a move can be sent to the handle while the pointer is far
// outside it, as in a real drag with the button held. On release the left button is the cause but
// no longer among those held.
void sendMouse(QWidget *to, QEvent::Type type, QPoint globalPos)
{
    const QPointF local = to->mapFromGlobal(globalPos);
    QMouseEvent event(type, local, globalPos, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

} // namespace

// The page tab strip: what it shows for the page count and the lock, its menus and moving tabs.
class TestRichMenuPageTabs : public QObject {
    Q_OBJECT

    Moves reorders;
    QList<QString> calls;

    RichMenuPageTabsInput inputOf(QList<RichMenu> pages, int current = 0, bool locked = false)
    {
        RichMenuPageTabsInput in;
        in.pages = std::move(pages);
        in.current = current;
        in.locked = locked;
        in.onSelect = [this](int i) { calls << u"select %1"_s.arg(i); };
        in.onReorder = [this](int from, int to) { reorders.append({from, to}); };
        in.onAdd = [this] { calls << u"add"_s; };
        in.onRename = [this](int i) { calls << u"rename %1"_s.arg(i); };
        in.onDelete = [this](int i) { calls << u"delete %1"_s.arg(i); };
        in.onDuplicate = [this](int i) { calls << u"duplicate %1"_s.arg(i); };
        return in;
    }

private Q_SLOTS:
    void init()
    {
        // One test object runs all cases, so the logs would otherwise carry over from case to
        // case.
        reorders.clear();
        calls.clear();
    }

    void addButtonByPageCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("1") << 1 << u"新增分頁 1/10"_s << u"新增分頁（目前 1／10 頁）"_s << true;
        QTest::newRow("9") << 9 << u"新增分頁 9/10"_s << u"新增分頁（目前 9／10 頁）"_s << true;
        QTest::newRow("10") << 10 << u"新增分頁 10/10"_s << u"每組最多 10 頁"_s << false;
    }

    void addButtonByPageCount()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QFETCH(bool, enabled);
        RichMenuPageTabs tabs(inputOf(pagesOf(count)));
        QCOMPARE(tabs.tabs().size(), count);
        QCOMPARE(tabs.addButton()->text(), label);
        QCOMPARE(tabs.addButton()->toolTip(), plainToolTip(tooltip));
        QCOMPARE(tabs.addButton()->isEnabled(), enabled);
        QMenu menu;
        tabs.fillTabMenu(&menu, 0);
        // Duplicating adds a page, so it falls under the same limit as the add button; deleting
        // needs a second page to be left.
        QCOMPARE(entry(&menu, "rmTabDuplicate")->isEnabled(), enabled);
        QCOMPARE(entry(&menu, "rmTabDelete")->isEnabled(), count > 1);
        QCOMPARE(entry(&menu, "rmTabDelete")->text(), count > 1 ? u"刪除這一頁"_s : u"刪除（至少要保留 1 頁）"_s);
    }

    void tabMenuCallsBack()
    {
        RichMenuPageTabs tabs(inputOf(pagesOf(3), 1));
        QMenu first;
        // The menu acts on the index passed in, not on the shown page, which is 1 here: the
        // entries of the last menu report 2.
        tabs.fillTabMenu(&first, 0);
        QVERIFY(!entry(&first, "rmTabLeft")->isEnabled());
        QVERIFY(entry(&first, "rmTabRight")->isEnabled());
        QMenu last;
        tabs.fillTabMenu(&last, 2);
        QVERIFY(!entry(&last, "rmTabRight")->isEnabled());
        entry(&last, "rmTabLeft")->trigger();
        entry(&last, "rmTabRename")->trigger();
        entry(&last, "rmTabDuplicate")->trigger();
        entry(&last, "rmTabDelete")->trigger();
        QCOMPARE(reorders, (Moves{{2, 1}}));
        QCOMPARE(calls, (QStringList{u"rename 2"_s, u"duplicate 2"_s, u"delete 2"_s}));
    }

    void arrowsMoveTheShownPage()
    {
        RichMenuPageTabs tabs(inputOf(pagesOf(3), 0));
        QVERIFY(!tabs.leftButton()->isEnabled());
        QTest::mouseClick(tabs.rightButton(), Qt::LeftButton);
        QCOMPARE(reorders, (Moves{{0, 1}}));
        // A new input puts the same strip on the last page, where the left arrow is the one that
        // works. The log is not cleared, so the first move is still in it below.
        tabs.setInput(inputOf(pagesOf(3), 2));
        QVERIFY(!tabs.rightButton()->isEnabled());
        QTest::mouseClick(tabs.leftButton(), Qt::LeftButton);
        QCOMPARE(reorders, (Moves{{0, 1}, {2, 1}}));
    }

    void lockedShowsTabsOnly()
    {
        RichMenuPageTabs tabs(inputOf(pagesOf(3), 0, true));
        // Without show() every isVisible() below would be false anyway and the checks would prove
        // nothing.
        tabs.resize(900, RichMenuPageTabs::kHeight);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QVERIFY(!tabs.leftButton()->isVisible());
        QVERIFY(!tabs.rightButton()->isVisible());
        QVERIFY(!tabs.addButton()->isVisible());
        for (RmPageTab *tab : tabs.tabs()) {
            QVERIFY(!tab->handle());
            QVERIFY(!tab->menuButton());
        }
        QMenu menu;
        tabs.fillTabMenu(&menu, 0);
        QVERIFY(menu.actions().isEmpty());
        // Unlocked, this drop would report a move from 0 to 2; here it must do nothing, though it
        // is called directly.
        tabs.dropTab(0, 3);
        QVERIFY(reorders.isEmpty());
        // Tapping still selects.
        QTest::mouseClick(tabs.tabs().at(2), Qt::LeftButton);
        QCOMPARE(calls, QStringList{u"select 2"_s});
    }

    void tabShowsItsPage()
    {
        QList<RichMenu> pages = pagesOf(3, 3);
        pages[0].pageName = u"  "_s;
        pages[1].pageName = QString(40, u'長');
        // A fresh page in place of the third, so it has none of the 3 areas and counts 0 buttons.
        pages[2] = RichMenu(u"小"_s, u"small"_s);
        RichMenuPageTabsInput in = inputOf(pages, 1);
        // Page 1 is in both lists and gets one marker with both reasons, the error first; page 2
        // gets one reason; page 0 is in neither and has no marker.
        in.errorPages = {1};
        in.noImagePages = {1, 2};
        RichMenuPageTabs tabs(in);
        const QList<RmPageTab *> list = tabs.tabs();
        QCOMPARE(list.at(0)->nameText(), u"未命名"_s);
        QCOMPARE(list.at(0)->toolTip(), plainToolTip(u"大版 · 3 個按鈕"_s));
        QCOMPARE(list.at(2)->toolTip(), plainToolTip(u"小版 · 0 個按鈕"_s));
        QVERIFY(list.at(1)->isCurrent());
        QVERIFY(!list.at(0)->marker());
        QCOMPARE(list.at(1)->marker()->toolTip(), plainToolTip(u"這頁有需要修正的地方\n這頁還沒有背景圖"_s));
        QCOMPARE(list.at(2)->marker()->toolTip(), plainToolTip(u"這頁還沒有背景圖"_s));
        QCOMPARE(list.at(1)->localKey(), pages.at(1).localKey);
        QCOMPARE(list.at(0)->handle()->toolTip(), plainToolTip(u"拖曳排序"_s));
        QCOMPARE(list.at(0)->menuButton()->toolTip(), plainToolTip(u"分頁選項"_s));
    }

    void dropRule_data()
    {
        // A slot is the gap before the tab of that number, so 3 tabs have the slots 0 to 3. Taking
        // the tab out shifts the slots behind it down by one: from 0 to slot 3 ends at 2, while
        // from 2 to slot 0 stays 0. For tab 1 the slots 1 and 2 both lead back to 1, so nothing is
        // reported.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("to"); // -1: no move
        QTest::newRow("first onto the last slot") << 0 << 3 << 2;
        QTest::newRow("last onto the first slot") << 2 << 0 << 0;
        QTest::newRow("onto its own slot") << 1 << 1 << -1;
        QTest::newRow("onto the slot after itself") << 1 << 2 << -1;
    }

    void dropRule()
    {
        QFETCH(int, from);
        QFETCH(int, slot);
        QFETCH(int, to);
        RichMenuPageTabs tabs(inputOf(pagesOf(3)));
        tabs.dropTab(from, slot);
        QCOMPARE(reorders, to < 0 ? Moves() : (Moves{{from, to}}));
    }

    void dragByTheHandle()
    {
        RichMenuPageTabs tabs(inputOf(pagesOf(3)));
        tabs.resize(1000, RichMenuPageTabs::kHeight);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QWidget *handle = tabs.tabs().at(0)->handle();
        QWidget *last = tabs.tabs().at(2);
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        // 2 px inside the right edge of the last tab, well past its middle, so the drop falls into
        // slot 3, which by the drop rule moves the first tab to index 2.
        const QPoint beyond = last->mapToGlobal(QPoint(last->width() - 2, last->height() / 2));
        sendMouse(handle, QEvent::MouseButtonPress, start);
        sendMouse(handle, QEvent::MouseMove, beyond);
        // The marker is looked up by its object name; it shows during the drag and has to be
        // hidden again after the release.
        QVERIFY(tabs.findChild<QWidget *>(u"rmPageTabDropMarker"_s)->isVisible());
        sendMouse(handle, QEvent::MouseButtonRelease, beyond);
        QCOMPARE(reorders, (Moves{{0, 2}}));
        QVERIFY(!tabs.findChild<QWidget *>(u"rmPageTabDropMarker"_s)->isVisible());
    }
};

QTEST_MAIN(TestRichMenuPageTabs)
#include "tst_richmenu_page_tabs.moc"

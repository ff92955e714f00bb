/*
 * Qt Test suite for the sidebar. The first tests call plain functions that turn facts into texts,
 * badge counts and the selected group; the rest push a SidebarInputs snapshot into a real
 * AppSidebar through setInputs() and read its child widgets. A change of state is made by editing
 * a local SidebarInputs and passing it in again, so nothing is carried between tests on the class.
 * Tests that depend on geometry or menus show a window and wait for it to be exposed before they
 * measure or send input.
 */
#include "widgets/common/count_badge.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/kbd_hint.h"
#include "widgets/shell/oa_badge.h"
#include "widgets/shell/sidebar.h"
#include "models/shell/sidebar_model.h"
#include "widgets/shell/sidebar_tooltip.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWidgetAction>
#include <QAccessible>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Baseline snapshot. Fields not set here keep the struct's defaults, so a test changes just what
// it is about. The current id stays dashboard.home whatever the role; tests about selection
// overwrite it.
SidebarInputs inputs(const QString &role = u"owner"_s)
{
    SidebarInputs in;
    in.view = NavView::forRole(role);
    in.currentId = u"dashboard.home"_s;
    in.canToggle = true;
    return in;
}

// Keeps the order of rows(), so a comparison with a list checks the order of the rows as well as
// which ones exist.
QStringList rowKeys(const AppSidebar &sidebar)
{
    QStringList keys;
    for (SidebarNavRow *row : sidebar.rows())
        keys << row->group().key;
    return keys;
}

} // namespace

class TestSidebar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows run in order of precedence: a fact that wins is paired with later facts that would
    // give another label. "offline first" also has loaded false and a working cloud, yet the label
    // must be the offline one.
    void accountStatus_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("status"); // null: no workspace
        QTest::addColumn<int>("cloud");      // -1 none, 0 failed, 1 ok
        QTest::addColumn<QString>("label");
        QTest::addColumn<StatusTone>("tone");
        QTest::newRow("offline first") << true << false << u"deployed"_s << 1 << u"離線模式"_s << StatusTone::warning;
        // Deployed and cloud ok are both set here, so this row shows that an unfinished load hides
        // them.
        QTest::newRow("not loaded") << false << false << u"deployed"_s << 1 << u"檢查中"_s << StatusTone::neutral;
        // QString() is null, which accountStatus() takes as "leave the field unset". A draft
        // workspace, in the next row, must read the same as none.
        QTest::newRow("no workspace") << false << true << QString() << 1 << u"尚未部署"_s << StatusTone::neutral;
        QTest::newRow("draft") << false << true << u"draft"_s << 1 << u"尚未部署"_s << StatusTone::neutral;
        QTest::newRow("no cloud yet") << false << true << u"deployed"_s << -1 << u"檢查中"_s << StatusTone::neutral;
        QTest::newRow("cloud ok") << false << true << u"deployed"_s << 1 << u"雲端運作中"_s << StatusTone::success;
        QTest::newRow("cloud failed") << false << true << u"deployed"_s << 0 << u"無法連線"_s << StatusTone::danger;
    }
    void accountStatus()
    {
        QFETCH(bool, offline);
        QFETCH(bool, loaded);
        QFETCH(QString, status);
        QFETCH(int, cloud);
        QFETCH(QString, label);
        QFETCH(StatusTone, tone);
        SidebarAccountFacts f;
        f.role = u"owner"_s;
        f.offline = offline;
        f.loaded = loaded;
        // Tests for null, not empty, because null is the table's mark for an absent workspace.
        if (!status.isNull())
            f.workspaceStatus = status;
        // Maps three states to an optional: -1 leaves cloudOk unset (still checking), 0 stores
        // false (cannot connect), 1 stores true (running).
        if (cloud >= 0)
            f.cloudOk = cloud == 1;
        const SidebarAccount a = SidebarAccount::fill(f);
        QCOMPARE(a.statusLabel, label);
        QCOMPARE(a.statusTone, tone);
    }

    // The role alone varies; accountRoles() keeps the account loaded, deployed and connected, so
    // the status half of the second line is the same in each row.
    void accountRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("badge"); // empty: none
        QTest::addColumn<QString>("secondLine");
        QTest::newRow("owner") << u"owner"_s << u"me@shop.tw"_s << QString() << u"雲端運作中"_s;
        QTest::newRow("manager") << u"manager"_s << u"店長 · me@shop.tw"_s << u"店長"_s << u"店長 · 雲端運作中"_s;
        QTest::newRow("frontdesk") << u"frontdesk"_s << u"櫃台 · me@shop.tw"_s << u"櫃台"_s << u"櫃台 · 雲端運作中"_s;
        QTest::newRow("staff") << u"staff"_s << u"服務人員 · me@shop.tw"_s << u"服務人員"_s << u"服務人員 · 雲端運作中"_s;
        // An unrecognised role is labelled as the shop owner and carries a badge, whereas the real
        // owner role has no badge and no role prefix.
        QTest::newRow("unknown") << u"intern"_s << u"店主 · me@shop.tw"_s << u"店主"_s << u"店主 · 雲端運作中"_s;
    }
    void accountRoles()
    {
        QFETCH(QString, role);
        QFETCH(QString, subtitle);
        QFETCH(QString, badge);
        QFETCH(QString, secondLine);
        // Filled by position. The neighbouring fields share types, so swapping two of them in the
        // struct would still compile and put values in the wrong place here.
        SidebarAccountFacts f{u"王小明"_s, u"me@shop.tw"_s, role, false, true, u"deployed"_s, true};
        const SidebarAccount a = SidebarAccount::fill(f);
        QCOMPARE(a.subtitle, subtitle);
        // value_or turns a missing badge into an empty string, so the table can use a QString
        // column for it.
        QCOMPARE(a.roleBadge.value_or(QString()), badge);
        QCOMPARE(accountSecondLine(a), secondLine);
        QCOMPARE(accountAvatarLetter(a.name), u"王"_s);
    }

    // The fallbacks: which text stands in, or which line is left out, when the name, subtitle or
    // status is empty.
    void accountBlockTexts()
    {
        SidebarAccount a = SidebarAccount::fill({QString(), QString(), u"owner"_s, false, true, u"deployed"_s, true});
        QCOMPARE(accountAvatarLetter(a.name), u"?"_s);
        // Name and subtitle are both empty, so the tip must shrink to the status line with no
        // blank lines before it.
        QCOMPARE(accountTooltip(a), u"雲端運作中"_s);
        // This emoji is several code points held together by a zero-width joiner. Taking the first
        // QChar would give half a surrogate pair, so the letter has to be a whole grapheme.
        QCOMPARE(accountAvatarLetter(u"👩‍🍳 Chef"_s), u"👩‍🍳"_s);
        a.name = u"王小明"_s;
        a.subtitle = u"me@shop.tw"_s;
        QCOMPARE(accountTooltip(a), u"王小明\nme@shop.tw\n雲端運作中"_s);
        // Without a status the owner's second line falls back to the subtitle instead of staying
        // blank.
        a.statusLabel.clear();
        QCOMPARE(accountSecondLine(a), u"me@shop.tw"_s);
    }

    // Checks the sums first, then how one row shows its sum in the open and the collapsed sidebar.
    void groupBadges()
    {
        const NavView owner = NavView::forRole(u"owner"_s);
        // service adds up its two inbox entries, 60 + 40 = 100. The "nowhere" id belongs to none
        // of the groups asked for below and must not disturb their totals.
        BadgeMap badges{{u"inbox.all"_s, 60}, {u"inbox.canned"_s, 40}, {u"ai.misses"_s, 3}, {u"nowhere"_s, 9}};
        QCOMPARE(sidebarGroupBadge(owner, u"service"_s, badges), 100);
        QCOMPARE(sidebarGroupBadge(owner, u"ai"_s, badges), 3);
        QCOMPARE(sidebarGroupBadge(owner, u"bookings"_s, badges), 0);
        // Each badge is clamped to INT_MAX already; their sum saturates rather than wrapping.
        const BadgeMap full{{u"inbox.all"_s, std::numeric_limits<int>::max()}, {u"inbox.canned"_s, std::numeric_limits<int>::max()}};
        QCOMPARE(sidebarGroupBadge(owner, u"service"_s, full), std::numeric_limits<int>::max());
        // A hidden entry does not count.
        QCOMPARE(sidebarGroupBadge(NavView::forRole(u"staff"_s), u"ai"_s, badges), 0);
        // 99 is the last number shown in full; from 100 on the text is capped.
        QCOMPARE(badgeCapText(99), u"99"_s);
        QCOMPARE(badgeCapText(100), u"99+"_s);

        AppSidebar sidebar;
        SidebarInputs in = inputs();
        in.badges = badges;
        sidebar.setInputs(in);
        SidebarNavRow *service = sidebar.rowFor(u"service"_s);
        // badge() keeps the true sum. The drawn text is capped at 99+, but the accessible name
        // still speaks 100.
        QCOMPARE(service->badge(), 100);
        QCOMPARE(service->countBadge()->text(), u"99+"_s);
        // isHidden() is used because the sidebar is not shown in this test: isVisible() would be
        // false for every child, while isHidden() tells whether the child itself was hidden.
        QVERIFY(!service->countBadge()->isHidden());
        QCOMPARE(service->accessibleName(), u"客服，100 則新"_s);
        // A zero count hides the badge and leaves the accessible name as the bare label, without a
        // "0 new" part.
        QVERIFY(sidebar.rowFor(u"bookings"_s)->countBadge()->isHidden());
        QCOMPARE(sidebar.rowFor(u"bookings"_s)->accessibleName(), u"預約"_s);

        // The service pointer from before is read again after this setInputs(), so the row object
        // has to survive a change of collapsed state. Replacing rows there would leave the pointer
        // dangling.
        in.collapsed = true;
        sidebar.setInputs(in);
        QCOMPARE(service->collapsedBadgeText(), u"99+"_s);
        QVERIFY(service->countBadge()->isHidden());
        // The tip gives the uncapped number, since the collapsed row itself shows 99+.
        QCOMPARE(service->toolTip()->text(), u"客服（100）"_s);
        QCOMPARE(service->toolTip()->waitMs(), 150);
        QCOMPARE(sidebar.rowFor(u"bookings"_s)->collapsedBadgeText(), QString());
    }

    // One sidebar is given two roles in turn, so the row list must be rebuilt from the new view,
    // growing from 3 groups to 8, not merely filled the first time.
    void rowsFollowTheRole()
    {
        AppSidebar sidebar;
        sidebar.setInputs(inputs(u"staff"_s));
        QCOMPARE(rowKeys(sidebar), (QStringList{u"overview"_s, u"bookings"_s, u"settings"_s}));
        SidebarInputs in = inputs(u"owner"_s);
        sidebar.setInputs(in);
        QCOMPARE(rowKeys(sidebar).size(), 8);
        // The spy has to exist before activate(), or the signal would go unrecorded.
        QSignalSpy chosen(&sidebar, &AppSidebar::groupChosen);
        sidebar.rowFor(u"ai"_s)->activate();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), u"ai"_s);
    }

    // The group is looked up from the page id, independent of what the role may see, and then
    // applied to the rows.
    void selectedGroup()
    {
        const NavView staff = NavView::forRole(u"staff"_s);
        QCOMPARE(sidebarSelectedGroup(staff, u"bookings.list"_s), std::optional<QString>(u"bookings"_s));
        // An id the role cannot see still selects the registry entry's group.
        QCOMPARE(sidebarSelectedGroup(staff, u"ai.kb"_s), std::optional<QString>(u"ai"_s));
        QCOMPARE(sidebarSelectedGroup(staff, u"staff.list"_s), std::optional<QString>(u"staff"_s));
        // "bookings" is a group key, not a page id, so it selects nothing.
        QVERIFY(!sidebarSelectedGroup(staff, u"bookings"_s));

        AppSidebar sidebar;
        SidebarInputs in = inputs(u"frontdesk"_s);
        in.currentId = u"customers.broadcast"_s;
        sidebar.setInputs(in);
        QVERIFY(sidebar.rowFor(u"customers"_s)->isSelected());
        QVERIFY(!sidebar.rowFor(u"overview"_s)->isSelected());
    }

    // The text functions come first, then the same rules seen through the widget as one snapshot
    // goes from quiet to unread, collapsed, and finally without a shop name.
    void brandTexts()
    {
        // Zero unread gives no text at all, not a sentence with 0 in it.
        QCOMPARE(brandAlertText(0), std::nullopt);
        QCOMPARE(brandAlertText(3), std::optional<QString>(u"其他官方帳號有 3 則新訊息"_s));
        const QString title = u"Tovalia"_s;
        // With a shop name the product title is the second line, and unread messages elsewhere
        // replace it. Without a shop name the title moves up to the first line, so there is no
        // second line even with unread messages.
        QCOMPARE(brandSecondLine(u"小樹"_s, title, 0), std::optional<QString>(title));
        QCOMPARE(brandSecondLine(u"小樹"_s, title, 2), std::optional<QString>(u"其他帳號有新訊息"_s));
        QCOMPARE(brandSecondLine(QString(), title, 2), std::nullopt);
        QCOMPARE(brandFirstLine(QString(), title), title);
        QCOMPARE(brandTooltip(u"小樹"_s, title, 0), u"Tovalia\n小樹\n切換 LINE 官方帳號"_s);
        // A shop name that is absent (nullopt here) or empty (below) is left out with its line or
        // phrase, rather than leaving a gap.
        QCOMPARE(brandTooltip(std::nullopt, title, 2), u"Tovalia\n切換 LINE 官方帳號\n其他官方帳號有 2 則新訊息"_s);
        QCOMPARE(brandAccessibleName(u"小樹"_s, 0), u"切換 LINE 官方帳號，目前：小樹"_s);
        QCOMPARE(brandAccessibleName(QString(), 2), u"切換 LINE 官方帳號，其他官方帳號有 2 則新訊息"_s);

        AppSidebar sidebar;
        SidebarInputs in = inputs();
        in.shopName = u"小樹"_s;
        sidebar.setInputs(in);
        SidebarBrandActivator *brand = sidebar.brand()->activator();
        QVERIFY(brand->markBadge()->isHidden());
        QCOMPARE(brand->secondLine()->text(), u"Tovalia"_s);
        in.otherUnread = 4;
        in.otherPulse = 1;
        sidebar.setInputs(in);
        QVERIFY(!brand->markBadge()->isHidden());
        QVERIFY(brand->markBadge()->compact());
        QCOMPARE(brand->secondLine()->text(), u"其他帳號有新訊息"_s);
        QCOMPARE(brand->accessibleName(), u"切換 LINE 官方帳號，目前：小樹，其他官方帳號有 4 則新訊息"_s);
        // While open and uncut, the brand needs no tip. The exact count, 4, is still in the
        // accessible name although the second line gives no number.
        QVERIFY(brand->toolTip()->text().isEmpty());
        in.collapsed = true;
        sidebar.setInputs(in);
        QCOMPARE(brand->toolTip()->text(), u"Tovalia\n小樹\n切換 LINE 官方帳號\n其他官方帳號有 4 則新訊息"_s);
        QCOMPARE(brand->toolTip()->placement(), DelayedToolTip::Placement::RightOf);
        in.collapsed = false;
        // otherUnread is still 4 here. The second line is hidden all the same, because the title
        // has taken the first line.
        in.shopName.reset();
        sidebar.setInputs(in);
        QCOMPARE(brand->firstLine()->text(), u"Tovalia"_s);
        QVERIFY(brand->secondLine()->isHidden());
    }

    // A shop name cut short in the open sidebar shows whole in the brand's tip; one that fits
    // needs none.
    void brandTipWhenTheShopNameIsCut_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<bool>("tip");
        QTest::newRow("fits") << u"小樹"_s << false;
        QTest::newRow("cut") << u"小島咖啡・手沖與烘豆工作室（信義旗艦店）"_s << true;
    }
    // Elision depends on the real width of the label, so this test needs a laid-out, exposed
    // window, unlike brandTexts().
    void brandTipWhenTheShopNameIsCut()
    {
        QFETCH(QString, shop);
        QFETCH(bool, tip);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *sidebar = new AppSidebar(&window);
        row->addWidget(sidebar);
        // The stretch takes the spare width of the 1000 px window, so the long name is not simply
        // given more room.
        row->addStretch(1);
        SidebarInputs in = inputs();
        in.shopName = shop;
        sidebar->setInputs(in);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SidebarBrandActivator *brand = sidebar->brand()->activator();
        // Polled, because the label learns its final width from layout events that may arrive
        // after the window is exposed.
        QTRY_COMPARE(brand->firstLine()->isElided(), tip);
        QTRY_COMPARE(!brand->toolTip()->text().isEmpty(), tip);
        if (tip)
            QVERIFY(brand->toolTip()->text().contains(shop));
    }

    // canToggle false hides the button in both states. With it true, the button that fits the
    // current state shows: collapse when open, expand when collapsed.
    void toggleButtons()
    {
        AppSidebar sidebar;
        SidebarInputs in = inputs();
        in.canToggle = false;
        sidebar.setInputs(in);
        QVERIFY(sidebar.brand()->collapseButton()->isHidden());
        in.collapsed = true;
        sidebar.setInputs(in);
        QVERIFY(sidebar.expandButton()->isHidden());
        in.canToggle = true;
        sidebar.setInputs(in);
        QVERIFY(!sidebar.expandButton()->isHidden());
        // The click is checked as a request signal. The new collapsed state then comes in from
        // outside through setInputs(), as the owner of the state would do it.
        QSignalSpy toggled(&sidebar, &AppSidebar::collapseToggleRequested);
        sidebar.expandButton()->click();
        QCOMPARE(toggled.size(), 1);
        in.collapsed = false;
        sidebar.setInputs(in);
        QVERIFY(sidebar.expandButton()->isHidden());
        QVERIFY(!sidebar.brand()->collapseButton()->isHidden());
    }

    // The hint and the tip are compared with the helpers' own results, so the test holds on
    // whichever platform it runs.
    void quickJump()
    {
        AppSidebar sidebar;
        sidebar.setInputs(inputs());
        QSignalSpy jump(&sidebar, &AppSidebar::quickJumpRequested);
        sidebar.quickJump()->button()->activate();
        QCOMPARE(jump.size(), 1);
        QCOMPARE(sidebar.quickJump()->hint()->keys(), (QStringList{shortcutModifierKey(), u"K"_s}));
        QVERIFY(sidebar.quickJump()->hint()->onDark());
        SidebarInputs in = inputs();
        in.collapsed = true;
        sidebar.setInputs(in);
        QCOMPARE(sidebar.quickJump()->toolTip()->text(), u"快速前往（"_s + quickJumpShortcutText() + u"）"_s);
        QCOMPARE(sidebar.quickJump()->toolTip()->placement(), DelayedToolTip::Placement::RightOf);
        // The flag picks the key style directly, so both spellings are checked on one machine: the
        // symbol joined without a plus, and Ctrl joined with one.
        QCOMPARE(shortcutComboText(u"K"_s, true), u"⌘K"_s);
        QCOMPARE(shortcutComboText(u"K"_s, false), u"Ctrl+K"_s);
    }

    // Worked out: x = 10 + 44 + 12 = 66, and y = 100 + (40 - 20) / 2 = 110.
    void tooltipRightOf()
    {
        // 12 px right of the target, vertically centred on it.
        QCOMPARE(sidebarTooltipPos(QRect(10, 100, 44, 40), QSize(80, 20)), QPoint(10 + 44 + 12, 110));
    }

    // The width change: the content takes its final layout at once, the space in the shell's
    // layout changes once, and the column is drawn at every step in between.
    void widthAnimation()
    {
        QWidget shell;
        auto *row = new QHBoxLayout(&shell);
        // With no margins or spacing, page x equals the width the sidebar takes in the layout,
        // which the checks below rely on.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *sidebar = new AppSidebar;
        row->addWidget(sidebar);
        auto *page = new QWidget;
        row->addWidget(page, 1);
        sidebar->setInputs(inputs());
        shell.resize(1200, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QCOMPARE(sidebar->layoutWidth(), 232);
        // The column is a child of the shell, not of the sidebar. That lets it be wider than the
        // sidebar's slot and be drawn over the page.
        QCOMPARE(sidebar->column()->parentWidget(), &shell);

        // Collapse: the page widens at once; the column shrinks over it.
        SidebarInputs in = inputs();
        in.collapsed = true;
        sidebar->setInputs(in);
        QCOMPARE(sidebar->layoutWidth(), 72);
        // The content is one pixel narrower than the column's final width: 71 for 72 here, 231 for
        // 232 when open.
        QCOMPARE(sidebar->content()->width(), 71);
        QVariantAnimation *anim = sidebar->widthAnimation();
        QCOMPARE(anim->state(), QAbstractAnimation::Running);
        QCOMPARE(anim->duration(), 160);
        // Jumps to the middle of the 160 ms run instead of waiting. The width is checked as a
        // range, so the test does not depend on the easing curve.
        anim->setCurrentTime(80);
        QVERIFY(sidebar->visualWidth() > 72 && sidebar->visualWidth() < 232);
        QCOMPARE(sidebar->column()->width(), sidebar->visualWidth());
        QCOMPARE(sidebar->content()->width(), 71);
        // The layout change is applied by a posted event; without this the page would still report
        // its old geometry.
        QCoreApplication::processEvents();
        // Kept as the reference for the expand half, where the page must not move from here before
        // the animation ends.
        const QRect pageBefore = page->geometry();
        QCOMPARE(pageBefore.x(), 72);
        sidebar->finishAnimation();
        QCOMPARE(sidebar->visualWidth(), 72);

        // Expand: the page keeps its place until the end; the column grows over it.
        in.collapsed = false;
        sidebar->setInputs(in);
        // The reverse order of collapsing: the content already has its final 231 px, but the slot
        // stays at 72 until the animation finishes.
        QCOMPARE(sidebar->layoutWidth(), 72);
        QCOMPARE(sidebar->content()->width(), 231);
        anim->setCurrentTime(100);
        QCoreApplication::processEvents();
        QCOMPARE(page->geometry(), pageBefore);
        QVERIFY(sidebar->column()->width() > 72);
        sidebar->finishAnimation();
        // The slot widens at the end, and the page moves from x 72 to 232 once the layout event
        // has run.
        QCOMPARE(sidebar->layoutWidth(), 232);
        QCoreApplication::processEvents();
        QCOMPARE(page->geometry().x(), 232);
    }

    // The switcher's rows are drawn by widgets, but the menu takes the keyboard and the pointer.
    void brandMenu()
    {
        QWidget window;
        auto *sidebar = new AppSidebar(&window);
        sidebar->setInputs(inputs());
        QString selected;
        int adds = 0;
        // The builder fills a menu that the brand hands it. Both callbacks write to locals, which
        // lets the test see which entry was chosen.
        sidebar->setShopMenuBuilder([&](QMenu *menu) {
            const auto owned = [](const QString &id, const QString &shop, int slot) {
                WorkspaceRef w;
                w.id = id;
                w.shopName = shop;
                w.role = u"owner"_s;
                w.slot = slot;
                return w;
            };
            // Shop a is the current one, so choosing b below is a real change of shop.
            const auto model = OaSwitcherModel::build(
                {owned(u"a"_s, u"甲店"_s, 1), owned(u"b"_s, u"乙店"_s, 2)},
                u"a"_s, LineAccounts{}, std::nullopt, true);
            OaMenuOptions options;
            options.hasAdd = true;
            populateOaSwitcherMenu(menu, oaSwitcherMenu(model, {}, {}, options),
                                   [&selected](const QString &id) { selected = id; }, [&adds] { ++adds; });
        });
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SidebarBrand *brand = sidebar->brand();
        QTest::keyClick(brand->activator(), Qt::Key_Return);
        QTRY_VERIFY(brand->menuOpen());
        QMenu *menu = brand->menu();
        QCOMPARE(menu->minimumWidth(), 288);
        // Header, 甲店, 乙店, divider, add: the keyboard skips the header.
        QTest::keyClick(menu, Qt::Key_Down);
        // The first Down lands on 甲店 and the second on 乙店, so Return must report id b. If the
        // header took a stop, the result would be a.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(selected, u"b"_s);
        QTRY_VERIFY(!brand->menuOpen());

        brand->toggleMenu();
        QTRY_VERIFY(brand->menuOpen());
        // Fetched again rather than reused, so the test does not assume that the menu object
        // survives closing.
        menu = brand->menu();
        QAction *add = menu->actions().last();
        const QRect r = menu->actionGeometry(add);
        // Moving first makes the entry the menu's active one, as a real pointer would, before the
        // click lands on it.
        QTest::mouseMove(menu, r.center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
        QCOMPARE(adds, 1);
    }

    // The account block is a button for the keyboard and screen readers.
    void accountBlockByKeyboard()
    {
        QWidget window;
        auto *sidebar = new AppSidebar(&window);
        sidebar->setInputs(inputs());
        sidebar->setAccountMenuBuilder([](QMenu *menu) { menu->addAction(u"登出"_s); });
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SidebarAccountBlock *block = sidebar->accountBlock();
        SidebarAccount account;
        account.name = u"王小明"_s;
        block->setAccount(account);
        // A bit test, since StrongFocus and WheelFocus include TabFocus too.
        QVERIFY(block->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(block);
        QVERIFY(a11y);
        QCOMPARE(a11y->role(), QAccessible::Button);
        QVERIFY(!a11y->text(QAccessible::Name).isEmpty());
        // Space is tested here and Return in brandMenu(); both must open a menu without the
        // pointer.
        QTest::keyClick(block, Qt::Key_Space);
        QTRY_VERIFY(block->menuOpen());
    }

    // The menu is filled but not shown; trigger() runs the actions directly. Entries are found by
    // index, so a new entry in the menu shifts the numbers used below.
    void accountMenu()
    {
        QMenu menu;
        AccountMenuActions menuActions;
        OaMenuEntry header;
        header.kind = OaMenuEntry::Kind::Header;
        header.text = u"切換店家"_s;
        OaMenuEntry ws;
        ws.text = u"一號店"_s;
        ws.workspaceId = u"w1"_s;
        menuActions.switcher = {header, ws};
        QString selected;
        int logouts = 0;
        menuActions.selectWorkspace = [&selected](const QString &id) { selected = id; };
        menuActions.logout = [&logouts] { ++logouts; };
        populateAccountMenu(&menu, menuActions);
        const QList<QAction *> actions = menu.actions();
        // Two switcher entries, one separating row and the three account entries: 2 + 1 + 3.
        QCOMPARE(actions.size(), 6);
        QVERIFY(!actions[0]->isEnabled()); // the heading
        QCOMPARE(actions[0]->text(), u"切換店家"_s);
        actions[1]->trigger();
        QCOMPARE(selected, u"w1"_s);
        // The casts are unchecked, so index 2 must stay a QWidgetAction whose widget is an
        // OaMenuRow.
        QCOMPARE(static_cast<OaMenuRow *>(static_cast<QWidgetAction *>(actions[2])->defaultWidget())->sizeHint().height(), 9);
        QCOMPARE(actions[5]->text(), u"登出"_s);
        actions[5]->trigger();
        QCOMPARE(logouts, 1);

        // With no switcher entries the separating row goes too, leaving the three account entries.
        QMenu single;
        populateAccountMenu(&single, AccountMenuActions{});
        QCOMPARE(single.actions().size(), 3);
    }
};

QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"

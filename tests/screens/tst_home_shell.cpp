/*
 * Builds the signed-in shell against a fake account server and a fake cloud service, operates it
 * with keys, clicks and menu actions, and reads the result back from widgets and controllers.
 * init() brings up both servers and the preferences; a test then signs in, calls shell(), and uses
 * settle() to wait until the workspace's cloud data is there. Data runs from the JSON given to the
 * fakes through auth and view->state() to the sidebar, palette, tab strip or phone tabs. A change
 * of workspace replaces the inner view, so tests fetch it again from home afterwards.
 */
#include "core/auth_controller.h"
#include "core/ui_prefs.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "layout_check.h"
#include "models/workspace_scope.h"
#include "mobile/mobile_more_page.h"
#include "mobile/mobile_shell.h"
#include "mobile/mobile_today_page.h"
#include "core/phone_platform.h"
#include "pages/inbox/inbox_page.h"
#include "screens/home_shell.h"
#include "screens/setup_wizard.h"
#include "screens/shell_layout.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"
#include "screens/workspace_picker_screen.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/catalogue/booking_service_editor.h"
#include "widgets/shell/command_palette.h"
#include "widgets/shell/create_oa_dialog.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/toast_host.h"
#include "widgets/shell/oa_tabs.h"
#include "widgets/shell/shell_fallback_subnav.h"
#include "widgets/shell/sidebar.h"
#include "workspace_json.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVariantAnimation>
#include <QApplication>
#include <QInputMethodEvent>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Text typed through an input method, as Chinese is: committed into the focused field.
void commitText(QWidget *field, const QString &text)
{
    // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
    // and the field has its text when this function returns.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

} // namespace
using namespace Qt::StringLiterals;

// The signed-in console put together: the sidebar, the command palette, the Official Account
// switcher and tab strip, and the phone layout, driven through the shell against the fakes.
class TestHomeShell : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Built over the fixture's store in init() and lent to the shell as a raw pointer. Tests hold
    // their shell in a local, so it is gone before the next init() replaces the preferences.
    std::unique_ptr<UiPrefs> prefs;

    // The shop name is "店" plus the id, so "w2" gives "店w2", the text the menu test looks for. The
    // address comes from the fake cloud, which must be started first.
    Json workspace(const QString &id, const QString &role) const
    {
        return deployedWorkspace(id, "店" + id, role, cloud->baseUrl().toString());
    }

    // The account is remembered before the controller starts, since the start is what brings it to
    // Ready. chosen is left out only by tests with a single workspace; those with two name one.
    void signIn(const QList<Json> &workspaces, const QString &chosen = {})
    {
        rememberSignIn(shopOwner(u"王小明"_s, workspaces), chosen);
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
    }

    // Signs in owning `count` workspaces, "w1", "w2"…, with "w1" chosen.
    void signInOwning(int count)
    {
        QList<Json> list;
        for (int i = 1; i <= count; ++i)
            list << workspace(u"w%1"_s.arg(i), u"owner"_s);
        signIn(list, u"w1"_s);
    }

    // The default width of 1200 lies above the 1,100 px limit below which the sidebar collapses. A
    // window that is not exposed gives a warning, not a failure, and the shell is returned all the
    // same.
    std::unique_ptr<HomeShell> shell(int width = 1200)
    {
        const ShellServices s{.nam = &nam, .clock = &clock, .prefs = prefs.get()};
        auto home = std::make_unique<HomeShell>(auth.get(), s);
        home->resize(width, 760);
        home->show();
        if (!QTest::qWaitForWindowExposed(home.get()))
            qWarning("window not exposed");
        return home;
    }

    // Waits first for the workspace controller to load, then for its cloud to have a value. The
    // closing processEvents() lets queued updates reach the widgets before a test reads them.
    static void settle(InnerShellView *view)
    {
        QTRY_VERIFY(view->state()->ws()->loaded());
        QTRY_VERIFY(view->state()->ws()->cloud().has_value());
        QCoreApplication::processEvents();
    }

    // Keeps the order of rows(), so comparing the list checks the order of the groups as well as
    // their presence.
    static QStringList rowKeys(const AppSidebar *sidebar)
    {
        QStringList keys;
        for (SidebarNavRow *row : sidebar->rows())
            keys << row->group().key;
        return keys;
    }

    static QStringList titles(const CommandPalette *palette)
    {
        QStringList list;
        // The cast is needed because model() is called on a const palette; the items are only
        // read.
        for (const PaletteItem &item : const_cast<CommandPalette *>(palette)->model().items())
            list << item.title;
        return list;
    }

    // Ends the palette's closing fade at once.
    static void finishClosing(CommandPalette *palette)
    {
        // The palette must be closing already. Moving a running fade to its full duration ends it
        // in one step, so callers wait just for the deletion; a fade that has stopped is left
        // alone.
        QVERIFY(palette->isClosing());
        QVariantAnimation *fade = palette->fadeAnimation();
        if (fade->state() == QAbstractAnimation::Running)
            fade->setCurrentTime(fade->duration());
    }

    // Compares the start of the text, so an entry may carry more after it. The first match wins,
    // and nullptr means there is none, which one test uses to show that an entry is absent.
    static QAction *actionStartingWith(QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text().startsWith(text))
                return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        cloud->on(u"GET /v1/notifications"_s,
                  [](const RecordedRequest &) { return FakeReply::ok({{"items", Json::array()}}); });
        prefs = std::make_unique<UiPrefs>(store.get());
        // The collapse choice and the phone variable live outside this object, so values left by
        // an earlier test have to be reset here.
        setSidebarCollapsed(false);
        qunsetenv(kPhoneLayoutEnvVar);
    }

    // Qt Test runs this after a failed test too, so a phone variable set halfway through a test
    // does not reach the next one.
    void cleanup()
    {
        qunsetenv(kPhoneLayoutEnvVar);
        stopAccountServer();
    }

    // The owner gets eight groups, frontdesk loses "ai" and "line", and staff keeps three. "staff"
    // is both a role and a group key, and the staff role does not get the staff group.
    void sidebarShowsTheRolesGroups_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("roleBadge");

        QTest::newRow("owner") << "owner"
                               << QStringList{"overview", "service", "customers", "bookings", "staff", "ai", "line",
                                              "settings"}
                               << "";
        QTest::newRow("frontdesk") << "frontdesk"
                                   << QStringList{"overview", "service", "customers", "bookings", "staff", "settings"}
                                   << "櫃台";
        QTest::newRow("staff") << "staff" << QStringList{"overview", "bookings", "settings"} << "服務人員";
    }

    void sidebarShowsTheRolesGroups()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, groups);
        QFETCH(QString, roleBadge);

        signIn({workspace(u"w1"_s, role)});
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);
        AppSidebar *sidebar = view->sidebar();
        QVERIFY(sidebar->isVisible());
        QCOMPARE(rowKeys(sidebar), groups);
        // Nothing has been activated yet, so overview is where a new shell starts.
        QVERIFY(sidebar->rowFor(u"overview"_s)->isSelected());
        QCOMPARE(sidebar->inputs().shopName, std::optional<QString>(u"店w1"_s));
        const SidebarAccount &account = sidebar->accountBlock()->account();
        QCOMPARE(account.name, u"王小明"_s);
        // The optional badge is absent for an owner; value_or() turns that into the empty text of
        // the data row.
        QCOMPARE(account.roleBadge.value_or(QString()), roleBadge);
        QCOMPARE(account.statusLabel, u"雲端運作中"_s);
    }

    void afterSigningInTabAndTheArrowsWalkTheSidebar()
    {
        signIn({workspace(u"w1"_s, u"owner"_s)});
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);
        // Keyboard focus needs an active window: without one, focusWidget() may be null and
        // keyClick() would have no target.
        home->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.get()));
        AppSidebar *sidebar = view->sidebar();
        const QList<SidebarNavRow *> rows = sidebar->rows();
        // The arrow steps below index rows[0] to rows[2].
        QVERIFY(rows.size() >= 3);

        // Tab goes down the column as the user sees it, each stop showing where it is.
        QList<QWidget *> expected{sidebar->brand()->activator(), sidebar->brand()->collapseButton(),
                                  sidebar->quickJump()->button()};
        for (SidebarNavRow *row : rows)
            expected << row;
        expected << sidebar->accountBlock();
        // Each Tab goes to whatever has the focus at that moment, so a wrong stop fails at its own
        // place in the chain. The first Tab starts from the focus left after signing in.
        // visibleRegion() catches a stop that counts as visible but is clipped away.
        for (QWidget *stop : std::as_const(expected)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QCOMPARE(focus, stop);
            QVERIFY(focus->isVisible());
            QVERIFY(!focus->visibleRegion().isEmpty());
        }

        // ↓ and ↑ move between the rows; Enter opens the group.
        rows[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows[0], Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[1]);
        QVERIFY(rows[1]->hasVisibleFocus());
        QTest::keyClick(rows[1], Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[2]);
        QTest::keyClick(rows[2], Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), rows[1]);
        QTest::keyClick(rows[1], Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), rows[0]);
        // Up from the first row leaves the rows for the quick-jump button. Down from there comes
        // back to rows[0], so the second Down reaches rows[1].
        QTest::keyClick(rows[0], Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), sidebar->quickJump()->button());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[1]);
        // The group is kept by its key and the row looked up again after Enter, so the check does
        // not depend on the row object that was pressed.
        const QString group = rows[1]->group().key;
        QTest::keyClick(rows[1], Qt::Key_Return);
        QTRY_VERIFY(sidebar->rowFor(group)->isSelected());
    }

    void groupRowNavigatesAndCarriesTheBadges()
    {
        // Set before signing in, so that the first load carries it. The inbox's unread count shows
        // on the service group: 120 in full on the wide row, "99+" on the collapsed one.
        cloud->status["inbox"] = {{"unread", 120}};
        signIn({workspace(u"w1"_s, u"owner"_s)});
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);
        AppSidebar *sidebar = view->sidebar();
        QCOMPARE(sidebar->rowFor(u"service"_s)->badge(), 120);

        // A group without a remembered entry opens its default, here bookings.calendar. Once
        // bookings.hours has been visited, coming back from service has to give that instead.
        sidebar->rowFor(u"bookings"_s)->activate();
        QCOMPARE(view->state()->current(), u"bookings.calendar"_s);
        QVERIFY(sidebar->rowFor(u"bookings"_s)->isSelected());
        QVERIFY(!sidebar->rowFor(u"overview"_s)->isSelected());

        // The group remembers its last entry.
        view->state()->go(u"bookings.hours"_s);
        sidebar->rowFor(u"service"_s)->activate();
        QCOMPARE(view->state()->current(), u"inbox.all"_s);
        sidebar->rowFor(u"bookings"_s)->activate();
        QCOMPARE(view->state()->current(), u"bookings.hours"_s);

        // Collapsed (a window below 1,100 px), the row shows the capped count.
        home->resize(900, 760);
        // The width alone collapses the sidebar here: the stored choice is still the false set by
        // init().
        QVERIFY(sidebar->inputs().collapsed);
        QCOMPARE(sidebar->rowFor(u"service"_s)->collapsedBadgeText(), u"99+"_s);
    }

    void paletteOpensWithTheShellsEntriesAndActions_data()
    {
        QTest::addColumn<int>("workspaces");
        QTest::addColumn<bool>("switchShop");

        QTest::newRow("one workspace") << 1 << false;
        QTest::newRow("two workspaces") << 2 << true;
    }

    void paletteOpensWithTheShellsEntriesAndActions()
    {
        QFETCH(int, workspaces);
        QFETCH(bool, switchShop);

        signInOwning(workspaces);
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);

        // The palette is made on demand, so none exists before the shortcut.
        QVERIFY(!view->palette());
        // Ctrl+K typed anywhere in the wide layout.
        home->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        // A QPointer turns null when the palette is deleted, which the waits on isNull() below
        // rely on.
        QPointer<CommandPalette> palette = view->palette();
        QVERIFY(palette);
        QTRY_VERIFY(palette->isVisible());
        // The Meta form is triggered directly instead of typed. With a palette already open it
        // still counts as handled, but the open one is kept.
        QVERIFY(view->triggerShortcut(QKeySequence(Qt::META | Qt::Key_K)));
        QCOMPARE(view->palette(), palette.data()); // one at a time
        const QStringList all = titles(palette);
        QVERIFY(all.contains(u"營業時間與店休"_s));
        QVERIFY(all.contains(u"重新整理"_s));
        QVERIFY(all.contains(u"新增 LINE 官方帳號"_s));
        // Compared as two booleans, so with one workspace the entry has to be absent, not merely
        // optional.
        QCOMPARE(all.contains(u"切換店家"_s), switchShop);

        QVERIFY(checkLayout(palette, u"shell-palette"_s));

        // Choosing an entry closes the palette and navigates.
        QTRY_VERIFY(palette->searchField()->hasFocus());
        // The text is an entry's id and not its title, so the search has to match ids too. The
        // page has changed by the time Return is delivered, while the palette is still fading.
        QTest::keyClicks(palette->searchField(), u"bookings.hours"_s);
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QCOMPARE(view->state()->current(), u"bookings.hours"_s);
        finishClosing(palette);
        QTRY_VERIFY(palette.isNull());

        // The sidebar's quick-jump control opens it as well.
        QTest::mouseClick(view->sidebar()->quickJump()->button(), Qt::LeftButton);
        // The earlier palette has been deleted, so the pointer is filled again with the new one.
        palette = view->palette();
        QVERIFY(palette);
        QTRY_VERIFY(palette->searchField()->hasFocus());
        // With one workspace there is no switch entry to choose, so this row ends by closing with
        // Escape, which starts the same fade.
        if (!switchShop) {
            QTest::keyClick(palette->searchField(), Qt::Key_Escape);
            finishClosing(palette);
            QTRY_VERIFY(palette.isNull());
            return;
        }
        // "切換店家" forgets the choice: the picker comes back.
        commitText(palette->searchField(), u"切換店家"_s);
        const QList<PaletteItem> &found = palette->model().items();
        QVERIFY(!found.isEmpty());
        // An action has no entryId, unlike an entry that leads to a page. It has to come first in
        // the results, because Return is pressed without moving the selection.
        QVERIFY(!found.first().entryId && found.first().title == u"切換店家");
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QTRY_VERIFY(home->picker());
        QVERIFY(qobject_cast<WorkspacePickerScreen *>(home->picker()));
    }

    // A page's snack bar (an undo that stays until used) belongs to it: another page in its place
    // takes it away, and it never stands over that page's buttons.
    void pageSnackGoesWithItsPage()
    {
        signIn({workspace(u"w1"_s, u"owner"_s)});
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);
        view->state()->go(u"bookings.calendar"_s);
        settle(view);
        // Navigation may delete the page. The QPointer is then null, which still differs from the
        // new page in the comparison below.
        QPointer<QWidget> page = view->pageView();
        QVERIFY(page);
        ToastHost::Toast undo;
        undo.message = u"已刪除區塊"_s;
        // No timeout can take this bar away, so its disappearance below has to come from the
        // change of page.
        undo.durationMs = ToastHost::kUntilDismissed;
        undo.action = ToastHost::Action{u"復原"_s, [] {}};
        ToastHost::showFor(page, undo);
        // Looked up while the old page is still in place, since find() starts from it. The host is
        // read again after the navigation and so has to outlive that page.
        ToastHost *host = ToastHost::find(page);
        QVERIFY(host && host->isShowing());
        view->state()->go(u"inbox.all"_s);
        settle(view);
        QVERIFY(view->pageView() != page.data());
        QVERIFY(!host->isShowing());
    }

    // The strip needs tab mode and a second workspace together; the first two rows each take one
    // of these away.
    void tabStripOnlyInTabModeWithTwoWorkspaces_data()
    {
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<int>("workspaces");
        QTest::addColumn<bool>("shown");

        QTest::newRow("menu, two") << false << 2 << false;
        QTest::newRow("tabs, one") << true << 1 << false;
        QTest::newRow("tabs, two") << true << 2 << true;
    }

    void tabStripOnlyInTabModeWithTwoWorkspaces()
    {
        QFETCH(bool, tabs);
        QFETCH(int, workspaces);
        QFETCH(bool, shown);

        signInOwning(workspaces);
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);
        // The preference has not been set yet, so there is no strip whatever the number of
        // workspaces.
        QVERIFY(!view->tabStrip());

        // The shell follows the preference as soon as it changes.
        await(prefs->setOaSwitchMode(tabs ? OaSwitchMode::Tabs : OaSwitchMode::Dropdown));
        QCOMPARE(view->tabStrip() != nullptr, shown);
        if (!shown)
            return;
        OaTabsBar *strip = view->tabStrip();
        QVERIFY(strip->isVisible());
        // The two tabs are the workspaces; the add button is reached through addTab() and not
        // counted among them.
        QCOMPARE(strip->tabs().size(), 2);
        QVERIFY(strip->tabFor(u"w1"_s)->entry().current);
        QVERIFY(strip->addTab());
        // Across the top of the content, above the banners and the page.
        QVERIFY(strip->mapTo(view, QPoint(0, 0)).y() <= view->fallbackSubNav()->mapTo(view, QPoint(0, 0)).y());

        // Back to the menu: no strip, no space kept.
        await(prefs->setOaSwitchMode(OaSwitchMode::Dropdown));
        // The strip's removal is waited for, whereas its appearance is checked as soon as the
        // preference has been stored.
        QTRY_VERIFY(!view->tabStrip());
    }

    void tabClickSwitchesTheWorkspace()
    {
        signInOwning(2);
        // Set before the shell is built, so the strip is there from the start and needs no later
        // change of mode.
        await(prefs->setOaSwitchMode(OaSwitchMode::Tabs));
        // 1300 px is above the collapse limit, so a collapsed sidebar in the next view can come
        // only from the stored choice and not from the width.
        auto home = shell(1300);
        InnerShellView *view = home->innerView();
        settle(view);
        // The collapse choice outlives the workspace.
        Q_EMIT view->sidebar()->collapseToggleRequested();
        QVERIFY(sidebarCollapsed());

        view->tabStrip()->tabFor(u"w2"_s)->activate();
        QTRY_COMPARE(auth->currentWorkspace()->id, u"w2"_s);
        // The controller changes its workspace first and the shell replaces the inner view after
        // that, possibly with none in between. From here on, view serves as an address to compare
        // with and must not be dereferenced.
        QTRY_VERIFY(home->innerView() && home->innerView() != view);
        InnerShellView *next = home->innerView();
        QCOMPARE(next->state()->workspaceId(), std::optional<QString>(u"w2"_s));
        QVERIFY(next->tabStrip());
        QVERIFY(next->tabStrip()->tabFor(u"w2"_s)->entry().current);
        QVERIFY(next->sidebar()->inputs().collapsed);
    }

    // A full-page editor of one shop closes with it: after a switch to another Official Account
    // nothing of the old shop stays on the page stack, edits and all, and nothing is sent.
    void pushedEditorClosesWithItsShop()
    {
        signInOwning(2);
        await(prefs->setOaSwitchMode(OaSwitchMode::Tabs));
        auto home = shell(1300);
        InnerShellView *view = home->innerView();
        settle(view);
        // w1 is still the open workspace at this point, so the editor gets that shop's bookings.
        WorkspaceScope *scope = WorkspaceScope::current();
        QVERIFY(scope);
        QPointer<ServiceEditorPage> editor = openServiceEditor(view, scope->bookings(), std::nullopt);
        QCOMPARE(home->pageStack()->top(), editor.data());
        commitText(editor->nameField(), u"手沖"_s);
        // The typed name is unsaved, so the switch below has to discard an edit and not just close
        // an untouched page.
        QVERIFY(editor->isDirty());

        view->tabStrip()->tabFor(u"w2"_s)->activate();
        QTRY_COMPARE(auth->currentWorkspace()->id, u"w2"_s);
        // The QPointer turns null once the editor is deleted. A depth of 0 then shows that no page
        // is left over the new shell.
        QTRY_VERIFY(!editor);
        QCOMPARE(home->pageStack()->depth(), 0);
        QVERIFY(home->innerView() && home->innerView()->isVisible());
        // The fake cloud is new for each test, so a count of 0 covers everything since init(): the
        // discarded edit was not saved on the way out.
        QCOMPARE(cloud->count(u"POST /v1/services"_s), 0);
        QCOMPARE(cloud->count(u"PUT /v1/schedules"_s), 0);
    }

    void addTabCreatesSwitchesAndOpensTheWizard()
    {
        signInOwning(2);
        await(prefs->setOaSwitchMode(OaSwitchMode::Tabs));
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);

        view->tabStrip()->addTab()->activate();
        // The dialog is looked up among the children of home. The QPointer lets the test wait for
        // its deletion after submit().
        QPointer<CreateOaDialog> dialog = home->findChild<CreateOaDialog *>();
        QVERIFY(dialog);
        dialog->nameField()->setText(u"三號店"_s);
        dialog->submit();
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(home->innerView() && home->innerView() != view);
        // The test does not know the id the server gave the new workspace, so the view is compared
        // with what auth holds.
        QCOMPARE(home->innerView()->state()->workspaceId(), auth->workspaceIdParam());
        QCOMPARE(auth->currentWorkspace()->shopName, u"三號店"_s);
        // The owner's new workspace is not deployed yet: the setup wizard opens over the shell.
        QTRY_COMPARE(home->pageStack()->depth(), 1);
        auto *wizard = qobject_cast<SetupWizard *>(home->pageStack()->top());
        QVERIFY(wizard);
        QCOMPARE(wizard->shopName(), u"三號店"_s);
    }

    void sidebarMenusSwitchAndReachTheAccount_data()
    {
        QTest::addColumn<int>("workspaces");
        QTest::newRow("one workspace") << 1;
        QTest::newRow("two workspaces") << 2;
    }

    void sidebarMenusSwitchAndReachTheAccount()
    {
        QFETCH(int, workspaces);

        // The second workspace has another role, so the switch at the end also crosses from owner
        // to manager.
        QList<Json> list{workspace(u"w1"_s, u"owner"_s)};
        if (workspaces > 1)
            list << workspace(u"w2"_s, u"manager"_s);
        signIn(list, u"w1"_s);
        auto home = shell();
        InnerShellView *view = home->innerView();
        settle(view);
        AppSidebar *sidebar = view->sidebar();

        // The account menu: the switcher only with two or more workspaces, then the account page.
        SidebarAccountBlock *account = sidebar->accountBlock();
        account->toggleMenu();
        QTRY_VERIFY(account->menuOpen());
        QMenu *menu = account->menu();
        // Both sides are booleans: with two workspaces the first action is the switcher, and with
        // one it must be something else.
        QCOMPARE(menu->actions().first()->text() == u"切換店家", workspaces > 1);
        // Adding an account belongs to the brand block's menu, so the account menu must not offer
        // it.
        QVERIFY(!actionStartingWith(menu, u"新增 LINE 官方帳號"_s));
        QAction *accountPage = actionStartingWith(menu, u"我的帳號"_s);
        QVERIFY(accountPage);
        accountPage->trigger();
        QCOMPARE(view->state()->current(), u"settings.account"_s);
        // trigger() runs the action without a click in the menu, so the menu stays open and is
        // closed by hand before the next one is opened.
        menu->close();

        // The brand block's menu: the workspaces and the add entry.
        SidebarBrand *brand = sidebar->brand();
        brand->toggleMenu();
        QTRY_VERIFY(brand->menuOpen());
        menu = brand->menu();
        QAction *add = actionStartingWith(menu, u"新增 LINE 官方帳號"_s);
        QVERIFY(add);
        QVERIFY(add->isEnabled());
        // A single workspace leaves nothing to switch to, so the row ends once the add entry has
        // been checked.
        if (workspaces == 1)
            return;
        QAction *other = actionStartingWith(menu, u"店w2"_s);
        QVERIFY(other);
        other->trigger();
        QTRY_COMPARE(auth->currentWorkspace()->id, u"w2"_s);
        // The view is replaced during the switch, so each try fetches it again and tests it for
        // null before reading its state.
        QTRY_VERIFY(home->innerView() && home->innerView()->state()->workspaceId() == u"w2"_s);
    }

    // The variable is read at each call and not cached. Its value counts and not just its
    // presence: "1" turns the phone layout on and "0" leaves it off, as when it is unset.
    void phoneSwitchFollowsTheEnvironment()
    {
        QVERIFY(!isPhonePlatform());
        qputenv(kPhoneLayoutEnvVar, "1");
        QVERIFY(isPhonePlatform());
        qputenv(kPhoneLayoutEnvVar, "0");
        QVERIFY(!isPhonePlatform());
    }

    // The staff role has no inbox tab, just as its sidebar has no service group.
    void phoneShowsThePhoneShell_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<MobileTab>>("tabs");

        QTest::newRow("owner") << "owner"
                               << QList<MobileTab>{MobileTab::Today, MobileTab::Inbox, MobileTab::Bookings,
                                                   MobileTab::Me};
        QTest::newRow("staff") << "staff" << QList<MobileTab>{MobileTab::Today, MobileTab::Bookings, MobileTab::Me};
    }

    void phoneShowsThePhoneShell()
    {
        QFETCH(QString, role);
        QFETCH(QList<MobileTab>, tabs);

        cloud->status["inbox"] = {{"unread", 4}};
        // Set before the shell is built. At 1200 px wide, the phone layout can then come only from
        // this variable and not from a narrow window.
        qputenv(kPhoneLayoutEnvVar, "1");
        signIn({workspace(u"w1"_s, role)});
        auto home = shell(1200);
        InnerShellView *view = home->innerView();
        settle(view);
        QVERIFY(phoneLayout());
        QCOMPARE(view->currentLayout().kind, ShellLayoutKind::phone);
        MobileShell *phone = view->mobileShell();
        QVERIFY(phone);
        QVERIFY(phone->isVisible());
        // The sidebar still exists in the phone layout but is hidden, and the shortcuts of the
        // wide layout are not bound.
        QVERIFY(!view->sidebar()->isVisible());
        QVERIFY(view->boundShortcuts().isEmpty());
        QCOMPARE(phone->tabs(), tabs);
        QCOMPARE(phone->currentTab(), MobileTab::Today);
        // Pages are built when first needed: Today at the start, Me not before its tab is chosen
        // further down.
        QVERIFY(phone->isBuilt(MobileTab::Today));
        QVERIFY(qobject_cast<MobileTodayPage *>(phone->pageOf(MobileTab::Today)));
        QVERIFY(!phone->isBuilt(MobileTab::Me));
        // This is the same unread count that the wide layout puts on the service row.
        if (tabs.contains(MobileTab::Inbox))
            QCOMPARE(phone->tabBar()->button(MobileTab::Inbox)->badge(), 4);

        // Choosing a tab navigates to its entry and builds its page.
        Q_EMIT phone->tabChosen(MobileTab::Me);
        // The tab drives the navigation state here, while go() below drives the tab from the
        // state; the two have to stay in step in both directions.
        QCOMPARE(view->state()->tab(), MobileTab::Me);
        QCOMPARE(view->state()->current(), u"settings.account"_s);
        QCOMPARE(phone->currentTab(), MobileTab::Me);
        QVERIFY(qobject_cast<MobileMorePage *>(phone->pageOf(MobileTab::Me)));
        // The staff row stops here, as its shell has no inbox tab to move to.
        if (tabs.contains(MobileTab::Inbox)) {
            view->state()->go(u"inbox.all"_s);
            QCOMPARE(phone->currentTab(), MobileTab::Inbox);
            QCOMPARE(qobject_cast<InboxPage *>(phone->pageOf(MobileTab::Inbox))->section(),
                     InboxSection::conversations);
        }
    }
};

// QTEST_MAIN defines a main() of its own, so these tests build into a program separate from other
// test files.
QTEST_MAIN(TestHomeShell)
#include "tst_home_shell.moc"

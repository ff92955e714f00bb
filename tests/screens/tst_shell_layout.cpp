/*
 * Drives a home shell window against fake account and cloud servers and checks what its layout,
 * navigation, banners and page stack do. Before each test the servers and preferences are built
 * afresh; a test then signs in with the workspaces it needs, opens a shell at a chosen width and
 * acts on it through the inner view and that view's state. The order matters: workspaces carry the
 * fake cloud's address, and the shell borrows the auth controller and preferences, so these must
 * exist first. Results that arrive through the event loop are polled for, while those due within
 * the same call are compared at once. A few tests skip the window and check the pure helper
 * functions directly.
 */
#include "core/auth_controller.h"
#include "core/notification_watcher.h"
#include "core/ui_prefs.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "pages/booking/bookings_page.h"
#include "pages/inbox/inbox_page.h"
#include "screens/home_shell.h"
#include "screens/setup_wizard.h"
#include "screens/shell_layout.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"
#include "screens/workspace_picker_screen.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "core/formatters.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/sub_nav.h"
#include "widgets/setup/migration_banner.h"
#include "widgets/shell/shell_banner.h"
#include "widgets/shell/shell_fade.h"
#include "widgets/shell/shell_fallback_subnav.h"
#include "widgets/shell/shell_header_host.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/shell/sidebar.h"
#include "workspace_json.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestShellLayout : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // The shell gets this as a raw pointer. Each test keeps its shell in a local variable, so the
    // shell is gone before init() replaces the object here.
    std::unique_ptr<UiPrefs> prefs;

    // The cloud must already be started, because its base URL is written into the workspace. The
    // shop name is built from the id, so "w1" is shown as 店w1.
    Json workspace(const QString &id, const QString &role) const
    {
        return deployedWorkspace(id, "店" + id, role, cloud->baseUrl().toString());
    }

    // With chosen left empty and two workspaces the shell opens on the picker, as
    // pickerThenShellThenWizard() relies on; with a single workspace the tests go straight to the
    // inner view.
    void addAccount(const QList<Json> &workspaces, const QString &chosen = {})
    {
        rememberSignIn(shopOwner(QStringLiteral("店主"), workspaces), chosen);
    }

    // The account has to be remembered before the controller starts, since the start is what must
    // end in the Ready phase.
    void signIn(const QList<Json> &workspaces, const QString &chosen = {})
    {
        addAccount(workspaces, chosen);
        startAuth();
    }

    // By default a failing QCOMPARE returns from this helper alone, so the calling test still runs
    // on after the failure is recorded. It may be called twice in one test to imitate a restart.
    void startAuth()
    {
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
    }

    // The pointers are borrowed: the caller keeps ownership, and what they point to must outlive
    // the shell.
    ShellServices services() { return {.nam = &nam, .clock = &clock, .prefs = prefs.get()}; }

    // Sizing comes before show() so that the window is first shown at the width under test. The
    // test owns the result and destroys the window when it leaves scope.
    std::unique_ptr<HomeShell> shell(int width)
    {
        auto home = std::make_unique<HomeShell>(auth.get(), services());
        home->resize(width, 700);
        home->show();
        return home;
    }

    // Waits in two steps, first for the workspace data and then for the cloud status, as the
    // second may arrive later. The last event pass lets updates queued by those arrivals reach the
    // widgets.
    static void settle(InnerShellView *view)
    {
        QTRY_VERIFY(view->state()->ws()->loaded());
        QTRY_VERIFY(view->state()->ws()->cloud().has_value());
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so rows share no
    // server state.
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        // An empty list is scripted so that notifications add nothing to the counts the tests
        // expect.
        cloud->on(QStringLiteral("GET /v1/notifications"),
                  [](const RecordedRequest &) { return FakeReply::ok({{"items", Json::array()}}); });
        prefs = std::make_unique<UiPrefs>(store.get());
        // Tests such as viewFollowsTheWidth() leave the sidebar collapsed, so the choice is put
        // back to expanded here.
        setSidebarCollapsed(false);
    }

    // Runs after failed tests too, so the next init() can start the account server again.
    void cleanup() { stopAccountServer(); }

    // The rows sit on both sides of the two limits, 640 and 1100. From 640 to 1099 the sidebar is
    // collapsed whatever the user chose and offers no toggle; from 1100 the user's choice decides.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("userCollapsed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("toggle");

        QTest::newRow("639") << 639 << false << int(ShellLayoutKind::narrow) << false << false;
        QTest::newRow("640") << 640 << false << int(ShellLayoutKind::wide) << true << false;
        QTest::newRow("1099") << 1099 << false << int(ShellLayoutKind::wide) << true << false;
        QTest::newRow("1100 expanded") << 1100 << false << int(ShellLayoutKind::wide) << false << true;
        QTest::newRow("1100 collapsed") << 1100 << true << int(ShellLayoutKind::wide) << true << true;
    }

    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, userCollapsed);
        QFETCH(int, kind);
        QFETCH(bool, collapsed);
        QFETCH(bool, toggle);

        // The second argument is the phone flag. It is false here so that the width decides; the
        // last check of this test sets it and expects the phone layout at the same width.
        const ShellLayout layout = shellLayoutFor(width, false, userCollapsed);
        QCOMPARE(int(layout.kind), kind);
        QCOMPARE(layout.sidebarCollapsed, collapsed);
        QCOMPARE(layout.sidebarToggle, toggle);
        QCOMPARE(layout.shortcuts, kind == int(ShellLayoutKind::wide));
        QVERIFY(shellLayoutFor(width, true, userCollapsed).kind == ShellLayoutKind::phone);
    }

    // One window is resized through 639, 640, 1100 and 1099, so this also checks that the same
    // view and sidebar adapt in place rather than only starting out right.
    void viewFollowsTheWidth()
    {
        signIn({workspace("w1", "owner")});
        auto home = shell(639);
        InnerShellView *view = home->innerView();
        QVERIFY(view);
        QCOMPARE(view->currentLayout().kind, ShellLayoutKind::narrow);
        QVERIFY(view->boundShortcuts().isEmpty());
        // Returns false when the key is not bound, which is the case for the whole narrow layout.
        QVERIFY(!view->triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_K)));
        QCOMPARE(view->appBarTitle(), QStringLiteral("工作台"));
        view->openDrawer();
        QVERIFY(view->drawerOpen());
        // The drawer holds the sidebar, expanded and without the toggle.
        AppSidebar *sidebar = view->sidebar();
        QVERIFY(sidebar->isVisibleTo(view));
        QVERIFY(!sidebar->inputs().collapsed);
        QVERIFY(!sidebar->inputs().canToggle);
        // The drawer holds the focus while open; Esc closes it and the focus goes back.
        QWidget *inDrawer = view->window()->focusWidget();
        // The focus must sit on a visible widget below the window itself, otherwise the Esc key
        // sent to it next would not pass through the drawer.
        QVERIFY(inDrawer && inDrawer != view->window() && inDrawer->isVisible());
        QVERIFY(!view->scope() || !inDrawer->isAncestorOf(view->pageView()));
        QTest::keyClick(inDrawer, Qt::Key_Escape);
        QVERIFY(!view->drawerOpen());
        QWidget *back = view->window()->focusWidget();
        // Focus left on a sidebar widget would strand the keyboard in a closed drawer, so the
        // widget that gets it back must be outside the sidebar and visible.
        QVERIFY(back && !sidebar->isAncestorOf(back) && back->isVisible());
        view->openDrawer();
        // Choosing a group in the drawer closes it first.
        sidebar->rowFor(QStringLiteral("bookings"))->activate();
        QVERIFY(!view->drawerOpen());
        // Choosing the group lands on one of its entries, here the calendar, and the app bar title
        // follows that entry.
        QCOMPARE(view->state()->current(), QStringLiteral("bookings.calendar"));
        QCOMPARE(view->appBarTitle(), QStringLiteral("預約日曆"));

        home->resize(640, 700);
        QCOMPARE(view->currentLayout().kind, ShellLayoutKind::wide);
        QVERIFY(sidebar->inputs().collapsed);
        QVERIFY(!sidebar->inputs().canToggle);
        // At 640 the sidebar is collapsed by width, so there is no button to expand it; at 1100
        // the same collapsed state comes from the user and the button shows.
        QVERIFY(!sidebar->expandButton()->isVisibleTo(view));

        home->resize(1100, 700);
        QVERIFY(!sidebar->inputs().collapsed);
        QVERIFY(sidebar->inputs().canToggle);
        // Emitting the signal stands in for a click. The request has to reach the stored choice
        // first and then come back to the sidebar's inputs.
        Q_EMIT sidebar->collapseToggleRequested();
        QVERIFY(sidebarCollapsed());
        QVERIFY(sidebar->inputs().collapsed);
        QVERIFY(sidebar->expandButton()->isVisibleTo(view));
        // Below 1,100 the choice stays but the sidebar is collapsed without toggle.
        home->resize(1099, 700);
        // The stored choice is true at this point. If the request were honoured at this width it
        // would flip to false, so finding it still true shows that it was ignored.
        Q_EMIT sidebar->collapseToggleRequested();
        QVERIFY(sidebarCollapsed());
    }

    void menuBadge_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("text");

        QTest::newRow("none") << 0 << 0 << "";
        QTest::newRow("99") << 99 << 0 << "99";
        // 99 unread plus 1 other makes 100, the first total that no longer prints as a plain
        // number.
        QTest::newRow("100") << 99 << 1 << "99+";
    }

    void menuBadge()
    {
        QFETCH(int, unread);
        QFETCH(int, others);
        QFETCH(QString, text);

        // The zero entry takes part in the sum without changing it: the first row gives 0 + 0 + 0,
        // which must show no badge.
        const QHash<QString, int> badges{{"inbox.all", unread}, {"bookings.calendar", 0}};
        const int total = menuBadgeTotal(badges, others);
        QCOMPARE(total > 0 ? countBadgeText(total) : QString(), text);

        // The same through the narrow layout, from the cloud status.
        if (others == 0) {
            // The status is set before signing in so that the first fetch already carries the
            // count. The row with others set to 1 checks the arithmetic alone.
            cloud->status["inbox"] = {{"unread", unread}};
            signIn({workspace("w1", "owner")});
            auto home = shell(600);
            settle(home->innerView());
            QCOMPARE(home->innerView()->menuBadgeText(), text);
            QCOMPARE(home->innerView()->appBarSubtitle(), QStringLiteral("店w1"));
        }
    }

    // The time is zero-padded on a 24-hour clock, so 8:05 prints as 08:05. Without a message the
    // text falls back to naming the authorization server.
    void bannerTexts()
    {
        QCOMPARE(offlineBannerText(QStringLiteral("無法連線"), QDateTime(QDate(2025, 3, 5), QTime(18, 30))),
                 QStringLiteral("離線模式：無法連線。沿用 2025/03/05 18:30 的檢查結果。"));
        QCOMPARE(offlineBannerText(std::nullopt, QDateTime(QDate(2025, 3, 5), QTime(8, 5))),
                 QStringLiteral("離線模式：無法連線到授權伺服器。沿用 2025/03/05 08:05 的檢查結果。"));
        QCOMPARE(updateBannerText(QStringLiteral("2.1.0"), QStringLiteral("1.0.0")),
                 QStringLiteral("有新版本 2.1.0 可以更新（目前 1.0.0）。"));
    }

    // Sets up the three banner causes at once, a running account switch, an unreachable account
    // server and a newer version, then checks their positions by index.
    void bannersStandInOrder()
    {
        Json w = workspace("w1", "owner");
        w["switching"] = {{"from_worker_url", "https://old.example.workers.dev"}, {"from_account_name", "舊帳號"}};
        // 2.1.0 is above the running 1.0.0, which gives the update banner. The empty minimum
        // version keeps the update from being a required one.
        server->app = Json{{"latest_version", "2.1.0"}, {"min_version", ""}, {"download_mac", ""}};
        addAccount({w});
        startAuth(); // stores the account reply
        // The next start cannot reach the account server: the stored reply stands in.
        server->script(QStringLiteral("me"), FakeReply::raw("bad gateway", 502));
        // This start still ends in Ready although the server answers 502, because the reply stored
        // by the first start is used. Without that first start there would be nothing to fall back
        // on.
        startAuth();
        QVERIFY(auth->offline());
        QVERIFY(auth->updateAvailable());

        auto home = shell(1200);
        InnerShellView *view = home->innerView();
        QTRY_VERIFY(view->state()->ws()->loaded());
        QCoreApplication::processEvents();
        const QList<QWidget *> banners = view->banners();
        QCOMPARE(banners.size(), 3);
        QVERIFY(qobject_cast<MigrationResumeBanner *>(banners[0]));
        auto *offline = qobject_cast<ShellBanner *>(banners[1]);
        auto *update = qobject_cast<ShellBanner *>(banners[2]);
        QVERIFY(offline && update);
        // The text is checked twice: against the helper that takes the controller, and then
        // against pieces put together from its message and check time, so an error in the helper
        // cannot hide itself.
        QCOMPARE(offline->text(), offlineBannerText(*auth));
        QCOMPARE(offline->text(), QStringLiteral("離線模式：") + *auth->message() + QStringLiteral("。沿用 ") +
                                      fmtDateTime(auth->status()->checkedAt) + QStringLiteral(" 的檢查結果。"));
        QCOMPARE(qobject_cast<QPushButton *>(offline->action())->text(), QStringLiteral("重試"));
        QCOMPARE(update->text(), QStringLiteral("有新版本 2.1.0 可以更新（目前 1.0.0）。"));
        QCOMPARE(qobject_cast<QPushButton *>(update->action())->text(), QStringLiteral("立即更新"));
    }

    // Header changes are gathered and published together. An add followed by a remove nets to 0,
    // which equals the published value, so a publication is scheduled but no signal is sent.
    void headerHostPublishesOncePerFrame()
    {
        ShellHeaderCounter host;
        QSignalSpy published(&host, &ShellHeaderCounter::publishedChanged);

        host.addHeader();
        host.removeHeader();
        QVERIFY(host.publicationScheduled());
        host.publish(); // the end of the frame
        QVERIFY(!host.publicationScheduled());
        QCOMPARE(host.published(), 0);
        QCOMPARE(published.count(), 0);

        host.addHeader();
        host.addHeader();
        QCOMPARE(host.published(), 0); // lags by a frame
        QTRY_COMPARE(host.published(), 2);
        // Two adds in one frame move the value from 0 to 2 with a single signal.
        QCOMPARE(published.count(), 1);

        // The removal would publish 1. Disposing before the frame ends must drop it, so the value
        // stays 2 both after the event loop has run and after an explicit publish().
        host.removeHeader();
        host.dispose();
        QCoreApplication::processEvents();
        host.publish();
        QCOMPARE(host.published(), 2); // nothing after dispose, not even what was scheduled
    }

    // 1000 and 800 give the wide layout and 480 the narrow one, so the row is checked in both.
    void subNavShowsWholeLabelsAndScrolls_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1000") << 1000;
        QTest::newRow("800") << 800;
        QTest::newRow("480") << 480;
    }
    void subNavShowsWholeLabelsAndScrolls()
    {
        QFETCH(int, width);
        signIn({workspace("w1", "owner")});
        auto home = shell(width);
        InnerShellView *view = home->innerView();
        view->state()->go(QStringLiteral("bookings.calendar"));
        // The group's sub-navigation, wherever it shows: the shell's own row or the page's header.
        const auto shownNav = [view]() -> SubNav * {
            // Takes the first visible row with at least two pills, which passes over hidden rows
            // and ones with nothing to choose between.
            for (SubNav *nav : view->findChildren<SubNav *>())
                if (nav->isVisible() && nav->pills().size() >= 2)
                    return nav;
            return nullptr;
        };
        QTRY_VERIFY(shownNav());
        // The header may rebuild its row while the layout settles: look the pills up afresh.
        const auto clipped = [&shownNav]() -> QString {
            // Returns an empty string when the labels fit and otherwise a text naming the problem,
            // so a timed-out comparison shows which label was cut or how many pills were found.
            SubNav *nav = shownNav();
            if (!nav)
                return QStringLiteral("(no row)");
            if (nav->pills().size() != 10)
                return QStringLiteral("(%1 pills)").arg(nav->pills().size());
            for (SubNavPill *pill : nav->pills()) {
                auto *label = pill->findChild<KitText *>();
                // A label narrower than its size hint cannot show its full text, so that counts as
                // clipped.
                if (!label || label->width() < label->sizeHint().width())
                    return label ? label->text() : QStringLiteral("?");
            }
            return {};
        };
        QTRY_COMPARE(clipped(), QString());
        // Scrolled to the end, the last pill shows whole.
        const auto lastPillShowsAtTheEnd = [&shownNav]() {
            SubNav *nav = shownNav();
            auto *scroll = nav ? nav->findChild<QScrollArea *>() : nullptr;
            if (!scroll || nav->pills().isEmpty())
                return false;
            QScrollBar *bar = scroll->horizontalScrollBar();
            // The bar is set again on each retry, because its maximum can still change while the
            // layout settles.
            bar->setValue(bar->maximum());
            QWidget *last = nav->pills().last();
            // The pill's left edge is measured in viewport coordinates. With a viewport 400 wide
            // and a pill 90 wide, the edge must lie from 0 to 310 for the pill to be wholly in
            // view.
            const int left = last->mapTo(scroll->viewport(), QPoint(0, 0)).x();
            return left >= 0 && left + last->width() <= scroll->viewport()->width();
        };
        QTRY_VERIFY(lastPillShowsAtTheEnd());
    }

    // The strip shows when the group has more than one entry and no page header carries the row.
    // The entry ids are compared right after go(), as the header count is published a frame later.
    void fallbackSubNavFollowsTheGroupAndTheHeaders()
    {
        signIn({workspace("w1", "owner")});
        auto home = shell(1200);
        InnerShellView *view = home->innerView();
        InnerShellState *state = view->state();
        ShellFallbackSubNav *fallback = view->fallbackSubNav();

        QCOMPARE(fallback->shownIds(), (QStringList{"dashboard.home", "dashboard.reports"}));
        state->go(QStringLiteral("staff.list")); // a group of one entry
        QVERIFY(fallback->shownIds().isEmpty());
        state->go(QStringLiteral("inbox.canned"));
        QCOMPARE(fallback->shownIds(), (QStringList{"inbox.all", "inbox.canned"}));
        QCOMPARE(view->scope()->currentEntryId(), QStringLiteral("inbox.canned"));
        QCOMPARE(view->scope()->items().size(), 2);
        // The canned replies' own header carries the sub-navigation: the strip goes, a frame later.
        QTRY_VERIFY(fallback->shownIds().isEmpty());

        // A page header that shows the sub-navigation itself hides the strip, a frame later: the
        // reports page's own header carries it; given up, the strip carries it again.
        state->go(QStringLiteral("dashboard.reports"));
        QTRY_VERIFY(fallback->shownIds().isEmpty());
        // The headers are found by search because the page owns them. Turning the row off in each
        // one brings the published count back down, and the strip returns.
        for (PageHeader *header : view->pageView()->findChildren<PageHeader *>())
            header->setShowShellNav(false);
        QTRY_VERIFY(!fallback->shownIds().isEmpty());
        // Counts a header by hand, without a real one. The strip must still be there straight
        // after the call and go once the count is published.
        state->headerHost()->addHeader();
        QVERIFY(!fallback->shownIds().isEmpty());
        QTRY_VERIFY(fallback->shownIds().isEmpty());
        state->headerHost()->removeHeader();
        QTRY_VERIFY(!fallback->shownIds().isEmpty());
    }

    void pagesKeepStateWithinAPageAndFadeBetweenPages()
    {
        signIn({workspace("w1", "owner")});
        auto home = shell(1200);
        InnerShellView *view = home->innerView();
        InnerShellState *state = view->state();

        state->go(QStringLiteral("bookings.calendar"));
        // A QPointer clears itself when the widget is deleted, which lets the test see later that
        // the page really ended.
        QPointer<BookingsPage> page = qobject_cast<BookingsPage *>(view->pageView());
        QVERIFY(page);
        QCOMPARE(page->section(), BookingSection::calendar);
        QVERIFY(view->fade()->isRunning());
        // The fade is ended first so that the checks below can tell a new fade from this one still
        // running. The count taken next is the baseline for both moves.
        view->fade()->finish();
        const int fades = view->fade()->played();

        state->go(QStringLiteral("bookings.list"));
        QCOMPARE(view->pageView(), page.data()); // the same page, its state kept
        QCOMPARE(page->section(), BookingSection::list);
        QCOMPARE(view->fade()->played(), fades);
        QVERIFY(!view->fade()->isRunning());

        state->go(QStringLiteral("inbox.all"));
        QVERIFY(qobject_cast<InboxPage *>(view->pageView()));
        QCOMPARE(qobject_cast<InboxPage *>(view->pageView())->section(), InboxSection::conversations);
        // Going from bookings to the inbox changes the page widget, so exactly one fade is added;
        // the move between two booking sections added none.
        QCOMPARE(view->fade()->played(), fades + 1);
        QVERIFY(view->fade()->isRunning());
        QCOMPARE(ShellFadeIn::kDurationMs, 160);
        // Polled because the old page may be deleted through the event loop rather than within
        // go().
        QTRY_VERIFY(page.isNull()); // the bookings page ended
        view->fade()->finish();
        QVERIFY(!view->fade()->isRunning());
        QCOMPARE(view->fade()->opacity(), 1.0);
    }

    void staffPageStandsInsideTheGuard()
    {
        signIn({workspace("w1", "owner")});
        auto home = shell(1200);
        InnerShellView *view = home->innerView();
        view->state()->go(QStringLiteral("staff.list"));
        // The page view is the guard, not the staff page itself. The guard's title is checked
        // through the guard, and its page shows once the wait below succeeds.
        auto *guard = qobject_cast<CloudGuard *>(view->pageView());
        QVERIFY(guard);
        QTRY_COMPARE(guard->view(), GuardView::page);
        QCOMPARE(guard->headerTitle(), QStringLiteral("員工名單"));
    }

    // Both dashboard entries are checked because they differ: reports has its own icon, so the
    // id's group prefix alone does not decide it. The lookups are dereferenced directly, so the
    // ids must be registered.
    void headerIcon()
    {
        QCOMPARE(headerIconFor(*AppNavRegistry::byId("dashboard.reports")), NavIcon::BarChart);
        QCOMPARE(headerIconFor(*AppNavRegistry::byId("dashboard.home")), NavIcon::DashboardFilled);
        QCOMPARE(headerIconFor(*AppNavRegistry::byId("bookings.hours")), NavIcon::EventNoteFilled);
    }

    // Digit n opens the nth group this role can see. The staff role sees three, so 1 to 3 are
    // bound and 4 is not.
    void shortcutsUpToTheVisibleGroups()
    {
        signIn({workspace("w1", "staff")});
        auto home = shell(1200);
        InnerShellView *view = home->innerView();
        QTRY_VERIFY(view->state()->ws()->loaded());
        const QList<QKeySequence> bound = view->boundShortcuts();
        for (int n = 1; n <= 3; ++n) {
            // Key codes for digits are consecutive, so Key_0 + 3 is Key_3. Both modifiers are
            // bound because on macOS Qt maps Ctrl to the Command key and Meta to the Control key.
            QVERIFY(bound.contains(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n))));
            QVERIFY(bound.contains(QKeySequence(Qt::META | Qt::Key(Qt::Key_0 + n))));
        }
        QVERIFY(!bound.contains(QKeySequence(Qt::CTRL | Qt::Key_4)));
        QVERIFY(bound.contains(QKeySequence(Qt::CTRL | Qt::Key_K)));

        QVERIFY(view->triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_3)));
        QCOMPARE(view->state()->current(), QStringLiteral("settings.account"));
        QVERIFY(view->triggerShortcut(QKeySequence(Qt::META | Qt::Key_2)));
        QCOMPARE(view->state()->current(), QStringLiteral("bookings.calendar"));
        // An unbound digit reports false instead of going to some other group.
        QVERIFY(!view->triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_4)));
        QSignalSpy palette(view, &InnerShellView::paletteRequested);
        QVERIFY(view->triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_K)));
        QCOMPARE(palette.count(), 1);
    }

    // Follows one window through its three states. No workspace is chosen at sign-in, so the
    // picker stands alone and there is no inner view until one is selected.
    void pickerThenShellThenWizard()
    {
        signIn({workspace("w1", "owner"), workspace("w2", "owner")});
        auto home = shell(1200);
        QVERIFY(qobject_cast<WorkspacePickerScreen *>(home->picker()));
        QVERIFY(!home->innerView());

        await(auth->selectWorkspace(QStringLiteral("w1")));
        QVERIFY(home->innerView());
        QCOMPARE(home->innerView()->state()->workspaceId(), std::optional<QString>(QStringLiteral("w1")));

        // The owner's new, undeployed workspace opens the setup wizard over the shell, once.
        const WorkspaceCreateResult created = await(auth->createWorkspace(QStringLiteral("第三間店")));
        // The id is optional and is dereferenced on the next line, so it must be checked first.
        QVERIFY(created.id);
        await(auth->selectWorkspace(*created.id));
        // The wizard is pushed on the page stack on top of the shell, hence depth 1; the stack is
        // empty while the shell stands alone.
        QTRY_COMPARE(home->pageStack()->depth(), 1);
        auto *wizard = qobject_cast<SetupWizard *>(home->pageStack()->top());
        QVERIFY(wizard);
        QCOMPARE(wizard->shopName(), QStringLiteral("第三間店"));
        QVERIFY(!wizard->upgrade());
        // Emitted by hand in place of going through the wizard's steps. The shell must answer by
        // taking the wizard off the stack.
        Q_EMIT wizard->finished();
        QTRY_COMPARE(home->pageStack()->depth(), 0);
    }
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestShellLayout)
#include "tst_shell_layout.moc"

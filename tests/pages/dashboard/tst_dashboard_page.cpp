// The "工作台" page over a cloud service on 127.0.0.1: which sections show for whom, where they
// lead, the setup requests they cause, and pictures of the page in both themes.
#include "fake_cloud_service.h"
#include "layout_check.h"
#include "models/dashboard/dashboard_setup.h"
#include "pages/dashboard/dashboard_page.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "widgets/common/page_header.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// One load of the setup asks each of these once. serveSetup answers them by index, so a change of
// order here has to be made there too.
const QStringList kSetupRoutes = {u"GET /v1/kb"_s, u"GET /v1/services"_s, u"GET /v1/schedules"_s,
                                  u"GET /v1/rich-menu-groups"_s, u"GET /v1/settings"_s};

// The figures are picked to be told apart in the cards, and the tests compare against values
// worked out from them, so a change here changes what they must expect.
Json fullStatus()
{
    return {{"version", "0.12.0"},
            {"line_configured", true},
            {"conversations", 37},
            {"unread", 2},
            {"inbox", {{"manual_open", 1}}},
            {"customers_total", 1284},
            {"ai_misses_open", 7},
            {"today", {{"bookings", 10}, {"pending", 2}, {"confirmed_by_customer", 3}, {"checked_in", 1},
                       {"completed", 2}, {"no_show", 0}}},
            {"ai", {{"used", 8500}, {"limit", 10000}, {"remaining", 1500}, {"percent", 85}, {"model", "@cf/meta/llama-3.1-8b-instruct"}}},
            {"line_quota", {{"limit", 1000}, {"used", 850}, {"remaining", 150}}}};
}

// Returns the first T under root that is not hidden within it, or null. isVisibleTo looks only at
// the widgets up to root, so a section that exists but is hidden does not count as shown.
template <typename T>
T *shown(QWidget *root)
{
    for (T *w : root->findChildren<T *>())
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

} // namespace

class TestDashboardPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    // Holds functions that build a picture on demand, not finished pictures.
    ShotGallery gallery;
    // The ids the page asked to go to, in order; the navigation callback writes them instead of
    // leading anywhere.
    QStringList went;

    // Sets up a shop that is partly done: a ready knowledge entry and a service are there, while
    // the schedules are empty and there is no default menu group. It must run before the page
    // opens, since the page asks for these routes on its own.
    void serveSetup(bool notifyDone)
    {
        // Adds the ok flag and returns a handler with its own copy of the body, so it can answer
        // repeated requests after serveSetup has returned.
        const auto ok = [](Json body) {
            body["ok"] = true;
            return [body](const RecordedRequest &) { return FakeReply::json(body); };
        };
        cloud->on(kSetupRoutes[0], ok({{"items", {{{"status", "ready"}}}}}));
        cloud->on(kSetupRoutes[1], ok({{"items", {1}}}));
        cloud->on(kSetupRoutes[2], ok({{"items", Json::array()}}));
        cloud->on(kSetupRoutes[3], ok({{"default_group_id", nullptr}}));
        cloud->on(kSetupRoutes[4], ok({{"settings", {{"notify", {{"handoff_user_ids", notifyDone ? "U1" : ""}}}}}}));
    }

    // Sums over all the setup routes, so one full load counts as five and a second one makes ten.
    int setupRequests() const
    {
        int n = 0;
        for (const QString &r : kSetupRoutes)
            n += cloud->count(r);
        return n;
    }

    // The page over the signed-in shop, shown `width` wide once its status and setup have come.
    std::unique_ptr<DashboardPage> open(int width = 1300)
    {
        auto page = std::make_unique<DashboardPage>(auth.get(), ws.get(), [this](const QString &id) { went << id; },
                                                    nullptr);
        page->resize(width, 900);
        page->show();
        // The result of the wait is not checked: a shop that is not deployed may never get a
        // status, and its page is returned all the same.
        waitUntil([&] { return ws->cloud().has_value(); });
        // Setup facts are awaited only for a role with the settings permission; for the others the
        // second wait ends at once.
        const bool settings = ws->can(u"settings"_s);
        waitUntil([&] { return !settings || page->setupLoader()->facts().has_value(); });
        QCoreApplication::processEvents();
        return page;
    }

    // Builds the shop, signs the role in and returns a stage holding the page, or null when the
    // cloud does not start. The caller gets the stage as a plain pointer.
    QWidget *shot(const QString &role, int width, bool deployed = true)
    {
        // Each picture over a shop of its own.
        endWorkspace();
        // init has already started a cloud for this row, so it had to be ended above before
        // another can start.
        if (!startCloud())
            return nullptr;
        // The answers have to be in place before signing in and opening the page, which read them.
        cloud->status = fullStatus();
        serveSetup(false);
        Json workspace = shopWorkspace(u"小島咖啡"_s, role);
        if (!deployed)
            workspace["status"] = "draft";
        signInScoped(workspace);
        auto *stage = new ShotStage(width, 1500);
        std::unique_ptr<DashboardPage> page = open(width);
        // release hands the page over to the stage; otherwise it would be deleted when this
        // function returns.
        stage->add(page.release(), 1);
        return stage;
    }

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/dashboard"_s);
        QVERIFY(!run->dir().isEmpty());
        // Each entry runs shot only when it is called, because building one picture ends the shop
        // of the one before.
        gallery.emplace("owner-wide", GalleryShot([this] { return shot(u"owner"_s, 1300); }));
        gallery.emplace("owner-narrow", GalleryShot([this] { return shot(u"owner"_s, 760); }));
        gallery.emplace("frontdesk", GalleryShot([this] { return shot(u"frontdesk"_s, 1100); }));
        gallery.emplace("owner-not-deployed", GalleryShot([this] { return shot(u"owner"_s, 1100, false); }));
    }
    void cleanupTestCase() { run.reset(); }

    void init()
    {
        went.clear();
        QVERIFY(startCloud());
    }
    void cleanup() { endWorkspace(); }

    // An owner of a deployed shop: every section, the setup asked once, the open rows first.
    void ownerSeesEverySection()
    {
        cloud->status = fullStatus();
        serveSetup(false);
        signInScoped(shopWorkspace());
        auto page = open();
        // One request for each of the five routes, which shows that the setup was loaded exactly
        // once.
        QCOMPARE(setupRequests(), 5);
        QVERIFY(shown<DashboardHero>(page.get()));
        auto *grid = shown<DashboardGrid>(page.get());
        QVERIFY(grid);
        QCOMPARE(grid->columns(), 4);
        auto *today = shown<TodayCard>(page.get());
        QVERIFY(today);
        QCOMPARE(today->figures().rate, u"30%"_s);
        auto *quota = shown<QuotaCard>(page.get());
        QVERIFY(quota);
        QCOMPARE(quota->gauges().size(), 2);
        // Both allowances have 15% left, 1500 of 10000 and 150 of 1000. The first gauge shows the
        // share, the second the remaining number itself.
        QCOMPARE(quota->gauges()[0]->figures().value, u"15%"_s);
        QCOMPARE(quota->gauges()[1]->figures().value, u"150"_s);
        QVERIFY(shown<CloudCard>(page.get()));
        QVERIFY(shown<RecentCard>(page.get()));
        QVERIFY(!shown<SetupCard>(page.get()));

        auto *checklist = shown<SetupChecklistCard>(page.get());
        QVERIFY(checklist);
        QCOMPARE(checklist->checklist().progress, u"3/6"_s);
        // The first row is an open one; a done row leads nowhere.
        QTest::mouseClick(checklist->rows().first(), Qt::LeftButton);
        // With an empty schedules list the opening hours are still to be set, and that open row
        // leads to their section.
        QCOMPARE(went, QStringList{u"bookings.hours"_s});
        QTest::mouseClick(checklist->rows().last(), Qt::LeftButton);
        // Still one entry: the click on the done row at the end added nothing.
        QCOMPARE(went.size(), 1);

        // The status reloads that follow ask nothing; "重新整理" asks again.
        await(ws->load());
        QCoreApplication::processEvents();
        QCOMPARE(setupRequests(), 5);
        page->refresh();
        // Waits for five more requests, ten in all, and for the loader to be idle, so the layout
        // is checked on a page that has settled.
        QVERIFY(waitUntil([&] { return setupRequests() == 10 && !page->setupLoader()->busy(); }));
        QVERIFY(checkLayout(page.get(), u"dashboard-owner"_s));
    }

    // A frontdesk member: no setup request, no checklist, no quota card, the role in the subtitle.
    void frontdeskSeesTheDayOnly()
    {
        cloud->status = fullStatus();
        serveSetup(false);
        signInScoped(shopWorkspace(u"小島咖啡"_s, u"frontdesk"_s));
        auto page = open();
        // The routes would have answered, so zero means that the page never asked for this role.
        QCOMPARE(setupRequests(), 0);
        QVERIFY(!shown<SetupChecklistCard>(page.get()));
        QVERIFY(!shown<QuotaCard>(page.get()));
        QVERIFY(shown<TodayCard>(page.get()));
        QVERIFY(page->header()->subtitle().endsWith(u" · 櫃台"_s));
    }

    // A shop that is not deployed: its owner sees the first steps, a manager only the recent
    // card, and nothing there while it is empty.
    void notDeployed()
    {
        Json workspace = shopWorkspace(u"小島咖啡"_s, u"manager"_s);
        // The status is changed before signing in, so the page meets a draft shop from its first
        // load.
        workspace["status"] = "draft";
        signInScoped(workspace);
        auto page = open();
        QVERIFY(!shown<SetupCard>(page.get()));
        QVERIFY(!shown<RecentCard>(page.get()));
        QVERIFY(!shown<CloudCard>(page.get()));
        QCOMPARE(setupRequests(), 0);
    }

    void recentCardListsSixAndOpensBookings()
    {
        const QDateTime now(QDate(2026, 5, 2), QTime(12, 0));
        QList<AppNotification> feed;
        // Nine notices a minute apart, newest first, from 12:00 back to 11:52, which is more than
        // the six the card lists.
        for (int i = 0; i < 9; ++i) {
            AppNotification n;
            n.id = i + 1;
            // Only the newest notice is about a booking, so the target reached by clicking row 0
            // also shows that the card keeps the feed's order.
            n.type = i == 0 ? u"booking_cancel"_s : u"test"_s;
            n.title = u"通知 %1"_s.arg(i);
            n.createdAt = now.addSecs(-60 * i);
            feed << n;
        }
        QStringList opened;
        // The card stands alone here, without a page: the callback turns the clicked notice's type
        // into the target that is recorded.
        RecentCard card(feed, now, [&](const AppNotification &n) { opened << dashboardNotificationTarget(n.type); });
        QCOMPARE(card.rows().size(), 6);
        card.resize(600, 500);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTest::mouseClick(card.rows()[0], Qt::LeftButton);
        QCOMPARE(opened, QStringList{u"bookings.calendar"_s});
    }

    void render_data() { ScreenshotRun::addRows(gallery); }
    void render() { run->render(gallery); }
};

QTEST_MAIN(TestDashboardPage)
#include "tst_dashboard_page.moc"

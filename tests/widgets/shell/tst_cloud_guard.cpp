/*
 * Checks what CloudGuard shows in place of a page: first by calling cloudGuardDecision() directly
 * with a table of cases, then with guard widgets over a controller fed by the fake account server.
 * member() signs in and makes the controller but does not load it, so a test chooses whether the
 * guard is built before or after ws->load(). The guard follows the controller's later changes by
 * itself. Tests find its parts by object name, click its buttons and read the recorded wizard
 * calls.
 */
#include "core/auth_controller.h"
#include "core/workspace_controller.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"

#include <QLayout>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;


class TestCloudGuard : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceController> ws;
    // Each entry holds the upgrade flag and then the shop name, the reverse of the order in which
    // the opener receives them.
    QList<std::pair<bool, QString>> wizards;

    // Signs in a member of one workspace with this record and makes its controller (not loaded).
    void member(const QString &role, const Json &record)
    {
        FakeAccount a;
        a.email = QStringLiteral("m@shop.tw");
        a.password = QStringLiteral("pw");
        // Differs from the shop name in record(), so a test can tell which of the two reached the
        // wizard.
        a.shopName = QStringLiteral("帳號的店");
        Json w = record;
        // The id and role are written into a copy of the record; they decide which workspace it is
        // and whether the user counts as its owner.
        w["id"] = "w1";
        w["role"] = role.toStdString();
        a.workspaces.push_back(w);
        rememberSignIn(a);
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
    }

    // An empty `worker` leaves its key out, as for a workspace that has not been deployed. The
    // latest version is always written, even when empty.
    static Json record(const QString &status, const QString &worker = {}, const QString &latest = {})
    {
        Json r = {{"shop_name", "示範店"}, {"status", status.toStdString()}};
        if (!worker.isEmpty())
            r["worker_version"] = worker.toStdString();
        r["latest_worker_version"] = latest.toStdString();
        return r;
    }

    // Returns null when the guard has no such part, or has it with another type. Tests use this to
    // check that a part is absent.
    template <typename T>
    static T *part(CloudGuard &guard, const char *name)
    {
        return guard.findChild<T *>(QString::fromLatin1(name));
    }

    // A missing part and an empty text both give an empty string, so this alone does not prove
    // that the part exists.
    static QString textOf(CloudGuard &guard, const char *name)
    {
        auto *t = part<KitText>(guard, name);
        return t ? t->text() : QString();
    }

    // The frame's header: its title and subtitle.
    static QString headerTitleOf(CloudGuard &guard)
    {
        auto *header = part<PageHeader>(guard, "guardHeader");
        return header ? header->title() : QString();
    }
    static QString headerSubtitleOf(CloudGuard &guard)
    {
        auto *header = part<PageHeader>(guard, "guardHeader");
        return header ? header->subtitle() : QString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        wizards.clear();
        // Records the call instead of opening a wizard; the parent widget and the controller are
        // ignored.
        CloudGuard::setWizardOpener([this](QWidget *, WorkspaceController *, const QString &shop, bool upgrade) {
            wizards.append({upgrade, shop});
        });
    }

    void cleanup()
    {
        // The controller goes before the account server that it sends its requests to.
        ws.reset();
        stopAccountServer();
    }

    void decision_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("status"); // empty: no workspace record
        QTest::addColumn<QString>("worker");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<GuardView>("view");

        // Until the first load is done the view is `loading`, even with a current record at hand
        // and whatever the role.
        QTest::newRow("loading, owner") << false << true << "deployed" << "0.9.0" << "0.9.0" << false << GuardView::loading;
        QTest::newRow("loading, member") << false << false << "" << "" << "" << false << GuardView::loading;
        QTest::newRow("member, draft") << true << false << "draft" << "" << "" << false << GuardView::memberSetup;
        QTest::newRow("member, no record") << true << false << "" << "" << "" << false << GuardView::memberSetup;
        // 0.8.5 against 0.9.0 blocks the page, while 0.9.1 against 0.9.2 further down does not:
        // being behind by a patch is tolerated for members and owners alike.
        QTest::newRow("member, too old") << true << false << "deployed" << "0.8.5" << "0.9.0" << false
                                         << GuardView::memberUpdate;
        QTest::newRow("member, current") << true << false << "deployed" << "0.9.0" << "0.9.0" << false
                                         << GuardView::page;
        QTest::newRow("member, patch behind") << true << false << "deployed" << "0.9.1" << "0.9.2" << false
                                              << GuardView::page;
        QTest::newRow("owner, current") << true << true << "deployed" << "0.9.0" << "0.9.0" << false << GuardView::page;
        QTest::newRow("owner, too old") << true << true << "deployed" << "0.8.5" << "0.9.0" << false
                                        << GuardView::ownerUpdate;
        QTest::newRow("owner, patch behind") << true << true << "deployed" << "0.9.1" << "0.9.2" << false
                                             << GuardView::page;
        // With no latest version known there is nothing to compare, so the old 0.8.5 still gets
        // the page.
        QTest::newRow("owner, no latest") << true << true << "deployed" << "0.8.5" << "" << false << GuardView::page;
        QTest::newRow("owner, draft") << true << true << "draft" << "" << "" << false << GuardView::ownerSetup;
        QTest::newRow("owner, no record") << true << true << "" << "" << "" << false << GuardView::ownerSetup;
        // A failure without a record has its own view, so an owner whose data could not be fetched
        // is not asked to set up from the start.
        QTest::newRow("first load failed, owner") << true << true << "" << "" << "" << true << GuardView::loadFailed;
        QTest::newRow("first load failed, member") << true << false << "" << "" << "" << true << GuardView::loadFailed;
        // A failed reload does not take away a page that the kept record allows.
        QTest::newRow("reload failed, record kept") << true << true << "deployed" << "0.9.0" << "0.9.0" << true
                                                    << GuardView::page;
    }

    void decision()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, owner);
        QFETCH(QString, status);
        QFETCH(QString, worker);
        QFETCH(QString, latest);
        QFETCH(bool, failed);
        QFETCH(GuardView, view);

        Workspace w;
        w.status = status;
        // The version stays unset, not empty, when the row has none.
        if (!worker.isEmpty())
            w.workerVersion = worker;
        w.latestWorkerVersion = latest;
        // An empty status stands for having no record at all, so the decision gets a null pointer
        // instead of a workspace with an empty status.
        QCOMPARE(cloudGuardDecision(loaded, owner, status.isEmpty() ? nullptr : &w, failed), view);
    }

    void loadingFrameThenPage()
    {
        member(QStringLiteral("manager"), record("deployed", "0.9.0", "0.9.0"));
        auto *page = new QWidget;
        // Built before the load, to catch the loading view. The load further down must then switch
        // the guard to the page without another call on it.
        CloudGuard guard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), {}, page);
        QCOMPARE(guard.view(), GuardView::loading);
        QCOMPARE(headerTitleOf(guard), QStringLiteral("預約"));
        QVERIFY(headerSubtitleOf(guard).isEmpty());
        QCOMPARE(guard.findChildren<SkeletonCard *>().size(), 2);
        // The guard itself is not shown in this test, so isVisible() would be false in both
        // states. isVisibleTo() tells whether the page would show along with the guard.
        QVERIFY(!page->isVisibleTo(&guard));

        await(ws->load());
        QCOMPARE(guard.view(), GuardView::page);
        QVERIFY(page->isVisibleTo(&guard));
    }

    void panels_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("worker");
        QTest::addColumn<QStringList>("bullets");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("bulletsShown");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<bool>("callout");
        QTest::addColumn<int>("steps");

        const QString memberText =
            "這個店家的雲端客服還沒有完成設定。請通知店主在 App 完成部署後，就能使用這裡的功能。";
        const QString ownerSetupText =
            "先完成雲端客服設定（建立店家 → 連接 Cloudflare → 一鍵部署，大約 3 分鐘），就能使用這裡的功能。";
        // In the set-up views the heading is the guard's own title, 預約. A member gets no action
        // button but does get the callout, since only the owner can carry on.
        QTest::newRow("member set-up") << "manager" << "draft" << "" << QStringList{"看日曆", "改期"}
                                       << "這個店家的雲端客服還沒有完成設定" << "尚未啟用" << "預約" << memberText << ""
                                       << true << true << true << 0;
        // Without bullets their box is left out altogether, while the footer and callout stay.
        QTest::newRow("member set-up, no bullets")
            << "frontdesk" << "draft" << "" << QStringList{} << "這個店家的雲端客服還沒有完成設定" << "尚未啟用"
            << "預約" << memberText << "" << false << true << true << 0;
        // This view leaves the bullets out even though one is given. Its text names the version
        // needed and the one in use, 0.9.0 and 0.8.5.
        QTest::newRow("member update")
            << "manager" << "deployed" << "0.8.5" << QStringList{"看日曆"} << "雲端客服需要更新後才能使用" << "需要更新"
            << "雲端客服需要更新"
            << "「預約」需要雲端客服 0.9.0（目前 0.8.5）。請通知店主在 App 的「設定 › 雲端客服」更新，大約 1 分鐘。" << ""
            << false << false << false << 0;
        // The owner's text stops after the two versions, and the button names the target instead:
        // 更新到 0.9.0.
        QTest::newRow("owner update") << "owner" << "deployed" << "0.8.5" << QStringList{"看日曆"}
                                      << "更新雲端客服後就能使用" << "需要更新" << "請先更新雲端客服"
                                      << "「預約」需要雲端客服 0.9.0（目前 0.8.5）。" << "更新到 0.9.0" << true << true
                                      << false << 0;
        // The only view with numbered steps. There are three, as in its text: create the shop,
        // connect the account, deploy.
        QTest::newRow("owner set-up") << "owner" << "draft" << "" << QStringList{"看日曆"} << "完成雲端客服設定後就能使用"
                                      << "尚未啟用" << "預約" << ownerSetupText << "繼續設定" << true << true << false
                                      << 3;
    }

    void panels()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, worker);
        QFETCH(QStringList, bullets);
        QFETCH(QString, subtitle);
        QFETCH(QString, pill);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(bool, bulletsShown);
        QFETCH(bool, footer);
        QFETCH(bool, callout);
        QFETCH(int, steps);

        // The latest version is 0.9.0 in every row, so 0.8.5 leads to the update views and the
        // "draft" status to the set-up ones.
        member(role, record(status, worker, "0.9.0"));
        // Loaded before the guard is built, so the guard starts in its final view and no loading
        // frame comes first.
        await(ws->load());
        CloudGuard guard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), bullets, new QWidget);
        QCOMPARE(headerSubtitleOf(guard), subtitle);
        QCOMPARE(part<StatusPill>(guard, "guardPill")->label(), pill);
        QCOMPARE(textOf(guard, "guardHeading"), heading);
        QCOMPARE(textOf(guard, "guardText"), text);
        auto *button = part<QPushButton>(guard, "guardAction");
        // An empty action stands for no button, as in the member rows.
        QCOMPARE(button ? button->text() : QString(), action);
        QCOMPARE(bool(part<QWidget>(guard, "guardBullets")), bulletsShown);
        QCOMPARE(bool(part<QWidget>(guard, "guardFooter")), footer);
        QCOMPARE(bool(part<QWidget>(guard, "guardCallout")), callout);
        QCOMPARE(guard.findChildren<StepDot *>().size(), steps);
        if (footer) {
            // The divider paints the theme's border colour, not a frame's black line.
            QWidget *rule = part<QWidget>(guard, "guardRule");
            QVERIFY(rule);
            // The guard has not been shown or laid out yet, so the line is given a size of its own
            // before the pixel in its middle is read.
            rule->resize(40, 1);
            QCOMPARE(rule->grab().toImage().pixelColor(20, 0).rgb(), currentTokens().border.rgb());
        }
        if (steps > 0) {
            // Each number sits on its label's centre line.
            guard.resize(1100, 900);
            // Positions are meaningful only after a layout pass, which needs the guard shown and
            // its events processed.
            guard.show();
            QCoreApplication::processEvents();
            QWidget *trail = part<QWidget>(guard, "stepTrail");
            for (StepDot *dot : guard.findChildren<StepDot *>()) {
                const int index = trail->layout()->indexOf(dot);
                // In the trail's layout each number is directly followed by its label, so the next
                // item is the one to compare with.
                QWidget *label = trail->layout()->itemAt(index + 1)->widget();
                // Centres are whole pixels, so two widgets of different heights on the same line
                // can differ by one through rounding.
                QVERIFY(qAbs(dot->geometry().center().y() - label->geometry().center().y()) <= 1);
            }
            // The footer row keeps the action at the end of the steps' line while both fit, and
            // wraps it under them when they do not.
            auto *action = part<QPushButton>(guard, "guardAction");
            QVERIFY(action->geometry().left() > trail->geometry().right());
            guard.resize(420, 900);
            // The new layout may arrive with later events, so the wrapped position is polled for
            // and not read at once.
            QTRY_VERIFY(action->geometry().top() >= trail->geometry().bottom());
        }
    }

    void buttonsOpenTheWizard()
    {
        member(QStringLiteral("owner"), record("deployed", "0.8.5", "0.9.0"));
        await(ws->load());
        CloudGuard guard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), {}, new QWidget);
        QCOMPARE(guard.view(), GuardView::ownerUpdate);
        part<QPushButton>(guard, "guardAction")->click();
        // The flag is true because a deployed worker is being updated, and the name is the
        // record's 示範店, not the account's.
        QCOMPARE(wizards, (QList<std::pair<bool, QString>>{{true, "示範店"}}));

        // The wizard deploys the new version: the page shows without any further action.
        (*server->workspaceOf("m@shop.tw", "w1"))["worker_version"] = "0.9.0";
        // The worker now equals the latest version, 0.9.0. Reloading the controller is enough, and
        // the guard is not touched.
        await(ws->load());
        QCOMPARE(guard.view(), GuardView::page);
    }

    void ownerWithoutARecordStartsTheSetUp()
    {
        member(QStringLiteral("owner"), record("draft"));
        // A successful reply without a workspace: the load counts as done, with no record and no
        // error. That gives the set-up view and not the failed one.
        server->script(QStringLiteral("workspace"), FakeReply::ok());
        await(ws->load());
        CloudGuard guard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), {}, new QWidget);
        QCOMPARE(guard.view(), GuardView::ownerSetup);
        auto *button = part<QPushButton>(guard, "guardAction");
        // With no record the button says 開始設定, to start; with a draft record it says 繼續設定, to
        // continue, as panels() checks.
        QCOMPARE(button->text(), QStringLiteral("開始設定"));
        button->click();
        // Without a workspace record the account's shop name goes to the wizard.
        QCOMPARE(wizards, (QList<std::pair<bool, QString>>{{false, "帳號的店"}}));
    }

    void failedFirstLoadOffersARetry()
    {
        member(QStringLiteral("owner"), record("deployed", "0.9.0", "0.9.0"));
        // Only the first load gets this reply. The retry below is answered from the account's real
        // record, which is current and so leads to the page.
        server->script(QStringLiteral("workspace"), FakeReply::raw("upstream down", 503));
        await(ws->load());
        auto *page = new QWidget;
        CloudGuard guard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), {}, page);
        QCOMPARE(guard.view(), GuardView::loadFailed);
        // The panel shows the controller's own error text, not a wording of the guard's.
        QCOMPARE(textOf(guard, "guardText"), *ws->error());
        QVERIFY(!part<QWidget>(guard, "stepTrail")); // no invitation to deploy
        auto *retry = part<QPushButton>(guard, "guardAction");
        QCOMPARE(retry->text(), QStringLiteral("重試"));
        // Taken after the failed load, so the check below shows that one click sends exactly one
        // more request.
        const int loads = server->count(QStringLiteral("workspace"));
        retry->click();
        QTRY_COMPARE(guard.view(), GuardView::page);
        QCOMPARE(server->count(QStringLiteral("workspace")), loads + 1);
        // The button has the same object name as the one that opens the wizard in other views, so
        // this makes sure that it only reloads here.
        QVERIFY(wizards.isEmpty());
    }

    void headerTitleFollowsTheShellSubNavigation()
    {
        member(QStringLiteral("owner"), record("draft"));
        await(ws->load());
        QWidget area;
        ShellScope scope;
        scope.setItems({{"bookings.calendar", "預約日曆", 0, {}}, {"bookings.hours", "營業時間與店休", 0, {}}});
        scope.setCurrentEntryId(QStringLiteral("bookings.hours"));
        // Made without a parent, so it first has no shell around it and falls back to the title it
        // was given.
        auto *guard = new CloudGuard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), {}, new QWidget);
        QCOMPARE(guard->headerTitle(), QStringLiteral("預約")); // outside the shell
        scope.install(&area);
        // The guard finds the scope through its new parent, so the title changes to the current
        // entry's label with no call on the guard.
        guard->setParent(&area);
        area.show();
        QCOMPARE(guard->headerTitle(), QStringLiteral("營業時間與店休"));
        QCOMPARE(headerTitleOf(*guard), QStringLiteral("營業時間與店休"));
        scope.setCurrentEntryId(QStringLiteral("settings.shop")); // not among the items
        // An entry id that matches no item brings the guard's own title back, and the visible
        // header follows at once.
        QCOMPARE(headerTitleOf(*guard), QStringLiteral("預約"));
    }

    // The sections' tabs would lead only to the same panel: the panel's header has none, and
    // the page, once it may show, has them again.
    void thePanelShowsNoSectionTabs()
    {
        member(QStringLiteral("owner"), record("draft"));
        await(ws->load());
        QWidget area;
        ShellScope scope;
        scope.setItems({{"bookings.calendar", "預約日曆", 0, {}}, {"bookings.hours", "營業時間與店休", 0, {}}});
        scope.setCurrentEntryId(QStringLiteral("bookings.calendar"));
        // Unlike in the title test, the scope is installed before the guard exists, and the guard
        // joins it when it is given its parent.
        scope.install(&area);
        auto *page = new QWidget;
        auto *guard = new CloudGuard(ws.get(), lineIcon(Icon::calendar), QStringLiteral("預約"), {}, page);
        guard->setParent(&area);
        area.resize(1100, 700);
        area.show();
        auto *header = part<PageHeader>(*guard, "guardHeader");
        QVERIFY(header && header->isVisible());
        // The scope offers two sections, yet the panel's header builds no navigation for them.
        QVERIFY(!header->subNav());
        // Looks through all descendants, so a tab placed outside the header is found too. Hidden
        // ones are allowed, and the class is matched by its qualified name.
        for (QWidget *w : guard->findChildren<QWidget *>())
            QVERIFY2(!w->isVisible() || !w->inherits("tovalia::SubNavPill"), "a section tab shows beside the panel");
    }
};

QTEST_MAIN(TestCloudGuard)
#include "tst_cloud_guard.moc"

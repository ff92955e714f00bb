// The setup wizard as its openers push it over a window, driven by clicks, against the fake
// account server and cloud services: its steps, the Cloudflare and deployment steps, the done
// step, the move views, and a gallery of them in both themes at three widths.
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "fake_backup_service.h"
#include "fake_cloud_service.h"
#include "layout_check.h"
#include "models/setup/migration.h"
#include "pages/settings/line_connect_page.h"
#include "recording_url_opener.h"
#include "widgets/common/copy_field.h"
#include "screens/setup_wizard.h"
#include "screenshot_gallery.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widget_probe.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_page_stack.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/url_opening.h"
#include "widgets/setup/wizard_kit.h"
#include "workspace_json.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The limit is fixed at 5, so a count of 5 makes a full account and anything lower a free one.
Json cfAccount(const char *id, const char *name, int count)
{
    return Json{{"id", id}, {"name", name}, {"oa_count", count}, {"oa_max", 5}};
}

} // namespace

// Member order alone does not settle the teardown here; cleanup() takes the objects apart
// explicitly. The helpers below are meant to be called as sign-in, then authorise, then open,
// because the wizard picks its first step from the state it finds.
class TestSetupWizard : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> shots;
    // The service of the account the shop is deployed on, the source of a move. The second one
    // answers for account cf-b and is the target.
    std::unique_ptr<FakeCloudService> cloud;
    std::unique_ptr<FakeCloudService> newCloud;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<QWidget> window;
    // The wizard can close and delete itself in the middle of a test, so it is watched, not owned.
    // Tests wait for it to turn null.
    QPointer<SetupWizard> wizard;
    RecordingOpener opener;
    // Moves save their backup in Downloads under HOME: a folder of the test's own.
    QTemporaryDir home;
    // The HOME value from before the tests, put back in cleanupTestCase().
    QByteArray savedHome;

    // The owner of ws-1 with `extra` over a record deployed on Cloudflare account A ("舊").
    void signIn(const Json &extra = Json::object(), const QList<Json> &more = {})
    {
        // Starts from a complete deployed record and lets `extra` overwrite single keys
        // afterwards, so a test names only what differs. A nullptr in `extra` sets the key to JSON
        // null; it does not remove it.
        Json record = deployedWorkspace(u"ws-1"_s, u"小島咖啡"_s, u"owner"_s, cloud->baseUrl().toString());
        record["cf_account_id"] = "cf-a";
        record["cf_account_name"] = "舊";
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record[it.key()] = it.value();
        QList<Json> all = {record};
        all << more;
        // The session has to be stored before the controller starts, and the workspaces have to be
        // on the server before ws loads them. ws-1 is the selected workspace, whatever `more`
        // adds.
        rememberSignIn(shopOwner(u"老闆"_s, all), u"ws-1"_s);
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
    }
    // The same shop before its first deployment: a draft that belongs to no Cloudflare account.
    void signInDraft() { signIn(Json{{"status", "draft"}, {"cf_account_id", nullptr}, {"cf_account_name", nullptr}}); }

    void authorise(const Json &accounts)
    {
        // The accounts go to the server first, since the poll that reports the authorisation is
        // where the controller learns them. The poll is triggered by hand and not left to its
        // timer.
        server->cfPlan.accounts = accounts;
        QVERIFY(await(ws->startCf()));
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), u"authorized"_s);
    }

    // The wizard as the openers push it: on the page stack of a shown window `width` wide.
    void open(bool upgrade, int width = 1100)
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *stack = new ShellPageStack(window.get());
        // The base page must be on the stack before the wizard is opened, because
        // openSetupWizard() is given that page as its starting point.
        auto *base = new QWidget;
        stack->setBase(base);
        column->addWidget(stack);
        window->resize(width, 900);
        window->show();
        // Layout and animation checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        wizard = openSetupWizard(base, ws.get(), u"小島咖啡"_s, upgrade);
        settle();
    }

    // The page has rebuilt from what it listens to, and its card has its height.
    void settle()
    {
        // The wait of 0 ms lets a queued rebuild run first. Without it animating() could still be
        // false because the animation has not begun, and the check below would pass too early.
        QTest::qWait(0);
        QTRY_VERIFY(wizard && !wizard->animating());
    }

    // Null means that no such button is shown, or that the wizard is gone. Tests use the negated
    // result to state that an action is not offered.
    QAbstractButton *button(const QString &text) const { return wizard ? shownButton(wizard, text) : nullptr; }

    // A shown text of the page that contains `part`.
    KitText *text(const QString &part) const
    {
        // Matches part of a text and skips hidden ones, so a text left over in a hidden step does
        // not count.
        for (KitText *t : wizard->findChildren<KitText *>())
            if (t->isVisibleTo(wizard) && t->text().contains(part))
                return t;
        return nullptr;
    }

    void click(const QString &label)
    {
        // The label is passed on as the failure message. As with every check in a helper, a
        // failure returns from here only, and the test goes on.
        QAbstractButton *b = button(label);
        QVERIFY2(b, qPrintable(label));
        QVERIFY2(b->isEnabled(), qPrintable(label));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Looked up under the window, because the dialog is not necessarily a child of the wizard.
    // Null once it has closed.
    AppDialog *startDialog() const { return window->findChild<AppDialog *>(u"startMigrationDialog"_s); }

private Q_SLOTS:
    void initTestCase()
    {
        shots = std::make_unique<ScreenshotRun>(u"setup-wizard"_s);
        setUrlOpener(&opener);
        savedHome = qgetenv("HOME");
        // Changed once for the whole run, before any test can start a move, so backups land in the
        // temporary folder and not in the user's own.
        qputenv("HOME", home.path().toUtf8());
    }
    void cleanupTestCase()
    {
        setUrlOpener(nullptr);
        qputenv("HOME", savedHome);
        shots.reset();
    }

    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        newCloud = std::make_unique<FakeCloudService>();
        // Both services must be listening before their addresses are read: cf-b is mapped to the
        // second one below, and signIn() reads the first.
        QVERIFY(cloud->start() && newCloud->start());
        server->accountWorkerUrls.insert(u"cf-b"_s, newCloud->baseUrl().toString());
        opener.opened.clear();
        // A test that stops early may have left the opener refusing, so it is put back here and
        // not only at the end of that test.
        opener.accepts = true;
    }

    void cleanup()
    {
        // The order matters: the window with the wizard goes first, as it uses ws; then ws, which
        // talks to the services; then the services and the account server.
        window.reset();
        ws.reset();
        cloud.reset();
        newCloud.reset();
        stopAccountServer();
    }

    // A deployed shop in plain mode opens on the done step, every step shown completed, and asks
    // the cloud service about LINE once.
    void deployedShopOpensDone()
    {
        cloud->status["line_configured"] = true;
        signIn(Json{{"webhook_url", nullptr}});
        // Loads the status once before the wizard exists, so the controller already knows that
        // LINE is connected when the page opens.
        await(ws->refreshCloud());
        // The next status request is held back. That keeps the wizard's own check open long enough
        // to look at what it shows in the meantime.
        cloud->script(u"GET /v1/status"_s, FakeReply::json(Json{{"ok", true}, {"version", "0.12.0"}, {"line_configured", true}}).heldUntil(u"status"_s));
        // The refresh above has already asked for the status, so the wizard's request is counted
        // as a difference.
        const int before = cloud->count(u"GET /v1/status"_s);
        open(false);
        QCOMPARE(wizard->step(), 3);
        for (int i = 0; i < 4; ++i)
            QVERIFY(wizard->stepper()->isCompleted(i));
        QCOMPARE(wizard->title(), u"雲端客服設定"_s);
        // Before the check has answered, a status known to be connected is shown as such.
        QVERIFY(text(u"LINE 官方帳號已連接，不需要重新設定。"_s));
        QTRY_COMPARE(cloud->count(u"GET /v1/status"_s), before + 1);
        cloud->release(u"status"_s);
        QTRY_VERIFY(wizard->cloudCheckDone());
        settle();
        // Counted again after the page has rebuilt with the answer: the rebuild must not start
        // another check.
        QCOMPARE(cloud->count(u"GET /v1/status"_s), before + 1);
        QVERIFY(button(u"回到工作台"_s) && !button(u"連接 LINE 官方帳號"_s));

        // The webhook row has no value and no copy button; the service URL copies.
        QWidget *webhookRow = text(u"LINE Webhook URL"_s)->parentWidget();
        // The record's webhook URL is null, so the row shows a dash in its last text and offers no
        // button, as there is nothing to copy.
        QCOMPARE(webhookRow->findChildren<KitText *>().last()->text(), u"—"_s);
        QVERIFY(webhookRow->findChildren<QToolButton *>().isEmpty());
        QWidget *serviceRow = text(u"服務網址"_s)->parentWidget();
        auto *copy = serviceRow->findChild<QToolButton *>();
        QVERIFY(copy);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), cloud->baseUrl().toString());
        QTRY_COMPARE(ToastHost::of(wizard)->message(), u"已複製服務網址"_s);
        QVERIFY(checkLayout(window.get(), u"done-1100"_s));
    }

    void lineCheckOutcomes()
    {
        signIn();
        // Answers every status request with an error, so a repeated check cannot succeed by
        // chance.
        cloud->on(u"GET /v1/status"_s, [](const RecordedRequest &) {
            return FakeReply::error(503, u"unavailable"_s, u"雲端客服暫時無法使用"_s);
        });
        open(false);
        QTRY_VERIFY(wizard->cloudCheckDone());
        settle();
        QVERIFY(text(u"暫時無法確認 LINE 連接狀態，可以稍後在工作台查看。"_s));
        // An unknown state is not treated as "not connected". The wizard offers no connection,
        // only the way back to the workbench.
        QVERIFY(button(u"回到工作台"_s) && !button(u"連接 LINE 官方帳號"_s));
        click(u"回到工作台"_s);
        QTRY_VERIFY(!wizard);
    }

    // Without a shell to take the navigation, the LINE connection page takes the wizard's place.
    void lineConnectReplacesTheWizard()
    {
        // The service answers, but LINE is not connected. This is the case that turns the main
        // button into the next step.
        cloud->status["line_configured"] = false;
        signIn();
        open(false);
        QTRY_VERIFY(wizard->cloudCheckDone());
        settle();
        QVERIFY(text(u"下一步：連接 LINE 官方帳號"_s));
        click(u"連接 LINE 官方帳號"_s);
        QTRY_VERIFY(!wizard);
        auto *page = window->findChild<LineConnectPage *>();
        QVERIFY(page && page->isVisible());
        // The new page works on the same controller as the wizard did, so no workspace is loaded a
        // second time.
        QCOMPARE(page->workspace(), ws.get());
        QCOMPARE(page->title(), u"連接 LINE 官方帳號"_s);
    }

    void shopStep()
    {
        // An account without a workspace yet.
        rememberSignIn(shopOwner(u"老闆"_s, {}));
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        // Without a workspace there is nothing to deploy, so the wizard has to begin at step 0 and
        // fill the field with the name given to open().
        QVERIFY(!ws->workspace());
        open(false);
        QCOMPARE(wizard->step(), 0);
        QLineEdit *field = wizard->shopField();
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), u"小島咖啡"_s);
        // Blanks only: the name is trimmed before it is checked, so this counts as missing and no
        // save request goes out.
        field->setText(u"   "_s);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(text(u"請輸入店家名稱"_s));
        QCOMPARE(server->count(u"workspace_save"_s), 0);
        field->clear();
        // insert() behaves like typing and respects the length limit. 60 characters fit exactly,
        // and the 61st is dropped without replacing one.
        field->insert(QString(60, u'店'));
        field->insert(u"店"_s);
        QCOMPARE(field->text(), QString(60, u'店'));
    }

    void cloudflareStep()
    {
        signInDraft();
        server->cfReady = false;
        // signInDraft() has already loaded the workspace with the server's default, so it is
        // loaded again for the missing Cloudflare setup to reach the wizard.
        await(ws->load());
        open(false);
        QCOMPARE(wizard->step(), 1);
        QVERIFY(text(u"系統尚未設定 Cloudflare 連線，請聯絡客服。"_s));
        QVERIFY(!button(u"連接 Cloudflare"_s)->isEnabled());

        server->cfReady = true;
        // Enough unanswered polls to keep the authorisation waiting while the steps below are
        // checked.
        server->cfPlan.pendingPolls = 100;
        await(ws->load());
        settle();
        click(u"連接 Cloudflare"_s);
        QTRY_COMPARE(ws->cfState(), u"waiting"_s);
        QTRY_COMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened[0].host(), u"127.0.0.1"_s);
        settle();
        QVERIFY(text(u"等待你在瀏覽器完成 Cloudflare 授權…"_s));
        // The browser opened: nothing to copy.
        QVERIFY(!wizard->findChild<CopyField *>());
        click(u"沒有看到瀏覽器？重新開啟授權頁"_s);
        // Reopening asks the server for a new authorisation and does not show the old page again,
        // so the second address differs from the first.
        QTRY_COMPARE(server->count(u"cf_start"_s), 2);
        QTRY_COMPARE(opener.opened.size(), 2);
        QVERIFY(opener.opened[1] != opener.opened[0]);
        settle();
        // No browser came up: the new address is offered to copy.
        QTRY_VERIFY(wizard->findChild<CopyField *>());
        // The address offered for copying must be the latest one, as the first belongs to the
        // attempt that was replaced.
        QCOMPARE(wizard->findChild<CopyField *>()->value(), opener.opened[1].toString());
        QVERIFY(text(u"沒有看到瀏覽器？"_s));
        QVERIFY(checkLayout(window.get(), u"cloudflare-waiting"_s));
        click(u"取消"_s);
        // Cancelling takes effect at once and is no failure, so no error text may remain.
        QCOMPARE(ws->cfState(), u"idle"_s);
        QCOMPARE(ws->cfError(), QString());

        // The next poll reports a refusal. It is triggered by hand below, once the controller is
        // waiting.
        server->script(u"cf_status"_s, FakeReply::ok({{"status", "denied"}}));
        server->cfPlan.pendingPolls = 0;
        settle();
        click(u"連接 Cloudflare"_s);
        QTRY_COMPARE(ws->cfState(), u"waiting"_s);
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), u"failed"_s);
        settle();
        // The controller's own message is preferred. If it has none, the wizard must still say
        // something, so its general text is expected instead.
        QVERIFY(text(ws->cfError().isEmpty() ? u"授權未完成，請再試一次。"_s : ws->cfError()));
    }

    // A system that cannot open the address: the step says so and shows the address to copy,
    // rather than waiting for a browser that never comes.
    void cloudflareWithoutABrowser()
    {
        signInDraft();
        // Keeps the authorisation open, so what is shown comes from the failed opening and not
        // from a poll result.
        server->cfPlan.pendingPolls = 100;
        await(ws->load());
        open(false);
        // From here the opener still records the address but reports that it could not open it.
        opener.accepts = false;
        click(u"連接 Cloudflare"_s);
        QTRY_COMPARE(ws->cfState(), u"waiting"_s);
        QTRY_COMPARE(opener.opened.size(), 1);
        settle();
        CopyField *field = nullptr;
        // The field is assigned inside the condition, because the page may rebuild during the wait
        // and an earlier pointer would no longer be valid.
        QTRY_VERIFY((field = wizard->findChild<CopyField *>()) && field->isVisible());
        QCOMPARE(field->value(), opener.opened[0].toString());
        QVERIFY(text(u"無法開啟瀏覽器"_s));
        QVERIFY(checkLayout(window.get(), u"cloudflare-no-browser"_s));
        QTest::mouseClick(field->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), opener.opened[0].toString());
        opener.accepts = true;
        // Given up, the offer goes with the wait.
        click(u"取消"_s);
        settle();
        QVERIFY(!wizard->findChild<CopyField *>());
    }

    // Plain mode over a full and a free account: the full one is disabled and says why, the free
    // one is preselected and deployed into.
    void accountsOfAFirstDeployment()
    {
        signInDraft();
        // Account A is full at 5 of 5, B has room at 3 of 5. With the authorisation done before
        // opening, the wizard starts at the account choice.
        authorise(Json::array({cfAccount("cf-a", "A", 5), cfAccount("cf-b", "B", 3)}));
        open(false);
        QCOMPARE(wizard->step(), 2);
        QWidget *rowA = wizard->findChild<QWidget *>(u"account-cf-a"_s);
        QWidget *rowB = wizard->findChild<QWidget *>(u"account-cf-b"_s);
        QVERIFY(rowA && rowB);
        QVERIFY(!rowA->isEnabled());
        // The row is looked up by object name as a plain QWidget. The static_cast is unchecked and
        // relies on that name being given only to a WizardRadioRow.
        auto *fullText = static_cast<WizardRadioRow *>(rowA)->subtitle();
        QCOMPARE(fullText->text(), u"已滿 5 個，請改用其他 Cloudflare 帳號"_s);
        QCOMPARE(fullText->currentColor(), currentScheme().error);
        QVERIFY(static_cast<WizardRadioRow *>(rowB)->radio()->isChecked());
        // The reply is held, so the request can be inspected before the deployment goes any
        // further.
        server->script(u"deploy_start"_s, FakeReply::ok({{"run", {{"id", "r1"}, {"status", "running"}}}}).heldUntil(u"start"_s));
        click(u"開始部署"_s);
        QTRY_COMPARE(server->count(u"deploy_start"_s), 1);
        const Json body = *server->requestsFor(u"deploy_start"_s).first().json;
        QCOMPARE(jsonString(body["auth_id"]), *ws->cfAuthId());
        QCOMPARE(jsonString(body["account_id"]), u"cf-b"_s);
        // A first deployment has no earlier account, so the request must not announce a change of
        // account.
        QVERIFY(!body.contains("switch_account"));
        server->release(u"start"_s);
    }

    void ownFullAccountInUpgradeMode()
    {
        signIn();
        // The same count of 5 that locks an account for a new shop does not lock the shop's own
        // one: an update there adds no further official account.
        authorise(Json::array({cfAccount("cf-a", "舊", 5), cfAccount("cf-b", "新", 1)}));
        open(true);
        QCOMPARE(wizard->step(), 2);
        auto *rowA = static_cast<WizardRadioRow *>(wizard->findChild<QWidget *>(u"account-cf-a"_s));
        QVERIFY(rowA->isEnabled() && rowA->radio()->isChecked());
        QCOMPARE(rowA->subtitle()->text(), u"目前使用中 · 已有 5 個官方帳號（上限 5）"_s);
        QVERIFY(button(u"開始更新"_s)->isEnabled());
    }

    void movingToAnotherAccount_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("allowed");
        // The first version that may move is 0.8.0; the row just below it checks the boundary from
        // the other side.
        QTest::newRow("0.7.9") << u"0.7.9"_s << false;
        QTest::newRow("0.8.0") << u"0.8.0"_s << true;
    }
    void movingToAnotherAccount()
    {
        QFETCH(QString, version);
        QFETCH(bool, allowed);
        FakeBackupService::serve(*cloud);
        FakeBackupService::serve(*newCloud);
        signIn(Json{{"worker_version", version.toStdString()}});
        authorise(Json::array({cfAccount("cf-a", "舊", 2), cfAccount("cf-b", "新", 1)}));
        open(true);
        // The wizard opens on the shop's present account. Choosing the other one turns the update
        // into a move.
        static_cast<WizardRadioRow *>(wizard->findChild<QWidget *>(u"account-cf-b"_s))->radio()->click();
        settle();
        QVERIFY(text(u"換 Cloudflare 帳號"_s));
        QCOMPARE(button(u"開始搬移"_s)->isEnabled(), allowed);
        if (!allowed) {
            QVERIFY(text(u"目前的版本還不能換帳號"_s));
            // The way out is named in the text: update on the old account first, then come back
            // and move.
            QVERIFY(text(u"要換帳號，請先選原本的帳號「舊」更新到 0.8.0 以上（目前是 0.7.9），再回來選新的帳號搬移。"_s));
            return;
        }
        QVERIFY(checkLayout(window.get(), u"move-offer"_s));
        click(u"開始搬移"_s);
        QTRY_VERIFY(startDialog() && startDialog()->isVisible());
        QTest::mouseClick(shownButton(startDialog(), u"先不要"_s), Qt::LeftButton);
        QTRY_VERIFY(!startDialog());
        // Declining the dialog must leave no move behind, not even one that has not started.
        QVERIFY(!wizard->migration());

        // Holds the first step of the move so that the running view can be checked. The answer is
        // an error, so after its release the move stops and the test ends without moving anything.
        cloud->script(u"GET /v1/backup"_s, FakeReply::json(Json::object(), 500).heldUntil(u"backup"_s));
        click(u"開始搬移"_s);
        QTRY_VERIFY(startDialog() && startDialog()->isVisible());
        QTest::mouseClick(shownButton(startDialog(), u"開始搬移"_s), Qt::LeftButton);
        QTRY_VERIFY(wizard->migration());
        MigrationController *m = wizard->migration();
        QCOMPARE(m->toAccountId(), std::optional<QString>(u"cf-b"_s));
        // The target was taken from the chosen row, with its name for display.
        QCOMPARE(m->toAccountName(), u"新"_s);
        QTRY_VERIFY(m->running());
        settle();
        QCOMPARE(wizard->title(), u"換 Cloudflare 帳號"_s);
        QCOMPARE(wizard->stepper()->labels()[2], u"搬移到新帳號"_s);
        QVERIFY(button(u"搬移中…"_s) && !button(u"搬移中…"_s)->isEnabled());
        // While a step is running there is no way to cancel; the taken-over move further down,
        // which is at rest, does offer it.
        QVERIFY(!button(u"取消搬移，回到原本的帳號"_s));
        cloud->release(u"backup"_s);
        QTRY_VERIFY(!m->running());
    }

    void runs()
    {
        signInDraft();
        authorise(Json::array({cfAccount("cf-a", "A", 0), cfAccount("cf-b", "B", 0)}));
        server->deployPlan.failAt = 1;
        server->deployPlan.failHelpUrl = u"https://dash.cloudflare.com/help"_s;
        open(false);
        // The page starts nothing itself: the deployment runs in the controller.
        QTimer pump;
        // Runs the controller's next step as soon as its timer is armed, without waiting out the
        // real interval. With ws as the context object, the connection ends when the controller is
        // destroyed.
        connect(&pump, &QTimer::timeout, ws.get(), [this] {
            if (ws->stepTimer().isActive())
                ws->onStepTimer();
        });
        pump.start(1);
        click(u"開始部署"_s);
        // Failed alone is not enough: the controller must also be idle before the wizard can offer
        // to go on.
        QTRY_VERIFY(ws->run() && ws->run()->failed() && !ws->busy());
        settle();
        // After a failed run the account choice is gone. The run is bound to its account and is
        // continued there.
        QVERIFY(!wizard->findChild<QWidget *>(u"account-cf-a"_s));
        QVERIFY(text(u"追蹤碼："_s + ws->run()->traceId));
        QVERIFY(text(ws->run()->error));
        // The failure carries a help address, so the wizard offers that page instead of a new
        // connection. The next test covers the other case.
        QVERIFY(button(u"開啟 Cloudflare 設定頁"_s) && !button(u"重新連接 Cloudflare"_s));
        click(u"開啟 Cloudflare 設定頁"_s);
        QCOMPARE(opener.opened.last(), QUrl(u"https://dash.cloudflare.com/help"_s));
        QVERIFY(checkLayout(window.get(), u"run-failed"_s));
        const QString runId = ws->run()->id;
        // The scripted answers describe a running run without any steps, and the next step is
        // held. This is the moment in which the wizard knows that work goes on but not how far it
        // is.
        server->script(u"deploy_resume"_s, FakeReply::ok({{"run", {{"id", runId.toStdString()}, {"status", "running"}}}}));
        server->script(u"deploy_step"_s, FakeReply::ok({{"run", {{"id", runId.toStdString()}, {"status", "running"}}}}).heldUntil(u"step"_s));
        click(u"繼續部署"_s);
        QTRY_COMPARE(server->count(u"deploy_resume"_s), 1);
        // Continuing names the failed run, so the server takes up that one and does not begin
        // another.
        QCOMPARE(jsonString((*server->requestsFor(u"deploy_resume"_s).first().json)["run_id"]), runId);
        QTRY_VERIFY(ws->run() && ws->run()->running() && ws->run()->steps.isEmpty());
        settle();
        QVERIFY(button(u"部署中…"_s) && !button(u"部署中…"_s)->isEnabled());
        auto *bar = wizard->findChild<QProgressBar *>();
        // A maximum of 0 together with a minimum of 0 makes QProgressBar show a busy indicator,
        // the right display while the number of steps is unknown.
        QVERIFY(bar && bar->maximum() == 0);
        server->release(u"step"_s);
    }

    void failedRunWithoutHelpReconnects()
    {
        signInDraft();
        authorise(Json::array({cfAccount("cf-a", "A", 0)}));
        server->deployPlan.failAt = 0;
        open(false);
        // With a single account there is nothing to choose, so its name appears in a sentence and
        // not as a row.
        QVERIFY(text(u"部署到 Cloudflare 帳號：A"_s));
        click(u"開始部署"_s);
        QTRY_VERIFY(ws->run() && ws->run()->failed() && !ws->busy());
        settle();
        // Without a help address, connecting again is the remedy offered. The two buttons exclude
        // each other.
        QVERIFY(button(u"重新連接 Cloudflare"_s) && !button(u"開啟 Cloudflare 設定頁"_s));
    }

    // After a restart the run arrives as the workspace's last run: the wizard has it driven on once.
    void undrivenRunIsContinued()
    {
        signInDraft();
        authorise(Json::array({cfAccount("cf-a", "A", 0)}));
        // The step's reply is held under a name that this test does not release, so the first
        // controller stays in the middle of its deployment.
        server->script(u"deploy_step"_s, FakeReply::json(Json::object(), 500).heldUntil(u"never"_s));
        startDetached(ws->deploy(u"cf-a"_s), "first console");
        QTRY_COMPARE(server->count(u"deploy_step"_s), 1);
        // The console restarts: a new controller, idle, with the running run as the last run.
        auto busyOne = std::move(ws);
        // The old controller is kept alive in busyOne, because its detached deployment is still
        // waiting for the held reply. The new one knows the run only from what the server reports.
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->run() && ws->run()->running() && !ws->busy());
        QTimer pump;
        connect(&pump, &QTimer::timeout, ws.get(), [this] {
            // ws is replaced later in this test, so the pump checks it before use.
            if (ws && ws->stepTimer().isActive())
                ws->onStepTimer();
        });
        pump.start(1);
        open(false);
        // Nothing is clicked: opening the wizard is enough to have the idle controller drive the
        // run to its end.
        QTRY_VERIFY(ws->run() && ws->run()->succeeded());
        QVERIFY(server->count(u"deploy_step"_s) > 1);
        busyOne.reset();

        // With the controller busy the page sends nothing of its own.
        window.reset();
        // The counter runs on through both halves of the test, so the second half is measured from
        // here.
        const int steps = server->count(u"deploy_step"_s);
        signInDraft();
        authorise(Json::array({cfAccount("cf-a", "A", 0)}));
        server->script(u"deploy_step"_s, FakeReply::json(Json::object(), 500).heldUntil(u"never"_s));
        startDetached(ws->deploy(u"cf-a"_s), "busy console");
        QTRY_COMPARE(server->count(u"deploy_step"_s), steps + 1);
        open(false);
        // A fixed wait, since there is no event to wait for when nothing is supposed to happen. It
        // gives an unwanted request time to reach the server.
        QTest::qWait(50);
        QCOMPARE(server->count(u"deploy_step"_s), steps + 1);
        QCOMPARE(server->count(u"deploy_resume"_s), 0);
        window.reset();
        ws.reset();
    }

    // A move taken over after a restart: nothing run yet, it can go on or be cancelled.
    void moveTakenOver()
    {
        FakeBackupService::serve(*cloud);
        // The record as a restart in mid-move leaves it: the workspace already points to the new
        // service and account, while `switching` remembers where it came from.
        signIn(Json{{"worker_url", newCloud->baseUrl().toString().toStdString()},
                    {"cf_account_id", "cf-b"},
                    {"cf_account_name", "新"},
                    {"switching", {{"from_worker_url", cloud->baseUrl().toString().toStdString()}, {"from_account_name", ""}}}});
        open(true);
        // The wizard recognises the unfinished move from the record alone; no account has to be
        // picked and no dialog confirmed.
        QVERIFY(wizard->migration());
        QVERIFY(text(u"換帳號搬移還沒完成"_s));
        QVERIFY(text(u"從「原本的帳號」搬到「新」"_s));
        QVERIFY(button(u"繼續搬移"_s)->isEnabled());
        // Both ways are open because no step is running: to carry on, or to go back to the old
        // account.
        QVERIFY(button(u"取消搬移，回到原本的帳號"_s)->isEnabled());
        QVERIFY(checkLayout(window.get(), u"move-taken-over"_s));
    }

    // A move the wizard took over while it ran: its deployment fails, and with no target and two
    // candidates the owner picks one.
    void targetChoiceAfterAFailedDeploy()
    {
        FakeBackupService *from = FakeBackupService::serve(*cloud);
        from->document = FakeBackupService::sampleDocument(u"小島咖啡"_s);
        FakeBackupService::serve(*newCloud);
        signIn();
        authorise(Json::array({cfAccount("cf-a", "舊", 1), cfAccount("cf-b", "新", 1), cfAccount("cf-c", "第三", 1)}));
        // The move is started without a target and before the wizard exists, so the wizard has to
        // find it.
        MigrationController *m = MigrationController::start(ws.get());
        // Holding the backup keeps the move running until the wizard has opened over it.
        cloud->script(u"GET /v1/backup"_s, FakeReply::ok({{"backup", from->document}}).heldUntil(u"backup"_s));
        startDetached(m->run(), "a move");
        QTRY_VERIFY(m->running());
        open(true);
        // The same object, not a second move beside the first: two of them would work on the same
        // workspace at once.
        QCOMPARE(wizard->migration(), m);
        QVERIFY(button(u"搬移中…"_s));
        cloud->release(u"backup"_s);
        QTRY_VERIFY(m->failedStep() && !m->running());
        // The backup needs no target, so the move gets past it and stops at the deployment, the
        // first step that has to know where to go.
        QCOMPARE(m->failedStep()->key, u"deploy"_s);
        // The choice below exists only while no target is set. If the move has settled on one,
        // there is nothing left to check, and the test is skipped, not failed.
        if (m->toAccountId())
            QSKIP("the move took a target by itself");
        settle();
        QVERIFY(text(u"要搬到哪一個 Cloudflare 帳號？"_s));
        auto *rowB = static_cast<WizardRadioRow *>(wizard->findChild<QWidget *>(u"target-cf-b"_s));
        auto *rowC = static_cast<WizardRadioRow *>(wizard->findChild<QWidget *>(u"target-cf-c"_s));
        // With two candidates neither is preselected, so the owner has to decide. The present
        // account cf-a is not one of them.
        QVERIFY(rowB && rowC && !rowB->radio()->isChecked() && !rowC->radio()->isChecked());
        QVERIFY(button(u"重試這一步"_s));
        rowC->radio()->click();
        QCOMPARE(m->toAccountId(), std::optional<QString>(u"cf-c"_s));
    }

    void finishedMove_data()
    {
        QTest::addColumn<bool>("lineConnected");
        QTest::newRow("without LINE") << false;
        QTest::newRow("LINE moved") << true;
    }

    void finishedMove()
    {
        QFETCH(bool, lineConnected);
        FakeBackupService::serve(*cloud);
        FakeBackupService *to = FakeBackupService::serve(*newCloud);
        to->imported = {};
        // A single flag sets all three results together: LINE is either moved, switched over and
        // tested, or not there at all.
        to->line = Json{{"configured", lineConnected}, {"webhook_set", lineConnected}, {"test_ok", lineConnected}, {"detail", ""}};
        // The new service reports its own webhook address; the workspace record has none.
        newCloud->on(u"GET /v1/line"_s, [](const RecordedRequest &) {
            return FakeReply::ok({{"configured", true}, {"webhook_url", "https://new-shop.example/line/webhook"}});
        });
        signIn();
        authorise(Json::array({cfAccount("cf-a", "舊", 1), cfAccount("cf-b", "新", 1)}));
        QTimer pump;
        connect(&pump, &QTimer::timeout, ws.get(), [this] {
            if (ws->stepTimer().isActive())
                ws->onStepTimer();
        });
        pump.start(1);
        open(true);
        static_cast<WizardRadioRow *>(wizard->findChild<QWidget *>(u"account-cf-b"_s))->radio()->click();
        settle();
        click(u"開始搬移"_s);
        QTRY_VERIFY(startDialog() && startDialog()->isVisible());
        QTest::mouseClick(shownButton(startDialog(), u"開始搬移"_s), Qt::LeftButton);
        QTRY_VERIFY(wizard->migration());
        MigrationController *m = wizard->migration();
        // Waits for either end of the move. A failure is then reported with its own detail by the
        // next check and does not run into a timeout.
        QTRY_VERIFY2(m->finished() || (m->failedStep() && !m->running()), "the move ends");
        QVERIFY2(m->finished(), qPrintable(m->failedStep() ? m->failedStep()->detail : QString()));
        settle();
        QCOMPARE(wizard->step(), 3);
        QVERIFY(wizard->stepper()->isCompleted(3));
        // The summary is rebuilt as what the move learnt arrives; new rows show a turn later.
        QTRY_VERIFY(text(u"已搬到新的 Cloudflare 帳號"_s));
        // Only this row expects the webhook address. It comes from the new service, as the
        // workspace record has none, so it may show up a little later than the summary.
        if (lineConnected) {
            QTRY_VERIFY(text(u"已搬移，Webhook 已切到新網址並測試成功"_s));
            QTRY_VERIFY(text(u"https://new-shop.example/line/webhook"_s));
            return;
        }
        QTRY_VERIFY(text(u"原本沒有連接 LINE"_s));
        // The new service would report an address here as well, yet without LINE it must not
        // appear in the summary.
        QVERIFY(!text(u"https://new-shop.example/line/webhook"_s));
        QVERIFY(text(u"沒有需要搬移的 API key"_s));
        QVERIFY(button(u"回到工作台"_s) && !button(u"前往 LINE 連接"_s));
        click(u"開啟 Cloudflare 後台"_s);
        QCOMPARE(opener.opened.last(), QUrl(QString::fromLatin1(kCloudflareDashboardUrl)));
        QVERIFY(checkLayout(window.get(), u"move-done"_s));
    }

    // The gallery: each view at 900, 1100 and 1600 px in both themes, checked for fit.
    void gallery_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three views, three widths and two themes make 18 rows. The row name is repeated in the
        // picture's file name, which makes a failure easy to match to its picture.
        for (const char *view : {"cloudflare", "accounts", "done"})
            for (int width : {900, 1100, 1600})
                for (bool dark : {false, true})
                    QTest::addRow("%s %d %s", view, width, dark ? "dark" : "light") << QString::fromLatin1(view) << width << dark;
    }
    void gallery()
    {
        QFETCH(QString, view);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Set before the wizard is built, so its widgets take their colours from the right theme
        // from the start.
        shots->theme().setDark(dark, false);
        if (view == u"cloudflare"_s) {
            signInDraft();
        } else if (view == u"accounts"_s) {
            // The draft keeps the wizard on the account choice. The second, deployed shop makes
            // the owner one with several shops, and the first account is full, so both kinds of
            // row are in the picture.
            signIn(Json{{"status", "draft"}, {"cf_account_id", nullptr}, {"cf_account_name", nullptr}},
                   {deployedWorkspace(u"ws-2"_s, u"小島咖啡 二店"_s, u"owner"_s, u"https://two.test"_s)});
            authorise(Json::array({cfAccount("cf-a", "示範 Cloudflare 帳號", 5), cfAccount("cf-b", "示範 Cloudflare 第二帳號", 1)}));
        } else {
            cloud->status["line_configured"] = false;
            signIn(Json{{"webhook_url", (cloud->baseUrl().toString() + u"/line/webhook"_s).toStdString()}});
        }
        open(false, width);
        // Only this view changes when the LINE check answers. Without the wait the picture could
        // show either state.
        if (view == u"done"_s) {
            QTRY_VERIFY(wizard->cloudCheckDone());
            settle();
        }
        // For example "done-1600-dark", used both for the layout check's report and for the file.
        const QString name = u"%1-%2-%3"_s.arg(view).arg(width).arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY(checkLayout(window.get(), name));
        const QImage image = window->grab().toImage();
        // Saved before the blank check, so the picture of a failing row is there to be looked at.
        QVERIFY(saveScreenshot(image, shots->dir() + u'/' + name + u".png"_s));
        QVERIFY(!looksBlank(image));
    }
};

QTEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"

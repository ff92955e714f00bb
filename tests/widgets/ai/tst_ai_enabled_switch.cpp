/*
 * Checks the on/off state of the AI service of a workspace, from reading it out of a settings
 * reply up to the switch in a page header. init() starts a fake account server and a fake cloud
 * for every test, and tests that need a workspace call signIn(), which opens two of them, so that
 * holders of one can be seen to agree while the other stays untouched. Controllers and the
 * settings store read and write through the cloud's settings routes and learn of each other's
 * changes through AiEnabledSync. The switch works on a controller, and its tests compare dialog,
 * toast, tooltip and recorded requests.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_cloud_service.h"
#include "fake_settings_service.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/toast_host.h"
#include "workspace_json.h"

#include <QAbstractButton>
#include <QLabel>

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Accepts an object name, an accessible name or the visible text, so tests can ask for
// "aiConfirmButton" as well as for a label such as "取消". The first match in child order wins, and
// nullptr means there is none.
QAbstractButton *buttonNamed(QWidget *dialog, const QString &name)
{
    for (auto *b : dialog->findChildren<QAbstractButton *>())
        if (b->objectName() == name || b->accessibleName() == name || b->text() == name)
            return b;
    return nullptr;
}

} // namespace

class TestAiEnabledSwitch : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    FakeSettingsService *settings = nullptr; // owned by the cloud
    std::unique_ptr<WorkspaceController> ws1;
    std::unique_ptr<WorkspaceController> ws2;
    std::unique_ptr<WorkerApi> api1;
    std::unique_ptr<WorkerApi> api2;

    // Signs in to "ws-1" (of `role`) and "ws-2" (owner), both served by one cloud.
    void signIn(const QString &role)
    {
        const QString url = cloud->baseUrl().toString();
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", role, url),
                                          deployedWorkspace("ws-2", "二店", "owner", url)}),
                       "ws-1");
        startAuthController();
        // The first controller loads while "ws-1" is the selected workspace. Only then does the
        // sign-in move to "ws-2" for the second one, so this order decides which workspace each of
        // them holds.
        ws1 = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws1->load());
        await(auth->selectWorkspace("ws-2"));
        ws2 = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws2->load());
        QVERIFY(ws1->workspace() && ws2->workspace());
        // The sign-in now points to "ws-2"; this makes sure that the first controller did not
        // follow it.
        QCOMPARE(aiScopeOf(ws1.get()), "ws-1");
        api1 = std::make_unique<WorkerApi>(ws1.get(), &nam);
        api2 = std::make_unique<WorkerApi>(ws2.get(), &nam);
        // Drops the requests made by signing in and loading, so that the counts in a test start
        // from zero.
        cloud->clearRequests();
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so each one starts with a new cloud and
    // with a settings document that has the AI switched on.
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        settings = FakeSettingsService::serve(*cloud);
        settings->document = {{"ai", {{"enabled", true}}}, {"shop", {{"name", "小島咖啡"}}}};
    }

    // Takes things down in the order of their dependence: the APIs point to the workspace
    // controllers, and these were loaded through the servers. Resetting the cloud also ends
    // `settings`, which stays unusable until the next init() sets it.
    void cleanup()
    {
        api1.reset();
        api2.reset();
        ws1.reset();
        ws2.reset();
        cloud.reset();
        stopAccountServer();
    }

    // The rows fix how odd values are read: the number 0 and false mean off, while another number,
    // a text (even "false") or a missing or malformed "ai" section means on. Only when "settings"
    // itself is absent or not an object is there no answer.
    void fromSettings_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected"); // "-" for none
        QTest::newRow("number 0") << QByteArray(R"({"settings":{"ai":{"enabled":0}}})") << "false";
        QTest::newRow("number 2") << QByteArray(R"({"settings":{"ai":{"enabled":2}}})") << "true";
        QTest::newRow("false") << QByteArray(R"({"settings":{"ai":{"enabled":false}}})") << "false";
        QTest::newRow("text") << QByteArray(R"({"settings":{"ai":{"enabled":"false"}}})") << "true";
        QTest::newRow("no ai section") << QByteArray(R"({"settings":{"shop":{"name":"小店"}}})") << "true";
        QTest::newRow("ai not an object") << QByteArray(R"({"settings":{"ai":"x"}})") << "true";
        QTest::newRow("settings a list") << QByteArray(R"({"settings":[]})") << "-";
        QTest::newRow("no settings") << QByteArray(R"({"ok":true})") << "-";
    }

    void fromSettings()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // Turns the three outcomes into texts, so that "no answer" cannot pass for "false".
        const auto v = aiEnabledFromSettings(*parseJson(reply));
        QCOMPARE(v ? (*v ? "true" : "false") : "-", expected);
    }

    // Two controllers and a store share "ws-1", and `b` belongs to "ws-2". One save through `a1`
    // has to reach the other two holders without a request of their own and must leave `b` alone.
    void holdersOfAWorkspaceKeepInStep()
    {
        signIn("owner");
        AiEnabledController a1(api1.get()), a2(api1.get()), b(api2.get());
        AiSettingsStore store(api1.get());
        await(a1.load());
        await(a2.load());
        await(store.load());
        await(b.load());
        QCOMPARE(a2.enabled(), true);
        QCOMPARE(b.enabled(), true);
        cloud->clearRequests();
        QSignalSpy a1Changed(&a1, &AiEnabledController::changed), a2Changed(&a2, &AiEnabledController::changed),
            bChanged(&b, &AiEnabledController::changed), storeChanged(&store, &AiStore::changed);

        await(a1.save(false));
        QCOMPARE(cloud->requests().size(), 1);
        QCOMPARE(cloud->count("PUT /v1/settings"), 1);
        // The save sends just the changed key, so it cannot overwrite other settings with values
        // read earlier.
        QCOMPARE(dumpJson(*cloud->requests().first().json), R"({"ai":{"enabled":false}})");
        QCOMPARE(a1.enabled(), false);
        QCOMPARE(a2.enabled(), false);
        QCOMPARE(store.settings()->enabled, false);
        QCOMPARE(a1Changed.count(), 1);
        QCOMPARE(a2Changed.count(), 1);
        QCOMPARE(storeChanged.count(), 1);
        QCOMPARE(b.enabled(), true);
        QCOMPARE(bChanged.count(), 0);

        // Publishing the value the holders already have notifies nobody: the total stays at the 1
        // + 1 + 1 signals of the save.
        AiEnabledSync::publish("ws-1", false);
        QCOMPARE(a2Changed.count() + storeChanged.count() + a1Changed.count(), 3);

        AiEnabledController late(api1.get());
        QVERIFY(!late.enabled());
        // Another workspace's publication hides this one: the late controller learns only by reading.
        AiEnabledSync::publish("ws-2", true);
        QVERIFY(!late.enabled());
        await(late.load());
        QCOMPARE(late.enabled(), false);
        // The two are the PUT of `a1` and the GET of `late`. Neither creating a controller nor
        // publishing a value sends anything.
        QCOMPARE(cloud->requests().size(), 2);
    }

    // A settings read sent before a change lands after it: it is dropped, its holder reads again
    // once the change has ended, and no holder of the workspace goes back to the old state.
    void readSentBeforeAChangeLandsAfterIt_data()
    {
        QTest::addColumn<QString>("reader"); // "switch" (a page's controller) or "store"
        // "switch", "store" (the form's on/off), "form" (a save) or "failing switch"
        QTest::addColumn<QString>("writer");
        QTest::newRow("header reads, form switches off") << "switch" << "store";
        QTest::newRow("header reads, another page switches off") << "switch" << "switch";
        QTest::newRow("form reads, header switches off") << "store" << "switch";
        QTest::newRow("form reads, form saves") << "store" << "form";
        QTest::newRow("form reads, switching off fails") << "store" << "failing switch";
    }

    void readSentBeforeAChangeLandsAfterIt()
    {
        QFETCH(QString, reader);
        QFETCH(QString, writer);
        // Set before signing in, so that the store loads 10,000 and the held reply carries it too.
        // That makes a stale document recognisable after the form has saved 12,000.
        settings->document["ai"]["daily_neuron_limit"] = 10000;
        signIn("owner");
        AiEnabledController inbox(api1.get()), phone(api1.get());
        AiSettingsStore store(api1.get());
        await(inbox.load());
        await(phone.load());
        await(store.load());
        cloud->clearRequests();
        // The read leaves with the section as it is now; its reply is held.
        cloud->script("GET /v1/settings", FakeReply::ok({{"settings", settings->document}}).heldUntil("read"));
        // The load is started but not awaited, since its reply is held until "read" is released.
        auto read = reader == "store" ? store.load() : inbox.load();
        // Waits until the request has reached the cloud. Without this the change could be sent
        // first, and the test would no longer show a read overtaken by a change.
        QVERIFY(waitUntil([&] { return cloud->count("GET /v1/settings") == 1; }));
        if (writer == "switch")
            await(phone.save(false));
        else if (writer == "store")
            await(store.setEnabled(false));
        else if (writer == "failing switch") {
            cloud->script("PUT /v1/settings", FakeReply::error(503, "down", "維護中"));
            QVERIFY(awaitFailure(phone.save(false)));
        }
        else
            await(store.save(Json{{"daily_neuron_limit", 12000}}));
        // Released only after the writer has finished, so the old section surely lands last.
        cloud->release("read");
        await(std::move(read));
        // Awaiting the first read is not enough, because dropping its reply leads to a second one.
        // Both holders have to be idle before their values are compared.
        QVERIFY(waitUntil([&] { return !inbox.loading() && !store.loading(); }));

        // Saving the limit does not touch the flag and a failed switch-off leaves it as it was, so
        // these two writers end with the AI on and the others with it off.
        const bool on = writer == "form" || writer == "failing switch";
        QCOMPARE(inbox.enabled(), on);
        QCOMPARE(phone.enabled(), on);
        QCOMPARE(store.settings()->enabled, on);
        QCOMPARE(AiEnabledSync::valueFor("ws-1"), on);
        // With the "form" writer, 10,000 here would mean that the stale reply had replaced the
        // saved limit.
        QCOMPARE(store.settings()->dailyNeuronLimit, writer == "form" ? 12000 : 10000);
        QCOMPARE(cloud->count("GET /v1/settings"), 2); // read again after the change
    }

    void readsAndSavesWithoutADocument()
    {
        signIn("owner");
        AiEnabledController c(api1.get());
        QSignalSpy changed(&c, &AiEnabledController::changed);
        // The scripted reply serves one request: the next load in this test gets the fake's normal
        // answer again.
        cloud->script("GET /v1/settings", FakeReply::error(503, "down", "維護中"));
        await(c.load());
        QVERIFY(!c.enabled());
        QCOMPARE(c.error().value_or(QString()), "維護中");
        QCOMPARE(changed.count(), 1); // at the end only

        settings->document["ai"]["enabled"] = false;
        await(c.load());
        QCOMPARE(c.enabled(), false);
        QVERIFY(!c.error());

        settings->omitSettings = true;
        cloud->script("GET /v1/settings", FakeReply::error(500, "x", "壞了"));
        await(c.load());
        QCOMPARE(c.enabled(), false); // a failed read keeps the flag
        // This read succeeds but brings no settings. The flag stays as it was, while the error of
        // the failed read before it is cleared.
        await(c.load());
        QCOMPARE(c.enabled(), false);
        QVERIFY(!c.error());
        await(c.save(true));
        QCOMPARE(c.enabled(), true);
        QCOMPARE(AiEnabledSync::valueFor("ws-1"), true);

        // A failed save changes nothing.
        cloud->script("PUT /v1/settings", FakeReply::error(403, "forbidden", "no"));
        QVERIFY(awaitFailure(c.save(false)));
        QCOMPARE(c.enabled(), true);

        // After release nothing is notified, but a late read still publishes.
        settings->omitSettings = false;
        // The last published value is true, so the document is set to false to make the late
        // publication visible.
        settings->document["ai"]["enabled"] = false;
        changed.clear();
        // The controller is released while its read is under way. The reply then changes the
        // shared value from true to false, yet the controller emits no signal.
        auto read = c.load();
        c.release();
        await(std::move(read));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(AiEnabledSync::valueFor("ws-1"), false);
    }

    // Three ways to leave the question without agreeing. Each has to end the same way: no request,
    // and the switch still on.
    void switchingOffAsksFirst_data()
    {
        QTest::addColumn<QString>("closedBy"); // a button of the dialog, or "" for the window closing
        QTest::newRow("cancel") << "取消";
        QTest::newRow("close button") << "關閉";
        QTest::newRow("dialog goes") << "";
    }

    void switchingOffAsksFirst()
    {
        QFETCH(QString, closedBy);
        signIn("owner");
        QWidget window;
        window.resize(900, 600);
        AiEnabledController controller(api1.get());
        auto *sw = new AiEnabledSwitch(&controller, &window);
        window.show();
        await(controller.load());
        QVERIFY(sw->isVisible());
        QVERIFY(sw->isChecked());
        cloud->clearRequests();

        sw->click();
        // The switch is busy from the click until the question is settled, not just while a save
        // runs.
        QVERIFY(sw->isBusy());
        QPointer<AppDialog> dialog = window.findChild<AppDialog *>();
        QVERIFY(dialog);
        QStringList texts;
        for (auto *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains("關閉 AI 客服？"));
        QVERIFY(buttonNamed(dialog, "關閉 AI 客服"));
        if (closedBy.isEmpty()) {
            // Destroys the dialog with no button pressed, as happens when its window goes away.
            // The switch must take this as a refusal and not stay busy.
            delete dialog.data();
        } else {
            QAbstractButton *button = buttonNamed(dialog, closedBy);
            QVERIFY(button);
            button->click();
        }
        // The outcome reaches the switch through the event loop, so the test waits instead of
        // checking at once.
        QTRY_VERIFY(!sw->isBusy());
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        QVERIFY(sw->isChecked());
        QCOMPARE(controller.enabled(), true);
    }

    void switchingReportsTheOutcome()
    {
        signIn("owner");
        QWidget window;
        window.resize(900, 600);
        AiEnabledController controller(api1.get());
        auto *sw = new AiEnabledSwitch(&controller, &window);
        window.show();
        await(controller.load());
        cloud->clearRequests();

        // Confirmed, but the service is down: the switch stays on.
        cloud->script("PUT /v1/settings", FakeReply::error(503, "down", "維護中"));
        sw->click();
        QPointer<AppDialog> dialog = window.findChild<AppDialog *>();
        QVERIFY(dialog);
        buttonNamed(dialog, "aiConfirmButton")->click();
        QTRY_VERIFY(!sw->isBusy());
        ToastHost *host = ToastHost::find(&window);
        QVERIFY(host);
        QCOMPARE(host->message(), "無法變更：維護中");
        QVERIFY(sw->isChecked());
        QCOMPARE(cloud->count("PUT /v1/settings"), 1);

        // Confirmed and saved.
        sw->click();
        dialog = window.findChild<AppDialog *>();
        QVERIFY(dialog);
        buttonNamed(dialog, "aiConfirmButton")->click();
        QTRY_VERIFY(!sw->isBusy());
        QCOMPARE(host->message(), "已關閉 AI 客服，顧客的訊息會留在收件匣");
        QVERIFY(!sw->isChecked());
        // Looks into the fake's own document, which shows that the change arrived there and not
        // only in the widget.
        QCOMPARE(settings->document["ai"]["enabled"], false);
        QCOMPARE(sw->toolTip(), "目前 AI 不會自動回答，顧客的訊息會留在收件匣");

        // Switching on asks nothing.
        sw->click();
        // A dialog would already exist here, since the earlier clicks find theirs straight after
        // click(). So its absence shows that switching on goes ahead unasked.
        QVERIFY(!window.findChild<AppDialog *>());
        QTRY_VERIFY(!sw->isBusy());
        QCOMPARE(host->message(), "已開啟 AI 客服，AI 會自動回答顧客");
        QVERIFY(sw->isChecked());
        QCOMPARE(sw->toolTip(), "AI 會自動回答顧客；關閉後顧客的訊息會留在收件匣等你回覆");
    }

    void leavingWhileSavingTouchesNothing()
    {
        signIn("owner");
        // Held by pointer so that the test can destroy the window, and the switch with it, in the
        // middle of a save. The controller is a separate local and lives on.
        auto window = std::make_unique<QWidget>();
        window->resize(900, 600);
        AiEnabledController controller(api1.get());
        QPointer<AiEnabledSwitch> sw = new AiEnabledSwitch(&controller, window.get());
        window->show();
        await(controller.load());
        // The delayed reply leaves time to destroy the window between the arrival of the request
        // and its answer.
        cloud->script("PUT /v1/settings", FakeReply::ok().after(200));
        sw->click(); // switching off: asks first
        QPointer<AppDialog> dialog = window->findChild<AppDialog *>();
        buttonNamed(dialog, "aiConfirmButton")->click();
        QTRY_COMPARE(cloud->count("PUT /v1/settings"), 1);
        window.reset();
        QVERIFY(!sw);
        // The save belongs to the controller, so it still completes after the switch is gone.
        QTRY_COMPARE(controller.enabled(), false);
    }

    void whoMaySwitch_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("may");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("manager") << "manager" << true;
        QTest::newRow("staff") << "staff" << false;
    }

    void whoMaySwitch()
    {
        QFETCH(QString, role);
        QFETCH(bool, may);
        // The role applies to "ws-1", whose API the controller uses; in "ws-2" the user is an
        // owner in every row.
        signIn(role);
        QWidget window;
        AiEnabledController controller(api1.get());
        auto *scope = new AiEnabledScope(&controller, &window);
        Q_UNUSED(scope);
        auto *child = new QWidget(&window);
        // The child is only a plain widget in the window. The scope placed on the same window is
        // what lets the function find the controller from there.
        const QList<QWidget *> actions = aiEnabledHeaderActions(child);
        QCOMPARE(actions.size(), 1);
        auto *sw = qobject_cast<AiEnabledSwitch *>(actions.first());
        QVERIFY(sw);
        // Gives the switch to the window, which then shows it unless it hides itself, and deletes
        // it at the end.
        sw->setParent(&window);
        window.show();
        QVERIFY(sw->isHidden()); // unknown: no switch at all
        await(controller.load());
        // Staff also get to see the switch once the state is known; for them it is merely disabled
        // and the tooltip gives the reason.
        QVERIFY(!sw->isHidden());
        QCOMPARE(sw->height(), 40);
        QCOMPARE(sw->isEnabled(), may);
        QCOMPARE(sw->accessibleName(), "AI 客服");
        if (!may)
            QCOMPARE(sw->toolTip(), "只有可以修改 AI 設定的人（店主、店長）能開關 AI 客服");
        // Without a scope there is nothing to put in a header.
        QWidget outside;
        QVERIFY(aiEnabledHeaderActions(&outside).isEmpty());
    }
};

QTEST_MAIN(TestAiEnabledSwitch)
#include "tst_ai_enabled_switch.moc"

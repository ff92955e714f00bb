// The setup wizard's decisions without a window: the current step, the account the deployment
// step preselects, what that step derives and offers, and the finished move's texts.
#include "core/workspace_controller.h"
#include "models/setup/migration.h"
#include "models/setup/setup_wizard_rules.h"
#include "signed_in_fixture.h"
#include "test_json.h"
#include "test_util.h"
#include "workspace_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Sets just the two fields the step rules are tested on; the steps list stays empty until a test
// fills it.
DeployRun runOf(const QString &id, const QString &status)
{
    DeployRun run;
    run.id = id;
    run.status = status;
    return run;
}

// An empty `count` means the number of official accounts is not known, which is different from 0.
// With the default `max` of 5, a count of 5 makes a full account and 3 leaves room for two.
CfAccount account(const QString &id, const QString &name, std::optional<qint64> count, qint64 max = 5)
{
    CfAccount a;
    a.id = id;
    a.name = name;
    a.oaCount = count;
    a.oaMax = max;
    return a;
}

} // namespace


class TestSetupWizardRules : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceController> ws;

    // The owner of ws-1 with `extra` over a deployed record, authorised on `accounts`.
    void signInAuthorised(const Json &extra, const Json &accounts)
    {
        // Keys in `extra` replace those of the deployed record one by one, and a null replaces
        // too: the first deployment passes a null `cf_account_id` to get a record without an
        // account.
        Json record = deployedWorkspace(u"ws-1"_s, u"小島咖啡"_s, u"owner"_s, u"https://worker.test"_s);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record[it.key()] = it.value();
        rememberSignIn(shopOwner(u"老闆"_s, {record}), u"ws-1"_s);
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        // The accounts must be on the fake server before the authorisation starts, since the grant
        // is what brings them to the controller.
        server->cfPlan.accounts = accounts;
        // A failing QVERIFY or QTRY_COMPARE in this helper returns from the helper alone. The
        // calling test goes on with a controller that may not be authorised, so the first failure
        // reported is the one to read.
        QVERIFY(await(ws->startCf()));
        // The poll is triggered by hand instead of waiting for a timer; the reply then arrives
        // through the event loop, which QTRY_COMPARE keeps running until the state changes or its
        // time runs out.
        ws->onCfTick();
        QTRY_COMPARE(ws->cfState(), u"authorized"_s);
    }

private Q_SLOTS:
    void init() { QVERIFY(startAccountServer()); }
    void cleanup()
    {
        // The controller holds raw pointers to the fixture's auth controller, network manager and
        // clock, so it has to go before the fixture is taken down.
        ws.reset();
        stopAccountServer();
    }

    // The authorisation address is offered to copy only while the grant is awaited, once the
    // system could not open it or the owner asked for it again; an address that opens clears it.
    void cfAddressOffer()
    {
        // The two flags of `handedOver` are whether the system opened the address and whether the
        // owner asked for it again. (true, false) offers nothing, (false, false) offers the
        // address as refused, and (true, true) offers it without counting as refused.
        CfAddressOffer offer;
        offer.handedOver(u"https://a.example/1"_s, true, false);
        QCOMPARE(offer.shownWhile(u"waiting"_s), std::nullopt);
        offer.handedOver(u"https://a.example/2"_s, false, false);
        QCOMPARE(offer.shownWhile(u"waiting"_s), std::optional<QString>(u"https://a.example/2"_s));
        QVERIFY(offer.refused());
        QCOMPARE(offer.shownWhile(u"idle"_s), std::nullopt);
        QCOMPARE(offer.shownWhile(u"authorized"_s), std::nullopt);
        offer.handedOver(u"https://a.example/3"_s, true, true);
        QCOMPARE(offer.shownWhile(u"waiting"_s), std::optional<QString>(u"https://a.example/3"_s));
        QVERIFY(!offer.refused());
        // Address 3 was on offer until here. The new handover opened and was not asked for, so
        // neither 3 nor 4 may be shown.
        offer.handedOver(u"https://a.example/4"_s, true, false);
        QCOMPARE(offer.shownWhile(u"waiting"_s), std::nullopt);
    }

    // Rows share one `in` and change it step by step: a row inherits what the rows above it set,
    // back to the last `in = base()`. Moving or inserting a row can therefore change the meaning
    // of those below it.
    void step_data()
    {
        QTest::addColumn<WizardStepInputs>("in");
        QTest::addColumn<int>("step");
        auto base = [] {
            WizardStepInputs in;
            in.hasWorkspace = true;
            in.workspaceStatus = u"draft"_s;
            return in;
        };
        // The workspace flag is left unset while the other fields describe a finished move and a
        // granted authorisation. The missing record must outrank them and give step 0.
        WizardStepInputs in;
        in.hasMigration = true;
        in.migrationFinished = true;
        in.cfState = u"authorized"_s;
        QTest::newRow("no record, whatever else") << in << 0;
        in = base();
        QTest::newRow("draft, idle authorisation") << in << 1;
        in.cfState = u"authorized"_s;
        QTest::newRow("draft, authorised") << in << 2;
        in = base();
        in.workspaceStatus = u"deployed"_s;
        QTest::newRow("plain, deployed, idle") << in << 3;
        // Work in progress pulls a deployed workspace back from step 3 to step 2, even with the
        // authorisation idle.
        in.busy = true;
        in.run = runOf(u"r1"_s, u"running"_s);
        QTest::newRow("plain, deployed, busy") << in << 2;
        in = base();
        // A draft with idle authorisation would be at step 1; the failed run is what holds it at
        // step 2, where the run can be resumed.
        in.run = runOf(u"r1"_s, u"failed"_s);
        QTest::newRow("plain, failed run, idle authorisation") << in << 2;
        in = base();
        in.upgrade = true;
        in.workspaceStatus = u"deployed"_s;
        in.run = runOf(u"r1"_s, u"succeeded"_s);
        // The run r1 was there when the upgrade began, so its success says nothing about the
        // upgrade. With r1 as the initial run the wizard stays at step 1, or 2 once authorised; r2
        // differs from it and its success gives step 3.
        in.initialRunId = u"r1"_s;
        QTest::newRow("upgrade, earlier run succeeded") << in << 1;
        in.cfState = u"authorized"_s;
        QTest::newRow("upgrade, earlier run, authorised") << in << 2;
        in.run = runOf(u"r2"_s, u"succeeded"_s);
        QTest::newRow("upgrade, new run succeeded") << in << 3;
        in.cfState = u"idle"_s;
        in.run = runOf(u"r2"_s, u"failed"_s);
        QTest::newRow("upgrade, new run failed") << in << 2;
        // The initial run is ignored whatever its status: r1 running still gives step 1, where r2
        // failed gave step 2 with the same idle authorisation.
        in.run = runOf(u"r1"_s, u"running"_s);
        QTest::newRow("upgrade, earlier run still running") << in << 1;
        in = base();
        // A move decides the step by itself here: the draft status and idle authorisation would
        // otherwise give step 1.
        in.hasMigration = true;
        QTest::newRow("move under way") << in << 2;
        in.migrationFinished = true;
        QTest::newRow("move finished") << in << 3;
    }
    void step()
    {
        QFETCH(WizardStepInputs, in);
        QFETCH(int, step);
        QCOMPARE(wizardStep(in), step);
    }

    // The initial run is recorded in upgrade mode once a run is seen, or once the last argument is
    // true even without a run. Later runs don't replace it, which lets `wizardStep` tell the
    // upgrade's own run from an earlier one.
    void initialRunIsFixedOnceInUpgradeMode()
    {
        InitialRunId plain;
        plain.observe(false, runOf(u"r1"_s, u"running"_s), true);
        QVERIFY(!plain.fixed());

        InitialRunId tracked;
        tracked.observe(true, runOf(u"r1"_s, u"succeeded"_s), false);
        tracked.observe(true, runOf(u"r2"_s, u"running"_s), true);
        QCOMPARE(tracked.id(), std::optional<QString>(u"r1"_s));

        // Being fixed and having an id are separate facts. Here it is fixed as "there was no
        // earlier run", so r3 must not be taken for the initial run and `id()` stays empty.
        InitialRunId none;
        none.observe(true, std::nullopt, false);
        QVERIFY(!none.fixed());
        none.observe(true, std::nullopt, true);
        QVERIFY(none.fixed());
        none.observe(true, runOf(u"r3"_s, u"running"_s), true);
        QVERIFY(!none.id());
    }

    void accountRepair()
    {
        const QList<CfAccount> accounts = {account(u"a"_s, u"A"_s, 5), account(u"b"_s, u"B"_s, 3),
                                           account(u"c"_s, u"C"_s, 0)};
        // An account with an unknown count is not treated as full. Of the three, a is at 5 of 5
        // and blocked, while b (3) and c (0) are free.
        const auto full = [](const CfAccount &a) { return a.oaCount && *a.oaCount >= a.oaMax; };
        // With no choice, or a blocked one, the first free account in list order is taken: b, not
        // the emptier c. A free choice is kept even when another comes earlier, and the name
        // passed as third argument picks c ahead of b.
        QCOMPARE(repairChosenAccount(std::nullopt, accounts, {}, full), std::optional<QString>(u"b"_s));
        QCOMPARE(repairChosenAccount(u"a"_s, accounts, {}, full), std::optional<QString>(u"b"_s));
        QCOMPARE(repairChosenAccount(u"c"_s, accounts, {}, full), std::optional<QString>(u"c"_s));
        QCOMPARE(repairChosenAccount(std::nullopt, accounts, u"C"_s, full), std::optional<QString>(u"c"_s));
        // When the one account is full there is nothing to preselect, but an empty list leaves the
        // earlier choice alone, even an id that can't be checked against it.
        QCOMPARE(repairChosenAccount(std::nullopt, {accounts[0]}, {}, full), std::optional<QString>());
        QCOMPARE(repairChosenAccount(u"x"_s, {}, {}, full), std::optional<QString>(u"x"_s));
    }

    // The flags are whether the account is the one in use and whether it is blocked. The count is
    // dropped from the text when unknown, and with nothing left to say there is no subtitle at
    // all.
    void accountSubtitle()
    {
        QCOMPARE(cfAccountSubtitle(account(u"a"_s, u"A"_s, 5), false, true),
                 std::optional<QString>(u"已滿 5 個，請改用其他 Cloudflare 帳號"_s));
        QCOMPARE(cfAccountSubtitle(account(u"a"_s, u"A"_s, 5), true, false),
                 std::optional<QString>(u"目前使用中 · 已有 5 個官方帳號（上限 5）"_s));
        QCOMPARE(cfAccountSubtitle(account(u"a"_s, u"A"_s, std::nullopt), false, false), std::optional<QString>());
        QCOMPARE(cfAccountSubtitle(account(u"a"_s, u"A"_s, std::nullopt), true, false),
                 std::optional<QString>(u"目前使用中"_s));
    }

    void deployStepOfAFirstDeployment()
    {
        signInAuthorised(Json{{"status", "draft"}, {"cf_account_name", nullptr}, {"cf_account_id", nullptr}},
                         Json::array({Json{{"id", "cf-a"}, {"name", "A"}, {"oa_count", 5}, {"oa_max", 5}},
                                      Json{{"id", "cf-b"}, {"name", "B"}, {"oa_count", 3}, {"oa_max", 5}}}));
        // No account is passed in and the record has none, so the preselection skips cf-a at 5 of
        // 5 and takes cf-b at 3 of 5.
        const DeployStepView v = DeployStepView::of(*ws, false, std::nullopt, std::nullopt);
        QCOMPARE(v.chosen, std::optional<QString>(u"cf-b"_s));
        QCOMPARE(v.chosenName, std::optional<QString>(u"B"_s));
        QVERIFY(!v.allBlocked && !v.moving && !v.shownRun);
        QCOMPARE(v.targetName, u"B"_s);
        QCOMPARE(deployButtons(v), (QList<DeployButton>{{DeployAction::deploy, u"開始部署"_s, true, true}}));
        // No account line appears although `targetName` is set; `deployButtonsOfRuns` gets one for
        // the same name while a run is running.
        QCOMPARE(deployAccountLine(v, ws->cfAccounts()), std::optional<QString>());
    }

    void deployStepOfAnUpdateAndAMove_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("allowed");
        // The two versions sit on either side of the limit for moving: 0.7.9 is refused and 0.8.0
        // is the first accepted. Updating in place is expected to work for both.
        QTest::newRow("0.7.9") << u"0.7.9"_s << false;
        QTest::newRow("0.8.0") << u"0.8.0"_s << true;
    }
    void deployStepOfAnUpdateAndAMove()
    {
        QFETCH(QString, version);
        QFETCH(bool, allowed);
        signInAuthorised(Json{{"cf_account_id", "cf-a"}, {"cf_account_name", "舊"}, {"worker_version", version.toStdString()}},
                         Json::array({Json{{"id", "cf-a"}, {"name", "舊"}, {"oa_count", 5}, {"oa_max", 5}},
                                      Json{{"id", "cf-b"}, {"name", "新"}, {"oa_count", 1}, {"oa_max", 5}}}));
        DeployStepView v = DeployStepView::of(*ws, true, std::nullopt, std::nullopt);
        QCOMPARE(v.chosen, std::optional<QString>(u"cf-a"_s)); // its own account, full, is not blocked
        QVERIFY(!v.moving);
        QCOMPARE(deployButtons(v), (QList<DeployButton>{{DeployAction::deploy, u"開始更新"_s, true, true}}));

        // Picking an account other than the record's turns the update into a move. The target name
        // stays that of the current account, and a version that is too old leaves the button in
        // place but disabled.
        v = DeployStepView::of(*ws, true, std::nullopt, u"cf-b"_s);
        QVERIFY(v.moving);
        QCOMPARE(v.moveAllowed, allowed);
        QCOMPARE(v.targetName, u"舊"_s);
        QCOMPARE(deployButtons(v), (QList<DeployButton>{{DeployAction::startMove, u"開始搬移"_s, true, allowed}}));
    }

    void deployButtonsOfRuns()
    {
        // These views are filled by hand, without a controller, so each button set depends just on
        // the fields assigned here.
        DeployStepView v;
        DeployRun failed = runOf(u"r1"_s, u"failed"_s);
        DeployStep step;
        step.status = u"failed"_s;
        failed.steps = {step};
        v.shownRun = failed;
        QCOMPARE(deployButtons(v), (QList<DeployButton>{{DeployAction::reconnect, u"重新連接 Cloudflare"_s, false, true},
                                                        {DeployAction::resume, u"繼續部署"_s, true, true}}));
        // A help address on the failed step swaps the reconnect button for one that opens it.
        // Being busy disables resuming, while the help button stays usable.
        v.shownRun->steps[0].helpUrl = u"https://help.test/"_s;
        v.busy = true;
        QCOMPARE(deployButtons(v), (QList<DeployButton>{{DeployAction::openHelp, u"開啟 Cloudflare 設定頁"_s, false, true},
                                                        {DeployAction::resume, u"繼續部署"_s, true, false}}));
        v.shownRun = runOf(u"r1"_s, u"running"_s);
        QCOMPARE(deployButtons(v), (QList<DeployButton>{{DeployAction::deploying, u"部署中…"_s, true, false}}));
        // The account list passed below is empty, so the name in the line comes from `targetName`.
        v.targetName = u"B"_s;
        QCOMPARE(deployAccountLine(v, {}), std::optional<QString>(u"部署到 Cloudflare 帳號：B"_s));

        DeployStepView full;
        // A chosen account does not enable deployment while all are blocked; reconnecting is the
        // way left open.
        full.allBlocked = true;
        full.chosen = u"a"_s;
        QCOMPARE(deployButtons(full), (QList<DeployButton>{{DeployAction::reconnect, u"重新連接 Cloudflare"_s, false, true},
                                                           {DeployAction::deploy, u"開始部署"_s, true, false}}));
    }

    void doneLine()
    {
        // A configured LINE counts as connected whatever the second argument is. An unconfigured
        // one is reported as not connected when that argument is true; until then, and for a
        // substitute or absent status, the state stays undecided.
        CloudStatus ok;
        ok.lineConfigured = true;
        QCOMPARE(doneLineState(ok, false), LineState::connected);
        ok.lineConfigured = false;
        QCOMPARE(doneLineState(ok, false), LineState::undecided);
        QCOMPARE(doneLineState(ok, true), LineState::notConnected);
        QCOMPARE(doneLineState(CloudStatus::substitute(u"x"_s), true), LineState::undecided);
        QCOMPARE(doneLineState(std::nullopt, true), LineState::undecided);
    }

    // A reply naming many sections of its own: the known first, then the others in their order.
    void manySectionsInOrder()
    {
        // The order has to be that of the reply, not alphabetical: sorted as text, s9999 would
        // come last instead of s39999. "booking" is added at the end yet must come out first,
        // giving 40000 + 1 entries.
        Json sections = Json::object();
        for (int i = 0; i < 40000; ++i)
            sections[QStringLiteral("s%1").arg(i).toStdString()] = Json{{"x", 1}};
        sections["booking"] = Json{{"bookings", 2}};
        const QStringList order = movedSectionOrder(readSectionCounts(sections));
        QCOMPARE(order.size(), 40001);
        QCOMPARE(order.first(), u"booking"_s);
        QCOMPARE(order.at(1), u"s0"_s);
        QCOMPARE(order.last(), u"s39999"_s);
    }

    void finishedMoveTexts()
    {
        QCOMPARE(migrationOldName({}), u"原本的帳號"_s);
        QCOMPARE(migrationNewName({}), u"新帳號"_s);
        QCOMPARE(migrationNewName(u"B"_s), u"B"_s);

        // The known sections have a fixed order of their own: settings precedes customers although
        // the reply names customers first. The unknown "extra" follows them.
        const SectionCounts restored = readSectionCounts(
            Json{{"customers", {{"customers", 3}}}, {"settings", {{"config", 1}}}, {"extra", {{"x", 1}}}});
        QCOMPARE(movedSectionOrder(restored), (QStringList{u"settings"_s, u"customers"_s, u"extra"_s}));

        // The flags are switched on one after another, each giving the next text. A default result
        // means LINE was not connected before, which counts as fine; once it was configured, the
        // result is fine again when the webhook is set and its test has passed.
        MigImportResult r;
        QCOMPARE(migrationLineText(std::nullopt), u"—"_s);
        QCOMPARE(migrationLineText(r), u"原本沒有連接 LINE"_s);
        QVERIFY(migrationLineFine(r));
        r.configured = true;
        QCOMPARE(migrationLineText(r), u"已搬移，但 Webhook 沒有設定成功"_s);
        QVERIFY(!migrationLineFine(r));
        r.webhookSet = true;
        QCOMPARE(migrationLineText(r), u"已搬移，Webhook 已切到新網址，但測試沒有通過"_s);
        r.testOk = true;
        QCOMPARE(migrationLineText(r), u"已搬移，Webhook 已切到新網址並測試成功"_s);
        QVERIFY(migrationLineFine(r));

        QCOMPARE(movedKeysText(r), u"沒有需要搬移的 API key"_s);
        // The names come out in a fixed order, OpenAI before Gemini, not in the order the keys
        // were imported.
        r.imported = {u"ai_key_gemini"_s, u"ai_key_openai"_s};
        QCOMPARE(movedKeysText(r), u"OpenAI、Gemini 已搬移"_s);
    }

    void multiOa()
    {
        // Either number being above 1 is enough; 1 and 1 is the single-account case.
        QVERIFY(!wizardMultiOa(1, 1));
        QVERIFY(wizardMultiOa(2, 1));
        QVERIFY(wizardMultiOa(1, 2));
    }
};

QTEST_GUILESS_MAIN(TestSetupWizardRules)
#include "tst_setup_wizard_rules.moc"

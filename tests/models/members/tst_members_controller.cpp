// What the members section decides, without a window: the load with the resources beside it, the
// invitation and the member actions — what each asks, sends and reports, the busy keys and the
// reload — against the fake account server's members and the shop's resources on 127.0.0.1.
#include "answer_gate.h"
#include "fake_booking_service.h"
#include "models/members/members_controller.h"
#include "test_json.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Answers every question as told, and writes down what was asked and reported.
class ScriptedPrompts final : public MembersPrompts {
public:
    // Empty stands for a form closed without an answer. That is the default, so a test that
    // expects a request from the form must fill it first.
    std::optional<MemberForm> form;
    bool yes = true;
    // When set, the questions wait for it to open.
    AnswerGate *gate = nullptr;
    // One entry per question, in the order asked: "invite" or "edit 7" for the form, "title | text
    // | action" for a confirmation, "link " and the URL for the invitation link.
    QStringList asked;
    QStringList told;
    // What the controller's state was while the last question was asked: the busy keys.
    QSet<qint64> busyWhileAsked;
    // Not owned. open() sets it, and a test that ends the controller early must null it, because
    // showInviteLink reads through it.
    MembersController *controller = nullptr;

    // No member means a new invitation; with a member the form edits that one.
    QCoro::Task<std::optional<MemberForm>> askMemberForm(std::optional<Member> member) override
    {
        // The question is written down before the wait, so a test can see that it is open while
        // the gate is still closed.
        asked << (member ? u"edit "_s + QString::number(member->id) : u"invite"_s);
        co_await passGate(gate);
        co_return form;
    }
    QCoro::Task<bool> confirm(QString title, QString text, QString action) override
    {
        asked << title + u" | "_s + text + u" | "_s + action;
        co_await passGate(gate);
        // Read after the gate has opened, so the answer that counts is the one set at that moment,
        // not the one set when the question was asked.
        co_return yes;
    }
    QCoro::Task<void> showInviteLink(QString url) override
    {
        // The busy keys are gone again once the action is over, so they have to be taken here,
        // while the action still waits for this prompt.
        if (controller)
            busyWhileAsked = controller->busy();
        asked << u"link "_s + url;
        co_return;
    }
    void tell(const QString &text) override { told << text; }
};

// Builds a member record in the form the fake server keeps. "joined" follows from the status:
// "active" gives true, "invited" gives false.
Json person(qint64 id, const char *email, const char *name, const char *role, const char *status)
{
    // The std::string makes this a comparison of text; two const char pointers would compare
    // addresses.
    return {{"id", id}, {"email", email}, {"name", name}, {"role", role}, {"status", status},
            {"joined", std::string(status) != "invited"}};
}

// Turns a server record into the value runAction() takes. The result is a copy, so later changes
// on the server do not reach it.
Member memberOf(const Json &json) { return Member::fromJson(json); }

} // namespace

// QObject has to be the first base, as moc requires. The fixture is a private base and brings the
// fake servers, the workspace and the sign-in that the tests use directly.
class TestMembersController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBookingService *booking = nullptr;
    // Declared before the controller, which holds a pointer to it: members are destroyed in
    // reverse order, so the prompts outlive the controller.
    ScriptedPrompts prompts;
    std::unique_ptr<MembersController> controller;

    // Returns a reference, so init() writes straight into what the fake server holds for "ws-1".
    FakeWorkspaceMembers &shop() { return server->members[u"ws-1"_s]; }
    // How often the member list was fetched since the requests were last cleared. After
    // openLoaded() this counts the reloads alone.
    int lists() { return int(server->requestsFor(u"members"_s).size()); }
    // Call it only after the route has had a request with a JSON body; neither the list nor the
    // body is checked here.
    Json lastBody(const QString &route) { return *server->requestsFor(route).last().json; }

    // A member of `role` signed in to "ws-1" (deployed unless not), the controller over it.
    void open(const QString &role = u"owner"_s, bool deployed = true)
    {
        Json record = shopWorkspace(u"小樹美髮"_s, role);
        // A shop that is not deployed is a draft without a service address, so both fields change
        // together.
        if (!deployed) {
            record["status"] = "draft";
            record.erase("worker_url");
        }
        signInScoped(record);
        controller = std::make_unique<MembersController>(ws.get(), &prompts);
        prompts.controller = controller.get();
        // Drops the requests made by signing in, so that a test counts what the controller itself
        // sends.
        server->clearRequests();
    }
    // For tests that start from a list already shown. The requests are cleared once more after the
    // load, so an empty request log later means that the action sent nothing.
    void openLoaded()
    {
        open();
        await(controller->load());
        server->clearRequests();
    }

private Q_SLOTS:
    void init()
    {
        // The same test object runs all the tests, so answers, notes and a gate pointer left by
        // the previous one have to go before the next starts.
        prompts = ScriptedPrompts();
        QVERIFY(startCloud());
        booking = new FakeBookingService(*cloud);
        // Id 3 is the resource that the invitation and edit tests bind to a member.
        booking->addResource({{"id", 3}, {"name", "設計師 A"}, {"type", "staff"}, {"active", true}});
        shop().owner = {{"name", "老闆"}, {"email", "owner@shop.tw"}};
        // The action tests pick members by index: 0 is the active 小明 with id 7, 1 is the open
        // invitation with id 8. The second has no name, so questions and reports about it must
        // fall back to the e-mail address.
        shop().members = Json::array({person(7, "ming@shop.tw", "小明", "staff", "active"),
                                      person(8, "new@shop.tw", "", "frontdesk", "invited")});
    }
    void cleanup()
    {
        // The controller works on the fixture's workspace, so it ends before the workspace does.
        controller.reset();
        endWorkspace();
    }

    // ---- Loading

    void loadEndsWithTheListAndTheResources_data()
    {
        QTest::addColumn<bool>("deployed");
        // Empty means that no resource error is expected.
        QTest::addColumn<QString>("resourceError");
        QTest::newRow("deployed") << true << QString();
        QTest::newRow("not deployed") << false << u"雲端客服尚未部署，暫時無法綁定人員／資源"_s;
    }
    void loadEndsWithTheListAndTheResources()
    {
        QFETCH(bool, deployed);
        QFETCH(QString, resourceError);
        open(u"owner"_s, deployed);
        int changes = 0;
        connect(controller.get(), &MembersController::changed, this, [&changes] { ++changes; });
        // A QCoro task starts running when it is called, up to its first suspension. That is why
        // isLoading() can be checked before the task is awaited.
        auto task = controller->load();
        QVERIFY(controller->isLoading());
        await(std::move(task));
        QVERIFY(!controller->isLoading());
        // A lower bound, so that extra signals during a load do not fail the test.
        QVERIFY(changes >= 2);
        // The members load in both rows. A missing deployment costs the resources alone and does
        // not turn the whole load into a failure.
        QCOMPARE(controller->list()->members.size(), 2);
        QCOMPARE(controller->list()->ownerName, u"老闆"_s);
        QCOMPARE(controller->resourceError().value_or(QString()), resourceError);
        // Without a deployment the resources are absent, not an empty list; the two states must
        // stay distinguishable.
        if (deployed)
            QCOMPARE(controller->resources(), std::optional(QList<MemberResource>{{3, u"設計師 A"_s, true}}));
        else
            QVERIFY(!controller->resources());
    }

    void failedLoadKeepsTheListItHad()
    {
        open();
        // Before the first load no list has named the roles, so the built-in ones apply.
        QCOMPARE(controller->assignableRoles(), fallbackAssignableRoles());
        await(controller->load());
        // A gateway page instead of JSON: the load must end with an error text and must not fail
        // on the body.
        server->script(u"members"_s, FakeReply::raw("<html>", 502));
        await(controller->load());
        QVERIFY(controller->loadError() && !controller->loadError()->isEmpty());
        QCOMPARE(controller->list()->members.size(), 2);
    }

    void frontDeskLoadsAndRunsNothing()
    {
        open(u"frontdesk"_s);
        // Holds right after signing in, before a load: the role in the workspace record is enough
        // to decide it.
        QVERIFY(controller->forbidden());
        await(controller->load());
        await(controller->invite());
        // The list stays absent and, as the next checks show, neither a question nor a request
        // goes out. The refusal happens in the controller and does not wait for the server to say
        // no.
        QVERIFY(!controller->list());
        QVERIFY(prompts.asked.isEmpty());
        QVERIFY(server->requestsFor(u"members"_s).isEmpty());
    }

    // ---- The invitation

    void invitationReportsThenReloads_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("mailFails");
        QTest::newRow("mail sent") << u"a@shop.tw"_s << false;
        QTest::newRow("no mail: the link") << u"nomail@shop.tw"_s << true;
    }
    void invitationReportsThenReloads()
    {
        QFETCH(QString, email);
        QFETCH(bool, mailFails);
        openLoaded();
        // Lets the address choose the outcome: mail to one that starts with "nomail" fails, other
        // mail goes out.
        server->inviteMailFails = [](const QString &e) { return e.startsWith(u"nomail"_s); };
        prompts.form = MemberForm{email, u"阿華"_s, u"staff"_s, {3}};
        await(controller->invite());
        QCOMPARE(dumpJson(lastBody(u"member_invite"_s)["resource_ids"]), "[3]"_ba);
        if (mailFails) {
            // First the form, then the link to pass on by hand. The link takes the place of the
            // "sent" notice, so nothing is told in this case.
            QCOMPARE(prompts.asked.size(), 2);
            QVERIFY(prompts.asked[1].startsWith(u"link "_s + server->inviteUrlBase));
            // The key stays busy until the link has been seen and the list reloaded.
            QVERIFY(prompts.busyWhileAsked.contains(MembersController::kInviteKey));
            QVERIFY(prompts.told.isEmpty());
        } else {
            QCOMPARE(prompts.asked, QStringList{u"invite"_s});
            QCOMPARE(prompts.told, QStringList{u"已寄出邀請給 a@shop.tw"_s});
        }
        // openLoaded() cleared the log, so this one fetch is the reload after the invitation. It
        // brings the third member beside the two from init().
        QCOMPARE(lists(), 1);
        QCOMPARE(controller->list()->members.size(), 3);
        QVERIFY(controller->busy().isEmpty());
    }

    void closedFormSendsNothing()
    {
        openLoaded();
        // init() left the form empty, so both calls below get a closed form.
        await(controller->invite());
        await(controller->runAction(memberOf(shop().members[0]), MemberAction::edit));
        QCOMPARE(prompts.asked, (QStringList{u"invite"_s, u"edit 7"_s}));
        QVERIFY(server->requests().isEmpty());
        // A closed form must also give its busy key back, or the member could not be acted on
        // again.
        QVERIFY(controller->busy().isEmpty());
    }

    // ---- The member actions

    void actionsAskSendAndReport_data()
    {
        // Index into the members set up by init(): 0 is active, 1 is invited.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("action");
        // Empty when the action runs without asking first.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("report");
        QTest::newRow("disable") << 0 << int(MemberAction::disable)
                                 << u"停用 小明？ | 停用後對方無法再進入這個店家，資料與紀錄都會保留，之後可以重新啟用。 | 停用"_s
                                 << u"member_update"_s << u"已停用 小明"_s;
        // 小明 is active already and the request still goes out: the controller does not compare the
        // wanted status with the present one.
        QTest::newRow("enable") << 0 << int(MemberAction::enable) << QString() << u"member_update"_s
                                << u"已重新啟用 小明"_s;
        QTest::newRow("resend") << 1 << int(MemberAction::resend) << QString() << u"member_resend"_s
                                << u"已重新寄出邀請給 new@shop.tw"_s;
        // Removing asks in different words by status: for an invitation it says that the link
        // stops working, for a joined member that the account and the records stay.
        QTest::newRow("remove invited") << 1 << int(MemberAction::remove)
                                        << u"移除 new@shop.tw？ | 邀請會失效，對方無法再用這封邀請加入。 | 移除"_s
                                        << u"member_remove"_s << u"已移除 new@shop.tw"_s;
        QTest::newRow("remove active")
            << 0 << int(MemberAction::remove)
            << u"移除 小明？ | 對方將無法再進入這個店家。他的官網帳號不會被刪除，過去的操作紀錄也會保留。 | 移除"_s
            << u"member_remove"_s << u"已移除 小明"_s;
    }
    void actionsAskSendAndReport()
    {
        QFETCH(int, index);
        QFETCH(int, action);
        QFETCH(QString, question);
        QFETCH(QString, route);
        QFETCH(QString, report);
        openLoaded();
        // Taken before the action runs, because a removal changes the server's list and the index
        // would then no longer point at this member.
        const Member member = memberOf(shop().members[index]);
        int changes = 0;
        bool sawBusy = false;
        connect(controller.get(), &MembersController::changed, this, [&] {
            ++changes;
            // Looks at the busy keys on each signal and remembers a hit. After the await the key
            // is gone, so a single look at the end could not prove that the member was ever busy.
            sawBusy = sawBusy || controller->busy().contains(member.id);
        });
        await(controller->runAction(member, MemberAction(action)));
        QCOMPARE(prompts.asked, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(server->requestsFor(route).size(), 1);
        QCOMPARE(jsonIntegerPart(lastBody(route)["id"]), std::optional<long long>(member.id));
        // Disabling and enabling share one route and differ in the status sent, so the route alone
        // does not tell them apart.
        if (MemberAction(action) == MemberAction::disable || MemberAction(action) == MemberAction::enable)
            QCOMPARE(jsonString(lastBody(route)["status"]),
                     MemberAction(action) == MemberAction::disable ? u"disabled"_s : u"active"_s);
        QCOMPARE(prompts.told, QStringList{report});
        QCOMPARE(lists(), 1);
        QVERIFY(sawBusy);
        QVERIFY(controller->busy().isEmpty());
    }

    void declinedQuestionSendsNothing()
    {
        openLoaded();
        // Both actions below ask first; with the answer no, each ends after its question.
        prompts.yes = false;
        await(controller->runAction(memberOf(shop().members[0]), MemberAction::disable));
        await(controller->runAction(memberOf(shop().members[0]), MemberAction::remove));
        QCOMPARE(prompts.asked.size(), 2);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(prompts.told.isEmpty());
    }

    void editSendsResourcesOnlyForStaff_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("resources");
        QTest::newRow("staff") << u"staff"_s << "[3]"_ba;
        // The form carries resource 3 in both rows. For a manager it is dropped, but the field is
        // still sent, as an empty list.
        QTest::newRow("manager") << u"manager"_s << "[]"_ba;
    }
    void editSendsResourcesOnlyForStaff()
    {
        QFETCH(QString, role);
        QFETCH(QByteArray, resources);
        openLoaded();
        prompts.form = MemberForm{u"ming@shop.tw"_s, u"阿明"_s, role, {3}};
        await(controller->runAction(memberOf(shop().members[0]), MemberAction::edit));
        const Json body = lastBody(u"member_update"_s);
        QCOMPARE(jsonString(body["name"]), u"阿明"_s);
        QCOMPARE(jsonString(body["role"]), role);
        QCOMPARE(dumpJson(body["resource_ids"]), resources);
        // The report names the member as it was when the action began, 小明, not 阿明 from the form.
        QCOMPARE(prompts.told, QStringList{u"已更新 小明"_s});
    }

    void failedActionReportsItsTextAndReloadsNothing()
    {
        openLoaded();
        // The reply has no message of its own, so the general error text is what the user gets.
        server->script(u"member_update"_s, FakeReply::json({{"ok", false}}, 400));
        await(controller->runAction(memberOf(shop().members[0]), MemberAction::enable));
        QCOMPARE(prompts.told, QStringList{u"發生錯誤"_s});
        // Nothing changed on the server, so the list is not fetched again, but the busy key is
        // still given back.
        QCOMPARE(lists(), 0);
        QVERIFY(controller->busy().isEmpty());
    }

    void aBusyMemberTakesNoSecondAction()
    {
        openLoaded();
        // Holds the answer back, so the first action is still under way when the second one is
        // tried.
        server->script(u"member_update"_s, FakeReply::ok({{"ok", true}}).heldUntil(u"update"_s));
        const Member ming = memberOf(shop().members[0]);
        auto first = controller->runAction(ming, MemberAction::enable);
        QVERIFY(waitUntil([this] { return server->requestsFor(u"member_update"_s).size() == 1; }));
        QVERIFY(controller->busy().contains(7));
        // Disabling normally asks first. That no question appears shows that the busy check comes
        // before the prompt.
        await(controller->runAction(ming, MemberAction::disable));
        QVERIFY(prompts.asked.isEmpty());
        server->release(u"update"_s);
        await(std::move(first));
        QCOMPARE(server->requestsFor(u"member_update"_s).size(), 1);
    }

    // ---- The end of the view

    void answerAfterTheControllerEndedIsDropped()
    {
        openLoaded();
        AnswerGate gate;
        // Points at a local of this test; init() replaces the prompts before the next test could
        // use it.
        prompts.gate = &gate;
        auto task = controller->runAction(memberOf(shop().members[0]), MemberAction::remove);
        // The question has been recorded and the action now waits at the gate, which is the state
        // the controller has to end in.
        QCOMPARE(prompts.asked.size(), 1);
        controller.reset();
        // The prompts must not keep a pointer to the controller just destroyed.
        prompts.controller = nullptr;
        gate.open();
        // The waiting task must still run to its end without touching the controller. The answer
        // is yes, so a request here would mean that the removal went on regardless.
        await(std::move(task));
        QVERIFY(server->requests().isEmpty());
        QVERIFY(prompts.told.isEmpty());
    }
};

// Runs on a QCoreApplication, without a GUI. The .moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestMembersController)
#include "tst_members_controller.moc"

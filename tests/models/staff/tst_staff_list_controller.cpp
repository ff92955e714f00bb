// What the staff list decides, without a window: the load and the member it selects, a switch
// shown at once and put back when refused with its report, the edit's outcome and the reload after
// a rename, and the delete after its question, against the fake cloud's staff routes.
#include "answer_gate.h"
#include "booking_fixture.h"
#include "models/staff/staff_list_controller.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Answers as told and writes down what was asked and reported.
class ScriptedPrompts final : public StaffListPrompts {
public:
    // What editMember() returns; it stays empty until a test sets it.
    std::optional<StaffMember> edited;
    bool yes = true;
    // Null in most tests, and the prompts then answer without being held. It isn't owned, so a
    // test that sets it must keep the gate alive until the task has ended.
    AnswerGate *gate = nullptr;
    QStringList asked;
    QStringList told;

    // The member is taken by value because a coroutine keeps its own copy of such a parameter
    // while suspended. The question is noted before the gate, so a test can see it was asked while
    // the answer is still held back.
    QCoro::Task<std::optional<StaffMember>> editMember(StaffMember member) override
    {
        asked << u"edit "_s + member.label();
        co_await passGate(gate);
        co_return edited;
    }
    QCoro::Task<bool> confirmDelete(StaffMember member) override
    {
        asked << u"delete "_s + member.label();
        co_await passGate(gate);
        // Read after the gate, so the answer is the value of yes at the moment the gate opens, not
        // when the question was asked.
        co_return yes;
    }
    void tell(const QString &text) override { told << text; }
};

} // namespace

class TestStaffListController : public QObject, BookingFixture {
    Q_OBJECT

    ScriptedPrompts prompts;
    // Built by each test, since it needs the signed-in scope, and held by pointer so that a test
    // can end it in the middle of a task. It points at prompts, which is declared before it and so
    // outlives it.
    std::unique_ptr<StaffListController> list;

    // The scope has to be open before the controller is built from it. Clearing the requests
    // afterwards removes the first load from the counts, so a later GET of the list can only be a
    // reload.
    void openLoaded()
    {
        signInToShop();
        openScope();
        list = std::make_unique<StaffListController>(ws.get(), &prompts);
        await(list->load());
        cloud->clearRequests();
    }
    // Call it only once the list is loaded, as members() is empty before that. It returns a copy,
    // which keeps its values when the list changes, and an unknown id gives a default member
    // rather than a failure.
    StaffMember member(qint64 id) const
    {
        for (const StaffMember &m : *list->members())
            if (m.id == id)
                return m;
        return {};
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test runs all slots on one object, so answers and notes from the slot before have to
        // be wiped here.
        prompts = ScriptedPrompts();
        QVERIFY(startBookingCloud());
        // Resource 11 and member 7 point at each other; this is the linked pair the edit and
        // delete tests rely on. Members 3 and 9 have no link.
        fake->addResource({{"id", 11}, {"name", "設計師 A"}, {"type", "staff"}, {"staff_member_id", 7}});
        fake->addStaff({{"id", 3}, {"line_user_id", "Uming3"}, {"name", "小美"}, {"active", true}});
        fake->addStaff({{"id", 7}, {"line_user_id", "Uming7"}, {"name", "阿明"}, {"resource_id", 11},
                        {"resource_name", "設計師 A"}});
        fake->addStaff({{"id", 9}, {"line_user_id", "Uoff9"}, {"name", "阿凱"}, {"active", false}});
    }
    void cleanup()
    {
        // The controller goes first because it works on the scope that the fixture is about to
        // tear down.
        list.reset();
        endBookingFixture();
    }

    // ---- Loading and the selection

    void loadSelectsTheRequestedOrTheFirstActive_data()
    {
        QTest::addColumn<std::optional<qint64>>("requested");
        QTest::addColumn<std::optional<qint64>>("selected");
        QTest::newRow("none") << std::optional<qint64>() << std::optional<qint64>(3);
        QTest::newRow("listed") << std::optional<qint64>(7) << std::optional<qint64>(7);
        // Nobody has the id 99, so the load falls back to member 3, just as when nothing was
        // requested.
        QTest::newRow("not listed") << std::optional<qint64>(99) << std::optional<qint64>(3);
    }
    void loadSelectsTheRequestedOrTheFirstActive()
    {
        QFETCH(std::optional<qint64>, requested);
        QFETCH(std::optional<qint64>, selected);
        signInToShop();
        openScope();
        list = std::make_unique<StaffListController>(ws.get(), &prompts);
        // The request is set before any member is known; it is the load that checks it against the
        // list.
        list->setSelected(requested);
        // Not awaited yet, so that loading() can be seen as true while the reply is still out.
        auto task = list->load();
        QVERIFY(list->loading());
        await(std::move(task));
        QVERIFY(!list->loading());
        QCOMPARE(list->members()->size(), 3);
        QCOMPARE(list->selected(), selected);
        QCOMPARE(list->selectedMember()->id, *selected);
        // Selecting the member who is already selected clears the selection.
        list->select(*selected);
        QCOMPARE(list->selected(), std::nullopt);
    }

    void failedLoadKeepsTheList()
    {
        openLoaded();
        // Only the second load fails, so there is a list to lose. The message goes to failure()
        // and the three members stay.
        cloud->script(u"GET /v1/staff-members"_s, FakeReply::error(500, u"server_error"_s, u"壞了"_s));
        await(list->load());
        QCOMPARE(list->failure(), std::optional<QString>(u"壞了"_s));
        QCOMPARE(list->members()->size(), 3);
    }

    void withoutTheShopNothingLoads()
    {
        signInToShop();
        // openScope() is not called here. Members then stay unset, which is different from an
        // empty list, and no request is sent.
        list = std::make_unique<StaffListController>(ws.get(), &prompts);
        await(list->load());
        QVERIFY(!list->members());
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), 0);
    }

    // ---- Switches

    void switchShowsAtOnceThenReports()
    {
        openLoaded();
        cloud->script(u"PUT /v1/staff-members/3"_s, FakeReply::ok(Json::object()).heldUntil(u"put"_s));
        // A copy from before the switch; it still says active after the list has changed.
        const StaffMember before = member(3);
        auto task = list->toggle(before, before.copyWith({.active = false}), u"active"_s);
        // The reply is still held, so the list can only have changed ahead of the cloud's answer.
        QVERIFY(!member(3).active);
        QVERIFY(list->savingIds().contains(3));
        // A second switch of a member being saved waits for nothing and sends nothing.
        await(list->toggle(before, before.copyWith({.notifyHandoff = true}), u"notify_handoff"_s));
        cloud->release(u"put"_s);
        await(std::move(task));
        // One PUT for two calls, and its body has only the first switch: notify_handoff was
        // dropped, not queued for later.
        QCOMPARE(cloud->count(u"PUT /v1/staff-members/3"_s), 1);
        QCOMPARE(dumped(*cloud->requestsFor(u"PUT /v1/staff-members/3"_s)[0].json), uR"({"active":false})"_s);
        QVERIFY(list->savingIds().isEmpty());
        QCOMPARE(prompts.told, QStringList{u"已停用 小美"_s});
    }

    void refusedSwitchIsPutBack()
    {
        openLoaded();
        cloud->script(u"PUT /v1/staff-members/3"_s, FakeReply::error(400, u"bad_request"_s, u"無法停用"_s));
        const StaffMember before = member(3);
        await(list->toggle(before, before.copyWith({.active = false}), u"active"_s));
        // The list shows the old value again, and the report puts the cloud's message behind its
        // own prefix.
        QVERIFY(member(3).active);
        QCOMPARE(prompts.told, QStringList{u"儲存失敗：無法停用"_s});
    }

    void switchReports_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("text");
        QTest::newRow("booking on") << "notify_booking" << true << "已開啟 阿明 的預約通知";
        QTest::newRow("booking off") << "notify_booking" << false << "已關閉 阿明 的預約通知";
        QTest::newRow("all on") << "notify_all_bookings" << true << "阿明 會收到全店預約通知";
        QTest::newRow("all off") << "notify_all_bookings" << false << "已關閉 阿明 的全店預約通知";
        QTest::newRow("handoff on") << "notify_handoff" << true << "阿明 會收到轉真人通知";
        QTest::newRow("handoff off") << "notify_handoff" << false << "已關閉 阿明 的轉真人通知";
        QTest::newRow("active on") << "active" << true << "已將 阿明 設為在職";
        QTest::newRow("active off") << "active" << false << "已停用 阿明";
    }
    void switchReports()
    {
        QFETCH(QString, key);
        QFETCH(bool, on);
        QFETCH(QString, text);
        QCOMPARE(staffSwitchReport(key, on, u"阿明"_s), text);
        // The key that picks the report also picks the field to read, so with every switch set to
        // the row's value staffSwitchValue must return it.
        StaffMember m;
        m.active = on;
        m.notifyBooking = on;
        m.notifyAllBookings = on;
        m.notifyHandoff = on;
        QCOMPARE(staffSwitchValue(m, key), on);
    }

    // ---- Edit and delete

    void editReloadsOnlyForARenamedLinkedMember_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        // The number of times the list is expected to be fetched again after the edit: once for a
        // linked member with a new name, otherwise not at all.
        QTest::addColumn<int>("lists");
        QTest::newRow("linked, same name") << qint64(7) << "阿明" << 0;
        QTest::newRow("linked, renamed") << qint64(7) << "明哥" << 1;
        QTest::newRow("unlinked, renamed") << qint64(3) << "美美" << 0;
    }
    void editReloadsOnlyForARenamedLinkedMember()
    {
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(int, lists);
        openLoaded();
        // Stands for the member the edit form hands back. The list takes it over directly: in the
        // unlinked row the new name shows with no fetch.
        prompts.edited = member(id).copyWith({.name = name});
        await(list->edit(member(id)));
        QCOMPARE(member(id).name, name);
        QCOMPARE(prompts.told, QStringList{u"已儲存「"_s + name + u"」"_s});
        // The reload can outlast the task of edit(), so the count is read only after loading has
        // ended.
        QVERIFY(waitUntil([&] { return !list->loading(); }));
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), lists);
    }

    void deleteAsksThenRemovesAndReports()
    {
        openLoaded();
        // The member to be deleted is selected first, to show that the selection is cleared and
        // doesn't move to a neighbour.
        list->setSelected(7);
        await(list->remove(member(7)));
        QCOMPARE(prompts.asked, QStringList{u"delete 阿明"_s});
        QCOMPARE(cloud->count(u"DELETE /v1/staff-members/7"_s), 1);
        QCOMPARE(list->members()->size(), 2);
        QCOMPARE(list->selected(), std::nullopt);
        // The second half of the report, about the resource, comes from the link that member 7
        // has.
        QCOMPARE(prompts.told, QStringList{u"已刪除「阿明」，人員「設計師 A」已解除連結"_s});
    }

    void declinedOrRefusedDeleteKeepsTheMember()
    {
        openLoaded();
        // A declined question sends no DELETE and reports nothing, which is why the final
        // comparison finds only the refused delete's line.
        prompts.yes = false;
        await(list->remove(member(3)));
        QCOMPARE(cloud->count(u"DELETE /v1/staff-members/3"_s), 0);
        prompts.yes = true;
        cloud->script(u"DELETE /v1/staff-members/3"_s, FakeReply::error(404, u"not_found"_s, u"找不到這位員工"_s));
        await(list->remove(member(3)));
        // Even a 404 leaves the member in the list; it goes only when the delete succeeds.
        QCOMPARE(list->members()->size(), 3);
        QVERIFY(list->savingIds().isEmpty());
        QCOMPARE(prompts.told, QStringList{u"刪除失敗：找不到這位員工"_s});
    }

    void answerAfterTheControllerEndedIsDropped()
    {
        openLoaded();
        AnswerGate gate;
        // Points at a local of this slot, which is fine only because init() replaces prompts
        // before the next one.
        prompts.gate = &gate;
        auto task = list->remove(member(3));
        // Proves that the task now waits at the question, so the reset below lands between asking
        // and answering.
        QCOMPARE(prompts.asked.size(), 1);
        list.reset();
        // The answer that comes through is yes, so the missing DELETE is due to the controller
        // being gone, not to a refusal.
        gate.open();
        await(std::move(task));
        QCOMPARE(cloud->count(u"DELETE /v1/staff-members/3"_s), 0);
        QVERIFY(prompts.told.isEmpty());
    }

    void replyAfterTheControllerEndedIsDropped()
    {
        openLoaded();
        cloud->script(u"PUT /v1/staff-members/3"_s, FakeReply::ok(Json::object()).heldUntil(u"put"_s));
        const StaffMember before = member(3);
        auto task = list->toggle(before, before.copyWith({.notifyBooking = false}), u"notify_booking"_s);
        // The PUT must be out before the controller ends; the cloud then accepts a switch that
        // nobody is left to report.
        QVERIFY(waitUntil([&] { return cloud->count(u"PUT /v1/staff-members/3"_s) == 1; }));
        list.reset();
        cloud->release(u"put"_s);
        await(std::move(task));
        // prompts outlives the controller, so a report sent by mistake would be found here.
        QVERIFY(prompts.told.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStaffListController)
#include "tst_staff_list_controller.moc"

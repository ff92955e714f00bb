// The saves of the two staff forms without a window: the edit's update with its failure kept, and
// the create with the optional resource step, against the fake cloud's staff and booking routes.
#include "booking_fixture.h"
#include "models/staff/staff_editor_controller.h"
#include "test_json.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Each slot builds its own controller and judges it by three things: how often its signal fired,
// the saving and error state it keeps, and the requests the fake cloud recorded.
class TestStaffEditorController : public QObject, BookingFixture {
    Q_OBJECT

    StaffMember mei;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        fake->addService({{"id", 1}, {"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", Json::array()}});
        fake->addStaff({{"id", 50}, {"line_user_id", "Umei"}, {"name", "小美"}});
        signInToShop();
        mei = StaffMember::fromJson(fake->staff()[0]);
        // Clears last, after signing in, so that a test can expect no requests at all or compare
        // the full list of writes.
        cloud->clearRequests();
    }
    void cleanup() { endBookingFixture(); }

    // ---- Edit

    void editSavesWhatChangedAndAnswersTheMember()
    {
        StaffEditController editor(api.get(), mei);
        QSignalSpy saved(&editor, &StaffEditController::saved);
        // The task is kept rather than awaited at once, because saving() can only be seen as true
        // while the PUT is still out.
        auto task = editor.save(mei.copyWith({.name = u"美美"_s}));
        QVERIFY(editor.saving());
        await(std::move(task));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].value<StaffMember>().name, u"美美"_s);
        // The body holds just the field that differs from the member the editor was built with.
        QCOMPARE(dumped(*cloud->requestsFor(u"PUT /v1/staff-members/50"_s)[0].json), uR"({"name":"美美"})"_s);
    }

    void unchangedEditSendsNothing()
    {
        StaffEditController editor(api.get(), mei);
        QSignalSpy saved(&editor, &StaffEditController::saved);
        // Saving the same member counts as a success: saved fires, yet no request goes out.
        await(editor.save(mei));
        QCOMPARE(saved.size(), 1);
        QVERIFY(cloud->requests().isEmpty());
    }

    void refusedEditKeepsTheFailure()
    {
        StaffEditController editor(api.get(), mei);
        QSignalSpy saved(&editor, &StaffEditController::saved);
        // For a 400 the cloud's own message reaches error() word for word, unlike the 403 in
        // failedCreateKeepsTheFailure.
        cloud->script(u"PUT /v1/staff-members/50"_s, FakeReply::error(400, u"bad_request"_s, u"名稱重複"_s));
        await(editor.save(mei.copyWith({.name = u"阿明"_s})));
        QCOMPARE(saved.size(), 0);
        QVERIFY(!editor.saving());
        QCOMPARE(editor.error(), std::optional<QString>(u"名稱重複"_s));
        // The next save starts without it.
        cloud->script(u"PUT /v1/staff-members/50"_s, FakeReply::ok(Json::object()).heldUntil(u"put"_s));
        // The held reply keeps this second save running, so the empty error below is seen before
        // any answer. It shows that starting a save clears the old failure, not that succeeding
        // does.
        auto again = editor.save(mei.copyWith({.name = u"阿明"_s}));
        QCOMPARE(editor.error(), std::nullopt);
        cloud->release(u"put"_s);
        await(std::move(again));
        // One signal in total: the refused save added none, and the second counts as saved even
        // though its reply is an empty object.
        QCOMPARE(saved.size(), 1);
    }

    void editReplyAfterTheFormEndedIsDropped()
    {
        auto editor = std::make_unique<StaffEditController>(api.get(), mei);
        // The spy is an object of its own and can still be read after the editor it watched is
        // destroyed.
        QSignalSpy saved(editor.get(), &StaffEditController::saved);
        cloud->script(u"PUT /v1/staff-members/50"_s, FakeReply::ok(Json::object()).heldUntil(u"put"_s));
        auto task = editor->save(mei.copyWith({.note = u"週末班"_s}));
        // The editor may go only once the PUT has reached the cloud; otherwise there would be no
        // late reply to drop.
        QVERIFY(waitUntil([&] { return cloud->count(u"PUT /v1/staff-members/50"_s) == 1; }));
        editor.reset();
        cloud->release(u"put"_s);
        // The coroutine must still run to its end without the editor, and without sending the
        // signal.
        await(std::move(task));
        QCOMPARE(saved.size(), 0);
    }

    // ---- Create

    void createWithOrWithoutTheResource_data()
    {
        QTest::addColumn<bool>("withResource");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("member only") << false << QStringList{u"POST /v1/staff-members"_s};
        // The order is forced by the ids: the resource carries the new member's id, and the
        // service lists the new resource's id.
        QTest::newRow("with resource") << true
                                       << QStringList{u"POST /v1/staff-members"_s, u"POST /v1/resources"_s,
                                                      u"PUT /v1/services/1"_s};
    }
    void createWithOrWithoutTheResource()
    {
        QFETCH(bool, withResource);
        QFETCH(QStringList, writes);
        // No member in the fixture has this LINE id, so the cloud creates a new one.
        StaffCreateController creator(api.get(), data.get(), u"Uzhe"_s);
        QSignalSpy created(&creator, &StaffCreateController::created);
        // The spaces around the name are trimmed before it is sent. Service 1 is passed in both
        // rows, so the member-only row also shows that chosen services are ignored without the
        // resource.
        await(creator.submit(u" 阿哲 "_s, true, false, true, withResource, {1}));
        QCOMPARE(created.size(), 1);
        const auto result = created[0][0].value<StaffCreateResult>();
        QCOMPARE(result.member.name, u"阿哲"_s);
        // The optional is turned into a bool because QCOMPARE wants the same type on both sides.
        QCOMPARE(bool(result.resource), withResource);
        QStringList sent;
        for (const RecordedRequest &r : cloud->requests())
            if (r.method != "GET")
                sent << QString::fromLatin1(r.method) + u' ' + r.path;
        QCOMPARE(sent, writes);
        const Json body = *cloud->requestsFor(u"POST /v1/staff-members"_s)[0].json;
        QCOMPARE(dumped(body["line_user_id"]), u"\"Uzhe\"");
        QCOMPARE(dumped(body["notify_handoff"]), u"true");
    }

    void alreadyStaffComesBackWithoutAResource()
    {
        // This LINE id belongs to member 50 from init(), so the cloud has nobody to create.
        StaffCreateController creator(api.get(), data.get(), u"Umei"_s);
        QSignalSpy created(&creator, &StaffCreateController::created);
        // The resource is asked for here, but a member who already existed ends the step before it
        // starts.
        await(creator.submit(u"小美"_s, true, false, false, true, {1}));
        QCOMPARE(created.size(), 1);
        const auto result = created[0][0].value<StaffCreateResult>();
        QVERIFY(result.existed);
        QVERIFY(!result.resource);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 0);
    }

    void failedCreateKeepsTheFailure()
    {
        StaffCreateController creator(api.get(), data.get(), u"Uzhe"_s);
        QSignalSpy created(&creator, &StaffCreateController::created);
        cloud->script(u"POST /v1/staff-members"_s, FakeReply::error(403, u"forbidden"_s, u"x"_s));
        // The resource and a service are asked for as well, so the missing resource POST shows
        // that the failed member create stops everything after it.
        await(creator.submit(u"阿哲"_s, true, false, false, true, {1}));
        QCOMPARE(created.size(), 0);
        QVERIFY(!creator.saving());
        QCOMPARE(creator.error(), std::optional<QString>(u"你的帳號沒有這個權限"_s));
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 0);
    }

    void servicesAreAskedForOnce()
    {
        StaffCreateController creator(api.get(), data.get(), u"Uzhe"_s);
        // Both calls are made before the event loop can deliver a reply, so the second must notice
        // a load that is still under way, not just one that has finished.
        creator.requestServices();
        creator.requestServices();
        QVERIFY(creator.servicesRequested());
        // The load runs in the background with no task to await, so the test waits on the
        // catalogue itself.
        QVERIFY(waitUntil([&] { return data->loaded(); }));
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 1);
    }
};

// The controllers need an event loop for their replies but no window, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestStaffEditorController)
#include "tst_staff_editor_controller.moc"

/*
 * Drives the staff client over HTTP against a fake booking back end and checks both sides: what
 * the client returns or throws, and which requests reached the server. Replies come from the
 * fake's own staff routes unless a test scripts one for a given method and path, which is how odd,
 * failed and lost answers are produced. Creating a member may fall back on the listing to find the
 * person, so several tests count list requests as well. The last test restarts the fixture at
 * different cloud versions to check the gate in front of the staff feature.
 */
#include "booking_fixture.h"
#include "models/staff/staff_api.h"
#include "core/api_exception.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Method and path together form the key under which the fake scripts replies and counts requests,
// so these must match the client's requests exactly.
const QString kList = u"GET /v1/staff-members"_s;
const QString kCreate = u"POST /v1/staff-members"_s;

QString failureText(std::exception_ptr e) { return staffErrorText(e); }

} // namespace

// The staff client against the booking back end's staff routes over HTTP.
class TestStaffApi : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<StaffApi> staffApi;

    // The id 41 appears literally in the PUT and DELETE paths below, and resource 11 is the one
    // the removal test links back to this member.
    qint64 addJer()
    {
        return fake->addStaff({{"id", 41}, {"line_user_id", "Ujer"}, {"line_name", "Jer"}, {"name", "阿哲"},
                               {"resource_id", 11}, {"resource_name", "阿哲"}});
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        signInToShop();
        // The client is built on the raw `api` pointer, so it comes after the sign-in and is
        // released in `cleanup` before the fixture ends.
        staffApi = std::make_unique<StaffApi>(api.get());
    }

    void cleanup()
    {
        staffApi.reset();
        endBookingFixture();
    }

    // ---- Listing ----------------------------------------------------------------------------------

    void listReadsTheItemsSorted()
    {
        // Added as 1, 5, 2 and expected as 2, 5, 1: the inactive member goes last despite having
        // the lowest id and being added first.
        fake->addStaff({{"id", 1}, {"name", "阿凱"}, {"active", false}});
        fake->addStaff({{"id", 5}, {"name", "小雯"}});
        fake->addStaff({{"id", 2}, {"name", "阿哲"}});
        const QList<StaffMember> members = await(staffApi->list());
        QCOMPARE(members.size(), 3);
        QCOMPARE(members[0].id, 2);
        QCOMPARE(members[1].id, 5);
        QCOMPARE(members[2].id, 1);
    }

    void listOfOddReplies()
    {
        // A reply without items is an empty list, and an entry that isn't an object is skipped. A
        // member with just an id gets defaults, with `active` and `notify_booking` true and the
        // other switches false. Items of the wrong type fail the call instead of passing for an
        // empty list.
        cloud->script(kList, FakeReply::ok());
        QVERIFY(await(staffApi->list()).isEmpty());

        cloud->script(kList, FakeReply::json(parse(R"({"ok":true,"items":[1,{"id":3}]})")));
        const QList<StaffMember> one = await(staffApi->list());
        QCOMPARE(one.size(), 1);
        QCOMPARE(dumped(one[0].toJson()),
                 uR"({"id":3,"line_user_id":"","line_name":"","name":"","picture_url":"","note":"","active":true,"notify_booking":true,)"
                 uR"("notify_all_bookings":false,"notify_handoff":false,"resource_id":null,"resource_name":"","created_at":null,"updated_at":null})");

        cloud->script(kList, FakeReply::json(parse(R"({"ok":true,"items":"x"})")));
        QVERIFY(awaitFailure(staffApi->list()));
    }

    // ---- Creating ---------------------------------------------------------------------------------

    void createSendsTheTrimmedNameAndNoNote()
    {
        // The three switches are booking, all bookings and handoff, in that order, as the body
        // below shows. The member is taken from the reply, so no list request follows.
        const StaffCreated made = await(staffApi->create(u"Umei"_s, u" 小美 "_s, true, false, true));
        QVERIFY(!made.existed);
        QVERIFY(made.member.id > 0);
        QCOMPARE(made.member.name, u"小美");
        QVERIFY(made.member.notifyHandoff);
        const QList<RecordedRequest> posts = cloud->requestsFor(kCreate);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(dumped(*posts[0].json),
                 uR"({"line_user_id":"Umei","name":"小美","notify_booking":true,"notify_all_bookings":false,"notify_handoff":true})");
        QCOMPARE(cloud->count(kList), 0);
    }

    void createWithoutAMemberInTheReplyLooksItUp()
    {
        // Without a member in the reply the client lists the staff once and finds the new one
        // there.
        fake->staffItemInReply = false;
        const StaffCreated made = await(staffApi->create(u"Umei"_s, u"小美"_s, true, false, false));
        QVERIFY(!made.existed);
        QCOMPARE(made.member.lineUserId, u"Umei");
        QCOMPARE(made.member.name, u"小美");
        QCOMPARE(cloud->count(kList), 1);

        // Neither in the reply nor on the list.
        cloud->script(kCreate, FakeReply::ok());
        // The scripted reply stood in for the create route, so Unew was not stored and the lookup
        // finds nobody. That must end in an error, not in an empty member.
        const auto lost = awaitFailure(staffApi->create(u"Unew"_s, u"小新"_s, true, false, false));
        QCOMPARE(failureText(lost), u"雲端客服沒有回傳員工資料，請重新整理後再試");
    }

    void createReadsAStaffMemberReply()
    {
        // A null `item` does not end the search: the member is read from `staff_member`, which
        // saves the list request.
        cloud->script(kCreate, FakeReply::json(parse(R"({"ok":true,"item":null,"staff_member":{"id":9,"line_user_id":"Ux"}})")));
        const StaffCreated made = await(staffApi->create(u"Ux"_s, u"x"_s, true, false, false));
        QCOMPARE(made.member.id, 9);
        QCOMPARE(cloud->count(kList), 0);
    }

    void createOfSomeoneAlreadyStaffFindsHim()
    {
        addJer();
        // The LINE id is already taken, so the stored member is returned with `existed` set. The
        // name passed in is dropped: he stays 阿哲, not 哲, and no second record appears.
        const StaffCreated found = await(staffApi->create(u"Ujer"_s, u"哲"_s, true, false, false));
        QVERIFY(found.existed);
        QCOMPARE(found.member.id, 41);
        QCOMPARE(found.member.name, u"阿哲");
        QCOMPARE(fake->staff().size(), 1u);
    }

    void alreadyStaffNotFoundRaisesTheFirstError()
    {
        // The server claims the person is staff but the list doesn't have him. After one lookup
        // the create's own error is raised, with its code and message intact.
        cloud->script(kCreate, FakeReply::error(409, u"already_staff"_s, u"他已經是員工"_s));
        const auto missing = awaitFailure(staffApi->create(u"Ughost"_s, u"阿飄"_s, true, false, false));
        QVERIFY(failureIs<ApiException>(missing, [](const ApiException &e) {
            QCOMPARE(e.code, u"already_staff");
            QCOMPARE(e.message, u"他已經是員工");
        }));
        QCOMPARE(cloud->count(kList), 1);

        // The listing's own failure stands in its place.
        cloud->script(kCreate, FakeReply::error(409, u"already_staff"_s));
        cloud->script(kList, FakeReply::error(403, u"forbidden"_s));
        const auto refused = awaitFailure(staffApi->create(u"Ughost"_s, u"阿飄"_s, true, false, false));
        QVERIFY(failureIs<ApiException>(refused, [](const ApiException &e) { QCOMPARE(e.code, u"forbidden"); }));
    }

    void otherCreateFailuresReachTheCaller()
    {
        // Contacts are limited to Ujer, so Ustranger is refused. Unlike `already_staff`, this
        // error starts no lookup.
        fake->knownContacts = {u"Ujer"_s};
        const auto stranger = awaitFailure(staffApi->create(u"Ustranger"_s, u"路人"_s, true, false, false));
        QCOMPARE(failureText(stranger), u"這個 LINE 帳號還沒有傳過訊息給官方帳號，請對方先傳任一訊息。");
        QCOMPARE(cloud->count(kList), 0);

        fake->staffReadOnly = true;
        const auto refused = awaitFailure(staffApi->create(u"Ujer"_s, u"阿哲"_s, true, false, false));
        QCOMPARE(failureText(refused), u"你的帳號沒有這個權限");

        // With the answer lost there is no server error to read, so callers have to handle a
        // NetworkException besides ApiException.
        cloud->script(kCreate, FakeReply::answerLost());
        QVERIFY(failureIs<NetworkException>(awaitFailure(staffApi->create(u"Ujer"_s, u"阿哲"_s, true, false, false))));
    }

    // ---- Changing and deleting --------------------------------------------------------------------

    void updateSendsOnlyWhatChanged()
    {
        addJer();
        const StaffMember before = await(staffApi->list()).first();
        // `before` had to be listed first; clearing the record leaves just the requests made by
        // the updates.
        cloud->clearRequests();

        // The name is trimmed before it is compared, so " 阿哲 " equals the stored one. With nothing
        // changed no PUT is sent and the member comes back as it was.
        const StaffMember same = await(staffApi->update(before, before.copyWith({.name = u" 阿哲 "_s})));
        QVERIFY(same == before);
        QCOMPARE(cloud->count(u"PUT /v1/staff-members/41"_s), 0);

        const StaffMember saved = await(staffApi->update(before, before.copyWith({.notifyHandoff = true})));
        const QList<RecordedRequest> puts = cloud->requestsFor(u"PUT /v1/staff-members/41"_s);
        QCOMPARE(puts.size(), 1);
        QCOMPARE(dumped(*puts[0].json), uR"({"notify_handoff":true})");
        QVERIFY(saved.notifyHandoff);
        // The member was added without an update time, so a value here shows that the result was
        // read from the server's reply.
        QVERIFY(saved.updatedAt.has_value());
    }

    void updateReadsTheReplyOrKeepsTheEdit()
    {
        addJer();
        const StaffMember before = await(staffApi->list()).first();
        const StaffMember after = before.copyWith({.note = u"週末班"_s});

        // A reply without a member returns the edit as passed in. When the reply has one, it wins
        // over the edit: the note becomes the server's.
        cloud->script(u"PUT /v1/staff-members/41"_s, FakeReply::ok());
        QVERIFY(await(staffApi->update(before, after)) == after);

        cloud->script(u"PUT /v1/staff-members/41"_s, FakeReply::json(parse(R"({"ok":true,"staff_member":{"id":41,"note":"伺服器"}})")));
        QCOMPARE(await(staffApi->update(before, after)).note, u"伺服器");

        StaffMember gone = before;
        gone.id = 99;
        const auto missing = awaitFailure(staffApi->update(gone, gone.copyWith({.active = false})));
        QCOMPARE(failureText(missing), u"找不到");
    }

    void removeDeletesAndUnlinksTheResource()
    {
        addJer();
        // The link is set up from both sides, member 41 to resource 11 and back. After the
        // deletion the resource remains with its `staff_member_id` null.
        fake->addResource({{"id", 11}, {"name", "阿哲"}, {"type", "staff"}, {"staff_member_id", 41}});
        await(staffApi->remove(41));
        QCOMPARE(cloud->count(u"DELETE /v1/staff-members/41"_s), 1);
        QVERIFY(await(staffApi->list()).isEmpty());
        QVERIFY(fake->resources()[0]["staff_member_id"].is_null());

        // This 404 is scripted with a code and no message, so the sentence shown comes from
        // `staffErrorText`.
        cloud->script(u"DELETE /v1/staff-members/7"_s, FakeReply::error(404, u"not_found"_s));
        QCOMPARE(failureText(awaitFailure(staffApi->remove(7))), u"找不到這位員工，可能已被刪除。");
    }

    // ---- The version gate ---------------------------------------------------------------------------

    void versionGate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown") << "" << false << "舊版";
        // Versions have to be compared number by number: as text, 0.9.12 would sort above 0.10.0
        // and pass the gate.
        QTest::newRow("0.9.12") << "0.9.12" << false << "0.9.12";
        QTest::newRow("0.10.0") << "0.10.0" << true << "0.10.0";
        QTest::newRow("0.11.3") << "0.11.3" << true << "0.11.3";
    }
    void versionGate()
    {
        QFETCH(QString, version);
        QFETCH(bool, supported);
        QFETCH(QString, shown);
        // `init` has already signed in to a shop at the fixture's own version, so everything is
        // taken down and started again with the row's version.
        cleanup();
        QVERIFY(startBookingCloud());
        Json record = shopWorkspaceAt(version);
        if (version.isEmpty()) {
            // The version can come from the workspace record or from the cloud status; both are
            // removed to make it unknown, which the text shows as 舊版.
            record.erase("worker_version");
            cloud->status.erase("version");
        }
        signInToShop(record);
        await(ws->refreshCloud());
        QCOMPARE(staffSupported(*ws), supported);
        // The body is checked for supported versions too: it just states the version and does not
        // depend on the gate.
        QCOMPARE(staffUpgradeBody(*ws),
                 u"「員工名單」需要雲端客服 0.10.0 以上（目前 "_s + shown + u"）。請在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"_s);
        // The `cleanup` call above released the client, so it is rebuilt on the new `api` to leave
        // the fixture as `init` would.
        staffApi = std::make_unique<StaffApi>(api.get());
    }
};

QTEST_GUILESS_MAIN(TestStaffApi)
#include "tst_staff_api.moc"

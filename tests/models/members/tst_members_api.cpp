// The workspace members' records and rules, and the five member actions against the fake account
// server over HTTP on 127.0.0.1.
#include "core/api_exception.h"
#include "core/record_readers.h"
#include "models/members/members_api.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Feeds small JSON texts to the member readers and display rules, then runs the member calls
// against a fake server on the same machine. The reader and rule tests need no server and go
// through parsed, mostly by way of memberOf. The wire tests begin with openShop, which starts the
// server, signs in and builds the client; they then compare what the client returned with the
// request the server recorded or the state it holds. Tests set up replies by changing the server's
// state or by scripting one for a route. Whatever a test opened is taken down in cleanup, so no
// test relies on an earlier one.
Json parsed(const QByteArray &text)
{
    // Bad JSON aborts the whole run, so a typo in test data can't pass for a reader's own error.
    const auto v = parseJson(text);
    if (!v)
        qFatal("bad test JSON: %s", text.constData());
    return *v;
}

Member memberOf(const QByteArray &text) { return Member::fromJson(parsed(text)); }

using Ids = QList<qint64>;

} // namespace

// QObject has to be the first base for moc. The fixture is inherited privately, which still gives
// the tests its ws, auth and server.
class TestMembersApi : public QObject, WorkspaceFixture {
    Q_OBJECT

    // The owner of "ws-1" signed in, with the client over the controller.
    std::unique_ptr<MembersApi> members;
    // The order matters: the server must run before the sign-in, and the client is built on the
    // workspace the sign-in leaves in ws. The request log is cleared last, so that later checks
    // see only the member calls.
    void openShop()
    {
        QVERIFY(startCloud());
        signInTo(shopWorkspace());
        members = std::make_unique<MembersApi>(ws.get());
        server->clearRequests();
    }
    // Returns a reference into the server's own state, so an assignment through it changes what
    // the next request is answered with.
    FakeWorkspaceMembers &shopMembers() { return server->members[u"ws-1"_s]; }
    // Needs at least one recorded request on the route, and one with a JSON body. The members GET
    // carries none, so this is for the posting actions.
    Json lastBody(const QString &route) { return *server->requestsFor(route).last().json; }

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also after a failed check.
    // It therefore also runs for tests that never called openShop, when members is still null.
    void cleanup()
    {
        // The client holds a plain pointer to the workspace, so it goes first.
        members.reset();
        endWorkspace();
    }

    // ---- Readers

    void ids_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::newRow("text 12") << R"({"id":"12"})"_ba << qint64(12);
        // The fraction is cut off, not rounded: 7.9 gives 7, not 8.
        QTest::newRow("7.9") << R"({"id":7.9})"_ba << qint64(7);
        QTest::newRow("missing") << "{}"_ba << qint64(0);
        // Unreadable text gives the same 0 as a missing id, so 0 means there is no usable id.
        QTest::newRow("text x") << R"({"id":"x"})"_ba << qint64(0);
        // 1e300 is far above the qint64 limit of about 9.2e18, where a bare cast would be
        // undefined. The reader has to check the range first.
        QTest::newRow("huge") << R"({"id":1e300})"_ba << qint64(0);
    }
    void ids()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, id);
        QCOMPARE(memberOf(json).id, id);
    }

    void resourceIds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Ids>("ids");
        // Text is split at commas and each part trimmed. The "x" is dropped rather than read as 0,
        // which leaves 3 and 5.
        QTest::newRow("text") << R"({"resource_ids":"3, 5, x"})"_ba << Ids{3, 5};
        QTest::newRow("mixed list") << R"({"resource_ids":[2,"4",null]})"_ba << Ids{2, 4};
        // A value that is neither text nor a list counts as no ids and doesn't throw.
        QTest::newRow("true") << R"({"resource_ids":true})"_ba << Ids{};
        QTest::newRow("missing") << "{}"_ba << Ids{};
    }
    void resourceIds()
    {
        QFETCH(QByteArray, json);
        QFETCH(Ids, ids);
        QCOMPARE(memberOf(json).resourceIds, ids);
    }

    void flagsStatusAndRole()
    {
        // An empty object shows every default at once. Note that canManage starts as true while
        // the other two flags start as false.
        const Member plain = memberOf("{}");
        QVERIFY(plain.canManage);
        QVERIFY(!plain.inviteExpired);
        QVERIFY(!plain.joined);
        QCOMPARE(plain.status, u"active"_s);
        QCOMPARE(plain.role, u"owner"_s);
        QVERIFY(!plain.inviteExpiresAt);
        QVERIFY(!memberOf(R"({"can_manage":false})").canManage);
        // Flags take only a real JSON boolean; the text "true" leaves the default.
        QVERIFY(!memberOf(R"({"invite_expired":"true"})").inviteExpired);
        QVERIFY(memberOf(R"({"invite_expired":true,"joined":true})").joined);
        // Roles are trimmed and lower-cased, so later comparisons can use the plain lower-case
        // words.
        QCOMPARE(memberOf(R"({"role":" MANAGER "})").role, u"manager"_s);
        // An unknown role stays what it is and is never taken for the owner.
        QCOMPARE(memberOf(R"({"role":"auditor"})").role, u"auditor"_s);
        QCOMPARE(memberOf(R"({"status":null})").status, u"active"_s);
        QCOMPARE(memberOf(R"({"status":"paused"})").status, u"paused"_s);
        // Times must be JSON numbers, in seconds since 1970. The same digits as text give no time,
        // although ids do accept text.
        const Member timed = memberOf(R"({"invite_expires_at":1700000000,"last_login_at":"1700000000"})");
        QCOMPARE(timed.inviteExpiresAt->toSecsSinceEpoch(), 1700000000);
        QVERIFY(!timed.lastLoginAt);
    }

    // The first usable name wins: name, then user_name, then email. The first two are trimmed and
    // skipped when blank, but the email is returned untouched, so its leading blank stays in the
    // last case.
    void displayName()
    {
        QCOMPARE(memberOf(R"({"name":"  小雯 ","user_name":"Wen","email":"w@x.tw"})").displayName(), u"小雯"_s);
        QCOMPARE(memberOf(R"({"name":"  ","user_name":" Wen ","email":"w@x.tw"})").displayName(), u"Wen"_s);
        QCOMPARE(memberOf(R"({"name":"","user_name":null,"email":" w@x.tw"})").displayName(), u" w@x.tw"_s);
    }

    // Ids and flags fall back to defaults, but a text field or a container of the wrong type
    // throws. One member with a numeric email is enough to fail the whole list.
    void textOfAnotherTypeFailsTheList()
    {
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, MemberList::fromJson(parsed(R"({"members":[{"email":5}]})")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, MemberList::fromJson(parsed(R"({"members":{}})")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, MemberList::fromJson(parsed(R"({"assignable_roles":"staff"})")));
    }

    void memberList()
    {
        // An owner that isn't an object is ignored, and so are entries that aren't objects: of 1,
        // {"id":2} and null one member is left. Without assignable_roles the three standard roles
        // are used.
        const MemberList none = MemberList::fromJson(parsed(R"({"owner":"老闆","members":[1,{"id":2},null]})"));
        QCOMPARE(none.assignableRoles, QStringList({u"manager"_s, u"frontdesk"_s, u"staff"_s}));
        QCOMPARE(none.ownerName, QString());
        QCOMPARE(none.ownerEmail, QString());
        QCOMPARE(none.members.size(), 1);
        // An empty list that was sent stays empty; only a missing one brings in the standard
        // roles.
        QCOMPARE(MemberList::fromJson(parsed(R"({"assignable_roles":[]})")).assignableRoles, QStringList());
        QCOMPARE(MemberList::fromJson(parsed(R"({"assignable_roles":["staff",3]})")).assignableRoles,
                 QStringList({u"staff"_s}));
        const MemberList owned = MemberList::fromJson(parsed(R"({"owner":{"name":"王老闆","email":null}})"));
        QCOMPARE(owned.ownerName, u"王老闆"_s);
        QVERIFY(owned.members.isEmpty());
    }

    void inviteResult()
    {
        // A reply that says nothing about mail counts as sent.
        QVERIFY(InviteResult::fromJson(parsed("{}")).mailSent);
        QVERIFY(!InviteResult::fromJson(parsed("{}")).inviteUrl);
        // An empty link is read as no link, so callers need only test the optional.
        QVERIFY(!InviteResult::fromJson(parsed(R"({"mail_sent":false,"invite_url":""})")).inviteUrl);
        const InviteResult link = InviteResult::fromJson(parsed("{\"mail_sent\":false,\"invite_url\":\"https://a.tw/j/1\"}"));
        QVERIFY(!link.mailSent);
        QCOMPARE(link.inviteUrl, std::optional<QString>(u"https://a.tw/j/1"_s));
    }

    // ---- Rules of the page and the dialog

    void resourceText()
    {
        const QList<MemberResource> loaded{{3, u"設計師 A"_s, true}};
        // Id 3 is among the loaded resources and shows its name; 9 is not and shows as "#9".
        const Member bound = memberOf(R"({"role":"staff","resource_ids":[3,9]})");
        QCOMPARE(memberResourceText(bound, loaded), std::optional<QString>(u"設計師 A、#9"_s));
        // nullopt stands for resources that aren't loaded, so each id shows as its number instead
        // of being lost.
        QCOMPARE(memberResourceText(bound, std::nullopt), std::optional<QString>(u"#3、#9"_s));
        QCOMPARE(memberResourceText(memberOf(R"({"role":"staff"})"), loaded),
                 std::optional<QString>(u"尚未綁定人員／資源"_s));
        // A manager gets no resource text at all, even with ids in the record. That differs from
        // staff without ids, who get the "not bound yet" text.
        QVERIFY(!memberResourceText(memberOf(R"({"role":"manager","resource_ids":[3]})"), loaded));
    }

    void resourcesReply()
    {
        // 3.7 becomes 3, and a missing active flag means active. The null name becomes "#4", and
        // the bare "x" is skipped.
        const QList<MemberResource> read =
            readMemberResources(parsed(R"({"items":[{"id":3.7,"name":"A"},{"id":4,"name":null,"active":false},"x"]})"));
        QCOMPARE(read, (QList<MemberResource>{{3, u"A"_s, true}, {4, u"#4"_s, false}}));
        QVERIFY(readMemberResources(parsed("{}")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, readMemberResources(parsed(R"({"items":[{"id":"3"}]})")));
    }

    void subLineStatusAndMenu()
    {
        const Member expired = memberOf(R"({"email":"a@b.tw","name":"阿明","role":"frontdesk","status":"invited","invite_expired":true})");
        QCOMPARE(memberSubLine(expired), u"a@b.tw · 請重新寄送邀請"_s);
        QCOMPARE(memberStatusLook(expired).label, u"邀請已過期"_s);
        QCOMPARE(memberStatusLook(expired).tone, StatusTone::danger);
        // With no name the email is already the display name, so the line leaves it out. The
        // passed expiry time isn't shown either, only the request to resend.
        const Member expiredTimed = memberOf(
            R"({"email":"a@b.tw","status":"invited","invite_expired":true,"invite_expires_at":1700000000})");
        QCOMPARE(memberSubLine(expiredTimed), u"請重新寄送邀請"_s);
        // Someone still invited gets no login time in the line, even when the record has one.
        QCOMPARE(memberSubLine(memberOf(R"({"email":"a@b.tw","status":"invited","last_login_at":1700000000})")),
                 QString());
        // The lists are compared in order, so this also fixes the order of the menu. An invited
        // member has resend, and the disabled one below has enable in place of disable.
        QCOMPARE(memberActions(expired),
                 (QList<MemberAction>{MemberAction::edit, MemberAction::resend, MemberAction::disable, MemberAction::remove}));
        QCOMPARE(memberActionLabel(expired, MemberAction::remove), u"取消邀請並移除"_s);
        const Member disabled = memberOf(R"({"status":"disabled","joined":true,"role":"staff"})");
        QCOMPARE(memberActions(disabled), (QList<MemberAction>{MemberAction::edit, MemberAction::enable, MemberAction::remove}));
        QCOMPARE(memberActionLabel(disabled, MemberAction::remove), u"移除"_s);
        QCOMPARE(memberStatusLook(disabled).label, u"已停用"_s);
        // A status the program doesn't know looks like an active one, though the record keeps the
        // word. The counts below follow the same rule, with "paused" counted as active.
        QCOMPARE(memberStatusLook(memberOf(R"({"role":"manager","status":"paused"})")).label, u"使用中"_s);
        QVERIFY(memberStatusLook(memberOf(R"({"role":"owner"})")).owner);
        QVERIFY(!memberStatusLook(memberOf(R"({"role":"auditor"})")).owner);

        const MemberCounts counts = countMembers({expired, disabled, memberOf(R"({"status":"paused"})")}); // the owner is not among them
        QCOMPARE(counts.active, 1);
        QCOMPARE(counts.invited, 1);
        QCOMPARE(counts.disabled, 1);
    }

    void emailCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << u"  "_s << u"請輸入電子郵件"_s;
        QTest::newRow("no dot") << u"a@b"_s << u"電子郵件格式不正確"_s;
        QTest::newRow("two @") << u"a@b@c.tw"_s << u"電子郵件格式不正確"_s;
        // The break sits inside the address and fails it; at the end, as in the last row, it is
        // trimmed before the check.
        QTest::newRow("inner break") << u"a@b\n.tw"_s << u"電子郵件格式不正確"_s;
        QTest::newRow("inner blank") << u"a b@c.tw"_s << u"電子郵件格式不正確"_s;
        QTest::newRow("good") << u" Foo@Bar.COM "_s << QString();
        QTest::newRow("trailing break trimmed") << u"a@b.tw\n"_s << QString();
    }
    void emailCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // A good address gives nullopt, which is turned into the empty text the rows expect.
        QCOMPARE(memberEmailError(text).value_or(QString()), error);
    }

    // ---- The wire

    void listIsAGetForTheWorkspace()
    {
        openShop();
        shopMembers().owner = {{"name", "老闆"}, {"email", "owner@shop.tw"}};
        shopMembers().members = Json::array({{{"id", 7}, {"email", "a@b.tw"}, {"role", "staff"}, {"status", "invited"}}});
        // The 3 is there to be dropped by the reader, so two roles come back.
        shopMembers().assignableRoles = Json::array({"frontdesk", "staff", 3});
        const MemberList list = await(members->list());
        QCOMPARE(list.ownerName, u"老闆"_s);
        QCOMPARE(list.members.size(), 1);
        QCOMPARE(list.members[0].id, 7);
        QCOMPARE(list.assignableRoles, QStringList({u"frontdesk"_s, u"staff"_s}));
        const RecordedRequest r = server->requestsFor(u"members"_s).last();
        QCOMPARE(r.method, "GET"_ba);
        QCOMPARE(r.queryValue(u"workspace_id"_s), u"ws-1"_s);
        // The workspace id travels in the query here and there is no body. The posting actions put
        // it in the body instead.
        QVERIFY(!r.json);
    }

    void bodies()
    {
        openShop();
        // The ids 1 and 2 are passed on purpose: for a manager the client sends an empty list. The
        // staff invitation below keeps its 3 and 5. Bodies are compared as text, so the order of
        // the keys counts too.
        const InviteResult sent = await(members->invite(u"new@shop.tw"_s, u"小明"_s, u"manager"_s, {1, 2}));
        QVERIFY(sent.mailSent);
        QCOMPARE(dumpJson(lastBody(u"member_invite"_s)),
                 R"({"email":"new@shop.tw","name":"小明","role":"manager","resource_ids":[],"workspace_id":"ws-1"})"_ba);
        await(members->invite(u"s@shop.tw"_s, QString(), u"staff"_s, {3, 5}));
        QCOMPARE(dumpJson(member(lastBody(u"member_invite"_s), "resource_ids")), "[3,5]"_ba);
        QCOMPARE(server->requestsFor(u"member_invite"_s).last().method, "POST"_ba);

        // The server gives out the id, so it is read back from its state and not assumed.
        const qint64 id = jsonIntegerPart(shopMembers().members[0]["id"]).value();
        // Enabling and disabling share the member_update route and send nothing but the status, so
        // other fields can't be overwritten by accident.
        await(members->setDisabled(id, false));
        QCOMPARE(dumpJson(lastBody(u"member_update"_s)),
                 QByteArray(R"({"id":)" + QByteArray::number(id) + R"(,"status":"active","workspace_id":"ws-1"})"));
        await(members->setDisabled(id, true));
        QCOMPARE(jsonString(lastBody(u"member_update"_s)["status"]), u"disabled"_s);
        // Only the fields that are set go into the body; one left unset is absent, not null.
        MemberUpdate nameOnly;
        nameOnly.name = u"阿明"_s;
        await(members->update(id, nameOnly));
        QCOMPARE(dumpJson(lastBody(u"member_update"_s)),
                 QByteArray(R"({"id":)" + QByteArray::number(id) + R"(,"name":"阿明","workspace_id":"ws-1"})"));
        await(members->update(id, {.name = u"阿明"_s, .role = u"staff"_s, .resourceIds = Ids{4}, .status = u"active"_s}));
        QCOMPARE(dumpJson(lastBody(u"member_update"_s)),
                 QByteArray(R"({"id":)" + QByteArray::number(id)
                            + R"(,"name":"阿明","role":"staff","resource_ids":[4],"status":"active","workspace_id":"ws-1"})"));
        QCOMPARE(dumpJson(shopMembers().members[0]["resource_ids"]), "[4]"_ba);

        await(members->resend(id));
        QCOMPARE(dumpJson(lastBody(u"member_resend"_s)), QByteArray(R"({"id":)" + QByteArray::number(id) + R"(,"workspace_id":"ws-1"})"));
        await(members->remove(id));
        QCOMPARE(dumpJson(lastBody(u"member_remove"_s)), QByteArray(R"({"id":)" + QByteArray::number(id) + R"(,"workspace_id":"ws-1"})"));
        // Two invitations less one removal leave one member, so resending added none. The u suffix
        // matches the unsigned size, as QCOMPARE wants equal types.
        QCOMPARE(shopMembers().members.size(), 1u);
    }

    void invitationWithoutMail()
    {
        openShop();
        // Failing mail doesn't fail the call: the invitation succeeds with mailSent false and a
        // link to pass on by hand.
        server->inviteMailFails = [](const QString &email) { return email.startsWith(u"nomail"_s); };
        const InviteResult link = await(members->invite(u"nomail@shop.tw"_s, QString(), u"frontdesk"_s, {}));
        QVERIFY(!link.mailSent);
        QVERIFY(link.inviteUrl && link.inviteUrl->startsWith(server->inviteUrlBase));
        const qint64 id = jsonIntegerPart(shopMembers().members[0]["id"]).value();
        // The resend finds the same address, so its mail fails as well.
        QVERIFY(!await(members->resend(id)).mailSent);
    }

    void failures()
    {
        openShop();
        shopMembers().forbidden = true;
        QVERIFY(failureIs<ApiException>(awaitFailure(members->list()), [](const ApiException &e) {
            QCOMPARE(e.status, 403);
            QCOMPARE(e.toString(), u"你的帳號沒有這個權限"_s);
        }));
        shopMembers().forbidden = false;
        // Here 404 is a member id, not a status. No member was added to this shop, so no id can
        // match.
        QVERIFY(failureIs<ApiException>(awaitFailure(members->remove(404)), [](const ApiException &e) {
            QCOMPARE(e.code, u"not_found"_s);
            QCOMPARE(e.toString(), u"找不到這位成員"_s);
        }));
        // The reply has no error text of its own, so the general message is used.
        server->script(u"member_update"_s, FakeReply::json({{"ok", false}}, 400));
        QVERIFY(failureIs<ApiException>(awaitFailure(members->setDisabled(1, true)), [](const ApiException &e) {
            QCOMPARE(e.toString(), u"發生錯誤"_s);
        }));
        // A body that isn't JSON counts as a network failure, not as an answer from the API, hence
        // the other exception type.
        server->script(u"members"_s, FakeReply::raw("<html>", 502));
        QVERIFY(failureIs<NetworkException>(awaitFailure(members->list())));
        // Odd replies: the wrong shapes fail the list with the reading error.
        server->script(u"members"_s, FakeReply::ok({{"members", {{{"id", 1}, {"email", 5}}}}}));
        QVERIFY(failureIs<RecordFormatError>(awaitFailure(members->list())));
        server->script(u"members"_s, FakeReply::ok({{"members", "none"}}));
        QVERIFY(failureIs<RecordFormatError>(awaitFailure(members->list())));
    }

    void withoutSessionNothingIsSent()
    {
        openShop();
        await(auth->logout());
        // Clears whatever the logout sent, so the empty log at the end speaks only for the two
        // calls below.
        server->clearRequests();
        QVERIFY(failureIs<ApiException>(awaitFailure(members->invite(u"a@b.tw"_s, {}, u"staff"_s, {})),
                                        [](const ApiException &e) {
                                            // This 401 is made by the client itself, as no request
                                            // went out. Callers can treat it like an expired
                                            // session reported by the server.
                                            QCOMPARE(e.code, u"session"_s);
                                            QCOMPARE(e.message, u"登入已失效，請重新登入"_s);
                                            QCOMPARE(e.status, 401);
                                        }));
        QVERIFY(failureIs<ApiException>(awaitFailure(members->list())));
        QVERIFY(server->requests().isEmpty());
    }
};

// The tests need an event loop for the HTTP calls but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestMembersApi)
#include "tst_members_api.moc"

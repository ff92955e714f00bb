// The demo shops' team members over HTTP: 小島咖啡's members in every state, an invitation whose
// e-mail is not sent, and 晴天瑜珈 where the signed-in manager may give only two roles.
#include "demo_data.h"
#include "models/members/members_api.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The body picks the verb: an empty one makes a GET, anything else a POST. After 10 seconds
// without an answer, or when the answer is not a JSON object, the result is a null value, so a
// failed request shows up in the checks of the caller.
Json send(QNetworkAccessManager &nam, const QUrl &url, const QString &token, const QByteArray &body = {})
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = body.isEmpty() ? nam.get(request) : nam.post(request, body);
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    const Json answer = parseJsonObject(reply->readAll()).value_or(Json());
    reply->deleteLater();
    return answer;
}

} // namespace

class TestDemoMembers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Membership is asked from the accounts service, the resources from the shop's own cloud, so
    // two base addresses and two tokens are in use here.
    void mainShopListsEveryState()
    {
        demo::DemoService service;
        QVERIFY(service.start(0));
        QNetworkAccessManager nam;
        // Opens the session directly, so the test needs no login request before its first call.
        const QString token = service.accounts.openSession(u"demo@tovalia.test"_s);
        const QString base = service.accounts.baseUrl().toString();
        const MemberList list = MemberList::fromJson(send(nam, QUrl(base + u"/?r=members&workspace_id=ws-demo-1"_s), token));
        QCOMPARE(list.ownerEmail, u"demo@tovalia.test"_s);
        // Compared as a list, so the order of the roles counts as well as their names.
        QCOMPARE(list.assignableRoles, QStringList({u"manager"_s, u"frontdesk"_s, u"staff"_s}));
        // Each flag needs one member that meets all of its conditions at once; a manager and some
        // disabled member do not add up to a disabled manager. An expired invitation still counts
        // as invited, so both are asked for.
        bool manager = false, expired = false, bound = false, disabled = false;
        for (const Member &m : list.members) {
            manager = manager || (m.role == u"manager"_s && !m.invited() && !m.disabled());
            expired = expired || (m.role == u"frontdesk"_s && m.invited() && m.inviteExpired);
            // This invited staff member is bound to two resources, 11 and 99. The checks on the
            // resource list below depend on these same two ids.
            bound = bound || (m.role == u"staff"_s && m.invited() && m.resourceIds.contains(11) && m.resourceIds.contains(99));
            disabled = disabled || m.disabled();
        }
        QVERIFY(manager && expired && bound && disabled);

        // 阿哲's resource is in the shop's cloud service; the other bound id is not.
        const Json resources = send(nam, QUrl(service.shop(u"ws-demo-1"_s)->cloud.baseUrl().toString() + u"/v1/resources"_s), u"demo"_s);
        const QList<MemberResource> read = readMemberResources(resources);
        QVERIFY(std::any_of(read.cbegin(), read.cend(), [](const MemberResource &r) { return r.id == 11 && r.name == u"阿哲"_s; }));
        // Id 99 stays bound to the member although the shop has no such resource, so code that
        // shows members must cope with an id it cannot find.
        QVERIFY(std::none_of(read.cbegin(), read.cend(), [](const MemberResource &r) { return r.id == 99; }));

        // The address decides the outcome. This one gets no e-mail, so the answer must carry a
        // link to pass on by hand.
        const InviteResult link = InviteResult::fromJson(send(
            nam, QUrl(base + u"/?r=member_invite"_s), token,
            R"({"email":"nomail.friend@example.com","name":"","role":"frontdesk","resource_ids":[],"workspace_id":"ws-demo-1"})"));
        QVERIFY(!link.mailSent);
        QVERIFY(link.inviteUrl);
        // The opposite case: once the e-mail is sent, no link comes back. The role and the bound
        // resource differ too, but a caller can go by mailSent and inviteUrl alone.
        const InviteResult mailed = InviteResult::fromJson(send(
            nam, QUrl(base + u"/?r=member_invite"_s), token,
            R"({"email":"friend@example.com","name":"","role":"staff","resource_ids":[12],"workspace_id":"ws-demo-1"})"));
        QVERIFY(mailed.mailSent);
        QVERIFY(!mailed.inviteUrl);
    }

    // The roles on offer depend on who asks: the main shop's owner may give three, while the
    // manager signed in here may not make another manager.
    void yogaManagerGivesTwoRoles()
    {
        demo::DemoService service;
        QVERIFY(service.start(0));
        QNetworkAccessManager nam;
        const QString token = service.accounts.openSession(u"shops@tovalia.test"_s);
        const MemberList list = MemberList::fromJson(
            send(nam, QUrl(service.accounts.baseUrl().toString() + u"/?r=members&workspace_id=ws-demo-9"_s), token));
        // An exact comparison, so a "manager" entry slipping into the list would fail the test,
        // not just a missing role.
        QCOMPARE(list.assignableRoles, QStringList({u"frontdesk"_s, u"staff"_s}));
        QCOMPARE(list.ownerName, u"陳老師"_s);
        QVERIFY(!list.members.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDemoMembers)
#include "tst_demo_members.moc"

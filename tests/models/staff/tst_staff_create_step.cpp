/*
 * Checks the rules for making a LINE contact a staff member with a booking resource, then runs
 * addStaffResource against a fake cloud. The rule tests call plain functions on values built in
 * memory and look at what comes back. The step tests await a task and then read the requests the
 * cloud recorded, through writes() when their order matters, and the rows the fake has stored.
 * Before each slot init() gives the fake one staff resource, two services and the member mei, who
 * isn't linked to a resource yet.
 */
#include "booking_fixture.h"
#include "models/staff/staff_create_step.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Leaves every other field at its default, so the colour is all that tells these resources apart.
Resource coloured(const QString &color)
{
    Resource r;
    r.color = color;
    return r;
}

// The id is optional so that a test can also build a service without one.
Service service(std::optional<qint64> id, ResourceMode mode)
{
    Service s;
    s.id = id;
    s.resourceMode = mode;
    return s;
}

} // namespace

// The rules and the resource step of making a LINE contact a staff member.
class TestStaffCreateStep : public QObject, BookingFixture {
    Q_OBJECT

    StaffMember mei;

    // The catalogue writes the step made, in order: "POST /v1/resources", "PUT /v1/services/3" …
    QStringList writes() const
    {
        QStringList out;
        // Reads are left out, so the GETs that load the catalogue can't disturb the exact
        // sequences the tests compare.
        for (const RecordedRequest &r : cloud->requests())
            if (r.method != "GET")
                out.append(QString::fromLatin1(r.method) + u' ' + r.path);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // QVERIFY returns from init() when the cloud doesn't start, and Qt Test then skips the
        // slot.
        QVERIFY(startBookingCloud());
        // The colour and the sort decide what a new resource gets in the step tests: with #06a94d
        // taken and 20 as the highest sort, they expect #2F6FDE and 30.
        fake->addResource({{"id", 11}, {"name", "阿哲"}, {"type", "staff"}, {"color", "#06a94d"}, {"sort", 20}});
        // Service 1 already has resource 11 and service 2 has none, so joining a new one shows
        // both a list that grows and a list that starts.
        fake->addService({{"id", 1}, {"name", "A"}, {"resource_mode", "choose"}, {"resource_ids", {11}}});
        fake->addService({{"id", 2}, {"name", "B"}, {"resource_mode", "auto"}, {"resource_ids", Json::array()}});
        const qint64 id = fake->addStaff({{"id", 50}, {"line_user_id", "Umei"}, {"name", "小美"}});
        signInToShop();
        // Read back from the fake's stored row, so mei holds the member as the cloud knows it. It
        // is the only one added, hence index 0.
        mei = StaffMember::fromJson(fake->staff()[0]);
        QCOMPARE(mei.id, id);
    }

    void cleanup() { endBookingFixture(); }

    // ---- Rules --------------------------------------------------------------------------------

    void defaultNameIsCutToFortyCodePoints()
    {
        QCOMPARE(defaultStaffName(u"  "_s), QString());
        QCOMPARE(defaultStaffName(u" 小美 "_s), u"小美");
        // U+7F8E is a single UTF-16 unit, so here 45 characters are 45 QChars and 40 are kept.
        const QString long45 = QString(45, QChar(0x7F8E));
        QCOMPARE(defaultStaffName(long45), QString(40, QChar(0x7F8E)));
        // Each face is a surrogate pair, so 41 faces are 82 QChars. Counting QChars would keep
        // only 20 faces; counting code points keeps 40 and never splits a pair.
        const QString faces = QString(u"😀"_s).repeated(41);
        QCOMPARE(defaultStaffName(faces), QString(u"😀"_s).repeated(40));
    }

    void bookableServicesTakeAResource()
    {
        // The second service is dropped for its missing id although its mode is choose, and
        // service 3 for its mode none. Services 1 and 4 stay in their order.
        const QList<Service> all{service(1, ResourceMode::choose), service(std::nullopt, ResourceMode::choose),
                                 service(3, ResourceMode::none), service(4, ResourceMode::autoAssign)};
        const QList<Service> bookable = bookableStaffServices(all);
        QCOMPARE(bookable.size(), 2);
        QCOMPARE(bookable[0].id, std::optional<qint64>(1));
        QCOMPARE(bookable[1].id, std::optional<qint64>(4));
    }

    void resourceTakesTheFirstFreeColour()
    {
        // The first two colours of the palette are taken, the first one written in lower case, so
        // the pick must ignore case to arrive at the third.
        const Resource r = staffResourceFor(mei, {coloured(u"#06a94d"_s), coloured(u"#2F6FDE"_s)});
        QCOMPARE(r.color, u"#E8590C");
        QCOMPARE(r.name, u"小美");
        QCOMPARE(r.type, ResourceType::staff);
        QCOMPARE(r.capacity, 1);
        QCOMPARE(r.staffMemberId, std::optional<qint64>(mei.id));
        QVERIFY(r.staffFields && r.active && !r.id);

        // With all ten colours in use the pick starts over at the first instead of leaving the
        // colour empty, the same answer as for no resources at all.
        QList<Resource> full;
        for (const char *c : {"#06A94D", "#2F6FDE", "#E8590C", "#C2255C", "#7048E8", "#0B7285", "#F2A900", "#5C940D",
                              "#868E96", "#A61E4D"})
            full.append(coloured(QString::fromLatin1(c)));
        QCOMPARE(staffResourceFor(mei, full).color, u"#06A94D");
        QCOMPARE(staffResourceFor(mei, {}).color, u"#06A94D");
    }

    void serviceGainsTheResourceOnce()
    {
        Service s = service(1, ResourceMode::choose);
        s.resourceIds = {11};
        // The new id goes to the end, so [11] becomes [11, 12]. A service that already lists the
        // id gives no result, not an unchanged copy.
        QCOMPARE(serviceWithResource(s, 12)->resourceIds, (QList<qint64>{11, 12}));
        QVERIFY(!serviceWithResource(s, 11));
    }

    void resourceStepOnlyForANewUnlinkedMember()
    {
        // The first line meets every condition. Each line after it breaks one: the second
        // argument, the flag beside the member, then the member's missing resource link.
        QVERIFY(staffResourceStepDue({mei, false}, true));
        QVERIFY(!staffResourceStepDue({mei, false}, false));
        QVERIFY(!staffResourceStepDue({mei, true}, true));
        QVERIFY(!staffResourceStepDue({mei.copyWith({.resourceId = 11}), false}, true));
    }

    void deleteQuestionNamesTheLinkedResource()
    {
        const QStringList plain = staffDeleteParagraphs(mei);
        QCOMPARE(plain, (QStringList{u"刪除後「小美」不會再收到任何 LINE 通知，也不能在 LINE 查詢預約與業績。"_s,
                                     u"他的對話與顧客資料不受影響，之後也可以在收件匣重新「設為員工」。"_s}));
        // The link adds one paragraph between the two plain ones. It names the resource, 美美, which
        // can differ from the member's own name, 小美.
        const StaffMember linked = mei.copyWith({.resourceId = 11, .resourceName = u"美美"_s});
        const QStringList three = staffDeleteParagraphs(linked);
        QCOMPARE(three.size(), 3);
        QCOMPARE(three[1], u"連結的預約人員「美美」會保留（名稱與過去的預約都不變），但會解除連結；之後這位人員的預約通知改用人員自己設定的 LINE userId。");
    }

    // ---- The resource step --------------------------------------------------------------------

    void createsTheResourceThenJoinsServicesInOrder()
    {
        QObject owner;
        // Drops the requests made while signing in, so the counts and writes() cover this step
        // alone.
        cloud->clearRequests();
        // The ids are out of order on purpose: the saves follow the order given, not the ids.
        // Service 7 isn't in the catalogue and gets no PUT.
        const auto result = await(addStaffResource(&owner, data.get(), mei, {2, 1, 7}));
        QVERIFY(result);
        QVERIFY(cloud->count(u"GET /v1/services"_s) >= 1); // loaded first
        QVERIFY(result->resource && result->resource->id);
        const qint64 id = *result->resource->id;
        QCOMPARE(writes(), (QStringList{u"POST /v1/resources"_s, u"PUT /v1/services/2"_s, u"PUT /v1/services/1"_s}));

        // dumped() gives JSON text, so these lines check the type too: 30 has to be a number, not
        // the string "30".
        const Json body = *cloud->requestsFor(u"POST /v1/resources"_s)[0].json;
        QCOMPARE(dumped(body["type"]), u"\"staff\"");
        QCOMPARE(dumped(body["capacity"]), u"1");
        QCOMPARE(dumped(body["staff_member_id"]), QString::number(mei.id));
        QCOMPARE(dumped(body["sort"]), u"30");
        QCOMPARE(dumped(body["color"]), u"\"#2F6FDE\"");
        QCOMPARE(dumped((*cloud->requestsFor(u"PUT /v1/services/2"_s)[0].json)["resource_ids"]), u"[%1]"_s.arg(id));
        QCOMPARE(dumped((*cloud->requestsFor(u"PUT /v1/services/1"_s)[0].json)["resource_ids"]), u"[11,%1]"_s.arg(id));

        // The link is on the member in the result; mei, passed in, is still without one.
        QCOMPARE(result->member.resourceId, std::optional<qint64>(id));
        QCOMPARE(result->member.resourceName, u"小美");
        QVERIFY(!result->existed);
        QCOMPARE(result->resourceError, std::nullopt);
        // The cloud links the member to it.
        QCOMPARE(dumped(fake->staff()[0]["resource_id"]), QString::number(id));
    }

    void aFailedServiceSaveKeepsTheMemberWithoutResource()
    {
        await(data->loadMeta());
        QObject owner;
        // The reply's own text, "x", isn't what the user gets: a 403 turns into the fixed message
        // about permission.
        cloud->script(u"PUT /v1/services/1"_s, FakeReply::error(403, u"forbidden"_s, u"x"_s));
        // Service 2 comes first, so it is already saved when service 1 is refused.
        const auto result = await(addStaffResource(&owner, data.get(), mei, {2, 1}));
        QVERIFY(result);
        QCOMPARE(result->resourceError, std::optional<QString>(u"你的帳號沒有這個權限"_s));
        // One failed save takes the resource out of the result and leaves the member unlinked
        // there, even though the cloud has stored both the resource and service 2.
        QVERIFY(!result->resource);
        QVERIFY(result->member == mei);
        QCOMPARE(cloud->count(u"PUT /v1/services/2"_s), 1);
        QCOMPARE(fake->resources().size(), 2u); // what was saved stays
    }

    void nothingComesBackOnceTheOwnerHasGone()
    {
        await(data->loadMeta());
        auto owner = std::make_unique<QObject>();
        // The held reply keeps the step waiting on its POST, which leaves time to destroy the
        // owner in between.
        cloud->script(u"POST /v1/resources"_s, FakeReply::ok({{"resource", {{"id", 99}, {"name", "小美"}}}}).heldUntil(u"saved"_s));
        auto task = addStaffResource(owner.get(), data.get(), mei, {1});
        // Without this wait the owner could go before the POST is sent, and the test would no
        // longer cover a reply that arrives too late.
        QVERIFY(waitUntil([this] { return cloud->count(u"POST /v1/resources"_s) == 1; }));
        owner.reset();
        cloud->release(u"saved"_s);
        // The task still ends, with an empty result, and the services are left alone although the
        // POST itself succeeded.
        QCOMPARE(await(std::move(task)), std::nullopt);
        QCOMPARE(cloud->count(u"PUT /v1/services/1"_s), 0);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestStaffCreateStep)
#include "tst_staff_create_step.moc"

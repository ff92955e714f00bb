/*
 * Fills the fake account server with the team members of two demo workspaces. Each member starts
 * from the same JSON template and then gets the few fields that set it apart, and the finished
 * list is stored under its workspace id. Times are seconds counted back or forward from `now`, so
 * the data looks equally recent on each run.
 */
#include "demo_members.h"

#include "demo_bookings.h"

namespace tovalia::demo {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = 24 * 3600;

// An empty `userName` becomes JSON null, while an empty `name` stays an empty string. "joined"
// follows from the status: it is false for "invited" alone, so a disabled member still counts as
// joined. Both times start as null and are set by the caller where they apply.
Json person(qint64 id, const char *email, const char *name, const char *userName, const char *role, const char *status)
{
    return {{"id", id},
            {"email", email},
            {"name", name},
            {"user_name", userName[0] ? Json(userName) : Json()},
            {"role", role},
            {"status", status},
            {"resource_ids", Json::array()},
            {"invite_expired", false},
            {"joined", std::string(status) != "invited"},
            {"can_manage", true},
            {"invite_expires_at", nullptr},
            {"last_login_at", nullptr}};
}

} // namespace

void seedDemoMembers(test::FakeAccountServer &accounts, qint64 now)
{
    accounts.inviteMailFails = [](const QString &email) { return email.startsWith(u"nomail"_s); };

    test::FakeWorkspaceMembers island;
    island.owner = {{"name", "王小明"}, {"email", "demo@tovalia.test"}};
    Json manager = person(201, "lin@xiaodao.tw", "林店長", "Lin", "manager", "active");
    manager["last_login_at"] = now - 2 * 3600;
    Json desk = person(202, "mei@xiaodao.tw", "", "小美", "frontdesk", "active");
    desk["last_login_at"] = now - 3 * kDay;
    Json expired = person(203, "chen.desk@gmail.com", "陳小姐", "", "frontdesk", "invited");
    // The flag and the time are set separately and have to agree: the invitation ended two days
    // before `now`.
    expired["invite_expired"] = true;
    expired["invite_expires_at"] = now - 2 * kDay;
    Json staff = person(204, "jer@xiaodao.tw", "阿哲", "", "staff", "invited");
    staff["resource_ids"] = Json::array({demo_ids::kStaffA, 99});
    staff["invite_expires_at"] = now + 12 * kDay;
    Json wen = person(205, "wen@xiaodao.tw", "小雯", "Wen", "staff", "active");
    wen["resource_ids"] = Json::array({demo_ids::kStaffB});
    wen["last_login_at"] = now - 26 * 3600;
    Json left = person(206, "kai@xiaodao.tw", "阿凱", "Kai", "staff", "disabled");
    left["last_login_at"] = now - 40 * kDay;
    island.members = Json::array({manager, desk, expired, staff, wen, left});
    accounts.members.insert(u"ws-demo-1"_s, island);

    test::FakeWorkspaceMembers yoga;
    yoga.owner = {{"name", "陳老師"}, {"email", "chen@sunnyyoga.tw"}};
    Json self = person(301, "shops@tovalia.test", "王小明", "王小明", "manager", "active");
    self["can_manage"] = false; // a manager does not change their own role
    self["last_login_at"] = now - 600;
    Json coach = person(302, "coach.an@sunnyyoga.tw", "安安老師", "", "staff", "active");
    Json front = person(303, "desk@sunnyyoga.tw", "", "櫃台 Amy", "frontdesk", "active");
    yoga.members = Json::array({self, coach, front});
    // Only this workspace narrows the roles that may be given; the first one keeps the default of
    // FakeWorkspaceMembers.
    yoga.assignableRoles = Json::array({"frontdesk", "staff"});
    accounts.members.insert(u"ws-demo-9"_s, yoga);
}

} // namespace tovalia::demo

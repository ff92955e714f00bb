// The member actions of the fake account server: the members of each workspace, invitations with
// or without their e-mail, edits, disabling and removal, with the refusals a real server gives.
#include "fake_account_server.h"

namespace tovalia::test {

using namespace Qt::StringLiterals;

namespace {

// Fourteen days, 1,209,600 seconds. Inviting and resending both add it to nowSecs(), so a test
// that replaces the clock moves the expiry as well.
constexpr qint64 kInviteLifetimeSecs = 14 * 24 * 3600;

// Used when a workspace has no array of assignable roles. "owner" is not in it, so by default
// nobody can be invited as, or changed to, an owner.
const QStringList kDefaultAssignable{u"manager"_s, u"frontdesk"_s, u"staff"_s};

// The result points into ms.members, so edits through it change the stored member. Don't keep it
// across a push_back or a replacement of the array. An id that is not a JSON integer, such as the
// string "3", matches nobody.
Json *memberById(FakeWorkspaceMembers &ms, const Json &id)
{
    if (!id.is_number_integer())
        return nullptr;
    for (Json &m : ms.members)
        if (member(m, "id").is_number_integer() && m["id"].get<long long>() == id.get<long long>())
            return &m;
    return nullptr;
}

FakeReply notFound() { return FakeReply::error(404, u"not_found"_s, u"找不到這位成員"_s); }

bool assignable(const FakeWorkspaceMembers &ms, const QString &role)
{
    // A missing or non-array value falls back to the default roles, but an empty array is taken at
    // its word and allows no role.
    if (!ms.assignableRoles || !ms.assignableRoles->is_array())
        return kDefaultAssignable.contains(role);
    for (const Json &r : *ms.assignableRoles)
        if (r.is_string() && jsonString(r) == role)
            return true;
    return false;
}

} // namespace

// Called at the end of the constructor, so the member actions answer from the start.
void FakeAccountServer::serveMembers()
{
    on(u"members"_s, [this](const RecordedRequest &r) { return membersList(r); });
    on(u"member_invite"_s, [this](const RecordedRequest &r) { return memberInvite(r); });
    on(u"member_resend"_s, [this](const RecordedRequest &r) { return memberResend(r); });
    on(u"member_update"_s, [this](const RecordedRequest &r) { return memberUpdate(r); });
    on(u"member_remove"_s, [this](const RecordedRequest &r) { return memberRemove(r); });
}

// The gate that every member action passes first. Session and workspace are checked before
// `forbidden`, so 401 and 404 win over 403. `failure` is filled in whenever null comes back, and
// the caller must then return it.
FakeWorkspaceMembers *FakeAccountServer::requestMembers(const RecordedRequest &r, FakeReply &failure)
{
    if (!requestWorkspace(r, failure))
        return nullptr;
    // The subscript adds an empty record for a workspace that tests have not seeded, so its list
    // comes back empty instead of failing.
    FakeWorkspaceMembers &ms = members[requestWorkspaceId(r)];
    if (ms.forbidden) {
        failure = FakeReply::error(403, u"forbidden"_s, u"你的帳號沒有這個權限"_s);
        return nullptr;
    }
    return &ms;
}

FakeReply FakeAccountServer::membersList(const RecordedRequest &r)
{
    FakeReply failure;
    FakeWorkspaceMembers *ms = requestMembers(r, failure);
    if (!ms)
        return failure;
    Json reply = {{"owner", ms->owner}, {"members", ms->members}};
    if (ms->assignableRoles)
        reply["assignable_roles"] = *ms->assignableRoles;
    return FakeReply::ok(reply);
}

// Checks the address, the role and then duplicates, and stores the member only after all three
// have passed, so a refused invitation leaves the list unchanged.
FakeReply FakeAccountServer::memberInvite(const RecordedRequest &r)
{
    FakeReply failure;
    FakeWorkspaceMembers *ms = requestMembers(r, failure);
    if (!ms)
        return failure;
    const Json body = r.json.value_or(Json::object());
    // New addresses are stored trimmed and in lower case. The duplicate check below still ignores
    // case, because tests can seed `members` with any spelling.
    const QString email = jsonString(member(body, "email")).trimmed().toLower();
    const QString role = jsonString(member(body, "role"));
    if (!email.contains(u'@'))
        return FakeReply::error(422, u"bad_email"_s, u"電子郵件格式不正確"_s);
    if (!assignable(*ms, role))
        return FakeReply::error(403, u"forbidden"_s, u"你的帳號沒有這個權限"_s);
    // Status plays no part here: an address that is invited, active or disabled is refused alike.
    for (const Json &m : ms->members)
        if (jsonString(member(m, "email")).compare(email, Qt::CaseInsensitive) == 0)
            return FakeReply::error(409, u"already_member"_s, u"這個 Email 已經是成員或已在邀請中"_s);
    // One above the highest integer id: members 3 and 7 give 8, and an empty list gives 1.
    long long next = 1;
    for (const Json &m : ms->members)
        if (member(m, "id").is_number_integer())
            next = std::max(next, m["id"].get<long long>() + 1);
    // Only "staff" keeps the resource ids that were sent; for another role, or a value that is not
    // an array, the member gets an empty list.
    const Json ids = role == u"staff"_s && member(body, "resource_ids").is_array() ? body["resource_ids"] : Json::array();
    // Stored before the mail outcome is known, so a failed e-mail still leaves a pending member
    // who can be resent or removed.
    ms->members.push_back({{"id", next},
                           {"email", email.toStdString()},
                           {"name", member(body, "name").is_string() ? body["name"] : Json("")},
                           {"user_name", nullptr},
                           {"role", role.toStdString()},
                           {"status", "invited"},
                           {"resource_ids", ids},
                           {"invite_expired", false},
                           {"joined", false},
                           {"can_manage", true},
                           {"invite_expires_at", nowSecs() + kInviteLifetimeSecs},
                           {"last_login_at", nullptr}});
    // Unsent mail is not an error: the reply stays ok and hands over a link to pass on by hand,
    // ending in the member's id, such as "8".
    if (inviteMailFails(email))
        return FakeReply::ok({{"mail_sent", false},
                              {"invite_url", (inviteUrlBase + QString::number(next)).toStdString()}});
    return FakeReply::ok({{"mail_sent", true}});
}

FakeReply FakeAccountServer::memberResend(const RecordedRequest &r)
{
    FakeReply failure;
    FakeWorkspaceMembers *ms = requestMembers(r, failure);
    if (!ms)
        return failure;
    // Without a JSON body the id is null, which memberById refuses, so the answer is 404.
    Json *m = memberById(*ms, r.json ? member(*r.json, "id") : Json());
    if (!m)
        return notFound();
    // A disabled member gets this refusal too, since only the status "invited" passes.
    if (jsonString(member(*m, "status")) != u"invited"_s)
        return FakeReply::error(409, u"not_invited"_s, u"這位成員已經加入，不需要重新邀請"_s);
    (*m)["invite_expired"] = false;
    (*m)["invite_expires_at"] = nowSecs() + kInviteLifetimeSecs;
    // The invitation has been renewed by now, so its new fourteen days count even when the mail
    // hook reports a failure.
    const QString email = jsonString(member(*m, "email"));
    if (inviteMailFails(email))
        return FakeReply::ok({{"mail_sent", false},
                              {"invite_url", (inviteUrlBase + QString::number((*m)["id"].get<long long>())).toStdString()}});
    return FakeReply::ok({{"mail_sent", true}});
}

// A partial edit: a key that is absent from the body leaves that field of the member as it was.
FakeReply FakeAccountServer::memberUpdate(const RecordedRequest &r)
{
    FakeReply failure;
    FakeWorkspaceMembers *ms = requestMembers(r, failure);
    if (!ms)
        return failure;
    const Json body = r.json.value_or(Json::object());
    Json *m = memberById(*ms, member(body, "id"));
    if (!m)
        return notFound();
    // Only an explicit false blocks the edit; a seeded member without "can_manage" counts as
    // manageable.
    if (member(*m, "can_manage").is_boolean() && !(*m)["can_manage"].get<bool>())
        return FakeReply::error(403, u"forbidden"_s, u"你的帳號沒有這個權限"_s);
    if (body.contains("role")) {
        const QString role = jsonString(body["role"]);
        // Sending back the role the member already has is accepted even if it is not assignable,
        // so a client may submit the whole member when only the name changed.
        if (role != jsonString(member(*m, "role")) && !assignable(*ms, role))
            return FakeReply::error(403, u"forbidden"_s, u"你的帳號沒有這個權限"_s);
        (*m)["role"] = body["role"];
    }
    if (body.contains("status")) {
        const QString status = jsonString(body["status"]);
        if (status != u"active"_s && status != u"disabled"_s)
            return FakeReply::error(422, u"bad_status"_s, u"狀態不正確"_s);
        // Enabling a member who never joined gives back the pending invitation.
        const bool joined = member(*m, "joined").is_boolean() && (*m)["joined"].get<bool>();
        (*m)["status"] = status == u"active"_s && !joined ? "invited" : status.toStdString();
    }
    if (body.contains("name"))
        (*m)["name"] = body["name"];
    if (body.contains("resource_ids"))
        (*m)["resource_ids"] = body["resource_ids"];
    return FakeReply::ok();
}

FakeReply FakeAccountServer::memberRemove(const RecordedRequest &r)
{
    FakeReply failure;
    FakeWorkspaceMembers *ms = requestMembers(r, failure);
    if (!ms)
        return failure;
    Json *m = memberById(*ms, r.json ? member(*r.json, "id") : Json());
    if (!m)
        return notFound();
    if (member(*m, "can_manage").is_boolean() && !(*m)["can_manage"].get<bool>())
        return FakeReply::error(403, u"forbidden"_s, u"你的帳號沒有這個權限"_s);
    // The member is recognised by its address in the array, not by its id. The old array has to
    // stay untouched until the loop ends, because `m` points into it.
    Json kept = Json::array();
    for (const Json &x : ms->members)
        if (&x != m)
            kept.push_back(x);
    ms->members = std::move(kept);
    return FakeReply::ok();
}

} // namespace tovalia::test

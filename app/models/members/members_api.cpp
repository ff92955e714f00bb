/*
 * Reads the replies about members, invitations and resources, sends member changes, and derives
 * the texts, statuses and actions shown for a member. Requests all pass through send, with bodies
 * from inviteBody and updateBody where more than an id is needed, and the fromJson readers turn
 * replies into records. Missing values get defaults, while a list of the wrong type throws
 * RecordFormatError, so it is not mistaken for an empty one. The display functions at the end work
 * on a Member alone, apart from the optional resource list that supplies names.
 */
#include "models/members/members_api.h"

#include "core/account_models.h"
#include "core/api_exception.h"
#include "core/formatters.h"
#include "core/record_readers.h"
#include "core/workspace_controller.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("tovalia::Members", text); }

// A text member: absent or null is the empty text; another type cannot be read.
QString textMember(const Json &obj, const char *key) { return readTextMember(obj, key).value_or(QString()); }

qint64 readId(const Json &value) { return readInt(value).value_or(0); }

std::optional<QDateTime> readTime(const Json &value)
{
    // Caught here so that one unusable date costs only that date and not the whole member list.
    try {
        return readTimestamp(value);
    } catch (const RecordFormatError &) {
        return std::nullopt; // a number beyond the dates
    }
}

// Only a JSON true counts; 1, "true" and a missing key are all false.
bool isTrue(const Json &v) { return v.is_boolean() && v.get<bool>(); }

} // namespace

QString Member::displayName() const
{
    // A name of nothing but spaces counts as missing, so the user name and then the email take its
    // place.
    if (!name.trimmed().isEmpty())
        return name.trimmed();
    if (!userName.trimmed().isEmpty())
        return userName.trimmed();
    return email;
}

Member Member::fromJson(const Json &obj)
{
    Member m;
    m.id = readId(member(obj, "id"));
    m.email = textMember(obj, "email");
    m.name = textMember(obj, "name");
    m.userName = textMember(obj, "user_name");
    m.role = normalizeRole(member(obj, "role"));
    m.status = readTextMember(obj, "status").value_or(u"active"_s);
    m.resourceIds = parseIntList(member(obj, "resource_ids"));
    m.inviteExpired = isTrue(member(obj, "invite_expired"));
    m.joined = isTrue(member(obj, "joined"));
    const Json &manage = member(obj, "can_manage");
    // The default is the reverse of isTrue: only an explicit false denies management, and a
    // missing key allows it.
    m.canManage = !(manage.is_boolean() && !manage.get<bool>());
    m.inviteExpiresAt = readTime(member(obj, "invite_expires_at"));
    m.lastLoginAt = readTime(member(obj, "last_login_at"));
    return m;
}

MemberList MemberList::fromJson(const Json &reply)
{
    MemberList list;
    const Json &owner = member(reply, "owner");
    if (owner.is_object()) {
        list.ownerName = textMember(owner, "name");
        list.ownerEmail = textMember(owner, "email");
    }
    const Json &members = member(reply, "members");
    if (!members.is_null()) {
        if (!members.is_array())
            throw RecordFormatError(u"members"_s);
        // Entries that are not objects are skipped, while an object that cannot be read fails the
        // whole list.
        for (const Json &entry : members)
            if (entry.is_object())
                list.members.append(Member::fromJson(entry));
    }
    const Json &roles = member(reply, "assignable_roles");
    // The default roles stand in only for a missing or null key; an empty list stays empty and
    // offers no role.
    if (roles.is_null()) {
        list.assignableRoles = {u"manager"_s, u"frontdesk"_s, u"staff"_s};
    } else {
        if (!roles.is_array())
            throw RecordFormatError(u"assignable_roles"_s);
        for (const Json &role : roles)
            if (role.is_string())
                list.assignableRoles.append(jsonString(role));
    }
    return list;
}

InviteResult InviteResult::fromJson(const Json &reply)
{
    InviteResult result;
    const Json &sent = member(reply, "mail_sent");
    // Mail counts as sent unless the reply says false outright.
    result.mailSent = !(sent.is_boolean() && !sent.get<bool>());
    const Json &url = member(reply, "invite_url");
    // An empty address leaves inviteUrl unset, so callers need to test only for its presence.
    if (url.is_string() && !jsonString(url).isEmpty())
        result.inviteUrl = jsonString(url);
    return result;
}

MembersApi::MembersApi(WorkspaceController *ws) : m_ws(ws) {}

Json MembersApi::inviteBody(const QString &email, const QString &name, const QString &role,
                            const QList<qint64> &resourceIds)
{
    Json ids = Json::array();
    // Resources belong to the staff role alone: ids 3 and 5 go out as [3,5] for "staff" and as []
    // for "manager".
    if (role == u"staff"_s)
        for (qint64 id : resourceIds)
            ids.push_back(id);
    Json body = Json::object();
    body["email"] = toJson(email);
    body["name"] = toJson(name);
    body["role"] = toJson(role);
    body["resource_ids"] = std::move(ids);
    return body;
}

// Writes only the values that are set. An empty resourceIds is still set and sends [], which is
// not the same as leaving the key out.
Json MembersApi::updateBody(qint64 id, const MemberUpdate &values)
{
    Json body = Json::object();
    body["id"] = id;
    if (values.name)
        body["name"] = toJson(*values.name);
    if (values.role)
        body["role"] = toJson(*values.role);
    if (values.resourceIds) {
        Json ids = Json::array();
        for (qint64 r : *values.resourceIds)
            ids.push_back(r);
        body["resource_ids"] = std::move(ids);
    }
    if (values.status)
        body["status"] = toJson(*values.status);
    return body;
}

// Takes its arguments by value because the coroutine may outlive the caller's temporaries while it
// is suspended.
QCoro::Task<Json> MembersApi::send(QString action, std::optional<Json> body)
{
    WorkspaceController *ws = m_ws.data();
    // The workspace may be gone by the time of a call; the caller then gets a 401 session error
    // when it awaits the task.
    if (!ws)
        throw ApiException(u"session"_s, tr("登入已失效，請重新登入"), 401);
    co_return co_await ws->siteRequest(std::move(action), std::move(body));
}

QCoro::Task<MemberList> MembersApi::list()
{
    const Json reply = co_await send(u"members"_s, std::nullopt);
    co_return MemberList::fromJson(reply);
}

QCoro::Task<InviteResult> MembersApi::invite(QString email, QString name, QString role, QList<qint64> resourceIds)
{
    std::optional<Json> body = inviteBody(email, name, role, resourceIds);
    const Json reply = co_await send(u"member_invite"_s, std::move(body));
    co_return InviteResult::fromJson(reply);
}

QCoro::Task<InviteResult> MembersApi::resend(qint64 id)
{
    std::optional<Json> body = Json{{"id", id}};
    const Json reply = co_await send(u"member_resend"_s, std::move(body));
    co_return InviteResult::fromJson(reply);
}

QCoro::Task<void> MembersApi::update(qint64 id, MemberUpdate values)
{
    std::optional<Json> body = updateBody(id, values);
    co_await send(u"member_update"_s, std::move(body));
}

QCoro::Task<void> MembersApi::setDisabled(qint64 id, bool disabled)
{
    // Only the status is set, so the update body carries no name, role or resources.
    MemberUpdate values;
    values.status = disabled ? u"disabled"_s : u"active"_s;
    co_await update(id, std::move(values));
}

QCoro::Task<void> MembersApi::remove(qint64 id)
{
    std::optional<Json> body = Json{{"id", id}};
    co_await send(u"member_remove"_s, std::move(body));
}

QList<MemberResource> readMemberResources(const Json &reply)
{
    QList<MemberResource> out;
    const Json &items = member(reply, "items");
    if (items.is_null())
        return out;
    if (!items.is_array())
        throw RecordFormatError(u"items"_s);
    for (const Json &entry : items) {
        if (!entry.is_object())
            continue;
        const Json &id = member(entry, "id");
        const std::optional<long long> n = id.is_number() ? jsonIntegerPart(id) : std::nullopt;
        // Stricter than a member's id, which falls back to 0: one resource without a readable id
        // fails the whole list.
        if (!n)
            throw RecordFormatError(u"id"_s);
        MemberResource r;
        r.id = *n;
        const Json &name = member(entry, "name");
        // A null or missing name becomes the number, such as "#7"; a name of another type throws.
        if (name.is_null())
            r.name = u"#"_s + QString::number(r.id);
        else if (name.is_string())
            r.name = jsonString(name);
        else
            throw RecordFormatError(u"name"_s);
        const Json &active = member(entry, "active");
        r.active = !(active.is_boolean() && !active.get<bool>());
        out.append(r);
    }
    return out;
}

std::optional<QString> memberResourceText(const Member &m, const std::optional<QList<MemberResource>> &resources)
{
    // Only staff have a resource text; none tells the caller to show nothing for other roles.
    if (m.role != u"staff"_s)
        return std::nullopt;
    if (m.resourceIds.isEmpty())
        return tr("尚未綁定人員／資源");
    QStringList names;
    for (qint64 id : m.resourceIds) {
        // The number stands until a name is found, so a list not loaded or lacking the id still
        // gives text: ids 3 and 8 with only 3 known as "A" read "A、#8".
        QString name = u"#"_s + QString::number(id);
        if (resources) {
            const auto it = std::find_if(resources->cbegin(), resources->cend(),
                                         [id](const MemberResource &r) { return r.id == id; });
            if (it != resources->cend())
                name = it->name;
        }
        names.append(name);
    }
    return names.join(u"、"_s);
}

QString memberSubLine(const Member &m)
{
    QStringList parts;
    // displayName falls back to the email, which would otherwise appear twice.
    if (m.email != m.displayName())
        parts.append(m.email);
    // An invited member gets only invitation text, and an expired invitation wins over its date;
    // the last login is for the others.
    if (m.invited()) {
        if (m.inviteExpired)
            parts.append(tr("請重新寄送邀請"));
        else if (m.inviteExpiresAt)
            parts.append(tr("邀請到 ") + fmtDate(*m.inviteExpiresAt) + tr(" 前有效"));
    } else if (m.lastLoginAt) {
        parts.append(tr("最後登入 ") + fmtDateTime(m.lastLoginAt));
    }
    // An empty email would leave a stray separator in the joined line.
    parts.removeAll(QString());
    return parts.join(u" · "_s);
}

MemberStatusLook memberStatusLook(const Member &m)
{
    // The order decides: the owner's look ignores the status, and the expired invitation must be
    // tested before the plain one.
    if (m.role == u"owner"_s)
        return {tr("擁有者"), StatusTone::brand, true};
    if (m.disabled())
        return {tr("已停用"), StatusTone::neutral};
    if (m.invited() && m.inviteExpired)
        return {tr("邀請已過期"), StatusTone::danger};
    if (m.invited())
        return {tr("邀請中"), StatusTone::warning};
    return {tr("使用中"), StatusTone::success};
}

QList<MemberAction> memberActions(const Member &m)
{
    // The order is fixed: an invited member who is not disabled gets edit, resend, disable,
    // remove.
    QList<MemberAction> actions{MemberAction::edit};
    if (m.invited())
        actions.append(MemberAction::resend);
    actions.append(m.disabled() ? MemberAction::enable : MemberAction::disable);
    actions.append(MemberAction::remove);
    return actions;
}

QString memberActionLabel(const Member &m, MemberAction action)
{
    // There is no default case, so compilers can warn when a new action lacks a label; the empty
    // text after the switch covers values outside the enum.
    switch (action) {
    case MemberAction::edit: return tr("更改角色與負責項目");
    case MemberAction::resend: return tr("重新寄送邀請");
    case MemberAction::disable: return tr("停用");
    case MemberAction::enable: return tr("重新啟用");
    case MemberAction::remove: return m.joined ? tr("移除") : tr("取消邀請並移除");
    }
    return {};
}

MemberCounts countMembers(const QList<Member> &members)
{
    MemberCounts c;
    for (const Member &m : members) {
        // Each member falls into exactly one group, so the three counts add up to the list's size.
        if (m.invited())
            ++c.invited;
        else if (m.disabled())
            ++c.disabled;
        else
            ++c.active;
    }
    return c;
}

std::optional<QString> memberEmailError(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(uR"([^@\s]+@[^@\s]+\.[^@\s]+)"_s));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return tr("請輸入電子郵件");
    if (!pattern.match(trimmed).hasMatch())
        return tr("電子郵件格式不正確");
    return std::nullopt;
}

// Narrower than the default in MemberList::fromJson, which also offers "manager".
QStringList fallbackAssignableRoles() { return {u"frontdesk"_s, u"staff"_s}; }

} // namespace tovalia

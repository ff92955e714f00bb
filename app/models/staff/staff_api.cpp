/*
 * Turns staff operations into requests to the cloud client and JSON replies into StaffMember
 * records; free functions before them read the workspace's version and permissions to gate the
 * feature. A StaffApi coroutine sends its request, then parses the reply, and create falls back on
 * list when no member comes back. The client pointer is held without ownership, so the client must
 * outlive a running call. Failures leave as exceptions, except "already_staff", which create first
 * tries to turn into a result.
 */
#include "models/staff/staff_api.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/versions.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("StaffApi", text); }

// The member of a create or update reply: its "item", else its "staff_member"; none unless that
// is an object.
std::optional<StaffMember> replyMember(const Json &reply)
{
    const Json *value = &member(reply, "item");
    // Only a null "item" leads on to "staff_member": an "item" that is a string, say, ends at the
    // object check and gives none.
    if (value->is_null())
        value = &member(reply, "staff_member");
    if (!value->is_object())
        return std::nullopt;
    return StaffMember::fromJson(*value);
}

// Compares the ids exactly and returns a copy, so the result outlives the list it was found in.
std::optional<StaffMember> withLineUserId(const QList<StaffMember> &members, const QString &lineUserId)
{
    for (const StaffMember &m : members)
        if (m.lineUserId == lineUserId)
            return m;
    return std::nullopt;
}

QString memberPath(qint64 id) { return u"/v1/staff-members/"_s + QString::number(id); }

} // namespace

QString staffWorkerVersion(const WorkspaceController &ws)
{
    if (ws.cloud() && !ws.cloud()->version.isEmpty())
        return ws.cloud()->version;
    if (ws.workspace() && ws.workspace()->workerVersion)
        return *ws.workspace()->workerVersion;
    return {};
}

bool staffSupported(const WorkspaceController &ws)
{
    const QString version = staffWorkerVersion(ws);
    // Needs a version comparison: as plain text "0.9.0" would sort after "0.10.0" and pass the
    // gate.
    return !version.isEmpty() && compareVersions(version, u"0.10.0"_s) >= 0;
}

QString staffUpgradeBody(const WorkspaceController &ws)
{
    const QString version = staffWorkerVersion(ws);
    return tr("「員工名單」需要雲端客服 0.10.0 以上（目前 %1）。請在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。")
        .arg(version.isEmpty() ? tr("舊版") : version);
}

bool canViewStaff(const WorkspaceController &ws) { return ws.can(u"settings"_s) || ws.can(u"inbox"_s); }

bool canEditStaff(const WorkspaceController &ws) { return ws.can(u"settings"_s); }

QCoro::Task<QList<StaffMember>> StaffApi::list()
{
    const Json reply = co_await m_api->get(u"/v1/staff-members"_s);
    QList<StaffMember> members;
    const Json &items = member(reply, "items");
    // A null "items" counts as an empty list, while an object or a string there is an error.
    if (!items.is_null() && !items.is_array())
        throw RecordFormatError(u"items"_s);
    // Elements that are not objects are skipped, so [{…}, 5] gives one member instead of failing
    // the whole list.
    if (items.is_array())
        for (const Json &v : items)
            if (v.is_object())
                members.append(StaffMember::fromJson(v));
    sortStaff(members);
    co_return members;
}

QCoro::Task<StaffCreated> StaffApi::create(QString lineUserId, QString name, bool notifyBooking, bool notifyAllBookings,
                                           bool notifyHandoff)
{
    const Json body = StaffMember::createBody(lineUserId, name, QString(), notifyBooking, notifyAllBookings, notifyHandoff);
    Json reply;
    // C++ allows no co_await inside a catch handler, so the exception is kept here and the lookup
    // runs after the handler has ended.
    std::exception_ptr alreadyStaff;
    try {
        reply = co_await m_api->post(u"/v1/staff-members"_s, body);
    } catch (const ApiException &e) {
        if (e.code != u"already_staff")
            throw;
        alreadyStaff = std::current_exception();
    }
    if (alreadyStaff) {
        const QList<StaffMember> members = co_await list();
        if (const auto found = withLineUserId(members, lineUserId))
            co_return StaffCreated{*found, true};
        // The first failure is reported, not the fruitless lookup; if list itself throws, that
        // exception leaves instead.
        std::rethrow_exception(alreadyStaff);
    }
    if (const auto created = replyMember(reply))
        co_return StaffCreated{*created, false};
    // The POST has succeeded here, so the member is only looked up; sending it again would be a
    // second create.
    const QList<StaffMember> members = co_await list();
    if (const auto found = withLineUserId(members, lineUserId))
        co_return StaffCreated{*found, false};
    throw ApiException(u"no_item"_s, tr("雲端客服沒有回傳員工資料，請重新整理後再試"), 200);
}

QCoro::Task<StaffMember> StaffApi::update(StaffMember before, StaffMember after)
{
    const Json body = after.updateBody(before);
    if (body.empty())
        co_return before;
    // The id comes from `before`; one changed in `after` does not redirect the request.
    const QString path = memberPath(before.id);
    const Json reply = co_await m_api->put(path, body);
    if (const auto saved = replyMember(reply))
        co_return *saved;
    co_return after;
}

QCoro::Task<> StaffApi::remove(qint64 id)
{
    const QString path = memberPath(id);
    co_await m_api->deleteResource(path);
}

} // namespace tovalia

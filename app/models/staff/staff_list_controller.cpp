/*
 * Keeps the staff list, the selection and the ids of members being saved, and runs the actions on
 * them. load replaces the list and settles the selection; toggle shows its change before the
 * request and takes it back on failure; edit and remove ask through m_prompts first and change the
 * list only after success. Coroutines check after a wait that the controller still exists.
 * replaceMember emits nothing, so its callers emit `changed` once their other state is set too.
 */
#include "models/staff/staff_list_controller.h"

#include "core/task_util.h"
#include "models/staff/staff_api.h"
#include "models/staff/staff_editor_controller.h"
#include "models/workspace_scope.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

QString staffSwitchReport(const QString &key, bool on, const QString &label)
{
    if (key == u"notify_booking")
        return on ? QObject::tr("已開啟 ") + label + QObject::tr(" 的預約通知")
                  : QObject::tr("已關閉 ") + label + QObject::tr(" 的預約通知");
    if (key == u"notify_all_bookings")
        return on ? label + QObject::tr(" 會收到全店預約通知") : QObject::tr("已關閉 ") + label + QObject::tr(" 的全店預約通知");
    if (key == u"notify_handoff")
        return on ? label + QObject::tr(" 會收到轉真人通知") : QObject::tr("已關閉 ") + label + QObject::tr(" 的轉真人通知");
    // Any other key stands for the active switch, here and in staffSwitchValue; a new switch needs
    // a branch in both, or it is reported as a change of employment.
    return on ? QObject::tr("已將 ") + label + QObject::tr(" 設為在職") : QObject::tr("已停用 ") + label;
}

bool staffSwitchValue(const StaffMember &m, const QString &key)
{
    if (key == u"notify_booking")
        return m.notifyBooking;
    if (key == u"notify_all_bookings")
        return m.notifyAllBookings;
    if (key == u"notify_handoff")
        return m.notifyHandoff;
    return m.active;
}

StaffListController::StaffListController(WorkspaceController *ws, StaffListPrompts *prompts, QObject *parent)
    : QObject(parent), m_ws(ws), m_prompts(prompts)
{
}

// Looked up anew for an action instead of being stored; when it is null, the actions return
// without a message.
WorkerApi *StaffListController::api() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->api() : nullptr;
}

// Searches by id, so it gives the list's current record as a copy. select and setSelected accept
// ids the list does not hold, and those give none here.
std::optional<StaffMember> StaffListController::selectedMember() const
{
    if (!m_members || !m_selected)
        return std::nullopt;
    for (const StaffMember &m : *m_members)
        if (m.id == *m_selected)
            return m;
    return std::nullopt;
}

QCoro::Task<void> StaffListController::load()
{
    QPointer<StaffListController> self(this);
    WorkerApi *client = api();
    if (!client)
        co_return;
    m_loading = true;
    m_failure.reset();
    Q_EMIT changed();
    StaffApi staff(client);
    std::optional<QList<StaffMember>> list;
    QString failure;
    try {
        auto task = staff.list();
        QList<StaffMember> got = co_await task;
        list = got;
    } catch (...) {
        failure = staffErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_loading = false;
    // The previous members stay in place after a failed load, next to the failure text.
    if (!list) {
        m_failure = failure;
        Q_EMIT changed();
        co_return;
    }
    m_members = *list;
    const auto has = [this](qint64 id) {
        return std::any_of(m_members->cbegin(), m_members->cend(), [id](const StaffMember &m) { return m.id == id; });
    };
    // With 7 selected and a new list of 3 (inactive) and 5 (active), 7 is dropped here and 5 is
    // selected below.
    if (m_selected && !has(*m_selected))
        m_selected.reset();
    // Also fills a selection the user had cleared; when no member is active, none is selected.
    if (!m_selected)
        for (const StaffMember &m : *m_members)
            if (m.active) {
                m_selected = m.id;
                break;
            }
    Q_EMIT changed();
}

void StaffListController::select(qint64 id)
{
    // Selecting the selected member again clears the selection; an empty selection equals no id,
    // so it takes the other branch.
    if (m_selected == id)
        m_selected.reset();
    else
        m_selected = id;
    Q_EMIT changed();
}

void StaffListController::setSelected(std::optional<qint64> id)
{
    m_selected = id;
    Q_EMIT changed();
}

void StaffListController::replaceMember(const StaffMember &member)
{
    if (!m_members)
        return;
    for (StaffMember &m : *m_members)
        if (m.id == member.id)
            m = member;
}

QCoro::Task<void> StaffListController::toggle(StaffMember before, StaffMember after, QString key)
{
    QPointer<StaffListController> self(this);
    // The lock is per member: a second switch of the same member is ignored while his save runs,
    // but other members can be saved meanwhile.
    if (m_saving.contains(before.id))
        co_return;
    WorkerApi *client = api();
    if (!client)
        co_return;
    // Shown at once so the switch follows the click; `before` is kept for the way back.
    replaceMember(after);
    m_saving.insert(before.id);
    Q_EMIT changed();
    const QString label = before.label();
    const StaffSaveOutcome outcome = co_await saveStaffMember(client, before, after);
    if (!self)
        co_return;
    m_saving.remove(before.id);
    if (outcome.saved) {
        // The record that came back replaces the assumed one, as it may differ in more than the
        // switch.
        replaceMember(*outcome.saved);
        Q_EMIT changed();
        m_prompts->tell(staffSwitchReport(key, staffSwitchValue(after, key), label));
    } else {
        replaceMember(before);
        Q_EMIT changed();
        m_prompts->tell(tr("儲存失敗：") + outcome.failure);
    }
}

QCoro::Task<void> StaffListController::edit(StaffMember member)
{
    QPointer<StaffListController> self(this);
    // Only checks that there is a client before the form opens; the prompt hands back a member
    // already saved, so no request is sent from here.
    if (!api())
        co_return;
    const std::optional<StaffMember> saved = co_await m_prompts->editMember(member);
    if (!self || !saved)
        co_return;
    replaceMember(*saved);
    Q_EMIT changed();
    m_prompts->tell(tr("已儲存「") + saved->label() + tr("」"));
    // Renaming a member with a linked resource fetches the whole list again; for other edits the
    // replaced record is enough. The load is detached, so edit ends without waiting for it.
    if (saved->name != member.name && member.resourceId)
        startDetached(load(), "staff list after a rename");
}

QCoro::Task<void> StaffListController::remove(StaffMember member)
{
    QPointer<StaffListController> self(this);
    if (!api())
        co_return;
    const bool confirmed = co_await m_prompts->confirmDelete(member);
    // m_saving is checked after the question because a switch may have been saved while it was
    // open.
    if (!self || !confirmed || m_saving.contains(member.id))
        co_return;
    // Fetched again because the workspace's client may have changed during the question.
    WorkerApi *client = api();
    if (!client)
        co_return;
    // Shares the set with toggle, so the member cannot be switched while he is being deleted.
    m_saving.insert(member.id);
    Q_EMIT changed();
    StaffApi staff(client);
    bool done = false;
    QString failure;
    try {
        auto task = staff.remove(member.id);
        co_await task;
        done = true;
    } catch (...) {
        failure = staffErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving.remove(member.id);
    if (!done) {
        Q_EMIT changed();
        m_prompts->tell(tr("刪除失敗：") + failure);
        co_return;
    }
    // Removed by id from the list as it is now, which a load may have replaced during the request.
    if (m_members)
        m_members->removeIf([&member](const StaffMember &m) { return m.id == member.id; });
    // No other member is picked in his place; the next load does that.
    if (m_selected == member.id)
        m_selected.reset();
    Q_EMIT changed();
    QString text = tr("已刪除「") + member.label() + tr("」");
    if (member.resourceId)
        text += tr("，人員「") + member.resourceName + tr("」已解除連結");
    m_prompts->tell(text);
}

} // namespace tovalia

#include "moc_staff_list_controller.cpp"

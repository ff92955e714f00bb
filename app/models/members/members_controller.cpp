/*
 * Runs the member list's load and the member actions as coroutines, and emits `changed` when the
 * state the page draws has moved on. An action asks its question first, then marks its key busy,
 * sends the request and hands the outcome to `finish`, which reports it, reloads after success and
 * frees the key. The controller can be destroyed during a wait, so a `QPointer` to it is tested
 * after a `co_await` before its members are touched again.
 */
#include "models/members/members_controller.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/workspace_scope.h"

namespace tovalia {

using namespace Qt::StringLiterals;

MembersController::MembersController(WorkspaceController *ws, MembersPrompts *prompts, QObject *parent)
    : QObject(parent), m_ws(ws), m_prompts(prompts), m_api(ws)
{
}

MembersController::~MembersController() = default;

// A workspace controller that is gone counts as forbidden too, so `load` and `invite` end at once.
bool MembersController::forbidden() const { return !m_ws || !m_ws->can(u"members"_s); }

QStringList MembersController::assignableRoles() const
{
    return m_list ? m_list->assignableRoles : fallbackAssignableRoles();
}

QCoro::Task<void> MembersController::load()
{
    QPointer<MembersController> self(this);
    if (forbidden())
        co_return;
    m_loading = true;
    m_loadError.reset();
    Q_EMIT changed();
    // Detached, so the list request does not wait for the resources; each load catches its own
    // errors and fails without stopping the other.
    startDetached(loadResources(), "members' resources");
    try {
        MemberList list = co_await m_api.list();
        if (!self)
            co_return;
        // Assigned only on success: after a failed reload the earlier list stays, next to
        // `m_loadError`.
        m_list = std::move(list);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_loadError = errorText(e);
    }
    m_loading = false;
    Q_EMIT changed();
    // The task runs eagerly, so without a deployed workspace it has already ended here and its
    // signal is gone. The counter, raised before the first suspension, tells whether there is
    // still a signal to wait for.
    if (m_resourcesRunning > 0)
        co_await signalOrDestroyed(this, &MembersController::resourcesLoaded);
}

QCoro::Task<void> MembersController::loadResources()
{
    QPointer<MembersController> self(this);
    ++m_resourcesRunning;
    WorkspaceController *ws = m_ws.data();
    WorkspaceScope *scope = ws ? WorkspaceScope::of(ws) : nullptr;
    if (!ws || !ws->workspace() || !ws->workspace()->deployed() || !scope) {
        m_resourceError = tr("雲端客服尚未部署，暫時無法綁定人員／資源");
    } else {
        try {
            const Json reply = co_await scope->api()->get(u"/v1/resources"_s);
            if (!self)
                co_return;
            m_resources = readMemberResources(reply);
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            m_resourceError = tr("無法載入人員與資源：") + errorText(e);
        }
    }
    // Lowered before the signals, so that a slot sees this load as ended.
    --m_resourcesRunning;
    Q_EMIT changed();
    Q_EMIT resourcesLoaded();
}

QCoro::Task<void> MembersController::invite()
{
    QPointer<MembersController> self(this);
    if (inviteBusy() || forbidden())
        co_return;
    const std::optional<MemberForm> form = co_await m_prompts->askMemberForm(std::nullopt);
    if (!self || !form)
        co_return;
    m_busy.insert(kInviteKey);
    Q_EMIT changed();
    std::optional<InviteResult> result;
    std::optional<QString> failure;
    try {
        result = co_await m_api.invite(form->email, form->name, form->role, form->resourceIds);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    co_await finish(kInviteKey, result, failure, tr("已寄出邀請給 ") + form->email);
}

QCoro::Task<void> MembersController::runAction(Member member, MemberAction action)
{
    QPointer<MembersController> self(this);
    if (m_busy.contains(member.id))
        co_return;
    // Taken before the edit form opens, so the report names the member as he was called until
    // then.
    const QString name = member.displayName();
    std::optional<MemberForm> form;
    QString success;
    switch (action) {
    case MemberAction::edit: {
        form = co_await m_prompts->askMemberForm(member);
        if (!self || !form)
            co_return;
        success = tr("已更新 ") + name;
        break;
    }
    case MemberAction::resend:
        success = tr("已重新寄出邀請給 ") + member.email;
        break;
    case MemberAction::disable: {
        const bool yes = co_await m_prompts->confirm(
            tr("停用 ") + name + tr("？"), tr("停用後對方無法再進入這個店家，資料與紀錄都會保留，之後可以重新啟用。"), tr("停用"));
        if (!self || !yes)
            co_return;
        success = tr("已停用 ") + name;
        break;
    }
    case MemberAction::enable:
        success = tr("已重新啟用 ") + name;
        break;
    case MemberAction::remove: {
        const QString text = member.invited() ? tr("邀請會失效，對方無法再用這封邀請加入。")
                                              : tr("對方將無法再進入這個店家。他的官網帳號不會被刪除，過去的操作紀錄也會保留。");
        const bool yes = co_await m_prompts->confirm(tr("移除 ") + name + tr("？"), text, tr("移除"));
        if (!self || !yes)
            co_return;
        success = tr("已移除 ") + name;
        break;
    }
    }
    // Checked again because another action on the same member may have started while the question
    // was open.
    if (m_busy.contains(member.id))
        co_return;
    m_busy.insert(member.id);
    Q_EMIT changed();
    std::optional<InviteResult> result;
    std::optional<QString> failure;
    try {
        // `result` lives in this coroutine's frame, which the wait keeps alive; only a resend
        // fills it.
        co_await send(member.id, action, form, &result);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    co_await finish(member.id, result, failure, success);
}

// For an edit `form` must hold a value, which `runAction` ensures by returning when the form was
// closed.
QCoro::Task<void> MembersController::send(qint64 id, MemberAction action, std::optional<MemberForm> form,
                                          std::optional<InviteResult> *result)
{
    switch (action) {
    case MemberAction::edit: {
        MemberUpdate values;
        values.name = form->name;
        values.role = form->role;
        // Any role but "staff" gets an empty list rather than none, so the update still carries
        // the key.
        values.resourceIds = form->role == u"staff"_s ? form->resourceIds : QList<qint64>();
        co_await m_api.update(id, std::move(values));
        break;
    }
    case MemberAction::resend:
        *result = co_await m_api.resend(id);
        break;
    case MemberAction::disable:
        co_await m_api.setDisabled(id, true);
        break;
    case MemberAction::enable:
        co_await m_api.setDisabled(id, false);
        break;
    case MemberAction::remove:
        co_await m_api.remove(id);
        break;
    }
}

QCoro::Task<void> MembersController::finish(qint64 key, std::optional<InviteResult> result,
                                            std::optional<QString> failure, QString successText)
{
    QPointer<MembersController> self(this);
    if (failure) {
        m_prompts->tell(*failure);
    } else {
        if (result && !result->mailSent && result->inviteUrl) {
            co_await m_prompts->showInviteLink(*result->inviteUrl);
            if (!self)
                co_return;
        } else {
            m_prompts->tell(successText);
        }
        // The key stays busy until the reload has ended, so the member's next action starts from
        // the refreshed list. A failed action changes nothing here and skips the reload.
        co_await load();
        if (!self)
            co_return;
    }
    m_busy.remove(key);
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_members_controller.cpp"

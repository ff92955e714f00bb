/*
 * Sorts an account's workspaces into owned and member lists and derives from them the slot for a
 * new one and the line under each name. The factory taking the sign-in controller only gathers
 * values and passes them to the plain-value factory, where the splitting and ordering happen. The
 * result holds copies, so it does not follow later changes of the account.
 */
#include "models/shell/oa_switcher_model.h"

#include "core/auth_controller.h"
#include "core/ui_text.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace tovalia {

namespace {
constexpr UiText uiText{"OaSwitcher"};
} // namespace

QString oaNewsLine(int badge) { return uiText("有 ") + QString::number(badge) + uiText(" 則新訊息與待確認預約"); }

QString roleLabel(const QString &role)
{
    if (role == QLatin1String("manager"))
        return uiText("店長");
    if (role == QLatin1String("frontdesk"))
        return uiText("櫃台");
    if (role == QLatin1String("staff"))
        return uiText("服務人員");
    return uiText("店主");
}

OaSwitcherModel OaSwitcherModel::of(const AuthController &auth, const std::optional<QString> &currentName, bool isOwner)
{
    std::optional<QString> currentId;
    if (auto current = auth.currentWorkspace())
        currentId = current->id;
    return build(auth.workspaces(), currentId, auth.lineAccounts(), currentName, isOwner);
}

OaSwitcherModel OaSwitcherModel::build(const QList<WorkspaceRef> &list, const std::optional<QString> &currentId,
                                       const LineAccounts &lineAccounts, const std::optional<QString> &currentName,
                                       bool isOwner)
{
    OaSwitcherModel m;
    // The position breaks ties because std::sort is not stable. The pointers refer into `list`,
    // which stays unchanged until the entries are copied out below.
    struct Indexed {
        int position;
        const WorkspaceRef *ref;
    };
    QList<Indexed> owned;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isOwner())
            owned.append({i, &list[i]});
        else
            m.m_members.append(list[i]);
    }
    // Slots 2, none and 1 come out as 1, 2, none.
    std::sort(owned.begin(), owned.end(), [](const Indexed &a, const Indexed &b) {
        const int sa = a.ref->slot.value_or(99);
        const int sb = b.ref->slot.value_or(99);
        return sa != sb ? sa < sb : a.position < b.position;
    });
    for (const auto &o : owned)
        m.m_owned.append(*o.ref);
    m.m_currentId = currentId;
    m.m_lineAccounts = lineAccounts;
    m.m_currentName = currentName;
    m.m_isOwner = isOwner;
    return m;
}

QList<WorkspaceRef> OaSwitcherModel::entries() const { return m_owned + m_members; }

int OaSwitcherModel::nextSlot() const
{
    // A negative count is treated as 0, so the result is at least 1.
    if (m_owned.isEmpty())
        return std::max(0, m_lineAccounts.used) + 1;
    QSet<int> taken;
    // A missing slot blocks number 1 here, although it sorts as 99 in build. Owned slots 1 and 3
    // give 2; a single workspace without a slot also gives 2.
    for (const auto &w : m_owned)
        taken.insert(w.slot.value_or(1));
    int n = 1;
    while (taken.contains(n))
        ++n;
    return n;
}

QString OaSwitcherModel::subtitleOf(const WorkspaceRef &ref)
{
    if (ref.isOwner())
        return ref.slot ? uiText("第 %1 個官方帳號").arg(*ref.slot) : uiText("你的店家");
    const QString label = roleLabel(ref.role);
    if (ref.ownerName.isEmpty())
        return label + uiText(" · 受邀加入");
    return label + QStringLiteral(" · ") + ref.ownerName;
}

} // namespace tovalia

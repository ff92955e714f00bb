/*
 * Turns stored resources and staff members into the ready strings and flags of the resources tab.
 * Each function works from its arguments alone and keeps nothing between calls. The staff pill and
 * the notification line rest on the same test, staff supported and a member id on the resource,
 * and both accept an absent member, so a link whose member was not given still produces text.
 */
#include "models/catalogue/resource_cards.h"

#include "models/line_user_ids.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ResourceCards", text); }

// Sets the order of the groups and also which types appear: a resource whose type is not listed
// here would fall into no group.
constexpr ResourceType kTypeOrder[] = {ResourceType::staff, ResourceType::room, ResourceType::seat,
                                       ResourceType::equipment, ResourceType::other};

} // namespace

QList<ResourceGroup> resourceGroups(const QList<Resource> &resources)
{
    QList<ResourceGroup> groups;
    for (ResourceType type : kTypeOrder) {
        ResourceGroup group{type, {}};
        for (const Resource &r : resources)
            if (r.id && r.type == type)
                group.resources.append(r);
        if (!group.resources.isEmpty())
            groups.append(group);
    }
    return groups;
}

QString resourceGroupSubtitle(const QList<Resource> &group)
{
    qsizetype active = 0;
    // Only the active ones are counted and the rest follow by subtraction: 4 resources with 3
    // active read "3 個啟用中・1 個停用".
    for (const Resource &r : group)
        active += r.active ? 1 : 0;
    const qsizetype inactive = group.size() - active;
    QString text = QString::number(active) + tr(" 個啟用中");
    if (inactive > 0)
        text += u"・"_s + QString::number(inactive) + tr(" 個停用");
    return text;
}

QString resourceCapacityText(const Resource &resource)
{
    // A capacity of 0 or less also reads as one party at a time.
    if (resource.capacity < 2)
        return tr("一次接一組");
    return tr("同時可接 ") + QString::number(resource.capacity) + tr(" 組");
}

std::optional<QString> resourceStaffPillText(const Resource &resource, bool staffSupported,
                                             const std::optional<StaffMember> &member)
{
    if (!staffSupported || !resource.staffMemberId)
        return std::nullopt;
    QString name;
    if (member)
        name = member->label();
    else if (!resource.staffName.isEmpty())
        name = resource.staffName;
    else
        name = tr("已連結");
    return tr("員工：") + name;
}

ResourceNotice resourceNotice(const Resource &resource, bool staffSupported, const std::optional<StaffMember> &member)
{
    // The staff link wins over the resource's own LINE ids, which are not looked at here. With the
    // member absent the switch is unknown, so the line refers to the staff list and counts as on.
    if (staffSupported && resource.staffMemberId) {
        if (!member)
            return {tr("預約通知：依員工名單"), true};
        return {tr("預約通知：") + (member->notifyBooking ? tr("開") : tr("關")), member->notifyBooking};
    }
    const qsizetype n = LineUserIds::split(resource.lineUserIds).size();
    if (n == 0)
        return {tr("未設定預約通知"), false};
    return {tr("預約通知 ") + QString::number(n) + tr(" 人"), true};
}

QString resourceDeleteMessage(const QStringList &users)
{
    QString message;
    if (!users.isEmpty())
        message = tr("這個資源目前用於：") + users.join(u"、"_s) + u"。\n"_s;
    return message + tr("刪除後顧客將無法再預約它，它的可預約時段也會一併刪除。") + u'\n'
        + tr("若只是暫時不開放，建議改用「停用」或到「營業時間與店休」新增休假。");
}

} // namespace tovalia

/*
 * Gives the display data of each member role: label and tone from the role's pill, plus an icon
 * and a translated description. memberRoles() holds the known roles in a fixed order, and
 * memberRole() looks one up by key.
 */
#include "widgets/members/member_roles.h"

#include "widgets/common/status_pill.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

MemberRoleInfo make(const QString &key, Icon icon, const char *description)
{
    const RolePillLook look = rolePillLook(key);
    return {key, look.label, look.tone, icon, QCoreApplication::translate("tovalia::MemberRoles", description)};
}

} // namespace

const QList<MemberRoleInfo> &memberRoles()
{
    // Built once, on the first call, with the translator installed at that time.
    static const QList<MemberRoleInfo> roles{
        make(u"owner"_s, Icon::verified, "全部功能，包含部署與更新雲端客服、LINE 連接、員工管理與授權。"),
        make(u"manager"_s, Icon::manageAccounts,
             "幾乎所有功能：收件匣、預約、顧客、群發、報表、AI、圖文選單與設定，也能管理員工。不能更換 LINE 連接、刪除或匯出顧客、部署雲端客服。"),
        make(u"frontdesk"_s, Icon::agent,
             "日常接待：收件匣與罐頭回覆、所有預約（新增、改期、報到）、查看與編輯顧客。不能群發、看報表或改設定。"),
        make(u"staff"_s, Icon::badge,
             "只看得到自己負責的預約（綁定的人員／資源），可以標記報到、完成、未到與備註。看不到收件匣與其他顧客。"),
    };
    return roles;
}

// An unknown key still gives a usable result, with a person icon and an empty description.
MemberRoleInfo memberRole(const QString &key)
{
    for (const MemberRoleInfo &r : memberRoles())
        if (r.key == key)
            return r;
    const RolePillLook look = rolePillLook(key);
    return {key, look.label, look.tone, Icon::person, QString()};
}

} // namespace tovalia

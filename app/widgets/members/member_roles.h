// The four member roles as the members page and the member dialog explain them: key, label and
// tone (those of the role pill), icon and what the role may do.
#pragma once

#include "models/status_tone.h"
#include "widgets/common/icons.h"

#include <QList>
#include <QString>

namespace tovalia {

struct MemberRoleInfo {
    QString key;
    QString label;
    StatusTone tone;
    Icon icon;
    QString description;
};

// "owner", "manager", "frontdesk" and "staff", in this order.
const QList<MemberRoleInfo> &memberRoles();
// The role's entry; an unknown role gets its own text as label, the neutral tone and no description.
MemberRoleInfo memberRole(const QString &key);

} // namespace tovalia

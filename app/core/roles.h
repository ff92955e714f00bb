// The role table: which permissions each member role holds. The workspace controller's `can` and
// the navigation's visibility rule both read it.
#pragma once

#include <QString>

namespace tovalia {

// The owner holds every permission; manager, frontdesk and staff hold their fixed sets; any other
// role holds none.
bool roleCan(const QString &role, const QString &permission);

} // namespace tovalia

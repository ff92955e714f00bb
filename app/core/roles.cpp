/*
 * Answers whether a role holds a permission by comparing both as exact, case-sensitive text. The
 * owner is decided before the table is read, so even a permission listed nowhere is granted to it,
 * while an unknown role gets a shared empty set.
 */
#include "core/roles.h"

#include <QHash>
#include <QSet>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

const QSet<QString> &permissionsOf(const QString &role)
{
    static const QSet<QString> none;
    static const QHash<QString, QSet<QString>> table{
        {u"manager"_s,
         {u"inbox"_s, u"bookings.all"_s, u"bookings.own"_s, u"customers"_s, u"broadcast"_s, u"reports"_s, u"ai"_s,
          u"richmenu"_s, u"settings"_s, u"members"_s, u"customers.merge"_s}},
        {u"frontdesk"_s, {u"inbox"_s, u"bookings.all"_s, u"bookings.own"_s, u"customers"_s}},
        {u"staff"_s, {u"bookings.own"_s}},
    };
    const auto it = table.constFind(role);
    return it == table.constEnd() ? none : *it;
}

} // namespace

bool roleCan(const QString &role, const QString &permission)
{
    if (role == u"owner"_s)
        return true;
    return permissionsOf(role).contains(permission);
}

} // namespace tovalia

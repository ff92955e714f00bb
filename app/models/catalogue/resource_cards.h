// What the resources tab says of each resource: its groups by type, the capacity line, the staff
// pill, the notification footer and the question before a delete. Texts only, no widgets.
#pragma once

#include "models/booking/booking_models.h"
#include "models/staff/staff_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// The resources of one type, in the order they were given.
struct ResourceGroup {
    ResourceType type = ResourceType::staff;
    QList<Resource> resources;
};

// One group per type that has a resource with an id, in the types' order; resources without an id
// are left out.
QList<ResourceGroup> resourceGroups(const QList<Resource> &resources);

// "3 個啟用中", with "・1 個停用" when some are switched off.
QString resourceGroupSubtitle(const QList<Resource> &group);

// "一次接一組" below a capacity of 2, else "同時可接 n 組".
QString resourceCapacityText(const Resource &resource);

// The staff pill's text when staff is supported and the resource is linked to a member: "員工："
// and the member's label, else the resource's own staff name, else "已連結". None without a pill.
std::optional<QString> resourceStaffPillText(const Resource &resource, bool staffSupported,
                                             const std::optional<StaffMember> &member);

// The footer's notification line and whether notifications are on.
struct ResourceNotice {
    QString text;
    bool on = false;
};
ResourceNotice resourceNotice(const Resource &resource, bool staffSupported, const std::optional<StaffMember> &member);

// The question before deleting a resource that the services named `users` book.
QString resourceDeleteMessage(const QStringList &users);

} // namespace tovalia

// What making a LINE contact a staff member decides without a window: the name the form starts
// with, the services a new booking resource can join, the resource made for the member and the
// step that creates it and adds it to the chosen services, and the words of the delete question.
#pragma once

#include "models/booking/booking_models.h"
#include "models/staff/staff_api.h"
#include "models/staff/staff_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class BookingStore;

// What the create dialog closes with.
struct StaffCreateResult {
    StaffMember member;                   // as created or found, with a resource linked in the same step
    bool existed = false;                 // the LINE user already was staff
    std::optional<Resource> resource;     // the booking resource created with the member
    std::optional<QString> resourceError; // the text of a failed resource step
};

// The LINE display name trimmed and cut to 40 code points (a pair is never split).
QString defaultStaffName(const QString &lineName);
// The services with an id whose bookings take a resource, in the store's order.
QList<Service> bookableStaffServices(const QList<Service> &services);
// A booking resource of type staff for the member: his label, capacity 1, the first palette
// colour no resource uses, active, linked to him; the store gives it its place.
Resource staffResourceFor(const StaffMember &member, const QList<Resource> &resources);
// The service with `resourceId` after its own resources; none when it already has it.
std::optional<Service> serviceWithResource(const Service &service, qint64 resourceId);

// The resource step follows a create only for a new member who has no resource yet, when the
// resource was asked for.
bool staffResourceStepDue(const StaffCreated &created, bool withResource);

// Creates the member's resource and adds it to the services, one request after another, in the
// order of `serviceIds`; the store's services and resources are loaded first when they are not.
// A failure keeps what was saved before it and comes back as the member without a resource and
// the failure's text. None once `owner` or the store has gone.
QCoro::Task<std::optional<StaffCreateResult>> addStaffResource(QPointer<QObject> owner, QPointer<BookingStore> store,
                                                               StaffMember member, QList<qint64> serviceIds);

// The paragraphs of the question before a member is deleted: two, or three with his linked
// resource.
QStringList staffDeleteParagraphs(const StaffMember &member);

} // namespace tovalia

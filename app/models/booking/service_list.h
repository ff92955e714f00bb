// The catalogue's list of services as the service's reply gives it: read without a window, so
// that a large catalogue can be read away from the UI thread (WorkerApi::getReadAway).
#pragma once

#include "models/booking/booking_models.h"

namespace tovalia {

// Orders services by `sort`, equal sorts by id (a new one, without an id, first).
void sortServices(QList<Service> &services);

// The reply's "items" as services in their order: an entry that is not an object is passed over,
// and "items" that is not a list reads as none. Touches nothing but its argument.
QList<Service> readServiceList(const Json &reply);

} // namespace tovalia

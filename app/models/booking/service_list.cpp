/*
 * Reads the services out of a reply and sorts them; a missing id counts as 0, and the stable sort
 * leaves full ties in the order of the reply.
 */
#include "models/booking/service_list.h"

#include <algorithm>

namespace tovalia {

void sortServices(QList<Service> &services)
{
    std::stable_sort(services.begin(), services.end(), [](const Service &a, const Service &b) {
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return a.id.value_or(0) < b.id.value_or(0);
    });
}

QList<Service> readServiceList(const Json &reply)
{
    QList<Service> out;
    for (const Json &item : asJsonList(member(reply, "items")))
        out.append(Service::fromJson(item));
    sortServices(out);
    return out;
}

} // namespace tovalia

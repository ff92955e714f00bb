// What the customer panel shows after a save of a LINE contact (the phone, note or tags of a
// friend without a customer record).
#pragma once

#include "core/json.h"
#include "models/inbox/inbox_models.h"

namespace tovalia {

// The save's reply "contact" laid over the contact shown. A member the reply leaves out keeps its
// shown value; so do the name and the picture when the reply's are empty, since a save never
// changes them and the service answers without them for a friend it holds no record of. A
// member the reply carries, even empty (a phone that was cleared), replaces the shown one.
Contact contactAfterSave(const Contact &shown, const Json &reply);

} // namespace tovalia

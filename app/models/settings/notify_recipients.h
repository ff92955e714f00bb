// The decisions of the notification card of the store settings editor: which of its two forms
// shows (typed LINE user ids, or the staff as recipients), whether the typed ids can be edited,
// whether the staff form keeps its advanced section of typed ids and how that section starts, and
// the count pill of a recipient group.
#pragma once

#include "models/status_tone.h"

#include <QString>

namespace tovalia {

class StoreSettingsEdit;

// The document holds "notify", or there is no document yet.
bool notifyStored(const StoreSettingsEdit &edit);
// The staff form: the service keeps staff recipients (`staffVersion`) and the document "notify".
bool notifyUsesStaff(const StoreSettingsEdit &edit, bool staffVersion);
// The advanced section of typed ids shows: the saved lists or the inputs hold an id (so that
// clearing both inputs keeps it until the cleared lists are saved).
bool hasLegacyIds(const StoreSettingsEdit &edit);
// The advanced section starts expanded: it is first shown after a refused save whose id lists
// fail their check.
bool legacyIdsStartExpanded(const StoreSettingsEdit &edit, bool showErrors);

// The pill of a recipient group: "N 位員工" in the success tone, "沒有人" in the neutral tone for 0.
struct CountPill {
    QString text;
    StatusTone tone = StatusTone::neutral;
};
CountPill staffCountPill(int count);

} // namespace tovalia

/*
 * Derives what the notification card shows from a settings edit's typed values and its saved
 * document, which may be missing, and keeps no state of its own.
 */
#include "models/settings/notify_recipients.h"

#include "models/line_user_ids.h"
#include "models/settings/store_settings_edit.h"

#include <QCoreApplication>

namespace tovalia {

// With no document yet the answer is yes, which leaves staffVersion alone to pick the form in
// notifyUsesStaff.
bool notifyStored(const StoreSettingsEdit &edit) { return !edit.settings() || edit.settings()->supportsNotify(); }

bool notifyUsesStaff(const StoreSettingsEdit &edit, bool staffVersion) { return staffVersion && notifyStored(edit); }

bool hasLegacyIds(const StoreSettingsEdit &edit)
{
    const StoreEditValues &v = edit.values();
    // Blank text counts as no ids. The saved lists are consulted once both inputs turn out blank.
    if (!v.handoffUserIds.trimmed().isEmpty() || !v.bookingUserIds.trimmed().isEmpty())
        return true;
    if (!edit.settings())
        return false;
    const NotifySettings &saved = edit.settings()->notify;
    return !saved.handoffUserIds.trimmed().isEmpty() || !saved.bookingUserIds.trimmed().isEmpty();
}

bool legacyIdsStartExpanded(const StoreSettingsEdit &edit, bool showErrors)
{
    const StoreEditValues &v = edit.values();
    // Looks at the typed ids, not the saved ones; one failing list is enough.
    return showErrors
        && (LineUserIds::validate(v.handoffUserIds, StoreSettingsEdit::kMaxLineIds) || LineUserIds::validate(v.bookingUserIds, StoreSettingsEdit::kMaxLineIds));
}

CountPill staffCountPill(int count)
{
    if (count > 0)
        return {QCoreApplication::translate("NotifyRecipients", "%1 位員工").arg(count), StatusTone::success};
    return {QCoreApplication::translate("NotifyRecipients", "沒有人"), StatusTone::neutral};
}

} // namespace tovalia

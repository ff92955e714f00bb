/*
 * Starts from the shown contact and overwrites it field by field from the parsed reply: identity
 * fields when the new value is non-empty, editable ones when the raw reply has the key.
 */
#include "models/inbox/contact_save.h"

namespace tovalia {

Contact contactAfterSave(const Contact &shown, const Json &reply)
{
    if (!reply.is_object())
        return shown;
    const Contact read = Contact::fromJson(reply);
    Contact out = shown;
    const auto has = [&reply](const char *key) { return reply.contains(key); };
    if (!read.lineUserId.isEmpty())
        out.lineUserId = read.lineUserId;
    if (!read.displayName.isEmpty())
        out.displayName = read.displayName;
    if (!read.pictureUrl.isEmpty())
        out.pictureUrl = read.pictureUrl;
    // A reply of {"phone": ""} clears the phone, while {} leaves it alone.
    if (has("phone"))
        out.phone = read.phone;
    if (has("tags"))
        out.tags = read.tags;
    if (has("note"))
        out.note = read.note;
    if (has("followed"))
        out.followed = read.followed;
    if (has("staff_member_id"))
        out.staffMemberId = read.staffMemberId;
    return out;
}

} // namespace tovalia

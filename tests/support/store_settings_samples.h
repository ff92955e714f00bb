// Settings documents and staff lists for the store settings editor's tests: a current document
// (with or without typed recipient ids), one whose "notify" has no "ai_alert", and staff with
// every combination of notification switches, active and not, linked to a resource or not.
#pragma once

#include "core/json.h"
#include "fake_booking_service.h"
#include "test_json.h"

#include <QString>

namespace tovalia::test {

inline constexpr char kTypedHandoffId[] = "U0000000000000000000000000000a042";
inline constexpr char kTypedBookingId[] = "U00000000000000000000000000000b01";

// A current service's document; `typedIds`: the two recipient lists hold one id each.
inline Json currentStoreDocument(bool typedIds = false, int autoCloseHours = 12)
{
    Json doc = parse(R"({
      "shop": {"name": "小島咖啡", "phone": "02-1234-5678", "address": "台北市大安區", "map_url": "",
               "visible": {"name": true, "phone": true, "address": true, "map_url": true, "hours": true}},
      "auto_reply": {"enabled": true, "greeting": "歡迎", "handoff_message": "稍等", "fallback_message": "抱歉",
                     "skip_keywords": ["抽獎"]},
      "notify": {"handoff_user_ids": "", "booking_user_ids": "", "notify_resource": true, "ai_alert": true},
      "inbox": {"auto_close_hours": 12, "note": "kept"}
    })");
    doc["inbox"]["auto_close_hours"] = autoCloseHours;
    if (typedIds) {
        doc["notify"]["handoff_user_ids"] = kTypedHandoffId;
        doc["notify"]["booking_user_ids"] = kTypedBookingId;
    }
    return doc;
}

// A document of a service that keeps recipients but no AI alert switch.
inline Json notifyWithoutAiAlertDocument()
{
    Json doc = currentStoreDocument();
    doc["notify"].erase("ai_alert");
    return doc;
}

// An older service's document: no per-field switches, auto-close, skip keywords or recipients.
inline Json olderStoreDocument()
{
    return parse(R"({"shop": {"name": "老店", "phone": "", "address": "", "map_url": ""},
      "auto_reply": {"enabled": true, "greeting": "", "handoff_message": "", "fallback_message": ""}})");
}

// Staff on `booking`: 阿哲 with every switch and a resource of the same name; 小雯 on hand-overs
// and her own bookings as "設計師 小雯"; 阿凱, inactive with every switch; 小芸 on her own bookings
// without a resource (so she receives none).
inline void addRecipientStaff(FakeBookingService &booking)
{
    booking.addStaff(Json{{"id", 41}, {"line_user_id", "U0000000000000000000000000000a041"}, {"name", "阿哲"},
                          {"active", true}, {"notify_booking", true}, {"notify_all_bookings", true},
                          {"notify_handoff", false}, {"resource_id", 7}, {"resource_name", "阿哲"}});
    booking.addStaff(Json{{"id", 42}, {"line_user_id", "U0000000000000000000000000000a042"}, {"name", "小雯"},
                          {"active", true}, {"notify_booking", true}, {"notify_all_bookings", false},
                          {"notify_handoff", true}, {"resource_id", 8}, {"resource_name", "設計師 小雯"}});
    booking.addStaff(Json{{"id", 43}, {"line_user_id", "U0000000000000000000000000000a043"}, {"name", "阿凱"},
                          {"active", false}, {"notify_booking", true}, {"notify_all_bookings", true},
                          {"notify_handoff", true}, {"resource_id", 9}, {"resource_name", "阿凱"}});
    booking.addStaff(Json{{"id", 44}, {"line_user_id", "U0000000000000000000000000000a044"}, {"name", "小芸"},
                          {"active", true}, {"notify_booking", true}, {"notify_all_bookings", false},
                          {"notify_handoff", false}});
}

} // namespace tovalia::test

// The store settings: the typed sections "shop", "auto_reply" and "notify" of the settings
// document, the editor's copy of the whole document, the tests that tell an older cloud service by
// the keys it lacks, the comparison that decides which sections a save sends, and the opening-hours
// text the AI is given (GET "/v1/ai/hours-preview").
//
// Every reader is tolerant and shares one set of rules: a text member that is missing or null is
// "", any other non-text value its JSON text (7 → "7", true → "true"); a boolean member takes a
// boolean as it is, a number as true unless 0, a text as true when it is "1" or "true" in any case
// (false for any other text), and anything else (missing, null, a list) as the key's default; a
// section that is not an object reads as an empty one.
#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

class WorkerApi;

// Which shop fields the cloud service's AI, notifications and message templates may use; a field
// switched off keeps its value.
struct ShopVisibility {
    bool name = true;
    bool phone = true;
    bool address = true;
    bool mapUrl = true;
    // Whether the AI is given the shop's opening hours.
    bool hours = true;

    static ShopVisibility fromJson(const Json &obj);
    // "name", "phone", "address", "map_url", "hours".
    Json toJson() const;
    // The flags given replaced, the others kept.
    ShopVisibility copyWith(std::optional<bool> name = std::nullopt, std::optional<bool> phone = std::nullopt,
                            std::optional<bool> address = std::nullopt, std::optional<bool> mapUrl = std::nullopt,
                            std::optional<bool> hours = std::nullopt) const;

    bool operator==(const ShopVisibility &) const = default;
};

size_t qHash(const ShopVisibility &visibility, size_t seed = 0) noexcept;

// Section "shop".
struct ShopInfo {
    QString name;
    QString phone;
    QString address;
    QString mapUrl;
    ShopVisibility visible;

    static ShopInfo fromJson(const Json &obj);
    // "name", "phone", "address", "map_url", "visible".
    Json toJson() const;

    bool operator==(const ShopInfo &) const = default;
};

// Section "auto_reply".
struct AutoReplySettings {
    // Whether the welcome message goes to a customer who adds the account as a friend.
    bool enabled = true;
    QString greeting;
    // Sent when a customer asks for a person.
    QString handoffMessage;
    // Sent when the AI cannot answer.
    QString fallbackMessage;
    // The messages the AI leaves alone; none when the service keeps no such list (the key is
    // missing or not an array). Each entry is read as text.
    std::optional<QStringList> skipKeywords;

    static AutoReplySettings fromJson(const Json &obj);
    // "enabled", "greeting", "handoff_message", "fallback_message", then "skip_keywords" only when
    // the list is present.
    Json toJson() const;

    bool operator==(const AutoReplySettings &) const = default;
};

// Section "notify". The recipient lists stay in the text form the service stores (LINE user ids
// separated by commas); the editor splits them for display.
struct NotifySettings {
    QString handoffUserIds;
    QString bookingUserIds;
    // Also notify the booked resource (or the staff linked to it).
    bool notifyResource = true;
    // Send AI problems to the hand-over recipients by LINE.
    bool aiAlert = true;

    static NotifySettings fromJson(const Json &obj);
    // "handoff_user_ids", "booking_user_ids" (each in the stored form: the ids once each, joined by
    // "," whatever separated them), "notify_resource", "ai_alert".
    Json toJson() const;

    bool operator==(const NotifySettings &) const = default;
};

// The store settings editor's model of the settings document.
struct StoreSettings {
    ShopInfo shop;
    AutoReplySettings autoReply;
    NotifySettings notify;
    // The document as received without "business_hours", every other member in its order.
    Json raw = Json::object();

    // The model of a document (a reply's "settings"); anything but an object reads as an empty one.
    static StoreSettings fromJson(const Json &document);
    // A copy of `raw` with "shop", "auto_reply" and "notify" set to the three sections' JSON.
    Json toJson() const;
    // This model's sections that differ from `other`'s, compared as JSON text, in the order
    // "shop", "auto_reply", "notify"; empty when none does. Nothing else of the document counts.
    Json diff(const StoreSettings &other) const;

    // The document holds "notify" at all: the service stores notification recipients.
    bool supportsNotify() const;
    // "notify" is an object holding "ai_alert".
    bool supportsAiAlert() const;
    // "shop" is an object whose "visible" is an object holding "hours".
    bool supportsShopHours() const;
    // The editor's tests of the same kind: "shop"."visible" is an object (per-field switches),
    // "inbox" is an object (auto-close), the auto-reply's skip keywords are present.
    bool supportsShopVisibility() const;
    bool supportsAutoClose() const;
    bool supportsSkipKeywords() const { return autoReply.skipKeywords.has_value(); }
};

// The opening hours of the next 14 days as the AI sees them.
struct HoursPreview {
    // Whether the shop has opening hours at all.
    bool configured = false;
    QString text;

    static HoursPreview fromJson(const Json &reply);
    // The text's lines, trimmed, empty ones dropped, in order.
    QStringList lines() const;

    // GET "/v1/ai/hours-preview"; none when the service does not offer it (404 "not_found"). Any
    // other failure is thrown.
    static QCoro::Task<std::optional<HoursPreview>> load(WorkerApi *api);
};

} // namespace tovalia

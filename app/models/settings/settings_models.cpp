/*
 * Maps the store settings document to typed sections and back, and loads the preview of the
 * business hours. StoreSettings::fromJson hands the sections to their structs and keeps the
 * document in raw; toJson lays the sections over raw again, so top-level members without a struct
 * are carried along. diff builds on toJson to find the changed sections. The supports functions
 * ask raw and not the typed fields, because those hold defaults that hide whether the service sent
 * a value.
 */
#include "models/settings/settings_models.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/worker_api.h"
#include "models/line_user_ids.h"
#include "models/settings_document.h"

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString textOf(const Json &obj, const char *key) { return lenientText(member(obj, key)); }

bool boolOf(const Json &obj, const char *key, bool fallback) { return lenientBool(member(obj, key), fallback); }

Json text(const QString &s) { return toJson(s); }

// The sections that diff compares. They match the ones StoreSettings::toJson overwrites; a section
// added there but not here could change without appearing in a diff.
const char *const kSections[] = {"shop", "auto_reply", "notify"};

} // namespace

// ---- ShopVisibility ------------------------------------------------------------------------------

ShopVisibility ShopVisibility::fromJson(const Json &obj)
{
    // The flags fall back to true, so a field the document says nothing about counts as visible.
    ShopVisibility v;
    v.name = boolOf(obj, "name", true);
    v.phone = boolOf(obj, "phone", true);
    v.address = boolOf(obj, "address", true);
    v.mapUrl = boolOf(obj, "map_url", true);
    v.hours = boolOf(obj, "hours", true);
    return v;
}

Json ShopVisibility::toJson() const
{
    Json out = Json::object();
    out["name"] = name;
    out["phone"] = phone;
    out["address"] = address;
    out["map_url"] = mapUrl;
    out["hours"] = hours;
    return out;
}

ShopVisibility ShopVisibility::copyWith(std::optional<bool> name, std::optional<bool> phone,
                                        std::optional<bool> address, std::optional<bool> mapUrl,
                                        std::optional<bool> hours) const
{
    // An empty argument keeps the current flag, while an explicit false replaces it: false for
    // phone and std::nullopt for the rest turns off phone alone.
    ShopVisibility v = *this;
    v.name = name.value_or(v.name);
    v.phone = phone.value_or(v.phone);
    v.address = address.value_or(v.address);
    v.mapUrl = mapUrl.value_or(v.mapUrl);
    v.hours = hours.value_or(v.hours);
    return v;
}

size_t qHash(const ShopVisibility &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.name, v.phone, v.address, v.mapUrl, v.hours);
}

// ---- ShopInfo ------------------------------------------------------------------------------------

ShopInfo ShopInfo::fromJson(const Json &obj)
{
    ShopInfo s;
    s.name = textOf(obj, "name");
    s.phone = textOf(obj, "phone");
    s.address = textOf(obj, "address");
    s.mapUrl = textOf(obj, "map_url");
    s.visible = ShopVisibility::fromJson(jsonObjectOrEmpty(member(obj, "visible")));
    return s;
}

Json ShopInfo::toJson() const
{
    Json out = Json::object();
    out["name"] = text(name);
    out["phone"] = text(phone);
    out["address"] = text(address);
    out["map_url"] = text(mapUrl);
    out["visible"] = visible.toJson();
    return out;
}

// ---- AutoReplySettings ---------------------------------------------------------------------------

AutoReplySettings AutoReplySettings::fromJson(const Json &obj)
{
    AutoReplySettings a;
    a.enabled = boolOf(obj, "enabled", true);
    a.greeting = textOf(obj, "greeting");
    a.handoffMessage = textOf(obj, "handoff_message");
    a.fallbackMessage = textOf(obj, "fallback_message");
    const Json &keywords = member(obj, "skip_keywords");
    // Without an array skipKeywords stays unset, which differs from the empty list that [] gives.
    // toJson depends on the difference.
    if (keywords.is_array()) {
        QStringList list;
        list.reserve(qsizetype(keywords.size()));
        for (const Json &k : keywords)
            list.append(lenientText(k));
        a.skipKeywords = std::move(list);
    }
    return a;
}

Json AutoReplySettings::toJson() const
{
    Json out = Json::object();
    out["enabled"] = enabled;
    out["greeting"] = text(greeting);
    out["handoff_message"] = text(handoffMessage);
    out["fallback_message"] = text(fallbackMessage);
    // An unset list leaves the key out, so a document that came without it can go back without it;
    // an emptied list goes out as [].
    if (skipKeywords) {
        Json list = Json::array();
        for (const QString &k : *skipKeywords)
            list.push_back(text(k));
        out["skip_keywords"] = std::move(list);
    }
    return out;
}

// ---- NotifySettings ------------------------------------------------------------------------------

NotifySettings NotifySettings::fromJson(const Json &obj)
{
    NotifySettings n;
    n.handoffUserIds = textOf(obj, "handoff_user_ids");
    n.bookingUserIds = textOf(obj, "booking_user_ids");
    n.notifyResource = boolOf(obj, "notify_resource", true);
    n.aiAlert = boolOf(obj, "ai_alert", true);
    return n;
}

Json NotifySettings::toJson() const
{
    Json out = Json::object();
    // Normalized on the way out, while fromJson keeps the text as it came. Since diff compares
    // this output, two spellings of the ids that normalize to the same text are no change.
    out["handoff_user_ids"] = text(LineUserIds::normalize(handoffUserIds));
    out["booking_user_ids"] = text(LineUserIds::normalize(bookingUserIds));
    out["notify_resource"] = notifyResource;
    out["ai_alert"] = aiAlert;
    return out;
}

// ---- StoreSettings -------------------------------------------------------------------------------

StoreSettings StoreSettings::fromJson(const Json &document)
{
    const Json &doc = jsonObjectOrEmpty(document);
    StoreSettings s;
    s.shop = ShopInfo::fromJson(SettingsDocument::section(doc, "shop"));
    s.autoReply = AutoReplySettings::fromJson(SettingsDocument::section(doc, "auto_reply"));
    s.notify = NotifySettings::fromJson(SettingsDocument::section(doc, "notify"));
    s.raw = doc;
    // Business hours are taken out of the copy, so writing a loaded document back carries none of
    // them.
    s.raw.erase(SettingsDocument::kBusinessHours);
    return s;
}

Json StoreSettings::toJson() const
{
    // Starts from raw, so "inbox" and other sections pass through. The three below are replaced
    // whole, and are written even when raw had none.
    Json out = jsonObjectOrEmpty(raw);
    out["shop"] = shop.toJson();
    out["auto_reply"] = autoReply.toJson();
    out["notify"] = notify.toJson();
    return out;
}

Json StoreSettings::diff(const StoreSettings &other) const
{
    // Both sides are compared as they would be written. If the greeting alone differs, the result
    // holds this object's full "auto_reply" section, not just the greeting; with no difference it
    // is {}. A change in "inbox" is not reported.
    const Json mine = toJson();
    const Json theirs = other.toJson();
    Json out = Json::object();
    for (const char *name : kSections) {
        const Json &section = member(mine, name);
        if (dumpJson(section) != dumpJson(member(theirs, name)))
            out[name] = section;
    }
    return out;
}

// Presence is enough, so even a null "notify" counts; the checks below ask for an object.
bool StoreSettings::supportsNotify() const { return raw.is_object() && raw.contains("notify"); }

bool StoreSettings::supportsAiAlert() const
{
    const Json &notify = member(raw, "notify");
    return notify.is_object() && notify.contains("ai_alert");
}

bool StoreSettings::supportsShopHours() const
{
    const Json &visible = member(member(raw, "shop"), "visible");
    return visible.is_object() && visible.contains("hours");
}

bool StoreSettings::supportsShopVisibility() const { return member(member(raw, "shop"), "visible").is_object(); }

// Judged by the "inbox" section, which has no typed field and lives in raw alone.
bool StoreSettings::supportsAutoClose() const { return member(raw, "inbox").is_object(); }

// ---- HoursPreview --------------------------------------------------------------------------------

HoursPreview HoursPreview::fromJson(const Json &reply)
{
    HoursPreview p;
    p.configured = boolOf(reply, "configured", false);
    p.text = textOf(reply, "text");
    return p;
}

QStringList HoursPreview::lines() const
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        // Splitting an empty text gives one empty piece. It is dropped here like other blank
        // lines, so the result is an empty list.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QCoro::Task<std::optional<HoursPreview>> HoursPreview::load(WorkerApi *api)
{
    std::optional<Json> reply;
    try {
        Json r = co_await api->get(u"/v1/ai/hours-preview"_s);
        reply = std::move(r);
    } catch (const ApiException &e) {
        // Both must match for the answer to become none: a 404 with another code, or not_found
        // with another status, goes on to the caller as a failure.
        if (e.status != 404 || e.code != u"not_found"_s)
            throw;
    }
    if (!reply)
        co_return std::nullopt;
    co_return fromJson(*reply);
}

} // namespace tovalia

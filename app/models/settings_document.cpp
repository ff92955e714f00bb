/*
 * Reads, writes and merges the settings object exchanged with the service. Both requests are
 * coroutines that hand back a document by value, which the caller can pass as `known` to a later
 * save. The local merge runs only when the reply carries no settings object.
 */
#include "models/settings_document.h"

#include "core/record_readers.h"
#include "core/worker_api.h"

using namespace Qt::StringLiterals;

namespace tovalia {

QCoro::Task<Json> SettingsDocument::load(WorkerApi *api)
{
    const Json reply = co_await api->get(u"/v1/settings"_s);
    Json document = jsonObjectOrEmpty(member(reply, "settings"));
    co_return document;
}

QCoro::Task<Json> SettingsDocument::save(WorkerApi *api, Json sections, Json known)
{
    if (!known.is_object())
        known = Json::object();
    if (!sections.is_object())
        sections = Json::object();
    // Erased before the emptiness test, so a write holding nothing but this section sends no
    // request.
    sections.erase(kBusinessHours);
    if (sections.empty())
        co_return known;
    const Json reply = co_await api->put(u"/v1/settings"_s, sections);
    const Json &settings = member(reply, "settings");
    if (settings.is_object()) {
        Json document = settings;
        co_return document;
    }
    Json document = merged(known, sections);
    co_return document;
}

Json SettingsDocument::merged(const Json &document, const Json &sections)
{
    Json out = jsonObjectOrEmpty(document);
    if (!sections.is_object())
        return out;
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // operator[] adds a missing key as null, so a new section takes the else branch and is
        // stored whole. With {"a":1,"b":2} stored, sending {"b":3} gives {"a":1,"b":3}.
        Json &stored = out[it.key()];
        if (it.value().is_object() && stored.is_object()) {
            for (auto key = it.value().begin(); key != it.value().end(); ++key)
                stored[key.key()] = key.value();
        } else {
            stored = it.value();
        }
    }
    return out;
}

const Json &SettingsDocument::section(const Json &document, const char *name)
{
    return jsonObjectOrEmpty(member(document, name));
}

const Json &SettingsDocument::listSection(const Json &document, const char *name)
{
    static const Json empty = Json::array();
    const Json &value = member(document, name);
    return value.is_array() ? value : empty;
}

} // namespace tovalia

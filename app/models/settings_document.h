// The shop's settings document: one JSON object of sections ("shop", "auto_reply", "notify",
// "inbox", "webhook_forwards", "ai", "booking", "booking_form", "review") that the cloud service
// keeps under "/v1/settings" and many pages read and write.
//
// A page reads the document when it loads and keeps its own copy for its life; nothing is cached
// between pages, and no page hears of another page's write. Callers hand in the shop's one client
// (`WorkspaceScope::api()`).
//
// A write names only the sections it changes. An object section carries only the keys it sets (the
// service keeps the stored keys it leaves out); an array section ("webhook_forwards") replaces the
// stored one whole. The reply's "settings" is the document after the change; a service that sends
// none leaves the writer with its own copy, the sent sections merged in by the same rules. No
// revision is sent: within one section the last write wins. "business_hours" is never written.
#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>

namespace tovalia {

class WorkerApi;

struct SettingsDocument {
    SettingsDocument() = delete;

    // The member the console never reads nor writes (opening hours are edited as schedules).
    static constexpr char kBusinessHours[] = "business_hours";

    // GET "/v1/settings": the reply's "settings" object; a reply without one is an empty document.
    // Throws the request's failure.
    static QCoro::Task<Json> load(WorkerApi *api);

    // PUT "/v1/settings" with `sections` (an object of section name → new value): the document
    // after the change, the reply's "settings" when it is an object, else `known` (the caller's
    // last copy) with the sent sections merged in. "business_hours" is taken out of the body; a
    // write that is left with nothing to send sends nothing and answers `known`. Throws the
    // request's failure, which leaves nothing changed.
    static QCoro::Task<Json> save(WorkerApi *api, Json sections, Json known);

    // `document` with `sections` merged in as the service merges a write: an object into a stored
    // object key by key, anything else (an array section, or a section stored in another shape)
    // in place of the stored value.
    static Json merged(const Json &document, const Json &sections);

    // A section read for its keys: the member when it is an object, else an empty object.
    static const Json &section(const Json &document, const char *name);
    // A list section ("webhook_forwards"): the member when it is an array, else an empty array.
    static const Json &listSection(const Json &document, const char *name);
};

} // namespace tovalia

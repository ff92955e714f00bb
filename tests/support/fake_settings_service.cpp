/*
 * Answers the settings routes from one in-memory document that a PUT changes and later GETs read
 * back. The constructor registers the handlers; they go through put() or straight to reply(),
 * which decides from the flags whether the document is sent. The handlers read the public members
 * at each request, so a test can change them between requests.
 */
#include "fake_settings_service.h"

namespace tovalia::test {

namespace {

FakeReply badRequest() { return FakeReply::error(400, QStringLiteral("invalid"), QStringLiteral("格式錯誤")); }

} // namespace

FakeSettingsService *FakeSettingsService::serve(FakeCloudService &cloud)
{
    if (auto *existing = cloud.findChild<FakeSettingsService *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FakeSettingsService(cloud);
}

FakeSettingsService::FakeSettingsService(FakeCloudService &cloud) : QObject(&cloud)
{
    cloud.on(QStringLiteral("GET /v1/settings"), [this](const RecordedRequest &) { return reply(false); });
    cloud.on(QStringLiteral("PUT /v1/settings"), [this](const RecordedRequest &r) { return put(r); });
    cloud.on(QStringLiteral("GET /v1/ai/hours-preview"), [this](const RecordedRequest &) {
        if (!hoursPreview)
            return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到"));
        return FakeReply::ok(*hoursPreview);
    });
}

FakeReply FakeSettingsService::put(const RecordedRequest &r)
{
    if (!r.json || !r.json->is_object())
        return badRequest();
    // Every section is checked before the first is stored, so {"ai":{"a":1},"shop":5} is refused
    // without having merged "ai".
    for (auto section = r.json->begin(); section != r.json->end(); ++section)
        if (!section.value().is_object() && !section.value().is_array())
            return badRequest();
    for (auto section = r.json->begin(); section != r.json->end(); ++section) {
        // For a new section, operator[] inserts null, which is no object, so the section is stored
        // whole. Otherwise {"a":1,"b":2} merged with {"b":3} becomes {"a":1,"b":3}.
        Json &kept = document[section.key()];
        if (section.value().is_array() || !kept.is_object()) {
            kept = section.value();
            continue;
        }
        for (auto key = section.value().begin(); key != section.value().end(); ++key)
            kept[key.key()] = key.value();
    }
    return reply(true);
}

FakeReply FakeSettingsService::reply(bool write) const
{
    if (omitSettings || (write && !settingsInReply))
        return FakeReply::ok();
    return FakeReply::ok({{"settings", document}});
}

} // namespace tovalia::test

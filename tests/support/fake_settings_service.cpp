#include "fake_settings_service.h"

namespace tovalia::test {

FakeSettingsService::FakeSettingsService(FakeCloudService &cloud) : QObject(&cloud)
{
    cloud.on(QStringLiteral("GET /v1/settings"), [this](const RecordedRequest &) { return reply(); });
    cloud.on(QStringLiteral("PUT /v1/settings"), [this](const RecordedRequest &r) {
        if (!r.json || !r.json->is_object())
            return FakeReply::error(400, QStringLiteral("invalid"), QStringLiteral("格式錯誤"));
        for (auto section = r.json->begin(); section != r.json->end(); ++section) {
            if (!section.value().is_object())
                return FakeReply::error(400, QStringLiteral("invalid"), QStringLiteral("格式錯誤"));
            Json &kept = document[section.key()];
            if (!kept.is_object())
                kept = Json::object();
            for (auto key = section.value().begin(); key != section.value().end(); ++key)
                kept[key.key()] = key.value();
        }
        return reply();
    });
}

FakeReply FakeSettingsService::reply() const
{
    if (omitSettings)
        return FakeReply::ok();
    return FakeReply::ok({{"settings", document}});
}

} // namespace tovalia::test

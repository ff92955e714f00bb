// The shop's settings document of a cloud service ("/v1/settings"), in memory, on a
// FakeCloudService: one document per service, whichever fakes of the shop keep sections in it
// (the booking service's "booking", "booking_form" and "review" among them). GET answers the whole
// document; PUT merges each object section it sends key by key, replaces each array section
// ("webhook_forwards") whole, refuses any other value with 400 (changing nothing), and answers the
// document after the change. GET "/v1/ai/hours-preview" answers `hoursPreview` once it is set, and
// is not found before, as on an older service.
#pragma once

#include "fake_cloud_service.h"

#include <QObject>
#include <optional>

namespace tovalia::test {

class FakeSettingsService : public QObject {
    Q_OBJECT
public:
    // The settings of `cloud`, made and served at the first call; `cloud` owns them.
    static FakeSettingsService *serve(FakeCloudService &cloud);

    // One member per section ("ai", "shop", …).
    Json document = Json::object();
    // Answers both routes with {"ok":true} alone, as a service that sends no document back.
    bool omitSettings = false;
    // False: PUT alone answers {"ok":true} without the document (GET still answers it).
    bool settingsInReply = true;
    // The members of the hours preview's reply ("configured", "text"); none: the route is not found.
    std::optional<Json> hoursPreview;

private:
    explicit FakeSettingsService(FakeCloudService &cloud);
    FakeReply reply(bool write) const;
    FakeReply put(const RecordedRequest &r);
};

} // namespace tovalia::test

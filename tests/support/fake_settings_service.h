// The shop's settings document of a cloud service ("/v1/settings"), in memory, on a
// FakeCloudService: GET answers the whole document, PUT changes only the sections and keys it
// sends and answers the document after the change.
#pragma once

#include "fake_cloud_service.h"

#include <QObject>

namespace tovalia::test {

class FakeSettingsService : public QObject {
    Q_OBJECT
public:
    // Registers the routes on `cloud`, which owns the service.
    explicit FakeSettingsService(FakeCloudService &cloud);

    // One object per section ("ai", "shop", …).
    Json document = Json::object();
    // Answers both routes with {"ok":true} alone, as a service that sends no document back.
    bool omitSettings = false;

private:
    FakeReply reply() const;
};

} // namespace tovalia::test

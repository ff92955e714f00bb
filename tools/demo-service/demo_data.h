// Seeded demo data for the demo service.
#pragma once

#include "fake_account_server.h"
#include "fake_cloud_service.h"

namespace tovalia::demo {

struct DemoAccountInfo {
    QString email;
    QString password;
    QString note;
};

// Seeds the account server with the demo accounts; `cloudA` serves the deployed demo shop.
QList<DemoAccountInfo> seedAccounts(test::FakeAccountServer &server, const test::FakeCloudService &cloudA);
void seedCloud(test::FakeCloudService &cloud);

} // namespace tovalia::demo

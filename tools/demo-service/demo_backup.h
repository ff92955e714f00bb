// The main demo shop's backup: GET "/v1/backup" makes the document from what the shop's other
// demo services hold now, and POST "/v1/backup/restore" puts the rich menus (as drafts) and the
// settings of a backup back; the other sections answer with their counts.
#pragma once

#include "fake_cloud_service.h"

namespace tovalia::demo {

void serveDemoBackup(test::FakeCloudService &cloud, const QString &shopName);

} // namespace tovalia::demo

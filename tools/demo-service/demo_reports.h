// The demo shops' reports: 小島咖啡 and 晴天瑜珈 answer "/v1/reports" for any period with figures
// that follow the calendar (bookings every day up to today, busier at the weekend and in the
// evening, revenue, a dozen services, named and unnamed top customers, the AI and the inbox, the
// broadcasts of this month); 小島咖啡 老店 runs a cloud service without reports and answers 404.
#pragma once

#include "fake_cloud_service.h"

#include <QDate>

namespace tovalia::demo {

// The figures of the coffee shop (`yoga` false) or the yoga studio for from … to, seen on `today`.
Json demoReportFigures(QDate from, QDate to, QDate today, bool yoga = false);

void serveDemoReports(test::FakeCloudService &cloud, bool yoga = false);
void serveDemoReportsMissing(test::FakeCloudService &cloud);

} // namespace tovalia::demo

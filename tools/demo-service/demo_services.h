// What the service editor shows in the demo: pictures for two of the main shop's services, served
// by its own demo cloud service on loopback, a booking window on one service, and a service of
// the shop whose cloud service is too old for variants and add-ons.
#pragma once

#include "fake_cloud_service.h"

#include <QByteArray>

namespace tovalia::demo {

// A small landscape PNG of a cup on a warm gradient of the `hue` (0..359).
QByteArray demoServicePicturePng(int hue, int width = 480, int height = 320);

// On the main shop (`main`, whose booking back end is served already): the pictures of
// 手沖咖啡體驗 and 拉花課程 and 包場聚會's booking window from today (`nowSecs`) for 90 days.
void seedDemoServices(test::FakeCloudService &main, qint64 nowSecs);

// On the older shop (`legacy`, booking back end served already): one service of its person.
void seedLegacyServices(test::FakeCloudService &legacy);

} // namespace tovalia::demo

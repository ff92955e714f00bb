// The demo shop's rich menus: the live two-page menu with background pictures drawn in code, a
// two-page draft, a one-page small draft without a picture and an archived menu.
#pragma once

#include "fake_rich_menus.h"

#include <QByteArray>

namespace tovalia::demo {

// The shop's map address, which the menus' "門市地址" buttons open.
inline constexpr char kDemoMapUrl[] = "https://maps.example.com/?q=小島咖啡";

// A 2500-wide PNG background of `rows` × `columns` tiles on a gradient of `hue` (0..359),
// `height` high.
QByteArray demoRichMenuPng(int hue, int rows, int columns, int height = 1686);

// Serves the rich-menu routes on `cloud` with the demo menus; `now` in epoch seconds.
test::FakeRichMenus *serveDemoRichMenus(test::FakeCloudService &cloud, qint64 now);

// A deployed shop's service that has no menus yet: the rich-menu routes with an empty list, as a
// freshly deployed service answers them. A service already serving them is left as it is.
void serveFreshRichMenus(test::FakeCloudService &cloud);

// The second shop's one draft menu, with a "門市地址" button while the shop has no map address.
test::FakeRichMenus *serveDemoBranchRichMenus(test::FakeCloudService &cloud, qint64 now);

} // namespace tovalia::demo

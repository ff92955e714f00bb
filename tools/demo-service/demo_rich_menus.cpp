/*
 * Builds the rich menus of the demo shops as JSON and adds them to the fake rich menu service of a
 * cloud. Small helpers make the actions, areas and pages; the groups are put together from them
 * and added, and the ids handed back are then used to attach generated pictures. Page buttons
 * refer to other pages by their position in the same group, so the order of a group's pages
 * matters. Large pages are laid out on 2500 × 1686 and small ones on 2500 × 843.
 */
#include "demo_rich_menus.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <cmath>

namespace tovalia::demo {

namespace {

// Coordinates are in the pixels of the full 2500-wide page, with the origin at the top left.
Json area(int x, int y, int w, int h, Json action)
{
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"action", std::move(action)}};
}

// The key is sent as "action=<key>", so postback("立即預約", "book") carries the data "action=book".
// An empty key leaves just "action=".
Json postback(const char *label, const char *key)
{
    return {{"type", "postback"}, {"label", label}, {"data", std::string("action=") + key}};
}

Json message(const char *label, const char *text) { return {{"type", "message"}, {"label", label}, {"text", text}}; }

Json link(const char *label, const char *uri) { return {{"type", "uri"}, {"label", label}, {"uri", uri}}; }

// `page` is the zero-based position in the group's "pages" array, not a page id; ids exist only
// once the group has been added.
Json toPage(const char *label, int page) { return {{"type", "page"}, {"label", label}, {"page", page}}; }

Json page(const char *name, const char *size, const char *chatBar, Json areas)
{
    return {{"page_name", name}, {"size", size}, {"chat_bar_text", chatBar}, {"areas", std::move(areas)}};
}

// The main menu: six tiles of 834/833 × 843.
Json mainPage()
{
    // The columns are 834, 833 and 833 wide because 2500 does not divide by three; they start at
    // 0, 834 and 1667. Two rows of 843 fill the height of 1686. The last tile leads to page 1, so
    // a group that uses this page needs a second one.
    return page("主選單", "large", "點我預約",
                Json::array({area(0, 0, 834, 843, postback("立即預約", "book")),
                             area(834, 0, 833, 843, postback("我的預約", "my_bookings")),
                             area(1667, 0, 833, 843, message("營業時間", "營業時間")),
                             area(0, 843, 834, 843, link("門市地址", kDemoMapUrl)),
                             area(834, 843, 833, 843, message("常見問題", "常見問題")),
                             area(1667, 843, 833, 843, toPage("更多服務", 1))}));
}

Json morePage()
{
    // Meant to stand second in its group: its last tile returns to page 0. The four tiles are
    // halves of the page in both directions, 1250 × 843.
    return page("更多服務", "large", "更多服務",
                Json::array({area(0, 0, 1250, 843, postback("聯絡客服", "contact")),
                             area(1250, 0, 1250, 843, link("菜單", "https://kojima-cafe.example.com/menu")),
                             area(0, 843, 1250, 843, message("會員集點", "會員集點")),
                             area(1250, 843, 1250, 843, toPage("回主選單", 0))}));
}


// A draft that shows what the canvas draws: a tab bar whose first tab is the page itself, a small
// page with its picture, a page without one and a page whose areas overlap.
void addCanvasShowcase(test::FakeRichMenus *menus, qint64 now)
{
    // Four tabs of 625 fill the width of 2500. The first carries "noop" because its page is the
    // one already open; the others name positions 1 to 3, which have to match the order of the
    // pages in the group below.
    const Json tabs = Json::array({area(0, 0, 625, 250, postback("本頁", "noop")),
                                   area(625, 0, 625, 250, toPage("小版", 1)),
                                   area(1250, 0, 625, 250, toPage("無背景", 2)),
                                   area(1875, 0, 625, 250, toPage("重疊", 3))});
    Json tabBar = page("分頁列", "large", "分頁示範", tabs);
    // The two large buttons begin under the 250 high tabs, and 250 + 1436 gives the full height of
    // 1686.
    tabBar["areas"].push_back(area(0, 250, 1250, 1436, postback("立即預約", "book")));
    tabBar["areas"].push_back(area(1250, 250, 1250, 1436, message("今日特調", "今天的特調是什麼？")));

    const Json small = page("小版", "small", "小版示範",
                            Json::array({area(0, 0, 834, 843, postback("我的預約", "my_bookings")),
                                         area(834, 0, 833, 843, link("門市地址", kDemoMapUrl)),
                                         area(1667, 0, 833, 843, toPage("回分頁列", 0))}));
    // The areas leave gaps between them and at the edges, and the second one has neither a label
    // nor a key, so its data is just "action=".
    const Json bare = page("無背景", "large", "尚無背景",
                           Json::array({area(200, 200, 900, 600, message("外帶菜單", "外帶菜單")),
                                        area(1400, 200, 900, 600, postback("", "")),
                                        area(200, 1000, 2100, 500, toPage("回分頁列", 0))}));
    // The first two areas share the rectangle from (900, 600) to (1400, 1000), and the last two
    // the one from (1800, 1200) to (2200, 1500).
    const Json overlapping = page("重疊", "large", "重疊示範",
                                  Json::array({area(100, 100, 1300, 900, postback("立即預約", "book")),
                                               area(900, 600, 1300, 900, message("會員集點", "會員集點")),
                                               area(1800, 1200, 600, 400, toPage("回分頁列", 0))}));

    const qint64 id = menus->addGroup({{"name", "畫布示範選單"},
                                       {"status", "draft"},
                                       {"updated_at", now - 3 * 86400},
                                       {"pages", Json::array({tabBar, small, bare, overlapping})}});
    const QList<qint64> pages = menus->pageIds(id);
    // The ids are taken in the order of the pages above. Position 2, "無背景", is left out on
    // purpose, as it is the page shown without a picture.
    menus->setImage(pages.at(0), demoRichMenuPng(95, 2, 2));
    // A small page needs the height of 843 passed explicitly, so that the picture has the
    // proportions of its areas.
    menus->setImage(pages.at(1), demoRichMenuPng(160, 1, 3, 843));
    menus->setImage(pages.at(3), demoRichMenuPng(330, 2, 3));
}

// The groups the page tabs and the group list are shown with: a three-page tab-bar group whose
// tabs switch between its pages, a group of a large and a small page, a group on test, and a
// second archived group for "還原上一版".
void addPageShowcase(test::FakeRichMenus *menus, qint64 now)
{
    const qint64 day = 86400;
    const char *names[3] = {"預約", "菜單", "店家資訊"};
    // Builds the same three tabs for each page; only the tab at position `own` differs, being a
    // "noop" instead of a link to the page itself. The caller appends the page's own buttons below
    // the tabs.
    auto tabBar = [&names](int own) {
        Json areas = Json::array();
        for (int i = 0; i < 3; ++i) {
            // Gives the starts 0, 834 and 1667. With widths of 834, 833 and 833 the tabs touch
            // without overlapping and end exactly at 2500.
            const int x = i * 834 - (i == 2 ? 1 : 0);
            const int w = i == 0 ? 834 : 833;
            areas.push_back(area(x < 0 ? 0 : x, 0, w, 250, i == own ? postback(names[i], "noop") : toPage(names[i], i)));
        }
        return areas;
    };
    Json book = page(names[0], "large", "預約", tabBar(0));
    book["areas"].push_back(area(0, 250, 1250, 1436, postback("立即預約", "book")));
    book["areas"].push_back(area(1250, 250, 1250, 1436, postback("我的預約", "my_bookings")));
    Json menu = page(names[1], "large", "菜單", tabBar(1));
    menu["areas"].push_back(area(0, 250, 2500, 1436, link("看菜單", "https://kojima-cafe.example.com/menu")));
    Json info = page(names[2], "large", "店家資訊", tabBar(2));
    info["areas"].push_back(area(0, 250, 1250, 1436, link("門市地址", kDemoMapUrl)));
    info["areas"].push_back(area(1250, 250, 1250, 1436, message("營業時間", "營業時間")));
    const qint64 tabs = menus->addGroup({{"name", "三頁分頁選單"},
                                         {"status", "draft"},
                                         {"updated_at", now - day},
                                         {"pages", Json::array({book, menu, info})}});
    const QList<qint64> tabPages = menus->pageIds(tabs);
    // Two of the three pages get a picture, with a grid that matches their buttons under the tabs;
    // the third stays without one.
    menus->setImage(tabPages.at(0), demoRichMenuPng(18, 1, 2));
    menus->setImage(tabPages.at(1), demoRichMenuPng(140, 1, 1));

    // The two pages link to each other across sizes: position 0 is large with one area over the
    // whole page, and position 1 is small with two halves.
    menus->addGroup({{"name", "大小版混合示範"},
                     {"status", "draft"},
                     {"updated_at", now - 4 * day},
                     {"pages", Json::array({page("大版首頁", "large", "選單",
                                                 Json::array({area(0, 0, 2500, 1686, toPage("看小版", 1))})),
                                            page("小版快捷", "small", "快捷",
                                                 Json::array({area(0, 0, 1250, 843, postback("立即預約", "book")),
                                                              area(1250, 0, 1250, 843, toPage("回首頁", 0))}))})}});

    const qint64 testing = menus->addGroup({{"name", "春季試飲選單"},
                                            {"status", "testing"},
                                            {"updated_at", now - 6 * day},
                                            {"pages", Json::array({page("試飲", "small", "試飲登記",
                                                                        Json::array({area(0, 0, 2500, 843, message("登記試飲", "我想登記試飲"))}))})}});
    // The group has a single page, so position 0 is the one to draw: one tile, 843 high like the
    // small page it belongs to.
    menus->setImage(menus->pageIds(testing).at(0), demoRichMenuPng(290, 1, 1, 843));
    menus->addTestLink(QStringLiteral("U4af4980629c0e3f2a6e3c1d0b7e9a215"));

    menus->addGroup({{"name", "2024 秋季選單"},
                     {"status", "archived"},
                     {"published_at", now - 90 * day},
                     {"updated_at", now - 60 * day},
                     {"pages", Json::array({page("秋季主選單", "large", "選單",
                                                 Json::array({area(0, 0, 2500, 1686, postback("立即預約", "book"))}))})}});
}

} // namespace

// Declared here because serveDemoRichMenus calls it before its definition further down. The
// declaration has to stay outside the unnamed namespace, or it would name a different function
// from the one defined there.
void seedActionShowcase(test::FakeRichMenus &menus, qint64 now);

// Paints a vertical gradient with a grid of rounded tiles, each with a round mark, and returns it
// as a PNG. `rows` and `columns` must be at least 1, since the cell size is found by dividing by
// them.
QByteArray demoRichMenuPng(int hue, int rows, int columns, int height)
{
    const int width = 2500;
    QImage image(width, height, QImage::Format_RGB32);
    const QColor top = QColor::fromHsv(hue % 360, 70, 245);
    const QColor bottom = QColor::fromHsv(hue % 360, 120, 200);
    const QColor tile = QColor::fromHsv(hue % 360, 35, 255);
    const QColor mark = QColor::fromHsv((hue + 25) % 360, 160, 185);
    const int tileW = width / columns;
    const int tileH = height / rows;
    const int margin = 28;
    const int radius = 48;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double t = double(y) / height;
        // The ground colour depends on y alone, so it is worked out once per row and not for each
        // of the 2500 pixels.
        const QRgb ground = qRgb(int(std::lround(top.red() + (bottom.red() - top.red()) * t)),
                                 int(std::lround(top.green() + (bottom.green() - top.green()) * t)),
                                 int(std::lround(top.blue() + (bottom.blue() - top.blue()) * t)));
        const int ty = std::min(y / tileH, rows - 1);
        const int cy = ty * tileH + tileH / 2;
        for (int x = 0; x < width; ++x) {
            // Rounding down can leave a strip at the edge. With three columns a cell is 833 wide,
            // so x 2499 would fall into column 3; the limit puts it into column 2.
            const int tx = std::min(x / tileW, columns - 1);
            const int cx = tx * tileW + tileW / 2;
            // A rounded tile inside each cell, with a round mark above its middle.
            const int dx = std::max(0, std::abs(x - cx) - (tileW / 2 - margin - radius));
            // dx and dy measure how far the pixel lies outside an inner rectangle, and are 0
            // within it. For a cell 833 wide that rectangle reaches 416 - 28 - 48 = 340 from the
            // middle; the radius of 48 then takes the tile to 388, which leaves the margin of 28.
            const int dy = std::max(0, std::abs(y - cy) - (tileH / 2 - margin - radius));
            const bool inTile = dx * dx + dy * dy <= radius * radius;
            const double mx = x - cx, my = y - (cy - tileH / 10);
            // The mark has a radius of a sixth of the cell's height and is centred a tenth above
            // the middle. In a cell 843 high that is a radius of 140.5 and a shift of 84.
            const bool inMark = mx * mx + my * my <= double(tileH) * tileH / 36;
            // The mark is tested first because it lies over the tile; what is neither shows the
            // gradient.
            line[x] = inMark ? mark.rgb() : inTile ? tile.rgb() : ground;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

test::FakeRichMenus *serveDemoRichMenus(test::FakeCloudService &cloud, qint64 now)
{
    test::FakeRichMenus *menus = test::FakeRichMenus::serve(cloud);
    const qint64 day = 86400;

    const qint64 live = menus->addGroup({{"name", "小島咖啡主選單"},
                                         {"status", "published"},
                                         {"published_at", now - 20 * day},
                                         {"updated_at", now - 20 * day},
                                         {"pages", Json::array({mainPage(), morePage()})}});
    const QList<qint64> livePages = menus->pageIds(live);
    // The grids repeat the layouts of the two pages, 2 rows of 3 and 2 rows of 2, so that each
    // drawn tile lies under its button.
    menus->setImage(livePages.at(0), demoRichMenuPng(28, 2, 3));
    menus->setImage(livePages.at(1), demoRichMenuPng(200, 2, 2));
    // Needs the id from addGroup, so the group has to be added first. Of the groups seeded here
    // this is the only one with the status "published".
    menus->setDefaultGroup(live);

    Json summer = mainPage();
    summer["page_name"] = "夏日主選單";
    summer["chat_bar_text"] = "夏日限定";
    // Index 4 is the "常見問題" tile of mainPage, and the new area repeats its rectangle. If the tiles
    // there change order, this index has to follow, or two buttons would cover the same place.
    summer["areas"][4] = area(834, 843, 833, 843, message("冰滴預購", "我想預購冰滴咖啡"));
    menus->addGroup({{"name", "夏日冰咖啡選單"},
                     {"status", "draft"},
                     {"updated_at", now - 2 * day},
                     {"pages", Json::array({summer, morePage()})}});

    menus->addGroup({{"name", "週末市集小選單"},
                     {"status", "draft"},
                     {"updated_at", now - 5 * day},
                     {"pages", Json::array({page("市集", "small", "市集攤位",
                                                 Json::array({area(0, 0, 1250, 843, link("攤位位置", kDemoMapUrl)),
                                                              area(1250, 0, 1250, 843, postback("立即預約", "book"))}))})}});

    menus->addGroup({{"name", "2024 冬季選單"},
                     {"status", "archived"},
                     {"published_at", now - 200 * day},
                     {"updated_at", now - 120 * day},
                     {"pages", Json::array({page("冬季主選單", "large", "選單",
                                                 Json::array({area(0, 0, 1250, 1686, postback("立即預約", "book")),
                                                              area(1250, 0, 1250, 1686, message("熱飲推薦", "熱飲推薦"))}))})}});
    seedActionShowcase(*menus, now);
    addCanvasShowcase(menus, now);
    addPageShowcase(menus, now);
    return menus;
}

// ---- A draft with every kind of button --------------------------------------------------------

namespace {

// A 4 × 3 grid cell of a large page.
Json cell(int index, Json action)
{
    // Index 7 gives column 3 and row 1, so the cell starts at (1875, 562). Indexes run from 0 to
    // 11: four columns of 625 make 2500 and three rows of 562 make 1686.
    const int column = index % 4;
    const int row = index / 4;
    return area(column * 625, row * 562, 625, 562, std::move(action));
}

} // namespace

// An unpublished draft whose buttons cover every action type and standard action, with a button
// still sending the retired "action=hours" and a "門市地址" link.
void seedActionShowcase(test::FakeRichMenus &menus, qint64 now)
{
    // Uses all twelve cells once, so another button would need a different grid or a page of its
    // own. The last cell opens the small page at position 1, which leads back to position 0.
    const Json first = page("動作一覽", "large", "按鈕示範",
                            Json::array({cell(0, postback("立即預約", "book")),
                                         cell(1, postback("我的預約", "my_bookings")),
                                         cell(2, message("營業時間", "營業時間")),
                                         cell(3, link("門市地址", kDemoMapUrl)),
                                         cell(4, message("常見問題", "常見問題")),
                                         cell(5, postback("聯絡客服", "contact")),
                                         cell(6, postback("動作一覽", "noop")),
                                         cell(7, postback("舊版營業時間", "hours")),
                                         cell(8, link("官方網站", "https://kojima-cafe.example.com")),
                                         cell(9, message("問價格", "我想查詢價格")),
                                         cell(10, postback("集點卡", "stamp_card")),
                                         cell(11, toPage("第二頁", 1))}));
    const Json second = page("第二頁", "small", "按鈕示範",
                             Json::array({area(0, 0, 1250, 843, toPage("回動作一覽", 0)),
                                          area(1250, 0, 1250, 843, postback("第二頁", "noop"))}));
    menus.addGroup({{"name", "按鈕動作示範"},
                    {"status", "draft"},
                    {"updated_at", now - 3600},
                    {"pages", Json::array({first, second})}});
}

void serveFreshRichMenus(test::FakeCloudService &cloud)
{
    // Adds the service only when `cloud` has none among its direct children, so menus seeded
    // earlier stay as they are. A new one starts without any group from here.
    if (!cloud.findChild<test::FakeRichMenus *>(QString(), Qt::FindDirectChildrenOnly))
        test::FakeRichMenus::serve(cloud);
}

test::FakeRichMenus *serveDemoBranchRichMenus(test::FakeCloudService &cloud, qint64 now)
{
    test::FakeRichMenus *menus = test::FakeRichMenus::serve(cloud);
    // The branch gets a single draft of two halves, with no picture and no default group set.
    menus->addGroup({{"name", "二店主選單"},
                     {"status", "draft"},
                     {"updated_at", now - 86400},
                     {"pages", Json::array({page("主選單", "large", "二店選單",
                                                 Json::array({area(0, 0, 1250, 1686, postback("立即預約", "book")),
                                                              area(1250, 0, 1250, 1686, link("門市地址", "https://"))}))})}});
    return menus;
}

} // namespace tovalia::demo

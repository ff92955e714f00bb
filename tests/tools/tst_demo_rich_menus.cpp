// The demo shop's rich menus, read as the console reads them: the live menu with its pictures, the
// drafts and the archived menu, and the map address in the shop settings.
#include "demo_data.h"
#include "demo_rich_menus.h"

#include "models/richmenu/richmenu_models.h"
#include "models/richmenu/richmenu_picture.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestDemoRichMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menusOfTheMainShop()
    {
        demo::DemoService service;
        demo::DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
        QVERIFY(shop);
        auto *menus = shop->cloud.findChild<FakeRichMenus *>();
        QVERIFY(menus);
        QVERIFY(menus->defaultGroup());

        const RichMenuGroup live = RichMenuGroup::fromJson(menus->group(*menus->defaultGroup()));
        QCOMPARE(live.pages.size(), 2);
        QCOMPARE(live.pageNames(), QStringList({"主選單", "更多服務"}));
        for (const RichMenu &page : live.pages) {
            QVERIFY(page.hasImage);
            QVERIFY(page.areas.size() >= 4);
        }
        // The page switch of the first page targets the second and back.
        QCOMPARE(live.pages.at(0).areas.last().action.summaryWith(live.pageNames()), QStringLiteral("切換到「更多服務」"));

        QStringList kinds;
        for (qint64 id = 1; id <= 4; ++id) {
            const RichMenuGroup g = RichMenuGroup::fromJson(menus->group(id));
            kinds << QStringLiteral("%1/%2/%3").arg(g.status).arg(g.pages.size()).arg(g.pages.value(0, RichMenu({}, {})).size);
        }
        QCOMPARE(kinds, QStringList({"published/2/large", "draft/2/large", "draft/1/small", "archived/1/large"}));

        const QByteArray png = demo::demoRichMenuPng(28, 2, 3);
        QVERIFY(png.size() < 1024 * 1024);
        const QImage picture = decodeRichMenuPicture(png, 2500);
        QCOMPARE(picture.size(), QSize(2500, 1686));
        QCOMPARE(decodeRichMenuPicture(png, 500).size(), QSize(500, 337));
    }
};

QTEST_GUILESS_MAIN(TestDemoRichMenus)
#include "tst_demo_rich_menus.moc"

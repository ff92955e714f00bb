// The demo shop's rich menus, read as the console reads them: the live menu with its pictures, the
// drafts and the archived menu, and the map address in the shop settings.
#include "demo_data.h"
#include "demo_inbox.h"
#include "demo_rich_menus.h"

#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/richmenu/rich_menu_state.h"
#include "models/richmenu/richmenu_models.h"
#include "models/richmenu/richmenu_picture.h"
#include "scripted_rich_menu_prompts.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "workspace_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

class TestDemoRichMenus : public QObject, SignedInFixture {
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

    // A shop deployed from the wizard has no menus yet: the page reads an empty list, not a failure.
    void aFreshShopHasNone()
    {
        QVERIFY(startAccountServer());
        {
            demo::DemoService service;
            demo::DemoShop *shop = service.shop(QStringLiteral("ws-demo-22"));
            QVERIFY(shop);
            shop->cloud.acceptedTokens.clear();
            QVERIFY(shop->cloud.start());
            rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-22", "小島咖啡 新店", "owner", shop->cloud.baseUrl().toString())}),
                           "ws-22");
            startAuthController();
            WorkspaceController ws(auth.get(), &nam, &clock);
            await(ws.load());
            WorkerApi api(&ws, &nam);
            ScriptedPrompts prompts;
            RichMenuState state(&ws, &api, &prompts);
            await(state.load());
            QCOMPARE(state.error(), std::optional<QString>());
            QVERIFY(state.groups().isEmpty());
            QVERIFY(!state.loading());
        }
        stopAccountServer();
    }

    // The canvas showcase: a tab bar whose first tab is its own page, a small page with a picture of
    // the small size, a page without a picture and a page whose areas overlap.
    void canvasShowcase()
    {
        demo::DemoService service;
        auto *menus = service.shop(QStringLiteral("ws-demo-1"))->cloud.findChild<FakeRichMenus *>();
        QVERIFY(menus);
        std::optional<RichMenuGroup> showcase;
        for (const qint64 id : menus->groupIds()) {
            const RichMenuGroup g = RichMenuGroup::fromJson(menus->group(id));
            if (g.name == QStringLiteral("畫布示範選單"))
                showcase = g;
        }
        QVERIFY(showcase);
        const QList<RichMenu> &pages = showcase->pages;
        QCOMPARE(pages.size(), 4);
        QVERIFY(pages.at(0).areas.at(0).action.isNoop());
        QCOMPARE(pages.at(0).areas.at(1).action.summaryWith(showcase->pageNames()), QStringLiteral("切換到「小版」"));
        QCOMPARE(pages.at(1).size, QStringLiteral("small"));
        const QList<qint64> ids = menus->pageIds(*showcase->id);
        QCOMPARE(decodeRichMenuPicture(menus->image(ids.at(1))->first, 2500).size(), QSize(2500, 843));
        QVERIFY(!pages.at(2).hasImage);
        QVERIFY(pages.at(0).hasImage && pages.at(3).hasImage);
        bool overlap = false;
        for (const RichMenuIssue &issue : validateRichMenu(pages.at(3), 4, 3))
            overlap = overlap || (issue.field == QStringLiteral("overlap") && issue.warning);
        QVERIFY(overlap);
    }

    // A test send needs a LINE user id of LINE's form: the customers chatting with the AI have one.
    void conversationsOfferTestUsers()
    {
        demo::DemoService service;
        demo::DemoInbox *inbox = demo::DemoInbox::of(service.shop(QStringLiteral("ws-demo-1"))->cloud);
        QVERIFY(inbox);
        QSet<QString> ids;
        for (qint64 id = 301; id <= 305; ++id) {
            const QString lineUserId = jsonString(member(inbox->store()->conversation(id), "line_user_id"));
            QVERIFY2(isLineUserId(lineUserId), qPrintable(lineUserId));
            ids.insert(lineUserId);
        }
        QCOMPARE(ids.size(), 5);
        // One of them has no name in its LINE profile.
        const Json nameless = inbox->store()->conversation(demo::DemoInbox::kNamelessConversation);
        QVERIFY(isLineUserId(jsonString(member(nameless, "line_user_id"))));
        QVERIFY(!ids.contains(jsonString(member(nameless, "line_user_id"))));
        QCOMPARE(jsonString(member(nameless, "display_name")), QString());
        QCOMPARE(jsonString(member(inbox->store()->conversation(201), "line_user_id")), QStringLiteral("Udemo201"));
    }
};

QTEST_GUILESS_MAIN(TestDemoRichMenus)
#include "tst_demo_rich_menus.moc"

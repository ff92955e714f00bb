// The demo menus that show the area editor: a draft of the main shop with every kind of button,
// and the second shop's menu while that shop has no map address.
#include "demo_data.h"
#include "demo_rich_menus.h"
#include "fake_settings_service.h"

#include "models/richmenu/richmenu_models.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Tries the ids 1 to 20 in rising order and returns the first group with this name, so the lowest
// id wins if two share it. A null answer means that the id holds no group, and gaps are skipped. A
// demo group with a higher id would not be found until the bound is raised.
std::optional<RichMenuGroup> groupNamed(FakeRichMenus *menus, const QString &name)
{
    for (qint64 id = 1; id <= 20; ++id) {
        const Json stored = menus->group(id);
        if (stored.is_null())
            continue;
        const RichMenuGroup g = RichMenuGroup::fromJson(stored);
        if (g.name == name)
            return g;
    }
    return std::nullopt;
}

} // namespace

// The tests read the fakes inside the process, so the service is never started and no request is
// sent.
class TestDemoRichMenuActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyKindOfButton()
    {
        demo::DemoService service;
        auto *menus = service.shop(u"ws-demo-1"_s)->cloud.findChild<FakeRichMenus *>();
        QVERIFY(menus);
        const auto group = groupNamed(menus, u"按鈕動作示範"_s);
        QVERIFY(group);
        QVERIFY(!group->locked());
        // Neither locked nor the default group: the showcase stays apart from the menu that is set
        // as default.
        QVERIFY(group->id != menus->defaultGroup());

        // Gathered over all pages of the group, so it does not matter which page holds which
        // button.
        QSet<QString> types, standard;
        bool retired = false, mapLink = false;
        for (const RichMenu &page : group->pages)
            for (const RichMenuArea &a : page.areas) {
                types << a.action.type;
                // An action that matches no standard one yields no row and counts by its type
                // alone.
                if (const auto row = StandardAction::match(a.action))
                    standard << row->key;
                retired |= a.action.data == u"action=hours";
                mapLink |= a.action.type == u"uri" && a.action.label == u"門市地址";
            }
        // Comparing whole sets means that a missing type fails, and so does a fifth one.
        QCOMPARE(types, (QSet<QString>{u"postback"_s, u"uri"_s, u"message"_s, u"page"_s}));
        // The set drops repeats, so two buttons with the same standard action cannot make up for
        // one that is missing.
        QCOMPARE(standard.size(), StandardAction::all().size());
        QVERIFY(retired);
        QVERIFY(mapLink);
        // Nothing in it blocks a save; the retired button is a warning.
        QCOMPARE(validateGroup(*group).errors(), RichMenuIssueList{});
        // One issue in total and none among the errors leaves exactly one that does not count as
        // an error.
        QCOMPARE(validateGroup(*group).size(), 1);
    }

    void secondShopWithoutMapAddress()
    {
        demo::DemoService service;
        demo::DemoShop *branch = service.shop(u"ws-demo-3"_s);
        QVERIFY(branch);
        auto *menus = branch->cloud.findChild<FakeRichMenus *>();
        QVERIFY(menus);
        const auto group = groupNamed(menus, u"二店主選單"_s);
        QVERIFY(group);
        // The second area of the first page is the map button. Together with the missing map_url
        // checked below, this gives the case of a map button without an address to open.
        QCOMPARE(StandardAction::match(group->pages.at(0).areas.at(1).action)->key, u"map"_s);
        auto *settings = branch->cloud.findChild<FakeSettingsService *>();
        QVERIFY(settings);
        QVERIFY(!settings->document["shop"].contains("map_url"));
    }
};

QTEST_MAIN(TestDemoRichMenuActions)
#include "tst_demo_rich_menu_actions.moc"

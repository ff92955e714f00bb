// The layout templates: the pages and areas they build, and the starts of a new menu.
#include "models/richmenu/rich_menu_state.h"
#include "models/richmenu/richmenu_templates.h"

#include <QSet>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// A fixed day keeps the names of new menus predictable. Month and day have one digit each, so the
// expected "3/7" also shows that neither is padded with a zero.
const QDate kMarch7(2026, 3, 7);

// Searches the tab layouts by key and returns a copy, which stays valid after the list in the loop
// is gone. An unknown key ends the whole run through qFatal, so no return follows it.
RichMenuTabTemplate tabTemplate(const QString &key)
{
    for (const RichMenuTabTemplate &t : RichMenuTabTemplate::all())
        if (t.key == key)
            return t;
    qFatal("no tab template %s", qPrintable(key));
}

// The type is not set here, so each expected postback takes over the default type of
// RichMenuAction.
RichMenuAction postback(const QString &label, const QString &data)
{
    RichMenuAction a;
    a.label = label;
    a.data = data;
    return a;
}

// The page is a zero-based index into the pages of the same menu: 1 leads to the second page.
RichMenuAction pageSwitch(const QString &label, int page)
{
    RichMenuAction a;
    a.type = u"page"_s;
    a.label = label;
    a.page = page;
    return a;
}

// The key has to exist, because the lookup result is dereferenced without a check. Leaving out
// mapUrl gives the action that a layout built with an empty address holds.
RichMenuAction standard(const QString &key, const QString &mapUrl = QString())
{
    return StandardAction::byKey(key)->toAction(mapUrl);
}

} // namespace

// Qt Test runs the private slots as tests. Where a slot with the suffix _data exists, it runs
// first, and the test then runs once per row, reading its columns with QFETCH.
class TestRichMenuTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The map button opens the shop's address, trimmed, or "https://" while there is none.
    void mapButton_data()
    {
        QTest::addColumn<QString>("mapUrl");
        QTest::addColumn<QString>("uri");
        QTest::newRow("none") << QString() << u"https://"_s;
        // Trimming leaves nothing of this text, so it counts as no address at all.
        QTest::newRow("blanks") << u"  \t "_s << u"https://"_s;
        QTest::newRow("address") << u" https://maps.example.com/?q=小島 "_s << u"https://maps.example.com/?q=小島"_s;
    }
    void mapButton()
    {
        QFETCH(QString, mapUrl);
        QFETCH(QString, uri);
        const QList<RichMenuArea> areas = RichMenuTemplate::byKey(u"large6"_s)->buildAreas(mapUrl);
        // A failed QCOMPARE leaves the slot, so at(3) below is reached only with six areas in the
        // list.
        QCOMPARE(areas.size(), 6);
        QCOMPARE(areas.at(3).action.type, u"uri"_s);
        QCOMPARE(areas.at(3).action.label, u"門市地址"_s);
        QCOMPARE(areas.at(3).action.uri, uri);
    }

    void largeOnePlusTwo()
    {
        const RichMenu page = RichMenuTemplate::byKey(u"large1p2"_s)->buildPage(QString(), u"主選單"_s);
        QCOMPARE(page.pageName, u"主選單"_s);
        QCOMPARE(page.size, u"large"_s);
        QCOMPARE(page.chatBarText, u"選單"_s);
        QVERIFY(!page.id && !page.hasImage);
        QCOMPARE(page.status, u"draft"_s);
        // One strip of the full width lies over two halves: 843 + 843 = 1686 high, and 1250 + 1250
        // = 2500 wide.
        QCOMPARE(page.areas,
                 (QList<RichMenuArea>{{0, 0, 2500, 843, postback(u"立即預約"_s, u"action=book"_s)},
                                      {0, 843, 1250, 843, postback(u"我的預約"_s, u"action=my_bookings"_s)},
                                      {1250, 843, 1250, 843, postback(u"聯絡客服"_s, u"action=contact"_s)}}));
        // The tab layouts are a separate set: a key of theirs finds nothing among the single-page
        // layouts.
        QVERIFY(!RichMenuTemplate::byKey(u"tabs2_large"_s));
    }

    // Every layout is a page the editor accepts as it stands: its areas cover the page exactly,
    // without a gap or an overlap, and every action is complete.
    void everyLayoutIsAValidPage()
    {
        const QString map = u"https://maps.example.com/kojima"_s;
        QStringList keys;
        for (const RichMenuTemplate &t : RichMenuTemplate::all()) {
            keys << t.key;
            const RichMenu page = t.buildPage(map, u"主選單"_s);
            // An empty result means that there are no complaints. The key is printed on failure,
            // since the loop alone would not tell which layout broke.
            QVERIFY2(validateRichMenu(page, 1, 0).isEmpty(), qPrintable(t.key));
            qint64 covered = 0;
            // Widened to 64 bits before the multiplication. For large1p2 the sum is 2500·843 +
            // 2·1250·843 = 4,215,000, the same as 2500·1686.
            for (const RichMenuArea &a : page.areas)
                covered += qint64(a.w) * a.h;
            QCOMPARE(covered, qint64(2500) * richMenuHeight(t.size));
        }
        // Pins the order as well as the set, so a new, removed or moved layout has to be entered
        // here too.
        QCOMPARE(keys, (QStringList{u"large6"_s, u"large4"_s, u"large1p2"_s, u"small3"_s, u"small2"_s}));
        // The pages of a tab layout refer to each other by index, so they are validated together
        // as one group.
        for (const RichMenuTabTemplate &t : RichMenuTabTemplate::all()) {
            RichMenuGroup group;
            group.name = u"選單"_s;
            group.pages = t.buildPages(map);
            QVERIFY2(validateGroup(group).isEmpty(), qPrintable(t.key));
            // std::as_const keeps the loop from detaching the list, which a range-for over a
            // non-const QList may do.
            for (const RichMenu &page : std::as_const(group.pages)) {
                qint64 covered = 0;
                for (const RichMenuArea &a : page.areas)
                    covered += qint64(a.w) * a.h;
                QCOMPARE(covered, qint64(2500) * t.height());
            }
        }
    }

    void tabGeometry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QList<int>>("tabWidths");
        // The counts include the tabs: 6 on a page with two tabs means four buttons below the bar,
        // and 4 on a page with three tabs means one.
        QTest::addColumn<QList<int>>("areasPerPage");
        QTest::newRow("tabs2_large") << u"tabs2_large"_s << 250 << QList<int>{1250, 1250} << QList<int>{6, 6};
        // 2500 does not divide by three, so the first tab takes the pixel left over: 834 + 833 +
        // 833 = 2500.
        QTest::newRow("tabs3_large") << u"tabs3_large"_s << 250 << QList<int>{834, 833, 833} << QList<int>{5, 6, 5};
        QTest::newRow("tabs2_small") << u"tabs2_small"_s << 200 << QList<int>{1250, 1250} << QList<int>{5, 5};
        QTest::newRow("tabs3_small") << u"tabs3_small"_s << 200 << QList<int>{834, 833, 833} << QList<int>{5, 6, 4};
    }
    // Every page starts with the same bar, on which only its own tab does nothing.
    void tabGeometry()
    {
        QFETCH(QString, key);
        QFETCH(int, bar);
        QFETCH(QList<int>, tabWidths);
        QFETCH(QList<int>, areasPerPage);
        const RichMenuTabTemplate t = tabTemplate(key);
        QCOMPARE(t.tabBarHeight(), bar);
        const QList<RichMenu> pages = t.buildPages(QString());
        // Checked before the loop, which uses the page index to read areasPerPage as well.
        QCOMPARE(pages.size(), areasPerPage.size());
        // A set drops repeats, so its size equals the number of pages only if no two pages share a
        // localKey.
        QSet<QString> keys;
        for (int i = 0; i < pages.size(); ++i) {
            const RichMenu &page = pages.at(i);
            keys.insert(page.localKey);
            QCOMPARE(page.pageIndex, i);
            QCOMPARE(page.pageName, t.tabs.at(i).name);
            QCOMPARE(page.size, t.size);
            QCOMPARE(page.chatBarText, u"選單"_s);
            QVERIFY(!page.id && !page.hasImage);
            QCOMPARE(page.areas.size(), areasPerPage.at(i));
            // Left edge of the current tab, the sum of the widths before it: 0, 834 and 1667 with
            // three tabs.
            int x = 0;
            for (int j = 0; j < tabWidths.size(); ++j) {
                const RichMenuArea &tab = page.areas.at(j);
                QCOMPARE(QRect(tab.x, tab.y, tab.w, tab.h), QRect(x, 0, tabWidths.at(j), bar));
                // On page i, tab i is a postback that does nothing, and tab j leads to page j. The
                // expected label is the name of the tab in both cases.
                const RichMenuAction expected = j == i ? postback(t.tabs.at(j).name, u"action=noop"_s)
                                                       : pageSwitch(t.tabs.at(j).name, j);
                QCOMPARE(tab.action, expected);
                x += tabWidths.at(j);
            }
        }
        QCOMPARE(keys.size(), pages.size());
    }

    void tabsTwoLargeOnMarch7()
    {
        const RichMenuGroupStart start = richMenuGroupStart(tabTemplate(u"tabs2_large"_s), QString(), kMarch7);
        QCOMPARE(start.name, u"大版分頁選單 3/7"_s);
        QCOMPARE(start.pages.size(), 2);
        QCOMPARE(start.pages.at(0).pageName, u"預約"_s);
        QCOMPARE(start.pages.at(1).pageName, u"店家資訊"_s);
        // The bar takes 250 of 1686, which leaves 1436 for two rows of 718. The second row
        // therefore starts at 250 + 718 = 968.
        QCOMPARE(start.pages.at(0).areas,
                 (QList<RichMenuArea>{{0, 0, 1250, 250, postback(u"預約"_s, u"action=noop"_s)},
                                      {1250, 0, 1250, 250, pageSwitch(u"店家資訊"_s, 1)},
                                      {0, 250, 1250, 718, standard(u"book"_s)},
                                      {1250, 250, 1250, 718, standard(u"my_bookings"_s)},
                                      {0, 968, 1250, 718, standard(u"faq"_s)},
                                      {1250, 968, 1250, 718, standard(u"contact"_s)}}));
        // Skips the two tabs and compares the first row of buttons. The map action is the one for
        // an empty address, as the start was given none.
        QCOMPARE(start.pages.at(1).areas.mid(2, 2),
                 (QList<RichMenuArea>{{0, 250, 1250, 718, standard(u"hours"_s)},
                                      {1250, 250, 1250, 718, standard(u"map"_s)}}));
    }

    void tabsThreeSmallOnMarch7()
    {
        const QString map = u"https://maps.example.com/kojima"_s;
        const RichMenuGroupStart start = richMenuGroupStart(tabTemplate(u"tabs3_small"_s), map, kMarch7);
        QCOMPARE(start.name, u"小版分頁選單 3/7"_s);
        QCOMPARE(start.pages.size(), 3);
        QCOMPARE(start.pages.at(1).pageName, u"資訊"_s);
        // The middle page has its own tab between two page switches. Below the bar remains one row
        // of 843 − 200 = 643, and its columns line up with the tabs.
        QCOMPARE(start.pages.at(1).areas,
                 (QList<RichMenuArea>{{0, 0, 834, 200, pageSwitch(u"預約"_s, 0)},
                                      {834, 0, 833, 200, postback(u"資訊"_s, u"action=noop"_s)},
                                      {1667, 0, 833, 200, pageSwitch(u"聯絡"_s, 2)},
                                      {0, 200, 834, 643, standard(u"hours"_s)},
                                      {834, 200, 833, 643, standard(u"map"_s, map)},
                                      {1667, 200, 833, 643, standard(u"faq"_s)}}));
        QCOMPARE(start.pages.at(2).pageName, u"聯絡"_s);
        QCOMPARE(start.pages.at(2).areas.size(), 4);
        // The only button of this page fills the whole row under the bar.
        QCOMPARE(start.pages.at(2).areas.last(), (RichMenuArea{0, 200, 2500, 643, standard(u"contact"_s)}));
    }

    void startNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        QTest::newRow("large") << u"large4"_s << kMarch7 << u"大版選單 3/7"_s;
        QTest::newRow("small, two digits") << u"small2"_s << QDate(2026, 12, 17) << u"小版選單 12/17"_s;
        // An empty key stands for the blank card, which has no layout to look up.
        QTest::newRow("blank") << QString() << kMarch7 << u"自訂選單 3/7"_s;
    }
    // A single layout or the blank card starts a menu of one page "主選單".
    void startNames()
    {
        QFETCH(QString, key);
        QFETCH(QDate, day);
        QFETCH(QString, name);
        const RichMenuGroupStart start =
            key.isEmpty() ? blankRichMenuGroupStart(day) : richMenuGroupStart(*RichMenuTemplate::byKey(key), QString(), day);
        QCOMPARE(start.name, name);
        QCOMPARE(start.pages.size(), 1);
        const RichMenu &page = start.pages.first();
        QCOMPARE(page.pageName, u"主選單"_s);
        QCOMPARE(page.chatBarText, u"選單"_s);
        if (key.isEmpty()) {
            // The blank card starts on a large page without areas.
            QCOMPARE(page.size, u"large"_s);
            QVERIFY(page.areas.isEmpty());
        } else {
            // Built with the same empty address as the start above, so the two lists must be
            // equal.
            QCOMPARE(page.areas, RichMenuTemplate::byKey(key)->buildAreas(QString()));
        }
    }

    // Two menus started from the same layout share no page key.
    void everyStartIsFresh()
    {
        const RichMenuTemplate large = *RichMenuTemplate::byKey(u"large6"_s);
        const RichMenuGroupStart a = richMenuGroupStart(large, QString(), kMarch7);
        const RichMenuGroupStart b = richMenuGroupStart(large, QString(), kMarch7);
        QVERIFY(a.pages.first().localKey != b.pages.first().localKey);
        QVERIFY(a.pages.first().localKey.startsWith(u'n'));
        // The blank card has to create a new key on each call as well.
        QVERIFY(blankRichMenuGroupStart(kMarch7).pages.first().localKey != blankRichMenuGroupStart(kMarch7).pages.first().localKey);
    }
};

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRichMenuTemplates)
#include "tst_richmenu_templates.moc"

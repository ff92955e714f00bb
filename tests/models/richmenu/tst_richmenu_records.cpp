/*
 * Checks how rich-menu actions, areas, pages and groups are read from JSON, copied, compared,
 * written back and summarised, along with the standard postback table and link counting. In the
 * reading tests a JSON text goes through parse and fromJson, and the describe overloads flatten
 * the record into one line, so one comparison covers many fields at once. Slots ending in _data
 * fill a table, and Qt Test runs the slot of the same base name once per row; the QFETCH names and
 * types must match the columns. The type defaults run through nearly all tests, so changing one
 * alters many expected lines.
 */
#include "core/record_readers.h"
#include "models/richmenu/richmenu_models.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;
using test::dumped;
using test::parse;

namespace {

// Keeps an absent number apart from a stored 0, which would look alike if both were printed as 0.
QString optText(const std::optional<qint64> &v) { return v ? QString::number(*v) : u"none"_s; }

// The fields of an action in one line, the empty ones left out.
QString describe(const RichMenuAction &a)
{
    QStringList parts{a.type};
    if (!a.label.isEmpty())
        parts << u"label="_s + a.label;
    if (!a.data.isEmpty())
        parts << u"data="_s + a.data;
    if (!a.uri.isEmpty())
        parts << u"uri="_s + a.uri;
    if (!a.text.isEmpty())
        parts << u"text="_s + a.text;
    // Tests whether a page is present, not its value, since page 0 is a valid target and must show
    // up as page=0.
    if (a.page)
        parts << u"page="_s + QString::number(*a.page);
    return parts.join(u' ');
}

QString describe(const RichMenuArea &a)
{
    // The action text is appended after the numbers are filled in, so a percent sign in a label or
    // link cannot be taken for a placeholder.
    return u"(%1,%2,%3,%4) "_s.arg(a.x).arg(a.y).arg(a.w).arg(a.h) + describe(a.action);
}

// The fields of a page that come from the wire, in one line.
QString describe(const RichMenu &p)
{
    // The local key is left out because keys of unsaved pages differ from object to object; tests
    // that care about it compare it separately.
    QStringList areas;
    for (const RichMenuArea &a : p.areas)
        areas << describe(a);
    // Each arg call fills the lowest-numbered places still open, so the calls must stay in this
    // order: %1 and %2, then %3, then %4 to %11 together, then %12. Test texts put in by an
    // earlier call must not contain marks such as %5, because a later call would fill those first.
    return u"id=%1 group=%2 index=%3 name=[%4] size=%5 chat=[%6] image=%7 line=%8 status=%9 at=%10/%11 areas=[%12]"_s
        .arg(optText(p.id), optText(p.groupId))
        .arg(p.pageIndex)
        .arg(p.pageName, p.size, p.chatBarText, p.hasImage ? u"yes"_s : u"no"_s, p.lineRichMenuId.value_or(u"none"_s),
             p.status, optText(p.publishedAt), optText(p.updatedAt))
        .arg(areas.join(u"; "));
}

RichMenuArea area(int x, int y, int w, int h, RichMenuAction action = {})
{
    return RichMenuArea{x, y, w, h, std::move(action)};
}

// An empty optional gives a page action whose target has not been chosen, which differs from a
// link to page 0.
RichMenuAction pageAction(std::optional<qint64> page)
{
    RichMenuAction a;
    a.type = u"page"_s;
    a.page = page;
    return a;
}

} // namespace

class TestRichMenuRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readPage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        // The line for a page read from an empty object. Most rows edit a copy of it, because
        // replace changes the string in place; a row that expects this line unchanged says that
        // its input is ignored or equals the default.
        const QString defaults = u"id=none group=none index=0 name=[] size=large chat=[選單] image=no line=none "
                                 "status=draft at=none/none areas=[]"_s;
        QTest::newRow("empty object") << QByteArray("{}") << defaults;
        // Sets the members to values other than their defaults. It also shows that a time may
        // arrive as text, and that the escaped slashes of the JSON come out as plain ones.
        QTest::newRow("every member")
            << QByteArray(R"({"id":12,"group_id":3,"page_index":2,"page_name":"首頁","size":"small",
                "chat_bar_text":"打開","areas":[{"x":1,"y":2,"w":3,"h":4,"action":{"type":"uri","label":"L","uri":"https:\/\/a.tw"}}],
                "has_image":true,"line_rich_menu_id":"richmenu-9","published_at":1700000000,"updated_at":"1700000100"})")
            << u"id=12 group=3 index=2 name=[首頁] size=small chat=[打開] image=yes line=richmenu-9 status=draft "
               "at=1700000000/1700000100 areas=[(1,2,3,4) uri label=L uri=https://a.tw]"_s;
        QTest::newRow("name alone") << QByteArray(R"({"name":"優惠"})") << QString(defaults).replace(u"name=[]"_s, u"name=[優惠]"_s);
        // The older member is used when page_name is missing or null, not when it is empty. An
        // empty name is a real value, so the expected name is empty and not 優惠.
        QTest::newRow("page_name wins even empty") << QByteArray(R"({"page_name":"","name":"優惠"})") << defaults;
        QTest::newRow("null page_name gives name")
            << QByteArray(R"({"page_name":null,"name":"優惠"})")
            << u"id=none group=none index=0 name=[優惠] size=large chat=[選單] image=no line=none status=draft at=none/none areas=[]"_s;
        QTest::newRow("numbers read as text")
            << QByteArray(R"({"page_name":5,"chat_bar_text":2.5})")
            << u"id=none group=none index=0 name=[5] size=large chat=[2.5] image=no line=none status=draft at=none/none areas=[]"_s;
        QTest::newRow("null chat bar text falls back") << QByteArray(R"({"chat_bar_text":null})") << defaults;
        // Null falls back to the default text but an empty string is kept, so a page can have no
        // chat bar text at all.
        QTest::newRow("empty chat bar text stays")
            << QByteArray(R"({"chat_bar_text":""})") << QString(defaults).replace(u"chat=[選單]"_s, u"chat=[]"_s);
        QTest::newRow("SMALL is large") << QByteArray(R"({"size":"SMALL"})") << defaults;
        QTest::newRow("odd size is large") << QByteArray(R"({"size":"medium"})") << defaults;
        // Ids drop their fraction, 12.9 giving 12, and text is trimmed before it is read, so " 7 "
        // gives 7. Text with a fraction is refused in the next row.
        QTest::newRow("id truncates, text id") << QByteArray(R"({"id":12.9,"group_id":" 7 "})")
                                              << QString(defaults).replace(u"id=none group=none"_s, u"id=12 group=7"_s);
        QTest::newRow("id text no integer") << QByteArray(R"({"id":"abc","group_id":"1.5","published_at":true})") << defaults;
        // 1e300 does not fit a 64-bit integer, and converting such a double directly is undefined
        // in C++, so the range has to be checked before the cast.
        QTest::newRow("id beyond range") << QByteArray(R"({"id":1e300,"updated_at":-1e300})") << defaults;
        // Rounding down would give -4 here; the positive row above cannot tell the two ways apart.
        QTest::newRow("negative id truncates toward zero")
            << QByteArray(R"({"id":-3.7})") << QString(defaults).replace(u"id=none"_s, u"id=-3"_s);
        // The position is rounded, 2.5 giving 3, while ids are truncated. The two readers must not
        // be swapped.
        QTest::newRow("page_index rounds") << QByteArray(R"({"page_index":2.5})")
                                           << QString(defaults).replace(u"index=0"_s, u"index=3"_s);
        QTest::newRow("page_index text") << QByteArray(R"({"page_index":"abc"})") << defaults;
        // True, 1 and 1.0 mean yes. The rows below keep 2 and the texts "1" and "true" as no, so
        // general truthiness would be too lenient.
        QTest::newRow("has_image 1") << QByteArray(R"({"has_image":1})")
                                     << QString(defaults).replace(u"image=no"_s, u"image=yes"_s);
        QTest::newRow("has_image 1.0") << QByteArray(R"({"has_image":1.0})")
                                       << QString(defaults).replace(u"image=no"_s, u"image=yes"_s);
        QTest::newRow("has_image text 1") << QByteArray(R"({"has_image":"1"})") << defaults;
        QTest::newRow("has_image text true") << QByteArray(R"({"has_image":"true"})") << defaults;
        QTest::newRow("has_image 2") << QByteArray(R"({"has_image":2})") << defaults;
        QTest::newRow("has_image false") << QByteArray(R"({"has_image":false})") << defaults;
        QTest::newRow("null lists and id") << QByteArray(R"({"areas":null,"line_rich_menu_id":null})") << defaults;
        // Of the five entries just the object survives. Its missing numbers become 0 and its
        // missing action becomes a postback, so a sparse area is still kept.
        QTest::newRow("area entries that are no objects are skipped")
            << QByteArray(R"({"areas":[1,"x",null,[],{"x":5}]})")
            << QString(defaults).replace(u"areas=[]"_s, u"areas=[(5,0,0,0) postback]"_s);
    }
    void readPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(describe(RichMenu::fromJson(parse(json))), expected);
    }

    void readArea_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        QTest::newRow("integers") << QByteArray(R"({"x":10,"y":20,"w":300,"h":400})") << "(10,20,300,400) postback";
        // 12.5 gives 13 and -12.5 gives -13, while 12.4 drops to 12 and 0.5 rises to 1. Adding 0.5
        // and rounding down would give -12 for the negative one.
        QTest::newRow("halves round away from zero")
            << QByteArray(R"({"x":12.5,"y":-12.5,"w":12.4,"h":0.5})") << "(13,-13,12,1) postback";
        // Text must hold a whole number once trimmed. "12.5" therefore gives 0, although the bare
        // number 12.5 is rounded.
        QTest::newRow("texts") << QByteArray(R"({"x":" 42 ","y":"-7","w":"12.5","h":"abc"})") << "(42,-7,0,0) postback";
        QTest::newRow("other types") << QByteArray(R"({"x":true,"y":null,"w":[1],"h":{"a":1}})") << "(0,0,0,0) postback";
        // 1073741823 is 2^30 - 1 and is kept, while -2^30 and larger magnitudes become 0. Values
        // outside the range are dropped to 0, not clamped to the nearest limit.
        QTest::newRow("beyond the coordinate range")
            << QByteArray(R"({"x":1e12,"y":-1073741824,"w":1073741823,"h":18446744073709551615})")
            << "(0,0,1073741823,0) postback";
        QTest::newRow("action text gives the default") << QByteArray(R"({"action":"uri"})") << "(0,0,0,0) postback";
        QTest::newRow("action list gives the default") << QByteArray(R"({"action":[]})") << "(0,0,0,0) postback";
        // The page index of an action is truncated, 2.9 giving 2, unlike the coordinates beside
        // it, which are rounded.
        QTest::newRow("action read")
            << QByteArray(R"({"action":{"type":"page","label":"下一頁","page":2.9,"data":"d","uri":"u","text":"t"}})")
            << "(0,0,0,0) page label=下一頁 data=d uri=u text=t page=2";
        QTest::newRow("action type missing or null")
            << QByteArray(R"({"action":{"type":null,"data":5}})") << "(0,0,0,0) postback data=5";
        QTest::newRow("action page text")
            << QByteArray(R"({"action":{"type":"page","page":"1"}})") << "(0,0,0,0) page page=1";
        // An unreadable target leaves the page absent instead of 0, which would silently link to
        // the first page.
        QTest::newRow("action page no integer")
            << QByteArray(R"({"action":{"type":"page","page":"x"}})") << "(0,0,0,0) page";
    }
    void readArea()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(describe(RichMenuArea::fromJson(parse(json))), expected);
    }

    // Only "items", "pages", "areas" and "line_rich_menu_id" fail the whole reply, wherever they sit.
    void unreadableReplies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");

        // An empty object is refused as firmly as a text: treating a wrong type as an empty list
        // would make a broken reply look like a shop with no menus.
        QTest::newRow("items object") << QByteArray(R"({"items":{}})") << false;
        QTest::newRow("items text") << QByteArray(R"({"items":"[]"})") << false;
        QTest::newRow("pages object") << QByteArray(R"({"items":[{"id":1,"pages":{}}]})") << false;
        QTest::newRow("areas number") << QByteArray(R"({"items":[{"pages":[{"areas":3}]}]})") << false;
        QTest::newRow("line_rich_menu_id number")
            << QByteArray(R"({"items":[{"pages":[{"line_rich_menu_id":5}]}]})") << false;
        QTest::newRow("line_rich_menu_id bool")
            << QByteArray(R"({"items":[{"pages":[{"line_rich_menu_id":false}]}]})") << false;
        // Null and missing both count as an empty list or an absent id, so these replies load
        // without an exception.
        QTest::newRow("all null") << QByteArray(R"({"items":[{"pages":null},{"pages":[{"areas":null,"line_rich_menu_id":null}]}]})")
                                  << true;
        QTest::newRow("all missing") << QByteArray(R"({"items":[{},{"pages":[{}]}]})") << true;
        QTest::newRow("items missing") << QByteArray(R"({"default_group_id":4})") << true;
        // Mistyped scalar members fall back to defaults, so one odd value does not cost the user
        // the whole list.
        QTest::newRow("other members mistyped")
            << QByteArray(R"({"default_group_id":[],"items":[{"id":{},"name":[],"status":1,"pages":[{"size":{},"has_image":"x"}]}]})")
            << true;
    }
    void unreadableReplies()
    {
        // The readable branch has no check of its own, because an exception that leaves the slot
        // already fails the test.
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        if (readable)
            RichMenuGroupList::fromJson(parse(json));
        else
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, RichMenuGroupList::fromJson(parse(json)));
    }

    void readGroupList()
    {
        // The pages arrive with indexes 3, 0, 7 and 3 around one entry that is no object. Page 31
        // also claims group 99, to show that the enclosing group's id takes precedence over the
        // page's own.
        const RichMenuGroupList list = RichMenuGroupList::fromJson(parse(R"({"default_group_id":"8","items":[
            1, {"id":8,"name":"春季","status":"published","published_at":100,"updated_at":200.7,"pages":[
                {"id":31,"group_id":99,"page_index":3,"page_name":"c"},
                "skip",
                {"id":30,"page_index":0,"page_name":"a","size":"small"},
                {"id":32,"page_index":7,"page_name":"d"},
                {"page_index":3,"page_name":"c2"}]},
            {"name":5}]})"));
        // The default group id arrives as text and still compares as the number 8. The bare 1 in
        // the list is skipped, which leaves two groups.
        QCOMPARE(list.defaultGroupId, 8);
        QCOMPARE(list.items.size(), 2);

        const RichMenuGroup &g = list.items.at(0);
        QCOMPARE(g.id, 8);
        QCOMPARE(g.name, u"春季"_s);
        QCOMPARE(g.status, u"published"_s);
        QCOMPARE(g.publishedAt, 100);
        QCOMPARE(g.updatedAt, 200);
        // Published and archived groups are locked; draft and testing ones are not, as the checks
        // further down show.
        QVERIFY(g.locked());
        // Sorted by index (equal ones in reply order), renumbered, with the group's id and status.
        QCOMPARE(g.pageNames(), (QStringList{u"a"_s, u"c"_s, u"c2"_s, u"d"_s}));
        QStringList keys;
        for (qsizetype i = 0; i < g.pages.size(); ++i) {
            QCOMPARE(g.pages.at(i).pageIndex, i);
            QCOMPARE(g.pages.at(i).groupId, 8);
            QCOMPARE(g.pages.at(i).status, u"published"_s);
            keys << g.pages.at(i).localKey;
        }
        // The keys follow their pages through the sort: ids 30 and 31 come first, then c2, which
        // has no id and so gets a generated key, then 32.
        QCOMPARE(keys.mid(0, 2), (QStringList{u"p30"_s, u"p31"_s}));
        QVERIFY(keys.at(2).startsWith(u'n'));
        QCOMPARE(keys.at(3), u"p32"_s);
        QCOMPARE(g.pages.at(0).size, u"small"_s);

        // A group with nothing but a name still loads, as an unlocked draft without pages, and its
        // numeric name is read as text.
        const RichMenuGroup &unnamed = list.items.at(1);
        QCOMPARE(unnamed.id, std::nullopt);
        QCOMPARE(unnamed.name, u"5"_s);
        QCOMPARE(unnamed.status, u"draft"_s);
        QVERIFY(!unnamed.locked());
        QVERIFY(unnamed.pages.isEmpty());

        // A page of a group never stored keeps no group id of its own.
        const RichMenuGroup fresh = RichMenuGroup::fromJson(parse(R"({"status":"archived","pages":[{"group_id":4}]})"));
        // The page sent group_id 4, but its group has no id, so keeping the 4 would tie the page
        // to a group it does not belong to.
        QCOMPARE(fresh.pages.at(0).groupId, std::nullopt);
        QVERIFY(fresh.locked());
        QVERIFY(!RichMenuGroup::fromJson(parse(R"({"status":"testing"})")).locked());
    }

    void pageKeys()
    {
        // A stored page takes its key from its id, so building it in code or reading it from a
        // reply gives the same key.
        const RichMenu stored(u"a"_s, u"large"_s, 5);
        QCOMPARE(stored.localKey, u"p5"_s);
        QCOMPARE(RichMenu::fromJson(parse(R"({"id":5})")).localKey, u"p5"_s);

        // Two pages with equal arguments still need different keys; otherwise unsaved pages could
        // not be told apart.
        const RichMenu first(u"a"_s, u"large"_s);
        const RichMenu second(u"a"_s, u"large"_s);
        QVERIFY(first.localKey.startsWith(u'n'));
        QVERIFY(second.localKey.startsWith(u'n'));
        QCOMPARE_NE(first.localKey, second.localKey);
        // A key passed in outranks the one made from the id, so a page can get its id while
        // keeping the key it had before.
        QCOMPARE(RichMenu(u"a"_s, u"large"_s, 5, u"n3"_s).localKey, u"n3"_s);

        // copyWith keeps the key, the size, the status, the LINE id and the times.
        RichMenu page = RichMenu::fromJson(parse(R"({"id":5,"size":"small","line_rich_menu_id":"L","published_at":1,"updated_at":2})"),
                                           9, u"testing"_s);
        // The new id 6 does not change the key p5, so anything that looks the page up by key still
        // finds it after a copy.
        const RichMenu changed = page.copyWith({.id = 6, .groupId = 10, .pageIndex = 2, .pageName = u"新"_s,
                                                .chatBarText = u"看"_s, .areas = QList{area(1, 2, 3, 4)}, .hasImage = true});
        QCOMPARE(describe(changed), u"id=6 group=10 index=2 name=[新] size=small chat=[看] image=yes line=L status=testing "
                                    "at=1/2 areas=[(1,2,3,4) postback]"_s);
        QCOMPARE(changed.localKey, u"p5"_s);
        // A change set with nothing filled in means keep everything, so the copy must equal its
        // source.
        QCOMPARE(page.copyWith({}), page);

        // cloneAsNew: content kept, everything else fresh.
        page.chatBarText = u"選"_s;
        // The source gets an area and an image on top of its ids and times, so the clone can prove
        // which of them it keeps and which it resets.
        page.areas = {area(1, 1, 60, 60)};
        page.hasImage = true;
        const RichMenu clone = page.cloneAsNew(u"副本"_s);
        QCOMPARE(describe(clone), u"id=none group=none index=0 name=[副本] size=small chat=[選] image=no line=none "
                                  "status=draft at=none/none areas=[(1,1,60,60) postback]"_s);
        QVERIFY(clone.localKey.startsWith(u'n'));
        // Without a name the clone keeps the source's name, but each call still makes a new key.
        QCOMPARE(page.cloneAsNew().pageName, page.pageName);
        QCOMPARE_NE(page.cloneAsNew().localKey, clone.localKey);
    }

    void sameContent_data()
    {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("same");
        // The base has id 1 and these members all differ from it, yet the result is true: ids,
        // position, image and publishing state are not content.
        QTest::newRow("only ids, image, status and times differ")
            << QByteArray(R"({"id":2,"group_id":3,"page_index":4,"has_image":true,"line_rich_menu_id":"x","published_at":1})")
            << true;
        QTest::newRow("name") << QByteArray(R"({"page_name":"B"})") << false;
        QTest::newRow("size") << QByteArray(R"({"size":"small"})") << false;
        QTest::newRow("chat bar text") << QByteArray(R"({"chat_bar_text":"x"})") << false;
        // The first area equals the base's, so a comparison that stopped at the shorter list would
        // wrongly call these equal.
        QTest::newRow("one area more") << QByteArray(R"({"areas":[{"x":1,"y":2,"w":3,"h":4},{"x":0}]})") << false;
        QTest::newRow("area action") << QByteArray(R"({"areas":[{"x":1,"y":2,"w":3,"h":4,"action":{"label":"a"}}]})")
                                     << false;
    }
    void sameContent()
    {
        QFETCH(QByteArray, other);
        QFETCH(bool, same);
        const RichMenu base = RichMenu::fromJson(parse(R"({"id":1,"page_name":"A","areas":[{"x":1,"y":2,"w":3,"h":4}]})"));
        Json merged = parse(R"({"page_name":"A","areas":[{"x":1,"y":2,"w":3,"h":4}]})");
        // The update replaces whole top-level members, so a row that sends areas must repeat the
        // base area to differ from it in just the intended way.
        merged.update(parse(other));
        QCOMPARE(base.sameContent(RichMenu::fromJson(merged)), same);
    }

    void equalityAndHash()
    {
        RichMenuAction a;
        QCOMPARE(a, RichMenuAction::fromJson(Json::object()));
        // One change for each action member, so a member forgotten in the equality operator makes
        // its copy compare equal to the original. Page 0 is used because it must differ from no
        // page.
        const QList<RichMenuAction::Changes> changes = {
            {.type = u"uri"_s}, {.label = u"l"_s}, {.data = u"d"_s}, {.uri = u"u"_s}, {.text = u"t"_s}, {.page = 0}};
        QSet<RichMenuAction> seen{a};
        for (const auto &c : changes) {
            const RichMenuAction b = a.copyWith(c);
            QCOMPARE_NE(b, a);
            seen.insert(b);
        }
        // The six changed actions and the original make seven distinct entries. Fewer would mean
        // that two different changes were treated as equal.
        QCOMPARE(seen.size(), changes.size() + 1);

        const RichMenuArea base = area(1, 2, 3, 4);
        // Moves one member at a time, the nested action included, so the area comparison must look
        // inside its action as well.
        const QList<RichMenuArea> variants = {base.copyWith({.x = 0}), base.copyWith({.y = 0}), base.copyWith({.w = 0}),
                                              base.copyWith({.h = 0}), base.copyWith({.action = a.copyWith({.page = 1})})};
        // The two equal areas collapse into one entry here, so the five variants bring the set to
        // six.
        QSet<RichMenuArea> areas{base, area(1, 2, 3, 4)};
        for (const RichMenuArea &v : variants) {
            QCOMPARE_NE(v, base);
            areas.insert(v);
        }
        QCOMPARE(areas.size(), variants.size() + 1);
        // Equal areas must hash alike, or a QSet or QHash could hold duplicates and miss lookups.
        QCOMPARE(qHash(base), qHash(area(1, 2, 3, 4)));
    }

    void writers()
    {
        // The uri is filled in although the type is postback. The writer must choose members by
        // type, and the copies below carry further leftovers for the same reason.
        RichMenuAction postback;
        postback.label = u"訂"_s;
        postback.data = u"action=book"_s;
        postback.uri = u"ignored"_s;
        RichMenuAction uri = postback.copyWith({.type = u"uri"_s, .uri = u"https://a.tw"_s, .text = u"x"_s, .page = 1});
        RichMenuAction message = postback.copyWith({.type = u"message"_s, .text = u"嗨"_s});
        RichMenuAction toPage = postback.copyWith({.type = u"page"_s, .page = 2});
        RichMenuAction noPage = pageAction(std::nullopt);
        RichMenuAction other = postback.copyWith({.type = u"camera"_s});

        // These comparisons are on text, so they fix the order of the members as well as their
        // values.
        QCOMPARE(dumped(postback.toJson()), uR"({"type":"postback","label":"訂","data":"action=book"})"_s);
        QCOMPARE(dumped(uri.toJson()), u"{\"type\":\"uri\",\"label\":\"訂\",\"uri\":\"https://a.tw\"}"_s);
        QCOMPARE(dumped(message.toJson()), uR"({"type":"message","label":"訂","text":"嗨"})"_s);
        QCOMPARE(dumped(toPage.toJson()), uR"({"type":"page","label":"訂","page":2})"_s);
        // A page action without a target writes an explicit null instead of leaving the member
        // out.
        QCOMPARE(dumped(noPage.toJson()), uR"({"type":"page","label":"","page":null})"_s);
        // A type the writer has no case for keeps its name and label but loses its data.
        QCOMPARE(dumped(other.toJson()), uR"({"type":"camera","label":"訂"})"_s);

        QCOMPARE(dumped(area(10, 20, 30, 40, message).toJson()),
                 uR"({"x":10,"y":20,"w":30,"h":40,"action":{"type":"message","label":"訂","text":"嗨"}})"_s);

        RichMenu page = RichMenu::fromJson(parse(R"({"id":3,"page_index":1,"has_image":true,"status":"x","size":"small",
            "page_name":"P","chat_bar_text":"C","areas":[{"x":1,"y":2,"w":3,"h":4,"action":{"type":"page","page":0}}]})"));
        // The id, position, image flag and status were all set on the page, and none of them
        // appears in the written text.
        QCOMPARE(dumped(page.toWriteJson()),
                 uR"({"page_name":"P","size":"small","chat_bar_text":"C","areas":[{"x":1,"y":2,"w":3,"h":4,"action":{"type":"page","label":"","page":0}}]})"_s);

        // The group id is set to show that the create text leaves it out. Page order is carried by
        // the list alone, and the second page shows the default chat bar text and an empty area
        // list.
        RichMenuGroup group;
        group.id = 4;
        group.name = u"G"_s;
        group.pages = {page, RichMenu(u"Q"_s, u"large"_s)};
        QCOMPARE(dumped(group.toCreateJson()),
                 uR"({"name":"G","pages":[{"page_name":"P","size":"small","chat_bar_text":"C","areas":[{"x":1,"y":2,"w":3,"h":4,"action":{"type":"page","label":"","page":0}}]},{"page_name":"Q","size":"large","chat_bar_text":"選單","areas":[]}]})"_s);

        // What is written reads back as the same content.
        const RichMenuGroup back = RichMenuGroup::fromJson(group.toCreateJson());
        // The written pages carry no index, so all read back as 0, and the sort by index must keep
        // equal ones in order for page 0 to be the same page again.
        QCOMPARE(back.pages.size(), 2);
        QVERIFY(back.pages.at(0).sameContent(page));
        QCOMPARE(back.pages.at(0).areas, page.areas);
    }

    void groupFromReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name"); // "none": no group

        // The reply also has an id and a pages list of its own, so it would qualify as a group
        // itself. The nested group has to be tried first, then item, then the reply.
        QTest::newRow("group wins over item") << QByteArray(R"({"group":{"name":"g"},"item":{"name":"i"},"id":1,"pages":[]})") << "g";
        QTest::newRow("item") << QByteArray(R"({"group":null,"item":{"name":"i"},"id":1,"pages":[]})") << "i";
        QTest::newRow("group no object") << QByteArray(R"({"group":[1],"item":{"name":"i"}})") << "i";
        // Members that are no objects are passed over, and the reply counts as a group because its
        // id is readable and its pages member is a list.
        QTest::newRow("reply itself") << QByteArray(R"({"group":5,"item":"x","id":"7","name":"self","pages":[]})") << "self";
        QTest::newRow("null id") << QByteArray(R"({"id":null,"pages":[]})") << "none";
        QTest::newRow("no id") << QByteArray(R"({"name":"x","pages":[]})") << "none";
        // Null pages pass when a group list is read, but here a real list is required, since that
        // is what tells a group from some other reply.
        QTest::newRow("pages no list") << QByteArray(R"({"id":1,"pages":null})") << "none";
        QTest::newRow("pages missing") << QByteArray(R"({"id":1})") << "none";
        QTest::newRow("ok only") << QByteArray(R"({"ok":true})") << "none";
    }
    void groupFromReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        const auto group = richMenuGroupFrom(parse(reply));
        QCOMPARE(group ? group->name : u"none"_s, name);
    }

    void groupCopyWith()
    {
        const RichMenuGroup g = RichMenuGroup::fromJson(
            parse(R"({"id":1,"name":"a","status":"testing","published_at":5,"updated_at":6,"pages":[{"page_name":"x"}]})"));
        const RichMenuGroup renamed = g.copyWith({.name = u"b"_s});
        QCOMPARE(renamed.name, u"b"_s);
        QCOMPARE(renamed.pages, g.pages);
        // An empty list that is present replaces the pages, while an omitted one keeps them, as
        // the renamed copy above shows. Testing for emptiness instead would make it impossible to
        // remove the last page.
        const RichMenuGroup emptied = g.copyWith({.pages = QList<RichMenu>{}});
        QVERIFY(emptied.pages.isEmpty());
        QCOMPARE(emptied.name, u"a"_s);
        QCOMPARE(emptied.id, 1);
        QCOMPARE(emptied.status, u"testing"_s);
        QCOMPARE(emptied.publishedAt, 5);
        QCOMPARE(emptied.updatedAt, 6);
    }

    void standardActions_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("row");   // key found by byData, or "none"
        QTest::addColumn<bool>("deprecated");

        QTest::newRow("book") << "action=book" << "book" << false;
        QTest::newRow("book with more") << "action=book&x=1" << "book" << false;
        QTest::newRow("noop") << "action=noop" << "noop" << false;
        QTest::newRow("contact") << "action=contact" << "contact" << false;
        QTest::newRow("my_bookings") << "action=my_bookings" << "my_bookings" << false;
        // The table does have a map row, but its type is uri, so postback data naming it must not
        // match.
        QTest::newRow("map is a link") << "action=map" << "none" << false;
        QTest::newRow("hours is a message now") << "action=hours" << "none" << true;
        QTest::newRow("faq with more") << "action=faq&from=menu" << "none" << true;
        // %6F is the letter o, so the value has to be decoded before it is compared with the keys.
        QTest::newRow("percent-encoded key") << "action=no%6Fp" << "noop" << false;
        // Both lookups must settle on the last action: the result is book, and the earlier hours
        // does not make the data deprecated.
        QTest::newRow("the last action counts") << "action=hours&action=book" << "book" << false;
        // The data must begin with the action member; one that follows another member is treated
        // as the shop's own data.
        QTest::newRow("not first") << "x=1&action=book" << "none" << false;
        QTest::newRow("unknown") << "action=dance" << "none" << false;
        QTest::newRow("empty value") << "action=" << "none" << false;
        QTest::newRow("capitals") << "ACTION=book" << "none" << false;
        QTest::newRow("plain data") << "book" << "none" << false;
        QTest::newRow("empty") << "" << "none" << false;
    }
    void standardActions()
    {
        QFETCH(QString, data);
        QFETCH(QString, row);
        QFETCH(bool, deprecated);
        const auto found = StandardAction::byData(data);
        QCOMPARE(found ? found->key : u"none"_s, row);
        QCOMPARE(isDeprecatedPostback(data), deprecated);

        // A new action is a postback by default, so data alone decides the first check. The second
        // keeps the same data under another type, where it must not count as a noop.
        RichMenuAction postback;
        postback.data = data;
        QCOMPARE(postback.isNoop(), row == u"noop");
        QVERIFY(!postback.copyWith({.type = u"message"_s}).isNoop());
    }

    void standardActionTable()
    {
        QStringList rows;
        for (const StandardAction &a : StandardAction::all())
            rows << QStringList{a.key, a.label, a.type, a.text}.join(u'|');
        // Fixes the order of the rows as well as their contents. Just the two message rows have a
        // text to send, equal to their label.
        QCOMPARE(rows, (QStringList{u"book|立即預約|postback|"_s, u"my_bookings|我的預約|postback|"_s,
                                    u"hours|營業時間|message|營業時間"_s, u"map|門市地址|uri|"_s,
                                    u"faq|常見問題|message|常見問題"_s, u"contact|聯絡客服|postback|"_s,
                                    u"noop|目前分頁|postback|"_s}));
        QCOMPARE(StandardAction::byKey(u"map"_s)->description, u"開啟地圖網址"_s);
        QCOMPARE(StandardAction::byKey(u"noop"_s)->description, u"不執行動作（分頁列上目前這一頁的標籤）"_s);
        // Keys are compared with their exact case, and a null key finds nothing.
        QVERIFY(!StandardAction::byKey(u"Book"_s));
        QVERIFY(!StandardAction::byKey(QString()));
    }

    void summaries_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("summary");

        QTest::newRow("postback empty") << QByteArray(R"({"type":"postback"})") << "（未設定）";
        // Only empty data counts as not set; a single blank is shown as it is, without trimming.
        QTest::newRow("postback blank is shown") << QByteArray(R"({"data":" "})") << " ";
        QTest::newRow("postback noop") << QByteArray(R"({"data":"action=noop"})") << "目前分頁";
        QTest::newRow("postback book with more") << QByteArray(R"({"data":"action=book&x=1"})") << "立即預約";
        // The data names a row of another type, so the user sees the raw text and not the label of
        // the map row.
        QTest::newRow("postback map raw") << QByteArray(R"({"data":"action=map"})") << "action=map";
        // Retired data is still shown, with a mark after it, so an old menu shows what its button
        // sends.
        QTest::newRow("postback hours retired") << QByteArray(R"({"data":"action=hours"})") << "action=hours（已停用）";
        QTest::newRow("postback own data") << QByteArray(R"({"data":"coupon=5"})") << "coupon=5";
        QTest::newRow("uri") << QByteArray(R"({"type":"uri","uri":"https:\/\/a.tw"})") << "https://a.tw";
        // The leftover data is ignored, because the summary looks at the member that belongs to
        // the type.
        QTest::newRow("uri empty") << QByteArray(R"({"type":"uri","data":"x"})") << "（未設定網址）";
        QTest::newRow("message") << QByteArray(R"({"type":"message","text":"營業時間"})") << "傳送「營業時間」";
        QTest::newRow("message empty") << QByteArray(R"({"type":"message","label":"x"})") << "（未設定文字）";
        QTest::newRow("message blank") << QByteArray(R"({"type":"message","text":"  "})") << "傳送「  」";
        QTest::newRow("page named") << QByteArray(R"({"type":"page","page":1})") << "切換到「優惠」";
        QTest::newRow("page first") << QByteArray(R"({"type":"page","page":0})") << "切換到「首頁」";
        // The name is blank once trimmed, so the number is shown instead, counting from 1: index 2
        // becomes page 3.
        QTest::newRow("page blank name") << QByteArray(R"({"type":"page","page":2})") << "切換到第 3 頁";
        // There are three names, so index 4 must be checked against the list before a lookup and
        // then falls back to its number, 5.
        QTest::newRow("page beyond the pages") << QByteArray(R"({"type":"page","page":4})") << "切換到第 5 頁";
        QTest::newRow("page none") << QByteArray(R"({"type":"page"})") << "（未選擇分頁）";
        QTest::newRow("page negative") << QByteArray(R"({"type":"page","page":-1})") << "（未選擇分頁）";
        QTest::newRow("other type") << QByteArray(R"({"type":"camera","data":"x"})") << "camera";
    }
    void summaries()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, summary);
        // The second name has blanks around it, which the summary drops, and the third is nothing
        // but blanks.
        const QStringList pageNames{u"首頁"_s, u"  優惠 "_s, u"   "_s};
        QCOMPARE(RichMenuAction::fromJson(parse(action)).summaryWith(pageNames), summary);
    }

    void defaultActionSummary()
    {
        // An area without an action object has the default postback, which is not set yet.
        const RichMenuArea a = RichMenuArea::fromJson(parse(R"({"action":"message"})"));
        QCOMPARE(a.action, RichMenuAction{});
        QCOMPARE(a.action.summaryWith({}), u"（未設定）"_s);
    }

    void linksTo()
    {
        const auto pageWith = [](QList<RichMenuAction> actions) {
            RichMenu p(u"p"_s, u"large"_s);
            for (const RichMenuAction &a : actions)
                p.areas.append(area(0, 0, 60, 60, a));
            return p;
        };
        RichMenuAction message = defaultActionFor(1);
        message.page = 1; // a page index on another type is no link
        // For target 0, page 0's own link is skipped and page 1 gives one, so the count is 1. For
        // target 1, page 0 gives two and page 2 one, so the count is 3: links are counted, not
        // pages. Target 2 is linked from itself alone, which gives 0.
        const QList<RichMenu> pages = {
            pageWith({pageAction(1), pageAction(1), pageAction(0), message}),
            pageWith({pageAction(1), pageAction(0), pageAction(std::nullopt)}),
            pageWith({pageAction(1), pageAction(2)}),
        };
        QCOMPARE(countLinksTo(pages, 0), 1);
        QCOMPARE(countLinksTo(pages, 1), 3); // page 1's link to itself is left out
        QCOMPARE(countLinksTo(pages, 2), 0);
        // An index outside the list is a valid question with the answer 0, as is an empty list.
        QCOMPARE(countLinksTo(pages, 5), 0);
        QCOMPARE(countLinksTo({}, 0), 0);
    }

    void sizes()
    {
        // Just the exact text small gives the lower height; other case, an empty text or an
        // unknown size gives the large one, which matches how pages read their size.
        QCOMPARE(richMenuHeight(u"small"_s), 843);
        QCOMPARE(richMenuHeight(u"large"_s), 1686);
        QCOMPARE(richMenuHeight(u"Small"_s), 1686);
        QCOMPARE(richMenuHeight(QString()), 1686);
        QCOMPARE(richMenuSizeLabel(u"small"_s), u"小版"_s);
        QCOMPARE(richMenuSizeLabel(u"large"_s), u"大版"_s);
        QCOMPARE(richMenuSizeLabel(u"x"_s), u"大版"_s);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRichMenuRecords)
#include "tst_richmenu_records.moc"

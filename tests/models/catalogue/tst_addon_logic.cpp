// The add-on rules without a window: the summary line, the dialog's checks and saved resource
// ids, the services column and the delete question, and the import's candidates, problems,
// selection and the add-ons a run creates.
#include "models/catalogue/addon_logic.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Fills in only what the rules under test read, an id and a name; the other fields keep the
// defaults of Resource.
Resource resource(qint64 id, const QString &name)
{
    Resource r;
    r.id = id;
    r.name = name;
    return r;
}

// The default 60 minutes and price of 500 stand for values a test does not look at. A service with
// variants shows neither: candidates() expects the variants' own minutes and prices for such a
// service.
Service service(qint64 id, const QString &name, qint64 minutes = 60, qint64 price = 500)
{
    Service s;
    s.id = id;
    s.name = name;
    s.durationMin = minutes;
    s.price = price;
    return s;
}

// The id is optional because a variant can lack one, in which case its candidate key is built from
// the name instead.
ServiceVariant variant(std::optional<qint64> id, const QString &name, qint64 minutes, qint64 price)
{
    ServiceVariant v;
    v.id = id;
    v.name = name;
    v.durationMin = minutes;
    v.price = price;
    return v;
}

// Every add-on built here has id 1, so where a test puts two of them in one list, only the name
// tells them apart.
Addon addon(const QString &name)
{
    Addon a;
    a.id = 1;
    a.name = name;
    return a;
}

} // namespace

// Each slot builds its own input and the class has no fields, so the slots can run in any order. A
// slot whose name ends in _data supplies the rows for the slot it is named after, which then runs
// once per row and reads its cells with QFETCH.
class TestAddonLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void factsText()
    {
        // Ids 3 and 4 are known here and 9 is not, so the first add-on below shows both outcomes:
        // id 3 becomes a name, id 9 stays as "#9". Its 90 minutes split into 1 hour 30 minutes,
        // and 1200 gets a thousands separator.
        const QList<Resource> resources{resource(3, u"小美"_s), resource(4, u"阿哲"_s)};
        Addon a;
        a.durationMin = 90;
        a.price = 1200;
        a.resourceIds = {3, 9};
        QCOMPARE(addonFactsText(a, resources), u"+1 小時 30 分・+NT$1,200・限 小美、#9"_s);
        QCOMPARE(addonFactsText(Addon{}, resources), u"不加時間・免費・不限人員"_s);
        a = Addon{};
        a.durationMin = 20;
        a.price = 300;
        QCOMPARE(addonFactsText(a, resources), u"+20 分鐘・+NT$300・不限人員"_s);
        a.resourceIds = {4, 3}; // the add-on's order, not the store's
        // With an empty store no id can be resolved, yet the limit is still shown, as numbers,
        // rather than turning into the text for no limit.
        QCOMPARE(addonFactsText(a, {}), u"+20 分鐘・+NT$300・限 #4、#3"_s);
        QCOMPARE(addonFactsText(a, resources), u"+20 分鐘・+NT$300・限 阿哲、小美"_s);
    }

    void editorChecks_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("value"); // -1: refused
        // Each cell must have exactly the type its column was declared with, so plain integers are
        // wrapped in qint64(); Qt Test rejects an int in such a column.
        QTest::newRow("empty is free") << u""_s << qint64(0);
        QTest::newRow("blanks") << u"  "_s << qint64(0);
        QTest::newRow("trimmed") << u" 300 "_s << qint64(300);
        QTest::newRow("the top") << u"10000000"_s << qint64(10'000'000);
        QTest::newRow("above the top") << u"10000001"_s << qint64(-1);
        // This number does not fit in a qint64, so it has to be refused as an overflow and must
        // not wrap round to some value inside the range.
        QTest::newRow("far above") << u"99999999999999999999999"_s << qint64(-1);
        QTest::newRow("a sign") << u"-5"_s << qint64(-1);
        QTest::newRow("not digits") << u"3.5"_s << qint64(-1);
        QTest::newRow("full-width digits") << u"３００"_s << qint64(-1);
    }

    void editorChecks()
    {
        QFETCH(QString, price);
        QFETCH(qint64, value);
        // The parser and the message must agree: a refused text gives no value and the range
        // message, an accepted one gives a value and no message. Zero takes the else branch,
        // because a free add-on is a valid price and not a missing one.
        if (value < 0) {
            QVERIFY(!parseAddonPrice(price));
            QCOMPARE(addonPriceProblem(price), u"請輸入 0–10,000,000"_s);
        } else {
            QCOMPARE(parseAddonPrice(price), value);
            QVERIFY(!addonPriceProblem(price));
        }
    }

    void nameStaffAndIds()
    {
        QCOMPARE(addonNameProblem(u"   "_s), u"請輸入名稱"_s);
        QVERIFY(!addonNameProblem(u"  刮痧 "_s));
        QCOMPARE(addonStaffHelp(false), u"不限：所有可做這項服務的人員都能加選"_s);
        QCOMPARE(addonStaffHelp(true), u"只有勾選的人員能做；顧客加選後只會看到這些人員"_s);
        // The store lists 5, 2, 7. Choosing 7, 5 and 99 gives 5 then 7: id 2 was not chosen and 99
        // matches nothing. The choice comes in as a set, so the order can only come from this
        // list.
        const QList<Resource> resources{resource(5, u"甲"_s), resource(2, u"乙"_s), resource(7, u"丙"_s)};
        // The store's order; an id no resource has any more is dropped.
        QCOMPARE(addonResourceIds({7, 5, 99}, resources), (QList<qint64>{5, 7}));
        QCOMPARE(addonResourceIds({}, resources), QList<qint64>{});
    }

    // Many resources, each listed twice: each chosen id once, in the store's order.
    void manyResourceIds()
    {
        QList<Resource> resources;
        QSet<qint64> selected;
        // Two rounds from 20000 down to 1 make 40000 entries. The 10000 even ids are selected, so
        // the result must hold 10000 ids and not 20000, starting at 20000 and ending at 2 because
        // the list counts down.
        for (int round = 0; round < 2; ++round)
            for (qint64 id = 20000; id >= 1; --id)
                resources << resource(id, u"甲"_s);
        for (qint64 id = 2; id <= 20000; id += 2)
            selected.insert(id);
        const QList<qint64> ids = addonResourceIds(selected, resources);
        QCOMPARE(ids.size(), 10000);
        QCOMPARE(ids.first(), 20000);
        QCOMPARE(ids.last(), 2);
    }

    void servicesAndDelete()
    {
        const QList<Service> users{service(1, u"剪髮"_s), service(2, u"洗剪護"_s)};
        QCOMPARE(addonServicesText(users), u"2 項服務：剪髮、洗剪護"_s);
        QCOMPARE(addonServicesTip(users), u"剪髮、洗剪護"_s);
        QCOMPARE(addonServicesText({}), u"尚未開放在服務"_s);
        QCOMPARE(addonServicesTip({}), u"尚未開放在任何服務"_s);
        QCOMPARE(addonDeleteTitle(u"洗髮"_s), u"刪除「洗髮」？"_s);
        // Only the first line depends on the services: it counts and names them, or says that none
        // uses the add-on. The second line, on existing bookings and on disabling instead, is the
        // same in both cases.
        QCOMPARE(addonDeleteMessage(u"洗髮"_s, users),
                 u"會一併從 2 項服務移除：剪髮、洗剪護。\n已成立的預約不受影響，明細照樣保留「洗髮」。若只是暫停提供，建議改用「停用」。"_s);
        QCOMPARE(addonDeleteMessage(u"洗髮"_s, {}),
                 u"目前沒有服務使用這個加選項目。\n已成立的預約不受影響，明細照樣保留「洗髮」。若只是暫停提供，建議改用「停用」。"_s);
    }

    void candidates()
    {
        // A service without variants gives a single candidate under the key "s1", with its own
        // minutes and price. Its resource ids stay in the order 4, 3 and are not sorted.
        Service plain = service(1, u"洗髮"_s, 30, 200);
        plain.resourceMode = ResourceMode::choose;
        plain.resourceIds = {4, 3};
        Service options = service(2, u"手沖咖啡體驗"_s);
        options.resourceMode = ResourceMode::none;
        options.resourceIds = {3}; // ignored without a resource mode
        options.active = false;
        options.variants = {variant(11, u"60 分鐘"_s, 60, 800), variant(12, u"90 分鐘"_s, 90, 1100)};
        Service twins = service(3, u"按摩"_s);
        twins.resourceMode = ResourceMode::autoAssign;
        twins.resourceIds = {3};
        // Neither variant has an id and both have the same name, so the name alone would give one
        // key twice. The second gets "#1" appended, which keeps the two separately selectable.
        twins.variants = {variant(std::nullopt, u"肩頸"_s, 30, 500), variant(std::nullopt, u"肩頸"_s, 45, 700)};
        Service unsaved = service(0, u"新服務"_s);
        // The helper always sets an id, so it is cleared here. A service without an id adds no row
        // to the expected list below.
        unsaved.id.reset();

        const QList<AddonCandidate> all = buildAddonCandidates({plain, options, twins, unsaved}, std::nullopt);
        // Each candidate is flattened into one string, so a single comparison covers the fields,
        // the number of candidates and their order. The last part is the open flag, 0 for the
        // inactive service and 1 for the others.
        QStringList shown;
        for (const AddonCandidate &c : all) {
            QStringList ids;
            for (qint64 id : c.resourceIds)
                ids << QString::number(id);
            shown << u"%1|%2|%3|%4|%5|%6"_s.arg(c.key, c.name).arg(c.durationMin).arg(c.price).arg(ids.join(u","_s)).arg(c.open);
        }
        QCOMPARE(shown, (QStringList{
                            u"s1|洗髮|30|200|4,3|1"_s,
                            u"s2v11|手沖咖啡體驗（60 分鐘）|60|800||0"_s,
                            u"s2v12|手沖咖啡體驗（90 分鐘）|90|1100||0"_s,
                            u"s3v肩頸|按摩（肩頸）|30|500|3|1"_s,
                            u"s3v肩頸#1|按摩（肩頸）|45|700|3|1"_s, // a key of its own
                        }));

        // The excluded service gives nothing; none excluded for an unsaved one.
        QCOMPARE(buildAddonCandidates({plain, options}, 2).size(), 1);
        // Three is one candidate for the plain service plus two for the variants; excluding
        // service 2 above removes both variants at once and leaves one.
        QCOMPARE(buildAddonCandidates({plain, options}, std::nullopt).size(), 3);

        const QList<Resource> resources{resource(3, u"小美"_s)};
        // Resource 4 is not in this list and shows as "#4". The flag decides whether the staff
        // limit is mentioned at all.
        QCOMPARE(addonCandidateFacts(all.at(0), true, resources), u"+30 分鐘・+NT$200・限 #4、小美"_s);
        QCOMPARE(addonCandidateFacts(all.at(0), false, resources), u"+30 分鐘・+NT$200"_s);
        // With no resource ids the staff part is left out even when the flag is true, unlike
        // addonFactsText, which spells out that there is no limit.
        AddonCandidate free{u"k"_s, u"x"_s, 0, 0, {}, true};
        QCOMPARE(addonCandidateFacts(free, true, resources), u"不加時間・免費"_s);
    }

    void problems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("price");
        // An empty problem means that the candidate can be imported.
        QTest::addColumn<QString>("problem");
        QTest::newRow("fine") << u"按摩"_s << qint64(45) << qint64(800) << QString();
        QTest::newRow("150 minutes") << u"按摩"_s << qint64(150) << qint64(0) << QString();
        QTest::newRow("the same name, trimmed") << u" 刮痧 "_s << qint64(30) << qint64(0) << u"已有同名的加選項目"_s;
        // 700 minutes is a problem by itself, as a later row shows, so this row fixes the order of
        // the checks: the name clash is reported first.
        QTest::newRow("same name wins over length") << u"刮痧"_s << qint64(700) << qint64(0) << u"已有同名的加選項目"_s;
        QTest::newRow("41 characters") << QString(41, u'字') << qint64(30) << qint64(0) << u"名稱需為 1–40 字"_s;
        QTest::newRow("40 characters") << QString(40, u'字') << qint64(30) << qint64(0) << QString();
        QTest::newRow("blank name") << u"  "_s << qint64(30) << qint64(0) << u"名稱需為 1–40 字"_s;
        // The limit of 10 hours is 600 minutes. 700 is a multiple of 5, so only the limit can
        // object; 62 in the next row is within the limit and fails only on the step of 5.
        QTest::newRow("700 minutes") << u"長"_s << qint64(700) << qint64(0) << u"超過加選上限 10 小時"_s;
        QTest::newRow("62 minutes") << u"長"_s << qint64(62) << qint64(0) << u"時長需為 5 的倍數"_s;
        QTest::newRow("priced above the top") << u"貴"_s << qint64(30) << qint64(10'000'001) << u"價格超過上限"_s;
    }

    void problems()
    {
        QFETCH(QString, name);
        QFETCH(qint64, minutes);
        QFETCH(qint64, price);
        QFETCH(QString, problem);
        const AddonCandidate c{u"k"_s, name, minutes, price, {}, true};
        // No problem becomes an empty string here, so that it can be compared with the column.
        QCOMPARE(addonCandidateProblem(c, {addon(u"刮痧"_s)}).value_or(QString()), problem);
    }

    void selection()
    {
        AddonImportSelection s;
        for (int i = 0; i < 4; ++i)
            s.candidates.append(AddonCandidate{u"s%1"_s.arg(i), u"項目%1"_s.arg(i), 30, 100, {3}, true});
        // Its name is already taken by an add-on, which makes it the one candidate of five that
        // cannot be selected.
        s.candidates.append(AddonCandidate{u"s9"_s, u"刮痧"_s, 30, 100, {}, true}); // blocked
        const QList<Addon> addons{addon(u"刮痧"_s)};
        QCOMPARE(s.selectable(addons).size(), 4);
        QVERIFY(!s.allSelected(addons));
        s.selected.insert(u"s9"_s); // a blocked key is never counted
        QCOMPARE(s.counted(addons), 0);

        // Not everything selectable is selected yet, so this call selects all four. It also drops
        // the blocked key put in by hand above.
        s.toggleAll(addons);
        QCOMPARE(s.counted(addons), 4);
        QVERIFY(s.allSelected(addons));
        QVERIFY(!s.selected.contains(u"s9"_s));
        QCOMPARE(addonImportButtonText(s.counted(addons)), u"加入 4 項"_s);
        QCOMPARE(addonImportCountText(s.counted(addons)), u"已選 4 項"_s);

        const QList<Addon> kept = s.toCreate(addons, true);
        QCOMPARE(kept.size(), 4);
        QCOMPARE(kept.first().name, u"項目0"_s);
        QCOMPARE(kept.first().resourceIds, QList<qint64>{3});
        QVERIFY(kept.first().active);
        // An add-on to be created carries no id yet. The flag passed to toCreate decides whether
        // it keeps the staff limit of its candidate, here resource 3, or gets an empty list.
        QVERIFY(!kept.first().id);
        QCOMPARE(s.toCreate(addons, false).first().resourceIds, QList<qint64>{});

        // Created meanwhile: that candidate now has a problem and drops out of the count.
        QList<Addon> later = addons;
        later.append(addon(u"項目0"_s));
        // The selection itself has not changed; the count is worked out against the add-ons passed
        // in, so 4 becomes 3. The three left are all selected, which still counts as everything.
        QCOMPARE(s.counted(later), 3);
        QCOMPARE(s.toCreate(later, true).size(), 3);
        QVERIFY(s.allSelected(later));

        // Against the first list all four are selected again, so the same call now clears the
        // selection.
        s.toggleAll(addons);
        QVERIFY(s.selected.isEmpty());
        AddonImportSelection none;
        none.candidates = {s.candidates.last()};
        // With only the blocked candidate there is nothing to select. That must not count as "all
        // selected", and toggling must leave the selection empty.
        QVERIFY(!none.allSelected(addons));
        none.toggleAll(addons);
        QVERIFY(none.selected.isEmpty());

        QCOMPARE(addonImportProgressText(1, 4), u"建立中（1／4）"_s);
        QCOMPARE(addonImportFailureText(1, u"壞掉了"_s), u"已建立 1 項，其餘失敗：壞掉了"_s);
    }
};

QTEST_GUILESS_MAIN(TestAddonLogic)
#include "tst_addon_logic.moc"

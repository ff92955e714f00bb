// The editing model of a service's extras without a window: the input rules, the rows a new
// variant starts from, the variant limit, reordering, the staff rows, the problems that stop a
// save and the combination estimate.
#include "models/catalogue/service_extras.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Without an id the variant counts as not yet stored; the limit test passes ids to stand for a
// saved service.
ServiceVariant variant(const QString &name, qint64 minutes, qint64 price, std::optional<qint64> id = std::nullopt)
{
    ServiceVariant v;
    v.id = id;
    v.name = name;
    v.durationMin = minutes;
    v.price = price;
    return v;
}

// Active unless said otherwise. An inactive add-on can still be chosen, but takes no part in the
// estimate.
Addon addon(qint64 id, const QString &name, qint64 minutes, qint64 price, bool active = true)
{
    Addon a;
    a.id = id;
    a.name = name;
    a.durationMin = minutes;
    a.price = price;
    a.active = active;
    return a;
}

// Stands in for the page's lookup of resource names. The problems and the estimate receive it as a
// function, since the controller knows resources by id alone.
QString nameOf(qint64 id)
{
    switch (id) {
    case 1: return u"小美"_s;
    case 2: return u"阿德"_s;
    default: return u"#"_s + QString::number(id);
    }
}

} // namespace

class TestServiceExtras : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inputRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The signed rule keeps the longest start of the text that still reads as a number being
        // typed and stops at the first character that does not fit. A lone minus has to survive,
        // or no negative number could be typed.
        QTest::newRow("signed: double minus") << u"signed"_s << u"--5"_s << u"-"_s;
        QTest::newRow("signed: exponent") << u"signed"_s << u"1e5"_s << u"1"_s;
        QTest::newRow("signed: letters") << u"signed"_s << u"abc"_s << u""_s;
        QTest::newRow("signed: minus inside") << u"signed"_s << u"12-3"_s << u"12"_s;
        // Seven digits are kept and the minus is not counted among them, so this row and the next
        // keep the same number of digits.
        QTest::newRow("signed: long negative") << u"signed"_s << u"-12345678"_s << u"-1234567"_s;
        QTest::newRow("signed: long positive") << u"signed"_s << u"123456789"_s << u"1234567"_s;
        // Full-width digits are digits to Unicode, but the rule takes 0 to 9 alone.
        QTest::newRow("signed: full-width digits") << u"signed"_s << u"１２"_s << u""_s;
        // Unlike the signed rule, this one drops what is not a digit and reads on. A pasted 12,500
        // becomes 12500 and not 12; the result is then cut to eight digits.
        QTest::newRow("digits: grouped paste") << u"digits"_s << u"12,500"_s << u"12500"_s;
        QTest::newRow("digits: nine digits") << u"digits"_s << u"123456789"_s << u"12345678"_s;
        QTest::newRow("digits: minus") << u"digits"_s << u"-300"_s << u"300"_s;
        QTest::newRow("minutes: five digits") << u"minutes"_s << u"12345"_s << u"1234"_s;
        QTest::newRow("minutes: with unit") << u"minutes"_s << u"90 分"_s << u"90"_s;
    }

    void inputRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // A rule name other than signed or digits falls through to the minutes rule, so a misspelt
        // name in the table would test the wrong function.
        const QString got = rule == u"signed"_s ? extrasSignedInt(typed)
                            : rule == u"digits"_s ? extrasDigits(typed)
                                                  : extrasVariantMinutes(typed);
        QCOMPARE(got, kept);
    }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << u""_s << u"5–1440"_s;
        // 0 and 1445 are both multiples of 5, so the range alone refuses them. 7 lies inside the
        // range and fails on the grid.
        QTest::newRow("below") << u"0"_s << u"5–1440"_s;
        QTest::newRow("above") << u"1445"_s << u"5–1440"_s;
        QTest::newRow("off the grid") << u"7"_s << u"需為 5 的倍數"_s;
        QTest::newRow("fine") << u"1440"_s << u""_s;
    }

    void fieldChecks()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, problem);
        QCOMPARE(variantMinutesProblem(minutes).value_or(QString()), problem);
        QCOMPARE(variantNameProblem(u"  "_s), std::optional<QString>(u"請輸入名稱"_s));
        QCOMPARE(variantNameProblem(u"A"_s), std::nullopt);
    }

    void addRow_data()
    {
        QTest::addColumn<QStringList>("last"); // minutes, price of the last row; none without rows
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("price");
        // A new row starts 30 minutes after the last one and copies its price. Empty minutes count
        // as 0, giving 30; 1420 + 30 = 1450 is held at 1440.
        QTest::newRow("empty minutes") << QStringList{u""_s, u"800"_s} << qint64(30) << qint64(800);
        QTest::newRow("held at a day") << QStringList{u"1420"_s, u"500"_s} << qint64(1440) << qint64(500);
        QTest::newRow("after 90 minutes") << QStringList{u"90"_s, u"1500"_s} << qint64(120) << qint64(1500);
        // With no row to follow, the service's own values are taken as they are, without the 30
        // minutes added.
        QTest::newRow("no rows: the service") << QStringList{} << qint64(45) << qint64(650);
    }

    void addRow()
    {
        QFETCH(QStringList, last);
        QFETCH(qint64, minutes);
        QFETCH(qint64, price);
        ServiceExtrasController extras;
        if (!last.isEmpty()) {
            // The numbers given here are overwritten at once. Typed texts go in through the
            // setters because an empty field cannot be passed to `addRow` as a number.
            extras.addRow(60, 0);
            extras.rows().last()->setMinutes(last.at(0));
            extras.rows().last()->setPrice(last.at(1));
        }
        // 45 and 650 are passed for every row of the table, so the cases with a last row also show
        // that the service's values are then ignored.
        const auto [m, p] = extras.nextRow(45, 650);
        extras.addRow(m, p);
        const VariantRow *row = extras.rows().last();
        QCOMPARE(row->minutes(), QString::number(minutes));
        QCOMPARE(row->price(), QString::number(price));
        QCOMPARE(row->name(), QString());
        QCOMPARE(row->id(), std::nullopt);
    }

    void variantLimitAndKeys()
    {
        ServiceExtrasController extras;
        QSignalSpy changed(&extras, &ServiceExtrasController::changed);
        // One more than the limit. The thirteenth call adds no row and emits no signal, which is
        // why both counts below stop at 12.
        for (int i = 0; i < 13; ++i)
            extras.addRow(60, 100);
        QCOMPARE(extras.rowCount(), 12);
        QCOMPARE(changed.size(), 12);
        QVERIFY(!extras.canAddRow());
        QCOMPARE(extras.rows().last()->key(), 12);

        // A removed row is out at once; its texts go on the next turn of the loop.
        QPointer<VariantRow> gone = extras.rows().at(3).data();
        extras.removeRow(gone);
        QCOMPARE(extras.rowCount(), 11);
        QCOMPARE(changed.size(), 13);
        // Has to come before anything that runs the event loop. A field still showing the row may
        // read it until then, so it must not be destroyed inside `removeRow`.
        QVERIFY(gone);
        QTRY_VERIFY(!gone);
        extras.addRow(60, 100);
        // Keys are not given out again: eleven rows were left, yet the new one gets 13. Reusing a
        // number would let a view take a new row for an old one.
        QCOMPARE(extras.rows().last()->key(), 13);

        // A saved service with 13 variants keeps them all and says so first.
        Service saved;
        // The minutes run from 35 to 95 in steps of 5 and the names differ, so the number of
        // variants is the one thing left to complain about.
        for (int i = 1; i <= 13; ++i)
            saved.variants.append(variant(u"V%1"_s.arg(i), 30 + 5 * i, 100, i));
        ServiceExtrasController full(saved);
        QCOMPARE(full.rowCount(), 13);
        QCOMPARE(full.rows().first()->key(), 1);
        QCOMPARE(full.rows().first()->id(), std::optional<qint64>(1));
        full.addRow(60, 0);
        QCOMPARE(full.rowCount(), 13);
        QCOMPARE(full.problems(60, 0, {}, nameOf), QStringList{u"方案最多 12 個"_s});
    }

    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // `to` is a gap between rows, counted before the row is taken out. Moving 0 to gap 2
        // removes A, which shifts the gap to 1, and gives BAC.
        QTest::newRow("down one") << 0 << 2 << u"BAC"_s;
        QTest::newRow("to the end") << 0 << 3 << u"BCA"_s;
        QTest::newRow("up") << 2 << 0 << u"CAB"_s;
        // Gap 2 lies directly below row 1, so after the shift the row lands where it was.
        QTest::newRow("onto itself") << 1 << 2 << u"ABC"_s;
        // Three rows have gaps 0 to 3. A target beyond them leaves the order alone and is not
        // pulled back to the end.
        QTest::newRow("out of range") << 1 << 7 << u"ABC"_s;
    }

    void reorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        ServiceExtrasController extras;
        for (const QString &name : {u"A"_s, u"B"_s, u"C"_s}) {
            extras.addRow(60, 0);
            extras.rows().last()->setName(name);
        }
        extras.reorder(from, to);
        QString got;
        for (const auto &row : extras.rows())
            got += row->name();
        QCOMPARE(got, order);
    }

    void problems()
    {
        ServiceExtrasController extras;
        // One fault of each kind: a name used twice, a blank name and 7 minutes. The blank one is
        // reported by its position, as it has no name to quote, and the repeated name gives one
        // message for its two rows.
        const QList<ServiceVariant> typed{variant(u"A"_s, 60, 900), variant(u"A"_s, 90, 1300), variant(u""_s, 30, 500),
                                          variant(u"B"_s, 7, 100)};
        for (const ServiceVariant &v : typed) {
            extras.addRow(v.durationMin, v.price);
            extras.rows().last()->setName(v.name);
        }
        const QStringList variantProblems{u"方案名稱「A」重複"_s, u"第 3 個方案：方案名稱不可空白"_s,
                                          u"「B」的時長需為 5–1440 分鐘且為 5 的倍數"_s};
        QCOMPARE(extras.problems(60, 800, {}, nameOf), variantProblems);

        // One more than the 30 allowed. The ids need not exist in the store, since the check
        // counts what is chosen. Its message comes after those of the variants.
        for (qint64 id = 1; id <= 31; ++id)
            extras.setAddon(id, true);
        QCOMPARE(extras.problems(60, 800, {}, nameOf), variantProblems + QStringList{u"加選項目最多 30 個"_s});

        // Staff checks run over every variant's minutes and price.
        ServiceExtrasController staff;
        staff.addRow(60, 1000);
        staff.rows().last()->setName(u"標準"_s);
        // 1000 - 1200 is below 0. The service's own 800 is not consulted while there is a variant.
        staff.staffRow(1)->setPrice(u"-1200"_s);
        // -605 is a multiple of 5 but outside the range of ±600. It would also leave less than 5
        // minutes, yet the range message is the one expected, so a resource gets one complaint
        // about its minutes.
        staff.staffRow(2)->setMinutes(u"-605"_s);
        QCOMPARE(staff.problems(60, 800, {1, 2}, nameOf),
                 (QStringList{u"「小美」套用加價後，價格會小於 0"_s, u"「阿德」的加減時間需為 −600–600 分且為 5 的倍數"_s}));
        // Without variants the service's own values count; an unchosen resource is not checked.
        ServiceExtrasController base;
        // 30 - 30 = 0 minutes, under the minimum of 5. The price stays empty and counts as no
        // change.
        base.staffRow(1)->setMinutes(u"-30"_s);
        base.staffRow(2)->setPrice(u"-5000"_s);
        QCOMPARE(base.problems(30, 800, {1}, nameOf), QStringList{u"「小美」套用加減時間後，時長會少於 5 分鐘"_s});
        // 9 has no staff row. It is passed over without a message.
        QCOMPARE(base.problems(30, 800, {2, 9}, nameOf), QStringList{u"「阿德」套用加價後，價格會小於 0"_s});
    }

    // A long list of chosen resources is checked once per resource, against the shortest and the
    // cheapest variant.
    void problemsOfManyResources()
    {
        // Minutes rise from 60 to 115 while prices fall from 1000 to 890. The shortest variant is
        // the first and the cheapest the last, so the two checks cannot both be made on one row.
        ServiceExtrasController staff;
        for (int i = 0; i < 12; ++i)
            staff.addRow(60 + 5 * i, 1000 - 10 * i);
        for (int i = 0; i < 12; ++i)
            staff.rows().at(i)->setName(QStringLiteral("方案%1").arg(i));
        staff.staffRow(1)->setPrice(u"-900"_s);   // below zero on the cheapest (890)
        staff.staffRow(2)->setMinutes(u"-55"_s);  // 60 - 55 = 5: still allowed on the shortest
        QList<qint64> ids;
        // Ids 1 and 2 alternate through 40000 entries. The single message expected below means
        // that a repeated id is not reported again.
        for (int i = 0; i < 40000; ++i)
            ids << 1 + i % 2;
        QCOMPARE(staff.problems(60, 800, ids, nameOf), QStringList{u"「小美」套用加價後，價格會小於 0"_s});
    }

    void staffRows()
    {
        Service saved;
        saved.resourceIds = {1, 2};
        // The values are price, then minutes. Resource 2 has a row although both are 0; 3 has
        // values but is missing from `resourceIds`, so it gets none.
        saved.staffAdjust = {{1, {100, 0}}, {2, {0, 0}}, {3, {50, 10}}};
        saved.addonIds = {7, 5};
        ServiceExtrasController extras(saved);
        QVERIFY(extras.hasStaffRow(1));
        QVERIFY(extras.hasStaffRow(2));
        QVERIFY(!extras.hasStaffRow(3)); // not chosen by the service
        QCOMPARE(extras.staffRow(1)->price(), u"100"_s);
        QCOMPARE(extras.staffRow(1)->minutes(), QString()); // 0 reads as an empty field
        QCOMPARE(extras.chosenAddonIds(), (QList<qint64>{7, 5}));

        // Empty or 0 in both fields: no adjustment written.
        extras.staffRow(2)->setMinutes(u"0"_s);
        QCOMPARE(extras.staffAdjust({1, 2}).keys(), QList<qint64>{1});
        // A resource taken out keeps its typed values for when it comes back.
        extras.staffRow(2)->setMinutes(u"-10"_s);
        QCOMPARE(extras.staffAdjust({1}).keys(), QList<qint64>{1});
        // The -10 typed while 2 was left out of the previous call is still there. The ids passed
        // in select what is written and do not alter the rows.
        QCOMPARE(extras.staffAdjust({2, 1}).value(2).minutes, -10);
        // The second argument supplies starting values for a row that does not exist yet. Row 2
        // keeps its -10, while row 4 is created here with 15.
        QCOMPARE(extras.staffRow(2, {999, 999})->minutes(), u"-10"_s);
        QCOMPARE(extras.staffRow(4, {0, 15})->minutes(), u"15"_s);

        // Add-ons: the order chosen, only those the store holds (all while it holds none).
        extras.setAddon(9, true);
        // Taking 7 out and putting it back moves it to the end: 7, 5, 9 becomes 5, 9, 7.
        extras.setAddon(7, false);
        extras.setAddon(7, true);
        QCOMPARE(extras.orderedAddonIds({}), (QList<qint64>{5, 9, 7}));
        // The store lists 7 before 5, but the chosen order wins; 9 is not in the store and drops
        // out.
        QCOMPARE(extras.orderedAddonIds({addon(7, u"洗髮"_s, 10, 200), addon(5, u"護髮"_s, 10, 200)}),
                 (QList<qint64>{5, 7}));
    }

    void comboEstimate()
    {
        ServiceExtrasController extras;
        extras.addRow(60, 900);
        extras.rows().last()->setName(u"60 分鐘"_s);
        extras.addRow(90, 1300);
        extras.rows().last()->setName(u"90 分鐘"_s);
        extras.staffRow(1)->setMinutes(u"-10"_s);
        extras.staffRow(1)->setPrice(u"-100"_s);
        extras.staffRow(2)->setMinutes(u"15"_s);
        extras.staffRow(2)->setPrice(u"300"_s);
        extras.setAddon(11, true);
        extras.setAddon(12, true);
        // The inactive add-on carries large values, so counting it by mistake would show clearly
        // in both the minutes and the price.
        const QList<Addon> store{addon(12, u"停售"_s, 50, 999, false), addon(11, u"洗髮"_s, 10, 200)};

        // Shortest: 60 - 10 = 50 minutes and 900 - 100 = 800, with no add-on. Longest: 90 + 15 +
        // 10 = 115 minutes and 1300 + 300 + 200 = 1800. The 45 and 650 of the service do not count
        // beside variants.
        const auto [shortest, longest] = extrasComboRange(extras, store, 45, 650, {1, 2}, nameOf);
        QCOMPARE(shortest.minutes, 50);
        QCOMPARE(shortest.price, 800);
        QCOMPARE(shortest.parts, (QStringList{u"60 分鐘"_s, u"小美"_s}));
        QCOMPARE(longest.minutes, 115);
        QCOMPARE(longest.price, 1800);
        QCOMPARE(longest.parts, (QStringList{u"90 分鐘"_s, u"阿德"_s, u"洗髮"_s}));
        QCOMPARE(activeChosenAddons(extras, store), 1);

        // An invalid variant takes no part; without resources no staff name appears.
        extras.rows().last()->setMinutes(u"7"_s);
        const auto [s2, l2] = extrasComboRange(extras, store, 45, 650, {}, nameOf);
        QCOMPARE(l2.minutes, 70);
        QCOMPARE(l2.parts, (QStringList{u"60 分鐘"_s, u"洗髮"_s}));
        QCOMPARE(s2.parts, QStringList{u"60 分鐘"_s});
    }

    void dispose()
    {
        // Not deleted by the test: `dispose` arranges for the controller to go, and a delete here
        // would destroy it twice. The raw pointer must not be used once the event loop has run.
        auto *extras = new ServiceExtrasController;
        QPointer<ServiceExtrasController> alive(extras);
        extras->addRow(60, 100);
        QPointer<VariantRow> row = extras->rows().first().data();
        QPointer<StaffAdjustRow> staff = extras->staffRow(1);
        // Created after the two rows, so the count starts at 0 and covers `dispose` itself as well
        // as the call after it.
        QSignalSpy changed(extras, &ServiceExtrasController::changed);
        extras->dispose();
        // The object still exists until the loop turns, so a late call can reach it. Such a call
        // must do nothing visible.
        extras->addRow(60, 100);
        QCOMPARE(changed.size(), 0);
        QTRY_VERIFY(!alive && !row && !staff);
    }
};

// Sets up a core application without a GUI. The deferred deletions awaited with `QTRY_VERIFY`
// depend on its event processing.
QTEST_GUILESS_MAIN(TestServiceExtras)
#include "tst_service_extras.moc"

/*
 * Checks how the booking module's small records are read from loosely typed JSON, validated,
 * written back and combined into a price and duration estimate. Most slots feed JSON text through
 * parse() or with() into a record's fromJson, listFrom or mapFrom and compare single fields, or
 * the exact text that toJson gives. The value readers are mostly tested through records that use
 * them, so one table of rows covers two fields at once. The estimate tests build their records
 * directly with the two helpers and compare totals worked out by hand. No slot leaves state behind
 * for another, so the order of the tests does not matter.
 */
#include "models/booking/booking_extras_models.h"

#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Fields not set here, such as the resource ids and the sort number, keep the record's defaults.
// The estimates below depend only on name, minutes, price and the active flag.
Addon addon(const QString &name, qint64 minutes, qint64 price, bool active = true)
{
    Addon a;
    a.name = name;
    a.durationMin = minutes;
    a.price = price;
    a.active = active;
    return a;
}

ServiceVariant variant(const QString &name, qint64 minutes, qint64 price)
{
    ServiceVariant v;
    v.name = name;
    v.durationMin = minutes;
    v.price = price;
    return v;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot whose name ends in _data supplies
// the rows for the slot named before the suffix. Renaming one of a pair without the other breaks
// the link, and QFETCH then finds no data.
class TestBookingExtrasModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Readers of this module, through the records that use them -----------------------

    void booleanReader_data()
    {
        // Values that cannot be read as a yes or no (missing, null, a list) leave the add-on
        // active, because true is this field's default. The rows expecting false therefore prove
        // that the value was really read.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("active");
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("list") << QByteArray("[]") << true;
        QTest::newRow("no") << QByteArray(R"("no")") << false;
        QTest::newRow("0 text") << QByteArray(R"("0")") << false;
        QTest::newRow("1 text") << QByteArray(R"("1")") << true;
        QTest::newRow("true text") << QByteArray(R"("true")") << true;
        QTest::newRow("number 0") << QByteArray("0") << false;
        QTest::newRow("number 1") << QByteArray("1") << true;
        QTest::newRow("false") << QByteArray("false") << false;
    }

    void booleanReader()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, active);
        QCOMPARE(Addon::fromJson(with("active", value)).active, active);
    }

    void instantReader_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected"); // -999: none
        QTest::newRow("numeric text") << QByteArray(R"(" 1700000000 ")") << qint64(1700000000);
        // The fraction of a second is dropped, not rounded up to 1700000001.
        QTest::newRow("number") << QByteArray("1700000000.5") << qint64(1700000000);
        QTest::newRow("zero") << QByteArray("0") << qint64(-999);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-999);
        // 253402300800 is the first second of the year 10000 in UTC, so the last accepted second
        // is one less. Zero and negative numbers count as no time at all, not as 1970 or earlier.
        QTest::newRow("beyond year 9999") << QByteArray("253402300800") << qint64(-999);
        QTest::newRow("huge") << QByteArray("1e300") << qint64(-999);
        QTest::newRow("word") << QByteArray(R"("soon")") << qint64(-999);
    }

    void instantReader()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        const Addon a = Addon::fromJson(with("updated_at", value));
        // The optional is folded into one number so that a single column can express both
        // outcomes. -999 cannot be mistaken for a real result, since negative seconds are refused
        // by the reader.
        QCOMPARE(a.updatedAt ? a.updatedAt->toSecsSinceEpoch() : qint64(-999), expected);
        const WaitlistEntry e = WaitlistEntry::fromJson(with("notified_at", value));
        QCOMPARE(e.notifiedAt ? e.notifiedAt->toSecsSinceEpoch() : qint64(-999), expected);
    }

    void textList_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("expected");
        // The ideographic comma, the ASCII comma and, in the next row, the full-width comma all
        // separate parts, and each part is trimmed.
        QTest::newRow("separators") << QByteArray(R"("a、b, c")") << QStringList{"a", "b", "c"};
        QTest::newRow("full-width comma") << QByteArray(R"("護髮，洗髮")") << QStringList{"護髮", "洗髮"};
        // Plain text keeps an empty part between two commas, whereas the list in the next row
        // drops its empty and null entries. Positions therefore survive in split text but not in
        // JSON lists.
        QTest::newRow("empty part kept") << QByteArray(R"("a,,b")") << QStringList{"a", "", "b"};
        // The value is a JSON string that itself holds a list, with backticks where the inner text
        // needs quotes. The reader trims around the brackets, parses the list and turns the number
        // 3 into the text "3".
        QTest::newRow("JSON text of a list") << QByteArray(R"(" [` a `, ``, null, 3] ")") << QStringList{"a", "3"};
        // An opening bracket alone does not make a list: when the inner text fails to parse, it is
        // split at commas like any other text and the bracket stays in the first part.
        QTest::newRow("broken JSON is split") << QByteArray("\"[x,y\"") << QStringList{"[x", "y"};
        QTest::newRow("list") << QByteArray(R"(["甲", " 乙 "])") << QStringList{"甲", "乙"};
        // Blank text gives no parts, not a list holding one empty string.
        QTest::newRow("blank") << QByteArray(R"("  ")") << QStringList{};
        QTest::newRow("number") << QByteArray("5") << QStringList{};
        QTest::newRow("missing") << QByteArray() << QStringList{};
    }

    void textList()
    {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, expected);
        QCOMPARE(WaitlistEntry::fromJson(with("addon_names", value)).addonNames, expected);
        QCOMPARE(OpenSlotService::fromJson(with("times", value)).times, expected);
    }

    void intList_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QList<qint64>>("expected");
        // Entries are judged one by one, so a bad one is dropped without losing the rest. 3.7 is
        // cut to 3, true does not count as 1, and 18446744073709551615 (2^64 - 1) does not fit in
        // qint64 and is left out, not clamped.
        QTest::newRow("list") << QByteArray(R"([1, " 2 ", 3.7, "x", null, true, 18446744073709551615])") << QList<qint64>{1, 2, 3};
        QTest::newRow("JSON text") << QByteArray(R"(" [4,5] ")") << QList<qint64>{4, 5};
        // Unlike the text lists above, numbers in plain text are not split at commas: only a JSON
        // list, direct or inside a string, gives entries.
        QTest::newRow("plain text") << QByteArray(R"("4,5")") << QList<qint64>{};
        QTest::newRow("map") << QByteArray(R"({"a":1})") << QList<qint64>{};
    }

    void intList()
    {
        QFETCH(QByteArray, value);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(v9IntList(parse(value)), expected);
        QCOMPARE(Addon::fromJson(with("resource_ids", value)).resourceIds, expected);
    }

    // ---- Items ---------------------------------------------------------------------------

    void bookingItems()
    {
        // The bare 2 in the list is no map and is skipped, so four entries give three items. The
        // first has no kind and becomes a service; its minutes arrive as text and are still read
        // as a number.
        const QList<BookingItem> items = BookingItem::listFrom(
            parse(R"("[{`name`:`剪髮`,`minutes`:`60`,`price`:500},2,{`kind`:`variant`,`id`:`4`,`name`:`長髮`,`minutes`:15,`price`:200},{`kind`:`addon`,`name`:`護髮`,`minutes`:20,`price`:300}]")"));
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].kind, u"service"_s);
        QCOMPARE(items[0].minutes, 60);
        QCOMPARE(items[1].id, 4);
        // The summary names the variant and the add-ons and leaves out the service itself, 剪髮,
        // although its minutes and price do count in the sums: 60 + 15 + 20 = 95 and 500 + 200 +
        // 300 = 1000.
        QCOMPARE(itemsSummary(items), u"長髮 ＋護髮"_s);
        QCOMPARE(itemsMinutes(items), 95);
        QCOMPARE(itemsUnitPrice(items), 1000);
        // A missing id is written as an explicit null here, while a service variant without one
        // omits the key.
        QCOMPARE(dumped(items[0].toJson()), uR"({"kind":"service","id":null,"name":"剪髮","minutes":60,"price":500})"_s);
        QCOMPARE(BookingItem::fromJson(items[1].toJson()), items[1]);
        // Equal items must hash alike, or a QHash or QSet would miss an item that had been written
        // out and read back.
        QCOMPARE(qHash(BookingItem::fromJson(items[1].toJson())), qHash(items[1]));
        QVERIFY(!(items[0] == items[2]));
        QCOMPARE(itemsSummary({}), QString());
        QCOMPARE(itemsUnitPrice({}), 0);
    }

    void itemSumsSaturate()
    {
        BookingItem big;
        // Two of these go past the qint64 limits in both directions: minutes above the maximum,
        // prices below the minimum. Plain signed addition would be undefined behaviour, so the
        // sums have to stop at the limit.
        big.minutes = std::numeric_limits<qint64>::max() - 1;
        big.price = std::numeric_limits<qint64>::min() + 1;
        const QList<BookingItem> items{big, big};
        QCOMPARE(itemsMinutes(items), std::numeric_limits<qint64>::max());
        QCOMPARE(itemsUnitPrice(items), std::numeric_limits<qint64>::min());
    }

    // ---- Variants and staff adjustments ----------------------------------------------------

    void variantValidate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("problem");
        const QString emoji = u"😀"_s;
        QTest::newRow("valid") << "長髮" << qint64(60) << qint64(0) << "";
        QTest::newRow("blank name") << "  " << qint64(60) << qint64(0) << "方案名稱不可空白";
        // An emoji outside the basic plane takes two UTF-16 units, so 40 of them have a QString
        // size of 80. They still pass, which means the limit of 40 counts characters and not
        // QString::size().
        QTest::newRow("40 emoji") << emoji.repeated(40) << qint64(60) << qint64(0) << "";
        QTest::newRow("41 emoji") << emoji.repeated(41) << qint64(60) << qint64(0) << "方案名稱最多 40 字";
        // 1445 is a multiple of 5, so only the upper limit can refuse it; the 7 in the next row is
        // within the limits and fails on the step alone. The message quotes the trimmed name.
        QTest::newRow("too long") << " 長髮 " << qint64(1445) << qint64(0) << "「長髮」的時長需為 5–1440 分鐘且為 5 的倍數";
        QTest::newRow("not a multiple of 5") << "長髮" << qint64(7) << qint64(0) << "「長髮」的時長需為 5–1440 分鐘且為 5 的倍數";
        QTest::newRow("negative price") << "長髮" << qint64(60) << qint64(-1) << "「長髮」的價格需為 0–10,000,000";
        // Both upper limits are inclusive: 1440 minutes and 10,000,000 are still accepted.
        QTest::newRow("price limit") << "長髮" << qint64(1440) << qint64(10000000) << "";
    }

    void variantValidate()
    {
        QFETCH(QString, name);
        QFETCH(qint64, minutes);
        QFETCH(qint64, price);
        QFETCH(QString, problem);
        // validate() gives no value when all is well, which value_or turns into the empty text of
        // the valid rows.
        QCOMPARE(variant(name, minutes, price).validate().value_or(QString()), problem);
    }

    void variants()
    {
        // The first entry shows the defaults: 60 minutes, price 0 and no id. The second has its id
        // and duration as text, and toJson writes them back as numbers.
        const QList<ServiceVariant> list = ServiceVariant::listFrom(parse(R"([{"name":"短"},{"id":"3","name":"長","duration_min":"90","price":900}])"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].durationMin, 60);
        QCOMPARE(dumped(list[0].toJson()), uR"({"name":"短","duration_min":60,"price":0})"_s);
        QCOMPARE(dumped(list[1].toJson()), uR"({"id":3,"name":"長","duration_min":90,"price":900})"_s);
        QCOMPARE(ServiceVariant::fromJson(list[1].toJson()), list[1]);
        QCOMPARE(qHash(ServiceVariant::fromJson(list[1].toJson())), qHash(list[1]));
    }

    void staffAdjustMaps()
    {
        // A key that is no number drops its entry, whereas a numeric key with an unusable value
        // stays with a zero adjustment. So x disappears and 8 remains as {0, 0}.
        const auto read = StaffAdjust::mapFrom(parse(R"("{`7`:{`price`:`50`,`minutes`:5},`x`:{`price`:1},`8`:3}")"));
        QCOMPARE(read.keys(), QList<qint64>({7, 8}));
        QCOMPARE(read.value(7), (StaffAdjust{50, 5}));
        QCOMPARE(read.value(8), (StaffAdjust{0, 0}));
        QVERIFY(StaffAdjust::mapFrom(parse("[1]")).isEmpty());

        // Staff 7 changes neither price nor minutes and is left out of the JSON; staff 10 stays
        // because one of its values is not zero. The keys come out in numeric order, 2 before 10,
        // where sorting them as text would put "10" first.
        const QMap<qint64, StaffAdjust> map{{7, {0, 0}}, {2, {100, 15}}, {10, {5, 0}}};
        QCOMPARE(dumped(StaffAdjust::mapToJson(map)), uR"({"2":{"price":100,"minutes":15},"10":{"price":5,"minutes":0}})"_s);
        QCOMPARE(qHash(StaffAdjust{100, 15}), qHash(map.value(2)));
    }

    void staffAdjustValidate_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("problem");
        // The limits are inclusive on both sides. Below, -605 is a multiple of 5 and fails on the
        // range alone, while 12 is in range and fails on the step alone.
        QTest::newRow("lowest") << qint64(-600) << qint64(-1000000) << "";
        QTest::newRow("highest") << qint64(600) << qint64(1000000) << "";
        QTest::newRow("below") << qint64(-605) << qint64(0) << "小美的加減時間需為 −600–600 分且為 5 的倍數";
        QTest::newRow("not a multiple of 5") << qint64(12) << qint64(0) << "小美的加減時間需為 −600–600 分且為 5 的倍數";
        QTest::newRow("price") << qint64(0) << qint64(1000001) << "小美的加價需為 −1,000,000–1,000,000";
    }

    void staffAdjustValidate()
    {
        QFETCH(qint64, minutes);
        QFETCH(qint64, price);
        QFETCH(QString, problem);
        // The price comes first in StaffAdjust, the reverse of the column order in the rows; two
        // swapped qint64 values would compile without complaint.
        QCOMPARE(StaffAdjust({price, minutes}).validate(u"小美"_s).value_or(QString()), problem);
    }

    // ---- Add-ons ---------------------------------------------------------------------------

    void addons()
    {
        const Addon a = Addon::fromJson(parse(
            R"({"id":2,"name":"護髮","duration_min":"20","price":300,"resource_ids":"[1]","sort":3,"updated_at":1700000000})"));
        // The id and the update time were read but are not written back. The description and the
        // active flag, absent from the input, appear with their defaults.
        QCOMPARE(dumped(a.toJson()),
                 uR"({"name":"護髮","description":"","duration_min":20,"price":300,"resource_ids":[1],"active":true,"sort":3})"_s);
        // An argument left out, or given as nullopt, keeps the present value, so changing the
        // active flag leaves the sort number at 3.
        const Addon off = a.copyWith(false);
        QVERIFY(!off.active);
        QCOMPARE(off.sort, 3);
        QCOMPARE(a.copyWith(std::nullopt, 9).sort, 9);
    }

    // ---- Waitlist, quotes, open slots --------------------------------------------------------

    void waitlistWho_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("who");
        // Names are trimmed before they are compared, so the same name twice is shown once. A
        // blank customer name counts as missing, and the id is used only when neither name is
        // there.
        QTest::newRow("same names") << QByteArray(R"({"customer_name":"甲","display_name":" 甲 "})") << "甲";
        QTest::newRow("two names") << QByteArray(R"({"customer_name":"甲","display_name":"乙"})") << "甲（乙）";
        QTest::newRow("display only") << QByteArray(R"({"customer_name":" ","display_name":"乙"})") << "乙";
        QTest::newRow("id only") << QByteArray(R"({"customer_id":"12"})") << "顧客 #12";
        QTest::newRow("nothing") << QByteArray("{}") << "顧客";
    }

    void waitlistWho()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, who);
        QCOMPARE(WaitlistEntry::fromJson(parse(entry)).who(), who);
    }

    void waitlistEntry()
    {
        // Without a service name the id stands in for it, then come the variant and the add-ons
        // with their own separators. An empty status is read as waiting, which counts as open.
        const WaitlistEntry e = WaitlistEntry::fromJson(
            parse(R"({"service_id":3,"variant_name":"長髮","addon_names":"[`護髮`,`洗髮`]","status":""})"));
        QCOMPARE(e.combo(), u"服務 #3・長髮＋護髮、洗髮"_s);
        QCOMPARE(e.status, u"waiting"_s);
        QVERIFY(WaitlistStatus::open(e.status));
        QVERIFY(!WaitlistStatus::open(u"booked"_s));
        QCOMPARE(WaitlistStatus::label(u"booked"_s), u"已預約"_s);
        // A status without a label of its own is shown as it is, so a new one from the server
        // remains visible.
        QCOMPARE(WaitlistStatus::label(u"gone"_s), u"gone"_s);
        QCOMPARE(WaitlistEntry::fromJson(parse(R"({"service_name":"剪髮"})")).combo(), u"剪髮"_s);
    }

    void quoteAndOpenSlots()
    {
        // The resources arrive as JSON text inside the JSON, and the stray 7 among them is skipped
        // because it is no map.
        const BookingQuote q = BookingQuote::fromJson(parse(
            R"({"duration_min":"80","unit_price":900,"amount":1800,"resources":"[{`id`:4,`name`:`小美`,`duration_min`:90,`unit_price`:1000},7]"})"));
        QCOMPARE(q.durationMin, 80);
        QCOMPARE(q.amount, 1800);
        QCOMPARE(q.resources.size(), 1);
        QCOMPARE(q.resources[0].id, 4);
        QCOMPARE(q.resources[0].unitPrice, 1000);

        const QList<OpenSlotService> open = OpenSlotService::listFrom(
            parse(R"([{"service_id":"5","name":"剪髮","variant_name":"短","duration_min":30,"price":500,"times":"10:00,10:30"},null])"));
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0].serviceId, 5);
        QCOMPARE(open[0].times, QStringList({"10:00", "10:30"}));
    }

    // ---- Combination estimate ------------------------------------------------------------

    void estimateCombo_data()
    {
        QTest::addColumn<qint64>("baseMinutes");
        QTest::addColumn<qint64>("basePrice");
        QTest::addColumn<bool>("hasAdjust");
        QTest::addColumn<bool>("hasVariant");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("price");
        // Add-ons (15 min, 200), (10 min, 0 — inactive: still counted); staff −40 min, −1000;
        // variant (45 min, 650).
        QTest::newRow("base and add-ons") << qint64(60) << qint64(800) << false << false << qint64(85) << qint64(1000);
        // Staff turns 30 minutes into -10, raised to 5, and 500 into -500, raised to 0; the
        // add-ons then give 5 + 25 = 30 and 0 + 200 = 200. Applying the floors at the end would
        // give 15 minutes and price 0 instead.
        QTest::newRow("floors before add-ons") << qint64(30) << qint64(500) << true << false << qint64(30) << qint64(200);
        QTest::newRow("variant replaces base") << qint64(60) << qint64(800) << false << true << qint64(70) << qint64(850);
        // The adjustment applies to the variant, not to the base it replaces: 45 - 40 + 25 = 30.
        // From the base it would be 60 - 40 + 25 = 45.
        QTest::newRow("variant and staff") << qint64(60) << qint64(800) << true << true << qint64(30) << qint64(200);
    }

    void estimateCombo()
    {
        QFETCH(qint64, baseMinutes);
        QFETCH(qint64, basePrice);
        QFETCH(bool, hasAdjust);
        QFETCH(bool, hasVariant);
        QFETCH(qint64, minutes);
        QFETCH(qint64, price);
        const auto adjust = hasAdjust ? std::optional<StaffAdjust>(StaffAdjust{-1000, -40}) : std::nullopt;
        const auto v = hasVariant ? std::optional<ServiceVariant>(variant(u"中"_s, 45, 650)) : std::nullopt;
        // The namespace is needed because this slot has the same name and would hide the function
        // inside the class.
        const ComboEstimate e = tovalia::estimateCombo(baseMinutes, basePrice, adjust, v,
                                                       {addon(u"護髮"_s, 15, 200), addon(u"洗髮"_s, 10, 0, false)});
        QCOMPARE(e.minutes, minutes);
        QCOMPARE(e.price, price);
        QVERIFY(e.parts.isEmpty());
    }

    void estimateSaturates()
    {
        // Both the staff's 100 minutes and the add-on's 100 come on top of the maximum, so each
        // step has to saturate.
        const ComboEstimate e = tovalia::estimateCombo(std::numeric_limits<qint64>::max(), 0, StaffAdjust{0, 100},
                                                       std::nullopt, {addon(u"a"_s, 100, 0)});
        QCOMPARE(e.minutes, std::numeric_limits<qint64>::max());
    }

    void estimateRange()
    {
        // Ties in minutes are settled by price: A and D both take 30 minutes and the cheaper D is
        // the shortest, B and C both take 60 and the dearer B is the longest.
        const QList<ServiceVariant> variants{variant(u"A"_s, 30, 500), variant(u"B"_s, 60, 900),
                                             variant(u"C"_s, 60, 800), variant(u"D"_s, 30, 400)};
        const QMap<qint64, StaffAdjust> adjust{{2, {200, 15}}, {3, {-100, -10}}};
        const auto name = [](qint64 id) { return u"員工%1"_s.arg(id); };
        const QList<Addon> offered{addon(u"護髮"_s, 20, 300), addon(u"停售"_s, 50, 999, false), addon(u"洗髮"_s, 10, 100)};

        // Shortest is D with staff 3 and no add-ons: 30 - 10 = 20 and 400 - 100 = 300. Longest is
        // B with staff 2 and both active add-ons: 60 + 15 + 20 + 10 = 105 and 900 + 200 + 300 +
        // 100 = 1500. The inactive add-on is filtered out here, whereas estimateCombo counts
        // whatever it is handed.
        const auto [shortest, longest] = estimateComboRange(offered, 60, 800, {1, 2, 3}, name, adjust, variants);
        QCOMPARE(shortest.minutes, 20);
        QCOMPARE(shortest.price, 300);
        QCOMPARE(shortest.parts, QStringList({"D", "員工3"}));
        QCOMPARE(longest.minutes, 105);
        QCOMPARE(longest.price, 1500);
        QCOMPARE(longest.parts, QStringList({"B", "員工2", "護髮", "洗髮"}));
        QCOMPARE(longest.toString(), u"ComboEstimate(105, 1500, [B, 員工2, 護髮, 洗髮])"_s);

        // Staff without adjustments: the first id, and no name among the parts.
        const auto [s2, l2] = estimateComboRange({}, 3, -50, {5, 6}, name, {}, {});
        // The floors of 5 minutes and price 0 hold without any adjustment too: a base of 3 minutes
        // at -50 is lifted to both. With no add-ons offered, longest and shortest are the same.
        QCOMPARE(s2.minutes, 5);
        QCOMPARE(s2.price, 0);
        QVERIFY(s2.parts.isEmpty());
        QCOMPARE(l2.minutes, s2.minutes);
        QCOMPARE(l2.price, s2.price);
        QVERIFY(l2.parts.isEmpty());
    }
};

// Guiless gives the test a QCoreApplication only, so it runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBookingExtrasModels)
#include "tst_booking_extras_models.moc"

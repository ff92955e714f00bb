/*
 * Checks the JSON layer from both sides: which texts parseJson accepts or refuses, and how the
 * resulting Json objects keep order, find members and are written by dumpJson. Refusal shows as an
 * empty optional, so most tables pair a text with the expected outcome. Damaged characters inside
 * strings are replaced, while broken structure and excessive nesting refuse the whole text. The
 * last slot follows the nesting limit through SecureStore, over an in-memory backend.
 */
#include "core/json.h"
#include "core/memory_key_store.h"
#include "core/secure_store.h"
#include "test_util.h"

#include <QtTest>
#include <climits>
#include <cmath>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The inner text sits inside the deepest bracket: nested(2, "1") gives [[1]].
QByteArray nested(int depth, const QByteArray &inner = {})
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// One object of `n` members k0 … k(n-1), valued by their number.
QByteArray wideObject(int n)
{
    // For n = 2 this gives {"k0":0,"k1":1}. The closing brace is the last byte, which the
    // repeated-member check relies on when it chops one byte to append another member.
    QByteArray text = "{";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + "}";
}

QStringList keysOf(const Json &obj)
{
    // Keys are collected in the order the object iterates, so comparing lists also compares member
    // order.
    QStringList keys;
    for (const auto &item : obj.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

} // namespace

class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nestingLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        // The surrounding object adds a level, making 8001. The valid member after the nested part
        // must not rescue the text.
        const QByteArray hostile = R"({"x":)" + nested(8000) + R"(,"y":1})";
        QTest::newRow("hostile reply") << hostile << false;
        QTest::newRow("64 levels") << nested(64) << true;
        QTest::newRow("65 levels") << nested(65) << false;
        // 64 objects around an empty one make 65 levels, so braces count towards the limit just as
        // brackets do.
        QTest::newRow("objects 65 levels") << QByteArray(R"({"a":)").repeated(64) + "{}" + QByteArray("}").repeated(64) << false;
        QTest::newRow("brackets in a string") << QByteArray("{\"a\":\"") + QByteArray(500, '[') + "\"}" << true;
        // The escaped quote does not end the string. Taking it for the end would count the 500
        // braces as nesting and refuse a valid text.
        QTest::newRow("escaped quote then brackets") << QByteArray("{\"a\":\"\\\"") + QByteArray(500, '{') + "\"}" << true;
        // The reverse case: the backslash is itself escaped, so the next quote does end the string
        // and the 70 brackets count. Misreading it would hide them inside the string.
        QTest::newRow("escaped backslash ends the string") << QByteArray("[\"\\\\\",") + nested(70) + "]" << false;
        // Closers without openers must be refused too, even though the depth never rises.
        QTest::newRow("unbalanced closers") << QByteArray("]]]]") << false;
    }
    void nestingLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(parseJson(text).has_value(), accepted);
    }

    // The whole text is one document: a NUL byte after it (where the parser would take the end of
    // the input) or any other trailing byte is refused; whitespace around it is not.
    void wholeTextIsOneDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("document") << QByteArray(R"({"a":1})") << true;
        QTest::newRow("trailing whitespace") << QByteArray("{\"a\":1} \t\r\n") << true;
        QTest::newRow("leading whitespace") << QByteArray(" \n[1]") << true;
        // The explicit length, 7 + 1 + 7 = 15 bytes, is needed because QByteArray would otherwise
        // stop at the first NUL and the row would test a plain valid document.
        QTest::newRow("NUL then more members") << QByteArray("{\"a\":1}\0,\"x\":1}", 15) << false;
        QTest::newRow("trailing NUL") << QByteArray("{\"a\":1}\0", 8) << false;
        QTest::newRow("NUL inside an object") << QByteArray("{\"a\":1\0}", 8) << false;
        // JSON does not allow a raw control character inside a string, so the NUL is refused
        // rather than cutting the value to "x".
        QTest::newRow("NUL inside a string") << QByteArray("{\"a\":\"x\0y\"}", 11) << false;
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1}x)") << false;
        QTest::newRow("second document") << QByteArray(R"({"a":1}{"b":2})") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1},)") << false;
    }
    void wholeTextIsOneDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(parseJson(text).has_value(), accepted);
    }

    // A text cut inside a character costs that character, not the reply; malformed JSON is
    // still refused.
    void unicodeFaultsReadAsReplacement_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("readsAs"); // the reply written again; empty when refused
        const QByteArray fffd = "\xEF\xBF\xBD";
        // Puts the damaged text in the first member with a sound one behind it, so a row also
        // proves that reading goes on correctly after the repair.
        const auto both = [](const QByteArray &a) { return "{\"a\":\"" + a + "\",\"b\":1}"; };
        QTest::newRow("clean") << both("ab\xE4\xB8\xAD") << both("ab\xE4\xB8\xAD");
        QTest::newRow("lone high surrogate") << both(R"(\ud800)") << both(fffd);
        QTest::newRow("emoji cut in half") << both(R"(好\ud83d)") << both("好" + fffd);
        // Only the lone half is replaced. The escape after it is not its partner and must survive
        // as the letter A.
        QTest::newRow("high surrogate before a letter") << both(R"(\ud83d\u0041)") << both(fffd + "A");
        QTest::newRow("lone low surrogate") << both(R"(\uDC00x)") << both(fffd + "x");
        QTest::newRow("pair reversed") << both(R"(\ude00\ud83d)") << both(fffd + fffd);
        // The first half has no partner, but the second pairs with the third. Joining the first
        // two blindly would lose the whole character.
        QTest::newRow("cut pair before a whole one") << both(R"(\ud83d\ud83d\ude00)") << both(fffd + "\xF0\x9F\x98\x80");
        QTest::newRow("whole pair") << both(R"(\ud83d\ude00)") << both("\xF0\x9F\x98\x80");
        // The backslash is escaped, so what follows is plain text and not a surrogate; it comes
        // back unchanged.
        QTest::newRow("escaped backslash, then u") << both(R"(\\ud800)") << both(R"(\\ud800)");
        // The literal is split because the compiler would otherwise read the b as another hex
        // digit of the escape.
        QTest::newRow("invalid byte") << both("a\xFF" "b") << both("a" + fffd + "b");
        // Two bytes that begin a valid three-byte character are replaced together by one mark, not
        // by one each.
        QTest::newRow("character cut at the end") << both("a\xE4\xB8") << both("a" + fffd);
        QTest::newRow("four-byte character cut") << both("\xF0\x9F\x98") << both(fffd);
        QTest::newRow("stray continuation bytes") << both("\x80\xBF") << both(fffd + fffd);
        // C0 can never begin a valid character, so nothing joins the two bytes and each gets its
        // own mark. The next two rows follow the same rule, with three and four marks.
        QTest::newRow("overlong slash") << both("\xC0\xAF") << both(fffd + fffd);
        QTest::newRow("encoded surrogate") << both("\xED\xA0\x80") << both(fffd + fffd + fffd);
        QTest::newRow("beyond U+10FFFF") << both("\xF4\x90\x80\x80") << both(fffd + fffd + fffd + fffd);
        QTest::newRow("in a member name") << QByteArray("{\"\xFF\":1}") << "{\"" + fffd + "\":1}";
        QTest::newRow("in a list item") << QByteArray(R"(["\ud800",1])") << "[\"" + fffd + "\",1]";
        // Replacement is for string contents. An invalid byte between or after the tokens is
        // broken JSON and refuses the text.
        QTest::newRow("byte outside a string") << QByteArray("{\"a\":1}\xFF") << QByteArray();
        QTest::newRow("short escape") << both(R"(\ud80)") << QByteArray();
        QTest::newRow("escape without hex") << both(R"(\uZZZZ)") << QByteArray();
        QTest::newRow("control character") << both("a\x01") << QByteArray();
        QTest::newRow("unterminated") << QByteArray("{\"a\":\"\\ud800") << QByteArray();
        // A text that needs repair is still held to the nesting limit.
        QTest::newRow("too deep with a cut character") << nested(65, R"("\ud800")") << QByteArray();
    }
    void unicodeFaultsReadAsReplacement()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, readsAs);
        const std::optional<Json> v = parseJson(reply);
        // An empty readsAs marks a refusal, which is unambiguous because no accepted text is
        // written as zero bytes.
        QCOMPARE(v.has_value(), !readsAs.isEmpty());
        if (v)
            QCOMPARE(dumpJson(*v), readsAs);
    }

    void objectsKeepOrderAndFindMembers_data()
    {
        QTest::addColumn<int>("members");
        QTest::newRow("small") << 5;
        // Runs the same checks at kIndexFrom members and at 1000, so lookup, erasing and order
        // must agree whatever the size.
        QTest::newRow("at the index threshold") << int(Json::object_t::kIndexFrom);
        QTest::newRow("indexed") << 1000;
    }
    void objectsKeepOrderAndFindMembers()
    {
        QFETCH(int, members);
        Json obj = *parseJson(wideObject(members));
        QCOMPARE(obj.size(), size_t(members));
        QCOMPARE(keysOf(obj).first(), QStringLiteral("k0"));
        QCOMPARE(keysOf(obj).last(), QStringLiteral("k%1").arg(members - 1));
        for (int i = 0; i < members; ++i)
            QCOMPARE(member(obj, ("k" + std::to_string(i)).c_str()).get<int>(), i);
        QVERIFY(member(obj, "missing").is_null());
        QVERIFY(!obj.contains("k-1"));

        // A copy finds its members; erasing one leaves the others found and in order.
        Json copy = obj;
        QCOMPARE(copy.erase("k1"), size_t(1));
        // erase returns how many members it removed, so a second attempt gives 0 and changes
        // nothing.
        QCOMPARE(copy.erase("k1"), size_t(0));
        QVERIFY(!copy.contains("k1"));
        QCOMPARE(copy.size(), size_t(members - 1));
        // Erasing k1 moves every later member one place forward, k2 from place 2 to place 1.
        // Lookup must still find them all.
        for (int i = 0; i < members; ++i)
            QCOMPARE(copy.contains("k" + std::to_string(i)), i != 1);
        QCOMPARE(keysOf(copy).mid(0, 2), (QStringList{"k0", "k2"}));
        // A member added again after erasing goes to the end; its former place is not remembered.
        copy["k1"] = "back";
        QCOMPARE(keysOf(copy).last(), QStringLiteral("k1"));
        QCOMPARE(jsonString(copy.at("k1")), QStringLiteral("back"));
        // The copy is independent: its erased and rewritten k1 leaves the original's value 1 in
        // place.
        QVERIFY(copy != obj);
        QCOMPARE(member(obj, "k1").get<int>(), 1);

        // A repeated member keeps its first place and its last value.
        QByteArray repeated = wideObject(members);
        // Takes off the closing brace so that a second k0 can be appended to the text.
        repeated.chop(1);
        repeated += R"(,"k0":"again"})";
        const Json again = *parseJson(repeated);
        QCOMPARE(again.size(), size_t(members));
        QCOMPARE(jsonString(again.at("k0")), QStringLiteral("again"));
        QCOMPARE(keysOf(again).first(), QStringLiteral("k0"));
    }

    void writingKeepsOrderAndNumbers()
    {
        Json obj = Json::object();
        // The keys are added out of alphabetical order and through several different calls, so the
        // written text shows that each call appends at the end.
        obj["z"] = 2;
        obj["a"] = 2.0;
        obj.emplace("m", Json::array({1, 1.5}));
        obj.push_back({"b", nullptr});
        obj.update(Json{{"c", true}});
        QCOMPARE(dumpJson(obj), QByteArray(R"({"z":2,"a":2.0,"m":[1,1.5],"b":null,"c":true})"));
        const Json round = *parseJson(dumpJson(obj));
        QCOMPARE(round, obj);
        // The kind of number is checked as well as its value: 2.0 is written with its fraction so
        // that it reads back as a float, while 2 stays an integer.
        QVERIFY(round.at("z").is_number_integer());
        QVERIFY(round.at("a").is_number_float());
        const Json literal = {{"y", 1}, {"x", {{"q", "r"}}}};
        QCOMPARE(dumpJson(literal), QByteArray(R"({"y":1,"x":{"q":"r"}})"));
    }

    void integerPartRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("fits");
        // The largest qint64 is 2^63 - 1, which a double cannot hold and rounds up to 2^63. A
        // plain comparison against that rounded limit would let this value through.
        QTest::newRow("2^63") << 9223372036854775808.0 << false;
        QTest::newRow("-2^63 - 2048") << -9223372036854777856.0 << false;
        // Doubles just below 2^63 lie 1024 apart, so this is 2^63 - 1024, the nearest one that
        // fits.
        QTest::newRow("largest below 2^63") << 9223372036854774784.0 << true;
        QTest::newRow("negative fraction") << -2.7 << true;
    }
    void integerPartRefusesWhatDoesNotFit()
    {
        QFETCH(double, value);
        QFETCH(bool, fits);
        const auto part = jsonIntegerPart(Json(value), LLONG_MIN, LLONG_MAX);
        QCOMPARE(part.has_value(), fits);
        // The fraction is dropped towards zero: -2.7 gives -2, not the -3 of rounding down.
        if (fits)
            QCOMPARE(double(*part), std::trunc(value));
    }

    void storedAccountReplyTooDeep()
    {
        // A stored reply nested beyond reason reads as no stored reply, not as a crash.
        MemoryKeyStore backend;
        backend.values.insert(QString::fromLatin1(keys::kLastStatus),
                           QString::fromLatin1(R"({"ok":true,"x":)" + nested(8000) + R"(,"y":1})"));
        // The time of the check is stored for both halves of the test, so the reply text is all
        // that differs between them.
        backend.values.insert(QString::fromLatin1(keys::kCheckedAt), QStringLiteral("1700000000000"));
        // The store is given a pointer to the backend, which is declared first and so outlives it.
        SecureStore store(&backend);
        QVERIFY(!await(store.lastStatus()));
        // The counterpart: a shallow reply under the same key is found by the same store, so the
        // earlier empty result came from the nesting and not from the setup.
        backend.values.insert(QString::fromLatin1(keys::kLastStatus), QStringLiteral(R"({"ok":true,"email":"a@b.c"})"));
        QVERIFY(await(store.lastStatus()));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"

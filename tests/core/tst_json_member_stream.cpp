/*
 * Checks that JsonMemberStream splits one large object member out of a JSON document while the
 * text is still arriving. readInPieces drives the reader in the order it needs, feed until the
 * text ends or a feed is refused and then finish, and copies the results into an Outcome. The data
 * rows go through that helper at several piece sizes, so a result that depends on where the text
 * was cut shows up as a difference. For accepted documents parseJson on the whole text gives a
 * second opinion. The refusing writer is driven by hand, because the helper's writer accepts
 * everything.
 */
#include "core/json.h"
#include "core/json_member_stream.h"

#include <QtTest>

using namespace tovalia;

namespace {

// The outcome outlives the stream, which is local to readInPieces, so texts and captures are taken
// over before it goes. `fed` starts true because an empty document makes no feed call and must not
// count as refused.
struct Outcome {
    bool fed = true;
    bool finished = false;
    bool streamed = false;
    QByteArray written;
    QByteArray kept;
    QHash<QByteArray, QByteArray> captures;
};

// Feeds `doc` in pieces of `piece` bytes (the whole at once for 0).
Outcome readInPieces(const QByteArray &doc, qsizetype piece, qsizetype maxKept = 1 << 20)
{
    Outcome out;
    JsonMemberStream stream("backup", {"format", "shop_name"},
                            [&out](QByteArrayView bytes) {
                                // The view owns no bytes, so they are copied into `written` at
                                // once.
                                out.written.append(bytes);
                                return true;
                            },
                            maxKept);
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(doc.size(), 1);
    // The last piece is shortened to what is left: 20 bytes in steps of 13 give 13 and 7. A
    // refused feed ends the loop, so `fed` keeps that answer.
    for (qsizetype at = 0; at < doc.size() && out.fed; at += step)
        out.fed = stream.feed(QByteArrayView(doc).sliced(at, std::min(step, doc.size() - at)));
    // After a refused feed finish is not called, so `finished` means both that the text was
    // accepted and that the document was complete.
    out.finished = out.fed && stream.finish();
    out.streamed = stream.streamed();
    out.kept = stream.kept();
    out.captures = stream.captures();
    return out;
}

} // namespace

// A reply read as it arrives: the large member goes out, the rest stays, and the text rules of a
// whole reply hold whatever the pieces.
class TestJsonMemberStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitsTheMember_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QByteArray>("format"); // the captured text, "-" for none
        QTest::addColumn<QByteArray>("shop");
        // The brace inside the string must not close the member. In the kept text an empty object
        // stands where the member was.
        QTest::newRow("plain") << QByteArray("{\"ok\":true,\"backup\":{\"format\":\"brisel-backup\",\"n\":[1,{\"x\":\"}\"}]}}")
                               << QByteArray("{\"format\":\"brisel-backup\",\"n\":[1,{\"x\":\"}\"}]}")
                               << QByteArray("{\"ok\":true,\"backup\":{}}") << QByteArray("\"brisel-backup\"")
                               << QByteArray("-");
        // Blanks between the colon and the member's opening brace stay in the kept text, those
        // inside its braces go out. A capture is raw JSON text, so a string keeps its quotes and
        // the number comes back as 1.
        QTest::newRow("spaces and a member after")
            << QByteArray("{ \"backup\" :\n { \"shop_name\" : \"小島\" , \"format\":1 } , \"ok\" : true }")
            << QByteArray("{ \"shop_name\" : \"小島\" , \"format\":1 }") << QByteArray("{ \"backup\" :\n {} , \"ok\" : true }")
            << QByteArray("1") << QByteArray("\"小島\"");
        // The name matches only once its escape is read as the letter a, yet the kept text holds
        // it as sent. The first value ends in an escaped backslash, so the quote after it does
        // close the string.
        QTest::newRow("escaped name") << QByteArray("{\"b\\u0061ckup\":{\"sh\\\"op\":\"\\\"a\\\\\",\"format\":\"f\"},\"ok\":true}")
                                      << QByteArray("{\"sh\\\"op\":\"\\\"a\\\\\",\"format\":\"f\"}")
                                      << QByteArray("{\"b\\u0061ckup\":{},\"ok\":true}") << QByteArray("\"f\"")
                                      << QByteArray("-");
        // Only a `backup` at the top level counts. This one sits one object deeper, so nothing is
        // written or captured.
        QTest::newRow("nested names are not the member")
            << QByteArray("{\"x\":{\"backup\":{\"format\":\"no\"}},\"ok\":true}") << QByteArray()
            << QByteArray("{\"x\":{\"backup\":{\"format\":\"no\"}},\"ok\":true}") << QByteArray("-") << QByteArray("-");
        QTest::newRow("not an object") << QByteArray("{\"ok\":true,\"backup\":\"text\"}") << QByteArray()
                                       << QByteArray("{\"ok\":true,\"backup\":\"text\"}") << QByteArray("-")
                                       << QByteArray("-");
        // Text that is no Unicode reads as U+FFFD, as parseJson reads it, also where it is cut.
        QTest::newRow("cut character and lone surrogates")
            << QByteArray("{\"backup\":{\"shop_name\":\"a\xE5\xB3\\uD800x\\uDC00\xE5\xB3\xB6\\uD83D\\uDE00\"}}")
            << QByteArray("{\"shop_name\":\"a\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xE5\xB3\xB6\\uD83D\\uDE00\"}")
            << QByteArray("{\"backup\":{}}") << QByteArray("-")
            << QByteArray("\"a\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD\xE5\xB3\xB6\\uD83D\\uDE00\"");
    }
    void splitsTheMember()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, kept);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, shop);
        // Pieces of 1 byte cut inside names, escapes and multi-byte characters alike; 0 gives the
        // uncut case.
        for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(13)}) {
            const Outcome out = readInPieces(doc, piece);
            QVERIFY2(out.finished, qPrintable(QString::number(piece)));
            QCOMPARE(out.written, written);
            // An empty `written` column stands for a member that was not streamed, as in the
            // nested and string rows.
            QCOMPARE(out.streamed, !written.isEmpty());
            QCOMPARE(out.kept, kept);
            QCOMPARE(out.captures.value("format", "-"), format);
            QCOMPARE(out.captures.value("shop_name", "-"), shop);
            // What was written and kept is what parseJson makes of the whole.
            const std::optional<Json> whole = parseJson(doc);
            QVERIFY(whole);
            if (out.streamed) {
                // Compared as parsed values, since the written text still has the blanks and
                // escapes of the source.
                QCOMPARE(Json::parse(out.written.toStdString()), (*whole)["backup"]);
                QVERIFY(parseJsonObject(out.kept));
            }
        }
    }

    // What a whole reply would be refused for ends the reading; a document cut short does not
    // finish.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<bool>("feeds");
        // The length is given because the text goes on past the NUL. Without it QByteArray would
        // stop after the first 13 bytes, which are a complete document.
        QTest::newRow("NUL after the document") << QByteArray("{\"backup\":{}}\0,\"x\":1}", 20) << false;
        // The outer object and 64 arrays make 65 levels.
        QTest::newRow("too deep") << "{\"backup\":" + QByteArray(64, '[') + QByteArray(64, ']') + "}" << false;
        QTest::newRow("member twice") << QByteArray("{\"backup\":{},\"backup\":{\"a\":1}}") << false;
        QTest::newRow("brackets crossed") << QByteArray("{\"backup\":{\"a\":[1}]}") << false;
        // From here on the text is a sound beginning that only lacks its end, so the feeds succeed
        // and finish has to report it.
        QTest::newRow("cut in a string") << QByteArray("{\"backup\":{\"a\":\"xyz") << true;
        QTest::newRow("cut in an escape") << QByteArray("{\"backup\":{\"a\":\"\\u00") << true;
        QTest::newRow("object left open") << QByteArray("{\"backup\":{\"a\":1}") << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void refusals()
    {
        QFETCH(QByteArray, doc);
        QFETCH(bool, feeds);
        for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
            const Outcome out = readInPieces(doc, piece);
            QCOMPARE(out.fed, feeds);
            QVERIFY(!out.finished);
        }
    }

    // The kept part is bounded; the streamed part is not held at all.
    void keptPartIsBounded()
    {
        const QByteArray big(5000, 'x');
        const Outcome inMember = readInPieces("{\"backup\":{\"p\":\"" + big + "\"},\"ok\":true}", 512, 100);
        QVERIFY(inMember.finished);
        // The 8 extra bytes are the braces, the name, the colon and the quotes around the 5000.
        // Only 23 bytes are kept, well under the limit of 100.
        QCOMPARE(inMember.written.size(), qsizetype(big.size() + 8));
        const Outcome outside = readInPieces("{\"other\":\"" + big + "\",\"backup\":{}}", 512, 100);
        QVERIFY(!outside.fed);
    }

    // A writer that refuses stops the reading.
    void writerRefuses()
    {
        // The writer accepts its first call and refuses from the second on, so the first feed
        // below can succeed only if it writes at most once.
        int calls = 0;
        JsonMemberStream stream("backup", {}, [&calls](QByteArrayView) { return ++calls < 2; }, 1 << 20);
        QVERIFY(stream.feed("{\"backup\":{\"a\":"));
        QVERIFY(!stream.feed("1}}"));
        QVERIFY(stream.writeFailed());
        // The refusal sticks: even blanks are turned away afterwards.
        QVERIFY(!stream.feed("  "));
        QVERIFY(!stream.finish());
    }
};

QTEST_GUILESS_MAIN(TestJsonMemberStream)
#include "tst_json_member_stream.moc"

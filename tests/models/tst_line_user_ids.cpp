// The rules of a list of LINE user ids: separators, the stored form, counting, the messages that
// refuse a list, and the message shown while the last id is still being typed.
#include "models/line_user_ids.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Gives a valid id only for a digit or a lower-case letter from a to f.
QString id(char c) { return u"U"_s + QString(32, QLatin1Char(c)); }

// The ids are the numbers from 0 as 32 lower-case hex digits, so number 10 ends in "0a". A shorter
// list is the start of a longer one, which the repeat row in validate_data() relies on.
QStringList distinctIds(int n)
{
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << u"U%1"_s.arg(i, 32, 16, QLatin1Char('0'));
    return ids;
}

} // namespace

class TestLineUserIds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void separatorsSplitAlike_data()
    {
        QTest::addColumn<QString>("text");
        const QString a = id('a');
        const QString b = id('b');
        // ASCII and full-width separators count alike, and the last one is a run of four that must
        // not produce empty ids. The row is named by the code of its first character, such as "sep
        // 002c" for the comma, since a tab or line break would be unreadable.
        for (const QString &sep : {u","_s, u"，"_s, u"、"_s, u";"_s, u"；"_s, u" "_s, u"\t"_s, u"\n"_s, u"\u3000"_s,
                                   u"、 \n，"_s})
            QTest::newRow(qPrintable(u"sep %1"_s.arg(sep.front().unicode(), 4, 16, QLatin1Char('0'))))
                << a + sep + b;
        // Separators before, after and doubled between the ids add nothing either.
        QTest::newRow("around") << u" \u3000"_s + a + u",,"_s + b + u"；\n"_s;
    }

    void separatorsSplitAlike()
    {
        QFETCH(QString, text);
        QCOMPARE(LineUserIds::split(text), (QStringList{id('a'), id('b')}));
        QCOMPARE(LineUserIds::normalize(text), id('a') + u","_s + id('b'));
        QCOMPARE(LineUserIds::count(text), 2);
    }

    void normalizeDropsRepeats()
    {
        const QString text = id('a') + u"、 "_s + id('b') + u"；"_s + id('a');
        // Splitting keeps the repeat; the stored form and the count drop it, and the first
        // occurrence keeps its place.
        QCOMPARE(LineUserIds::split(text).size(), 3);
        QCOMPARE(LineUserIds::normalize(text), id('a') + u","_s + id('b'));
        QCOMPARE(LineUserIds::count(text), 2);
        QCOMPARE(LineUserIds::normalize(u", ，"_s), QString());
        QCOMPARE(LineUserIds::count(u", ，"_s), 0);
        QCOMPARE(LineUserIds::count(QString()), 0);
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << u"U0123456789abcdef0123456789abcdef"_s << true;
        QTest::newRow("upper-case hex") << u"U0123456789ABCDEF0123456789abcdef"_s << false;
        QTest::newRow("31 after U") << u"U"_s + QString(31, u'a') << false;
        QTest::newRow("33 after U") << u"U"_s + QString(33, u'a') << false;
        QTest::newRow("lower-case u") << u"u"_s + QString(32, u'a') << false;
        // A plain "$" would match before a final line break, so the pattern must be anchored at
        // the very end of the text.
        QTest::newRow("final newline") << id('a') + u"\n"_s << false;
    }

    void pattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(LineUserIds::pattern().match(text).hasMatch(), valid);
        // The text with the final line break is the exception: invalid() splits the list first,
        // the break goes as a separator, and a valid id is left.
        QCOMPARE(LineUserIds::invalid(text).isEmpty(), valid || text.endsWith(u'\n'));
    }

    void validate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << 10 << QString();
        // At most two wrong ids are named. The total is added only when there are more, so the
        // next row, with two, has none.
        QTest::newRow("three invalid") << u"U123, hello\nUabc"_s << 10
                                       << u"格式不正確：U123、hello 等 3 個（應為 U 開頭＋32 個小寫英數字）"_s;
        QTest::newRow("two invalid") << id('a') + u",U123,hello"_s << 10
                                     << u"格式不正確：U123、hello（應為 U 開頭＋32 個小寫英數字）"_s;
        // Twenty characters are cut to twelve and an ellipsis, while the fourteen in the next row
        // stay whole.
        QTest::newRow("long id shortened") << u"abcdefghijklmnopqrst"_s << 10
                                           << u"格式不正確：abcdefghijkl…（應為 U 開頭＋32 個小寫英數字）"_s;
        QTest::newRow("14 whole") << u"abcdefghijklmn"_s << 10
                                  << u"格式不正確：abcdefghijklmn（應為 U 開頭＋32 個小寫英數字）"_s;
        QTest::newRow("twelve of ten") << distinctIds(12).join(u'\n') << 10 << u"最多 10 個，目前 12 個"_s;
        QTest::newRow("eleven of ten") << distinctIds(11).join(u',') << 10 << u"最多 10 個，目前 11 個"_s;
        // Eleven entries, but the last repeats the first. The limit is compared with the ten
        // distinct ids, so the list passes.
        QTest::newRow("eleven with a repeat") << (distinctIds(10) << distinctIds(1)).join(u',') << 10 << QString();
        QTest::newRow("twenty of twenty") << distinctIds(20).join(u',') << 20 << QString();
    }

    void validate()
    {
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(QString, message);
        // An accepted list gives no value, which the table writes as an empty string.
        QCOMPARE(LineUserIds::validate(text, maximum).value_or(QString()), message);
    }

    void shortensAtCharacterBoundaries()
    {
        // Each emoji takes two UTF-16 units. The cut is made after 12 characters, which are 24
        // units; counting units would keep only six emoji, and an odd cut would split one in half.
        QString emoji;
        for (int i = 0; i < 20; ++i)
            emoji += QString::fromUcs4(U"\U0001F600", 1);
        QString expected;
        for (int i = 0; i < 12; ++i)
            expected += QString::fromUcs4(U"\U0001F600", 1);
        QCOMPARE(LineUserIds::validate(emoji, 10).value_or(QString()),
                 u"格式不正確："_s + expected + u"…（應為 U 開頭＋32 個小寫英數字）"_s);
    }

    void editingForm()
    {
        QCOMPARE(lineIdsForEditing(QString()), QString());
        // Only the separators change for editing. The repeated id stays, unlike in normalize().
        QCOMPARE(lineIdsForEditing(id('a') + u","_s + id('b') + u","_s + id('a')),
                 id('a') + u"\n"_s + id('b') + u"\n"_s + id('a'));
    }

    void errorWhileTyping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("message");
        const QString format = u"格式不正確：U12（應為 U 開頭＋32 個小寫英數字）"_s;
        // While the field has the focus, the last id is not judged until something shows it is
        // finished: a separator after it, leaving the field, or a request for all errors. The next
        // three rows try these one by one.
        QTest::newRow("last id still typed") << id('a') + u"\nU12"_s << true << false << QString();
        QTest::newRow("separator typed") << id('a') + u"\nU12,"_s << true << false << format;
        QTest::newRow("field left") << id('a') + u"\nU12"_s << false << false << format;
        QTest::newRow("all errors asked") << id('a') + u"\nU12"_s << true << true << format;
        // The unfinished last id "Uaaaa" is wrong too, but the message names only U12, because
        // just the last one is excused.
        QTest::newRow("earlier id wrong") << u"U12\n"_s + id('a').left(5) << true << false << format;
        QTest::newRow("only separators") << u", ，"_s << true << false << QString();
        // The excuse covers the form of the last id only; it still counts towards the limit, so
        // the eleventh is reported at once.
        QTest::newRow("too many while typing") << distinctIds(11).join(u',') << true << false
                                               << u"最多 10 個，目前 11 個"_s;
    }

    void errorWhileTyping()
    {
        QFETCH(QString, text);
        QFETCH(bool, focused);
        QFETCH(bool, showAll);
        QFETCH(QString, message);
        QCOMPARE(lineIdsFieldError(text, 10, focused, showAll).value_or(QString()), message);
    }
};

QTEST_MAIN(TestLineUserIds)
#include "tst_line_user_ids.moc"

// The shared one-line limiter: what typing and pasting into a QLineEdit keep under each unit of
// the limit, with and without a filter, and that text the program sets is never cut.
#include "widgets/common/text_limit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Keeps ASCII digits only, moving the cursor with what it drops.
bool digitsOnly(QString &input, int &pos)
{
    QString kept;
    int keptBefore = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (input.at(i).isDigit() && input.at(i).unicode() < 128) {
            kept.append(input.at(i));
            if (i < pos)
                ++keptBefore;
        }
    }
    input = kept;
    pos = keptBefore;
    return true;
}

bool noSpaces(QString &input, int &) { return !input.contains(u' '); }

// One key press per character, with the character as the key's text (any script).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

} // namespace

class TestTextLimit : public QObject {
    Q_OBJECT
private slots:
    void oneLine_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("filter"); // 0 none, 1 digits kept, 2 spaces refused
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");

        const int g = int(TextLimit::Unit::graphemes);
        const int cp = int(TextLimit::Unit::codePoints);
        const int u16 = int(TextLimit::Unit::utf16);
        const QString thumb = u"👍🏽"_s; // one grapheme, two code points, four UTF-16 units
        QTest::newRow("typing stops at the limit") << 3 << g << 0 << u"abcde"_s << QString() << u"abc"_s;
        QTest::newRow("a paste past the limit is refused") << 3 << g << 0 << u"a"_s << u"bcd"_s << u"a"_s;
        QTest::newRow("a paste that fits") << 3 << g << 0 << u"a"_s << u"bc"_s << u"abc"_s;
        QTest::newRow("an emoji is one character") << 2 << g << 0 << u"a"_s << thumb << (u"a"_s + thumb);
        QTest::newRow("by code points it is two") << 2 << cp << 0 << u"a"_s << thumb << u"a"_s;
        QTest::newRow("by UTF-16 units it is four") << 5 << u16 << 0 << u"a"_s << thumb << (u"a"_s + thumb);
        QTest::newRow("Chinese by code points") << 3 << cp << 0 << u"店休日子"_s << QString() << u"店休日"_s;
        QTest::newRow("no limit") << 0 << g << 0 << u"abcdefgh"_s << QString() << u"abcdefgh"_s;
        QTest::newRow("the filter drops characters first") << 4 << g << 1 << u"09-12 34"_s << QString() << u"0912"_s;
        QTest::newRow("a filtered paste counts what is kept") << 4 << g << 1 << u"09"_s << u"1-2"_s << u"0912"_s;
        QTest::newRow("the filter refuses") << 10 << g << 2 << u"a b"_s << u" c"_s << u"ab"_s;
    }

    void oneLine()
    {
        QFETCH(int, max);
        QFETCH(int, unit);
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);

        QLineEdit line;
        TextLimitValidator::Filter f;
        if (filter == 1)
            f = digitsOnly;
        else if (filter == 2)
            f = noSpaces;
        auto *validator = new TextLimitValidator(TextLimit(max, TextLimit::Unit(unit)), &line, f);
        line.setValidator(validator);
        QCOMPARE(validator->limit().max(), max);
        typeText(&line, typed);
        if (!pasted.isEmpty())
            line.insert(pasted);
        QCOMPARE(line.text(), expected);
    }

    // With the cut form, what goes past the limit is cut where the edit ends: a long paste fills
    // the field, an input method's commit is cut when the composition ends (its pre-edit text is
    // never counted), and a combined emoji stays whole.
    void cutOverflow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("cursor"); // where the paste goes; -1 at the end
        QTest::addColumn<QString>("expected");

        const QString family = u"👨‍👩‍👧"_s; // one grapheme of five code points
        QTest::newRow("typing stops at the limit") << u"abcde"_s << QString() << -1 << u"abc"_s;
        QTest::newRow("a long paste is cut") << u"a"_s << u"bcdef"_s << -1 << u"abc"_s;
        QTest::newRow("a paste before text keeps the text after it") << u"ab"_s << u"xyz"_s << 0 << u"xab"_s;
        QTest::newRow("an emoji sequence is one character") << u"a"_s << (family + family + u"z"_s) << -1
                                                            << (u"a"_s + family + family);
    }

    void cutOverflow()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(int, cursor);
        QFETCH(QString, expected);
        QLineEdit line;
        line.setValidator(new TextLimitValidator(TextLimit(3), &line, {}, TextLimitValidator::Overflow::cut));
        typeText(&line, typed);
        if (cursor >= 0)
            line.setCursorPosition(cursor);
        if (!pasted.isEmpty())
            line.insert(pasted);
        QCOMPARE(line.text(), expected);
    }

    void cutOverflowOfAComposition()
    {
        QLineEdit line;
        line.setValidator(new TextLimitValidator(TextLimit(3), &line, {}, TextLimitValidator::Overflow::cut));
        typeText(&line, u"ab"_s);
        QInputMethodEvent preedit(u"ㄉㄧㄢˋㄒㄧㄡ"_s, {});
        QCoreApplication::sendEvent(&line, &preedit);
        QCOMPARE(line.text(), u"ab"_s); // composing: nothing counted, nothing cut
        QInputMethodEvent commit;
        commit.setCommitString(u"店休日"_s);
        QCoreApplication::sendEvent(&line, &commit);
        QCOMPARE(line.text(), u"ab店"_s);
    }

    // Text the program sets is never cut. While it is over the limit the user may edit it
    // freely (Qt refuses an edit only when the text before it was acceptable); once it is back
    // within the limit, the limit holds again.
    void programTextIsKept()
    {
        QLineEdit line;
        line.setValidator(new TextLimitValidator(TextLimit(3), &line));
        line.setText(u"abcdef"_s);
        QCOMPARE(line.text(), u"abcdef"_s);
        QTest::keyClick(&line, Qt::Key_End);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&line, Qt::Key_Backspace);
        QCOMPARE(line.text(), u"abc"_s);
        typeText(&line, u"x"_s);
        QCOMPARE(line.text(), u"abc"_s);
    }
};

QTEST_MAIN(TestTextLimit)
#include "tst_text_limit.moc"

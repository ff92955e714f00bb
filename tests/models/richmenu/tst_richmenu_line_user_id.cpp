// The form of a LINE user id that a rich-menu test accepts.
#include "models/richmenu/richmenu_models.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

// Each row of form_data reaches form as a text and a verdict. The rejected rows each break one
// part of the form: letter case, length, alphabet, or text after the id.
class TestRichMenuLineUserId : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void form_data()
    {
        // Exactly 32 digits, so hex.left(31) plus one character keeps the length right and leaves
        // only that character to cause the rejection.
        const QString hex = u"0123456789abcdef0123456789abcdef"_s;
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("U and 32 digits") << u"U"_s + hex << true;
        QTest::newRow("surrounding blanks") << u"  U"_s + hex + u"\t "_s << true;
        QTest::newRow("upper-case digits") << u"U"_s + hex.toUpper() << false;
        QTest::newRow("lower-case u") << u"u"_s + hex << false;
        QTest::newRow("31 digits") << u"U"_s + hex.left(31) << false;
        QTest::newRow("33 digits") << u"U"_s + hex + u"0"_s << false;
        QTest::newRow("not hexadecimal") << u"U"_s + hex.left(31) + u"g"_s << false;
        QTest::newRow("a second line") << u"U"_s + hex + u"\nx"_s << false;
        QTest::newRow("two ids") << u"U"_s + hex + u" U"_s + hex << false;
        // This character counts as a digit in Unicode, so a check built on QChar::isDigit or an
        // unrestricted digit class would let it through.
        QTest::newRow("full-width digit") << u"U"_s + hex.left(31) + u"１"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void form()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isLineUserId(text), accepted);
    }
};

QTEST_GUILESS_MAIN(TestRichMenuLineUserId)
#include "tst_richmenu_line_user_id.moc"

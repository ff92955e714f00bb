// The input of LINE user ids in a shown window: the counter by state, the message held back for
// the id still being typed, shown once a separator is typed or the field is left, and the flag
// that shows every error.
#include "theme/theme_manager.h"
#include "widgets/catalogue/booking_line_ids_field.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/layout_check.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The message for the one bad id used in these cases. It has to match the field's text exactly,
// because the checks compare the whole string.
const QString kFormatU12 = u"格式不正確：U12（應為 U 開頭＋32 個小寫英數字）"_s;

// Gives a well-formed id: "U" and 32 copies of the letter, 33 characters in all. Different letters
// give different ids, which matters because a repeated id counts once.
QString id(char c) { return u"U"_s + QString(32, QLatin1Char(c)); }

} // namespace

// Each case opens the field in a window with a second input below it, changes it by typing or by
// setText(), and compares the counter, the error text or the height. The window owns both widgets,
// so the two plain pointers are valid only until cleanup().
class TestBookingLineIdsField : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    LineUserIdsField *field = nullptr;
    // Somewhere for the focus to go, since the field treats an id differently once it is left.
    QLineEdit *other = nullptr;

    void open(const QString &text, int width = 520)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        field = new LineUserIdsField(text, u"通知對象的 LINE userId（選填）"_s, 10, u"最多 10 個。"_s,
                                     lineIcon(Icon::bell), window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addStretch(1);
        window->resize(width, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private Q_SLOTS:
    void cleanup() { window.reset(); }

    // Separators alone count as nothing set, and an id entered twice counts once. A malformed id
    // still counts towards the limit, so "U12" gives 1 of 10 together with an error.
    void counterByState_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << QString() << u"未設定"_s << false;
        QTest::newRow("only separators") << u", ，"_s << u"未設定"_s << false;
        QTest::newRow("one id") << id('a') << u"1 / 10 個"_s << false;
        QTest::newRow("repeat counts once") << id('a') + u"\n"_s + id('a') << u"1 / 10 個"_s << false;
        QTest::newRow("invalid") << u"U12"_s << u"1 / 10 個"_s << true;
    }

    void counterByState()
    {
        QFETCH(QString, text);
        QFETCH(QString, counter);
        QFETCH(bool, error);
        open(text);
        // With the focus elsewhere no id counts as being typed, so the "U12" row must show its
        // error at once.
        other->setFocus();
        QCOMPARE(field->counterText(), counter);
        QCOMPARE(field->errorText().isEmpty(), !error);
        const AppTheme &t = currentTheme();
        // The error colour goes first: "U12" has a count of 1 and would otherwise get the primary
        // colour. The muted colour is for the unset state only.
        const QColor expected = error ? t.scheme.error
            : counter == u"未設定"_s ? t.scheme.onSurfaceVariant : t.scheme.primary;
        QCOMPARE(field->counter()->currentColor(), expected);
        QVERIFY(checkLayout(window.get(), u"line-ids-field"_s));
    }

    void errorWaitsForTheIdBeingTyped()
    {
        open(id('a'));
        field->editor()->setFocus();
        // Puts the caret behind the existing id, so that Return starts a new line and "U12"
        // becomes an entry of its own.
        field->editor()->moveCursor(QTextCursor::End);
        QVERIFY(field->editor()->hasFocus());
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QTest::keyClicks(field->editor(), u"U12"_s);
        QCOMPARE(field->text(), id('a') + u"\nU12"_s);
        QCOMPARE(field->errorText(), QString());
        QCOMPARE(field->counterText(), u"2 / 10 個"_s);

        // The comma ends the id, so its error appears. Backspace removes the comma, "U12" is again
        // the id being typed, and the message goes away.
        QTest::keyClicks(field->editor(), u","_s);
        QCOMPARE(field->errorText(), kFormatU12);
        QTest::keyClick(field->editor(), Qt::Key_Backspace);
        QCOMPARE(field->errorText(), QString());

        // Leaving the field checks everything.
        QTest::keyClick(field->editor(), Qt::Key_Tab);
        QVERIFY(!field->editor()->hasFocus());
        QCOMPARE(field->errorText(), kFormatU12);
        QVERIFY(checkLayout(window.get(), u"line-ids-field-error"_s));

        // Back in it, typing resumes the rule; the caller's flag shows everything again.
        field->editor()->setFocus();
        QCOMPARE(field->errorText(), QString());
        // The flag overrides the rule for the id being typed: the focus is still in the field, yet
        // the error shows.
        field->setShowAllErrors(true);
        QCOMPARE(field->errorText(), kFormatU12);
    }

    // Two ids are higher than one line and six are higher than two. Going back from six to four
    // leaves the height unchanged, which shows that growth stops at four lines and the rest
    // scrolls.
    void growsToFourLines()
    {
        open(QString());
        const int one = field->editor()->height();
        field->setText(QStringList{id('a'), id('b')}.join(u'\n'));
        const int two = field->editor()->height();
        QVERIFY(two > one);
        field->setText(QStringList{id('a'), id('b'), id('c'), id('d'), id('e'), id('f')}.join(u'\n'));
        const int most = field->editor()->height();
        QVERIFY(most > two);
        field->setText(QStringList{id('a'), id('b'), id('c'), id('d')}.join(u'\n'));
        QCOMPARE(field->editor()->height(), most);
        QCOMPARE(field->editor()->font().family(), u"Menlo"_s);
        QCoreApplication::processEvents();
        QVERIFY(checkLayout(window.get(), u"line-ids-field-four"_s));
    }

    void disabledKeepsTheText()
    {
        open(id('a'));
        // Typing into the field afterwards must leave its text exactly as it was, still readable
        // through text().
        field->setEditingEnabled(false);
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), u"x"_s);
        QCOMPARE(field->text(), id('a'));
    }
};

QTEST_MAIN(TestBookingLineIdsField)
#include "tst_booking_line_ids_field.moc"

// The booking form's rules: the signature that decides whether the list is dirty, the move of a
// dragged row, adding options from one input, the key characters, the row and dropdown texts,
// and how the LINE conversation asks and answers each question.
#include "models/schedule/booking_form_logic.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Compares exact results of free functions called on small values built in memory, so no window,
// file or network takes part. The helper below fills a question from its parts, and its defaults
// give an optional text question without options, placeholder or help, so a test names only what
// it varies. Table-driven slots take their rows from the slot of the same name ending in _data,
// whose columns must be declared in the order the rows stream them. The slots share no state and
// can run alone.
BookingFormField field(const QString &key, const QString &label, FormFieldType type = FormFieldType::text,
                       bool required = false, const QStringList &options = {}, const QString &placeholder = {},
                       const QString &help = {})
{
    BookingFormField f;
    f.key = key;
    f.label = label;
    f.type = type;
    f.required = required;
    f.options = options;
    f.placeholder = placeholder;
    f.help = help;
    return f;
}

} // namespace


// Qt Test runs the private slots as test functions and uses the _data ones only to fill tables.
// With Q_OBJECT in a .cpp file, the generated .moc has to be included at the end, or the class
// does not link.
class TestBookingFormLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signatureFollowsWireForm()
    {
        const QList<BookingFormField> base{field(u"birthday"_s, u"生日"_s, FormFieldType::date),
                                           field(u"allergy"_s, u"過敏"_s)};
        // Options of a question that takes none are not part of it.
        QList<BookingFormField> draft = base;
        // The question keeps the helper's default text type, which is why this edit must not show.
        // The same kind of edit counts further down, once the type is select.
        draft[1].options = {u"花生"_s};
        QVERIFY(!bookingFormDiffers(draft, base));
        // The order counts; moving down and back again is clean.
        const QList<BookingFormField> down = movedItem(base, 0, 2);
        // The target is a gap counted before the row is taken out: with two questions, gap 2 lies
        // after the last, so row 0 ends up second.
        QCOMPARE(down[0].key, u"allergy"_s);
        QVERIFY(bookingFormDiffers(down, base));
        // Row 1 goes back to gap 0 and restores the order, so the form is clean by its content,
        // whatever moves led there.
        QVERIFY(!bookingFormDiffers(movedItem(down, 1, 0), base));
        // Options of a select count.
        QList<BookingFormField> select = base;
        // The type is set before the copy is made, so the two lists differ in the option text
        // alone.
        select[1].type = FormFieldType::select;
        select[1].options = {u"A"_s};
        QList<BookingFormField> other = select;
        other[1].options = {u"B"_s};
        QVERIFY(bookingFormDiffers(select, other));
    }

    // "from" is the index of the dragged row and "to" the gap it is dropped into, counted while
    // the row is still in place. With a, b, c, moving 0 to gap 2 puts a between b and c, at final
    // index 1.
    void moves_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("down past one") << 0 << 2 << QStringList{u"b"_s, u"a"_s, u"c"_s};
        // A target equal to the length is valid: it is the gap after the last row.
        QTest::newRow("to the end") << 0 << 3 << QStringList{u"b"_s, u"c"_s, u"a"_s};
        QTest::newRow("up") << 2 << 0 << QStringList{u"c"_s, u"a"_s, u"b"_s};
        QTest::newRow("onto itself") << 1 << 1 << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // Gaps 1 and 2 both border row 1, so a drop into either leaves the order alone.
        QTest::newRow("just below itself") << 1 << 2 << QStringList{u"a"_s, u"b"_s, u"c"_s};
        // The last index is 2, so 3 names no row and the list must come back unchanged.
        QTest::newRow("out of range") << 3 << 0 << QStringList{u"a"_s, u"b"_s, u"c"_s};
    }

    void moves()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        // movedItem takes strings here and questions in the signature test, so it has to stay
        // generic over the item type.
        QCOMPARE(movedItem(QStringList{u"a"_s, u"b"_s, u"c"_s}, from, to), expected);
    }

    void addingOptions_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<bool>("full");
        // The input splits at newlines and commas alike into S, M, L, M, and the second M is
        // dropped.
        QTest::newRow("lines and commas") << QStringList{} << u"S\nM\nL,M"_s << QStringList{u"S"_s, u"M"_s, u"L"_s}
                                          << true << false;
        // Pieces are trimmed, and 紅 is skipped both times because it is already held. New options
        // follow the held ones in input order.
        QTest::newRow("three kinds of comma") << QStringList{u"紅"_s} << u" 紅, 藍，綠、紅 "_s
                                              << QStringList{u"紅"_s, u"藍"_s, u"綠"_s} << true << false;
        // Only separators and blanks are left after splitting, so the held list stays and consumed
        // is false.
        QTest::newRow("nothing usable") << QStringList{u"A"_s} << u" ,、 \n"_s << QStringList{u"A"_s} << false << false;
        QStringList nineteen;
        for (int i = 1; i <= 19; ++i)
            nineteen.append(QString::number(i));
        // The limit is 20: X becomes the twentieth and Y no longer fits. Consumed is still true,
        // as part of the input was taken.
        QTest::newRow("full after one") << nineteen << u"X、Y"_s << (nineteen + QStringList{u"X"_s}) << true << true;
    }

    void addingOptions()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        QFETCH(bool, consumed);
        QFETCH(bool, full);
        const OptionsAdded added = addOptions(held, input);
        QCOMPARE(added.options, expected);
        QCOMPARE(added.consumed, consumed);
        QCOMPARE(added.full, full);
    }

    void keyCharactersAndRepeats()
    {
        // Capitals are removed, not lowered: H and C vanish along with the hyphen, the space and
        // the Chinese characters.
        QCOMPARE(keyCharactersOnly(u"Hair-Color 2_x生日"_s), u"airolor2_x"_s);
        const QList<BookingFormField> fields{field(u"allergy"_s, u"過敏"_s), field(u"note"_s, u"備註"_s),
                                             field(u"allergy"_s, u"注意"_s)};
        // Two questions hold the key, yet it is listed once.
        QCOMPARE(repeatedKeys(fields), QStringList{u"allergy"_s});
        const QStringList problems = validateBookingForm(fields);
        // The message carries the label of the later holder, 注意, not of 過敏. value(0) yields an
        // empty string for an empty list, so a missing problem fails the comparison instead of
        // reading past the end.
        QCOMPARE(problems.value(0), u"注意：代號「allergy」重複"_s);
    }

    void rowAndChoiceTexts()
    {
        QCOMPARE(saveToCustomerChoiceText(SaveToCustomer::none, {}), u"不存（只記在這筆預約）"_s);
        QCOMPARE(saveToCustomerChoiceText(SaveToCustomer::email, {}), u"顧客 Email"_s);
        QCOMPARE(saveToCustomerChoiceText(SaveToCustomer::field, u"  "_s), u"顧客自訂欄位「問題名稱」"_s);
        QCOMPARE(saveToCustomerChoiceText(SaveToCustomer::field, u" 髮質 "_s), u"顧客自訂欄位「髮質」"_s);
        QCOMPARE(saveToCustomerPill(SaveToCustomer::note), u"存到顧客備註"_s);
        QCOMPARE(saveToCustomerPill(SaveToCustomer::none), QString());
        // The option count appears for the select but not for the date question below, and the
        // required flag leaves no trace in the text.
        QCOMPARE(formFieldDetails(field(u"src"_s, u"來源"_s, FormFieldType::select, true, {u"A"_s, u"B"_s})),
                 u"單選・2 個選項・src"_s);
        QCOMPARE(formFieldDetails(field(u"bd"_s, u"生日"_s, FormFieldType::date)), u"日期・bd"_s);

        // formFieldKeys has three states: unset adds nothing to the label, a filled list adds its
        // count, and an empty list says that nothing is asked. Unset and empty must therefore
        // never be merged.
        Service all;
        all.name = u"剪髮"_s;
        Service some = all;
        some.formFieldKeys = QStringList{u"birthday"_s, u"allergy"_s};
        Service none = all;
        none.formFieldKeys = QStringList{};
        QCOMPARE(previewServiceLabel(all), u"剪髮"_s);
        QCOMPARE(previewServiceLabel(some), u"剪髮（自選 2 項）"_s);
        QCOMPARE(previewServiceLabel(none), u"剪髮（不詢問）"_s);
    }

    // Each row sends one question through three functions: the prompt, the quick replies and the
    // sample answer. An optional question gets （選填） in the prompt and 略過 as its last reply.
    void questionText_data()
    {
        QTest::addColumn<BookingFormField>("question");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("answer");
        QTest::newRow("required text with placeholder")
            << field(u"company"_s, u"公司名稱"_s, FormFieldType::text, true, {}, u"小樹股份有限公司"_s)
            << u"請輸入公司名稱\n例如：小樹股份有限公司"_s << QStringList{} << u"小樹股份有限公司"_s;
        // The placeholder already starts with 例如：, so the prompt adds no second one, while the
        // sample answer keeps it as typed. The help line stands before the example.
        QTest::newRow("optional text, help, placeholder with 例如")
            << field(u"allergy"_s, u"過敏"_s, FormFieldType::textarea, false, {}, u"例如：對花生過敏"_s, u"方便準備"_s)
            << u"請輸入過敏（選填）\n方便準備\n例如：對花生過敏"_s << QStringList{u"略過"_s} << u"例如：對花生過敏"_s;
        QTest::newRow("optional multiselect")
            << field(u"pref"_s, u"偏好"_s, FormFieldType::multiselect, false, {u"安靜"_s, u"聊天"_s, u"快速"_s})
            << u"請選擇偏好（可複選，選完按「完成」）（選填）"_s
            << QStringList{u"安靜"_s, u"聊天"_s, u"快速"_s, u"完成"_s, u"略過"_s} << u"安靜、聊天"_s;
        // Of eight options the first six are shown, then … for the rest, then 完成. Three options,
        // as in the row above, need no ellipsis. The sample answer joins the first two options.
        QTest::newRow("required multiselect of eight")
            << field(u"m"_s, u"項目"_s, FormFieldType::multiselect, true,
                     {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s})
            << u"請選擇項目（可複選，選完按「完成」）"_s
            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"…"_s, u"完成"_s} << u"1、2"_s;
        // Without options to pick from, the sample answer falls back to a fixed text and not to
        // the placeholder.
        QTest::newRow("select placeholder not shown, no options")
            << field(u"s"_s, u"來源"_s, FormFieldType::select, true, {}, u"看板"_s) << u"請選擇來源"_s << QStringList{}
            << u"（選項）"_s;
        QTest::newRow("optional date") << field(u"d"_s, u"生日"_s, FormFieldType::date) << u"請選擇生日（選填）"_s
                                       << QStringList{u"📅 選擇日期"_s, u"略過"_s} << u"1990/05/12"_s;
        QTest::newRow("required number") << field(u"n"_s, u"人數"_s, FormFieldType::number, true)
                                         << u"請輸入人數"_s << QStringList{} << u"2"_s;
        QTest::newRow("text without placeholder") << field(u"t"_s, u"暱稱"_s, FormFieldType::text, true)
                                                  << u"請輸入暱稱"_s << QStringList{} << u"（顧客輸入的文字）"_s;
    }

    void questionText()
    {
        QFETCH(BookingFormField, question);
        QFETCH(QString, text);
        QFETCH(QStringList, replies);
        QFETCH(QString, answer);
        QCOMPARE(lineQuestionText(question), text);
        QCOMPARE(lineQuickReplies(question), replies);
        QCOMPARE(sampleAnswer(question), answer);
    }

    void sampleEmailIsOfAnExampleDomain()
    {
        // Only the ending is checked, so the part before the @ may change freely.
        QVERIFY(sampleAnswer(field(u"e"_s, u"Email"_s, FormFieldType::email)).endsWith(u"@example.com"_s));
    }
};

QTEST_GUILESS_MAIN(TestBookingFormLogic)
#include "tst_booking_form_logic.moc"

/*
 * Checks the rules for the booking form's questions about a customer: reading them from the
 * settings, turning stored answers into text, writing edited answers back and telling whether two
 * sets of answers differ. Most rules run as tables, where a slot ending in _data supplies the rows
 * and the slot with the same name before the suffix runs once per row. Answers are held as JSON,
 * so several checks compare the dumped text, which also tells 1 from 1.0 and "12" from 12.
 */
#include "models/customer/customer_fields.h"

#include <QtTest>

using namespace tovalia;


namespace {

// Only the key and type pass through fromJson; options and saveToCustomer are set directly, so the
// later tests don't depend on how those two are read. The default "field" makes a question whose
// answer belongs to the customer's fields, and std::nullopt one with no place on the customer.
CustomerFormField question(const QString &key, const QString &type, QStringList options = {},
                           std::optional<QString> saveTo = QStringLiteral("field"))
{
    CustomerFormField f = CustomerFormField::fromJson({{"key", key.toStdString()}, {"type", type.toStdString()}});
    f.options = std::move(options);
    f.saveToCustomer = std::move(saveTo);
    return f;
}

// Joins key and type, as in "size:select", so one list comparison checks order, keys and types
// together.
QStringList keysOf(const QList<CustomerFormField> &list)
{
    QStringList out;
    for (const CustomerFormField &f : list)
        out.append(f.key + u':' + f.type);
    return out;
}

} // namespace

class TestCustomerFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsQuestions_data()
    {
        QTest::addColumn<Json>("settings");
        QTest::addColumn<QStringList>("read"); // key|label|type|options|placeholder|help|save
        QTest::newRow("no booking form") << Json{{"booking", Json::object()}} << QStringList{};
        // The inner braces make an object with the member "key", not an array, so "fields" has the
        // wrong kind and yields no questions.
        QTest::newRow("fields not a list") << Json{{"booking_form", {{"fields", {{"key", "a"}}}}}} << QStringList{};
        // Five entries give three questions: the one with an empty key and the one that is no
        // object are dropped. Key 7 reads as "7" and also serves as the label, the type falls back
        // to "text", and an empty save_to_customer counts as none. Options may come as JSON text,
        // where "" and null are left out and 3 becomes "3"; the plain text "A" is no list, so
        // "size" has no options.
        QTest::newRow("lenient members")
            << Json{{"booking_form",
                     {{"fields", Json::array({Json{{"key", ""}, {"label", "空"}},
                                              Json{{"key", 7}, {"options", R"(["A","",null,3])"}, {"save_to_customer", ""},
                                                   {"placeholder", 1.5}},
                                              R"({"key":"size","label":"尺寸","type":"select","options":"A",
                                                  "help":"選一個","save_to_customer":"field"})",
                                              "not an object", Json{{"key", "note"}, {"save_to_customer", "note"}}})}}}}
            << QStringList{"7|7|text|A,3|1.5||-", "size|尺寸|select|||選一個|field", "note|note|text||||note"};
        // The whole form may be JSON text with blanks around it, and an empty type falls back to
        // "text" just as a missing one does.
        QTest::newRow("form as JSON text")
            << Json{{"booking_form", R"( {"fields":[{"key":""},{"key":"allergy","type":""}]} )"}}
            << QStringList{"allergy|allergy|text||||-"};
        QTest::newRow("form as text of a list") << Json{{"booking_form", "[1]"}} << QStringList{};
    }

    void readsQuestions()
    {
        QFETCH(Json, settings);
        QFETCH(QStringList, read);
        QStringList got;
        for (const CustomerFormField &f : listFromSettings(settings))
            got.append(QStringList{f.key, f.label, f.type, f.options.join(u','), f.placeholder, f.help,
                                   f.saveToCustomer.value_or(QStringLiteral("-"))}
                           .join(u'|'));
        QCOMPARE(got, read);
    }

    void answerText_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << Json() << "";
        QTest::newRow("list") << Json::array({"A", "", 3, nullptr}) << "A、3";
        QTest::newRow("true") << Json(true) << "是";
        QTest::newRow("false") << Json(false) << "否";
        // A decimal keeps its point, so 2.0 and 2 give different texts; the "decimal and integer"
        // row of dirtyByText_data rests on this.
        QTest::newRow("decimal 2.0") << Json(2.0) << "2.0";
        QTest::newRow("decimal 12.5") << Json(12.5) << "12.5";
        QTest::newRow("integer") << Json(12) << "12";
        QTest::newRow("text untrimmed") << Json(" a ") << " a ";
    }

    void answerText()
    {
        QFETCH(Json, value);
        QFETCH(QString, text);
        QCOMPARE(customerFieldText(value), text);
    }

    // The "field" questions in the settings' order, then stand-alone ones for the other stored keys.
    void questionsShown()
    {
        // "mail" is saved to the email member and "misc" to none, so neither may show up among the
        // "field" questions.
        const QList<CustomerFormField> form = {question("size", "select", {"S", "M"}),
                                               question("mail", "email", {}, QStringLiteral("email")),
                                               question("weight", "number"), question("misc", "text", {}, std::nullopt)};
        // "zeta" stands before "alpha" on purpose: the stand-alone questions must follow the
        // stored order, not the alphabet. "size" and "weight" already have a question and must not
        // come twice.
        const Json answers = Json::parse(R"({"zeta":"z","weight":3,"alpha":true,"size":"S"})");
        const QList<CustomerFormField> shown = customerFieldQuestions(form, answers);
        QCOMPARE(keysOf(shown), (QStringList{"size:select", "weight:number", "zeta:text", "alpha:text"}));
        QCOMPARE(shown[2], CustomerFormField::standAlone(QStringLiteral("zeta")));
        QCOMPARE(shown[2].label, QStringLiteral("zeta"));
        QVERIFY(customerFieldQuestions({}, Json::object()).isEmpty());
        QVERIFY(customerFieldQuestions(form, Json::object()).size() == 2);
    }

    void setRule_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QByteArray>("after");
        // Null, "" and [] mean no answer and take the key away, while " " and false are answers
        // and stay.
        QTest::newRow("none removes") << Json() << QByteArray(R"({"b":2})");
        QTest::newRow("empty text removes") << Json("") << QByteArray(R"({"b":2})");
        QTest::newRow("empty list removes") << Json::array() << QByteArray(R"({"b":2})");
        QTest::newRow("blank text stays") << Json(" ") << QByteArray(R"({"a":" ","b":2})");
        QTest::newRow("false stays") << Json(false) << QByteArray(R"({"a":false,"b":2})");
        QTest::newRow("list replaces") << Json::array({"x"}) << QByteArray(R"({"a":["x"],"b":2})");
    }

    void setRule()
    {
        QFETCH(Json, value);
        QFETCH(QByteArray, after);
        Json answers = Json::parse(R"({"a":"old","b":2})");
        setCustomerField(answers, QStringLiteral("a"), value);
        QCOMPARE(dumpJson(answers), after);
    }

    void dirtyByText_data()
    {
        QTest::addColumn<Json>("edited");
        QTest::addColumn<Json>("stored");
        QTest::addColumn<bool>("differ");
        // Answers are compared by the text they show, so 12 equals "12", and a missing key equals
        // one holding "" or [].
        QTest::newRow("number and text") << Json::parse(R"({"a":"12"})") << Json::parse(R"({"a":12})") << false;
        QTest::newRow("missing and empty") << Json::object() << Json::parse(R"({"a":"","b":[]})") << false;
        QTest::newRow("list and its text") << Json::parse(R"({"a":"A、B"})") << Json::parse(R"({"a":["A","B"]})") << false;
        QTest::newRow("decimal and integer") << Json::parse(R"({"a":2.0})") << Json::parse(R"({"a":2})") << true;
        QTest::newRow("key only in stored") << Json::object() << Json::parse(R"({"a":"x"})") << true;
        QTest::newRow("key only in edited") << Json::parse(R"({"a":true})") << Json::object() << true;
    }

    void dirtyByText()
    {
        QFETCH(Json, edited);
        QFETCH(Json, stored);
        QFETCH(bool, differ);
        QCOMPARE(customerFieldsDiffer(edited, stored), differ);
        // Swapping the sides must give the same result, which catches a comparison that walks the
        // keys of one side alone.
        QCOMPARE(customerFieldsDiffer(stored, edited), differ);
    }

    void numberInput_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typed"); // trimmed
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("integer") << "number" << "12" << QByteArray("12");
        QTest::newRow("decimal") << "number" << "12.5" << QByteArray("12.5");
        // The trailing point makes the input a decimal, so it is stored as 1.0 and not as the
        // integer 1.
        QTest::newRow("a point at the end") << "number" << "1." << QByteArray("1.0");
        QTest::newRow("negative") << "number" << "-3" << QByteArray("-3");
        QTest::newRow("with a unit") << "number" << "12 kg" << QByteArray(R"("12 kg")");
        // Past 2^53 a double can't hold every integer, so the digits are kept as text instead of
        // being rounded.
        QTest::newRow("beyond 2^53") << "number" << "99999999999999999999" << QByteArray(R"("99999999999999999999")");
        QTest::newRow("exponent is text") << "number" << "1e5" << QByteArray(R"("1e5")");
        QTest::newRow("text question") << "text" << "12" << QByteArray(R"("12")");
    }

    void numberInput()
    {
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QCOMPARE(dumpJson(customerFieldInput(question("n", type), typed)), stored);
    }

    void choices()
    {
        const CustomerFormField select = question("s", "select", {"A", "B"});
        // A stored value that is no longer among the options is added at the end, so the select
        // can still show it.
        QCOMPARE(customerSelectEntries(select, Json("VIP")), (QStringList{"A", "B", "VIP"}));
        QCOMPARE(customerSelectEntries(select, Json("A")), (QStringList{"A", "B"}));
        QCOMPARE(customerSelectEntries(select, Json()), (QStringList{"A", "B"}));

        const CustomerFormField multi = question("m", "multiselect", {"A", "B"});
        QCOMPARE(customerMultiselectCurrent(Json("A")), QStringList{"A"});
        QCOMPARE(customerMultiselectCurrent(Json::array({"B", 3})), (QStringList{"B", "3"}));
        QCOMPARE(customerMultiselectCurrent(Json()), QStringList{});
        // The options come first in the form's order, then the current values that aren't options,
        // here "C".
        QCOMPARE(customerMultiselectChips(multi, {"C", "A"}), (QStringList{"A", "B", "C"}));
        // Switching off removes both copies of "A"; switching on appends at the end, so "B" lands
        // after "C".
        QCOMPARE(dumpJson(customerMultiselectToggled({"A", "C", "A"}, QStringLiteral("A"), false)), QByteArray(R"(["C"])"));
        QCOMPARE(dumpJson(customerMultiselectToggled({"C"}, QStringLiteral("B"), true)), QByteArray(R"(["C","B"])"));
    }

    // Long answers keep their chips in order, each once (the rule stays linear).
    void manyChips()
    {
        const CustomerFormField multi = question("m", "multiselect", {"A", "B"});
        QStringList current;
        // The second round repeats the same 20,000 values. With the two options that makes 20,002
        // chips, and the "B" added last is already there.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 20000; ++i)
                current << QStringLiteral("v%1").arg(i);
        current << QStringLiteral("B");
        const QStringList chips = customerMultiselectChips(multi, current);
        QCOMPARE(chips.size(), 20002);
        QCOMPARE(chips.mid(0, 3), (QStringList{"A", "B", "v0"}));
        QCOMPARE(chips.last(), QStringLiteral("v19999"));
    }

    void reseed_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("result"); // "-" keeps the shown text
        // An input is refilled when the answer's text has changed since the last time and also
        // differs from what is shown, blanks at the ends aside. So "1." gives way to "1.0", while
        // "12 " stays as typed.
        QTest::newRow("typing: the answer reads as typed") << "12" << "1" << "12" << "-";
        QTest::newRow("trailing blank typed") << "12" << "12" << "12 " << "-";
        QTest::newRow("number in another form") << "1.0" << "1" << "1." << "1.0";
        QTest::newRow("outside change") << "新" << "舊" << "舊" << "新";
        QTest::newRow("same initial as before") << "舊" << "舊" << "typed" << "-";
    }

    void reseed()
    {
        QFETCH(QString, initial);
        QFETCH(QString, previous);
        QFETCH(QString, shown);
        QFETCH(QString, result);
        QCOMPARE(customerFieldReseed(initial, previous, shown).value_or(QStringLiteral("-")), result);
    }
};

QTEST_MAIN(TestCustomerFields)
#include "tst_customer_fields.moc"

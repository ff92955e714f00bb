/*
 * Exercises the booking question answers in three layers: free functions that turn typed text into
 * stored JSON, an editor widget with one block per question, and a dialog that saves the editor's
 * map with a PATCH. Each test or data row starts on a newly started fake server holding three
 * questions and a signed-in shop, which cleanup tears down again. Dialog tests go through
 * bookingWith, which adds the service and the booking and then loads the metadata before the
 * dialog opens. Answers are mostly compared as dumped JSON text, so key order and number type
 * count as well as the values.
 */
#include "booking_view_fixture.h"
#include "test_json.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/booking/booking_state_views.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QAccessible>
#include <QKeySequence>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The key doubles as the label, so a test can find a question, its block and its answer by one
// word.
BookingFormField question(const QString &key, FormFieldType type, QStringList options = {}, bool required = false)
{
    BookingFormField f;
    f.key = key;
    f.label = key;
    f.type = type;
    f.options = std::move(options);
    f.required = required;
    return f;
}

// Compares the raw button text, which may differ from the option when that holds an "&"; the "R&D"
// case below therefore goes through the button list and the accessible name. Null when no button
// matches.
QPushButton *chip(QWidget *block, const QString &text)
{
    for (QPushButton *b : block->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// QObject has to stay the first base, because moc requires that of a class with several bases. The
// fixture is inherited privately, so its helpers are usable in the tests but are no part of the
// test object's interface.
class TestBookingFormFields : public QObject, BookingViewFixture {
    Q_OBJECT


    // A store whose questions are birthday, allergy and referral, and a booking of a service that
    // asks `asked` only.
    Booking bookingWith(const Json &asked, const Json &answers)
    {
        // The service goes in first because its id is stored in the booking.
        const qint64 service = fake->addService({{"name", "剪髮"}, {"form_field_keys", asked}});
        // The two times are epoch seconds one hour apart: 1,765,003,600 less 1,765,000,000 is
        // 3,600.
        const qint64 id = fake->addBooking({{"service_id", service}, {"service_name", "剪髮"}, {"customer_name", "王小姐"},
                                            {"start_at", 1'765'000'000}, {"end_at", 1'765'003'600}, {"fields", answers}});
        // Loaded only after the service was added, so the metadata can include it. The booking is
        // then read back from the fake, which gives the test the same JSON the server would hand
        // out.
        await(data->loadMeta());
        return Booking::fromJson(fake->booking(id));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function, and for data-driven tests before each row, so
    // nothing a row saves reaches the next one.
    void init()
    {
        QVERIFY(startBookingCloud());
        // The questions are in place before signing in, so whatever is read from then on finds
        // them.
        fake->settings["booking_form"] = {
            {"fields",
             {{{"key", "birthday"}, {"label", "生日"}, {"type", "date"}},
              {{"key", "allergy"}, {"label", "過敏或注意事項"}, {"type", "textarea"}},
              {{"key", "referral"}, {"label", "從哪裡得知本店"}, {"type", "select"}, {"options", {"朋友", "路過"}}}}}};
        signInToShop();
    }

    void cleanup()
    {
        endViewFixture();
    }

    // ---- Values without a window --------------------------------------------------------------

    void compactKeepsOrderAndNonEmptyValues()
    {
        // Covers both sides of "empty": blank text, an empty list and null are dropped, while 0
        // and false are real answers and stay. Text is trimmed on the way, so "  y " becomes "y".
        const Json answers = *parseJson(R"({"a":"  y ","b":"","c":[],"d":null,"e":0,"f":false,"g":["x"],"h":"   "})");
        QCOMPARE(dumped(compactFieldValues(answers)), R"({"a":"y","e":0,"f":false,"g":["x"]})");
        QCOMPARE(dumped(answers["a"]), R"("  y ")"); // the input stays as it was
    }

    void numberAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("check");
        QTest::newRow("integer") << "  7 " << "7" << "";
        QTest::newRow("decimal") << "3.25" << "3.25" << "";
        QTest::newRow("decimal with spaces") << " 12.5 " << "12.5" << "";
        QTest::newRow("negative") << "-40" << "-40" << "";
        // The form of the text decides the number type. "7" is stored as an integer, but an
        // exponent makes a double, which dumps as 1000.0.
        QTest::newRow("exponent is a double") << "1e3" << "1000.0" << "";
        // Twenty nines do not fit a 64-bit integer, so the value becomes the nearest double and
        // dumps as 1e+20.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << "1e+20" << "";
        // Text that is no number is kept as a JSON string, so the user's typing survives, and the
        // check reports it separately.
        QTest::newRow("dashes") << "--" << R"("--")" << "請輸入數字";
        QTest::newRow("range") << "1-2" << R"("1-2")" << "請輸入數字";
        // 400 digits overflow a double to infinity, which JSON has no number for. The digits are
        // therefore kept as text and flagged like any other non-number.
        QTest::newRow("not finite") << QString(400, u'9') << QString(u'"' + QString(400, u'9') + u'"') << "請輸入數字";
        // Blank input is stored as null and raises no complaint.
        QTest::newRow("empty") << "   " << "null" << "";
    }

    void numberAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, check);
        QTEST(dumped(numberAnswer(typed)), "stored");
        // A check without an issue returns an empty optional, compared here as an empty string so
        // that one column covers both outcomes.
        QCOMPARE(answerCheck(FormFieldType::number, typed).value_or(QString()), check);
    }

    void shownTextOfStoredNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("double") << "3.25" << "3.25";
        // The fraction is shown only when there is one: a stored 7.0 reads "7", while 3.25 keeps
        // its decimals.
        QTest::newRow("whole double") << "7.0" << "7";
        QTest::newRow("integer") << "-12" << "-12";
        QTest::newRow("text") << R"("abc")" << "abc";
        QTest::newRow("none") << "null" << "";
    }

    void shownTextOfStoredNumbers()
    {
        QFETCH(QString, stored);
        QTEST(answerText(*parseJson(stored.toUtf8())), "shown");
    }

    void emailCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        QTest::newRow("plain") << "a@b.c" << true;
        QTest::newRow("padded") << "  a@b.c " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("dot last") << "a@b." << false;
        QTest::newRow("nothing before") << "@b.c" << false;
        QTest::newRow("blank inside") << "a b@c.d" << false;
        QTest::newRow("two ats") << "a@@b.c" << false;
        // The only dot directly follows the "@", so the domain has nothing before it. This is the
        // mirror of "a@b.", where nothing follows the dot.
        QTest::newRow("dot first only") << "a@.bc" << false;
    }

    void emailCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, passes);
        const auto issue = answerCheck(FormFieldType::email, text);
        // The column is true exactly when no issue comes back, so the two are compared as
        // opposites.
        QCOMPARE(!issue, passes);
        if (issue)
            QCOMPARE(*issue, "Email 格式不正確");
    }

    void dialogQuestions_data()
    {
        QTest::addColumn<bool>("serviceExists");
        QTest::addColumn<QStringList>("keys");
        // The service asks for allergy, which comes first. Birthday is not asked but has an
        // answer, so it is appended, and referral has neither and is left out.
        QTest::newRow("the service's, then the answered") << true << QStringList{"allergy", "birthday"};
        // Without a service there is nothing to filter by, so the questions appear in their own
        // order.
        QTest::newRow("service gone: all") << false << QStringList{"birthday", "allergy", "referral"};
    }

    void dialogQuestions()
    {
        QFETCH(bool, serviceExists);
        const QList<BookingFormField> questions = {question("birthday", FormFieldType::date),
                                                   question("allergy", FormFieldType::textarea),
                                                   question("referral", FormFieldType::select)};
        Service service;
        service.formFieldKeys = QStringList{"allergy"};
        // "old_key" has an answer but no question, so it must not produce a field in either row.
        const Json answers = {{"birthday", "1990-05-12"}, {"old_key", "x"}};
        QStringList keys;
        for (const BookingFormField &f :
             bookingFieldsShown(questions, serviceExists ? std::optional(service) : std::nullopt, answers))
            keys.append(f.key);
        QTEST(keys, "keys");
    }

    // ---- Editor ---------------------------------------------------------------------------------

    void multiselectKeepsOptionOrder()
    {
        // The stored answer holds "X", which is not among the options, to show what a click does
        // to such a value.
        BookingFieldsEditor editor({question("tags", FormFieldType::multiselect, {"A", "B", "C"})}, {{"tags", {"C", "X"}}});
        QWidget *block = editor.blockOf("tags");
        QVERIFY(block && block->objectName() == "bf-tags");
        QVERIFY(chip(block, "C")->isChecked());
        QVERIFY(!chip(block, "A")->isChecked());
        QStringList reported;
        // Connected after the editor is built, and the whole list is compared below, so the click
        // has to report exactly once.
        connect(&editor, &BookingFieldsEditor::answersChanged, this, [&reported](const Json &a) { reported.append(dumped(a)); });
        chip(block, "A")->click();
        // The list follows the order of the options and not of the clicks: C was checked before A,
        // yet A comes first. "X" has no chip and is gone after the first change.
        QCOMPARE(reported, QStringList{R"({"tags":["A","C"]})"});

        // A single text answer counts as one item.
        editor.setAnswers({{"tags", "A"}});
        QVERIFY(chip(block, "A")->isChecked());
        chip(block, "B")->click();
        QCOMPARE(dumped(editor.answers()), R"({"tags":["A","B"]})");

        // An option with an "&" reads as it is on its chip, and its answer checks it.
        BookingFieldsEditor named({question("dept", FormFieldType::multiselect, {"R&D", "Sales"})}, {{"dept", {"R&D"}}});
        QList<QPushButton *> chips = named.blockOf("dept")->findChildren<QPushButton *>();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(QAccessible::queryAccessibleInterface(chips[0])->text(QAccessible::Name), "R&D");
        // A bare "&" would make the next letter a keyboard mnemonic and vanish from the chip, so
        // "R&D" would read "RD".
        QVERIFY(QKeySequence::mnemonic(chips[0]->text()).isEmpty());
        QVERIFY(chips[0]->isChecked());
        chips[1]->click();
        QCOMPARE(dumped(named.answers()), R"({"dept":["R&D","Sales"]})");
    }

    void selectShowsOnlyKnownOptions()
    {
        BookingFieldsEditor editor({question("how", FormFieldType::select, {"朋友", "路過"})}, {{"how", "廣告"}});
        auto *combo = editor.blockOf("how")->findChild<QComboBox *>();
        QCOMPARE(combo->currentText(), "（未填）");
        QCOMPARE(dumped(editor.answers()), R"({"how":"廣告"})"); // kept until another value is picked
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the signal is emitted by hand. Index 0 is the unfilled entry, which puts the second
        // option at 2.
        combo->setCurrentIndex(2);
        Q_EMIT combo->activated(2);
        QCOMPARE(dumped(editor.answers()), R"({"how":"路過"})");
        // The combo still stands at index 2 here, so the editor must go by the index the signal
        // carries. Picking the unfilled entry leaves the key with a null value.
        Q_EMIT combo->activated(0);
        QCOMPARE(dumped(editor.answers()), R"({"how":null})");
    }

    void textInputsCheckAndFollowTheHost()
    {
        BookingFieldsEditor editor({question("n", FormFieldType::number, {}, true), question("mail", FormFieldType::email),
                                    question("day", FormFieldType::date)},
                                   {{"n", 3.25}, {"day", "2026-04-31"}});
        auto *number = editor.blockOf("n")->findChild<QLineEdit *>();
        QCOMPARE(number->text(), "3.25");
        QVERIFY(editor.validate()); // empty questions pass, required or not

        // With everything selected, the first key press replaces 3.25 instead of adding to it.
        number->selectAll();
        QTest::keyClicks(number, "7x");
        QCOMPARE(number->text(), "7"); // only digits, "." and "-"
        // The untouched date keeps its stored text, although 31 April does not exist.
        QCOMPARE(dumped(editor.answers()), R"({"n":7,"day":"2026-04-31"})");
        // "7--" consists of allowed characters only, so the key filter lets it through and
        // validate has to catch it.
        QTest::keyClicks(number, "--");
        QVERIFY(!editor.validate());
        QCOMPARE(editor.errorOf("n"), "請輸入數字");
        QTest::keyClicks(editor.blockOf("mail")->findChild<QLineEdit *>(), "a@b.");
        QVERIFY(!editor.validate());
        QCOMPARE(editor.errorOf("mail"), "Email 格式不正確");

        editor.setAnswers({{"n", 12}, {"mail", "a@b.c"}});
        // This is the line edit fetched at the start, so setAnswers has to refresh the existing
        // input and not replace it.
        QCOMPARE(number->text(), "12");
        QVERIFY(editor.validate());
        QVERIFY(!editor.errorOf("n"));
    }

    void dateShowsAndClears()
    {
        BookingFieldsEditor editor({question("day", FormFieldType::date)}, {{"day", "2026-04-31"}});
        QWidget *block = editor.blockOf("day");
        QVERIFY(block->findChildren<QLabel *>().size() > 0);
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel *l : block->findChildren<QLabel *>())
                out.append(l->text());
            return out;
        }();
        // April has 30 days, so day 31 rolls over to 1 May 2026, a Friday.
        QVERIFY2(texts.contains("2026/05/01（五）"), qPrintable(texts.join(u'|')));
        auto *clear = block->findChild<QToolButton *>();
        // The editor is not shown, so isVisible would be false in any case; isHidden tells whether
        // the button itself was hidden.
        QVERIFY(clear && !clear->isHidden());
        clear->click();
        // Compacting first makes a null and a missing key equal, so either counts as cleared.
        QCOMPARE(dumped(compactFieldValues(editor.answers())), "{}");
        QVERIFY(clear->isHidden());
    }

    // The picker opens on the answer, else on today in Taipei; cancelling changes nothing.
    void datePicker_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QDate>("opensOn");
        QTest::newRow("answer") << "1990-05-12" << QDate(1990, 5, 12);
        QTest::newRow("no answer") << "" << QDate(2025, 12, 6); // the clock reads 2025-12-06 13:46 in Taipei
    }

    void datePicker()
    {
        QFETCH(QString, answer);
        QFETCH(QDate, opensOn);
        // The picker is looked up among this window's descendants, so the editor is given the
        // window as its parent.
        QWidget window;
        auto *editor = new BookingFieldsEditor({question("day", FormFieldType::date)},
                                               answer.isEmpty() ? Json::object() : Json{{"day", answer.toStdString()}}, &window);
        // Set before the picker opens, because the row without an answer depends on what day the
        // clock says it is.
        editor->setClock(&clock);
        // Opens the picker by its button and returns it with its calendar, or nulls when it did
        // not appear. It is used twice, for the cancelled and the accepted round.
        const auto pick = [&] {
            for (QPushButton *b : editor->blockOf("day")->findChildren<QPushButton *>())
                if (b->text() == "選擇日期")
                    b->click();
            auto *picker = window.findChild<QDialog *>("bf-date-picker");
            return std::pair(picker, picker ? picker->findChild<QCalendarWidget *>() : nullptr);
        };
        auto [picker, calendar] = pick();
        QVERIFY(picker && calendar);
        QCOMPARE(calendar->selectedDate(), opensOn);
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        const QString before = dumped(editor->answers());
        picker->reject();
        QCOMPARE(dumped(editor->answers()), before);
        // The closed picker is deleted a little later. Waiting for that keeps the next lookup,
        // which goes by name, from finding the old one.
        QTRY_VERIFY(!window.findChild<QDialog *>("bf-date-picker"));

        std::tie(picker, calendar) = pick();
        calendar->setSelectedDate(QDate(2026, 2, 3));
        picker->accept();
        QCOMPARE(dumped(editor->answers()), R"({"day":"2026-02-03"})");
    }

    // ---- Answers dialog -------------------------------------------------------------------------

    void dialogSavesEveryAnswer_data()
    {
        QTest::addColumn<bool>("replyHasBooking");
        QTest::newRow("booking in the reply") << true;
        QTest::newRow("no booking in the reply") << false;
    }

    void dialogSavesEveryAnswer()
    {
        QFETCH(bool, replyHasBooking);
        const Booking booking = bookingWith({"allergy"}, {{"birthday", "1990-05-12"}, {"old_key", "x"}});
        const QString patch = "PATCH /v1/bookings/" + QString::number(booking.id);
        // A scripted empty success takes the place of the fake's usual reply, so the save works
        // but no booking comes back.
        if (!replyHasBooking)
            cloud->script(patch, FakeReply::ok());
        // The outer optional tells whether the callback ran at all, the inner one whether the
        // reply held a booking.
        std::optional<std::optional<Booking>> savedBooking;
        Json savedMap;
        BookingFieldsDialog *dialog =
            openBookingFieldsDialog(nullptr, data.get(), booking, [&](const std::optional<Booking> &b, const Json &sent) {
                savedBooking = b;
                savedMap = sent;
            });
        QPointer<BookingFieldsDialog> alive(dialog);
        QStringList keys;
        for (const BookingFormField &f : dialog->shownFields())
            keys.append(f.key);
        QCOMPARE(keys, QStringList({"allergy", "birthday"}));
        dialog->editor()->blockOf("allergy")->findChild<QPlainTextEdit *>()->insertPlainText(" 花生 ");

        // Taken before the click, so the answer cannot be missed.
        auto answer = answerOf(dialog);
        static_cast<QPushButton *>(dialog->saveButton())->click();
        QVERIFY(await(std::move(answer)));
        // The whole map is sent, including "old_key", which has no question. Existing keys keep
        // their places and the new answer goes last, although its field is shown first; its blanks
        // are trimmed.
        const QString sent = R"({"fields":{"birthday":"1990-05-12","old_key":"x","allergy":"花生"}})";
        QCOMPARE(dumped(*cloud->requestsFor(patch).last().json), sent);
        QCOMPARE(dumped(savedMap), R"({"birthday":"1990-05-12","old_key":"x","allergy":"花生"})");
        QVERIFY(savedBooking);
        QCOMPARE(savedBooking->has_value(), replyHasBooking);
        if (replyHasBooking)
            QCOMPARE(dumped(savedBooking->value().fields), dumped(savedMap));
        // The QPointer turns null once the dialog has deleted itself, which may happen only after
        // control returns to the event loop.
        QTRY_VERIFY(!alive);
    }

    void failedSaveStaysOpen()
    {
        const Booking booking = bookingWith({"allergy"}, Json::object());
        cloud->script("PATCH /v1/bookings/" + QString::number(booking.id), FakeReply::error(409, "conflict", "版本不符"));
        bool saved = false;
        BookingFieldsDialog *dialog =
            openBookingFieldsDialog(nullptr, data.get(), booking, [&saved](const auto &, const auto &) { saved = true; });
        // Calls save directly so that the test can wait for the failed request to finish before
        // looking at the dialog.
        await(dialog->save());
        QVERIFY(!dialog->isAnswered());
        QVERIFY(!dialog->isSaving());
        QCOMPARE(dialog->inlineError(), "資料已被其他人更新，已重新整理，請再試一次。");
        QVERIFY(!saved);
        // The button works again after the failure, so the user can retry with the answers still
        // in place.
        QVERIFY(dialog->saveButton()->isEnabled());
        dialog->reject();
    }

    void noQuestionsNoSave()
    {
        // The service asks nothing and the booking has no answers, so no field is left to show.
        const Booking booking = bookingWith(Json::array(), Json::object());
        BookingFieldsDialog *dialog = openBookingFieldsDialog(nullptr, data.get(), booking);
        QVERIFY(dialog->shownFields().isEmpty());
        QVERIFY(dialog->findChild<BookingHint *>());
        QVERIFY(!dialog->saveButton()->isEnabled());
        auto answer = answerOf(dialog);
        dialog->reject();
        // Closing without saving resolves the answer to false.
        QVERIFY(!await(std::move(answer)));
    }
};

// The test creates widgets, so it needs the main that builds a QApplication.
QTEST_MAIN(TestBookingFormFields)
#include "tst_booking_answers_editor.moc"

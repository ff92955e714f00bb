/*
 * Drives the customer field editors with key, mouse and clipboard events in an exposed window and
 * compares the answers they report, dumped as JSON, with what was entered. A test passes its form
 * and the stored answers to show(), then reaches the inputs through editorOf(), lineOf() or
 * chip(). The window and the editor are shared members: show() fills them and cleanup() empties
 * them after each test, so pointers to inputs are good only within one test. The last test covers
 * the snack bar shown over the same window.
 */
#include "layout_check.h"
#include "widgets/common/toast_host.h"
#include "widgets/customer/customer_common.h"
#include "widgets/customer/customer_fields.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The label is the key followed by "？", so key "k" gives "k？", which inputsByType() expects as the
// accessible name.
CustomerFormField question(const char *key, const char *type, Json options = Json::array(), const char *help = "")
{
    return CustomerFormField::fromJson({{"key", key}, {"label", std::string(key) + "？"}, {"type", type},
                                        {"options", options}, {"help", help}, {"save_to_customer", "field"}});
}

// Matches visible buttons only, so it finds nothing before the window is shown, and a chip that is
// hidden but not yet deleted counts as gone. Returns null when there is no match.
QPushButton *chip(QWidget *editor, const QString &text)
{
    for (QPushButton *b : editor->findChildren<QPushButton *>())
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

QStringList entries(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// Replaces the whole text of a one-line input as the user does: select all, then paste.
void pasteOver(QLineEdit *line, const QString &text)
{
    // Pasting over the selection changes the text in one edit. Typing would make every prefix an
    // answer on the way, such as "12" before "12 kg".
    QApplication::clipboard()->setText(text);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// The editors of the "自訂欄位" section, shown in a window and used as a user does.
class TestCustomerFieldsEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Owned by the window, its parent; valid from show() until cleanup().
    CustomerFieldsEditor *editor = nullptr;

    // The answers are JSON text. The id 31 becomes part of the object names, as in "f-31-size".
    // The stretch takes the spare height, so the editor is not pulled taller than it needs.
    void show(QList<CustomerFormField> form, const char *answers)
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        editor = new CustomerFieldsEditor(31, window.get());
        editor->setFormFields(std::move(form));
        editor->setAnswers(Json::parse(answers));
        column->addWidget(editor);
        column->addStretch();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Null both when the key has no editor and when its editor holds no one-line input, as with a
    // select or a textarea.
    QLineEdit *lineOf(const QString &key) const
    {
        QWidget *w = editor->editorOf(key);
        return w ? w->findChild<QLineEdit *>() : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, failed ones included. Deleting
    // the window deletes the editor with it.
    void cleanup()
    {
        window.reset();
        editor = nullptr;
    }

    // "VIP" is not among the options A and B, so it is listed after them for as long as it is the
    // answer. Choosing another entry drops it from the list.
    void selectKeepsAStoredAnswer()
    {
        show({question("size", "select", {"A", "B"}, "選一個尺寸")}, R"({"size":"VIP"})");
        QCOMPARE(editor->editorOf(QStringLiteral("size"))->objectName(), QStringLiteral("f-31-size"));
        auto *combo = editor->editorOf(QStringLiteral("size"))->findChild<QComboBox *>();
        QCOMPARE(entries(combo), (QStringList{"（未填）", "A", "B", "VIP"}));
        QCOMPARE(combo->currentText(), QStringLiteral("VIP"));
        QVERIFY(checkLayout(window.get(), QStringLiteral("customer-fields-select")));

        // Created after the setup, so it counts only the change made by the key press.
        QSignalSpy changed(editor, &CustomerFieldsEditor::answersChanged);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home); // "（未填）"
        QCOMPARE(dumpJson(editor->answers()), QByteArray("{}"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(entries(combo), (QStringList{"（未填）", "A", "B"}));
        // The empty entry sits at index 0, but choosing it leaves the combo with no current entry.
        QCOMPARE(combo->currentIndex(), -1);

        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *view = combo->view();
        // The list may open with a delay, so the keys wait until it is visible. End then reaches
        // "B", the last entry now that "VIP" is gone.
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"size":"B"})"));
        QCOMPARE(entries(combo), (QStringList{"（未填）", "A", "B"}));
    }

    void multiselectChips()
    {
        // A stored plain string counts as one selected option: "A" checks chip A just as ["A"]
        // would.
        show({question("drinks", "multiselect", {"A", "B"}, "可複選")}, R"({"drinks":"A"})");
        QWidget *frame = editor->editorOf(QStringLiteral("drinks"));
        QVERIFY(frame->findChild<QLabel *>());
        QVERIFY(chip(frame, QStringLiteral("A"))->isChecked());
        QVERIFY(!chip(frame, QStringLiteral("B"))->isChecked());
        QVERIFY(checkLayout(window.get(), QStringLiteral("customer-fields-multiselect")));

        // Deselecting the last chip removes the key instead of leaving an empty array. Afterwards
        // the answer follows the order of the clicks, not of the options: B, then A gives
        // ["B","A"].
        QTest::mouseClick(chip(frame, QStringLiteral("A")), Qt::LeftButton);
        QCOMPARE(dumpJson(editor->answers()), QByteArray("{}"));
        QTest::mouseClick(chip(frame, QStringLiteral("B")), Qt::LeftButton);
        QTest::mouseClick(chip(frame, QStringLiteral("A")), Qt::LeftButton);
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"drinks":["B","A"]})"));

        // An answer that is no option has a chip of its own until it is deselected.
        editor->setAnswers(Json::parse(R"({"drinks":["C","A"]})"));
        QVERIFY(chip(frame, QStringLiteral("C"))->isChecked());
        QTest::mouseClick(chip(frame, QStringLiteral("C")), Qt::LeftButton);
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"drinks":["A"]})"));
        // The chip need not be gone when the click returns, so this polls for it.
        QTRY_VERIFY(!chip(frame, QStringLiteral("C")));
    }

    void numberQuestion()
    {
        show({question("weight", "number")}, "{}");
        QLineEdit *line = lineOf(QStringLiteral("weight"));
        QVERIFY(line->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
        // Surrounding spaces are ignored, so " 12.5 " is stored as the number 12.5. Text that is
        // no number, such as "12 kg", is kept as a string and stays in the input unchanged.
        pasteOver(line, QStringLiteral(" 12.5 "));
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"weight":12.5})"));
        pasteOver(line, QStringLiteral("12 kg"));
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"weight":"12 kg"})"));
        QCOMPARE(line->text(), QStringLiteral("12 kg"));
        // A number with another text form is shown in that form.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        // Each key is an answer of its own: "1" gives 1, then "1." gives 1.0, whose text "1.0"
        // replaces what was typed. The "12" typed below already equals its text form and stays.
        QTest::keyClicks(line, QStringLiteral("1."));
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"weight":1.0})"));
        QCOMPARE(line->text(), QStringLiteral("1.0"));
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, QStringLiteral("12"));
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"weight":12})"));
        QCOMPARE(line->text(), QStringLiteral("12"));
    }

    // A stored answer that no "field" question asks for is a text question labelled by its key;
    // clearing it takes the key, and the input with it, out of the section.
    void standAloneAnswer()
    {
        show({question("mail", "email")}, R"({"allergy":"堅果","vip":true})");
        // One question from the form, plus one each for "allergy" and "vip".
        QCOMPARE(editor->questions().size(), 3);
        QVERIFY(checkLayout(window.get(), QStringLiteral("customer-fields-stand-alone")));
        QLineEdit *allergy = lineOf(QStringLiteral("allergy"));
        QCOMPARE(allergy->text(), QStringLiteral("堅果"));
        QCOMPARE(editor->editorOf(QStringLiteral("allergy"))->findChild<QLabel *>()->text(), QStringLiteral("allergy"));
        QCOMPARE(lineOf(QStringLiteral("vip"))->text(), QStringLiteral("是"));

        // A boolean true is shown as "是". Typing after it turns the answer into the string "是!"
        // and leaves the other answers alone.
        QTest::keyClicks(lineOf(QStringLiteral("vip")), QStringLiteral("!"));
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"allergy":"堅果","vip":"是!"})"));

        allergy->setFocus();
        QTest::keyClick(allergy, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(allergy, Qt::Key_Backspace);
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"vip":"是!"})"));
        // The input is out of the section now, so the allergy pointer must not be used from here
        // on.
        QVERIFY(!editor->editorOf(QStringLiteral("allergy")));
        QCOMPARE(editor->questions().size(), 2);
    }

    // The same text as the stored answer leaves the form as it was; an outside change reaches the
    // input, the user's own typing is never replaced by its own answer.
    void textFollowsOutsideChanges()
    {
        // The stored 12 is a number while the typed answer is the string "12";
        // customerFieldsDiffer() treats the two as equal. The input keeps the trailing space that
        // the answer drops, otherwise a second word could never be typed.
        const Json stored = Json::parse(R"({"code":12})");
        show({question("code", "text")}, R"({"code":12})");
        QLineEdit *line = lineOf(QStringLiteral("code"));
        QCOMPARE(line->text(), QStringLiteral("12"));
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, QStringLiteral("12 "));
        QCOMPARE(line->text(), QStringLiteral("12 "));
        QCOMPARE(dumpJson(editor->answers()), QByteArray(R"({"code":"12"})"));
        QVERIFY(!customerFieldsDiffer(editor->answers(), stored));

        editor->setAnswers(Json::parse(R"({"code":"AB-3"})"));
        QCOMPARE(line->text(), QStringLiteral("AB-3"));
        QCOMPARE(lineOf(QStringLiteral("code")), line); // the same input, not a new one
    }

    // A date question shows its fixed format instead of its own placeholder. An unknown type such
    // as "color" acts as plain text, with its own placeholder and no input hints.
    void inputsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("imHints");
        QTest::newRow("date") << "date" << "YYYY-MM-DD" << int(Qt::ImhDate | Qt::ImhTime);
        QTest::newRow("email") << "email" << "例：a@b.tw" << int(Qt::ImhEmailCharactersOnly);
        QTest::newRow("other type") << "color" << "例：a@b.tw" << int(Qt::ImhNone);
    }

    void inputsByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, hint);
        QFETCH(int, imHints);
        // question() takes no placeholder, so it is set on the result before the form is shown.
        CustomerFormField q = question("k", type.toUtf8().constData());
        q.placeholder = QStringLiteral("例：a@b.tw");
        show({q}, "{}");
        QLineEdit *line = lineOf(QStringLiteral("k"));
        QCOMPARE(line->placeholderText(), hint);
        QCOMPARE(int(line->inputMethodHints()), imHints);
        QCOMPARE(line->accessibleName(), QStringLiteral("k？"));
    }

    void textareaGrowsFromTwoToFiveLines()
    {
        show({question("memo", "textarea", Json::array(), "最多五行")}, "{}");
        auto *area = editor->editorOf(QStringLiteral("memo"))->findChild<QPlainTextEdit *>();
        QVERIFY(area);
        // Measured while the area is empty, as the baseline for the growth below.
        const int twoLines = area->height();
        QVERIFY(checkLayout(window.get(), QStringLiteral("customer-fields-textarea")));
        area->setFocus();
        // Eight lines, each ended by Return, put the cursor on a ninth, well past the five-line
        // limit. More text there must leave the height as it is.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClicks(area, QStringLiteral("line %1").arg(i));
            QTest::keyClick(area, Qt::Key_Return);
        }
        QTRY_VERIFY(area->height() > twoLines);
        const int fiveLines = area->height();
        QTest::keyClicks(area, QStringLiteral("more"));
        QCOMPARE(area->height(), fiveLines);
        QCoreApplication::processEvents(); // the section lays itself out again
        QVERIFY(jsonString(member(editor->answers(), "memo")).startsWith(QStringLiteral("line 0\nline 1")));
        QVERIFY(checkLayout(window.get(), QStringLiteral("customer-fields-textarea-full")));
    }

    // With no questions the section hides itself. An answer whose key no question has becomes a
    // question, so "x" brings it back.
    void noQuestionsNoSection()
    {
        show({}, "{}");
        QVERIFY(!editor->isVisible());
        editor->setAnswers(Json::parse(R"({"x":"1"})"));
        QVERIFY(editor->isVisible());
    }

    void snackBar()
    {
        // This window is never shown, so the snack call must not create a host in it.
        QWidget hidden;
        auto *inHidden = new QWidget(&hidden);
        showCustomerSnack(inHidden, QStringLiteral("已儲存"));
        QVERIFY(!ToastHost::find(inHidden));

        show({question("a", "text")}, "{}");
        showCustomerSnack(editor, QStringLiteral("已儲存"));
        ToastHost *host = ToastHost::find(editor);
        QVERIFY(host && host->isShowing());
        QCOMPARE(host->message(), QStringLiteral("已儲存"));
        QVERIFY(!host->isError());
        QCOMPARE(host->durationMs(), ToastHost::kDefaultDurationMs);
        // The bar keeps a margin of 24 on both sides: a window 300 wide leaves at most 252, and
        // the smaller of that and kBarWidth counts.
        QCOMPARE(host->barWidth(), std::min(ToastHost::kBarWidth, window->width() - 2 * 24));

        int undone = 0;
        // The second message replaces the first in the same host. As an error it stays until
        // dismissed instead of timing out.
        showCustomerSnack(editor, QStringLiteral("無法刪除"), ToastHost::Action{QStringLiteral("重試"), [&undone] { ++undone; }},
                          true);
        QCOMPARE(host->message(), QStringLiteral("無法刪除"));
        QVERIFY(host->isError());
        QCOMPARE(host->durationMs(), ToastHost::kUntilDismissed);
        QWidget *retry = nullptr;
        // The action is found by its accessible name, so the test does not depend on its widget
        // class.
        for (QWidget *w : host->findChildren<QWidget *>())
            if (w->isVisible() && w->accessibleName() == QStringLiteral("重試"))
                retry = w;
        QVERIFY(retry);
        // One click runs the action once and also dismisses the bar.
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(undone, 1);
        QVERIFY(!host->isShowing());
    }
};

// Creates the application and runs the private slots as tests. The .moc include is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCustomerFieldsEditor)
#include "tst_customer_fields_editor.moc"

// The question editor as the user meets it: the key that follows the label until touched, the key
// field's characters and checks, the warning for a saved key, the options input, the destinations
// that set the type, the checks on submit, the answer given once, and the LINE preview of the
// question being entered.
#include "layout_check.h"
#include "screenshot_check.h"
#include "test_util.h"
#include "widget_probe.h"
#include "theme/theme_manager.h"
#include "widgets/schedule/form_question_editor.h"
#include "widgets/booking/booking_reorder_list.h"
#include "widgets/schedule/line_question_preview.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toggle_switch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The key is the one the label would give by itself, since "過敏" leads to `allergy`. Tests change
// the type, options or help on their own copy.
BookingFormField savedQuestion()
{
    BookingFormField f;
    f.key = u"allergy"_s;
    f.label = u"過敏"_s;
    f.type = FormFieldType::textarea;
    f.placeholder = u"對花生過敏"_s;
    return f;
}

// setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user, so
// the signal is raised by hand. The rows carry the enum as an int, hence the cast in the search.
void chooseDestination(FieldEditorDialog *dialog, SaveToCustomer target)
{
    QComboBox *box = dialog->saveToBox();
    const int index = box->findData(int(target));
    box->setCurrentIndex(index);
    box->activated(index);
}

} // namespace

// Each test opens its own editor in a new window and reads the state back through the dialog's
// accessors. No back end is involved.
class TestBookingFieldEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // A QPointer, because the dialog can be destroyed once it has been answered; submitAnswers()
    // waits for it to become null.
    QPointer<FieldEditorDialog> dialog;

    // Opens an editor in a fresh window that replaces the earlier one. By default it is for a new
    // question in a form where the key `plate` is already taken.
    FieldEditorDialog *openEditor(std::optional<BookingFormField> field = std::nullopt,
                                  QStringList others = {u"plate"_s}, bool wasSaved = false)
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 900);
        window->show();
        dialog = openFieldEditorDialog(window.get(), field, others, wasSaved);
        // A dialog that does not show is only logged, and the test continues with its own checks.
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the question editor did not show");
        return dialog;
    }

    // Replaces the field's text as typing (or an input method's commit) does.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        // The text is inserted over the selection instead of using setText(), which does not emit
        // textEdited() and so would not look like the user's own change.
        field->setFocus();
        field->selectAll();
        field->insert(text);
    }

    void typeLabel(const QString &text) { typeInto(dialog->labelField(), text); }

private Q_SLOTS:
    void cleanup()
    {
        // The dialog may already be gone after an answer. If it is still there, it is closed
        // before its window is destroyed.
        if (dialog)
            dialog->close();
        window.reset();
    }

    void keyFollowsLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        // The address comes first in this label, yet `email` wins: the order of the known keywords
        // decides, not their place in the text.
        QTest::newRow("keyword order decides") << u"通訊地址與 Email"_s << u"email"_s;
        // openEditor() passes `plate` as taken by another question, so the suffix _2 is added.
        QTest::newRow("taken key") << u"車牌號碼"_s << u"plate_2"_s;
        QTest::newRow("english") << u"How did you hear?"_s << u"how_did_you_hear"_s;
        // A key has to begin with a letter, so digits alone get the prefix `f_`.
        QTest::newRow("digits") << u"123"_s << u"f_123"_s;
        // Without a known keyword or any Latin letters or digits, a numbered name is used.
        QTest::newRow("nothing usable") << u"請問"_s << u"field_1"_s;
    }

    void keyFollowsLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        openEditor();
        QCOMPARE(dialog->closedKeyText()->text(), u"（輸入名稱後自動產生）"_s);
        typeLabel(label);
        QCOMPARE(dialog->keyText(), key);
        QCOMPARE(dialog->closedKeyText()->text(), key);
        // The preview follows the label too. The ending "（選填）" is there because a new question is
        // not required; value(4) gives an empty text if there are fewer bubbles, so the check
        // fails cleanly.
        QCOMPARE(dialog->preview()->bubbles().value(4), u"bot: 請輸入"_s + label + u"（選填）"_s);
    }

    // After "修改" and typing, the label no longer moves the key; the field drops what a key
    // cannot hold and checks what is left.
    void touchedKey()
    {
        openEditor();
        typeLabel(u"生日"_s);
        QCOMPARE(dialog->keyText(), u"birthday"_s);
        dialog->keyEditButton()->click();
        // Opening the key field does not count as touching it, which the next change of label
        // shows.
        QVERIFY(dialog->isKeyOpen());
        QCOMPARE(dialog->keyField()->text(), u"birthday"_s);
        // Following the label still, until the key itself is edited.
        typeLabel(u"過敏"_s);
        QCOMPARE(dialog->keyField()->text(), u"allergy"_s);
        typeInto(dialog->keyField(), u"Ab-c_1 生"_s);
        // The capital A, the hyphen, the space and the Chinese character are dropped, leaving
        // `bc_1`. Capitals are removed, not turned into small letters.
        QCOMPARE(dialog->keyField()->text(), u"bc_1"_s);
        QVERIFY(dialog->isKeyTouched());
        typeLabel(u"寵物"_s);
        QCOMPARE(dialog->keyText(), u"bc_1"_s);

        // Each character of `1a` is allowed, so the field keeps it, but the first one is a digit
        // and submitting is refused.
        typeInto(dialog->keyField(), u"1a"_s);
        dialog->submitButton()->click();
        QCOMPARE(dialog->keyError()->text(), u"代號需以小寫英文字母開頭，只能用小寫英文、數字與底線"_s);
        typeInto(dialog->keyField(), u"plate"_s);
        // `plate` is well formed but taken. The message changes as the key is typed, without a
        // second submit.
        QCOMPARE(dialog->keyError()->text(), u"這個代號已被其他欄位使用"_s);
        QVERIFY(!dialog->isAnswered());
    }

    void savedKeyWarning()
    {
        // The last argument marks the question as already saved, which is what makes a changed key
        // worth a warning.
        openEditor(savedQuestion(), {u"birthday"_s}, true);
        QCOMPARE(dialog->windowTitle(), u"編輯欄位"_s);
        QCOMPARE(dialog->submitButton()->text(), u"完成"_s);
        QVERIFY(!dialog->showsSavedKeyWarning());
        // The label never moves the key of an existing question.
        typeLabel(u"生日"_s);
        QCOMPARE(dialog->keyText(), u"allergy"_s);
        dialog->keyEditButton()->click();
        // The cursor goes to the end first, so `_x` is appended and the key becomes `allergy_x`.
        QTest::keyClick(dialog->keyField(), Qt::Key_End);
        QTest::keyClicks(dialog->keyField(), u"_x"_s);
        QVERIFY(dialog->showsSavedKeyWarning());
        QVERIFY(dialog->findChild<QWidget *>(u"fe-saved-key"_s)->isVisible());
        QTest::keyClick(dialog->keyField(), Qt::Key_Backspace);
        QTest::keyClick(dialog->keyField(), Qt::Key_Backspace);
        // Two backspaces bring back `allergy`. The warning depends on whether the key differs from
        // the saved one, not on whether it was edited.
        QVERIFY(!dialog->showsSavedKeyWarning());
        QVERIFY(!dialog->findChild<QWidget *>(u"fe-saved-key"_s)->isVisible());
    }

    void options()
    {
        openEditor();
        typeLabel(u"尺寸"_s);
        dialog->typeChip(FormFieldType::select)->click();
        QVERIFY(dialog->optionsEditor()->isVisible());
        dialog->submitButton()->click();
        // A select question needs at least one option, so the submit is refused and the dialog
        // stays open.
        QCOMPARE(dialog->inlineError(), std::optional<QString>(u"請至少新增一個選項"_s));

        dialog->optionInput()->setText(u"S\nM\nL,M"_s);
        dialog->addOptionButton()->click();
        // Line breaks and commas both separate options, and the second M is dropped without an
        // error.
        QCOMPARE(dialog->options(), (QStringList{u"S"_s, u"M"_s, u"L"_s}));
        QVERIFY(dialog->optionInput()->text().isEmpty());
        QCOMPARE(dialog->inlineError(), std::nullopt);
        QCOMPARE(dialog->optionList()->count(), 3);

        dialog->optionInput()->setFocus();
        QTest::keyClicks(dialog->optionInput(), u"XL"_s);
        // Return in this input adds the option; the check below makes sure it does not submit the
        // dialog as well.
        QTest::keyClick(dialog->optionInput(), Qt::Key_Return);
        QCOMPARE(dialog->options().size(), 4);
        QVERIFY(!dialog->isAnswered());
        // Four options are there already, and 5 to 19 add fifteen more, which leaves room for
        // exactly one.
        for (int i = 5; i <= 19; ++i) {
            dialog->optionInput()->setText(QString::number(i));
            dialog->addOptionButton()->click();
        }
        QCOMPARE(dialog->options().size(), 19);
        dialog->optionInput()->setText(u"X、Y"_s);
        dialog->addOptionButton()->click();
        // "X、Y" is split at the Chinese comma. X becomes the 20th option, Y is refused with the
        // error, and the input is emptied all the same.
        QCOMPARE(dialog->options().size(), 20);
        QCOMPARE(dialog->options().last(), u"X"_s);
        QCOMPARE(dialog->inlineError(), std::optional<QString>(u"選項最多 20 個"_s));
        QVERIFY(dialog->optionInput()->text().isEmpty());

        // Removing the first option; the preview offers the first six and "…".
        dialog->optionList()->rowAt(0)->findChild<QToolButton *>(u"opt-remove"_s)->click();
        QCOMPARE(dialog->options().first(), u"M"_s);
        // After S is removed the first six are M, L, XL, 5, 6 and 7, so position 5 holds "7". "略過"
        // follows because the question is optional.
        QCOMPARE(dialog->preview()->quickReplies().mid(5), (QStringList{u"7"_s, u"…"_s, u"略過"_s}));
    }

    // Loaded data with a repeated option keeps both rows and is refused on submit.
    void repeatedLoadedOption()
    {
        BookingFormField f = savedQuestion();
        f.type = FormFieldType::select;
        f.options = {u"花生"_s, u"花生"_s};
        openEditor(f);
        QCOMPARE(dialog->optionList()->count(), 2);
        dialog->submitButton()->click();
        QCOMPARE(dialog->inlineError(), std::optional<QString>(u"選項不可重複"_s));
        QVERIFY(!dialog->isAnswered());
    }

    void destinations()
    {
        openEditor();
        QCOMPARE(dialog->saveToBox()->itemText(4), u"顧客自訂欄位「問題名稱」"_s);
        typeLabel(u"聯絡信箱"_s);
        QCOMPARE(dialog->saveToBox()->itemText(4), u"顧客自訂欄位「聯絡信箱」"_s);
        chooseDestination(dialog, SaveToCustomer::email);
        QCOMPARE(dialog->type(), FormFieldType::email);
        QVERIFY(dialog->typeChip(FormFieldType::email)->isChecked());
        // The type can still be changed after the destination has set it. The mismatch is only
        // reported on submit.
        dialog->typeChip(FormFieldType::date)->click();
        dialog->submitButton()->click();
        QCOMPARE(dialog->inlineError(), std::optional<QString>(u"存到顧客 Email 時，欄位類型請用 Email"_s));
        // A type chip clears the error.
        dialog->typeChip(FormFieldType::text)->click();
        QCOMPARE(dialog->inlineError(), std::nullopt);
        chooseDestination(dialog, SaveToCustomer::birthday);
        QCOMPARE(dialog->type(), FormFieldType::date);
    }

    // The placeholder is kept through a select type; the answer is the finished question, once.
    void submitAnswers()
    {
        openEditor();
        typeLabel(u" 過敏 "_s);
        typeInto(dialog->placeholderField(), u"對花生過敏"_s);
        dialog->typeChip(FormFieldType::date)->click();
        // A date question takes no placeholder, so the field is off, but its text is kept and is
        // still part of the answer.
        QVERIFY(!dialog->placeholderField()->isEnabled());
        dialog->requiredSwitch()->click();
        dialog->askInLineSwitch()->click();
        // A date is chosen and not typed, so the wording becomes "請選擇", and the question is now
        // required, so "（選填）" is gone.
        QCOMPARE(dialog->preview()->bubbles().value(4), u"bot: 請選擇過敏"_s);
        int answers = 0;
        std::optional<BookingFormField> result;
        // The handler counts its calls, so a second answer sent while the dialog closes would be
        // noticed.
        connect(dialog, &FieldEditorDialog::answered, this, [&](const std::optional<BookingFormField> &field) {
            ++answers;
            result = field;
        });
        dialog->submitButton()->click();
        // The count is compared only after the dialog has been destroyed, when it can send no
        // further answer.
        QTRY_VERIFY(!dialog);
        QCOMPARE(answers, 1);
        QVERIFY(result);
        // The label was typed with a space on each side and comes back trimmed.
        QCOMPARE(result->label, u"過敏"_s);
        QCOMPARE(result->key, u"allergy"_s);
        QCOMPARE(result->type, FormFieldType::date);
        QCOMPARE(result->placeholder, u"對花生過敏"_s);
        QVERIFY(result->required);
        QVERIFY(!result->askInLine);
        QCOMPARE(result->saveToCustomer, SaveToCustomer::none);
    }

    void cancelAnswersNothing()
    {
        openEditor();
        QCOMPARE(dialog->windowTitle(), u"新增欄位"_s);
        typeLabel(u"生日"_s);
        dialog->cancelButton()->click();
        QVERIFY(dialog->isAnswered());
        // Cancelling does count as an answer, but one without a question, so the two checks belong
        // together.
        QCOMPARE(dialog->answer(), std::nullopt);

        // A second, empty editor: a missing label blocks the submit and shows its error at the
        // label.
        openEditor();
        dialog->submitButton()->click();
        QCOMPARE(dialog->labelError()->text(), u"請輸入問題名稱"_s);
        QVERIFY(!dialog->isAnswered());
    }

    void layout_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Nothing cut or overlapping, in both themes, with the key field open and the options shown.
    void layout()
    {
        QFETCH(bool, dark);
        // The manual source lets the test set the theme itself. The manager is created before the
        // dialog and stays alive until the test ends.
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        BookingFormField f = savedQuestion();
        f.type = FormFieldType::multiselect;
        f.options = {u"花生"_s, u"海鮮"_s, u"乳製品"_s};
        f.help = u"方便我們準備適合的餐點"_s;
        openEditor(f, {}, true);
        dialog->keyEditButton()->click();
        const QString name = u"field-editor-%1"_s.arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY(checkLayout(dialog, name));
        const QImage shot = dialog->grab().toImage();
        // The picture is written only when screenshotDir() gives a folder, and before the blank
        // check, so it is there to look at if that check fails.
        if (const QString dir = screenshotDir(u"screenshots/booking_field_editor"_s); !dir.isEmpty())
            shot.save(dir + u"/"_s + name + u".png"_s);
        QVERIFY(!looksBlank(shot));
    }
};

QTEST_MAIN(TestBookingFieldEditor)
#include "tst_form_question_editor.moc"

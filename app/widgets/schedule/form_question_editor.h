// The dialog in which the shop adds or edits one of its own booking questions, with a live LINE
// preview of the question; the booking form tab opens it.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/common/dialog_answer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tovalia {

class BookingReorderList;
class KitText;
class LineQuestionPreview;
class ToggleSwitch;

// Adds or edits one booking question: its label (the key follows it on a new question until the
// key is touched), key, type, options, placeholder and help, whether it is required and asked in
// LINE, and where on the customer the answer is also kept, with a live preview of the question.
// It answers once: the finished question, or nothing when cancelled or closed. Nothing is sent.
class FieldEditorDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 620;
    static constexpr int kPairBreakpoint = 460;

    // `otherKeys`: the keys of the draft's other questions (all of them for a new question);
    // `wasSaved`: the edited question's key is among the saved keys.
    FieldEditorDialog(std::optional<BookingFormField> field, QStringList otherKeys, bool wasSaved,
                      QWidget *parent = nullptr);
    ~FieldEditorDialog() override;

    // ---- State ---------------------------------------------------------------------------
    // The question as now entered.
    BookingFormField result() const;
    QString keyText() const { return m_key; }
    bool isKeyTouched() const { return m_keyTouched; }
    bool isKeyOpen() const { return m_keyOpen; }
    FormFieldType type() const { return m_type; }
    const QStringList &options() const { return m_options; }
    SaveToCustomer saveTo() const { return m_saveTo; }
    std::optional<QString> inlineError() const { return m_error; }
    bool showsSavedKeyWarning() const;
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<BookingFormField> answer() const { return m_once.answer(); }

    // ---- Views ---------------------------------------------------------------------------
    QLineEdit *labelField() const { return m_labelField; }
    KitText *labelError() const { return m_labelError; }
    KitText *closedKeyText() const { return m_closedKey; }
    QPushButton *keyEditButton() const { return m_keyEdit; }
    QLineEdit *keyField() const { return m_keyField; }
    KitText *keyError() const { return m_keyError; }
    QPushButton *typeChip(FormFieldType type) const;
    QWidget *optionsEditor() const { return m_optionsBox; }
    BookingReorderList *optionList() const { return m_optionList; }
    QLineEdit *optionInput() const { return m_optionInput; }
    QPushButton *addOptionButton() const { return m_addOption; }
    QLineEdit *placeholderField() const { return m_placeholder; }
    QLineEdit *helpField() const { return m_help; }
    ToggleSwitch *requiredSwitch() const { return m_required; }
    ToggleSwitch *askInLineSwitch() const { return m_askInLine; }
    QComboBox *saveToBox() const { return m_saveToBox; }
    LineQuestionPreview *preview() const { return m_preview; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }

    // ---- What the controls do -------------------------------------------------------------
    void openKeyField();
    void setType(FormFieldType type);
    void onSaveTo(SaveToCustomer target);
    void addOption();
    void removeOption(int index);
    void moveOption(int from, int to);
    void submit();

Q_SIGNALS:
    // Once: the finished question, or nothing for any other way out.
    void answered(const std::optional<BookingFormField> &field);

protected:
    void done(int result) override;

private:
    void onLabel(const QString &text);
    void onKeyEdited(const QString &text);
    void setError(std::optional<QString> message);
    std::optional<QString> keyProblem() const;
    bool checkFields();
    void rebuildOptions();
    void refresh();

    QStringList m_otherKeys;
    bool m_wasSaved;
    QString m_originalKey;
    QString m_label;
    QString m_key;
    FormFieldType m_type = FormFieldType::text;
    bool m_keyTouched = false;
    bool m_keyOpen = false;
    QStringList m_options;
    SaveToCustomer m_saveTo = SaveToCustomer::none;
    std::optional<QString> m_error;
    AnswerOnce<std::optional<BookingFormField>> m_once;

    QLineEdit *m_labelField = nullptr;
    KitText *m_labelError = nullptr;
    QWidget *m_keyClosedRow = nullptr;
    KitText *m_closedKey = nullptr;
    QPushButton *m_keyEdit = nullptr;
    QWidget *m_keyOpenBox = nullptr;
    QLineEdit *m_keyField = nullptr;
    KitText *m_keyError = nullptr;
    QWidget *m_savedKeyWarning = nullptr;
    QList<QPushButton *> m_typeChips;
    QWidget *m_optionsBox = nullptr;
    KitText *m_optionsHelp = nullptr;
    BookingReorderList *m_optionList = nullptr;
    QLineEdit *m_optionInput = nullptr;
    QPushButton *m_addOption = nullptr;
    QLineEdit *m_placeholder = nullptr;
    QLineEdit *m_help = nullptr;
    ToggleSwitch *m_required = nullptr;
    QWidget *m_requiredRow = nullptr;
    ToggleSwitch *m_askInLine = nullptr;
    QWidget *m_askRow = nullptr;
    QComboBox *m_saveToBox = nullptr;
    QWidget *m_errorBox = nullptr;
    LineQuestionPreview *m_preview = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
};

// Opens the question editor over `context`'s window; it deletes itself on closing.
FieldEditorDialog *openFieldEditorDialog(QWidget *context, const std::optional<BookingFormField> &field,
                                         const QStringList &otherKeys, bool wasSaved);
QCoro::Task<std::optional<BookingFormField>> answerOf(FieldEditorDialog *dialog);

} // namespace tovalia

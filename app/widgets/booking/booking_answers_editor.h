// A booking's answers to the shop's own booking questions: the value rules and checks of each
// question type, the cleaning of an answer map before it is sent, the editor with one input per
// question, and the dialog that edits the answers of a booking already made. The create dialog and
// the detail panel use them; the shop's own questions are edited in schedule/form_question_editor.
//
// An answer map is a JSON object, question key → value, that keeps its members' order end to end.
#pragma once

#include "core/json.h"
#include "models/booking/booking_answers.h"
#include "models/booking/booking_models.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/common/dialog_answer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingStore;
class Clock;
class BookingReorderList;
class KitText;
class LimitedTextEdit;
class LineQuestionPreview;
class ToggleSwitch;

QIcon formFieldTypeIcon(FormFieldType type);

// ---- Editor -----------------------------------------------------------------------------------

// One input per question, each in a block named "bf-" and the key. Every change reports the whole
// answer map. Disabling the editor disables every input.
class BookingFieldsEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxText = 200;
    static constexpr int kMaxTextarea = 1000;

    BookingFieldsEditor(QList<BookingFormField> fields, Json answers, QWidget *parent = nullptr);
    ~BookingFieldsEditor() override;

    const Json &answers() const { return m_values; }
    const QList<BookingFormField> &fields() const { return m_fields; }
    // The clock of the date picker's today; the system clock unless set.
    void setClock(const Clock *clock);
    // The host hands over a new answer map: every input shows it; a text input whose text already
    // reads as the new value keeps its text (and cursor).
    void setAnswers(const Json &answers);
    // Runs the checks of the text inputs and shows each message under its input; true when every
    // input passes. Part of the enclosing form's validation.
    bool validate();
    // The message shown under the question's input, if any.
    std::optional<QString> errorOf(const QString &key) const;
    // The block of a question, or null.
    QWidget *blockOf(const QString &key) const;

Q_SIGNALS:
    void answersChanged(const Json &answers);

private:
    struct Block;
    QWidget *buildBlock(const BookingFormField &field, Block &block);
    QWidget *textInput(const BookingFormField &field, Block &block);
    QWidget *selectInput(const BookingFormField &field, Block &block);
    QWidget *chipsInput(const BookingFormField &field, Block &block);
    QWidget *dateInput(const BookingFormField &field, Block &block);
    void set(const QString &key, Json value);
    void refreshChoices(const QString &key);
    static QString textOf(const Block &block);

    QList<BookingFormField> m_fields;
    Json m_values;
    std::vector<std::unique_ptr<Block>> m_owned; // one per question, in order
    QHash<QString, Block *> m_blocks;            // the first block of each key
    const Clock *m_clock;
};

// ---- Answers dialog ---------------------------------------------------------------------------

// After a save: the booking the cloud service returned (none when the reply held none) and the
// answer map that was sent.
using BookingFieldsSaved = std::function<void(const std::optional<Booking> &, const Json &)>;

class BookingFieldsDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    BookingFieldsDialog(BookingStore *store, Booking booking, BookingFieldsSaved saved, QWidget *parent = nullptr);
    ~BookingFieldsDialog() override;

    const QList<BookingFormField> &shownFields() const { return m_fields; }
    BookingFieldsEditor *editor() const { return m_editor; }
    QWidget *saveButton() const { return m_save; }
    bool isSaving() const { return m_saving; }
    // The inline error under the body, if one shows.
    std::optional<QString> inlineError() const { return m_error; }
    bool isAnswered() const { return m_answered; }
    bool answer() const { return m_answer; }

    // What the save button does.
    QCoro::Task<void> save();

Q_SIGNALS:
    // Once: true after a save, false for any other way out.
    void answered(bool saved);

protected:
    void done(int result) override;

private:
    void setSaving(bool saving);
    void setError(std::optional<QString> message);

    QPointer<BookingStore> m_store;
    Booking m_booking;
    BookingFieldsSaved m_saved;
    QList<BookingFormField> m_fields;
    Json m_values;
    BookingFieldsEditor *m_editor = nullptr;
    QWidget *m_errorBox = nullptr;
    QWidget *m_cancel = nullptr;
    QWidget *m_save = nullptr;
    std::optional<QString> m_error;
    bool m_saving = false;
    bool m_succeeded = false;
    bool m_answered = false;
    bool m_answer = false;
};

// Opens the answers dialog of `booking` over `context`'s window (never modally run).
BookingFieldsDialog *openBookingFieldsDialog(QWidget *context, BookingStore *store, const Booking &booking,
                                             BookingFieldsSaved saved = {});
// Opens the dialog and answers true when it saved, false when it was cancelled or closed.
QCoro::Task<bool> showBookingFieldsDialog(QWidget *context, BookingStore *store, Booking booking,
                                          BookingFieldsSaved saved = {});
// The answer of an opened dialog, once given.
QCoro::Task<bool> answerOf(BookingFieldsDialog *dialog);

} // namespace tovalia

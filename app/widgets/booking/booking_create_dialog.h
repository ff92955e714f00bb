// The create-booking dialog: service, variant and add-ons, a free time from the slot picker, the
// customer and the booking form, with a live quote.
#pragma once

#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/booking/booking_slot_picker.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QtGlobal>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingCreateForm;
class BookingCustomerStep;
class BookingStore;
class BookingFieldsEditor;
class BookingEstimateBox;
class BookingStepHeader;
class KitText;
class LimitedTextEdit;

class CreateBookingDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    static constexpr int kNameMax = 50;
    static constexpr int kPhoneMax = 20;
    static constexpr int kNoteMax = 500;

    CreateBookingDialog(BookingStore *data, std::optional<qint64> customerId, std::optional<QDateTime> date,
                        QWidget *parent = nullptr);
    ~CreateBookingDialog() override;

    BookingCreateForm *form() const { return m_form; }
    QComboBox *serviceBox() const { return m_serviceBox; }
    BookingSlotPicker *picker() const { return m_picker; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *phoneField() const { return m_phone; }
    LimitedTextEdit *noteField() const { return m_note; }
    BookingCustomerStep *customerStep() const { return m_customerStep; }
    // Null while the service asks no form fields.
    BookingFieldsEditor *fieldsEditor() const { return m_editor; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QList<QAbstractButton *> variantChips() const;
    QList<QAbstractButton *> addonChips() const;
    // The estimate box's line as plain text; empty while the box is hidden.
    QString estimateText() const;
    // The message under the name or phone field, if one shows.
    std::optional<QString> nameError() const;
    std::optional<QString> phoneError() const;
    bool isAnswered() const { return m_answered; }
    bool answer() const { return m_answer; }

    // Runs the form's checks and shows their messages; true when all pass.
    bool validate();
    // What "建立預約" does: validates, then sends the booking.
    void submit();

Q_SIGNALS:
    // Once: true after a booking was created, false for any other way out.
    void answered(bool created);

protected:
    void done(int result) override;

private:
    void refresh();
    void refreshServices();
    void refreshCombination();
    void refreshPicker();
    void refreshFields();
    void refreshError();
    void pushTexts();
    void pickCustomer();

    BookingCreateForm *m_form = nullptr;
    QPointer<BookingStore> m_data;
    std::optional<QDateTime> m_date;
    bool m_created = false;
    bool m_answered = false;
    bool m_answer = false;

    BookingStepHeader *m_step1 = nullptr;
    BookingStepHeader *m_step2 = nullptr;
    BookingStepHeader *m_step3 = nullptr;
    BookingStepHeader *m_step4 = nullptr;
    QComboBox *m_serviceBox = nullptr;
    QWidget *m_noServices = nullptr;
    QWidget *m_combination = nullptr;
    QString m_combinationKey;
    BookingEstimateBox *m_estimateBox = nullptr;
    KitText *m_staffNote = nullptr;
    BookingSlotPicker *m_picker = nullptr;
    SlotPickerInputs m_pushed;
    QWidget *m_summaryBox = nullptr;
    QString m_summary;
    BookingCustomerStep *m_customerStep = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    KitText *m_nameError = nullptr;
    KitText *m_phoneError = nullptr;
    LimitedTextEdit *m_note = nullptr;
    QWidget *m_fieldsBox = nullptr;
    BookingFieldsEditor *m_editor = nullptr;
    QStringList m_editorKeys;
    QWidget *m_errorBox = nullptr;
    std::optional<QString> m_shownError;
    KitText *m_footer = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
};

// Opens the dialog over `context`'s window (never modally run).
CreateBookingDialog *openCreateBookingDialog(QWidget *context, BookingStore *data,
                                             std::optional<qint64> customerId = std::nullopt,
                                             std::optional<QDateTime> date = std::nullopt);
// The answer of an opened dialog, once given.
QCoro::Task<bool> answerOf(CreateBookingDialog *dialog);

// Shows the dialog modally (a click outside does not close it). Completes with true when a booking
// was created. `date` is the day the slot picker starts on; `customerId` a roster customer to book for.
QCoro::Task<bool> showCreateBookingDialog(QWidget *context, BookingStore *data,
                                          std::optional<qint64> customerId = std::nullopt,
                                          std::optional<QDateTime> date = std::nullopt);

} // namespace tovalia

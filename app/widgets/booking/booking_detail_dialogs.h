// The dialogs of the booking detail panel: the reschedule dialog, which moves the booking to a new
// free slot itself; the amount dialog, which asks for the amount received; and the note dialog,
// which edits the shop's private note. Each opens at once (never modally run) and reports its
// answer once by `answered`, at the latest when it is destroyed; `answerOf` awaits it. Any way
// out other than the confirm button answers nothing.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/booking/booking_slot_picker.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace tovalia {

class BookingStore;
class LimitedTextEdit;

// ---- Reschedule ---------------------------------------------------------------------------------

// The booking where it was moved to: the booking of the reply (none when the reply held none),
// the new Taipei day and the start time as the picker listed it.
struct RescheduleResult {
    std::optional<Booking> booking;
    QDateTime date;
    QString time;
};

// The service the dialog asks availability for when the store no longer holds the booking's:
// named and numbered as the booking, as long as the booked span (5 to 1440 minutes), no
// resources, one person.
Service substituteService(const Booking &booking);
// The reschedule dialog's texts: subtitle, the "目前：" line and the chosen slot's summary.
QString rescheduleSubtitle(const Booking &booking, const Service &service);
QString rescheduleCurrentText(const Booking &booking, const BookingStore *store);
QString rescheduleSummary(const SlotSelection &choice, const Service &service, const BookingStore *store);

class BookingRescheduleDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    BookingRescheduleDialog(BookingStore *store, Booking booking, QWidget *parent = nullptr);
    ~BookingRescheduleDialog() override;

    const Service &service() const { return m_service; }
    BookingSlotPicker *picker() const { return m_picker; }
    QPushButton *confirmButton() const { return m_confirm; }
    const std::optional<SlotSelection> &choice() const { return m_choice; }
    const std::optional<QString> &errorText() const { return m_error; }
    bool isSubmitting() const { return m_submitting; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RescheduleResult> answer() const { return m_once.answer(); }

    // What "確認改期" does.
    QCoro::Task<void> submit();

Q_SIGNALS:
    void answered(const std::optional<tovalia::RescheduleResult> &result);

protected:
    void done(int result) override;

private:
    void setChoice(const std::optional<SlotSelection> &choice);
    void setError(std::optional<QString> error);
    void refresh();

    QPointer<BookingStore> m_store;
    Booking m_booking;
    Service m_service;
    BookingSlotPicker *m_picker = nullptr;
    QWidget *m_summaryBox = nullptr;
    QWidget *m_errorBox = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    std::optional<SlotSelection> m_choice;
    std::optional<QString> m_error;
    bool m_submitting = false;
    AnswerOnce<std::optional<RescheduleResult>> m_once;
};

BookingRescheduleDialog *openRescheduleDialog(QWidget *context, BookingStore *store, const Booking &booking);
QCoro::Task<std::optional<RescheduleResult>> showRescheduleDialog(QWidget *context, BookingStore *store,
                                                                  Booking booking);
QCoro::Task<std::optional<RescheduleResult>> answerOf(BookingRescheduleDialog *dialog);

// ---- Amount -------------------------------------------------------------------------------------

// What the amount dialog returns: the amount, or none when the field was left empty.
struct AmountResult {
    std::optional<qint64> amount;
};

// The amount a field's text stands for: none for a blank text; the digits read as a whole number
// (leading zeros allowed); none when they do not fit in 64 bits.
std::optional<qint64> readAmountText(const QString &text);

// A one-line field that takes digits only, typed or pasted (other characters are dropped), and
// no more than `maxDigits` of them. A text the program sets is shown whole; the user may shorten
// it but not lengthen it.
class DigitsField : public QLineEdit {
    Q_OBJECT
public:
    explicit DigitsField(int maxDigits, QWidget *parent = nullptr);
    void setDigits(const QString &text);

private:
    void filter(const QString &edited);

    int m_max;
    QString m_last;
};

class BookingAmountDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 8;

    BookingAmountDialog(const QString &title, const QString &subtitle, const QString &confirmLabel,
                        std::optional<qint64> initial, QWidget *parent = nullptr);
    ~BookingAmountDialog() override;

    DigitsField *field() const { return m_field; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<AmountResult> answer() const { return m_once.answer(); }
    // What the confirm button (and Enter in the field) does.
    void submit();

Q_SIGNALS:
    void answered(const std::optional<tovalia::AmountResult> &result);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    DigitsField *m_field = nullptr;
    AnswerOnce<std::optional<AmountResult>> m_once;
};

BookingAmountDialog *openAmountDialog(QWidget *context, const QString &title, const QString &subtitle,
                                      const QString &confirmLabel, std::optional<qint64> initial);
QCoro::Task<std::optional<AmountResult>> showAmountDialog(QWidget *context, QString title, QString subtitle,
                                                          QString confirmLabel, std::optional<qint64> initial);
QCoro::Task<std::optional<AmountResult>> answerOf(BookingAmountDialog *dialog);

// ---- Note ---------------------------------------------------------------------------------------

class BookingNoteDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNote = 500;

    explicit BookingNoteDialog(const QString &note, QWidget *parent = nullptr);
    ~BookingNoteDialog() override;

    LimitedTextEdit *field() const { return m_field; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QString> answer() const { return m_once.answer(); }
    // What "儲存" does: answers the field's text, trimmed.
    void submit();

Q_SIGNALS:
    void answered(const std::optional<QString> &note);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    LimitedTextEdit *m_field = nullptr;
    AnswerOnce<std::optional<QString>> m_once;
};

BookingNoteDialog *openNoteDialog(QWidget *context, const QString &note);
QCoro::Task<std::optional<QString>> showNoteDialog(QWidget *context, QString note);
QCoro::Task<std::optional<QString>> answerOf(BookingNoteDialog *dialog);

} // namespace tovalia

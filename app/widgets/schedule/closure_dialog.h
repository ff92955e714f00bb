// The add-closure dialog: one day or a run of up to 62 days, the whole day or some hours, the
// whole shop or one resource, and a note. While the choice is complete it warns about the
// bookings already in the chosen time (only the latest check answers); "新增" sends the closures
// and closes with what the service answered. After it, showClosureDialog tells the user how many
// bookings lie in the closed time (an alert it waits for) or that the closures were added. The
// decisions live in models/booking/closure_choice.
#pragma once

#include "models/schedule/closure_choice.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/common/dialog_answer.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingStore;
class Callout;
class Clock;
class DatePickerDialog;
class DateRangeDialog;
class KitText;
class SegmentedControl;
class TimeRangeDialog;

class ClosureDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    // `clock` (none: the store's workspace's, else the system's) outlives the dialog.
    ClosureDialog(BookingStore *store, const Clock *clock = nullptr, QWidget *parent = nullptr);
    ~ClosureDialog() override;

    // ---- State ---------------------------------------------------------------------------
    const ClosureChoice &choice() const { return m_choice; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString> &errorText() const { return m_error; }
    // The bookings found in the chosen time; none while not (yet) counted.
    std::optional<int> existing() const { return m_existing; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<ClosureAddResult> answer() const { return m_once.answer(); }

    // ---- Views ---------------------------------------------------------------------------
    SegmentedControl *daysControl() const { return m_days; }
    QPushButton *dateButton() const { return m_dateButton; }
    KitText *tooLongLine() const { return m_tooLong; }
    SegmentedControl *timeControl() const { return m_time; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    KitText *rangeHint() const { return m_rangeHint; }
    QComboBox *scopeBox() const { return m_scope; }
    KitText *scopeHint() const { return m_scopeHint; }
    QLineEdit *noteField() const { return m_note; }
    KitText *noteCounter() const { return m_counter; }
    // The summary line while the choice is complete, else none.
    QString summaryText() const { return m_summaryText; }
    Callout *warning() const { return m_warning; }
    QWidget *errorBox() const { return m_errorBox; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }
    // The pickers the date and range buttons opened, while they are open.
    DatePickerDialog *datePicker() const;
    DateRangeDialog *rangePicker() const;
    TimeRangeDialog *timeRangeDialog() const;

    // ---- What the controls do -------------------------------------------------------------
    void setMultiDay(bool multi);
    void setWholeDay(bool whole);
    void setResource(std::optional<qint64> resourceId);
    QCoro::Task<void> pickDates();
    QCoro::Task<void> pickRange();
    // Counts the bookings in the chosen time when the choice allows; only the latest count applies.
    QCoro::Task<void> checkExisting();
    QCoro::Task<void> save();

Q_SIGNALS:
    // Once: the added closures after a save, nothing for any other way out.
    void answered(const std::optional<ClosureAddResult> &result);

protected:
    void done(int result) override;

private:
    QDateTime today() const;
    // A choice changed: the count of the old one goes, a new one starts.
    void choiceChanged();
    void refresh();

    QPointer<BookingStore> m_store;
    const Clock *m_clock;
    ClosureChoice m_choice;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<int> m_existing;
    LatestCheck m_check;
    AnswerOnce<std::optional<ClosureAddResult>> m_once;

    SegmentedControl *m_days = nullptr;
    QPushButton *m_dateButton = nullptr;
    KitText *m_tooLong = nullptr;
    SegmentedControl *m_time = nullptr;
    QWidget *m_rangeBox = nullptr;
    QPushButton *m_rangeButton = nullptr;
    KitText *m_rangeHint = nullptr;
    QComboBox *m_scope = nullptr;
    KitText *m_scopeHint = nullptr;
    QLineEdit *m_note = nullptr;
    KitText *m_counter = nullptr;
    QWidget *m_summaryBox = nullptr;
    QString m_summaryText;
    Callout *m_warning = nullptr;
    QWidget *m_errorBox = nullptr;
    std::optional<QString> m_shownError;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_add = nullptr;
    QPointer<DatePickerDialog> m_datePicker;
    QPointer<DateRangeDialog> m_rangePicker;
    QPointer<TimeRangeDialog> m_timeDialog;
};

// Opens the dialog over `context`'s window; it deletes itself on closing.
ClosureDialog *openClosureDialog(QWidget *context, BookingStore *store, const Clock *clock = nullptr);
QCoro::Task<std::optional<ClosureAddResult>> answerOf(ClosureDialog *dialog);

// The alert after adding when bookings lie in the closed time: "知道了" closes it.
class BookingChoiceDialog;
BookingChoiceDialog *showAffectedBookingsAlert(QWidget *context, qint64 affected);

// Opens the dialog and waits for it; then, while `context` is still there, the alert (waited
// for) when bookings lie in the closed time, else the snack "已新增不開放時段". Answers the
// added closures, or nothing when the dialog was left without adding.
QCoro::Task<std::optional<ClosureAddResult>> showClosureDialog(QWidget *context, BookingStore *store,
                                                               const Clock *clock = nullptr);

} // namespace tovalia

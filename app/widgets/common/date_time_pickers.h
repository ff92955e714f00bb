// The kit's small pickers: a calendar day within bounds, with today marked, and a 24-hour
// "HH:mm" time of day. Each opens at once (never modally run), answers once by `answered` with
// the day or time chosen through "確定" (or a double click on a day), and with nothing for
// "取消" and any other way out, also when it goes with its window; `answerOf` awaits it.
#pragma once

#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QDate>
#include <QTime>
#include <optional>
#include <qcoro/qcorotask.h>

class QCalendarWidget;
class QTimeEdit;

namespace tovalia {

class DatePickerDialog : public AppDialog {
    Q_OBJECT
public:
    // Days `first` … `last` can be chosen; `initial` (kept within them) starts selected; `today`,
    // when valid, is marked.
    DatePickerDialog(const QString &help, QDate first, QDate initial, QDate last, QDate today = {},
                     QWidget *parent = nullptr);
    ~DatePickerDialog() override;

    QCalendarWidget *calendar() const { return m_calendar; }
    QDate today() const { return m_today; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QDate> answer() const { return m_once.answer(); }
    // Closes with `date` (what "確定" does with the calendar's selection); a day out of bounds
    // does nothing.
    void choose(QDate date);

Q_SIGNALS:
    void answered(std::optional<QDate> date);

protected:
    void done(int result) override;

private:
    QCalendarWidget *m_calendar = nullptr;
    QDate m_today;
    AnswerOnce<std::optional<QDate>> m_once;
};

class TimePickerDialog : public AppDialog {
    Q_OBJECT
public:
    TimePickerDialog(const QString &help, QTime initial, QWidget *parent = nullptr);
    ~TimePickerDialog() override;

    QTimeEdit *editor() const { return m_edit; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QTime> answer() const { return m_once.answer(); }
    // Closes with `time`, seconds dropped (what "確定" does with the entry).
    void choose(QTime time);

Q_SIGNALS:
    void answered(std::optional<QTime> time);

protected:
    void done(int result) override;

private:
    QTimeEdit *m_edit = nullptr;
    AnswerOnce<std::optional<QTime>> m_once;
};

// The one rule of every calendar the console shows: weeks start on Monday (as the booking
// calendar's weeks do), in the console's language, without week numbers.
void applyCalendarRules(QCalendarWidget *calendar);

// Open the picker over `context`'s window; it deletes itself on closing.
DatePickerDialog *openDatePicker(QWidget *context, const QString &help, QDate first, QDate initial, QDate last,
                                 QDate today = {});
TimePickerDialog *openTimePicker(QWidget *context, const QString &help, QTime initial);

// The answer of an opened picker, once given.
QCoro::Task<std::optional<QDate>> answerOf(DatePickerDialog *picker);
QCoro::Task<std::optional<QTime>> answerOf(TimePickerDialog *picker);

} // namespace tovalia

// The two small dialogs of the schedule editor. The time-range dialog asks for one range of a
// day, with presets, typing aids, a time picker per field and a check against the day's other
// ranges. The copy-days dialog asks onto which weekdays one weekday's ranges go. Neither touches a
// schedule: each answers once and the editor applies the answer. Both open at once (never modally
// run); any way out but their confirm (or delete) action answers nothing.
#pragma once

#include "models/booking/schedule_models.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/dialog_answer.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLineEdit;
class QToolButton;

namespace tovalia {

class KitText;

// A text button whose label and icon are in the error colour: the delete actions of the schedule
// editor and its dialogs.
class ErrorTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit ErrorTextButton(const QString &text, const QIcon &icon = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TimeRangeDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    TimeRangeDialog(const TimeRange &initial, const QString &title, const QList<TimeRange> &others,
                    bool allowDelete, QWidget *parent = nullptr);
    ~TimeRangeDialog() override;

    QLineEdit *startField() const { return m_start; }
    QLineEdit *endField() const { return m_end; }
    QToolButton *startClock() const { return m_startClock; }
    QToolButton *endClock() const { return m_endClock; }
    // The preset chip named `name` ("上午", "下午", "晚上", "全天").
    QPushButton *preset(const QString &name) const;
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }
    KitText *problemLine() const { return m_problem; }
    // The picker a clock button opened, while it is open.
    TimePickerDialog *timePicker() const { return m_picker; }

    // The entry's problem, shown or not.
    std::optional<QString> problem() const;
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<TimeRange> answer() const { return m_once.answer(); }

    // What "確定" and Enter do: from now on the problem shows; without one the dialog closes with
    // the range.
    void submit();

Q_SIGNALS:
    void answered(std::optional<TimeRange> range);

protected:
    void done(int result) override;

private:
    void refresh();
    QCoro::Task<void> pickTime(QLineEdit *field);

    QList<TimeRange> m_others;
    bool m_attempted = false;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QToolButton *m_startClock = nullptr;
    QToolButton *m_endClock = nullptr;
    QList<QPushButton *> m_presets;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    KitText *m_problem = nullptr;
    QPointer<TimePickerDialog> m_picker;
    AnswerOnce<std::optional<TimeRange>> m_once;
};

class CopyDaysDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    CopyDaysDialog(int sourceDow, const QList<TimeRange> &ranges, QWidget *parent = nullptr);
    ~CopyDaysDialog() override;

    // The chip of weekday `dow` (0 = Sunday).
    QPushButton *dayChip(int dow) const { return m_chips.value(dow, nullptr); }
    // The quick button labelled `label` ("平日", "週末", "全部", "清除").
    QPushButton *quickButton(const QString &label) const;
    QPushButton *confirmButton() const { return m_confirm; }
    KitText *sourceText() const { return m_source; }
    // The weekdays chosen, in the order they were added.
    const QList<int> &selection() const { return m_selection; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QList<int>> answer() const { return m_once.answer(); }

Q_SIGNALS:
    void answered(std::optional<QList<int>> days);

protected:
    void done(int result) override;

private:
    void setSelection(const QList<int> &days);
    void toggle(int dow);
    void refresh();

    int m_sourceDow;
    QList<int> m_selection;
    QList<QPushButton *> m_chips;
    QList<QPushButton *> m_quick;
    QPushButton *m_confirm = nullptr;
    KitText *m_source = nullptr;
    AnswerOnce<std::optional<QList<int>>> m_once;
};

// What a tap on a day of the schedule preview offers, as a small sheet at most 480 wide: close
// the day ("closed"), give it other hours ("custom"), and on a special day return it to the weekly
// rules ("remove"). Dismissed, it answers nothing (an empty text).
class ScheduleDaySheet : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;

    ScheduleDaySheet(const QDateTime &day, const QString &kindText, bool special, QWidget *parent = nullptr);
    ~ScheduleDaySheet() override;

    // The option answering `value`, or none.
    QAbstractButton *option(const QString &value) const;
    bool isAnswered() const { return m_once.isAnswered(); }
    QString answer() const { return m_once.answer(); }

Q_SIGNALS:
    void answered(const QString &value);

protected:
    void done(int result) override;

private:
    AnswerOnce<QString> m_once;
};

// Opens the time-range dialog over `context`'s window. Answers the range confirmed, the delete
// marker (-1, -1) for "刪除這段" (offered only with `allowDelete`), or nothing.
TimeRangeDialog *showTimeRangeDialog(QWidget *context, const TimeRange &initial, const QString &title,
                                     const QList<TimeRange> &others = {}, bool allowDelete = false);
// Opens the copy-days dialog for weekday `sourceDow` holding `ranges`.
CopyDaysDialog *showCopyDaysDialog(QWidget *context, int sourceDow, const QList<TimeRange> &ranges);

QCoro::Task<std::optional<TimeRange>> answerOf(TimeRangeDialog *dialog);
QCoro::Task<std::optional<QList<int>>> answerOf(CopyDaysDialog *dialog);
ScheduleDaySheet *showScheduleDaySheet(QWidget *context, const QDateTime &day, const QString &kindText, bool special);
QCoro::Task<QString> answerOf(ScheduleDaySheet *sheet);

} // namespace tovalia

/*
 * Two dialogs ask for a date or a time and report the answer once through `answered`. Each
 * constructor puts its editor into a body made beforehand; the confirm button leads to choose(),
 * which stores the value and accepts, and that runs done(). done() drops the value unless the
 * dialog was accepted, settles the answer, closes and only then emits. The destructor answers for
 * a dialog destroyed before it was settled. The open functions create and show a dialog, and the
 * answerOf functions await its answer.
 */
#include "widgets/common/date_time_pickers.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The base class takes the body in its constructor, before the dialog can make its own members, so
// an empty one is made here and the constructors find it again by its object name.
QWidget *pickerBody()
{
    auto *body = new QWidget;
    body->setObjectName(u"picker-body"_s);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    return body;
}

} // namespace

void applyCalendarRules(QCalendarWidget *calendar)
{
    if (!calendar)
        return;
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
}

// ---- DatePickerDialog

DatePickerDialog::DatePickerDialog(const QString &help, QDate first, QDate initial, QDate last, QDate today,
                                   QWidget *parent)
    : AppDialog(help, lineIcon(Icon::calendar), pickerBody(), parent), m_today(today)
{
    setMaxWidth(400);
    m_calendar = new QCalendarWidget;
    applyCalendarRules(m_calendar);
    m_calendar->setMinimumDate(first);
    m_calendar->setMaximumDate(last);
    // `first` must not be after `last`, as std::clamp needs. An initial date of 5 May in a range
    // from 10 to 20 May selects 10 May.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    m_calendar->setAccessibleName(help);
    // An invalid date is kept out because setDateTextFormat() would take it as a request to clear
    // all formats.
    if (today.isValid()) {
        QTextCharFormat mark = m_calendar->dateTextFormat(today);
        mark.setFontWeight(QFont::Bold);
        mark.setFontUnderline(true);
        mark.setForeground(currentScheme().primary);
        m_calendar->setDateTextFormat(today, mark);
    }
    findChild<QWidget *>(u"picker-body"_s)->layout()->addWidget(m_calendar);
    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(tr("確定"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { choose(m_calendar->selectedDate()); });
    // A double-click or Enter on a day chooses it without the confirm button.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) { choose(d); });
    setActions({cancel, ok});
}

DatePickerDialog::~DatePickerDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void DatePickerDialog::choose(QDate date)
{
    // A date outside the range is ignored and the dialog stays open.
    if (!date.isValid() || date < m_calendar->minimumDate() || date > m_calendar->maximumDate())
        return;
    m_once.chosen = date;
    accept();
}

void DatePickerDialog::done(int result)
{
    if (result != QDialog::Accepted)
        m_once.chosen.reset();
    // Settled before closing, so whatever the closing sets off already finds the answer fixed.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// ---- TimePickerDialog

TimePickerDialog::TimePickerDialog(const QString &help, QTime initial, QWidget *parent)
    : AppDialog(help, lineIcon(Icon::schedule), pickerBody(), parent)
{
    setMaxWidth(360);
    m_edit = new QTimeEdit(initial);
    findChild<QWidget *>(u"picker-body"_s)->layout()->addWidget(m_edit);
    m_edit->setDisplayFormat(u"HH:mm"_s);
    m_edit->setAccessibleName(help);
    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(tr("確定"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { choose(m_edit->time()); });
    setActions({cancel, ok});
}

TimePickerDialog::~TimePickerDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void TimePickerDialog::choose(QTime time)
{
    // Drops the seconds, which the field does not show but may carry from the initial time:
    // 14:05:37 becomes 14:05.
    m_once.chosen = QTime(time.hour(), time.minute());
    accept();
}

void TimePickerDialog::done(int result)
{
    if (result != QDialog::Accepted)
        m_once.chosen.reset();
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// The picker deletes itself once closed, so the caller must not use the pointer afterwards. open()
// returns at once, without waiting for an answer.
DatePickerDialog *openDatePicker(QWidget *context, const QString &help, QDate first, QDate initial, QDate last,
                                 QDate today)
{
    auto *picker = new DatePickerDialog(help, first, initial, last, today, dialogParentOf(context));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
    return picker;
}

TimePickerDialog *openTimePicker(QWidget *context, const QString &help, QTime initial)
{
    auto *picker = new TimePickerDialog(help, initial, dialogParentOf(context));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
    return picker;
}

// An empty optional means that no date was chosen.
QCoro::Task<std::optional<QDate>> answerOf(DatePickerDialog *picker)
{
    co_return co_await AnswerAwaiter<DatePickerDialog, std::optional<QDate>>(picker);
}

QCoro::Task<std::optional<QTime>> answerOf(TimePickerDialog *picker)
{
    co_return co_await AnswerAwaiter<TimePickerDialog, std::optional<QTime>>(picker);
}

} // namespace tovalia

#include "moc_date_time_pickers.cpp"

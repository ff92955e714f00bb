// Choosing a span of calendar days: a month calendar on which the first tap picks the first day
// and the next the last (in either order), a line with the span chosen, and the confirm button.
// Only the days between the first and last selectable ones the opener gives can be chosen.
// Today is marked. Dismissing it in any other way chooses nothing.
#pragma once

#include "widgets/common/app_dialog.h"

#include <QDate>

class QCalendarWidget;
class QPushButton;

namespace tovalia {

class KitText;

class DateRangeDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 640;

    // Days `first` … `last` can be chosen; the span start … end starts chosen, kept within them.
    DateRangeDialog(const QString &title, const QString &confirmLabel, QDate start, QDate end, QDate today,
                    QDate first, QDate last, QWidget *parent = nullptr);

    // A line above the calendar that says what the span is for (none by default).
    void setHelpText(const QString &text);
    QString helpText() const;

    QDate firstSelectable() const { return m_first; }
    QDate lastSelectable() const { return m_last; }

    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    // Waiting for the second tap of a new span.
    bool awaitingEnd() const { return m_awaitingEnd; }
    QCalendarWidget *calendar() const { return m_calendar; }
    QPushButton *confirmButton() const { return m_confirm; }

    // What a tap on `day` does: the first tap starts a new one-day span, the second ends it. A
    // day outside the selectable ones does nothing.
    void pick(QDate day);
    // Closes the dialog with the span (what the confirm button does).
    void confirm();

Q_SIGNALS:
    void chosen(QDate start, QDate end);

protected:
    int maxHeightFor(int windowHeight) const override;

private:
    void markDays();

    QDate m_start;
    QDate m_end;
    QDate m_today;
    QDate m_first;
    QDate m_last;
    bool m_awaitingEnd = false;
    QCalendarWidget *m_calendar = nullptr;
    QWidget *m_body = nullptr;
    KitText *m_help = nullptr;
    KitText *m_summary = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Opens the dialog over `context`'s window, starting on start … end, with the days first … last
// selectable; it deletes itself on closing.
DateRangeDialog *openDateRangeDialog(QWidget *context, const QString &title, const QString &confirmLabel,
                                     QDate start, QDate end, QDate today, QDate first, QDate last);

} // namespace tovalia

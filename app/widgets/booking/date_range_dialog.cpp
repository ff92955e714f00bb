/*
 * Lets the user choose a span of days on a single calendar by picking its two ends. The
 * constructor fits the given span into the selectable days, pick() changes it, and markDays()
 * redraws the summary and the day formats after each change of span or page. confirm() closes the
 * dialog and reports the span through chosen(), while cancelling reports nothing.
 */
#include "widgets/booking/date_range_dialog.h"

#include "theme/app_tokens.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/date_time_pickers.h"

#include <QCalendarWidget>
#include <algorithm>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Midnight UTC carries a plain date to fmtMdW(), which is given a date-time.
QDateTime asDateTime(QDate d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

// The dialog's content: the span line over the calendar.
class RangeBody final : public QWidget {
public:
    RangeBody()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        summary = new KitText(QString(), textStyle(TextRole::titleSmall).withWeight(600), this);
        summary->setMaxLines(1);
        column->addWidget(summary);
        calendar = new QCalendarWidget(this);
        column->addWidget(calendar);
    }
    // Both are owned by the body as child widgets; the dialog keeps plain pointers to them.
    KitText *summary = nullptr;
    QCalendarWidget *calendar = nullptr;
};

} // namespace

// Accepts bounds and span in either order. The bounds are sorted first because std::clamp needs
// low before high; then each end is clamped and the two are sorted. With 1 to 15 March selectable,
// a start of 20 March and an end of 5 March become 5 to 15 March.
DateRangeDialog::DateRangeDialog(const QString &title, const QString &confirmLabel, QDate start, QDate end,
                                 QDate today, QDate first, QDate last, QWidget *parent)
    : AppDialog(title, lineIcon(Icon::calendarMonth), new RangeBody, parent), m_today(today),
      m_first(std::min(first, last)), m_last(std::max(first, last))
{
    start = std::clamp(start, firstSelectable(), lastSelectable());
    end = std::clamp(end, firstSelectable(), lastSelectable());
    m_start = std::min(start, end);
    m_end = std::max(start, end);

    setGroupKey(u"bookings"_s);
    setMaxWidth(kMaxWidth);
    setShowClose(true);
    setScrollable(true);

    // The body is created inside the base class call, so it has to be found again among the
    // children. It has no Q_OBJECT, hence dynamic_cast. AppDialog must have made it a descendant
    // by now, as the result is used without a null check.
    RangeBody *body = nullptr;
    for (QWidget *child : findChildren<QWidget *>())
        if ((body = dynamic_cast<RangeBody *>(child)))
            break;
    m_body = body;
    m_summary = body->summary;
    m_calendar = body->calendar;
    applyCalendarRules(m_calendar);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(firstSelectable(), lastSelectable());
    m_calendar->setSelectedDate(m_start);
    m_calendar->setCurrentPage(m_start.year(), m_start.month());
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateRangeDialog::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateRangeDialog::pick);
    // Formats are set only around the visible page, so each page turn needs a new marking.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { markDays(); });

    QPushButton *cancel = textButton(tr("取消"), this);
    m_confirm = filledButton(confirmLabel, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &DateRangeDialog::confirm);
    setActions({cancel, m_confirm});
    markDays();
}

int DateRangeDialog::maxHeightFor(int windowHeight) const
{
    return std::min(kMaxHeight, AppDialog::maxHeightFor(windowHeight));
}

void DateRangeDialog::pick(QDate day)
{
    if (!day.isValid() || day < m_first || day > m_last)
        return;
    // Picks alternate: the first starts a one-day span, the second closes it, and a third starts
    // over. Confirming between the two gives the single day.
    if (!m_awaitingEnd) {
        m_start = day;
        m_end = day;
        m_awaitingEnd = true;
    } else {
        // The end is set first because it needs the old start. Picking 10 and then 5 gives end 10
        // and start 5; the other way round, 10 would be lost.
        m_end = std::max(m_start, day);
        m_start = std::min(m_start, day);
        m_awaitingEnd = false;
    }
    markDays();
}

void DateRangeDialog::confirm()
{
    // Copied before accept(), so that nothing run by the closing can alter the span reported.
    const QDate start = m_start;
    const QDate end = m_end;
    accept();
    Q_EMIT chosen(start, end);
}

void DateRangeDialog::markDays()
{
    // Both ends count, so the 5th to the 10th is 6 days.
    const qint64 days = m_start.daysTo(m_end) + 1;
    m_summary->setText(fmtMdW(asDateTime(m_start)) + u" – "_s + fmtMdW(asDateTime(m_end)) + u"（"_s +
                       QString::number(days) + tr(" 天") + u"）"_s);

    // Only the days around the page shown are marked, so a span of years costs nothing.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    const AppTheme &theme = currentTheme();
    const QDate page(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    // With May shown, the fill covers at most 24 April to 8 June. A span that lies wholly outside
    // gives from later than to, and the loop does nothing.
    const QDate from = std::max(m_start, page.addDays(-7));
    const QDate to = std::min(m_end, page.addMonths(1).addDays(7));
    QTextCharFormat inRange;
    inRange.setBackground(theme.tokens.selectedFill);
    for (QDate d = from; d <= to; d = d.addDays(1))
        m_calendar->setDateTextFormat(d, inRange);
    // Set after the fill so that the ends override it; for a one-day span both passes mark the
    // same day.
    for (const QDate edge : {m_start, m_end}) {
        QTextCharFormat f;
        f.setBackground(theme.scheme.primary);
        f.setForeground(theme.scheme.onPrimary);
        f.setFontWeight(QFont::DemiBold);
        m_calendar->setDateTextFormat(edge, f);
    }
    // Starts from the format the day already has, so today keeps its fill as part of the span or
    // as one of its ends. This must therefore stay the last step.
    QTextCharFormat today = m_calendar->dateTextFormat(m_today);
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    m_calendar->setDateTextFormat(m_today, today);
}

void DateRangeDialog::setHelpText(const QString &text)
{
    // Made on first use, so that a dialog without a help line is laid out as it always was.
    if (!m_help) {
        m_help = new KitText(QString(), textStyle(TextRole::bodySmall), m_body);
        m_help->setTextFormat(Qt::PlainText);
        m_help->setWordWrap(true);
        m_help->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
        // Goes above the summary line; the cast relies on RangeBody using a box layout.
        static_cast<QBoxLayout *>(m_body->layout())->insertWidget(0, m_help);
    }
    m_help->setText(text);
    m_help->setVisible(!text.isEmpty());
}

QString DateRangeDialog::helpText() const { return m_help ? m_help->text() : QString(); }

DateRangeDialog *openDateRangeDialog(QWidget *context, const QString &title, const QString &confirmLabel,
                                     QDate start, QDate end, QDate today, QDate first, QDate last)
{
    // The dialog deletes itself once closed, and open() returns at once, so the caller connects to
    // chosen() on the returned pointer and must not count on it after closing.
    auto *dialog = new DateRangeDialog(title, confirmLabel, start, end, today, first, last, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_date_range_dialog.cpp"

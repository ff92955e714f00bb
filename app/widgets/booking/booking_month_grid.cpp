/*
 * Lays out one month as rows of seven cells, all of it in the constructor. The static helpers do
 * the calendar arithmetic: leadOf gives the empty cells before day 1, rowsOf derives the number of
 * rows from it, and dayAt maps a row and column back to a day. The constructor walks the cells
 * with dayAt, has the caller's builder make a widget for each day and stores it for cellOf. No
 * method changes the month or the loading state afterwards, so showing another one takes a new
 * widget.
 */
#include "widgets/booking/booking_month_grid.h"
#include "widgets/common/spinner.h"

#include "models/booking/booking_models.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A chevron pointing left or right.
class ArrowButton final : public QToolButton {
public:
    ArrowButton(bool left, QWidget *parent) : QToolButton(parent), m_left(left)
    {
        setAutoRaise(true);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints the button's background states first, so the chevron lies on top.
        // The offset of 6 centres a 20-pixel icon in the 32-pixel button.
        QToolButton::paintEvent(event);
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        paintLineIcon(p, m_left ? Icon::chevronLeft : Icon::chevronRight, QRectF(6, 6, 20, 20),
                      isEnabled() ? s.onSurfaceVariant : withAlpha(s.onSurface, 0.38));
    }

private:
    bool m_left;
};

} // namespace

BookingMonthGrid::BookingMonthGrid(const QDateTime &month, DayBuilder dayBuilder, std::function<void()> onPrev,
                                   std::function<void()> onNext, int rowHeight, bool loading, QWidget *parent)
    : QWidget(parent)
{
    const QDateTime first = monthStartOf(month);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_prev = new ArrowButton(true, this);
    m_prev->setToolTip(tr("上個月"));
    m_prev->setAccessibleName(tr("上個月"));
    m_prev->setEnabled(bool(onPrev));
    // Calling an empty std::function throws, so the click is connected only when there is an
    // action. The lambda holds its own copy of it.
    if (onPrev)
        connect(m_prev, &QToolButton::clicked, this, [onPrev] { onPrev(); });
    header->addWidget(m_prev);
    header->addStretch(1);
    header->addWidget(new KitText(titleOf(first), textStyle(TextRole::titleSmall), this));
    if (loading) {
        header->addSpacing(6);
        header->addWidget(new SpinnerWidget(12, 1.5, {}, this), 0, Qt::AlignVCenter);
    }
    header->addStretch(1);
    m_next = new ArrowButton(false, this);
    m_next->setToolTip(tr("下個月"));
    m_next->setAccessibleName(tr("下個月"));
    m_next->setEnabled(bool(onNext));
    if (onNext)
        connect(m_next, &QToolButton::clicked, this, [onNext] { onNext(); });
    header->addWidget(m_next);
    column->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const QStringList weekdays = {tr("一"), tr("二"), tr("三"), tr("四"), tr("五"), tr("六"), tr("日")};
    for (int c = 0; c < 7; ++c) {
        auto *label = new KitText(weekdays[c], textStyle(TextRole::labelSmall), this);
        label->setTextAlignment(Qt::AlignCenter);
        // Columns count from Monday = 0, so 5 and 6 are Saturday and Sunday.
        const bool weekend = c >= 5;
        label->setColorFn([weekend](const AppTheme &t) { return weekend ? t.scheme.error : t.scheme.onSurfaceVariant; });
        grid->addWidget(label, 0, c);
        grid->setColumnStretch(c, 1);
    }
    m_rows = rowsOf(first);
    const int days = first.date().daysInMonth();
    m_cells.resize(days, nullptr);
    for (int r = 0; r < m_rows; ++r) {
        // Grid row 0 holds the weekday labels, hence the shift by one for the day rows.
        grid->setRowMinimumHeight(r + 1, rowHeight);
        for (int c = 0; c < 7; ++c) {
            const std::optional<int> day = dayAt(first, r, c);
            QWidget *cell = nullptr;
            // The builder is called once per day, in ascending order, with midnight UTC of that
            // day. It may return null, in which case the day gets a blank widget like the cells
            // outside the month.
            if (day && dayBuilder)
                cell = dayBuilder(QDateTime(QDate(first.date().year(), first.date().month(), *day), QTime(0, 0), Qt::UTC));
            if (!cell)
                cell = new QWidget;
            // The grid becomes the cell's parent and deletes it with itself, so the builder must
            // hand over a widget that nobody else owns.
            cell->setParent(this);
            cell->setFixedHeight(rowHeight);
            // Ignoring the width hint keeps a cell's content from widening its column; the equal
            // column stretches share out the room.
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid->addWidget(cell, r + 1, c);
            if (day)
                m_cells[*day - 1] = cell;
        }
    }
    column->addLayout(grid);
}

int BookingMonthGrid::leadOf(const QDateTime &month) { return monthStartOf(month).date().dayOfWeek() - 1; }

int BookingMonthGrid::rowsOf(const QDateTime &month)
{
    // Adding 6 before dividing rounds up to whole weeks. March 2025 starts on a Saturday, so 5
    // empty cells + 31 days = 36, and 42 / 7 gives 6 rows.
    const int cells = leadOf(month) + monthStartOf(month).date().daysInMonth();
    return (cells + 6) / 7;
}

std::optional<int> BookingMonthGrid::dayAt(const QDateTime &month, int row, int column)
{
    // For March 2025, with a lead of 5, row 0 column 5 gives 0 + 5 - 5 + 1 = 1, and row 5 column 0
    // gives 31. Row 0 column 0 gives -4 and row 5 column 1 gives 32, both outside the month.
    const int day = row * 7 + column - leadOf(month) + 1;
    if (day < 1 || day > monthStartOf(month).date().daysInMonth())
        return std::nullopt;
    return day;
}

QString BookingMonthGrid::titleOf(const QDateTime &month)
{
    const QDate d = monthStartOf(month).date();
    return QString::number(d.year()) + tr(" 年 ") + QString::number(d.month()) + tr(" 月");
}

// A day outside the month, including 0, yields null because QList::value checks the index.
QWidget *BookingMonthGrid::cellOf(int day) const { return m_cells.value(day - 1, nullptr); }

} // namespace tovalia

#include "moc_booking_month_grid.cpp"

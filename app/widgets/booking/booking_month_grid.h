// One month as a Monday-first grid of day cells that the caller builds, under a header with the
// previous and next arrows, the title and a small progress ring, and the weekday row.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

namespace tovalia {

class BookingMonthGrid : public QWidget {
    Q_OBJECT
public:
    using DayBuilder = std::function<QWidget *(const QDateTime &day)>;

    // `month`: any date of the month; a missing arrow action disables that arrow.
    BookingMonthGrid(const QDateTime &month, DayBuilder dayBuilder, std::function<void()> onPrev,
                     std::function<void()> onNext, int rowHeight = 42, bool loading = false,
                     QWidget *parent = nullptr);

    // Monday = 0 … Sunday = 6 for the month's first day.
    static int leadOf(const QDateTime &month);
    static int rowsOf(const QDateTime &month);
    // The day number in row `row`, column `column`, or none for an empty cell.
    static std::optional<int> dayAt(const QDateTime &month, int row, int column);
    // "2025 年 3 月"
    static QString titleOf(const QDateTime &month);

    QToolButton *prevButton() const { return m_prev; }
    QToolButton *nextButton() const { return m_next; }
    // The cell built for day `day` of the month, or none.
    QWidget *cellOf(int day) const;
    int rowCount() const { return m_rows; }

private:
    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    QList<QWidget *> m_cells; // by day number − 1
    int m_rows = 0;
};

} // namespace tovalia

// The calendar's time grid: a row of day or resource columns under a header, an hour gutter on
// the left, the bookings as blocks at their time (side by side where they overlap), the hours a
// column is not open shaded, the shop's closed hours and a resource's leave as hatched bands, and
// the current time as a red line. It only lays out and draws the columns it is given; the
// calendar section builds them and decides the hours shown.
//
// Everything is painted by two widgets (the header row and the scrolled body), each painting only
// the rectangle exposed, so that a week with many bookings stays smooth.
#pragma once

#include "models/booking/calendar_layout.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QScrollArea;
class QScrollBar;
class QTimer;

namespace tovalia {

class Clock;

// Parallel lines rising to the right at 45° over an optional fill, clipped to a rectangle.
struct BookingHatchPainter {
    QColor hatch;
    std::optional<QColor> fill;
    qreal spacing = calendar::kHatchSpacing;

    // Whether a surface painted with `old` must be painted again.
    bool needsRepaint(const BookingHatchPainter &old) const { return !(*this == old); }
    void paint(QPainter &painter, const QRectF &rect) const;

    friend bool operator==(const BookingHatchPainter &, const BookingHatchPainter &) = default;
};

// The hour lines (solid) and half-hour lines (dashed) over the columns.
struct CalendarGridPainter {
    int hours = 1;
    qreal hourPx = 56;
    qreal topInset = calendar::kTopInset;
    QColor line;
    QColor halfLine;

    bool needsRepaint(const CalendarGridPainter &old) const
    {
        return hours != old.hours || hourPx != old.hourPx || line != old.line || halfLine != old.halfLine;
    }
    // The lines across `area` (its top is the body's top), only where they meet `exposed`.
    void paint(QPainter &painter, const QRectF &area, const QRectF &exposed) const;
};

// What the section hands the grid on every rebuild.
struct CalendarGridInputs {
    QList<CalendarColumn> columns;
    int startMinute = 540;
    int endMinute = 1260;
    std::function<void(const Booking &)> onOpen;
    QString scrollKey;              // what is shown; the grid scrolls itself once per new key
    qreal hourHeight = 56;          // least height of an hour
    qreal minColumnWidth = 0;       // least column width; 0 or less: columns share the width
};

class BookingCalendarGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeaderPad = 8;

    explicit BookingCalendarGrid(const Clock &clock, QWidget *parent = nullptr);
    ~BookingCalendarGrid() override;

    // Replaces every input; now, the scroll positions and the last scroll key stay.
    void setInputs(CalendarGridInputs inputs);
    const CalendarGridInputs &inputs() const { return m_inputs; }

    // The current Taipei wall-clock time as the grid last read it.
    QDateTime now() const { return m_now; }
    // Reads now again and redraws (the 30-second timer's handler).
    void refreshNow();
    QTimer *nowTimer() const { return m_nowTimer; }

    const CalendarScale &scale() const { return m_scale; }
    qreal hourPixels() const { return m_scale.hourPx; }
    bool isNarrow() const { return m_widths.narrow; }
    bool scrollsHorizontally() const { return m_widths.scrolls; }
    qreal columnWidth() const { return m_columnWidth; }
    qreal headerHeight() const { return m_headerHeight; }
    // Some column is today and now is within the shown hours.
    bool nowMarkerVisible() const;
    // Whether the gutter leaves out the label of hour line `i` (0 = the first shown hour).
    bool hourLabelHidden(int i) const;

    QWidget *header() const { return m_header; }
    QWidget *body() const { return m_body; }
    QScrollBar *verticalScrollBar() const;
    QScrollBar *horizontalScrollBar() const;

    // One drawn booking: its column, its position in that column's bookings, and its rectangle in
    // the body.
    struct DrawnBlock {
        int column = 0;
        qsizetype index = 0;
        QRectF rect;
    };
    const QList<DrawnBlock> &drawnBlocks() const { return m_blocks; }
    // The block under a point of the body (the last drawn wins), or none.
    std::optional<DrawnBlock> blockAt(const QPointF &bodyPos) const;
    // The tooltip of the closed stretch under a point of the body, or empty.
    QString closureTooltipAt(const QPointF &bodyPos) const;
    const Booking &bookingOf(const DrawnBlock &block) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class CalendarGridBody;
    friend class CalendarGridHeader;

    void relayout();
    void placeBlocks();
    void rebuildHeaderWidgets();
    void autoScroll();
    void showHoverSummary();
    qreal columnLeft(int i) const { return calendar::kGutter + i * m_columnWidth; }
    std::optional<int> nowMinuteShown() const;

    const Clock &m_clock;
    CalendarGridInputs m_inputs;
    QDateTime m_now;
    CalendarScale m_scale;
    CalendarWidths m_widths;
    qreal m_columnWidth = 0;
    qreal m_headerHeight = 0;
    std::optional<QString> m_lastScrollKey;
    QList<DrawnBlock> m_blocks;
    QList<QWidget *> m_headerAvatars;

    QScrollArea *m_hScroll = nullptr;
    QWidget *m_inner = nullptr;
    QWidget *m_header = nullptr;
    QScrollArea *m_vScroll = nullptr;
    QWidget *m_body = nullptr;
    QTimer *m_nowTimer = nullptr;
    QTimer *m_hoverTimer = nullptr;
    std::optional<DrawnBlock> m_hovered;
    std::optional<DrawnBlock> m_pressed;
    CalendarGridPainter m_gridPainter;
};

} // namespace tovalia

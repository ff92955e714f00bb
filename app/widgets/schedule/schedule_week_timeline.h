// The next seven days of the shop, today first, as one time bar per day: the opening ranges, the
// opening and closing offsets hatched at their edges, the whole-shop closures hatched in the error
// colour, each day's hours and total on the right, and a legend. It draws what
// models/booking/week_timeline_layout computes from its inputs and sends nothing.
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"
#include "models/schedule/week_timeline_layout.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace tovalia {

class Clock;
class StatusPill;
class WeekTimelineCanvas;

class ScheduleWeekTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAxisHeight = 18;
    static constexpr int kAxisGap = 6;
    static constexpr int kRowHeight = 44;
    static constexpr int kRowPadding = 12;
    static constexpr int kTrackHeight = 18;
    static constexpr int kStatusGap = 14;
    static constexpr int kLegendGap = 10;

    ScheduleWeekTimeline(const ScheduleDraft &draft, int openOffsetMin, int closeOffsetMin,
                         const QList<Closure> &closures, const Clock &clock, QWidget *parent = nullptr);

    // New inputs; today is read again.
    void setInputs(const ScheduleDraft &draft, int openOffsetMin, int closeOffsetMin, const QList<Closure> &closures);

    const WeekTimelineLayout &timeline() const { return m_layout; }
    int openOffset() const { return m_open; }
    int closeOffset() const { return m_close; }
    // The columns and the axis step at the canvas's current width.
    WeekTimelineColumns columns() const;
    int tickStep() const;

    // The painted rows and axis, in their own coordinates.
    QWidget *canvas() const;
    // The rectangle of a day's track, and of its partial closure `index`, in canvas coordinates.
    QRectF trackRect(int day) const;
    QRectF partialRect(int day, int index) const;
    // The plain text of the tooltip at a canvas point, empty where there is none.
    QString toolTipAt(const QPointF &pos) const;
    // Whether the "今天" pill shows (the label column is wide enough).
    bool showsTodayPill() const;
    // The legend's labels in order, only the items shown.
    QStringList legendLabels() const;

private:
    friend class WeekTimelineCanvas;

    void rebuild();

    const Clock *m_clock;
    ScheduleDraft m_draft;
    int m_open = 0;
    int m_close = 0;
    QList<Closure> m_closures;
    WeekTimelineLayout m_layout;
    WeekTimelineCanvas *m_canvas = nullptr;
    StatusPill *m_todayPill = nullptr;
    QWidget *m_bufferItem = nullptr;
    QList<QWidget *> m_legendItems;
};

} // namespace tovalia

/*
 * Paints a week of opening hours as one row per day on a shared time axis: open ranges, buffers at
 * their ends, partial closures over them and status text beside them. `setInputs` stores the
 * inputs, then `rebuild` turns them into `m_layout` and refreshes the legend, the pill and the
 * canvas. The canvas keeps no data of its own: it reads the owner's layout and offsets when it
 * paints or answers a tool tip. Painting, hit testing and pill placement share the same rectangle
 * methods, so a change to one of these moves what is drawn and what responds together.
 */
#include "widgets/schedule/schedule_week_timeline.h"

#include "core/clock.h"
#include "models/booking/booking_format.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_calendar_grid.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr qreal kRadius = 6;
constexpr qreal kTodayRadius = 10;
constexpr qreal kTickBox = 36;
// Partial closures reach this far above and below the track, so they stand out from the ranges
// they cover; hit testing includes the overhang, since both use `partialRect`.
constexpr qreal kPartialOverhang = 2;
constexpr qreal kPillGap = 6;

// Shared by the ranges in the track and the legend's open swatch, so the two keep the same tint in
// light and dark themes.
qreal rangeFillAlpha(const AppTheme &t) { return t.isDark() ? 0.42 : 0.22; }

QColor toneColor(const AppTheme &t, WeekTimelineTone tone)
{
    // There is no default case, so a compiler that checks switches can warn when a tone is added;
    // until then an unhandled tone would take the normal colour below.
    switch (tone) {
    case WeekTimelineTone::error:
        return t.scheme.error;
    case WeekTimelineTone::muted:
        return t.scheme.onSurfaceVariant;
    case WeekTimelineTone::normal:
        break;
    }
    return t.scheme.onSurface;
}

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Hatching clipped to a rounded shape.
void hatchIn(QPainter &p, const QPainterPath &shape, const QRectF &rect, const BookingHatchPainter &hatch)
{
    // A buffer or block with no width has nothing to hatch, so the painter's state is left
    // untouched.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The clip would otherwise stay on the painter and cut off whatever is drawn next.
    // Intersecting keeps a clip that is already set. Because `shape` may be larger than `rect`, a
    // buffer strip follows the rounded corners of its whole range on the outside and ends straight
    // on the inside.
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    hatch.paint(p, rect);
    p.restore();
}

QFont fontOf(TextRole role, int weight)
{
    return appFont(textStyle(role).withWeight(weight));
}

enum class SwatchKind { open, buffer, closure };

// A legend item's swatch: 18 × 10 with corner radius 3.
class LegendSwatch : public QWidget {
public:
    explicit LegendSwatch(SwatchKind kind, QWidget *parent = nullptr) : QWidget(parent), m_kind(kind)
    {
        setFixedSize(18, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel comes off each side because a 1 px pen is centred on its path: the 18 × 10
        // widget gives a 17 × 9 shape whose outline falls on whole pixels and is not cut at the
        // edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = rounded(r, 3);
        QColor border;
        switch (m_kind) {
        case SwatchKind::open:
            p.fillPath(shape, withAlphaFactor(t.scheme.primary, rangeFillAlpha(t)));
            border = withAlphaFactor(t.scheme.primary, 0.45);
            break;
        case SwatchKind::buffer:
            hatchIn(p, shape, r, BookingHatchPainter{withAlphaFactor(t.scheme.primary, 0.5), std::nullopt, 4});
            border = withAlphaFactor(t.scheme.primary, 0.45);
            break;
        case SwatchKind::closure:
            hatchIn(p, shape, r, BookingHatchPainter{withAlphaFactor(t.scheme.error, 0.5), std::nullopt, 4});
            border = withAlphaFactor(t.scheme.error, 0.6);
            break;
        }
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

private:
    SwatchKind m_kind;
};

QWidget *legendItem(SwatchKind kind, const QString &label, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendSwatch(kind, item), 0, Qt::AlignVCenter);
    auto *text = new KitText(label, textStyle(TextRole::bodySmall), item);
    text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    text->setMaxLines(1);
    row->addWidget(text, 0, Qt::AlignVCenter);
    item->setObjectName(u"legend"_s);
    // `legendLabels()` reads the text back through this property, so the name must match there.
    item->setProperty("legendLabel", label);
    return item;
}

} // namespace

// The axis and the seven rows, painted; the "今天" pill is its only child.
class WeekTimelineCanvas : public QWidget {
public:
    explicit WeekTimelineCanvas(ScheduleWeekTimeline *owner) : QWidget(owner), m_owner(owner)
    {
        setMouseTracking(true);
        setFixedHeight(ScheduleWeekTimeline::kAxisHeight + ScheduleWeekTimeline::kAxisGap
                       + 7 * ScheduleWeekTimeline::kRowHeight);
        // The minimum uses the columns for width 0 with the default status width, not
        // `statusNeeded()`: the layout is still empty while the owner constructs the canvas. It is
        // set once and does not grow with longer status texts, which are elided instead.
        const WeekTimelineColumns narrow = weekTimelineColumns(0);
        setMinimumWidth(int(narrow.label + narrow.status + weektimeline::kMinTrack));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {720, height()}; }
    QSize minimumSizeHint() const override { return {minimumWidth(), height()}; }

    // Worked out anew on each call, because the result depends on the current width and on the
    // status texts in the layout. A new layout can therefore shift the track even when the widget
    // keeps its size.
    WeekTimelineColumns columns() const { return weekTimelineColumns(width(), statusNeeded()); }

    // The width the status column takes for every row's lines to show whole.
    qreal statusNeeded() const
    {
        // These fonts must match the ones in `cutStatusOf` and `paintRow`; otherwise the column is
        // sized for, or the tool tip decided on, text of a different width than the one painted.
        const QFontMetricsF first(fontOf(TextRole::bodySmall, 600));
        const QFontMetricsF second(fontOf(TextRole::bodySmall, 400));
        qreal widest = 0;
        for (const WeekTimelineDay &day : m_owner->m_layout.days) {
            widest = std::max(widest, first.horizontalAdvance(day.status));
            if (day.totalLine)
                widest = std::max(widest, second.horizontalAdvance(*day.totalLine));
        }
        // Rounding up and adding a pixel keeps a fractional width from causing an ellipsis: a
        // widest line of 83.4 asks for 84 + 1 = 85 px. The gap and the padding are added because
        // `statusRect` takes them off again.
        return std::ceil(widest) + 1 + ScheduleWeekTimeline::kStatusGap + ScheduleWeekTimeline::kRowPadding;
    }

    QRectF statusRect(int day) const
    {
        const WeekTimelineColumns c = columns();
        const QRectF row = rowRect(day);
        const qreal left = c.label + c.track + ScheduleWeekTimeline::kStatusGap;
        // Takes what is left to the right of the track rather than the column's nominal width, and
        // stops at 0 when the widget is too narrow for any.
        return {left, row.top(), std::max<qreal>(0, width() - ScheduleWeekTimeline::kRowPadding - left), row.height()};
    }

    // A row's status lines when the column cuts one of them short, for its tool tip.
    QString cutStatusOf(int day) const
    {
        // The index is not checked here; `toolTipAt` passes only days of the layout.
        const WeekTimelineDay &d = m_owner->m_layout.days[day];
        const qreal room = statusRect(day).width();
        const bool cut = QFontMetricsF(fontOf(TextRole::bodySmall, 600)).horizontalAdvance(d.status) > room ||
                         (d.totalLine && QFontMetricsF(fontOf(TextRole::bodySmall, 400)).horizontalAdvance(*d.totalLine) > room);
        if (!cut)
            return {};
        // Both lines are returned even if just one is cut, so the tip reads as the whole status.
        return d.totalLine ? d.status + u'\n' + *d.totalLine : d.status;
    }

    QRectF rowRect(int day) const
    {
        // Plain arithmetic on the index, with no look at the layout: row 2 starts two row heights
        // below the axis and its gap. Callers must keep `day` within the week.
        return {0, qreal(ScheduleWeekTimeline::kAxisHeight + ScheduleWeekTimeline::kAxisGap
                         + day * ScheduleWeekTimeline::kRowHeight),
                qreal(width()), qreal(ScheduleWeekTimeline::kRowHeight)};
    }

    QRectF trackRect(int day) const
    {
        const WeekTimelineColumns c = columns();
        const QRectF row = rowRect(day);
        return {c.label, row.top() + (row.height() - ScheduleWeekTimeline::kTrackHeight) / 2, c.track,
                qreal(ScheduleWeekTimeline::kTrackHeight)};
    }

    QRectF partialRect(int day, int index) const
    {
        const auto &days = m_owner->m_layout.days;
        // An empty rectangle stands for a bad index and also for a day that draws no ranges. Such
        // a day shows a fully hatched track, so its partial closures are neither painted nor given
        // a tool tip.
        if (day < 0 || day >= days.size() || !days[day].drawsRanges() || index < 0
            || index >= days[day].partials.size())
            return {};
        const QRectF track = trackRect(day);
        const WeekTimelineAxis &axis = m_owner->m_layout.axis;
        const TimeRange &r = days[day].partials[index].range;
        const qreal x0 = axis.x(r.start, track.width());
        const qreal x1 = axis.x(r.end, track.width());
        return {track.left() + x0, track.top() - kPartialOverhang, std::max<qreal>(0, x1 - x0),
                track.height() + 2 * kPartialOverhang};
    }

    QString toolTipAt(const QPointF &pos) const
    {
        const auto &days = m_owner->m_layout.days;
        for (int d = 0; d < days.size(); ++d)
            for (int i = days[d].partials.size() - 1; i >= 0; --i) {
                const QRectF r = partialRect(d, i);
                if (!r.isEmpty() && r.contains(pos))
                    return days[d].partials[i].tooltip();
            }
        // Closures on all days are tried before the status texts. A status that fits yields an
        // empty string, which `event` takes as no tip.
        for (int d = 0; d < days.size(); ++d)
            if (statusRect(d).contains(pos))
                return cutStatusOf(d);
        return {};
    }

    QRectF labelRect(int day) const
    {
        const QRectF row = rowRect(day);
        return {qreal(ScheduleWeekTimeline::kRowPadding), row.top(),
                std::max<qreal>(0, columns().label - ScheduleWeekTimeline::kRowPadding), row.height()};
    }

    QFont labelFont(bool today) const { return fontOf(TextRole::bodyMedium, today ? 700 : 500); }

    // "12/17（四）", or in a column too narrow for it "12/17 四" (cut only if even that does not fit).
    static QString dayLabel(const QDateTime &date, const QFontMetricsF &fm, qreal width)
    {
        const QString full = fmtMdW(date);
        if (fm.horizontalAdvance(full) <= width)
            return full;
        QString shorter = full;
        shorter.replace(QStringLiteral("（"), QStringLiteral(" ")).remove(QStringLiteral("）"));
        return fm.elidedText(shorter, Qt::ElideRight, width);
    }

    void placePill(StatusPill *pill) const
    {
        const auto &days = m_owner->m_layout.days;
        // The pill belongs to the first row, so it shows only when that day is today and the
        // columns have room for it.
        const bool show = columns().showsTodayPill() && !days.isEmpty() && days.first().today;
        pill->setVisible(show);
        if (!show)
            return;
        const QRectF label = labelRect(0);
        const QFontMetricsF fm(labelFont(true));
        // Measured with the bold font and the full date that today's row is painted with, so the
        // pill starts 6 px after the text. The canvas has no layout to place it, hence the calls
        // from `resizeEvent` and `rebuild`.
        const qreal x = label.left() + fm.horizontalAdvance(fmtMdW(days.first().date)) + kPillGap;
        const QSize size = pill->sizeHint();
        pill->setGeometry(int(x), int(label.center().y() - size.height() / 2.0), size.width(), size.height());
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            const QString tip = toolTipAt(help->pos());
            if (tip.isEmpty()) {
                QToolTip::hideText();
                // Ignoring the event lets Qt offer it to the parent widget, which may have a tip
                // of its own.
                e->ignore();
            } else {
                // Qt hides the tip once the mouse leaves this area, given in the canvas's
                // coordinates. The inner loop runs on after a match, so the last closure under the
                // mouse wins, as in `toolTipAt`.
                QRect area;
                const auto &days = m_owner->m_layout.days;
                for (int d = 0; d < days.size() && area.isNull(); ++d) {
                    for (int i = 0; i < days[d].partials.size(); ++i)
                        if (partialRect(d, i).contains(help->pos()))
                            area = partialRect(d, i).toAlignedRect();
                    if (area.isNull() && statusRect(d).contains(help->pos()))
                        area = statusRect(d).toAlignedRect();
                }
                QToolTip::showText(help->globalPos(), plainToolTip(tip), this, area);
            }
            return true;
        }
        return QWidget::event(e);
    }

    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // The pill is created after the canvas, so the canvas has to cope with a resize while
        // there is none.
        if (m_owner->m_todayPill)
            placePill(m_owner->m_todayPill);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintAxis(p, t);
        for (int d = 0; d < m_owner->m_layout.days.size(); ++d)
            paintRow(p, t, d);
    }

private:
    void paintAxis(QPainter &p, const AppTheme &t)
    {
        const WeekTimelineColumns c = columns();
        const WeekTimelineAxis &axis = m_owner->m_layout.axis;
        // Must take the same arguments as `ScheduleWeekTimeline::tickStep()`, which reports the
        // step painted here.
        const int step = weekTimelineTickStep(axis.span(), c.track);
        p.setFont(appFont(textStyle(TextRole::bodySmall).withSize(12)));
        p.setPen(t.scheme.onSurfaceVariant);
        for (int m : axis.ticks(step)) {
            // The tick's share of the span sets its place: on an axis from 600 to 1320, minute 780
            // is 180 / 720 = a quarter along the track. The `max` avoids dividing by zero on an
            // axis with no span. The label box is centred there, so it reaches 18 px to either
            // side.
            const qreal centre = c.label + (m - axis.start) / qreal(std::max(axis.span(), 1)) * c.track;
            p.drawText(QRectF(centre - kTickBox / 2, 0, kTickBox, ScheduleWeekTimeline::kAxisHeight), Qt::AlignCenter,
                       hm(m));
        }
    }

    void paintRow(QPainter &p, const AppTheme &t, int d)
    {
        const WeekTimelineDay &day = m_owner->m_layout.days[d];
        const QRectF row = rowRect(d);
        // Painted first, so that the label, track and status lie on top of the tint.
        if (day.today)
            p.fillPath(rounded(row, kTodayRadius), withAlphaFactor(t.scheme.primary, t.isDark() ? 0.08 : 0.045));

        // Label column.
        p.setFont(labelFont(day.today));
        p.setPen(day.today ? t.scheme.primary : t.scheme.onSurface);
        const QRectF label = labelRect(d);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, dayLabel(day.date, QFontMetricsF(p.font()), label.width()));

        // Track.
        const QRectF track = trackRect(d);
        const WeekTimelineAxis &axis = m_owner->m_layout.axis;
        const auto x = [&](int minute) { return track.left() + axis.x(minute, track.width()); };
        p.fillPath(rounded(track, kRadius), withAlphaFactor(t.tokens.subtleFill, 0.7));
        if (day.drawsRanges()) {
            const BookingHatchPainter buffer{withAlphaFactor(t.scheme.primary, 0.45), std::nullopt, 5};
            for (const TimeRange &r : day.ranges) {
                const QRectF box(x(r.start), track.top(), std::max<qreal>(0, x(r.end) - x(r.start)), track.height());
                // Besides having nothing to draw, a range that ends before it starts must not
                // reach `std::clamp` below, whose lower bound may not exceed its upper one.
                if (box.width() <= 0)
                    continue;
                const QPainterPath shape = rounded(box, kRadius);
                p.fillPath(shape, withAlphaFactor(t.scheme.primary, rangeFillAlpha(t)));
                const int open = m_owner->m_open;
                const int close = m_owner->m_close;
                if (open > 0) {
                    // Clamping keeps the buffer inside its range: with an opening offset of 30, a
                    // range of 600–720 is hatched up to 630, while one of 600–620 is hatched up to
                    // 620, its full length.
                    const qreal to = x(std::clamp(r.start + open, r.start, r.end));
                    hatchIn(p, shape, QRectF(box.left(), box.top(), to - box.left(), box.height()), buffer);
                }
                if (close > 0) {
                    const qreal from = x(std::clamp(r.end - close, r.start, r.end));
                    hatchIn(p, shape, QRectF(from, box.top(), box.right() - from, box.height()), buffer);
                }
                p.setPen(QPen(withAlphaFactor(t.scheme.primary, 0.45), 1));
                p.setBrush(Qt::NoBrush);
                p.drawPath(rounded(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius));
            }
            // Drawn after the ranges and their buffers, so a closure covers both.
            for (int i = 0; i < day.partials.size(); ++i) {
                const QRectF block = partialRect(d, i);
                if (block.width() <= 0)
                    continue;
                const QPainterPath shape = rounded(block, kRadius);
                hatchIn(p, shape, block,
                        BookingHatchPainter{withAlphaFactor(t.scheme.error, 0.45),
                                            withAlphaFactor(t.scheme.surface, 0.6), 5});
                p.setPen(QPen(withAlphaFactor(t.scheme.error, 0.6), 1));
                p.setBrush(Qt::NoBrush);
                p.drawPath(rounded(block.adjusted(0.5, 0.5, -0.5, -0.5), kRadius));
            }
        } else {
            hatchIn(p, rounded(track, kRadius), track,
                    BookingHatchPainter{withAlphaFactor(t.scheme.error, 0.28), withAlphaFactor(t.scheme.error, 0.05),
                                        7});
        }

        // Status column.
        const QRectF status = statusRect(d);
        const QFont first = fontOf(TextRole::bodySmall, 600);
        const QFont second = fontOf(TextRole::bodySmall, 400);
        const QFontMetricsF fm1(first);
        const QFontMetricsF fm2(second);
        const qreal h1 = fm1.height();
        const qreal h2 = day.totalLine ? fm2.height() : 0;
        qreal y = status.top() + (status.height() - h1 - h2) / 2;
        p.setFont(first);
        p.setPen(toneColor(t, day.statusTone));
        p.drawText(QRectF(status.left(), y, status.width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
                   fm1.elidedText(day.status, Qt::ElideRight, status.width()));
        y += h1;
        if (day.totalLine) {
            p.setFont(second);
            p.setPen(toneColor(t, day.totalTone));
            p.drawText(QRectF(status.left(), y, status.width(), h2), Qt::AlignLeft | Qt::AlignVCenter,
                       fm2.elidedText(*day.totalLine, Qt::ElideRight, status.width()));
        }
    }

    // Also the parent widget, which deletes the canvas, so the pointer holds for the canvas's
    // lifetime.
    ScheduleWeekTimeline *m_owner;
};

// Only the address of `clock` is kept and `rebuild` reads through it later, so the clock must
// outlive the widget.
ScheduleWeekTimeline::ScheduleWeekTimeline(const ScheduleDraft &draft, int openOffsetMin, int closeOffsetMin,
                                           const QList<Closure> &closures, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(&clock)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_canvas = new WeekTimelineCanvas(this);
    m_canvas->setObjectName(u"weekTimelineCanvas"_s);
    column->addWidget(m_canvas);
    m_todayPill = new StatusPill(tr("今天"), StatusTone::brand, m_canvas);
    m_todayPill->hide();
    column->addSpacing(kLegendGap);

    auto *legend = new QWidget(this);
    legend->setObjectName(u"weekTimelineLegend"_s);
    auto *flow = new FlowLayout(legend, 16, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    m_legendItems.append(legendItem(SwatchKind::open, tr("開放預約"), legend));
    // Kept apart as well as in the list, because `rebuild` shows or hides this one item.
    m_bufferItem = legendItem(SwatchKind::buffer, tr("開店後／打烊前緩衝"), legend);
    m_legendItems.append(m_bufferItem);
    m_legendItems.append(legendItem(SwatchKind::closure, tr("店休"), legend));
    for (QWidget *item : m_legendItems)
        flow->addWidget(item);
    column->addWidget(legend);

    // Has to come last: it ends in `rebuild`, which uses the canvas, the pill and the buffer's
    // legend item without checking them.
    setInputs(draft, openOffsetMin, closeOffsetMin, closures);
}

void ScheduleWeekTimeline::setInputs(const ScheduleDraft &draft, int openOffsetMin, int closeOffsetMin,
                                     const QList<Closure> &closures)
{
    m_draft = draft;
    m_open = openOffsetMin;
    m_close = closeOffsetMin;
    m_closures = closures;
    rebuild();
}

void ScheduleWeekTimeline::rebuild()
{
    // Comes first because the pill's placement and the columns read the new layout. Which day
    // counts as today is settled here too; painting does not ask the clock again, so the mark
    // stays until the next rebuild.
    m_layout = weekTimelineLayout(m_draft, m_closures, *m_clock);
    // The same test for a positive offset as in `paintRow`, so the legend does not explain a
    // buffer when both offsets are 0 or less.
    m_bufferItem->setVisible(m_open > 0 || m_close > 0);
    m_canvas->placePill(m_todayPill);
    m_canvas->update();
}

WeekTimelineColumns ScheduleWeekTimeline::columns() const
{
    return m_canvas->columns();
}

int ScheduleWeekTimeline::tickStep() const
{
    return weekTimelineTickStep(m_layout.axis.span(), columns().track);
}

QWidget *ScheduleWeekTimeline::canvas() const
{
    return m_canvas;
}

QRectF ScheduleWeekTimeline::trackRect(int day) const
{
    return m_canvas->trackRect(day);
}

QRectF ScheduleWeekTimeline::partialRect(int day, int index) const
{
    return m_canvas->partialRect(day, index);
}

QString ScheduleWeekTimeline::toolTipAt(const QPointF &pos) const
{
    // `pos` is in the canvas's coordinates, as are the rectangles returned above.
    return m_canvas->toolTipAt(pos);
}

bool ScheduleWeekTimeline::showsTodayPill() const
{
    // Asks about the pill relative to the canvas, so the answer holds even while the window itself
    // is not on screen.
    return m_todayPill->isVisibleTo(m_canvas);
}

QStringList ScheduleWeekTimeline::legendLabels() const
{
    QStringList out;
    for (QWidget *item : m_legendItems)
        if (!item->isHidden())
            out.append(item->property("legendLabel").toString());
    return out;
}

} // namespace tovalia

#include "moc_schedule_week_timeline.cpp"

/*
 * Draws bookings as bars and revenue as a line in one plot, each scaled to its own axis maximum.
 * The widget keeps only the days, the hovered index and a paint count; slots, scales and label
 * texts come from the helpers of report_charts.h. Pointer events turn an x position into a day
 * index through setHover, which asks for a repaint when the index changes. Painting then derives
 * everything again from the days, the widget size and the current theme, from back to front: grid,
 * band, bars, line, markers, labels, read-out. The legend takes its colours from the same
 * ChartColors.
 */
#include "widgets/reports/report_daily_chart.h"

#include "models/reports/report_charts.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QFont axisFont(qreal size = 12)
{
    return appFont(textStyle(TextRole::bodySmall).withSize(size));
}

// Shared by the measuring in readoutTextSize and the drawing in paintEvent, so the box fits its
// lines: two lines at size 13 need 2 × 13 × 1.45 = 37.7, rounded up to 38.
constexpr qreal kReadoutLineHeight = 1.45;

// A path with the top corners rounded by `r` and square bottom corners.
QPainterPath topRounded(const QRectF &rect, qreal r)
{
    QPainterPath path;
    // Keeps the two corner curves from crossing on a narrow bar and from reaching below the base
    // of a low one: a bar 2 pixels high gets a radius of at most 2.
    r = std::min({r, rect.width() / 2, rect.height()});
    path.moveTo(rect.bottomLeft());
    path.lineTo(rect.left(), rect.top() + r);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + r, rect.top()));
    path.lineTo(rect.right() - r, rect.top());
    path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + r));
    path.lineTo(rect.bottomRight());
    path.closeSubpath();
    return path;
}

// Draws `text` with its left edge (or right edge, or centre) at `anchor.x()` and vertically
// centred on `anchor.y()`.
void drawLabel(QPainter &p, const QString &text, QPointF anchor, Qt::Alignment align)
{
    // Measures with the painter's current font, so callers set the font before calling.
    const QFontMetricsF fm(p.font());
    const qreal w = fm.horizontalAdvance(text);
    qreal x = anchor.x();
    if (align & Qt::AlignRight)
        x -= w;
    else if (align & Qt::AlignHCenter)
        x -= w / 2;
    // The alignment is already worked into x, so the text is drawn left-aligned whichever side was
    // asked for.
    p.drawText(QRectF(x, anchor.y() - fm.height() / 2, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

ChartColors ChartColors::of(const AppTheme &theme)
{
    const GroupTint reports = theme.tokens.groupColor(u"reports"_s);
    ChartColors c;
    c.bar = reports.solid;
    c.line = theme.scheme.primary;
    c.grid = theme.tokens.border;
    c.axis = theme.tokens.textFaint;
    // A theme without inverse colours falls back to its text colour as the box and, on the next
    // line, its surface colour as the text, which keeps the two in contrast.
    c.tipBg = theme.scheme.inverseSurface.isValid() ? theme.scheme.inverseSurface : theme.scheme.onSurface;
    c.tipFg = theme.scheme.onInverseSurface.isValid() ? theme.scheme.onInverseSurface : theme.scheme.surface;
    c.band = withAlpha(reports.tint, theme.isDark() ? 0.10 : 0.06);
    c.dotFill = theme.scheme.surface;
    return c;
}

DailyChart::DailyChart(QList<ReportDay> days, QWidget *parent) : QWidget(parent), m_days(std::move(days))
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(160);
}

void DailyChart::setDays(QList<ReportDay> days)
{
    m_days = std::move(days);
    // A hovered index that still exists is kept and now points at the new day in that place; one
    // past the end is dropped. Going from 30 days to 7 keeps index 3 but clears index 10.
    if (m_hover && *m_hover >= m_days.size())
        m_hover.reset();
    update();
}

void DailyChart::hoverAt(double x) { setHover(dailyChartIndexAt(x, size(), int(m_days.size()))); }

void DailyChart::clearHover() { setHover(std::nullopt); }

void DailyChart::setHover(std::optional<int> hover)
{
    // Many pointer moves stay within one day; returning here spares a full repaint for each of
    // them.
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void DailyChart::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position().x());
    QWidget::mouseMoveEvent(event);
}

void DailyChart::leaveEvent(QEvent *event)
{
    clearHover();
    QWidget::leaveEvent(event);
}

QSizeF DailyChart::readoutTextSize(const QString &text) const
{
    // Has to be the font that paintEvent uses for the read-out, or the text would not fit the
    // measured box.
    const QFontMetricsF fm(axisFont(13));
    qreal w = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return QSizeF(std::ceil(w), std::ceil(lines.size() * 13 * kReadoutLineHeight));
}

QRectF DailyChart::readoutBox() const
{
    const QRectF plot = dailyChartPlot(size());
    // The index is checked before m_days is read with it; an empty rectangle tells the caller
    // there is no box.
    if (!m_hover || plot.isEmpty() || *m_hover >= m_days.size())
        return {};
    const ReportDay &day = m_days[*m_hover];
    const double cx = dailyChartCenterX(plot, int(m_days.size()), *m_hover);
    return dailyReadoutBox(cx, readoutTextSize(dailyReadoutText(day)), width(), plot.top());
}

void DailyChart::paintEvent(QPaintEvent *)
{
    // Counted before the early returns, so a paint with no room for the plot or without days
    // counts too.
    ++m_paints;
    const QRectF plot = dailyChartPlot(size());
    if (plot.isEmpty())
        return;
    const ChartColors colors = ChartColors::of(currentTheme());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = int(m_days.size());
    const DailyChartScale scale = DailyChartScale::of(m_days);
    const qreal h = plot.height();

    // Grid and both axes.
    p.setFont(axisFont());
    // Five lines from the bottom (i = 0) to the top (i = 4). In a plot 200 high they lie 50 apart,
    // and each line carries the labels of both axes, so the two scales share one grid.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = plot.bottom() - h * i / 4;
        p.setPen(QPen(colors.grid, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(colors.axis);
        drawLabel(p, bookingAxisLabel(scale.bookingMax, i), QPointF(plot.left() - 6, y), Qt::AlignRight);
        drawLabel(p, revenueAxisLabel(scale.revenueMax, i), QPointF(plot.right() + 6, y), Qt::AlignLeft);
    }
    // An empty period still shows its grid and axis labels; everything below needs at least one
    // day.
    if (n == 0)
        return;
    // -1 stands for no hovered day: it matches no index in the loops below.
    const int hover = m_hover && *m_hover < n ? *m_hover : -1;

    // The hovered day's band.
    if (hover >= 0) {
        // Filled before the bars and the line so that it lies behind them.
        QPainterPath band;
        band.addRoundedRect(dailyChartSlot(plot, n, hover), 6, 6);
        p.fillPath(band, colors.band);
    }

    // Bars.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        // A day without bookings gets no bar, but still has its point on the revenue line.
        if (m_days[i].count <= 0)
            continue;
        const QRectF bar = dailyChartBar(plot, n, i, m_days[i].count, scale.bookingMax);
        // With no day hovered all bars are equally strong; otherwise the hovered one keeps 0.82
        // and the rest fade to 0.38.
        p.fillPath(topRounded(bar, std::min<qreal>(5, bar.width() / 2)),
                   withAlpha(colors.bar, hover < 0 || hover == i ? 0.82 : 0.38));
    }

    // The revenue line and the area under it.
    QPolygonF points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        // NaN or infinite revenue is drawn as 0, since such a coordinate would spoil the line and
        // the area. The height is a share of the maximum: 250 of 1000 in a plot 200 high lies 50
        // above the bottom.
        const double r = std::isfinite(m_days[i].revenue) ? m_days[i].revenue : 0;
        points << QPointF(dailyChartCenterX(plot, n, i), plot.bottom() - h * r / scale.revenueMax);
    }
    // A single point spans no width, so there is no area to fill. The outline follows the points,
    // drops to the base under the last one and returns under the first.
    if (n >= 2) {
        QPainterPath area;
        area.moveTo(points.first());
        for (int i = 1; i < n; ++i)
            area.lineTo(points[i]);
        area.lineTo(points.last().x(), plot.bottom());
        area.lineTo(points.first().x(), plot.bottom());
        area.closeSubpath();
        // The fade runs over the whole plot and not just the height of the line, so a low line
        // starts in an already fainter part.
        QLinearGradient fill(QPointF(0, plot.top()), QPointF(0, plot.bottom()));
        fill.setColorAt(0, withAlpha(colors.line, 0.18));
        fill.setColorAt(1, withAlpha(colors.line, 0));
        p.fillPath(area, fill);
    }
    QPen linePen(colors.line, 2.2);
    linePen.setCapStyle(Qt::RoundCap);
    linePen.setJoinStyle(Qt::RoundJoin);
    p.setPen(linePen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points);

    // Point markers on short periods.
    if (n <= kDailyMarkerMaxDays) {
        // The markers are filled with the surface colour, which hides the line inside them and
        // leaves a ring; the hovered one grows from radius 3 to 5.
        p.setPen(QPen(colors.line, 2));
        p.setBrush(colors.dotFill);
        for (int i = 0; i < n; ++i) {
            const qreal r = hover == i ? 5 : 3;
            p.drawEllipse(points[i], r, r);
        }
    }

    // Date labels, about eight of them.
    p.setPen(colors.axis);
    p.setBrush(Qt::NoBrush);
    // The step has to be at least 1 for the loop to end. Counting starts at the first day, so a
    // step of 4 labels days 0, 4, 8 and so on.
    const int step = dailyLabelStep(n);
    for (int i = 0; i < n; i += step)
        drawLabel(p, dailyDateLabel(m_days[i].date), QPointF(points[i].x(), height() - 12), Qt::AlignHCenter);

    // The read-out of the hovered day.
    if (hover >= 0) {
        const QString text = dailyReadoutText(m_days[hover]);
        // Uses the same hovered index and text as here, so box and lines agree. It is painted last
        // to lie above the bars, the line and the labels.
        const QRectF box = readoutBox();
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        p.fillPath(shape, colors.tipBg);
        p.setPen(colors.tipFg);
        p.setFont(axisFont(13));
        const qreal lineHeight = 13 * kReadoutLineHeight;
        const QStringList lines = text.split(u'\n');
        for (int k = 0; k < lines.size(); ++k) {
            // The text starts 8 pixels in and 6 down, and each line follows 18.85 below the one
            // before: the second begins 24.85 under the top of the box.
            p.drawText(QRectF(box.left() + 8, box.top() + 6 + k * lineHeight, box.width() - 8, lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, lines[k]);
        }
    }
}

// ---- Legend ----

namespace {

// A 10 × 10 square (radius 3) or a 16 × 3 stroke (radius 2) in a chart colour.
class LegendMark : public QWidget {
public:
    LegendMark(bool square, QWidget *parent = nullptr) : QWidget(parent), m_square(square)
    {
        // Both marks are 10 high so they line up in the row; the 3-pixel stroke leaves 3.5 above
        // and below.
        setFixedSize(m_square ? QSize(10, 10) : QSize(16, 10));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ChartColors colors = ChartColors::of(currentTheme());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        if (m_square)
            path.addRoundedRect(QRectF(0, 0, 10, 10), 3, 3);
        else
            path.addRoundedRect(QRectF(0, 3.5, 16, 3), 2, 2);
        p.fillPath(path, m_square ? colors.bar : colors.line);
    }

private:
    bool m_square;
};

} // namespace

ChartLegend::ChartLegend(QWidget *parent) : QWidget(parent)
{
    // The marks and texts are created without a parent; adding them to this layout makes the
    // legend their owner.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendMark(true));
    row->addWidget(mutedKitText(tr("預約數")));
    row->addSpacing(10);
    row->addWidget(new LegendMark(false));
    row->addWidget(mutedKitText(tr("營收")));
}

} // namespace tovalia

#include "moc_report_daily_chart.cpp"

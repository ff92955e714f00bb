/*
 * Shows bookings by weekday and hour as tinted cells, with a bar per weekday total below and a
 * closing line that names the busiest cell beside a colour scale. HeatmapSummary, worked out from
 * the same counts for the grid and for the bars, gives the hours shown and the maxima that the
 * colours and heights are measured against. Counts are indexed by data row, while the place on
 * screen follows kHeatmapRowOrder, so the two must not be mixed up. Painting and pointer lookup
 * both go through cellRect, which keeps a tooltip on the cell that is drawn there.
 */
#include "widgets/reports/report_heatmap.h"

#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The strip under the rows for the hour numbers. The fixed height and both size hints add it to
// rowsHeight().
constexpr int kHourLabelHeight = 18;

QColor reportsColor(const AppTheme &theme) { return theme.tokens.groupColor(u"reports"_s).solid; }

// A cell at `opacity` of the reports colour; an empty one (opacity 0) in the soft fill.
QColor cellColor(const AppTheme &theme, double opacity)
{
    // A cell without tint would vanish into the background, so it gets the soft fill and the grid
    // keeps its shape.
    if (opacity <= 0)
        return theme.tokens.subtleFill;
    return withAlpha(reportsColor(theme), opacity);
}

QFont smallFont() { return appFont(TextRole::bodySmall); }

// A 14 × 14 swatch of one intensity level.
class Swatch : public QWidget {
public:
    explicit Swatch(double level, QWidget *parent = nullptr) : QWidget(parent), m_level(level) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, 14, 14), 4, 4);
        // Takes its colour through cellColor like the cells do, so the scale follows the theme
        // along with the grid.
        p.fillPath(path, cellColor(currentTheme(), heatmapLevelOpacity(m_level)));
    }

private:
    double m_level;
};

} // namespace

// ---- Grid ----

HeatmapGrid::HeatmapGrid(const ReportHeatmap &grid, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_summary(HeatmapSummary::of(grid))
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed, so a wider widget only makes the cells wider.
    setFixedHeight(rowsHeight() + kHourLabelHeight);
    m_tipTimer = new QTimer(this);
    m_tipTimer->setSingleShot(true);
    m_tipTimer->setInterval(kTooltipDelayMs);
    // Runs once the pointer has been in one cell for the delay. The text is looked up now from the
    // stored position, so a resize in between gives the cell that lies there by then, or no tip.
    connect(m_tipTimer, &QTimer::timeout, this, [this] {
        const QString text = tooltipAt(m_tipAt);
        if (!text.isEmpty())
            QToolTip::showText(mapToGlobal(m_tipAt), text, this);
    });
}

// Seven rows have six gaps between them; none follows the last.
int HeatmapGrid::rowsHeight() const { return 7 * kCellHeight + 6 * kRowGap; }

QSize HeatmapGrid::sizeHint() const { return {420, rowsHeight() + kHourLabelHeight}; }
QSize HeatmapGrid::minimumSizeHint() const { return {kNameWidth + 8 * 13, rowsHeight() + kHourLabelHeight}; }

QRectF HeatmapGrid::cellRect(int row, int hour) const
{
    // Both ends are included: hours 8 to 20 make 13 columns.
    const int hours = m_summary.lastHour - m_summary.firstHour + 1;
    // Turns a data row into its place on screen. A row missing from the order would land at 7,
    // below the last row.
    const int displayRow = int(std::find(kHeatmapRowOrder.begin(), kHeatmapRowOrder.end(), row) - kHeatmapRowOrder.begin());
    const qreal gap = 3;
    // What the names and the gaps leave is split evenly. With 426 pixels beside the names and 13
    // columns, (426 - 36) / 13 gives 30 each, so hour 10 in a range from 8 starts 66 after the
    // names.
    const qreal w = (width() - kNameWidth - gap * (hours - 1)) / hours;
    const qreal x = kNameWidth + (hour - m_summary.firstHour) * (w + gap);
    // In a very narrow widget w can fall to zero or below; the drawn width stays at least 1.
    return QRectF(x, displayRow * (kCellHeight + kRowGap), std::max<qreal>(w, 1), kCellHeight);
}

std::optional<std::pair<int, int>> HeatmapGrid::cellAt(QPointF pos) const
{
    // Tries the cells one by one. A position in a gap, over the names or over the hour numbers
    // belongs to no cell.
    for (int row : kHeatmapRowOrder)
        for (int hour = m_summary.firstHour; hour <= m_summary.lastHour; ++hour)
            if (cellRect(row, hour).contains(pos))
                return std::pair{row, hour};
    return std::nullopt;
}

QList<int> HeatmapGrid::labelledHours() const
{
    QList<int> hours;
    // Only multiples of 3 are labelled, whatever the first hour is: 8 to 20 gives 9, 12, 15 and
    // 18.
    for (int hour = m_summary.firstHour; hour <= m_summary.lastHour; ++hour)
        if (hour % 3 == 0)
            hours << hour;
    return hours;
}

QString HeatmapGrid::tooltipAt(QPointF pos) const
{
    const auto cell = cellAt(pos);
    if (!cell)
        return {};
    return heatmapTooltip(cell->first, cell->second, m_grid[cell->first][cell->second]);
}

void HeatmapGrid::mouseMoveEvent(QMouseEvent *event)
{
    const auto cell = cellAt(event->position());
    // Acts only when the cell changes. Moving on within a cell neither restarts the delay nor
    // shifts the tip, which appears where the pointer entered; a new cell or a gap hides the old
    // tip and cancels a waiting one.
    if (cell != m_tipCell) {
        m_tipCell = cell;
        QToolTip::hideText();
        m_tipTimer->stop();
        if (cell) {
            m_tipAt = event->position().toPoint();
            m_tipTimer->start();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void HeatmapGrid::leaveEvent(QEvent *event)
{
    // Stops a waiting tip from appearing after the pointer has gone. Forgetting the cell lets a
    // return to the same one start the delay again.
    m_tipTimer->stop();
    m_tipCell.reset();
    QWidget::leaveEvent(event);
}

void HeatmapGrid::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(smallFont());
    const QColor muted = theme.tokens.textFaint;
    for (int row : kHeatmapRowOrder) {
        // The first cell gives the row's top, so the weekday name stays level with its cells.
        const QRectF first = cellRect(row, m_summary.firstHour);
        p.setPen(muted);
        p.drawText(QRectF(0, first.top(), kNameWidth, kCellHeight), Qt::AlignLeft | Qt::AlignVCenter, weekdayName(row));
        p.setPen(Qt::NoPen);
        for (int hour = m_summary.firstHour; hour <= m_summary.lastHour; ++hour) {
            QPainterPath cell;
            cell.addRoundedRect(cellRect(row, hour), 5, 5);
            const qint64 c = m_grid[row][hour];
            // The tint depends on the highest cell of this grid, so the same count can look
            // different in another period.
            p.fillPath(cell, cellColor(theme, heatmapOpacity(c, m_summary.highest)));
        }
    }
    p.setPen(muted);
    const qreal top = rowsHeight() + 2;
    for (int hour : labelledHours()) {
        // Only the horizontal place is used, so any row would do. The 10 extra pixels on each side
        // keep the number centred and give it room when the cells are narrow.
        const QRectF cell = cellRect(0, hour);
        p.drawText(QRectF(cell.left() - 10, top, cell.width() + 20, kHourLabelHeight - 2), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(hour));
    }
}

// ---- Weekday bars ----

WeekdayBars::WeekdayBars(const ReportHeatmap &grid, QWidget *parent) : QWidget(parent), m_summary(HeatmapSummary::of(grid))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(112);
}

void WeekdayBars::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(panel, withAlpha(theme.tokens.subtleFill, 0.6));
    const QColor solid = reportsColor(theme);
    const qreal pad = 12;
    const qreal colW = (width() - 2 * pad) / 7;
    const QFont font = smallFont();
    p.setFont(font);
    const qreal textH = QFontMetricsF(font).height();
    // The column is laid out from the bottom up: padding, weekday name, 4 pixels, bar, 2 pixels,
    // total.
    const qreal labelTop = height() - pad - textH;
    for (int k = 0; k < 7; ++k) {
        // The same order as the grid's rows, here from left to right; the totals are indexed by
        // data row.
        const int row = kHeatmapRowOrder[k];
        const qint64 total = m_summary.totals[row];
        const qreal barH = weekdayBarHeight(total, m_summary.highestTotal);
        const qreal cx = pad + colW * (k + 0.5);
        // Half the column, up to 28: a column of 40 gives a bar of 20, one of 80 gives 28 and not
        // 40.
        const qreal barW = std::min<qreal>(colW * 0.5, 28);
        const QRectF bar(cx - barW / 2, labelTop - 4 - barH, barW, barH);
        QPainterPath path;
        path.addRoundedRect(bar, 4, 4);
        // Weekdays that tie for the highest total are all solid. Without the check for 0, an empty
        // period would show every bar as the top one.
        const bool top = total == m_summary.highestTotal && m_summary.highestTotal > 0;
        p.fillPath(path, top ? solid : withAlpha(solid, 0.35));
        p.setPen(theme.scheme.onSurfaceVariant);
        // Placed from the top of the bar, so the number rises and falls with it.
        p.drawText(QRectF(cx - colW / 2, bar.top() - 2 - textH, colW, textH), Qt::AlignCenter, fmtInt(double(total)));
        p.setPen(theme.tokens.textFaint);
        p.drawText(QRectF(cx - colW / 2, labelTop, colW, textH), Qt::AlignCenter, tr("週") + weekdayName(row));
    }
}

// ---- The whole grid ----

Heatmap::Heatmap(const ReportHeatmap &grid, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Created without a parent; the layout hands it to this widget, which then owns it.
    m_grid = new HeatmapGrid(grid);
    column->addWidget(m_grid);
    column->addWidget(new WeekdayBars(grid));

    auto *closing = new QHBoxLayout;
    // The closing line is made of separate texts to give the cell name its own weight and colour.
    // Without spacing they read as one sentence, and the gaps come from the strings themselves.
    closing->setSpacing(0);
    const HeatmapSummary &s = m_grid->summary();
    // hottest is optional and is read below, so it has to be set; a period without bookings takes
    // the other branch.
    if (s.highest > 0 && s.hottest) {
        const QString lead = tr("最熱門  ");
        const QString name = heatmapCellName(*s.hottest);
        const QString count = heatmapCellCount(*s.hottest);
        closing->addWidget(mutedKitText(lead));
        auto *hot = new KitText(name, textStyle(TextRole::bodySmall).withWeight(600));
        hot->setColorFn([](const AppTheme &theme) { return reportsColor(theme); });
        closing->addWidget(hot);
        closing->addWidget(mutedKitText(count));
        // The whole sentence in one string, matching what the three texts show together.
        m_closing = lead + name + count;
    } else {
        m_closing = tr("這段期間沒有預約");
        closing->addWidget(mutedKitText(m_closing));
    }
    // Takes up the free width and so pushes the colour scale to the right edge.
    closing->addStretch(1);
    closing->addWidget(mutedKitText(tr("少")));
    closing->addSpacing(6);
    for (double level : kHeatmapLegendLevels) {
        closing->addWidget(new Swatch(level));
        closing->addSpacing(3);
    }
    // Together with the 3 after the last swatch this makes 6, the same gap as before the first
    // one.
    closing->addSpacing(3);
    closing->addWidget(mutedKitText(tr("多")));
    column->addLayout(closing);
}

} // namespace tovalia

#include "moc_report_heatmap.cpp"

/*
 * Computes chart geometry and labels from plain numbers, without drawing and without stored state.
 * For the daily chart, the plot rectangle comes first; slots, bars and centres divide its width by
 * the day count, and the pointer lookup inverts that same division, so a hit matches what is
 * painted. For the grid, the summary supplies the highest cell and highest weekday total that the
 * opacity and bar height functions take as divisors.
 */
#include "models/reports/report_charts.h"

#include "core/formatters.h"
#include "core/ui_text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"tovalia::ReportCharts"};

constexpr double kLeft = 34;
constexpr double kTop = 10;
constexpr double kRight = 58;
constexpr double kBottom = 24;

} // namespace

double chartNice(double v)
{
    // The logarithm below needs a finite, positive value. Returning 1 also keeps the result usable
    // as a divisor.
    if (!std::isfinite(v) || v <= 0)
        return 1;
    const double m = std::pow(10.0, std::floor(std::log10(v)));
    // Picks the smallest step that reaches `v`: 37 has power 10 and tries 10, 20, 25, then 50. For
    // 8 even 5 is too small, so the result is 10.
    for (double f : {1.0, 2.0, 2.5, 5.0})
        if (f * m >= v)
            return f * m;
    return 10 * m;
}

DailyChartScale DailyChartScale::of(const QList<ReportDay> &days)
{
    qint64 topCount = 0;
    double topRevenue = 0;
    for (const ReportDay &d : days) {
        topCount = std::max(topCount, d.count);
        // An infinite revenue would win the maximum and make `chartNice` fall back to 1, ruining
        // the scale for the other days.
        if (std::isfinite(d.revenue))
            topRevenue = std::max(topRevenue, d.revenue);
    }
    DailyChartScale s;
    // The floor of 4 makes a quiet period scale to 5 instead of stretching one booking to full
    // height; a top count of 12 gives 20.
    s.bookingMax = chartNice(double(std::clamp<qint64>(topCount, 4, qint64(1) << 30)));
    s.revenueMax = chartNice(topRevenue);
    return s;
}

QRectF dailyChartPlot(const QSizeF &size)
{
    const QRectF plot(QPointF(kLeft, kTop), QPointF(size.width() - kRight, size.height() - kBottom));
    // A canvas no wider than 92 or no higher than 34 leaves no positive area, so the margins would
    // give an inverted or flat rectangle.
    return plot.width() > 0 && plot.height() > 0 ? plot : QRectF();
}

QString bookingAxisLabel(double bookingMax, int i) { return fmtInt(bookingMax * i / 4); }

QString revenueAxisLabel(double revenueMax, int i)
{
    // Grid lines are quarters of the maximum. From 10,000 the unit is 萬 (ten thousand): 12,500 is
    // formatted from 1.25, and 125,000 rounds to 13.
    const double r = revenueMax * i / 4;
    if (r >= 100000)
        return QString::number(static_cast<qint64>(std::round(r / 10000))) + uiText("萬");
    if (r >= 10000)
        return fmtOneDecimal(r / 10000) + uiText("萬");
    return fmtInt(r);
}

std::optional<int> dailyChartIndexAt(double x, const QSizeF &size, int dayCount)
{
    const QRectF plot = dailyChartPlot(size);
    if (dayCount <= 0 || plot.isEmpty() || x < plot.left() || x > plot.right())
        return std::nullopt;
    const double w = plot.width() / dayCount;
    // The right edge counts as inside, so the clamp is needed: with a plot from 34 to 134 and 4
    // days, x = 134 computes index 4 and becomes 3.
    return std::clamp(int(std::floor((x - plot.left()) / w)), 0, dayCount - 1);
}

QRectF dailyChartSlot(const QRectF &plot, int dayCount, int i)
{
    const double w = plot.width() / std::max(1, dayCount);
    return QRectF(plot.left() + w * i, plot.top(), w, plot.height());
}

// `bookingMax` must be above 0, as `DailyChartScale::of` ensures. A slot 25 wide gives a bar of
// 14, inset 5.5 on each side so that it shares the centre of `dailyChartCenterX`.
QRectF dailyChartBar(const QRectF &plot, int dayCount, int i, qint64 count, double bookingMax)
{
    const double w = plot.width() / std::max(1, dayCount);
    const double b = std::clamp(w * 0.56, 1.0, 26.0);
    const double h = plot.height() * double(count) / bookingMax;
    return QRectF(plot.left() + w * i + (w - b) / 2, plot.bottom() - h, b, h);
}

double dailyChartCenterX(const QRectF &plot, int dayCount, int i)
{
    return plot.left() + plot.width() / std::max(1, dayCount) * (i + 0.5);
}

// Dividing by 8.0 avoids integer division: 31 days give 3.875, so every 4th day. The minimum of 1
// keeps the step usable when there are no days.
int dailyLabelStep(int dayCount) { return std::max(1, int(std::ceil(dayCount / 8.0))); }

QString dailyDateLabel(QDate date) { return date.toString(u"M/d"_s); }

QString dailyReadoutText(const ReportDay &day)
{
    // The locale is fixed so that the weekday name is Chinese whatever the system language.
    const QString head = QLocale(QLocale::Chinese, QLocale::Taiwan).toString(day.date, u"M/d（ddd）"_s);
    return head + u'\n' + uiText("預約 ") + QString::number(day.count) + uiText(" 筆 · 營收 ") + fmtMoney(day.revenue);
}

QRectF dailyReadoutBox(double centerX, const QSizeF &textSize, double canvasWidth, double plotTop)
{
    const QSizeF box(textSize.width() + 16, textSize.height() + 12);
    double left = centerX + 10;
    // With centre 180, box width 76 and canvas 250, the right side would end at 266, so the box
    // moves to 94.
    if (left + box.width() > canvasWidth)
        left = centerX - 10 - box.width();
    return QRectF(QPointF(left, plotTop), box);
}

// ---- Weekday-by-hour grid ----

QString weekdayName(int row)
{
    static const char *const names[] = {"日", "一", "二", "三", "四", "五", "六"};
    return uiText(names[std::clamp(row, 0, 6)]);
}

HeatmapSummary HeatmapSummary::of(const ReportHeatmap &grid)
{
    HeatmapSummary s;
    std::optional<int> earliest;
    std::optional<int> latest;
    for (int r = 0; r < 7; ++r) {
        for (int h = 0; h < 24; ++h) {
            const qint64 c = grid[r][h];
            s.totals[r] += c;
            s.highest = std::max(s.highest, c);
            if (c > 0) {
                // `value_or(h)` lets the first non-empty cell seed both bounds.
                earliest = std::min(earliest.value_or(h), h);
                latest = std::max(latest.value_or(h), h);
            }
        }
        s.highestTotal = std::max(s.highestTotal, s.totals[r]);
    }
    // The range only widens beyond 9 to 21: bookings at 7 and 14 show 7 to 21. An empty grid keeps
    // the defaults.
    if (earliest) {
        s.firstHour = std::min(9, *earliest);
        s.lastHour = std::max(21, *latest);
    }
    // Runs after the hours are settled, since it scans only those. The strict comparison keeps the
    // first cell in display order, so Wednesday beats Sunday on a tie.
    for (int r : kHeatmapRowOrder)
        for (int h = s.firstHour; h <= s.lastHour; ++h)
            if (grid[r][h] > 0 && (!s.hottest || grid[r][h] > s.hottest->count))
                s.hottest = HeatmapCell{r, h, grid[r][h]};
    return s;
}

double heatmapOpacity(qint64 count, qint64 highest)
{
    if (count <= 0 || highest <= 0)
        return 0;
    // The 0.16 base keeps the smallest count visible: 3 of 6 gives 0.58, and the highest gives 1.
    return double(count) * 0.84 / double(highest) + 0.16;
}

// Uses the same two constants as `heatmapOpacity`; change them together or the legend stops
// matching the cells.
double heatmapLevelOpacity(double level) { return level > 0 ? level * 0.84 + 0.16 : 0; }

QString heatmapTooltip(int row, int hour, qint64 count)
{
    return uiText("週") + weekdayName(row) + u' ' + QString::number(hour) + u":00–"_s + QString::number(hour + 1)
           + u":00："_s + QString::number(count) + uiText(" 筆");
}

QString heatmapCellName(const HeatmapCell &cell)
{
    return uiText("週") + weekdayName(cell.row) + u' ' + QString::number(cell.hour) + u":00"_s;
}

QString heatmapCellCount(const HeatmapCell &cell) { return u"（"_s + QString::number(cell.count) + uiText(" 筆）"); }

double weekdayBarHeight(qint64 total, qint64 highestTotal)
{
    if (highestTotal <= 0)
        return 6;
    // Heights run from 6 for an empty weekday to 44 for the highest; half the highest total gives
    // 25.
    return 6 + 38 * double(total) / double(highestTotal);
}

} // namespace tovalia

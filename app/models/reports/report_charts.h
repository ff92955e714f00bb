// The geometry and texts of the two report charts: the daily chart (its plot rectangle, axis
// maxima and labels, the day under the pointer, bars, thinned date labels and where the read-out
// box goes) and the weekday-by-hour grid (the hours it shows, its hottest cell, cell intensities,
// tooltips and the weekday totals). The widgets paint what these give.
#pragma once

#include "models/reports/reports_data.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>

namespace tovalia {

// ---- Daily chart ----

// The axis maximum for a highest value: 1, 2, 2.5, 5 or 10 times its power of ten (1 for none).
double chartNice(double v);

struct DailyChartScale {
    double bookingMax = 5; // at least 4 raised to a nice value
    double revenueMax = 1;

    static DailyChartScale of(const QList<ReportDay> &days);
};

// The plot rectangle inside a canvas of `size`: 34 from the left, 10 from the top, 58 from the
// right and 24 from the bottom; empty when there is no room.
QRectF dailyChartPlot(const QSizeF &size);
// The label of grid line `i` (0 … 4) of each axis.
QString bookingAxisLabel(double bookingMax, int i);
QString revenueAxisLabel(double revenueMax, int i);
// The day whose slot holds `x` (the vertical position does not matter), none left or right of the
// plot or without days.
std::optional<int> dailyChartIndexAt(double x, const QSizeF &size, int dayCount);
// The slot of day `i` across the plot's whole height.
QRectF dailyChartSlot(const QRectF &plot, int dayCount, int i);
// The bar of a day's count: 56% of the slot, 1 … 26 pixels wide, from the bottom of the plot.
QRectF dailyChartBar(const QRectF &plot, int dayCount, int i, qint64 count, double bookingMax);
// The centre of a day's slot.
double dailyChartCenterX(const QRectF &plot, int dayCount, int i);
// Markers are drawn for at most this many days.
inline constexpr int kDailyMarkerMaxDays = 45;
// Every how many days a date label is drawn, for about 8 labels.
int dailyLabelStep(int dayCount);
// "M/d".
QString dailyDateLabel(QDate date);
// "M/d（週三）" and, on a second line, "預約 3 筆 · 營收 NT$ 1,200".
QString dailyReadoutText(const ReportDay &day);
// The read-out box of `textSize` for a day centred at `centerX`: 10 right of it, or left of it
// when it would pass the canvas's right edge; its top at the plot's.
QRectF dailyReadoutBox(double centerX, const QSizeF &textSize, double canvasWidth, double plotTop);

// ---- Weekday-by-hour grid ----

// Rows and weekday bars run Monday … Saturday, then Sunday.
inline constexpr std::array<int, 7> kHeatmapRowOrder = {1, 2, 3, 4, 5, 6, 0};
// "日", "一" … "六", Sunday first.
QString weekdayName(int row);

struct HeatmapCell {
    int row = 0; // 0 = Sunday
    int hour = 0;
    qint64 count = 0;
};

struct HeatmapSummary {
    int firstHour = 9; // the shown hours, at least 9 … 21
    int lastHour = 21;
    qint64 highest = 0;
    std::optional<HeatmapCell> hottest; // the first highest cell in display order
    std::array<qint64, 7> totals{};     // per weekday, over all 24 hours
    qint64 highestTotal = 0;

    static HeatmapSummary of(const ReportHeatmap &grid);
};

// The opacity of a cell's colour (0 for an empty cell, which takes the soft fill instead).
double heatmapOpacity(qint64 count, qint64 highest);
// The opacity of a legend level (0 … 1); 0 for level 0.
double heatmapLevelOpacity(double level);
// The intensity legend's levels.
inline constexpr std::array<double, 5> kHeatmapLegendLevels = {0, 0.3, 0.55, 0.8, 1};
// "週三 14:00–15:00：3 筆".
QString heatmapTooltip(int row, int hour, qint64 count);
// "週日 7:00".
QString heatmapCellName(const HeatmapCell &cell);
// "（3 筆）".
QString heatmapCellCount(const HeatmapCell &cell);
// The weekday bar's height for a weekday total.
double weekdayBarHeight(qint64 total, qint64 highestTotal);

} // namespace tovalia

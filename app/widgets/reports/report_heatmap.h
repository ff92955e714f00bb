// The weekday-by-hour grid of the reports page ("熱門時段"): a row of cells per weekday (Monday
// first, Sunday last) over the shown hours, coloured by how many bookings started in that hour,
// the hour numbers under them, the weekday totals as bars, and a closing line naming the hottest
// hour beside the intensity legend. Cells tell their figures in a tooltip after 200 ms.
#pragma once

#include "models/reports/report_charts.h"

#include <QWidget>
#include <optional>

class QTimer;

namespace tovalia {

// The rows of cells with the weekday names and the hour numbers, painted in one widget.
class HeatmapGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTooltipDelayMs = 200;
    static constexpr int kCellHeight = 22;
    static constexpr int kRowGap = 4;
    static constexpr int kNameWidth = 24;

    explicit HeatmapGrid(const ReportHeatmap &grid, QWidget *parent = nullptr);

    const HeatmapSummary &summary() const { return m_summary; }
    // The cell of a weekday (0 = Sunday) and hour, in this widget's coordinates.
    QRectF cellRect(int row, int hour) const;
    // The weekday and hour under `pos`, none off the cells.
    std::optional<std::pair<int, int>> cellAt(QPointF pos) const;
    // The hours with a label under the cells.
    QList<int> labelledHours() const;
    QString tooltipAt(QPointF pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowsHeight() const;

    ReportHeatmap m_grid;
    HeatmapSummary m_summary;
    QTimer *m_tipTimer = nullptr;
    QPoint m_tipAt;
    std::optional<std::pair<int, int>> m_tipCell;
};

// The weekday totals as bottom-aligned bars on a soft panel.
class WeekdayBars : public QWidget {
    Q_OBJECT
public:
    explicit WeekdayBars(const ReportHeatmap &grid, QWidget *parent = nullptr);

    const HeatmapSummary &summary() const { return m_summary; }
    QSize sizeHint() const override { return {320, 112}; }
    QSize minimumSizeHint() const override { return {200, 112}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HeatmapSummary m_summary;
};

class Heatmap : public QWidget {
    Q_OBJECT
public:
    explicit Heatmap(const ReportHeatmap &grid, QWidget *parent = nullptr);

    HeatmapGrid *grid() const { return m_grid; }
    // The closing line's text ("最熱門  週日 7:00（3 筆）" or "這段期間沒有預約").
    QString closingText() const { return m_closing; }

private:
    HeatmapGrid *m_grid = nullptr;
    QString m_closing;
};

} // namespace tovalia

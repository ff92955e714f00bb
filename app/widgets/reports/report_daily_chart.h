// The daily chart of the reports page: a bar per day for the bookings, a line over the days for
// the revenue, a value axis on each side, thinned date labels and, for the day under the pointer,
// a band and a read-out box. It paints from the theme of the moment and repaints only when its days
// or the day under the pointer change. Beside it, the legend of its two series.
#pragma once

#include "models/reports/reports_data.h"

#include <QWidget>
#include <optional>

namespace tovalia {

struct AppTheme;

class DailyChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 260;

    explicit DailyChart(QList<ReportDay> days = {}, QWidget *parent = nullptr);

    void setDays(QList<ReportDay> days);
    const QList<ReportDay> &days() const { return m_days; }
    std::optional<int> hovered() const { return m_hover; }
    // What the pointer at `x` does: the day under it becomes the hovered one (none off the plot).
    void hoverAt(double x);
    void clearHover();
    // How often the chart has painted (for the test of what repaints it).
    int paintCount() const { return m_paints; }
    // Where the read-out box of the hovered day goes, empty when none is hovered.
    QRectF readoutBox() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHover(std::optional<int> hover);
    QSizeF readoutTextSize(const QString &text) const;

    QList<ReportDay> m_days;
    std::optional<int> m_hover;
    int m_paints = 0;
};

// "預約數" beside a square of the bar colour, "營收" beside a stroke of the line colour.
class ChartLegend : public QWidget {
    Q_OBJECT
public:
    explicit ChartLegend(QWidget *parent = nullptr);
};

// The colours of the daily chart in a theme.
struct ChartColors {
    QColor bar;
    QColor line;
    QColor grid;
    QColor axis;
    QColor tipBg;
    QColor tipFg;
    QColor band;
    QColor dotFill;

    static ChartColors of(const AppTheme &theme);
};

} // namespace tovalia

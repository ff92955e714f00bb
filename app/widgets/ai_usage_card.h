// Today's AI usage in three cards: the Neurons card, the outside-provider card and the history
// card with its fourteen-day bar chart (a bar per UTC day, the daily limit as a dashed line,
// today's bar emphasised, a tooltip per day).
#pragma once

#include "models/ai_models.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tovalia {

// The month and day of a "yyyy-MM-dd" date without leading zeros ("3/7"); other text unchanged.
QString aiUsageDayLabel(const QString &date);
// A day's tooltip: the date, "（UTC）", then its Neurons and replies.
QString aiUsageDayTooltip(const UsageDay &day);

// Where the chart puts everything in a space of `size`.
struct AiUsageChartLayout {
    static constexpr qreal kLabelRow = 18;
    static constexpr qreal kLimitTextRise = 16;

    qreal plotHeight = 0;
    qreal top = 1; // the value at the top edge
    std::optional<qreal> limitY; // the limit line's distance from the top
    int labelStep = 1;
    qreal columnWidth = 0;
    struct Column {
        QRectF bar; // empty when the day has no Neurons
        QString label; // "" when the column carries none
    };
    QList<Column> columns;

    static AiUsageChartLayout compute(const QList<UsageDay> &days, double limit, const QSizeF &size);
    // The bar's opacity of the AI colour: today's is full, a hovered day's 0.7, others 0.32.
    static qreal barAlpha(int index, int count, std::optional<int> hovered);
};

// The limit line: dashes 4 long with gaps of 3 across the width, 1 high.
class AiDashedLine : public QWidget {
    Q_OBJECT
public:
    explicit AiDashedLine(const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    // Repaints only when the colour changes.
    void setColor(const QColor &color);
    // The dashes' spans (start, end) along a line `width` long.
    static QList<std::pair<qreal, qreal>> dashes(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

class AiUsageBarChart : public QWidget {
    Q_OBJECT
public:
    // `days` oldest first, today last; `limit` 0 or less draws no limit line.
    AiUsageBarChart(QList<UsageDay> days, double limit, QWidget *parent = nullptr);

    void setData(QList<UsageDay> days, double limit);
    const QList<UsageDay> &days() const { return m_days; }
    std::optional<int> hovered() const { return m_hovered; }
    AiUsageChartLayout chartLayout() const;
    AiDashedLine *limitLine() const { return m_limitLine; }
    // The pointer's arrival in and departure from a day's column.
    void enterColumn(int index);
    void leaveColumn(int index);
    int columnAt(const QPointF &pos) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeLimitLine();

    QList<UsageDay> m_days;
    double m_limit;
    std::optional<int> m_hovered;
    AiDashedLine *m_limitLine;
};

// Today's Neurons against the daily limit, the alert threshold, the remainder and the reset.
class AiUsageCard : public QWidget {
    Q_OBJECT
public:
    // `nowSecs` is the current time (epoch seconds) the reset texts count from.
    AiUsageCard(const AiUsage &usage, int alertPercent, std::function<void()> onRefresh, bool refreshing,
                const QString &title, qint64 nowSecs, QWidget *parent = nullptr);
    QString title() const { return m_title; }

    // The next reset in Taipei time, "M/d HH:mm" with the time left ("（約 2 小時 5 分後）").
    static QString resetText(std::optional<qint64> resetAt, qint64 nowSecs);
    // The same for the card's row: "約 59 分後（HH:mm）", "約 2 小時後（HH:mm）".
    static QString resetShort(std::optional<qint64> resetAt, qint64 nowSecs);

private:
    QString m_title;
};

// The fourteen days' figures and chart.
class AiUsageHistoryCard : public QWidget {
    Q_OBJECT
public:
    AiUsageHistoryCard(const AiUsage &usage, qreal chartHeight, QWidget *parent = nullptr);
    AiUsageBarChart *chart() const { return m_chart; }

private:
    AiUsageBarChart *m_chart;
};

// Today's use of an outside provider.
class AiExternalUsageCard : public QWidget {
    Q_OBJECT
public:
    explicit AiExternalUsageCard(const AiExternalUsage &usage, QWidget *parent = nullptr);
    // "US$ 0", 4 decimals under 0.01, 3 under 1, else "#,##0.00".
    static QString fmtUsd(double value);
};

} // namespace tovalia

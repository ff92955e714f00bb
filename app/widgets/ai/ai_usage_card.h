// Today's AI usage in three cards: the Neurons card, the outside-provider card and the history
// card with its fourteen-day bar chart (a bar per UTC day, the daily limit as a dashed line,
// today's bar emphasised, a tooltip per day).
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/common/shared_quota.h"

#include <QColor>
#include <QDate>
#include <QPointer>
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

// The DashedLine of the chart's limit.
using DashedLine = AiDashedLine;

// A meter bar of the percentage with the alert threshold marked on it, 16 px high.
class ThresholdBar : public QWidget {
    Q_OBJECT
public:
    ThresholdBar(double percent, int threshold, const QColor &color, QWidget *parent = nullptr);
    // Where the marker's 16 px box starts on a bar `width` wide.
    static qreal markerLeft(int threshold, qreal width);
    QRectF markerRect() const;
    QSize sizeHint() const override { return {200, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    double m_percent;
    int m_threshold;
    QColor m_color;
};

// What the Neurons card shows, from the record, the alert threshold and the shared quota.
struct AiUsageFigures {
    enum class State { normal, warning, exhausted };
    double percent = 0; // not clamped
    State state = State::normal;
    double used = 0;
    double remaining = 0;
    bool shared = false;

    static AiUsageFigures of(const AiUsage &usage, int alertPercent, const std::optional<SharedQuota> &shared);
    // One decimal below 10, none from 10 on, then "%".
    static QString percentText(double percent);
};

// Today's Neurons against the daily limit, the alert threshold, the remainder and the reset;
// with a shared-quota controller, the figures of every workspace on the Cloudflare account.
class AiUsageCard : public QWidget {
    Q_OBJECT
public:
    // `nowSecs` is the current time (epoch seconds) the reset texts count from.
    AiUsageCard(const AiUsage &usage, int alertPercent, std::function<void()> onRefresh, bool refreshing,
                const QString &title, qint64 nowSecs, SharedQuotaController *shared = nullptr,
                QWidget *parent = nullptr);
    QString title() const { return m_title; }
    const AiUsageFigures &figures() const { return m_figures; }
    // The colour of the card's state: error, warning or the AI colour.
    QColor stateColor() const;

    // The next reset in Taipei time, "M/d HH:mm" with the time left ("（約 2 小時 5 分後）").
    static QString resetText(std::optional<qint64> resetAt, qint64 nowSecs);
    // The same for the card's row: "約 59 分後（HH:mm）", "約 2 小時後（HH:mm）".
    static QString resetShort(std::optional<qint64> resetAt, qint64 nowSecs);

private:
    void rebuild();

    AiUsage m_usage;
    int m_alert;
    std::function<void()> m_onRefresh;
    bool m_refreshing;
    QString m_title;
    qint64 m_now;
    QPointer<SharedQuotaController> m_shared;
    AiUsageFigures m_figures;
    QWidget *m_body = nullptr;
};

// The fourteen days' figures and chart, up to the record's date (else `todayUtc`).
class AiUsageHistoryCard : public QWidget {
    Q_OBJECT
public:
    AiUsageHistoryCard(const AiUsage &usage, qreal chartHeight, const QDate &todayUtc, QWidget *parent = nullptr);
    AiUsageBarChart *chart() const { return m_chart; }
    // The sum, the average over the days with use, and the calls.
    struct Figures {
        double sum = 0;
        double average = 0;
        qint64 calls = 0;
        static Figures of(const QList<UsageDay> &days);
    };

private:
    AiUsageBarChart *m_chart;
};

// Today's use of an outside provider: tokens, the daily limit, the cost and the replies.
class AiExternalUsageCard : public QWidget {
    Q_OBJECT
public:
    explicit AiExternalUsageCard(const AiExternalUsage &usage, QWidget *parent = nullptr);
    // "US$ 0", 4 decimals under 0.01, 3 under 1, else "#,##0.00".
    static QString fmtUsd(double value);
    // The provider as the header's subtitle names it.
    static QString providerLabel(const AiExternalUsage &usage);
    static bool isOver(const AiExternalUsage &usage);
    int tileColumns() const { return m_columns; }
    // Four tiles a row from 720 px of width, else two.
    static int columnsFor(int width) { return width >= 720 ? 4 : 2; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTiles(int width);

    QWidget *m_tileArea = nullptr;
    QList<QWidget *> m_tiles;
    int m_columns = 0;
};

} // namespace tovalia

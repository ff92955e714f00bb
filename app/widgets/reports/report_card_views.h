// The cards of the reports page below the charts: booking statuses and sources, the two rankings,
// new and returning customers, the top customers, the AI and the inbox; and the small views they
// share (a metric line, a stacked bar, a rank badge, a dot with a label). Every colour is taken
// from the theme in force, so the cards follow a change of theme.
#pragma once

#include "models/reports/report_cards.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tovalia {

struct AppTheme;

using ThemeColor = std::function<QColor(const AppTheme &)>;

// Runs `apply` with the theme now and again whenever the theme changes (while `view` lives), for
// kit views that take fixed colours.
void followTheme(QWidget *view, std::function<void(const AppTheme &)> apply);

// A label and its value on one line, with an optional dot before and an optional meter below.
class MetricRow : public QWidget {
    Q_OBJECT
public:
    MetricRow(const QString &label, const QString &value, std::optional<double> percent = std::nullopt,
              ThemeColor bar = {}, ThemeColor dot = {}, QWidget *parent = nullptr);
};

// Segments side by side, each as wide as its share, 2 pixels apart, with fully rounded ends;
// segments below 1 are left out and without any the bar is the soft fill.
class StackBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        qint64 count = 0;
        ThemeColor color;
    };
    StackBar(QList<Segment> segments, int height, QWidget *parent = nullptr);

    // The drawn segments' rectangles, in order.
    QList<QRectF> segmentRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Segment> m_segments;
};

// A 26-pixel rounded square with the rank: the first solid, the others tinted.
class RankBadge : public QWidget {
    Q_OBJECT
public:
    explicit RankBadge(int rank, QWidget *parent = nullptr);
    int rank() const { return m_rank; }
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank;
};

// An 8-pixel dot in a colour and a small text.
class ReportDot : public QWidget {
    Q_OBJECT
public:
    ReportDot(ThemeColor color, const QString &text, QWidget *parent = nullptr);
};

// "預約狀況": the statuses with their shares and the booking sources.
QWidget *statusCard(const Report &report);
// A ranking of up to 8 lines with its totals ("服務項目", "人員與資源").
QWidget *rankCard(const QString &title, const QIcon &icon, const QList<RankItem> &items, const QString &unit);
// "新客與回客": the returning share as a ring and both counts.
QWidget *customersCard(const Report &report);
// "消費排行": the top customers by what they spent.
QWidget *topCustomersCard(const Report &report);
// "AI 客服": questions, the answer rate and what became of the questions.
QWidget *aiCard(const Report &report);
// "收件匣": conversations, replies and the reply split.
QWidget *inboxCard(const Report &report);

} // namespace tovalia

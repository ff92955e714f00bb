/*
 * Shows AI usage in three cards: today's quota with a ring and a threshold bar, the daily history
 * with totals and a bar chart, and the token and cost tiles of external models. Plain functions
 * first turn the usage data into figures, labels and geometry, and the widgets then lay these out
 * or paint them. The quota card throws its body away and rebuilds it when the shared quota
 * changes; the other two build their contents once, in the constructor. Chart days are UTC dates,
 * while reset times are given in Taiwan time.
 */
#include "widgets/ai/ai_usage_card.h"
#include "widgets/common/spinner.h"

#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/meters.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Serves the code here that has no tr of its own, such as the chart helpers; the strings are
// looked up in the AiUsageCard context.
QString tr(const char *text) { return QCoreApplication::translate("AiUsageCard", text); }

QLocale zhTw() { return QLocale(QLocale::Chinese, QLocale::Taiwan); }

// Rounds first and then prints as an integer, because the locale's double overload would switch to
// a short general format for large values. 1234.6 becomes "1,235".
QString grouped(double value) { return zhTw().toString(static_cast<qlonglong>(std::round(value))); }

// A percentage with one decimal below 10, none from 10 on.
QString fmtPercent(double value)
{
    // A non-finite value is shown as zero, "0.0%". The branch below is chosen before rounding:
    // 4.25 gives "4.3%" and 12.5 gives "13%".
    const double v = std::isfinite(value) ? value : 0;
    // Halves away from zero, on the decimal the figure shows.
    if (std::fabs(v) < 10)
        return QString::number(std::round(v * 10) / 10, 'f', 1) + u'%';
    return QString::number(std::round(v), 'f', 0) + u'%';
}

// A weight of 0 keeps the weight of the role's own style. A muted label takes its colour through a
// function of the theme rather than a fixed colour.
KitText *text(const QString &value, TextRole role, bool muted = false, int weight = 0)
{
    TextStyle style = textStyle(role);
    if (weight)
        style = style.withWeight(weight);
    auto *label = new KitText(value, style);
    // Model names and other outside values can land in these labels, so markup in them must show
    // as typed and not be interpreted.
    label->setTextFormat(Qt::PlainText);
    if (muted)
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// The new layout is installed on the owner and belongs to it, so the owner must not have a layout
// yet. The zero margins leave padding to the card around it.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// ---- Chart helpers

QString aiUsageDayLabel(const QString &date)
{
    // Turns a year-month-day string into month/day without leading zeros: parts "03" and "07" give
    // "3/7". Text that doesn't split into three parts is returned unchanged.
    const QStringList parts = date.split(u'-');
    if (parts.size() != 3)
        return date;
    // A part that is not a number is kept as it is, so an odd date still gives a readable label.
    const auto number = [](const QString &part) {
        bool ok = false;
        const int n = part.toInt(&ok);
        return ok ? QString::number(n) : part;
    };
    return number(parts[1]) + u'/' + number(parts[2]);
}

QString aiUsageDayTooltip(const UsageDay &day)
{
    return day.date + tr("（UTC）") + u'\n' + fmtNeurons(day.neurons) + tr(" Neurons · ") +
           grouped(static_cast<double>(day.calls)) + tr(" 次");
}

// Pure geometry for a given size, shared by the painting and the limit line. Bars are measured
// down from the top of the plot, with its base at plotHeight and the label row below it.
AiUsageChartLayout AiUsageChartLayout::compute(const QList<UsageDay> &days, double limit, const QSizeF &size)
{
    AiUsageChartLayout l;
    double largest = 0;
    for (const UsageDay &d : days)
        if (std::isfinite(d.neurons))
            largest = std::max(largest, d.neurons);
    // The scale covers the largest day and the limit, with 8% of headroom so that neither touches
    // the top. The floor of 1 keeps the divisions below defined when there is no usage and no
    // limit.
    l.top = std::max({largest, std::isfinite(limit) ? limit : 0.0, 1.0}) * 1.08;
    l.plotHeight = std::max<qreal>(0, size.height() - kLabelRow);
    const qreal p = l.plotHeight;
    // A limit that is zero, negative or not finite leaves limitY unset, and no line or caption is
    // drawn. With a limit of 10000 as the largest value, top is 10800, so a plot 108 high puts the
    // line at y = 8.
    if (limit > 0 && std::isfinite(limit))
        l.limitY = p - p * (limit / l.top);
    l.labelStep = size.width() < 360 ? 3 : size.width() < 520 ? 2 : 1;
    const int n = static_cast<int>(days.size());
    // The limit line is already set here, but there are no columns to divide the width by, so an
    // empty list ends with no columns.
    if (n == 0)
        return l;
    l.columnWidth = size.width() / n;
    // Labels are counted back from the last day, so that today keeps its label at each step. With
    // 14 days and a step of 3 the remainder is 1, which labels indexes 1, 4, 7, 10 and 13.
    const int lastMod = (n - 1) % l.labelStep;
    for (int i = 0; i < n; ++i) {
        Column c;
        const qreal x = i * l.columnWidth;
        const qreal inner = std::max<qreal>(0, l.columnWidth - 2);
        const double v = days[i].neurons;
        if (v > 0 && std::isfinite(v)) {
            // A day with little usage still gets a bar 2 pixels high, so it can be told from a day
            // with none, whose bar stays empty.
            const qreal h = std::max<qreal>(2, p * v / l.top);
            const qreal w = inner * 0.7;
            // The bar takes 70% of the column less 2 pixels and is centred in it. A column 20 wide
            // gives a bar 12.6 wide, starting 3.7 from the column's left edge.
            c.bar = QRectF(x + (l.columnWidth - w) / 2, p - h, w, h);
        }
        if (i % l.labelStep == lastMod)
            c.label = i == n - 1 ? tr("今天") : aiUsageDayLabel(days[i].date);
        // One column is added for each day, even when it has neither bar nor label, because
        // painting indexes columns and days together.
        l.columns << c;
    }
    return l;
}

qreal AiUsageChartLayout::barAlpha(int index, int count, std::optional<int> hovered)
{
    // The last column is today and stays at full strength, hovered or not. The others are faint
    // and get stronger under the pointer.
    if (index == count - 1)
        return 1.0;
    return hovered == index ? 0.7 : 0.32;
}

// ---- AiDashedLine

AiDashedLine::AiDashedLine(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedHeight(1);
    // The line lies over the chart as a child widget; without this it would take the mouse moves
    // along its row, and the hovered column would be lost there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiDashedLine::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// Dashes are 4 long with gaps of 3, and the last one is cut at the width. A width of 10 gives 0 to
// 4 and 7 to 10.
QList<std::pair<qreal, qreal>> AiDashedLine::dashes(qreal width)
{
    QList<std::pair<qreal, qreal>> spans;
    for (qreal x = 0; x < width; x += 7)
        spans.append({x, std::min(x + 4, width)});
    return spans;
}

void AiDashedLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(m_color, 1));
    // The half-pixel offset puts the 1-pixel pen on the middle of the only pixel row this widget
    // has.
    for (const auto &[from, to] : dashes(width()))
        p.drawLine(QPointF(from, 0.5), QPointF(to, 0.5));
}

// ---- AiUsageBarChart

AiUsageBarChart::AiUsageBarChart(QList<UsageDay> days, double limit, QWidget *parent)
    : QWidget(parent), m_days(std::move(days)), m_limit(limit), m_limitLine(new AiDashedLine(QColor(), this))
{
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not work.
    setMouseTracking(true);
    setMinimumHeight(40);
    placeLimitLine();
}

void AiUsageBarChart::setData(QList<UsageDay> days, double limit)
{
    m_days = std::move(days);
    m_limit = limit;
    // The hovered column is kept if it still exists in the new data. An index past the end is
    // dropped, since it would no longer name a day.
    if (m_hovered && *m_hovered >= m_days.size())
        m_hovered.reset();
    placeLimitLine();
    update();
}

AiUsageChartLayout AiUsageBarChart::chartLayout() const { return AiUsageChartLayout::compute(m_days, m_limit, size()); }

// Moves the limit line to match the current data and size. It has to run after a change to either,
// which is why the constructor, setData and resizeEvent all call it.
void AiUsageBarChart::placeLimitLine()
{
    const AiUsageChartLayout l = chartLayout();
    m_limitLine->setColor(withAlpha(currentScheme().error, 0.55));
    // The layout gives a limit position even for an empty list, so the days are tested too;
    // otherwise the line would cross the "no data" text.
    m_limitLine->setVisible(l.limitY.has_value() && !m_days.isEmpty());
    if (l.limitY)
        m_limitLine->setGeometry(0, static_cast<int>(std::floor(*l.limitY)), width(), 1);
}

void AiUsageBarChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLimitLine();
}

void AiUsageBarChart::enterColumn(int index)
{
    if (m_hovered == index)
        return;
    m_hovered = index;
    update();
}

// Clears the hover only if the given column is still the hovered one, so a late leave cannot undo
// a newer enter.
void AiUsageBarChart::leaveColumn(int index)
{
    if (m_hovered != index)
        return;
    m_hovered.reset();
    update();
}

// Returns the day's index under a point, or -1 outside the chart or without days. In a chart 280
// wide with 14 days a column is 20 wide, so x = 45 gives index 2. The clamp guards against
// rounding at the right edge.
int AiUsageBarChart::columnAt(const QPointF &pos) const
{
    if (m_days.isEmpty() || width() <= 0 || pos.x() < 0 || pos.x() >= width() || pos.y() < 0 || pos.y() >= height())
        return -1;
    return std::clamp(static_cast<int>(pos.x() / (qreal(width()) / m_days.size())), 0,
                      static_cast<int>(m_days.size()) - 1);
}

void AiUsageBarChart::mouseMoveEvent(QMouseEvent *event)
{
    const int at = columnAt(event->position());
    // -1 stands for no column on both sides of this comparison, so nothing happens while the
    // pointer stays within one column, and the tooltip is not reopened at each pixel.
    if (at != m_hovered.value_or(-1)) {
        if (at >= 0)
            enterColumn(at);
        else if (m_hovered)
            leaveColumn(*m_hovered);
        if (at >= 0) // the tooltip opens without delay
            QToolTip::showText(event->globalPosition().toPoint(), plainToolTip(aiUsageDayTooltip(m_days[at])), this);
    }
    QWidget::mouseMoveEvent(event);
}

void AiUsageBarChart::leaveEvent(QEvent *event)
{
    if (m_hovered)
        leaveColumn(*m_hovered);
    QWidget::leaveEvent(event);
}

bool AiUsageBarChart::event(QEvent *event)
{
    // Handled here because the text depends on the column under the pointer, not on one tooltip
    // for the whole widget. Returning true keeps the base class from answering the request as
    // well.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int at = columnAt(help->pos());
        if (at >= 0)
            QToolTip::showText(help->globalPos(), plainToolTip(aiUsageDayTooltip(m_days[at])), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void AiUsageBarChart::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    const AppTokens &tokens = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The empty chart returns before the base line, the limit and the columns are drawn.
    if (m_days.isEmpty()) {
        p.setFont(appFont(textStyle(TextRole::bodySmall)));
        p.setPen(s.onSurfaceVariant);
        p.drawText(rect(), Qt::AlignCenter, tr("尚無資料"));
        return;
    }
    const AiUsageChartLayout l = chartLayout();
    const qreal w = width();
    p.fillRect(QRectF(0, l.plotHeight, w, 1), tokens.border);
    if (l.limitY) {
        const QFont font = appFont(textStyle(TextRole::labelSmall));
        p.setFont(font);
        p.setPen(withAlpha(s.error, 0.8));
        const QString label = tr("上限 ") + fmtInt(m_limit);
        const QFontMetricsF fm(font);
        // Kept inside the chart when the line runs close to its top.
        const qreal top = std::max<qreal>(0, *l.limitY - AiUsageChartLayout::kLimitTextRise);
        p.drawText(QRectF(0, top, w, fm.height()), Qt::AlignRight | Qt::AlignTop, label);
    }
    const QColor ai = tokens.groupColor(u"ai"_s).solid;
    const int n = static_cast<int>(m_days.size());
    const QFont labelFont = appFont(textStyle(TextRole::labelSmall));
    for (int i = 0; i < n; ++i) {
        const AiUsageChartLayout::Column &c = l.columns[i];
        if (!c.bar.isEmpty()) {
            // The corner radius is at most half the shorter side, so that the two top corners
            // cannot overlap. A bar of the minimum height of 2 gets a radius of 1.
            const qreal r = std::min<qreal>(5, std::min(c.bar.width(), c.bar.height()) / 2);
            QPainterPath path;
            // The outline runs up the left side, over the two rounded top corners and down the
            // right side. The bottom corners stay square so the bar stands flat on the base line.
            path.moveTo(c.bar.bottomLeft());
            path.lineTo(c.bar.left(), c.bar.top() + r);
            path.quadTo(c.bar.topLeft(), QPointF(c.bar.left() + r, c.bar.top()));
            path.lineTo(c.bar.right() - r, c.bar.top());
            path.quadTo(c.bar.topRight(), QPointF(c.bar.right(), c.bar.top() + r));
            path.lineTo(c.bar.bottomRight());
            path.closeSubpath();
            p.fillPath(path, withAlpha(ai, AiUsageChartLayout::barAlpha(i, n, m_hovered)));
        }
        if (!c.label.isEmpty()) {
            QFont f = labelFont;
            if (i == n - 1)
                f.setWeight(QFont::Bold);
            const qreal room = std::max<qreal>(1, l.columnWidth - 2);
            const qreal need = QFontMetricsF(f).horizontalAdvance(c.label);
            // A label too wide for its column is scaled down in proportion: with 18 pixels of
            // room, 24 needed and a 10 point font, it is drawn at 7.5 points. A font sized in
            // pixels reports a negative point size and is left alone.
            if (need > room && f.pointSizeF() > 0)
                f.setPointSizeF(std::max(1.0, f.pointSizeF() * room / need));
            p.setFont(f);
            p.setPen(i == n - 1 ? s.onSurface : s.onSurfaceVariant);
            p.drawText(QRectF(i * l.columnWidth + 1, l.plotHeight, room, AiUsageChartLayout::kLabelRow),
                       Qt::AlignHCenter | Qt::AlignBottom, c.label);
        }
    }
}

// ---- AiUsageCard

namespace {

// Shifts the time by eight hours and formats it as UTC, so the result does not depend on the
// computer's time zone or its zone data. Midnight UTC reads 08:00.
QString taipei(qint64 secs, const QString &pattern)
{
    return QDateTime::fromSecsSinceEpoch(secs + 8 * 3600, Qt::UTC).toString(pattern);
}

} // namespace

// Long form for the tooltip: the date and time of the reset, then the time left. With 5400 seconds
// to go, h is 1 and m is 90 % 60 = 30. Without a reset time the fixed daily hour is named, and for
// one already past the countdown is left out.
QString AiUsageCard::resetText(std::optional<qint64> resetAt, qint64 nowSecs)
{
    if (!resetAt)
        return tr("每天台灣時間 08:00");
    const QString t = taipei(*resetAt, u"M/d HH:mm"_s);
    const qint64 d = *resetAt - nowSecs;
    if (d < 0)
        return t;
    const qint64 h = d / 3600;
    const qint64 m = (d / 60) % 60;
    return t + tr("（約 ") + (h >= 1 ? QString::number(h) + tr(" 小時 ") : QString()) + QString::number(m) + tr(" 分後）");
}

// Short form for the row: only the time, and only the larger unit, cut down and not rounded. 5400
// seconds left reads as about 1 hour, 1800 as about 30 minutes.
QString AiUsageCard::resetShort(std::optional<qint64> resetAt, qint64 nowSecs)
{
    if (!resetAt)
        return tr("台灣時間 08:00");
    const QString t = taipei(*resetAt, u"HH:mm"_s);
    const qint64 d = *resetAt - nowSecs;
    if (d < 0)
        return t;
    const qint64 h = d / 3600;
    const qint64 m = (d / 60) % 60;
    return tr("約 ") + (h < 1 ? QString::number(m) + tr(" 分") : QString::number(h) + tr(" 小時")) + tr("後（") + t +
           tr("）");
}

// ---- ThresholdBar

ThresholdBar::ThresholdBar(double percent, int threshold, const QColor &color, QWidget *parent)
    : QWidget(parent), m_percent(percent), m_threshold(threshold), m_color(color)
{
    setFixedHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

// Left edge of the 16-pixel box whose middle carries the marker. At width 200 a threshold of 80
// gives 160 - 8 = 152, while 100 is held at 184 so the box stays inside. For a bar narrower than
// 16 the upper bound becomes 0, which keeps the clamp's range valid.
qreal ThresholdBar::markerLeft(int threshold, qreal width)
{
    const qreal t = std::clamp(threshold, 0, 100);
    return std::clamp(width * t / 100.0 - 8, 0.0, std::max(0.0, width - 16));
}

QRectF ThresholdBar::markerRect() const { return QRectF(markerLeft(m_threshold, width()), 0, 16, 16); }

void ThresholdBar::paintEvent(QPaintEvent *)
{
    const AppTheme &th = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 4, width(), 8);
    p.setPen(Qt::NoPen);
    p.setBrush(th.tokens.subtleFill);
    p.drawRoundedRect(track, 4, 4);
    // The filled part stops at the full track when usage goes over 100%, and a non-finite percent
    // draws none.
    const qreal fill = track.width() * std::clamp(std::isfinite(m_percent) ? m_percent : 0.0, 0.0, 100.0) / 100.0;
    if (fill > 0) {
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(0, 4, fill, 8), 4, 4);
    }
    // Drawn last so that the marker stays visible over the filled part.
    const QRectF m = markerRect();
    p.setBrush(withAlpha(th.scheme.onSurface, th.isDark() ? 0.7 : 0.55));
    p.drawRoundedRect(QRectF(m.center().x() - 1, 0, 2, 16), 1, 1);
}

bool ThresholdBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The tooltip answers over the whole 16-pixel box, because the 2-pixel line alone would be
        // hard to hit. Elsewhere on the bar an open tooltip is closed.
        if (markerRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), tr("告警門檻 ") + QString::number(m_threshold) + u'%', this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- AiUsageCard

AiUsageFigures AiUsageFigures::of(const AiUsage &usage, int alertPercent, const std::optional<SharedQuota> &shared)
{
    // Percent, used and remaining all come from the same source: the shared quota if there is one,
    // otherwise this shop's own usage. Mixing the two would give a ring that does not match the
    // numbers beside it.
    AiUsageFigures f;
    f.shared = shared.has_value();
    f.percent = shared ? shared->percent() : usage.percent;
    if (!std::isfinite(f.percent))
        f.percent = 0;
    // The degraded flag means exhausted whatever the percent says, so it is tested before the
    // warning. With an alert at 80, a percent of exactly 80 is already a warning.
    if (f.percent >= 100 || usage.degraded)
        f.state = State::exhausted;
    else if (f.percent >= alertPercent)
        f.state = State::warning;
    f.used = shared ? shared->total() : usage.usedNeurons;
    f.remaining = shared ? shared->remaining() : usage.remaining();
    return f;
}

QString AiUsageFigures::percentText(double percent) { return fmtPercent(percent); }

AiUsageCard::AiUsageCard(const AiUsage &usage, int alertPercent, std::function<void()> onRefresh, bool refreshing,
                         const QString &title, qint64 nowSecs, SharedQuotaController *shared, QWidget *parent)
    : QWidget(parent), m_usage(usage), m_alert(alertPercent), m_onRefresh(std::move(onRefresh)),
      m_refreshing(refreshing), m_title(title), m_now(nowSecs), m_shared(shared)
{
    // The layout must exist before rebuild runs, since rebuild adds the card to it.
    auto *outer = column(this, 0);
    outer->setContentsMargins(0, 0, 0, 0);
    if (shared)
        connect(shared, &SharedQuotaController::changed, this, &AiUsageCard::rebuild);
    rebuild();
}

QColor AiUsageCard::stateColor() const
{
    switch (m_figures.state) {
    case AiUsageFigures::State::exhausted:
        return currentScheme().error;
    case AiUsageFigures::State::warning:
        return currentTokens().warning;
    case AiUsageFigures::State::normal:
        break;
    }
    return currentTokens().groupColor(u"ai"_s).solid;
}

// Builds a complete new body from the stored usage and the current shared quota, then swaps it in.
// The usage, the refreshing flag and the time used for the countdown stay those given to the
// constructor.
void AiUsageCard::rebuild()
{
    // The controller may have been disposed before this card, so it is asked only while live.
    // Without a combined result the card falls back to its own usage.
    const std::optional<SharedQuota> shared =
        m_shared && !m_shared->disposed() ? m_shared->combine(m_usage.usedNeurons, m_usage.limit) : std::nullopt;
    m_figures = AiUsageFigures::of(m_usage, m_alert, shared);
    const QColor state = stateColor();
    const bool exhausted = m_figures.state == AiUsageFigures::State::exhausted;

    auto *header = new SectionHeader(m_title, lineIcon(Icon::bolt));
    header->setGroupKey(u"ai"_s);
    // While a refresh runs, the spinner takes the button's place, so a second one cannot be
    // started from here.
    if (m_refreshing) {
        auto *spin = new QWidget;
        auto *sl = new QHBoxLayout(spin);
        sl->setContentsMargins(12, 12, 12, 12);
        sl->addWidget(new SpinnerWidget(18, 2));
        spin->setObjectName(u"aiUsageRefreshing"_s);
        header->setTrailing(spin);
    } else {
        QToolButton *refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"));
        refresh->setObjectName(u"aiUsageRefresh"_s);
        connect(refresh, &QToolButton::clicked, this, [this] {
            if (m_onRefresh)
                m_onRefresh();
        });
        header->setTrailing(refresh);
    }
    auto *body = new QWidget;
    auto *layout = column(body, 0);
    layout->addWidget(header);
    // The notice follows the degraded flag alone. Reaching 100% by itself turns the figures red
    // but does not claim that replies have stopped.
    if (m_usage.degraded) {
        layout->addSpacing(12);
        auto *callout = new Callout(tr("今日 AI 額度已用完，顧客的問題會改傳「無法回答時的訊息」並轉真人客服（預約流程照常運作）。"
                                       "台灣時間 08:00 重置後自動恢復。"),
                                    StatusTone::danger);
        callout->setIcon(lineIcon(Icon::warning));
        callout->setObjectName(u"aiUsageDegraded"_s);
        layout->addWidget(callout);
    }
    layout->addSpacing(18);

    // The ring and the figures.
    auto *ringRow = new QHBoxLayout;
    ringRow->setSpacing(20);
    auto *ring = new RingMeter(m_figures.percent, 132, 12);
    ring->setColor(state);
    auto *centre = new QWidget;
    auto *cl = column(centre, 0);
    auto *pct = text(AiUsageFigures::percentText(m_figures.percent), TextRole::headlineSmall);
    pct->setTextStyle(textStyle(TextRole::headlineSmall).withSize(26).withWeight(700));
    pct->setObjectName(u"aiUsagePercent"_s);
    // The colour is captured by value because the function is called after this method's locals
    // are gone. It is the same state colour as the ring and the bar.
    pct->setColorFn([state](const AppTheme &) { return state; });
    pct->setTextAlignment(Qt::AlignHCenter);
    cl->addWidget(pct, 0, Qt::AlignHCenter);
    auto *usedWord = text(tr("已使用"), TextRole::labelSmall, true);
    usedWord->setTextAlignment(Qt::AlignHCenter);
    cl->addWidget(usedWord, 0, Qt::AlignHCenter);
    ring->setCenter(centre);
    ringRow->addWidget(ring, 0, Qt::AlignVCenter);
    auto *figures = new QWidget;
    auto *fl = column(figures, 2);
    auto *label = text(m_figures.shared ? tr("此 Cloudflare 帳號今天共用") : tr("今日估算已用"), TextRole::labelSmall, true);
    label->setObjectName(u"aiUsageLabel"_s);
    fl->addWidget(label);
    auto *used = text(fmtNeurons(m_figures.used), TextRole::displaySmall);
    used->setObjectName(u"aiUsageUsed"_s);
    used->setMaxLines(1);
    if (exhausted)
        used->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    fl->addWidget(used);
    fl->addWidget(text(tr("上限 ") + fmtInt(m_usage.limit) + tr(" Neurons"), TextRole::labelSmall, true));
    ringRow->addWidget(figures, 1, Qt::AlignVCenter);
    layout->addLayout(ringRow);

    layout->addSpacing(16);
    auto *bar = new ThresholdBar(m_figures.percent, m_alert, state);
    bar->setObjectName(u"aiUsageThreshold"_s);
    layout->addWidget(bar);
    if (shared) {
        layout->addSpacing(12);
        layout->addWidget(new SharedQuotaNote(*shared));
    }
    layout->addSpacing(10);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, currentTokens().border);
    divider->setPalette(pal);
    layout->addWidget(divider);
    layout->addSpacing(6);
    // Adds one line with the name taking the spare width and the value at the right. The line
    // carries the object name and the value label the same name with "Value" added, so each can be
    // found separately.
    const auto row = [&](const QString &name, const QString &value, const QString &objectName) {
        auto *line = new QWidget;
        line->setObjectName(objectName);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 5, 0, 5);
        h->addWidget(text(name, TextRole::labelSmall, true), 1);
        auto *v = text(value, TextRole::bodyMedium, false, 600);
        v->setMaxLines(1);
        v->setTextAlignment(Qt::AlignRight);
        v->setObjectName(objectName + u"Value"_s);
        h->addWidget(v, 0);
        layout->addWidget(line);
        return line;
    };
    row(tr("預估剩餘"), fmtNeurons(m_figures.remaining) + tr(" Neurons"), u"aiUsageRemaining"_s);
    // Shows the threshold as a percentage and as an amount: 80% of a limit of 10000 gives 8000.
    row(tr("告警門檻"), QString::number(m_alert) + tr("%（") + fmtInt(m_usage.limit * m_alert / 100.0) + tr("）"),
        u"aiUsageAlert"_s);
    // The row keeps the short form to fit its line; the full date and the daily rule go into its
    // tooltip.
    QWidget *reset = row(tr("下次重置"), resetShort(m_usage.resetAt, m_now), u"aiUsageReset"_s);
    reset->setToolTip(plainToolTip(resetText(m_usage.resetAt, m_now) + tr("・每天台灣時間 08:00 重置")));

    auto *card = new AppCard(body, QMargins(20, 18, 20, 18));
    // The old card is deleted before the new one is added, which also takes it out of the outer
    // layout, so two bodies are not shown together. The layout method is qualified because the
    // local variable of the same name hides it.
    delete m_body;
    m_body = card;
    QWidget::layout()->addWidget(card);
}

// ---- AiUsageHistoryCard

AiUsageHistoryCard::Figures AiUsageHistoryCard::Figures::of(const QList<UsageDay> &days)
{
    Figures f;
    int active = 0;
    for (const UsageDay &d : days) {
        if (std::isfinite(d.neurons))
            f.sum += d.neurons;
        f.calls += d.calls;
        if (d.neurons > 0)
            ++active;
    }
    // The average is over days with usage, not over all days: 0, 100 and 300 give 400 / 2 = 200.
    // With no active day it is 0, which avoids dividing by zero. A NaN adds nothing to the sum and
    // does not count as active.
    f.average = active ? f.sum / active : 0;
    return f;
}

AiUsageHistoryCard::AiUsageHistoryCard(const AiUsage &usage, qreal chartHeight, const QDate &todayUtc,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *header = new SectionHeader(tr("最近 14 天"), lineIcon(Icon::barChart));
    header->setSubtitle(tr("Neurons／日（UTC 日期）"));
    header->setGroupKey(u"ai"_s);
    // The history is keyed by UTC date, so the fallback for an invalid date is today in UTC and
    // not the local day. The chart labels its last column as today, so the list has to end on this
    // date.
    const QList<UsageDay> days = usage.filledHistory(todayUtc.isValid() ? todayUtc
                                                                         : QDateTime::currentDateTimeUtc().date());
    const Figures f = Figures::of(days);
    auto *body = new QWidget;
    auto *layout = column(body, 0);
    layout->addWidget(header);
    layout->addSpacing(16);
    auto *figures = new QWidget;
    auto *flow = new FlowLayout(figures, 32, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each figure is a value over its caption, and the flow layout wraps whole boxes when the card
    // is narrow.
    const auto figure = [&](const QString &value, const QString &label, const QString &name) {
        auto *box = new QWidget;
        auto *v = column(box, 2);
        auto *t = text(value, TextRole::titleLarge, false, 700);
        t->setObjectName(name);
        v->addWidget(t);
        v->addWidget(text(label, TextRole::labelSmall, true));
        flow->addWidget(box);
    };
    figure(fmtNeurons(f.sum), tr("14 天合計"), u"aiHistorySum"_s);
    figure(fmtNeurons(f.average), tr("每日平均"), u"aiHistoryAverage"_s);
    figure(fmtInt(double(f.calls)), tr("AI 回覆次數"), u"aiHistoryCalls"_s);
    layout->addWidget(figures);
    layout->addSpacing(18);
    m_chart = new AiUsageBarChart(days, usage.limit);
    m_chart->setFixedHeight(static_cast<int>(std::round(chartHeight)));
    layout->addWidget(m_chart);
    auto *outer = column(this, 0);
    outer->addWidget(new AppCard(body, QMargins(20, 18, 20, 18)));
}

// ---- AiExternalUsageCard

QString AiExternalUsageCard::fmtUsd(double value)
{
    // Small amounts get more decimals so that they don't read as zero: 0.0042 gives "US$ 0.0042",
    // 0.25 gives "US$ 0.250" and 1234.5 gives "US$ 1,234.50". Non-finite values are shown like
    // zero.
    if (value == 0 || !std::isfinite(value))
        return u"US$ 0"_s;
    if (value < 0.01)
        return u"US$ "_s + QString::number(value, 'f', 4);
    if (value < 1)
        return u"US$ "_s + QString::number(value, 'f', 3);
    QLocale en(QLocale::English, QLocale::UnitedStates);
    return u"US$ "_s + en.toString(value, 'f', 2);
}

QString AiExternalUsageCard::providerLabel(const AiExternalUsage &usage)
{
    // Empty without a provider. A known model is passed on as "provider:model" to get its display
    // name; otherwise the provider's own name is used.
    if (!usage.provider)
        return {};
    if (usage.model && !usage.model->isEmpty())
        return AiProvider::displayModel(*usage.provider + u':' + *usage.model);
    return *usage.provider == AiProvider::openai ? u"OpenAI"_s : u"Gemini"_s;
}

bool AiExternalUsageCard::isOver(const AiExternalUsage &usage)
{
    // The percent counts only when a limit is set, since limitTokens of 0 means unlimited. The
    // degraded flag counts in either case.
    return usage.degraded || (usage.limitTokens > 0 && usage.percent >= 100);
}

AiExternalUsageCard::AiExternalUsageCard(const AiExternalUsage &usage, QWidget *parent) : QWidget(parent)
{
    const bool over = isOver(usage);
    // Used for both the meter and the figure, so usage of 120% is shown as 100% and the pill tells
    // that the limit is passed.
    const double clamped = std::clamp(std::isfinite(usage.percent) ? usage.percent : 0.0, 0.0, 100.0);
    const QColor state = over ? currentScheme().error
                              : clamped >= 80 ? currentTokens().warning : currentTokens().groupColor(u"ai"_s).solid;

    auto *header = new SectionHeader(tr("今日外部模型用量"), lineIcon(Icon::webhook));
    header->setGroupKey(u"ai"_s);
    // Without a current provider the card still shows what was used earlier today, and the
    // subtitle says so instead of naming a model.
    header->setSubtitle(usage.provider ? providerLabel(usage) + tr("・台灣時間 00:00 重置")
                                       : tr("目前使用 Cloudflare 模型；以下是今天稍早使用外部模型的用量"));
    if (over) {
        auto *pill = new StatusPill(tr("已達上限"), StatusTone::danger);
        pill->setDot(true);
        pill->setObjectName(u"aiExternalOver"_s);
        header->setTrailing(pill);
    }
    auto *body = new QWidget;
    auto *layout = column(body, 0);
    layout->addWidget(header);
    if (over) {
        layout->addSpacing(12);
        auto *callout = new Callout(tr("今日外部模型已超過 token 上限，會依設定改用其他模型或轉真人客服。台灣時間 00:00 自動恢復。"),
                                    StatusTone::danger);
        callout->setIcon(lineIcon(Icon::warning));
        layout->addWidget(callout);
    }
    layout->addSpacing(16);
    m_tileArea = new QWidget;
    // The tiles are children of the area but in no layout; placeTiles positions them by hand in
    // the order they are added here. The stretch keeps the contents at the top when a neighbour
    // makes the row taller.
    const auto tile = [&](const QString &label, QWidget *main, QWidget *extra, QWidget *line, const QString &name) {
        auto *box = new QWidget(m_tileArea);
        box->setObjectName(name);
        auto *v = column(box, 4);
        v->addWidget(text(label, TextRole::labelSmall, true));
        v->addWidget(main);
        if (extra)
            v->addWidget(extra);
        v->addWidget(line);
        v->addStretch(1);
        m_tiles << box;
    };
    const auto figure = [&](const QString &value, std::optional<QColor> color = std::nullopt) {
        auto *t = text(value, TextRole::titleLarge, false, 700);
        t->setObjectName(u"figure"_s);
        if (color)
            t->setColorFn([c = *color](const AppTheme &) { return c; });
        return t;
    };
    const auto small = [&](const QString &value, bool muted = true) {
        return text(value, TextRole::labelSmall, muted);
    };
    tile(tr("今日 tokens"), figure(fmtInt(double(usage.inTokens + usage.outTokens))), nullptr,
         small(tr("輸入 ") + fmtInt(double(usage.inTokens)) + tr(" · 輸出 ") + fmtInt(double(usage.outTokens))),
         u"aiExternalTokens"_s);
    if (usage.limitTokens > 0) {
        auto *meterBox = new QWidget;
        auto *ml = column(meterBox, 0);
        ml->setContentsMargins(0, 2, 0, 6);
        auto *meter = new MeterBar(clamped, 6);
        meter->setColor(state);
        ml->addWidget(meter);
        tile(tr("每日上限"), figure(fmtPercent(clamped), state), meterBox,
             small(tr("上限 ") + fmtInt(double(usage.limitTokens)) + tr(" tokens")), u"aiExternalLimit"_s);
    } else {
        // Without a limit there is nothing to measure against, so the meter is left out and the
        // last line becomes advice in the warning colour.
        auto *advice = small(tr("建議在供應商後台設定花費上限"), false);
        advice->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
        tile(tr("每日上限"), figure(tr("不限制")), nullptr, advice, u"aiExternalLimit"_s);
    }
    // A missing cost is kept apart from a cost of zero: it shows a dash and a hint to enter
    // prices, while zero shows as "US$ 0".
    if (usage.costUsd)
        tile(tr("估算費用"), figure(fmtUsd(*usage.costUsd)), nullptr, small(tr("估算值，實際以供應商後台為準")),
             u"aiExternalCost"_s);
    else
        tile(tr("估算費用"), figure(u"—"_s), nullptr, small(tr("在下方填入單價後估算")), u"aiExternalCost"_s);
    auto *failures = new QWidget;
    auto *fh = new QHBoxLayout(failures);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->setSpacing(0);
    auto *errors = small(tr("失敗 ") + fmtInt(double(usage.errors)), usage.errors <= 0);
    // Failures stand out only when there are some; a count of zero stays muted like the fallback
    // count beside it.
    if (usage.errors > 0) {
        QFont f = errors->font();
        f.setWeight(QFont::DemiBold);
        errors->setFont(f);
        errors->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
    }
    fh->addWidget(errors);
    fh->addWidget(small(tr(" · 改用備援 ") + fmtInt(double(usage.fallbacks))));
    fh->addStretch(1);
    tile(tr("回覆次數"), figure(fmtInt(double(usage.calls)) + tr(" 次")), nullptr, failures, u"aiExternalCalls"_s);
    layout->addWidget(m_tileArea);
    auto *outer = column(this, 0);
    outer->addWidget(new AppCard(body, QMargins(20, 18, 20, 18)));
    // A first placement with a provisional width, as the card has not been laid out yet. Later
    // resizes place the tiles again.
    placeTiles(m_tileArea->width());
}

void AiExternalUsageCard::resizeEvent(QResizeEvent *event)
{
    // The timer has the card as its context, so a pending call is dropped if the card is destroyed
    // first.
    QWidget::resizeEvent(event);
    // The tile area takes its width from the card's layout, which settles after this event.
    QTimer::singleShot(0, this, [this] { placeTiles(m_tileArea->width()); });
}

void AiExternalUsageCard::placeTiles(int width)
{
    const int n = columnsFor(width);
    m_columns = n;
    // Each tile gets an equal share after the 24-pixel gaps: at width 624 with two columns, (624 -
    // 24) / 2 = 300, and the second tile starts at 324. The minimum of 1 keeps the size valid for
    // a very narrow area.
    const int w = std::max(1, (width - (n - 1) * 24) / n);
    int y = 0;
    // Goes row by row: the first inner loop finds the tallest tile at this width, the second gives
    // that height to the whole row. Both stop at the last tile, so a last row may be partly
    // filled.
    for (int i = 0; i < m_tiles.size(); i += n) {
        int rowHeight = 0;
        for (int c = 0; c < n && i + c < m_tiles.size(); ++c)
            rowHeight = std::max(rowHeight, m_tiles[i + c]->layout()->totalHeightForWidth(w));
        for (int c = 0; c < n && i + c < m_tiles.size(); ++c)
            m_tiles[i + c]->setGeometry(c * (w + 24), y, w, rowHeight);
        y += rowHeight + 16;
    }
    // Tiles outside a layout don't tell the card how much room they need, so the height is fixed
    // here. The gap after the last row is taken off: two rows of 60 give 152 - 16 = 136.
    m_tileArea->setFixedHeight(std::max(0, y - 16));
}

} // namespace tovalia

#include "moc_ai_usage_card.cpp"

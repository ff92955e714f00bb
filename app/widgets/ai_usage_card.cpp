/*
 * Builds the usage cards once, in their constructors, from the records passed in, and draws the
 * bar chart they hold. The chart caches no geometry: painting and the placing of the limit line
 * both call AiUsageChartLayout::compute with the current days, limit and size, so bars, caption
 * and line agree. Pointer events go through columnAt to enterColumn and leaveColumn, which change
 * the hovered index and ask for a repaint. The limit line is a child widget, so every change of
 * data or size has to go through placeLimitLine as well as a repaint.
 */
#include "widgets/ai_usage_card.h"

#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "theme/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/ai_common.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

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
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Serves the code outside the QObject classes: the free functions and AiUsageChartLayout. Inside a
// widget class the name finds the tr() that Q_OBJECT declares, with that class's own translation
// context.
QString tr(const char *text) { return QCoreApplication::translate("AiUsageCard", text); }

QLocale zhTw() { return QLocale(QLocale::Chinese, QLocale::Taiwan); }

QString grouped(double value) { return zhTw().toString(static_cast<qlonglong>(std::round(value))); }

// A percentage with one decimal below 10, none from 10 on.
QString fmtPercent(double value)
{
    // NaN and infinity read as zero, so they give "0.0%".
    const double v = std::isfinite(value) ? value : 0;
    // The decimals are chosen before rounding: 9.96 is below 10 and gives "10.0%", while 10.4
    // gives "10%".
    return QString::number(v, 'f', std::fabs(v) < 10 ? 1 : 0) + u'%';
}

// A `weight` of 0 keeps the weight the role brings.
KitText *text(const QString &value, TextRole role, bool muted = false, int weight = 0)
{
    TextStyle style = textStyle(role);
    if (weight)
        style = style.withWeight(weight);
    auto *label = new KitText(value, style);
    // Plain text keeps a value with markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    // The colour is given as a function of the theme rather than as a fixed value.
    if (muted)
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// `owner` must not have a layout yet, since a QWidget accepts only one.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A card with the section header and `body` under it.
AppCard *cardWith(QWidget *owner, SectionHeader *header, QWidget *body)
{
    // `inner` starts without a parent; its layout takes over `header` and `body`, and the card is
    // added to a new layout on `owner`. Because of that layout, this can run only once for an
    // owner.
    auto *inner = new QWidget;
    auto *layout = column(inner, 16);
    layout->addWidget(header);
    layout->addWidget(body);
    auto *card = new AppCard(inner, QMargins(20, 18, 20, 18));
    auto *outer = column(owner, 0);
    outer->addWidget(card);
    return card;
}

} // namespace

// ---- Chart helpers

QString aiUsageDayLabel(const QString &date)
{
    const QStringList parts = date.split(u'-');
    if (parts.size() != 3)
        return date;
    // Converting to a number drops the leading zero ("03" becomes "3"); a part that is no number
    // stays as it is, so "2025-xx-07" gives "xx/7".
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

AiUsageChartLayout AiUsageChartLayout::compute(const QList<UsageDay> &days, double limit, const QSizeF &size)
{
    AiUsageChartLayout l;
    // Days with a NaN or infinite figure are left out, or one of them would spoil the scale of the
    // whole chart.
    double largest = 0;
    for (const UsageDay &d : days)
        if (std::isfinite(d.neurons))
            largest = std::max(largest, d.neurons);
    // The floor of 1 keeps the divisions by `top` valid when there is neither use nor limit. The 8
    // % of headroom keeps the highest bar and the limit line off the upper edge: a limit of 10000
    // above all days gives 10800.
    l.top = std::max({largest, std::isfinite(limit) ? limit : 0.0, 1.0}) * 1.08;
    l.plotHeight = std::max<qreal>(0, size.height() - kLabelRow);
    const qreal p = l.plotHeight;
    // Distances run downwards from the top. With a height of 138 the plot is 120 high, and a limit
    // of 10000 under a top of 10800 lies at 120 - 111.1 = 8.9.
    if (limit > 0 && std::isfinite(limit))
        l.limitY = p - p * (limit / l.top);
    l.labelStep = size.width() < 360 ? 3 : size.width() < 520 ? 2 : 1;
    // Without days the scale and the limit are already set, but the column width is left at 0
    // rather than dividing by zero.
    const int n = static_cast<int>(days.size());
    if (n == 0)
        return l;
    l.columnWidth = size.width() / n;
    // Labels are counted back from the last column so that today always has one. With 14 days and
    // a step of 3 the remainder is 13 % 3 = 1, which labels columns 1, 4, 7, 10 and 13.
    const int lastMod = (n - 1) % l.labelStep;
    for (int i = 0; i < n; ++i) {
        Column c;
        const qreal x = i * l.columnWidth;
        const qreal inner = std::max<qreal>(0, l.columnWidth - 2);
        const double v = days[i].neurons;
        // Also false for NaN, so such a day keeps an empty bar.
        if (v > 0 && std::isfinite(v)) {
            // A day with very little use still gets a bar 2 high, so it can be told from a day
            // with none.
            const qreal h = std::max<qreal>(2, p * v / l.top);
            // The bar is centred in its column: 14 days on a width of 700 give columns of 50, an
            // inner width of 48 and a bar of 33.6 that starts 8.2 in.
            const qreal w = inner * 0.7;
            c.bar = QRectF(x + (l.columnWidth - w) / 2, p - h, w, h);
        }
        if (i % l.labelStep == lastMod)
            c.label = i == n - 1 ? tr("今天") : aiUsageDayLabel(days[i].date);
        // Appended for days without a bar or label too, since paintEvent reads `columns` by the
        // day's index.
        l.columns << c;
    }
    return l;
}

qreal AiUsageChartLayout::barAlpha(int index, int count, std::optional<int> hovered)
{
    // Tested before the hover, so pointing at today's bar doesn't dim it.
    if (index == count - 1)
        return 1.0;
    return hovered == index ? 0.7 : 0.32;
}

// ---- AiDashedLine

AiDashedLine::AiDashedLine(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedHeight(1);
    // The line lies over the chart; without this it would take the pointer events meant for the
    // column beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiDashedLine::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QList<std::pair<qreal, qreal>> AiDashedLine::dashes(qreal width)
{
    QList<std::pair<qreal, qreal>> spans;
    // Each step is a dash of 4 and a gap of 3, and the last dash is cut at the edge: a width of 10
    // gives (0, 4) and (7, 10).
    for (qreal x = 0; x < width; x += 7)
        spans.append({x, std::min(x + 4, width)});
    return spans;
}

void AiDashedLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(m_color, 1));
    // 0.5 is the middle of the widget's single pixel row.
    for (const auto &[from, to] : dashes(width()))
        p.drawLine(QPointF(from, 0.5), QPointF(to, 0.5));
}

// ---- AiUsageBarChart

AiUsageBarChart::AiUsageBarChart(QList<UsageDay> days, double limit, QWidget *parent)
    : QWidget(parent), m_days(std::move(days)), m_limit(limit), m_limitLine(new AiDashedLine(QColor(), this))
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setMinimumHeight(40);
    // The line was created with an invalid colour; this call gives it its colour, place and
    // visibility.
    placeLimitLine();
}

void AiUsageBarChart::setData(QList<UsageDay> days, double limit)
{
    m_days = std::move(days);
    m_limit = limit;
    // An index past the end of a shorter list is dropped; one still in range stays hovered,
    // whatever day now stands there.
    if (m_hovered && *m_hovered >= m_days.size())
        m_hovered.reset();
    placeLimitLine();
    update();
}

AiUsageChartLayout AiUsageBarChart::chartLayout() const { return AiUsageChartLayout::compute(m_days, m_limit, size()); }

void AiUsageBarChart::placeLimitLine()
{
    const AiUsageChartLayout l = chartLayout();
    m_limitLine->setColor(withAlpha(currentScheme().error, 0.55));
    // An empty chart shows only its message, so the line is hidden then even if there is a limit.
    m_limitLine->setVisible(l.limitY.has_value() && !m_days.isEmpty());
    // Rounded down to a whole pixel, as widget geometry is integral: 8.9 becomes 8.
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

void AiUsageBarChart::leaveColumn(int index)
{
    // A late departure is ignored: once column 4 has been entered, leaving column 3 must not clear
    // it.
    if (m_hovered != index)
        return;
    m_hovered.reset();
    update();
}

// The whole height counts, label row included; -1 means outside, and the right and bottom edges
// are already outside. With 14 days on a width of 700, x = 120 gives 120 / 50 = 2.4, so column 2.
// The clamp guards against rounding at the last column.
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
    // -1 stands for no column on both sides, so moves within one column do nothing. Going straight
    // to a neighbour needs no leaveColumn, because enterColumn overwrites the index.
    if (at != m_hovered.value_or(-1)) {
        if (at >= 0)
            enterColumn(at);
        else if (m_hovered)
            leaveColumn(*m_hovered);
        if (at >= 0) // the tooltip opens without delay
            QToolTip::showText(event->globalPosition().toPoint(), aiUsageDayTooltip(m_days[at]), this);
    }
    QWidget::mouseMoveEvent(event);
}

void AiUsageBarChart::leaveEvent(QEvent *event)
{
    // Moves stop once the pointer is outside, so without this the last column would stay
    // emphasised.
    if (m_hovered)
        leaveColumn(*m_hovered);
    QWidget::leaveEvent(event);
}

bool AiUsageBarChart::event(QEvent *event)
{
    // Qt sends this when the pointer rests, which brings the tooltip back in a column where
    // mouseMoveEvent has already shown it. Returning true keeps QWidget's own tooltip handling
    // out.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int at = columnAt(help->pos());
        if (at >= 0)
            QToolTip::showText(help->globalPos(), aiUsageDayTooltip(m_days[at]), this);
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
    if (m_days.isEmpty()) {
        p.setFont(appFont(textStyle(TextRole::bodySmall)));
        p.setPen(s.onSurfaceVariant);
        p.drawText(rect(), Qt::AlignCenter, tr("尚無資料"));
        return;
    }
    const AiUsageChartLayout l = chartLayout();
    const qreal w = width();
    p.fillRect(QRectF(0, l.plotHeight, w, 1), tokens.border);
    // Only the caption is painted here. The line itself is the child widget, which Qt draws over
    // the bars.
    if (l.limitY) {
        const QFont font = appFont(textStyle(TextRole::labelSmall));
        p.setFont(font);
        p.setPen(withAlpha(s.error, 0.8));
        const QString label = tr("上限 ") + fmtInt(m_limit);
        const QFontMetricsF fm(font);
        p.drawText(QRectF(0, *l.limitY - AiUsageChartLayout::kLimitTextRise, w, fm.height()),
                   Qt::AlignRight | Qt::AlignTop, label);
    }
    const QColor ai = tokens.groupColor(u"ai"_s).solid;
    const int n = static_cast<int>(m_days.size());
    const QFont labelFont = appFont(textStyle(TextRole::labelSmall));
    for (int i = 0; i < n; ++i) {
        const AiUsageChartLayout::Column &c = l.columns[i];
        if (!c.bar.isEmpty()) {
            // At most half the shorter side, so the two corners never overlap: a bar 2 high gets a
            // radius of 1.
            const qreal r = std::min<qreal>(5, std::min(c.bar.width(), c.bar.height()) / 2);
            // Only the upper corners are rounded; the bar stands square on the baseline.
            QPainterPath path;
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
            // A label wider than its column is shrunk in proportion: 60 needed in a room of 48
            // turns 10 pt into 8 pt. A font sized in pixels reports a point size of -1 and is left
            // alone.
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

// Shifts the time by eight hours and formats it as UTC, so the result doesn't depend on the
// computer's time zone: 0 seconds gives "08:00".
QString taipei(qint64 secs, const QString &pattern)
{
    return QDateTime::fromSecsSinceEpoch(secs + 8 * 3600, Qt::UTC).toString(pattern);
}

} // namespace

QString AiUsageCard::resetText(std::optional<qint64> resetAt, qint64 nowSecs)
{
    if (!resetAt)
        return tr("每天台灣時間 08:00");
    const QString t = taipei(*resetAt, u"M/d HH:mm"_s);
    // A reset already past shows its time alone. 7500 seconds left give 2 hours and 125 % 60 = 5
    // minutes.
    const qint64 d = *resetAt - nowSecs;
    if (d < 0)
        return t;
    const qint64 h = d / 3600;
    const qint64 m = (d / 60) % 60;
    return t + tr("（約 ") + (h >= 1 ? QString::number(h) + tr(" 小時 ") : QString()) + QString::number(m) + tr(" 分後）");
}

QString AiUsageCard::resetShort(std::optional<qint64> resetAt, qint64 nowSecs)
{
    if (!resetAt)
        return tr("台灣時間 08:00");
    const QString t = taipei(*resetAt, u"HH:mm"_s);
    const qint64 d = *resetAt - nowSecs;
    if (d < 0)
        return t;
    // From one hour on the minutes are dropped, not rounded: 7199 seconds read as 1 hour, 3540 as
    // 59 minutes.
    const qint64 h = d / 3600;
    const qint64 m = (d / 60) % 60;
    return tr("約 ") + (h < 1 ? QString::number(m) + tr(" 分") : QString::number(h) + tr(" 小時")) + tr("後（") + t +
           tr("）");
}

AiUsageCard::AiUsageCard(const AiUsage &usage, int alertPercent, std::function<void()> onRefresh, bool refreshing,
                         const QString &title, qint64 nowSecs, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    auto *header = new SectionHeader(title, lineIcon(Icon::sparkle));
    header->setGroupKey(u"ai"_s);
    // While a refresh runs, a text takes the button's place, so this card can't start a second
    // one.
    if (refreshing) {
        header->setTrailing(text(tr("更新中…"), TextRole::labelSmall, true));
    } else {
        QToolButton *refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"));
        refresh->setObjectName(u"aiUsageRefresh"_s);
        // The callback is captured by value because it is called long after the constructor's
        // argument is gone; an empty one is skipped.
        connect(refresh, &QToolButton::clicked, this, [onRefresh] {
            if (onRefresh)
                onRefresh();
        });
        header->setTrailing(refresh);
    }
    auto *body = new QWidget;
    auto *layout = column(body, 8);
    // Either condition turns the used figure to the error colour, but the callout appears only for
    // `degraded`, because its text says replies are already being diverted.
    const bool exhausted = usage.percent >= 100 || usage.degraded;
    if (usage.degraded)
        layout->addWidget(new Callout(tr("今日 AI 額度已用完，顧客的問題會改傳「無法回答時的訊息」並轉真人客服（預約流程照常運作）。"
                                         "台灣時間 08:00 重置後自動恢復。"),
                                      StatusTone::danger));
    auto *figure = text(fmtPercent(usage.percent), TextRole::headlineSmall, false, 700);
    figure->setObjectName(u"aiUsagePercent"_s);
    layout->addWidget(figure);
    layout->addWidget(text(tr("今日估算已用"), TextRole::labelSmall, true));
    auto *used = text(fmtNeurons(usage.usedNeurons), TextRole::displaySmall);
    if (exhausted)
        used->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    layout->addWidget(used);
    layout->addWidget(text(tr("上限 ") + fmtInt(usage.limit) + tr(" Neurons"), TextRole::labelSmall, true));
    // The label takes the spare width, which pushes the value to the right edge.
    const auto row = [&](const QString &label, const QString &value) {
        auto *line = new QWidget;
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 5, 0, 5);
        h->addWidget(text(label, TextRole::labelSmall, true), 1);
        h->addWidget(text(value, TextRole::bodyMedium, false, 600));
        layout->addWidget(line);
    };
    row(tr("預估剩餘"), fmtNeurons(usage.remaining()) + tr(" Neurons"));
    // The threshold is shown in Neurons as well: 80 % of a limit of 10000 is 8000.
    row(tr("告警門檻"), QString::number(alertPercent) + tr("%（") + fmtInt(usage.limit * alertPercent / 100.0) + tr("）"));
    row(tr("下次重置"), resetShort(usage.resetAt, nowSecs));
    // Finds the reset row as the layout's last item, so this must directly follow the row() call
    // that added it.
    layout->itemAt(layout->count() - 1)->widget()->setToolTip(resetText(usage.resetAt, nowSecs) +
                                                              tr("・每天台灣時間 08:00 重置"));
    cardWith(this, header, body);
}

// ---- AiUsageHistoryCard

AiUsageHistoryCard::AiUsageHistoryCard(const AiUsage &usage, qreal chartHeight, QWidget *parent) : QWidget(parent)
{
    auto *header = new SectionHeader(tr("最近 14 天"), lineIcon(Icon::barChart));
    header->setSubtitle(tr("Neurons／日（UTC 日期）"));
    header->setGroupKey(u"ai"_s);
    // The end date is taken in UTC to match the record's days, which differ from the local date
    // for part of the day.
    const QList<UsageDay> days = usage.filledHistory(QDateTime::currentDateTimeUtc().date());
    double sum = 0;
    double calls = 0;
    int active = 0;
    for (const UsageDay &d : days) {
        sum += d.neurons;
        calls += static_cast<double>(d.calls);
        // Only days with use count towards the average: 4200 Neurons on 3 of the 14 days average
        // 1400, not 300.
        if (d.neurons > 0)
            ++active;
    }
    auto *body = new QWidget;
    auto *layout = column(body, 18);
    auto *figures = new QWidget;
    auto *row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    const auto figure = [&](const QString &value, const QString &label) {
        auto *box = new QWidget;
        auto *v = column(box, 2);
        v->addWidget(text(value, TextRole::titleLarge, false, 700));
        v->addWidget(text(label, TextRole::labelSmall, true));
        row->addWidget(box);
    };
    figure(fmtNeurons(sum), tr("14 天合計"));
    // With no active day the average is 0, which avoids a division by zero.
    figure(fmtNeurons(active ? sum / active : 0), tr("每日平均"));
    figure(fmtInt(calls), tr("AI 回覆次數"));
    row->addStretch(1);
    layout->addWidget(figures);
    m_chart = new AiUsageBarChart(days, usage.limit);
    // Fixes the height, label row included: at 160 the plot itself gets 142.
    m_chart->setFixedHeight(static_cast<int>(std::round(chartHeight)));
    layout->addWidget(m_chart);
    cardWith(this, header, body);
}

// ---- AiExternalUsageCard

QString AiExternalUsageCard::fmtUsd(double value)
{
    // Handled first, so a cost of exactly zero doesn't appear as "0.0000".
    if (value == 0 || !std::isfinite(value))
        return u"US$ 0"_s;
    // Small amounts keep more decimals so that they don't vanish: 0.00834 gives "0.0083" and 0.5
    // gives "0.500".
    if (value < 0.01)
        return u"US$ "_s + QString::number(value, 'f', 4);
    if (value < 1)
        return u"US$ "_s + QString::number(value, 'f', 3);
    // A fixed locale keeps the separators the same on every system: 1234.5 gives "1,234.50".
    QLocale en(QLocale::English, QLocale::UnitedStates);
    return u"US$ "_s + en.toString(value, 'f', 2);
}

AiExternalUsageCard::AiExternalUsageCard(const AiExternalUsage &usage, QWidget *parent) : QWidget(parent)
{
    auto *header = new SectionHeader(tr("今日外部模型用量"), lineIcon(Icon::cloud));
    header->setGroupKey(u"ai"_s);
    QString provider;
    if (usage.provider) {
        // displayModel receives provider and model joined by a colon. Without a model only the
        // provider is named, and any key other than "openai" reads as Gemini.
        if (usage.model && !usage.model->isEmpty())
            provider = AiProvider::displayModel(*usage.provider + u':' + *usage.model);
        else
            provider = *usage.provider == u"openai"_s ? u"OpenAI"_s : u"Gemini"_s;
        header->setSubtitle(provider + tr("・台灣時間 00:00 重置"));
    } else {
        header->setSubtitle(tr("目前使用 Cloudflare 模型；以下是今天稍早使用外部模型的用量"));
    }
    // A token limit of 0 or less means unlimited, so the percentage counts only when there is a
    // limit; `degraded` counts in either case.
    const bool over = usage.degraded || (usage.limitTokens > 0 && usage.percent >= 100);
    auto *body = new QWidget;
    auto *layout = column(body, 16);
    if (over)
        layout->addWidget(new Callout(tr("今日外部模型已超過 token 上限，會依設定改用其他模型或轉真人客服。台灣時間 00:00 自動恢復。"),
                                      StatusTone::danger));
    auto *tiles = new QWidget;
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);
    int index = 0;
    const auto tile = [&](const QString &label, const QString &value, const QString &line) {
        auto *box = new QWidget;
        auto *v = column(box, 4);
        v->addWidget(text(label, TextRole::labelSmall, true));
        v->addWidget(text(value, TextRole::titleLarge, false, 700));
        v->addWidget(text(line, TextRole::labelSmall, true));
        // Tiles fill two columns in call order: index 2 goes to row 1, column 0. Each branch below
        // adds exactly one tile, which keeps the later ones in place.
        grid->addWidget(box, index / 2, index % 2);
        ++index;
    };
    tile(tr("今日 tokens"), fmtInt(double(usage.inTokens + usage.outTokens)),
         tr("輸入 ") + fmtInt(double(usage.inTokens)) + tr(" · 輸出 ") + fmtInt(double(usage.outTokens)));
    // The percentage is held to 0–100 here, so 130 reads "100%"; the callout above tells that the
    // limit is passed.
    if (usage.limitTokens > 0)
        tile(tr("每日上限"), fmtPercent(std::clamp(usage.percent, 0.0, 100.0)),
             tr("上限 ") + fmtInt(double(usage.limitTokens)) + tr(" tokens"));
    else
        tile(tr("每日上限"), tr("不限制"), tr("建議在供應商後台設定花費上限"));
    // A missing cost shows a dash and the hint about prices, unlike a known cost of zero, which
    // shows "US$ 0".
    if (usage.costUsd)
        tile(tr("估算費用"), fmtUsd(*usage.costUsd), tr("估算值，實際以供應商後台為準"));
    else
        tile(tr("估算費用"), u"—"_s, tr("在下方填入單價後估算"));
    tile(tr("回覆次數"), fmtInt(double(usage.calls)) + tr(" 次"),
         tr("失敗 ") + fmtInt(double(usage.errors)) + tr(" · 改用備援 ") + fmtInt(double(usage.fallbacks)));
    layout->addWidget(tiles);
    cardWith(this, header, body);
}

} // namespace tovalia

/*
 * Turns quota records into the texts, colour, pill and ring fill of a gauge, keeping no state. The
 * AI gauge branches first on an external provider, whose usage is counted in tokens, and otherwise
 * takes its percentage and remainder from the shared quota when there is one. In all gauges the
 * ring shows what is left, while the colour thresholds test what is used.
 */
#include "models/dashboard/dashboard_gauges.h"

#include "core/formatters.h"

#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

// A NaN or an infinity becomes 0, since std::clamp would let NaN through and the later cast to an
// integer needs a finite value.
double clampPercent(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : 0.0; }

// Rounds for display only: with 99.6 percent used, a fill of 0.4 reads "0%" while the colour is
// still warning, because the colour tests the unrounded usage.
QString percentText(double fill) { return QString::number(static_cast<qint64>(std::round(fill))) + u'%'; }

QString joined(const QString &model, const QString &reset)
{
    return model.isEmpty() ? reset : model + QStringLiteral(" · ") + reset;
}

GaugeFigures externalGauge(const AiQuota &q, const QString &modelName)
{
    GaugeFigures g;
    const double used = static_cast<double>(std::max<qint64>(0, q.extTokensToday.value_or(0)));
    const qint64 limit = q.extLimit.value_or(0);
    double u = 0;
    // A missing limit counts as 0 and so as unlimited. The usage u then stays 0, which leaves the
    // colour to the enabled and degraded flags alone.
    if (limit < 1) {
        g.fill = 100;
        g.value = QStringLiteral("不限");
        g.subtitle = QStringLiteral("今日已用 ") + fmtInt(used) + QStringLiteral(" tokens");
    } else {
        // With 850 of 1000 tokens used, u is 85, the ring is filled to 15, the value reads "15%"
        // and the colour is warning.
        u = clampPercent(used / static_cast<double>(limit) * 100.0);
        g.fill = 100 - u;
        g.value = percentText(g.fill);
        g.subtitle = QStringLiteral("已用 ") + fmtInt(used) + QStringLiteral(" / ") + fmtInt(static_cast<double>(limit))
                     + QStringLiteral(" tokens");
    }
    // The order sets the precedence: a disabled AI is muted even at its limit, and a degraded one
    // is an error whatever its percentage. The pill below follows the same order.
    if (!q.enabled)
        g.colour = GaugeColour::muted;
    else if (q.extDegraded || u >= 100)
        g.colour = GaugeColour::error;
    else if (u >= 80)
        g.colour = GaugeColour::warning;
    const QString provider = q.provider == QLatin1String("openai")   ? QStringLiteral("OpenAI")
                             : q.provider == QLatin1String("gemini") ? QStringLiteral("Gemini")
                                                                     : QStringLiteral("Cloudflare");
    g.title = provider + QStringLiteral(" 今日剩餘");
    if (!q.enabled) {
        g.pill = QStringLiteral("AI 已關閉");
        g.pillTone = StatusTone::neutral;
    } else if (q.extDegraded) {
        g.pill = QStringLiteral("已達上限");
        g.pillTone = StatusTone::warning;
    }
    g.tooltip = joined(modelName, QStringLiteral("台灣時間 00:00 重置"));
    g.clickable = true;
    return g;
}

} // namespace

GaugeFigures dashboardAiGauge(const AiQuota &quota, const std::optional<SharedQuota> &shared,
                              const QString &modelName)
{
    // An external provider has its own token limit, so the shared quota is left out of its gauge
    // altogether.
    if (quota.external())
        return externalGauge(quota, modelName);
    GaugeFigures g;
    const double u = shared ? shared->percent() : quota.percent;
    // Clamping after the subtraction turns overuse into an empty ring: 120 percent used gives -20
    // and then 0. The colour still tests the unclamped u.
    g.fill = clampPercent(100 - u);
    g.value = percentText(g.fill);
    if (!quota.enabled)
        g.colour = GaugeColour::muted;
    else if (u >= 100)
        g.colour = GaugeColour::error;
    else if (u >= 80)
        g.colour = GaugeColour::warning;
    const double remaining = shared ? shared->remaining() : quota.remaining;
    g.subtitle = QStringLiteral("剩 ") + fmtInt(remaining) + QStringLiteral(" / ") + fmtInt(quota.limit);
    if (!quota.enabled) {
        g.pill = QStringLiteral("AI 已關閉");
        g.pillTone = StatusTone::neutral;
    } else if (quota.degraded) {
        g.pill = QStringLiteral("暫停");
        g.pillTone = StatusTone::warning;
    } else if (shared) {
        g.pillShared = true;
        if (shared->partial()) {
            g.pill = QStringLiteral("部分用量無法取得");
            g.pillTone = StatusTone::warning;
        } else {
            // The count is one more than the entries of parts(): two entries read "3 個官方帳號共用".
            g.pill = QString::number(shared->parts().size() + 1) + QStringLiteral(" 個官方帳號共用");
            g.pillTone = StatusTone::info;
        }
    }
    QStringList lines;
    if (shared) {
        lines << shared->summary();
        if (shared->partial())
            lines << QStringLiteral("部分官方帳號的用量無法取得");
    }
    lines << joined(modelName, QStringLiteral("每天 08:00 重置"));
    g.tooltip = lines.join(u'\n');
    g.title = shared ? QStringLiteral("AI 今日剩餘（共用）") : QStringLiteral("AI 今日剩餘");
    g.clickable = true;
    return g;
}

GaugeFigures dashboardLineGauge(const std::optional<LineQuota> &quota)
{
    GaugeFigures g;
    g.title = QStringLiteral("LINE 本月剩餘");
    if (!quota) {
        g.fill = 0;
        g.value = QStringLiteral("…");
        g.subtitle = QStringLiteral("正在向 LINE 查詢");
        g.tooltip = QStringLiteral("正在向 LINE 查詢本月額度，稍後重新整理即可看到");
        return g;
    }
    if (quota->unlimited || !quota->limit) {
        g.fill = 100;
        g.value = QStringLiteral("無上限");
        g.subtitle = QStringLiteral("本月已用 ") + fmtInt(static_cast<double>(quota->used)) + QStringLiteral(" 則");
        g.tooltip = QStringLiteral("自動回覆（Reply）不計入額度");
        return g;
    }
    const double p = clampPercent(quota->percent());
    g.fill = 100 - p;
    // The reported remainder wins. Without one it is the limit less the use, held at 0: a limit of
    // 200 with 230 used leaves 0, not -30.
    const qint64 remaining = quota->remaining.value_or(std::max<qint64>(0, *quota->limit - quota->used));
    // The message count, not the percentage, decides on error, so a single message left is at most
    // a warning.
    if (remaining < 1)
        g.colour = GaugeColour::error;
    else if (p >= 80)
        g.colour = GaugeColour::warning;
    g.value = fmtInt(static_cast<double>(remaining));
    g.unit = QStringLiteral("則");
    g.subtitle = QStringLiteral("共 ") + fmtInt(static_cast<double>(*quota->limit)) + QStringLiteral(" 則，已用 ")
                 + fmtInt(static_cast<double>(quota->used));
    g.tooltip = QStringLiteral("群發、通知與提醒（Push）會計入；自動回覆不計入");
    return g;
}

// The size is in UTF-16 units, percent sign included: "100%" has four and gets 22 points.
int dashboardGaugeValuePointSize(const QString &value) { return value.size() <= 4 ? 22 : 18; }

} // namespace tovalia

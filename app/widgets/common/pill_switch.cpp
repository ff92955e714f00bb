#include "widgets/common/pill_switch.h"

#include "theme/theme_manager.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace tovalia {

namespace {

// The pill's measures.
constexpr int kHeight = 40;
constexpr int kPadLeft = 12;
constexpr int kPadRight = 4;
constexpr int kIconSize = 18;
constexpr int kIconGap = 6;
constexpr int kTextGap = 2;
constexpr int kRingSize = 16;
constexpr int kRingSpace = 14;
constexpr qreal kSwitchScale = 0.8;
constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 32;

} // namespace

QFont pillSwitchFont() { return appFont(textStyle(TextRole::labelLarge).withWeight(600)); }

QSize pillSwitchSizeHint(const QString &text, bool busy)
{
    const int label = QFontMetrics(pillSwitchFont()).horizontalAdvance(text);
    const int tail = busy ? kRingSpace * 2 + kRingSize : qRound(kTrackWidth * kSwitchScale);
    return {kPadLeft + kIconSize + kIconGap + label + kTextGap + tail + kPadRight, kHeight};
}

void paintPillSwitch(QAbstractButton &button, bool busy, int spinAngle,
                     const std::function<void(QPainter &, const QRectF &, const QColor &)> &icon)
{
    const ColorScheme &s = currentScheme();
    const bool on = button.isChecked();
    const int height = button.height();
    QPainter p(&button);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    p.setPen(QPen(on ? withAlpha(s.primary, 0.35) : s.outlineVariant, 1));
    p.setBrush(on ? withAlpha(s.primaryContainer, 0.55) : s.surfaceContainerHighest);
    p.drawRoundedRect(pill, radius, radius);

    const QColor ink = on ? s.primary : s.onSurfaceVariant;
    qreal x = kPadLeft;
    if (icon)
        icon(p, QRectF(x, (height - kIconSize) / 2.0, kIconSize, kIconSize), ink);
    x += kIconSize + kIconGap;
    p.setFont(button.font());
    p.setPen(ink);
    const QString text = button.text();
    const int textWidth = QFontMetrics(button.font()).horizontalAdvance(text);
    p.drawText(QRectF(x, 0, textWidth + 1, height), Qt::AlignVCenter | Qt::AlignLeft, text);
    x += textWidth + kTextGap;

    if (busy) {
        const QRectF ring(x + kRingSpace, (height - kRingSize) / 2.0, kRingSize, kRingSize);
        p.setPen(QPen(s.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring.adjusted(1, 1, -1, -1), -spinAngle * 16, 270 * 16);
        return;
    }
    const qreal w = kTrackWidth * kSwitchScale;
    const qreal h = kTrackHeight * kSwitchScale;
    const QRectF track(x, (height - h) / 2.0, w, h);
    const qreal alpha = button.isEnabled() ? 1.0 : 0.38;
    p.setPen(on ? Qt::NoPen : QPen(withAlphaFactor(s.outline, alpha), 2));
    p.setBrush(on ? withAlphaFactor(s.primary, alpha) : withAlphaFactor(s.surfaceContainerHighest, alpha));
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), h / 2 - 1, h / 2 - 1);
    const qreal knob = on ? h - 8 : h - 14;
    const qreal cx = on ? track.right() - h / 2 : track.left() + h / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlphaFactor(s.onPrimary, alpha) : withAlphaFactor(s.outline, alpha));
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (button.hasFocus()) {
        p.setPen(QPen(currentTokens().focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), h / 2 + 1, h / 2 + 1);
    }
}

QCoro::Task<bool> changePillSwitch(QWidget *context, bool value, PillSwitchChange change)
{
    QPointer<QWidget> ctx(context);
    if (!value && change.confirmOff) {
        auto asking = change.confirmOff(context);
        const bool confirmed = co_await asking;
        if (!confirmed || !ctx)
            co_return false;
    }
    std::exception_ptr failure;
    try {
        auto saving = change.save(value);
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = change.failedPrefix + change.failureText(failure);
        if (ctx && change.snack)
            change.snack(ctx, text, true);
        co_return false;
    }
    if (ctx && change.snack)
        change.snack(ctx, value ? change.savedOn : change.savedOff, false);
    co_return true;
}

} // namespace tovalia

/*
 * Draws a labelled switch whose change runs as a coroutine, with a turning ring in place of the
 * track until it ends. A click goes from nextCheckState through toggleTo to runToggle, which
 * awaits change() while m_busy blocks further clicks and drives both the size hint and the
 * painting. changePillSwitch is a ready course for such a change: confirm, save, then report.
 */
#include "widgets/common/pill_switch.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTimer>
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

QFont pillSwitchFont() { return appFont(textStyle(TextRole::labelLarge).withWeight(600)); }

} // namespace

PillSwitch::PillSwitch(const QString &label, const char *what, QWidget *parent)
    : QAbstractButton(parent), m_what(what), m_spin(new QTimer(this))
{
    setCheckable(true);
    setText(label);
    setAccessibleName(label);
    setFont(pillSwitchFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // 30 degrees every 50 ms make a full turn in 600 ms.
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    });
}

// Replaces the base class's flip of the checked flag. While state() is empty, a click changes
// nothing.
void PillSwitch::nextCheckState()
{
    // The shown state follows what it switches; a click only starts the change.
    if (const std::optional<bool> on = state())
        toggleTo(!*on);
}

void PillSwitch::toggleTo(bool value)
{
    // runToggle sets m_busy before it first suspends, so a second click during a change ends here.
    if (m_busy || !mayChange())
        return;
    startDetached(runToggle(value), m_what);
}

QCoro::Task<void> PillSwitch::runToggle(bool value)
{
    // The button may be deleted while the change is awaited; after that no member may be touched.
    QPointer self(this);
    m_busy = true;
    m_spin->start();
    refresh();
    // The change's task is a named local: a task made inside the co_await expression is destroyed
    // twice by this compiler.
    auto changing = change(value);
    co_await changing;
    if (!self)
        co_return;
    m_busy = false;
    m_spin->stop();
    refresh();
}

QSize PillSwitch::sizeHint() const
{
    const int label = QFontMetrics(pillSwitchFont()).horizontalAdvance(text());
    // The ring with its space takes 14 * 2 + 16 = 44 px and the track qRound(52 * 0.8) = 42 px, so
    // the pill is 2 px wider while busy.
    const int tail = m_busy ? kRingSpace * 2 + kRingSize : qRound(kTrackWidth * kSwitchScale);
    // The widths follow the order in which paintEvent advances x; a measure changed in one place
    // must change in the other. An idle pill with a 60 px label is 12 + 18 + 6 + 60 + 2 + 42 + 4 =
    // 144 px wide.
    return {kPadLeft + kIconSize + kIconGap + label + kTextGap + tail + kPadRight, kHeight};
}

void PillSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    const bool on = isChecked();
    const int height = this->height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    p.setPen(QPen(on ? withAlpha(s.primary, 0.35) : s.outlineVariant, 1));
    p.setBrush(on ? withAlpha(s.primaryContainer, 0.55) : s.surfaceContainerHighest);
    p.drawRoundedRect(pill, radius, radius);

    const QColor ink = on ? s.primary : s.onSurfaceVariant;
    qreal x = kPadLeft;
    paintLeadingIcon(p, QRectF(x, (height - kIconSize) / 2.0, kIconSize, kIconSize), ink);
    x += kIconSize + kIconGap;
    p.setFont(font());
    p.setPen(ink);
    const QString label = text();
    const int textWidth = QFontMetrics(font()).horizontalAdvance(label);
    // The extra pixel keeps the last glyph from being clipped when its width is rounded.
    p.drawText(QRectF(x, 0, textWidth + 1, height), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += textWidth + kTextGap;

    if (m_busy) {
        const QRectF ring(x + kRingSpace, (height - kRingSize) / 2.0, kRingSize, kRingSize);
        p.setPen(QPen(s.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise, so the negative start turns the
        // ring clockwise; 270 degrees leave a quarter open.
        p.drawArc(ring.adjusted(1, 1, -1, -1), -m_spinAngle * 16, 270 * 16);
        return;
    }
    const qreal w = kTrackWidth * kSwitchScale;
    const qreal h = kTrackHeight * kSwitchScale;
    const QRectF track(x, (height - h) / 2.0, w, h);
    const qreal alpha = isEnabled() ? 1.0 : 0.38;
    p.setPen(on ? Qt::NoPen : QPen(withAlphaFactor(s.outline, alpha), 2));
    p.setBrush(on ? withAlphaFactor(s.primary, alpha) : withAlphaFactor(s.surfaceContainerHighest, alpha));
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), h / 2 - 1, h / 2 - 1);
    // The track is 25.6 px high, so the knob is 17.6 px across when on and 11.6 px when off. Its
    // centre stays half the track's height from the end in both states.
    const qreal knob = on ? h - 8 : h - 14;
    const qreal cx = on ? track.right() - h / 2 : track.left() + h / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlphaFactor(s.onPrimary, alpha) : withAlphaFactor(s.outline, alpha));
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    // Drawn around the track alone, and not while busy, as that branch has returned.
    if (hasFocus()) {
        p.setPen(QPen(currentTokens().focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), h / 2 + 1, h / 2 + 1);
    }
}

// Gives true only once the save has succeeded. The change is taken by value, so its functions live
// in the coroutine across each wait. confirmOff and snack may be empty; save and failureText are
// called without a test.
QCoro::Task<bool> changePillSwitch(QWidget *context, bool value, PillSwitchChange change)
{
    QPointer<QWidget> ctx(context);
    // Only switching off asks first. A refusal, or a context deleted during the question, ends
    // here with nothing saved and no message.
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
        // Kept so that the failure is reported after the handler has ended.
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = change.failedPrefix + change.failureText(failure);
        if (ctx && change.snack)
            change.snack(ctx, text, true);
        co_return false;
    }
    // A context deleted during the save loses only the message; the result is still true.
    if (ctx && change.snack)
        change.snack(ctx, value ? change.savedOn : change.savedOff, false);
    co_return true;
}

} // namespace tovalia

#include "moc_pill_switch.cpp"

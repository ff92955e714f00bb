/*
 * Paints a checkable button as a pill-shaped track with a round knob. The state stays in
 * QAbstractButton: paintEvent() reads checked, enabled and focused afresh and keeps nothing
 * between paints.
 */
#include "widgets/common/toggle_switch.h"

#include "theme/theme_manager.h"

#include <QPainter>

namespace tovalia {

ToggleSwitch::ToggleSwitch(const QString &accessibleName, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    const bool on = isChecked();
    const qreal alpha = isEnabled() ? 1.0 : 0.38;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    p.setPen(on ? Qt::NoPen : QPen(withAlphaFactor(s.outline, alpha), 2));
    p.setBrush(on ? withAlphaFactor(s.primary, alpha) : withAlphaFactor(s.surfaceContainerHighest, alpha));
    p.drawRoundedRect(track, r, r);
    // At the hinted 44 x 26 the track is 42 x 24, so the knob is 18 wide when on and 12 when off,
    // centred at x 31 or 13.
    const qreal knob = on ? track.height() - 6 : track.height() - 12;
    const qreal cx = on ? track.right() - r : track.left() + r;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlphaFactor(s.onPrimary, alpha) : withAlphaFactor(s.outline, alpha));
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus()) {
        p.setPen(QPen(currentTokens().focusRing, 2));
        p.setBrush(Qt::NoBrush);
        // The ring takes back the 1 px inset of the track; its radius grows by 1 too, so both
        // curves stay parallel.
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), r + 1, r + 1);
    }
}

} // namespace tovalia

#include "moc_toggle_switch.cpp"

/*
 * Paints the whole button itself (fill, hover or press shade, focus ring, then text) without
 * calling the base class's painting, so each state that should be visible must be drawn here.
 */
#include "widgets/common/danger_button.h"

#include "theme/app_style.h"
#include "theme/theme_manager.h"

#include <QPainter>

namespace tovalia {

DangerButton::DangerButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setProperty(kButtonKindProperty, QByteArray("filled"));
    setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default, so Enter pressed elsewhere in it could trigger
    // this one.
    setAutoDefault(false);
    // Makes Qt repaint on enter and leave, which the underMouse() shade needs.
    setAttribute(Qt::WA_Hover);
}

void DangerButton::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = currentScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? s.error : withAlpha(s.onSurface, 0.08));
    p.drawRoundedRect(r, 10, 10);
    if (isEnabled() && (isDown() || underMouse())) {
        p.setBrush(withAlpha(s.onError, isDown() ? 0.12 : 0.07));
        p.drawRoundedRect(r, 10, 10);
    }
    if (hasFocus()) {
        p.setPen(QPen(currentTokens().focusRing, 2));
        p.setBrush(Qt::NoBrush);
        // One pixel in, the 2-pixel ring just reaches the edge of the fill; the radius shrinks by
        // the same pixel.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
    }
    p.setPen(isEnabled() ? s.onError : withAlpha(s.onSurface, 0.38));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tovalia

#include "moc_danger_button.cpp"

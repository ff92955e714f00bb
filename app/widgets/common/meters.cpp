/*
 * Paints a percent as a bar or as a ring. Both widgets keep the number as given and clamp it
 * through `meterFraction` when they need a length, while the bar picks its colour from the
 * unclamped number. Theme colours are looked up during each paint rather than stored, so a repaint
 * is enough to pick up a new theme.
 */
#include "widgets/common/meters.h"

#include "theme/theme_manager.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tovalia {

QColor meterFillColor(const AppTheme &theme, double percent, double warnAt, const std::optional<QColor> &color)
{
    if (color)
        return *color;
    // Tested before the warning, so a `warnAt` above 100 has no effect. With `warnAt` 80, a
    // percent of 79.9 is primary, 80 is warning and 100 is error.
    if (percent >= 100)
        return theme.scheme.error;
    if (percent >= warnAt)
        return theme.tokens.warning;
    return theme.scheme.primary;
}

double meterFraction(double percent)
{
    // NaN would pass through the clamp, so it counts as empty; infinity does too, rather than as
    // full.
    if (!std::isfinite(percent))
        return 0;
    return std::clamp(percent, 0.0, 100.0) / 100.0;
}

MeterBar::MeterBar(double percent, int height, double warnAt, QWidget *parent)
    : QWidget(parent), m_percent(percent), m_height(height), m_warnAt(warnAt)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The value is already stored; this call is for the accessible name it sets.
    setPercent(percent);
}

void MeterBar::setPercent(double percent)
{
    m_percent = percent;
    // Announces the clamped figure: 130 reads as "100%" while `percent()` still returns 130.
    setAccessibleName(QStringLiteral("%1%").arg(std::lround(meterFraction(percent) * 100)));
    update();
}

void MeterBar::setWarnAt(double warnAt)
{
    m_warnAt = warnAt;
    update();
}

void MeterBar::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

void MeterBar::setBarHeight(int height)
{
    m_height = height;
    setFixedHeight(height);
}

QColor MeterBar::fillColor() const { return meterFillColor(currentTheme(), m_percent, m_warnAt, m_color); }

void MeterBar::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), m_height);
    // Ends rounded by a radius equal to the height (as far as the shape allows).
    const qreal radius = std::min<qreal>(m_height, track.height() / 2);
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // A fill narrower than the bar's height has tighter corners than the track and would stick out
    // of its round end; the clip cuts that off.
    p.setClipPath(clip);
    p.fillRect(track, theme.tokens.subtleFill);
    const double f = meterFraction(m_percent);
    if (f > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, track.width() * f, track.height()), radius, radius);
        p.fillPath(fill, fillColor());
    }
}

RingMeter::RingMeter(double percent, int size, qreal stroke, QWidget *parent)
    : QWidget(parent), m_percent(percent), m_size(size), m_stroke(stroke)
{
    setFixedSize(size, size);
}

void RingMeter::setPercent(double percent)
{
    // Going from 120 to 150 leaves the fraction at 1. Skipping the repaint works because the
    // ring's colour, unlike the bar's, does not depend on the percent.
    if (meterFraction(percent) == meterFraction(m_percent)) {
        m_percent = percent;
        return; // the same ring: nothing to repaint
    }
    m_percent = percent;
    update();
}

void RingMeter::setStroke(qreal stroke)
{
    m_stroke = stroke;
    update();
}

void RingMeter::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

void RingMeter::setTrackColor(std::optional<QColor> color)
{
    m_track = color;
    update();
}

void RingMeter::setCenter(QWidget *center)
{
    if (m_center)
        m_center->deleteLater();
    m_center = center;
    if (center) {
        center->setParent(this);
        center->adjustSize();
        center->move((width() - center->width()) / 2, (height() - center->height()) / 2);
        // A child added to a parent that is already visible stays hidden until it is shown.
        center->show();
    }
}

void RingMeter::resizeEvent(QResizeEvent *)
{
    if (m_center) {
        m_center->adjustSize();
        m_center->move((width() - m_center->width()) / 2, (height() - m_center->height()) / 2);
    }
}

void RingMeter::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_stroke / 2;
    // The pen straddles the line, so the circle is inset by half the stroke: size 64 with stroke 8
    // runs from 4 to 60, and the outer edge just touches the widget's.
    const QRectF circle = QRectF(0, 0, m_size, m_size).adjusted(half, half, -half, -half);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_track.value_or(theme.tokens.subtleFill), m_stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(circle);
    const double f = fraction();
    if (f > 0) {
        p.setPen(QPen(m_color.value_or(theme.scheme.primary), m_stroke, Qt::SolidLine, Qt::RoundCap));
        // A full ring is a closed ellipse. Otherwise the arc is given in sixteenths of a degree,
        // counted counter-clockwise from 3 o'clock, hence the start at 90 and the negative span: a
        // fraction of 0.25 gives -1440.
        if (f >= 1.0)
            p.drawEllipse(circle);
        else
            p.drawArc(circle, 90 * 16, -int(std::lround(f * 360 * 16))); // from 12 o'clock, clockwise
    }
}

} // namespace tovalia

#include "moc_meters.cpp"

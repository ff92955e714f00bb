/*
 * Fades a widget in by animating the opacity of a graphics effect that exists only for the fade.
 * play() starts or restarts it, finish() jumps to the end, and both ways of ending run cleanUp().
 */
#include "widgets/shell_fade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace tovalia {

ShellFadeIn::ShellFadeIn(QWidget *target) : QObject(target), m_target(target) {}

ShellFadeIn::~ShellFadeIn()
{
    if (m_animation)
        m_animation->stop();
}

void ShellFadeIn::play()
{
    if (!m_target)
        return;
    // Stopping a fade midway emits no finished signal, so cleanUp() does not run and the effect
    // still on the widget is reused below.
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_target);
        m_target->setGraphicsEffect(m_effect); // the widget takes the effect
    }
    m_effect->setOpacity(0);
    m_animation = new QPropertyAnimation(m_effect, "opacity", this);
    m_animation->setDuration(kDurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QPropertyAnimation::finished, this, &ShellFadeIn::cleanUp);
    ++m_played;
    m_animation->start();
}

void ShellFadeIn::finish()
{
    if (m_animation && m_animation->state() == QAbstractAnimation::Running)
        m_animation->setCurrentTime(m_animation->duration()); // ends it, which cleans up
}

bool ShellFadeIn::isRunning() const { return m_animation && m_animation->state() == QAbstractAnimation::Running; }

// Without an effect the widget paints at full strength, hence 1.0.
qreal ShellFadeIn::opacity() const { return m_effect ? m_effect->opacity() : 1.0; }

void ShellFadeIn::cleanUp()
{
    // A finished fade leaves the content without an effect, so it paints directly again.
    if (m_animation)
        m_animation->deleteLater();
    // Passing nullptr makes the widget delete its effect, so the next play() builds a new one.
    if (m_target && m_effect)
        m_target->setGraphicsEffect(nullptr);
}

} // namespace tovalia

/*
 * Keeps at most one PictureFade going over the target: play() finishes the previous one before
 * starting the next, and opacity() reads the running one's progress.
 */
#include "widgets/shell/shell_fade.h"

#include "theme/theme_manager.h"
#include "widgets/common/picture_fade.h"

#include <QWidget>

namespace tovalia {

ShellFadeIn::ShellFadeIn(QWidget *target) : QObject(target), m_target(target) {}

ShellFadeIn::~ShellFadeIn() { finish(); }

void ShellFadeIn::play()
{
    // A target without a parent gets no fade, and played() doesn't count it.
    if (!m_target || !m_target->parentWidget())
        return;
    finish();
    m_fade = new PictureFade(m_target, kDurationMs, QEasingCurve::OutCubic, [] { return currentTokens().canvas; });
    ++m_played;
    m_fade->start();
}

void ShellFadeIn::finish()
{
    if (m_fade)
        m_fade->finish();
    m_fade = nullptr;
}

bool ShellFadeIn::isRunning() const { return m_fade && m_fade->isRunning(); }

qreal ShellFadeIn::opacity() const { return isRunning() ? m_fade->progress() : 1.0; }

} // namespace tovalia

#include "moc_shell_fade.cpp"

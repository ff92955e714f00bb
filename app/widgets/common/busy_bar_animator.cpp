#include "widgets/common/busy_bar_animator.h"

#include <QEvent>
#include <QProgressBar>

namespace tovalia {

namespace {
bool animates(const QProgressBar *bar)
{
    return bar->isVisible() && qint64(bar->maximum()) - bar->minimum() <= 0;
}
} // namespace

BusyBarAnimator::BusyBarAnimator(QProgressBar *bar) : QObject(bar), m_bar(bar)
{
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &BusyBarAnimator::onFrame);
    bar->installEventFilter(this);
    sync();
}

void BusyBarAnimator::sync()
{
    if (animates(m_bar)) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void BusyBarAnimator::onFrame()
{
    sync();
    if (m_timer.isActive())
        m_bar->update();
}

bool BusyBarAnimator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Paint:
            sync();
            break;
        case QEvent::StyleAnimationUpdate:
            // The platform style runs an animation of its own for a busy bar, a frame as often as
            // the screen draws; its frames would come on top of ours. Left unaccepted, its update
            // ends it.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_busy_bar_animator.cpp"

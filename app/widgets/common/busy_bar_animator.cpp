#include "widgets/common/busy_bar_animator.h"

#include "theme/app_style.h"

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
    if (!m_timer.isActive()) {
        m_band.reset();
        return;
    }
    m_bar->update(frameRegion());
}

QRegion BusyBarAnimator::frameRegion()
{
    // Under the house style only the band moves over a still track: the frame repaints where
    // it was and where it is now (a pixel more on either side for its soft ends).
    if (!qobject_cast<const AppStyle *>(m_bar->style())) {
        m_band.reset();
        return QRegion(m_bar->rect());
    }
    const QRect track = m_bar->rect();
    const QRect band = AppStyle::busyBand(QRectF(track)).toAlignedRect().adjusted(-1, 0, 1, 0) & track;
    QRegion region = m_band ? QRegion(*m_band) + QRegion(band) : QRegion(track);
    m_band = band;
    return region;
}

bool BusyBarAnimator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            m_band.reset(); // the next frame paints the whole bar
            sync();
            break;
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

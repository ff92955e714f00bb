/*
 * Turns mouse drags and phased scrolls into one running distance, `m_pull`, and calls the reload
 * when a gesture ends far enough. Events of the viewport and of added sources come in through
 * eventFilter(), which hands each new distance to setPull(), and that drives the mark; the end of
 * a gesture goes to finishPull(). A drag must begin with the view at its top, and `m_armed` and
 * `m_dragging` carry it from press to release. A scroll needs no such flags, as a distance above 0
 * shows that it is under way.
 */
#include "widgets/common/pull_to_refresh.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace tovalia {

// The refresh mark over the viewport: turns and grows clearer as the pull nears its distance.
class PullToRefresh::Mark : public QWidget {
public:
    Mark(QWidget *viewport, int top) : QWidget(viewport), m_top(top)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

    void setProgress(qreal pull)
    {
        m_pull = pull;
        if (pull > 0) {
            setGeometry(0, 0, parentWidget()->width(), m_top + 48);
            raise();
            show();
        } else {
            hide();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_pull <= 0)
            return;
        const qreal progress = std::min<qreal>(1, m_pull / PullToRefresh::kDistance);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half way, at a pull of 32, progress is 0.5: opacity 0.675, a turn of 135 degrees and,
        // with `m_top` at 4, a centre 21 pixels down.
        p.setOpacity(0.35 + 0.65 * progress);
        p.translate(width() / 2.0, m_top + 14 * progress + 10);
        p.rotate(270 * progress);
        lineIcon(Icon::refresh, currentScheme().primary).paint(&p, QRect(-10, -10, 20, 20));
    }

private:
    int m_top;
    qreal m_pull = 0;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, std::function<void()> onPull, int markTop)
    : QObject(area), m_area(area), m_onPull(std::move(onPull))
{
    m_mark = new Mark(area->viewport(), markTop);
    addSource(area->viewport());
}

void PullToRefresh::addSource(QWidget *source)
{
    if (source)
        source->installEventFilter(this);
}

bool PullToRefresh::atTop() const
{
    if (!m_area)
        return false;
    const QScrollBar *bar = m_area->verticalScrollBar();
    return bar->value() <= bar->minimum();
}

void PullToRefresh::setPull(qreal pull)
{
    m_pull = pull;
    if (m_mark)
        m_mark->setProgress(pull);
}

void PullToRefresh::finishPull()
{
    // Decided before setPull(0) clears the distance. The mark is already hidden when the reload
    // runs.
    const bool reload = m_pull >= kDistance;
    setPull(0);
    if (reload && m_onPull)
        m_onPull();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_dragging = false;
        m_armed = e->button() == Qt::LeftButton && atTop();
        m_pressY = e->globalPosition().y();
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_armed && (e->buttons() & Qt::LeftButton)) {
            const qreal dy = e->globalPosition().y() - m_pressY;
            // Up to 8 pixels down, the move still belongs to the watched widget, so a slightly
            // shaky click stays a click. Once a drag has begun, moving back up shrinks the pull,
            // down to 0, and a release short of the distance reloads nothing.
            if (m_dragging || dy > kSlop) {
                m_dragging = true;
                setPull(std::max<qreal>(0, dy));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_armed = false;
        if (m_dragging) {
            m_dragging = false;
            finishPull();
            event->accept();
            return true;
        }
        break;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        // Only scrolling with phases (trackpads) pulls; a wheel's notch at the top does nothing.
        if (e->phase() == Qt::NoScrollPhase)
            break;
        // Without a pixel delta the angle stands in at a quarter: 120 becomes 30.
        const qreal dy = e->pixelDelta().isNull() ? e->angleDelta().y() / 4.0 : e->pixelDelta().y();
        // The first momentum event settles the pull, so momentum adds nothing to it; later ones
        // find no pull and go on to the view.
        if (e->phase() == Qt::ScrollEnd || e->phase() == Qt::ScrollMomentum) {
            if (m_pull > 0)
                finishPull();
            if (e->phase() == Qt::ScrollEnd) {
                e->accept();
                return true;
            }
        } else if (atTop() && (dy > 0 || m_pull > 0)) {
            // Scrolling back up takes from the pull: 40 followed by -15 leaves 25.
            setPull(std::max<qreal>(0, m_pull + dy));
            e->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_pull_to_refresh.cpp"

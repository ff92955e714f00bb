/*
 * Keeps a click-through strip with a vertical gradient along the bottom of a scroll area's
 * viewport. Signals of the bar and events of the viewport both lead to place(), which positions
 * the strip and decides whether it is seen.
 */
#include "widgets/common/scroll_end_fade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace tovalia {

ScrollEndFade::ScrollEndFade(QAbstractScrollArea *area, std::function<QColor()> ground)
    : QWidget(area->viewport()), m_viewport(area->viewport()), m_bar(area->verticalScrollBar()),
      m_ground(std::move(ground))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The viewport and the bar, not the area: the viewport still sends events while the area is
    // being destroyed.
    m_viewport->installEventFilter(this);
    connect(m_bar, &QScrollBar::valueChanged, this, &ScrollEndFade::place);
    connect(m_bar, &QScrollBar::rangeChanged, this, &ScrollEndFade::place);
    place();
}

bool ScrollEndFade::eventFilter(QObject *watched, QEvent *event)
{
    // A child added later would be stacked above the strip, so place() has to raise it again.
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return QWidget::eventFilter(watched, event);
}

void ScrollEndFade::place()
{
    if (!m_viewport || !m_bar)
        return;
    // A viewport 200 high puts the strip at y 172. When the content fits, the bar's range is empty
    // and its value equals the maximum, so the strip stays hidden.
    setGeometry(0, m_viewport->height() - kHeight, m_viewport->width(), kHeight);
    const bool more = m_bar->value() < m_bar->maximum();
    if (more)
        raise();
    setVisible(more);
}

void ScrollEndFade::paintEvent(QPaintEvent *)
{
    const QColor ground = m_ground ? m_ground() : palette().color(QPalette::Window);
    QColor clear = ground;
    clear.setAlpha(0);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, clear);
    fade.setColorAt(1, ground);
    QPainter p(this);
    p.fillRect(rect(), fade);
}

} // namespace tovalia

#include "moc_scroll_end_fade.cpp"

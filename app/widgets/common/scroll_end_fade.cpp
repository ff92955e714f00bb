#include "widgets/common/scroll_end_fade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace tovalia {

ScrollEndFade::ScrollEndFade(QAbstractScrollArea *area, std::function<QColor()> ground)
    : QWidget(area->viewport()), m_area(area), m_ground(std::move(ground))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollEndFade::place);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollEndFade::place);
    place();
}

bool ScrollEndFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return QWidget::eventFilter(watched, event);
}

void ScrollEndFade::place()
{
    const QWidget *view = m_area->viewport();
    const QScrollBar *bar = m_area->verticalScrollBar();
    setGeometry(0, view->height() - kHeight, view->width(), kHeight);
    const bool more = bar->value() < bar->maximum();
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

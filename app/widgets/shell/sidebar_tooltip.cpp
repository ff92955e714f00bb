/*
 * Shows a tooltip for one target widget after a wait of its own. The object filters the target's
 * events: entering starts a one-shot timer whose end calls showNow, while leaving, pressing or
 * hiding cancels the wait and takes the tooltip down. Qt's shared QToolTip draws the text, which
 * for RightOf is then moved beside the target.
 */
#include "widgets/shell/sidebar_tooltip.h"

#include "widgets/common/kit_buttons.h"
#include "models/shell/sidebar_model.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace tovalia {

// The target must not be null: it becomes the parent and gets the event filter here.
DelayedToolTip::DelayedToolTip(QWidget *target, int waitMs, Placement placement)
    : QObject(target), m_target(target), m_timer(new QTimer(this)), m_waitMs(waitMs), m_placement(placement)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DelayedToolTip::showNow);
    target->installEventFilter(this);
}

void DelayedToolTip::setText(const QString &text)
{
    m_text = text;
    if (m_target)
        m_target->setToolTip(QString()); // the filter shows it; the standard tooltip stays off
}

// A wait already running keeps its old length; the new one counts from the next enter.
void DelayedToolTip::setWaitMs(int waitMs) { m_waitMs = waitMs; }

bool DelayedToolTip::isWaiting() const { return m_timer->isActive(); }

void DelayedToolTip::showNow()
{
    m_timer->stop();
    QWidget *w = m_target;
    if (!w || m_text.isEmpty() || !w->isVisible())
        return;
    const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QPoint anchor = m_placement == Placement::RightOf ? global.topRight() : QCursor::pos();
    QToolTip::showText(anchor, plainToolTip(m_text), w);
    if (m_placement != Placement::RightOf)
        return;
    // Qt places its tooltip below and right of the given point; move it beside the target.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // QTipLabel is Qt's internal tooltip widget, found by class name. The search has to follow
        // showText, because the position depends on the label's final size.
        if (top->inherits("QTipLabel") && top->isVisible()) {
            top->move(sidebarTooltipPos(global, top->size()));
            break;
        }
    }
}

void DelayedToolTip::hide()
{
    m_timer->stop();
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

bool DelayedToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip:
        return true; // our own wait decides
    case QEvent::Enter:
        if (!m_text.isEmpty())
            m_timer->start(m_waitMs);
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        hide();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tovalia

#include "moc_sidebar_tooltip.cpp"

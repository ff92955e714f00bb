/*
 * Turns mouse, keyboard and programmatic activation into one clicked() signal and tracks the
 * hover, press and focus flags that subclasses can paint from. All three routes end in activate(),
 * and flag changes schedule a repaint. Events it does not use go on to QWidget.
 */
#include "widgets/common/kit_pressable.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tovalia {

KitPressable::KitPressable(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void KitPressable::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    if (!clickable) {
        m_hovered = false;
        m_pressed = false;
    } else {
        // No enter event comes when the pointer is already inside, so the hover is read directly.
        m_hovered = underMouse();
    }
    update();
}

bool KitPressable::hasVisibleFocus() const { return m_clickable && hasFocus() && m_keyboardFocus; }

void KitPressable::activate()
{
    // Checked here as well because accessibility code and other callers reach this slot without
    // passing the event handlers.
    if (m_clickable)
        Q_EMIT clicked();
}

void KitPressable::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_clickable) {
        m_hovered = true;
        update();
    }
}

void KitPressable::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hovered || m_pressed) {
        m_hovered = false;
        m_pressed = false;
        update();
    }
}

void KitPressable::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KitPressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton && m_pressed) {
        // Cleared before activate(), so that handlers of clicked() no longer see the widget as
        // pressed.
        m_pressed = false;
        update();
        // The widget keeps receiving the mouse while the button is held, so a release may land
        // outside; that cancels the click.
        if (rect().contains(event->position().toPoint()))
            activate();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void KitPressable::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that holding a key down gives one click, not a stream.
    if (m_clickable && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KitPressable::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus gained by a mouse click leaves this false, so hasVisibleFocus() reports focus just for
    // keyboard users.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    update();
}

void KitPressable::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

} // namespace tovalia

#include "moc_kit_pressable.cpp"

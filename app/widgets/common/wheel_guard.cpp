#include "widgets/common/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace tovalia {

namespace {

bool isValueControl(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QAbstractSlider *>(w);
}

// The value control the wheel event is for: the watched widget or the control it is part of (a
// spin box's line edit).
QWidget *controlOf(QWidget *w)
{
    for (QWidget *c = w; c && !c->isWindow(); c = c->parentWidget())
        if (isValueControl(c))
            return c;
    return nullptr;
}

QAbstractScrollArea *scrollAreaAround(QWidget *control)
{
    // Up to the window, which may itself be the scrolling form.
    for (QWidget *p = control->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p))
            return area;
    return nullptr;
}

} // namespace

void WheelGuard::install(QCoreApplication *app)
{
    static QPointer<WheelGuard> installed;
    if (installed || !app)
        return;
    installed = new WheelGuard(app);
    app->installEventFilter(installed);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    // A wheel would give such a control the focus before anything sees the event: the focus comes
    // by click and by key only.
    if (event->type() == QEvent::Polish) {
        auto *w = static_cast<QWidget *>(watched);
        if (isValueControl(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    QWidget *control = controlOf(static_cast<QWidget *>(watched));
    if (!control || control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
        return false;
    QAbstractScrollArea *area = scrollAreaAround(control);
    if (!area)
        return false;
    // The form scrolls instead; the control keeps its value.
    auto *wheel = static_cast<QWheelEvent *>(event);
    QWidget *viewport = area->viewport();
    const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &forwarded);
    return true;
}

} // namespace tovalia

#include "moc_wheel_guard.cpp"

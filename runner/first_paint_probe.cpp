#include "first_paint_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tovalia {

void FirstPaintProbe::installIfAsked(QWidget *window)
{
    if (qEnvironmentVariableIsEmpty("TOVALIA_QUIT_AFTER_FIRST_PAINT"))
        return;
    window->installEventFilter(new FirstPaintProbe(window));
}

bool FirstPaintProbe::eventFilter(QObject *, QEvent *event)
{
    // The window's paint comes after its children's layout and before the frame is flushed; the
    // quit is posted so that the flush happens first.
    if (event->type() == QEvent::Paint && !m_seen) {
        m_seen = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
}

} // namespace tovalia

#include "first_paint_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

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
    // stamp and the quit are posted so that the flush happens first.
    if (event->type() == QEvent::Paint && !m_seen) {
        m_seen = true;
        QTimer::singleShot(0, qApp, [] {
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            std::printf("first frame at %lld\n", static_cast<long long>(now.count()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return false;
}

} // namespace tovalia

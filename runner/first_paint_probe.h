// Start-up timing: with TOVALIA_QUIT_AFTER_FIRST_PAINT set, the program quits as soon as its
// window has painted once, so that a script can time the launch to the first frame. Once that
// frame is on its way to the screen it prints "first frame at <µs since the epoch>" on stdout,
// so that the script can tell the launch from the quit that follows.
#pragma once

#include <QObject>

class QWidget;

namespace tovalia {

class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    // Watches `window` when the environment asks for it; does nothing otherwise.
    static void installIfAsked(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    bool m_seen = false;
};

} // namespace tovalia

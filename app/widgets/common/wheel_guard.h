// One rule for the wheel over value controls in a scrolling form: a drop-down, a spin box or a
// slider takes the wheel only while it has the focus; otherwise the wheel scrolls the form it is
// in, so scrolling past a control never changes it.
#pragma once

#include <QObject>

class QCoreApplication;

namespace tovalia {

class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Watches every widget of the application; once per process.
    static void install(QCoreApplication *app);

    explicit WheelGuard(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tovalia

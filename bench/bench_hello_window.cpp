// The yardstick of start-up: a Qt Widgets window with one label, built like the console, that
// quits after its first paint when TOVALIA_QUIT_AFTER_FIRST_PAINT is set (bench/compare_startup.sh).
#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    window.resize(1280, 860);
    if (!qEnvironmentVariableIsEmpty("TOVALIA_QUIT_AFTER_FIRST_PAINT"))
        window.installEventFilter(new FirstPaint(&window));
    window.show();
    return app.exec();
}
